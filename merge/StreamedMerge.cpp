#include "merge/StreamedMerge.h"

#include <limits>

#include "merge/Transfer.h"
#include "merge/WeightReset.h"
#include "records/KarvonFormat.h"
#include "toolkit/Errors.h"
#include "toolkit/Table.h"

void CheckWeightColumn(const TTable& weights) {
  const std::int64_t count = weights.Count();
  for (std::int64_t row = 0; row < count; ++row) {
    if (!weights.HasCell(row, WeightColumn + 1)) weights.SubItem(row, WeightColumn);
  }
}

namespace {
constexpr std::int64_t kEvery = std::numeric_limits<std::int64_t>::max() / 2;
}

TStreamedMerge::TStreamedMerge(const TTable& weights, const TStreamedMergeSettings& settings)
    : weights_(weights),
      settings_(settings),
      positional_(settings.testRows, kEvery, weights.Count(), kEvery) {
  if (!settings.positional && weights.Count() > 0 && settings.testRows >= 0) {
    match_ = std::make_unique<TMatchPlan>(weights, settings.testRows);
  }
}

void TStreamedMerge::Add(std::string_view line, TLineSink& out) {
  TKarvonTexts texts;
  CutKarvonLine(line, texts.data());
  const std::int64_t k = records_++;
  if (k == 1) secondDatum_ = texts[kFieldDatum];
  if (settings_.reset) texts[kFieldSuly] = kZeroWeight;
  std::int64_t weightRow = -1;
  if (settings_.positional) {
    weightRow = positional_.WeightRowOf(k);
  } else if (match_ && k >= settings_.testRows) {
    weightRow = match_->Feed(texts[kFieldBsorsz]);
  }
  char normalised[kNormalisedWeightSize];
  if (weightRow >= 0)
    texts[kFieldSuly] = WeightAsWritten(weights_.SubItem(weightRow, WeightColumn), normalised);
  AddMergedLine(texts, out);
}

void TStreamedMerge::Finish(TLogLines& log, std::string& saveName) const {
  const std::int64_t testRows = settings_.testRows;
  if (settings_.positional) {
    const TPositionalPlan plan(testRows, records_ - testRows, weights_.Count(), records_);
    plan.RaiseAfterSteps();
    saveName = SaveNameProposal(records_, secondDatum_);
    return;
  }
  if (weights_.Count() == 0) return;
  if (testRows < 0 || testRows >= records_) RaiseListIndexError(testRows);
  const std::int64_t handled = match_->Handled(true);
  if (handled > 0) {
    match_->Log(0, 1, log);
    saveName = SaveNameProposal(records_, secondDatum_);
    match_->Log(1, handled, log);
  }
  match_->RaiseAfterHandled(true);
}
