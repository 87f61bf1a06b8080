// The program's file as Qt gives it: names are text there (on a system that
// names files by bytes, a name that is not UTF-8 may come back changed).
#include "platform/ProgramFile.h"

#include <QCoreApplication>
#include <QFile>

namespace platform {

std::string ProgramFile() {
  if (QCoreApplication::instance() == nullptr) return {};
#if defined(_WIN32)
  return QCoreApplication::applicationFilePath().toStdString();
#else
  return QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString();
#endif
}

}  // namespace platform
