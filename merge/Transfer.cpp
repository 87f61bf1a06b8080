#include "merge/Transfer.h"

#include <algorithm>
#include <charconv>
#include <new>
#include <vector>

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

bool NormaliseWeight(std::string_view trimmed, std::string& out) {
  switch (trimmed.size()) {
    case 4:
      out = "0";
      out += trimmed;
      return true;
    case 3:
      out = trimmed;
      out += ",0";
      return true;
    case 2:
      out = "0";
      out += trimmed;
      out += ",0";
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
  std::string normalised;
  for (std::int64_t row = 0; row < count; ++row) {
    controls.SetNormalisationLamp(clYellow);
    const std::string_view trimmed = Trim(weights.SubItem(row, WeightColumn));
    if (NormaliseWeight(trimmed, normalised)) weights.SetSubItem(row, WeightColumn, normalised);
  }
  controls.SetNormalisationLamp(clGreen);
}

// Each weight row's search walks the record rows from the test-row count T on
// and stops at the first row whose sequence number equals the weight's, or
// fails at the first row whose sequence number is not an integer. One pass
// over the records finds, for every number, its first row before that failing
// row, so each search is one look-up with the same outcome as the walk.
void MatchedTransfer(TTable& records, const TTable& weights, TTransferControls& controls) {
  controls.SetTransferLamp(clYellow);
  const std::int64_t weightRows = weights.Count();
  if (weightRows > 0) {
    TTableUpdate update(records);
    WithLog(controls, [&](TLogLines& log) {
      // The test-row count cannot change while the run goes on, so it is
      // converted once, where the first search converts it.
      const std::int64_t testRows = StrToInt(controls.TestRowsText());
      const std::int64_t recordRows = records.Count();
      if (testRows < 0 || testRows >= recordRows) RaiseListIndexError(testRows);

      // Record rows from T on, up to the first whose number does not convert.
      TPodBuffer<std::int32_t> numbers;
      TPodBuffer<bool> oddText;
      numbers.reserve(static_cast<std::size_t>(recordRows - testRows));
      oddText.reserve(static_cast<std::size_t>(recordRows - testRows));
      std::int64_t failingRow = -1;
      for (std::int64_t k = testRows; k < recordRows; ++k) {
        const std::string_view text = StripLeadingZeros(records.SubItem(k, kBsorszSubItem));
        std::int32_t number = 0;
        if (!TryStrToInt(text, number)) {
          failingRow = k;
          break;
        }
        numbers.push_back(number);
        oddText.push_back(!IsPlainDecimal(text));
      }
      if (recordRows - testRows >= std::int64_t{TFirstRowBySequence::kOddText})
        throw std::bad_alloc();
      TFirstRowBySequence firstRow;
      firstRow.Build(numbers, oddText);
      const auto failRecord = [&] {
        StrToInt(StripLeadingZeros(records.SubItem(failingRow, kBsorszSubItem)));
      };

      // At the first step of every search the record's number is converted
      // before the weight's.
      if (failingRow == testRows) failRecord();

      // The weights' numbers, up to the first that does not convert; then
      // all their look-ups in one tight loop, where the memory accesses can
      // overlap; then the rows in order, each written and logged.
      TPodBuffer<std::int32_t> wanted;
      wanted.reserve(static_cast<std::size_t>(weightRows));
      std::int64_t convertedRows = weightRows;
      for (std::int64_t j = 0; j < weightRows; ++j) {
        std::int32_t number = 0;
        if (!TryStrToInt(Trim(weights.SubItem(j, 0)), number)) {
          convertedRows = j;
          break;
        }
        wanted.push_back(number);
      }
      TPodBuffer<std::uint32_t> found;
      found.resize(wanted.size());
      for (std::size_t j = 0; j < wanted.size(); ++j) found[j] = firstRow.Find(wanted[j]);

      log.Reserve(static_cast<std::size_t>(convertedRows) * 16);
      for (std::int64_t j = 0; j < convertedRows; ++j) {
        const std::int32_t number = wanted[static_cast<std::size_t>(j)];
        const std::uint32_t row = found[static_cast<std::size_t>(j)];
        // The record rows are met in the weights' order, anywhere in the
        // table: the one a few steps ahead is fetched meanwhile.
        constexpr std::int64_t kAhead = 8;
        if (j + kAhead < convertedRows) {
          const std::uint32_t ahead = found[static_cast<std::size_t>(j + kAhead)];
          if (ahead != TFirstRowBySequence::kNone)
            records.WillReplace(testRows + (ahead & ~TFirstRowBySequence::kOddText), kSulySubItem);
        }
        // The line is written once the row's outcome is known: an error
        // leaves no part of it.
        char line[64];
        char* end = line;
        end = std::to_chars(end, line + sizeof line, number).ptr;
        if (row != TFirstRowBySequence::kNone) {
          const std::int64_t k = testRows + (row & ~TFirstRowBySequence::kOddText);
          records.SetSubItem(k, kSulySubItem, Trim(weights.SubItem(j, WeightColumn)));
          *end++ = '-';
          *end++ = '>';
          if (row & TFirstRowBySequence::kOddText) {
            log.Add({line, static_cast<std::size_t>(end - line)},
                    StripLeadingZeros(records.SubItem(k, kBsorszSubItem)));
          } else {
            end = std::to_chars(end, line + sizeof line, number).ptr;  // the same digits
            log.Add({line, static_cast<std::size_t>(end - line)});
          }
        } else {
          if (failingRow >= 0) failRecord();
          log.Add({line, static_cast<std::size_t>(end - line)}, kNoMatchLogSuffix);
        }
        // Record row 1 is never written here, so the proposal is the same
        // text after every weight row: set once, where the first row sets it.
        if (j == 0) controls.SetSaveName(SaveNameProposal(records));
      }
      // The weight row whose number does not convert raises its error here.
      if (convertedRows < weightRows) StrToInt(Trim(weights.SubItem(convertedRows, 0)));
    });
  }
  controls.SetTransferLamp(clGreen);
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
  NormaliseWeights(weights, controls);
  if (controls.TransferMode() == 0) MatchedTransfer(records, weights, controls);
  if (controls.TransferMode() == 1) PositionalTransfer(records, weights, controls);
  controls.EnableSave();
}
