#include <gtest/gtest.h>

#include <QDir>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "merge/Save.h"
#include "merge/SaveFixture.h"
#include "merge/SaveJournal.h"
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

// A caller that streams the merged file's bytes writes them into the
// save's temporary as they come; an error it raises part-way keeps the
// previous pair and leaves nothing beside it.
TEST_F(SaveTest, StreamedBytesAreSavedAsThePair) {
  const auto stream = [](bool failing) {
    return [failing](TTextFileWriter& file) {
      file.WriteBlock("first\r\n");
      file.Add("second");
      if (failing) throw EConvertError("stopped");
      file.WriteBlock("third\r\n");
    };
  };
  const auto log = [](TLineSink& lines) { lines.Add("log"); };
  ASSERT_EQ(ErrorOf([&] { SavePair(folder, "s.txt", stream(false), log); }), "no error");
  EXPECT_EQ(FileBytes(Merged("s.txt")), "first\r\nsecond\r\nthird\r\n");
  EXPECT_EQ(FileBytes(Log("s.txt.log")), "log\r\n");
  EXPECT_EQ(ErrorOf([&] { SavePair(folder, "s.txt", stream(true), log); }), "stopped");
  EXPECT_EQ(FileBytes(Merged("s.txt")), "first\r\nsecond\r\nthird\r\n");
  EXPECT_EQ(Entries("Osszefuzott"), QStringList{QStringLiteral("s.txt")});
  EXPECT_EQ(Entries("log"), QStringList{QStringLiteral("s.txt.log")});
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

// The names of the save's own files are no save names: its journal, its
// next text, the lock file and the temporaries' form, in any case. A file
// of that form that no save made stays.
TEST_F(SaveTest, RefusesTheNamesOfTheSavesOwnFiles) {
  const std::string likeTemporary = ".oxbelt-a1B2c3";
  PutBytes(Log(likeTemporary), "not a save's");
  for (const std::string name :
       {".oxbelt-journal", ".oxbelt-journal-new", ".oxbelt.lock", ".OXBELT-JOURNAL", ".Oxbelt.Lock",
        ".oxbelt-a1B2c3", ".OXBELT-ZZZZZZ"}) {
    state.saveName = name;
    EXPECT_EQ(Save(), "Unable to create file \"" + Merged(name) +
                          "\": Ezt a nevet a program a saját fájljának tartja fenn.");
  }
  EXPECT_EQ(Entries("Osszefuzott"), QStringList());
  state.saveName = "n.txt";
  ASSERT_EQ(Save(), "");
  EXPECT_EQ(FileBytes(Log(likeTemporary)), "not a save's");
}

// A journal someone else put in the folder (anyone who may write it can) is
// never acted on unless it is one this program writes, naming only its own
// files in its own folders: otherwise nothing is removed or renamed, and
// the save fails with an error that names the journal and says to move it
// away. Once it is moved away, saves go on.
TEST_F(SaveTest, APlantedJournalIsNeverActedOn) {
  PutBytes(folder + "victim.txt", "victim");
  state.saveName = "q.txt";
  state.log = {"q"};
  ASSERT_EQ(Save(), "");
  const std::string q = FileBytes(Merged("q.txt"));
  state.reset = false;
  PutBytes(Merged(".oxbelt-bbbbbb"), "a kept file");
  const TJournal valid{true,
                       {"p.txt", ".oxbelt-aaaaa1", ".oxbelt-bbbbbb", true},
                       {"p.txt.log", ".oxbelt-aaaaa3", ".oxbelt-aaaaa4", true}};
  PutBytes(folder + "journal", valid.Text());  // outside the folders
  const auto with = [&valid](const auto& change) {
    TJournal journal = valid;
    change(journal);
    return journal.Text();
  };
  enum TKind { kText, kLink, kFolder };
  const struct {
    const char* what;
    TKind kind;
    std::string text;
  } cases[] = {
      {"a kept name outside the folders", kText,
       with([](TJournal& j) { j.merged.kept = "../victim.txt"; })},
      {"an absolute kept name", kText,
       with([this](TJournal& j) { j.merged.kept = folder + "victim.txt"; })},
      {"a temporary through a link", kText,
       with([](TJournal& j) { j.log.temporary = "up/victim.txt"; })},
      {"another pair's file as a kept name", kText,
       with([](TJournal& j) { j.merged.kept = "q.txt"; })},
      {"another pair's log as a temporary", kText,
       with([](TJournal& j) { j.log.temporary = "q.txt.log"; })},
      {"the names of two pairs", kText, with([](TJournal& j) {
         j.committed = false;
         j.log.name = "q.txt.log";
         j.log.stood = false;
       })},
      {"the lock file as the pair's name", kText, with([](TJournal& j) {
         j.committed = false;
         j.merged = {".oxbelt.lock", ".oxbelt-aaaaa1", ".oxbelt-aaaaa2", false};
         j.log.name = ".oxbelt.lock.log";
       })},
      {"a kept name twice", kText, with([](TJournal& j) { j.log.kept = j.merged.kept; })},
      {"a kept name twice, in two cases", kText, with([](TJournal& j) {
         j.log.kept = j.merged.kept;
         for (char& c : j.log.kept) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
       })},
      {"a NUL in a name", kText,
       with([](TJournal& j) { j.merged.kept = std::string(".oxbelt-\0bbbbb", 14); })},
      {"garbage", kText,
       std::string("\x7f"
                   "ELF\x02\x01\0\0 garbage\n",
                   18)},
      {"cut short", kText, valid.Text().substr(0, valid.Text().size() / 2)},
      {"empty", kText, ""},
      {"a link to a journal as the journal", kLink, ""},
      {"a folder as the journal", kFolder, ""},
  };
  state.saveName = "p.txt";
  QStringList merged = Entries("Osszefuzott");
  const QStringList logs = Entries("log");
  merged << QStringLiteral(".oxbelt-journal");
  merged.sort();
  const std::string journal = Merged(".oxbelt-journal");
  for (const auto& c : cases) {
    std::error_code made;
    if (c.kind == kText) PutBytes(journal, c.text);
    if (c.kind == kLink)
      std::filesystem::create_symlink(PathOf(folder + "journal"), PathOf(journal), made);
    if (c.kind == kFolder) std::filesystem::create_directory(PathOf(journal), made);
    if (made) {
      std::cout << c.what << " left out: " << made.message() << std::endl;
      continue;
    }
    EXPECT_EQ(Save(), "Unable to create file \"" + journal +
                          "\": Ez nem a program mentési naplója, ezért a program nem nyúl hozzá. "
                          "Helyezze át a mappából, és mentsen újra.")
        << c.what;
    EXPECT_EQ(FileBytes(folder + "victim.txt"), "victim") << c.what;
    EXPECT_EQ(FileBytes(Merged("q.txt")), q) << c.what;
    EXPECT_EQ(FileBytes(Log("q.txt.log")), "q\r\n") << c.what;
    EXPECT_EQ(FileBytes(Merged(".oxbelt-bbbbbb")), "a kept file") << c.what;
    EXPECT_EQ(Entries("Osszefuzott"), merged) << c.what << ": nothing removed, nothing written";
    EXPECT_EQ(Entries("log"), logs) << c.what;
    EXPECT_FALSE(state.reset);
    std::filesystem::remove(PathOf(journal), made);
  }
  EXPECT_EQ(Save(), "") << "saves once the journal is moved away";
  EXPECT_EQ(FileBytes(Merged(".oxbelt-bbbbbb")), "a kept file");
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
            "Unable to create file \"" + Merged(kLockFileName) +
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
// rename, the committed journal, the clean-up. Before the commit point the
// folders hold the previous pair whole (or none, where there was none),
// nothing else, and the step's error is shown; after it the new pair is
// saved, and what could not be removed goes with the next save.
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
      const int commit = CommitStep(disk.made);
      if (at > commit) {
        // Only the committed journal's folder sync is an error here.
        EXPECT_EQ(error.empty(), at - 1 > commit) << what;
        EXPECT_EQ(Pair(), "new") << what;
        ExpectOnlyThePairAfterAnotherSave(true, what);
        continue;
      }
      EXPECT_EQ(Pair(), withOldPair ? "old" : "none") << what;
      // The targets looked at and the hot journal's three steps (written,
      // renamed, its folder synced) fail as a creation, each naming its
      // own file.
      const bool creating =
          at <= std::find(disk.made.begin(), disk.made.end(), TSaveSteps::TStep::kSyncFolder) -
                    disk.made.begin();
      EXPECT_EQ(error,
                std::string(creating ? "Unable to create file \"" : "Unable to write file \"") +
                    disk.failedPath + "\": " + std::strerror(EIO))
          << what;
      EXPECT_FALSE(state.reset) << what;
      const QStringList pair = withOldPair ? QStringList{QStringLiteral("p.txt")} : QStringList();
      const QStringList logs =
          withOldPair ? QStringList{QStringLiteral("p.txt.log")} : QStringList();
      EXPECT_EQ(Entries("Osszefuzott"), pair) << what << ": no temporary, no journal left";
      EXPECT_EQ(Entries("log"), logs) << what;
    }
    // The two targets looked at, the journal (written, renamed, its folder
    // synced), two files' syncs,
    // two second names (with an old pair), two folders synced, the two
    // renames, two folders synced, the committed journal (three steps);
    // then two kept names removed, two folders synced, the journal removed.
    EXPECT_EQ(at, withOldPair ? 23 : 21);
  }
}

// A failed step whose recovery fails too, at its first, second or third
// step (a file held open, a disk that went away): the journal stays, and the
// next save into the folders recovers first, so that the previous pair
// stands whole again (or none, where there was none), or the new one where
// the failure came after the commit point, and nothing else.
TEST_F(SavePairTest, ARecoveryThatFailsIsFinishedByTheNextSave) {
  for (const bool withOldPair : {true, false}) {
    bool allSteps = false;
    for (int at = 0; !allSteps; ++at) {
      for (const int recoveryAt : {at + 1, at + 2, at + 3}) {
        StartFrom(withOldPair);
        TSteppedDisk disk;
        disk.at = at;
        disk.alsoAt = recoveryAt;
        const std::string error = SaveNew(disk);
        if (disk.steps <= at) {
          allSteps = true;
          break;
        }
        const std::string what = std::to_string(at) + "+" + std::to_string(recoveryAt) + " " +
                                 disk.failed + (withOldPair ? " over the old pair" : "");
        const int commit = CommitStep(disk.made);
        const bool saved = at > commit;
        EXPECT_EQ(error.empty(), at - 1 > commit) << what;
        // A removal of the recovery failing leaves the old pair whole now:
        // both put-backs come before any removal.
        if (withOldPair && !saved && disk.made.back() == TSaveSteps::TStep::kRemove &&
            disk.made.size() == static_cast<std::size_t>(recoveryAt) + 1) {
          EXPECT_EQ(Pair(), "old") << what << ", before the next save";
        }
        ExpectOnlyThePairAfterAnotherSave(saved || withOldPair, what);
        EXPECT_EQ(Pair(), saved ? "new" : withOldPair ? "old" : "none") << what;
      }
    }
  }
}

// Every step from the Nth on failing (a disk that went away, a rename that
// keeps failing), on a file system with and without second names of a
// file, into two folders and into one: the failing save ends with the
// previous pair or, where the failures came after the commit point, the new
// one, or with its journal, from which the next save recovers; then the
// folders hold that pair and nothing else.
TEST_F(SavePairTest, FailuresFromAnyStepOnLeaveAWholePair) {
  for (const bool oneFolder : {false, true}) {
    if (oneFolder) {
      ASSERT_TRUE(QDir(dir.filePath(QStringLiteral("log"))).removeRecursively());
      std::error_code made;
      std::filesystem::create_directory_symlink("Osszefuzott", PathOf(folder + "log"), made);
      if (made) {
        std::cout << "one folder left out: no link to a folder here: " << made.message()
                  << std::endl;
        break;
      }
    }
    for (const bool hardLinks : {true, false}) {
      for (int from = 0;; ++from) {
        SaveOldPair();
        TSteppedDisk disk;
        disk.failFrom = from;
        disk.noHardLinks = !hardLinks;
        const std::string error = SaveNew(disk);
        if (disk.steps <= from) {
          EXPECT_EQ(error, "");
          break;
        }
        const std::string what = "failing from " + disk.failed +
                                 (hardLinks ? "" : ", no hard links") +
                                 (oneFolder ? ", one folder" : "");
        const int commit = CommitStep(disk.made);
        const bool saved = from > commit;
        EXPECT_EQ(error.empty(), from - 1 > commit) << what;
        ExpectOnlyThePairAfterAnotherSave(true, what);
        EXPECT_EQ(Pair(), saved ? "new" : "old") << what;
      }
    }
  }
}

// The lock's patience is one for the pair: a save that waits for the merged
// file's folder has that much less for the log's. The merged file's folder
// held for 60% of it, the log's throughout: the save fails about when its
// patience is up, naming the log file (before, it waited anew for the
// log's folder, up to ten seconds in all).
TEST_F(SaveTest, OnePatienceForBothFolders) {
  state.saveName = "held.txt";
  TSaveOptions options;
  options.lockPatience = std::chrono::milliseconds(2000);
  auto mergedHeld = std::make_unique<platform::TFolder>();
  platform::TFolder logHeld;
  ASSERT_TRUE(mergedHeld->Open(folder + "Osszefuzott").Ok());
  ASSERT_TRUE(logHeld.Open(folder + "log").Ok());
  ASSERT_TRUE(mergedHeld->TryLock(kLockFileName).Ok());
  ASSERT_TRUE(logHeld.TryLock(kLockFileName).Ok());
  std::thread release([&] {
    std::this_thread::sleep_for(options.lockPatience * 6 / 10);
    mergedHeld.reset();
  });
  const auto start = std::chrono::steady_clock::now();
  const std::string error = Save(options);
  const auto waited = std::chrono::steady_clock::now() - start;
  release.join();
  EXPECT_EQ(error, "Unable to create file \"" + Log(kLockFileName) +
                       "\": A mappát egy másik mentés tartja zárolva.");
  EXPECT_GE(waited, options.lockPatience);
  EXPECT_LT(waited, options.lockPatience * 14 / 10) << "the log's folder was waited for anew";
  EXPECT_EQ(Entries("Osszefuzott"), QStringList()) << "nothing written";
}

// A lock another save holds: the save waits a while, then fails with the
// creation error of the held folder's lock file, and writes nothing.
TEST_F(SaveTest, AFolderHeldByAnotherSaveFailsAfterAWhile) {
  state.saveName = "held.txt";
  TSaveOptions brief;
  brief.lockPatience = std::chrono::milliseconds(300);
  for (const char* held : {"Osszefuzott", "log"}) {
    platform::TFolder other;
    ASSERT_TRUE(other.Open(folder + held).Ok());
    ASSERT_TRUE(other.TryLock(kLockFileName).Ok()) << held;
    const std::string file =
        std::string(held) == "log" ? Log(kLockFileName) : Merged(kLockFileName);
    EXPECT_EQ(Save(brief),
              "Unable to create file \"" + file + "\": A mappát egy másik mentés tartja zárolva.")
        << held;
    EXPECT_FALSE(state.reset);
    EXPECT_EQ(Entries("Osszefuzott"), QStringList()) << held;
    EXPECT_EQ(Entries("log"), QStringList()) << held;
  }
  ASSERT_EQ(Save(brief), "") << "free again once the other lets go";
}

}  // namespace
