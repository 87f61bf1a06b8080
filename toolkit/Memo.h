#pragma once
// The memo: an editable text of lines that wrap, built to hold a transfer
// log of a million lines. Lines are kept as UTF-8 bytes in one block; only
// the lines on screen are laid out.

#include <QAbstractScrollArea>
#include <QString>
#include <QTextLayout>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/PodBuffer.h"

// The memo's lines: their bytes in one block, each line a range of it. A
// changed line gets new bytes at the block's end.
class TMemoLines {
 public:
  TMemoLines() { Reset(); }
  std::size_t size() const { return ranges_.size(); }
  std::string_view operator[](std::size_t line) const {
    const TRange& range = ranges_[line];
    return {bytes_.data() + range.offset, range.length};
  }
  // One empty line.
  void Reset();
  // Lines separated by '\n' in `text`, after the last line.
  void Append(std::string_view text);
  // The lines of `text` (separated by '\n', a final one ignored) as the only
  // lines, keeping its bytes.
  void Adopt(TPodBuffer<char>&& text);
  // Lines first..last (inclusive) replaced by `lines`.
  void Replace(std::size_t first, std::size_t last, const std::vector<std::string>& lines);

 private:
  struct TRange {
    std::size_t offset;
    std::size_t length;
  };
  TRange Store(std::string_view text);
  void AddRanges(std::size_t offset, std::size_t size);  // of bytes_ [offset, offset + size)
  TPodBuffer<char> bytes_;
  TPodBuffer<TRange> ranges_;
};

class TMemo : public QAbstractScrollArea {
  Q_OBJECT
  Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)
 public:
  explicit TMemo(QWidget* parent = nullptr);

  // The memo's lines, as the toolkit's memo offers them.
  void clear();
  // Appends lines, each ended by '\n' in `text`, in one go, after the last line.
  void AppendLines(std::string_view text);
  // The same, keeping the block's bytes where they are when the memo is empty.
  void AppendLines(TPodBuffer<char>&& text);
  // Each line as UTF-8 bytes; an empty memo has none, and a final line end
  // makes no extra empty line.
  template <typename Sink>
  void ForEachLine(Sink&& sink) const {
    std::size_t count = lines_.size();
    if (count > 0 && lines_[count - 1].empty()) --count;
    for (std::size_t i = 0; i < count; ++i) sink(lines_[i]);
  }

  QString toPlainText() const;
  void setPlainText(const QString& text);
  std::size_t LineCount() const { return lines_.size(); }

  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool wrap);
  void MoveCursorToEnd();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  struct TPos {
    std::size_t line = 0;
    int column = 0;  // in UTF-16 units of the line's text
    bool operator<(const TPos& o) const {
      return line < o.line || (line == o.line && column < o.column);
    }
    bool operator==(const TPos& o) const { return line == o.line && column == o.column; }
  };

  QString LineText(std::size_t line) const;
  void SetLineText(std::size_t line, const QString& text);
  std::unique_ptr<QTextLayout> Layout(std::size_t line) const;
  int TextWidth() const;
  void Replace(TPos from, TPos to, const QString& text);  // from <= to
  bool HasSelection() const { return !(anchor_ == cursor_); }
  QString SelectedText() const;
  void MoveTo(TPos pos, bool select);
  TPos Clamp(TPos pos) const;
  TPos HitTest(const QPoint& point) const;
  void EnsureCursorVisible();
  void UpdateScrollRange();
  int VisibleLines() const;

  TMemoLines lines_;
  TPos cursor_, anchor_;
  bool wordWrap_ = true;
  static constexpr int kMargin = 4;
};
