#pragma once
// The window's controls as recorded state, for the check, the transfer and
// the save run on plain tables: what they read is set by the test, and what
// they write is kept to be looked at.

#include <string>
#include <vector>

#include "merge/RowCountCheck.h"
#include "merge/Save.h"
#include "merge/Transfer.h"
#include "toolkit/Colors.h"
#include "toolkit/FileWriter.h"

struct TRecordedControls : TRowCountCheckControls, TTransferControls, TSaveControls {
  std::string testRows = "10";           // LabeledEdit3
  std::string edit1 = "0", edit2 = "0";  // Edit1, Edit2
  std::string verdict = "none";          // Label1: "equal" or "different" once shown
  int column = 0;                        // RadioGroup2 item index
  int mode = 0;                          // RadioGroup1 item index
  std::string saveName = "unchanged";    // LabeledEdit4
  std::vector<std::string> log;          // Memo1's lines
  std::vector<std::string> events;       // lamp changes, messages, save enabled
  std::vector<std::string> messages;     // message boxes, in order
  bool saveEnabled = false;              // Button4
  bool reset = false;                    // the window reset after a save

  // Row-count check
  std::string TestRowsText() override { return testRows; }
  void SetRecordsLessTestRows(const std::string& t) override { edit1 = t; }
  std::string RecordsLessTestRowsText() override { return edit1; }
  void SetWeightRows(const std::string& t) override { edit2 = t; }
  std::string WeightRowsText() override { return edit2; }
  void ShowVerdict(bool equal) override { verdict = equal ? "equal" : "different"; }

  // Transfer
  void ClearLog() override { log.clear(); }
  int WeightColumnChoice() override { return column; }
  void ShowMessage(const std::string& text) override {
    messages.push_back(text);
    events.push_back("message " + text);
  }
  void SetNormalisationLamp(TColor c) override { Lamp("lamp1", c); }
  void SetTransferLamp(TColor c) override { Lamp("lamp2", c); }
  int TransferMode() override { return mode; }
  void AppendLogLines(TLogLines&& lines) override {
    std::string_view rest = lines.Text();
    for (std::size_t end; (end = rest.find('\n')) != std::string_view::npos;) {
      log.emplace_back(rest.substr(0, end));
      rest.remove_prefix(end + 1);
    }
    // Every line is whole: a part of one left behind by an error would show.
    if (!rest.empty()) log.push_back("unended: " + std::string(rest));
  }
  void SetSaveName(const std::string& name) override { saveName = name; }
  void EnableSave() override {
    saveEnabled = true;
    events.push_back("save enabled");
  }

  // Save
  std::string SaveName() override { return saveName; }
  void StoreLogLines(TLineSink& lines) override {
    for (const std::string& line : log) lines.Add(line);
  }
  void ResetWindow() override { reset = true; }

 private:
  void Lamp(const char* lamp, TColor c) {
    const std::string name = c == clYellow ? "yellow" : c == clGreen ? "green" : "other";
    const std::string event = std::string(lamp) + " " + name;
    // Repeats of the same colour are recorded once.
    if (events.empty() || events.back() != event) events.push_back(event);
  }
};
