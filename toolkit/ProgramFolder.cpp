#include "toolkit/ProgramFolder.h"

#include <QDir>
#include <algorithm>

#include "platform/ProgramFile.h"

QString PathDelimiter() { return QString(QDir::separator()); }

QString WithPathDelimiter(const QString& folder) {
  QString native = QDir::toNativeSeparators(folder);
  if (!native.endsWith(PathDelimiter())) native += PathDelimiter();
  return native;
}

std::string ProgramFolder() {
  std::string file = platform::ProgramFile();
#if defined(_WIN32)
  std::replace(file.begin(), file.end(), '/', '\\');  // the system's delimiter
#endif
  const std::size_t end = file.rfind(PathDelimiter().toStdString());
  if (end == std::string::npos) return {};
  return file.substr(0, end + 1);
}
