#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTextLayout>
#include <memory>

#include "support/MemoBytes.h"
#include "support/QtPrint.h"
#include "support/TestFiles.h"
#include "widgets/Memo.h"
#include "widgets/MemoLines.h"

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

// A plain ASCII line is counted one row without a layout only where a
// layout would give it one row: lines around the view's width, of narrow,
// wide and mixed characters, each counted as a layout of the memo's text
// width (the view less a margin of 4 on each side) counts it.
TEST(Memo, OneRowWithoutALayoutOnlyWhereALayoutGivesOne) {
  std::vector<std::string> lines = {"1234567->1234567", "9999999->9999999",
                                    "1234567->nincs min. adat", "-2147483648->-2147483648"};
  for (int n = 10; n <= 40; n += 3) {
    lines.push_back(std::string(n, 'W'));
    lines.push_back(std::string(n, 'i'));
    lines.push_back(std::string(n / 2, 'm') + " " + std::string(n / 2, '1'));
    lines.push_back(std::to_string(n) + "->" + std::string(n, '8'));
  }
  for (const std::string& line : lines) {
    TMemo memo;
    memo.resize(208, 187);
    memo.show();
    memo.AppendLines(line + "\n");
    QTextLayout layout(QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size())),
                       memo.font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int rows = 0;
    for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine(), ++rows)
      row.setLineWidth(memo.viewport()->width() - 8);
    layout.endLayout();
    EXPECT_EQ(memo.RowCount(), static_cast<std::size_t>(rows)) << line;
  }
}

}  // namespace

namespace {

TEST(MemoBytes, EditsKeepEveryByteTheyDoNotTouch) {
  // Latin-2 bytes, a lone continuation byte, a cut sequence, a tab.
  const std::string log = "\xe1rv\xedz\n\x80x\ty\n42->\xc3\n";
  TMemo memo;
  memo.AppendLines(log);
  EXPECT_EQ(Bytes(memo), log);
  EXPECT_EQ(memo.LineText(0), QStringLiteral("\uFFFDrv\uFFFDz")) << "shown as U+FFFD";
  memo.SetSelection(TMemo::TPos{0, INT32_MAX}, TMemo::TPos{0, INT32_MAX});
  QTest::keyClicks(&memo, QStringLiteral("!"));
  memo.SetSelection(TMemo::TPos{1, 1}, TMemo::TPos{1, 1});
  QTest::keyClick(&memo, Qt::Key_Delete);  // the "x" after the lone byte
  EXPECT_EQ(Bytes(memo), "\xe1rv\xedz!\n\x80\ty\n42->\xc3\n");
  QTest::keyClick(&memo, Qt::Key_Backspace);  // the lone byte itself
  EXPECT_EQ(Bytes(memo), "\xe1rv\xedz!\n\ty\n42->\xc3\n");
  memo.undo();
  memo.undo();
  memo.undo();
  EXPECT_EQ(Bytes(memo), log) << "undone to the very bytes";
}

// Lines of any length keep their bytes through appends, replacements and
// the block's compaction, one of 16 MiB and more among them.
TEST(MemoBytes, LinesOfAnyLengthKeepTheirBytes) {
  const std::string longLine = std::string((std::size_t{1} << 24) + 5, 'x') + "\xe9";
  TMemoLines lines;  // one empty line, which gives way
  lines.Replace(0, 0, "first\n" + longLine + "\nlast");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "first");
  EXPECT_EQ(lines[1], longLine);
  EXPECT_EQ(lines[2], "last");
  // Replacing the short lines again and again leaves dead bytes until the
  // block is compacted.
  for (int i = 0; i < 10; ++i) lines.Replace(2, 2, std::string(1 << 21, 'a' + i));
  lines.Replace(0, 0, "new first\n" + longLine.substr(3));
  EXPECT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "new first");
  EXPECT_EQ(lines[1], longLine.substr(3));
  EXPECT_EQ(lines[2], longLine);
  EXPECT_EQ(lines[3], std::string(1 << 21, 'j'));
  EXPECT_EQ(lines.Joined(2, 3).size(), longLine.size() + 1 + (1 << 21));
}

// A line's text is its UTF-8, each byte outside a valid sequence one
// U+FFFD; a column and a byte offset map to each other within it, so that
// an edit replaces exactly the bytes of the text it replaces.
TEST(MemoBytes, TextIsTheLinesUtf8ColumnsMapToBytes) {
  const struct {
    std::string bytes;
    QString text;
  } cases[] = {
      {"", QString()},
      {"plain", QStringLiteral("plain")},
      {"\xc3\xa1rv\xc3\xadzt\xc5\xb1r\xc5\x91", QStringLiteral("árvíztűrő")},
      {"\xf0\x9f\x92\x80 skull", QString::fromUtf8("\xf0\x9f\x92\x80 skull")},  // a pair
      {"\xe1rv\xedz", QStringLiteral("\uFFFDrv\uFFFDz")},                       // Latin-2
      {"\xff\xfe", QStringLiteral("\uFFFD\uFFFD")},
      {"\xed\xb2\x80", QStringLiteral("\uFFFD\uFFFD\uFFFD")},  // a surrogate's bytes
      {"\xc0\xaf overlong", QStringLiteral("\uFFFD\uFFFD overlong")},
      {"\xf4\x90\x80\x80 beyond", QStringLiteral("\uFFFD\uFFFD\uFFFD\uFFFD beyond")},
      {"cut \xe2\x82", QStringLiteral("cut \uFFFD\uFFFD")},
  };
  for (const auto& c : cases) {
    const QString text = DecodeLine(c.bytes);
    EXPECT_EQ(text, c.text) << c.bytes;
    EXPECT_EQ(TextLength(c.bytes), static_cast<std::size_t>(text.size())) << c.bytes;
    if (!text.contains(QChar(0xFFFD))) {
      EXPECT_EQ(EncodeLine(text), c.bytes) << c.bytes;
    }
    // Each column's byte offset, and back: the text before it is the
    // decoded bytes before it.
    for (int column = 0; column <= text.size(); ++column) {
      const std::size_t byte = ByteAtColumn(c.bytes, column);
      const bool insidePair = column > 0 && text.at(column - 1).isHighSurrogate();
      if (insidePair) continue;
      EXPECT_EQ(DecodeLine(std::string_view(c.bytes).substr(0, byte)), text.left(column))
          << c.bytes << " at " << column;
      EXPECT_EQ(ColumnAtByte(c.bytes, byte), column) << c.bytes << " at " << column;
    }
  }
  EXPECT_EQ(EncodeLine(QStringLiteral("é")), "\xc3\xa9") << "typed text leaves as UTF-8";
  EXPECT_EQ(WithPlainLineEnds(QStringLiteral("a\r\nb\rc\nd")), QStringLiteral("a\nb\nc\nd"));
}

TEST(MemoBytes, PlainAsciiIsSpaceToTildeAtEveryPlace) {
  // Plain ASCII lines take one row without a layout; every other byte, at
  // any place of a long line, sends the line to a layout.
  const std::string plain(40, 'x');
  EXPECT_TRUE(IsPlainAscii(plain));
  EXPECT_TRUE(IsPlainAscii(" ~"));
  for (const char odd : {'\x1f', '\x7f', '\x80', '\xff', '\t', '\n', '\0'}) {
    for (const std::size_t at : {0u, 7u, 8u, 15u, 33u, 39u}) {
      std::string line = plain;
      line[at] = odd;
      EXPECT_FALSE(IsPlainAscii(line)) << int(static_cast<unsigned char>(odd)) << " at " << at;
    }
  }
}

TEST(MemoEditor, InputMethodCommitsComposedCharacters) {
  TMemo memo;
  memo.resize(208, 187);
  memo.show();
  memo.setFocus();
  memo.AppendLines("42->42\n");
  memo.MoveCursorToEnd();
  EXPECT_TRUE(memo.testAttribute(Qt::WA_InputMethodEnabled));
  EXPECT_TRUE(memo.inputMethodQuery(Qt::ImEnabled).toBool());

  // A dead key: the accent shows while it waits, but is not yet text.
  QInputMethodEvent composing(QStringLiteral("\u00B4"), {});
  QCoreApplication::sendEvent(&memo, &composing);
  EXPECT_EQ(Bytes(memo), "42->42\n");
  QInputMethodEvent committed;
  committed.setCommitString(QStringLiteral("é"));
  QCoreApplication::sendEvent(&memo, &committed);
  EXPECT_EQ(Bytes(memo), "42->42\xc3\xa9\n");
  EXPECT_EQ(memo.inputMethodQuery(Qt::ImSurroundingText).toString(), QStringLiteral("42->42é"));
  EXPECT_EQ(memo.inputMethodQuery(Qt::ImCursorPosition).toInt(), 7);
  EXPECT_TRUE(memo.inputMethodQuery(Qt::ImCursorRectangle).toRect().isValid());

  // An input method may replace text before the cursor as it commits.
  QInputMethodEvent replacing;
  replacing.setCommitString(QStringLiteral("ő"), -1, 1);
  QCoreApplication::sendEvent(&memo, &replacing);
  EXPECT_EQ(Bytes(memo), "42->42\xc5\x91\n");
  memo.undo();
  EXPECT_EQ(Bytes(memo), "42->42\xc3\xa9\n");
  memo.undo();
  EXPECT_EQ(Bytes(memo), "42->42\n");
}

TEST(MemoEditor, UndoAndRedo) {
  TMemo memo;
  memo.AppendLines("1->1\n2->2\n");
  EXPECT_FALSE(memo.IsUndoAvailable()) << "the program's lines are no step of the operator";
  memo.MoveCursorToEnd();
  QTest::keyClicks(&memo, QStringLiteral("ok"));
  QTest::keyClick(&memo, Qt::Key_Return);
  QTest::keyClicks(&memo, QStringLiteral("x"));
  EXPECT_EQ(Bytes(memo), "1->1\n2->2ok\nx\n");
  QTest::keyClick(&memo, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(memo.LineCount(), 3u) << "the line end stays";
  EXPECT_EQ(Bytes(memo), "1->1\n2->2ok\n");
  QTest::keyClick(&memo, Qt::Key_Z, Qt::ControlModifier);
  QTest::keyClick(&memo, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Bytes(memo), "1->1\n2->2\n");
  EXPECT_FALSE(memo.IsUndoAvailable());
  QTest::keyClick(&memo, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(Bytes(memo), "1->1\n2->2ok\n");
  QTest::keyClick(&memo, Qt::Key_Y, Qt::ControlModifier);
  QTest::keyClick(&memo, Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(Bytes(memo), "1->1\n2->2ok\nx\n");
  EXPECT_FALSE(memo.IsRedoAvailable());

  // Select all, delete, and back: a million bytes come back as they were.
  memo.selectAll();
  QTest::keyClick(&memo, Qt::Key_Delete);
  EXPECT_EQ(Bytes(memo), "");
  memo.undo();
  EXPECT_EQ(Bytes(memo), "1->1\n2->2ok\nx\n");
  memo.clear();
  EXPECT_FALSE(memo.IsUndoAvailable() || memo.IsRedoAvailable()) << "a new log, a new history";
}

TEST(MemoEditor, StandardContextMenu) {
  TMemo memo;
  memo.resize(208, 187);
  memo.show();
  memo.AppendLines("1->1\n");
  QApplication::clipboard()->clear();
  const auto actions = [](QMenu* menu) {
    QStringList names;
    for (QAction* a : menu->actions()) {
      names << (a->isSeparator()
                    ? QStringLiteral("|")
                    : a->objectName() + (a->isEnabled() ? QString() : QStringLiteral("-")));
    }
    return names.join(u' ');
  };
  std::unique_ptr<QMenu> menu(memo.CreateStandardContextMenu());
  EXPECT_EQ(actions(menu.get()), QStringLiteral("edit-undo- edit-redo- | edit-cut- edit-copy- "
                                                "edit-paste- edit-delete- | select-all"));
  EXPECT_TRUE(menu->actions()[0]->text().startsWith(QStringLiteral("&Undo")));
  EXPECT_EQ(menu->actions()[6]->text().section(u'\t', 0, 0), QStringLiteral("Delete"));

  menu->actions()[8]->trigger();  // Select All
  menu.reset(memo.CreateStandardContextMenu());
  menu->actions()[4]->trigger();  // Copy
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("1->1"));
  menu->actions()[6]->trigger();  // Delete
  EXPECT_EQ(Bytes(memo), "");
  menu.reset(memo.CreateStandardContextMenu());
  EXPECT_EQ(actions(menu.get()), QStringLiteral("edit-undo edit-redo- | edit-cut- edit-copy- "
                                                "edit-paste edit-delete- | select-all-"));
  menu->actions()[5]->trigger();  // Paste
  menu->actions()[5]->trigger();
  EXPECT_EQ(Bytes(memo), "1->11->1\n");
  menu->actions()[0]->trigger();  // Undo
  EXPECT_EQ(Bytes(memo), "1->1\n");

  // A right click opens it at the pointer.
  QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(20, 20),
                          memo.mapToGlobal(QPoint(20, 20)));
  QCoreApplication::sendEvent(memo.viewport(), &click);
  auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->actions().size(), 9);
  shown->close();
}

TEST(MemoEditor, RangeCountsWrappedRowsToTheEndOfALongLine) {
  TMemo memo;
  memo.resize(208, 187);
  memo.show();
  std::string log;
  for (int i = 0; i < 5; ++i) log += std::to_string(i) + "->" + std::to_string(i) + "\n";
  std::string longLine;
  for (int i = 0; i < 300; ++i) longLine += "szó" + std::to_string(i) + " ";
  longLine += "VÉGE";
  memo.AppendLines(log + longLine + "\n");
  const std::size_t rows = memo.RowCount();
  EXPECT_GT(rows, 6u + 30) << "the long line takes many rows";
  QScrollBar* bar = memo.verticalScrollBar();
  EXPECT_EQ(static_cast<std::size_t>(bar->maximum() + bar->pageStep()), rows);

  // Scrolled to the end, the last row shows the end of the long line.
  bar->setValue(bar->maximum());
  const QRect view = memo.viewport()->rect();
  const TMemo::TPos lastRow = memo.PosAt(QPoint(8, view.bottom() - 12));
  EXPECT_EQ(lastRow.line, 5u);
  const QString shownThere = memo.LineText(5).mid(lastRow.column);
  EXPECT_TRUE(shownThere.endsWith(QStringLiteral("VÉGE"))) << shownThere.toStdString();
  EXPECT_LT(shownThere.size(), 40) << "one row's worth";

  // The cursor moves row by row through it, and the view follows.
  bar->setValue(0);
  memo.SetSelection(TMemo::TPos{5, 0}, TMemo::TPos{5, 0});
  for (std::size_t i = 0; i < rows; ++i) QTest::keyClick(&memo, Qt::Key_Down);
  EXPECT_EQ(memo.CursorPos().line, 5u);
  QTest::keyClick(&memo, Qt::Key_End);
  EXPECT_EQ(memo.CursorPos().column, memo.LineText(5).size());
  EXPECT_TRUE(view.contains(memo.CursorRectAt(memo.CursorPos())));

  // Typing into it keeps the count as a fresh layout makes it.
  QTest::keyClicks(&memo, QString(200, u'x'));
  TMemo fresh;
  fresh.resize(208, 187);
  fresh.show();
  fresh.AppendLines(Bytes(memo));
  EXPECT_EQ(memo.RowCount(), fresh.RowCount());
  EXPECT_GT(memo.RowCount(), rows);
}

}  // namespace
