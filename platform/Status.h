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
  // Something is held by another (a lock) and was not had in time; the
  // reason is the system's words for a resource that is not available.
  static TStatus Busy();
  // What the system cannot do here at all (a second name of a file on a
  // file system without them).
  static TStatus Unsupported();

  bool Ok() const { return reason_.empty(); }
  bool IsBusy() const { return busy_; }
  bool IsUnsupported() const { return unsupported_; }
  const std::string& Reason() const { return reason_; }

 private:
  explicit TStatus(std::string reason) : reason_(std::move(reason)) {}
  std::string reason_;
  bool busy_ = false;
  bool unsupported_ = false;
};

// The system's description of an error number.
std::string Describe(int error);

}  // namespace platform
