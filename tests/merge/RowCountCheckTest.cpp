/*
 * Fills record and weight tables with given row counts, sets the test-row text, runs the row-count
 * check, and compares the two edit fields and verdict it leaves, or the conversion error it
 * raises.
 */
#include <gtest/gtest.h>

#include "merge/RowCountCheck.h"
#include "support/ErrorOf.h"
#include "support/RecordedControls.h"
#include "support/TestFiles.h"
#include "toolkit/Errors.h"
#include "toolkit/Table.h"
#include "weights/WeightCsv.h"

namespace {

// Every row is "r;x", so tables differ only in row count.
void Fill(TTable& table, int rows) {
  std::string lines;
  for (int i = 0; i < rows; ++i) lines += "r;x\n";
  AppendWeightText(TextOf(lines), table);
}

TEST(RowCountCheck, Outcomes) {
  struct Case {
    int records;
    const char* testRows;
    int weights;
    const char* edit1;
    const char* edit2;
    const char* verdict;
  } cases[] = {
      {110, "10", 100, "100", "100", "equal"},
      {110, "10", 99, "100", "99", "different"},
      {5, "10", 0, "-5", "0", "different"},
      {5, "10", 7, "-5", "7", "different"},
      {0, "0", 0, "0", "0", "equal"},
      {10, "10", 0, "0", "0", "equal"},
      {10, "-3", 13, "13", "13", "equal"},
      {10, " 10", 0, "0", "0", "equal"},
      {3, "-2147483648", 0, "2147483651", "0", "none"},  // beyond 32 bits: fails on Edit1
  };
  // Edit1 is expected as record rows minus test rows. For example, 110 and "10" give "100", which
  // equals 100 weight rows, so the verdict is "equal"; 3 and "-2147483648" give 2147483651, past
  // 32 bits.
  for (const Case& c : cases) {
    TTable records, weights;
    Fill(records, c.records);
    Fill(weights, c.weights);
    TRecordedControls state;
    state.edit1 = "old1";
    state.edit2 = "old2";
    state.testRows = c.testRows;
    try {
      RunRowCountCheck(records, weights, state);
    } catch (const EConvertError& error) {
      EXPECT_EQ(std::string(error.what()),
                std::string("\"") + c.edit1 + "\" is an invalid integer");
    }
    EXPECT_EQ(state.edit1, c.edit1) << c.records << "/" << c.testRows;
    EXPECT_EQ(state.edit2, c.edit2);
    EXPECT_EQ(state.verdict, c.verdict);
  }
}

TEST(RowCountCheck, BadTestRowCountChangesNothing) {
  // These are rejected: a trailing space, empty text, letters and 2^31. A leading space passes in
  // the cases above.
  for (const char* text : {"10 ", "", "abc", "2147483648"}) {
    TTable records, weights;
    TRecordedControls state;
    state.edit1 = "old1";
    state.edit2 = "old2";
    state.testRows = text;
    EXPECT_EQ(ErrorOf<EConvertError>([&] { RunRowCountCheck(records, weights, state); }),
              std::string("\"") + text + "\" is an invalid integer");
    // A rejected text leaves the old edits and no verdict.
    EXPECT_EQ(state.edit1, "old1");
    EXPECT_EQ(state.edit2, "old2");
    EXPECT_EQ(state.verdict, "none");
  }
}

}  // namespace
