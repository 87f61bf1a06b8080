#pragma once
// Integer conversions and trimming, on texts that are byte strings.

#include <cstdint>
#include <string>
#include <string_view>

// Decimal text: a minus sign when negative, no leading zeros or blanks.
std::string IntToStr(std::int64_t value);

// Leading blanks (space or tab) and one sign are allowed, then decimal digits
// only, up to the end. Anything else fails with `"text" is an invalid integer`.
std::int32_t StrToInt(std::string_view text);
bool TryStrToInt(std::string_view text, std::int32_t& value);

// Trimming removes the bytes 0 to kHighestTrimmedByte at both ends; bytes of
// 128 and above stay.
inline constexpr unsigned char kHighestTrimmedByte = 32;
inline bool IsTrimmedByte(char c) { return static_cast<unsigned char>(c) <= kHighestTrimmedByte; }
inline std::string_view Trim(std::string_view text) {
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && IsTrimmedByte(text[first])) ++first;
  while (last > first && IsTrimmedByte(text[last - 1])) --last;
  return text.substr(first, last - first);
}
