#include "toolkit/FileNames.h"

#include <QFile>

std::string FileNameBytes(const QString& name) {
#if defined(_WIN32)
  return name.toStdString();  // the platform layer takes UTF-8 there
#else
  return QFile::encodeName(name).toStdString();
#endif
}

QString FileNameText(const std::string& name) {
  return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}
