#pragma once
// Work started in parallel with the calling thread: on a thread of its own where one can be
// had, else on the caller's thread when its result is asked for. Either way
// the result (or the error raised) comes from the future's get().

#include <future>
#include <utility>

template <typename Work>
auto StartInParallel(Work work) {
  return std::async(std::launch::async | std::launch::deferred, std::move(work));
}
