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

std::string RandomWeight(std::mt19937& rng, int i) {
  // Short and long texts: the long ones are kept in the records' own bytes.
  switch (std::uniform_int_distribution<int>(0, 3)(rng)) {
    case 0:
      return "weight text " + std::to_string(i);
    case 1:
      return std::to_string(i) + "5";
    default:
      return "v" + std::to_string(i);
  }
}

// Each round runs the transfer alone and within the whole run.
TEST(MatchedTransferProperty, AgreesWithThePlainSearch) {
  std::mt19937 rng(20261215);
  WeightColumn = 1;
  int errors = 0, clean = 0, whole = 0;
  for (int round = 0; round < 4000; ++round) {
    const int recordRows = std::uniform_int_distribution<int>(0, 8)(rng);
    const int weightRows = std::uniform_int_distribution<int>(0, 6)(rng);
    const int t = std::uniform_int_distribution<int>(-2, 9)(rng);
    std::vector<std::string> numbers;
    for (int i = 0; i < recordRows; ++i) numbers.push_back(RandomNumber(rng, true));
    std::vector<std::pair<std::string, std::string>> rows;
    std::vector<bool> short_rows;
    for (int i = 0; i < weightRows; ++i) {
      rows.emplace_back(RandomNumber(rng, false), RandomWeight(rng, i));
      short_rows.push_back(std::uniform_int_distribution<int>(0, 30)(rng) == 0);
    }
    const std::string testRows = std::to_string(t);
    for (const bool inRun : {false, true}) {
      TTable plainRecords, fastRecords, weights;
      AddRecords(plainRecords, numbers);
      AddRecords(fastRecords, numbers);
      std::string csv;
      for (int i = 0; i < weightRows; ++i) {
        // A row without its weight column fails where its weight is read.
        csv += short_rows[i] ? rows[i].first : rows[i].first + ";" + rows[i].second;
        csv += "\n";
      }
      AppendWeightText(TextOf(csv), weights);
      if (inRun) {
        // The whole run normalises first; normalised twice is the same.
        TRecordedControls quiet;
        try {
          NormaliseWeights(weights, quiet);
        } catch (const EToolkitError&) {
          continue;  // the run would stop there, before any transfer
        }
        ++whole;
      }
      const TOutcome expected = PlainSearch(plainRecords, weights, testRows);
      const TOutcome actual = Fast(fastRecords, weights, testRows, inRun);
      const std::string where = "round " + std::to_string(round) + (inRun ? " in the run" : "");
      ASSERT_EQ(actual.error, expected.error) << where;
      ASSERT_EQ(actual.log, expected.log) << where;
      ASSERT_EQ(actual.weights, expected.weights) << where;
      if (weightRows > 0) {
        ASSERT_EQ(actual.saveName, expected.saveName) << where;
      }
      (expected.error.empty() ? clean : errors)++;
    }
  }
  // Both kinds of outcome must have been exercised for the comparison to mean anything.
  EXPECT_GT(clean, 800);
  EXPECT_GT(errors, 800);
  EXPECT_GT(whole, 2000);
}

}  // namespace
