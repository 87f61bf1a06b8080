/*
 * Tests the text file writer: CR LF line ends, the messages of creation and write failures, and
 * that a failed write or sync leaves the earlier file whole with no temporary beside it.
 * TFailingFileIo takes the disk's place: it fails writes past a byte count or fails every sync,
 * and it counts the syncs. WriteWholeFile drives the writer through one block and a Commit.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <cerrno>
#include <cstring>
#include <string>

#include "support/ErrorOf.h"
#include "support/FailingFileIo.h"
#include "support/SystemWords.h"
#include "support/TestFiles.h"
#include "toolkit/Errors.h"
#include "toolkit/FileWriter.h"

namespace {

// Any throw from WriteBlock or Commit reaches the caller, which the failure tests catch.
void WriteWholeFile(const QString& path, std::string_view bytes, TFileIo& io = SystemFileIo()) {
  TTextFileWriter file(path, io);
  file.WriteBlock(bytes);
  file.Commit();
}

TEST(TextFileWriter, LinesEndInCrLfAndNothingIsAdded) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("out.txt"));
  // A writer committed with nothing written leaves an empty file, and Add ends every line, even an
  // empty one, with CR LF.
  TTextFileWriter(path).Commit();
  EXPECT_EQ(ReadBytes(path), "");
  TTextFileWriter lines(path);
  lines.Add("a\xe9");  // a Latin-2 byte goes out as it is
  lines.Add("");
  lines.Commit();
  EXPECT_EQ(ReadBytes(path), "a\xe9\r\n\r\n");
}

TEST(TextFileWriter, MissingFolderIsTheCreationError) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("missing/out.txt"));
  EXPECT_EQ(ErrorOf<EFCreateError>([&] { WriteWholeFile(path, "x"); }),
            "Unable to create file \"" + path.toStdString() +
                "\": " + SystemWords(TCause::kNoSuchFolder));
  // The writer must not create a missing folder.
  EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("missing"))).exists()) << "no folder created";
}

TEST(TextFileWriter, FailedWriteLeavesThePreviousFileWhole) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("merged.txt"));
  WriteWholeFile(path, "previous content\r\n");
  TFailingFileIo full;
  // Any write that would take the file past 10 bytes returns ENOSPC, so the 1000-byte save fails
  // with EInOutError.
  full.writeFailsAfter = 10;
  EXPECT_THROW(WriteWholeFile(path, std::string(1000, 'n'), full), EInOutError);
  EXPECT_EQ(ReadBytes(path), "previous content\r\n");
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("merged.txt")})
      << "no temporary left behind";
  // After the failure, a later save to the same path through the system disk must still work.
  WriteWholeFile(path, "new");
  EXPECT_EQ(ReadBytes(path), "new");
}

// A large file is synced while it is written; what reaches the disk is the
// same bytes, and a failed sync fails the save as a failed write does.
TEST(TextFileWriter, SyncedWhileWrittenKeepsEveryByte) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("merged.txt"));
  std::string bytes;
  // Bytes are generated until they reach three sync steps, so syncs fall inside the write.
  for (std::int64_t i = 0; static_cast<std::int64_t>(bytes.size()) < 3 * TTextFileWriter::kSyncStep;
       ++i)
    bytes += std::to_string(i * 7919) + "\t\xf5\r\n";
  TFailingFileIo disk;
  {
    TTextFileWriter file(path, disk);
    // Writes in blocks of 500000 bytes, with the last block shorter.
    for (std::size_t at = 0; at < bytes.size(); at += 500000)
      file.WriteBlock(std::string_view(bytes).substr(at, 500000));
    file.Commit();
  }
  // The first step's sync always; the next ones each once the one before
  // is over, which depends on the disk.
  EXPECT_GE(disk.syncs, 1) << "synced while written";
  // The comparison goes through EXPECT_TRUE so a failure does not print both multi-megabyte
  // strings.
  EXPECT_TRUE(ReadBytes(path) == bytes);
}

TEST(TextFileWriter, FailedBackgroundSyncLeavesThePreviousFileWhole) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("merged.txt"));
  WriteWholeFile(path, "previous content\r\n");
  TFailingFileIo failing;
  failing.syncError = EIO;
  const std::string block(std::size_t{1} << 20, 'n');
  EXPECT_EQ(ErrorOf<EInOutError>([&] {
              TTextFileWriter file(path, failing);
              // Writes kSyncStep >> 20, plus one, blocks of 1 MiB, which is more than one sync
              // step in all, so a sync is made and fails with EIO.
              for (std::int64_t i = 0; i <= TTextFileWriter::kSyncStep >> 20; ++i)
                file.WriteBlock(block);
              file.Commit();
            }),
            "Unable to write file \"" + path.toStdString() + "\": " + std::strerror(EIO));
  EXPECT_EQ(ReadBytes(path), "previous content\r\n");
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("merged.txt")})
      << "no temporary left behind";
  // Exactly one sync must have been made; after it fails, no further sync is started.
  EXPECT_EQ(failing.syncs, 1);
}

}  // namespace
