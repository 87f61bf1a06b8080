#pragma once
// The system calls a save makes in a folder: a name in it looked at,
// renamed, linked or removed, its entries synced, a lock file locked, a
// small file read, and new files written under a temporary name that
// replace their target by a rename. A link standing at a name is acted on
// itself, never followed; the folder may itself be reached through a link.
// What the names mean, and in which order the calls come, is the caller's.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/Status.h"

namespace platform {

// Called once at start: a write past the process's file-size limit, or into
// a pipe that nobody reads any more, fails with the system's words ("File
// too large", "Broken pipe") instead of ending the process without a word
// (POSIX's SIGXFSZ and SIGPIPE); nothing where there are no such signals.
void FailWritesInsteadOfEndingTheProcess();

// The characters that end the folder part of a whole name.
extern const char* const kPathDelimiters;

// The system's words for a folder standing where a file is to go (or for
// the folder itself, an empty name).
TStatus FolderInTheWay();

// What stands at a name.
struct TEntry {
  bool present = false;
  bool folder = false;      // a folder itself, not a link to one
  std::uint64_t owner = 0;  // 0 where this layer reads no owners (Windows, portable)
};

class TFolder {
 public:
  TFolder();
  ~TFolder();  // lets the lock go
  TFolder(const TFolder&) = delete;
  TFolder& operator=(const TFolder&) = delete;

  // `folder` is the folder's name as the system spells it. Never creates it.
  TStatus Open(const std::string& folder);
  // Locks the file `name` of the folder against every other process and
  // every other TFolder, without waiting: TStatus::Busy() when another holds
  // it. The file is created where it is missing, openable by exactly those
  // who may write the folder (and hidden on Windows). A process that is
  // killed lets the lock go.
  TStatus TryLock(const std::string& name);
  // The same folder as `other` (through other names or links too).
  bool SameAs(const TFolder& other) const;
  // What stands at `name` (nothing there is no failure); a name longer than
  // the file system takes, or one it cannot look at, fails with the
  // system's words.
  TStatus Look(const std::string& name, TEntry& entry) const;
  // Why this process may not write the plain file at `name` as it stands
  // (its mode and owner, a read-only attribute; where no owners are read,
  // its owner's write bit), as the system says it; Ok where it may, and
  // where no plain file stands.
  TStatus MayWrite(const std::string& name) const;
  // The folder's entries on disk: a rename into it is kept across a crash.
  TStatus Sync();

  // A second name `to` of the file at `name` (a link there gets the second
  // name itself). TStatus::Unsupported() where the file system has no
  // second names, or none for this file.
  TStatus Link(const std::string& name, const std::string& to);
  // `from` renamed to `to` in one step, replacing what stands at `to`.
  // Where both are names of one file, `from` may stay.
  TStatus Rename(const std::string& from, const std::string& to);
  // The file or link at `name` removed (never a folder); nothing there is
  // no failure.
  TStatus Remove(const std::string& name);
  // The bytes of the small file at `name`. Nothing there: `present` false
  // and no failure. A link, anything but a regular file, or a file of a
  // megabyte or more: TStatus::Unsupported(). One that cannot be read: the
  // system's words.
  TStatus ReadSmallFile(const std::string& name, std::string& bytes, bool& present) const;

  struct TImpl;

 private:
  friend class TNewFile;
  std::unique_ptr<TImpl> impl_;
};

class TNewFile {
 public:
  enum class TKind {
    // A file saved for its readers. From Finish() on its mode is the
    // policy's, never the replaced file's: 0666 less the umask, without
    // write for others, without read for others where the folder gives
    // them none, without write for the group where the folder gives it
    // none, and never a set-id or sticky bit.
    kSaved,
    // One of the program's own files: from Finish() on readable by exactly
    // those who may write the folder, and hidden on Windows for good.
    kOwn,
  };

  TNewFile();
  // Closes the file, and removes the temporary unless it replaced its target.
  ~TNewFile();
  TNewFile(const TNewFile&) = delete;
  TNewFile& operator=(const TNewFile&) = delete;

  // A new file named `temporary` (nothing may stand there) in `folder`,
  // which must outlive this, that is to replace `name` there. From its
  // creation until Finish() only its owner may open it (on Windows it is
  // hidden).
  TStatus Create(TFolder& folder, const std::string& name, const std::string& temporary,
                 TKind kind = TKind::kSaved);
  TStatus Write(const char* data, std::size_t size);
  // The bytes written so far on their way to disk. May run on another
  // thread while Write() goes on; does nothing where the system cannot be
  // asked for it before Finish().
  TStatus SyncSoFar();
  // The kind's mode, every byte on disk, and the file closed.
  TStatus Finish();
  // The target replaced by this file.
  TStatus Replace();

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};

}  // namespace platform
