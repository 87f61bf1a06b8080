#include "merge/Transfer.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <future>
#include <new>
#include <stdexcept>
#include <vector>

#include "merge/SequenceIndex.h"
#include "records/KarvonFormat.h"
#include "toolkit/Convert.h"
#include "toolkit/Errors.h"
#include "toolkit/InParallel.h"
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

std::string SaveNameProposal(const TTable& records) {
  std::string name(records.SubItem(1, kDatumSubItem));
  name += ".txt";
  return name;
}

// The plain decimal text of a number: what IntToStr gives back.
bool IsPlainDecimal(std::string_view text) {
  const std::size_t first = !text.empty() && text[0] == '-' ? 1 : 0;
  return text.size() > first && text[first] >= '1' && text[first] <= '9';
}

// The usual record number: 1 to 9 digits, not all of them zeros. Its value,
// and the text without its leading zeros is the value's plain decimal text.
inline bool PositiveDigits(std::string_view text, std::int32_t& value) {
  if (text.empty() || text.size() > 9) return false;
  std::int32_t magnitude = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    magnitude = magnitude * 10 + (c - '0');
  }
  value = magnitude;
  return magnitude != 0;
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

// The record rows from the test rows on, up to the first whose sequence
// number does not convert (`failingRow`, or -1): each number's first row.
struct TRecordIndex {
  std::int64_t testRows = 0;
  std::int64_t failingRow = -1;
  TFirstRowBySequence firstRow;
};

TRecordIndex IndexRecords(const TTable& records, std::int64_t testRows) {
  TRecordIndex index;
  index.testRows = testRows;
  const std::int64_t recordRows = records.Count();
  TPodBuffer<std::int32_t> numbers;
  TPodBuffer<bool> oddText;
  numbers.reserve(static_cast<std::size_t>(recordRows - testRows));
  oddText.reserve(static_cast<std::size_t>(recordRows - testRows));
  for (std::int64_t k = testRows; k < recordRows; ++k) {
    const std::string_view cell = records.SubItem(k, kBsorszSubItem);
    std::int32_t number = 0;
    if (PositiveDigits(cell, number)) {
      numbers.push_back(number);
      oddText.push_back(false);
      continue;
    }
    const std::string_view text = StripLeadingZeros(cell);
    if (!TryStrToInt(text, number)) {
      index.failingRow = k;
      break;
    }
    numbers.push_back(number);
    oddText.push_back(!IsPlainDecimal(text));
  }
  if (recordRows - testRows >= TFirstRowBySequence::kMostRows) throw std::bad_alloc();
  index.firstRow.Build(numbers, oddText);
  return index;
}

// The records' index, made on a second core while the weights are
// normalised (which reads and changes only the weights), for the test-row
// count it was made for; empty where the count does not convert or is out
// of range, so that the transfer meets that error where it always does.
struct TParallelIndex {
  std::int64_t testRows = -1;
  std::future<TRecordIndex> index;
};

TParallelIndex StartIndexInParallel(const TTable& records, const TTable& weights,
                                    TTransferControls& controls) {
  TParallelIndex parallel;
  std::int32_t testRows = 0;
  if (weights.Count() == 0 || !TryStrToInt(controls.TestRowsText(), testRows) || testRows < 0 ||
      testRows >= records.Count()) {
    return parallel;
  }
  parallel.testRows = testRows;
  parallel.index =
      StartInParallel([&records, testRows] { return IndexRecords(records, testRows); });
  return parallel;
}

// Values for a run of rows, kept in chunks of rows so that the chunks of rows
// done with can be let go while the run goes on.
template <typename T>
class TChunkedValues {
 public:
  void resize(std::size_t count) {
    chunks_.resize((count + kChunk - 1) / kChunk);
    for (std::size_t c = 0; c < chunks_.size(); ++c)
      chunks_[c].resize(std::min(kChunk, count - c * kChunk));
  }
  T& operator[](std::size_t i) { return chunks_[i / kChunk][i % kChunk]; }
  const T& operator[](std::size_t i) const { return chunks_[i / kChunk][i % kChunk]; }
  // The chunks wholly before value `end` let go; they are not read again.
  void ReleaseBefore(std::size_t end) {
    for (std::size_t c = 0; c < end / kChunk && c < chunks_.size(); ++c) chunks_[c].release();
  }
  static constexpr std::size_t kChunk = std::size_t{1} << 20;

 private:
  std::vector<TPodBuffer<T>> chunks_;
};

// One transfer run's weight rows: the numbers, their record rows, and what
// each row writes and logs.
class TMatchedRows {
 public:
  TMatchedRows(TTable& records, const TTable& weights, const TRecordIndex& index)
      : records_(records), weights_(weights), index_(index) {}

  // Converts every weight row's number and looks it up, up to the first
  // number that does not convert; returns that row, or the row count.
  std::int64_t LookUp() {
    const std::int64_t rows = weights_.Count();
    wanted_.resize(static_cast<std::size_t>(rows));
    found_.resize(static_cast<std::size_t>(rows));
    std::int64_t converted = rows;
    for (std::int64_t j = 0; j < rows; ++j) {
      if (!TryStrToInt(Trim(weights_.SubItem(j, 0)), wanted_[static_cast<std::size_t>(j)])) {
        converted = j;
        break;
      }
    }
    // The look-ups in a loop of their own, where their memory reads overlap.
    for (std::int64_t j = 0; j < converted; ++j) {
      found_[static_cast<std::size_t>(j)] =
          index_.firstRow.Find(wanted_[static_cast<std::size_t>(j)]);
    }
    return converted;
  }

  // The first of rows [0, converted) whose write or log line would raise:
  // no match while a record number fails, or a weight row without the weight
  // column. `converted` when none does.
  // `weightsRead` tells that every weight row's weight was read just before
  // (by the normalisation): every row has the weight column then.
  std::int64_t FirstFailing(std::int64_t converted, bool weightsRead) const {
    if (weightsRead && index_.failingRow < 0) return converted;
    for (std::int64_t j = 0; j < converted; ++j) {
      const std::uint32_t row = found_[static_cast<std::size_t>(j)];
      if (row == TFirstRowBySequence::kNone
              ? index_.failingRow >= 0
              : !weightsRead && !weights_.HasCell(j, WeightColumn + 1)) {
        return j;
      }
    }
    return converted;
  }

  // Rows [from, to) logged and written, none of them failing, a chunk of
  // rows at a time: the log lines (which read no weight a row writes) and
  // then the writes, after which the chunk's numbers are let go.
  void LogAndWrite(std::int64_t from, std::int64_t to, TLogLines& log) {
    const auto chunk = static_cast<std::int64_t>(TChunkedValues<std::int32_t>::kChunk);
    for (std::int64_t first = from; first < to;) {
      const std::int64_t end = std::min(to, (first / chunk + 1) * chunk);
      Log(first, end, log);
      Write(first, end, to);
      wanted_.ReleaseBefore(static_cast<std::size_t>(end));
      found_.ReleaseBefore(static_cast<std::size_t>(end));
      first = end;
    }
  }

  // Rows [from, to) written, none of them failing; the record row met a few
  // weight rows ahead (before `aheadEnd`) is fetched meanwhile.
  void Write(std::int64_t from, std::int64_t to, std::int64_t aheadEnd) {
    constexpr std::int64_t kAhead = 8;
    for (std::int64_t j = from; j < to; ++j) {
      if (j + kAhead < aheadEnd) {
        const std::uint32_t ahead = found_[static_cast<std::size_t>(j + kAhead)];
        if (ahead != TFirstRowBySequence::kNone)
          records_.WillReplace(RecordRow(ahead), kSulySubItem);
      }
      const std::uint32_t row = found_[static_cast<std::size_t>(j)];
      if (row != TFirstRowBySequence::kNone) WriteRow(j, row);
    }
  }

  // The log lines of rows [from, to), none of them failing.
  void Log(std::int64_t from, std::int64_t to, TLogLines& log) const {
    for (std::int64_t j = from; j < to; ++j) {
      const std::int32_t number = wanted_[static_cast<std::size_t>(j)];
      const std::uint32_t row = found_[static_cast<std::size_t>(j)];
      char line[64];
      char* end = std::to_chars(line, line + sizeof line, number).ptr;
      if (row == TFirstRowBySequence::kNone) {
        log.Add({line, static_cast<std::size_t>(end - line)}, kNoMatchLogSuffix);
        continue;
      }
      *end++ = '-';
      *end++ = '>';
      if (row & TFirstRowBySequence::kOddText) {
        log.Add({line, static_cast<std::size_t>(end - line)},
                StripLeadingZeros(records_.SubItem(RecordRow(row), kBsorszSubItem)));
      } else {
        end = std::to_chars(end, line + sizeof line, number).ptr;  // the same digits
        log.Add({line, static_cast<std::size_t>(end - line)});
      }
    }
  }

  // Raises what failing row j meets: its weight column missing where its
  // weight is read, or the record number that does not convert.
  [[noreturn]] void Raise(std::int64_t j) const {
    const std::uint32_t row = found_[static_cast<std::size_t>(j)];
    if (row != TFirstRowBySequence::kNone) weights_.SubItem(j, WeightColumn);
    RaiseRecordNumber();
  }

  [[noreturn]] void RaiseRecordNumber() const {
    RaiseConvertError(StripLeadingZeros(records_.SubItem(index_.failingRow, kBsorszSubItem)));
  }

 private:
  // Weight row j's weight into its record row.
  void WriteRow(std::int64_t j, std::uint32_t row) {
    records_.SetSubItem(RecordRow(row), kSulySubItem, Trim(weights_.SubItem(j, WeightColumn)));
  }
  std::int64_t RecordRow(std::uint32_t row) const {
    return index_.testRows + (row & ~TFirstRowBySequence::kOddText);
  }

  TTable& records_;
  const TTable& weights_;
  const TRecordIndex& index_;
  TChunkedValues<std::int32_t> wanted_;
  TChunkedValues<std::uint32_t> found_;
};

// Each weight row's search walks the record rows from the test-row count T on
// and stops at the first row whose sequence number equals the weight's, or
// fails at the first row whose sequence number is not an integer. One pass
// over the records finds, for every number, its first row before that failing
// row, so each search is one look-up with the same outcome as the walk. The
// run is then: look up every weight row, find the first row that raises,
// write and log the rows before it, raise. `weightsRead` as for
// FirstFailing; the records' index is taken from `parallel` where it was made
// there for the same test-row count.
void TransferByNumber(TTable& records, const TTable& weights, TTransferControls& controls,
                      bool weightsRead, TParallelIndex parallel) {
  controls.SetTransferLamp(clYellow);
  const std::int64_t weightRows = weights.Count();
  if (weightRows > 0) {
    TTableUpdate update(records);
    WithLog(controls, [&](TLogLines& log) {
      // The test-row count cannot change while the run goes on, so it is
      // converted once, where the first search converts it.
      const std::int64_t testRows = StrToInt(controls.TestRowsText());
      if (testRows < 0 || testRows >= records.Count()) RaiseListIndexError(testRows);
      // The index made parallel is used only when it was made for this count,
      // and is waited for either way before anything writes the records it
      // reads (unused, neither its index nor its error counts).
      const bool parallelFits = parallel.index.valid() && parallel.testRows == testRows;
      if (parallel.index.valid() && !parallelFits) parallel.index.wait();
      TRecordIndex index = parallelFits ? parallel.index.get() : IndexRecords(records, testRows);
      TMatchedRows rows(records, weights, index);
      // At the first step of every search the record's number is converted
      // before the weight's.
      if (index.failingRow == testRows) rows.RaiseRecordNumber();

      const std::int64_t converted = rows.LookUp();
      index.firstRow.Release();  // every row is looked up: its memory is not needed further
      const std::int64_t failing = rows.FirstFailing(converted, weightsRead);
      log.Reserve(static_cast<std::size_t>(failing) * 16);
      if (failing > 0) {
        // The first row goes alone, as it sets the save name. Record row 1 is
        // never written here, so the proposal is the same text after every
        // weight row: set once, where the first row sets it.
        rows.Write(0, 1, failing);
        rows.Log(0, 1, log);
        controls.SetSaveName(SaveNameProposal(records));
        rows.LogAndWrite(1, failing, log);
      }
      // The failing row raises; the rows after it are never reached. Else
      // the weight row whose number does not convert raises its error.
      if (failing < converted) rows.Raise(failing);
      if (converted < weightRows) RaiseConvertError(Trim(weights.SubItem(converted, 0)));
    });
  }
  controls.SetTransferLamp(clGreen);
}

}  // namespace

void MatchedTransfer(TTable& records, const TTable& weights, TTransferControls& controls) {
  TransferByNumber(records, weights, controls, false, {});
}

void PositionalTransfer(TTable& records, const TTable& weights, TTransferControls& controls) {
  controls.SetTransferLamp(clYellow);
  const std::int64_t testRows = StrToInt(controls.TestRowsText());
  const std::int64_t rowsToFill = StrToInt(controls.RecordsLessTestRowsText());
  {
    TTableUpdate update(records);
    std::int64_t w = 0;
    for (std::int64_t k = testRows; k < testRows + rowsToFill; ++k) {
      const std::string_view weight = Trim(weights.SubItem(w, WeightColumn));
      records.SetSubItem(k, kSulySubItem, weight);
      ++w;
    }
  }
  controls.SetSaveName(SaveNameProposal(records));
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
  TParallelIndex index;
  if (controls.TransferMode() == 0) index = StartIndexInParallel(records, weights, controls);
  NormaliseWeights(weights, controls);  // should it raise, the index is waited for first
  // The normalisation has read every row's weight: none is without it.
  if (controls.TransferMode() == 0) {
    TransferByNumber(records, weights, controls, true, std::move(index));
  }
  if (controls.TransferMode() == 1) PositionalTransfer(records, weights, controls);
  controls.EnableSave();
}
