// The matched transfer against the plain search it must agree with: for each
// weight row a walk over the record rows from T on, converting both sequence
// numbers at every step, the record's first.

#include <gtest/gtest.h>

#include <random>

#include "merge/PlainSearch.h"

namespace {

std::string RandomNumber(std::mt19937& rng, bool record) {
  static const char* odd[] = {"000000", "", "abc", "0000x", "-0003", "+04", "2147483648", " 5"};
  std::uniform_int_distribution<int> kind(0, 9);
  std::uniform_int_distribution<int> value(0, 6);
  const int k = kind(rng);
  if (k == 0) return odd[std::uniform_int_distribution<int>(0, 7)(rng)];
  // Widely spread numbers, so that the look-up takes its map form too.
  if (k == 2) return std::to_string(static_cast<std::int64_t>(value(rng)) * 400000000 - 1200000000);
  std::string digits = std::to_string(value(rng));
  if (record) return std::string(7 - digits.size(), '0') + digits;
  return k == 1 ? " 0" + digits + " " : digits;
}

TEST(MatchedTransferProperty, AgreesWithThePlainSearch) {
  std::mt19937 rng(20261215);
  WeightColumn = 1;
  int errors = 0, clean = 0;
  for (int round = 0; round < 4000; ++round) {
    const int recordRows = std::uniform_int_distribution<int>(0, 8)(rng);
    const int weightRows = std::uniform_int_distribution<int>(0, 6)(rng);
    const int t = std::uniform_int_distribution<int>(-2, 9)(rng);
    std::vector<std::string> numbers;
    for (int i = 0; i < recordRows; ++i) numbers.push_back(RandomNumber(rng, true));
    std::vector<std::pair<std::string, std::string>> rows;
    for (int i = 0; i < weightRows; ++i) {
      rows.emplace_back(RandomNumber(rng, false), "v" + std::to_string(i));
    }
    TTable plainRecords, fastRecords, weights;
    AddRecords(plainRecords, numbers);
    AddRecords(fastRecords, numbers);
    AddWeights(weights, rows);
    const std::string testRows = std::to_string(t);
    const TOutcome expected = PlainSearch(plainRecords, weights, testRows);
    const TOutcome actual = Fast(fastRecords, weights, testRows);
    ASSERT_EQ(actual.error, expected.error) << "round " << round;
    ASSERT_EQ(actual.log, expected.log) << "round " << round;
    ASSERT_EQ(actual.weights, expected.weights) << "round " << round;
    if (weightRows > 0) {
      ASSERT_EQ(actual.saveName, expected.saveName) << "round " << round;
    }
    (expected.error.empty() ? clean : errors)++;
  }
  // Both kinds of outcome must have been exercised for the comparison to mean anything.
  EXPECT_GT(clean, 200);
  EXPECT_GT(errors, 200);
}

}  // namespace
