#pragma once
// Scripted dialogs: file choices and cancels are queued; messages and error
// texts are recorded. Installed for the lifetime of the object.

#include <QString>
#include <QStringList>
#include <deque>
#include <optional>
#include <vector>

#include "widgets/Dialogs.h"

class TFakeDialogs : public TDialogs {
 public:
  TFakeDialogs() { SetDialogs(this); }
  ~TFakeDialogs() override { SetDialogs(nullptr); }

  void ChooseFile(const QString& path) { choices.push_back(path); }
  void CancelNext() { choices.push_back(std::nullopt); }

  bool ExecuteOpenDialog(TOpenDialog& dialog) override;
  void ShowMessage(const QString& text) override {
    messages << text;
    pointers.push_back(Pointer());
  }
  bool ShowErrorDialog(const QString& text) override {
    errors << text;
    pointers.push_back(Pointer());
    return !abortOnError;
  }
  // The pointer the whole program shows now: the override cursor's shape,
  // -1 without one.
  static int Pointer();

  std::deque<std::optional<QString>> choices;
  QStringList lastFileNames;    // FileName of the dialog when it was opened
  QStringList lastInitialDirs;  // and its InitialDir
  QStringList messages;
  QStringList errors;
  std::vector<int> pointers;  // Pointer() as each dialog was shown
  bool abortOnError = false;  // the operator presses Abort
};
