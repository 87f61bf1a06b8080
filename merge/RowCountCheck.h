#pragma once
// The row-count check: record rows less test rows against weight rows.

#include <cstdint>
#include <string>

class TTable;

// The test-row count an operator starts with ("10"), and the one place it
// is written.
extern const char* const kDefaultTestRowsText;
extern const char* const kCountsEqualText;
extern const char* const kCountsDifferText;

// What the check reads and writes on the window, in the order it does.
class TRowCountCheckControls {
 public:
  virtual ~TRowCountCheckControls() = default;
  virtual std::string TestRowsText() = 0;                       // LabeledEdit3
  virtual void SetRecordsLessTestRows(const std::string&) = 0;  // Edit1
  virtual std::string RecordsLessTestRowsText() = 0;
  virtual void SetWeightRows(const std::string&) = 0;  // Edit2
  virtual std::string WeightRowsText() = 0;
  // Label1's caption, colour and visibility, then Button3 enabled.
  virtual void ShowVerdict(bool equal) = 0;
};

void RunRowCountCheck(const TTable& records, const TTable& weights,
                      TRowCountCheckControls& controls);
// The same on the two counts (the batch's records are counted as they pass).
void RunRowCountCheck(std::int64_t recordRows, std::int64_t weightRows,
                      TRowCountCheckControls& controls);
