// A file address's name as Qt reads it, in UTF-8; another host is a network
// share, reached by its UNC name.
#include <QUrl>

#include "platform/FileNames.h"

namespace platform {

std::optional<std::string> LocalFileName(const QUrl& url) {
  if (!url.isLocalFile()) return std::nullopt;
  return url.toLocalFile().toStdString();
}

}  // namespace platform
