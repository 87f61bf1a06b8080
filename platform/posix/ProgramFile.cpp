#include "platform/ProgramFile.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <vector>

namespace platform {

std::string ProgramFile() {
#if defined(__linux__)
  // The system's own link to the running program: its bytes as they are,
  // whatever they are (Qt's file path decodes them, and a name that is not
  // UTF-8 comes back changed).
  std::vector<char> name(4096);
  for (;;) {
    const ssize_t got = ::readlink("/proc/self/exe", name.data(), name.size());
    if (got < 0) break;
    if (static_cast<std::size_t>(got) < name.size()) {
      return std::string(name.data(), static_cast<std::size_t>(got));
    }
    name.resize(name.size() * 2);
  }
#endif
  if (QCoreApplication::instance() == nullptr) return {};
  return QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString();
}

}  // namespace platform
