// The save that SavePairTest.AKillAtAnyStepIsCompletedOrUndoneByTheNextSave
// kills, in a process of its own (a fork of the test would start threads
// after a fork of a process with threads):
//   save_killed_at PROGRAM-FOLDER STEP
// saves the pair "p.txt" of one record and the log line "new" into the
// folder's Osszefuzott and log, and stops the process at save step STEP.
#include <cstdlib>
#include <string>

#include "merge/Save.h"
#include "merge/TransferFixture.h"
#include "support/SteppedDisk.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  TTable records;
  AddRecords(records, {"0000009"});
  TRecordedControls state;
  state.saveName = "p.txt";
  state.log = {"new"};
  TSteppedDisk disk;
  disk.at = std::atoi(argv[2]);
  disk.kill = true;
  TSaveOptions options;
  options.io = &disk;
  return ErrorOf([&] { RunSave(records, argv[1], state, options); }) == "no error" ? 0 : 1;
}
