// Names are bytes: Qt encodes a text name as the system does, and
// std::filesystem takes the bytes as they are (a QString would not keep a
// name that is not UTF-8).
#include "platform/FileNames.h"

#include <QFile>
#include <filesystem>
#include <system_error>

namespace platform {

std::string NameBytes(const QString& name) { return QFile::encodeName(name).toStdString(); }

std::string AbsoluteName(const std::string& name) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(name, error);
  return error ? name : absolute.native();
}

bool NamesFolder(const std::string& name) {
  std::error_code error;
  return std::filesystem::is_directory(name, error);
}

}  // namespace platform
