#pragma once
// Scripted dialogs: file choices and cancels are queued; messages and error
// texts are recorded. Installed for the lifetime of the object.

#include <QString>
#include <QStringList>
#include <deque>
#include <optional>

#include "widgets/Dialogs.h"

class TFakeDialogs : public TDialogs {
 public:
  TFakeDialogs() { SetDialogs(this); }
  ~TFakeDialogs() override { SetDialogs(nullptr); }

  void ChooseFile(const QString& path) { choices.push_back(path); }
  void CancelNext() { choices.push_back(std::nullopt); }

  bool ExecuteOpenDialog(TOpenDialog& dialog) override;
  void ShowMessage(const QString& text) override { messages << text; }
  bool ShowErrorDialog(const QString& text) override {
    errors << text;
    return !abortOnError;
  }

  std::deque<std::optional<QString>> choices;
  QStringList lastFileNames;  // FileName of the dialog when it was opened
  QStringList messages;
  QStringList errors;
  bool abortOnError = false;  // the operator presses Abort
};
