#include "toolkit/TextFileReader.h"

#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/Bits.h"
#include "platform/ReadFile.h"
#include "toolkit/Errors.h"
#include "toolkit/FileNames.h"

namespace {
constexpr char kCtrlZ = 26;

// Room for more bytes of a file that is read on past its size.
void GrowRoom(TPodBuffer<char>& text) {
  if (text.size() == text.capacity()) text.reserve(text.size() + text.size() / 2 + 4096);
}

// Reads the whole of `file` into `text`; false when a read fails.
bool ReadAll(platform::TInputFile& file, TFileIo& io, TPodBuffer<char>& text) {
  // One byte more than the size, so that the end is seen without growing;
  // a file that grew meanwhile is still read to its end.
  text.reserve(static_cast<std::size_t>(file.Size()) + 1);
  for (;;) {
    GrowRoom(text);
    const std::int64_t got =
        io.Read(file, text.data() + text.size(), text.capacity() - text.size());
    if (got < 0) return false;
    if (got == 0) return true;
    text.resize(text.size() + static_cast<std::size_t>(got));
  }
}

// After a failed read only whole lines count: the bytes end after the last
// line end (a CR needs the byte after it, so a CR at the very end is cut too).
std::size_t CompleteLines(const char* text, std::size_t size) {
  for (std::size_t i = size; i-- > 0;) {
    const char c = text[i];
    if (c == '\n' || c == kCtrlZ || (c == '\r' && i + 1 < size)) return i + 1;
  }
  return 0;
}

}  // namespace

const char* FindLineEnd(const char* from, const char* to) {
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i z = _mm_set1_epi8(kCtrlZ);
  while (to - from >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const __m128i hit =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, lf), _mm_cmpeq_epi8(bytes, cr)),
                     _mm_cmpeq_epi8(bytes, z));
    const int mask = _mm_movemask_epi8(hit);
    if (mask != 0) return from + platform::FirstSetBit(static_cast<std::uint32_t>(mask));
    from += 16;
  }
#endif
  for (; from < to; ++from) {
    const char c = *from;
    if (c == '\n' || c == '\r' || c == kCtrlZ) return from;
  }
  return to;
}

void OpenTextFile(platform::TInputFile& file, const std::string& fileName,
                  const std::function<void()>& beforeOpen) {
  switch (file.Open(fileName, beforeOpen)) {
    case platform::TOpenResult::kOpened:
      break;
    case platform::TOpenResult::kNotFound:
      throw EFOpenError("File not found");
    case platform::TOpenResult::kInvalidName:
      throw EFOpenError("Invalid filename");
    case platform::TOpenResult::kAccessDenied:
      throw EFOpenError("Access denied");
  }
}

TTextFileReader::TTextFileReader(const std::string& fileName, TFileIo& io,
                                 const std::function<void()>& beforeOpen) {
  platform::TInputFile file;
  OpenTextFile(file, fileName, beforeOpen);
  // A file that changed while it was read (truncated and written anew,
  // grown, replaced under its name) is not one file's bytes: a failed read.
  const bool whole = ReadAll(file, io, text_) && text_.size() == file.Size() && file.Unchanged();
  if (!whole) {
    text_.resize(CompleteLines(text_.data(), text_.size()));
    readFailed_ = true;
  }
  pos_ = text_.data();
  end_ = pos_ + text_.size();
}

TTextFileReader::TTextFileReader(const QString& fileName, TFileIo& io)
    : TTextFileReader(FileNameBytes(fileName), io) {}

TTextFileReader::TTextFileReader(TPodBuffer<char>&& bytes)
    : text_(std::move(bytes)), pos_(text_.data()), end_(text_.data() + text_.size()) {}

bool TTextFileReader::Eof() {
  if (stopped_) return true;
  if (pos_ == end_) {
    if (readFailed_) throw EInOutError("Disk read error");
    return true;
  }
  if (*pos_ == kCtrlZ) {
    stopped_ = true;
    return true;
  }
  return false;
}

std::string_view TTextFileReader::ReadLine() {
  const char* lineEnd = FindLineEnd(pos_, end_);
  const std::string_view line(pos_, static_cast<std::size_t>(lineEnd - pos_));
  if (lineEnd == end_) {
    pos_ = end_;  // the last line has no line end
  } else if (*lineEnd == kCtrlZ) {
    stopped_ = true;
    pos_ = lineEnd;
  } else if (*lineEnd == '\r' && lineEnd + 1 < end_ && lineEnd[1] == '\n') {
    pos_ = lineEnd + 2;
  } else {
    pos_ = lineEnd + 1;
  }
  return line;
}
