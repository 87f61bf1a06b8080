// A file address's name as the bytes it encodes, UTF-8 or not; an address
// with a host names a file here only for "localhost". The POSIX and the
// portable layer's alike.
#include <QUrl>

#include "platform/FileNames.h"

namespace platform {

std::optional<std::string> LocalFileName(const QUrl& url) {
  if (!url.isLocalFile()) return std::nullopt;
  if (!url.host().isEmpty() &&
      url.host().compare(QStringLiteral("localhost"), Qt::CaseInsensitive) != 0) {
    return std::nullopt;
  }
  return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
}

}  // namespace platform
