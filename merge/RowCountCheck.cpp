#include "merge/RowCountCheck.h"

#include "toolkit/Convert.h"
#include "toolkit/Table.h"

const char* const kDefaultTestRowsText = "10";
const char* const kCountsEqualText = "A sorok száma egyezik. Mehet az áttöltés.";
const char* const kCountsDifferText = "A sorok száma különböző.";

void RunRowCountCheck(const TTable& records, const TTable& weights,
                      TRowCountCheckControls& controls) {
  RunRowCountCheck(records.Count(), weights.Count(), controls);
}

void RunRowCountCheck(std::int64_t recordRows, std::int64_t weightRows,
                      TRowCountCheckControls& controls) {
  const std::int64_t testRows = StrToInt(controls.TestRowsText());
  // Formed in 64 bits: a very negative test-row count gives a difference that
  // the conversion below refuses, after both edits have been written.
  controls.SetRecordsLessTestRows(IntToStr(recordRows - testRows));
  controls.SetWeightRows(IntToStr(weightRows));
  const std::int32_t left = StrToInt(controls.RecordsLessTestRowsText());
  const std::int32_t right = StrToInt(controls.WeightRowsText());
  controls.ShowVerdict(left == right);
}
