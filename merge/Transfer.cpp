#include "merge/Transfer.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <future>
#include <new>
#include <stdexcept>
#include <vector>

#include "records/KarvonFormat.h"
#include "toolkit/Beside.h"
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

std::string SaveNameProposal(const TTable& records) {
  std::string name(records.SubItem(1, kDatumSubItem));
  name += ".txt";
  return name;
}

// For each sequence number, the first record row (counted from the test
// rows) that carries it. Sequence numbers are mostly a dense range, which an
// array serves with one look-up; anything else goes to an open-addressing map.
class TFirstRowBySequence {
 public:
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
  // A row whose stripped text is not the plain decimal text of its number
  // ("+42", " 42") is marked, so the log shows its text as it stands.
  static constexpr std::uint32_t kOddText = 0x80000000u;

  void Build(const TPodBuffer<std::int32_t>& numbers, const TPodBuffer<bool>& oddText) {
    if (numbers.empty()) return;
    std::int64_t low = numbers[0], high = numbers[0];
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      const std::int32_t n = numbers[i];
      low = std::min<std::int64_t>(low, n);
      high = std::max<std::int64_t>(high, n);
    }
    const std::int64_t range = high - low + 1;
    dense_ = range <= 2 * static_cast<std::int64_t>(numbers.size()) + 1024;
    if (dense_) {
      low_ = low;
      rows_.assign(static_cast<std::size_t>(range), kNone);
    } else {
      std::size_t capacity = 16;
      while (capacity < numbers.size() * 2) capacity *= 2;
      keys_.assign(capacity, 0);
      rows_.assign(capacity, kNone);
      mask_ = capacity - 1;
    }
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      std::uint32_t& slot = Slot(numbers[i]);
      if (slot == kNone) slot = static_cast<std::uint32_t>(i) | (oddText[i] ? kOddText : 0);
    }
  }
  std::uint32_t Find(std::int32_t number) const {
    if (rows_.empty()) return kNone;
    if (dense_) {
      const std::int64_t at = static_cast<std::int64_t>(number) - low_;
      return at < 0 || at >= static_cast<std::int64_t>(rows_.size())
                 ? kNone
                 : rows_[static_cast<std::size_t>(at)];
    }
    return rows_[Probe(number)];
  }

 private:
  // The map's slot of the number: its own, or the empty one it would take.
  std::size_t Probe(std::int32_t number) const {
    std::size_t i = (static_cast<std::uint32_t>(number) * 2654435761u) & mask_;
    while (rows_[i] != kNone && keys_[i] != number) i = (i + 1) & mask_;
    return i;
  }
  std::uint32_t& Slot(std::int32_t number) {
    if (dense_) return rows_[static_cast<std::size_t>(number - low_)];
    const std::size_t i = Probe(number);
    keys_[i] = number;
    return rows_[i];
  }
  bool dense_ = false;
  std::int64_t low_ = 0;
  // In huge pages: each look-up lands anywhere in them.
  TPodBuffer<std::int32_t> keys_;
  TPodBuffer<std::uint32_t> rows_;
  std::size_t mask_ = 0;
};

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

std::int64_t splitFromRows = 65536;

// The record rows from the test rows on, up to the first whose sequence
// number does not convert (`failingRow`, or -1): each number's first row.
struct TRecordIndex {
  std::int64_t testRows = -1;
  std::int64_t failingRow = -1;
  TFirstRowBySequence firstRow;
  std::exception_ptr error;  // made beforehand: raised where it is used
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
  if (recordRows - testRows >= std::int64_t{TFirstRowBySequence::kOddText}) throw std::bad_alloc();
  index.firstRow.Build(numbers, oddText);
  return index;
}

// The weights' numbers of rows [from, to) and the record row each finds, up
// to the first number that does not convert; returns that row, or `to`.
std::int64_t LookUpWeights(const TTable& weights, const TFirstRowBySequence& firstRow,
                           std::int64_t from, std::int64_t to, std::int32_t* wanted,
                           std::uint32_t* found) {
  std::int64_t stop = to;
  for (std::int64_t j = from; j < to; ++j) {
    if (!TryStrToInt(Trim(weights.SubItem(j, 0)), wanted[j])) {
      stop = j;
      break;
    }
  }
  // The look-ups in a loop of their own, where their memory reads overlap.
  for (std::int64_t j = from; j < stop; ++j) found[j] = firstRow.Find(wanted[j]);
  return stop;
}

// One transfer run's weight rows: the numbers, their record rows, and what
// each row writes and logs.
class TMatchedRows {
 public:
  TMatchedRows(TTable& records, const TTable& weights, const TRecordIndex& index)
      : records_(records), weights_(weights), index_(index) {}

  // Converts and looks up every weight row, the second half beside the first
  // when there are many; returns the row whose number does not convert, or
  // the row count.
  std::int64_t LookUp() {
    const std::int64_t rows = weights_.Count();
    wanted_.resize(static_cast<std::size_t>(rows));
    found_.resize(static_cast<std::size_t>(rows));
    std::int32_t* wanted = wanted_.data();
    std::uint32_t* found = found_.data();
    const TFirstRowBySequence& firstRow = index_.firstRow;
    if (rows < splitFromRows) return LookUpWeights(weights_, firstRow, 0, rows, wanted, found);
    const std::int64_t middle = rows / 2;
    auto second =
        Beside([&] { return LookUpWeights(weights_, firstRow, middle, rows, wanted, found); });
    const std::int64_t stop = LookUpWeights(weights_, firstRow, 0, middle, wanted, found);
    if (stop < middle) {
      second.wait();  // what the second half met comes after this row
      return stop;
    }
    return second.get();
  }

  // The first of rows [0, converted) whose write or log line would raise:
  // no match while a record number fails, or a weight row without the weight
  // column. `converted` when none does.
  std::int64_t FirstFailing(std::int64_t converted) const {
    for (std::int64_t j = 0; j < converted; ++j) {
      const std::uint32_t row = found_[static_cast<std::size_t>(j)];
      if (row == TFirstRowBySequence::kNone ? index_.failingRow >= 0
                                            : weights_.SubItemCount(j) <= WeightColumn) {
        return j;
      }
    }
    return converted;
  }

  // Row j written and logged, raising where the plain search would.
  void Row(std::int64_t j, TLogLines& log) {
    const std::uint32_t row = found_[static_cast<std::size_t>(j)];
    if (row != TFirstRowBySequence::kNone) {
      WriteRow(j, row);
    } else if (index_.failingRow >= 0) {
      FailRecord();
    }
    LogRows(j, j + 1, log);
  }

  // Rows [from, to) written, none of them failing; the record row met a few
  // weight rows ahead is fetched meanwhile.
  void WriteRows(std::int64_t from, std::int64_t to) {
    constexpr std::int64_t kAhead = 8;
    for (std::int64_t j = from; j < to; ++j) {
      if (j + kAhead < to) {
        const std::uint32_t ahead = found_[static_cast<std::size_t>(j + kAhead)];
        if (ahead != TFirstRowBySequence::kNone)
          records_.WillReplace(RecordRow(ahead), kSulySubItem);
      }
      const std::uint32_t row = found_[static_cast<std::size_t>(j)];
      if (row != TFirstRowBySequence::kNone) WriteRow(j, row);
    }
  }

  // The log lines of rows [from, to), none of them failing. A row whose
  // record number is logged as its text reads the records: while they are
  // written elsewhere, `besideWrites` stops the lines before such a row.
  // Returns the row the lines end before.
  std::int64_t LogRows(std::int64_t from, std::int64_t to, TLogLines& log,
                       bool besideWrites = false) const {
    for (std::int64_t j = from; j < to; ++j) {
      const std::int32_t number = wanted_[static_cast<std::size_t>(j)];
      const std::uint32_t row = found_[static_cast<std::size_t>(j)];
      if (besideWrites && row != TFirstRowBySequence::kNone &&
          (row & TFirstRowBySequence::kOddText)) {
        return j;
      }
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
    return to;
  }

  [[noreturn]] void FailRecord() const {
    StrToInt(StripLeadingZeros(records_.SubItem(index_.failingRow, kBsorszSubItem)));
    throw std::logic_error("a failing record number converted");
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
  TPodBuffer<std::int32_t> wanted_;
  TPodBuffer<std::uint32_t> found_;
};

// Each weight row's search walks the record rows from the test-row count T on
// and stops at the first row whose sequence number equals the weight's, or
// fails at the first row whose sequence number is not an integer. One pass
// over the records finds, for every number, its first row before that failing
// row, so each search is one look-up with the same outcome as the walk.
// `prepared` is that pass when it was made beforehand, for some test-row
// count.
void RunMatched(TTable& records, const TTable& weights, TTransferControls& controls,
                TRecordIndex* prepared) {
  controls.SetTransferLamp(clYellow);
  const std::int64_t weightRows = weights.Count();
  if (weightRows > 0) {
    TTableUpdate update(records);
    WithLog(controls, [&](TLogLines& log) {
      // The test-row count cannot change while the run goes on, so it is
      // converted once, where the first search converts it.
      const std::int64_t testRows = StrToInt(controls.TestRowsText());
      if (testRows < 0 || testRows >= records.Count()) RaiseListIndexError(testRows);
      TRecordIndex own;
      if (prepared == nullptr || prepared->testRows != testRows) {
        own = IndexRecords(records, testRows);
        prepared = &own;
      }
      if (prepared->error) std::rethrow_exception(prepared->error);
      TMatchedRows rows(records, weights, *prepared);

      // At the first step of every search the record's number is converted
      // before the weight's.
      if (prepared->failingRow == testRows) rows.FailRecord();

      // The weights' numbers and their look-ups first, up to the first number
      // that does not convert; then the rows in order, each written and
      // logged, up to the first that raises. The first row goes alone, as it
      // sets the save name; the rest are written while their log lines are
      // made beside.
      const std::int64_t converted = rows.LookUp();
      const std::int64_t failing = rows.FirstFailing(converted);
      log.Reserve(static_cast<std::size_t>(converted) * 16);
      if (failing > 0) {
        rows.Row(0, log);
        // Record row 1 is never written here, so the proposal is the same
        // text after every weight row: set once, where the first row sets it.
        controls.SetSaveName(SaveNameProposal(records));
        if (failing - 1 < splitFromRows) {
          rows.WriteRows(1, failing);
          rows.LogRows(1, failing, log);
        } else {
          // The writes take about as long as a third of the log lines: this
          // thread writes, then makes the last quarter of the lines.
          const std::int64_t middle = 1 + (failing - 1) / 4 * 3;
          auto logged = Beside([&] { return rows.LogRows(1, middle, log, true); });
          TLogLines last;
          try {
            rows.WriteRows(1, failing);
            last.Reserve(static_cast<std::size_t>(failing - middle) * 16);
            rows.LogRows(middle, failing, last);
          } catch (...) {
            logged.wait();
            throw;
          }
          rows.LogRows(logged.get(), middle, log);
          log.Append(last);
        }
      }
      // The failing row raises; the rows after it are never reached.
      for (std::int64_t j = failing; j < converted; ++j) rows.Row(j, log);
      // The weight row whose number does not convert raises its error here.
      if (converted < weightRows) StrToInt(Trim(weights.SubItem(converted, 0)));
    });
  }
  controls.SetTransferLamp(clGreen);
}

}  // namespace

void SetTransferSplitFromRowsForTesting(std::int64_t rows) {
  splitFromRows = rows > 0 ? rows : 65536;
}

void MatchedTransfer(TTable& records, const TTable& weights, TTransferControls& controls) {
  RunMatched(records, weights, controls, nullptr);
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
  // The records' pass of the matched transfer reads only the records, so
  // for large tables it is made beside the normalisation, which changes only
  // the weights.
  std::future<TRecordIndex> index;
  std::int32_t testRows = 0;
  if (controls.TransferMode() == 0 && weights.Count() > 0 && records.Count() >= splitFromRows &&
      &records != &weights && TryStrToInt(controls.TestRowsText(), testRows) && testRows >= 0 &&
      testRows < records.Count()) {
    index = Beside([&] {
      try {
        return IndexRecords(records, testRows);
      } catch (...) {
        TRecordIndex failed;
        failed.testRows = testRows;
        failed.error = std::current_exception();
        return failed;
      }
    });
  }
  try {
    NormaliseWeights(weights, controls);
  } catch (...) {
    if (index.valid()) index.wait();
    throw;
  }
  // Without the pass made beforehand its test-row count is -1, matching none.
  TRecordIndex prepared;
  if (index.valid()) prepared = index.get();
  if (controls.TransferMode() == 0) RunMatched(records, weights, controls, &prepared);
  if (controls.TransferMode() == 1) PositionalTransfer(records, weights, controls);
  controls.EnableSave();
}
