#pragma once
// A text cut from a fixed column of a line: the one rule for it, used by
// the tables that keep their lines and by every caller that cuts a line
// itself.

#include <cstddef>
#include <string_view>

#include "toolkit/Convert.h"

// `length` bytes from byte `start` (counted from 0), or fewer where the line
// ends; trimmed if so marked.
struct TColumnCut {
  std::size_t start;
  std::size_t length;
  bool trimmed;
};

inline std::string_view CutColumn(std::string_view line, const TColumnCut& cut) {
  if (cut.start >= line.size()) return {};
  const std::string_view text = line.substr(cut.start, cut.length);
  return cut.trimmed ? Trim(text) : text;
}
