// Bad inputs and faults through the batch command (the window runs the same
// core steps; its own error paths are in the window tests). Each input either
// works or fails with a clear error; none hangs, crashes, or loses a file.
// docs/robustness.md lists these inputs with their outcomes.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QProcess>
#include <QStorageInfo>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/TestFiles.h"

namespace {

// The exit code of one batch run and what it wrote to standard output and standard error.
struct TRun {
  int status;
  std::string out, err;
};

class Robustness : public testing::Test {
 protected:
  // Each test gets an out folder with the Osszefuzott and log subfolders, three Karvon records
  // numbered 1 to 3, and a one-line CSV reading 3;12.
  void SetUp() override {
    out = dir.filePath(QStringLiteral("out"));
    QDir(out).mkpath(QStringLiteral("Osszefuzott"));
    QDir(out).mkpath(QStringLiteral("log"));
    karvon = dir.filePath(QStringLiteral("k.txt"));
    csv = dir.filePath(QStringLiteral("w.csv"));
    WriteBytes(karvon, KarvonLine("0000001", "") + "\r\n" + KarvonLine("0000002", "") + "\r\n" +
                           KarvonLine("0000003", "") + "\r\n");
    WriteBytes(csv, "3;12\r\n");
  }
  // The batch on the fixture's pair, saved as m.txt, under a shell's
  // `ulimit`: its standard error, and its wait status in `status`.
  std::string BatchUnderLimit(const std::string& limit, int& status) const {
    // ulimit sets the limit in the shell, and exec replaces the shell with the batch, so the limit
    // holds for the program. "2>&1 >/dev/null" sends standard error into the pipe before standard
    // output is dropped.
    const std::string command = "ulimit " + limit + "; exec '" + std::string(OXBELT_BATCH_PATH) +
                                "' '" + karvon.toStdString() + "' '" + csv.toStdString() +
                                "' --column 2 --out '" + out.toStdString() +
                                "' --name m.txt 2>&1 >/dev/null";
    std::string err;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
      ADD_FAILURE() << "cannot run " << command;
      return err;
    }
    char block[512];
    while (std::fgets(block, sizeof block, pipe) != nullptr) err += block;
    // pclose gives the wait status, which callers decode with WIFEXITED and WEXITSTATUS.
    status = ::pclose(pipe);
    return err;
  }
  TRun Batch(QStringList extra = {}, const QString& k = {}, const QString& c = {}) {
    QProcess process;
    // Defaults are column 2, two test rows and the save name m.txt. An empty k or c takes the
    // fixture's file, and extra arguments are appended after these.
    process.start(
        QStringLiteral(OXBELT_BATCH_PATH),
        QStringList{k.isEmpty() ? karvon : k, c.isEmpty() ? csv : c, QStringLiteral("--column"),
                    QStringLiteral("2"), QStringLiteral("--test-rows"), QStringLiteral("2"),
                    QStringLiteral("--out"), out, QStringLiteral("--name"),
                    QStringLiteral("m.txt")} +
            extra);
    // Closing standard input gives the program end of input there at once.
    process.closeWriteChannel();
    // Waits at most 300000 ms, five minutes, which the largest inputs need.
    EXPECT_TRUE(process.waitForFinished(300000)) << "hangs";
    return {process.exitCode(), process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
  }
  std::string Merged() { return ReadBytes(out + QStringLiteral("/Osszefuzott/m.txt")); }

  TScratchFolder dir;
  QString out, karvon, csv;
};

TEST_F(Robustness, BinaryAndForeignBytesPassThrough) {
  std::string line = KarvonLine("0000003", "");
  line[20] = '\0';    // in datum
  line[40] = '\xf5';  // Latin-2 in muszer
  line[41] = '\xff';  // not UTF-8 at all
  WriteBytes(karvon, "\xef\xbb\xbf" + KarvonLine("0000001", "") + "\r\n" +
                         KarvonLine("0000002", "") + "\r\n" + line + "\r\n");
  // The length 9 keeps the NUL and the bytes after it; built from the literal alone, the string
  // would stop at the NUL.
  WriteBytes(csv, std::string("3;12;\0\xe9\r\n", 9));
  const TRun run = Batch();
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string merged = Merged();
  EXPECT_EQ(merged.substr(0, 1), "\xef") << "the mark stays, as bytes of the first record";
  EXPECT_NE(merged.find(std::string("20\0", 3)), std::string::npos);
  EXPECT_NE(merged.find("\xf5\xff"), std::string::npos);
  // The CSV's weight 12 for record 3 shows as 012,0 between tabs, despite the NUL and the extra
  // field after it.
  EXPECT_NE(merged.find("\t012,0\t"), std::string::npos);
}

TEST_F(Robustness, HugeSingleLineAndTenMillionEmptyLines) {
  // The inputs take about 450 MB of disk beside their outputs.
  if (QStorageInfo(dir.path()).bytesAvailable() < (qint64{2} << 30)) {
    GTEST_SKIP() << "less than 2 GiB free for the large inputs";
  }
  // 200 << 20 bytes is 200 MiB of 'x' with no line end or separator.
  const std::string huge(200u << 20, 'x');
  WriteBytes(csv, huge);
  TRun run = Batch();
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "oxbelt-batch: List index (1) out of bounds.\n")
      << "one field: no weight column";
  WriteBytes(csv, huge + ";12\r\n");
  run = Batch();
  EXPECT_EQ(run.status, 1);
  // The message quotes the whole 200 MB text; compared without printing it.
  EXPECT_TRUE(run.err == "oxbelt-batch: \"" + huge + "\" is an invalid integer.\n")
      << run.err.size();

  WriteBytes(karvon, huge);
  WriteBytes(csv, "1;1\r\n");
  // The huge Karvon text is one line and so one record row, while naming the save needs row 1.
  run = Batch({QStringLiteral("--positional"), QStringLiteral("--test-rows"), QStringLiteral("0")});
  EXPECT_EQ(run.status, 1) << "one record row: no row 1 for the save name";
  EXPECT_EQ(run.err, "oxbelt-batch: List index (1) out of bounds.\n");

  // Ten million line ends make as many empty rows, and the counts printed on standard output show
  // each of them is kept.
  WriteBytes(karvon, std::string(10'000'000, '\n'));
  WriteBytes(csv, std::string(10'000'000, '\n'));
  run = Batch({QStringLiteral("--test-rows"), QStringLiteral("0")});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("Karvon sorok (tesztsorok nélkül): 10000000\nCSV sorok: 10000000\n"),
            std::string::npos);
  EXPECT_EQ(run.err, "oxbelt-batch: List index (1) out of bounds.\n")
      << "an empty CSV line has no weight column";
}

TEST_F(Robustness, InputsThatAreNoRegularFiles) {
  const QString fifo = dir.filePath(QStringLiteral("fifo"));
  ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
  // A folder, a FIFO and two devices each give the same "Access denied." message whether they are
  // passed as the Karvon or the CSV input.
  for (const QString& path :
       {dir.path(), fifo, QStringLiteral("/dev/zero"), QStringLiteral("/dev/null")}) {
    const TRun run = Batch({}, path);
    EXPECT_EQ(run.status, 1) << path.toStdString();
    const std::string denied = "oxbelt-batch: " + path.toStdString() + ": Access denied.\n";
    EXPECT_EQ(run.err, denied);
    EXPECT_EQ(Batch({}, {}, path).err, denied);
  }
  const QString gone = dir.filePath(QStringLiteral("gone.txt"));
  // A missing file and a missing folder give different messages.
  EXPECT_EQ(Batch({}, gone).err, "oxbelt-batch: " + gone.toStdString() + ": File not found.\n");
  const QString goneFolder = dir.filePath(QStringLiteral("gone/k.txt"));
  EXPECT_EQ(Batch({}, goneFolder).err,
            "oxbelt-batch: " + goneFolder.toStdString() + ": Invalid filename.\n");
}

TEST_F(Robustness, OutputFoldersMissingReadOnlyOrFull) {
  // A first save succeeds; its merged file is kept to be written back later.
  ASSERT_EQ(Batch().status, 0);
  const std::string previous = Merged();

  // A new weight makes the next save differ, and without the log folder it must fail at creating
  // the log.
  WriteBytes(csv, "3;99\r\n");
  QDir(out + QStringLiteral("/log")).removeRecursively();
  TRun run = Batch();
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(
      run.err.rfind(
          "oxbelt-batch: Unable to create file \"" + out.toStdString() + "/log/m.txt.log\": ", 0),
      0u)
      << run.err;
  // The merged file is the first of the pair: its own error comes first.
  ASSERT_TRUE(QFile::remove(out + QStringLiteral("/Osszefuzott/m.txt")));
  // A folder in the place of the merged file makes creating it fail with the system's text for
  // that case.
  ASSERT_TRUE(QDir(out).mkpath(QStringLiteral("Osszefuzott/m.txt")));
  run = Batch();
  EXPECT_EQ(run.err, "oxbelt-batch: Unable to create file \"" + out.toStdString() +
                         "/Osszefuzott/m.txt\": Is a directory.\n");
  // The folder is swapped back for the previous file and the log folder is made again, so the
  // checks that follow start from a working pair.
  QDir(out).rmdir(QStringLiteral("Osszefuzott/m.txt"));
  WriteBytes(out + QStringLiteral("/Osszefuzott/m.txt"), previous);
  QDir(out).mkpath(QStringLiteral("log"));

  // Root passes permission bits, so the read-only folder is tested only for other users.
  if (geteuid() != 0) {
    chmod((out + QStringLiteral("/Osszefuzott")).toLocal8Bit().constData(), 0555);
    run = Batch();
    // Write permission comes back before any check so later steps and cleanup can write there.
    chmod((out + QStringLiteral("/Osszefuzott")).toLocal8Bit().constData(), 0755);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("Unable to create file"), std::string::npos);
  }

  // A full disk: a small tmpfs where mounting works, else the writer's fault
  // seam (tested in the core) stands in.
  const QString small = dir.filePath(QStringLiteral("small"));
  QDir(small).mkpath(QStringLiteral("Osszefuzott"));
  // Mounting needs root, and mount is only tried when the user is root; any other case skips the
  // test.
  if (geteuid() != 0 ||
      mount("tmpfs", small.toLocal8Bit().constData(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "no tmpfs can be mounted here";
  }
  // The folders are made again because the new mount hides what was made before it.
  QDir(small).mkpath(QStringLiteral("Osszefuzott"));
  QDir(small).mkpath(QStringLiteral("log"));
  WriteBytes(small + QStringLiteral("/Osszefuzott/m.txt"), previous);
  std::string many;
  // 2000 records so the merged file overflows the 64 KiB mount.
  for (int i = 0; i < 2000; ++i) many += KarvonLine("0000001", "") + "\r\n";
  WriteBytes(karvon, many);
  QProcess process;
  process.start(
      QStringLiteral(OXBELT_BATCH_PATH),
      {karvon, csv, QStringLiteral("--column"), QStringLiteral("2"), QStringLiteral("--out"), small,
       QStringLiteral("--name"), QStringLiteral("m.txt")});
  process.waitForFinished(60000);
  const std::string err = process.readAllStandardError().toStdString();
  const std::string kept = ReadBytes(small + QStringLiteral("/Osszefuzott/m.txt"));
  const QStringList left = QDir(small + QStringLiteral("/Osszefuzott")).entryList(QDir::Files);
  // Everything is read before unmounting, which would bring back the folder below the mount.
  umount(small.toLocal8Bit().constData());
  EXPECT_EQ(process.exitCode(), 1);
  EXPECT_EQ(err.rfind("oxbelt-batch: Unable to write file \"", 0), 0u) << err;
  EXPECT_EQ(kept, previous) << "the previous merged file is whole";
  EXPECT_EQ(left, QStringList{QStringLiteral("m.txt")}) << "no temporary left behind";
}

// A disk with room for the new merged file and half the new log: the log's
// write fails, and both previous files stay as they were.
TEST_F(Robustness, FullDiskAtTheLogKeepsBothPreviousFiles) {
  std::string many, weights;
  for (int i = 1; i <= 3000; ++i) {
    char number[8];
    std::snprintf(number, sizeof number, "%07d", i);
    many += KarvonLine(number, "") + "\r\n";
    weights += std::to_string(i) + ";12\r\n";
  }
  WriteBytes(karvon, many);
  WriteBytes(csv, weights);
  ASSERT_EQ(Batch().status, 0);  // the sizes of the new pair, saved where there is room
  const auto mergedSize = static_cast<std::uint64_t>(Merged().size());
  const auto logSize =
      static_cast<std::uint64_t>(ReadBytes(out + QStringLiteral("/log/m.txt.log")).size());

  const QString small = dir.filePath(QStringLiteral("small"));
  QDir(small).mkpath(QStringLiteral("."));
  if (geteuid() != 0 ||
      mount("tmpfs", small.toLocal8Bit().constData(), "tmpfs", 0, "size=4m") != 0) {
    GTEST_SKIP() << "no tmpfs can be mounted here";
  }
  QDir(small).mkpath(QStringLiteral("Osszefuzott"));
  QDir(small).mkpath(QStringLiteral("log"));
  WriteBytes(small + QStringLiteral("/Osszefuzott/m.txt"), "previous merged\r\n");
  WriteBytes(small + QStringLiteral("/log/m.txt.log"), "previous log\r\n");
  struct statvfs disk {};
  ASSERT_EQ(statvfs(small.toLocal8Bit().constData(), &disk), 0);
  const std::uint64_t page = disk.f_frsize;
  // The merged size is rounded up to whole pages and half the log rounded down. With 4096-byte
  // pages, a merged file of 9000 bytes and a log of 10000 give 12288 + 4096 = 16384 bytes of room.
  const std::uint64_t room = (mergedSize + page - 1) / page * page + logSize / 2 / page * page;
  ASSERT_GT(disk.f_bavail * page, room);
  // The filler takes all the free space except that room.
  WriteBytes(small + QStringLiteral("/filler"), std::string(disk.f_bavail * page - room, 'f'));

  QProcess process;
  process.start(QStringLiteral(OXBELT_BATCH_PATH),
                {karvon, csv, QStringLiteral("--column"), QStringLiteral("2"),
                 QStringLiteral("--test-rows"), QStringLiteral("2"), QStringLiteral("--out"), small,
                 QStringLiteral("--name"), QStringLiteral("m.txt")});
  process.waitForFinished(60000);
  const std::string err = process.readAllStandardError().toStdString();
  const std::string merged = ReadBytes(small + QStringLiteral("/Osszefuzott/m.txt"));
  const std::string log = ReadBytes(small + QStringLiteral("/log/m.txt.log"));
  const QDir::Filters all = QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden;
  QStringList left = QDir(small + QStringLiteral("/Osszefuzott")).entryList(all) +
                     QDir(small + QStringLiteral("/log")).entryList(all);
  // Lock files are taken out of the list before it is compared.
  left.removeAll(QStringLiteral(".oxbelt.lock"));  // the folders' locks stay
  umount(small.toLocal8Bit().constData());
  EXPECT_EQ(process.exitCode(), 1);
  EXPECT_EQ(err, "oxbelt-batch: Unable to write file \"" + small.toStdString() +
                     "/log/m.txt.log\": No space left on device.\n");
  EXPECT_EQ(merged, "previous merged\r\n");
  EXPECT_EQ(log, "previous log\r\n");
  EXPECT_EQ(left, (QStringList{QStringLiteral("m.txt"), QStringLiteral("m.txt.log")}))
      << "no temporary left behind";
}

// Input names and the save name are taken as the bytes given.
TEST_F(Robustness, NamesThatAreNotUtf8) {
  const std::string folder = dir.path().toStdString();
  const std::string latin2Karvon = folder + "/k\xe1rv\xf5n.txt";
  const std::string latin2Csv = folder + "/s\xfaly.csv";
  // The inputs get names with bytes above 127 that are not valid UTF-8.
  ASSERT_EQ(std::rename(karvon.toLocal8Bit().constData(), latin2Karvon.c_str()), 0);
  ASSERT_EQ(std::rename(csv.toLocal8Bit().constData(), latin2Csv.c_str()), 0);
  // argv as bytes: QProcess would take text, so the shell passes them; the
  // option's value both as the next argument and after "=".
  for (const std::string name : {"--name '\xe9.txt'", "'--name=\xe1.txt'"}) {
    const std::string command = "exec '" + std::string(OXBELT_BATCH_PATH) + "' '" + latin2Karvon +
                                "' '" + latin2Csv + "' --column 2 --test-rows 2 --out '" +
                                out.toStdString() + "' " + name + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << name;
  }
  const std::string merged = out.toStdString() + "/Osszefuzott/";
  // Both forms of the option save the same merged text.
  EXPECT_EQ(ReadBytes(merged + "\xe9.txt"), ReadBytes(merged + "\xe1.txt"));
  EXPECT_EQ(ReadBytes(out.toStdString() + "/log/\xe9.txt.log"), "3->3\r\n");
}

TEST_F(Robustness, CountsAtThe32BitLimits) {
  const struct {
    const char* testRows;
    const char* mode;
    int status;
    std::string err;
  } cases[] = {
      {"2147483647", "", 1, "List index (2147483647) out of bounds.\n"},
      {"-2147483648", "", 1, "\"2147483651\" is an invalid integer.\n"},
      {"2147483648", "", 1, "\"2147483648\" is an invalid integer.\n"},
      {"-1", "--positional", 1, "List index (-1) out of bounds.\n"},  // from row T = -1
      {"99999999999999999999", "", 1, "\"99999999999999999999\" is an invalid integer.\n"},
  };
  for (const auto& c : cases) {
    QStringList extra{QStringLiteral("--test-rows"), QString::fromUtf8(c.testRows)};
    // An empty mode adds no argument.
    if (*c.mode) extra << QString::fromUtf8(c.mode);
    const TRun run = Batch(extra);
    EXPECT_EQ(run.status, c.status) << c.testRows;
    EXPECT_EQ(run.err, "oxbelt-batch: " + c.err) << c.testRows;
  }
}

// The program's folder is taken as the system's bytes: from a folder whose
// name is not UTF-8 the files go beside the program, never to the root of
// the file system; an empty --out is a usage error, not the root either.
TEST_F(Robustness, ProgramFolderAsBytesAndNoEmptyOut) {
  // An empty --out value is a usage error, exit status 2, not a run failure with status 1.
  const TRun run = Batch({QStringLiteral("--out"), QString()});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err,
            "oxbelt-batch: --out takes a folder, not an empty name.\nTry 'oxbelt-batch --help'.\n");
#if OXBELT_PLATFORM_PORTABLE
  GTEST_SKIP() << "the portable layer takes the program's file from Qt, as text";
#endif
  // The program is copied into a bin folder under a parent whose name ends in the byte 0xff.
  const std::string program = dir.path().toStdString() + "/prog\xff/bin";
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir.path().toStdString() + "/prog")));
  ASSERT_EQ(::mkdir((dir.path().toStdString() + "/prog\xff").c_str(), 0755), 0);
  // The bin folder first, then the output folders inside it where the batch saves when given no
  // --out.
  for (const std::string sub : {"", "/Osszefuzott", "/log"}) {
    ASSERT_EQ(::mkdir((program + sub).c_str(), 0755), 0) << sub;
  }
  const std::string copy = program + "/oxbelt-batch";
  ASSERT_EQ(std::system(("cp '" + std::string(OXBELT_BATCH_PATH) + "' '" + copy + "'").c_str()), 0);
  const std::string inputs = "'" + karvon.toStdString() + "' '" + csv.toStdString() +
                             "' --column 2 --test-rows 2 --name m.txt";
  // No --out is given, so the merged file and log must appear in the copy's own folders.
  EXPECT_EQ(std::system(("'" + copy + "' " + inputs + " >/dev/null").c_str()), 0);
  EXPECT_EQ(ReadBytes(program + "/log/m.txt.log"), "3->3\r\n");
  EXPECT_FALSE(ReadBytes(program + "/Osszefuzott/m.txt").empty());
}

// Memory that cannot be had (an address-space limit below what the input
// needs) is the toolkit's "Out of memory.", and nothing is written.
TEST_F(Robustness, OutOfMemoryInWords) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's shadow memory needs more address space than any such limit";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  GTEST_SKIP() << "a sanitizer's shadow memory needs more address space than any such limit";
#endif
#endif
  std::string many;
  while (many.size() < (std::size_t{96} << 20)) many += KarvonLine("0000001", "") + "\r\n";
  WriteBytes(karvon, many);
  int status = 0;
  // In the shell's ulimit -v, 100000 counts 1024-byte units, about 98 MiB of address space.
  const std::string err = BatchUnderLimit("-v 100000", status);
  EXPECT_EQ(WEXITSTATUS(status), 1) << err;
  EXPECT_EQ(err, "oxbelt-batch: " + karvon.toStdString() + ": Out of memory.\n");
  // The merged folder must hold no files, not even a partial one.
  EXPECT_TRUE(QDir(out + QStringLiteral("/Osszefuzott")).entryList(QDir::Files).isEmpty());
}

// A file-size limit below the merged file (ulimit -f) fails the save with
// the write error, and the previous pair stays (before, SIGXFSZ ended the
// program without a word).
TEST_F(Robustness, FileSizeLimitIsAWriteError) {
#if !defined(SIGXFSZ)
  GTEST_SKIP() << "no file-size limit here";
#endif
  std::string many;
  while (many.size() < (std::size_t{8} << 10)) many += KarvonLine("0000001", "") + "\r\n";
  WriteBytes(karvon, many);
  int status = 0;
  const std::string err = BatchUnderLimit("-f 4", status);
  // A process ended by SIGXFSZ would not have exited normally.
  ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal: " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 1) << err;
  const std::string written =
      "oxbelt-batch: Unable to write file \"" + out.toStdString() + "/Osszefuzott/m.txt\": ";
#if OXBELT_PLATFORM_PORTABLE
  EXPECT_EQ(err.substr(0, written.size()), written);  // Qt gives no cause here
#else
  EXPECT_EQ(err, written + std::strerror(EFBIG) + ".\n");
#endif
  // Hidden entries are listed too so a hidden temporary would show; only the lock file is allowed.
  QStringList left =
      QDir(out + QStringLiteral("/Osszefuzott")).entryList(QDir::Files | QDir::Hidden);
  left.removeAll(QStringLiteral(".oxbelt.lock"));
  EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
}

}  // namespace
