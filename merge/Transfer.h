#pragma once
// The weight normalisation and the two transfers of the weights into the
// records: matched by sequence number, or row after row.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "toolkit/Colors.h"
#include "toolkit/PodBuffer.h"

class TTable;

// The sub-item index (1, 2 or 3) of the weight in the weight table; 0 until a
// transfer sets it from the weight-column choice.
extern std::int32_t WeightColumn;

extern const char* const kNoWeightColumnMessage;
extern const char* const kNoMatchLogSuffix;

// The text from its first character that is not "0"; empty for "" or zeros.
std::string_view StripLeadingZeros(std::string_view text);

// The five-byte form of a trimmed weight by its byte length, into `out`:
// 4 -> "0" + text, 3 -> text + ",0", 2 -> "0" + text + ",0". False (and `out`
// untouched) for any other length: the cell keeps its text.
constexpr std::size_t kNormalisedWeightSize = 5;
bool NormaliseWeight(std::string_view trimmed, char* out);

// The transfer log: lines each ended by '\n', handed to the memo in one go.
class TLogLines {
 public:
  // Adds the line `first` + `second`.
  void Add(std::string_view first, std::string_view second = {}) {
    char* at = bytes_.grow_by(first.size() + second.size() + 1);
    if (!first.empty()) std::memcpy(at, first.data(), first.size());
    at += first.size();
    if (!second.empty()) std::memcpy(at, second.data(), second.size());
    at[second.size()] = '\n';
    ++count_;
  }
  void Append(const TLogLines& lines) {
    bytes_.append(lines.bytes_.data(), lines.bytes_.size());
    count_ += lines.count_;
  }
  void Reserve(std::size_t bytes) { bytes_.reserve(bytes_.size() + bytes); }
  std::string_view Text() const { return {bytes_.data(), bytes_.size()}; }
  TPodBuffer<char> TakeBytes() {
    count_ = 0;
    return std::move(bytes_);
  }
  std::int64_t Count() const { return count_; }

 private:
  TPodBuffer<char> bytes_;
  std::int64_t count_ = 0;
};

// What a transfer reads and writes on the window.
class TTransferControls {
 public:
  virtual ~TTransferControls() = default;
  virtual void ClearLog() = 0;           // Memo1
  virtual int WeightColumnChoice() = 0;  // RadioGroup2 item index, -1 for none
  virtual void ShowMessage(const std::string& text) = 0;
  virtual void SetNormalisationLamp(TColor color) = 0;  // bgraLedEx1
  virtual void SetTransferLamp(TColor color) = 0;       // bgraLedEx2
  virtual int TransferMode() = 0;                       // RadioGroup1 item index
  virtual std::string TestRowsText() = 0;               // LabeledEdit3
  virtual std::string RecordsLessTestRowsText() = 0;    // Edit1
  // The lines are handed over: the memo may keep their bytes as they are.
  virtual void AppendLogLines(TLogLines&& lines) = 0;     // Memo1
  virtual void SetSaveName(const std::string& name) = 0;  // LabeledEdit4
  virtual void EnableSave() = 0;                          // Button4
};

// The whole run of "< Áttölt <". An error ends it where it arises; nothing
// is rolled back, and the log lines written before it reach the memo.
void RunTransfer(TTable& records, TTable& weights, TTransferControls& controls);

// The parts of the run, for tests and the batch command.
void NormaliseWeights(TTable& weights, TTransferControls& controls);

// The matched transfer. Weight row j's search starts at record row T (the
// test-row count, converted for every weight row) and ends at the first of
// these two, whichever comes first:
// - the first record row whose sequence number, its leading zeros stripped,
//   equals weight row j's trimmed number as integers: that row's weight cell
//   gets row j's trimmed weight, and the log line reads "w->R";
// - the first record row whose stripped sequence number does not convert:
//   the run ends there with that conversion error.
// A search that reaches neither logs "w->nincs min. adat" and writes
// nothing. A T outside the record rows raises the list-index error at the
// first search, and a matching weight row without the weight column where
// its weight is read. In every step the record's number is converted before the
// weight's, so a weight number that does not convert fails only once a
// search has a record row to compare. Record rows behind a match are never
// read by that search; a later weight row with the same number writes the
// same record row again. The outcome is that of the plain search, row by
// row, found for every weight row at once (see Transfer.cpp).
void MatchedTransfer(TTable& records, const TTable& weights, TTransferControls& controls);
// The positional transfer: weight row w's trimmed weight into record row
// T + w, for w from 0 to E - 1 (E the row count the last check left in
// Edit1); no log lines.
void PositionalTransfer(TTable& records, const TTable& weights, TTransferControls& controls);
