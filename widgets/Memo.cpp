/*
 * A plain-text editor widget that keeps its text as lines of bytes in lines_ and shows them
 * through per-line QTextLayouts on a scroll area whose vertical bar counts rows, not pixels.
 * Positions are TPos (line, column in QString units) for the view and TBytePos (line, byte) for
 * storage and history, converted by BytePos and TextPos. Every change runs through ReplaceBytes,
 * which patches the wrap-row counts in rows_ and reports to accessibility; Edit records it as a
 * TEdit in undo_, and ApplyEdit replays it. rowsWidth_ keys the row counts to the text width, and
 * -1 forces a full rebuild. lineStarts_ caches character offsets for accessibility, and
 * LinesChanged empties it after each change to lines_.
 */
#include "widgets/Memo.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <array>
#include <functional>

#include "widgets/MemoAccessible.h"

namespace {

// Each printable ASCII character's advance; the others' are never used.
std::array<qreal, 128> AsciiAdvances(const QFont& font) {
  const QFontMetricsF metrics(font);
  // Zero-initialised, so the unfilled entries can never raise the maximum that SetAsciiAdvances
  // takes over the whole array.
  std::array<qreal, 128> advances{};
  for (char16_t c = 0x20; c <= 0x7E; ++c) advances[c] = metrics.horizontalAdvance(QChar(c));
  return advances;
}

// A text with n line-end bytes spans n + 1 lines; EndOf and ReplaceBytes rely on this count.
std::size_t CountLineEnds(std::string_view bytes) {
  return static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
}

}  // namespace

TMemo::TMemo(QWidget* parent) : QAbstractScrollArea(parent) {
  InstallMemoAccessibility();
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  setInputMethodHints(Qt::ImhMultiLine);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // The advances come before any row count, since RowsOfLine and RebuildRows read them.
  SetAsciiAdvances();
  // One row per line to start; UpdateScrollRange rebuilds the counts as soon as rowsWidth_ differs
  // from TextWidth().
  rows_.Reset(lines_.size());
  UpdateScrollRange();
}

// --- Text -------------------------------------------------------------------

QString TMemo::LineText(std::size_t line) const { return DecodeLine(lines_[line]); }

// Ends may come in either order and out of range; lines are joined with '\n'. Example: for lines
// "abcd", "ef", "gh", {0,2}..{2,1} gives "cd\nef\ng".
QString TMemo::TextBetween(TPos from, TPos to) const {
  if (to < from) std::swap(from, to);
  from = Clamp(from);
  to = Clamp(to);
  if (from.line == to.line) return LineText(from.line).mid(from.column, to.column - from.column);
  QString text = LineText(from.line).mid(from.column);
  for (std::size_t line = from.line + 1; line < to.line; ++line) text += u'\n' + LineText(line);
  return text + u'\n' + LineText(to.line).left(to.column);
}

QString TMemo::toPlainText() const {
  // The INT32_MAX column is clamped to the last line's length, so this is the whole text.
  return TextBetween(TPos{}, TPos{lines_.size() - 1, INT32_MAX});
}

// Column to byte offset within the stored bytes of the (clamped) line.
TMemo::TBytePos TMemo::BytePos(TPos pos) const {
  pos = Clamp(pos);
  return {pos.line, ByteAtColumn(lines_[pos.line], pos.column)};
}

// Not clamped: pos.line must name an existing line.
TMemo::TPos TMemo::TextPos(TBytePos pos) const {
  return {pos.line, ColumnAtByte(lines_[pos.line], pos.byte)};
}

TMemo::TPos TMemo::Clamp(TPos pos) const {
  // Relies on lines_ holding at least one line; with none, size() - 1 would wrap around.
  pos.line = std::min(pos.line, lines_.size() - 1);
  pos.column = std::clamp(pos.column, 0, static_cast<int>(TextLength(lines_[pos.line])));
  return pos;
}

// --- Setting the lines by program ---------------------------------------------

void TMemo::clear() {
  // The old length is needed for the removal event that BulkChanged sends, and is taken only when
  // accessibility is active, because it builds the offset table.
  const std::int64_t before = QAccessible::isActive() ? CharacterCount() : 0;
  lines_.Reset();
  std::vector<std::int64_t>().swap(lineStarts_);  // its memory too, as the lines'
  cursor_ = anchor_ = TPos{};
  preedit_.clear();
  ResetHistory();
  LinesChanged();
  // -1 never equals a width, so UpdateScrollRange rebuilds every row count.
  rowsWidth_ = -1;
  // Back to the top before the range shrinks to the one empty line.
  verticalScrollBar()->setValue(0);
  UpdateScrollRange();
  BulkChanged(static_cast<std::size_t>(before));
}

void TMemo::AppendLines(std::string_view text) {
  TPodBuffer<char> block;
  block.append(text.data(), text.size());
  AppendLines(std::move(block));
}

void TMemo::AppendLines(TPodBuffer<char>&& text) {
  // clear() and a fresh memo leave exactly one empty line; appending to it takes the block whole
  // instead of adding after it.
  if (lines_.size() == 1 && lines_[0].empty()) {
    lines_.Adopt(std::move(text));  // the one empty line gives way
    rowsWidth_ = -1;                // all rows made anew, most at once
  } else {
    std::string_view rest(text.data(), text.size());
    // A final line end would otherwise add an empty last line.
    if (!rest.empty() && rest.back() == '\n') rest.remove_suffix(1);
    const std::size_t first = lines_.size();
    lines_.Append(rest);
    // Counts are patched only when they are current for this width; otherwise the next
    // UpdateScrollRange rebuilds them all. A to of first - 1 removes no old counts: with first =
    // 5, Replace(5, 4, k, …) only inserts k new ones.
    if (rowsWidth_ == TextWidth()) {
      rows_.Replace(first, first - 1, lines_.size() - first,
                    [&](std::size_t i) { return RowsOfLine(first + i); });
    }
  }
  // Text set by program is not undoable: the history starts anew.
  ResetHistory();
  LinesChanged();
  UpdateScrollRange();
  BulkChanged(0);
}

void TMemo::setPlainText(const QString& text) {
  // clear() has already reported the old text as removed, so BulkChanged below is given 0.
  clear();
  const std::string bytes = EncodeLine(WithPlainLineEnds(text));
  // The encoded text replaces the single empty line that clear() left; its line ends split it into
  // lines.
  lines_.Replace(0, 0, bytes);
  LinesChanged();
  rowsWidth_ = -1;
  UpdateScrollRange();
  BulkChanged(0);
}

void TMemo::ResetHistory() {
  undo_.clear();
  redo_.clear();
}

// Must follow every change to lines_, or LineStarts would hand out offsets of the old text.
void TMemo::LinesChanged() { lineStarts_.clear(); }

// Reports the whole text as removed and then inserted at offset 0, after asking for a repaint.
void TMemo::BulkChanged(std::size_t oldCharacters) {
  viewport()->update();
  if (!QAccessible::isActive()) return;
  // As Qt's own editors tell it: the removed text as blanks of its length.
  if (oldCharacters > 0) {
    QAccessibleTextRemoveEvent removed(this, 0,
                                       QString(static_cast<qsizetype>(oldCharacters), u' '));
    QAccessible::updateAccessibility(&removed);
  }
  if (CharacterCount() > 0) {
    QAccessibleTextInsertEvent inserted(this, 0, toPlainText());
    QAccessible::updateAccessibility(&inserted);
  }
  NotifyCursor();
}

// --- Rows and scrolling -------------------------------------------------------

int TMemo::TextWidth() const { return std::max(1, viewport()->width() - 2 * kMargin); }
// At least 1 even for a zero-height font, so the divisions by it below are safe.
int TMemo::RowHeight() const { return std::max(1, fontMetrics().lineSpacing()); }
// At least 1 even when the viewport is shorter than one row, so paging always moves.
int TMemo::PageRows() const { return std::max(1, (viewport()->height() - kMargin) / RowHeight()); }
// The scroll bar's value is the number of the top row on screen.
std::size_t TMemo::TopRow() const { return static_cast<std::size_t>(verticalScrollBar()->value()); }

// A new layout is made on each call. On the cursor's line it includes the composing text at the
// cursor column; its format ranges are shifted by that column, since input-method attributes count
// from the start of the composing text.
std::unique_ptr<QTextLayout> TMemo::Layout(std::size_t line) const {
  auto layout = std::make_unique<QTextLayout>(LineText(line), font(), viewport());
  QTextOption option;
  option.setWrapMode(wordWrap_ ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
  layout->setTextOption(option);
  layout->setCacheEnabled(true);
  if (line == cursor_.line && !preedit_.isEmpty()) {
    layout->setPreeditArea(cursor_.column, preedit_);
    QList<QTextLayout::FormatRange> formats;
    for (const QInputMethodEvent::Attribute& a : preeditAttributes_) {
      if (a.type != QInputMethodEvent::TextFormat) continue;
      const QTextCharFormat format = a.value.value<QTextFormat>().toCharFormat();
      if (format.isValid()) formats.append({cursor_.column + a.start, a.length, format});
    }
    layout->setFormats(formats);
  }
  // Rows of one height each, so that a row's place follows from its number.
  const int rowHeight = RowHeight();
  // Row n of the line sits at n * rowHeight, which paintEvent, CursorRectAt and PosAt all assume.
  layout->beginLayout();
  int row = 0;
  for (QTextLine textLine = layout->createLine(); textLine.isValid();
       textLine = layout->createLine(), ++row) {
    textLine.setLineWidth(TextWidth());
    textLine.setPosition(QPointF(0, row * rowHeight));
  }
  layout->endLayout();
  return layout;
}

void TMemo::SetAsciiAdvances() {
  asciiAdvances_ = AsciiAdvances(font());
  // The widest advance bounds every printable ASCII line: size() * asciiAdvance_ is an upper limit
  // on its width.
  asciiAdvance_ = *std::max_element(asciiAdvances_.begin(), asciiAdvances_.end());
}

// Example with a width of 100: ten characters at a widest advance of 8 give 81 <= 100, so they fit
// at once; otherwise advances summing to 90 give 90 * 1.05 + 2 = 96.5 <= 100 and still fit.
bool TMemo::FitsOneRow(std::string_view plainAscii) const {
  const int width = TextWidth();
  const qreal widest = static_cast<qreal>(plainAscii.size()) * asciiAdvance_;
  if (widest + 1 <= width) return true;  // even at its widest
  // The characters' advances, with room for what kerning may add.
  qreal sum = 0;
  for (const char c : plainAscii) sum += asciiAdvances_[static_cast<unsigned char>(c)];
  return sum * 1.05 + 2 <= width;
}

int TMemo::RowsOfLine(std::size_t line) const {
  if (!wordWrap_) return 1;
  const std::string_view bytes = lines_[line];
  // A plain ASCII line narrower than the view takes one row, without a
  // layout.
  const bool composing = line == cursor_.line && !preedit_.isEmpty();
  if (!composing && IsPlainAscii(bytes) && FitsOneRow(bytes)) return 1;
  // An empty line still counts as one row.
  return std::max(1, Layout(line)->lineCount());
}

void TMemo::RebuildRows() {
  // The width is stored first: it keys the counts, which stay current until the width, font or
  // wrap mode changes.
  rowsWidth_ = TextWidth();
  rows_.Reset(lines_.size());
  // When every line is known to fit one row, nothing is laid out and the one-row counts from Reset
  // stand.
  const bool allOneRow =
      !wordWrap_ || (lines_.AllPlainAscii() &&
                     static_cast<qreal>(lines_.MaxLength()) * asciiAdvance_ + 1 <= rowsWidth_);
  if (!allOneRow) {
    rows_.Replace(0, lines_.size() - 1, lines_.size(),
                  [this](std::size_t i) { return RowsOfLine(i); });
  }
}

void TMemo::UpdateScrollRange() {
  // Rebuilding here keeps total and page measured at the same width.
  if (rowsWidth_ != TextWidth()) RebuildRows();
  QScrollBar* bar = verticalScrollBar();
  const std::size_t total = rows_.Total();
  const auto page = static_cast<std::size_t>(PageRows());
  // The range ends where the last rows fill the view.
  const std::size_t last = total > page ? total - page : 0;
  bar->setRange(0, static_cast<int>(std::min<std::size_t>(last, INT32_MAX)));
  bar->setPageStep(PageRows());
  bar->setSingleStep(1);
  // No horizontal scrolling: the bar's range is kept at zero.
  horizontalScrollBar()->setRange(0, 0);
}

void TMemo::SetWordWrap(bool wrap) {
  wordWrap_ = wrap;
  // Row counts depend on the wrap mode, so all are made anew.
  rowsWidth_ = -1;
  UpdateScrollRange();
  viewport()->update();
}

void TMemo::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // UpdateScrollRange rebuilds the counts only if the text width changed.
  UpdateScrollRange();
}

void TMemo::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    // New advances first, since the rebuild that follows reads them.
    SetAsciiAdvances();
    rowsWidth_ = -1;
    UpdateScrollRange();
  }
}

// Nothing is moved by pixels: paintEvent draws from TopRow(), so a repaint is the whole scroll.
void TMemo::scrollContentsBy(int, int) { viewport()->update(); }

// Finds the row of pos; the line is laid out only when it wraps or holds composing text, since
// otherwise its first row is the row. Example with top 10 and page 20: row 5 scrolls the top to 5,
// and row 35 scrolls it to 16, leaving row 35 last on screen.
void TMemo::EnsureVisible(TPos pos) {
  pos = Clamp(pos);
  std::size_t row = rows_.FirstRow(pos.line);
  if (rows_.RowsOf(pos.line) > 1 || (pos.line == cursor_.line && !preedit_.isEmpty())) {
    const auto layout = Layout(pos.line);
    // On the cursor's line the composing text sits before the visible cursor, so its column moves
    // by PreeditCursor().
    const int column = pos.line == cursor_.line ? pos.column + PreeditCursor() : pos.column;
    row += static_cast<std::size_t>(std::max(0, layout->lineForTextPosition(column).lineNumber()));
  }
  QScrollBar* bar = verticalScrollBar();
  const std::size_t top = TopRow();
  const auto page = static_cast<std::size_t>(PageRows());
  if (row < top) {
    bar->setValue(static_cast<int>(row));
  } else if (row >= top + page) {
    bar->setValue(static_cast<int>(row - page + 1));
  }
}

// --- Painting and places ------------------------------------------------------

int TMemo::PreeditCursor() const {
  // The place of the input method's cursor within the composing text: its Cursor attribute,
  // clamped, or the end of the text.
  if (preedit_.isEmpty()) return 0;
  for (const QInputMethodEvent::Attribute& a : preeditAttributes_) {
    if (a.type == QInputMethodEvent::Cursor) return std::clamp(a.start, 0, int(preedit_.size()));
  }
  return static_cast<int>(preedit_.size());
}

void TMemo::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  const int rowHeight = RowHeight();
  const std::size_t total = rows_.Total();
  // at.row is the row within the first visible line; the min guards a scroll value past the last
  // row.
  const TMemoRows::TAt at = rows_.At(std::min(TopRow(), total - 1));
  const TPos from = std::min(anchor_, cursor_);
  const TPos to = std::max(anchor_, cursor_);
  const QRectF clip = viewport()->rect();
  // Starts above the top margin to skip the rows of the first line already scrolled past. Example:
  // at.row 2 with rows 16 high starts at kMargin - 32.
  qreal y = kMargin - qreal(at.row) * rowHeight;
  for (std::size_t line = at.line; line < lines_.size() && y < viewport()->height(); ++line) {
    const auto layout = Layout(line);
    QList<QTextLayout::FormatRange> selection;
    if (HasSelection() && from.line <= line && line <= to.line) {
      QTextLayout::FormatRange range;
      range.start = line == from.line ? from.column : 0;
      // On lines before the selection's last, the highlight runs one past the text, so the line
      // break shows as selected.
      const int end = line == to.line ? to.column : static_cast<int>(layout->text().size()) + 1;
      range.length = end - range.start;
      range.format.setBackground(palette().brush(QPalette::Highlight));
      range.format.setForeground(palette().brush(QPalette::HighlightedText));
      selection << range;
    }
    const QPointF origin(kMargin, y);
    layout->draw(&painter, origin, selection, clip);
    // The cursor is drawn only while the memo has focus; focusInEvent and focusOutEvent repaint
    // for that.
    if (hasFocus() && line == cursor_.line) {
      layout->drawCursor(&painter, origin, cursor_.column + PreeditCursor());
    }
    y += qreal(rows_.RowsOf(line)) * rowHeight;
  }
}

// The rectangle is one pixel wide, in viewport coordinates, and lies outside the view when the
// line is scrolled away.
QRect TMemo::CursorRectAt(TPos pos) const {
  pos = Clamp(pos);
  const auto layout = Layout(pos.line);
  const int column =
      pos.line == cursor_.line && pos == cursor_ ? pos.column + PreeditCursor() : pos.column;
  const QTextLine row = layout->lineForTextPosition(column);
  const qreal x = row.isValid() ? row.cursorToX(column) : 0;
  const int rowInLine = row.isValid() ? row.lineNumber() : 0;
  const auto rowOnScreen = static_cast<long long>(rows_.FirstRow(pos.line)) + rowInLine -
                           static_cast<long long>(TopRow());
  return QRect(kMargin + static_cast<int>(x), kMargin + static_cast<int>(rowOnScreen) * RowHeight(),
               1, RowHeight());
}

TMemo::TPos TMemo::PosAt(const QPoint& point) const {
  // A point above the top margin means the row before the top one, so dragging above the view
  // moves the cursor up and EnsureVisible scrolls.
  const long long onScreen = point.y() < kMargin ? -1 : (point.y() - kMargin) / RowHeight();
  const long long wanted = static_cast<long long>(TopRow()) + onScreen;
  const long long last = static_cast<long long>(rows_.Total()) - 1;
  // Points below the last row land on the last row.
  const TMemoRows::TAt at = rows_.At(static_cast<std::size_t>(std::clamp(wanted, 0LL, last)));
  const auto layout = Layout(at.line);
  if (layout->lineCount() == 0) return TPos{at.line, 0};
  const QTextLine row = layout->lineAt(std::min(at.row, layout->lineCount() - 1));
  return Clamp(TPos{at.line, row.xToCursor(point.x() - kMargin)});
}

// --- Changing the lines -------------------------------------------------------

TMemo::TBytePos TMemo::EndOf(TBytePos from, std::string_view bytes) {
  const std::size_t lineEnds = CountLineEnds(bytes);
  if (lineEnds == 0) return {from.line, from.byte + bytes.size()};
  return {from.line + lineEnds, bytes.size() - bytes.rfind('\n') - 1};
}

TMemo::TBytePos TMemo::ReplaceBytes(TBytePos from, TBytePos to, std::string_view bytes,
                                    std::string* removed) {
  // Offsets are taken before the change, while from and to still name the old text.
  const bool accessible = QAccessible::isActive();
  const std::int64_t offset = accessible ? OffsetOf(TextPos(from)) : 0;
  const std::int64_t oldCharacters = accessible ? OffsetOf(TextPos(to)) - offset : 0;
  const std::string_view first = lines_[from.line];
  const std::string_view last = lines_[to.line];
  // The removed bytes are rebuilt with '\n' between lines, in the form EndOf and ApplyEdit read
  // back.
  if (removed != nullptr) {
    if (from.line == to.line) {
      *removed = std::string(first.substr(from.byte, to.byte - from.byte));
    } else {
      *removed = std::string(first.substr(from.byte));
      removed->push_back('\n');
      if (to.line > from.line + 1) {
        *removed += lines_.Joined(from.line + 1, to.line - 1);
        removed->push_back('\n');
      }
      removed->append(last.substr(0, to.byte));
    }
  }
  // One string, from the head of the first line to the tail of the last, replaces lines from..to.
  // Example: lines "abc", "def", from {0,1} to {1,2} and bytes "X" give "aXf", one line for two.
  std::string text(first.substr(0, from.byte));
  text += bytes;
  text += last.substr(to.byte);
  // The number of lines the replacement text makes, for the row counts below.
  const std::size_t count = CountLineEnds(bytes) + 1;
  lines_.Replace(from.line, to.line, text);
  LinesChanged();
  if (rowsWidth_ == TextWidth()) {
    rows_.Replace(from.line, to.line, count,
                  [&](std::size_t i) { return RowsOfLine(from.line + i); });
  }
  // Removed text is reported as blanks of its length; a replacement with nothing on either side
  // sends no event.
  if (accessible) {
    const QString inserted = DecodeLine(bytes);
    const QString blanks(static_cast<qsizetype>(oldCharacters), u' ');
    if (oldCharacters == 0 && !inserted.isEmpty()) {
      QAccessibleTextInsertEvent event(this, static_cast<int>(offset), inserted);
      QAccessible::updateAccessibility(&event);
    } else if (inserted.isEmpty() && oldCharacters > 0) {
      QAccessibleTextRemoveEvent event(this, static_cast<int>(offset), blanks);
      QAccessible::updateAccessibility(&event);
    } else if (oldCharacters > 0) {
      QAccessibleTextUpdateEvent event(this, static_cast<int>(offset), blanks, inserted);
      QAccessible::updateAccessibility(&event);
    }
  }
  return EndOf(from, bytes);
}

void TMemo::Edit(TPos from, TPos to, const QString& text, bool typing) {
  if (to < from) std::swap(from, to);
  TEdit edit;
  edit.from = BytePos(from);
  edit.inserted = EncodeLine(WithPlainLineEnds(text));
  edit.anchorBefore = anchor_;
  edit.cursorBefore = cursor_;
  // Text holding a line end never counts as typing, so it never merges with typing before or after
  // it.
  edit.typing = typing && edit.inserted.find('\n') == std::string::npos;
  const TBytePos end = ReplaceBytes(edit.from, BytePos(to), edit.inserted, &edit.removed);
  // An edit that changed nothing leaves no trace in the history, and the cursor stays.
  if (edit.removed.empty() && edit.inserted.empty()) return;
  TEdit* previous = undo_.empty() ? nullptr : &undo_.back();
  // Typing merges into the last step when both only insert and the new text begins where the last
  // ended. Example: "a" typed at {0,0}, then "b" at {0,1}: EndOf gives {0,1}, so one step of "ab"
  // is undone at once.
  if (edit.typing && edit.removed.empty() && previous != nullptr && previous->typing &&
      previous->removed.empty() && EndOf(previous->from, previous->inserted) == edit.from) {
    previous->inserted += edit.inserted;  // typing goes on: one step
  } else {
    undo_.push_back(std::move(edit));
  }
  // A new edit ends any redo chain, whose byte positions no longer match the lines.
  redo_.clear();
  cursor_ = anchor_ = TextPos(end);
  ShowEdited();
}

// After an edit: the cursor shown where it now stands, and told.
void TMemo::ShowEdited() {
  // Vertical moves after an edit start from the new column.
  stickyX_ = -1;
  UpdateScrollRange();
  EnsureVisible(cursor_);
  viewport()->update();
  updateMicroFocus();
  NotifyCursor();
}

void TMemo::ReplaceText(TPos from, TPos to, const QString& text) {
  // Not typing, so text set here never merges into a typed step.
  Edit(Clamp(from), Clamp(to), text, false);
}

// The history's byte positions hold because steps are replayed in reverse order over the same
// text. Undoing removes what was inserted and puts back what was removed; the range to remove ends
// at EndOf(from, gone).
void TMemo::ApplyEdit(const TEdit& edit, bool undoing) {
  const std::string& gone = undoing ? edit.inserted : edit.removed;
  const std::string& back = undoing ? edit.removed : edit.inserted;
  const TBytePos end = ReplaceBytes(edit.from, EndOf(edit.from, gone), back, nullptr);
  // Undo brings back the selection as it was before the edit; redo leaves the cursor after the
  // text put back.
  if (undoing) {
    anchor_ = Clamp(edit.anchorBefore);
    cursor_ = Clamp(edit.cursorBefore);
  } else {
    cursor_ = anchor_ = TextPos(end);
  }
  ShowEdited();
}

void TMemo::undo() {
  // Composing ends first, so the lines match the history's positions before a step is taken from
  // it.
  CommitPreedit();
  if (undo_.empty()) return;
  TEdit edit = std::move(undo_.back());
  undo_.pop_back();
  ApplyEdit(edit, true);
  redo_.push_back(std::move(edit));
}

void TMemo::redo() {
  CommitPreedit();
  if (redo_.empty()) return;
  TEdit edit = std::move(redo_.back());
  redo_.pop_back();
  ApplyEdit(edit, false);
  edit.typing = false;  // a redone step is not typed on
  // Moved to undo_ without a new Edit, so redo_ keeps its other steps.
  undo_.push_back(std::move(edit));
}

QString TMemo::SelectedText() const { return TextBetween(anchor_, cursor_); }

void TMemo::copy() const {
  // Nothing is put on the clipboard when nothing is selected.
  if (HasSelection()) QGuiApplication::clipboard()->setText(SelectedText());
}

void TMemo::cut() {
  if (!HasSelection()) return;
  copy();
  DeleteSelection();
}

void TMemo::paste() {
  const QString text = QGuiApplication::clipboard()->text();
  if (text.isEmpty()) return;
  // Replaces the selection; with none, anchor_ equals cursor_ and this only inserts.
  Edit(anchor_, cursor_, text, false);
}

void TMemo::DeleteSelection() {
  if (HasSelection()) Edit(anchor_, cursor_, QString(), false);
}

void TMemo::selectAll() { SetSelection(TPos{}, TPos{lines_.size() - 1, INT32_MAX}); }

// Unlike MoveTo, this clears stickyX_, so the next vertical move starts from the new cursor.
void TMemo::SetSelection(TPos anchor, TPos cursor) {
  anchor_ = Clamp(anchor);
  cursor_ = Clamp(cursor);
  stickyX_ = -1;
  EnsureVisible(cursor_);
  viewport()->update();
  updateMicroFocus();
  NotifyCursor();
}

void TMemo::MoveCursorToEnd() { MoveTo(TPos{lines_.size() - 1, INT32_MAX}, false); }

// stickyX_ is left as it is, so a run of up and down moves keeps its column.
void TMemo::MoveTo(TPos pos, bool select) {
  cursor_ = Clamp(pos);
  if (!select) anchor_ = cursor_;
  EnsureVisible(cursor_);
  viewport()->update();
  updateMicroFocus();
  NotifyCursor();
}

// --- Accessibility offsets ----------------------------------------------------

const std::vector<std::int64_t>& TMemo::LineStarts() const {
  if (lineStarts_.empty()) {
    lineStarts_.reserve(lines_.size() + 1);
    std::int64_t start = 0;
    for (std::size_t line = 0; line < lines_.size(); ++line) {
      lineStarts_.push_back(start);
      start += static_cast<std::int64_t>(TextLength(lines_[line])) + 1;
    }
    lineStarts_.push_back(start);  // one past the last line's (absent) end
  }
  return lineStarts_;
}

std::int64_t TMemo::CharacterCount() const { return LineStarts().back() - 1; }

// Example with the lines above: {1,1} gives 3 + 1 = 4.
std::int64_t TMemo::OffsetOf(TPos pos) const {
  pos = Clamp(pos);
  return LineStarts()[pos.line] + pos.column;
}

TMemo::TPos TMemo::PosAtOffset(std::int64_t offset) const {
  const std::vector<std::int64_t>& starts = LineStarts();
  offset = std::clamp<std::int64_t>(offset, 0, CharacterCount());
  const auto after = std::upper_bound(starts.begin(), starts.end() - 1, offset);
  const auto line = static_cast<std::size_t>(after - starts.begin() - 1);
  return Clamp(TPos{line, static_cast<int>(offset - starts[line])});
}

// Tells accessibility the cursor offset, and the ordered selection when there is one.
void TMemo::NotifyCursor() {
  if (!QAccessible::isActive()) return;
  QAccessibleTextCursorEvent moved(this, static_cast<int>(OffsetOf(cursor_)));
  QAccessible::updateAccessibility(&moved);
  if (!HasSelection()) return;
  const TPos from = std::min(anchor_, cursor_);
  const TPos to = std::max(anchor_, cursor_);
  QAccessibleTextSelectionEvent selected(this, static_cast<int>(OffsetOf(from)),
                                         static_cast<int>(OffsetOf(to)));
  QAccessible::updateAccessibility(&selected);
}

// --- Moving -------------------------------------------------------------------

TMemo::TPos TMemo::NextPos(TPos pos, bool word) const {
  pos = Clamp(pos);
  const QString text = LineText(pos.line);
  if (pos.column >= text.size()) {
    return pos.line + 1 < lines_.size() ? TPos{pos.line + 1, 0} : pos;
  }
  QTextLayout layout(text, font());
  return TPos{pos.line, layout.nextCursorPosition(pos.column, word ? QTextLayout::SkipWords
                                                                   : QTextLayout::SkipCharacters)};
}

TMemo::TPos TMemo::PreviousPos(TPos pos, bool word) const {
  pos = Clamp(pos);
  // From a line's start it goes to the previous line's end, and at the start of the text it stays.
  if (pos.column == 0) {
    return pos.line > 0 ? TPos{pos.line - 1, static_cast<int>(TextLength(lines_[pos.line - 1]))}
                        : pos;
  }
  QTextLayout layout(LineText(pos.line), font());
  return TPos{pos.line,
              layout.previousCursorPosition(
                  pos.column, word ? QTextLayout::SkipWords : QTextLayout::SkipCharacters)};
}

// Keeps to stickyX_, or the cursor's own x, on the target row. Example: on row 1 of a line whose
// first row is 10, a move of +1 wants row 12.
TMemo::TPos TMemo::MoveByRows(TPos pos, int rows) const {
  pos = Clamp(pos);
  const auto layout = Layout(pos.line);
  const QTextLine row = layout->lineForTextPosition(pos.column);
  if (!row.isValid()) return pos;
  const qreal x = stickyX_ >= 0 ? stickyX_ : row.cursorToX(pos.column);
  const long long wanted =
      static_cast<long long>(rows_.FirstRow(pos.line)) + row.lineNumber() + rows;
  const long long last = static_cast<long long>(rows_.Total()) - 1;
  // One row up from the first row stays; a longer move up, such as a page, goes to the start of
  // the text.
  if (wanted < 0) return rows < -1 ? TPos{} : pos;
  // Likewise, a move of more than one row past the last row goes to the end of the text.
  if (wanted > last) return rows > 1 ? TPos{lines_.size() - 1, INT32_MAX} : pos;
  const TMemoRows::TAt at = rows_.At(static_cast<std::size_t>(wanted));
  const auto target = Layout(at.line);
  const QTextLine targetRow = target->lineAt(std::min(at.row, target->lineCount() - 1));
  return Clamp(TPos{at.line, targetRow.xToCursor(x)});
}

// The start or the end of the visual row holding pos, for Home and End. Example: "hello " wrapping
// with "world" after it ends at column 5.
TMemo::TPos TMemo::RowStart(TPos pos, bool end) const {
  pos = Clamp(pos);
  const auto layout = Layout(pos.line);
  const QTextLine row = layout->lineForTextPosition(pos.column);
  if (!row.isValid()) return pos;
  if (!end) return TPos{pos.line, row.textStart()};
  int column = row.textStart() + row.textLength();
  // A row that wraps at a blank ends before it, so that the cursor stays on it.
  if (row.lineNumber() + 1 < layout->lineCount() && column > row.textStart() &&
      layout->text().at(column - 1).isSpace()) {
    --column;
  }
  return TPos{pos.line, column};
}

// --- Keys, input method, mouse ------------------------------------------------

bool TMemo::event(QEvent* event) {
  // Accepting the override sends these keys to keyPressEvent instead of letting a window shortcut
  // take them.
  if (event->type() == QEvent::ShortcutOverride) {
    // The editing keys are the memo's own, whatever shortcuts the window has.
    auto* key = static_cast<QKeyEvent*>(event);
    const QKeySequence::StandardKey keys[] = {QKeySequence::Undo,
                                              QKeySequence::Redo,
                                              QKeySequence::Cut,
                                              QKeySequence::Copy,
                                              QKeySequence::Paste,
                                              QKeySequence::SelectAll,
                                              QKeySequence::Delete,
                                              QKeySequence::MoveToStartOfDocument,
                                              QKeySequence::MoveToEndOfDocument,
                                              QKeySequence::DeleteStartOfWord,
                                              QKeySequence::DeleteEndOfWord};
    const bool ours = std::any_of(std::begin(keys), std::end(keys),
                                  [key](QKeySequence::StandardKey k) { return key->matches(k); });
    // Printable text typed without Control is the memo's too.
    const bool typed = !key->text().isEmpty() && key->text().at(0).isPrint() &&
                       !(key->modifiers() & Qt::ControlModifier);
    if (ours || typed) {
      event->accept();
      return true;
    }
  }
  return QAbstractScrollArea::event(event);
}

void TMemo::keyPressEvent(QKeyEvent* event) {
  const auto is = [event](QKeySequence::StandardKey key) { return event->matches(key); };
  // The selection in order; with none, both equal the cursor.
  const TPos from = std::min(anchor_, cursor_);
  const TPos to = std::max(anchor_, cursor_);
  const bool keepX = is(QKeySequence::MoveToNextLine) || is(QKeySequence::MoveToPreviousLine) ||
                     is(QKeySequence::SelectNextLine) || is(QKeySequence::SelectPreviousLine) ||
                     is(QKeySequence::MoveToNextPage) || is(QKeySequence::MoveToPreviousPage) ||
                     is(QKeySequence::SelectNextPage) || is(QKeySequence::SelectPreviousPage);
  // The x is taken only on the first vertical move; the moves after it keep it.
  if (keepX && stickyX_ < 0) {
    // A move up or down keeps to the column where the moves began.
    const auto layout = Layout(cursor_.line);
    const QTextLine row = layout->lineForTextPosition(cursor_.column);
    if (row.isValid()) stickyX_ = row.cursorToX(cursor_.column);
  }
  if (is(QKeySequence::Undo)) {
    undo();
  } else if (is(QKeySequence::Redo)) {
    redo();
  } else if (is(QKeySequence::SelectAll)) {
    selectAll();
  } else if (is(QKeySequence::Copy)) {
    copy();
  } else if (is(QKeySequence::Cut)) {
    cut();
  } else if (is(QKeySequence::Paste)) {
    paste();
  } else if (is(QKeySequence::DeleteStartOfWord)) {
    // With a selection, both word deletions and Delete and Backspace remove just the selection.
    Edit(HasSelection() ? from : PreviousPos(cursor_, true), to, QString(), false);
  } else if (is(QKeySequence::DeleteEndOfWord)) {
    Edit(from, HasSelection() ? to : NextPos(cursor_, true), QString(), false);
  } else if (is(QKeySequence::Delete)) {
    Edit(from, HasSelection() ? to : NextPos(cursor_, false), QString(), false);
  } else if (event->key() == Qt::Key_Backspace && !(event->modifiers() & Qt::ControlModifier)) {
    Edit(HasSelection() ? from : PreviousPos(cursor_, false), to, QString(), false);
  } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    Edit(from, to, QStringLiteral("\n"), false);
  } else if (is(QKeySequence::MoveToNextChar) || is(QKeySequence::SelectNextChar)) {
    // A plain move right or left over a selection collapses it to its right or left edge.
    MoveTo(HasSelection() && is(QKeySequence::MoveToNextChar) ? to : NextPos(cursor_, false),
           is(QKeySequence::SelectNextChar));
  } else if (is(QKeySequence::MoveToPreviousChar) || is(QKeySequence::SelectPreviousChar)) {
    MoveTo(
        HasSelection() && is(QKeySequence::MoveToPreviousChar) ? from : PreviousPos(cursor_, false),
        is(QKeySequence::SelectPreviousChar));
  } else if (is(QKeySequence::MoveToNextWord) || is(QKeySequence::SelectNextWord)) {
    MoveTo(NextPos(cursor_, true), is(QKeySequence::SelectNextWord));
  } else if (is(QKeySequence::MoveToPreviousWord) || is(QKeySequence::SelectPreviousWord)) {
    MoveTo(PreviousPos(cursor_, true), is(QKeySequence::SelectPreviousWord));
  } else if (is(QKeySequence::MoveToNextLine) || is(QKeySequence::SelectNextLine)) {
    MoveTo(MoveByRows(cursor_, 1), is(QKeySequence::SelectNextLine));
  } else if (is(QKeySequence::MoveToPreviousLine) || is(QKeySequence::SelectPreviousLine)) {
    MoveTo(MoveByRows(cursor_, -1), is(QKeySequence::SelectPreviousLine));
  } else if (is(QKeySequence::MoveToNextPage) || is(QKeySequence::SelectNextPage)) {
    MoveTo(MoveByRows(cursor_, PageRows()), is(QKeySequence::SelectNextPage));
  } else if (is(QKeySequence::MoveToPreviousPage) || is(QKeySequence::SelectPreviousPage)) {
    MoveTo(MoveByRows(cursor_, -PageRows()), is(QKeySequence::SelectPreviousPage));
  } else if (is(QKeySequence::MoveToStartOfDocument) || is(QKeySequence::SelectStartOfDocument)) {
    MoveTo(TPos{}, is(QKeySequence::SelectStartOfDocument));
  } else if (is(QKeySequence::MoveToEndOfDocument) || is(QKeySequence::SelectEndOfDocument)) {
    MoveTo(TPos{lines_.size() - 1, INT32_MAX}, is(QKeySequence::SelectEndOfDocument));
  } else if (is(QKeySequence::MoveToStartOfLine) || is(QKeySequence::SelectStartOfLine)) {
    MoveTo(RowStart(cursor_, false), is(QKeySequence::SelectStartOfLine));
  } else if (is(QKeySequence::MoveToEndOfLine) || is(QKeySequence::SelectEndOfLine)) {
    MoveTo(RowStart(cursor_, true), is(QKeySequence::SelectEndOfLine));
  } else if (!event->text().isEmpty() && event->text().at(0).isPrint() &&
             !(event->modifiers() & Qt::ControlModifier)) {
    Edit(from, to, event->text(), true);
  } else {
    QAbstractScrollArea::keyPressEvent(event);  // Tab moves on, as in an edit
    return;
  }
  // Any other key ends a run of vertical moves, so the next one takes a new x.
  if (!keepX) stickyX_ = -1;
  event->accept();
}

void TMemo::inputMethodEvent(QInputMethodEvent* event) {
  const bool composing = !event->preeditString().isEmpty();
  // A selection is deleted once composing starts, so the composing text takes its place.
  if (composing && HasSelection()) DeleteSelection();  // composing replaces the selection
  if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
    TPos from = std::min(anchor_, cursor_);
    TPos to = std::max(anchor_, cursor_);
    // The replacement range is counted from the cursor column on the cursor's line.
    if (event->replacementStart() != 0 || event->replacementLength() > 0) {
      from = Clamp(TPos{cursor_.line, cursor_.column + event->replacementStart()});
      to = Clamp(TPos{cursor_.line, from.column + event->replacementLength()});
    }
    // Cleared before Edit, so the rows counted for the edited line do not include the old
    // composing text.
    preedit_.clear();
    Edit(from, to, event->commitString(), true);
  }
  preedit_ = event->preeditString();
  preeditAttributes_ = event->attributes();
  // A Selection attribute sets anchor_ and cursor_ on the cursor's line.
  for (const QInputMethodEvent::Attribute& a : preeditAttributes_) {
    if (a.type == QInputMethodEvent::Selection) {
      anchor_ = Clamp(TPos{cursor_.line, a.start});
      cursor_ = Clamp(TPos{cursor_.line, a.start + a.length});
    }
  }
  // The composing text changes the cursor line's width, so its row count is taken again.
  if (rowsWidth_ == TextWidth()) {
    rows_.Replace(cursor_.line, cursor_.line, 1,
                  [this](std::size_t) { return RowsOfLine(cursor_.line); });
  }
  UpdateScrollRange();
  EnsureVisible(cursor_);
  viewport()->update();
  updateMicroFocus();
  event->accept();
}

// Asks the input method to commit; if the composing text is still there afterwards, it is dropped
// and the input method reset.
void TMemo::CommitPreedit() {
  if (preedit_.isEmpty()) return;
  QGuiApplication::inputMethod()->commit();
  if (!preedit_.isEmpty()) {
    // The input method kept it: it ends where it stands.
    preedit_.clear();
    preeditAttributes_.clear();
    QGuiApplication::inputMethod()->reset();
    // The counts may include the dropped composing text, so all are made anew.
    rowsWidth_ = -1;
    UpdateScrollRange();
    viewport()->update();
  }
}

QVariant TMemo::inputMethodQuery(Qt::InputMethodQuery query) const {
  const QString line = LineText(cursor_.line);
  // Rectangles are in viewport coordinates; the input method expects the widget's.
  const QPoint offset = viewport()->pos();
  switch (query) {
    case Qt::ImEnabled:
      return true;
    case Qt::ImHints:
      return static_cast<int>(inputMethodHints());
    case Qt::ImCursorRectangle:
      return CursorRectAt(cursor_).translated(offset);
    case Qt::ImAnchorRectangle:
      return CursorRectAt(anchor_).translated(offset);
    case Qt::ImFont:
      return font();
    case Qt::ImCursorPosition:
      // Positions are columns in the cursor's line, which is the surrounding text reported below.
      return cursor_.column;
    case Qt::ImAnchorPosition:
      // An anchor on another line has no place in that text, so the cursor column stands in for
      // it.
      return anchor_.line == cursor_.line ? anchor_.column : cursor_.column;
    case Qt::ImSurroundingText:
      return line;
    case Qt::ImCurrentSelection:
      return SelectedText();
    case Qt::ImTextBeforeCursor:
      return line.left(cursor_.column);
    case Qt::ImTextAfterCursor:
      return line.mid(cursor_.column);
    case Qt::ImMaximumTextLength:
      return QVariant();
    default:
      return QAbstractScrollArea::inputMethodQuery(query);
  }
}

void TMemo::mousePressEvent(QMouseEvent* event) {
  // Composing text sits at the cursor, so it ends before the cursor moves.
  CommitPreedit();
  if (event->button() != Qt::LeftButton) return;
  setFocus(Qt::MouseFocusReason);
  stickyX_ = -1;
  // Shift extends the selection from the current anchor.
  MoveTo(PosAt(event->pos()), event->modifiers() & Qt::ShiftModifier);
}

void TMemo::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() & Qt::LeftButton) MoveTo(PosAt(event->pos()), true);
}

void TMemo::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // The word under the pointer, or the one character that is not of a word.
  const TPos at = PosAt(event->pos());
  const QString text = LineText(at.line);
  const auto inWord = [&text](int i) {
    return text.at(i).isLetterOrNumber() || text.at(i) == u'_';
  };
  int start = at.column;
  int end = at.column;
  while (start > 0 && inWord(start - 1)) --start;
  while (end < text.size() && inWord(end)) ++end;
  if (start == end && end < text.size()) ++end;
  SetSelection(TPos{at.line, start}, TPos{at.line, end});
}

QMenu* TMemo::CreateStandardContextMenu() {
  auto* menu = new QMenu(this);
  // Qt's own texts, so that Qt's translation names them in the operator's language.
  const auto add = [menu](const char* name, const char* text, QKeySequence::StandardKey key,
                          bool enabled, const std::function<void()>& run) {
    QString caption = QCoreApplication::translate("QLineEdit", text);
    if (QGuiApplication::styleHints()->showShortcutsInContextMenus()) {
      const QString keys = QKeySequence(key).toString(QKeySequence::NativeText);
      if (!keys.isEmpty()) caption += u'\t' + keys;
    }
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    action->setEnabled(enabled);
    QObject::connect(action, &QAction::triggered, menu, run);
  };
  // False only for the one empty line a cleared memo holds.
  const bool hasText = lines_.size() > 1 || !lines_[0].empty();
  add("edit-undo", "&Undo", QKeySequence::Undo, IsUndoAvailable(), [this] { undo(); });
  add("edit-redo", "&Redo", QKeySequence::Redo, IsRedoAvailable(), [this] { redo(); });
  menu->addSeparator();
  add("edit-cut", "Cu&t", QKeySequence::Cut, HasSelection(), [this] { cut(); });
  add("edit-copy", "&Copy", QKeySequence::Copy, HasSelection(), [this] { copy(); });
  add("edit-paste", "&Paste", QKeySequence::Paste, !QGuiApplication::clipboard()->text().isEmpty(),
      [this] { paste(); });
  // UnknownKey: no shortcut is shown beside Delete.
  add("edit-delete", "Delete", QKeySequence::UnknownKey, HasSelection(),
      [this] { DeleteSelection(); });
  menu->addSeparator();
  add("select-all", "Select All", QKeySequence::SelectAll, hasText, [this] { selectAll(); });
  return menu;
}

void TMemo::contextMenuEvent(QContextMenuEvent* event) {
  CommitPreedit();
  QMenu* menu = CreateStandardContextMenu();
  // popup() does not wait; the menu frees itself once it closes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
  event->accept();
}

void TMemo::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  // Repaints so the cursor appears, since paintEvent draws it only while the memo has focus.
  viewport()->update();
}

void TMemo::focusOutEvent(QFocusEvent* event) {
  // Repaints so the cursor disappears with the focus.
  QAbstractScrollArea::focusOutEvent(event);
  viewport()->update();
}
