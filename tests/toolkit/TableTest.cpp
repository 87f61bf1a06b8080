#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/ErrorOf.h"
#include "support/TableLines.h"
#include "support/TestFiles.h"
#include "toolkit/Errors.h"
#include "toolkit/Table.h"
#include "toolkit/TextFileReader.h"

namespace {

// A row cut for these tests: the cells of a line are its pieces between
// "|", the caption first.
class TBarCut final : public TRowCut {
 public:
  bool Cell(std::string_view line, std::size_t cell, std::string_view& text) const override {
    for (std::size_t at = 0;; --cell) {
      const std::size_t bar = line.find('|', at);
      if (cell == 0) {
        text = line.substr(at, bar == std::string_view::npos ? std::string_view::npos : bar - at);
        return true;
      }
      if (bar == std::string_view::npos) return false;
      at = bar + 1;
    }
  }
  std::size_t Cells(std::string_view line, std::string_view* out, std::size_t max) const override {
    std::size_t count = 0;
    for (std::string_view cell; Cell(line, count, cell); ++count) {
      if (count < max) out[count] = cell;
    }
    return count;
  }
};
const TBarCut kBars;

// The lines of `text`, as a loader appends them.
void Load(TTable& table, std::string_view text) { table.AppendText(TextOf(text), kBars, 8); }

TEST(Table, RowsAndReplacedCells) {
  TTable table;
  Load(table, "cap|a||ccc\r\na|b");
  EXPECT_EQ(table.Count(), 2);
  EXPECT_EQ(RowText(table, 0), "cap|a||ccc");
  EXPECT_EQ(RowText(table, 1), "a|b");
  EXPECT_EQ(table.SubItemCount(0), 3);
  table.SetSubItem(1, 0, "changed");
  EXPECT_EQ(RowText(table, 1), "a|changed") << "the caption keeps its own bytes";
  table.SetCaption(0, "new caption");
  table.SetSubItem(0, 1, "much longer than the line it replaces");
  EXPECT_EQ(RowText(table, 0), "new caption|a|much longer than the line it replaces|ccc");
  std::string_view cells[2];
  EXPECT_EQ(table.RowTexts(0, cells, 2), 4u) << "the count, however many were asked for";
  EXPECT_EQ(cells[0], "new caption");
  EXPECT_EQ(cells[1], "a");
  EXPECT_TRUE(table.HasCell(1, 1));
  EXPECT_FALSE(table.HasCell(1, 2));
  EXPECT_EQ(table.CellOrEmpty(1, 5), "");
  EXPECT_EQ(table.CellOrEmpty(9, 0), "");

  // A second block appends; a replaced cell of an earlier row stays.
  Load(table, "x|y\n");
  EXPECT_EQ(table.Count(), 3);
  EXPECT_EQ(RowText(table, 2), "x|y");
  EXPECT_EQ(RowText(table, 1), "a|changed");
  table.SetSubItem(2, 0, "z");
  EXPECT_EQ(RowText(table, 2), "x|z");
  table.Clear();
  EXPECT_EQ(table.Count(), 0);
  Load(table, "again");
  EXPECT_EQ(RowText(table, 0), "again") << "nothing replaced is left from before";
}

TEST(Table, IndexOutsideIsTheListIndexError) {
  TTable table;
  Load(table, "x|a|b");
  EXPECT_EQ(ErrorOf<EListError>([&] { table.SubItem(1, 0); }), "List index (1) out of bounds");
  EXPECT_EQ(ErrorOf<EListError>([&] { table.SubItem(-3, 0); }), "List index (-3) out of bounds");
  EXPECT_EQ(ErrorOf<EListError>([&] { table.SubItem(0, 2); }), "List index (2) out of bounds");
  EXPECT_EQ(ErrorOf<EListError>([&] { table.SubItem(0, -1); }), "List index (-1) out of bounds");
  EXPECT_EQ(ErrorOf<EListError>([&] { table.SetSubItem(0, 5, "v"); }),
            "List index (5) out of bounds");
  EXPECT_EQ(ErrorOf<EListError>([&] { table.SetSubItem(0, -1, "v"); }),
            "List index (-1) out of bounds");
  EXPECT_EQ(ErrorOf<EListError>([&] { table.Caption(4294967296LL); }),
            "List index (4294967296) out of bounds");
  EXPECT_EQ(ErrorOf<EListError>([&] { table.HasCell(1, 0); }), "List index (1) out of bounds");
  // The row is checked before the sub-item.
  EXPECT_EQ(ErrorOf<EListError>([&] { table.SubItem(7, 9); }), "List index (7) out of bounds");
  EXPECT_EQ(ErrorOf<EListError>([&] { table.SetSubItem(7, -1, "v"); }),
            "List index (7) out of bounds");
  EXPECT_EQ(RowText(table, 0), "x|a|b") << "a failed replacement changes nothing";
}

// A replaced cell may be given a text of the table's own: cut from a line,
// replaced before (kept in the reference itself or among the longer ones,
// which grow as it is copied), or longer than 16 MiB.
TEST(Table, CellsCopiedFromTheTableItself) {
  TTable table;
  const std::string big((1 << 24) + 5, 'q');
  Load(table, "c|" + big + "|s");
  EXPECT_EQ(table.SubItem(0, 0), big);
  for (int i = 0; i < 1000; ++i) table.SetSubItem(0, 1, table.SubItem(0, 0).substr(i, 3));
  EXPECT_EQ(table.SubItem(0, 1), "qqq");
  table.SetSubItem(0, 1, table.SubItem(0, 1).substr(1));
  EXPECT_EQ(table.SubItem(0, 1), "qq");
  table.SetSubItem(0, 1, big + "r");
  for (int i = 0; i < 3; ++i) table.SetCaption(0, table.SubItem(0, 1));
  EXPECT_EQ(table.Caption(0), big + "r");
  table.SetSubItem(0, 0, table.Caption(0).substr(big.size() - 20));
  EXPECT_EQ(table.SubItem(0, 0), std::string(20, 'q') + "r");
  EXPECT_EQ(table.SubItem(0, 1), big + "r");
}

TEST(Table, EveryShortLengthKeepsItsBytes) {
  // Lengths 0 to 9 around the texts kept in the reference itself, with every
  // byte value among them.
  std::vector<std::string> texts;
  for (int length = 0; length <= 9; ++length) {
    for (int first = 0; first < 256; first += 37) {
      std::string text;
      for (int i = 0; i < length; ++i) text += static_cast<char>((first + 71 * i) & 0xFF);
      texts.push_back(text);
    }
  }
  TTable table;
  std::string lines;
  for (std::size_t row = 0; row < texts.size(); ++row) lines += "c|s\n";
  Load(table, lines);
  for (std::size_t row = 0; row < texts.size(); ++row) {
    const auto r = static_cast<std::int64_t>(row);
    table.SetCaption(r, texts[row]);
    table.SetSubItem(r, 0, std::string(texts[row].rbegin(), texts[row].rend()));
  }
  for (std::size_t row = 0; row < texts.size(); ++row) {
    const auto r = static_cast<std::int64_t>(row);
    ASSERT_EQ(table.Caption(r), texts[row]) << row;
    ASSERT_EQ(table.SubItem(r, 0), std::string(texts[row].rbegin(), texts[row].rend())) << row;
  }
}

// Every line reads back whole whatever ends it (LF, CR LF, a lone CR, none),
// empty ones included; so does a line that does not follow the one before
// after a line end (one skipped, one overlapping it).
TEST(Table, EveryLineReadsBackWhateverEndsIt) {
  const std::string_view bytes = "a|1\r\n\nb|2\rc|3\r\r\nd|4\ne|5";
  struct TCase {
    const char* name;
    std::vector<std::pair<std::size_t, std::size_t>> lines;  // offset, length in `bytes`
  };
  const TCase cases[] = {
      {"in order", {{0, 3}, {5, 0}, {6, 3}, {10, 3}, {14, 0}, {16, 3}, {20, 3}}},
      {"one skipped", {{0, 3}, {6, 3}, {10, 3}}},
      {"overlapping", {{0, 3}, {2, 1}, {0, 0}, {20, 3}}},
  };
  for (const TCase& c : cases) {
    TTable table;
    TPodBuffer<char> block = BlockOf(bytes);
    const std::string_view text(block.data(), block.size());  // the block keeps its place
    TTableLines::AdoptBlock(table, std::move(block), kBars);
    for (const auto& [offset, length] : c.lines)
      TTableLines::AppendLine(table, text.substr(offset, length));
    ASSERT_EQ(table.Count(), static_cast<std::int64_t>(c.lines.size())) << c.name;
    for (std::size_t r = 0; r < c.lines.size(); ++r) {
      const std::string_view line = bytes.substr(c.lines[r].first, c.lines[r].second);
      std::string_view cells[3];
      const std::size_t count = table.RowTexts(static_cast<std::int64_t>(r), cells, 3);
      EXPECT_EQ(count, kBars.Cells(line, nullptr, 0)) << c.name << " row " << r;
      EXPECT_EQ(cells[0], line.substr(0, line.find('|'))) << c.name << " row " << r;
    }
  }
  // The reader's lines, as a loader appends them.
  TTable table;
  Load(table, bytes);
  std::vector<std::string> rows;
  for (std::int64_t r = 0; r < table.Count(); ++r) rows.push_back(RowText(table, r));
  EXPECT_EQ(rows, (std::vector<std::string>{"a|1", "", "b|2", "c|3", "", "d|4", "e|5"}));
  EXPECT_THROW(TTableLines::AppendLine(table, "not in the block"), std::logic_error);
}

// A line as its only cell.
class TLineCut final : public TRowCut {
 public:
  bool Cell(std::string_view line, std::size_t cell, std::string_view& text) const override {
    text = line;
    return cell == 0;
  }
  std::size_t Cells(std::string_view line, std::string_view* out, std::size_t max) const override {
    if (max > 0) out[0] = line;
    return 1;
  }
};

// Lines on both sides of the first gibibyte of one block, where a line's
// start no longer fits beside the others': each reads back whole. Only the
// lines' first and last bytes are written, so the block takes little memory.
TEST(Table, LinesPastTheFirstGibibyteOfABlockReadBackWhole) {
  constexpr std::size_t kGiB = std::size_t{1} << 30;
  const std::pair<std::size_t, std::size_t> lines[] = {{0, 3},        {4, kGiB - 8}, {kGiB - 2, 5},
                                                       {kGiB + 5, 2}, {kGiB + 8, 0}, {kGiB + 9, 4}};
  TPodBuffer<char> block;
  block.resize(kGiB + 64);
  const char* bytes = block.data();  // the block keeps its place
  for (std::size_t i = 0; i < std::size(lines); ++i) {
    const auto [start, length] = lines[i];
    if (length == 0) continue;
    block[start] = static_cast<char>('A' + i);
    block[start + length - 1] = static_cast<char>('a' + i);
  }
  const TLineCut cut;
  TTable table;
  TTableLines::AdoptBlock(table, std::move(block), cut);
  for (const auto& [start, length] : lines) TTableLines::AppendLine(table, {bytes + start, length});
  ASSERT_EQ(table.Count(), static_cast<std::int64_t>(std::size(lines)));
  for (std::size_t i = 0; i < std::size(lines); ++i) {
    const std::string_view line = table.Caption(static_cast<std::int64_t>(i));
    ASSERT_EQ(line.size(), lines[i].second) << "row " << i;
    if (line.empty()) continue;
    EXPECT_EQ(line.front(), static_cast<char>('A' + i)) << "row " << i;
    EXPECT_EQ(line.back(), static_cast<char>('a' + i)) << "row " << i;
  }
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
  TPodBuffer<char> block = BlockOf("x|a\ny|a\nz|a");
  const std::string_view text(block.data(), block.size());
  TTableLines::AdoptBlock(table, std::move(block), kBars);
  TTableLines::AppendLine(table, text.substr(0, 3));
  table.SetSubItem(0, 0, "b");
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"append 0-0", "appended", "cells 0-0"}));
  recorder.events.clear();

  table.BeginUpdate();
  table.BeginUpdate();
  TTableLines::AppendLine(table, text.substr(4, 3));
  TTableLines::AppendLine(table, text.substr(8, 3));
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
  recorder.events.clear();
  table.Clear();
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"about to reset", "reset"}));
}

}  // namespace
