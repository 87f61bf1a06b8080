/*
 * Keeps a memo's lines as UTF-8 bytes in one growing block, each line a range into it, and
 * converts between those bytes and UTF-16 text. Appending or adopting text adds its bytes and cuts
 * ranges at each '\n'; a replacement appends the new bytes at the block's end and splices their
 * ranges in, leaving the old bytes dead until Compact copies the live lines into a new block. A
 * line of kLong bytes or more is copied to the block's end behind an 8-byte length, its range
 * holding kLong. AddRanges keeps the live byte count, the longest line and whether all is
 * printable ASCII up to date.
 */
#include "widgets/MemoLines.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool IsAscii(std::string_view bytes) {
  // Or-ing every byte stays below 0x80 only if each byte does; an empty view counts as ASCII.
  unsigned char high = 0;
  for (const char c : bytes) high |= static_cast<unsigned char>(c);
  return high < 0x80;
}

// One step of decoding at `in`: the character's UTF-16 units in `out`;
// returns the bytes taken. A byte that does not begin a valid UTF-8
// sequence (overlong, surrogate, beyond U+10FFFF, cut short) is taken alone
// as U+FFFD.
int DecodeStep(const unsigned char* in, const unsigned char* end, char16_t out[2], int& units) {
  const unsigned c = *in;
  units = 1;
  if (c < 0x80) {
    out[0] = static_cast<char16_t>(c);
    return 1;
  }
  // Bytes 0x80 to 0xC1 and 0xF5 and up begin no sequence, so need stays 0 and they are invalid.
  int need = 0;
  unsigned cp = 0, least = 0;
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1, cp = c & 0x1F, least = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2, cp = c & 0x0F, least = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3, cp = c & 0x07, least = 0x10000;
  }
  // The lead byte and all need continuation bytes must lie before end: E2 82 at the end has 2
  // bytes with need 2, so it is cut short.
  bool valid = need > 0 && end - in > need;
  // The loop stops at the first byte that does not continue the sequence, so it reads no further.
  for (int k = 1; valid && k <= need; ++k) {
    if ((in[k] & 0xC0) != 0x80) valid = false;
    cp = (cp << 6) | (in[k] & 0x3F);
  }
  // least rejects overlong forms: E0 80 80 yields 0, below 0x800.
  valid = valid && cp >= least && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
  if (!valid) {
    out[0] = kReplacement;
    // Only the lead byte is taken, so the bytes after it are decoded afresh.
    return 1;
  }
  if (cp >= 0x10000) {
    // U+1F600: 0x1F600 - 0x10000 = 0xF600, giving 0xD800 + 0x3D = D83D and 0xDC00 + 0x200 = DE00.
    out[0] = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
    out[1] = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    units = 2;
  } else {
    out[0] = static_cast<char16_t>(cp);
  }
  return need + 1;
}

// The bytes outside printable ASCII (space to '~').
std::size_t CountOutsidePrintable(const char* bytes, std::size_t size) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    // Line ends count too, being below space.
    count += b < 0x20 || b > 0x7E;
  }
  return count;
}

}  // namespace

QString DecodeLine(std::string_view bytes) {
  // All-ASCII bytes read the same as Latin-1, so no decoding step is needed.
  if (IsAscii(bytes))
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
  // Each step turns n bytes into at most n units, so the byte count bounds the text; the resize
  // trims it.
  QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
  auto* out = reinterpret_cast<char16_t*>(text.data());
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = in + bytes.size();
  char16_t units[2];
  int count = 0;
  while (in < end) {
    in += DecodeStep(in, end, units, count);
    for (int i = 0; i < count; ++i) *out++ = units[i];
  }
  text.resize(out - reinterpret_cast<char16_t*>(text.data()));
  return text;
}

std::string EncodeLine(QStringView text) { return text.toUtf8().toStdString(); }

QString WithPlainLineEnds(QString text) {
  // "\r\n" goes first, so the pair becomes one '\n' and not two.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  for (QChar& c : text) {
    if (c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) c = u'\n';
  }
  return text;
}

bool IsPlainAscii(std::string_view bytes) {
  return CountOutsidePrintable(bytes.data(), bytes.size()) == 0;
}

void TMemoLines::Reset() {
  // The block's memory is given back, and one empty line stays, so there is always a line.
  bytes_.release();
  ranges_.release();
  ranges_.push_back({0, 0});
  liveBytes_ = 0;
  maxLength_ = 0;
  allPlainAscii_ = true;
}

void TMemoLines::Append(std::string_view text) {
  // The text's bytes in one piece; its line ends become the ranges' bounds.
  const std::size_t offset = bytes_.size();
  bytes_.append(text.data(), text.size());
  AddRanges(ranges_, offset, text.size());
}

void TMemoLines::Adopt(TPodBuffer<char>&& text) {
  bytes_ = std::move(text);
  ranges_.clear();
  liveBytes_ = 0;
  maxLength_ = 0;
  allPlainAscii_ = true;
  std::size_t size = bytes_.size();
  // A final '\n' makes no extra empty line: "a\nb\n" gives two lines.
  if (size > 0 && bytes_[size - 1] == '\n') --size;
  AddRanges(ranges_, 0, size);
}

TMemoLines::TRange TMemoLines::RangeOf(std::size_t offset, std::size_t length) {
  // An offset reaching 2^40, the 8-byte prefix of a long line included, is refused as bad_alloc.
  if (offset + length + sizeof(std::uint64_t) >= (std::size_t{1} << 40)) throw std::bad_alloc();
  if (length < TRange::kLong) return {offset, length};
  // Room first, so that the block does not move while the line is copied
  // from it.
  const std::uint64_t size = length;
  bytes_.reserve(bytes_.size() + sizeof size + length);
  const std::size_t at = bytes_.size();
  bytes_.append(reinterpret_cast<const char*>(&size), sizeof size);
  char* copy = bytes_.grow_by(length);
  // The line's first copy stays behind as dead bytes.
  std::memcpy(copy, bytes_.data() + offset, length);
  return {at, TRange::kLong};
}

void TMemoLines::AddRanges(TPodBuffer<TRange>& ranges, std::size_t offset, std::size_t size) {
  // Plain ASCII when the bytes outside printable ASCII are the line ends alone.
  const std::size_t outside = CountOutsidePrintable(bytes_.data() + offset, size);
  const std::size_t end = offset + size;
  std::size_t longest = 0;
  std::size_t lines = 0;
  for (;;) {
    // Offsets, not pointers: a long line moves the block.
    const char* at = bytes_.data() + offset;
    const auto* lineEnd =
        offset == end ? nullptr : static_cast<const char*>(std::memchr(at, '\n', end - offset));
    const std::size_t length = lineEnd ? static_cast<std::size_t>(lineEnd - at) : end - offset;
    ranges.push_back(RangeOf(offset, length));
    longest = std::max(longest, length);
    ++lines;
    if (lineEnd == nullptr) break;
    offset += length + 1;
  }
  maxLength_ = std::max(maxLength_, longest);
  allPlainAscii_ = allPlainAscii_ && outside == lines - 1;
  // Live bytes leave out the line ends.
  liveBytes_ += size - (lines - 1);
}

void TMemoLines::Replace(std::size_t first, std::size_t last, std::string_view text) {
  // The replaced lines' bytes become dead.
  for (std::size_t line = first; line <= last; ++line) liveBytes_ -= LengthOf(line);
  const std::size_t offset = bytes_.size();
  bytes_.append(text.data(), text.size());
  TPodBuffer<TRange> added;
  AddRanges(added, offset, text.size());

  const std::size_t removed = last - first + 1;
  const std::size_t tail = ranges_.size() - last - 1;
  // Growing comes before the move and shrinking after it, so the tail is never cut off: three
  // added lines for two removed lines grow the ranges by one, then shift the tail one place right.
  if (added.size() > removed) ranges_.grow_by(added.size() - removed);
  TRange* at = ranges_.data();
  // The areas may overlap, hence memmove.
  std::memmove(at + first + added.size(), at + last + 1, tail * sizeof(TRange));
  if (added.size() < removed) ranges_.resize(ranges_.size() - (removed - added.size()));
  std::memcpy(ranges_.data() + first, added.data(), added.size() * sizeof(TRange));
  // Compacts once the block exceeds twice the live bytes plus 1 MiB: with 10 MiB live, beyond 21
  // MiB.
  if (bytes_.size() > 2 * liveBytes_ + (std::size_t{1} << 20)) Compact();
}

void TMemoLines::Compact() {
  TPodBuffer<char> bytes;
  bytes.reserve(liveBytes_);
  for (std::size_t i = 0; i < ranges_.size(); ++i) {
    const std::string_view line = (*this)[i];
    const std::size_t offset = bytes.size();
    if (ranges_[i].IsLong()) {
      const std::uint64_t size = line.size();
      bytes.append(reinterpret_cast<const char*>(&size), sizeof size);
    }
    bytes.append(line.data(), line.size());
    // Long lines keep their prefix and marker at the new offset.
    ranges_[i] = ranges_[i].IsLong() ? TRange(offset, TRange::kLong) : TRange(offset, line.size());
  }
  bytes_ = std::move(bytes);
}

std::string TMemoLines::Joined(std::size_t first, std::size_t last) const {
  std::size_t size = last - first;
  for (std::size_t line = first; line <= last; ++line) size += LengthOf(line);
  std::string text;
  text.reserve(size);
  for (std::size_t line = first; line <= last; ++line) {
    if (line > first) text += '\n';
    text += (*this)[line];
  }
  return text;
}

int ColumnAtByte(std::string_view line, std::size_t byteOffset) {
  const auto* begin = reinterpret_cast<const unsigned char*>(line.data());
  const auto* in = begin;
  const auto* end = begin + line.size();
  char16_t units[2];
  int count = 0;
  int column = 0;
  // A byte offset inside a multibyte character counts that whole character.
  while (in < end && static_cast<std::size_t>(in - begin) < byteOffset) {
    in += DecodeStep(in, end, units, count);
    column += count;
  }
  return column;
}

std::size_t ByteAtColumn(std::string_view line, int column) {
  const auto* begin = reinterpret_cast<const unsigned char*>(line.data());
  const auto* in = begin;
  const auto* end = begin + line.size();
  char16_t units[2];
  int count = 0;
  // Steps whole characters, so a column inside a surrogate pair moves past the pair, and a column
  // beyond the line gives its size.
  for (int at = 0; in < end && at < column; at += count) in += DecodeStep(in, end, units, count);
  return static_cast<std::size_t>(in - begin);
}

std::size_t TextLength(std::string_view line) {
  // ASCII bytes are one UTF-16 unit each.
  if (IsAscii(line)) return line.size();
  return static_cast<std::size_t>(ColumnAtByte(line, line.size()));
}
