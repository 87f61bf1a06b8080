#pragma once
// Qt's own settings as the program found them. Qt's file dialog writes its
// folders and history when it closes, on Windows into the user's registry
// (HKEY_CURRENT_USER\Software\QtProject), which no setting of Qt's points
// elsewhere; elsewhere they are pointed where nothing can be written.

#include <memory>

namespace platform {

// Points the files of Qt's settings, of every format and scope, under a path
// that is not a folder, where none can be read or made whoever runs the
// program. Where the system's own settings are not files (Windows' registry)
// files are made the default format, so that any QSettings goes there too.
void PointSettingsFilesNowhere();

// Notes Qt's own settings when made and puts them back as they were when it
// goes: what was written meanwhile is removed, what was there stays.
class TQtSettingsKept {
 public:
  TQtSettingsKept();
  ~TQtSettingsKept();
  TQtSettingsKept(const TQtSettingsKept&) = delete;
  TQtSettingsKept& operator=(const TQtSettingsKept&) = delete;

 private:
  struct TState;
  std::unique_ptr<TState> state_;
};

}  // namespace platform
