// Saving on Windows: names Windows takes for something else, names through
// UTF-16, a link at the save name, a file another program holds open, the
// folder's lock file, and the save's own files hidden.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "merge/SaveFixture.h"
#include "merge/SaveFolder.h"
#include "merge/SaveSteps.h"
#include "platform/ReplaceFile.h"
#include "platform/windows/Text.h"

namespace {

std::wstring Wide(const std::string& utf8) {
  const QString text = QString::fromStdString(utf8);
  return std::wstring(reinterpret_cast<const wchar_t*>(text.utf16()),
                      static_cast<std::size_t>(text.size()));
}

TEST_F(SaveTest, WindowsHazardsAreRefusedWithTheCreationError) {
  const char* const refused[] = {"CON",          "nul.txt",   "COM1",      "lpt9.log",
                                 "x.txt:stream", "trailing ", "trailing.", "a<b",
                                 "a|b",          "a?b",       "a*b",       "a\"b"};
  for (const std::string name : refused) {
    state.saveName = name;
    EXPECT_EQ(
        Save().rfind(
            "Unable to create file \"" + Merged(name) + "\": A mentési név nem lehet eszköznév", 0),
        0u)
        << name;
    EXPECT_FALSE(state.reset);
  }
  EXPECT_EQ(Entries("Osszefuzott"), QStringList());
  EXPECT_EQ(Entries("log"), QStringList());
}

// The name's UTF-8 bytes become the UTF-16 name on disk, and the message
// shows them as given.
TEST_F(SaveTest, HungarianNameIsTheFilesUtf16Name) {
  state.saveName = "m\xc3\xa9r\xc3\xa9s \xc5\x91sz.txt";
  ASSERT_EQ(Save(), "");
  EXPECT_EQ(Entries("Osszefuzott"), QStringList{QStringLiteral("m\u00e9r\u00e9s \u0151sz.txt")});
  EXPECT_EQ(Entries("log"), QStringList{QStringLiteral("m\u00e9r\u00e9s \u0151sz.txt.log")});
  EXPECT_EQ(FileBytes(Merged(state.saveName)), MergedText());
  EXPECT_EQ(state.messages.back(), "A mentés sikeres! Útvonal: " + Merged(state.saveName) +
                                       "\r\nLog: " + Log(state.saveName + ".log"));
}

// A symbolic link at the name is replaced itself; the file it points to is
// never touched.
TEST_F(SaveTest, LinkAtTheNameIsReplacedNotFollowed) {
  const std::string outside = folder + "outside.txt";
  PutBytes(outside, "outside\r\n");
  state.saveName = "linked.txt";
  if (!::CreateSymbolicLinkW(Wide(Merged("linked.txt")).c_str(), Wide(outside).c_str(),
                             SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
    GTEST_SKIP() << "this system makes no symbolic link here (error " << ::GetLastError() << ")";
  }
  ASSERT_EQ(Save(), "");
  EXPECT_EQ(FileBytes(outside), "outside\r\n");
  const DWORD attributes = ::GetFileAttributesW(Wide(Merged("linked.txt")).c_str());
  EXPECT_EQ(attributes & FILE_ATTRIBUTE_REPARSE_POINT, 0u) << "a file of its own now";
  EXPECT_EQ(FileBytes(Merged("linked.txt")), MergedText());
}

// Another program holds the old merged file open without sharing it: the
// save fails with the system's words, and the old pair stays whole.
TEST_F(SaveTest, MergedFileHeldByAnotherProgramKeepsTheOldPair) {
  state.saveName = "held.txt";
  PutBytes(Merged("held.txt"), "old\r\n");
  PutBytes(Log("held.txt.log"), "old log\r\n");
  const HANDLE holder = ::CreateFileW(Wide(Merged("held.txt")).c_str(), GENERIC_READ, 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  const std::string error = Save();
  ::CloseHandle(holder);
  EXPECT_EQ(error.rfind("Unable to ", 0), 0u) << error;
  EXPECT_EQ(FileBytes(Merged("held.txt")), "old\r\n");
  EXPECT_EQ(FileBytes(Log("held.txt.log")), "old log\r\n");
  EXPECT_FALSE(state.reset);
  EXPECT_EQ(Save(), "") << "saves once the other program let go";
  EXPECT_EQ(FileBytes(Merged("held.txt")), MergedText());
}

// A merged file or log made read-only is not replaced by name, which would
// bypass the attribute: the save is refused as creating the file anew would
// be, before anything is written; once the attribute is gone it saves.
TEST_F(SaveTest, AReadOnlyFileOfThePairIsNotReplaced) {
  state.saveName = "ro.txt";
  for (const std::string& refused : {Merged("ro.txt"), Log("ro.txt.log")}) {
    PutBytes(Merged("ro.txt"), "old\r\n");
    PutBytes(Log("ro.txt.log"), "old log\r\n");
    ASSERT_TRUE(::SetFileAttributesW(Wide(refused).c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(Save(), "Unable to create file \"" + refused +
                          "\": " + platform::windows::Describe(ERROR_ACCESS_DENIED));
    EXPECT_EQ(FileBytes(Merged("ro.txt")), "old\r\n");
    EXPECT_EQ(FileBytes(Log("ro.txt.log")), "old log\r\n");
    EXPECT_EQ(Entries("Osszefuzott"), QStringList{QStringLiteral("ro.txt")});
    ASSERT_TRUE(::SetFileAttributesW(Wide(refused).c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(Save(), "") << refused;
    EXPECT_EQ(FileBytes(Merged("ro.txt")), MergedText());
  }
}

// The system's disk, with the steps of the save recorded.
class TRecordingDisk : public TSaveSteps {
 public:
  platform::TStatus Before(TStep step, const std::string& path) override {
    steps.emplace_back(step, path);
    return {};
  }
  std::vector<std::pair<TStep, std::string>> steps;
};

// Another program holds the old log open without sharing it for deletion
// (a viewer or an editor, common on Windows): the new merged file has
// replaced the old one when the log cannot replace its own, and the old
// merged file is put back, so the old pair stays whole. While the log is
// held Windows lets none of its names go, so its second name and the
// journal stay until the next save, which, once the other program lets go,
// writes the new pair with nothing beside it.
TEST_F(SavePairTest, LogHeldByAnotherProgramPutsTheMergedFileBack) {
  SaveOldPair();
  const HANDLE holder = ::CreateFileW(Wide(Log("p.txt.log")).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  TRecordingDisk disk;
  const std::string error = SaveNew(disk);
  ::CloseHandle(holder);
  EXPECT_EQ(error.rfind("Unable to write file \"" + Log("p.txt.log") + "\": ", 0), 0u) << error;
  // The log's rename comes after the merged file's.
  const std::pair<TSaveSteps::TStep, std::string> logRenamed{TSaveSteps::TStep::kReplace,
                                                             Log("p.txt.log")};
  EXPECT_NE(std::find(disk.steps.begin(), disk.steps.end(), logRenamed), disk.steps.end())
      << "the merged file had not replaced the old one";
  EXPECT_EQ(Pair(), "old");
  EXPECT_FALSE(state.reset);
  ASSERT_EQ(SaveNew(disk), "");
  EXPECT_EQ(Pair(), "new");
  EXPECT_EQ(Entries("Osszefuzott"), QStringList{QStringLiteral("p.txt")}) << "nothing beside it";
  EXPECT_EQ(Entries("log"), QStringList{QStringLiteral("p.txt.log")});
}

// While a save holds the folders, their lock file cannot be opened for
// reading (what one who may only read the folder could do), so such a one
// cannot take the lock; once the save ends it is gone.
TEST_F(SaveTest, LockFileIsForWritersOnlyAndGoesWithTheSave) {
  state.saveName = "locked.txt";
  const std::wstring lock = Wide(folder + "Osszefuzott" + delimiter + ".oxbelt.lock");
  DWORD readError = 0;
  bool lockSeen = false;
  TSaveOptions options;
  options.beforeReplacing = [&] {
    lockSeen = ::GetFileAttributesW(lock.c_str()) != INVALID_FILE_ATTRIBUTES;
    const HANDLE reader = ::CreateFileW(lock.c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    readError = reader == INVALID_HANDLE_VALUE ? ::GetLastError() : 0;
    if (reader != INVALID_HANDLE_VALUE) ::CloseHandle(reader);
  };
  ASSERT_EQ(Save(options), "");
  EXPECT_TRUE(lockSeen);
  EXPECT_EQ(readError, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(::GetFileAttributesW(lock.c_str()), INVALID_FILE_ATTRIBUTES);
}

// The lock file goes with the last one that has it open: a second takes
// the lock once the first lets go, a third is busy meanwhile (not "Access
// denied", also while the file is going away), and takes it once the
// second lets go.
TEST_F(SaveTest, LockFileGoingAwayIsBusyNotRefused) {
  const std::string merged = folder + "Osszefuzott";
  auto first = std::make_unique<platform::TFolder>();
  auto second = std::make_unique<platform::TFolder>();
  platform::TFolder third;
  ASSERT_TRUE(first->Open(merged).Ok());
  ASSERT_TRUE(second->Open(merged).Ok());
  ASSERT_TRUE(third.Open(merged).Ok());
  ASSERT_TRUE(first->TryLock(kLockFileName).Ok());
  EXPECT_TRUE(second->TryLock(kLockFileName).IsBusy());
  first.reset();
  const platform::TStatus secondLocked = second->TryLock(kLockFileName);
  ASSERT_TRUE(secondLocked.Ok()) << secondLocked.Reason();
  const platform::TStatus busy = third.TryLock(kLockFileName);
  EXPECT_TRUE(busy.IsBusy()) << busy.Reason();
  second.reset();
  const platform::TStatus locked = third.TryLock(kLockFileName);
  EXPECT_TRUE(locked.Ok()) << locked.Reason();
}

// The save's own files carry the hidden attribute, so that Explorer shows
// none of them: the journal and the temporaries while they are written, the
// lock file while a save holds it; the saved files do not.
TEST_F(SaveTest, TheSavesOwnFilesAreHidden) {
  class THiddenFiles : public TSaveSteps {
   public:
    explicit THiddenFiles(std::string folder) : folder_(std::move(folder)) {}
    platform::TStatus Before(TStep step, const std::string&) override {
      if (step != TStep::kFinish) return {};
      const std::lock_guard<std::mutex> lock(mutex_);
      for (const char* sub : {"Osszefuzott", "log"}) {
        for (const auto& entry : std::filesystem::directory_iterator(PathOf(folder_ + sub))) {
          const DWORD attributes = ::GetFileAttributesW(entry.path().c_str());
          const std::string name = entry.path().filename().u8string();
          if (IsOwnName(name) && (attributes & FILE_ATTRIBUTE_HIDDEN) != 0) hidden.insert(name);
          if (IsOwnName(name) && (attributes & FILE_ATTRIBUTE_HIDDEN) == 0) shown.insert(name);
        }
      }
      return {};
    }
    std::set<std::string> hidden, shown;

   private:
    std::string folder_;
    std::mutex mutex_;
  } files(folder);
  state.saveName = "hidden.txt";
  TSaveOptions options;
  options.steps = &files;
  ASSERT_EQ(Save(options), "");
  EXPECT_TRUE(files.shown.empty()) << *files.shown.begin();
  EXPECT_EQ(files.hidden.count(kJournalName), 1u);
  EXPECT_EQ(files.hidden.count(kLockFileName), 1u);
  EXPECT_GE(std::count_if(files.hidden.begin(), files.hidden.end(),
                          [](const std::string& name) { return IsTemporaryName(name); }),
            1);
  for (const std::string& path : {Merged("hidden.txt"), Log("hidden.txt.log")}) {
    EXPECT_EQ(::GetFileAttributesW(Wide(path).c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u) << path;
  }
}

}  // namespace
