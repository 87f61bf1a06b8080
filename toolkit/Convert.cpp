/*
 * Converts between integers and decimal text; StrToInt runs TryStrToInt and raises EConvertError
 * with the text where it fails.
 */
#include "toolkit/Convert.h"

#include "toolkit/Errors.h"

std::string IntToStr(std::int64_t value) { return std::to_string(value); }

bool TryStrToInt(std::string_view text, std::int32_t& value) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Empty text, blanks only, or a lone sign fail here, since at least one digit is needed.
  if (i == text.size()) return false;
  // The magnitude is kept in 64 bits and checked after every digit, so a long
  // run of digits cannot overflow.
  const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
  std::int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return false;
    magnitude = magnitude * 10 + (c - '0');
    // Trailing blanks fail at the digit check above, as any byte that is not 0 to 9 does.
    if (magnitude > limit) return false;
  }
  // For "-2147483648" the magnitude 2147483648 equals the negative limit, and its negation fits in
  // 32 bits.
  value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
  return true;
}

std::int32_t StrToInt(std::string_view text) {
  std::int32_t value = 0;
  if (!TryStrToInt(text, value)) RaiseConvertError(text);
  return value;
}
