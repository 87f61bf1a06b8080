/*
 * Decides which names a save may use and prepares its folders. Name checks compare ASCII letters
 * without case, so a journal, lock or temporary name is recognised however a case-insensitive file
 * system spells it. New temporary names are drawn at random and drawn again until neither the
 * folder nor the caller's `taken` list holds them. LockPair takes each folder's lock file in turn,
 * polling under one shared deadline.
 */
#include "merge/SaveFolder.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>

#include "toolkit/FileWriter.h"

namespace {
const std::string_view kTemporaryPrefix = ".oxbelt-";
constexpr std::size_t kLetters = 6;
// 62 characters; `sizeof kAlphabet - 1` at the draw leaves out the terminating NUL.
constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// ASCII only, whatever the locale: what the program's own form is must not
// change with it (<cctype> takes bytes like 0xE9 for letters under a
// single-byte locale).
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool IsAsciiLetterOrDigit(char c) {
  const char lower = AsciiLower(c);
  // Digits are tested on `c` itself; lowering only affects letters.
  return (lower >= 'a' && lower <= 'z') || (c >= '0' && c <= '9');
}
}  // namespace

bool IsControlByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 32 || byte == 127;
}

bool IsOneComponent(std::string_view name) {
  return name != "." && name != ".." && std::none_of(name.begin(), name.end(), [](char c) {
           return c == '/' || c == '\\' || IsControlByte(c);
         });
}

bool SameInAnyCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return AsciiLower(x) == AsciiLower(y);
         });
}

bool IsTemporaryName(std::string_view name) {
  // The length test comes first: the 8-byte prefix plus six characters means only 14-byte names
  // pass, such as ".OXBELT-ab12Cd".
  return name.size() == kTemporaryPrefix.size() + kLetters &&
         SameInAnyCase(name.substr(0, kTemporaryPrefix.size()), kTemporaryPrefix) &&
         std::all_of(name.begin() + static_cast<std::ptrdiff_t>(kTemporaryPrefix.size()),
                     name.end(), IsAsciiLetterOrDigit);
}

bool IsOwnName(std::string_view name) {
  return IsTemporaryName(name) || SameInAnyCase(name, kJournalName) ||
         SameInAnyCase(name, kJournalNewName) || SameInAnyCase(name, kLockFileName);
}

std::string TSaveFolder::NewTemporaryName(std::vector<std::string>& taken) const {
  // One generator per thread, seeded from random_device mixed with the steady clock, so concurrent
  // callers share no generator state.
  thread_local std::mt19937_64 random(
      std::random_device{}() ^
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  for (;;) {
    std::string name(kTemporaryPrefix);
    for (std::size_t i = 0; i < kLetters; ++i) name += kAlphabet[random() % (sizeof kAlphabet - 1)];
    platform::TEntry entry;
    if (const platform::TStatus looked = folder.Look(name, entry); !looked.Ok())
      RaiseCreateError(Path(name), looked.Reason());
    // A name already present, or already picked for this journal, is drawn again; the loop ends
    // only on a free name or a failed look.
    if (entry.present || std::find(taken.begin(), taken.end(), name) != taken.end()) continue;
    taken.push_back(name);
    return name;
  }
}

void LockPair(TSavePair& pair, std::chrono::milliseconds patience) {
  const auto until = std::chrono::steady_clock::now() + patience;
  // A null entry skips the log folder when it is unopened or is the merged folder, so no folder is
  // locked twice.
  for (TSaveFolder* folder :
       {&pair.merged, pair.logOpened && !pair.oneFolder ? &pair.log : nullptr}) {
    if (folder == nullptr) continue;
    for (;;) {
      const platform::TStatus locked = folder->folder.TryLock(kLockFileName);
      if (locked.Ok()) break;
      // Named as the lock file: that is what an operator looks at, or
      // an administrator fixes.
      const std::string lockFile = folder->Path(kLockFileName);
      // Only a busy lock is retried; any other failure raises at once.
      if (!locked.IsBusy()) RaiseCreateError(lockFile, locked.Reason());
      // The deadline is set once, so waiting on the merged folder shortens the log's: with 5000 ms
      // of patience and 4 s already spent, about 1 s remains.
      if (std::chrono::steady_clock::now() >= until) RaiseCreateError(lockFile, kFolderLockedText);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
}
