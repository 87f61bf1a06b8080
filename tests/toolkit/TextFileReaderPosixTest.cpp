// The reader on POSIX: devices, FIFOs, permission bits, names that are not
// UTF-8, and a file changed after it was read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <chrono>
#include <cstdio>
#include <functional>
#include <future>

#include "support/ErrorOf.h"
#include "support/TestFiles.h"
#include "toolkit/Errors.h"
#include "toolkit/TextFileReader.h"

namespace {

TEST(TextFileReader, DevicesAndFifosAreAccessDenied) {
  QTemporaryDir dir;
  const auto message = [](const QString& path) {
    return ErrorOf<EFOpenError>([&] { TTextFileReader reader(path); });
  };
  EXPECT_EQ(message(QStringLiteral("/dev/zero")), "Access denied");  // a device
  const QString fifo = dir.filePath(QStringLiteral("fifo"));
  ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
  EXPECT_EQ(message(fifo), "Access denied");  // would block without a writer
}

// Runs `open` as an ordinary user, in a child process when the test runs as
// root (for whom permission bits refuse nothing), and gives its message.
std::string AsOrdinaryUser(const std::function<std::string()>& open) {
  if (geteuid() != 0) return open();
  int pipe[2];
  if (::pipe(pipe) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    ::close(pipe[0]);
    std::string message = "no user";
    if (setgid(65534) == 0 && setuid(65534) == 0) message = open();
    (void)!::write(pipe[1], message.data(), message.size());
    _exit(0);
  }
  ::close(pipe[1]);
  std::string message;
  char buffer[256];
  for (ssize_t got; (got = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
    message.append(buffer, got);
  ::close(pipe[0]);
  waitpid(child, nullptr, 0);
  return message;
}

TEST(TextFileReader, RefusedReadingIsAccessDenied) {
  QTemporaryDir dir;
  ASSERT_EQ(chmod(dir.path().toLocal8Bit().constData(), 0755), 0);
  const QString secret = dir.filePath(QStringLiteral("secret.txt"));
  WriteBytes(secret, "x");
  ASSERT_EQ(chmod(secret.toLocal8Bit().constData(), 0), 0);
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("closed")));
  const QString inClosed = dir.filePath(QStringLiteral("closed/file.txt"));
  WriteBytes(inClosed, "x");
  // A folder that cannot be searched: the file in it is there all the same.
  ASSERT_EQ(chmod(dir.filePath(QStringLiteral("closed")).toLocal8Bit().constData(), 0644), 0);
  for (const QString& path : {secret, inClosed}) {
    EXPECT_EQ(
        AsOrdinaryUser([&] { return ErrorOf<EFOpenError>([&] { TTextFileReader reader(path); }); }),
        "Access denied")
        << path.toStdString();
  }
}

// A FIFO put under the name just before it is opened: the open does not
// wait for a writer, and what was opened is refused.
TEST(TextFileReader, FifoSwappedInBeforeTheOpenIsRefusedAtOnce) {
#if OXBELT_PLATFORM_PORTABLE
  GTEST_SKIP() << "the portable layer checks a file before it opens it, not after";
#endif
  QTemporaryDir dir;
  const std::string path = dir.filePath(QStringLiteral("input.txt")).toStdString();
  WriteBytes(QString::fromStdString(path), "a regular file when it is checked\r\n");
  const auto swap = [&] {
    ASSERT_EQ(::unlink(path.c_str()), 0);
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  };
  auto opened = std::async(std::launch::async, [&] {
    return ErrorOf<EFOpenError>([&] { TTextFileReader reader(path, SystemFileIo(), swap); });
  });
  if (opened.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    // Let the blocked open go, so that the test ends.
    const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
    ADD_FAILURE() << "the open waits for a writer";
  }
  EXPECT_EQ(opened.get(), "Access denied");
}

// A name that is not UTF-8 names its file.
TEST(TextFileReader, NameIsTakenAsItsBytes) {
  TScratchFolder dir;
  const std::string path = dir.path().toStdString() + "/m\xe9r\xe9s.txt";
  {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("line\r\n", file);
    std::fclose(file);
  }
  TTextFileReader reader(path);
  ASSERT_FALSE(reader.Eof());
  EXPECT_EQ(reader.ReadLine(), "line");
}

// A large file's bytes: numbered lines, ended by LF, over 1 MiB.
std::string LargeFileBytes() {
  std::string bytes;
  for (int i = 0; bytes.size() < (std::size_t{3} << 20); ++i) {
    bytes += "line " + std::to_string(i) + std::string(100, 'x') + "\n";
  }
  return bytes;
}

// A large file read whole keeps the bytes it had when it was read, however
// the file is changed afterwards, and never waits for or stops the change:
// rewritten, truncated (by a call, and by an open for reading only that
// asks for it), or written over in place.
TEST(TextFileReader, LargeFileKeepsItsBytesWhenTheFileChanges) {
  TScratchFolder dir;
  const std::string path = dir.filePath(QStringLiteral("large.txt")).toStdString();
  const std::string bytes = LargeFileBytes();
  const std::pair<const char*, std::function<void()>> changes[] = {
      {"rewritten",
       [&] {
         const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_NONBLOCK);
         ASSERT_GE(fd, 0);
         ASSERT_EQ(::write(fd, "other\n", 6), 6);
         ::close(fd);
       }},
      {"truncated", [&] { ASSERT_EQ(::truncate(path.c_str(), 0), 0); }},
      {"truncated by an open for reading",
       [&] {
         const int fd = ::open(path.c_str(), O_RDONLY | O_TRUNC | O_NONBLOCK);
         ASSERT_GE(fd, 0);
         ::close(fd);
       }},
      {"written over",
       [&] {
         const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
         ASSERT_GE(fd, 0);
         const std::string over(bytes.size(), '#');
         ASSERT_EQ(::pwrite(fd, over.data(), over.size(), 0), static_cast<ssize_t>(over.size()));
         ::close(fd);
       }},
  };
  for (const auto& [name, change] : changes) {
    WriteBytes(QString::fromStdString(path), bytes);
    TTextFileReader reader(path);
    ASSERT_FALSE(reader.Eof()) << name;
    EXPECT_EQ(reader.ReadLine(), "line 0" + std::string(100, 'x')) << name;
    TPodBuffer<char> text = reader.TakeText();
    change();
    EXPECT_TRUE(std::string_view(text.data(), text.size()) == bytes) << name;
    std::string rest;
    while (!reader.Eof()) rest.append(reader.ReadLine()).append("\n");
    EXPECT_TRUE(rest == bytes.substr(bytes.find('\n') + 1)) << name;
  }
}

}  // namespace
