#include <gtest/gtest.h>

#include <QDir>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>

#include "support/ErrorOf.h"
#include "support/FailingFileIo.h"
#include "support/TestFiles.h"
#include "toolkit/Errors.h"
#include "toolkit/FileNames.h"
#include "toolkit/TextFileReader.h"

namespace {

std::vector<std::string> ReadAll(const QString& path) {
  TTextFileReader reader(path);
  std::vector<std::string> lines;
  while (!reader.Eof()) lines.emplace_back(reader.ReadLine());
  return lines;
}

struct LineCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
};

TEST(TextFileReader, SplitsLines) {
  using L = std::vector<std::string>;
  const LineCase cases[] = {
      {"empty file", "", L{}},
      {"CR LF", "a\r\nb\r\n", L{"a", "b"}},
      {"LF", "a\nb\n", L{"a", "b"}},
      {"lone CR", "a\rb\r", L{"a", "b"}},
      {"mixed", "a\r\nb\nc\rd", L{"a", "b", "c", "d"}},
      {"no final line end", "a\nb", L{"a", "b"}},
      {"empty lines enclosed", "a\n\n\nb\n", L{"a", "", "", "b"}},
      {"two final line ends", "a\n\n", L{"a", ""}},
      {"CR CR LF", "a\r\r\nb", L{"a", "", "b"}},
      {"LF CR", "a\n\rb", L{"a", "", "b"}},
      {"only a line end", "\r\n", L{""}},
      {"Ctrl-Z at a line start",
       "a\n\x1a"
       "b\n",
       L{"a"}},
      {"Ctrl-Z after the last line end", "a\r\n\x1a", L{"a"}},
      {"Ctrl-Z inside a line",
       "a\nbc\x1a"
       "de\nf\n",
       L{"a", "bc"}},
      {"Ctrl-Z first",
       "\x1a"
       "abc",
       L{}},
      {"byte-order mark stays", "\xef\xbb\xbfx\n", L{"\xef\xbb\xbfx"}},
      {"NUL bytes are data", std::string("a\0b\n", 4), L{std::string("a\0b", 3)}},
      {"lone CR as the very last byte", "\na\r", L{"", "a"}},
      {"lone CR last after a longer line", "x\nabcdef\r", L{"x", "abcdef"}},
  };
  QTemporaryDir dir;
  for (const auto& c : cases) {
    const QString path = dir.filePath(QStringLiteral("f.txt"));
    WriteBytes(path, c.bytes);
    EXPECT_EQ(ReadAll(path), c.lines) << c.name;
  }
}

// The line finder looks at many bytes a step: every line end is found at
// every place within and across a step, the last bytes included, and a
// line of several MiB is one line.
TEST(TextFileReader, LineEndsAtEveryPlace) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("f.txt"));
  for (const char* end : {"\r\n", "\n", "\r", "\x1a"}) {
    for (std::size_t length = 0; length <= 40; ++length) {
      const std::string first(length, 'y');
      WriteBytes(path, first + end + "z" + std::string(length, 'w'));
      std::vector<std::string> expected{first, "z" + std::string(length, 'w')};
      if (*end == '\x1a') expected.resize(length == 0 ? 0 : 1);  // byte 26 ends the file
      EXPECT_EQ(ReadAll(path), expected) << "line end " << int(end[0]) << " after " << length;
    }
  }
  const std::string longLine((std::size_t{3} << 20) + 17, 'x');
  WriteBytes(path, longLine + "\n" + longLine);
  EXPECT_EQ(ReadAll(path), (std::vector<std::string>{longLine, longLine}));
}

TEST(TextFileReader, ReadFailingPartWayGivesTheWholeLinesFirst) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("f.txt"));
  WriteBytes(path, "first\r\nsecond\r\nthird\r\n");
  // Fails after "first\r\nsec": the part of "second" is not a line.
  TFailingFileIo failing;
  failing.readFailsAfter = 10;
  TTextFileReader reader(path, failing);
  ASSERT_FALSE(reader.Eof());
  EXPECT_EQ(reader.ReadLine(), "first");
  EXPECT_EQ(ErrorOf<EInOutError>([&] { reader.Eof(); }), "Disk read error");
  // A CR as the last byte read may be half of a CR LF: its line waits too.
  WriteBytes(path, "a\rb\r\n");
  TFailingFileIo early;
  early.readFailsAfter = 4;
  TTextFileReader cut(path, early);
  EXPECT_EQ(cut.ReadLine(), "a");
  EXPECT_THROW(cut.Eof(), EInOutError);
}

TEST(TextFileReader, OpenErrorsNameTheCause) {
  QTemporaryDir dir;
  const auto message = [](const QString& path) {
    return ErrorOf<EFOpenError>([&] { TTextFileReader reader(path); });
  };
  EXPECT_EQ(message(dir.filePath(QStringLiteral("missing.txt"))), "File not found");
  EXPECT_EQ(message(dir.filePath(QStringLiteral("no-folder/missing.txt"))), "Invalid filename");
  EXPECT_EQ(message(dir.path()), "Access denied");  // a folder
}

// A disk on which the file is changed once, by `change`, just before the
// read that would go past byte `at` of it (reads are cut there), as another
// program writing it at that moment would.
class TChangingDisk : public TFailingFileIo {
 public:
  std::uint64_t at = 0;
  std::function<void()> change;

  std::int64_t Read(platform::TInputFile& file, char* into, std::size_t room) override {
    if (!changed_ && done_ >= at) {
      changed_ = true;
      change();
    } else if (!changed_ && done_ + room > at) {
      room = static_cast<std::size_t>(at - done_);
    }
    const std::int64_t got = file.Read(into, room);
    if (got > 0) done_ += static_cast<std::uint64_t>(got);
    return got;
  }

 private:
  std::uint64_t done_ = 0;
  bool changed_ = false;
};

// A file that changes while it is read is no file's bytes: truncated and
// written anew (shorter, or to the same size), grown, or another file put
// under its name, at the start, the middle or the end of the read, the load
// gives its whole lines read and then fails with the read error, never an
// early end taken for the file's.
TEST(TextFileReader, FileChangedWhileItIsReadFailsTheRead) {
#if defined(_WIN32)
  GTEST_SKIP() << "a file being read is shared for reading only there: see "
                  "TextFileReaderWindows.FileWhoseTimeIsSetWhileItIsReadFailsTheRead";
#endif
  TScratchFolder dir;
  const std::string path = dir.filePath(QStringLiteral("input.txt")).toStdString();
  const auto rewrite = [&](const std::string& bytes, std::ios::openmode how) {
    std::ofstream file(std::filesystem::u8path(path), std::ios::binary | how);
    ASSERT_TRUE(file.write(bytes.data(), static_cast<std::streamsize>(bytes.size())));
  };
  {
    const std::string bytes = "first\r\nsecond\r\nthird\r\n";
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"written anew, shorter", [&] { rewrite("new\r\n", std::ios::trunc); }},
        {"written anew, same size",
         [&] { rewrite(std::string(bytes.size() - 2, 'n') + "\r\n", std::ios::trunc); }},
        {"grown", [&] { rewrite("more\r\n", std::ios::app); }},
        {"replaced",
         [&] {
           const std::string other = path + ".new";
           WriteBytes(QString::fromStdString(other), bytes);
           ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0);
         }},
    };
    for (const auto& [what, change] : changes) {
      for (const std::uint64_t at :
           {std::uint64_t{0}, bytes.size() / 2, std::uint64_t{bytes.size()}}) {
        WriteBytes(QString::fromStdString(path), bytes);
        // Written a while ago, so that a rewrite within the clock's tick is
        // seen by its time too.
        const std::filesystem::path name = std::filesystem::u8path(path);
        std::filesystem::last_write_time(
            name, std::filesystem::last_write_time(name) - std::chrono::hours(24 * 365));
        TChangingDisk disk;
        disk.at = at;
        disk.change = change;
        TTextFileReader reader(path, disk);
        std::size_t lines = 0;
        const std::string error = ErrorOf<EInOutError>([&] {
          while (!reader.Eof()) {
            reader.ReadLine();
            ++lines;
          }
        });
        EXPECT_EQ(error, "Disk read error")
            << what << " at byte " << at << ", after " << lines << " lines";
      }
    }
  }
}

}  // namespace
