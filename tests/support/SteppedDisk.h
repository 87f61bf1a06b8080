#pragma once
// A disk whose save steps (see TFileIo::TStep) fail, or stop the process,
// at one step; the steps are counted from 0.

#include <csignal>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "toolkit/FileIo.h"

class TSteppedDisk : public TFileIo {
 public:
  int at = -1;        // the step that fails; -1: none
  int alsoAt = -1;    // a later step that fails too
  bool kill = false;  // stop the process there instead of failing the step
  int killAt = -1;    // a step at which the process stops (with `at` failing)
  int error = EIO;
  int steps = 0;
  std::string failed;  // "step path" of the step that failed
  TStep failedStep = TStep::kJournal;
  std::vector<TStep> made;  // every step asked for, in order

  platform::TStatus BeforeStep(TStep what, const std::string& path) override {
    const std::lock_guard<std::mutex> lock(mutex_);  // the two files finish at once
    const int step = steps++;
    made.push_back(what);
    if (step == killAt) Kill();
    if (step != at && step != alsoAt) return {};
    if (kill) Kill();
    if (step == at) {
      failedStep = what;
      failed = std::to_string(static_cast<int>(what)) + " " + path;
    }
    return platform::TStatus::FromErrno(error);
  }

 private:
  static void Kill() {
#if defined(SIGKILL)
    std::raise(SIGKILL);
#else
    std::abort();  // no destructors, no clean-up: as a kill
#endif
  }
  std::mutex mutex_;
};
