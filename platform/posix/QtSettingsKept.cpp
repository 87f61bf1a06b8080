#include "platform/QtSettingsKept.h"

#include <QSettings>

namespace platform {

void PointSettingsFilesNowhere() {
  const QString nowhere = QStringLiteral("/dev/null");
  for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope}) {
    QSettings::setPath(QSettings::NativeFormat, scope, nowhere);
    QSettings::setPath(QSettings::IniFormat, scope, nowhere);
  }
}

// Qt's settings files are pointed where none can be made (PointSettingsFilesNowhere):
// nothing to put back.
struct TQtSettingsKept::TState {};

TQtSettingsKept::TQtSettingsKept() = default;
TQtSettingsKept::~TQtSettingsKept() = default;

}  // namespace platform
