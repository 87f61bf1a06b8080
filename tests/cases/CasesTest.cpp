// Every folder of tests/cases run through the batch, its output compared
// with the folder's expected files byte for byte.

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>

#include "support/TestFiles.h"

namespace {

// Runs the batch once for each folder of the cases directory and checks that it writes exactly
// that folder's expected files, byte for byte. CaseFolders lists the subfolders sorted by name,
// and each one becomes a parameter of the Cases suite. The test passes the folder's karvon.txt and
// weights.csv, plus the options in its args file, and saves into a fresh temporary folder. It then
// compares the files found there with those under expected, first as lists of paths and then file
// by file.
QStringList CaseFolders() {
  return QDir(QStringLiteral(OXBELT_CASES_DIR))
      .entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

// The files under `root`, by their paths from it, but for the files the
// folders' locks are taken on.
QStringList FilesUnder(const QString& root) {
  QStringList files;
  QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString file = QDir(root).relativeFilePath(it.next());
    // Lock files are left out so the comparison sees only what the batch saved.
    if (!file.endsWith(QStringLiteral("/.oxbelt.lock"))) files << file;
  }
  files.sort();
  return files;
}

class Cases : public testing::TestWithParam<QString> {};

TEST_P(Cases, WriteTheExpectedFiles) {
  const QDir folder(QStringLiteral(OXBELT_CASES_DIR) + u'/' + GetParam());
  QTemporaryDir out;
  // The two subfolders the batch saves into are made first, as the other batch tests do.
  QDir(out.path()).mkpath(QStringLiteral("Osszefuzott"));
  QDir(out.path()).mkpath(QStringLiteral("log"));
  QStringList arguments{folder.filePath(QStringLiteral("karvon.txt")),
                        folder.filePath(QStringLiteral("weights.csv"))};
  const QString args = QString::fromStdString(ReadBytes(folder.filePath(QStringLiteral("args"))));
  // Each line of args is one option or value, so "--column\n2\n" adds two arguments; empty lines,
  // such as the one after a final newline, are skipped.
  arguments += args.split(u'\n', Qt::SkipEmptyParts);
  arguments << QStringLiteral("--out") << out.path();
  QProcess batch;
  batch.start(QStringLiteral(OXBELT_BATCH_PATH), arguments);
  batch.closeWriteChannel();
  ASSERT_TRUE(batch.waitForFinished(60000));
  ASSERT_EQ(batch.exitCode(), 0) << batch.readAllStandardError().toStdString();

  const QString expected = folder.filePath(QStringLiteral("expected"));
  const QStringList files = FilesUnder(expected);
  ASSERT_FALSE(files.isEmpty()) << "the case names no expected file";
  EXPECT_EQ(FilesUnder(out.path()), files);
  for (const QString& file : files) {
    const std::string want = ReadBytes(expected + u'/' + file);
    const QString written = out.path() + u'/' + file;
    // A missing file has already failed the list comparison, so it is skipped here rather than
    // read as empty.
    if (!QFile::exists(written)) continue;  // reported above
    EXPECT_TRUE(ReadBytes(written) == want) << file.toStdString() << " differs";
  }
}

INSTANTIATE_TEST_SUITE_P(Golden, Cases, testing::ValuesIn(CaseFolders()),
                         [](const testing::TestParamInfo<QString>& info) {
                           // gtest names take only letters, digits and underscores, so "two-rows"
                           // becomes "two_rows".
                           QString name = info.param;
                           name.replace(u'-', u'_');
                           return name.toStdString();
                         });

}  // namespace
