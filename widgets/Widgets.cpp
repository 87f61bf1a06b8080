#include "widgets/Widgets.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <memory>

QColor ToQColor(TColor color) { return QColor(static_cast<QRgb>(ColorToRGB(color))); }

TListView::TListView(QWidget* parent) : QTableView(parent), model_(items_, this) {
  setModel(&model_);
  setShowGrid(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSortingEnabled(false);
  setWordWrap(false);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Tab and Shift+Tab go from control to control, as a report view's do;
  // the arrows, Page Up/Down, Home and End move inside.
  setTabKeyNavigation(false);
  horizontalHeader()->setSectionsClickable(false);
  horizontalHeader()->setSectionsMovable(false);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setMinimumSectionSize(0);
  // Fixed row heights: a million rows scroll at once.
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
  // A double click anywhere on a row edits that row's caption.
  connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
    if (!readOnly_ && index.isValid()) edit(model_.index(index.row(), 0));
  });
}

void TListView::SetColumns(const QStringList& columns) {
  columns_ = columns;
  QStringList captions;
  QList<int> widths;
  for (const QString& column : columns) {
    const qsizetype eq = column.lastIndexOf(u'=');
    captions << column.left(eq);
    widths << column.mid(eq + 1).toInt();
  }
  model_.SetColumnCaptions(captions);
  for (int c = 0; c < widths.size(); ++c) setColumnWidth(c, widths[c]);
}

void TListView::SetReadOnly(bool readOnly) {
  readOnly_ = readOnly;
  model_.SetCaptionEditable(!readOnly);
}

TLabeledEdit::TLabeledEdit(QWidget* parent) : QLineEdit(parent), label_(new QLabel(parent)) {
  label_->setTextFormat(Qt::PlainText);
  label_->setBuddy(this);
  PlaceLabel();
}

void TLabeledEdit::SetTextBytes(const std::string& bytes) {
  const QString shown = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
  setText(shown);
  bytes_ = bytes;
  shownForBytes_ = text();
  hasBytes_ = true;
}

std::string TLabeledEdit::TextBytes() const {
  const QString shown = text();
  if (hasBytes_ && shown == shownForBytes_) return bytes_;
  return shown.toStdString();
}

void TLabeledEdit::SetEditLabel(const QString& caption) {
  label_->setText(caption);
  PlaceLabel();
  setAccessibleName(caption);
}

void TLabeledEdit::PlaceLabel() {
  // As wide as the edit, or as its text when that is wider.
  const int labelWidth = std::max(width(), label_->sizeHint().width());
  label_->setGeometry(x(), y() - 18, labelWidth, 15);
}
void TLabeledEdit::moveEvent(QMoveEvent* event) {
  QLineEdit::moveEvent(event);
  PlaceLabel();
}
void TLabeledEdit::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  PlaceLabel();
}
void TLabeledEdit::showEvent(QShowEvent* event) {
  QLineEdit::showEvent(event);
  label_->show();
}
void TLabeledEdit::hideEvent(QHideEvent* event) {
  QLineEdit::hideEvent(event);
  label_->hide();
}

TRadioGroup::TRadioGroup(QWidget* parent) : QGroupBox(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 0, 6, 0);
  layout->setSpacing(0);
  // Checked by a screen reader or by code, not only by the arrows.
  connect(&group_, &QButtonGroup::idToggled, this, [this] { PlaceTabStop(); });
}

void TRadioGroup::SetItems(const QStringList& items) {
  for (QAbstractButton* button : group_.buttons()) {
    group_.removeButton(button);
    delete button;
  }
  items_ = items;
  for (int i = 0; i < items.size(); ++i) {
    auto* button = new QRadioButton(items[i], this);
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    group_.addButton(button, i);
    layout()->addWidget(button);
    button->installEventFilter(this);
  }
  SetItemIndex(pendingIndex_);
}

bool TRadioGroup::eventFilter(QObject* watched, QEvent* event) {
  // Qt keeps the item focused last as the group's one tab stop; once the
  // focus has left, the stop is the checked item again.
  if (event->type() == QEvent::FocusOut) PlaceTabStop();
  return QGroupBox::eventFilter(watched, event);
}

void TRadioGroup::PlaceTabStop() {
  const int index = group_.checkedId();
  QAbstractButton* stop = group_.button(index >= 0 ? index : 0);
  for (QAbstractButton* button : group_.buttons()) {
    if (button->hasFocus()) return;  // Qt's own while the focus is inside
    button->setFocusPolicy(button == stop ? Qt::StrongFocus : Qt::ClickFocus);
  }
}

int TRadioGroup::ItemIndex() const { return group_.checkedId(); }

void TRadioGroup::SetItemIndex(int index) {
  pendingIndex_ = index;
  if (QAbstractButton* button = group_.button(index)) {
    button->setChecked(true);
  } else {
    // No item chosen: an exclusive group cannot uncheck its last button.
    group_.setExclusive(false);
    for (QAbstractButton* b : group_.buttons()) b->setChecked(false);
    group_.setExclusive(true);
  }
  PlaceTabStop();
}

void RepaintNow(QWidget* control) { control->repaint(); }

namespace {

class TEnterPresses : public QObject {
 public:
  explicit TEnterPresses(QAbstractButton* button) : QObject(button), button_(button) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == button_ && event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
      if (enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // Held down, it presses once, as Space does.
        if (!key->isAutoRepeat() && button_->isEnabled()) button_->click();
        return true;
      }
    }
    return false;
  }

 private:
  QAbstractButton* button_;
};

// Qt's line edit keeps this much beside its text, inside the frame.
constexpr int kLineEditTextMargin = 2;

int TextRoom(const QLineEdit* edit) {
  QStyleOptionFrame option;
  option.initFrom(edit);
  option.rect = edit->contentsRect();
  option.lineWidth = edit->hasFrame()
                         ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit)
                         : 0;
  option.midLineWidth = 0;
  option.state |= QStyle::State_Sunken;
  const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
  const QMargins margins = edit->textMargins();
  return contents.width() - margins.left() - margins.right() - 2 * kLineEditTextMargin;
}

void Condense(QLineEdit* edit) {
  QFont font = edit->font();
  font.setStretch(QFont::Unstretched);
  const int width = QFontMetrics(font).horizontalAdvance(edit->text());
  const int room = TextRoom(edit);
  if (width > room && room > 0) {
    // Stretch in percent, rounded down, until it fits.
    int stretch = std::max(1, 100 * room / width);
    for (; stretch > 1; --stretch) {
      font.setStretch(stretch);
      if (QFontMetrics(font).horizontalAdvance(edit->text()) <= room) break;
    }
  }
  if (font != edit->font()) edit->setFont(font);
}

}  // namespace

void PressOnEnter(QAbstractButton* button) {
  button->installEventFilter(new TEnterPresses(button));
}

void CondenseToFit(QLineEdit* edit) {
  QObject::connect(edit, &QLineEdit::textChanged, edit, [edit] { Condense(edit); });
  Condense(edit);
}

namespace {

class TTextInSight : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::Polish && type != QEvent::FontChange && type != QEvent::Resize) {
      return false;
    }
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit == nullptr) return false;
    // The box of glyphs such an edit shows, by which Qt centres them.
    const QFontMetrics metrics(edit->font());
    const int box =
        std::max(metrics.height(),
                 metrics.boundingRect(QStringLiteral("0123456789,.:\\ÁÉŐÜáéőüy")).height());
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->contentsRect();
    const QRect contents =
        edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    const int room = contents.height() - edit->textMargins().top() - edit->textMargins().bottom();
    // Centred, the base line would stand this far below the room's top:
    // where that leaves less than half the letters' height, the text goes
    // at the top, as it does in any face whose box is near its letters.
    const int baseLine = (room - box + 1) / 2 + metrics.ascent();
    const Qt::Alignment vertical =
        baseLine < metrics.ascent() / 2 ? Qt::AlignTop : Qt::AlignVCenter;
    const Qt::Alignment alignment = (edit->alignment() & Qt::AlignHorizontal_Mask) | vertical;
    if (alignment != edit->alignment()) edit->setAlignment(alignment);
    return false;
  }
};

}  // namespace

void KeepLineEditTextInSight(QApplication* application) {
  application->installEventFilter(new TTextInSight(application));
}

QSize ScrolledSize(const QSize& client, const QSize& room, int bar) {
  bool across = client.width() > room.width();  // a bar along the bottom
  bool down = client.height() > room.height();  // a bar on the side
  // Each bar takes room from the other direction.
  if (down && client.width() + bar > room.width()) across = true;
  if (across && client.height() + bar > room.height()) down = true;
  return {std::min(room.width(), client.width() + (down ? bar : 0)),
          std::min(room.height(), client.height() + (across ? bar : 0))};
}

QScrollArea* ScrollClientArea(QWidget* window, const QSize& size) {
  const QSize client = window->size();
  const QList<QWidget*> controls = window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  // Made inside the window first, so that the controls stay in its focus
  // chain as they move.
  auto* area = new QScrollArea(window);
  area->setObjectName(QStringLiteral("ClientScrollArea"));
  area->setFrameShape(QFrame::NoFrame);
  area->setFocusPolicy(Qt::NoFocus);
  auto* inside = new QWidget;
  inside->setObjectName(QStringLiteral("ClientArea"));
  inside->setFixedSize(client);
  area->setWidget(inside);
  for (QWidget* control : controls) control->setParent(inside);
  window->setFixedSize(size);
  area->setGeometry(0, 0, size.width(), size.height());
  // At a scale such as 125 % a scroll offset can fall between two screen
  // pixels, and the controls are then drawn a pixel short: the save edit
  // lost its bottom border at 1366x768. Offsets go on to the next whole
  // pixel in the direction scrolled (back, at the end of the range).
  for (QScrollBar* bar : {area->verticalScrollBar(), area->horizontalScrollBar()}) {
    auto last = std::make_shared<int>(bar->value());
    QObject::connect(bar, &QScrollBar::valueChanged, bar, [bar, window, last](int value) {
      const qreal ratio = window->devicePixelRatioF();
      const auto whole = [ratio](int offset) {
        const qreal pixels = offset * ratio;
        return std::abs(pixels - std::round(pixels)) < 0.01;
      };
      int snapped = value;
      const int step = value >= *last ? 1 : -1;
      for (int i = 0; i < 8 && !whole(snapped); ++i) {
        const int next = snapped + step;
        if (next < bar->minimum() || next > bar->maximum()) break;
        snapped = next;
      }
      for (int i = 0; i < 8 && !whole(snapped) && snapped - step >= bar->minimum() &&
                      snapped - step <= bar->maximum();
           ++i) {
        snapped -= step;
      }
      if (!whole(snapped)) snapped = value;
      *last = snapped;
      if (snapped != value) bar->setValue(snapped);
    });
  }
  return area;
}

QPoint PlacedTopLeft(const QSize& frame, const QRect& area) {
  return {area.left() + std::max(0, (area.width() - frame.width()) / 2),
          area.top() + std::max(0, (area.height() - frame.height()) / 2)};
}
