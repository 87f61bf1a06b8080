#pragma once
// What the memo holds: its lines as bytes, and the one mapping between a
// line's bytes and its text.
//
// A line's text is its bytes read as UTF-8, each byte outside a valid UTF-8
// sequence one U+FFFD; an edit changes only the bytes it replaces, so every
// other byte of a line stays as it was, and inserted text is written as
// UTF-8.

#include <QString>
#include <QStringView>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "toolkit/PodBuffer.h"

// A line's bytes as its text, and text as UTF-8 bytes.
QString DecodeLine(std::string_view bytes);
std::string EncodeLine(QStringView text);
// Text from outside (typed, pasted, set): line ends become '\n' ("\r\n" and
// a lone "\r" included).
QString WithPlainLineEnds(QString text);
// True when every byte is printable ASCII (space to '~'), which every font
// draws as one character each.
bool IsPlainAscii(std::string_view bytes);
// A line's position in both measures: the column (in UTF-16 units of its
// text) of the character at or after a byte offset, and the byte offset of
// a column.
int ColumnAtByte(std::string_view line, std::size_t byteOffset);
std::size_t ByteAtColumn(std::string_view line, int column);
// The length of a line's text in UTF-16 units.
std::size_t TextLength(std::string_view line);

// The memo's lines: their bytes in one block, each line a range of it. A
// changed line gets new bytes at the block's end; the block is compacted when
// more than half of it is left over.
class TMemoLines {
 public:
  TMemoLines() { Reset(); }
  std::size_t size() const { return ranges_.size(); }
  std::string_view operator[](std::size_t line) const {
    const TRange range = ranges_[line];
    if (range.IsLong()) {
      std::uint64_t length;
      std::memcpy(&length, bytes_.data() + range.Offset(), sizeof length);
      return {bytes_.data() + range.Offset() + sizeof length, static_cast<std::size_t>(length)};
    }
    return {bytes_.data() + range.Offset(), range.Length()};
  }
  // One empty line; the memory of the lines before is given back.
  void Reset();
  // Lines separated by '\n' in `text`, after the last line.
  void Append(std::string_view text);
  // The lines of `text` (separated by '\n', a final one ignored) as the only
  // lines, keeping its bytes.
  void Adopt(TPodBuffer<char>&& text);
  // Lines first..last (inclusive) replaced by the lines of `text`, separated
  // by '\n' (at least one line, empty when `text` is).
  void Replace(std::size_t first, std::size_t last, std::string_view text);
  // Lines first..last joined by '\n'.
  std::string Joined(std::size_t first, std::size_t last) const;

  // Upper bounds over every line held: no line is longer than MaxLength()
  // bytes, and when AllPlainAscii() every line is plain ASCII. They may stay
  // above the truth after lines are removed, never below it.
  std::size_t MaxLength() const { return maxLength_; }
  bool AllPlainAscii() const { return allPlainAscii_; }

 private:
  // A line's place in 8 bytes: its offset in the low 40 bits and its
  // length in the high 24. A line of kLong bytes or more has its length in
  // the 8 bytes before it, where the offset points.
  class TRange {
   public:
    static constexpr std::size_t kLong = (std::size_t{1} << 24) - 1;
    TRange() = default;
    TRange(std::size_t offset, std::size_t length)
        : bits_(offset | (static_cast<std::uint64_t>(std::min(length, kLong)) << 40)) {}
    std::size_t Offset() const { return static_cast<std::size_t>(bits_ & kOffsetMask); }
    std::size_t Length() const { return static_cast<std::size_t>(bits_ >> 40); }  // below kLong
    bool IsLong() const { return Length() == kLong; }

   private:
    static constexpr std::uint64_t kOffsetMask = (std::uint64_t{1} << 40) - 1;
    std::uint64_t bits_ = 0;
  };
  // The length of line `line`.
  std::size_t LengthOf(std::size_t line) const { return (*this)[line].size(); }
  // Keeps the line of `length` bytes at `offset` as a range, moving a long
  // one to the block's end after its length.
  TRange RangeOf(std::size_t offset, std::size_t length);
  // Ranges of the lines of bytes_ [offset, offset + size) added to `ranges`.
  void AddRanges(TPodBuffer<TRange>& ranges, std::size_t offset, std::size_t size);
  void Compact();
  TPodBuffer<char> bytes_;
  TPodBuffer<TRange> ranges_;
  std::size_t liveBytes_ = 0;  // the bytes that lines refer to
  std::size_t maxLength_ = 0;
  bool allPlainAscii_ = true;
};
