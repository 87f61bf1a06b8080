#pragma once
// The window's controls where Qt's own need a little more: the list view in
// report view over a TTable, the labelled edit, the memo whose lines are the
// transfer log, and the radio group with an item index.

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QStringList>
#include <QTableView>
#include <string>
#include <vector>

#include "toolkit/Colors.h"
#include "toolkit/Table.h"
#include "widgets/Memo.h"
#include "widgets/TableModel.h"

QColor ToQColor(TColor color);

// A list view in report view: rows under column headers, grid lines, whole
// rows selected, no sorting. Columns are given as "caption=width" texts.
class TListView : public QTableView {
  Q_OBJECT
  Q_PROPERTY(QStringList Columns READ Columns WRITE SetColumns)
  Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
 public:
  explicit TListView(QWidget* parent = nullptr);

  TTable& Items() { return items_; }
  const TTable& Items() const { return items_; }
  TTableModel& Model() { return model_; }

  QStringList Columns() const { return columns_; }
  void SetColumns(const QStringList& columns);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool readOnly);

 private:
  TTable items_;
  TTableModel model_;
  QStringList columns_;
  bool readOnly_ = true;
};

// An edit with its label above it: 15 pixels high, 3 pixels apart, as wide
// as the edit. The label is a sibling in the edit's parent and follows the
// edit when it moves.
class TLabeledEdit : public QLineEdit {
  Q_OBJECT
  Q_PROPERTY(QString EditLabel READ EditLabel WRITE SetEditLabel)
 public:
  explicit TLabeledEdit(QWidget* parent = nullptr);
  QString EditLabel() const { return label_->text(); }
  void SetEditLabel(const QString& caption);
  QLabel* Label() const { return label_; }
  // A text given as bytes, shown as UTF-8: while the text shown stays as it
  // was set, TextBytes() gives back those very bytes (a byte that is not
  // UTF-8 is kept); after an edit, the UTF-8 of the text.
  void SetTextBytes(const std::string& bytes);
  std::string TextBytes() const;

 protected:
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void PlaceLabel();
  QLabel* label_;
  std::string bytes_;
  QString shownForBytes_;
  bool hasBytes_ = false;
};

// A radio group: a caption, items one per line sharing the height, and an
// item index from 0 (-1: none chosen). It is one tab stop: the focus enters
// it on its checked item, or on its first when none is checked; the arrows
// move and check.
class TRadioGroup : public QGroupBox {
  Q_OBJECT
  Q_PROPERTY(QStringList Items READ Items WRITE SetItems)
  Q_PROPERTY(int ItemIndex READ ItemIndex WRITE SetItemIndex)
 public:
  explicit TRadioGroup(QWidget* parent = nullptr);
  QStringList Items() const { return items_; }
  void SetItems(const QStringList& items);
  int ItemIndex() const;
  void SetItemIndex(int index);
  QAbstractButton* Button(int index) const { return group_.button(index); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void PlaceTabStop();
  QStringList items_;
  QButtonGroup group_;
  int pendingIndex_ = -1;  // an index stored before the items were given
};

// Draws a control at once, while a handler runs.
void RepaintNow(QWidget* control);

// Enter and Return press a focused push button, as Space does (Qt's own
// buttons do so only in dialogs).
void PressOnEnter(QAbstractButton* button);

// An edit whose text is wider than its box draws it condensed, its height
// kept, so that a count of seven digits shows whole in a box 56 pixels wide.
void CondenseToFit(QLineEdit* edit);
// Keeps the text of every line edit of the application in sight, whatever
// its face: Qt centres an edit's text by its glyphs' box, which in some faces
// (of mathematical symbols, say) is far taller than the edit, and then draws
// the text above the frame; such an edit shows its text from the top.
void KeepLineEditTextInSight(QApplication* application);

// Where a window of `frame` size goes on a screen's available area: centred,
// and where it does not fit, its top or left edge on the area's.
QPoint PlacedTopLeft(const QSize& frame, const QRect& area);

// The size of a window whose client area of `client` size scrolls within
// `room`: as large as the client, no larger than the room, with a scroll bar
// `bar` wide beside the client in each direction it does not fit in.
QSize ScrolledSize(const QSize& client, const QSize& room, int bar);

class QApplication;
class QScrollArea;
// Puts the controls of `window` as they are laid out, its client area, into
// a scroll area that fills the window, and gives the window `size`. Their
// places, their order on the screen and in the tab order stay; a control
// that takes the focus is scrolled into sight.
QScrollArea* ScrollClientArea(QWidget* window, const QSize& size);
