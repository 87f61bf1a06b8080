// The memo as a screen reader meets it, through Qt's accessibility
// interfaces (which the AT-SPI bridge serves on Linux).

#include <gtest/gtest.h>

#include <QAccessible>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#if defined(__linux__)
#include <unistd.h>
#endif

#include "support/MemoBytes.h"
#include "support/QtPrint.h"
#include "support/ScreenReader.h"
#include "toolkit/PodBuffer.h"
#include "widgets/Memo.h"

namespace {

class Accessible : public testing::Test {
 protected:
  void SetUp() override {
    memo.setAccessibleName(QStringLiteral("Napló"));
    // The window's size, or wider where the system's face is wider: the
    // log lines here are each shown on one row.
    const int widest = memo.fontMetrics().horizontalAdvance(QStringLiteral("99->nincs min. adat"));
    memo.resize(std::max(208, widest + 60), 187);
    memo.show();
  }
  QAccessibleInterface* Interface() { return QAccessible::queryAccessibleInterface(&memo); }
  QAccessibleTextInterface* Text() { return Interface()->textInterface(); }
  QAccessibleEditableTextInterface* Editable() { return Interface()->editableTextInterface(); }

  TScreenReader reader;
  TMemo memo;
};

TEST_F(Accessible, MemoIsNamedEditableTextOfManyLines) {
  QAccessibleInterface* memoInterface = Interface();
  ASSERT_TRUE(memoInterface);
  EXPECT_EQ(memoInterface->role(), QAccessible::EditableText);
  EXPECT_EQ(memoInterface->text(QAccessible::Name), QStringLiteral("Napló"));
  const QAccessible::State state = memoInterface->state();
  EXPECT_TRUE(state.editable && state.multiLine && state.focusable && state.selectableText);
  ASSERT_TRUE(Text());
  ASSERT_TRUE(Editable());
}

TEST_F(Accessible, LinesAreReadAsTheyAreShown) {
  memo.AppendLines("43->43\n42->42\n99->nincs min. adat\n\xe1rv\n");
  const QString all = QStringLiteral("43->43\n42->42\n99->nincs min. adat\n\uFFFDrv");
  EXPECT_EQ(Text()->characterCount(), all.size());
  EXPECT_EQ(Text()->text(0, Text()->characterCount()), all);
  EXPECT_EQ(Interface()->text(QAccessible::Value), all);

  int start = -1, end = -1;
  EXPECT_EQ(Text()->textAtOffset(9, QAccessible::LineBoundary, &start, &end),
            QStringLiteral("42->42\n"));
  EXPECT_EQ(start, 7);
  EXPECT_EQ(end, 14);
  EXPECT_EQ(Text()->textAfterOffset(9, QAccessible::LineBoundary, &start, &end),
            QStringLiteral("99->nincs min. adat\n"));
  EXPECT_EQ(Text()->textBeforeOffset(9, QAccessible::LineBoundary, &start, &end),
            QStringLiteral("43->43\n"));
  EXPECT_EQ(Text()->textAtOffset(20, QAccessible::WordBoundary, &start, &end),
            QStringLiteral("nincs"));
  EXPECT_EQ(Text()->textAtOffset(0, QAccessible::CharBoundary, &start, &end), QStringLiteral("4"));
  EXPECT_EQ(Text()->textAtOffset(0, QAccessible::NoBoundary, &start, &end), all);

  // The cursor and the selection, both ways.
  Text()->setCursorPosition(9);
  EXPECT_EQ(memo.CursorPos().line, 1u);
  EXPECT_EQ(memo.CursorPos().column, 2);
  EXPECT_EQ(Text()->cursorPosition(), 9);
  Text()->setSelection(0, 7, 13);
  EXPECT_EQ(Text()->selectionCount(), 1);
  Text()->selection(0, &start, &end);
  EXPECT_EQ(start, 7);
  EXPECT_EQ(end, 13);
  EXPECT_TRUE(memo.HasSelection());
  const QRect first = Text()->characterRect(0);
  EXPECT_TRUE(first.isValid());
  EXPECT_EQ(Text()->offsetAtPoint(first.center()), 0);
}

TEST_F(Accessible, LinesAreReplacedAndTheReaderIsTold) {
  memo.AppendLines("43->43\n42->42\n");
  ASSERT_EQ(reader.Count(QAccessible::TextInserted, &memo), 1) << "the log, as it comes";
  EXPECT_EQ(reader.events.back().type, QAccessible::TextCaretMoved);
  reader.events.clear();
  Editable()->replaceText(7, 13, QStringLiteral("42->42 (ellenőrizve)"));
  EXPECT_EQ(Bytes(memo), "43->43\n42->42 (ellen\xc5\x91rizve)\n");
  Editable()->insertText(0, QStringLiteral("Napló\n"));
  Editable()->deleteText(6, 13);  // "43->43\n"
  EXPECT_EQ(Bytes(memo), "Napl\xc3\xb3\n42->42 (ellen\xc5\x91rizve)\n");
  memo.undo();
  EXPECT_EQ(Bytes(memo), "Napl\xc3\xb3\n43->43\n42->42 (ellen\xc5\x91rizve)\n") << "as typed";

  const auto count = [this](QAccessible::Event type) { return reader.Count(type, &memo); };
  EXPECT_EQ(count(QAccessible::TextUpdated), 1);
  EXPECT_EQ(count(QAccessible::TextInserted), 2);  // the insert, and the undone delete
  EXPECT_EQ(count(QAccessible::TextRemoved), 1);
  EXPECT_GE(count(QAccessible::TextCaretMoved), 4);

  // Typing is told as it comes.
  reader.events.clear();
  memo.MoveCursorToEnd();
  QTest::keyClicks(&memo, QStringLiteral("ok"));
  ASSERT_GE(count(QAccessible::TextInserted), 2);
  EXPECT_EQ(reader.events[0].type, QAccessible::TextCaretMoved);
  const auto inserted = std::find_if(
      reader.events.begin(), reader.events.end(),
      [](const TScreenReader::TEvent& e) { return e.type == QAccessible::TextInserted; });
  EXPECT_EQ(inserted->text, QStringLiteral("o"));
  EXPECT_EQ(reader.Count(QAccessible::TextInserted, &memo), 2) << "one for each key";
}

// A cleared log gives back the memory of its lines and of the offsets the
// reader's questions made, as a log of ten million lines would otherwise
// keep a hundred MiB after the save. Read off the resident size on Linux,
// without a sanitizer (which keeps freed memory for itself).
TEST_F(Accessible, ClearedMemoGivesBackItsMemory) {
#if !defined(__linux__) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the resident size is read on Linux, without a sanitizer";
#else
  const auto residentBytes = [] {
    long pages = 0, resident = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr || std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    if (statm != nullptr) std::fclose(statm);
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
  };
  const double before = residentBytes();
  constexpr std::size_t kLines = 4000000;
  TPodBuffer<char> log;
  for (std::size_t i = 0; i < kLines; ++i) std::memcpy(log.grow_by(8), "12->12,\n", 8);
  memo.AppendLines(std::move(log));
  ASSERT_EQ(Text()->characterCount(), static_cast<int>(kLines * 8 - 1));
  reader.events.clear();  // the inserted text it kept
  const double held = residentBytes();
  ASSERT_GT(held - before, 3.0 * kLines * 8) << "the bytes, their ranges and the offsets";
  memo.clear();
  EXPECT_EQ(Text()->characterCount(), 0);
  EXPECT_LT(residentBytes() - before, 0.1 * (held - before))
      << "held " << (held - before) / 1048576 << " MiB more than before";
#endif
}

}  // namespace
