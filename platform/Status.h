#pragma once
// What a call into the operating system came to: nothing when it worked,
// else the system's own description of the cause (its strerror text where
// there is an error number).

#include <string>
#include <utility>

namespace platform {

class TStatus {
 public:
  TStatus() = default;
  static TStatus FromErrno(int error);
  static TStatus Failed(std::string reason) { return TStatus(std::move(reason)); }

  bool Ok() const { return reason_.empty(); }
  explicit operator bool() const { return !Ok(); }  // true when it failed
  const std::string& Reason() const { return reason_; }

 private:
  explicit TStatus(std::string reason) : reason_(std::move(reason)) {}
  std::string reason_;
};

// The system's description of an error number.
std::string Describe(int error);

}  // namespace platform
