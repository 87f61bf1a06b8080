#pragma once
// The rows of a list view: each row a caption and a list of sub-items, every
// one of them a byte string. This is the storage behind both tables of the
// window; rows and cells are addressed as the list view's items are, and an
// index outside the table raises "List index (%d) out of bounds".
//
// Storage is compact, without a heap object per row or cell. In general the
// bytes of all cells live in one arena and each cell is one 64-bit reference
// into it; a cell that is replaced gets new bytes at the arena's end. A table
// of rows that all have the same cells of bounded width (the records) can
// instead keep each cell in a slot of its own width at a fixed place of its
// row, with a one-byte length: a replaced cell is written in its slot, and a
// text longer than its slot is kept aside.
//
// A text returned by an accessor is valid until the table next changes.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "toolkit/PodBuffer.h"

// Told about changes so a view can follow; changes made inside an update
// bracket are reported once, when the outermost bracket closes.
class TTableObserver {
 public:
  virtual ~TTableObserver() = default;
  virtual void TableAboutToReset() = 0;
  virtual void TableReset() = 0;
  virtual void RowsAboutToBeAppended(std::int64_t first, std::int64_t last) = 0;
  virtual void RowsAppended() = 0;
  virtual void CellsChanged(std::int64_t firstRow, std::int64_t lastRow) = 0;
};

class TTable {
 public:
  TTable() = default;
  TTable(const TTable&) = delete;
  TTable& operator=(const TTable&) = delete;

  void SetObserver(TTableObserver* observer) { observer_ = observer; }

  std::int64_t Count() const { return rows_; }

  // Removes all rows; the table keeps its cells in the general form again.
  void Clear();
  // Rows of `count` cells (caption first), cell c in a slot of sizes[c]
  // bytes (each below 255). Only for an empty table.
  void UseSlots(const std::uint8_t* sizes, std::size_t count);
  // Appends a row of a caption and `count` sub-items; returns its index. The
  // texts are copied; they must not point into this table.
  std::int64_t AppendRow(std::string_view caption, const std::string_view* subItems,
                         std::size_t count);
  // Appends a row whose caption is its first sub-item (count >= 1); the two
  // share their bytes.
  std::int64_t AppendRowCaptionFirst(const std::string_view* subItems, std::size_t count);

  // Checked access; the row index is checked before the sub-item index.
  std::string_view Caption(std::int64_t row) const;
  void SetCaption(std::int64_t row, std::string_view text);
  std::int64_t SubItemCount(std::int64_t row) const;
  std::string_view SubItem(std::int64_t row, std::int64_t index) const;
  void SetSubItem(std::int64_t row, std::int64_t index, std::string_view text);

  // The row's caption and sub-items, up to `max` of them, into `out`; returns
  // how many the row has. The row index is checked.
  std::size_t RowTexts(std::int64_t row, std::string_view* out, std::size_t max) const;

  // Cell 0 is the caption, cell n + 1 sub-item n; unchecked beyond an empty
  // result for a cell the row does not have (for views).
  std::string_view CellOrEmpty(std::int64_t row, std::int64_t cell) const;

  // The list view's counted update bracket: drawing resumes when the
  // outermost EndUpdate closes it.
  void BeginUpdate() { ++updateCount_; }
  void EndUpdate();
  bool IsUpdating() const { return updateCount_ > 0; }

  // Space for about this many cells and bytes more (a hint only).
  void Reserve(std::size_t cells, std::size_t bytes);

 private:
  using CellRef = std::uint64_t;  // offset in the low 40 bits, length in the high 24

  void CheckCell(std::int64_t row, std::int64_t cell) const;  // raises the list-index error
  std::string_view CellText(std::size_t row, std::size_t cell) const;
  void PutCell(std::size_t row, std::size_t cell, std::string_view text);
  std::int64_t AppendSlottedRow(std::string_view caption, const std::string_view* subItems,
                                std::size_t count);
  std::size_t CellCount(std::size_t row) const {
    if (slotted_) return slotSize_.size();
    if (width_ > 0) return width_;
    const std::size_t next = row + 1 < rowStart_.size() ? rowStart_[row + 1] : cells_.size();
    return next - rowStart_[row];
  }
  std::size_t RowStart(std::size_t row) const { return width_ > 0 ? row * width_ : rowStart_[row]; }
  CellRef* NewRow(std::size_t cells);
  std::string_view Bytes(CellRef ref) const;
  CellRef Store(std::string_view text);
  void NoteStructureChange();
  void NoteCellChange(std::int64_t row);

  TPodBuffer<char> arena_;
  TPodBuffer<CellRef> cells_;
  // Index of each row's caption in cells_, kept only once rows differ in
  // width: while every row has width_ cells, row r starts at r * width_.
  TPodBuffer<std::uint64_t> rowStart_;
  std::size_t width_ = 0;
  std::int64_t rows_ = 0;

  // The slotted form: row r's block at r * stride_ holds, for cell c at
  // slotStart_[c], a length byte and then the cell's slot.
  static constexpr std::uint8_t kAside = 255;  // length mark of a text kept aside
  bool slotted_ = false;
  std::vector<std::uint8_t> slotSize_;
  std::vector<std::size_t> slotStart_;
  std::size_t stride_ = 0;
  std::unordered_map<std::uint64_t, std::string> aside_;

  TTableObserver* observer_ = nullptr;
  int updateCount_ = 0;
  bool resetPending_ = false;
  std::int64_t dirtyFirst_ = -1;
  std::int64_t dirtyLast_ = -1;
};

// Holds a table's update bracket open for a scope, so an error cannot leave
// it open.
class TTableUpdate {
 public:
  explicit TTableUpdate(TTable& table) : table_(table) { table_.BeginUpdate(); }
  ~TTableUpdate() { table_.EndUpdate(); }
  TTableUpdate(const TTableUpdate&) = delete;
  TTableUpdate& operator=(const TTableUpdate&) = delete;

 private:
  TTable& table_;
};
