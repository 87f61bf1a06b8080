// The matched transfer against the plain search it must agree with: for each
// weight row a walk over the record rows from T on, converting both sequence
// numbers at every step, the record's first.

#include <gtest/gtest.h>

#include <random>

#include "merge/TransferFixture.h"
#include "toolkit/Convert.h"

namespace {

struct TOutcome {
  std::vector<std::string> weights;
  std::vector<std::string> log;
  std::string error;
  std::string saveName;
};

TOutcome PlainSearch(TTable& records, const TTable& weights, const std::string& testRowText) {
  TOutcome out;
  try {
    for (std::int64_t j = 0; j < weights.Count(); ++j) {
      bool found = false;
      const std::int64_t t = StrToInt(testRowText);
      std::int64_t k = t - 1;
      std::string r;
      std::int32_t w = 0;
      do {
        ++k;
        r = std::string(StripLeadingZeros(records.SubItem(k, kBsorszSubItem)));
        const std::int32_t rv = StrToInt(r);
        w = StrToInt(Trim(weights.SubItem(j, 0)));
        if (rv == w) {
          records.SetSubItem(k, kSulySubItem, Trim(weights.SubItem(j, WeightColumn)));
          found = true;
        }
      } while (!found && k != records.Count() - 1);
      out.log.push_back(IntToStr(w) + (found ? "->" + r : std::string(kNoMatchLogSuffix)));
      out.saveName = std::string(records.SubItem(1, kDatumSubItem)) + ".txt";
    }
  } catch (const EToolkitError& error) {
    out.error = error.what();
  }
  out.weights = Weights(records);
  return out;
}

TOutcome Fast(TTable& records, const TTable& weights, const std::string& testRowText) {
  TOutcome out;
  TTransferState state;
  state.testRows = testRowText;
  state.saveName = "";
  try {
    MatchedTransfer(records, weights, state);
  } catch (const EToolkitError& error) {
    out.error = error.what();
  }
  out.log = state.log;
  out.saveName = state.saveName;
  out.weights = Weights(records);
  return out;
}

std::string RandomNumber(std::mt19937& rng, bool record) {
  static const char* odd[] = {"000000", "", "abc", "0000x", "-0003", "+04", "2147483648", " 5"};
  std::uniform_int_distribution<int> kind(0, 9);
  std::uniform_int_distribution<int> value(0, 6);
  const int k = kind(rng);
  if (k == 0) return odd[std::uniform_int_distribution<int>(0, 7)(rng)];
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
    if (weightRows > 0) ASSERT_EQ(actual.saveName, expected.saveName) << "round " << round;
    (expected.error.empty() ? clean : errors)++;
  }
  // Both kinds of outcome must have been exercised for the comparison to mean anything.
  EXPECT_GT(clean, 200);
  EXPECT_GT(errors, 200);
}

}  // namespace
