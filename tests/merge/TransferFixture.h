#pragma once
// A transfer run on plain tables, with the window's controls as recorded
// state, and builders for small record and weight tables.

#include <string>
#include <vector>

#include "merge/Transfer.h"
#include "records/KarvonFormat.h"
#include "support/ErrorOf.h"
#include "support/RecordedControls.h"
#include "toolkit/Errors.h"
#include "toolkit/Table.h"

// Record rows with the given sequence numbers (bsorsz) and weights "w<i>";
// row 1's datum is "D1".
inline void AddRecords(TTable& records, const std::vector<std::string>& bsorsz) {
  for (std::size_t i = 0; i < bsorsz.size(); ++i) {
    std::string_view subs[21] = {};
    const std::string datum = "D" + std::to_string(i);
    const std::string weight = "w" + std::to_string(i);
    subs[kDatumSubItem] = datum;
    subs[kBsorszSubItem] = bsorsz[i];
    subs[kSulySubItem] = weight;
    records.AppendRow("1", subs, 21);
  }
}

// Weight rows "number;weight".
inline void AddWeights(TTable& weights,
                       const std::vector<std::pair<std::string, std::string>>& rows) {
  for (const auto& [number, weight] : rows) {
    const std::string_view fields[] = {number, weight};
    weights.AppendRowCaptionFirst(fields, 2);
  }
}

inline std::vector<std::string> Weights(const TTable& records) {
  std::vector<std::string> out;
  for (std::int64_t r = 0; r < records.Count(); ++r)
    out.emplace_back(records.SubItem(r, kSulySubItem));
  return out;
}

// Runs the transfer; the error's message, or "" when it ran through.
inline std::string RunAndReport(TTable& records, TTable& weights, TRecordedControls& state) {
  const std::string error = ErrorOf([&] { RunTransfer(records, weights, state); });
  return error == "no error" ? std::string() : error;
}
