#pragma once
// A save into the two folders of a temporary program folder, with the
// window's controls recorded.

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "merge/Save.h"
#include "merge/SaveFolder.h"
#include "merge/TransferFixture.h"
#include "support/ErrorOf.h"
#include "support/RecordedControls.h"
#include "toolkit/FileWriter.h"
#include "toolkit/ProgramFolder.h"

// Names are bytes here, as the save takes them.
inline std::filesystem::path PathOf(const std::string& name) {
  return std::filesystem::u8path(name);
}
inline std::string FileBytes(const std::string& path) {
  std::ifstream file(PathOf(path), std::ios::binary);
  if (!file) return "<missing>";
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}
inline void PutBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(PathOf(path), std::ios::binary | std::ios::trunc) << bytes;
}
// Anything at the name, a link not followed.
inline bool Exists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(PathOf(path), error));
}

class SaveTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Osszefuzott")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("log")));
    folder = dir.path().toStdString() + "/";
    AddRecords(records, {"0000001", "0000002"});
  }
  std::string Save(const TSaveOptions& options = {}) { return SaveWith(state, options); }
  // The save written through a disk that fails as `disk` says.
  std::string SaveOn(TFileIo& disk) {
    TSaveOptions options;
    options.io = &disk;
    return Save(options);
  }
  std::string SaveWith(TRecordedControls& controls, const TSaveOptions& options = {}) {
    const std::string error = ErrorOf([&] { RunSave(records, folder, controls, options); });
    return error == "no error" ? std::string() : error;
  }
  // The paths as the save names them, with the system's delimiter.
  std::string Merged(const std::string& name) { return folder + "Osszefuzott" + delimiter + name; }
  std::string Log(const std::string& name) { return folder + "log" + delimiter + name; }
  std::string MergedText() {
    TStringList expected;
    StoreMergedLines(records, expected);
    return expected.Text();
  }
  // Every entry of an output folder, dot files too, but for the file the
  // folder's lock is taken on.
  QStringList Entries(const char* sub) {
    QStringList entries =
        QDir(dir.filePath(QString::fromUtf8(sub)))
            .entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden | QDir::System);
    entries.removeAll(QString::fromUtf8(kLockFileName));
    return entries;
  }

  QTemporaryDir dir;
  std::string folder;
  const std::string delimiter = PathDelimiter().toStdString();
  TTable records;
  TRecordedControls state;
};

// A pair saved over an older one, told apart by their bytes.
class SavePairTest : public SaveTest {
 protected:
  void SetUp() override {
    SaveTest::SetUp();
    state.saveName = "p.txt";
    AddRecords(newRecords, {"0000009"});
  }
  // The old pair saved, the files' bytes kept.
  void SaveOldPair() {
    state.log = {"old"};
    ASSERT_EQ(Save(), "");
    oldMerged = FileBytes(Merged("p.txt"));
    state.log = {"new"};
    state.reset = false;
  }
  // The old pair saved, or none left, before the new one is saved.
  void StartFrom(bool withOldPair) {
    if (withOldPair) {
      SaveOldPair();
      return;
    }
    QFile::remove(QString::fromStdString(Merged("p.txt")));
    QFile::remove(QString::fromStdString(Log("p.txt.log")));
    oldMerged = "<missing>";
    state.log = {"new"};
    state.reset = false;
  }
  // What the pair on disk is: "old", "new", "none", or "mixed".
  std::string Pair() {
    TStringList expected;
    StoreMergedLines(newRecords, expected);
    const std::string merged = FileBytes(Merged("p.txt")), log = FileBytes(Log("p.txt.log"));
    if (merged == oldMerged && log == "old\r\n") return "old";
    if (merged == expected.Text() && log == "new\r\n") return "new";
    if (merged == "<missing>" && log == "<missing>") return "none";
    return "mixed";
  }
  std::string SaveNew(TSaveSteps& disk) {
    TSaveOptions options;
    options.steps = &disk;
    const std::string error = ErrorOf([&] { RunSave(newRecords, folder, state, options); });
    return error == "no error" ? std::string() : error;
  }

  // The commit point: the step that renames the committed journal onto the
  // journal's name. A step failing after it leaves the new pair; the
  // folder's sync right after it fails the save all the same.
  static int CommitStep(const std::vector<TSaveSteps::TStep>& made) {
    int renames = 0;
    for (std::size_t i = 0; i < made.size(); ++i) {
      if (made[i] == TSaveSteps::TStep::kJournalRename && ++renames == 2)
        return static_cast<int>(i);
    }
    return std::numeric_limits<int>::max();
  }
  // Another save, of q.txt, which recovers what an earlier one left first;
  // then the folders hold the pair p.txt (where `pairStands`) and q.txt,
  // and nothing else. The pair q.txt goes again.
  void ExpectOnlyThePairAfterAnotherSave(bool pairStands, const std::string& what) {
    TRecordedControls other;
    other.saveName = "q.txt";
    ASSERT_EQ(SaveWith(other), "") << what;
    QStringList merged{QStringLiteral("q.txt")}, logs{QStringLiteral("q.txt.log")};
    if (pairStands) {
      merged.prepend(QStringLiteral("p.txt"));
      logs.prepend(QStringLiteral("p.txt.log"));
    }
    if (std::filesystem::is_symlink(PathOf(folder + "log"))) {  // one folder
      merged += logs;
      merged.sort();
      logs = merged;
    }
    EXPECT_EQ(Entries("Osszefuzott"), merged) << what;
    EXPECT_EQ(Entries("log"), logs) << what;
    QFile::remove(QString::fromStdString(Merged("q.txt")));
    QFile::remove(QString::fromStdString(Log("q.txt.log")));
  }

  TTable newRecords;
  std::string oldMerged = "<missing>";
};
