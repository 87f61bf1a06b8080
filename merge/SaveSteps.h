#pragma once
// The steps of a save that change a folder's names or make them durable,
// each about one file (its whole name, as messages give it): a seam for
// tests, which fail a step or stop the process before it.

#include <string>

#include "platform/Status.h"

class TSaveSteps {
 public:
  enum class TStep {
    kJournal,        // the journal's next text written whole, hot or committed
    kJournalRename,  // that text renamed onto the journal (its folder synced next)
    kFinish,         // a new file's last bytes synced and the file closed
    kLink,           // the file a new one replaces given a second name
    kMove,           // that file moved to that name (no second names here)
    kSyncFolder,     // a folder's entries synced
    kReplace,        // a new file renamed onto its target
    kPutBack,        // a kept file renamed back onto its name
    kRemove,         // a name removed: a new file, a temporary, a kept name, the journal
    kLook,           // whether a file stands at a name, looked up
  };
  virtual ~TSaveSteps() = default;
  // Runs before each step; a failure returned stands for the step's own
  // (the step is then not made).
  virtual platform::TStatus Before(TStep /*step*/, const std::string& /*path*/) { return {}; }
};

// `action` made as the step `step` about `path`, unless the seam fails it.
template <class TAction>
platform::TStatus MakeStep(TSaveSteps& steps, TSaveSteps::TStep step, const std::string& path,
                           const TAction& action) {
  platform::TStatus made = steps.Before(step, path);
  if (made.Ok()) made = action();
  return made;
}
