// Names as the portable layer's file calls take them: UTF-8, through
// std::filesystem's UTF-8 paths (the bytes themselves where the system names
// files by bytes).
#include "platform/FileNames.h"

#include <filesystem>
#include <system_error>

namespace platform {

std::string NameBytes(const QString& name) { return name.toStdString(); }

std::string AbsoluteName(const std::string& name) {
  std::error_code error;
  const std::filesystem::path absolute =
      std::filesystem::absolute(std::filesystem::u8path(name), error);
  return error ? name : absolute.u8string();
}

bool NamesFolder(const std::string& name) {
  std::error_code error;
  return std::filesystem::is_directory(std::filesystem::u8path(name), error);
}

}  // namespace platform
