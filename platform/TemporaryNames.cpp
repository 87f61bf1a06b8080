/*
 * Builds temporary names as the prefix plus six characters from the 62-character alphabet, and
 * tells such names apart; AreLetters is the check both accepted forms rely on.
 */
#include "platform/TemporaryNames.h"

#include <chrono>
#include <random>

namespace platform {

const char* const kTemporaryPrefix = ".oxbelt-";
const char* const kLockFileName = ".oxbelt.lock";

namespace {
constexpr std::size_t kLetters = 6;
constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

bool AreLetters(std::string_view text) {
  if (text.size() != kLetters) return false;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
      return false;
    }
  }
  return true;
}
}  // namespace

std::string NewTemporaryName() {
  // One generator per thread, seeded once from the random device mixed with the clock, so threads
  // never share its state.
  thread_local std::mt19937_64 random(
      std::random_device{}() ^
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::string name = kTemporaryPrefix;
  // The size less one leaves out the terminating NUL, so every draw picks one of 62 characters.
  for (std::size_t i = 0; i < kLetters; ++i) name += kAlphabet[random() % (sizeof kAlphabet - 1)];
  return name;
}

bool IsTemporaryName(std::string_view name, bool withSuffix) {
  const std::string_view prefix = kTemporaryPrefix;
  if (name.substr(0, prefix.size()) != prefix) return false;
  name.remove_prefix(prefix.size());
  if (AreLetters(name)) return true;
  // A suffixed name leaves 13 characters after the prefix: six, a dot at index six, then six more.
  return withSuffix && name.size() == 2 * kLetters + 1 && name[kLetters] == '.' &&
         AreLetters(name.substr(0, kLetters)) && AreLetters(name.substr(kLetters + 1));
}

}  // namespace platform
