#include "merge/WeightReset.h"

#include "records/KarvonFormat.h"
#include "toolkit/Table.h"

const char* const kZeroWeight = "000,0";

void ResetWeights(TTable& records) {
  TTableUpdate update(records);  // one view update, not one per row
  const std::int64_t count = records.Count();
  for (std::int64_t row = 0; row < count; ++row) records.SetSubItem(row, kSulySubItem, kZeroWeight);
}
