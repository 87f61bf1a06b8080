#include "merge/Transfer.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <new>
#include <stdexcept>
#include <vector>

#include "merge/TransferPlan.h"
#include "records/KarvonFormat.h"
#include "toolkit/Convert.h"
#include "toolkit/Errors.h"
#include "toolkit/PodBuffer.h"
#include "toolkit/Table.h"

std::int32_t WeightColumn = 0;

const char* const kNoWeightColumnMessage =
    "Nincs kiválasztva a súlyokat tartalmazó oszlop a CSV táblázatban!!!";
const char* const kNoMatchLogSuffix = "->nincs min. adat";

std::string_view StripLeadingZeros(std::string_view text) {
  const std::size_t first = text.find_first_not_of('0');
  return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

bool NormaliseWeight(std::string_view trimmed, char* out) {
  const char* in = trimmed.data();
  switch (trimmed.size()) {
    case 4:
      out[0] = '0';
      std::memcpy(out + 1, in, 4);
      return true;
    case 3:
      std::memcpy(out, in, 3);
      out[3] = ',';
      out[4] = '0';
      return true;
    case 2:
      out[0] = '0';
      out[1] = in[0];
      out[2] = in[1];
      out[3] = ',';
      out[4] = '0';
      return true;
    default:
      return false;
  }
}

namespace {

std::string ProposedSaveName(const TTable& records) {
  return ::SaveNameProposal(records.Count(), records.Count() >= 2
                                                 ? records.SubItem(1, kDatumSubItem)
                                                 : std::string_view());
}

// Hands the log lines collected so far to the memo, also when an error ends
// the run.
template <typename Body>
void WithLog(TTransferControls& controls, Body body) {
  TLogLines log;
  try {
    body(log);
  } catch (...) {
    if (log.Count() > 0) controls.AppendLogLines(std::move(log));
    throw;
  }
  if (log.Count() > 0) controls.AppendLogLines(std::move(log));
}

}  // namespace

void NormaliseWeights(TTable& weights, TTransferControls& controls) {
  TTableUpdate update(weights);
  const std::int64_t count = weights.Count();
  char normalised[kNormalisedWeightSize];
  for (std::int64_t row = 0; row < count; ++row) {
    controls.SetNormalisationLamp(clYellow);
    const std::string_view trimmed = Trim(weights.SubItem(row, WeightColumn));
    if (NormaliseWeight(trimmed, normalised))
      weights.SetSubItem(row, WeightColumn, {normalised, sizeof normalised});
  }
  controls.SetNormalisationLamp(clGreen);
}

namespace {

// The record rows from the test rows on fed to the plan, up to the first
// whose number does not convert.
void FeedRecords(TMatchPlan& plan, const TTable& records, std::int64_t testRows) {
  const std::int64_t count = records.Count();
  for (std::int64_t k = testRows; k < count && !plan.Stopped(); ++k)
    plan.Feed(records.SubItem(k, kBsorszSubItem));
}

// Weight rows [from, to) of the plan, none of them failing, a chunk at a
// time: their log lines, then their writes.
void LogAndWrite(const TMatchPlan& plan, TTable& records, const TTable& weights, std::int64_t from,
                 std::int64_t to, TLogLines& log) {
  constexpr std::int64_t kChunk = 4096;
  std::vector<TMatchPlan::TRow> rows(static_cast<std::size_t>(std::min(kChunk, to - from)));
  for (std::int64_t first = from; first < to; first += kChunk) {
    const std::int64_t count = std::min(kChunk, to - first);
    for (std::int64_t i = 0; i < count; ++i) {
      rows[static_cast<std::size_t>(i)] = plan.Row(first + i);
      plan.LogRow(rows[static_cast<std::size_t>(i)], log);
    }
    for (std::int64_t i = 0; i < count; ++i) {
      const std::int64_t row = rows[static_cast<std::size_t>(i)].recordRow;
      if (row >= 0)
        records.SetSubItem(row, kSulySubItem, Trim(weights.SubItem(first + i, WeightColumn)));
    }
  }
}

// The plan applied to the table: the weight rows it handles written and
// logged in their order, the first alone as it sets the save name (record
// row 1 is never written here, so the proposal is the same text after every
// weight row: set once, where the first row sets it), then its error raised.
// `weightsRead` as for TMatchPlan::Handled.
void TransferByNumber(TTable& records, const TTable& weights, TTransferControls& controls,
                      bool weightsRead) {
  controls.SetTransferLamp(clYellow);
  const std::int64_t weightRows = weights.Count();
  if (weightRows > 0) {
    TTableUpdate update(records);
    WithLog(controls, [&](TLogLines& log) {
      // The test-row count cannot change while the run goes on, so it is
      // converted once, where the first search converts it.
      const std::int64_t testRows = StrToInt(controls.TestRowsText());
      if (testRows < 0 || testRows >= records.Count()) RaiseListIndexError(testRows);
      TMatchPlan plan(weights, testRows);
      FeedRecords(plan, records, testRows);
      const std::int64_t handled = plan.Handled(weightsRead);
      log.Reserve(static_cast<std::size_t>(handled) * 16);
      if (handled > 0) {
        LogAndWrite(plan, records, weights, 0, 1, log);
        controls.SetSaveName(ProposedSaveName(records));
        LogAndWrite(plan, records, weights, 1, handled, log);
      }
      plan.RaiseAfterHandled(weightsRead);
    });
  }
  controls.SetTransferLamp(clGreen);
}

}  // namespace

void MatchedTransfer(TTable& records, const TTable& weights, TTransferControls& controls) {
  TransferByNumber(records, weights, controls, false);
}

void PositionalTransfer(TTable& records, const TTable& weights, TTransferControls& controls) {
  controls.SetTransferLamp(clYellow);
  const std::int64_t testRows = StrToInt(controls.TestRowsText());
  const std::int64_t rowsToFill = StrToInt(controls.RecordsLessTestRowsText());
  const TPositionalPlan plan(testRows, rowsToFill, weights.Count(), records.Count());
  {
    TTableUpdate update(records);
    for (std::int64_t w = 0; w < plan.Steps(); ++w) {
      const std::string_view weight = Trim(weights.SubItem(w, WeightColumn));
      records.SetSubItem(testRows + w, kSulySubItem, weight);
    }
  }
  plan.RaiseAfterSteps();
  controls.SetSaveName(ProposedSaveName(records));
  controls.SetTransferLamp(clGreen);
}

void RunTransfer(TTable& records, TTable& weights, TTransferControls& controls) {
  controls.ClearLog();
  WeightColumn = 0;
  switch (controls.WeightColumnChoice()) {
    case 0:
      WeightColumn = 1;
      break;
    case 1:
      WeightColumn = 2;
      break;
    case 2:
      WeightColumn = 3;
      break;
    default:
      controls.ShowMessage(kNoWeightColumnMessage);
      return;
  }
  NormaliseWeights(weights, controls);
  // The normalisation has read every row's weight: none is without it.
  if (controls.TransferMode() == 0) TransferByNumber(records, weights, controls, true);
  if (controls.TransferMode() == 1) PositionalTransfer(records, weights, controls);
  controls.EnableSave();
}
