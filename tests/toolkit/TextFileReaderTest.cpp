#include <gtest/gtest.h>

#include <QDir>
#include <chrono>
#include <cstdio>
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

TEST(TextFileReader, LinesAcrossBlockBoundaries) {
  // A CR LF or a lone CR near the end of the first 1 MiB read block, and a
  // line longer than several blocks.
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("long.txt"));
  const std::size_t block = std::size_t{1} << 20;
  for (int delta = -3; delta <= 2; ++delta) {
    for (const char* end : {"\r\n", "\r"}) {
      const std::string first(block + delta, 'y');
      WriteBytes(path, first + end + "z");
      const auto lines = ReadAll(path);
      ASSERT_EQ(lines.size(), 2u) << delta;
      EXPECT_EQ(lines[0], first);
      EXPECT_EQ(lines[1], "z");
    }
  }
  const std::string longLine(3 * block + 17, 'x');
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

// A large file is read in two parts at once (where the system can read at
// offsets): its lines are the file's, and a read that fails in either part,
// or where the second starts, gives the whole lines before the failure and
// then the error.
TEST(TextFileReader, LargeFileReadInPartsGivesItsLinesAndItsFailures) {
  TScratchFolder dir;
  const QString path = dir.filePath(QStringLiteral("parts.txt"));
  std::string bytes;
  for (int i = 0; bytes.size() < (std::size_t{5} << 20) + 77; ++i) {
    bytes += std::to_string(i) + std::string(i % 300, 'x') + (i % 2 == 0 ? "\r\n" : "\n");
  }
  WriteBytes(path, bytes);
  const std::int64_t secondPart = std::int64_t{2} << 20;  // size / 2, at a huge page
  for (const std::int64_t failsAt :
       {std::int64_t{-1}, std::int64_t{1} << 20, secondPart - 1, secondPart, secondPart + 12345,
        static_cast<std::int64_t>(bytes.size()) - 1}) {
    TFailingFileIo disk;
    disk.readPartsFrom = 1;
    disk.readFailsAfter = failsAt;
    TTextFileReader reader(FileNameBytes(path), disk);
    std::string lines;
    for (;;) {
      bool ended = false;
      try {
        ended = reader.Eof();
      } catch (const EInOutError&) {
        EXPECT_GE(failsAt, 0) << "failing at " << failsAt;
        break;
      }
      if (ended) {
        EXPECT_LT(failsAt, 0) << "failing at " << failsAt;
        break;
      }
      lines += reader.ReadLine();
      lines += '\n';
    }
    // The whole lines before the failure, each with its own line end.
    std::string expected;
    const std::size_t end = failsAt < 0 ? bytes.size() : static_cast<std::size_t>(failsAt);
    for (std::size_t at = 0; at < bytes.size();) {
      const std::size_t lf = bytes.find('\n', at);
      if (lf >= end) break;
      const std::size_t length = lf - at - (bytes[lf - 1] == '\r' ? 1 : 0);
      expected += bytes.substr(at, length) + '\n';
      at = lf + 1;
    }
    EXPECT_TRUE(lines == expected)
        << "failing at " << failsAt << ": " << lines.size() << " bytes of " << expected.size();
  }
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

}  // namespace
