#pragma once
// The two folders a pair is saved into, as the save holds them: open,
// locked, and with the names of the save's own files in them.

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ReplaceFile.h"

// The journal, in the merged file's folder; its next text, written whole
// before it takes the journal's name; the file each folder's lock is taken
// on.
inline constexpr char kJournalName[] = ".oxbelt-journal";
inline constexpr char kJournalNewName[] = ".oxbelt-journal-new";
inline constexpr char kLockFileName[] = ".oxbelt.lock";
// The cause given when another save holds a folder.
inline constexpr char kFolderLockedText[] = "A mappát egy másik mentés tartja zárolva.";

// A NUL or other control byte.
bool IsControlByte(char c);
// Whether `name` names something in its folder itself: not "." or "..", and
// no path delimiter (/ or \) or control byte in it.
bool IsOneComponent(std::string_view name);

// A temporary's or a kept file's name: ".oxbelt-" and six letters or
// digits. Whether `name` has that form, in any case (a file system that
// ignores case takes either for it).
bool IsTemporaryName(std::string_view name);
// Whether two names are the same where ASCII letters' case is ignored.
bool SameInAnyCase(std::string_view a, std::string_view b);
// Whether `name` is one of the program's own files: the three above or a
// temporary, in any case.
bool IsOwnName(std::string_view name);

// One folder of the pair, and the file saved into it.
struct TSaveFolder {
  platform::TFolder folder;
  std::string shown;  // the folder as messages give it, ending in the delimiter
  std::string name;   // the file saved into it

  std::string Path(const std::string& entry) const { return shown + entry; }
  std::string Path() const { return shown + name; }
  std::string FolderPath() const { return shown.substr(0, shown.size() - 1); }
  // A new name of the temporaries' form, in use neither here nor in `taken`
  // (the names picked already), added to `taken`; where the folder cannot
  // tell, the creation error of that name.
  std::string NewTemporaryName(std::vector<std::string>& taken) const;
};

struct TSavePair {
  TSaveFolder merged, log;
  bool logOpened = false;  // the log's folder could be opened
  bool oneFolder = false;  // it is the merged file's
};

// Both folders locked (the merged file's alone where they are one, or the
// log's is not open), the
// merged file's first, so that two saves never wait for each other's
// second folder; one patience for the pair. A folder another save holds
// past it fails with the creation error of its lock file and
// kFolderLockedText; a lock that cannot be taken at all, with the system's
// words, named so too.
void LockPair(TSavePair& pair, std::chrono::milliseconds patience);
