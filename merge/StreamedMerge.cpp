/*
 * Streams Karvon records through the transfer without holding them. Take must see each record in
 * order to count it and find its weight row, while Join rewrites a line with that weight on any
 * thread. TMergeInParallel splits the two: records are taken on the calling thread a few behind
 * their arrival and gathered into one of four byte batches. Each full batch is joined on a worker,
 * and the workers write in launch order through one shared turn that keeps the first error for the
 * calling thread.
 */
#include "merge/StreamedMerge.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <future>
#include <limits>
#include <mutex>
#include <vector>

#include "merge/Transfer.h"
#include "merge/WeightReset.h"
#include "records/KarvonFormat.h"
#include "toolkit/Errors.h"
#include "toolkit/FileWriter.h"
#include "toolkit/InParallel.h"
#include "toolkit/Table.h"

void CheckWeightColumn(const TTable& weights) {
  // Each part finds its first row without the column (-1 for none); the
  // first part's is the one the normalisation meets.
  const std::int32_t cell = WeightColumn + 1;
  // Parts are returned in order, so the first non-negative entry is the earliest row without the
  // cell.
  const std::vector<std::int64_t> missing =
      InParts(weights.Count(), [&weights, cell](std::int64_t first, std::int64_t end) {
        for (std::int64_t row = first; row < end; ++row) {
          if (!weights.HasCell(row, cell)) return row;
        }
        return std::int64_t{-1};
      });
  for (const std::int64_t row : missing) {
    // Reading the missing cell raises the list-index error, so the earliest part's row is the one
    // that raises.
    if (row >= 0) weights.SubItem(row, WeightColumn);
  }
}

namespace {
// positional_ is built before the record count is known, so kEvery serves as both the rows to fill
// and the record count; Finish builds the real plan.
constexpr std::int64_t kEvery = std::numeric_limits<std::int64_t>::max() / 2;
}

TStreamedMerge::TStreamedMerge(const TTable& weights, const TStreamedMergeSettings& settings)
    : weights_(weights),
      settings_(settings),
      positional_(settings.testRows, kEvery, weights.Count(), kEvery) {
  // Without match_, Take returns -1 and each record keeps its own weight.
  if (!settings.positional && weights.Count() > 0 && settings.testRows >= 0) {
    match_ = std::make_unique<TMatchPlan>(weights, settings.testRows);
  }
}

std::int64_t TStreamedMerge::Take(std::string_view line) {
  const std::int64_t k = records_++;
  // k counts from 0, so this is the second record, whose datum the save name proposal reads.
  if (k == 1) secondDatum_ = CutKarvonField(line, kFieldDatum);
  if (settings_.positional) return positional_.WeightRowOf(k);
  // Records before the test rows are never fed, so they keep their weights.
  if (match_ && k >= settings_.testRows) return match_->Feed(CutKarvonField(line, kFieldBsorsz));
  return -1;
}

void TStreamedMerge::WillTake(std::string_view line) const {
  if (match_) match_->WillFeed(CutKarvonField(line, kFieldBsorsz));
}

void TStreamedMerge::WillRead(std::int64_t weightRow, bool line) const {
  if (weightRow >= 0) weights_.WillRead(weightRow, line);
}

void TStreamedMerge::Join(std::string_view line, std::int64_t weightRow, TLineSink& out) const {
  TKarvonTexts texts;
  CutKarvonLine(line, texts.data());
  // The reset's zero weight comes first, so a matched weight overrides it.
  if (settings_.reset) texts[kFieldSuly] = kZeroWeight;
  // The buffer handed to WeightAsWritten stays in scope until AddMergedLine has read texts.
  char normalised[kNormalisedWeightSize];
  if (weightRow >= 0)
    texts[kFieldSuly] = WeightAsWritten(weights_.SubItem(weightRow, WeightColumn), normalised);
  AddMergedLine(texts, out);
}

void TStreamedMerge::Finish(std::string& saveName) {
  const std::int64_t testRows = settings_.testRows;
  if (settings_.positional) {
    // The plan is built again with the real counts: every record after the test rows is to be
    // filled.
    const TPositionalPlan plan(testRows, records_ - testRows, weights_.Count(), records_);
    plan.RaiseAfterSteps();
    saveName = SaveNameProposal(records_, secondDatum_);
    return;
  }
  if (weights_.Count() == 0) return;
  // This check comes before match_ is used; past it, match_ exists, since weights are present and
  // testRows >= 0.
  if (testRows < 0 || testRows >= records_) RaiseListIndexError(testRows);
  const std::int64_t handled = match_->Handled(true);
  // The save name is set before the plan's error is raised, as the table transfer does.
  if (handled > 0) saveName = SaveNameProposal(records_, secondDatum_);
  match_->RaiseAfterHandled(true);
  logRows_ = handled;
}

void TStreamedMerge::WriteLog(TLineSink& lines) const {
  if (match_) match_->WriteLog(0, logRows_, lines);
}

namespace {
constexpr std::size_t kBatches = 4;  // one being filled, the others joined meanwhile
constexpr std::size_t kBatchBytes = std::size_t{1} << 20;
constexpr std::size_t kTakeAhead = 16;  // records added before the oldest is taken
}  // namespace

// A batch of records: their lines' bytes one after another, where each
// ends, the weight row each receives; joined into `lines`.
struct TMergeInParallel::TBatch {
  TPodBuffer<char> bytes;
  TPodBuffer<std::uint32_t> ends;
  TPodBuffer<std::int64_t> weightRows;
  TStringList lines;
  std::uint64_t number = 0;
  std::future<void> joined;
};

// Whose turn it is to write: the batches reach the file in their order.
struct TMergeInParallel::TTurn {
  std::mutex mutex;
  std::condition_variable changed;
  std::uint64_t next = 0;
  std::exception_ptr error;
};

TMergeInParallel::TMergeInParallel(TStreamedMerge& merge, TTextFileWriter& file)
    : merge_(merge),
      file_(file),
      batches_(std::make_unique<TBatch[]>(kBatches)),
      turn_(std::make_unique<TTurn>()) {
  // A batch launches once it reaches kBatchBytes, so the slack lets the line that crosses the
  // limit fit without growing the buffer.
  for (std::size_t b = 0; b < kBatches; ++b) batches_[b].bytes.reserve(kBatchBytes + 4096);
}

TMergeInParallel::~TMergeInParallel() {
  // The oldest first: a batch waits for the one before it.
  for (std::size_t b = 0; b < kBatches; ++b) {
    TBatch& batch = batches_[(next_ + b) % kBatches];
    if (batch.joined.valid()) batch.joined.wait();
  }
}

void TMergeInParallel::Add(std::string_view line) {
  TBatch& batch = batches_[next_];
  const std::size_t start = batch.bytes.size();
  if (!line.empty()) std::memcpy(batch.bytes.grow_by(line.size()), line.data(), line.size());
  // Offsets fit in 32 bits because a batch is launched soon after 1 MiB.
  batch.ends.push_back(static_cast<std::uint32_t>(batch.bytes.size()));
  merge_.WillTake({batch.bytes.data() + start, line.size()});
  // Record i is taken when record i+16 is added, e.g. record 0 when the 17th end is pushed, so the
  // WillTake hint has time to land.
  if (batch.ends.size() > kTakeAhead) TakeNext(batch);
  if (batch.bytes.size() >= kBatchBytes) Launch();
}

// The oldest record of `batch` not yet taken.
void TMergeInParallel::TakeNext(TBatch& batch) {
  const std::size_t i = batch.weightRows.size();
  const std::uint32_t start = i == 0 ? 0 : batch.ends[i - 1];
  batch.weightRows.push_back(merge_.Take({batch.bytes.data() + start, batch.ends[i] - start}));
}

void TMergeInParallel::TakeAll() {
  TBatch& batch = batches_[next_];
  while (batch.weightRows.size() < batch.ends.size()) TakeNext(batch);
}

void TMergeInParallel::Launch() {
  // Take must see every record in order before the worker reads the batch's weight rows.
  TakeAll();
  TBatch& batch = batches_[next_];
  // The launch number is the batch's place in the write order that TTurn enforces.
  batch.number = launched_++;
  TTurn& turn = *turn_;
  const TStreamedMerge& merge = merge_;
  TTextFileWriter& file = file_;
  batch.joined = StartInParallel([&batch, &turn, &merge, &file] {
    std::exception_ptr failure;
    // Lines held from the batch's earlier use are dropped.
    batch.lines.ClearHeld();
    try {
      // The weight rows met a few records ahead are fetched meanwhile: they
      // land anywhere in the weights.
      constexpr std::size_t kLine = 8, kEntry = 16;
      const std::size_t count = batch.ends.size();
      // The loop below hints only from kLine rows ahead, so the first rows are hinted here.
      for (std::size_t i = 0; i < std::min(count, kLine); ++i)
        merge.WillRead(batch.weightRows[i], false);
      std::uint32_t start = 0;
      for (std::size_t i = 0; i < count; ++i) {
        if (i + kEntry < count) merge.WillRead(batch.weightRows[i + kEntry], false);
        if (i + kLine < count) merge.WillRead(batch.weightRows[i + kLine], true);
        merge.Join({batch.bytes.data() + start, batch.ends[i] - start}, batch.weightRows[i],
                   batch.lines);
        start = batch.ends[i];
      }
    } catch (...) {
      failure = std::current_exception();
    }
    std::unique_lock<std::mutex> lock(turn.mutex);
    // Joining runs in parallel; only writing waits for this batch's turn.
    turn.changed.wait(lock, [&] { return turn.next == batch.number; });
    // After an error, later batches skip writing but still advance the turn, so no waiter hangs.
    if (!failure && !turn.error) {
      try {
        file.WriteBlock(batch.lines.Held());
      } catch (...) {
        failure = std::current_exception();
      }
    }
    if (failure && !turn.error) turn.error = failure;
    ++turn.next;
    turn.changed.notify_all();
  });
  // The batch about to be refilled is waited for and cleared, so at most three stay in flight.
  next_ = (next_ + 1) % kBatches;
  TBatch& following = batches_[next_];
  Wait(following);
}

void TMergeInParallel::Wait(TBatch& batch) {
  if (batch.joined.valid()) batch.joined.get();
  batch.bytes.clear();
  batch.ends.clear();
  batch.weightRows.clear();
  const std::lock_guard<std::mutex> lock(turn_->mutex);
  // An error from any batch surfaces here, at the next reuse or at Finish.
  if (turn_->error) std::rethrow_exception(turn_->error);
}

void TMergeInParallel::Finish() {
  // A partly filled batch is launched, then every batch is waited for, oldest first.
  if (!batches_[next_].ends.empty()) Launch();
  for (std::size_t b = 0; b < kBatches; ++b) Wait(batches_[(next_ + b) % kBatches]);
}
