#pragma once
// The save's journal, and the one recovery that brings the two folders back
// to a whole pair from it.
//
// A journal has two states, each written whole (a new file, synced, renamed
// onto the journal's name, the folder synced) before anything it allows is
// done:
// - hot, before any temporary is made: for each of the two files its name,
//   its temporary, the second name that keeps the file it replaces, and
//   whether a file stood there;
// - committed, once both new files stand under their names and both folders
//   are synced: the save's one commit point. What is left is to remove the
//   kept names.
//
// The recovery is the same for a save that fails and for the next save into
// the folders (a save killed leaves its journal): hot puts each kept file
// back under its name, removes a new file where none stood (only one of the
// journal's owner: see Recover), and removes the temporaries; committed
// removes the kept names; then, the folders synced, the journal goes. Each
// of its steps made twice does nothing the second time, so a kill at any
// step is replayed to the same end. It never writes the journal and infers
// nothing from which files exist but the kept ones; a step that fails stops
// it, and the journal stays for a later save.

#include <optional>
#include <string>

#include "merge/SaveFolder.h"
#include "merge/SaveSteps.h"
#include "toolkit/FileWriter.h"

struct TJournalEntry {
  std::string name, temporary, kept;
  bool stood = false;
};

struct TJournal {
  bool committed = false;
  TJournalEntry merged, log;

  std::string Text() const;
};

// `each(entry, folder)` for the merged file, then for the log.
template <class TEach>
void ForEachFile(const TJournal& journal, TSavePair& pair, const TEach& each) {
  each(journal.merged, pair.merged);
  each(journal.log, pair.log);
}

// The journal written in `text`, if it is one this program writes: all of
// it, its names each one component of its folder (no path delimiter, NUL
// or other control byte, not "." or ".."), the temporaries and kept names
// of the program's own form and all different, the pair's names a merged
// file's and its log's, neither of them the program's own.
bool ParseJournal(const std::string& text, TJournal& journal);

// The journal an earlier save left in the merged file's folder, if any. One
// that is not a regular file or is a link, or that ParseJournal refuses, is
// never acted on: it raises the creation error of the journal, which says
// to move it away (one that cannot be read, with the system's words).
bool ReadJournal(const TSaveFolder& merged, TJournal& journal);

// Where the recovery stopped: the failure and the whole name of the file
// (or folder) it was about; nothing when it went to its end.
struct TStepFailure {
  platform::TStatus status;
  std::string path;
  bool Ok() const { return status.Ok(); }
  // Nothing when it went to its end; else the creation (or the write)
  // error of `path` with the failure's words.
  void RaiseAsCreation() const {
    if (!Ok()) RaiseCreateError(path, status.Reason());
  }
  void RaiseAsWrite() const {
    if (!Ok()) RaiseWriteError(path, status.Reason());
  }
};

// `journal` as the merged folder's journal, written whole: its next text
// written and synced, renamed onto the journal, the folder synced. Each
// failure names the file (or folder) it was about. `onDisk` is set to
// `journal` once the rename is made: from then on the journal on disk says
// what `journal` says, even where the folder's sync fails (a rename that
// fails changes nothing).
TStepFailure WriteJournal(const TJournal& journal, TSaveFolder& merged, TSaveSteps& steps,
                          std::optional<TJournal>& onDisk);

TStepFailure Recover(const TJournal& journal, TSavePair& pair, TSaveSteps& steps);
