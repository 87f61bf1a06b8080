#pragma once
// The rows of a list view: each row a caption and a list of sub-items, every
// one of them a byte string. This is the storage behind both tables of the
// window; rows and cells are addressed as the list view's items are, and an
// index outside the table raises "List index (%d) out of bounds".
//
// Storage is compact, without a heap object per row or cell. A table can
// take a whole file's bytes as its own text (AdoptText), and its cells then
// refer to them where they stand, without a copy. In general each cell is one
// 64-bit reference, into the adopted text or into an arena of the table's
// own, or holding a text of up to 7 bytes itself; a cell that is replaced
// gets new bytes at the arena's end unless it is that short. A table of
// lines keeps only each row's line (where it starts in the adopted text, or
// a reference to it) and cuts the cells from it when they are read: at fixed
// byte columns (the records), or at a separator (the weights). A replaced
// cell is kept beside the line, in a column of references of its own.
//
// A text returned by an accessor is valid until the table next changes.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/ColumnCut.h"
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

  // Where a cell is cut from a line.
  using TColumnCut = ::TColumnCut;

  // Removes all rows and the adopted text; the table keeps its cells in the
  // general form again.
  void Clear();
  // Takes `text` as bytes that rows may refer to: texts given to the append
  // functions that are views of it are not copied. Only for an empty table;
  // the bytes never move while the table keeps them.
  void AdoptText(TPodBuffer<char>&& text);
  std::string_view AdoptedText() const { return {text_.data(), text_.size()}; }
  // Rows of `count` cells (caption first) cut from lines. Only for an empty
  // table.
  void UseLineColumns(const TColumnCut* columns, std::size_t count);
  bool HasLineColumns() const { return !columns_.empty(); }
  // Rows are lines split at `separator`: n separators give n + 1 pieces, the
  // caption is piece 0 and sub-item n is piece n (so sub-item 0 shares the
  // caption's bytes until either is replaced). Only for an empty table. A
  // row that is not a line makes the table keep its cells in the general
  // form from then on.
  void UseSeparatedLines(char separator);
  bool HasSeparatedLines() const { return separator_ >= 0; }
  // Appends a row of the cells cut from `line`; only with line columns or
  // separated lines.
  std::int64_t AppendLineRow(std::string_view line);
  // Room for about this many more rows of lines (a hint only).
  void ReserveLines(std::size_t lines) { lineStarts_.reserve(lineStarts_.size() + lines + 1); }
  // Appends a row of a caption and `count` sub-items; returns its index. The
  // texts are copied unless they are views of the adopted text; they must
  // not point into the table's other cells. With line columns the row must
  // have every column.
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

  // Whether the row has cell `cell` (0 the caption, n + 1 sub-item n); the
  // row index is checked.
  bool HasCell(std::int64_t row, std::int64_t cell) const;

  // A table of line columns: the columns, row `row`'s line as they cut it
  // (no longer than they reach), whether any row's cell `cell` is replaced,
  // and row `row`'s replaced cell `cell` into `text` (false where it is
  // not replaced). Cell 0 is the caption; the row index is not checked.
  const std::vector<TColumnCut>& LineColumns() const { return columns_; }
  std::string_view LineOfRow(std::int64_t row) const {
    return LineOf(static_cast<std::size_t>(row));
  }
  bool HasReplacedCells(std::size_t cell) const {
    return cell < replaced_.size() && !replaced_[cell].empty();
  }
  bool ReplacedCell(std::int64_t row, std::size_t cell, std::string_view& text) const;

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

  // A hint that the sub-item will soon be replaced: its place is fetched
  // into the cache. Nothing is checked or changed.
  void WillReplace(std::int64_t row, std::int64_t index) const;

  // Space for about this many cells and bytes more (a hint only).
  void Reserve(std::size_t cells, std::size_t bytes);

 private:
  // Offset in the low 39 bits, a mark for the adopted text in bit 39, length
  // in the high 24 bits; or a short text itself (see Table.cpp).
  using CellRef = std::uint64_t;
  static constexpr CellRef kUnset = ~CellRef{0};  // a line column not replaced

  void CheckCell(std::int64_t row, std::int64_t cell) const;  // raises the list-index error
  bool RowHasCell(std::size_t row, std::int64_t cell) const;
  std::string_view CellText(std::size_t row, std::size_t cell) const;
  // Cell `cell` of line row `row`, whose line is `line`.
  std::string_view LineCell(std::size_t row, std::size_t cell, std::string_view line) const;
  void PutCell(std::size_t row, std::size_t cell, std::string_view text);
  bool LineForm() const { return !columns_.empty() || separator_ >= 0; }
  // The first separator in [at, end), or null.
  const char* NextSeparator(const char* at, const char* end) const {
    return at == end ? nullptr : static_cast<const char*>(std::memchr(at, separator_, end - at));
  }
  // Separated lines: the pieces of a line, and piece `index` into `piece`
  // (false past the last).
  std::size_t PieceCount(std::string_view line) const;
  bool FindPiece(std::string_view line, std::size_t index, std::string_view& piece) const;
  // The replaced cell's reference, or null where the cell is not replaced.
  const CellRef* ReplacedRef(std::size_t row, std::size_t cell) const;
  // Cell `cell` of line row `row` into `text`; false when the row has no
  // such cell.
  bool FindLineCell(std::size_t row, std::size_t cell, std::string_view line,
                    std::string_view& text) const;
  // The same for a row of any form; the row index is not checked.
  bool FindCell(std::size_t row, std::int64_t cell, std::string_view& text) const;
  // Separated lines: the cells a row of `line` has (caption included).
  std::size_t SeparatedCells(std::string_view line) const { return PieceCount(line) + 1; }
  // Every row's cells into the general form; for a row that is not a line.
  void KeepCellsInGeneralForm();
  // The line form's state dropped: no lines, no columns, no replaced cells.
  void ForgetLines();
  std::size_t CellCount(std::size_t row) const {
    if (!columns_.empty()) return columns_.size();
    if (separator_ >= 0) return SeparatedCells(LineOf(row));
    if (width_ > 0) return width_;
    const std::size_t next = row + 1 < rowStart_.size() ? rowStart_[row + 1] : cells_.size();
    return next - rowStart_[row];
  }
  std::size_t RowStart(std::size_t row) const { return width_ > 0 ? row * width_ : rowStart_[row]; }
  CellRef* NewRow(std::size_t cells);
  // A view of the reference's text; an inline text is viewed where the
  // reference is stored.
  std::string_view Bytes(const CellRef& ref) const;
  // A reference to `text`: into the adopted text where it is a view of it,
  // else to a copy at the arena's end.
  CellRef Refer(std::string_view text);
  CellRef Store(std::string_view text);
  // A reference for a cell that replaces another: `text` may be this
  // table's own. A short one is read into the reference, and a longer one
  // in the arena, which Store() can move, is copied first.
  CellRef OwnRef(std::string_view text);
  void NoteStructureChange();
  void NoteCellChange(std::int64_t row);

  TPodBuffer<char> text_;  // adopted
  TPodBuffer<char> arena_;
  TPodBuffer<CellRef> cells_;
  // Index of each row's caption in cells_, kept only once rows differ in
  // width: while every row has width_ cells, row r starts at r * width_.
  TPodBuffer<std::uint64_t> rowStart_;
  std::size_t width_ = 0;
  std::int64_t rows_ = 0;

  // The line form: each row's line (no longer than the columns reach), and
  // per column the replaced cells (kUnset where not), made on first use.
  std::vector<TColumnCut> columns_;
  int separator_ = -1;  // the separated form's separator byte
  std::size_t lineReach_ = 0;
  // Each row's line: while lineStartsOnly_, where each starts in the adopted
  // text and, last, where the last one ends; else a reference each.
  std::string_view LineOf(std::size_t row) const;
  void PushLine(std::string_view line);
  bool lineStartsOnly_ = true;
  TPodBuffer<std::uint32_t> lineStarts_;
  TPodBuffer<CellRef> lines_;
  std::vector<TPodBuffer<CellRef>> replaced_;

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
