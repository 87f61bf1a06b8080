/*
 * Connects the memo to Qt accessibility: a factory, registered once, answers for each TMemo with a
 * TMemoAccessible, which is also its text and editable-text interfaces. Every offset a screen
 * reader passes is turned into a line and column by the memo's PosAtOffset, and places go back to
 * offsets through OffsetOf, so reads, selections and edits act on the memo's own selection and its
 * undoable ReplaceText. SegmentAt alone cuts the text into characters, words, sentences, rows and
 * lines. textAtOffset, textBeforeOffset and textAfterOffset differ only in which offset they pass
 * to it.
 */
#include "widgets/MemoAccessible.h"

#include <QTextBoundaryFinder>
#include <algorithm>

#include "widgets/Memo.h"

namespace {

// Answers only for an object whose key is "TMemo" and which casts to TMemo; for anything else it
// returns null, so Qt asks its other factories.
QAccessibleInterface* MemoFactory(const QString& key, QObject* object) {
  if (key == u"TMemo") {
    if (auto* memo = qobject_cast<TMemo*>(object)) return new TMemoAccessible(memo);
  }
  return nullptr;
}

}  // namespace

void InstallMemoAccessibility() {
  // A function-local static is initialised once, even with concurrent callers, so the factory is
  // installed a single time however often this runs.
  static const bool installed = (QAccessible::installFactory(MemoFactory), true);
  (void)installed;
}

TMemoAccessible::TMemoAccessible(TMemo* memo)
    : QAccessibleWidget(memo, QAccessible::EditableText) {}

TMemo* TMemoAccessible::Memo() const { return static_cast<TMemo*>(widget()); }

void* TMemoAccessible::interface_cast(QAccessible::InterfaceType type) {
  // Both text interfaces are this object itself, cast to the base class Qt asked for.
  if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
  if (type == QAccessible::EditableTextInterface)
    return static_cast<QAccessibleEditableTextInterface*>(this);
  return QAccessibleWidget::interface_cast(type);
}

QAccessible::State TMemoAccessible::state() const {
  // The widget's own state, with the flags of a multi-line editable text added on top.
  QAccessible::State state = QAccessibleWidget::state();
  state.editable = true;
  state.multiLine = true;
  state.selectableText = true;
  state.focusable = true;
  return state;
}

QString TMemoAccessible::text(QAccessible::Text t) const {
  // Only the value is the memo's text, all lines joined; name, description and the rest come from
  // the widget.
  if (t == QAccessible::Value) return Memo()->toPlainText();
  return QAccessibleWidget::text(t);
}

void TMemoAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
  *startOffset = *endOffset = 0;
  // The memo has one selection at most: any other index, or no selection, leaves both offsets at
  // 0.
  if (selectionIndex != 0 || !Memo()->HasSelection()) return;
  // Anchor and cursor may lie either way round, so the smaller offset becomes the start.
  const auto a = Memo()->OffsetOf(Memo()->AnchorPos());
  const auto c = Memo()->OffsetOf(Memo()->CursorPos());
  *startOffset = static_cast<int>(std::min(a, c));
  *endOffset = static_cast<int>(std::max(a, c));
}

int TMemoAccessible::selectionCount() const { return Memo()->HasSelection() ? 1 : 0; }

void TMemoAccessible::addSelection(int startOffset, int endOffset) {
  // Adding a selection replaces the only one there is.
  setSelection(0, startOffset, endOffset);
}

void TMemoAccessible::removeSelection(int selectionIndex) {
  if (selectionIndex != 0) return;
  // Collapsing onto the cursor leaves the cursor where it stands.
  Memo()->SetSelection(Memo()->CursorPos(), Memo()->CursorPos());
}

void TMemoAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
  if (selectionIndex != 0) return;
  // The start becomes the anchor and the end the cursor, so a reversed range puts the cursor
  // before the anchor.
  Memo()->SetSelection(Memo()->PosAtOffset(startOffset), Memo()->PosAtOffset(endOffset));
}

int TMemoAccessible::cursorPosition() const {
  return static_cast<int>(Memo()->OffsetOf(Memo()->CursorPos()));
}

void TMemoAccessible::setCursorPosition(int position) {
  const TMemo::TPos pos = Memo()->PosAtOffset(position);
  Memo()->SetSelection(pos, pos);
}

QString TMemoAccessible::text(int startOffset, int endOffset) const {
  return Memo()->TextBetween(Memo()->PosAtOffset(startOffset), Memo()->PosAtOffset(endOffset));
}

int TMemoAccessible::characterCount() const { return static_cast<int>(Memo()->CharacterCount()); }

TMemoAccessible::TSegment TMemoAccessible::SegmentAt(std::int64_t offset,
                                                     QAccessible::TextBoundaryType type) const {
  const TMemo* memo = Memo();
  const std::int64_t count = memo->CharacterCount();
  // For lines "ab cd" and "ef", the count is 8: "ab cd" at 0 to 5, its '\n' at 5, "ef" from 6. A
  // word at offset 3 gives {3,5}, a paragraph {0,6}, and offset 5 gives {5,6}.
  if (type == QAccessible::NoBoundary) return {0, count};
  // At or past the end, the segment is empty at the end.
  if (offset >= count) return {count, count};
  offset = std::max<std::int64_t>(offset, 0);
  const TMemo::TPos pos = memo->PosAtOffset(offset);
  const std::int64_t lineStart = memo->LineStarts()[pos.line];
  const QString text = memo->LineText(pos.line);
  const std::int64_t lineEnd =
      lineStart + text.size() + (pos.line + 1 < memo->LineCount() ? 1 : 0);  // its '\n' too
  switch (type) {
    case QAccessible::ParagraphBoundary:
      return {lineStart, lineEnd};
    case QAccessible::LineBoundary: {
      // A row as it is shown, when the line wraps.
      const auto layout = memo->Layout(pos.line);
      const QTextLine row = layout->lineForTextPosition(pos.column);
      // A line that does not wrap, or a column the layout cannot place, is one row: the whole line
      // with its '\n'.
      if (!row.isValid() || layout->lineCount() == 1) return {lineStart, lineEnd};
      const std::int64_t start = lineStart + row.textStart();
      const bool lastRow = row.lineNumber() + 1 == layout->lineCount();
      // Only the last row takes the line's '\n'; the others end at their own last unit.
      return {start, lastRow ? lineEnd : start + row.textLength()};
    }
    default:
      break;
  }
  // Since the last line's end equals the count, only a line with a line after it gets here; its
  // '\n' is a segment of one unit.
  if (pos.column >= text.size()) return {offset, offset + 1};  // the line end
  const QTextBoundaryFinder::BoundaryType kind =
      type == QAccessible::WordBoundary       ? QTextBoundaryFinder::Word
      : type == QAccessible::SentenceBoundary ? QTextBoundaryFinder::Sentence
                                              : QTextBoundaryFinder::Grapheme;
  QTextBoundaryFinder finder(kind, text);
  finder.setPosition(pos.column);
  qsizetype start = pos.column;
  // Inside a segment, step back to its start; toPreviousBoundary gives -1 when there is none,
  // hence the clamp to 0.
  if (!finder.isAtBoundary()) start = std::max<qsizetype>(0, finder.toPreviousBoundary());
  finder.setPosition(start);
  qsizetype end = finder.toNextBoundary();
  // No boundary after the start: the segment runs to the line's end.
  if (end < 0) end = text.size();
  return {lineStart + start, lineStart + end};
}

QString TMemoAccessible::Text(TSegment segment, int* startOffset, int* endOffset) const {
  *startOffset = static_cast<int>(segment.start);
  *endOffset = static_cast<int>(segment.end);
  return text(*startOffset, *endOffset);
}

QString TMemoAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                      int* startOffset, int* endOffset) const {
  return Text(SegmentAt(offset, boundaryType), startOffset, endOffset);
}

QString TMemoAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                          int* startOffset, int* endOffset) const {
  const TSegment at = SegmentAt(offset, boundaryType);
  // The segment before is the one holding the unit just ahead of this one's start; for "cd" at
  // {3,5} that is the space {2,3}. At offset 0 there is none, and an empty range at 0 answers.
  if (at.start <= 0) return Text({0, 0}, startOffset, endOffset);
  return Text(SegmentAt(at.start - 1, boundaryType), startOffset, endOffset);
}

QString TMemoAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                         int* startOffset, int* endOffset) const {
  const TSegment at = SegmentAt(offset, boundaryType);
  const std::int64_t count = Memo()->CharacterCount();
  // This segment's end is the first unit of the next; at the text's end the answer is empty.
  if (at.end >= count) return Text({count, count}, startOffset, endOffset);
  return Text(SegmentAt(at.end, boundaryType), startOffset, endOffset);
}

QRect TMemoAccessible::characterRect(int offset) const {
  const TMemo* memo = Memo();
  const TMemo::TPos pos = memo->PosAtOffset(offset);
  QRect rect = memo->CursorRectAt(pos);
  const QRect next = memo->CursorRectAt(TMemo::TPos{pos.line, pos.column + 1});
  // The width is the step to the next column's cursor on the same row; at a row's end, or with no
  // step to the right, the font's average character width is used.
  const int width = next.top() == rect.top() ? next.left() - rect.left() : 0;
  rect.setWidth(width > 0 ? width : memo->fontMetrics().averageCharWidth());
  // Accessibility expects screen coordinates, so the viewport point is mapped to global.
  return QRect(memo->viewport()->mapToGlobal(rect.topLeft()), rect.size());
}

int TMemoAccessible::offsetAtPoint(const QPoint& point) const {
  const TMemo* memo = Memo();
  const QPoint local = memo->viewport()->mapFromGlobal(point);
  // A point outside the viewport holds no character: -1.
  if (!memo->viewport()->rect().contains(local)) return -1;
  return static_cast<int>(memo->OffsetOf(memo->PosAt(local)));
}

void TMemoAccessible::scrollToSubstring(int startIndex, int endIndex) {
  // The end first and the start last, so the start is the last place asked to be visible.
  Memo()->EnsureVisible(Memo()->PosAtOffset(endIndex));
  Memo()->EnsureVisible(Memo()->PosAtOffset(startIndex));
}

QString TMemoAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
  // One look throughout: no attributes of its own.
  Q_UNUSED(offset);
  *startOffset = 0;
  *endOffset = characterCount();
  return QString();
}

void TMemoAccessible::deleteText(int startOffset, int endOffset) {
  // Deleting and inserting are replacements, so each becomes one undo step through ReplaceText.
  replaceText(startOffset, endOffset, QString());
}

void TMemoAccessible::insertText(int offset, const QString& text) {
  replaceText(offset, offset, text);
}

void TMemoAccessible::replaceText(int startOffset, int endOffset, const QString& text) {
  // The offsets may come in either order; ReplaceText accepts both.
  Memo()->ReplaceText(Memo()->PosAtOffset(startOffset), Memo()->PosAtOffset(endOffset), text);
}
