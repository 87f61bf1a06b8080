/*
 * Writes a text file through a temporary file beside its target. Lines collect in the inherited
 * buffer and go out in blocks of about 4 MiB through the TFileIo, while a sync of what was written
 * so far runs on its own thread every 16 MiB. Commit runs Finish (flush, wait for that sync, final
 * finish), then Replace, then a folder sync for a writer that opened its own folder. Every write
 * failure waits out the running sync, drops the new file and raises EInOutError.
 */
#include "toolkit/FileWriter.h"

#include <cerrno>
#include <chrono>
#include <random>

#include "platform/ReplaceFile.h"
#include "toolkit/Errors.h"
#include "toolkit/FileNames.h"
#include "toolkit/InParallel.h"

namespace {
// Held lines are written out once they reach 4 MiB; Create reserves 4 KiB more, so a line added
// just before that mark seldom makes the buffer grow.
constexpr std::size_t kBlock = std::size_t{4} << 20;

std::string Describe(const char* what, const std::string& path, const std::string& reason) {
  return std::string(what) + " \"" + path + "\": " + reason;
}
}  // namespace

void RaiseCreateError(const std::string& path, const std::string& reason) {
  throw EFCreateError(Describe("Unable to create file", path, reason));
}

void RaiseWriteError(const std::string& path, const std::string& reason) {
  throw EInOutError(Describe("Unable to write file", path, reason));
}

TTextFileWriter::TTextFileWriter(platform::TFolder& folder, const std::string& name,
                                 const std::string& temporary, std::string path, TFileIo& io)
    : io_(io), path_(std::move(path)) {
  Create(folder, name, temporary);
}

TTextFileWriter::TTextFileWriter(const std::string& path, TFileIo& io) : io_(io), path_(path) {
  const std::size_t end = path.find_last_of(platform::kPathDelimiters);
  // For "/a/b.txt" the folder is "/a" and the name "b.txt"; for "/b.txt" end is 0 and the folder
  // keeps the root's "/"; for "b.txt" it is ".".
  const std::string folder = end == std::string::npos ? "." : path.substr(0, end == 0 ? 1 : end);
  const std::string name = end == std::string::npos ? path : path.substr(end + 1);
  ownFolder_ = std::make_unique<platform::TFolder>();
  platform::TEntry entry;
  platform::TStatus opened = ownFolder_->Open(folder);
  if (opened.Ok()) opened = ownFolder_->Look(name, entry);
  // A path ending in a delimiter (empty name) or naming a folder is raised as a create error
  // before anything is written.
  if (opened.Ok() && (name.empty() || entry.folder)) opened = platform::FolderInTheWay();
  if (!opened.Ok()) RaiseCreateError(path_, opened.Reason());
  std::string temporary;
  // Starting with present set makes the loop draw at least once; it draws random suffixes until
  // one names no entry in the folder.
  for (entry.present = true; entry.present;) {
    temporary = "." + name + "." + std::to_string(std::random_device{}()) + ".new";
    if (const platform::TStatus looked = ownFolder_->Look(temporary, entry); !looked.Ok())
      RaiseCreateError(path_, looked.Reason());
  }
  Create(*ownFolder_, name, temporary);
}

TTextFileWriter::TTextFileWriter(const QString& path, TFileIo& io)
    : TTextFileWriter(FileNameBytes(path), io) {}

void TTextFileWriter::Create(platform::TFolder& folder, const std::string& name,
                             const std::string& temporary) {
  file_ = std::make_unique<platform::TNewFile>();
  if (const platform::TStatus created = file_->Create(folder, name, temporary); !created.Ok()) {
    RaiseCreateError(path_, created.Reason());
  }
  text_.reserve(kBlock + 4096);
}

// Waits for any running sync, whose task uses io_ and file_, before the members go.
TTextFileWriter::~TTextFileWriter() { SyncDone(); }

void TTextFileWriter::LineAdded() {
  if (text_.size() >= kBlock) Flush();
}

void TTextFileWriter::Flush() {
  WriteOut(text_.data(), text_.size());
  text_.clear();
}

platform::TStatus TTextFileWriter::SyncDone() {
  // get() both waits and leaves the future invalid, so a later call finds no sync and returns a
  // default TStatus.
  return sync_.valid() ? sync_.get() : platform::TStatus();
}

void TTextFileWriter::FailWrite(const std::string& reason) {
  // The running sync uses file_, so it has to be over before file_ is reset.
  SyncDone();
  file_.reset();  // the new file goes
  RaiseWriteError(path_, reason);
}

void TTextFileWriter::WriteOut(const char* data, std::size_t size) {
  if (!file_) FailWrite(platform::Describe(EBADF));
  if (const platform::TStatus wrote = io_.Write(*file_, data, size); !wrote.Ok())
    FailWrite(wrote.Reason());
  written_ += static_cast<std::int64_t>(size);
  // A sync still running covers what went out before it began; the next is
  // asked for once it is over.
  if (written_ - syncAsked_ < kSyncStep ||
      (sync_.valid() && sync_.wait_for(std::chrono::seconds(0)) == std::future_status::timeout)) {
    return;
  }
  // A failure of the previous sync is raised here, at the write that would start the next.
  if (const platform::TStatus synced = SyncDone(); !synced.Ok()) FailWrite(synced.Reason());
  syncAsked_ = written_;
  sync_ = StartInParallel([this] { return io_.SyncSoFar(*file_); });
}

void TTextFileWriter::WriteBlock(std::string_view bytes) {
  // Held lines go out first so the block lands after them in the file.
  if (text_.size() > 0) Flush();
  WriteOut(bytes.data(), bytes.size());
}

void TTextFileWriter::Finish() {
  Flush();
  // Frees the held-line buffer's memory.
  text_.release();
  // The last background sync is waited for, and its failure raised, before the file is finished.
  if (const platform::TStatus synced = SyncDone(); !synced.Ok()) FailWrite(synced.Reason());
  if (!file_) FailWrite(platform::Describe(EBADF));
  if (const platform::TStatus finished = file_->Finish(); !finished.Ok())
    FailWrite(finished.Reason());
}

void TTextFileWriter::Replace() {
  // Raises without FailWrite, so file_ is kept when the replacement fails.
  if (!file_) RaiseWriteError(path_, platform::Describe(EBADF));
  if (const platform::TStatus replaced = file_->Replace(); !replaced.Ok())
    RaiseWriteError(path_, replaced.Reason());
}

void TTextFileWriter::Commit() {
  Finish();
  Replace();
  // A writer given an open folder leaves syncing that folder to its caller.
  if (!ownFolder_) return;
  if (const platform::TStatus synced = ownFolder_->Sync(); !synced.Ok())
    RaiseWriteError(path_, synced.Reason());
}
