// The data core's steps at scale, without a window: where the time of a
// whole cycle goes.
//
//   oxbelt-bench-core [RECORDS] [DATA-FOLDER]

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>
#include <functional>
#include <string>

#include "bench/Generate.h"
#include "merge/RowCountCheck.h"
#include "merge/Transfer.h"
#include "records/KarvonFormat.h"
#include "records/KarvonLoading.h"
#include "toolkit/FileWriter.h"
#include "toolkit/Table.h"
#include "weights/WeightCsv.h"

namespace {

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
  void AppendLogLines(TLogLines&& lines) override { logLines += lines.Count(); }
  void SetSaveName(const std::string&) override {}
  void EnableSave() override {}
};

// Joined lines dropped block by block: the join alone, without the file.
struct TDroppingSink : TLineSink {
  std::int64_t bytes = 0;
  void LineAdded() override {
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
  std::printf("%-28s %8.3f s\n", name, timer.nsecsElapsed() / 1e9);
}

}  // namespace

int main(int argc, char** argv) {
  const TBenchInputs inputs = PrepareInputs(argc, argv);
  const QString& data = inputs.folder;
  const QString& karvon = inputs.karvon;
  const QString& csv = inputs.csv;

  TTable recordTable, weightTable;
  TQuietControls controls;
  for (int round = 0; round < 2; ++round) {
    std::printf("round %d\n", round + 1);
    recordTable.Clear();
    weightTable.Clear();
    Time("load Karvon", [&] { LoadKarvonFile(karvon, recordTable); });
    Time("load CSV", [&] { AppendWeightCsv(csv, weightTable); });
    controls.lessTestRows = std::to_string(recordTable.Count() - 10);
    WeightColumn = 1;
    Time("normalise", [&] { NormaliseWeights(weightTable, controls); });
    Time("matched transfer", [&] { MatchedTransfer(recordTable, weightTable, controls); });
    Time("positional transfer", [&] { PositionalTransfer(recordTable, weightTable, controls); });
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
    QFile::remove(out);
  }
  std::printf("log lines %lld\n", static_cast<long long>(controls.logLines));
  return 0;
}
