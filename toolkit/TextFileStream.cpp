/*
 * Reads a text file one block at a time and hands out its lines one by one. Next walks the current
 * block with FindLineEnd and calls NextBlock when the block is spent. NextBlock refills bytes_
 * through ReadBlock, which loops until the block is full, the file ends or a read fails. A line
 * that runs across blocks is gathered in carry_, and skipLf_ carries a CR at a block's end over to
 * the next block. After a failed read, or a file that changed while it was read, the block is cut
 * back to its last whole line, and Next raises the error once those lines are given.
 */
#include "toolkit/TextFileStream.h"

#include "platform/ReadFile.h"
#include "toolkit/Errors.h"
#include "toolkit/TextFileReader.h"

TTextFileStream::TTextFileStream(const std::string& fileName, TFileIo& io, std::size_t block)
    : io_(io), block_(block), file_(std::make_unique<platform::TInputFile>()) {
  OpenTextFile(*file_, fileName);
  // Capacity for a whole block: ReadBlock writes up to block_ bytes at bytes_.data(), and the
  // buffer is never grown again.
  bytes_.reserve(block_);
}

TTextFileStream::TRead TTextFileStream::ReadBlock(char* into) {
  TRead read;
  while (read.bytes < block_) {
    const std::int64_t got = io_.Read(*file_, into + read.bytes, block_ - read.bytes);
    if (got < 0) {
      read.failed = true;
      return read;
    }
    if (got == 0) {
      read.ended = true;
      return read;
    }
    read.bytes += static_cast<std::size_t>(got);
  }
  return read;
}

bool TTextFileStream::NextBlock() {
  if (atEnd_ || failed_) return false;
  const TRead read = ReadBlock(bytes_.data());
  pos_ = bytes_.data();
  end_ = pos_ + read.bytes;
  total_ += read.bytes;
  if (read.failed) {
    failed_ = true;
  } else if (read.ended) {
    atEnd_ = true;
    // A file that changed while it was read is not one file's bytes.
    if (total_ != file_->Size() || !file_->Unchanged()) failed_ = true;
  }
  if (failed_) {
    // Only whole lines count: the bytes end after the last line end (a CR
    // needs the byte after it).
    const char* last = end_;
    while (last > pos_) {
      const char c = last[-1];
      // A CR that is the block's last byte does not count, since its LF may never have been read.
      // For example, with the bytes "ab\ncd\r", end_ is cut back to just after the "\n".
      if (c == '\n' || c == kEndOfFileByte || (c == '\r' && last != end_)) break;
      --last;
    }
    end_ = last;
  }
  return true;
}

bool TTextFileStream::Next(std::string_view& line) {
  // The caller may still be viewing the carried line given out last time until this call, so it is
  // cleared only now.
  if (carryShown_) {
    carry_.clear();
    carryShown_ = false;
  }
  for (;;) {
    if (stopped_) return false;
    if (pos_ == end_) {
      if (NextBlock()) continue;
      if (failed_) {
        carry_.clear();
        throw EInOutError("Disk read error");
      }
      if (carry_.empty()) return false;
      line = carry_;  // the last line needs no line end
      carryShown_ = true;
      stopped_ = true;
      return true;
    }
    if (skipLf_) {
      skipLf_ = false;
      if (*pos_ == '\n') {
        ++pos_;
        continue;
      }
    }
    // A byte 26 stops the file here only at a line's start; inside a line, FindLineEnd ends the
    // line at it below.
    if (carry_.empty() && *pos_ == kEndOfFileByte) {
      stopped_ = true;
      return false;
    }
    const char* hit = FindLineEnd(pos_, end_);
    if (hit == end_) {
      carry_.append(pos_, static_cast<std::size_t>(end_ - pos_));
      pos_ = end_;
      continue;
    }
    if (carry_.empty()) {
      line = std::string_view(pos_, static_cast<std::size_t>(hit - pos_));
    } else {
      carry_.append(pos_, static_cast<std::size_t>(hit - pos_));
      line = carry_;
      carryShown_ = true;
    }
    if (*hit == kEndOfFileByte) {
      stopped_ = true;
    } else if (*hit == '\r') {
      if (hit + 1 < end_) {
        pos_ = hit + (hit[1] == '\n' ? 2 : 1);
      } else {
        pos_ = end_;
        skipLf_ = true;  // the LF of a CR LF may open the next block
      }
    } else {
      pos_ = hit + 1;
    }
    return true;
  }
}
