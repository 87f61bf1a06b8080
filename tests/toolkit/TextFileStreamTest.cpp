// The stream's lines are the reader's, wherever its blocks end: every
// block size from one byte on, over texts of every line end, a byte 26 and
// a last line without an end; and a read that fails part-way ends in the
// reader's error after whole lines.

#include <gtest/gtest.h>

#include <random>

#include "support/ErrorOf.h"
#include "support/FailingFileIo.h"
#include "support/TestFiles.h"
#include "toolkit/Errors.h"
#include "toolkit/FileNames.h"
#include "toolkit/TextFileReader.h"
#include "toolkit/TextFileStream.h"

namespace {

std::vector<std::string> ReaderLines(const std::string& bytes) {
  std::vector<std::string> lines;
  for (TTextFileReader reader = TextOf(bytes); !reader.Eof();)
    lines.emplace_back(reader.ReadLine());
  return lines;
}

std::vector<std::string> StreamLines(const std::string& path, std::size_t block,
                                     TFileIo& io = SystemFileIo()) {
  std::vector<std::string> lines;
  TTextFileStream stream(path, io, block);
  for (std::string_view line; stream.Next(line);) lines.emplace_back(line);
  return lines;
}

TEST(TextFileStream, TheReadersLinesWhereverABlockEnds) {
  TScratchFolder dir;
  const QString file = dir.filePath(QStringLiteral("t.txt"));
  const std::string path = FileNameBytes(file);
  std::mt19937 rng(17);
  const char pieces[] = {'a', 'b', '\r', '\n', '\x1a', ' '};
  int withEnd = 0;
  for (int round = 0; round < 400; ++round) {
    std::string bytes;
    const int size = std::uniform_int_distribution<int>(0, 24)(rng);
    for (int i = 0; i < size; ++i) {
      // A byte 26 now and then only, so that most texts are read to the end.
      int piece = std::uniform_int_distribution<int>(0, 5)(rng);
      if (piece == 4 && std::uniform_int_distribution<int>(0, 5)(rng) != 0) piece = 0;
      bytes += pieces[piece];
    }
    WriteBytes(file, bytes);
    const std::vector<std::string> expected = ReaderLines(bytes);
    for (std::size_t block = 1; block <= 9; ++block) {
      ASSERT_EQ(StreamLines(path, block), expected) << "round " << round << ", blocks of " << block;
    }
    if (bytes.find('\x1a') == std::string::npos) ++withEnd;
  }
  EXPECT_GT(withEnd, 200);
}

TEST(TextFileStream, AReadThatFailsEndsInTheReadersError) {
  TScratchFolder dir;
  const QString file = dir.filePath(QStringLiteral("t.txt"));
  WriteBytes(file, "first\r\nsecond\r\nthird\r\n");
  for (const std::size_t block : {std::size_t{4}, std::size_t{64}}) {
    TFailingFileIo io;
    io.readFailsAfter = 10;  // within "second"
    TTextFileStream stream(FileNameBytes(file), io, block);
    std::string_view line;
    ASSERT_TRUE(stream.Next(line));
    EXPECT_EQ(line, "first");
    EXPECT_EQ(ErrorOf<EInOutError>([&] { stream.Next(line); }), "Disk read error")
        << "no part of a line after the failure, blocks of " << block;
  }
  // A byte 26 before the failure ends the file: no error.
  WriteBytes(file, "first\r\n\x1asecond\r\n");
  TFailingFileIo io;
  io.readFailsAfter = 10;
  EXPECT_EQ(StreamLines(FileNameBytes(file), 4, io), std::vector<std::string>{"first"});
  EXPECT_EQ(ErrorOf<EFOpenError>(
                [&] { TTextFileStream none(FileNameBytes(dir.filePath(QStringLiteral("none")))); }),
            "File not found");
}

}  // namespace
