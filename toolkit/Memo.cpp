/*
 * A plain-text editor widget. TMemoLines keeps every line's bytes in one growing buffer plus a
 * table of (offset, length) ranges, one per line, and TMemo draws, edits and scrolls over those
 * ranges. Each paint, hit test or scroll check lays its lines out again with QTextLayout. Edits go
 * through TMemo::Replace, which stores the rebuilt lines as new bytes at the buffer's end and
 * splices their ranges in; older bytes stay until Reset or Adopt. Positions are (line, column),
 * with columns counted in QString UTF-16 units.
 */
#include "toolkit/Memo.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cstring>

void TMemoLines::Reset() {
  bytes_.release();
  ranges_.clear();
  ranges_.push_back({0, 0});
}

// Only appends, so every range already handed out keeps pointing at the same bytes.
TMemoLines::TRange TMemoLines::Store(std::string_view text) {
  const TRange range{bytes_.size(), text.size()};
  bytes_.append(text.data(), text.size());
  return range;
}

void TMemoLines::Append(std::string_view text) {
  // The text's bytes in one piece; its line ends become the ranges' bounds.
  const std::size_t offset = bytes_.size();
  bytes_.append(text.data(), text.size());
  AddRanges(offset, text.size());
}

void TMemoLines::Adopt(TPodBuffer<char>&& text) {
  bytes_ = std::move(text);
  ranges_.clear();
  std::size_t size = bytes_.size();
  // A final newline ends the last line rather than starting an empty one: "a\nb\n" and "a\nb" both
  // give two lines, and empty text gives one empty line.
  if (size > 0 && bytes_[size - 1] == '\n') --size;
  AddRanges(0, size);
}

// Splits the span at each '\n', the newline itself left out, so k newlines give k + 1 ranges.
// Example: "ab\n\nc" at offset 0 gives {0,2}, {3,0}, {4,1}.
void TMemoLines::AddRanges(std::size_t offset, std::size_t size) {
  const char* at = bytes_.data() + offset;
  const char* end = at + size;
  for (;;) {
    const auto* lineEnd =
        at == end ? nullptr : static_cast<const char*>(std::memchr(at, '\n', end - at));
    const std::size_t length = (lineEnd ? lineEnd : end) - at;
    ranges_.push_back({offset, length});
    if (lineEnd == nullptr) break;
    offset += length + 1;
    at = lineEnd + 1;
  }
}

// Lines first to last, both included, become `lines`. The ranges after last move to sit right
// after the new ones. Example: 5 ranges, first 1, last 2, 3 new lines: the table grows to 6,
// ranges 3 and 4 move to 4 and 5, then 1 to 3 are filled.
void TMemoLines::Replace(std::size_t first, std::size_t last,
                         const std::vector<std::string>& lines) {
  const std::size_t removed = last - first + 1;
  const std::size_t tail = ranges_.size() - last - 1;
  if (lines.size() > removed) {
    ranges_.grow_by(lines.size() - removed);
  }
  // The pointer is taken after grow_by, which may have moved the table.
  TRange* at = ranges_.data();
  // memmove because the source and destination spans can overlap.
  std::memmove(at + first + lines.size(), at + last + 1, tail * sizeof(TRange));
  // Shrinking waits until after the move, so the tail is not cut off first.
  if (lines.size() < removed) ranges_.resize(ranges_.size() - (removed - lines.size()));
  for (std::size_t i = 0; i < lines.size(); ++i) ranges_[first + i] = Store(lines[i]);
}

TMemo::TMemo(QWidget* parent) : QAbstractScrollArea(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  UpdateScrollRange();
}

QString TMemo::LineText(std::size_t line) const {
  // Bytes that are not UTF-8 show as U+FFFD.
  const std::string_view bytes = lines_[line];
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

void TMemo::SetLineText(std::size_t line, const QString& text) {
  // The edited line is stored as its UTF-8 bytes.
  lines_.Replace(line, line, {text.toStdString()});
}

void TMemo::clear() {
  lines_.Reset();
  cursor_ = anchor_ = TPos{};
  verticalScrollBar()->setValue(0);
  UpdateScrollRange();
  viewport()->update();
}

void TMemo::AppendLines(std::string_view text) {
  TPodBuffer<char> block;
  block.append(text.data(), text.size());
  AppendLines(std::move(block));
}

void TMemo::AppendLines(TPodBuffer<char>&& text) {
  // A memo holding only its one empty line takes the block over, moving it in without copying.
  if (lines_.size() == 1 && lines_[0].empty()) {
    lines_.Adopt(std::move(text));  // the one empty line gives way
  } else {
    std::string_view rest(text.data(), text.size());
    // Appended text starts new lines after the last one; its trailing newline is dropped so that
    // no empty last line is left.
    if (!rest.empty() && rest.back() == '\n') rest.remove_suffix(1);
    lines_.Append(rest);
  }
  UpdateScrollRange();
  viewport()->update();
}

// Lines are joined by '\n', with none after the last.
QString TMemo::toPlainText() const {
  QString text;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (i > 0) text += u'\n';
    text += LineText(i);
  }
  return text;
}

void TMemo::setPlainText(const QString& text) {
  clear();
  // Replace splits the text at '\n' and drops '\r', so CR LF text gives one break per line.
  Replace(TPos{}, TPos{}, text);
  cursor_ = anchor_ = TPos{};
  verticalScrollBar()->setValue(0);
}

void TMemo::SetWordWrap(bool wrap) {
  wordWrap_ = wrap;
  viewport()->update();
}

void TMemo::MoveCursorToEnd() {
  // The column is the last line's length in UTF-16 units.
  MoveTo(TPos{lines_.size() - 1, static_cast<int>(LineText(lines_.size() - 1).size())}, false);
}

// Never below 1, even in a viewport narrower than its margins.
int TMemo::TextWidth() const { return std::max(1, viewport()->width() - 2 * kMargin); }

// Lays out one line at the viewport's text width, rows stacked downward so that boundingRect
// covers every wrapped row.
std::unique_ptr<QTextLayout> TMemo::Layout(std::size_t line) const {
  auto layout = std::make_unique<QTextLayout>(LineText(line), font());
  QTextOption option;
  option.setWrapMode(wordWrap_ ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
  layout->setTextOption(option);
  layout->setCacheEnabled(true);
  layout->beginLayout();
  qreal height = 0;
  for (QTextLine row = layout->createLine(); row.isValid(); row = layout->createLine()) {
    row.setLineWidth(TextWidth());
    row.setPosition(QPointF(0, height));
    height += row.height();
  }
  layout->endLayout();
  return layout;
}

int TMemo::VisibleLines() const {
  // Whole lines of the font's spacing that fit in the viewport, at least 1.
  return std::max(1, viewport()->height() / std::max(1, fontMetrics().lineSpacing()));
}

void TMemo::UpdateScrollRange() {
  QScrollBar* bar = verticalScrollBar();
  const auto last = static_cast<int>(std::min<std::size_t>(lines_.size() - 1, INT32_MAX));
  // The range ends where the last lines fill the view.
  bar->setRange(0, std::max(0, last - VisibleLines() + 1));
  bar->setPageStep(VisibleLines());
  bar->setSingleStep(1);
  // No horizontal scrolling: the bar's range is kept at zero.
  horizontalScrollBar()->setRange(0, 0);
}

void TMemo::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollRange();
}

// paintEvent reads the bar's value itself, so a scroll needs only a repaint.
void TMemo::scrollContentsBy(int, int) { viewport()->update(); }

void TMemo::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  const TPos from = std::min(anchor_, cursor_);
  const TPos to = std::max(anchor_, cursor_);
  qreal y = kMargin;
  // Paints from the line the vertical bar points at until the viewport's bottom is passed.
  for (auto line = static_cast<std::size_t>(verticalScrollBar()->value());
       line < lines_.size() && y < viewport()->height(); ++line) {
    const auto layout = Layout(line);
    QVector<QTextLayout::FormatRange> selection;
    if (HasSelection() && from.line <= line && line <= to.line) {
      QTextLayout::FormatRange range;
      range.start = line == from.line ? from.column : 0;
      // On lines the selection runs through, the highlight reaches one past the text so the line
      // break looks selected.
      const int end = line == to.line ? to.column : static_cast<int>(layout->text().size()) + 1;
      range.length = end - range.start;
      range.format.setBackground(palette().brush(QPalette::Highlight));
      range.format.setForeground(palette().brush(QPalette::HighlightedText));
      selection << range;
    }
    layout->draw(&painter, QPointF(kMargin, y), selection);
    // The cursor is drawn only while the memo has focus.
    if (hasFocus() && line == cursor_.line) {
      layout->drawCursor(&painter, QPointF(kMargin, y), cursor_.column);
    }
    // Each line takes at least one line spacing, so an empty line still has height; HitTest and
    // EnsureCursorVisible measure lines the same way.
    y += std::max<qreal>(layout->boundingRect().height(), fontMetrics().lineSpacing());
  }
}

// The line is held to the last line, the column to 0 to that line's length, so INT32_MAX means the
// end of the line.
TMemo::TPos TMemo::Clamp(TPos pos) const {
  pos.line = std::min(pos.line, lines_.size() - 1);
  pos.column = std::clamp(pos.column, 0, static_cast<int>(LineText(pos.line).size()));
  return pos;
}

void TMemo::MoveTo(TPos pos, bool select) {
  cursor_ = Clamp(pos);
  // Moving without select brings the anchor along, dropping any selection.
  if (!select) anchor_ = cursor_;
  EnsureCursorVisible();
  viewport()->update();
}

void TMemo::EnsureCursorVisible() {
  QScrollBar* bar = verticalScrollBar();
  const auto first = static_cast<std::size_t>(bar->value());
  // A cursor above the view becomes its top line.
  if (cursor_.line < first) {
    bar->setValue(static_cast<int>(cursor_.line));
    return;
  }
  // Lay out backwards from the cursor's line until the view is full.
  qreal height = 2 * kMargin;
  std::size_t top = cursor_.line;
  for (std::size_t line = cursor_.line;; --line) {
    height += std::max<qreal>(Layout(line)->boundingRect().height(), fontMetrics().lineSpacing());
    if (height > viewport()->height()) break;
    top = line;
    if (line == 0 || line < first) break;
  }
  if (top > first) {
    // A wrapped line can call for a top past UpdateScrollRange's maximum, so the maximum is raised
    // to reach it.
    if (bar->maximum() < static_cast<int>(top)) bar->setMaximum(static_cast<int>(top));
    bar->setValue(static_cast<int>(top));
  }
}

// Replaces the text from `from` to `to`, which may be on different lines: the head of the first
// line and the tail of the last join the first and last parts. Example: line "hello", columns 1 to
// 3, text "X\nY" gives lines "hX" and "Ylo", with the cursor on the next line at column 1.
void TMemo::Replace(TPos from, TPos to, const QString& text) {
  const QString head = LineText(from.line).left(from.column);
  const QString tail = LineText(to.line).mid(to.column);
  QStringList parts = text.split(u'\n');
  for (QString& part : parts) part.remove(u'\r');
  std::vector<std::string> replacement;
  replacement.reserve(static_cast<std::size_t>(parts.size()));
  for (qsizetype i = 0; i < parts.size(); ++i) {
    QString line = parts[i];
    if (i == 0) line.prepend(head);
    if (i == parts.size() - 1) line.append(tail);
    replacement.push_back(line.toStdString());
  }
  lines_.Replace(from.line, to.line, replacement);
  // The cursor lands at the end of the inserted text, counting the head's length only when the
  // text held no break.
  const int column = static_cast<int>(parts.back().size()) +
                     (parts.size() == 1 ? static_cast<int>(head.size()) : 0);
  cursor_ = anchor_ = TPos{from.line + static_cast<std::size_t>(parts.size()) - 1, column};
  UpdateScrollRange();
  EnsureCursorVisible();
  viewport()->update();
}

QString TMemo::SelectedText() const {
  const TPos from = std::min(anchor_, cursor_);
  const TPos to = std::max(anchor_, cursor_);
  // Lines of a selection are joined by '\n'.
  if (from.line == to.line) return LineText(from.line).mid(from.column, to.column - from.column);
  QString text = LineText(from.line).mid(from.column);
  for (std::size_t line = from.line + 1; line < to.line; ++line) text += u'\n' + LineText(line);
  return text + u'\n' + LineText(to.line).left(to.column);
}

// Walks the lines down from the bar's value, using the same heights as paintEvent. A point below
// the last line falls into it; within a line it falls into the row it lies on, or the last row.
TMemo::TPos TMemo::HitTest(const QPoint& point) const {
  qreal y = kMargin;
  std::size_t line = static_cast<std::size_t>(verticalScrollBar()->value());
  for (; line < lines_.size(); ++line) {
    const auto layout = Layout(line);
    const qreal height =
        std::max<qreal>(layout->boundingRect().height(), fontMetrics().lineSpacing());
    if (point.y() < y + height || line + 1 == lines_.size()) {
      for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine row = layout->lineAt(i);
        if (point.y() < y + row.y() + row.height() || i + 1 == layout->lineCount()) {
          // xToCursor gives a column in the line's UTF-16 units, with x taken from the text's left
          // margin.
          return TPos{line, row.xToCursor(point.x() - kMargin)};
        }
      }
      return TPos{line, 0};
    }
    y += height;
  }
  // Reached only when the bar's value lies past the last line.
  return Clamp(TPos{lines_.size() - 1, INT32_MAX});
}

void TMemo::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  setFocus(Qt::MouseFocusReason);
  // Shift-click extends the selection from the anchor.
  MoveTo(HitTest(event->pos()), event->modifiers() & Qt::ShiftModifier);
}

void TMemo::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() & Qt::LeftButton) MoveTo(HitTest(event->pos()), true);
}

void TMemo::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  // Repaints so the cursor appears; paintEvent draws it only with focus.
  viewport()->update();
}

void TMemo::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  viewport()->update();
}

void TMemo::keyPressEvent(QKeyEvent* event) {
  // The selection as it was before the key, for the keys that replace it.
  const TPos from = std::min(anchor_, cursor_);
  const TPos to = std::max(anchor_, cursor_);
  const bool select = event->modifiers() & Qt::ShiftModifier;
  if (event->matches(QKeySequence::SelectAll)) {
    anchor_ = TPos{};
    // INT32_MAX is clamped to the last line's length, so everything is selected.
    MoveTo(TPos{lines_.size() - 1, INT32_MAX}, true);
  } else if (event->matches(QKeySequence::Copy)) {
    if (HasSelection()) QApplication::clipboard()->setText(SelectedText());
  } else if (event->matches(QKeySequence::Cut)) {
    if (HasSelection()) {
      QApplication::clipboard()->setText(SelectedText());
      Replace(from, to, QString());
    }
  } else if (event->matches(QKeySequence::Paste)) {
    // With no selection, from equals to and the clipboard text is inserted at the cursor.
    Replace(from, to, QApplication::clipboard()->text());
  } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    Replace(from, to, QStringLiteral("\n"));
  } else if (event->key() == Qt::Key_Backspace) {
    if (HasSelection()) {
      Replace(from, to, QString());
    } else if (cursor_.column > 0) {
      Replace(TPos{cursor_.line, cursor_.column - 1}, cursor_, QString());
    } else if (cursor_.line > 0) {
      const std::size_t previous = cursor_.line - 1;
      Replace(TPos{previous, static_cast<int>(LineText(previous).size())}, cursor_, QString());
    }
  } else if (event->key() == Qt::Key_Delete) {
    if (HasSelection()) {
      Replace(from, to, QString());
    } else if (cursor_.column < LineText(cursor_.line).size()) {
      Replace(cursor_, TPos{cursor_.line, cursor_.column + 1}, QString());
    } else if (cursor_.line + 1 < lines_.size()) {
      // At a line's end, Delete joins the next line onto this one.
      Replace(cursor_, TPos{cursor_.line + 1, 0}, QString());
    }
  } else if (event->key() == Qt::Key_Left) {
    if (cursor_.column > 0) {
      MoveTo(TPos{cursor_.line, cursor_.column - 1}, select);
    } else if (cursor_.line > 0) {
      MoveTo(TPos{cursor_.line - 1, INT32_MAX}, select);
    }
  } else if (event->key() == Qt::Key_Right) {
    if (cursor_.column < LineText(cursor_.line).size()) {
      MoveTo(TPos{cursor_.line, cursor_.column + 1}, select);
    } else if (cursor_.line + 1 < lines_.size()) {
      MoveTo(TPos{cursor_.line + 1, 0}, select);
    }
  } else if (event->key() == Qt::Key_Up) {
    // The column is kept and clamped by MoveTo on a shorter line.
    if (cursor_.line > 0) MoveTo(TPos{cursor_.line - 1, cursor_.column}, select);
  } else if (event->key() == Qt::Key_Down) {
    // No bound check: Clamp stops the cursor at the last line.
    MoveTo(TPos{cursor_.line + 1, cursor_.column}, select);
  } else if (event->key() == Qt::Key_PageUp) {
    const auto step = static_cast<std::size_t>(VisibleLines());
    // Compared first so the unsigned subtraction cannot wrap below 0.
    MoveTo(TPos{cursor_.line > step ? cursor_.line - step : 0, cursor_.column}, select);
  } else if (event->key() == Qt::Key_PageDown) {
    MoveTo(TPos{cursor_.line + static_cast<std::size_t>(VisibleLines()), cursor_.column}, select);
  } else if (event->key() == Qt::Key_Home) {
    MoveTo(event->modifiers() & Qt::ControlModifier ? TPos{} : TPos{cursor_.line, 0}, select);
  } else if (event->key() == Qt::Key_End) {
    MoveTo(event->modifiers() & Qt::ControlModifier ? TPos{lines_.size() - 1, INT32_MAX}
                                                    : TPos{cursor_.line, INT32_MAX},
           select);
  } else if (!event->text().isEmpty() && event->text().at(0).isPrint()) {
    Replace(from, to, event->text());
  } else {
    QAbstractScrollArea::keyPressEvent(event);  // Tab moves on, as in an edit
    return;
  }
  // Handled keys are accepted so they do not reach the parent.
  event->accept();
}
