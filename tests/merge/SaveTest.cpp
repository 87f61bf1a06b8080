#include <gtest/gtest.h>

#include <QDir>
#include <cerrno>
#include <cstring>

#include "merge/Save.h"
#include "merge/TransferFixture.h"
#include "support/TestFiles.h"
#include "toolkit/FileWriter.h"

namespace {

struct TSaveState : TSaveControls {
  QString name;
  std::vector<std::string> logLines;
  QStringList messages;
  bool reset = false;
  QString SaveName() override { return name; }
  void StoreLogLines(TLineSink& lines) override {
    for (const std::string& line : logLines) lines.Add(line);
  }
  void ShowMessage(const QString& text) override { messages << text; }
  void ResetWindow() override { reset = true; }
};

class SaveTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Osszefuzott")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("log")));
    folder = dir.path() + QStringLiteral("/");
    AddRecords(records, {"0000001", "0000002"});
  }
  std::string Save() {
    try {
      RunSave(records, folder, state);
    } catch (const EToolkitError& error) {
      return error.what();
    }
    return "";
  }
  QString Merged(const QString& name) { return folder + QStringLiteral("Osszefuzott/") + name; }
  QString Log(const QString& name) { return folder + QStringLiteral("log/") + name; }

  QTemporaryDir dir;
  QString folder;
  TTable records;
  TSaveState state;
};

TEST_F(SaveTest, WritesBothFilesReportsAndResets) {
  state.name = QStringLiteral("D1.txt");
  state.logLines = {"1->1", "typed by the operator \xc3\xa1"};
  ASSERT_EQ(Save(), "");
  TStringList expected;
  StoreMergedLines(records, expected);
  EXPECT_EQ(ReadBytes(Merged(QStringLiteral("D1.txt"))), expected.Text());
  EXPECT_EQ(ReadBytes(Log(QStringLiteral("D1.txt.log"))),
            "1->1\r\ntyped by the operator \xc3\xa1\r\n");
  ASSERT_EQ(state.messages.size(), 1);
  EXPECT_EQ(state.messages[0], QStringLiteral("A mentés sikeres! Útvonal: ") +
                                   Merged(QStringLiteral("D1.txt")) + QStringLiteral("\r\nLog: ") +
                                   Log(QStringLiteral("D1.txt.log")));
  EXPECT_TRUE(state.reset);
}

TEST_F(SaveTest, NameUsedUnchangedAndEmptyInputsGiveEmptyFiles) {
  TTable empty;
  state.name = QStringLiteral(" noext ");
  RunSave(empty, folder, state);
  EXPECT_EQ(ReadBytes(Merged(QStringLiteral(" noext "))), "");
  EXPECT_EQ(ReadBytes(Log(QStringLiteral(" noext .log"))), "");
}

TEST_F(SaveTest, ReplacesAnExistingFile) {
  state.name = QStringLiteral("same.txt");
  WriteBytes(Merged(state.name), std::string(100000, 'o'));
  ASSERT_EQ(Save(), "");
  TStringList expected;
  StoreMergedLines(records, expected);
  EXPECT_EQ(ReadBytes(Merged(state.name)), expected.Text());
}

TEST_F(SaveTest, MissingFoldersFailWithTheCreationError) {
  state.name = QStringLiteral("x.txt");
  ASSERT_TRUE(QDir(folder + QStringLiteral("log")).removeRecursively());
  std::string error = Save();
  EXPECT_EQ(
      error.rfind(
          "Unable to create file \"" + Log(QStringLiteral("x.txt.log")).toStdString() + "\": ", 0),
      0u)
      << error;
  EXPECT_TRUE(QFile::exists(Merged(QStringLiteral("x.txt")))) << "the merged file came first";
  EXPECT_FALSE(state.reset);
  EXPECT_TRUE(state.messages.isEmpty());
  EXPECT_FALSE(QDir(folder + QStringLiteral("log")).exists()) << "folders are never created";

  ASSERT_TRUE(QDir(folder + QStringLiteral("Osszefuzott")).removeRecursively());
  error = Save();
  EXPECT_EQ(
      error.rfind("Unable to create file \"" + Merged(QStringLiteral("x.txt")).toStdString(), 0),
      0u)
      << error;
}

TEST_F(SaveTest, EmptyNameNamesTheFolderItself) {
  state.name = QString();
  const std::string error = Save();
  EXPECT_EQ(error.rfind("Unable to create file \"" + Merged(QString()).toStdString() + "\": ", 0),
            0u)
      << error;
  EXPECT_FALSE(state.reset);
}

TEST_F(SaveTest, RefusesNamesThatLeaveTheFolders) {
  const QString refused[] = {QStringLiteral("../escape.txt"),
                             QStringLiteral("a/b.txt"),
                             QStringLiteral("a\\b.txt"),
                             QStringLiteral("."),
                             QStringLiteral(".."),
                             QStringLiteral("tab\there"),
                             QString(QChar(0)) + QStringLiteral("x"),
                             QStringLiteral("line\nend")};
  for (const QString& name : refused) {
    state.name = name;
    const std::string error = Save();
    QString shown = Merged(name);
    for (QChar& c : shown) {
      if (c.unicode() < 32) c = u'?';
    }
    EXPECT_EQ(error.rfind("Unable to create file \"" + shown.toStdString() + "\": ", 0), 0u)
        << error;
    EXPECT_FALSE(state.reset);
  }
  EXPECT_EQ(QDir(folder + QStringLiteral("Osszefuzott"))
                .entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
            QStringList());
  EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList()) << "nothing written beside them";
  EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/../escape.txt")));
}

TEST_F(SaveTest, FullDiskKeepsThePreviousMergedFile) {
  state.name = QStringLiteral("keep.txt");
  WriteBytes(Merged(state.name), "previous\r\n");
  SetWriteFailureAfterBytesForTesting(50);
  const std::string error = Save();
  SetWriteFailureAfterBytesForTesting(-1);
  EXPECT_EQ(error.rfind("Unable to write file \"" + Merged(state.name).toStdString() + "\": ", 0),
            0u)
      << error;
  EXPECT_EQ(ReadBytes(Merged(state.name)), "previous\r\n");
  EXPECT_FALSE(state.reset);
}

// The log is written while the merged file is committed: when that commit
// fails, neither file replaces its previous one.
TEST_F(SaveTest, FailedCommitOfTheMergedFileKeepsBothPreviousFiles) {
  state.name = QStringLiteral("keep.txt");
  state.logLines = {"1->1", "2->2"};
  WriteBytes(Merged(state.name), "previous\r\n");
  WriteBytes(Log(state.name + QStringLiteral(".log")), "previous log\r\n");
  SetBackgroundSyncForTesting(1, EIO);
  const std::string error = Save();
  SetBackgroundSyncForTesting(0, 0);
  EXPECT_EQ(error, "Unable to write file \"" + Merged(state.name).toStdString() +
                       "\": " + std::strerror(EIO));
  EXPECT_EQ(ReadBytes(Merged(state.name)), "previous\r\n");
  EXPECT_EQ(ReadBytes(Log(state.name + QStringLiteral(".log"))), "previous log\r\n");
  EXPECT_EQ(QDir(folder + QStringLiteral("log")).entryList(QDir::Files),
            QStringList{state.name + QStringLiteral(".log")})
      << "no temporary left behind";
  EXPECT_FALSE(state.reset);
}

TEST_F(SaveTest, ManyRowsJoinedInChunksInRowOrder) {
  // Enough rows to be joined in chunks on several cores; each row differs.
  std::vector<std::string> numbers;
  for (int i = 0; i < 70000; ++i) numbers.push_back(std::to_string(i));
  AddRecords(records, numbers);
  state.name = QStringLiteral("big.txt");
  ASSERT_EQ(Save(), "");
  TStringList expected;
  StoreMergedLines(records, expected);
  const std::string written = ReadBytes(Merged(state.name));
  EXPECT_EQ(written.size(), expected.Text().size());
  EXPECT_TRUE(written == expected.Text()) << "the bytes differ";

  // A write failing part-way, and a row short of a record far into the
  // table: each fails the save and keeps the previous file.
  SetWriteFailureAfterBytesForTesting(3 << 20);
  EXPECT_EQ(Save().rfind("Unable to write file \"" + Merged(state.name).toStdString(), 0), 0u);
  SetWriteFailureAfterBytesForTesting(-1);
  const std::string_view one[] = {"x"};
  records.AppendRow("short", one, 1);
  AddRecords(records, {"1", "2"});
  EXPECT_EQ(Save(), "List index (20) out of bounds");
  EXPECT_TRUE(ReadBytes(Merged(state.name)) == written) << "the previous file is kept";
}

}  // namespace
