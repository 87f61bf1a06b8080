/*
 * Maps each cause to its errno and gives the platform layer's description of it, for matching
 * messages.
 */
#include <cerrno>

#include "platform/Status.h"
#include "support/SystemWords.h"

std::string SystemWords(TCause cause) {
  switch (cause) {
    case TCause::kNoSuchFolder:
      return platform::Describe(ENOENT);
    case TCause::kIsAFolder:
      return platform::Describe(EISDIR);
    case TCause::kNameTooLong:
      return platform::Describe(ENAMETOOLONG);
  }
  return {};
}
