#include "toolkit/Errors.h"

#include <string_view>

void RaiseListIndexError(std::int64_t index) {
  throw EListError("List index (" + std::to_string(index) + ") out of bounds");
}

void RaiseConvertError(std::string_view text) {
  std::string message;
  message.reserve(text.size() + 24);
  message += '"';
  message += text;
  message += "\" is an invalid integer";
  throw EConvertError(message);
}

std::string WithFullStop(std::string message) {
  if (message.empty() || message.back() != '.') message += '.';
  return message;
}
