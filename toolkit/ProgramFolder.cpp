#include "toolkit/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>

QString PathDelimiter() { return QString(QDir::separator()); }

QString WithPathDelimiter(const QString& folder) {
  QString native = QDir::toNativeSeparators(folder);
  if (!native.endsWith(PathDelimiter())) native += PathDelimiter();
  return native;
}

QString ProgramFolder() { return WithPathDelimiter(QCoreApplication::applicationDirPath()); }
