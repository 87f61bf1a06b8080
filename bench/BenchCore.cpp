// The data core's steps at scale, without a window: where the time of a
// whole cycle goes, on the data of one shape (see bench/Generate.h).
//
//   oxbelt-bench-core [--shape NAME] [RECORDS] [DATA-FOLDER]   # default plain

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/Generate.h"
#include "merge/RowCountCheck.h"
#include "merge/Transfer.h"
#include "records/KarvonFormat.h"
#include "records/KarvonLoading.h"
#include "toolkit/FileWriter.h"
#include "toolkit/Table.h"
#include "weights/WeightCsv.h"

namespace {

// Stands in for the window's controls during the core steps. Every display call does nothing, and
// the column choice and transfer mode are answered with 0. Only the count of log lines and the row
// count the check reads are kept.
struct TQuietControls : TTransferControls {
  std::int64_t logLines = 0;
  std::string lessTestRows;  // the record rows less the 10 test rows, as the check writes it
  void ClearLog() override {}
  int WeightColumnChoice() override { return 0; }
  void ShowMessage(const std::string&) override {}
  void SetNormalisationLamp(TColor) override {}
  void SetTransferLamp(TColor) override {}
  int TransferMode() override { return 0; }
  std::string TestRowsText() override { return kDefaultTestRowsText; }
  std::string RecordsLessTestRowsText() override { return lessTestRows; }
  // Only the count is kept, summed over every transfer of both rounds; the lines passed in are not
  // stored.
  void AppendLogLines(TLogLines&& lines) override { logLines += lines.Count(); }
  void SetSaveName(const std::string&) override {}
  void EnableSave() override {}
};

// Joined lines dropped block by block: the join alone, without the file.
struct TDroppingSink : TLineSink {
  std::int64_t bytes = 0;
  void LineAdded() override {
    // 4 << 20 is 4 MiB: once the joined text reaches it, its size is added to `bytes` and the text
    // is emptied, so the join is done without the whole result held. The last block, under 4 MiB,
    // is never counted.
    if (text_.size() >= (std::size_t{4} << 20)) {
      bytes += static_cast<std::int64_t>(text_.size());
      text_.clear();
    }
  }
};

void Time(const char* name, const std::function<void()>& action) {
  QElapsedTimer timer;
  timer.start();
  action();
  // For example, 1234567890 ns prints as 1.235 against the step's name padded to 28 columns.
  std::printf("%-28s %8.3f s\n", name, timer.nsecsElapsed() / 1e9);
}

}  // namespace

int main(int argc, char** argv) {
  std::string shape = "plain";
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    // A "--shape" given last has no value and is taken as positional.
    if (word == "--shape" && i + 1 < argc) {
      shape = argv[++i];
    } else {
      positional.push_back(word);
    }
  }
  // A count `atoll` cannot read becomes 0, which the check below rejects together with every count
  // of at most 10.
  const std::int64_t records = positional.size() > 0 ? std::atoll(positional[0].c_str()) : 1000000;
  const QString folder = positional.size() > 1 ? QString::fromLocal8Bit(positional[1].c_str())
                                               : QStringLiteral("bench-data");
  if (positional.size() > 2 || records <= 10) {
    std::fprintf(stderr, "usage: oxbelt-bench-core [--shape NAME] [RECORDS] [DATA-FOLDER]\n");
    return 2;
  }
  TBenchInputs inputs;
  try {
    inputs = PrepareShape(shape, records, folder);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  std::printf("shape %s: %s\n", shape.c_str(), ShapeAbout(shape).c_str());
  const QString& data = inputs.folder;
  const QString& karvon = inputs.karvon;
  const QString& csv = inputs.csv;

  TTable recordTable, weightTable;
  TQuietControls controls;
  // The same steps run twice on cleared tables, so each step is timed on a first and a second run.
  for (int round = 0; round < 2; ++round) {
    std::printf("round %d\n", round + 1);
    recordTable.Clear();
    weightTable.Clear();
    Time("load Karvon", [&] { LoadKarvonFile(karvon, recordTable); });
    Time("load CSV", [&] { AppendWeightCsv(csv, weightTable); });
    // The record rows less the shape's test rows, e.g. 1000010 rows less 10 gives "1000000".
    controls.lessTestRows = std::to_string(recordTable.Count() - inputs.facts.testRows);
    // For example, the CSV's column 3 gives sub-item 2.
    WeightColumn = inputs.facts.column - 1;  // the CSV's column 2 is sub-item 1
    Time("normalise", [&] { NormaliseWeights(weightTable, controls); });
    Time("matched transfer", [&] { MatchedTransfer(recordTable, weightTable, controls); });
    Time("positional transfer", [&] { PositionalTransfer(recordTable, weightTable, controls); });
    // Joins the merged lines into a sink that drops them, so this figure leaves out the file
    // writing timed next.
    Time("join only", [&] {
      TDroppingSink joined;
      StoreMergedLines(recordTable, joined);
    });
    const QString out = data + QStringLiteral("/core-merged.tmp");
    Time("join and write merged file", [&] {
      TTextFileWriter merged(out);
      WriteMergedLines(recordTable, merged);
      merged.Commit();
    });
    // Removed outside the timing, so the next round writes a new file.
    QFile::remove(out);
  }
  std::printf("log lines %lld\n", static_cast<long long>(controls.logLines));
  return 0;
}
