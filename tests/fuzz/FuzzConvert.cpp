// The integer conversion accepts exactly: blanks (space, tab), one optional
// sign, one or more decimal digits, nothing after, a value in 32 bits.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "toolkit/Convert.h"
#include "toolkit/Errors.h"

namespace {
bool Plain(const std::string& text, std::int64_t& value) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  int sign = 1;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) sign = text[i++] == '-' ? -1 : 1;
  if (i == text.size()) return false;
  // Digits only; the value in 128 bits of headroom via leading-zero skipping.
  while (i + 1 < text.size() && text[i] == '0') ++i;
  const std::string digits = text.substr(i);
  if (digits.find_first_not_of("0123456789") != std::string::npos) return false;
  if (digits.size() > 10) return false;
  value = sign * std::stoll(digits);
  return value >= INT32_MIN && value <= INT32_MAX;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::int64_t expected = 0;
  const bool accepted = Plain(text, expected);
  try {
    const std::int32_t value = StrToInt(text);
    if (!accepted || value != expected) std::abort();
    if (IntToStr(value) != std::to_string(expected)) std::abort();
  } catch (const EConvertError& error) {
    if (accepted || error.Message() != "\"" + text + "\" is an invalid integer") std::abort();
  }
  return 0;
}
