#include "platform/Status.h"

#include <cerrno>
#include <system_error>

namespace platform {

// The generic category gives the C library's text for an error number, as
// strerror does, on every system.
std::string Describe(int error) { return std::generic_category().message(error); }

TStatus TStatus::FromErrno(int error) {
  std::string reason = Describe(error);
  if (reason.empty()) reason = "Unknown error " + std::to_string(error);
  return TStatus(std::move(reason));
}

TStatus TStatus::Busy() {
  TStatus status = FromErrno(EWOULDBLOCK);
  status.busy_ = true;
  return status;
}

TStatus TStatus::Unsupported() {
  TStatus status = FromErrno(EOPNOTSUPP);
  status.unsupported_ = true;
  return status;
}

}  // namespace platform
