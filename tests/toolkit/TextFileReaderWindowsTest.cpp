// The reader on Windows: names through UTF-16, a file another program holds
// open for writing, and devices.
#include <gtest/gtest.h>
#include <windows.h>

#include <QDir>
#include <QFile>

#include "support/ErrorOf.h"
#include "support/TestFiles.h"
#include "toolkit/Errors.h"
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

TEST(TextFileReaderWindows, DevicesAndBadNamesAreRefused) {
  QTemporaryDir dir;
  EXPECT_EQ(OpenError("NUL"), "Access denied");
  EXPECT_EQ(OpenError("CON"), "Access denied");
  EXPECT_EQ(OpenError(dir.filePath(QStringLiteral("a?b.txt")).toStdString()), "Invalid filename");
  EXPECT_EQ(OpenError("not UTF-8 \xe9.txt"), "Invalid filename");
}

}  // namespace
