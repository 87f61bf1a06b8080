#pragma once
// Work started in parallel with the calling thread: on a thread of its own where one can be
// had, else on the caller's thread when its result is asked for. Either way
// the result (or the error raised) comes from the future's get().

#include <algorithm>
#include <cstdint>
#include <future>
#include <utility>
#include <vector>

template <typename Work>
auto StartInParallel(Work work) {
  return std::async(std::launch::async | std::launch::deferred, std::move(work));
}

// Items [0, count) in up to four parts of about equal size, `part(first,
// end)` run for each, all but the first on threads of their own (a count
// too small to be worth threads is one part); each part's result, in order.
template <typename Part>
auto InParts(std::int64_t count, Part part) {
  constexpr std::int64_t kParts = 4;
  constexpr std::int64_t kLeast = 65536;
  const std::int64_t parts = count < kParts * kLeast ? 1 : kParts;
  const std::int64_t step = (count + parts - 1) / parts;
  using TResult = decltype(part(std::int64_t{0}, std::int64_t{0}));
  std::vector<std::future<TResult>> running;
  for (std::int64_t p = 1; p < parts; ++p) {
    const std::int64_t first = std::min(count, p * step);
    const std::int64_t end = std::min(count, first + step);
    running.push_back(StartInParallel([part, first, end] { return part(first, end); }));
  }
  std::vector<TResult> results;
  results.push_back(part(0, std::min(count, step)));
  for (auto& each : running) results.push_back(each.get());
  return results;
}
