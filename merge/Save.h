#pragma once
// Saving: the record table as the merged file into "Osszefuzott", the
// transfer log into "log", both beside the program.

#include <QString>
#include <string>
#include <vector>

class TTable;
class TLineSink;

extern const char* const kMergedFolder;
extern const char* const kLogFolder;

struct TSavePaths {
  QString merged;
  QString log;
};
// programFolder ends in the path delimiter; the save name is used unchanged.
TSavePaths SavePaths(const QString& programFolder, const QString& saveName);

// Refuses a save name that would write outside the two folders or another
// file than named: a path delimiter, a NUL or other control byte, "." or "..".
// Raises the file-creation error for `mergedPath`.
void CheckSaveName(const QString& saveName, const QString& mergedPath);

// The success message naming both files.
QString SaveSuccessMessage(const TSavePaths& paths);

// What saving reads and writes on the window.
class TSaveControls {
 public:
  virtual ~TSaveControls() = default;
  virtual QString SaveName() = 0;  // LabeledEdit4, untrimmed
  // Memo1's lines as bytes, each given to `lines` in order.
  virtual void StoreLogLines(TLineSink& lines) = 0;
  virtual void ShowMessage(const QString& text) = 0;
  virtual void ResetWindow() = 0;
};

// The whole click of "Mentés". A file that cannot be created ends it: nothing
// after that is written, no message, no reset.
void RunSave(const TTable& records, const QString& programFolder, TSaveControls& controls);
