#include "platform/QtSettingsKept.h"

namespace platform {

// Qt's settings files are pointed where none can be made (KeepNoSettings):
// nothing to put back.
struct TQtSettingsKept::TState {};

TQtSettingsKept::TQtSettingsKept() = default;
TQtSettingsKept::~TQtSettingsKept() = default;

}  // namespace platform
