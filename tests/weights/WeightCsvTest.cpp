#include <gtest/gtest.h>

#include "support/TestFiles.h"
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
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("w.csv"));
  std::string file;
  for (const Case& c : cases) file += c.line + "\r\n";
  WriteBytes(path, file);
  TTable table;
  AppendWeightCsv(path, table);
  ASSERT_EQ(table.Count(), static_cast<std::int64_t>(std::size(cases)));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(RowText(table, static_cast<std::int64_t>(i)), cases[i].row) << cases[i].line;
  }
}

TEST(WeightCsv, AppendsWithoutEmptyingAndStopsAtCtrlZ) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("w.csv"));
  WriteBytes(path,
             "1;10\r2;20\r3;3\x1a"
             "0\r4;40\r");
  TTable table;
  AppendWeightCsv(path, table);
  AppendWeightCsv(path, table);
  ASSERT_EQ(table.Count(), 6);
  EXPECT_EQ(RowText(table, 2), "3|3|3");
  EXPECT_EQ(RowText(table, 5), "3|3|3");
  EXPECT_FALSE(table.IsUpdating());
}

}  // namespace
