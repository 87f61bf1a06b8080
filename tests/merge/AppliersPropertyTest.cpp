// The transfer's two appliers held to each other and to the plain search:
// the window's run on its tables, and the batch's merge of the records as
// they stream past, on random pairs and on the odd cases (duplicates,
// numbers that do not convert anywhere, test rows beyond the records, empty
// and missing weights, short and ragged lines). Both must give the same
// merged bytes, the same log and save name, or the same error.

#include <gtest/gtest.h>

#include <random>

#include "bench/Generate.h"
#include "merge/PlainSearch.h"
#include "merge/RowCountCheck.h"
#include "merge/StreamedMerge.h"
#include "merge/WeightReset.h"
#include "support/TestFiles.h"
#include "toolkit/FileWriter.h"

namespace {

struct TPair {
  std::string karvon, csv;
  std::string testRows;
  int column = 0;  // RadioGroup2
  bool positional = false;
  bool reset = false;
};

struct TResult {
  std::string error;
  std::string merged;
  std::vector<std::string> log;
  std::string saveName;
};

// A Karvon line with its number, date and weight in their columns; cut
// short, or with bytes after the last field, now and then.
std::string KarvonLine(std::mt19937& rng, int i, const std::string& number) {
  std::string line(136, ' ');
  line[0] = '1';
  const auto place = [&](std::size_t start, const std::string& text) {
    line.replace(start - 1, text.size(), text);
  };
  place(19, "D" + std::to_string(i));
  place(54, number);
  place(129, std::uniform_int_distribution<int>(0, 3)(rng) == 0 ? "" : "w" + std::to_string(i));
  switch (std::uniform_int_distribution<int>(0, 9)(rng)) {
    case 0:
      line.resize(std::uniform_int_distribution<std::size_t>(20, 135)(rng));
      break;
    case 1:
      line += "xyz";
      break;
    default:
      break;
  }
  return line;
}

std::string RecordNumber(std::mt19937& rng) {
  static const char* odd[] = {"0000000", "", "abc", "00000x", "-000003", "+04", "  5", "9999999"};
  if (std::uniform_int_distribution<int>(0, 12)(rng) == 0)
    return odd[std::uniform_int_distribution<int>(0, 7)(rng)];
  const int value = std::uniform_int_distribution<int>(1, 7)(rng);
  return "000000" + std::to_string(value);
}

std::string WeightNumber(std::mt19937& rng) {
  static const char* odd[] = {"abc", " 03 ", "-3", "+4", "", "2147483648", "0"};
  if (std::uniform_int_distribution<int>(0, 15)(rng) == 0)
    return odd[std::uniform_int_distribution<int>(0, 6)(rng)];
  return std::to_string(std::uniform_int_distribution<int>(1, 8)(rng));
}

std::string Weight(std::mt19937& rng) {
  static const char* forms[] = {"", "7", "12", "125", "12,5", "012,5", " 12 ", "1234,5", "12,500"};
  return forms[std::uniform_int_distribution<int>(0, 8)(rng)];
}

TPair RandomPair(std::mt19937& rng) {
  TPair pair;
  const int records = std::uniform_int_distribution<int>(0, 9)(rng);
  const char* ends[] = {"\r\n", "\n", "\r"};
  for (int i = 0; i < records; ++i) {
    pair.karvon += KarvonLine(rng, i, RecordNumber(rng));
    // The last line needs no line end.
    if (i + 1 < records || std::uniform_int_distribution<int>(0, 1)(rng) == 0)
      pair.karvon += ends[std::uniform_int_distribution<int>(0, 2)(rng)];
  }
  const int weights = std::uniform_int_distribution<int>(0, 8)(rng);
  for (int j = 0; j < weights; ++j) {
    pair.csv += WeightNumber(rng);
    // Now and then a row without the weight column, or with more columns.
    const int columns = std::uniform_int_distribution<int>(0, 40)(rng) == 0
                            ? 0
                            : std::uniform_int_distribution<int>(3, 4)(rng);
    for (int c = 1; c < columns; ++c) pair.csv += ";" + Weight(rng);
    pair.csv += "\n";
  }
  const int t = std::uniform_int_distribution<int>(-2, 11)(rng);
  pair.testRows = std::uniform_int_distribution<int>(0, 40)(rng) == 0 ? "x" : std::to_string(t);
  pair.column = std::uniform_int_distribution<int>(0, 2)(rng);
  pair.positional = std::uniform_int_distribution<int>(0, 2)(rng) == 0;
  pair.reset = std::uniform_int_distribution<int>(0, 3)(rng) == 0;
  return pair;
}

// The window's steps on its tables: check, reset, transfer; then the lines
// its save would write.
TResult Window(const TPair& pair) {
  TResult result;
  TTable records, weights;
  LoadKarvonText(TextOf(pair.karvon), records);
  AppendWeightText(TextOf(pair.csv), weights);
  TRecordedControls state;
  state.testRows = pair.testRows;
  state.column = pair.column;
  state.mode = pair.positional ? 1 : 0;
  try {
    RunRowCountCheck(records, weights, state);
    if (pair.reset) ResetWeights(records);
    RunTransfer(records, weights, state);
  } catch (const EToolkitError& error) {
    result.error = error.what();
    return result;
  }
  TStringList lines;
  StoreMergedLines(records, lines);
  result.merged = lines.Text();
  result.log = state.log;
  result.saveName = state.saveName;
  return result;
}

// The batch's steps on the records as they pass, in the same order.
TResult Stream(const TPair& pair) {
  TResult result;
  TTable weights;
  AppendWeightText(TextOf(pair.csv), weights);
  std::vector<std::string> lines;
  for (TTextFileReader reader = TextOf(pair.karvon); !reader.Eof();)
    lines.emplace_back(reader.ReadLine());
  TRecordedControls state;
  state.testRows = pair.testRows;
  result.saveName = "unchanged";
  try {
    RunRowCountCheck(static_cast<std::int64_t>(lines.size()), weights.Count(), state);
    WeightColumn = pair.column + 1;
    CheckWeightColumn(weights);
    TStreamedMergeSettings settings;
    settings.positional = pair.positional;
    settings.reset = pair.reset;
    settings.testRows = StrToInt(pair.testRows);
    TStreamedMerge merge(weights, settings);
    TStringList merged;
    for (const std::string& line : lines) merge.Add(line, merged);
    merge.Finish(result.saveName);
    result.merged = merged.Text();
    TStringList log;
    merge.WriteLog(log);
    for (TTextFileReader reader = TextOf(log.Text()); !reader.Eof();)
      result.log.emplace_back(reader.ReadLine());
  } catch (const EToolkitError& error) {
    return {error.what(), {}, {}, {}};
  }
  return result;
}

void ExpectSame(const TPair& pair, const std::string& where) {
  const TResult window = Window(pair);
  const TResult stream = Stream(pair);
  ASSERT_EQ(stream.error, window.error) << where;
  ASSERT_EQ(stream.merged, window.merged) << where;
  ASSERT_EQ(stream.log, window.log) << where;
  ASSERT_EQ(stream.saveName, window.saveName) << where;
}

TEST(TransferAppliers, TheWindowAndTheStreamAgree) {
  std::mt19937 rng(20261217);
  int errors = 0, clean = 0, matchedClean = 0;
  for (int round = 0; round < 6000; ++round) {
    const TPair pair = RandomPair(rng);
    ExpectSame(pair, "round " + std::to_string(round));
    if (HasFatalFailure()) return;
    const bool failed = !Window(pair).error.empty();
    (failed ? errors : clean)++;
    if (!failed && !pair.positional) ++matchedClean;
  }
  // Both kinds of outcome must have been met for the comparison to mean anything.
  EXPECT_GT(clean, 1000);
  EXPECT_GT(errors, 1000);
  EXPECT_GT(matchedClean, 500);
}

// A record number that does not convert, at every place among the records,
// against weights that find their records before it, at it and after it.
TEST(TransferAppliers, ANumberThatFailsAtEveryPlace) {
  std::mt19937 rng(7);
  for (int at = 0; at < 8; ++at) {
    for (const char* csv : {"1;12\n2;13\n", "7;1\n", "3;9\n8;1\n", ""}) {
      TPair pair;
      for (int i = 0; i < 8; ++i) {
        pair.karvon +=
            KarvonLine(rng, i, i == at ? "0000000" : "000000" + std::to_string(i)) + "\r\n";
      }
      pair.csv = csv;
      pair.testRows = "1";
      ExpectSame(pair, "failing record " + std::to_string(at) + ", csv " + std::string(csv));
    }
  }
}

// The benchmark's shapes, made small: their line lengths and ends, spaced
// and signed numbers, duplicates, rows without a record, numbers sparse
// enough for the look-up's map, extra weight rows. Each runs without an
// error in the matched transfer; all four runs (matched or positional, with
// or without the reset) give the same bytes through both appliers, and so
// do test-row counts the shapes make fail.
TEST(TransferAppliers, TheBenchmarkShapesAgree) {
  TScratchFolder folder;
  for (const std::string& shape : ShapeNames()) {
    const TBenchInputs inputs = PrepareShape(shape, 3000, folder.path());
    TPair pair;
    pair.karvon = ReadBytes(inputs.karvon);
    pair.csv = ReadBytes(inputs.csv);
    pair.column = inputs.facts.column - 2;  // "2. oszlop" is item 0
    pair.testRows = std::to_string(inputs.facts.testRows);
    ASSERT_EQ(Window(pair).error, "") << shape;
    for (const bool positional : {false, true}) {
      for (const bool reset : {false, true}) {
        pair.positional = positional;
        pair.reset = reset;
        ExpectSame(pair,
                   shape + (positional ? " positional" : " matched") + (reset ? " reset" : ""));
      }
    }
    pair.positional = pair.reset = false;
    for (const char* testRows : {"0", "2999", "3000", "999999999"}) {
      pair.testRows = testRows;
      ExpectSame(pair, shape + " test rows " + testRows);
    }
  }
}

// The batch's join on a few cores, each record taken a few records after
// it is added, writes the bytes of the merge that takes each record as it
// comes: within a batch, across batches and at the end of the last.
TEST(TransferAppliers, TheJoinInParallelWritesTheStreamsBytes) {
  TScratchFolder folder;
  for (const char* shape : {"retest", "sparse"}) {
    const TBenchInputs inputs = PrepareShape(shape, 20000, folder.path());  // a few batches
    TPair pair;
    pair.karvon = ReadBytes(inputs.karvon);
    pair.csv = ReadBytes(inputs.csv);
    pair.column = inputs.facts.column - 2;
    pair.testRows = std::to_string(inputs.facts.testRows);
    const TResult stream = Stream(pair);
    ASSERT_EQ(stream.error, "") << shape;

    TTable weights;
    AppendWeightText(TextOf(pair.csv), weights);
    WeightColumn = pair.column + 1;
    TStreamedMergeSettings settings;
    settings.testRows = inputs.facts.testRows;
    TStreamedMerge merge(weights, settings);
    const std::string path = folder.path().toStdString() + "/" + shape + "-merged.txt";
    {
      TTextFileWriter file(path);
      TMergeInParallel lines(merge, file);
      for (TTextFileReader reader = TextOf(pair.karvon); !reader.Eof();)
        lines.Add(reader.ReadLine());
      lines.TakeAll();
      std::string saveName;
      merge.Finish(saveName);
      lines.Finish();
      file.Commit();
    }
    EXPECT_EQ(ReadBytes(path), stream.merged) << shape;
  }
}

// The matched outcome of both appliers is the plain search's, weight by
// weight, once the weights are normalised.
TEST(TransferAppliers, TheStreamIsThePlainSearch) {
  std::mt19937 rng(31);
  int compared = 0;
  for (int round = 0; round < 3000; ++round) {
    TPair pair = RandomPair(rng);
    pair.positional = false;
    pair.reset = false;
    TTable records, weights;
    LoadKarvonText(TextOf(pair.karvon), records);
    AppendWeightText(TextOf(pair.csv), weights);
    TRecordedControls quiet;
    quiet.column = pair.column;
    WeightColumn = pair.column + 1;
    try {
      NormaliseWeights(weights, quiet);
    } catch (const EToolkitError&) {
      continue;  // the run stops there, before any transfer
    }
    std::int32_t t = 0;
    if (!TryStrToInt(pair.testRows, t)) continue;  // the check stops it
    if (weights.Count() == 0) continue;            // no search at all
    const TOutcome plain = PlainSearch(records, weights, pair.testRows);
    TStringList plainLines;
    StoreMergedLines(records, plainLines);
    const TResult stream = Stream(pair);
    const std::string where = "round " + std::to_string(round);
    ASSERT_EQ(stream.error, plain.error) << where;
    if (!plain.error.empty()) continue;
    ASSERT_EQ(stream.log, plain.log) << where;
    ASSERT_EQ(stream.merged, plainLines.Text()) << where;
    ++compared;
  }
  EXPECT_GT(compared, 300);
}

}  // namespace
