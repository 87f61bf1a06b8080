/*
 * Tests of the transfer run: stripping leading zeros, normalising weights, matching weights to
 * records by sequence number, copying them by position, and the errors each path meets. Each test
 * builds small record and weight tables with the fixture, sets the recorded controls, and runs
 * them through RunAndReport. It then compares the error text, the log, the lamp and save events,
 * the records' weights and the save name. WeightColumn is global state that the run itself sets,
 * so the tests check it after the run.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "merge/TransferFixture.h"

namespace {

using Strings = std::vector<std::string>;

// Only '0' characters at the front go: a space or a letter stops the stripping, and a text of
// zeros alone becomes empty.
TEST(StripLeadingZeros, OnlyZerosAreStripped) {
  EXPECT_EQ(StripLeadingZeros("000042"), "42");
  EXPECT_EQ(StripLeadingZeros("000000"), "");
  EXPECT_EQ(StripLeadingZeros(""), "");
  EXPECT_EQ(StripLeadingZeros("0 42"), " 42");
  EXPECT_EQ(StripLeadingZeros("0a0"), "a0");
  EXPECT_EQ(StripLeadingZeros("100"), "100");
}

// The cases show the rule on the trimmed text's byte count. Four bytes get a leading "0" ("12,5"
// to "012,5"), three get ",0" ("1,5" to "1,5,0", comma or not), and two get both ("12" to
// "012,0"). Other lengths stay as they are. " 012,5 " trims to five bytes, so the weight cell
// keeps its spaces and the record gets the trimmed text.
TEST(Normalisation, ByByteLengthOfTheTrimmedText) {
  struct Case {
    const char* cell;
    const char* inWeights;  // the weight table's cell afterwards
    const char* inRecord;   // what the record receives
  } cases[] = {
      {"12,5", "012,5", "012,5"},
      {"125", "125,0", "125,0"},
      {"12", "012,0", "012,0"},
      {"1,5", "1,5,0", "1,5,0"},
      {" 12 ", "012,0", "012,0"},
      {"5", "5", "5"},
      {"", "", ""},
      {" 012,5 ", " 012,5 ", "012,5"},
      {"123456", "123456", "123456"},
      {"\xc3\xa1\xc3\xa1", "0\xc3\xa1\xc3\xa1", "0\xc3\xa1\xc3\xa1"},  // bytes, not characters
  };
  // Two record rows with test rows "1" mean the single weight row, number 2, lands on record row
  // 1.
  for (const Case& c : cases) {
    TTable records, weights;
    AddRecords(records, {"0000001", "0000002"});
    AddWeights(weights, {{"2", c.cell}});
    TRecordedControls state;
    state.testRows = "1";
    ASSERT_EQ(RunAndReport(records, weights, state), "") << c.cell;
    EXPECT_EQ(weights.SubItem(0, 1), c.inWeights) << '"' << c.cell << '"';
    EXPECT_EQ(records.SubItem(1, kSulySubItem), c.inRecord) << '"' << c.cell << '"';
    // With the default column choice the run leaves WeightColumn at 1.
    EXPECT_EQ(WeightColumn, 1);
  }
}

TEST(MatchedTransfer, MatchesByNumberAndLogsEveryWeightRow) {
  TTable records, weights;
  // Rows 0 and 1 are test rows and carry matching numbers all the same.
  AddRecords(records, {"0000042", "0000007", "0000042", "0000043", "0000042", "0000050"});
  AddWeights(weights, {{"42", "12,5"}, {" 042 ", "13"}, {"7", "9,9"}, {"50", "500"}});
  TRecordedControls state;
  // The search starts at row 2. "42" and " 042 " both reach row 2, the later one overwriting it
  // with "013,0". "7" exists only in test row 1 and is logged as not found. "50" reaches row 5.
  state.testRows = "2";
  // The old line is expected to be gone, so the run empties the log before writing to it.
  state.log = {"old line"};
  ASSERT_EQ(RunAndReport(records, weights, state), "");
  EXPECT_EQ(state.log, (Strings{"42->42", "42->42", "7->nincs min. adat", "50->50"}));
  // The later of two weight rows for 42 wins; only the first record row with 42 receives it.
  EXPECT_EQ(Weights(records), (Strings{"w0", "w1", "013,0", "w3", "w4", "500,0"}));
  EXPECT_EQ(state.saveName, "D1.txt") << "row 1's datum, though a test row";
  EXPECT_EQ(state.events, (Strings{"lamp1 yellow", "lamp1 green", "lamp2 yellow", "lamp2 green",
                                   "save enabled"}));

  // A second run gives the same tables and the same log.
  TRecordedControls again;
  // The weight cells now hold normalised texts such as "012,5", and normalising them again changes
  // nothing, so the records get the same values.
  again.testRows = "2";
  ASSERT_EQ(RunAndReport(records, weights, again), "");
  EXPECT_EQ(again.log, state.log);
  EXPECT_EQ(Weights(records), (Strings{"w0", "w1", "013,0", "w3", "w4", "500,0"}));
}

// "0000000" strips to "", which fails as an integer. The search for 5 stops at row 1 before
// reaching it. The search for 7 meets row 2 first and fails there, so weight row 8 is never
// searched and lamp 2 stays yellow.
TEST(MatchedTransfer, ZeroSequenceNumberStopsTheSearchThatReachesIt) {
  TTable records, weights;
  AddRecords(records, {"0000001", "0000005", "0000000", "0000007"});
  AddWeights(weights, {{"5", "1,5"}, {"7", "2,5"}, {"8", "3,5"}});
  TRecordedControls state;
  state.testRows = "1";
  EXPECT_EQ(RunAndReport(records, weights, state), "\"\" is an invalid integer");
  EXPECT_EQ(state.log, (Strings{"5->5"}));
  EXPECT_EQ(Weights(records), (Strings{"w0", "1,5,0", "w2", "w3"}));
  EXPECT_EQ(state.events.back(), "lamp2 yellow");
  EXPECT_FALSE(state.saveEnabled);
}

// A record's number is converted before the weight row's, and each search stops at its first
// match, so a bad cell behind every match is never read. With one record row the save name reads
// row 1 and fails after the log line is written.
TEST(MatchedTransfer, ErrorsWhereTheSearchMeetsThem) {
  struct Case {
    const char* name;
    Strings records;
    std::vector<std::pair<std::string, std::string>> weights;
    const char* testRows;
    const char* error;
    Strings log;
  } cases[] = {
      {"title line",
       {"0000001", "0000002"},
       {{"sorszam", "suly"}, {"2", "10"}},
       "0",
       "\"sorszam\" is an invalid integer",
       {}},
      {"record converted before weight",
       {"00000x1", "0000002"},
       {{"bad", "10"}},
       "0",
       "\"x1\" is an invalid integer",
       {}},
      {"bad record behind every match is never read",
       {"0000001", "0000002", "junk"},
       {{"1", "10"}, {"2", "20"}},
       "0",
       "",
       {"1->1", "2->2"}},
      {"negative test rows",
       {"0000001", "0000002"},
       {{"1", "10"}},
       "-1",
       "List index (-1) out of bounds",
       {}},
      {"test rows beyond the records",
       {"0000001", "0000002"},
       {{"1", "10"}},
       "2",
       "List index (2) out of bounds",
       {}},
      {"test-row count not a number",
       {"0000001", "0000002"},
       {{"1", "10"}},
       "x",
       "\"x\" is an invalid integer",
       {}},
      {"one record row: the save name fails after the log line",
       {"0000001"},
       {{"1", "10"}},
       "0",
       "List index (1) out of bounds",
       {"1->1"}},
  };
  for (const Case& c : cases) {
    TTable records, weights;
    AddRecords(records, c.records);
    AddWeights(weights, c.weights);
    TRecordedControls state;
    state.testRows = c.testRows;
    EXPECT_EQ(RunAndReport(records, weights, state), c.error) << c.name;
    EXPECT_EQ(state.log, c.log) << c.name;
    // Save is enabled exactly when the run raised no error.
    EXPECT_EQ(state.saveEnabled, std::string(c.error).empty()) << c.name;
  }
}

// With no weight rows the test-row count is never converted and the save name is never set, so
// lamp 1 turns green without going yellow first.
TEST(MatchedTransfer, EmptyWeightTableTurnsTheLampGreenAtOnce) {
  TTable records, weights;
  AddRecords(records, {"0000001"});
  TRecordedControls state;
  state.testRows = "not even read";
  ASSERT_EQ(RunAndReport(records, weights, state), "");
  EXPECT_TRUE(state.log.empty());
  EXPECT_EQ(state.saveName, "unchanged");
  EXPECT_EQ(state.events, (Strings{"lamp1 green", "lamp2 yellow", "lamp2 green", "save enabled"}));
}

// A column choice of -1 sets WeightColumn to 0, shows the message and empties the log, and leaves
// both tables as they were.
TEST(Transfer, NoColumnChosenOnlyEmptiesTheLog) {
  TTable records, weights;
  AddRecords(records, {"0000001", "0000002"});
  AddWeights(weights, {{"2", "12"}});
  TRecordedControls state;
  state.column = -1;
  state.log = {"previous"};
  WeightColumn = 3;
  ASSERT_EQ(RunAndReport(records, weights, state), "");
  EXPECT_EQ(WeightColumn, 0);
  EXPECT_TRUE(state.log.empty());
  EXPECT_EQ(state.events, (Strings{"message " + std::string(kNoWeightColumnMessage)}));
  EXPECT_EQ(weights.SubItem(0, 1), "12");
  EXPECT_EQ(Weights(records), (Strings{"w0", "w1"}));
}

// Choice c reads column c + 1 of "2;11;22;33". For example, choice 1 reads "22", which becomes
// "022,0".
TEST(Transfer, ColumnChoiceSetsWeightColumn) {
  for (int choice : {0, 1, 2}) {
    TTable records, weights;
    AddRecords(records, {"0000001", "0000002"});
    AppendWeightText(TextOf("2;11;22;33"), weights);
    TRecordedControls state;
    state.testRows = "1";
    state.column = choice;
    ASSERT_EQ(RunAndReport(records, weights, state), "");
    EXPECT_EQ(WeightColumn, choice + 1);
    EXPECT_EQ(records.SubItem(1, kSulySubItem), "0" + std::to_string(11 * (choice + 1)) + ",0");
  }
}

// With a test-row count the transfer could use, and with one it could not:
// the records stay as they were.
TEST(Normalisation, EmptyCsvLineStopsWithAListIndexError) {
  // The same error comes with a usable test-row count and with one beyond the records. The empty
  // second line has no column 1, so normalisation fails before the transfer reads the test rows.
  for (const char* testRows : {"10", "1"}) {
    TTable records, weights;
    AddRecords(records, {"0000001", "0000002"});
    AppendWeightText(TextOf("2;12\n\n"), weights);
    TRecordedControls state;
    state.testRows = testRows;
    EXPECT_EQ(RunAndReport(records, weights, state), "List index (1) out of bounds") << testRows;
    EXPECT_EQ(weights.SubItem(0, 1), "012,0") << "rows before it stay normalised";
    EXPECT_EQ(state.events, (Strings{"lamp1 yellow"})) << testRows;
    EXPECT_EQ(Weights(records), (Strings{"w0", "w1"})) << testRows;
  }
}

// In mode 1, weight row i goes to record row T + i for E rows. Here rows 10 to 12 get "1" (one
// byte, kept), "022,0" and "333,0", and the log is emptied.
TEST(PositionalTransfer, RowAfterRowFromTheTestRows) {
  TTable records, weights;
  AddRecords(records, Strings(14, "0000000"));
  AddWeights(weights, {{"x", "1"}, {"y", "22"}, {"z", "333"}, {"unused", "4444"}});
  TRecordedControls state;
  state.mode = 1;
  state.testRows = "10";
  state.edit1 = "3";
  state.log = {"old"};
  ASSERT_EQ(RunAndReport(records, weights, state), "");
  const Strings expected{"w0", "w1", "w2", "w3", "w4",    "w5",    "w6",
                         "w7", "w8", "w9", "1",  "022,0", "333,0", "w13"};
  EXPECT_EQ(Weights(records), expected);
  EXPECT_TRUE(state.log.empty());
  EXPECT_EQ(state.saveName, "D1.txt");
  EXPECT_EQ(state.events, (Strings{"lamp1 yellow", "lamp1 green", "lamp2 yellow", "lamp2 green",
                                   "save enabled"}));
}

// Every weight row's number is "t", which positional copying never converts. E = 5 with T = 1
// writes rows 1 to 3, then fails at record index 4. E = 3 with two weight rows writes two rows,
// then fails at weight index 2.
TEST(PositionalTransfer, Limits) {
  struct Case {
    const char* name;
    const char* testRows;
    const char* edit1;
    int weightRows;
    const char* error;
    int written;  // record rows from the test rows on that got a weight
  } cases[] = {
      {"E beyond the weight rows", "1", "3", 2, "List index (2) out of bounds", 2},
      {"E beyond the record rows", "1", "5", 9, "List index (4) out of bounds", 3},
      {"E zero writes nothing but names the file", "1", "0", 2, "", 0},
      {"E negative", "1", "-4", 2, "", 0},
      {"negative T", "-1", "1", 2, "List index (-1) out of bounds", 0},
      {"title line copied as a weight", "1", "1", 1, "", 1},
      {"E not a number", "1", "", 1, "\"\" is an invalid integer", 0},
  };
  for (const Case& c : cases) {
    TTable records, weights;
    AddRecords(records, Strings(4, "0000000"));
    for (int i = 0; i < c.weightRows; ++i) AddWeights(weights, {{"t", "v" + std::to_string(i)}});
    TRecordedControls state;
    state.mode = 1;
    state.testRows = c.testRows;
    state.edit1 = c.edit1;
    EXPECT_EQ(RunAndReport(records, weights, state), c.error) << c.name;
    const Strings after = Weights(records);
    int written = 0;
    // A row counts as written when its weight is no longer its loaded "w<r>".
    for (int r = 0; r < 4; ++r) written += after[r] != "w" + std::to_string(r);
    EXPECT_EQ(written, c.written) << c.name;
    EXPECT_EQ(state.saveEnabled, std::string(c.error).empty()) << c.name;
  }
}

}  // namespace
