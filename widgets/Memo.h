#pragma once
// Why an editor of our own, and not a QPlainTextEdit: one given the whole
// log of a large transfer takes it many times slower than the window's aims
// allow, and holds several times the memory they allow (the figures are in
// docs/benchmarks.md).
//
// The memo: an editable text of lines that wrap, built to hold a transfer
// log of ten million lines. Lines are kept as bytes in one block
// (MemoLines.h); only the lines on screen are laid out. It is a full editor:
// typing, also through an input method, undo and redo, the standard context
// menu, and a vertical range counted in wrapped rows. A screen reader reads
// and edits it through its accessible interface (MemoAccessible.h).

#include <QAbstractScrollArea>
#include <QInputMethodEvent>
#include <QString>
#include <QTextLayout>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/PodBuffer.h"
#include "widgets/MemoLines.h"
#include "widgets/MemoRows.h"

class QMenu;

class TMemo : public QAbstractScrollArea {
  Q_OBJECT
  Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)
 public:
  explicit TMemo(QWidget* parent = nullptr);

  // The memo's lines, as the toolkit's memo offers them. Setting them by
  // program (clear, append, set) starts a new undo history.
  void clear();  // gives back the memory of the lines it held
  // Appends lines, each ended by '\n' in `text`, in one go, after the last line.
  void AppendLines(std::string_view text);
  // The same, keeping the block's bytes where they are when the memo is empty.
  void AppendLines(TPodBuffer<char>&& text);
  // Each line as bytes, exactly as held; an empty memo has none, and a final
  // line end makes no extra empty line.
  template <typename Sink>
  void ForEachLine(Sink&& sink) const {
    std::size_t count = lines_.size();
    if (count > 0 && lines_[count - 1].empty()) --count;
    for (std::size_t i = 0; i < count; ++i) sink(lines_[i]);
  }

  // The whole text, lines joined by '\n'.
  QString toPlainText() const;
  void setPlainText(const QString& text);
  std::size_t LineCount() const { return lines_.size(); }
  std::string_view LineBytes(std::size_t line) const { return lines_[line]; }

  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool wrap);
  void MoveCursorToEnd();

  // The editor's operations, as the context menu and the keys offer them.
  bool IsUndoAvailable() const { return !undo_.empty(); }
  bool IsRedoAvailable() const { return !redo_.empty(); }
  bool HasSelection() const { return !(anchor_ == cursor_); }
  void undo();
  void redo();
  void cut();
  void copy() const;
  void paste();
  void DeleteSelection();
  void selectAll();
  // Undo, Redo, Cut, Copy, Paste, Delete, Select All; the caller owns it.
  QMenu* CreateStandardContextMenu();

  // Screen rows: all lines wrapped at the view's width, and the first shown.
  std::size_t RowCount() const { return rows_.Total(); }
  std::size_t TopRow() const;

  // A place in the text: a line and a column in UTF-16 units of its text.
  struct TPos {
    std::size_t line = 0;
    int column = 0;
    bool operator<(const TPos& o) const {
      return line < o.line || (line == o.line && column < o.column);
    }
    bool operator==(const TPos& o) const { return line == o.line && column == o.column; }
  };
  TPos CursorPos() const { return cursor_; }
  TPos AnchorPos() const { return anchor_; }
  void SetSelection(TPos anchor, TPos cursor);
  // The text of a line (a byte outside UTF-8 as U+FFFD, MemoLines.h).
  QString LineText(std::size_t line) const;
  // The text between two places, lines joined by '\n'.
  QString TextBetween(TPos from, TPos to) const;
  // Replaces the text between two places (in either order) by `text`, as
  // one step the operator can undo.
  void ReplaceText(TPos from, TPos to, const QString& text);
  // Where a place is drawn, in viewport coordinates; and the place at a point.
  QRect CursorRectAt(TPos pos) const;
  TPos PosAt(const QPoint& viewportPoint) const;
  void EnsureVisible(TPos pos);

  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  // A place in the bytes: a line and a byte offset in it.
  struct TBytePos {
    std::size_t line = 0;
    std::size_t byte = 0;
    bool operator==(const TBytePos& o) const { return line == o.line && byte == o.byte; }
  };
  // One step of the undo history: at `from`, the bytes `removed` gave way to
  // the bytes `inserted` (lines joined by '\n').
  struct TEdit {
    TBytePos from;
    std::string removed, inserted;
    TPos anchorBefore, cursorBefore;
    bool typing = false;  // typed characters, merged into one step
  };

  std::unique_ptr<QTextLayout> Layout(std::size_t line) const;
  int TextWidth() const;
  int RowHeight() const;
  int PageRows() const;
  int RowsOfLine(std::size_t line) const;
  void SetAsciiAdvances();
  // Whether a line of printable ASCII surely takes one row.
  bool FitsOneRow(std::string_view plainAscii) const;
  // The rows of every line again, for a new width or font.
  void RebuildRows();
  void UpdateScrollRange();
  // The one change of the lines: the bytes between two places replaced;
  // returns the end of the inserted bytes. The removed bytes go to `removed`.
  TBytePos ReplaceBytes(TBytePos from, TBytePos to, std::string_view bytes, std::string* removed);
  static TBytePos EndOf(TBytePos from, std::string_view bytes);
  TBytePos BytePos(TPos pos) const;
  TPos TextPos(TBytePos pos) const;
  void Edit(TPos from, TPos to, const QString& text, bool typing);
  void ApplyEdit(const TEdit& edit, bool undoing);
  void ShowEdited();
  void ResetHistory();
  void BulkChanged(std::size_t oldCharacters);
  QString SelectedText() const;
  void MoveTo(TPos pos, bool select);
  TPos Clamp(TPos pos) const;
  TPos MoveByRows(TPos pos, int rows) const;
  TPos RowStart(TPos pos, bool end) const;
  TPos NextPos(TPos pos, bool word) const;
  TPos PreviousPos(TPos pos, bool word) const;
  void CommitPreedit();
  void NotifyCursor();
  int PreeditCursor() const;
  void LinesChanged();  // after any change of lines_

  // Offsets in the whole text (lines joined by '\n'), in UTF-16 units, as a
  // screen reader counts them; worked out only when one asks.
  std::int64_t CharacterCount() const;
  std::int64_t OffsetOf(TPos pos) const;
  TPos PosAtOffset(std::int64_t offset) const;
  const std::vector<std::int64_t>& LineStarts() const;

  TMemoLines lines_;
  TMemoRows rows_;
  int rowsWidth_ = -1;  // the width rows_ was made for
  TPos cursor_, anchor_;
  qreal stickyX_ = -1;  // the x a move up or down keeps to
  bool wordWrap_ = true;
  std::array<qreal, 128> asciiAdvances_{};        // each printable ASCII character's
  qreal asciiAdvance_ = 0;                        // the widest printable ASCII character
  mutable std::vector<std::int64_t> lineStarts_;  // empty until asked for
  QString preedit_;
  QList<QInputMethodEvent::Attribute> preeditAttributes_;
  std::vector<TEdit> undo_, redo_;
  static constexpr int kMargin = 4;

  friend class TMemoAccessible;
};
