#pragma once
// Saving: the record table as the merged file into "Osszefuzott", the
// transfer log into "log", both beside the program.
//
// The two files are saved as a pair, under a journal (merge/SaveJournal.h).
// Saves into one pair of folders wait for each other (five seconds at most,
// for both folders); both new files are written and on disk before either
// replaces anything, each file replaced keeps a second name until the new
// pair stands, and a failure at any step, or a kill, is undone by the one
// recovery: the pair is never left mixed. A save removes no file but its
// own temporaries, its kept names and the pair it replaces.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "merge/SaveSteps.h"

class TTable;
class TLineSink;
class TTextFileWriter;

inline constexpr char kMergedFolder[] = "Osszefuzott";
inline constexpr char kLogFolder[] = "log";

// Names here are bytes, as the system spells them.
struct TSavePaths {
  std::string merged;
  std::string log;
};
// programFolder ends in the path delimiter; the save name is used unchanged.
TSavePaths SavePaths(const std::string& programFolder, const std::string& saveName);

// Refuses a save name that would write outside the two folders or another
// file than named: a path delimiter, a NUL or other control byte, "." or "..",
// or the name of a file of the save's own (its journal, its lock, the form
// of its temporaries, in any case); on Windows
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
  // What runs before each step; nothing when none.
  TSaveSteps* steps = nullptr;
  // How long the save waits, for both folders together, for another save
  // that holds them.
  std::chrono::milliseconds lockPatience{5000};
};

// Which of the two files replaced one that stood under its name.
struct TSaveOutcome {
  bool mergedReplaced = false;
  bool logReplaced = false;
};

// The pair `saveName` saved into the two folders of `programFolder`:
// `writeMerged` writes the merged file's bytes into its temporary (as they
// come, for a caller that streams them), `writeLog` the log's lines into
// its own. A file that cannot be created or written, or an error either
// raises, ends it: neither file replaces its previous one.
TSaveOutcome SavePair(const std::string& programFolder, const std::string& saveName,
                      const std::function<void(TTextFileWriter&)>& writeMerged,
                      const std::function<void(TLineSink&)>& writeLog,
                      const TSaveOptions& options = {});

// The whole click of "Mentés": the record table and Memo1 saved as the
// pair, then the message and the reset; after an error neither.
TSaveOutcome RunSave(const TTable& records, const std::string& programFolder,
                     TSaveControls& controls, const TSaveOptions& options = {});
