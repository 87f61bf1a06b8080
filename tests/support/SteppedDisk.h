#pragma once
// A disk whose save steps (see TSaveSteps::TStep) fail, or stop the
// process, where a test asks; the steps are counted from 0.

#include <csignal>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "merge/SaveSteps.h"

class TSteppedDisk : public TSaveSteps {
 public:
  int at = -1;               // the step that fails; -1: none
  int alsoAt = -1;           // a later step that fails too
  int failFrom = -1;         // every step from this one on fails; -1: none
  bool kill = false;         // stop the process at `at` instead of failing the step
  int killAt = -1;           // a step at which the process stops (with `at` failing)
  bool noHardLinks = false;  // a file system without second names of a file
  int error = EIO;
  int steps = 0;
  std::string failed;      // "step path" of the first step that failed
  std::string failedPath;  // its path
  TStep failedStep = TStep::kJournal;
  std::vector<TStep> made;  // every step asked for, in order

  platform::TStatus Before(TStep what, const std::string& path) override {
    const std::lock_guard<std::mutex> lock(mutex_);  // the two files finish at once
    const int step = steps++;
    made.push_back(what);
    if (step == killAt) Kill();
    const bool fails = step == at || step == alsoAt || (failFrom >= 0 && step >= failFrom);
    if (!fails) {
      if (noHardLinks && what == TStep::kLink) return platform::TStatus::Unsupported();
      return {};
    }
    if (kill) Kill();
    if (failed.empty()) {
      failedStep = what;
      failed = std::to_string(static_cast<int>(what)) + " " + path;
      failedPath = path;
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
