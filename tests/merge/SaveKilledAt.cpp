// A save in a process of its own, for the tests that kill one or run one as
// another user (a fork of the test would start threads after a fork of a
// process with threads):
//   save_killed_at PROGRAM-FOLDER NAME [KILL-AT [FAILING-AT]]
// saves the pair NAME of one record and the log line "new" into the
// folder's Osszefuzott and log. KILL-AT stops the process at that save step
// (-1: never); "rN" stops it at step N of the recovery of a journal an
// earlier save left, and exits with status 3 when the recovery ends before
// it. With FAILING-AT, that earlier step fails first (and the save is
// stopped while it puts back what it replaced). Exit status 0 when saved, 1
// with the error on standard output.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "merge/Save.h"
#include "merge/TransferFixture.h"
#include "support/SteppedDisk.h"

namespace {
// Stops the process once its recovery is over (its own journal comes next).
class TRecoveryOnly : public TSteppedDisk {
 public:
  platform::TStatus Before(TStep what, const std::string& path) override {
    if (what == TStep::kJournal) std::_Exit(3);
    return TSteppedDisk::Before(what, path);
  }
};
}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 5) return 2;
  TTable records;
  AddRecords(records, {"0000009"});
  TRecordedControls state;
  state.saveName = argv[2];
  state.log = {"new"};
  const std::string killAt = argc > 3 ? argv[3] : "-1";
  const bool inRecovery = !killAt.empty() && killAt[0] == 'r';
  TRecoveryOnly recoveryOnly;
  TSteppedDisk plain;
  TSteppedDisk& disk = inRecovery ? recoveryOnly : plain;
  disk.killAt = std::atoi(killAt.c_str() + (inRecovery ? 1 : 0));
  if (argc > 4) disk.at = std::atoi(argv[4]);
  TSaveOptions options;
  options.steps = &disk;
  const std::string error = ErrorOf([&] { RunSave(records, argv[1], state, options); });
  if (error == "no error") return 0;
  std::fputs(error.c_str(), stdout);
  return 1;
}
