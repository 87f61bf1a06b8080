#pragma once
// The batch's merge: the records of a Karvon file as they stream past, each
// cut, given what the window's reset and transfer would give it, and joined
// into its merged-file line before the next is read. Only the weights are
// held whole; the records' part of the transfer's rule is the plan's
// (merge/TransferPlan.h), fed one record at a time.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "merge/TransferPlan.h"

class TLineSink;
class TLogLines;
class TTable;
class TTextFileWriter;

struct TStreamedMergeSettings {
  bool positional = false;    // else matched by sequence number
  bool reset = false;         // every record's weight set to "000,0" first
  std::int64_t testRows = 0;  // T, as converted
};

// The normalisation's error as the run meets it: the list-index error of
// the first weight row without the weight column (WeightColumn).
void CheckWeightColumn(const TTable& weights);

class TStreamedMerge {
 public:
  // `weights` as loaded, passed by CheckWeightColumn; the weight written is
  // the normalised one (WeightAsWritten), as after the window's
  // normalisation.
  TStreamedMerge(const TTable& weights, const TStreamedMergeSettings& settings);

  // Record line k, for k = 0, 1, ... in order: its merged-file line added
  // to `out`. The same as Join(line, Take(line), out).
  void Add(std::string_view line, TLineSink& out) { Join(line, Take(line), out); }
  // The part that needs the records in order: record line k counted, its
  // number fed to the plan; the weight row it receives, or -1.
  std::int64_t Take(std::string_view line);
  // A hint that `line` is taken soon (TMatchPlan::WillFeed).
  void WillTake(std::string_view line) const;
  // The rest, on any thread, for the records in any order: the line cut,
  // given the weight of `weightRow` (or the reset's, or its own) and joined.
  void Join(std::string_view line, std::int64_t weightRow, TLineSink& out) const;
  // A hint that Join() will soon read `weightRow` (TTable::WillRead).
  void WillRead(std::int64_t weightRow, bool line) const;
  std::int64_t Records() const { return records_; }

  // After the last record: the transfer's end, as the window's run meets it
  // on the same records (the positional transfer filling the records after
  // the test rows): its error raised; else the save name it proposes put in
  // `saveName` (left as it is where it proposes none). The lines added
  // before a failure carry the weights of a run without one, and are not
  // to be kept.
  void Finish(std::string& saveName);
  // After Finish(): the transfer's log lines, written to `lines`.
  void WriteLog(TLineSink& lines) const;

 private:
  const TTable& weights_;
  TStreamedMergeSettings settings_;
  std::unique_ptr<TMatchPlan> match_;  // for a matched run with weights and T >= 0
  TPositionalPlan positional_;         // as if every record after the test rows were filled
  std::int64_t records_ = 0;
  std::string secondDatum_;
  std::int64_t logRows_ = 0;  // the weight rows logged
};

// Records taken in order by `merge` (each a few records after it is added,
// so that its look-ups are fetched meanwhile) and joined on a few cores a
// batch at a time, their lines written to `file` in their order.
class TMergeInParallel {
 public:
  TMergeInParallel(TStreamedMerge& merge, TTextFileWriter& file);
  // Waits for the batches in flight; what was not written is dropped.
  ~TMergeInParallel();
  TMergeInParallel(const TMergeInParallel&) = delete;
  TMergeInParallel& operator=(const TMergeInParallel&) = delete;

  void Add(std::string_view line);
  // Every record added taken by the merge.
  void TakeAll();
  // Every line written to the file (not yet synced); raises the first
  // error met.
  void Finish();

 private:
  struct TBatch;
  void TakeNext(TBatch& batch);
  void Launch();
  void Wait(TBatch& batch);

  TStreamedMerge& merge_;
  TTextFileWriter& file_;
  std::unique_ptr<TBatch[]> batches_;
  std::size_t next_ = 0;  // the batch being filled
  std::uint64_t launched_ = 0;
  struct TTurn;
  std::unique_ptr<TTurn> turn_;
};
