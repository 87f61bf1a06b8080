// Saving on POSIX: symbolic links, names that are not UTF-8, file modes, a
// save killed at each step, and a lock that outsiders cannot take.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>

#include "merge/SaveFixture.h"
#include "merge/SaveFolder.h"
#include "platform/ReplaceFile.h"
#include "support/SteppedDisk.h"

namespace {

// A link at either name is replaced by the new file; what it points to is
// never touched, and nothing is created where a dangling one points.
TEST_F(SaveTest, LinkAtTheNameIsReplacedNotFollowed) {
  const std::string outside = folder + "outside.txt";
  PutBytes(outside, "outside\r\n");
  const std::string dangling = folder + "nowhere.txt";
  state.saveName = "linked.txt";
  ASSERT_EQ(::symlink(outside.c_str(), Merged("linked.txt").c_str()), 0);
  ASSERT_EQ(::symlink(dangling.c_str(), Log("linked.txt.log").c_str()), 0);
  state.log = {"1->1"};
  ASSERT_EQ(Save(), "");
  EXPECT_EQ(FileBytes(outside), "outside\r\n");
  EXPECT_FALSE(Exists(dangling));
  struct stat status {};
  ASSERT_EQ(::lstat(Merged("linked.txt").c_str(), &status), 0);
  EXPECT_TRUE(S_ISREG(status.st_mode));
  ASSERT_EQ(::lstat(Log("linked.txt.log").c_str(), &status), 0);
  EXPECT_TRUE(S_ISREG(status.st_mode));
  EXPECT_EQ(FileBytes(Merged("linked.txt")), MergedText());
  EXPECT_EQ(FileBytes(Log("linked.txt.log")), "1->1\r\n");
}

// An output folder that is itself a link stays usable.
TEST_F(SaveTest, FolderThatIsALinkIsUsed) {
  QTemporaryDir elsewhere;
  const std::string real = elsewhere.path().toStdString();
  ASSERT_TRUE(QDir(dir.filePath(QStringLiteral("log"))).removeRecursively());
  ASSERT_EQ(::symlink(real.c_str(), (folder + "log").c_str()), 0);
  state.saveName = "via.txt";
  ASSERT_EQ(Save(), "");
  EXPECT_EQ(FileBytes(real + "/via.txt.log"), "");
}

// Names that are not UTF-8 are kept byte for byte, and two of them that
// would both show as U+FFFD stay two files.
TEST_F(SaveTest, NamesAreKeptAsBytes) {
  const std::string names[] = {"\xe9rt\xe9k.txt", "\xe1rt\xe1k.txt"};
  for (const std::string& name : names) {
    state.saveName = name;
    state.log = {name};
    ASSERT_EQ(Save(), "");
    EXPECT_EQ(state.messages.back(),
              "A mentés sikeres! Útvonal: " + Merged(name) + "\r\nLog: " + Log(name + ".log"));
  }
  for (const std::string& name : names) {
    EXPECT_EQ(FileBytes(Merged(name)), MergedText());
    EXPECT_EQ(FileBytes(Log(name + ".log")), name + "\r\n");
  }
}

// A saved file's mode is the policy's, never that of the file it replaces
// (one set to 1777 would make every later save world-writable): what the
// umask leaves of 0666, without write for others, and without what the
// folder does not give others or the group.
TEST_F(SaveTest, ModeComesFromThePolicyNotTheReplacedFile) {
#if OXBELT_PLATFORM_PORTABLE
  GTEST_SKIP() << "the portable layer sets modes through std::filesystem, checked on POSIX";
#endif
  const struct {
    mode_t folder, umask, expected;
  } cases[] = {
      {02770, 002, 0660},  // the package's folders: the group's only
      {02775, 002, 0664}, {0755, 022, 0644},
      {0755, 000, 0644},  // no write for the group where the folder has none
      {0777, 000, 0664},  // never write for others
      {0700, 077, 0600},
  };
  state.saveName = "mode.txt";
  for (const auto& c : cases) {
    ASSERT_EQ(::chmod((folder + "Osszefuzott").c_str(), c.folder), 0);
    ASSERT_EQ(::chmod((folder + "log").c_str(), c.folder), 0);
    PutBytes(Merged(state.saveName), "previous");
    PutBytes(Log("mode.txt.log"), "previous");
    ASSERT_EQ(::chmod(Merged(state.saveName).c_str(), 01777), 0);
    ASSERT_EQ(::chmod(Log("mode.txt.log").c_str(), 06666), 0);
    const mode_t previous = ::umask(c.umask);
    const std::string error = Save();
    ::umask(previous);
    ASSERT_EQ(error, "");
    for (const std::string& path : {Merged(state.saveName), Log("mode.txt.log")}) {
      struct stat status {};
      ASSERT_EQ(::lstat(path.c_str(), &status), 0);
      EXPECT_EQ(status.st_mode & 07777, c.expected)
          << std::oct << "folder " << c.folder << ", umask " << c.umask << ": " << path;
    }
  }
}

// A save run by the helper program, killed at `killAt` ("rN": at step N of
// its recovery), `failing` failing before, as the user `uid` where it is
// not -1; its exit status, its error in `output`.
int SaveInAProcess(const std::string& folder, const std::string& name, const std::string& killAt,
                   int failing = -1, int uid = -1, std::string* output = nullptr) {
  std::string command = "exec ";
  if (uid >= 0) {
    const std::string id = std::to_string(uid);
    command += "setpriv --reuid=" + id + " --regid=" + id + " --clear-groups ";
  }
  command += "'" + std::string(OXBELT_SAVE_KILLED_AT) + "' '" + folder + "' '" + name + "' " +
             killAt + (failing >= 0 ? " " + std::to_string(failing) : "");
  std::fflush(nullptr);
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  char block[512];
  std::string got;
  for (std::size_t n; (n = std::fread(block, 1, sizeof block, pipe)) > 0;) got.append(block, n);
  if (output != nullptr) *output = got;
  return ::pclose(pipe);
}
bool Killed(int status) { return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL; }
int ExitStatus(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

// The same save killed at each step, in a process of its own: the next
// save into the folders (of another name) finds the pair old before the
// commit point and new after it, never mixed, and nothing else.
TEST_F(SavePairTest, AKillAtAnyStepIsCompletedOrUndoneByTheNextSave) {
  TSteppedDisk counting;
  SaveOldPair();
  ASSERT_EQ(SaveNew(counting), "");
  const int commit = CommitStep(counting.made);
  for (int at = 0;; ++at) {
    SaveOldPair();
    const int status = SaveInAProcess(folder, "p.txt", std::to_string(at));
    if (!Killed(status)) {
      EXPECT_EQ(ExitStatus(status), 0);
      EXPECT_EQ(Pair(), "new");
      EXPECT_EQ(at, counting.steps);
      break;
    }
    const std::string what = "killed at step " + std::to_string(at);
    ExpectOnlyThePairAfterAnotherSave(true, what);
    EXPECT_EQ(Pair(), at > commit ? "new" : "old") << what;
  }
}

// Two levels of kills: a save killed at each step, then the next save
// killed at each step of its recovery of what the first left, then a third
// save: the pair old or new as the first save's journal said, nothing else.
TEST_F(SavePairTest, AKillAtAnyStepOfARecoveryIsReplayedToTheSameEnd) {
  for (const bool withOldPair : {true, false}) {
    TSteppedDisk counting;
    StartFrom(withOldPair);
    ASSERT_EQ(SaveNew(counting), "");
    const int commit = CommitStep(counting.made);
    for (int at = 0; at < counting.steps; ++at) {
      for (int recoveryAt = 0;; ++recoveryAt) {
        StartFrom(withOldPair);
        const std::string what = std::string(withOldPair ? "over the old pair, " : "") +
                                 "killed at step " + std::to_string(at) + ", then at step " +
                                 std::to_string(recoveryAt) + " of the recovery";
        ASSERT_TRUE(Killed(SaveInAProcess(folder, "p.txt", std::to_string(at)))) << what;
        const int second = SaveInAProcess(folder, "r.txt", "r" + std::to_string(recoveryAt));
        if (ExitStatus(second) == 3) {  // the recovery went to its end
          // Killed after its journal took its name (steps 0 and 1 write
          // and rename it), the first save leaves one: its recovery has
          // steps, each of which was killed at.
          EXPECT_TRUE(at <= 1 || recoveryAt > 0) << what << ": no step of a recovery";
          break;
        }
        ASSERT_TRUE(Killed(second)) << what;
        ExpectOnlyThePairAfterAnotherSave(at > commit || withOldPair, what);
        EXPECT_EQ(Pair(), at > commit ? "new" : withOldPair ? "old" : "none") << what;
      }
    }
  }
}

// A save whose step fails recovers; killed while it does, at any step from
// there on, the next save finishes the recovery: the previous pair stands
// (or none, where there was none), or the new one where the failure came
// after the commit point, and nothing beside it.
TEST_F(SavePairTest, AKillWhileAFailedSaveRecoversIsReplayedByTheNextSave) {
  for (const bool withOldPair : {true, false}) {
    const std::string before = withOldPair ? "old" : "none";
    for (int failing = 0;; ++failing) {
      StartFrom(withOldPair);
      TSteppedDisk counting;
      counting.at = failing;
      if (SaveNew(counting).empty() && counting.steps <= failing) break;  // no step left
      const bool saved = failing > CommitStep(counting.made);
      ExpectOnlyThePairAfterAnotherSave(saved || withOldPair, "counted");  // what it left goes
      for (int killed = failing + 1; killed < counting.steps; ++killed) {
        const std::string at = (withOldPair ? "with the old pair, " : "without, ") +
                               std::string("failing at ") + std::to_string(failing) +
                               ", killed at " + std::to_string(killed);
        StartFrom(withOldPair);
        ASSERT_TRUE(Killed(SaveInAProcess(folder, "p.txt", std::to_string(killed), failing))) << at;
        ExpectOnlyThePairAfterAnotherSave(saved || withOldPair, at);
        EXPECT_EQ(Pair(), saved ? "new" : before) << at;
      }
    }
  }
}

// Under umask 000 in folders anyone may write, the temporaries are the
// owner's alone until they are whole (before, they were created 0666 less
// the umask and changed afterwards, and another user could open one for
// writing meanwhile); the saved files then get the policy's mode.
TEST_F(SaveTest, TemporariesAreOwnerOnlyUntilWhole) {
#if OXBELT_PLATFORM_PORTABLE
  GTEST_SKIP() << "the portable layer sets modes through Qt, checked on POSIX";
#endif
  class TModes : public TSaveSteps {
   public:
    explicit TModes(std::string folder) : folder_(std::move(folder)) {}
    // Both files reach their finish (on two threads) before either is
    // finished: the modes are those of two temporaries being written.
    platform::TStatus Before(TStep step, const std::string&) override {
      if (step != TStep::kFinish) return {};
      std::unique_lock<std::mutex> lock(mutex_);
      if (++waiting_ < 2) {
        bothThere_.wait_for(lock, std::chrono::seconds(10), [&] { return waiting_ == 2; });
        return {};
      }
      bothThere_.notify_all();
      for (const char* sub : {"Osszefuzott", "log"}) {
        for (const auto& entry : std::filesystem::directory_iterator(folder_ + sub)) {
          const std::string name = entry.path().filename().string();
          struct stat status {};
          if (IsTemporaryName(name) && ::lstat(entry.path().c_str(), &status) == 0) {
            modes.insert(status.st_mode & 07777);
          }
        }
      }
      return {};
    }
    std::set<mode_t> modes;

   private:
    std::string folder_;
    std::mutex mutex_;
    std::condition_variable bothThere_;
    int waiting_ = 0;
  } modes(folder);
  ASSERT_EQ(::chmod((folder + "Osszefuzott").c_str(), 0777), 0);
  ASSERT_EQ(::chmod((folder + "log").c_str(), 0777), 0);
  state.saveName = "open.txt";
  TSaveOptions options;
  options.steps = &modes;
  const mode_t previous = ::umask(0);
  const std::string error = Save(options);
  ::umask(previous);
  ASSERT_EQ(error, "");
  EXPECT_EQ(modes.modes, std::set<mode_t>{0600});
  for (const std::string& path : {Merged("open.txt"), Log("open.txt.log")}) {
    struct stat status {};
    ASSERT_EQ(::lstat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0664u) << path;
  }
}

// Two operators of no common group saving into folders anyone may write:
// the lock file the first one's save made is one the second can open, so
// both save (before, it was 0660, and every other user failed with
// "Permission denied" for good), and so is the journal of a save of the
// first one that was killed. A log folder such a user may not write
// fails as the log file's creation error, not the merged file's.
TEST_F(SaveTest, TwoUsersSaveIntoFoldersAnyoneMayWrite) {
#if OXBELT_PLATFORM_PORTABLE
  GTEST_SKIP() << "the portable layer's lock file exists only while a save holds it";
#endif
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to become other users";
  ASSERT_EQ(::chmod(dir.path().toLocal8Bit().constData(), 0755), 0);
  ASSERT_EQ(::chmod((folder + "Osszefuzott").c_str(), 0777), 0);
  ASSERT_EQ(::chmod((folder + "log").c_str(), 0777), 0);
  std::string output;
  ASSERT_EQ(ExitStatus(SaveInAProcess(folder, "first.txt", "-1", -1, 65534, &output)), 0) << output;
  struct stat status {};
  ASSERT_EQ(::lstat((folder + "Osszefuzott/" + kLockFileName).c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0666u);
  EXPECT_EQ(status.st_uid, 65534u);
  EXPECT_EQ(ExitStatus(SaveInAProcess(folder, "second.txt", "-1", -1, 65533, &output)), 0)
      << output;
  EXPECT_EQ(FileBytes(Log("second.txt.log")), "new\r\n");

  // The first one's save killed with its temporaries written: its journal
  // is readable by the second (before, it was the first one's alone, and
  // every other save failed on it), whose save recovers it.
  ASSERT_TRUE(Killed(SaveInAProcess(folder, "first.txt", "5", -1, 65534)));
  ASSERT_EQ(::lstat((folder + "Osszefuzott/" + kJournalName).c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0644u);
  EXPECT_EQ(ExitStatus(SaveInAProcess(folder, "second.txt", "-1", -1, 65533, &output)), 0)
      << output;
  EXPECT_EQ(Entries("Osszefuzott"),
            (QStringList{QStringLiteral("first.txt"), QStringLiteral("second.txt")}));
  EXPECT_EQ(Entries("log"),
            (QStringList{QStringLiteral("first.txt.log"), QStringLiteral("second.txt.log")}));

  ASSERT_EQ(::chmod((folder + "log").c_str(), 0755), 0);
  EXPECT_EQ(ExitStatus(SaveInAProcess(folder, "third.txt", "-1", -1, 65533, &output)), 1);
  EXPECT_EQ(output, "Unable to create file \"" + Log("third.txt.log") + "\": Permission denied");
  EXPECT_FALSE(Exists(Merged("third.txt")));
}

// A file of the pair that the saver may not write is not replaced by name,
// which would bypass its rights: made read-only by its owner, or another
// user's without write rights for others. The save is refused as creating
// the file anew would be, before anything is written. Tried as ordinary
// users in child processes, in folders anyone may write.
TEST_F(SaveTest, AFileTheSaverMayNotWriteIsNotReplaced) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to become other users";
  ASSERT_EQ(::chmod(dir.path().toLocal8Bit().constData(), 0755), 0);
  ASSERT_EQ(::chmod((folder + "Osszefuzott").c_str(), 0777), 0);
  ASSERT_EQ(::chmod((folder + "log").c_str(), 0777), 0);
  const struct {
    const char* what;
    bool merged;  // the merged file refused, else the log
    mode_t mode;
    int saver;
  } cases[] = {
      {"the merged file made read-only", true, 0444, 65534},
      {"the log made read-only", false, 0444, 65534},
      {"another user's merged file", true, 0644, 65533},
  };
  for (const auto& c : cases) {
#if OXBELT_PLATFORM_PORTABLE
    if (c.saver != 65534) continue;  // the portable layer reads no owners
#endif
    std::string output;
    ASSERT_EQ(ExitStatus(SaveInAProcess(folder, "p.txt", "-1", -1, 65534, &output)), 0) << output;
    const std::string refused = c.merged ? Merged("p.txt") : Log("p.txt.log");
    ASSERT_EQ(::chmod(refused.c_str(), c.mode), 0);
    const std::string merged = FileBytes(Merged("p.txt")), log = FileBytes(Log("p.txt.log"));
    ASSERT_NE(merged, "<missing>");
    EXPECT_EQ(ExitStatus(SaveInAProcess(folder, "p.txt", "-1", -1, c.saver, &output)), 1) << c.what;
    EXPECT_EQ(output, "Unable to create file \"" + refused + "\": Permission denied") << c.what;
    EXPECT_EQ(FileBytes(Merged("p.txt")), merged) << c.what;
    EXPECT_EQ(FileBytes(Log("p.txt.log")), log) << c.what;
    EXPECT_EQ(Entries("Osszefuzott"), QStringList{QStringLiteral("p.txt")}) << c.what;
    EXPECT_EQ(Entries("log"), QStringList{QStringLiteral("p.txt.log")}) << c.what;
    ASSERT_EQ(::chmod(refused.c_str(), 0644), 0);
    EXPECT_EQ(ExitStatus(SaveInAProcess(folder, "p.txt", "-1", -1, 65534, &output)), 0)
        << c.what << ": the owner saves once it may write: " << output;
  }
}

// Someone who may read the folder but not write it cannot take its lock, so
// cannot hold a writer's save: tried as an ordinary user in a child process.
TEST_F(SaveTest, OnlyTheFoldersWritersCanTakeItsLock) {
#if OXBELT_PLATFORM_PORTABLE
  GTEST_SKIP() << "the portable layer's lock file exists only while a save holds it";
#endif
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  ASSERT_EQ(::chmod(dir.path().toLocal8Bit().constData(), 0755), 0);
  ASSERT_EQ(::chmod((folder + "Osszefuzott").c_str(), 02775), 0);
  state.saveName = "first.txt";
  ASSERT_EQ(Save(), "");  // the lock's file stands from now on
  std::fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    platform::TFolder outsider;
    if (!outsider.Open(folder + "Osszefuzott").Ok()) ::_exit(3);  // reading is allowed
    const platform::TStatus locked = outsider.TryLock(kLockFileName);
    ::_exit(locked.Ok() ? 0 : locked.IsBusy() ? 4 : 5);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 5) << "0: the outsider took the lock";
}

// Why a journal cannot be planted here as another user's, or "" where it
// can: the owner rules need the system's owners and root to forge them.
std::string WhyNoPlanting() {
#if OXBELT_PLATFORM_PORTABLE
  return "the portable layer reads no owners";
#else
  return ::geteuid() == 0 ? "" : "needs root to plant a journal as another user";
#endif
}

// `bytes` at `path`, a file of user 65534.
void PlantAsAnotherUser(const std::string& path, const std::string& bytes) {
  PutBytes(path, bytes);
  ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
}

// A hot journal that a writer of the merged folder planted, well formed,
// naming another pair's files as new ones (before, the next save removed
// them, in a log folder the planter may not write too, and said nothing):
// the pair stays, and the save goes on. The recovery removes a new file
// only where the journal's owner owns it.
TEST_F(SaveTest, APlantedHotJournalRemovesNoOtherPair) {
  if (const std::string why = WhyNoPlanting(); !why.empty()) GTEST_SKIP() << why;
  state.saveName = "x.txt";
  ASSERT_EQ(Save(), "");
  const std::string journal = folder + "Osszefuzott/" + kJournalName;
  ASSERT_NO_FATAL_FAILURE(
      PlantAsAnotherUser(journal,
                         "oxbelt-journal 2\nhot\nx.txt\n.oxbelt-aaaaaa\n.oxbelt-bbbbbb\nnew\n"
                         "x.txt.log\n.oxbelt-cccccc\n.oxbelt-dddddd\nnew\nend\n"));
  state.saveName = "q.txt";
  EXPECT_EQ(Save(), "");
  EXPECT_EQ(Entries("Osszefuzott"),
            (QStringList{QStringLiteral("q.txt"), QStringLiteral("x.txt")}));
  EXPECT_EQ(Entries("log"),
            (QStringList{QStringLiteral("q.txt.log"), QStringLiteral("x.txt.log")}));
}

// A hot journal planted with kept files of the planter's own, saying that
// another user's pair stood (before, the next save by that user or root
// renamed the planter's files over the pair, which the sticky bit of a
// folder anyone may write keeps the planter from doing, and said it had
// saved): not acted on, the pair untouched, the journal named.
TEST_F(SaveTest, APlantedHotJournalPutsNothingOverAnotherPair) {
  if (const std::string why = WhyNoPlanting(); !why.empty()) GTEST_SKIP() << why;
  state.saveName = "x.txt";
  ASSERT_EQ(Save(), "");
  const std::string merged = FileBytes(Merged("x.txt"));
  const std::string journal = Merged(kJournalName);
  ASSERT_NO_FATAL_FAILURE(
      PlantAsAnotherUser(journal,
                         "oxbelt-journal 2\nhot\nx.txt\n.oxbelt-aaaaaa\n.oxbelt-bbbbbb\nstood\n"
                         "x.txt.log\n.oxbelt-cccccc\n.oxbelt-dddddd\nnew\nend\n"));
  ASSERT_NO_FATAL_FAILURE(PlantAsAnotherUser(Merged(".oxbelt-bbbbbb"), "planted"));
  state.saveName = "q.txt";
  EXPECT_EQ(Save(), "Unable to create file \"" + journal +
                        "\": Ez nem a program mentési naplója, ezért a program nem nyúl hozzá. "
                        "Helyezze át a mappából, és mentsen újra.");
  EXPECT_EQ(FileBytes(Merged("x.txt")), merged);
  EXPECT_EQ(FileBytes(Merged(".oxbelt-bbbbbb")), "planted");
  EXPECT_FALSE(Exists(Merged("q.txt")));
}

// What stands in the way of a save's own file is named in its error, with
// the system's words (before, every one of these named the merged file).
TEST_F(SaveTest, ErrorsNameTheOwnFileThatCausedThem) {
  struct TCase {
    const char* what;
    const char* name;  // in Osszefuzott
    bool asLink;       // a link to a file outside, else a folder
    const char* reason;
  };
  const TCase cases[] = {
      {"a folder as the journal's next text", ".oxbelt-journal-new", false, "Is a directory"},
      {"a folder as the lock file", ".oxbelt.lock", false, "Is a directory"},
      {"a link as the lock file", ".oxbelt.lock", true, "Too many levels of symbolic links"},
  };
  state.saveName = "q.txt";
  PutBytes(folder + "outside", "outside");
  for (const TCase& c : cases) {
#if OXBELT_PLATFORM_PORTABLE
    if (std::string(c.name) == kLockFileName) continue;  // its lock file is made anew each time
#endif
    const std::string path = Merged(c.name);
    std::filesystem::remove(PathOf(path));
    if (c.asLink) {
      std::filesystem::create_symlink(PathOf(folder + "outside"), PathOf(path));
    } else {
      std::filesystem::create_directory(PathOf(path));
    }
    EXPECT_EQ(Save(), "Unable to create file \"" + path + "\": " + c.reason) << c.what;
    EXPECT_FALSE(Exists(Merged("q.txt"))) << c.what;
    EXPECT_EQ(FileBytes(folder + "outside"), "outside") << c.what;
    std::filesystem::remove(PathOf(path));
  }
  EXPECT_EQ(Save(), "");
}

// A lock file left narrower than the folder's writers need (0600 of one
// user in folders anyone may write: an earlier version, or folders opened
// to more later) is widened by its owner's next save, and then every
// writer saves (before, everyone else failed for good); until then the
// others' error names the lock file.
TEST_F(SaveTest, ALockFileLeftNarrowIsWidenedByItsOwner) {
#if OXBELT_PLATFORM_PORTABLE
  GTEST_SKIP() << "the portable layer's lock file exists only while a save holds it";
#endif
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to become other users";
  ASSERT_EQ(::chmod(dir.path().toLocal8Bit().constData(), 0755), 0);
  for (const char* sub : {"Osszefuzott", "log"}) {
    ASSERT_EQ(::chmod((folder + sub).c_str(), 0777), 0);
    const std::string lock = folder + sub + "/" + kLockFileName;
    PutBytes(lock, "");
    ASSERT_EQ(::chown(lock.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(lock.c_str(), 0600), 0);
  }
  std::string output;
  EXPECT_EQ(ExitStatus(SaveInAProcess(folder, "second.txt", "-1", -1, 65533, &output)), 1);
  EXPECT_EQ(output, "Unable to create file \"" + Merged(kLockFileName) + "\": Permission denied");
  ASSERT_EQ(ExitStatus(SaveInAProcess(folder, "first.txt", "-1", -1, 65534, &output)), 0) << output;
  for (const char* sub : {"Osszefuzott", "log"}) {
    struct stat status {};
    ASSERT_EQ(::lstat((folder + sub + "/" + kLockFileName).c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0666u) << sub;
  }
  EXPECT_EQ(ExitStatus(SaveInAProcess(folder, "second.txt", "-1", -1, 65533, &output)), 0)
      << output;
}

}  // namespace
