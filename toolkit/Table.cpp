#include "toolkit/Table.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "toolkit/Errors.h"

namespace {
constexpr int kOffsetBits = 40;
constexpr std::uint64_t kOffsetMask = (std::uint64_t{1} << kOffsetBits) - 1;
// A cell this long or longer keeps its length in 8 bytes before its text.
constexpr std::uint64_t kLongLength = (std::uint64_t{1} << (64 - kOffsetBits)) - 1;
}  // namespace

// ---- the general form: cell references into an arena

std::string_view TTable::Bytes(CellRef ref) const {
  std::uint64_t offset = ref & kOffsetMask;
  std::uint64_t length = ref >> kOffsetBits;
  if (length == kLongLength) {
    std::memcpy(&length, arena_.data() + offset, sizeof length);
    offset += sizeof length;
  }
  return {arena_.data() + offset, static_cast<std::size_t>(length)};
}

TTable::CellRef TTable::Store(std::string_view text) {
  const std::uint64_t offset = arena_.size();
  if (offset > kOffsetMask) throw std::bad_alloc();
  if (text.size() < kLongLength) {
    arena_.append(text.data(), text.size());
    return offset | (static_cast<std::uint64_t>(text.size()) << kOffsetBits);
  }
  const std::uint64_t length = text.size();
  arena_.append(reinterpret_cast<const char*>(&length), sizeof length);
  arena_.append(text.data(), text.size());
  return offset | (kLongLength << kOffsetBits);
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

// ---- the slotted form

void TTable::UseSlots(const std::uint8_t* sizes, std::size_t count) {
  if (rows_ != 0) throw std::logic_error("slots are set on an empty table");
  slotted_ = true;
  slotSize_.assign(sizes, sizes + count);
  slotStart_.clear();
  // A row's block: for each cell a length byte, then its slot, so that a
  // cell's length and text share a cache line.
  stride_ = 0;
  for (std::size_t c = 0; c < count; ++c) {
    if (sizes[c] >= kAside) throw std::logic_error("a slot is below 255 bytes");
    slotStart_.push_back(stride_);
    stride_ += 1 + static_cast<std::size_t>(sizes[c]);
  }
}

std::int64_t TTable::AppendSlottedRow(std::string_view caption, const std::string_view* subItems,
                                      std::size_t count) {
  const std::size_t width = slotSize_.size();
  if (count + 1 != width) throw std::logic_error("a row of another width in a slotted table");
  const auto row = static_cast<std::size_t>(rows_);
  char* bytes = arena_.grow_by(stride_);
  ++rows_;
  for (std::size_t c = 0; c < width; ++c) {
    const std::string_view text = c == 0 ? caption : subItems[c - 1];
    auto& length = reinterpret_cast<std::uint8_t&>(bytes[slotStart_[c]]);
    char* slot = bytes + slotStart_[c] + 1;
    if (text.size() <= slotSize_[c]) {
      if (!text.empty()) std::memcpy(slot, text.data(), text.size());
      std::memset(slot + text.size(), 0, slotSize_[c] - text.size());
      length = static_cast<std::uint8_t>(text.size());
    } else {
      std::memset(slot, 0, slotSize_[c]);
      aside_[row * width + c] = std::string(text);
      length = kAside;
    }
  }
  return static_cast<std::int64_t>(row);
}

// ---- both forms

std::string_view TTable::CellText(std::size_t row, std::size_t cell) const {
  if (!slotted_) return Bytes(cells_[RowStart(row) + cell]);
  const char* at = arena_.data() + row * stride_ + slotStart_[cell];
  const auto length = static_cast<std::uint8_t>(*at);
  if (length == kAside) return aside_.at(row * slotSize_.size() + cell);
  return {at + 1, length};
}

void TTable::PutCell(std::size_t row, std::size_t cell, std::string_view text) {
  if (!slotted_) {
    CellRef& ref = cells_[RowStart(row) + cell];
    // `text` may point into the arena itself, which Store() can move.
    if (text.data() >= arena_.data() && text.data() < arena_.data() + arena_.size()) {
      ref = Store(std::string(text));
    } else {
      ref = Store(text);
    }
    return;
  }
  const std::size_t index = row * slotSize_.size() + cell;
  char* at = arena_.data() + row * stride_ + slotStart_[cell];
  auto& length = reinterpret_cast<std::uint8_t&>(*at);
  if (text.size() <= slotSize_[cell]) {
    // memmove: the text may be this very slot's, or overlap it.
    if (!text.empty()) std::memmove(at + 1, text.data(), text.size());
    if (length == kAside) aside_.erase(index);
    length = static_cast<std::uint8_t>(text.size());
  } else {
    std::string kept(text);  // `text` may be the aside text being replaced
    aside_[index] = std::move(kept);
    length = kAside;
  }
}

void TTable::Reserve(std::size_t cells, std::size_t bytes) {
  if (slotted_) {
    arena_.reserve(arena_.size() + cells / (slotSize_.empty() ? 1 : slotSize_.size()) * stride_);
    return;
  }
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
  arena_.release();
  cells_.release();
  rowStart_.release();
  aside_.clear();
  slotted_ = false;
  slotSize_.clear();
  slotStart_.clear();
  stride_ = 0;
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
  if (slotted_) {
    AppendSlottedRow(caption, subItems, count);
    if (direct) observer_->RowsAppended();
    return row;
  }
  CellRef* refs = NewRow(count + 1);
  // The row's bytes in one piece, unless a cell needs the long form.
  std::size_t total = caption.size();
  bool allShort = caption.size() < kLongLength;
  for (std::size_t i = 0; i < count; ++i) {
    total += subItems[i].size();
    allShort = allShort && subItems[i].size() < kLongLength;
  }
  if (allShort && arena_.size() + total <= kOffsetMask) {
    std::uint64_t offset = arena_.size();
    char* bytes = arena_.grow_by(total);
    const auto place = [&](std::string_view text) {
      if (!text.empty()) std::memcpy(bytes, text.data(), text.size());
      bytes += text.size();
      const CellRef ref = offset | (static_cast<std::uint64_t>(text.size()) << kOffsetBits);
      offset += text.size();
      return ref;
    };
    refs[0] = place(caption);
    for (std::size_t i = 0; i < count; ++i) refs[i + 1] = place(subItems[i]);
  } else {
    refs[0] = Store(caption);
    for (std::size_t i = 0; i < count; ++i) refs[i + 1] = Store(subItems[i]);
  }
  if (direct) observer_->RowsAppended();
  return row;
}

std::int64_t TTable::AppendRowCaptionFirst(const std::string_view* subItems, std::size_t count) {
  if (slotted_) return AppendRow(subItems[0], subItems, count);
  const std::int64_t row = Count();
  const bool direct = observer_ != nullptr && !IsUpdating();
  if (direct) observer_->RowsAboutToBeAppended(row, row);
  NoteStructureChange();
  CellRef* refs = NewRow(count + 1);
  for (std::size_t i = 0; i < count; ++i) refs[i + 1] = Store(subItems[i]);
  refs[0] = refs[1];
  if (direct) observer_->RowsAppended();
  return row;
}

void TTable::CheckCell(std::int64_t row, std::int64_t cell) const {
  if (row < 0 || row >= Count()) RaiseListIndexError(row);
  // The caption always exists; a sub-item index is reported as such.
  if (cell < 0 || cell >= static_cast<std::int64_t>(CellCount(static_cast<std::size_t>(row)))) {
    RaiseListIndexError(cell - 1);
  }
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
  CheckCell(row, index + 1);
  return CellText(static_cast<std::size_t>(row), static_cast<std::size_t>(index + 1));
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
  for (std::size_t i = 0; i < count && i < max; ++i) out[i] = CellText(r, i);
  return count;
}

std::string_view TTable::CellOrEmpty(std::int64_t row, std::int64_t cell) const {
  if (row < 0 || row >= Count() || cell < 0) return {};
  const auto r = static_cast<std::size_t>(row);
  if (cell >= static_cast<std::int64_t>(CellCount(r))) return {};
  return CellText(r, static_cast<std::size_t>(cell));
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
