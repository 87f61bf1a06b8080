/*
 * Builds and raises the toolkit's error exceptions, and turns any caught exception into the
 * message text shown for it.
 */
#include "toolkit/Errors.h"

#include <new>
#include <string_view>
#include <typeinfo>

void RaiseListIndexError(std::int64_t index) {
  throw EListError("List index (" + std::to_string(index) + ") out of bounds");
}

void RaiseConvertError(std::string_view text) {
  std::string message;
  // 24 bytes cover the two quotes and the fixed suffix after the text.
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

std::string ErrorText(const std::exception& error) {
  // Message() rather than what() keeps any bytes after a NUL the quoted text holds.
  if (const auto* own = dynamic_cast<const EToolkitError*>(&error)) return own->Message();
  // The toolkit's own words for it, not the library's class name.
  if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) return "Out of memory";
  return error.what();
}
