// Normalisation and both transfers on small tables decoded from the input,
// against the plain search and a plain row-by-row copy: any difference in
// written cells, log lines or error aborts.
#include <cstdint>
#include <cstdlib>

#include "merge/PlainSearch.h"

namespace {
// Hands out the fuzz input byte by byte; once it is used up, Next gives 0, so short inputs still
// build whole tables.
struct TBytes {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  std::uint8_t Next() { return at < size ? data[at++] : 0; }
};

std::string Number(TBytes& in) {
  static const char* odd[] = {"000000",
                              "",
                              "abc",
                              "0x1",
                              "-0003",
                              "+04",
                              "2147483648",
                              " 5",
                              "4 ",
                              "-",
                              "00000000000000000002"};
  const std::uint8_t b = in.Next();
  // Bytes 240 to 255 pick from the odd list, 16 values over 11 entries. The rest give 0 to 7, so
  // numbers repeat and duplicates are common.
  if (b >= 240) return odd[b % 11];
  return std::to_string(b % 8);
}

// Pure digit strings shorter than 7 are left-padded with zeros: "5" becomes "0000005" and ""
// becomes "0000000". Others, such as "-0003", stay as they are.
std::string Padded(const std::string& digits) {
  return digits.size() < 7 && digits.find_first_not_of("0123456789") == std::string::npos
             ? std::string(7 - digits.size(), '0') + digits
             : digits;
}

std::string Weight(TBytes& in) {
  static const char* weights[] = {"", "5", "12", "125", "12,5", "012,5", " 7 ", "123456", "1,5"};
  return weights[in.Next() % 9];
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TBytes in{data, size};
  // Up to 8 records and 6 weight rows; t runs from -2 to 9, so test rows can be negative or lie
  // beyond the records.
  const int recordRows = in.Next() % 9;
  const int weightRows = in.Next() % 7;
  const int t = static_cast<int>(in.Next() % 12) - 2;
  std::vector<std::string> numbers;
  for (int i = 0; i < recordRows; ++i) numbers.push_back(Padded(Number(in)));
  std::vector<std::pair<std::string, std::string>> rows;
  for (int i = 0; i < weightRows; ++i) rows.emplace_back(Number(in), Weight(in));

  TTable plainRecords, fastRecords, plainWeights, fastWeights;
  AddRecords(plainRecords, numbers);
  AddRecords(fastRecords, numbers);
  AddWeights(plainWeights, rows);
  AddWeights(fastWeights, rows);
  // Normalisation and the transfers read the weight from column 1.
  WeightColumn = 1;

  // Normalisation by length, plainly.
  for (std::int64_t j = 0; j < plainWeights.Count(); ++j) {
    // Trimmed length picks at most one rule: "12,5" becomes "012,5", "125" becomes "125,0", "12"
    // becomes "012,0". Other lengths keep the cell untrimmed.
    const std::string trimmed(Trim(plainWeights.SubItem(j, 1)));
    if (trimmed.size() == 4) plainWeights.SetSubItem(j, 1, "0" + trimmed);
    if (trimmed.size() == 3) plainWeights.SetSubItem(j, 1, trimmed + ",0");
    if (trimmed.size() == 2) plainWeights.SetSubItem(j, 1, "0" + trimmed + ",0");
  }
  TRecordedControls quiet;
  NormaliseWeights(fastWeights, quiet);
  for (std::int64_t j = 0; j < plainWeights.Count(); ++j) {
    if (plainWeights.SubItem(j, 1) != fastWeights.SubItem(j, 1)) std::abort();
  }

  const std::string testRows = std::to_string(t);
  // saveName is compared only when weight rows exist.
  const TOutcome expected = PlainSearch(plainRecords, plainWeights, testRows);
  const TOutcome actual = Fast(fastRecords, fastWeights, testRows);
  if (actual.error != expected.error || actual.log != expected.log ||
      actual.weights != expected.weights) {
    std::abort();
  }
  if (weightRows > 0 && actual.saveName != expected.saveName) std::abort();

  // Positional: weight row w to record row T + w, for E rows.
  const int e = static_cast<int>(in.Next() % 10) - 1;
  TTable positional;
  AddRecords(positional, numbers);
  std::vector<std::string> copy = Weights(positional);
  std::string plainError;
  try {
    // Weight w goes to record t + w. A record index outside the table raises the list-index error,
    // and rows copied before it stay copied. So the fast transfer's partial writes are compared
    // too.
    for (std::int64_t k = t, w = 0; k < t + e; ++k, ++w) {
      const std::string weight(Trim(plainWeights.SubItem(w, 1)));
      if (k < 0 || k >= positional.Count()) RaiseListIndexError(k);
      copy[static_cast<std::size_t>(k)] = weight;
    }
    // With fewer than 2 records the plain copy raises the error for index 1 once the copy is done.
    if (positional.Count() < 2) RaiseListIndexError(1);
  } catch (const EToolkitError& error) {
    plainError = error.what();
  }
  TRecordedControls state;
  state.testRows = testRows;
  state.edit1 = std::to_string(e);
  std::string fastError;
  try {
    // fastWeights was normalised above, so both sides read the same weights.
    PositionalTransfer(positional, fastWeights, state);
  } catch (const EToolkitError& error) {
    fastError = error.what();
  }
  if (fastError != plainError || Weights(positional) != copy) std::abort();
  return 0;
}
