#include <gtest/gtest.h>

#include <QDir>

#include "support/TestFiles.h"
#include "toolkit/Errors.h"
#include "toolkit/FileWriter.h"

namespace {

void WriteWholeFile(const QString& path, std::string_view bytes) {
  TTextFileWriter file(path);
  file.Write(bytes);
  file.Commit();
}

TEST(TextFileWriter, LinesEndInCrLfAndNothingIsAdded) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("out.txt"));
  TTextFileWriter(path).Commit();
  EXPECT_EQ(ReadBytes(path), "");
  TTextFileWriter lines(path);
  lines.Add("a\xe9");  // a Latin-2 byte goes out as it is
  lines.Add("");
  lines.Commit();
  EXPECT_EQ(ReadBytes(path), "a\xe9\r\n\r\n");
}

TEST(TextFileWriter, MissingFolderIsTheCreationError) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("missing/out.txt"));
  try {
    WriteWholeFile(path, "x");
    FAIL() << "written";
  } catch (const EFCreateError& error) {
    const std::string prefix = "Unable to create file \"" + path.toStdString() + "\": ";
    EXPECT_EQ(std::string(error.what()).rfind(prefix, 0), 0u) << error.what();
    EXPECT_GT(std::string(error.what()).size(), prefix.size());
  }
  EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("missing"))).exists()) << "no folder created";
}

TEST(TextFileWriter, FailedWriteLeavesThePreviousFileWhole) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("merged.txt"));
  WriteWholeFile(path, "previous content\r\n");
  SetWriteFailureAfterBytesForTesting(10);
  EXPECT_THROW(WriteWholeFile(path, std::string(1000, 'n')), EInOutError);
  SetWriteFailureAfterBytesForTesting(-1);
  EXPECT_EQ(ReadBytes(path), "previous content\r\n");
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("merged.txt")})
      << "no temporary left behind";
  WriteWholeFile(path, "new");
  EXPECT_EQ(ReadBytes(path), "new");
}

}  // namespace
