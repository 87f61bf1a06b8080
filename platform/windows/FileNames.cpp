// Names are UTF-16, which UTF-8 carries whole: Qt's own reading of them.
#include "platform/FileNames.h"

#include <QDir>
#include <QFileInfo>

namespace platform {

namespace {
QString Text(const std::string& name) {
  return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}
}  // namespace

std::string NameBytes(const QString& name) { return name.toStdString(); }

std::string AbsoluteName(const std::string& name) {
  // With "\" as the system writes paths, as the open dialog gives them.
  return QDir::toNativeSeparators(QFileInfo(Text(name)).absoluteFilePath()).toStdString();
}

bool NamesFolder(const std::string& name) { return QFileInfo(Text(name)).isDir(); }

}  // namespace platform
