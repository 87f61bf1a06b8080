#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>

#include "support/TestFiles.h"
#include "toolkit/Memo.h"

namespace {

using Lines = std::vector<std::string>;

Lines LineBytes(const TMemo& memo) {
  Lines lines;
  memo.ForEachLine([&](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

TEST(Memo, LinesAsTheLogSeesThem) {
  TMemo memo;
  EXPECT_EQ(LineBytes(memo), Lines{}) << "an empty memo has no lines";
  memo.AppendLines("1->1\n2->nincs min. adat\n");
  EXPECT_EQ(LineBytes(memo), (Lines{"1->1", "2->nincs min. adat"}));
  memo.AppendLines("3->3\n");
  EXPECT_EQ(memo.toPlainText(), QStringLiteral("1->1\n2->nincs min. adat\n3->3"));
  memo.setPlainText(QStringLiteral("a\n\nb\n"));
  EXPECT_EQ(LineBytes(memo), (Lines{"a", "", "b"})) << "a final line end adds no line";
  memo.clear();
  EXPECT_EQ(LineBytes(memo), Lines{});
}

TEST(Memo, HandedOverLinesAreKeptAndEditable) {
  TMemo memo;
  memo.AppendLines(BlockOf("1->1\n2->2\n"));  // an empty memo keeps the block
  memo.AppendLines(BlockOf("3->3\n"));        // a memo with lines copies it
  EXPECT_EQ(LineBytes(memo), (Lines{"1->1", "2->2", "3->3"}));
  memo.setFocus();
  QTest::keyClick(&memo, Qt::Key_End);
  QTest::keyClicks(&memo, QStringLiteral("!"));
  QTest::keyClick(&memo, Qt::Key_Return);
  EXPECT_EQ(LineBytes(memo), (Lines{"1->1!", "", "2->2", "3->3"}));
}

TEST(Memo, TypingEditsLines) {
  TMemo memo;
  memo.resize(208, 187);
  memo.AppendLines("42->42\n7->7\n");
  memo.MoveCursorToEnd();
  QTest::keyClicks(&memo, QStringLiteral(" ok"));
  QTest::keyClick(&memo, Qt::Key_Return);
  QTest::keyClicks(&memo, QStringLiteral("note"));
  EXPECT_EQ(LineBytes(memo), (Lines{"42->42", "7->7 ok", "note"}));

  QTest::keyClick(&memo, Qt::Key_Home);
  QTest::keyClick(&memo, Qt::Key_Backspace);  // joins with the line above
  EXPECT_EQ(LineBytes(memo), (Lines{"42->42", "7->7 oknote"}));
  QTest::keyClick(&memo, Qt::Key_Up);
  QTest::keyClick(&memo, Qt::Key_End);
  QTest::keyClick(&memo, Qt::Key_Delete);  // joins with the line below
  EXPECT_EQ(LineBytes(memo), (Lines{"42->427->7 oknote"}));
  QTest::keyClick(&memo, Qt::Key_Left, Qt::ShiftModifier);
  QTest::keyClick(&memo, Qt::Key_Left, Qt::ShiftModifier);
  QTest::keyClicks(&memo, QStringLiteral("X"));  // replaces the selection
  EXPECT_EQ(LineBytes(memo), (Lines{"42->X7->7 oknote"}));
}

TEST(Memo, SelectAllCopyAndPasteAcrossLines) {
  TMemo memo;
  memo.setPlainText(QStringLiteral("a\nb"));
  QTest::keyClick(&memo, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(&memo, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("a\nb"));
  QTest::keyClick(&memo, Qt::Key_Delete);
  EXPECT_EQ(LineBytes(memo), Lines{});
  QApplication::clipboard()->setText(QStringLiteral("x\r\ny\nz"));
  QTest::keyClick(&memo, Qt::Key_V, Qt::ControlModifier);
  QTest::keyClick(&memo, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(LineBytes(memo), (Lines{"x", "y", "zx", "y", "z"}));
  const std::string accented = "\xc3\xa1rv\xc3\xadz";  // typed text leaves as UTF-8
  memo.setPlainText(QString::fromUtf8(accented.c_str()));
  EXPECT_EQ(LineBytes(memo), Lines{accented});
}

TEST(Memo, AMillionLinesAppendAndPaint) {
  std::string text;
  for (int i = 0; i < 1000000; ++i) text += std::to_string(i) + "->" + std::to_string(i) + "\n";
  TMemo memo;
  memo.resize(208, 187);
  memo.AppendLines(text);
  EXPECT_EQ(memo.LineCount(), 1000000u);
  memo.MoveCursorToEnd();
  const QImage shown = memo.grab().toImage();  // paints the last lines only
  EXPECT_FALSE(shown.isNull());
  EXPECT_EQ(LineBytes(memo).back(), "999999->999999");
}

}  // namespace
