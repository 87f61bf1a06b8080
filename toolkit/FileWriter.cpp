#include "toolkit/FileWriter.h"

#include <QSaveFile>

#include "toolkit/Errors.h"

namespace {
std::int64_t failAfter = -1;

std::string Describe(const char* what, const QString& path, const QString& reason) {
  return std::string(what) + " \"" + path.toStdString() + "\": " + reason.toStdString();
}
}  // namespace

void SetWriteFailureAfterBytesForTesting(std::int64_t bytes) { failAfter = bytes; }

void WriteWholeFile(const QString& path, std::string_view bytes) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    throw EFCreateError(Describe("Unable to create file", path, file.errorString()));
  }
  const char* data = bytes.data();
  std::int64_t left = static_cast<std::int64_t>(bytes.size());
  while (left > 0) {
    std::int64_t chunk = left < (std::int64_t{1} << 24) ? left : (std::int64_t{1} << 24);
    if (failAfter >= 0) {
      const std::int64_t written = static_cast<std::int64_t>(bytes.size()) - left;
      if (written + chunk > failAfter) {
        file.cancelWriting();
        throw EInOutError(
            Describe("Unable to write file", path, QStringLiteral("No space left on device")));
      }
    }
    const qint64 got = file.write(data, chunk);
    if (got <= 0) {
      const QString reason = file.errorString();
      file.cancelWriting();
      throw EInOutError(Describe("Unable to write file", path, reason));
    }
    data += got;
    left -= got;
  }
  if (!file.commit()) {
    throw EInOutError(Describe("Unable to write file", path, file.errorString()));
  }
}
