/*
 * Maps each cause to a Windows error code and gives the platform layer's description of that code.
 */
#include "platform/windows/Text.h"
#include "support/SystemWords.h"

std::string SystemWords(TCause cause) {
  switch (cause) {
    case TCause::kNoSuchFolder:
      return platform::windows::Describe(ERROR_FILE_NOT_FOUND);
    case TCause::kIsAFolder:
      // A folder at the name is matched against the access-denied text.
      return platform::windows::Describe(ERROR_ACCESS_DENIED);
    case TCause::kNameTooLong:
      return platform::windows::Describe(ERROR_FILENAME_EXCED_RANGE);
  }
  return {};
}
