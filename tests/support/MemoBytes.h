#pragma once
// The memo's bytes, lines joined by '\n', exactly as the save writes them.

#include <string>
#include <string_view>

#include "widgets/Memo.h"

inline std::string Bytes(const TMemo& memo) {
  std::string bytes;
  memo.ForEachLine([&](std::string_view line) {
    bytes += line;
    bytes += '\n';
  });
  return bytes;
}
