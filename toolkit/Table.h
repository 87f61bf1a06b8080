#pragma once
// The rows of a list view: each row a caption and a list of sub-items, every
// one of them a byte string. This is the storage behind both tables of the
// window; rows and cells are addressed as the list view's items are, and an
// index outside the table raises "List index (%d) out of bounds".
//
// A row is a line of a block of bytes that the table has taken over (a
// file's bytes as the reader hands them over), kept as where it starts in
// 4 bytes, without a copy. Its cells are cut from the line when they are
// read, by the row cut that the file's format supplies; the table knows no
// columns, separators or line ends. A cell that is replaced is kept apart
// from the line, in a column of replaced cells made on first use.
//
// A text returned by an accessor is valid until the table next changes.

#include <cstdint>
#include <string_view>
#include <vector>

#include "toolkit/PodBuffer.h"

class TTextFileReader;

// How a format cuts a line into a row's cells: cell 0 is the caption, cell
// n + 1 sub-item n. The texts are views of the line.
class TRowCut {
 public:
  // Cell `cell` of the row into `text`; false (and `text` of no meaning) when
  // the row has no such cell.
  virtual bool Cell(std::string_view line, std::size_t cell, std::string_view& text) const = 0;
  // The row's first cells, up to `max` of them, into `out`; returns how many
  // cells the row has.
  virtual std::size_t Cells(std::string_view line, std::string_view* out,
                            std::size_t max) const = 0;
  // The number of cells every row has, whatever its line; 0 where it
  // depends on the line.
  virtual std::size_t CellsOfEveryRow() const { return 0; }

 protected:
  ~TRowCut() = default;
};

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

  // Removes all rows and the blocks they are lines of.
  void Clear();
  // A row for each line of `text`, in one view update: the table takes the
  // text's bytes over as a block cut by `cut`. `lineBytes` is the size of a
  // usual line, to make room for the rows at once. Raises the reader's
  // errors; the rows added before a read error stay.
  void AppendText(TTextFileReader&& text, const TRowCut& cut, std::size_t lineBytes);

  // Checked access; the row index is checked before the sub-item index.
  std::string_view Caption(std::int64_t row) const;
  void SetCaption(std::int64_t row, std::string_view text);
  std::int64_t SubItemCount(std::int64_t row) const;
  std::string_view SubItem(std::int64_t row, std::int64_t index) const;
  void SetSubItem(std::int64_t row, std::int64_t index, std::string_view text);

  // Whether the row has cell `cell` (0 the caption, n + 1 sub-item n); the
  // row index is checked.
  bool HasCell(std::int64_t row, std::int64_t cell) const;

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

  // A hint that the row will soon be read, in two steps a few rows apart:
  // where its line is found, then (once that is in the cache) the line.
  void WillRead(std::int64_t row, bool line) const;

 private:
  // The tests' way to lay out lines as no reader cuts them (tests/support).
  friend class TTableLines;

  // Takes `bytes` over as a block whose lines the next rows are; its bytes
  // never move while the table keeps them. Every block of a table is cut by
  // the same `cut`, which outlives the table's rows.
  void AdoptBlock(TPodBuffer<char>&& bytes, const TRowCut& cut);
  // Appends a row of `line`, a view of the block adopted last.
  std::int64_t AppendLine(std::string_view line);
  // Room for about this many more rows (a hint only).
  void ReserveLines(std::size_t lines) { lines_.reserve(lines_.size() + lines); }

  // A replaced cell: a text of up to 7 bytes itself, else where its length
  // and bytes stand in the arena (see Table.cpp).
  using CellRef = std::uint64_t;
  static constexpr CellRef kUnset = ~CellRef{0};  // a cell not replaced

  // Rows whose lines follow each other in one block, each after a line end
  // of at most 3 bytes: row r's 4 bytes are where its line starts, less
  // `base`, times 4, plus the bytes from its end to the next line's start.
  struct TSegment {
    std::int64_t firstRow;
    const char* base;
    std::size_t lastEnd;  // where the segment's last line ends, less `base`
  };

  void CheckRow(std::int64_t row) const;  // raises the list-index error
  // Whether the row has cell `cell`, without reading its line where the cut
  // tells; the row index is not checked.
  bool RowHasCell(std::size_t row, std::int64_t cell) const;
  std::string_view LineOf(std::size_t row) const;
  // The replaced cell's reference, or null where the cell is not replaced.
  const CellRef* ReplacedRef(std::size_t row, std::size_t cell) const;
  // Cell `cell` of row `row` into `text`; false when the row has no such
  // cell. The row index is not checked.
  bool FindCell(std::size_t row, std::int64_t cell, std::string_view& text) const;
  void PutCell(std::size_t row, std::size_t cell, std::string_view text);
  // A view of the reference's text; a short one is viewed where the
  // reference is stored.
  std::string_view Bytes(const CellRef& ref) const;
  // A reference to a copy of `text`, which may be this table's own.
  CellRef Store(std::string_view text);
  void NoteStructureChange();
  void NoteCellChange(std::int64_t row);

  const TRowCut* cut_ = nullptr;
  std::size_t cellsOfEveryRow_ = 0;  // the cut's
  std::vector<TPodBuffer<char>> blocks_;
  std::vector<TSegment> segments_;
  TPodBuffer<std::uint32_t> lines_;
  std::int64_t rows_ = 0;
  bool lastSegmentOpen_ = false;  // the next line may join the last segment

  // Per cell, the replaced texts of its rows (kUnset where not), and the
  // cells that have any; their longer texts in the arena.
  std::vector<TPodBuffer<CellRef>> replaced_;
  std::vector<std::size_t> replacedCells_;
  TPodBuffer<char> arena_;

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
