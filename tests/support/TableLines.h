#pragma once
// Rows laid out line by line, for the tests that need lines no reader cuts
// (one skipped, lines that overlap, lines past a gibibyte, a line holding
// line ends) or rows appended one at a time outside an update bracket.
// Tables that hold a file's lines are filled by TTable::AppendText.

#include <cstdint>
#include <string_view>
#include <utility>

#include "toolkit/PodBuffer.h"
#include "toolkit/Table.h"

class TTableLines {
 public:
  // Takes `bytes` over as the table's next block, cut by `cut`; the lines
  // appended after it are views of it.
  static void AdoptBlock(TTable& table, TPodBuffer<char>&& bytes, const TRowCut& cut) {
    table.AdoptBlock(std::move(bytes), cut);
  }
  // Appends a row of `line`, a view of the block adopted last.
  static std::int64_t AppendLine(TTable& table, std::string_view line) {
    return table.AppendLine(line);
  }
};
