#include <gtest/gtest.h>

#include <QDir>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "merge/Save.h"
#include "merge/SaveFixture.h"
#include "merge/TransferFixture.h"
#include "platform/ReplaceFile.h"
#include "platform/WindowsNames.h"
#include "support/ErrorOf.h"
#include "support/FailingFileIo.h"
#include "support/RecordedControls.h"
#include "support/SteppedDisk.h"
#include "support/SystemWords.h"
#include "support/TestFiles.h"
#include "toolkit/FileWriter.h"

namespace {

TEST_F(SaveTest, WritesBothFilesReportsAndResets) {
  state.saveName = "D1.txt";
  state.log = {"1->1", "typed by the operator \xc3\xa1"};
  ASSERT_EQ(Save(), "");
  EXPECT_EQ(FileBytes(Merged("D1.txt")), MergedText());
  EXPECT_EQ(FileBytes(Log("D1.txt.log")), "1->1\r\ntyped by the operator \xc3\xa1\r\n");
  ASSERT_EQ(state.messages.size(), 1u);
  EXPECT_EQ(state.messages[0],
            "A mentés sikeres! Útvonal: " + Merged("D1.txt") + "\r\nLog: " + Log("D1.txt.log"));
  EXPECT_TRUE(state.reset);
  EXPECT_EQ(Entries("Osszefuzott"), QStringList{QStringLiteral("D1.txt")}) << "nothing beside";
  EXPECT_EQ(Entries("log"), QStringList{QStringLiteral("D1.txt.log")});
}

TEST_F(SaveTest, NameUsedUnchangedAndEmptyInputsGiveEmptyFiles) {
  TTable empty;
  // Blanks at both ends where the system takes a name ending in one.
  const std::string name = platform::SystemRefusesSaveName(" noext ") ? " noext" : " noext ";
  state.saveName = name;
  RunSave(empty, folder, state);
  EXPECT_EQ(FileBytes(Merged(name)), "");
  EXPECT_EQ(FileBytes(Log(name + ".log")), "");
}

TEST_F(SaveTest, ReplacesExistingFilesAndReportsWhich) {
  state.saveName = "same.txt";
  PutBytes(Merged(state.saveName), std::string(100000, 'o'));
  TSaveOutcome outcome;
  outcome = RunSave(records, folder, state);
  EXPECT_TRUE(outcome.mergedReplaced);
  EXPECT_FALSE(outcome.logReplaced);
  EXPECT_EQ(FileBytes(Merged(state.saveName)), MergedText());
  outcome = RunSave(records, folder, state);
  EXPECT_TRUE(outcome.mergedReplaced && outcome.logReplaced);
}

TEST_F(SaveTest, WithoutReplacingAnExistingFileNothingIsWritten) {
  state.saveName = "kept.txt";
  PutBytes(Log("kept.txt.log"), "old log\r\n");
  TSaveOptions keep;
  keep.replaceExisting = false;
  EXPECT_EQ(Save(keep),
            "Unable to create file \"" + Log("kept.txt.log") + "\": " + std::strerror(EEXIST));
  EXPECT_FALSE(Exists(Merged("kept.txt")));
  EXPECT_EQ(FileBytes(Log("kept.txt.log")), "old log\r\n");
  EXPECT_FALSE(state.reset);
}

// A folder missing fails the save with the creation error of its file, and
// neither file is written: the log's folder is opened before anything is.
TEST_F(SaveTest, MissingFoldersFailWithTheCreationError) {
  state.saveName = "x.txt";
  ASSERT_TRUE(QDir(dir.filePath(QStringLiteral("log"))).removeRecursively());
  EXPECT_EQ(Save(), "Unable to create file \"" + Log("x.txt.log") +
                        "\": " + SystemWords(TCause::kNoSuchFolder));
  EXPECT_FALSE(Exists(Merged("x.txt")));
  EXPECT_EQ(Entries("Osszefuzott"), QStringList()) << "no temporary, no journal left";
  EXPECT_FALSE(state.reset);
  EXPECT_TRUE(state.messages.empty());
  EXPECT_FALSE(Exists(folder + "log")) << "folders are never created";

  ASSERT_TRUE(QDir(dir.filePath(QStringLiteral("Osszefuzott"))).removeRecursively());
  EXPECT_EQ(Save(), "Unable to create file \"" + Merged("x.txt") +
                        "\": " + SystemWords(TCause::kNoSuchFolder));
}

// Without the program's folder there is nowhere to save: never a folder
// made up (the working folder, the root).
TEST_F(SaveTest, WithoutAProgramFolderNothingIsSaved) {
  state.saveName = "x.txt";
  EXPECT_EQ(ErrorOf([&] { RunSave(records, "", state); }),
            "Unable to create file \"Osszefuzott" + delimiter +
                "x.txt\": A program mappája nem állapítható meg.");
  EXPECT_FALSE(state.reset);
}

// The operating system's words, with the prefix of the step that failed.
TEST_F(SaveTest, CreationErrorsUseTheSystemsWords) {
  ASSERT_TRUE(QDir(dir.filePath(QStringLiteral("Osszefuzott"))).mkpath(QStringLiteral("dir")));
  const struct {
    const char* what;
    std::string name;
    std::string error;
  } cases[] = {
      {"empty name: the folder itself", "",
       "Unable to create file \"" + Merged("") + "\": " + SystemWords(TCause::kIsAFolder)},
      {"a folder at the name", "dir",
       "Unable to create file \"" + Merged("dir") + "\": " + SystemWords(TCause::kIsAFolder)},
      {"a name too long", std::string(256, 'n'),
       "Unable to create file \"" + Merged(std::string(256, 'n')) +
           "\": " + SystemWords(TCause::kNameTooLong)},
      {"a log name too long", std::string(252, 'n'),
       "Unable to create file \"" + Log(std::string(252, 'n') + ".log") +
           "\": " + SystemWords(TCause::kNameTooLong)},
  };
  for (const auto& c : cases) {
    state.saveName = c.name;
    EXPECT_EQ(Save(), c.error) << c.what;
    EXPECT_FALSE(state.reset) << c.what;
  }
  EXPECT_EQ(Entries("Osszefuzott"), QStringList{QStringLiteral("dir")}) << "nothing written";
  EXPECT_EQ(Entries("log"), QStringList());
}

// The temporary's name does not grow with the save name: any name the file
// system takes saves, and replaces, every time.
TEST_F(SaveTest, LongestNamesSaveAndReplace) {
  for (const std::size_t length : {245u, 251u}) {
    state.saveName = std::string(length, 'n');
    for (int round = 0; round < 2; ++round) {
      EXPECT_EQ(Save(), "") << length << " bytes, round " << round;
      EXPECT_EQ(FileBytes(Merged(state.saveName)), MergedText());
      EXPECT_EQ(FileBytes(Log(state.saveName + ".log")), "");
    }
  }
}

TEST_F(SaveTest, RefusesNamesThatLeaveTheFolders) {
  const std::string refused[] = {"../escape.txt",
                                 "a/b.txt",
                                 "a\\b.txt",
                                 ".",
                                 "..",
                                 "tab\there",
                                 std::string("\0x", 2),
                                 "line\nend",
                                 std::string("del\x7f")};
  for (const std::string& name : refused) {
    state.saveName = name;
    std::string shown = Merged(name);
    for (char& c : shown) {
      if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
    }
    EXPECT_EQ(Save().rfind("Unable to create file \"" + shown + "\": A mentési név", 0), 0u)
        << name;
    EXPECT_FALSE(state.reset);
  }
  EXPECT_EQ(Entries("Osszefuzott"), QStringList());
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList()) << "nothing written beside";
  EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/../escape.txt")));
}

// A save removes only the temporaries its journal names: a file of the
// temporaries' form that a save did not make (a merged file saved under
// such a name, say) stays, and so does its log.
TEST_F(SaveTest, FilesOfTheTemporaryFormThatNoSaveMadeAreKept) {
  const std::string likeTemporary = std::string(platform::kTemporaryPrefix) + "a1B2c3";
  PutBytes(Log(likeTemporary), "not a save's");
  state.saveName = likeTemporary;
  state.log = {"first"};
  ASSERT_EQ(Save(), "");
  state.saveName = "n.txt";
  state.log = {"second"};
  ASSERT_EQ(Save(), "");
  EXPECT_EQ(FileBytes(Merged(likeTemporary)), MergedText());
  EXPECT_EQ(FileBytes(Log(likeTemporary + ".log")), "first\r\n");
  EXPECT_EQ(FileBytes(Log(likeTemporary)), "not a save's");
  EXPECT_EQ(Entries("Osszefuzott"),
            (QStringList{QString::fromStdString(likeTemporary), QStringLiteral("n.txt")}));
}

// The names of the save's own files are no save names.
TEST_F(SaveTest, RefusesTheNamesOfTheSavesOwnFiles) {
  for (const std::string name : {".oxbelt-journal", ".oxbelt-journal-new", ".oxbelt.lock",
                                 ".OXBELT-JOURNAL", ".Oxbelt.Lock"}) {
    state.saveName = name;
    EXPECT_EQ(Save(), "Unable to create file \"" + Merged(name) +
                          "\": Ezt a nevet a program a saját fájljának tartja fenn.");
  }
  EXPECT_EQ(Entries("Osszefuzott"), QStringList());
}

// The merged file is the first of the pair: when it cannot be created and
// the log's folder is missing too, its error is the one shown.
TEST_F(SaveTest, TheMergedFilesErrorComesBeforeAMissingLogFolders) {
  ASSERT_TRUE(QDir(dir.filePath(QStringLiteral("log"))).removeRecursively());
  state.saveName = std::string(256, 'n');
  EXPECT_EQ(Save(), "Unable to create file \"" + Merged(state.saveName) +
                        "\": " + SystemWords(TCause::kNameTooLong));
  ASSERT_TRUE(QDir(dir.filePath(QStringLiteral("Osszefuzott"))).mkpath(QStringLiteral("dir")));
  state.saveName = "dir";
  EXPECT_EQ(Save(),
            "Unable to create file \"" + Merged("dir") + "\": " + SystemWords(TCause::kIsAFolder));
  EXPECT_EQ(Entries("Osszefuzott"), QStringList{QStringLiteral("dir")}) << "nothing written";
}

TEST_F(SaveTest, FullDiskKeepsThePreviousMergedFile) {
  state.saveName = "keep.txt";
  PutBytes(Merged(state.saveName), "previous\r\n");
  TFailingFileIo full;
  full.writeFailsAfter = 50;
  const std::string error = SaveOn(full);
  EXPECT_EQ(error,
            "Unable to write file \"" + Merged(state.saveName) + "\": " + std::strerror(ENOSPC));
  EXPECT_EQ(FileBytes(Merged(state.saveName)), "previous\r\n");
  EXPECT_FALSE(state.reset);
}

// The log is written while the merged file is finished: when that fails,
// neither file replaces its previous one.
TEST_F(SaveTest, FailedSyncOfTheMergedFileKeepsBothPreviousFiles) {
#if OXBELT_PLATFORM_PORTABLE
  GTEST_SKIP() << "the portable layer syncs only when a file is finished";
#endif
  state.saveName = "keep.txt";
  state.log = {"1->1", "2->2"};
  PutBytes(Merged(state.saveName), "previous\r\n");
  PutBytes(Log("keep.txt.log"), "previous log\r\n");
  // A merged file large enough to be synced while it is written.
  std::vector<std::string> numbers(300000);
  for (std::size_t i = 0; i < numbers.size(); ++i) numbers[i] = std::to_string(1000000 + i);
  AddRecords(records, numbers);
  ASSERT_GT(MergedText().size(), static_cast<std::size_t>(TTextFileWriter::kSyncStep));
  TFailingFileIo failing;
  failing.syncError = EIO;
  const std::string error = SaveOn(failing);
  EXPECT_GE(failing.syncs, 1);
  EXPECT_EQ(error,
            "Unable to write file \"" + Merged(state.saveName) + "\": " + std::strerror(EIO));
  EXPECT_EQ(FileBytes(Merged(state.saveName)), "previous\r\n");
  EXPECT_EQ(FileBytes(Log("keep.txt.log")), "previous log\r\n");
  EXPECT_EQ(Entries("log"), QStringList{QStringLiteral("keep.txt.log")}) << "no temporary left";
  EXPECT_EQ(Entries("Osszefuzott"), QStringList{QStringLiteral("keep.txt")});
  EXPECT_FALSE(state.reset);
}

// Two saves of one name at once. While the first holds its folders with
// its new files written, a save that may not wait fails with the busy
// error and writes nothing; one that waits goes on once the first lets go,
// so the pair left is that one's whole pair.
TEST_F(SaveTest, TwoSavesOfOneNameAtOnceEndAsOnePair) {
  std::mutex mutex;
  std::condition_variable changed;
  bool firstHeld = false, releaseFirst = false;

  TRecordedControls first, hasty, patient;
  first.saveName = hasty.saveName = patient.saveName = "pair.txt";
  first.log = {"first"};
  hasty.log = {"hasty"};
  patient.log = {"patient"};
  TTable firstRecords, laterRecords;
  AddRecords(firstRecords, {"0000001"});
  AddRecords(laterRecords, {"0000002", "0000003"});

  TSaveOptions holdFirst;
  holdFirst.beforeReplacing = [&] {
    std::unique_lock<std::mutex> lock(mutex);
    firstHeld = true;
    changed.notify_all();
    changed.wait(lock, [&] { return releaseFirst; });
  };
  std::thread one([&] { RunSave(firstRecords, folder, first, holdFirst); });
  {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return firstHeld; });
  }
  TSaveOptions noPatience;
  noPatience.lockPatience = std::chrono::milliseconds(0);
  EXPECT_EQ(ErrorOf([&] { RunSave(laterRecords, folder, hasty, noPatience); }),
            "Unable to create file \"" + Merged("pair.txt") +
                "\": A mappát egy másik mentés tartja zárolva.");
  EXPECT_FALSE(hasty.reset);

  std::thread two([&] { RunSave(laterRecords, folder, patient); });
  {
    const std::lock_guard<std::mutex> lock(mutex);
    releaseFirst = true;
    changed.notify_all();
  }
  one.join();
  two.join();
  EXPECT_TRUE(first.reset && patient.reset);
  TStringList laterMerged;
  StoreMergedLines(laterRecords, laterMerged);
  EXPECT_EQ(FileBytes(Merged("pair.txt")), laterMerged.Text());
  EXPECT_EQ(FileBytes(Log("pair.txt.log")), "patient\r\n");
}

TEST_F(SaveTest, ManyRowsJoinedInChunksInRowOrder) {
  // Enough rows to be joined in chunks on several cores; each row differs.
  std::vector<std::string> numbers;
  for (int i = 0; i < 70000; ++i) numbers.push_back(std::to_string(i));
  AddRecords(records, numbers);
  state.saveName = "big.txt";
  ASSERT_EQ(Save(), "");
  const std::string written = FileBytes(Merged(state.saveName));
  EXPECT_EQ(written.size(), MergedText().size());
  EXPECT_TRUE(written == MergedText()) << "the bytes differ";

  // A write failing part-way, and a row short of a record far into the
  // table: each fails the save and keeps the previous file.
  TFailingFileIo full;
  full.writeFailsAfter = 3 << 20;
  EXPECT_EQ(SaveOn(full).rfind("Unable to write file \"" + Merged(state.saveName), 0), 0u);
  // Rows of 22 fields split from CSV lines, one of them short, far into
  // the table.
  std::string lines;
  for (int i = 0; i < 70000; ++i) lines += std::to_string(i) + std::string(21, ';') + "\n";
  lines += "short;x\n" + std::string(21, ';') + "\n";
  records.Clear();
  AppendWeightText(TextOf(lines), records);
  EXPECT_EQ(Save(), "List index (20) out of bounds");
  EXPECT_TRUE(FileBytes(Merged(state.saveName)) == written) << "the previous file is kept";
  EXPECT_EQ(Entries("Osszefuzott"), QStringList{QStringLiteral("big.txt")}) << "no temporary";
}

// Every step of a save failing in turn: the journal, each file's sync, each
// second name, each folder sync (before and after the renames), each
// rename. After each the folders hold the previous pair whole (or none,
// where there was none), nothing else, and the step's error is shown.
TEST_F(SavePairTest, AFailureAtAnyStepLeavesThePreviousPair) {
  for (const bool withOldPair : {true, false}) {
    int at = 0;
    for (;; ++at) {
      StartFrom(withOldPair);
      TSteppedDisk disk;
      disk.at = at;
      const std::string error = SaveNew(disk);
      if (disk.steps <= at) {
        EXPECT_EQ(error, "");
        EXPECT_EQ(Pair(), "new");
        break;
      }
      const std::string what = disk.failed + (withOldPair ? " over the old pair" : "");
      const QStringList pair = withOldPair ? QStringList{QStringLiteral("p.txt")} : QStringList();
      const QStringList logs =
          withOldPair ? QStringList{QStringLiteral("p.txt.log")} : QStringList();
      if (disk.failedStep == TFileIo::TStep::kCleanUp) {
        // The new pair stands: the save succeeded, and the second names it
        // could not remove go with the next save.
        EXPECT_EQ(error, "") << what;
        EXPECT_EQ(Pair(), "new") << what;
        state.saveName = "q.txt";
        ASSERT_EQ(Save(), "");
        state.saveName = "p.txt";
        EXPECT_EQ(Entries("Osszefuzott"),
                  (QStringList{QStringLiteral("p.txt"), QStringLiteral("q.txt")}));
        EXPECT_EQ(Entries("log"),
                  (QStringList{QStringLiteral("p.txt.log"), QStringLiteral("q.txt.log")}));
        QFile::remove(QString::fromStdString(Merged("q.txt")));
        QFile::remove(QString::fromStdString(Log("q.txt.log")));
        continue;
      }
      EXPECT_EQ(Pair(), withOldPair ? "old" : "none") << what;
      const bool journal = at == 0;
      const bool aboutLog = disk.failed.find(Log("p.txt.log")) != std::string::npos;
      EXPECT_EQ(error,
                std::string(journal ? "Unable to create file \"" : "Unable to write file \"") +
                    (aboutLog ? Log("p.txt.log") : Merged("p.txt")) + "\": " + std::strerror(EIO))
          << what;
      EXPECT_FALSE(state.reset) << what;
      EXPECT_EQ(Entries("Osszefuzott"), pair) << what << ": no temporary, no journal left";
      EXPECT_EQ(Entries("log"), logs) << what;
    }
    // The journal, two files' syncs, two second names (with an old pair),
    // two folders synced, the journal updated, the two renames, two folders
    // synced, the clean-up.
    EXPECT_EQ(at, withOldPair ? 13 : 11);
  }
}

// A failed step whose putting back fails too, for the merged file or the
// log (a file held open, a disk that went away): the next save into the
// folders finishes putting back, so that the previous pair stands whole
// again (or none, where there was none) and nothing of the failed save
// remains.
TEST_F(SavePairTest, APutBackThatFailsIsFinishedByTheNextSave) {
  for (const bool withOldPair : {true, false}) {
    bool allSteps = false;
    for (int at = 0; !allSteps; ++at) {
      // After the failed step: the journal says what is to be put back,
      // then the merged file and the log are put back.
      for (const int putBackAt : {at + 1, at + 2, at + 3}) {
        StartFrom(withOldPair);
        TSteppedDisk disk;
        disk.at = at;
        disk.alsoAt = putBackAt;
        const std::string error = SaveNew(disk);
        if (disk.steps <= at) {
          allSteps = true;
          break;
        }
        const std::string what = std::to_string(at) + "+" + std::to_string(putBackAt) + " " +
                                 disk.failed + (withOldPair ? " over the old pair" : "");
        const bool saved = disk.failedStep == TFileIo::TStep::kCleanUp;
        EXPECT_EQ(error.empty(), saved) << what;
        state.saveName = "q.txt";
        ASSERT_EQ(Save(), "") << what;
        state.saveName = "p.txt";
        EXPECT_EQ(Pair(), saved ? "new" : withOldPair ? "old" : "none") << what;
        const bool pair = saved || withOldPair;
        EXPECT_EQ(Entries("Osszefuzott"),
                  pair ? (QStringList{QStringLiteral("p.txt"), QStringLiteral("q.txt")})
                       : QStringList{QStringLiteral("q.txt")})
            << what;
        EXPECT_EQ(Entries("log"),
                  pair ? (QStringList{QStringLiteral("p.txt.log"), QStringLiteral("q.txt.log")})
                       : QStringList{QStringLiteral("q.txt.log")})
            << what;
        QFile::remove(QString::fromStdString(Merged("q.txt")));
        QFile::remove(QString::fromStdString(Log("q.txt.log")));
      }
    }
  }
}

// A lock another save holds: the save waits a while, then fails with the
// merged file's creation error and writes nothing; the lock of the log's
// folder the same.
TEST_F(SaveTest, AFolderHeldByAnotherSaveFailsAfterAWhile) {
  state.saveName = "held.txt";
  TSaveOptions brief;
  brief.lockPatience = std::chrono::milliseconds(300);
  for (const char* held : {"Osszefuzott", "log"}) {
    platform::TSaveFolder other;
    ASSERT_TRUE(other.Open(folder + held).Ok());
    ASSERT_TRUE(other.Lock(std::chrono::milliseconds(0)).Ok()) << held;
    EXPECT_EQ(Save(brief), "Unable to create file \"" + Merged("held.txt") +
                               "\": A mappát egy másik mentés tartja zárolva.")
        << held;
    EXPECT_FALSE(state.reset);
    EXPECT_EQ(Entries("Osszefuzott"), QStringList()) << held;
    EXPECT_EQ(Entries("log"), QStringList()) << held;
  }
  ASSERT_EQ(Save(brief), "") << "free again once the other lets go";
}

}  // namespace
