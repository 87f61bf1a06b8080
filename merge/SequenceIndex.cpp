/*
 * Builds the number-to-row index in two passes: one finds the numbers' range, one files each row.
 * A range that is small next to the row count gets a flat array indexed by number less low_; any
 * other gets a power-of-two open-addressing map.
 */
#include "merge/SequenceIndex.h"

#include <algorithm>

void TFirstRowBySequence::Build(const TPodBuffer<std::int32_t>& numbers, bool last) {
  if (numbers.empty()) return;
  std::int64_t low = numbers[0], high = numbers[0];
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    const std::int32_t n = numbers[i];
    low = std::min<std::int64_t>(low, n);
    high = std::max<std::int64_t>(high, n);
  }
  const std::int64_t range = high - low + 1;
  // With 1000 numbers, a range of 3024 values (2 * 1000 + 1024) is still dense.
  dense_ = range <= 2 * static_cast<std::int64_t>(numbers.size()) + 1024;
  if (dense_) {
    low_ = low;
    rows_.assign(static_cast<std::size_t>(range), kNone);
  } else {
    std::size_t capacity = 16;
    // shift_ keeps the product's top log2(capacity) bits: 16 slots take the top 4, and each
    // doubling takes one more.
    shift_ = 64 - 4;
    while (capacity < numbers.size() * 2) {
      capacity *= 2;
      --shift_;
    }
    slots_.assign(capacity, TSlot{0, kNone});
    mask_ = capacity - 1;
  }
  // Numbers in no order land anywhere: each place is fetched a few numbers
  // ahead.
  constexpr std::size_t kAhead = 16;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (i + kAhead < numbers.size()) WillFind(numbers[i + kAhead]);
    std::uint32_t& slot = Slot(numbers[i]);
    // kNone marks a place no row has claimed, so the first row stays unless `last` lets each later
    // row overwrite it.
    if (slot == kNone || last) slot = static_cast<std::uint32_t>(i);
  }
}

std::uint32_t& TFirstRowBySequence::Slot(std::int32_t number) {
  if (dense_) return rows_[static_cast<std::size_t>(number - low_)];
  const std::size_t i = Probe(number);
  slots_[i].key = number;
  return slots_[i].row;
}
