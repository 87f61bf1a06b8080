// The window by keyboard alone: Tab goes from control to control in the
// window's order, the keys that move inside a table still do, and a radio
// group is entered on the item that counts.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <functional>

#include "app/Unit1.h"
#include "records/KarvonLoading.h"
#include "support/TestFiles.h"
#include "weights/WeightCsv.h"

namespace {

class Keyboard : public testing::Test {
 protected:
  void SetUp() override {
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  }
  static QWidget* Focused() { return QApplication::focusWidget(); }
  static std::string Name(QWidget* w) {
    return w ? w->objectName().toStdString() + " " + w->metaObject()->className() : "none";
  }
  static void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(Focused(), key, modifiers);
  }
  static void Fill(TTable& table, int rows, bool records) {
    std::string lines;
    for (int r = 0; r < rows; ++r) {
      const std::string number = std::to_string(1000000 + r);
      lines += (records ? KarvonLine(number, "", "2026.12.15") : number + ";12,5") + "\n";
    }
    if (records) {
      LoadKarvonText(TextOf(lines), table);
    } else {
      AppendWeightText(TextOf(lines), table);
    }
  }

  TForm1 form;
};

TEST_F(Keyboard, TabLeavesEachTableAtAnyRowCountAndTheKeysMoveInside) {
  for (const int rows : {0, 1, 22, 600}) {
    form.ListView1->Items().Clear();
    form.ListView2->Items().Clear();
    Fill(form.ListView1->Items(), rows, false);
    Fill(form.ListView2->Items(), rows, true);
    for (TListView* view : {form.ListView1, form.ListView2}) {
      view->setFocus();
      if (rows > 0) view->setCurrentIndex(view->model()->index(rows / 2, 1));
    }
    // Button3 and Button4 are disabled, so Tab passes them by.
    const struct {
      QWidget* from;
      Qt::KeyboardModifiers modifiers;
      QWidget* to;
    } steps[] = {
        {form.ListView1, Qt::NoModifier, form.ListView2},
        {form.ListView2, Qt::NoModifier, form.LabeledEdit4},
        {form.ListView2, Qt::ShiftModifier, form.ListView1},
        {form.ListView1, Qt::ShiftModifier, form.LabeledEdit3},
    };
    for (const auto& step : steps) {
      step.from->setFocus();
      Press(Qt::Key_Tab, step.modifiers);
      EXPECT_EQ(Focused(), step.to)
          << rows << " rows, from " << Name(step.from) << " "
          << (step.modifiers ? "Shift+Tab" : "Tab") << " came to " << Name(Focused());
    }
  }

  // Inside, with 600 rows: the current cell follows the keys, the focus stays.
  TListView* view = form.ListView2;
  view->setFocus();
  view->setCurrentIndex(view->model()->index(0, 1));
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int row;     // where the current cell is then; -1: away from where it was
    int column;  // -1: any
  } moves[] = {
      {Qt::Key_Down, Qt::NoModifier, 1, 1},     {Qt::Key_PageDown, Qt::NoModifier, -1, 1},
      {Qt::Key_Up, Qt::NoModifier, -1, 1},      {Qt::Key_End, Qt::ControlModifier, 599, -1},
      {Qt::Key_PageUp, Qt::NoModifier, -1, -1}, {Qt::Key_Home, Qt::ControlModifier, 0, -1},
      {Qt::Key_End, Qt::NoModifier, 0, 21},     {Qt::Key_Home, Qt::NoModifier, 0, 0},
      {Qt::Key_Right, Qt::NoModifier, 0, 1},
  };
  for (const auto& move : moves) {
    const QModelIndex before = view->currentIndex();
    Press(move.key, move.modifiers);
    EXPECT_EQ(Focused(), view) << move.key;
    const QModelIndex now = view->currentIndex();
    if (move.row >= 0) {
      EXPECT_EQ(now.row(), move.row) << move.key;
    } else {
      EXPECT_NE(now.row(), before.row()) << move.key;
    }
    if (move.column >= 0) {
      EXPECT_EQ(now.column(), move.column) << move.key;
    }
  }
}

TEST_F(Keyboard, FocusEntersARadioGroupOnItsCheckedItemOrItsFirst) {
  QAbstractButton* const mode0 = form.RadioGroup1->Button(0);
  QAbstractButton* const mode1 = form.RadioGroup1->Button(1);
  const auto column = [&](int i) { return form.RadioGroup2->Button(i); };
  const auto enterColumnsForward = [&] {
    mode0->setFocus();
    Press(Qt::Key_Tab);
  };
  const auto enterColumnsBackward = [&] {  // from the first control, round the end
    form.LabeledEdit1->setFocus();
    Press(Qt::Key_Tab, Qt::ShiftModifier);
  };

  for (const std::function<void()>& enter :
       {std::function<void()>(enterColumnsForward), std::function<void()>(enterColumnsBackward)}) {
    form.RadioGroup2->SetItemIndex(-1);
    enter();
    EXPECT_EQ(Focused(), column(0)) << "none checked: the first; came to " << Name(Focused());
    EXPECT_EQ(form.RadioGroup2->ItemIndex(), -1) << "entering checks nothing";

    // The arrows move; Space checks; from a checked item the arrows move
    // and check, as before.
    Press(Qt::Key_Down);
    EXPECT_EQ(Focused(), column(1));
    EXPECT_EQ(form.RadioGroup2->ItemIndex(), -1);
    Press(Qt::Key_Space);
    EXPECT_EQ(form.RadioGroup2->ItemIndex(), 1);
    Press(Qt::Key_Down);
    EXPECT_EQ(Focused(), column(2));
    EXPECT_EQ(form.RadioGroup2->ItemIndex(), 2);
    Press(Qt::Key_Up);
    EXPECT_EQ(form.RadioGroup2->ItemIndex(), 1);

    // Out and in again: on the checked item.
    enter();
    EXPECT_EQ(Focused(), column(1)) << Name(Focused());

    // Checked from elsewhere (the reset, a screen reader) while focused
    // elsewhere: the entry follows.
    column(2)->setFocus();
    form.LabeledEdit3->setFocus();
    form.RadioGroup2->SetItemIndex(-1);
    enter();
    EXPECT_EQ(Focused(), column(0)) << "after the reset: the first; came to " << Name(Focused());
    form.LabeledEdit3->setFocus();
    column(1)->click();
    enter();
    EXPECT_EQ(Focused(), column(1)) << Name(Focused());
  }

  // The mode group, item 1 checked: Shift+Tab from the column group enters it there.
  mode1->click();
  column(0)->setFocus();
  form.RadioGroup2->SetItemIndex(0);
  Press(Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_EQ(Focused(), mode1) << Name(Focused());
  // Space on the entry of an empty column group chooses "2. oszlop".
  form.RadioGroup2->SetItemIndex(-1);
  enterColumnsForward();
  Press(Qt::Key_Space);
  EXPECT_EQ(form.RadioGroup2->ItemIndex(), 0);
}

TEST_F(Keyboard, TheTwoLoadButtonsReadApartToAScreenReader) {
  const auto read = [](QWidget* w, QAccessible::Text text) {
    return QAccessible::queryAccessibleInterface(w)->text(text);
  };
  EXPECT_EQ(read(form.Button1, QAccessible::Name), QStringLiteral("Betölt"));
  EXPECT_EQ(read(form.Button2, QAccessible::Name), QStringLiteral("Betölt"));
  EXPECT_EQ(read(form.Button1, QAccessible::Description), QStringLiteral("Karvon megnyitása:"));
  EXPECT_EQ(read(form.Button2, QAccessible::Description),
            QStringLiteral("CSV súlyadatok megnyitása:"));
}

}  // namespace
