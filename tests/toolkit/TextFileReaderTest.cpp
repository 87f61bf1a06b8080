#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>

#include "support/TestFiles.h"
#include "toolkit/Errors.h"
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
  SetReadFailureAfterBytesForTesting(10);
  TTextFileReader reader(path);
  SetReadFailureAfterBytesForTesting(-1);
  ASSERT_FALSE(reader.Eof());
  EXPECT_EQ(reader.ReadLine(), "first");
  try {
    reader.Eof();
    ADD_FAILURE() << "no error";
  } catch (const EInOutError& error) {
    EXPECT_STREQ(error.what(), "Disk read error");
  }
  // A CR as the last byte read may be half of a CR LF: its line waits too.
  WriteBytes(path, "a\rb\r\n");
  SetReadFailureAfterBytesForTesting(4);
  TTextFileReader cut(path);
  SetReadFailureAfterBytesForTesting(-1);
  EXPECT_EQ(cut.ReadLine(), "a");
  EXPECT_THROW(cut.Eof(), EInOutError);
}

TEST(TextFileReader, OpenErrorsNameTheCause) {
  QTemporaryDir dir;
  const auto message = [](const QString& path) -> std::string {
    try {
      TTextFileReader reader(path);
    } catch (const EFOpenError& error) {
      return error.what();
    }
    return "opened";
  };
  EXPECT_EQ(message(dir.filePath(QStringLiteral("missing.txt"))), "File not found");
  EXPECT_EQ(message(dir.filePath(QStringLiteral("no-folder/missing.txt"))), "Invalid filename");
  EXPECT_EQ(message(dir.path()), "Access denied");                   // a folder
  EXPECT_EQ(message(QStringLiteral("/dev/zero")), "Access denied");  // a device
  const QString fifo = dir.filePath(QStringLiteral("fifo"));
  ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
  EXPECT_EQ(message(fifo), "Access denied");  // would block without a writer
}

TEST(TextFileReader, UnreadableFileIsAccessDenied) {
  if (geteuid() == 0) GTEST_SKIP() << "permission bits do not refuse root";
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("secret.txt"));
  WriteBytes(path, "x");
  ASSERT_EQ(chmod(path.toLocal8Bit().constData(), 0), 0);
  EXPECT_THROW(
      {
        try {
          TTextFileReader reader(path);
        } catch (const EFOpenError& error) {
          EXPECT_STREQ(error.what(), "Access denied");
          throw;
        }
      },
      EFOpenError);
}

}  // namespace
