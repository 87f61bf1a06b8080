#pragma once
// Saving: the record table as the merged file into "Osszefuzott", the
// transfer log into "log", both beside the program.
//
// The two files are saved as a pair. Saves into one pair of folders wait for
// each other (a few seconds at most); both new files are written and on disk
// before either replaces anything, then the two replace their targets back
// to back and the folders' entries are synced. A failure at any step leaves
// both previous files (put back where one was replaced already), and a save
// that was killed part-way is completed or undone by the next save into the
// folders before it does anything else: the pair is never left mixed. A
// save removes no file but its own temporaries and the pair it replaces.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

class TTable;
class TLineSink;

extern const char* const kMergedFolder;
extern const char* const kLogFolder;

// Names here are bytes, as the system spells them.
struct TSavePaths {
  std::string merged;
  std::string log;
};
// programFolder ends in the path delimiter; the save name is used unchanged.
TSavePaths SavePaths(const std::string& programFolder, const std::string& saveName);

// Refuses a save name that would write outside the two folders or another
// file than named: a path delimiter, a NUL or other control byte, "." or "..",
// or the name of a file of the save's own (its journal, its lock); on Windows
// also a device name, a ":", a trailing blank or dot, and the characters
// Windows refuses in names (platform/WindowsNames.h).
// Raises the file-creation error for `mergedPath`.
void CheckSaveName(const std::string& saveName, const std::string& mergedPath);

// The success message naming both files.
std::string SaveSuccessMessage(const TSavePaths& paths);

// What saving reads and writes on the window.
class TSaveControls {
 public:
  virtual ~TSaveControls() = default;
  virtual std::string SaveName() = 0;  // LabeledEdit4 as bytes, untrimmed
  // Memo1's lines as bytes, each given to `lines` in order.
  virtual void StoreLogLines(TLineSink& lines) = 0;
  virtual void ShowMessage(const std::string& text) = 0;
  virtual void ResetWindow() = 0;
};

class TFileIo;

struct TSaveOptions {
  // False: a merged file or log already standing under the name is kept,
  // and the save fails before anything is written.
  bool replaceExisting = true;
  // Runs once both new files are on disk, before either replaces anything:
  // a seam for tests.
  std::function<void()> beforeReplacing;
  // What both files are written through; the system's files when none.
  TFileIo* io = nullptr;
  // How long the save waits for another that holds either folder.
  std::chrono::milliseconds lockPatience{5000};
};

// Which of the two files replaced one that stood under its name.
struct TSaveOutcome {
  bool mergedReplaced = false;
  bool logReplaced = false;
};

// The whole click of "Mentés". A file that cannot be created or written ends
// it: neither file replaces its previous one, no message, no reset.
TSaveOutcome RunSave(const TTable& records, const std::string& programFolder,
                     TSaveControls& controls, const TSaveOptions& options = {});
