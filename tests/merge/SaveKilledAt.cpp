// The save that SavePairTest.AKillAtAnyStepIsCompletedOrUndoneByTheNextSave
// kills, in a process of its own (a fork of the test would start threads
// after a fork of a process with threads):
//   save_killed_at PROGRAM-FOLDER STEP [FAILING-STEP]
// saves the pair "p.txt" of one record and the log line "new" into the
// folder's Osszefuzott and log, and stops the process at save step STEP;
// with FAILING-STEP, that earlier step fails first (and the save is
// stopped while it puts back what it replaced).
#include <cstdlib>
#include <string>

#include "merge/Save.h"
#include "merge/TransferFixture.h"
#include "support/SteppedDisk.h"

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) return 2;
  TTable records;
  AddRecords(records, {"0000009"});
  TRecordedControls state;
  state.saveName = "p.txt";
  state.log = {"new"};
  TSteppedDisk disk;
  if (argc == 4) {
    disk.at = std::atoi(argv[3]);
    disk.killAt = std::atoi(argv[2]);
  } else {
    disk.at = std::atoi(argv[2]);
    disk.kill = true;
  }
  TSaveOptions options;
  options.io = &disk;
  return ErrorOf([&] { RunSave(records, argv[1], state, options); }) == "no error" ? 0 : 1;
}
