#pragma once
// The errors the toolkit operations raise. A message is bytes (mostly UTF-8):
// it may quote a cell taken from an input file, which is shown as it came.
// Errors are caught in exactly one place, the application's default error
// handling; everything else lets them pass.

#include <cstdint>
#include <exception>
#include <string>
#include <utility>

class EToolkitError : public std::exception {
 public:
  explicit EToolkitError(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }
  // The whole message, also when it quotes a text that holds a NUL byte.
  const std::string& Message() const { return message_; }

 private:
  std::string message_;
};

// A text that is not a 32-bit signed integer.
class EConvertError : public EToolkitError {
 public:
  using EToolkitError::EToolkitError;
};

// A row or sub-item index outside 0 to count - 1.
class EListError : public EToolkitError {
 public:
  using EToolkitError::EToolkitError;
};

// A file that cannot be opened for reading.
class EFOpenError : public EToolkitError {
 public:
  using EToolkitError::EToolkitError;
};

// A file that cannot be created.
class EFCreateError : public EToolkitError {
 public:
  using EToolkitError::EToolkitError;
};

// A file that fails while it is read or written.
class EInOutError : public EToolkitError {
 public:
  using EToolkitError::EToolkitError;
};

[[noreturn]] void RaiseListIndexError(std::int64_t index);
[[noreturn]] void RaiseConvertError(std::string_view text);

// An error's message as the default error dialog shows it: with a full stop
// added when it has none.
std::string WithFullStop(std::string message);

// An error's whole message: a toolkit error's own, "Out of memory" for
// memory that could not be had, any other error's what().
std::string ErrorText(const std::exception& error);
