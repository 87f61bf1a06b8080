// The reader on Windows: names through UTF-16, a file another program holds
// open for writing, a file whose time is set while it is read, and devices.
#include <gtest/gtest.h>
#include <windows.h>

#include <QDir>
#include <QFile>
#include <string>
#include <vector>

#include "support/ErrorOf.h"
#include "support/TestFiles.h"
#include "toolkit/Errors.h"
#include "toolkit/FileIo.h"
#include "toolkit/TextFileReader.h"

namespace {

std::string OpenError(const std::string& path) {
  return ErrorOf<EFOpenError>([&] { TTextFileReader reader(path); });
}

// A Hungarian name given as UTF-8 bytes reaches the file of that name.
TEST(TextFileReaderWindows, Utf8NameReachesTheFileOfThatName) {
  QTemporaryDir dir;
  const QString name = dir.filePath(QStringLiteral("m\u00e9r\u00e9s \u0151sz.txt"));
  WriteBytes(name, "line\r\n");
  TTextFileReader reader(name.toStdString());
  ASSERT_FALSE(reader.Eof());
  EXPECT_EQ(reader.ReadLine(), "line");
}

// Another program writing the file: "Access denied", and the writer goes on.
TEST(TextFileReaderWindows, FileHeldOpenForWritingIsAccessDenied) {
  QTemporaryDir dir;
  const QString name = dir.filePath(QStringLiteral("busy.txt"));
  WriteBytes(name, "line\r\n");
  const HANDLE writer = ::CreateFileW(reinterpret_cast<const wchar_t*>(name.utf16()), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  EXPECT_EQ(OpenError(name.toStdString()), "Access denied");
  ::CloseHandle(writer);
  EXPECT_EQ(OpenError(name.toStdString()), "no error") << "readable once the writer is gone";
}

// Before the first read, sets the file's time of last write through a handle
// of its own: the one change Windows lets another program make to a file
// opened for reading only, since the sharing governs its bytes, not its
// attributes.
class TTouchingDisk : public TFileIo {
 public:
  std::int64_t Read(platform::TInputFile& file, char* into, std::size_t room) override {
    if (!name.empty()) {
      const HANDLE other = ::CreateFileW(name.c_str(), FILE_WRITE_ATTRIBUTES,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      EXPECT_NE(other, INVALID_HANDLE_VALUE) << ::GetLastError();
      const FILETIME time{0x12345678, 0x01d00000};
      EXPECT_TRUE(::SetFileTime(other, nullptr, nullptr, &time)) << ::GetLastError();
      ::CloseHandle(other);
      name.clear();
    }
    return file.Read(into, room);
  }
  std::wstring name;  // of the file to touch; empty: none
};

// The reader checks the file is the one it opened, as it was: a time set
// while it is read fails the read after its whole lines; untouched, the
// file reads through.
TEST(TextFileReaderWindows, FileWhoseTimeIsSetWhileItIsReadFailsTheRead) {
  QTemporaryDir dir;
  const QString name = dir.filePath(QStringLiteral("input.txt"));
  for (const bool touched : {false, true}) {
    WriteBytes(name, "first\r\nsecond\r\n");
    TTouchingDisk disk;
    if (touched)
      disk.name = reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(name).utf16());
    TTextFileReader reader(name.toStdString(), disk);
    std::vector<std::string> lines;
    const std::string error = ErrorOf<EInOutError>([&] {
      while (!reader.Eof()) lines.emplace_back(reader.ReadLine());
    });
    EXPECT_EQ(error, touched ? "Disk read error" : "no error");
    EXPECT_EQ(lines, (std::vector<std::string>{"first", "second"})) << touched;
    EXPECT_TRUE(disk.name.empty()) << "touched";
  }
}

TEST(TextFileReaderWindows, DevicesAndBadNamesAreRefused) {
  QTemporaryDir dir;
  EXPECT_EQ(OpenError("NUL"), "Access denied");
  EXPECT_EQ(OpenError("CON"), "Access denied");
  EXPECT_EQ(OpenError(dir.filePath(QStringLiteral("a?b.txt")).toStdString()), "Invalid filename");
  EXPECT_EQ(OpenError("not UTF-8 \xe9.txt"), "Invalid filename");
}

}  // namespace
