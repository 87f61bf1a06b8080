#include "toolkit/Table.h"

#include <QtGlobal>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Bits.h"
#include "toolkit/Convert.h"
#include "toolkit/Errors.h"

namespace {
constexpr int kOffsetBits = 40;
constexpr std::uint64_t kInText = std::uint64_t{1} << 39;
constexpr std::uint64_t kOffsetMask = kInText - 1;
// The length of a text kept in the arena with its length in 8 bytes before
// it: one from kLongFrom bytes on.
constexpr std::uint64_t kLongLength = (std::uint64_t{1} << (64 - kOffsetBits)) - 1;
constexpr std::size_t kLongFrom = 0xF00000;
// A text of up to 7 bytes is kept in the reference itself, tagged by its top
// byte (0xF0 + length), which no other reference has.
constexpr std::size_t kInlineMax = 7;
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "the tag is the reference's last byte");
inline bool IsInline(std::uint64_t ref) { return (ref >> 59) == 0x1E; }
inline std::uint64_t Inline(std::string_view text) {
  // Two overlapping loads of fixed size instead of a copy of any size.
  const char* at = text.data();
  const std::size_t n = text.size();
  std::uint64_t ref = 0;
  if (n >= 4) {
    std::uint32_t head, tail;
    std::memcpy(&head, at, 4);
    std::memcpy(&tail, at + n - 4, 4);
    ref = head | (static_cast<std::uint64_t>(tail) << ((n - 4) * 8));
  } else if (n >= 2) {
    std::uint16_t head, tail;
    std::memcpy(&head, at, 2);
    std::memcpy(&tail, at + n - 2, 2);
    ref = head | (static_cast<std::uint64_t>(tail) << ((n - 2) * 8));
  } else if (n == 1) {
    ref = static_cast<unsigned char>(at[0]);
  }
  return ref | (static_cast<std::uint64_t>(0xF0 | n) << 56);
}
}  // namespace

// ---- references

namespace {
// A row's references while they are made: on the stack for a usual row.
class TRowRefs {
 public:
  explicit TRowRefs(std::size_t count) {
    if (count > kLocal) many_.resize(count);
  }
  std::uint64_t& operator[](std::size_t i) { return data()[i]; }
  std::uint64_t* data() { return many_.empty() ? local_ : many_.data(); }

 private:
  static constexpr std::size_t kLocal = 32;
  std::uint64_t local_[kLocal];
  std::vector<std::uint64_t> many_;
};
}  // namespace

std::string_view TTable::Bytes(const CellRef& ref) const {
  if (IsInline(ref)) return {reinterpret_cast<const char*>(&ref), (ref >> 56) & 7};
  std::uint64_t offset = ref & kOffsetMask;
  std::uint64_t length = ref >> kOffsetBits;
  if (ref & kInText) return {text_.data() + offset, static_cast<std::size_t>(length)};
  if (length == kLongLength) {
    std::memcpy(&length, arena_.data() + offset, sizeof length);
    offset += sizeof length;
  }
  return {arena_.data() + offset, static_cast<std::size_t>(length)};
}

TTable::CellRef TTable::Store(std::string_view text) {
  if (text.size() <= kInlineMax) return Inline(text);
  const std::uint64_t offset = arena_.size();
  if (offset > kOffsetMask) throw std::bad_alloc();
  if (text.size() < kLongFrom) {
    arena_.append(text.data(), text.size());
    return offset | (static_cast<std::uint64_t>(text.size()) << kOffsetBits);
  }
  const std::uint64_t length = text.size();
  arena_.append(reinterpret_cast<const char*>(&length), sizeof length);
  arena_.append(text.data(), text.size());
  return offset | (kLongLength << kOffsetBits);
}

TTable::CellRef TTable::Refer(std::string_view text) {
  if (text.size() <= kInlineMax) return Inline(text);
  const char* begin = text_.data();
  if (text.data() >= begin && text.data() + text.size() <= begin + text_.size() &&
      text.size() < kLongFrom && !text_.empty()) {
    const auto offset = static_cast<std::uint64_t>(text.data() - begin);
    return offset | kInText | (static_cast<std::uint64_t>(text.size()) << kOffsetBits);
  }
  return Store(text);
}

TTable::CellRef TTable::OwnRef(std::string_view text) {
  if (text.size() <= kInlineMax) return Inline(text);
  const bool inArena = text.data() >= arena_.data() && text.data() < arena_.data() + arena_.size();
  if (inArena) return Store(std::string(text));
  return Refer(text);
}

TTable::CellRef* TTable::NewRow(std::size_t cells) {
  if (rows_ == 0 && rowStart_.empty()) width_ = cells;
  if (width_ > 0 && cells != width_) {
    // The first row of another width: from here on every row's start is kept.
    rowStart_.reserve(static_cast<std::size_t>(rows_) * 2 + 64);
    for (std::int64_t r = 0; r < rows_; ++r)
      rowStart_.push_back(static_cast<std::size_t>(r) * width_);
    width_ = 0;
  }
  if (width_ == 0) rowStart_.push_back(cells_.size());
  ++rows_;
  return cells_.grow_by(cells);
}

void TTable::AdoptText(TPodBuffer<char>&& text) {
  if (rows_ != 0) throw std::logic_error("text is adopted by an empty table");
  text_ = std::move(text);
  if (text_.size() > kOffsetMask) throw std::bad_alloc();
}

// ---- the line form

void TTable::UseLineColumns(const TColumnCut* columns, std::size_t count) {
  if (rows_ != 0 || LineForm()) throw std::logic_error("line columns are set on an empty table");
  if (count == 0) throw std::logic_error("a line row has a caption");
  columns_.assign(columns, columns + count);
  lineReach_ = 0;
  for (const TColumnCut& cut : columns_) lineReach_ = std::max(lineReach_, cut.start + cut.length);
  replaced_.clear();
  replaced_.resize(count);
}

void TTable::UseSeparatedLines(char separator) {
  if (rows_ != 0 || LineForm()) throw std::logic_error("separated lines are set on an empty table");
  separator_ = static_cast<unsigned char>(separator);
  replaced_.clear();
}

std::int64_t TTable::AppendLineRow(std::string_view line) {
  if (!LineForm()) throw std::logic_error("a line row in a table without line columns");
  const std::int64_t row = Count();
  const bool direct = observer_ != nullptr && !IsUpdating();
  if (direct) observer_->RowsAboutToBeAppended(row, row);
  NoteStructureChange();
  PushLine(line);
  ++rows_;
  if (direct) observer_->RowsAppended();
  return row;
}

// A line is kept by where it starts in the adopted text (4 bytes a row) as
// long as each line follows the one before after a line end; where it ends
// follows from where the next one starts, and the last one's end is kept
// after the starts. Any other line turns every row's line into a reference.
namespace {
// The line end that the bytes just before `next` make, for a line that
// starts at `start`: 2 for CR LF, 1 for LF or CR, else 0.
inline std::size_t LineEndBefore(const char* text, std::size_t start, std::size_t next) {
  if (next > start && text[next - 1] == '\n')
    return next - 1 > start && text[next - 2] == '\r' ? 2 : 1;
  if (next > start && text[next - 1] == '\r') return 1;
  return 0;
}
}  // namespace

std::string_view TTable::LineOf(std::size_t row) const {
  std::string_view line;
  if (lineStartsOnly_) {
    const std::size_t start = lineStarts_[row];
    std::size_t end = lineStarts_[row + 1];
    if (row + 1 < static_cast<std::size_t>(rows_)) end -= LineEndBefore(text_.data(), start, end);
    line = {text_.data() + start, end - start};
  } else {
    line = Bytes(lines_[row]);
  }
  // Bytes beyond the columns' reach are never cut.
  return columns_.empty() ? line : line.substr(0, lineReach_);
}

void TTable::PushLine(std::string_view line) {
  const bool inText = !text_.empty() && line.data() >= text_.data() &&
                      line.data() + line.size() <= text_.data() + text_.size();
  if (lineStartsOnly_ && inText && text_.size() <= UINT32_MAX) {
    const auto start = static_cast<std::size_t>(line.data() - text_.data());
    if (rows_ == 0) {
      lineStarts_.push_back(static_cast<std::uint32_t>(start));
      lineStarts_.push_back(static_cast<std::uint32_t>(start + line.size()));
      return;
    }
    // The line must follow the last one after exactly the line end that
    // where it starts would be taken to make.
    const std::size_t lastStart = lineStarts_[static_cast<std::size_t>(rows_) - 1];
    const std::size_t lastEnd = lineStarts_[static_cast<std::size_t>(rows_)];
    if (start >= lastEnd && start - lastEnd == LineEndBefore(text_.data(), lastStart, start)) {
      lineStarts_[static_cast<std::size_t>(rows_)] = static_cast<std::uint32_t>(start);
      lineStarts_.push_back(static_cast<std::uint32_t>(start + line.size()));
      return;
    }
  }
  if (lineStartsOnly_) {
    // From here on every line is a reference.
    lines_.reserve(static_cast<std::size_t>(rows_) + 64);
    for (std::size_t r = 0; r < static_cast<std::size_t>(rows_); ++r)
      lines_.push_back(Refer(LineOf(r)));
    lineStarts_.release();
    lineStartsOnly_ = false;
  }
  lines_.push_back(Refer(columns_.empty() ? line : line.substr(0, lineReach_)));
}

std::size_t TTable::PieceCount(std::string_view line) const {
  std::size_t count = 1;
  const char* at = line.data();
  const char* end = at + line.size();
  while (at < end) {
    const char* hit = NextSeparator(at, end);
    if (hit == nullptr) break;
    ++count;
    at = hit + 1;
  }
  return count;
}

bool TTable::FindPiece(std::string_view line, std::size_t index, std::string_view& piece) const {
  const char* at = line.data();
  const char* end = at + line.size();
  for (;; --index) {
    const char* hit = NextSeparator(at, end);
    const char* stop = hit == nullptr ? end : hit;
    if (index == 0) {
      piece = {at, static_cast<std::size_t>(stop - at)};
      return true;
    }
    if (hit == nullptr) return false;
    at = stop + 1;
  }
}

inline const TTable::CellRef* TTable::ReplacedRef(std::size_t row, std::size_t cell) const {
  if (cell >= replaced_.size()) return nullptr;
  const TPodBuffer<CellRef>& replaced = replaced_[cell];
  return row < replaced.size() && replaced[row] != kUnset ? &replaced[row] : nullptr;
}

bool TTable::ReplacedCell(std::int64_t row, std::size_t cell, std::string_view& text) const {
  const CellRef* replaced = ReplacedRef(static_cast<std::size_t>(row), cell);
  if (replaced == nullptr) return false;
  text = Bytes(*replaced);
  return true;
}

inline bool TTable::FindLineCell(std::size_t row, std::size_t cell, std::string_view line,
                                 std::string_view& text) const {
  // A replaced cell is one the row has: its line has not changed since.
  if (const CellRef* replaced = ReplacedRef(row, cell)) {
    text = Bytes(*replaced);
    return true;
  }
  if (separator_ >= 0) return FindPiece(line, cell == 0 ? 0 : cell - 1, text);
  if (cell >= columns_.size()) return false;
  text = CutColumn(line, columns_[cell]);
  return true;
}

inline std::string_view TTable::LineCell(std::size_t row, std::size_t cell,
                                         std::string_view line) const {
  if (const CellRef* replaced = ReplacedRef(row, cell)) return Bytes(*replaced);
  if (separator_ < 0) return CutColumn(line, columns_[cell]);
  std::string_view text;
  FindPiece(line, cell == 0 ? 0 : cell - 1, text);
  return text;
}

void TTable::KeepCellsInGeneralForm() {
  // Each row's texts copied into a table of the general form, which then
  // takes this one's place; the adopted text is let go.
  TTable general;
  std::vector<std::string_view> texts;
  for (std::int64_t r = 0; r < rows_; ++r) {
    texts.resize(CellCount(static_cast<std::size_t>(r)));
    RowTexts(r, texts.data(), texts.size());
    general.AppendRow(texts[0], texts.data() + 1, texts.size() - 1);
  }
  text_ = std::move(general.text_);
  arena_ = std::move(general.arena_);
  cells_ = std::move(general.cells_);
  rowStart_ = std::move(general.rowStart_);
  width_ = general.width_;
  ForgetLines();
}

void TTable::ForgetLines() {
  columns_.clear();
  separator_ = -1;
  lineReach_ = 0;
  lines_.release();
  lineStarts_.release();
  lineStartsOnly_ = true;
  replaced_.clear();
}

// ---- both forms

std::string_view TTable::CellText(std::size_t row, std::size_t cell) const {
  if (LineForm()) return LineCell(row, cell, LineOf(row));
  return Bytes(cells_[RowStart(row) + cell]);
}

void TTable::PutCell(std::size_t row, std::size_t cell, std::string_view text) {
  // `text` may be this table's own: a short one is read into its reference
  // before anything changes, and a longer one in the arena, which Store()
  // can move, is copied first.
  const CellRef ref = OwnRef(text);
  if (!LineForm()) {
    cells_[RowStart(row) + cell] = ref;
    return;
  }
  if (replaced_.size() <= cell) replaced_.resize(cell + 1);
  TPodBuffer<CellRef>& replaced = replaced_[cell];
  if (replaced.size() <= row) {
    const std::size_t from = replaced.size();
    replaced.resize(static_cast<std::size_t>(rows_));
    std::fill(replaced.data() + from, replaced.data() + replaced.size(), kUnset);
  }
  replaced[row] = ref;
}

void TTable::WillReplace(std::int64_t row, std::int64_t index) const {
  const auto cell = static_cast<std::size_t>(index + 1);
  const auto r = static_cast<std::size_t>(row);
  if (row < 0 || index < 0 || row >= rows_) return;
  if (LineForm()) {
    if (cell < replaced_.size() && r < replaced_[cell].size()) {
      platform::PrefetchForWrite(replaced_[cell].data() + r);
    }
  } else if (cell < CellCount(r)) {
    platform::PrefetchForWrite(cells_.data() + RowStart(r) + cell);
  }
}

void TTable::Reserve(std::size_t cells, std::size_t bytes) {
  if (LineForm()) return;
  cells_.reserve(cells_.size() + cells);
  arena_.reserve(arena_.size() + bytes);
}

void TTable::NoteStructureChange() {
  if (observer_ == nullptr) return;
  if (IsUpdating()) {
    if (!resetPending_) observer_->TableAboutToReset();
    resetPending_ = true;
  }
}

void TTable::Clear() {
  const bool direct = observer_ != nullptr && !IsUpdating();
  if (direct) observer_->TableAboutToReset();
  NoteStructureChange();
  text_.release();
  arena_.release();
  cells_.release();
  rowStart_.release();
  ForgetLines();
  width_ = 0;
  rows_ = 0;
  if (direct) observer_->TableReset();
}

std::int64_t TTable::AppendRow(std::string_view caption, const std::string_view* subItems,
                               std::size_t count) {
  const std::int64_t row = Count();
  const bool direct = observer_ != nullptr && !IsUpdating();
  if (direct) observer_->RowsAboutToBeAppended(row, row);
  NoteStructureChange();
  if (separator_ >= 0) KeepCellsInGeneralForm();
  if (!columns_.empty()) {
    // A row not cut from a line: an empty line with every cell replaced.
    if (count + 1 != columns_.size())
      throw std::logic_error("a row of another width in a table of line columns");
    PushLine({});
    ++rows_;
    for (std::size_t c = 0; c <= count; ++c) PutCell(row, c, c == 0 ? caption : subItems[c - 1]);
    if (direct) observer_->RowsAppended();
    return row;
  }
  // The references first: a short text given may be one of this table's,
  // kept in the cells that NewRow() can move.
  TRowRefs refs(count + 1);
  refs[0] = Refer(caption);
  for (std::size_t i = 0; i < count; ++i) refs[i + 1] = Refer(subItems[i]);
  std::memcpy(NewRow(count + 1), refs.data(), (count + 1) * sizeof(CellRef));
  if (direct) observer_->RowsAppended();
  return row;
}

std::int64_t TTable::AppendRowCaptionFirst(const std::string_view* subItems, std::size_t count) {
  if (LineForm()) return AppendRow(subItems[0], subItems, count);
  const std::int64_t row = Count();
  const bool direct = observer_ != nullptr && !IsUpdating();
  if (direct) observer_->RowsAboutToBeAppended(row, row);
  NoteStructureChange();
  TRowRefs refs(count + 1);
  for (std::size_t i = 0; i < count; ++i) refs[i + 1] = Refer(subItems[i]);
  refs[0] = refs[1];
  std::memcpy(NewRow(count + 1), refs.data(), (count + 1) * sizeof(CellRef));
  if (direct) observer_->RowsAppended();
  return row;
}

bool TTable::RowHasCell(std::size_t row, std::int64_t cell) const {
  if (cell < 0) return false;
  if (separator_ < 0) return static_cast<std::size_t>(cell) < CellCount(row);  // the line unread
  std::string_view text;
  return FindCell(row, cell, text);
}

bool TTable::FindCell(std::size_t row, std::int64_t cell, std::string_view& text) const {
  if (cell < 0) return false;
  const auto c = static_cast<std::size_t>(cell);
  // A separated line is read only as far as the piece asked for, and not
  // at all for a replaced cell.
  if (separator_ >= 0) {
    if (const CellRef* replaced = ReplacedRef(row, c)) {
      text = Bytes(*replaced);
      return true;
    }
    return FindPiece(LineOf(row), c == 0 ? 0 : c - 1, text);
  }
  if (c >= CellCount(row)) return false;
  text = CellText(row, c);
  return true;
}

bool TTable::HasCell(std::int64_t row, std::int64_t cell) const {
  if (row < 0 || row >= Count()) RaiseListIndexError(row);
  return RowHasCell(static_cast<std::size_t>(row), cell);
}

void TTable::CheckCell(std::int64_t row, std::int64_t cell) const {
  if (row < 0 || row >= Count()) RaiseListIndexError(row);
  // The caption always exists; a sub-item index is reported as such.
  if (!RowHasCell(static_cast<std::size_t>(row), cell)) RaiseListIndexError(cell - 1);
}

std::string_view TTable::Caption(std::int64_t row) const {
  CheckCell(row, 0);
  return CellText(static_cast<std::size_t>(row), 0);
}

void TTable::SetCaption(std::int64_t row, std::string_view text) {
  CheckCell(row, 0);
  PutCell(static_cast<std::size_t>(row), 0, text);
  NoteCellChange(row);
}

std::int64_t TTable::SubItemCount(std::int64_t row) const {
  if (row < 0 || row >= Count()) RaiseListIndexError(row);
  return static_cast<std::int64_t>(CellCount(static_cast<std::size_t>(row))) - 1;
}

std::string_view TTable::SubItem(std::int64_t row, std::int64_t index) const {
  if (index < 0) {
    if (row < 0 || row >= Count()) RaiseListIndexError(row);
    RaiseListIndexError(index);
  }
  // Checked and cut at once, so that a separated line is read only once.
  if (row < 0 || row >= Count()) RaiseListIndexError(row);
  std::string_view text;
  if (!FindCell(static_cast<std::size_t>(row), index + 1, text)) RaiseListIndexError(index);
  return text;
}

void TTable::SetSubItem(std::int64_t row, std::int64_t index, std::string_view text) {
  if (index < 0) {
    if (row < 0 || row >= Count()) RaiseListIndexError(row);
    RaiseListIndexError(index);
  }
  CheckCell(row, index + 1);
  PutCell(static_cast<std::size_t>(row), static_cast<std::size_t>(index + 1), text);
  NoteCellChange(row);
}

std::size_t TTable::RowTexts(std::int64_t row, std::string_view* out, std::size_t max) const {
  if (row < 0 || row >= Count()) RaiseListIndexError(row);
  const auto r = static_cast<std::size_t>(row);
  const std::size_t count = CellCount(r);
  const std::size_t wanted = std::min(count, max);
  if (!LineForm()) {
    for (std::size_t i = 0; i < wanted; ++i) out[i] = CellText(r, i);
    return count;
  }
  // The line once, then each cell cut from it unless replaced.
  const std::string_view line = LineOf(r);
  if (separator_ >= 0) {
    // The pieces in one pass: the caption is piece 0, cell i + 1 piece i.
    const char* at = line.data();
    const char* end = at + line.size();
    for (std::size_t i = 1; i < wanted; ++i) {
      const char* hit = NextSeparator(at, end);
      const char* stop = hit == nullptr ? end : hit;
      out[i] = {at, static_cast<std::size_t>(stop - at)};
      at = hit == nullptr ? end : stop + 1;
    }
    if (wanted == 1) FindPiece(line, 0, out[0]);
    if (wanted > 1) out[0] = out[1];
    for (std::size_t i = 0; i < wanted; ++i) {
      if (const CellRef* replaced = ReplacedRef(r, i)) out[i] = Bytes(*replaced);
    }
    return count;
  }
  for (std::size_t i = 0; i < wanted; ++i) out[i] = LineCell(r, i, line);
  return count;
}

std::string_view TTable::CellOrEmpty(std::int64_t row, std::int64_t cell) const {
  if (row < 0 || row >= Count()) return {};
  std::string_view text;
  FindCell(static_cast<std::size_t>(row), cell, text);
  return text;
}

void TTable::NoteCellChange(std::int64_t row) {
  if (observer_ == nullptr) return;
  if (!IsUpdating()) {
    observer_->CellsChanged(row, row);
    return;
  }
  if (dirtyFirst_ < 0 || row < dirtyFirst_) dirtyFirst_ = row;
  if (row > dirtyLast_) dirtyLast_ = row;
}

void TTable::EndUpdate() {
  if (updateCount_ <= 0) return;
  if (--updateCount_ > 0) return;
  const bool reset = resetPending_;
  const std::int64_t first = dirtyFirst_;
  const std::int64_t last = dirtyLast_;
  resetPending_ = false;
  dirtyFirst_ = dirtyLast_ = -1;
  if (observer_ == nullptr) return;
  if (reset) {
    observer_->TableReset();
  } else if (first >= 0) {
    observer_->CellsChanged(first, last);
  }
}
