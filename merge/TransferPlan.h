#pragma once
// The transfers' rule, written once as a plan: from the weight rows and the
// records' sequence texts in order, what each record row receives, what the
// log says and which error the run meets first. The window applies a plan to
// its record table; the batch applies it to the records as they stream past,
// each before the next is read.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "merge/SequenceIndex.h"
#include "toolkit/PodBuffer.h"

class TLineSink;
class TLogLines;
class TTable;

// A weight row's weight as the record receives it: the trimmed cell, in its
// normalised form where the normalisation would rewrite the cell (which
// leaves a cell of another length as it is). The same text as the trimmed
// cell after the normalisation.
std::string_view WeightAsWritten(std::string_view cell, char* normalised);

// The matched transfer. Weight row j's search starts at record row T and ends
// at the first record row whose sequence number equals row j's as integers
// (row j's weight goes there, the log reads "w->R") or at the first record
// row whose number does not convert (the run ends there with that error);
// one that meets neither logs "w->nincs min. adat". The plan finds every
// search's end in one pass over the record rows: for each weight number the
// last weight row that carries it, and for each the first record row.
class TMatchPlan {
 public:
  // `weights`' numbers, up to the first row whose number does not convert;
  // `testRows` is T, in range.
  TMatchPlan(const TTable& weights, std::int64_t testRows);

  // Record row T + n's sequence number, for n = 0, 1, ... in order: the
  // weight row whose weight that row holds at the end of a run without an
  // error, or -1. After a number that does not convert nothing is read
  // (Stopped()); it returns -1.
  std::int64_t Feed(std::string_view sequenceText);
  // A hint that a record row with `sequenceText` is fed soon: where its
  // number is looked up and kept is fetched meanwhile (records that come
  // shuffled land anywhere in the plan).
  void WillFeed(std::string_view sequenceText) const;
  bool Stopped() const { return failingRow_ >= 0; }

  // After the records are fed: the number of weight rows the run handles
  // (writes and logs) before it raises, or the weight-row count when it
  // raises nothing. `weightsRead`: every weight row's weight column was read
  // before (by the normalisation), so none is without it.
  std::int64_t Handled(bool weightsRead) const;
  // What weight row j (below the first whose number does not convert)
  // does: its number, and the record row (counted from 0) it writes, or -1.
  struct TRow {
    std::int32_t number = 0;
    std::int64_t recordRow = -1;
    std::size_t place = 0;  // where the number is kept in the plan
  };
  TRow Row(std::int64_t j) const;
  // The same for row j whose number is known.
  TRow RowOfNumber(std::int32_t number) const;
  // Weight row j's log line, for j below Handled(), added to `log` (a
  // TLogLines or a TLineSink).
  template <typename Lines>
  void LogRow(const TRow& row, Lines& log) const;
  // The log lines of weight rows [from, to), all below Handled().
  void Log(std::int64_t from, std::int64_t to, TLineSink& log) const;
  // The same written to `lines` (each followed by CR LF), made on a few
  // cores in chunks.
  void WriteLog(std::int64_t from, std::int64_t to, TLineSink& lines) const;
  // Raises the error that ends the run after Handled() rows; returns when
  // there is none.
  void RaiseAfterHandled(bool weightsRead) const;

 private:
  [[noreturn]] void RaiseRecordNumber() const;
  void WillLog(std::int32_t number) const;

  const TTable& weights_;
  std::int64_t testRows_;
  std::int64_t converted_ = 0;  // the weight rows before the first number that fails
  // Each number's last weight row.
  TFirstRowBySequence lastRow_;
  // By a number's place, its first record row less T (with the mark of an
  // odd text), kNone while no record row carries it.
  TPodBuffer<std::uint32_t> recordRow_;
  // The texts of the odd record numbers a weight row found, by that row.
  std::unordered_map<std::int64_t, std::string> oddText_;
  std::int64_t fed_ = 0;
  std::int64_t failingRow_ = -1;
  std::string failingText_;
};

// The positional transfer: weight row w's weight into record row T + w, for
// w from 0 to E - 1, reading the weight first; the first step whose weight
// row or record row does not exist ends the run with the list-index error.
class TPositionalPlan {
 public:
  TPositionalPlan(std::int64_t testRows, std::int64_t rowsToFill, std::int64_t weightRows,
                  std::int64_t recordRows);
  // The steps made before the run raises (or all of them).
  std::int64_t Steps() const { return steps_; }
  // The weight row record row k receives, or -1.
  std::int64_t WeightRowOf(std::int64_t k) const {
    const std::int64_t w = k - testRows_;
    return w >= 0 && w < steps_ ? w : -1;
  }
  // Raises the error that ends the steps; returns when there is none.
  void RaiseAfterSteps() const;

 private:
  std::int64_t testRows_, rowsToFill_, weightRows_, steps_ = 0;
};

// The proposed save name: record row 1's "datum" and ".txt"; the list-index
// error for row 1 when the records have fewer rows.
std::string SaveNameProposal(std::int64_t recordRows, std::string_view secondDatum);
