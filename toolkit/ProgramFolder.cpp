#include "toolkit/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>

namespace {
QString& Override() {
  static QString folder;
  return folder;
}
}  // namespace

QString PathDelimiter() { return QString(QDir::separator()); }

QString ProgramFolder() {
  QString folder = Override().isEmpty() ? QCoreApplication::applicationDirPath() : Override();
  folder = QDir::toNativeSeparators(folder);
  if (!folder.endsWith(PathDelimiter())) folder += PathDelimiter();
  return folder;
}

void SetProgramFolderForTesting(const QString& folder) { Override() = folder; }
