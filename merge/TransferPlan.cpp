#include "merge/TransferPlan.h"

#include <algorithm>
#include <charconv>
#include <future>
#include <memory>
#include <new>
#include <vector>

#include "merge/Transfer.h"
#include "platform/Bits.h"
#include "toolkit/Convert.h"
#include "toolkit/Errors.h"
#include "toolkit/FileWriter.h"
#include "toolkit/InParallel.h"
#include "toolkit/Table.h"

std::string_view WeightAsWritten(std::string_view cell, char* normalised) {
  const std::string_view trimmed = Trim(cell);
  return NormaliseWeight(trimmed, normalised) ? std::string_view(normalised, kNormalisedWeightSize)
                                              : trimmed;
}

namespace {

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

constexpr std::uint32_t kNone = TFirstRowBySequence::kNone;
// A record row whose stripped sequence text is not the plain decimal text of
// its number ("+42", " 42") is marked, so the log shows its text as it stands.
constexpr std::uint32_t kOddText = 0x80000000u;

}  // namespace

TMatchPlan::TMatchPlan(const TTable& weights, std::int64_t testRows)
    : weights_(weights), testRows_(testRows) {
  const std::int64_t rows = weights.Count();
  if (rows >= TFirstRowBySequence::kMostRows) throw std::bad_alloc();
  TPodBuffer<std::int32_t> numbers;
  numbers.assign(static_cast<std::size_t>(rows), 0);
  // Each part converts its rows, up to the first whose number fails (-1
  // for none); the first part's failure is the run's.
  const std::vector<std::int64_t> failing =
      InParts(rows, [&](std::int64_t first, std::int64_t end) {
        for (std::int64_t j = first; j < end; ++j) {
          if (!TryStrToInt(Trim(weights.SubItem(j, 0)), numbers[static_cast<std::size_t>(j)]))
            return j;
        }
        return std::int64_t{-1};
      });
  converted_ = rows;
  for (const std::int64_t j : failing) {
    if (j >= 0) {
      converted_ = j;
      break;
    }
  }
  numbers.resize(static_cast<std::size_t>(converted_));
  lastRow_.Build(numbers, true);
  recordRow_.assign(lastRow_.Places(), kNone);
}

std::int64_t TMatchPlan::Feed(std::string_view sequenceText) {
  if (failingRow_ >= 0) return -1;
  const std::int64_t n = fed_++;
  std::int32_t number = 0;
  std::uint32_t mark = 0;
  const std::string_view text = StripLeadingZeros(sequenceText);
  if (!TryStrToInt(text, number)) {
    failingRow_ = testRows_ + n;
    failingText_ = text;
    return -1;
  }
  if (!IsPlainDecimal(text)) mark = kOddText;
  const std::uint32_t found = lastRow_.Find(number);
  if (found == kNone) return -1;
  const std::int64_t last = found;
  // Kept by the number's place: records that come in the numbers' order
  // write one place after another.
  const std::size_t place = lastRow_.Place(number);
  if (recordRow_[place] != kNone) return -1;  // an earlier record row carries it
  if (n >= static_cast<std::int64_t>(kOddText)) throw std::bad_alloc();
  recordRow_[place] = static_cast<std::uint32_t>(n) | mark;
  if (mark != 0) oddText_[last] = std::string(StripLeadingZeros(sequenceText));
  return last;
}

void TMatchPlan::WillFeed(std::string_view sequenceText) const {
  std::int32_t number = 0;
  if (!PositiveDigits(sequenceText, number)) return;  // the rare texts go unhinted
  const std::size_t place = lastRow_.WillFind(number);
  if (place < recordRow_.size()) platform::PrefetchForWrite(recordRow_.data() + place);
}

TMatchPlan::TRow TMatchPlan::Row(std::int64_t j) const {
  std::int32_t number = 0;
  TryStrToInt(Trim(weights_.SubItem(j, 0)), number);
  return RowOfNumber(number);
}

TMatchPlan::TRow TMatchPlan::RowOfNumber(std::int32_t number) const {
  TRow out;
  out.number = number;
  out.place = lastRow_.Place(out.number);
  const std::uint32_t row = recordRow_[out.place];
  if (row != kNone) out.recordRow = testRows_ + (row & ~kOddText);
  return out;
}

std::int64_t TMatchPlan::Handled(bool weightsRead) const {
  // At the first step of every search the record's number is converted
  // before the weight's.
  if (weights_.Count() == 0 || failingRow_ == testRows_) return 0;
  if (weightsRead && failingRow_ < 0) return converted_;
  for (std::int64_t j = 0; j < converted_; ++j) {
    const std::int64_t row = Row(j).recordRow;
    if (row < 0 ? failingRow_ >= 0 : !weightsRead && !weights_.HasCell(j, WeightColumn + 1)) {
      return j;
    }
  }
  return converted_;
}

template <typename Lines>
void TMatchPlan::LogRow(const TRow& row, Lines& log) const {
  char line[64];
  char* end = std::to_chars(line, line + sizeof line, row.number).ptr;
  if (row.recordRow < 0) {
    log.Add({line, static_cast<std::size_t>(end - line)}, kNoMatchLogSuffix);
    return;
  }
  *end++ = '-';
  *end++ = '>';
  if (recordRow_[row.place] & kOddText) {
    log.Add({line, static_cast<std::size_t>(end - line)}, oddText_.at(lastRow_.Find(row.number)));
  } else {
    end = std::to_chars(end, line + sizeof line, row.number).ptr;  // the same digits
    log.Add({line, static_cast<std::size_t>(end - line)});
  }
}

template void TMatchPlan::LogRow(const TRow& row, TLogLines& log) const;
template void TMatchPlan::LogRow(const TRow& row, TLineSink& log) const;

void TMatchPlan::Log(std::int64_t from, std::int64_t to, TLineSink& log) const {
  // The rows' numbers first, in the weights' order; then each row's place
  // is fetched a few rows ahead, as the rows land anywhere in the plan.
  constexpr std::int64_t kPart = 4096, kAhead = 16;
  std::int32_t numbers[kPart];
  for (std::int64_t first = from; first < to; first += kPart) {
    const std::int64_t count = std::min(kPart, to - first);
    for (std::int64_t i = 0; i < count; ++i)
      TryStrToInt(Trim(weights_.SubItem(first + i, 0)), numbers[i]);
    for (std::int64_t i = 0; i < std::min(count, kAhead); ++i) WillLog(numbers[i]);
    for (std::int64_t i = 0; i < count; ++i) {
      if (i + kAhead < count) WillLog(numbers[i + kAhead]);
      LogRow(RowOfNumber(numbers[i]), log);
    }
  }
}

void TMatchPlan::WillLog(std::int32_t number) const {
  const std::size_t place = lastRow_.WillFind(number);
  if (place < recordRow_.size()) platform::PrefetchForRead(recordRow_.data() + place);
}

void TMatchPlan::WriteLog(std::int64_t from, std::int64_t to, TLineSink& lines) const {
  // Chunks of rows made on a few cores, a few chunks ahead, and handed to
  // `lines` in their order: each row's look-ups land anywhere in the plan.
  constexpr std::int64_t kChunk = 65536;
  constexpr std::size_t kAhead = 4;
  std::vector<std::future<std::unique_ptr<TStringList>>> made;
  std::int64_t next = from;
  std::size_t oldest = 0;
  const auto start = [&] {
    const std::int64_t first = next;
    const std::int64_t end = std::min(to, first + kChunk);
    next = end;
    made.push_back(StartInParallel([this, first, end] {
      auto chunk = std::make_unique<TStringList>();
      Log(first, end, *chunk);
      return chunk;
    }));
  };
  while (next < to && made.size() < kAhead) start();
  while (oldest < made.size()) {
    // The oldest chunk's lines go out as they are, its memory with them.
    const std::unique_ptr<TStringList> chunk = made[oldest++].get();
    lines.AddLines(chunk->Held());
    if (next < to) start();
  }
}

void TMatchPlan::RaiseRecordNumber() const { RaiseConvertError(failingText_); }

void TMatchPlan::RaiseAfterHandled(bool weightsRead) const {
  if (weights_.Count() == 0) return;
  const std::int64_t handled = Handled(weightsRead);
  if (failingRow_ == testRows_) RaiseRecordNumber();
  if (handled < converted_) {
    // Its weight column missing where its weight is read, or the record
    // number that does not convert.
    if (Row(handled).recordRow >= 0) weights_.SubItem(handled, WeightColumn);
    RaiseRecordNumber();
  }
  if (converted_ < weights_.Count()) RaiseConvertError(Trim(weights_.SubItem(converted_, 0)));
}

TPositionalPlan::TPositionalPlan(std::int64_t testRows, std::int64_t rowsToFill,
                                 std::int64_t weightRows, std::int64_t recordRows)
    : testRows_(testRows), rowsToFill_(rowsToFill), weightRows_(weightRows) {
  // Step w reads weight row w, then writes record row T + w.
  if (rowsToFill <= 0) return;
  if (testRows < 0) return;  // the first step's record row does not exist
  steps_ = std::min({rowsToFill, weightRows, std::max<std::int64_t>(0, recordRows - testRows)});
}

void TPositionalPlan::RaiseAfterSteps() const {
  if (steps_ >= rowsToFill_) return;
  if (steps_ >= weightRows_) RaiseListIndexError(steps_);
  RaiseListIndexError(testRows_ + steps_);
}

std::string SaveNameProposal(std::int64_t recordRows, std::string_view secondDatum) {
  if (recordRows < 2) RaiseListIndexError(1);
  std::string name(secondDatum);
  name += ".txt";
  return name;
}
