#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "merge/SequenceIndex.h"

namespace {

TFirstRowBySequence Index(const std::vector<std::int32_t>& numbers, bool last = false) {
  TPodBuffer<std::int32_t> values;
  for (const std::int32_t n : numbers) values.push_back(n);
  TFirstRowBySequence index;
  index.Build(values, last);
  return index;
}

constexpr std::uint32_t kNone = TFirstRowBySequence::kNone;

// Both forms give each number's first row (or its last, where asked), and
// kNone for a number that no row carries; the range decides the form.
TEST(SequenceIndex, FirstOrLastRowOfEachNumberInBothForms) {
  const struct {
    const char* what;
    std::vector<std::int32_t> numbers;
    bool dense;
  } forms[] = {
      {"a dense range, shuffled, with repeats", {5, 3, 4, 3, 7, 5, 6}, true},
      {"numbers far apart", {5, 3, 1000000, 3, -70000000, 5, INT_MAX}, false},
      {"the 32-bit limits", {INT_MIN, INT_MAX, INT_MIN, 0}, false},
  };
  for (const auto& form : forms) {
    for (const bool last : {false, true}) {
      const TFirstRowBySequence index = Index(form.numbers, last);
      EXPECT_EQ(index.Dense(), form.dense) << form.what;
      for (std::size_t i = 0; i < form.numbers.size(); ++i) {
        std::uint32_t expected = kNone;
        for (std::uint32_t row = 0; row < form.numbers.size(); ++row) {
          if (form.numbers[row] == form.numbers[i] && (expected == kNone || last)) expected = row;
        }
        EXPECT_EQ(index.Find(form.numbers[i]), expected)
            << form.what << ", row " << i << (last ? ", last" : ", first");
      }
      for (const std::int32_t absent : {2, 8, -1, 999999, INT_MIN + 1, INT_MAX - 1}) {
        EXPECT_EQ(index.Find(absent), kNone) << form.what << ", " << absent;
      }
    }
  }
  EXPECT_EQ(Index({}).Find(0), kNone) << "no rows";
}

// A map of many numbers keeps every one apart, also where their slots meet.
TEST(SequenceIndex, ManySparseNumbersStayApart) {
  std::vector<std::int32_t> numbers;
  // Steps of 2^16, wrapping round the 32 bits.
  for (std::uint32_t i = 0; i < 50000; ++i) {
    numbers.push_back(static_cast<std::int32_t>(i * 65536u + i % 7));
  }
  const TFirstRowBySequence index = Index(numbers);
  ASSERT_FALSE(index.Dense());
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    ASSERT_EQ(index.Find(numbers[i]), i);
    ASSERT_EQ(index.Find(numbers[i] + 1), kNone);
  }
}

}  // namespace
