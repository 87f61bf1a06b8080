#pragma once
// Replacing files in a folder. A new file is written under a temporary name
// of one short form beside its target and replaces the target by a rename
// once it is whole: the file that stood there before is never truncated,
// and a link standing at the target's name is replaced itself, never
// followed. The folder may itself be reached through a link.
//
// Saves into one folder take its lock first, so that one save's files are
// never mixed with another's; a temporary found there while the lock is
// held was left by a save that did not finish, and is removed.

#include <cstddef>
#include <memory>
#include <string>

#include "platform/Status.h"
#include "platform/TemporaryNames.h"

namespace platform {

class TSaveFolder {
 public:
  TSaveFolder();
  ~TSaveFolder();  // lets the lock go
  TSaveFolder(const TSaveFolder&) = delete;
  TSaveFolder& operator=(const TSaveFolder&) = delete;

  // `folder` is the folder's name as the system spells it. Never creates it.
  TStatus Open(const std::string& folder);
  // Waits until no other save holds this folder, then holds it.
  TStatus Lock();
  // The same folder as `other` (through other names or links too).
  bool SameAs(const TSaveFolder& other) const;
  // Removes what earlier saves left under temporary names. Call with the
  // lock held.
  void RemoveStaleTemporaries();
  // Whether a new file can take the name `name` in this folder: a folder
  // there, or a name longer than the file system takes, fails with the
  // system's words for it, before anything is written.
  TStatus CheckTarget(const std::string& name) const;
  // Whether something (a file, a link, anything) stands at `name`.
  bool Holds(const std::string& name) const;
  // The folder's entries on disk: a rename into it is kept across a crash.
  TStatus Sync();

  struct TImpl;

 private:
  friend class TNewFile;
  std::unique_ptr<TImpl> impl_;
};

class TNewFile {
 public:
  TNewFile();
  // Removes the temporary unless it replaced its target.
  ~TNewFile();
  TNewFile(const TNewFile&) = delete;
  TNewFile& operator=(const TNewFile&) = delete;

  // A temporary in `folder` (which must outlive this) that is to replace
  // `name` there.
  TStatus Create(TSaveFolder& folder, const std::string& name);
  TStatus Write(const char* data, std::size_t size);
  // The bytes written so far on their way to disk. May run on another
  // thread while Write() goes on; does nothing where the system cannot be
  // asked for it before Finish().
  TStatus SyncSoFar();
  bool SyncsSoFar() const;
  // Every byte on disk, and the file closed.
  TStatus Finish();
  // The target replaced by this file.
  TStatus Replace();

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};

}  // namespace platform
