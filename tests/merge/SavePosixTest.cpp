// Saving on POSIX: permission bits, symbolic links, names that are not UTF-8.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "merge/SaveFixture.h"

namespace {

TEST_F(SaveTest, ReplacedFileKeepsItsPermissions) {
  state.saveName = "same.txt";
  PutBytes(Merged(state.saveName), std::string(100000, 'o'));
  ::chmod(Merged(state.saveName).c_str(), 0640);
  RunSave(records, folder, state);
  struct stat status {};
  ASSERT_EQ(::stat(Merged(state.saveName).c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u) << "a replaced file keeps its permissions";
}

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

}  // namespace
