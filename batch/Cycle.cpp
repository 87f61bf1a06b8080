#include "batch/Cycle.h"

#include <exception>
#include <memory>

#include "merge/StreamedMerge.h"
#include "merge/Transfer.h"
#include "records/KarvonFormat.h"
#include "toolkit/Convert.h"
#include "toolkit/Errors.h"
#include "toolkit/InParallel.h"
#include "toolkit/Table.h"
#include "toolkit/TextFileStream.h"
#include "weights/WeightCsv.h"

void TBatchState::ShowVerdict(bool countsEqual) {
  equal = countsEqual;
  if (quiet) return;
  std::printf("Karvon sorok (tesztsorok nélkül): %s\nCSV sorok: %s\n%s\n", edit1.c_str(),
              edit2.c_str(), countsEqual ? kCountsEqualText : kCountsDifferText);
}

void TBatchState::ShowMessage(const std::string& text) const {
  if (quiet) return;
  // The message box's CR LF between its lines ends a line of the output as
  // every other line of it ends, with LF alone.
  std::string lines = text;
  for (std::size_t at; (at = lines.find("\r\n")) != std::string::npos;) lines.erase(at, 1);
  lines += '\n';
  std::fwrite(lines.data(), 1, lines.size(), stdout);
}

namespace {

// --require-equal-counts met counts that differ: the cycle stops, unsaved.
struct TCountsDiffer {};

// One cycle's inputs and what is known before the records are read: the
// weights whole, the test-row count and the normalisation's error.
class TCycle {
 public:
  TCycle(const TCycleOptions& options, TBatchState& state, std::string& fileInQuestion)
      : options_(options), state_(state), fileInQuestion_(fileInQuestion) {}

  TCycleEnd Run(TSaveOutcome& saved) {
    fileInQuestion_ = options_.karvon;
    auto stream = std::make_unique<TTextFileStream>(options_.karvon);
    fileInQuestion_.clear();
    LoadWeights();
    if (!merge_) return PassWithoutSaving(*stream);
    // The save needs its name before the records are written: the name the
    // transfer proposes, from the second record, or the one given.
    Peek(*stream);
    std::string name;
    if (state_.mode != 1 && weights_.Count() == 0) {
      name = state_.saveName;  // the matched transfer proposes none
    } else if (peeked_.size() == 2) {
      name = std::string(CutKarvonField(peeked_[1], kFieldDatum)) + ".txt";
    }
    state_.saveName = options_.name ? *options_.name : name;
    bool started = false;
    try {
      saved = SavePair(
          options_.folder, state_.saveName,
          [&](TTextFileWriter& file) {
            started = true;
            TMergeInParallel lines(*merge_, file);
            Pass(*stream, [&](std::string_view line) { lines.Add(line); });
            fileInQuestion_ = options_.karvon;  // as in the pass: its last records
            lines.TakeAll();
            fileInQuestion_.clear();
            Evaluate();
            lines.Finish();
          },
          [&](TLineSink& lines) { merge_->WriteLog(lines); }, options_.saving);
      state_.ShowMessage(SaveSuccessMessage(SavePaths(options_.folder, state_.saveName)));
    } catch (const TCountsDiffer&) {
      return TCycleEnd::kCountsDiffer;
    } catch (...) {
      if (started) throw;
      // The save failed before the records were read: an error of the
      // cycle before the save comes first.
      const std::exception_ptr saveError = std::current_exception();
      if (PassWithoutSaving(*stream) == TCycleEnd::kCountsDiffer) return TCycleEnd::kCountsDiffer;
      std::rethrow_exception(saveError);
    }
    return TCycleEnd::kSaved;
  }

 private:
  // The CSV whole; what fails here is raised in its turn, after the records
  // are read.
  void LoadWeights() {
    try {
      AppendWeightCsv(options_.csv, weights_);
    } catch (...) {
      csvError_ = std::current_exception();
      return;
    }
    WeightColumn = state_.column + 1;
    // The weight column is checked while the plan is made: both only read
    // the weights.
    auto checked = StartInParallel([this] { CheckWeightColumn(weights_); });
    std::int32_t testRows = 0;
    if (TryStrToInt(state_.testRows, testRows)) {  // else the check raises it
      TStreamedMergeSettings settings;
      settings.positional = state_.mode == 1;
      settings.reset = options_.reset;
      settings.testRows = testRows;
      try {
        merge_ = std::make_unique<TStreamedMerge>(weights_, settings);
      } catch (...) {
        checked.wait();
        throw;
      }
    }
    try {
      checked.get();
    } catch (...) {
      normalisationError_ = std::current_exception();
      merge_.reset();
    }
  }

  // The first two records, kept for the save's name.
  void Peek(TTextFileStream& stream) {
    fileInQuestion_ = options_.karvon;
    std::string_view line;
    while (peeked_.size() < 2 && stream.Next(line)) peeked_.emplace_back(line);
    fileInQuestion_.clear();
  }

  // The records to their end, each counted and given to `take`. While the
  // Karvon file is read, an error is about it (memory that cannot be had,
  // as when the window loads it), but for the merged file's own write
  // errors.
  template <typename Take>
  void Pass(TTextFileStream& stream, Take take) {
    fileInQuestion_ = options_.karvon;
    const auto taken = [&](std::string_view line) {
      ++records_;
      try {
        take(line);
      } catch (const EInOutError&) {
        fileInQuestion_.clear();
        throw;
      } catch (const EFCreateError&) {
        fileInQuestion_.clear();
        throw;
      }
    };
    for (const std::string& kept : peeked_) taken(kept);
    peeked_.clear();
    std::string_view line;
    while (stream.Next(line)) taken(line);
    fileInQuestion_.clear();
  }

  // A pass without a save, to meet the error the cycle stops at.
  TCycleEnd PassWithoutSaving(TTextFileStream& stream) {
    Pass(stream, [&](std::string_view line) {
      if (merge_) merge_->Take(line);
    });
    try {
      Evaluate();
    } catch (const TCountsDiffer&) {
      return TCycleEnd::kCountsDiffer;
    }
    return TCycleEnd::kSaved;
  }

  // The steps after the loading, in the window's order, on what the pass
  // found: the CSV's error, the check, the reset, the transfer.
  void Evaluate() {
    fileInQuestion_ = options_.csv;
    if (csvError_) std::rethrow_exception(csvError_);
    fileInQuestion_.clear();
    RunRowCountCheck(records_, weights_.Count(), state_);
    if (!state_.equal && options_.requireEqualCounts) throw TCountsDiffer();
    if (normalisationError_) std::rethrow_exception(normalisationError_);
    merge_->Finish(state_.saveName);
    if (options_.name) state_.saveName = *options_.name;
  }

  const TCycleOptions& options_;
  TBatchState& state_;
  std::string& fileInQuestion_;
  TTable weights_;
  std::exception_ptr csvError_, normalisationError_;
  std::unique_ptr<TStreamedMerge> merge_;
  std::vector<std::string> peeked_;
  std::int64_t records_ = 0;
};

}  // namespace

TCycleEnd RunCycle(const TCycleOptions& options, TBatchState& state, TSaveOutcome& saved,
                   std::string& fileInQuestion) {
  TCycle cycle(options, state, fileInQuestion);
  return cycle.Run(saved);
}
