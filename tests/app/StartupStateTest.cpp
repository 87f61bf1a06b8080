#include <gtest/gtest.h>

#include <QAccessible>
#include <QHeaderView>
#include <QTest>

#include "app/Unit1.h"

namespace {

class StartupState : public testing::Test {
 protected:
  TForm1 form;
};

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
  EXPECT_EQ(form.RadioGroup1->ItemIndex(), 0);
  EXPECT_EQ(form.RadioGroup2->ItemIndex(), -1);
  EXPECT_TRUE(form.Edit1->isReadOnly());
  EXPECT_TRUE(form.Edit2->isReadOnly());
  EXPECT_TRUE(form.Edit1->font().bold());
  EXPECT_EQ(form.Edit1->palette().color(QPalette::Text), QColor(255, 0, 0));
  EXPECT_EQ(form.Label1->palette().color(QPalette::Window), QColor(255, 0, 0));
  EXPECT_TRUE(form.Button3->font().bold());
  EXPECT_TRUE(form.Memo1->WordWrap());
  for (TbgraLedEx* lamp : {form.bgraLedEx1, form.bgraLedEx2}) {
    EXPECT_EQ(lamp->Color(), clRed);
    EXPECT_TRUE(lamp->Active() && lamp->Bright() && lamp->Reflection());
    EXPECT_EQ(lamp->LedType(), ledRound);
    EXPECT_FALSE(lamp->Debug());
    EXPECT_EQ(lamp->focusPolicy(), Qt::NoFocus) << "not in the tab order";
  }
}

TEST_F(StartupState, ListViewColumns) {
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

TEST_F(StartupState, TabOrder) {
  QStringList order;
  QWidget* w = form.LabeledEdit1;
  do {
    if (w->focusPolicy() & Qt::TabFocus) order << w->objectName();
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
  EXPECT_EQ(order.mid(0, expected.size()), expected);
  // The radio items follow: two of the mode group, three of the column group.
  EXPECT_EQ(order.size(), expected.size() + 5);
}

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

TEST_F(StartupState, TypingWhereTheOperatorMay) {
  QTest::keyClicks(form.Edit1, QStringLiteral("12"));
  QTest::keyClicks(form.LabeledEdit4, QStringLiteral("x.txt"));
  QTest::keyClicks(form.Memo1, QStringLiteral("note"));
  EXPECT_TRUE(form.Edit1->text().isEmpty());
  EXPECT_EQ(form.LabeledEdit4->text(), QStringLiteral("x.txt"));
  EXPECT_EQ(form.Memo1->toPlainText(), QStringLiteral("note"));
}

}  // namespace
