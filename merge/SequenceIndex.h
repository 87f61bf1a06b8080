#pragma once
// For each sequence number, the first record row (counted from the test
// rows) that carries it. Sequence numbers are mostly a dense range, which an
// array serves with one look-up; anything else goes to an open-addressing map.

#include <cstddef>
#include <cstdint>

#include "platform/Bits.h"
#include "toolkit/PodBuffer.h"

class TFirstRowBySequence {
 public:
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
  // Rows from this many on cannot be told apart from kNone.
  static constexpr std::int64_t kMostRows = kNone;

  // `numbers[i]` is the number of row i. `last`: each number's last row is
  // kept instead of its first.
  void Build(const TPodBuffer<std::int32_t>& numbers, bool last = false);
  // The first row of `number`, or kNone.
  std::uint32_t Find(std::int32_t number) const {
    if (rows_.empty() && slots_.empty()) return kNone;
    if (dense_) {
      const std::int64_t at = static_cast<std::int64_t>(number) - low_;
      return at < 0 || at >= static_cast<std::int64_t>(rows_.size())
                 ? kNone
                 : rows_[static_cast<std::size_t>(at)];
    }
    return slots_[Probe(number)].row;
  }
  // Where a number that is found is kept, one of Places(): numbers near
  // each other are kept near each other where the range is dense.
  std::size_t Place(std::int32_t number) const {
    return dense_ ? static_cast<std::size_t>(static_cast<std::int64_t>(number) - low_)
                  : Probe(number);
  }
  std::size_t Places() const { return dense_ ? rows_.size() : slots_.size(); }
  // A hint that `number` is soon looked up: where it is read is fetched.
  // Returns the place it most likely has (the map's probe mostly ends in
  // the slot it starts at), for the caller's own by-place hints.
  std::size_t WillFind(std::int32_t number) const {
    if (dense_) {
      const std::int64_t at = static_cast<std::int64_t>(number) - low_;
      if (at < 0 || at >= static_cast<std::int64_t>(rows_.size())) return 0;
      platform::PrefetchForRead(rows_.data() + at);
      return static_cast<std::size_t>(at);
    }
    if (slots_.empty()) return 0;
    const std::size_t home = Home(number);
    platform::PrefetchForRead(slots_.data() + home);
    return home;
  }
  // Whether the numbers were a dense range, kept in an array.
  bool Dense() const { return dense_; }

 private:
  // The map's slot of the number: its own, or the empty one it would take.
  // The multiplied number's high bits pick the slot: its low bits would
  // keep the low bits' pattern (numbers that step by a power of two would
  // all meet in a few slots).
  std::size_t Home(std::int32_t number) const {
    return static_cast<std::size_t>(
        (static_cast<std::uint64_t>(static_cast<std::uint32_t>(number)) * 0x9E3779B97F4A7C15ull) >>
        shift_);
  }
  std::size_t Probe(std::int32_t number) const {
    std::size_t i = Home(number);
    while (slots_[i].row != kNone && slots_[i].key != number) i = (i + 1) & mask_;
    return i;
  }
  std::uint32_t& Slot(std::int32_t number);

  // A number and its row side by side, so that a look-up reads one place.
  struct TSlot {
    std::int32_t key;
    std::uint32_t row;
  };

  bool dense_ = false;
  std::int64_t low_ = 0;
  // In huge pages: each look-up lands anywhere in them. The array's rows
  // by number less low_, or the map's slots.
  TPodBuffer<std::uint32_t> rows_;
  TPodBuffer<TSlot> slots_;
  std::size_t mask_ = 0;
  int shift_ = 64;  // 64 less the slots' bits
};
