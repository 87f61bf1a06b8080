// The program's file as Qt gives it: names are text there (on a system that
// names files by bytes, a name that is not UTF-8 may come back changed).
#include "platform/ProgramFile.h"

#include <QCoreApplication>
#include <QDir>

#include "platform/FileNames.h"

namespace platform {

std::string ProgramFile() {
  if (QCoreApplication::instance() == nullptr) return {};
  // Qt writes "/" between folders on every system.
  return NameBytes(QDir::toNativeSeparators(QCoreApplication::applicationFilePath()));
}

}  // namespace platform
