#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "support/ErrorOf.h"
#include "support/TestFiles.h"
#include "toolkit/Errors.h"
#include "toolkit/Table.h"

namespace {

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
  EXPECT_EQ(ErrorOf<EListError>([&] { table.SubItem(1, 0); }), "List index (1) out of bounds");
  EXPECT_EQ(ErrorOf<EListError>([&] { table.SubItem(-3, 0); }), "List index (-3) out of bounds");
  EXPECT_EQ(ErrorOf<EListError>([&] { table.SubItem(0, 2); }), "List index (2) out of bounds");
  EXPECT_EQ(ErrorOf<EListError>([&] { table.SubItem(0, -1); }), "List index (-1) out of bounds");
  EXPECT_EQ(ErrorOf<EListError>([&] { table.SetSubItem(0, 5, "v"); }),
            "List index (5) out of bounds");
  EXPECT_EQ(ErrorOf<EListError>([&] { table.Caption(4294967296LL); }),
            "List index (4294967296) out of bounds");
  // The row is checked before the sub-item.
  EXPECT_EQ(ErrorOf<EListError>([&] { table.SubItem(7, 9); }), "List index (7) out of bounds");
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

TEST(LineColumnTable, CellsCutFromAdoptedLines) {
  TTable table;
  // Caption byte 0 untrimmed, then bytes 2-4 and 6-10 trimmed.
  const TTable::TColumnCut cuts[] = {{0, 1, false}, {2, 3, true}, {6, 5, true}};
  table.UseLineColumns(cuts, 3);
  const std::string_view lines = "x ab   12,5 and more\n \n";
  table.AdoptText(BlockOf(lines));
  table.AppendLineRow(table.AdoptedText().substr(0, 20));
  table.AppendLineRow(table.AdoptedText().substr(21, 1));  // shorter than the columns
  table.AppendLineRow("y 1");                              // not a view of the text: copied
  EXPECT_EQ(RowText(table, 0), "x|ab|12,5");
  EXPECT_EQ(RowText(table, 1), " ||");
  EXPECT_EQ(RowText(table, 2), "y|1|");
  // The cells are the adopted bytes themselves.
  EXPECT_EQ(table.SubItem(0, 1).data(), table.AdoptedText().data() + 7);

  table.SetSubItem(0, 1, "012,5");
  table.SetSubItem(1, 0, "much longer than its column");
  table.SetCaption(2, table.SubItem(0, 0));  // a view of the adopted text
  EXPECT_EQ(RowText(table, 0), "x|ab|012,5");
  EXPECT_EQ(RowText(table, 1), " |much longer than its column|");
  EXPECT_EQ(RowText(table, 2), "ab|1|");
  table.SetSubItem(1, 0, table.SubItem(1, 0).substr(5, 6));  // from its own replaced bytes
  EXPECT_EQ(RowText(table, 1), " |longer|");
  EXPECT_EQ(table.AppendRow("z", std::array<std::string_view, 2>{"p", "q"}.data(), 2), 3);
  table.AppendLineRow("w  s");  // a row after the replaced cells were made
  EXPECT_EQ(RowText(table, 3), "z|p|q");
  EXPECT_EQ(RowText(table, 4), "w|s|");
  EXPECT_EQ(ErrorOf<EListError>([&] { table.SubItem(0, 2); }), "List index (2) out of bounds");
  EXPECT_EQ(ErrorOf<EListError>([&] { table.SubItem(5, 0); }), "List index (5) out of bounds");
  const std::string_view two[] = {"a", "b"};
  EXPECT_THROW(table.AppendRow("x", two, 1), std::logic_error) << "every row has every column";

  table.Clear();  // back to the general form: any width again
  EXPECT_FALSE(table.HasLineColumns());
  table.AppendRow("x", two, 1);
  table.AppendRow("y", two, 2);
  EXPECT_EQ(RowText(table, 1), "y|a|b");
}

// Lines split at a separator: piece n is sub-item n and piece 0 the caption
// too; empty pieces count; a replaced cell is the row's own.
TEST(SeparatedLineTable, CellsSplitFromAdoptedLines) {
  TTable table;
  table.UseSeparatedLines(';');
  table.AdoptText(BlockOf("42;12,5;x\n;;\n7\n"));
  const std::string_view text = table.AdoptedText();
  table.AppendLineRow(text.substr(0, 9));
  table.AppendLineRow(text.substr(10, 2));
  table.AppendLineRow(text.substr(13, 1));
  table.AppendLineRow("copied;long enough to be kept apart");  // not a view: copied
  EXPECT_EQ(RowText(table, 0), "42|42|12,5|x");
  EXPECT_EQ(RowText(table, 1), "|||");
  EXPECT_EQ(RowText(table, 2), "7|7");
  EXPECT_EQ(RowText(table, 3), "copied|copied|long enough to be kept apart");
  EXPECT_EQ(table.SubItemCount(0), 3);
  EXPECT_EQ(table.SubItemCount(2), 1);
  EXPECT_EQ(table.SubItem(0, 1).data(), text.data() + 3) << "the adopted bytes themselves";
  EXPECT_EQ(ErrorOf<EListError>([&] { table.SubItem(2, 1); }), "List index (1) out of bounds");
  EXPECT_EQ(ErrorOf<EListError>([&] { table.SubItem(4, 0); }), "List index (4) out of bounds");

  table.SetSubItem(0, 1, "012,5");
  table.SetCaption(1, "caption only");
  table.SetSubItem(2, 0, table.SubItem(3, 1));  // a longer text of its own copied line
  EXPECT_EQ(RowText(table, 0), "42|42|012,5|x");
  EXPECT_EQ(RowText(table, 1), "caption only|||");
  EXPECT_EQ(RowText(table, 2), "7|long enough to be kept apart");
  std::string_view cells[4];
  EXPECT_EQ(table.RowTexts(0, cells, 2), 4u) << "the count, however many were asked for";
  EXPECT_EQ(cells[1], "42");

  // A row that is not a line: every row's cells are kept as they read.
  const std::string_view two[] = {"a", "b"};
  EXPECT_EQ(table.AppendRow("z", two, 2), 4);
  EXPECT_FALSE(table.HasSeparatedLines());
  EXPECT_EQ(RowText(table, 0), "42|42|012,5|x");
  EXPECT_EQ(RowText(table, 1), "caption only|||");
  EXPECT_EQ(RowText(table, 2), "7|long enough to be kept apart");
  EXPECT_EQ(RowText(table, 4), "z|a|b");
  EXPECT_THROW(table.AppendLineRow("1;2"), std::logic_error);
}

// Lines of the adopted text are read back whole whatever ends them (LF,
// CR LF, a lone CR, none), empty ones included; a line that does not follow
// the one before after a line end (one skipped, one from elsewhere) keeps
// every row as it was.
TEST(SeparatedLineTable, EveryLineReadsBackWhateverEndsIt) {
  const std::string_view bytes = "a;1\r\n\nb;2\rc;3\r\r\nd;4\ne;5";
  struct TCase {
    const char* name;
    std::vector<std::pair<std::size_t, std::size_t>> lines;  // offset, length in `bytes`
    const char* extra;                                       // a line from elsewhere, or null
  };
  const TCase cases[] = {
      {"in order", {{0, 3}, {5, 0}, {6, 3}, {10, 3}, {14, 0}, {16, 3}, {20, 3}}, nullptr},
      {"one skipped", {{0, 3}, {6, 3}, {10, 3}}, nullptr},
      {"one from elsewhere", {{0, 3}, {5, 0}}, "x;9"},
      {"overlapping", {{0, 3}, {2, 1}}, nullptr},
  };
  for (const TCase& c : cases) {
    TTable table;
    table.UseSeparatedLines(';');
    table.AdoptText(BlockOf(bytes));
    const std::string_view text = table.AdoptedText();
    std::vector<std::string> expected;
    for (const auto& [offset, length] : c.lines) {
      table.AppendLineRow(text.substr(offset, length));
      expected.emplace_back(text.substr(offset, length));
    }
    if (c.extra != nullptr) {
      table.AppendLineRow(c.extra);
      expected.emplace_back(c.extra);
    }
    ASSERT_EQ(table.Count(), static_cast<std::int64_t>(expected.size())) << c.name;
    for (std::size_t r = 0; r < expected.size(); ++r) {
      // caption|piece 0|piece 1...
      std::string cells = expected[r].substr(0, expected[r].find(';')) + "|" + expected[r];
      std::replace(cells.begin(), cells.end(), ';', '|');
      EXPECT_EQ(RowText(table, static_cast<std::int64_t>(r)), cells) << c.name << " row " << r;
    }
  }
}

TEST(Table, EveryShortLengthKeepsItsBytes) {
  // Lengths 0 to 9 around the texts kept in the reference itself, with every
  // byte value among them.
  TTable table;
  std::vector<std::string> texts;
  for (int length = 0; length <= 9; ++length) {
    for (int first = 0; first < 256; first += 37) {
      std::string text;
      for (int i = 0; i < length; ++i) text += static_cast<char>((first + 71 * i) & 0xFF);
      texts.push_back(text);
      const std::string_view cells[] = {text};
      table.AppendRowCaptionFirst(cells, 1);
      table.SetSubItem(table.Count() - 1, 0, std::string(text.rbegin(), text.rend()));
    }
  }
  for (std::size_t row = 0; row < texts.size(); ++row) {
    const auto r = static_cast<std::int64_t>(row);
    ASSERT_EQ(table.Caption(r), texts[row]) << row;
    ASSERT_EQ(table.SubItem(r, 0), std::string(texts[row].rbegin(), texts[row].rend())) << row;
  }
}

TEST(Table, GeneralCellsReferToTheAdoptedText) {
  TTable table;
  table.AdoptText(BlockOf("12;34567890;5"));
  const std::string_view text = table.AdoptedText();
  const std::string_view cells[] = {text.substr(0, 2), text.substr(3, 8), "copied"};
  table.AppendRowCaptionFirst(cells, 3);
  EXPECT_EQ(RowText(table, 0), "12|12|34567890|copied");
  EXPECT_EQ(table.SubItem(0, 1).data(), text.data() + 3) << "a longer cell is not copied";
  table.SetSubItem(0, 1, "x");
  EXPECT_EQ(RowText(table, 0), "12|12|x|copied");
  // Short texts are kept in the cell's reference: one taken from the table
  // itself, to replace a cell or to make a new row, stays whole.
  table.SetSubItem(0, 2, table.SubItem(0, 2).substr(1));
  for (int i = 0; i < 100; ++i) {
    const std::string_view own[] = {table.SubItem(0, 2), table.Caption(0)};
    table.AppendRow(table.SubItem(0, 0), own, 2);
  }
  EXPECT_EQ(RowText(table, 0), "12|12|x|opied");
  EXPECT_EQ(RowText(table, 100), "12|opied|12");
  EXPECT_THROW(table.AdoptText(BlockOf("again")), std::logic_error) << "only an empty table";
}

}  // namespace
