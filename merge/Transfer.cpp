#include "merge/Transfer.h"

#include <vector>

#include "records/KarvonFormat.h"
#include "toolkit/Convert.h"
#include "toolkit/Errors.h"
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

// A small open-addressing map from sequence number to the first record row
// that carries it.
class TFirstRowBySequence {
 public:
  explicit TFirstRowBySequence(std::size_t expected) {
    std::size_t capacity = 16;
    while (capacity < expected * 2) capacity *= 2;
    slots_.assign(capacity, Slot{0, -1});
    mask_ = capacity - 1;
  }
  void InsertIfAbsent(std::int32_t key, std::int64_t row) {
    Slot& slot = Find(key);
    if (slot.row < 0) slot = Slot{key, row};
  }
  std::int64_t Lookup(std::int32_t key) const { return const_cast<TFirstRowBySequence*>(this)->Find(key).row; }

 private:
  struct Slot {
    std::int32_t key;
    std::int64_t row;  // -1: empty
  };
  Slot& Find(std::int32_t key) {
    std::size_t i = (static_cast<std::uint32_t>(key) * 2654435761u) & mask_;
    while (slots_[i].row >= 0 && slots_[i].key != key) i = (i + 1) & mask_;
    return slots_[i];
  }
  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
};

// Hands the log lines collected so far to the memo, also when an error ends
// the run.
template <typename Body>
void WithLog(TTransferControls& controls, Body body) {
  TLogLines log;
  try {
    body(log);
  } catch (...) {
    if (log.count > 0) controls.AppendLogLines(log);
    throw;
  }
  if (log.count > 0) controls.AppendLogLines(log);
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

      TFirstRowBySequence firstRow(static_cast<std::size_t>(recordRows - testRows));
      std::int64_t failingRow = -1;  // first row whose sequence number does not convert
      for (std::int64_t k = testRows; k < recordRows; ++k) {
        std::int32_t number = 0;
        if (!TryStrToInt(StripLeadingZeros(records.SubItem(k, kBsorszSubItem)), number)) {
          failingRow = k;
          break;
        }
        firstRow.InsertIfAbsent(number, k);
      }
      const auto failRecord = [&] {
        StrToInt(StripLeadingZeros(records.SubItem(failingRow, kBsorszSubItem)));
      };

      std::string line;
      bool saveNameSet = false;
      for (std::int64_t j = 0; j < weightRows; ++j) {
        // At the first step the record's number is converted before the weight's.
        if (failingRow == testRows) failRecord();
        const std::int32_t number = StrToInt(Trim(weights.SubItem(j, 0)));
        const std::int64_t k = firstRow.Lookup(number);
        line = IntToStr(number);
        if (k >= 0) {
          records.SetSubItem(k, kSulySubItem, Trim(weights.SubItem(j, WeightColumn)));
          line += "->";
          line += StripLeadingZeros(records.SubItem(k, kBsorszSubItem));
        } else {
          if (failingRow >= 0) failRecord();
          line += kNoMatchLogSuffix;
        }
        log.Add(line);
        // Record row 1 is never written here, so the proposal is the same
        // text after every weight row: set once, where the first row sets it.
        if (!saveNameSet) {
          controls.SetSaveName(SaveNameProposal(records));
          saveNameSet = true;
        }
      }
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
