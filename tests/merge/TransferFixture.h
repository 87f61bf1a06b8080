#pragma once
// A transfer run on plain tables, with the window's controls as recorded
// state, and builders for small record and weight tables.

#include <string>
#include <vector>

#include "merge/Transfer.h"
#include "records/KarvonFormat.h"
#include "support/ErrorOf.h"
#include "toolkit/Errors.h"
#include "toolkit/Table.h"

struct TTransferState : TTransferControls {
  int column = 0;  // RadioGroup2 item index
  int mode = 0;    // RadioGroup1 item index
  std::string testRows = "10", edit1 = "0", saveName = "unchanged";
  std::vector<std::string> log;
  std::vector<std::string> events;  // lamp changes, messages, save enabled
  bool saveEnabled = false;

  void ClearLog() override { log.clear(); }
  int WeightColumnChoice() override { return column; }
  void ShowMessage(const std::string& text) override { events.push_back("message " + text); }
  void SetNormalisationLamp(TColor c) override { Lamp("lamp1", c); }
  void SetTransferLamp(TColor c) override { Lamp("lamp2", c); }
  int TransferMode() override { return mode; }
  std::string TestRowsText() override { return testRows; }
  std::string RecordsLessTestRowsText() override { return edit1; }
  void AppendLogLines(TLogLines&& lines) override {
    const std::string_view rest =
        lines.ForEachLine([&](std::string_view line) { log.emplace_back(line); });
    // Every line is whole: a part of one left behind by an error would show.
    if (!rest.empty()) log.push_back("unended: " + std::string(rest));
  }
  void SetSaveName(const std::string& name) override { saveName = name; }
  void EnableSave() override {
    saveEnabled = true;
    events.push_back("save enabled");
  }
  void Lamp(const char* lamp, TColor c) {
    const std::string name = c == clYellow ? "yellow" : c == clGreen ? "green" : "other";
    const std::string event = std::string(lamp) + " " + name;
    // Repeats of the same colour are recorded once.
    if (events.empty() || events.back() != event) events.push_back(event);
  }
};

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
inline std::string RunAndReport(TTable& records, TTable& weights, TTransferState& state) {
  const std::string error = ErrorOf([&] { RunTransfer(records, weights, state); });
  return error == "no error" ? std::string() : error;
}
