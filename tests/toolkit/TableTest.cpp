#include <gtest/gtest.h>

#include "support/TestFiles.h"
#include "toolkit/Errors.h"
#include "toolkit/Table.h"

namespace {

std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const EListError& error) {
    return error.what();
  }
  return "no error";
}

TEST(Table, RowsAndCellsAsAppended) {
  TTable table;
  const std::string_view subs[] = {"a", "", "ccc"};
  EXPECT_EQ(table.AppendRow("cap", subs, 3), 0);
  EXPECT_EQ(table.AppendRowCaptionFirst(subs, 2), 1);
  EXPECT_EQ(table.Count(), 2);
  EXPECT_EQ(RowText(table, 0), "cap|a||ccc");
  EXPECT_EQ(RowText(table, 1), "a|a|");
  table.SetSubItem(1, 0, "changed");
  EXPECT_EQ(RowText(table, 1), "a|changed|") << "caption keeps its own bytes";
  table.SetCaption(0, "new caption");
  EXPECT_EQ(RowText(table, 0), "new caption|a||ccc");
  table.Clear();
  EXPECT_EQ(table.Count(), 0);
}

TEST(Table, IndexOutsideIsTheListIndexError) {
  TTable table;
  const std::string_view subs[] = {"a", "b"};
  table.AppendRow("x", subs, 2);
  EXPECT_EQ(ErrorOf([&] { table.SubItem(1, 0); }), "List index (1) out of bounds");
  EXPECT_EQ(ErrorOf([&] { table.SubItem(-3, 0); }), "List index (-3) out of bounds");
  EXPECT_EQ(ErrorOf([&] { table.SubItem(0, 2); }), "List index (2) out of bounds");
  EXPECT_EQ(ErrorOf([&] { table.SubItem(0, -1); }), "List index (-1) out of bounds");
  EXPECT_EQ(ErrorOf([&] { table.SetSubItem(0, 5, "v"); }), "List index (5) out of bounds");
  EXPECT_EQ(ErrorOf([&] { table.Caption(4294967296LL); }), "List index (4294967296) out of bounds");
  // The row is checked before the sub-item.
  EXPECT_EQ(ErrorOf([&] { table.SubItem(7, 9); }), "List index (7) out of bounds");
}

TEST(Table, LongCellsAndCellsCopiedFromTheTableItself) {
  TTable table;
  const std::string big((1 << 24) + 5, 'q');  // beyond the short-length form
  const std::string_view subs[] = {big, "s"};
  table.AppendRow("c", subs, 2);
  EXPECT_EQ(table.SubItem(0, 0), big);
  for (int i = 0; i < 1000; ++i) table.SetSubItem(0, 1, table.SubItem(0, 0).substr(i, 3));
  EXPECT_EQ(table.SubItem(0, 1), "qqq");
  EXPECT_EQ(table.SubItem(0, 0).size(), big.size());
}

struct TRecorder : TTableObserver {
  std::vector<std::string> events;
  void TableAboutToReset() override { events.push_back("about to reset"); }
  void TableReset() override { events.push_back("reset"); }
  void RowsAboutToBeAppended(std::int64_t f, std::int64_t l) override {
    events.push_back("append " + std::to_string(f) + "-" + std::to_string(l));
  }
  void RowsAppended() override { events.push_back("appended"); }
  void CellsChanged(std::int64_t f, std::int64_t l) override {
    events.push_back("cells " + std::to_string(f) + "-" + std::to_string(l));
  }
};

TEST(Table, UpdateBracketIsCountedAndReportsOnceAtTheOutermostEnd) {
  TTable table;
  TRecorder recorder;
  table.SetObserver(&recorder);
  const std::string_view subs[] = {"a"};
  table.AppendRow("x", subs, 1);
  table.SetSubItem(0, 0, "b");
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"append 0-0", "appended", "cells 0-0"}));
  recorder.events.clear();

  table.BeginUpdate();
  table.BeginUpdate();
  table.AppendRow("y", subs, 1);
  table.AppendRow("z", subs, 1);
  table.EndUpdate();
  EXPECT_TRUE(table.IsUpdating());
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"about to reset"}));
  table.EndUpdate();
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"about to reset", "reset"}));
  recorder.events.clear();

  table.EndUpdate();  // a stray end changes nothing
  EXPECT_FALSE(table.IsUpdating());
  table.BeginUpdate();
  table.SetSubItem(2, 0, "c");
  table.SetSubItem(1, 0, "c");
  table.EndUpdate();
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"cells 1-2"}));
}

}  // namespace

namespace {

TEST(SlottedTable, CellsInSlotsAndLongerTextsAside) {
  TTable table;
  const std::uint8_t widths[] = {1, 3, 5};
  table.UseSlots(widths, 3);
  const std::string_view subs[] = {"ab", "12,5"};
  table.AppendRow("x", subs, 2);
  table.AppendRow("", subs, 2);
  EXPECT_EQ(RowText(table, 0), "x|ab|12,5");
  table.SetSubItem(0, 1, "012,5");  // fills its slot
  table.SetSubItem(1, 0, "much longer than three");
  table.SetCaption(1, "caption edited in place of one byte");
  EXPECT_EQ(RowText(table, 0), "x|ab|012,5");
  EXPECT_EQ(RowText(table, 1), "caption edited in place of one byte|much longer than three|12,5");
  table.SetSubItem(1, 0, table.SubItem(1, 0).substr(5, 2));  // from aside back into the slot
  table.SetSubItem(0, 1, table.SubItem(0, 1).substr(1));     // overlapping its own slot
  EXPECT_EQ(RowText(table, 1), "caption edited in place of one byte|lo|12,5");
  EXPECT_EQ(RowText(table, 0), "x|ab|12,5");
  EXPECT_EQ(ErrorOf([&] { table.SubItem(0, 2); }), "List index (2) out of bounds");
  EXPECT_EQ(ErrorOf([&] { table.SubItem(2, 0); }), "List index (2) out of bounds");
  std::string_view texts[3];
  EXPECT_EQ(table.RowTexts(1, texts, 3), 3u);
  EXPECT_EQ(texts[1], "lo");
  EXPECT_THROW(table.AppendRow("x", subs, 1), std::logic_error) << "every row has the slots' width";

  table.Clear();  // back to the general form: any width again
  table.AppendRow("x", subs, 1);
  table.AppendRow("y", subs, 2);
  EXPECT_EQ(RowText(table, 1), "y|ab|12,5");
}

}  // namespace
