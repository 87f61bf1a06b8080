/*
 * Checks that each weight line becomes a table row whose caption is its first semicolon field and
 * whose sub-items are all its fields in order, and that reading a weight file twice appends its
 * rows both times, each read ending at byte 26.
 */
#include <gtest/gtest.h>

#include "support/ErrorOf.h"
#include "support/TestFiles.h"
#include "toolkit/Errors.h"
#include "toolkit/Table.h"
#include "weights/WeightCsv.h"

namespace {

TEST(WeightCsv, LinesBecomeRowsSplitAtSemicolonsOnly) {
  struct Case {
    std::string line;
    std::string row;  // caption|sub0|sub1|...
  } cases[] = {
      {"12;3,5;;x", "12|12|3,5||x"},
      {"7;125;", "7|7|125|"},
      {";", "||"},
      {"", "|"},
      {"a;b;c;d;e;f", "a|a|b|c|d|e|f"},
      {"\"1;2\";\"x\"", "\"1|\"1|2\"|\"x\""},    // no quoting
      {" 5 ;\t3 ", " 5 | 5 |\t3 "},              // nothing trimmed
      {"sorszam;suly", "sorszam|sorszam|suly"},  // a title line is a row
  };
  // Each case becomes one line ending in CR LF, so the table gets one row per case, in order.
  std::string text;
  for (const Case& c : cases) text += c.line + "\r\n";
  TTable table;
  AppendWeightText(TextOf(text), table);
  ASSERT_EQ(table.Count(), static_cast<std::int64_t>(std::size(cases)));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(RowText(table, static_cast<std::int64_t>(i)), cases[i].row) << cases[i].line;
  }
  // Row 0 has four sub-items (12, 3,5, an empty one and x), so index 4 is one past its end.
  EXPECT_EQ(ErrorOf<EListError>([&] { table.SubItem(0, 4); }), "List index (4) out of bounds");
  EXPECT_FALSE(table.HasCell(3, 2)) << "the empty line has its caption and one sub-item";
  EXPECT_TRUE(table.HasCell(3, 1));
}

TEST(WeightCsv, AppendsWithoutEmptyingAndStopsAtCtrlZ) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("w.csv"));
  // A bare CR ends each line; the byte 26 inside "3;30" leaves that row as 3;3 and drops the rest
  // of the file.
  WriteBytes(path,
             "1;10\r2;20\r3;3\x1a"
             "0\r4;40\r");
  TTable table;
  AppendWeightCsv(path, table);
  AppendWeightCsv(path, table);
  // Three rows from each of the two reads.
  ASSERT_EQ(table.Count(), 6);
  EXPECT_EQ(RowText(table, 2), "3|3|3");
  EXPECT_EQ(RowText(table, 5), "3|3|3");
  EXPECT_FALSE(table.IsUpdating());
}

}  // namespace
