#pragma once
// A transfer run on plain tables, with the window's controls as recorded
// state, and builders for small record and weight tables.

#include <string>
#include <vector>

#include "merge/Transfer.h"
#include "records/KarvonFormat.h"
#include "records/KarvonLoading.h"
#include "support/ErrorOf.h"
#include "support/RecordedControls.h"
#include "support/TestFiles.h"
#include "toolkit/Convert.h"
#include "toolkit/Errors.h"
#include "toolkit/Table.h"
#include "weights/WeightCsv.h"

// Record rows with the given sequence numbers (bsorsz) and weights "w<i>",
// and datum "D<i>" (row 1's is "D1"), loaded from Karvon lines. A text that
// a line cannot hold (longer than its column, or with ends that trimming
// removes) is written into its loaded row.
inline void AddRecords(TTable& records, const std::vector<std::string>& bsorsz) {
  struct TLate {
    std::int64_t row;
    int subItem;
    std::string text;
  };
  std::vector<TLate> late;
  std::string text;
  const std::int64_t first = records.Count();
  for (std::size_t i = 0; i < bsorsz.size(); ++i) {
    std::string line(kKarvonFields[kKarvonFieldCount - 1].readStart, ' ');
    line[0] = '1';
    const auto place = [&](int subItem, const std::string& value) {
      const TKarvonField& field = kKarvonFields[static_cast<std::size_t>(subItem) + 1];
      if (value.size() <= field.readLength && Trim(value) == value) {
        line.replace(field.readStart - 1, value.size(), value);
      } else {
        late.push_back({first + static_cast<std::int64_t>(i), subItem, value});
      }
    };
    place(kDatumSubItem, "D" + std::to_string(i));
    place(kBsorszSubItem, bsorsz[i]);
    place(kSulySubItem, "w" + std::to_string(i));
    text += line + "\r\n";
  }
  LoadKarvonText(TextOf(text), records);
  for (const TLate& cell : late) records.SetSubItem(cell.row, cell.subItem, cell.text);
}

// Weight rows "number;weight".
inline void AddWeights(TTable& weights,
                       const std::vector<std::pair<std::string, std::string>>& rows) {
  std::string text;
  for (const auto& [number, weight] : rows) text += number + ";" + weight + "\n";
  AppendWeightText(TextOf(text), weights);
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
