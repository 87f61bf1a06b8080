#pragma once
// Replacing files in a folder. A new file is written under a temporary name
// beside its target and replaces the target by a rename once it is whole:
// the file that stood there before is never truncated, and a link standing
// at the target's name is replaced itself, never followed. The folder may
// itself be reached through a link.
//
// Saves into one folder take its lock first, so that one save's files are
// never mixed with another's. The lock is one that only those who may write
// the folder can take. Which temporaries a save made, and how to put back
// what it replaced, the caller keeps in a journal of its own (written with
// WriteSmallFile); this layer removes no file it is not asked to.

#include <chrono>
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
  // Holds the folder against every other save, in this process or another,
  // waiting up to `patience` for one that holds it. Fails with
  // TStatus::Busy() when that one still holds it then, and with the
  // system's words when the lock cannot be taken at all: someone who may
  // not write the folder cannot take it, nor keep a writer waiting.
  // A save that is killed lets it go.
  TStatus Lock(std::chrono::milliseconds patience);
  // The same folder as `other` (through other names or links too).
  bool SameAs(const TSaveFolder& other) const;
  // Whether a new file can take the name `name` in this folder: a folder
  // there, or a name longer than the file system takes, fails with the
  // system's words for it, before anything is written.
  TStatus CheckTarget(const std::string& name) const;
  // Whether something (a file, a link, anything) stands at `name`.
  bool Holds(const std::string& name) const;
  // The folder's entries on disk: a rename into it is kept across a crash.
  TStatus Sync();

  // Keeps the file at `name` also under `kept` (a name not in use): a
  // second name of the same file where the file system has them, so that
  // `name` stays in place; else the file is moved to `kept`, and `name`
  // stands empty until something takes it. Never copies, never follows a
  // link at `name`.
  TStatus KeepAside(const std::string& name, const std::string& kept);
  // `from` renamed to `to` in one step, replacing what stands at `to`.
  // Where both are already names of one file, `from` may stay: remove it
  // afterwards.
  TStatus Rename(const std::string& from, const std::string& to);
  // The file or link at `name` removed (never a folder); nothing there is
  // no failure.
  TStatus Remove(const std::string& name);
  // The temporary `name` a killed save left (see TNewFile::Create), with
  // whatever this layer writes beside such a file, removed.
  void RemoveTemporary(const std::string& name);
  // A small file of `bytes` at `name`, created or truncated, on disk when
  // this returns (the folder's entry too); no bits for others.
  TStatus WriteSmallFile(const std::string& name, const std::string& bytes);
  // The bytes of the small file at `name`; false when there is none or it
  // cannot be read.
  bool ReadSmallFile(const std::string& name, std::string& bytes) const;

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

  // A temporary named `temporary` (see NewTemporaryName; it must not be in
  // use) in `folder`, which must outlive this, that is to replace `name`
  // there. Its mode is the policy's, never the replaced file's: what the
  // system gives a new file (0666 less the umask), without write for
  // others, without read for others where the folder gives them none,
  // without write for the group where the folder gives it none, and never a
  // set-id or sticky bit.
  TStatus Create(TSaveFolder& folder, const std::string& name, const std::string& temporary);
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
