#include "toolkit/FileNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <system_error>
#if !defined(_WIN32)
#include <filesystem>
#endif

std::string FileNameBytes(const QString& name) {
#if defined(_WIN32)
  return name.toStdString();  // the platform layer takes UTF-8 there
#else
  return QFile::encodeName(name).toStdString();
#endif
}

QString FileNameText(const std::string& name) {
  return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

// Windows names are UTF-16, which UTF-8 carries whole: Qt's own reading
// there. POSIX names are bytes, which a QString does not keep.
std::string AbsoluteFileName(const std::string& name) {
  if (name.empty()) return name;
#if defined(_WIN32)
  // With "\" as the system writes paths, as the open dialog gives them.
  return QDir::toNativeSeparators(QFileInfo(FileNameText(name)).absoluteFilePath()).toStdString();
#else
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(name, error);
  return error ? name : absolute.native();
#endif
}

bool IsFolder(const std::string& name) {
#if defined(_WIN32)
  return QFileInfo(FileNameText(name)).isDir();
#else
  std::error_code error;
  return std::filesystem::is_directory(name, error);
#endif
}
