// Saving on POSIX: symbolic links, names that are not UTF-8, file modes, a
// save killed at each step, and a lock that outsiders cannot take.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <set>

#include "merge/SaveFixture.h"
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

// The same save killed at each step, in a process of its own: the next
// save into the folders (of another name) finds the pair old or new, never
// mixed, and leaves no temporary behind.
TEST_F(SavePairTest, AKillAtAnyStepIsCompletedOrUndoneByTheNextSave) {
  std::set<std::string> outcomes;
  for (int at = 0;; ++at) {
    SaveOldPair();
    const std::string command =
        "exec '" + std::string(OXBELT_SAVE_KILLED_AT) + "' '" + folder + "' " + std::to_string(at);
    const int status = std::system(command.c_str());
    if (WIFEXITED(status)) {
      EXPECT_EQ(WEXITSTATUS(status), 0);
      EXPECT_EQ(Pair(), "new");
      EXPECT_GT(at, 5);
      break;
    }
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << at;
    TRecordedControls other;
    other.saveName = "other.txt";
    ASSERT_EQ(ErrorOf([&] { RunSave(records, folder, other); }), "no error") << at;
    const std::string pair = Pair();
    EXPECT_TRUE(pair == "old" || pair == "new") << "killed at step " << at << ": " << pair;
    outcomes.insert(pair);
    EXPECT_EQ(Entries("Osszefuzott"),
              (QStringList{QStringLiteral("other.txt"), QStringLiteral("p.txt")}))
        << "killed at step " << at;
    EXPECT_EQ(Entries("log"),
              (QStringList{QStringLiteral("other.txt.log"), QStringLiteral("p.txt.log")}))
        << "killed at step " << at;
  }
  EXPECT_EQ(outcomes, (std::set<std::string>{"old", "new"}))
      << "kills before and after the renames";
}

// A save whose step fails puts back what it replaced; killed while it does,
// at any step from there on, the next save finishes putting it back: the
// previous pair stands (or none, where there was none), nothing beside it.
// Killed before its journal says it puts back, it is any killed save: the
// next save completes or undoes it.
TEST_F(SavePairTest, AKillWhileAFailedSaveIsPutBackIsUndoneByTheNextSave) {
  for (const bool withOldPair : {true, false}) {
    const std::string before = withOldPair ? "old" : "none";
    for (int failing = 0;; ++failing) {
      StartFrom(withOldPair);
      TSteppedDisk counting;
      counting.at = failing;
      if (SaveNew(counting).empty()) break;  // no step left to fail
      for (int killed = failing + 1; killed < counting.steps; ++killed) {
        const std::string at = (withOldPair ? "with the old pair, " : "without, ") +
                               std::string("failing at ") + std::to_string(failing) +
                               ", killed at " + std::to_string(killed);
        StartFrom(withOldPair);
        const std::string command = "exec '" + std::string(OXBELT_SAVE_KILLED_AT) + "' '" + folder +
                                    "' " + std::to_string(killed) + " " + std::to_string(failing);
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << at;
        TRecordedControls other;
        other.saveName = "other.txt";
        ASSERT_EQ(ErrorOf([&] { RunSave(records, folder, other); }), "no error") << at;
        const std::string pair = Pair();
        const bool putBackSaid =
            counting.made[static_cast<std::size_t>(killed)] != TSteppedDisk::TStep::kJournal;
        EXPECT_TRUE(pair == before || (!putBackSaid && pair == "new")) << at << ": " << pair;
        QStringList merged{QStringLiteral("other.txt")}, logs{QStringLiteral("other.txt.log")};
        if (pair != "none") {
          merged << QStringLiteral("p.txt");
          logs << QStringLiteral("p.txt.log");
        }
        EXPECT_EQ(Entries("Osszefuzott"), merged) << at;
        EXPECT_EQ(Entries("log"), logs) << at;
        QFile::remove(QString::fromStdString(Merged("other.txt")));
        QFile::remove(QString::fromStdString(Log("other.txt.log")));
      }
    }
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
    platform::TSaveFolder outsider;
    if (!outsider.Open(folder + "Osszefuzott").Ok()) ::_exit(3);  // reading is allowed
    const platform::TStatus locked = outsider.Lock(std::chrono::milliseconds(0));
    ::_exit(locked.Ok() ? 0 : locked.IsBusy() ? 4 : 5);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 5) << "0: the outsider took the lock";
}

}  // namespace
