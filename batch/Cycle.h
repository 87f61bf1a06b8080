#pragma once
// The batch's cycle: the window's steps in their order, with their rules and
// their messages, on the records as they stream past (merge/StreamedMerge.h).

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "merge/RowCountCheck.h"
#include "merge/Save.h"

// The window's edits, as plain texts.
struct TBatchState : TRowCountCheckControls {
  std::string testRows = kDefaultTestRowsText;  // LabeledEdit3
  std::string edit1, edit2;
  bool equal = false;
  int column = -1;       // RadioGroup2
  int mode = 0;          // RadioGroup1
  std::string saveName;  // LabeledEdit4
  bool quiet = false;    // the counts, the verdict and the save message left out

  std::string TestRowsText() override { return testRows; }
  void SetRecordsLessTestRows(const std::string& text) override { edit1 = text; }
  std::string RecordsLessTestRowsText() override { return edit1; }
  void SetWeightRows(const std::string& text) override { edit2 = text; }
  std::string WeightRowsText() override { return edit2; }
  void ShowVerdict(bool countsEqual) override;
  void ShowMessage(const std::string& text) const;
};

struct TCycleOptions {
  std::string karvon, csv;          // the files, as the bytes given
  std::string folder;               // holds Osszefuzott and log, ending in the delimiter
  bool reset = false;               // --reset
  bool requireEqualCounts = false;  // --require-equal-counts
  std::optional<std::string> name;  // --name
  TSaveOptions saving;
};

enum class TCycleEnd { kSaved, kCountsDiffer };

// The cycle run to its end. An error that stops it is raised as the
// window's, with `fileInQuestion` the file it is about where one is meant
// (else empty); nothing is saved then.
TCycleEnd RunCycle(const TCycleOptions& options, TBatchState& state, TSaveOutcome& saved,
                   std::string& fileInQuestion);
