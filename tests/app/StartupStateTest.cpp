/*
 * Checks the main form's state right after construction: window size and flags, where each control
 * sits, texts, starting enabled and read-only states, list view columns, tab order, accessible
 * names, key handling and plain-text labels. The StartupState fixture builds a new TForm1 for each
 * TEST_F, so no test sees another's typing or clicks. Some tests call show() first, because focus,
 * key events and screen-dependent layout need a visible window. The Placement tests feed table
 * cases to the free functions PlacedTopLeft and ScrolledSize. They then check a shown form on the
 * screen the run has: unscrolled where it fits, scrolled and fully reachable where it does not.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>
#include <cmath>

#include "app/Unit1.h"
#include "support/FakeDialogs.h"
#include "support/QtPrint.h"
#include "support/ScreenReader.h"

namespace {

// Google Test constructs this fixture again for every TEST_F, so the form member always starts in
// the state set up by its constructor.
class StartupState : public testing::Test {
 protected:
  TForm1 form;
};

// Equal minimum and maximum sizes fix the window at 1009x758. With the minimize and maximize hints
// cleared, only the close button remains.
TEST_F(StartupState, WindowSettings) {
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Oxbelt 3.0"));
  EXPECT_EQ(form.size(), QSize(1009, 758));
  EXPECT_EQ(form.minimumSize(), form.maximumSize()) << "the operator cannot resize it";
  const Qt::WindowFlags flags = form.windowFlags();
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_FALSE(form.windowIcon().isNull());
  EXPECT_EQ(QImage(QStringLiteral(":/oxbelt.png")).size(), QSize(60, 61));
}

TEST_F(StartupState, ControlsInTheirPlaces) {
  const struct {
    QWidget* control;
    QRect box;
  } places[] = {
      {form.LabeledEdit1, {8, 32, 400, 23}},  {form.LabeledEdit2, {8, 96, 400, 23}},
      {form.Button1, {424, 7, 75, 48}},       {form.Button2, {424, 72, 75, 48}},
      {form.LabeledEdit3, {8, 144, 168, 23}}, {form.GroupBox1, {720, 192, 281, 496}},
      {form.GroupBox2, {8, 192, 504, 496}},   {form.Button3, {552, 384, 120, 96}},
      {form.LabeledEdit4, {8, 720, 144, 23}}, {form.Button4, {184, 696, 75, 56}},
      {form.Button5, {552, 160, 120, 72}},    {form.Edit1, {456, 160, 56, 29}},
      {form.Button6, {552, 280, 120, 56}},    {form.Edit2, {720, 160, 56, 29}},
      {form.Memo1, {512, 498, 208, 187}},     {form.RadioGroup1, {816, 132, 185, 57}},
      {form.RadioGroup2, {816, 7, 185, 111}}, {form.bgraLedEx1, {976, 696, 24, 24}},
      {form.bgraLedEx2, {977, 730, 24, 24}},
  };
  // Each expected rectangle is in the control's parent coordinates, which is what geometry()
  // returns. The object name is streamed so that a failure names the control.
  for (const auto& place : places) {
    EXPECT_EQ(place.control->geometry(), place.box) << place.control->objectName().toStdString();
  }
  // A labelled edit's label stands 3 pixels above it, 15 high.
  EXPECT_EQ(form.LabeledEdit1->Label()->geometry().bottom() + 1 + 3, form.LabeledEdit1->y());
  EXPECT_EQ(form.LabeledEdit1->Label()->height(), 15);
}

TEST_F(StartupState, TextsAndStartingState) {
  EXPECT_EQ(form.LabeledEdit1->EditLabel(), QStringLiteral("Karvon megnyitása:"));
  EXPECT_EQ(form.LabeledEdit2->EditLabel(), QStringLiteral("CSV súlyadatok megnyitása:"));
  EXPECT_EQ(form.LabeledEdit3->EditLabel(), QStringLiteral("Tesztsorok száma a karvonban:"));
  EXPECT_EQ(form.LabeledEdit4->EditLabel(), QStringLiteral("Mentés:"));
  EXPECT_EQ(form.LabeledEdit3->text(), QStringLiteral("10"));
  EXPECT_TRUE(form.LabeledEdit1->text().isEmpty());
  EXPECT_EQ(form.Button1->text(), QStringLiteral("Betölt"));
  EXPECT_EQ(form.Button2->text(), QStringLiteral("Betölt"));
  EXPECT_EQ(form.Button3->text(), QStringLiteral("< Áttölt <"));
  EXPECT_EQ(form.Button4->text(), QStringLiteral("Mentés"));
  EXPECT_EQ(form.Button5->text(), QStringLiteral("Ellenőrzés"));
  EXPECT_EQ(form.Button6->text(), QStringLiteral("<< Súly 000,0"));
  EXPECT_EQ(form.GroupBox1->title(), QStringLiteral(" csv súlyadatok "));
  EXPECT_EQ(form.GroupBox2->title(), QStringLiteral(" Karvon "));
  EXPECT_EQ(form.RadioGroup1->title(), QStringLiteral(" Áttöltés módja: "));
  EXPECT_EQ(form.RadioGroup1->Items(), (QStringList{QStringLiteral("sorszám ellenőrzéssel"),
                                                    QStringLiteral("sorszám ellenőrzés nélkül")}));
  EXPECT_EQ(form.RadioGroup2->title(), QStringLiteral("Súlyadatokat tartalmazza: "));
  EXPECT_EQ(form.RadioGroup2->Items(),
            (QStringList{QStringLiteral("2. oszlop"), QStringLiteral("3. oszlop"),
                         QStringLiteral("4. oszlop")}));
  EXPECT_EQ(form.Label2->text(), QStringLiteral("Súlyok átalakítása a karvonban használtra:"));
  EXPECT_EQ(form.Label3->text(), QStringLiteral("Súlyok áttöltése a csv fileból a karvonba:"));

  EXPECT_FALSE(form.Button3->isEnabled());
  EXPECT_FALSE(form.Button4->isEnabled());
  EXPECT_TRUE(form.Label1->isHidden());
  // The mode group starts on its first item, while the column group starts with nothing checked
  // (-1).
  EXPECT_EQ(form.RadioGroup1->ItemIndex(), 0);
  EXPECT_EQ(form.RadioGroup2->ItemIndex(), -1);
  EXPECT_TRUE(form.Edit1->isReadOnly());
  EXPECT_TRUE(form.Edit2->isReadOnly());
  EXPECT_TRUE(form.Edit1->font().bold());
  EXPECT_EQ(form.Edit1->palette().color(QPalette::Text), QColor(255, 0, 0));
  EXPECT_EQ(form.Label1->palette().color(QPalette::Window), QColor(255, 0, 0));
  EXPECT_TRUE(form.Button3->font().bold());
  EXPECT_TRUE(form.Memo1->WordWrap());
  // Both lamps must start the same way and take no focus, which keeps them out of the tab-order
  // walk in TabOrder.
  for (TbgraLedEx* lamp : {form.bgraLedEx1, form.bgraLedEx2}) {
    EXPECT_EQ(lamp->Color(), clRed);
    EXPECT_TRUE(lamp->Active() && lamp->Bright() && lamp->Reflection());
    EXPECT_EQ(lamp->LedType(), ledRound);
    EXPECT_FALSE(lamp->Debug());
    EXPECT_EQ(lamp->focusPolicy(), Qt::NoFocus) << "not in the tab order";
  }
}

TEST_F(StartupState, ListViewColumns) {
  // The lambda builds "caption=width" for every model column, joined by single spaces, so one
  // string comparison checks both order and widths.
  const auto captionsAndWidths = [](TListView* view) {
    QStringList out;
    for (int c = 0; c < view->model()->columnCount(); ++c) {
      out << view->model()->headerData(c, Qt::Horizontal).toString() + QStringLiteral("=") +
                 QString::number(view->columnWidth(c));
    }
    return out.join(u' ');
  };
  EXPECT_EQ(captionsAndWidths(form.ListView1), QStringLiteral("0=0 1.=50 2.=50 3.=70 4.=100"));
  EXPECT_EQ(captionsAndWidths(form.ListView2),
            QStringLiteral("1=20 0=20 0=20 vhid=70 min=35 datum=70 oraperc=70 muszer=60 "
                           "gsorszam=70 bsorsz=60 000000=60 000000=60 00000000=70 00=30 sza=40 "
                           "kar=40 szh=40 bet=30 nj=30 ek=40 suly=40 j=20"));
  for (TListView* view : {form.ListView1, form.ListView2}) {
    EXPECT_TRUE(view->showGrid());
    EXPECT_EQ(view->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_FALSE(view->isSortingEnabled());
    EXPECT_FALSE(view->horizontalHeader()->sectionsClickable());
    EXPECT_EQ(view->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
  }
  EXPECT_TRUE(form.ListView1->ReadOnly());
  EXPECT_FALSE(form.ListView2->ReadOnly());
}

// The walk follows nextInFocusChain() from LabeledEdit1 and keeps only widgets whose policy
// includes the TabFocus bit. The cap of 40 ends the loop even if the chain never returns to
// LabeledEdit1.
TEST_F(StartupState, TabOrder) {
  QStringList order;
  QList<QWidget*> stops;
  QWidget* w = form.LabeledEdit1;
  do {
    if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus) {
      order << w->objectName();
      stops << w;
    }
    w = w->nextInFocusChain();
  } while (w != form.LabeledEdit1 && order.size() < 40);
  const QStringList expected = {QStringLiteral("LabeledEdit1"), QStringLiteral("LabeledEdit2"),
                                QStringLiteral("Button1"),      QStringLiteral("Button2"),
                                QStringLiteral("LabeledEdit3"), QStringLiteral("ListView1"),
                                QStringLiteral("ListView2"),    QStringLiteral("Button3"),
                                QStringLiteral("LabeledEdit4"), QStringLiteral("Button4"),
                                QStringLiteral("Button5"),      QStringLiteral("Edit1"),
                                QStringLiteral("Button6"),      QStringLiteral("Edit2"),
                                QStringLiteral("Memo1")};
  // Only the first fifteen stops are compared by name. The radio buttons that follow are compared
  // by pointer, because they belong to the radio groups rather than being form members.
  EXPECT_EQ(order.mid(0, expected.size()), expected);
  // Each radio group follows as one stop: the mode group's checked item,
  // the column group's first, as none is checked.
  EXPECT_EQ(stops.mid(expected.size()),
            (QList<QWidget*>{form.RadioGroup1->Button(0), form.RadioGroup2->Button(0)}));
}

// The set key is name plus '/' plus description, so two controls may share a name as long as their
// descriptions differ. Each name on its own must still be non-empty.
TEST_F(StartupState, AccessibleNamesTellControlsApart) {
  QSet<QString> seen;
  for (QWidget* w : std::initializer_list<QWidget*>{
           form.Button1, form.Button2, form.Button3, form.Button4, form.Button5, form.Button6,
           form.Edit1, form.Edit2, form.ListView1, form.ListView2, form.Memo1, form.bgraLedEx1,
           form.bgraLedEx2, form.LabeledEdit1, form.LabeledEdit2, form.LabeledEdit3,
           form.LabeledEdit4}) {
    const QString name = w->accessibleName() + u'/' + w->accessibleDescription();
    EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
    EXPECT_FALSE(seen.contains(name)) << w->objectName().toStdString();
    seen.insert(name);
  }
}

// Edit1 is read-only, so typing leaves it empty. The save-path edit and the memo accept the same
// key clicks.
TEST_F(StartupState, TypingWhereTheOperatorMay) {
  QTest::keyClicks(form.Edit1, QStringLiteral("12"));
  QTest::keyClicks(form.LabeledEdit4, QStringLiteral("x.txt"));
  QTest::keyClicks(form.Memo1, QStringLiteral("note"));
  EXPECT_TRUE(form.Edit1->text().isEmpty());
  EXPECT_EQ(form.LabeledEdit4->text(), QStringLiteral("x.txt"));
  EXPECT_EQ(form.Memo1->toPlainText(), QStringLiteral("note"));
}

}  // namespace

namespace {

// All unnamed namespaces in one file are the same namespace, so the StartupState fixture declared
// above is visible here.
TEST_F(StartupState, ListViewsFillTheirPanelsWhichFillTheGroupBoxes) {
  const struct {
    QWidget* control;
    QRect box;  // in its parent
  } places[] = {
      {form.Panel1, {2, 18, 277, 476}},    // GroupBox1's client area
      {form.ListView1, {2, 2, 273, 472}},  // inside the raised inner bevel
      {form.Panel2, {2, 18, 500, 476}},
      {form.ListView2, {1, 1, 498, 474}},
  };
  for (const auto& place : places) {
    EXPECT_EQ(place.control->geometry(), place.box) << place.control->objectName().toStdString();
  }
  // Showing the form runs any layout pass, and Panel1 must keep its constructed rectangle
  // afterwards.
  form.show();
  EXPECT_EQ(form.Panel1->geometry(), (QRect{2, 18, 277, 476})) << "and stay there when shown";
}

// The form is shown first so that the edits have their final widths and the style's real frame
// metric.
TEST_F(StartupState, CountsOfSevenDigitsShowWhole) {
  form.show();
  for (QLineEdit* edit : {form.Edit1, form.Edit2}) {
    for (const QString& count : {QStringLiteral("9999999"), QStringLiteral("1000000"),
                                 QStringLiteral("-999990"), QStringLiteral("42")}) {
      edit->setText(count);
      QStyleOptionFrame option;
      option.initFrom(edit);
      const int frame = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
      // The text room is the width minus a frame on each side and Qt's 2-pixel margin on each
      // side. With a 2-pixel frame, a 56-wide edit leaves 56 - 4 - 4 = 48 pixels.
      const int room = edit->width() - 2 * frame - 2 * 2;  // Qt keeps 2 pixels beside the text
      EXPECT_LE(QFontMetrics(edit->font()).horizontalAdvance(count), room)
          << edit->objectName().toStdString() << " " << count.toStdString();
      // The font may not shrink to fit, and an unstretched font means the fit cannot come from
      // narrowing a short count either.
      EXPECT_EQ(QFontInfo(edit->font()).pixelSize(), 16) << "as high as before";
      EXPECT_TRUE(edit->font().bold());
    }
    EXPECT_EQ(edit->font().stretch(), QFont::Unstretched) << "a short count keeps its width";
  }
}

// Button5's check writes a count into Edit2, so "0" there shows that the key pressed the button.
// With no rows loaded, the count is zero.
TEST_F(StartupState, EnterPressesAFocusedButtonAsSpaceDoes) {
  TFakeDialogs dialogs;
  form.show();
  form.activateWindow();
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
    form.Edit2->clear();
    form.Button5->setFocus();
    // Keypad Enter is sent with KeypadModifier, as a real keypad delivers it. Return and Space are
    // sent without modifiers.
    QTest::keyClick(form.Button5, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    EXPECT_EQ(form.Edit2->text(), QStringLiteral("0")) << "the check ran, key " << key;
  }
  // Held down, Enter presses once.
  form.Edit2->clear();
  // The last constructor argument marks the event as auto-repeated. Such a press must not run the
  // check again, so Edit2 stays empty after clear().
  QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
  QCoreApplication::sendEvent(form.Button5, &repeat);
  EXPECT_TRUE(form.Edit2->text().isEmpty());
  // The run, including the repeated Enter, must leave nothing in dialogs.errors.
  EXPECT_TRUE(dialogs.errors.isEmpty());
}

TEST_F(StartupState, AScreenReaderReadsTheVerdictAndTheLamps) {
  TScreenReader reader;
  TFakeDialogs dialogs;
  const auto name = [](QWidget* w) {
    // The helper reads the Name text through the accessibility interface, which is what an
    // assistive tool sees rather than the widget's own text.
    return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name);
  };
  EXPECT_EQ(name(form.bgraLedEx1), QStringLiteral("Átalakítás jelzőlámpája: piros"));
  EXPECT_EQ(name(form.bgraLedEx2), QStringLiteral("Áttöltés jelzőlámpája: piros"));
  EXPECT_EQ(QAccessible::queryAccessibleInterface(form.Memo1)->role(), QAccessible::EditableText);

  // Clicking Button5 with no rows gives a verdict in Label1. Its accessible name must change to
  // that verdict, and reader must record at least one NameChanged event for Label1.
  form.Button5->click();  // no rows: the counts differ
  EXPECT_EQ(name(form.Label1), QStringLiteral("A sorok száma különböző."));
  EXPECT_EQ(QAccessible::queryAccessibleInterface(form.Label1)->text(QAccessible::Description),
            QStringLiteral("Ellenőrzés eredménye"));
  EXPECT_GE(reader.Count(QAccessible::NameChanged, form.Label1), 1) << "told as it changes";
  // After ChangeLamp, the lamp's accessible name follows the new colour, so the colour is readable
  // without seeing the lamp.
  ChangeLamp(form.bgraLedEx2, clYellow);
  EXPECT_EQ(name(form.bgraLedEx2), QStringLiteral("Áttöltés jelzőlámpája: sárga"));
}

// With Qt::PlainText, a text containing markup characters is shown as typed, not rendered as rich
// text.
TEST_F(StartupState, LabelsShowTheirTextsAsPlainText) {
  for (QLabel* label : {form.Label1, form.Label2, form.Label3, form.LabeledEdit1->Label(),
                        form.LabeledEdit4->Label()}) {
    EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
  }
}

// Each row is the frame size, the available area and the expected top-left. The first row is
// centred: ((1920 - 1009) / 2, (1080 - 758) / 2) = (455, 161), with 455.5 rounded down. Where a
// side does not fit, that coordinate is the area's own edge: 758 > 720 gives y 0, and 790 > 690
// gives y 30. The last row adds the offsets: -1280 + 135 = -1145 and 100 + 133 = 233.
TEST(Placement, CentredAndWhereItDoesNotFitItsTopLeftInside) {
  const struct {
    QSize frame;
    QRect area;
    QPoint topLeft;
  } cases[] = {
      {{1009, 758}, {0, 0, 1920, 1080}, {455, 161}},  // fits: centred
      {{1009, 758}, {0, 0, 1280, 720}, {135, 0}},     // 1920x1080 at 150 %: too high
      {{1009, 790}, {0, 30, 1280, 690}, {135, 30}},   // a panel on top
      {{1009, 758}, {1920, 0, 800, 600}, {1920, 0}},  // too small both ways, second screen
      {{1009, 758}, {-1280, 100, 1280, 1024}, {-1145, 233}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PlacedTopLeft(c.frame, c.area), c.topLeft)
        << c.area.width() << "x" << c.area.height();
  }
}

// The content is 1009x758 and each bar is 15 pixels. For 1093x584 the height overflows, so a side
// bar widens the content to 1024, which still fits and gives 1024x584. For 1020x570 that same 1024
// overflows the width, so both bars are needed and the size is the whole room. For 700x900 only
// the width overflows, giving a bottom bar and 758 + 15 = 773 in height.
TEST(Placement, ScrolledSizeKeepsRoomForTheBarsItNeeds) {
  const struct {
    QSize room;
    QSize size;
  } cases[] = {
      {{1093, 584}, {1009 + 15, 584}},  // 1366x768 at 125 %: a bar on the side only
      {{1280, 690}, {1009 + 15, 690}},  // 1920x1080 at 150 %
      {{800, 570}, {800, 570}},         // both bars
      {{1020, 570}, {1020, 570}},       // the side bar pushes the width over: both
      {{700, 900}, {700, 758 + 15}},    // too narrow only: a bar along the bottom
      {{2000, 2000}, {1009, 758}},      // fits: no bars
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ScrolledSize({1009, 758}, c.room, 15), c.size)
        << c.room.width() << "x" << c.room.height();
  }
}

// Run on several screens (ctest test_app, test_app_150, test_app_125,
// test_app_800): a window that fits is as it always was; one that does not
// scrolls its client area, lies inside the available area, and every control
// comes into sight as the focus reaches it.
TEST(Placement, WindowOnTheScreenAsItIsOrScrolledWithEveryControlInReach) {
  TForm1 form;
  form.show();
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  // The expectations below are checked against the available geometry of the screen the form is
  // actually on.
  const QRect area = form.screen()->availableGeometry();
  const QString screen = QString::number(area.width()) + u'x' + QString::number(area.height());
  auto* scroll = form.findChild<QScrollArea*>();
  EXPECT_TRUE(area.contains(form.frameGeometry().topLeft())) << screen.toStdString();
  // The extra 40 pixels leave room for a title bar above the 758-high client area. Only then is an
  // unscrolled window required to lie wholly inside the area.
  if (area.width() >= 1009 && area.height() >= 758 + 40) {
    EXPECT_FALSE(scroll) << "no scroll area where the window fits, " << screen.toStdString();
    EXPECT_EQ(form.size(), QSize(1009, 758));
    EXPECT_EQ(form.Button4->parentWidget(), &form);
    EXPECT_TRUE(area.contains(form.frameGeometry())) << "whole when it fits";
    return;
  }
  // When the height is between 758 and 797, whether the window scrolls depends on the title bar
  // height, so this band accepts either outcome and checks nothing more.
  if (area.width() >= 1009 && area.height() >= 758) return;  // either way, by the title bar
  ASSERT_TRUE(scroll) << screen.toStdString();
  const QRect frame = form.frameGeometry();
  EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                    << frame.height() << " on " << screen.toStdString();
  EXPECT_EQ(form.minimumSize(), form.maximumSize()) << "still not resizable";
  // The scroll area fills the form, while its inner widget keeps the designed client size.
  // Controls therefore keep their original coordinates inside it, as the Button4 and lamp checks
  // confirm.
  EXPECT_EQ(scroll->geometry(), form.rect());
  EXPECT_EQ(scroll->widget()->size(), QSize(1009, 758)) << "the client area as laid out";
  EXPECT_EQ(form.Button4->geometry(), QRect(184, 696, 75, 56));
  EXPECT_EQ(form.bgraLedEx2->geometry(), QRect(977, 730, 24, 24));

  // By Tab from the first control round to it again, each control in sight
  // when it has the focus; the lamps, which take none, by the scroll bars.
  QSet<QWidget*> reached;
  form.LabeledEdit1->setFocus();
  // The loop runs until the focus returns to LabeledEdit1 after at least one Tab, with 40 presses
  // as an upper bound.
  for (int i = 0; i < 40 && !(i > 0 && QApplication::focusWidget() == form.LabeledEdit1); ++i) {
    QWidget* focused = QApplication::focusWidget();
    ASSERT_TRUE(focused);
    reached.insert(focused);
    // Each focused control's rectangle is mapped into viewport coordinates, so it must lie inside
    // the viewport rect once the scroll area has followed the focus.
    const QRect shown(focused->mapTo(scroll->viewport(), QPoint(0, 0)), focused->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(shown))
        << focused->objectName().toStdString() << " out of sight on " << screen.toStdString();
    // Scrolled by whole screen pixels, where controls are drawn whole.
    const QPointF offset = QPointF(scroll->widget()->pos()) * form.devicePixelRatioF();
    EXPECT_EQ(offset, QPointF(std::round(offset.x()), std::round(offset.y())))
        << focused->objectName().toStdString() << " at a fraction of a pixel";
    QTest::keyClick(focused, Qt::Key_Tab);
  }
  // Button3 and Button4 are not in this list. They start disabled, so Tab skips them.
  for (QWidget* control : std::initializer_list<QWidget*>{
           form.LabeledEdit1, form.LabeledEdit2, form.Button1, form.Button2, form.LabeledEdit3,
           form.ListView1, form.ListView2, form.LabeledEdit4, form.Button5, form.Edit1,
           form.Button6, form.Edit2, form.Memo1}) {
    EXPECT_TRUE(reached.contains(control)) << control->objectName().toStdString();
  }
  for (QWidget* lamp :
       {static_cast<QWidget*>(form.bgraLedEx1), static_cast<QWidget*>(form.bgraLedEx2)}) {
    // The lamps take no focus, so they are scrolled into view directly with zero margins and then
    // checked the same way as the focused controls.
    scroll->ensureWidgetVisible(lamp, 0, 0);
    const QRect shown(lamp->mapTo(scroll->viewport(), QPoint(0, 0)), lamp->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(shown)) << lamp->objectName().toStdString();
  }
}

}  // namespace
