/*
 * Builds folder paths with the system's native separator; ProgramFolder cuts the program file's
 * path after its last separator.
 */
#include "toolkit/ProgramFolder.h"

#include <QDir>

#include "platform/ProgramFile.h"

QString PathDelimiter() { return QString(QDir::separator()); }

QString WithPathDelimiter(const QString& folder) {
  QString native = QDir::toNativeSeparators(folder);
  if (!native.endsWith(PathDelimiter())) native += PathDelimiter();
  return native;
}

std::string ProgramFolder() {
  const std::string file = platform::ProgramFile();
  const std::size_t end = file.rfind(PathDelimiter().toStdString());
  // A path with no separator gives an empty folder rather than a guessed one.
  if (end == std::string::npos) return {};
  return file.substr(0, end + 1);
}
