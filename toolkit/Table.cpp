/*
 * Each row is stored as one 32-bit entry into a segment of an adopted block, and its line is found
 * again from that entry and its segment. Cells are cut from the line on each read by the row cut,
 * unless a replaced text exists for that cell and row. Replaced texts live in per-cell columns of
 * 64-bit references: short texts sit inside the reference, longer ones in the arena. Changes
 * either reach the observer at once or, inside an update bracket, are collected and reported when
 * EndUpdate closes the outermost bracket.
 */
#include "toolkit/Table.h"

#include <QtGlobal>
#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/Bits.h"
#include "toolkit/Errors.h"
#include "toolkit/TextFileReader.h"

// ---- replaced cells

namespace {
// A text of up to 7 bytes is kept in the reference itself, tagged by its top
// byte (0xF0 + length), which no offset into the arena has.
constexpr std::size_t kInlineMax = 7;
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "the tag is the reference's last byte");
// The top 5 bits of every tag byte from 0xF0 to 0xF7 are 0x1E, so this test matches every length
// from 0 to 7.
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
    // For n = 6, head holds bytes 0..3 and tail holds bytes 2..5 shifted up by 16 bits. The
    // overlapping bytes 2..3 are ORed with equal values, leaving bytes 0..5 in order. For n = 7
    // the shift is 24, so the text still ends below bit 56.
    ref = head | (static_cast<std::uint64_t>(tail) << ((n - 4) * 8));
  } else if (n >= 2) {
    std::uint16_t head, tail;
    std::memcpy(&head, at, 2);
    std::memcpy(&tail, at + n - 2, 2);
    ref = head | (static_cast<std::uint64_t>(tail) << ((n - 2) * 8));
  } else if (n == 1) {
    ref = static_cast<unsigned char>(at[0]);
  }
  // Because of little-endian order, the text is the reference's first bytes and the tag is its
  // last.
  return ref | (static_cast<std::uint64_t>(0xF0 | n) << 56);
}
}  // namespace

std::string_view TTable::Bytes(const CellRef& ref) const {
  // The view points into the stored reference, so `ref` must be the table's own copy (from
  // ReplacedRef), never a temporary.
  if (IsInline(ref)) return {reinterpret_cast<const char*>(&ref), (ref >> 56) & 7};
  // A longer text stands in the arena after its length.
  std::uint64_t length;
  // The offset need not be 8-byte aligned, so the length is copied out rather than dereferenced.
  std::memcpy(&length, arena_.data() + ref, sizeof length);
  return {arena_.data() + ref + sizeof length, static_cast<std::size_t>(length)};
}

TTable::CellRef TTable::Store(std::string_view text) {
  if (text.size() <= kInlineMax) return Inline(text);
  // `text` may stand in the arena, which can move as it grows: it is read
  // from its place in the arena then.
  const bool inArena = !arena_.empty() && text.data() >= arena_.data() &&
                       text.data() < arena_.data() + arena_.size();
  // grow_by may move the arena, so a view into it is kept as an offset and read again after
  // growing.
  const std::size_t from = inArena ? static_cast<std::size_t>(text.data() - arena_.data()) : 0;
  const std::uint64_t offset = arena_.size();
  const std::uint64_t length = text.size();
  // The layout is an 8-byte length, then the bytes; the returned offset is where the length
  // starts.
  char* at = arena_.grow_by(sizeof length + text.size());
  std::memcpy(at, &length, sizeof length);
  std::memcpy(at + sizeof length, inArena ? arena_.data() + from : text.data(), text.size());
  return offset;
}

inline const TTable::CellRef* TTable::ReplacedRef(std::size_t row, std::size_t cell) const {
  if (cell >= replaced_.size()) return nullptr;
  const TPodBuffer<CellRef>& replaced = replaced_[cell];
  // A row beyond the column's size, or one marked kUnset, has no replaced text.
  return row < replaced.size() && replaced[row] != kUnset ? &replaced[row] : nullptr;
}

void TTable::PutCell(std::size_t row, std::size_t cell, std::string_view text) {
  // The text first: it may be one of this table's own, which the rest moves.
  const CellRef ref = Store(text);
  if (replaced_.size() <= cell) replaced_.resize(cell + 1);
  TPodBuffer<CellRef>& replaced = replaced_[cell];
  if (replaced.size() <= row) {
    // Each column is listed once, when it first gets storage, so RowTexts visits only columns that
    // can hold replacements.
    if (replaced.empty()) replacedCells_.push_back(cell);
    const std::size_t from = replaced.size();
    // The column is sized to every current row at once, so later puts in it do not grow it until
    // rows are appended. Only the new tail is filled with kUnset.
    replaced.resize(static_cast<std::size_t>(rows_));
    std::fill(replaced.data() + from, replaced.data() + replaced.size(), kUnset);
  }
  replaced[row] = ref;
}

void TTable::WillRead(std::int64_t row, bool line) const {
  if (row < 0 || row >= rows_) return;
  const auto r = static_cast<std::size_t>(row);
  if (!line) {
    // The first step touches only the row's 4-byte entry. The second step computes the line's
    // start and touches that.
    platform::PrefetchForRead(lines_.data() + r);
    return;
  }
  platform::PrefetchForRead(LineOf(r).data());
}

// ---- lines

namespace {
// A segment's lines start less than this far from its base, so that a
// line's start fits in 30 bits.
constexpr std::size_t kSegmentBytes = std::size_t{1} << 30;
// The bytes between one line's end and the next one's start, in the low bits.
constexpr std::uint32_t kGapBits = 2;
constexpr std::uint32_t kMostGap = (1u << kGapBits) - 1;
}  // namespace

void TTable::AppendText(TTextFileReader&& text, const TRowCut& cut, std::size_t lineBytes) {
  const TTableUpdate update(*this);  // one view update for the whole text
  // Reserves an estimate of the row count: 1,000,000 bytes with 100-byte lines reserves 10,001
  // entries.
  ReserveLines(text.Text().size() / lineBytes + 1);
  // AppendLine throws unless every line read afterwards lies inside this block, so the reader's
  // lines must be views of the bytes handed over here.
  AdoptBlock(text.TakeText(), cut);
  while (!text.Eof()) AppendLine(text.ReadLine());
}

void TTable::AdoptBlock(TPodBuffer<char>&& bytes, const TRowCut& cut) {
  // The cut is compared by address. After Clear, rows_ is 0 and a different cut is accepted.
  if (rows_ > 0 && cut_ != &cut) throw std::logic_error("every block of a table has one cut");
  cut_ = &cut;
  cellsOfEveryRow_ = cut.CellsOfEveryRow();
  blocks_.push_back(std::move(bytes));
  // Lines of different blocks cannot share a base, so a new block's first line always starts a new
  // segment.
  lastSegmentOpen_ = false;
}

std::int64_t TTable::AppendLine(std::string_view line) {
  if (blocks_.empty()) throw std::logic_error("a row is a line of an adopted block");
  const TPodBuffer<char>& block = blocks_.back();
  const char* begin = block.data();
  // The size is compared first, so `block.size() - line.size()` cannot wrap around.
  if (line.data() < begin || line.size() > block.size() ||
      static_cast<std::size_t>(line.data() - begin) > block.size() - line.size()) {
    throw std::logic_error("a row is a line of the block adopted last");
  }
  const std::int64_t row = rows_;
  // The observer is told about each row only outside a bracket; inside one, NoteStructureChange
  // records a pending reset instead.
  const bool direct = observer_ != nullptr && !IsUpdating();
  if (direct) observer_->RowsAboutToBeAppended(row, row);
  NoteStructureChange();
  if (lastSegmentOpen_) {
    TSegment& last = segments_.back();
    const char* lastEnd = last.base + last.lastEnd;
    const std::size_t end = static_cast<std::size_t>(line.data() - last.base) + line.size();
    // If the last line ends at base + 100 and this one starts at base + 102, the gap of 2 fits.
    // The previous entry's low bits become 2, and this row's entry is 102 << 2 = 408. Requiring
    // the end to lie below 2^30 keeps the start times 4 within 32 bits.
    if (line.data() >= lastEnd && line.data() - lastEnd <= kMostGap && end < kSegmentBytes) {
      lines_[static_cast<std::size_t>(row) - 1] |=
          static_cast<std::uint32_t>(line.data() - lastEnd);
      lines_.push_back(static_cast<std::uint32_t>(line.data() - last.base) << kGapBits);
      last.lastEnd = end;
      ++rows_;
      if (direct) observer_->RowsAppended();
      return row;
    }
  }
  // A line that does not follow the last one closely, or that would start
  // too far from its base, starts a segment of its own.
  segments_.push_back({row, line.data(), line.size()});
  // A segment's first line starts at its base, so its entry is 0. Its low gap bits are set later
  // if a next line joins.
  lines_.push_back(0);
  lastSegmentOpen_ = true;
  ++rows_;
  if (direct) observer_->RowsAppended();
  return row;
}

std::string_view TTable::LineOf(std::size_t row) const {
  std::size_t s = 0;
  if (segments_.size() > 1) {
    // The last segment that starts at or before the row.
    const auto after = std::upper_bound(
        segments_.begin(), segments_.end(), static_cast<std::int64_t>(row),
        [](std::int64_t r, const TSegment& segment) { return r < segment.firstRow; });
    // upper_bound finds the first segment starting after the row; the one before it holds the row.
    // This works because the first segment always starts at row 0.
    s = static_cast<std::size_t>(after - segments_.begin()) - 1;
  }
  const TSegment& segment = segments_[s];
  const std::int64_t segmentEnd = s + 1 < segments_.size() ? segments_[s + 1].firstRow : rows_;
  const std::uint32_t entry = lines_[row];
  const std::size_t start = entry >> kGapBits;
  // With entry 2 and next entry 408, the line runs from 0 to 102 - 2 = 100. The segment's last row
  // has no next entry and uses lastEnd instead.
  const std::size_t end = static_cast<std::int64_t>(row) + 1 < segmentEnd
                              ? (lines_[row + 1] >> kGapBits) - (entry & kMostGap)
                              : segment.lastEnd;
  return {segment.base + start, end - start};
}

// ---- cells

bool TTable::FindCell(std::size_t row, std::int64_t cell, std::string_view& text) const {
  if (cell < 0) return false;
  const auto c = static_cast<std::size_t>(cell);
  // A replaced cell is one the row has: its line has not changed since.
  if (const CellRef* replaced = ReplacedRef(row, c)) {
    text = Bytes(*replaced);
    return true;
  }
  return cut_->Cell(LineOf(row), c, text);
}

void TTable::CheckRow(std::int64_t row) const {
  if (row < 0 || row >= rows_) RaiseListIndexError(row);
}

bool TTable::RowHasCell(std::size_t row, std::int64_t cell) const {
  if (cell < 0) return false;
  // A cut with a fixed cell count answers without the line being read.
  if (cellsOfEveryRow_ > 0) return static_cast<std::size_t>(cell) < cellsOfEveryRow_;
  std::string_view text;
  return FindCell(row, cell, text);
}

std::string_view TTable::Caption(std::int64_t row) const {
  CheckRow(row);
  std::string_view text;
  if (!FindCell(static_cast<std::size_t>(row), 0, text)) RaiseListIndexError(-1);
  return text;
}

void TTable::SetCaption(std::int64_t row, std::string_view text) {
  CheckRow(row);
  if (!RowHasCell(static_cast<std::size_t>(row), 0)) RaiseListIndexError(-1);
  PutCell(static_cast<std::size_t>(row), 0, text);
  NoteCellChange(row);
}

std::int64_t TTable::SubItemCount(std::int64_t row) const {
  CheckRow(row);
  const std::size_t cells = cellsOfEveryRow_ > 0
                                ? cellsOfEveryRow_
                                : cut_->Cells(LineOf(static_cast<std::size_t>(row)), nullptr, 0);
  return static_cast<std::int64_t>(cells) - 1;
}

std::string_view TTable::SubItem(std::int64_t row, std::int64_t index) const {
  CheckRow(row);
  std::string_view text;
  if (index < 0 || !FindCell(static_cast<std::size_t>(row), index + 1, text)) {
    RaiseListIndexError(index);
  }
  return text;
}

void TTable::SetSubItem(std::int64_t row, std::int64_t index, std::string_view text) {
  CheckRow(row);
  // Only a cell the row already has can be replaced, so a replaced text never adds a cell.
  if (index < 0 || !RowHasCell(static_cast<std::size_t>(row), index + 1)) {
    RaiseListIndexError(index);
  }
  PutCell(static_cast<std::size_t>(row), static_cast<std::size_t>(index + 1), text);
  NoteCellChange(row);
}

bool TTable::HasCell(std::int64_t row, std::int64_t cell) const {
  CheckRow(row);
  return RowHasCell(static_cast<std::size_t>(row), cell);
}

std::size_t TTable::RowTexts(std::int64_t row, std::string_view* out, std::size_t max) const {
  CheckRow(row);
  const auto r = static_cast<std::size_t>(row);
  const std::size_t count = cut_->Cells(LineOf(r), out, max);
  // The cut's views are overlaid with replaced texts, but only for cells inside both `max` and the
  // row's count.
  for (const std::size_t cell : replacedCells_) {
    if (cell >= max || cell >= count) continue;
    if (const CellRef* replaced = ReplacedRef(r, cell)) out[cell] = Bytes(*replaced);
  }
  return count;
}

std::string_view TTable::CellOrEmpty(std::int64_t row, std::int64_t cell) const {
  if (row < 0 || row >= rows_) return {};
  std::string_view text;
  return FindCell(static_cast<std::size_t>(row), cell, text) ? text : std::string_view();
}

// ---- changes and their observer

void TTable::Clear() {
  // Outside a bracket the observer hears about the reset directly. Inside one, NoteStructureChange
  // defers it to EndUpdate.
  const bool direct = observer_ != nullptr && !IsUpdating();
  if (direct) observer_->TableAboutToReset();
  NoteStructureChange();
  cut_ = nullptr;
  cellsOfEveryRow_ = 0;
  blocks_.clear();
  segments_.clear();
  // Unlike clear, release gives the row entries' and arena's memory back.
  lines_.release();
  rows_ = 0;
  lastSegmentOpen_ = false;
  replaced_.clear();
  replacedCells_.clear();
  arena_.release();
  if (direct) observer_->TableReset();
}

void TTable::NoteStructureChange() {
  if (observer_ == nullptr) return;
  if (IsUpdating()) {
    // TableAboutToReset is sent only at the bracket's first structure change; the matching
    // TableReset waits for EndUpdate.
    if (!resetPending_) observer_->TableAboutToReset();
    resetPending_ = true;
  }
}

void TTable::NoteCellChange(std::int64_t row) {
  if (observer_ == nullptr) return;
  if (!IsUpdating()) {
    observer_->CellsChanged(row, row);
    return;
  }
  if (dirtyFirst_ < 0 || row < dirtyFirst_) dirtyFirst_ = row;
  // The dirty range widens to cover every row changed inside the bracket.
  if (row > dirtyLast_) dirtyLast_ = row;
}

void TTable::EndUpdate() {
  if (updateCount_ <= 0) return;
  // Nested brackets report only when the outermost one closes; an EndUpdate without a bracket is
  // ignored.
  if (--updateCount_ > 0) return;
  const bool reset = resetPending_;
  const std::int64_t first = dirtyFirst_;
  const std::int64_t last = dirtyLast_;
  // The pending state is cleared even when there is no observer, so the next bracket starts empty.
  resetPending_ = false;
  dirtyFirst_ = dirtyLast_ = -1;
  if (observer_ == nullptr) return;
  // A reset covers any cell changes made in the same bracket, so those are not reported
  // separately.
  if (reset) {
    observer_->TableReset();
  } else if (first >= 0) {
    observer_->CellsChanged(first, last);
  }
}
