#pragma once
// The modal windows of the system: the open-file dialog, the message box and
// the default error dialog. They all go through one seam, which tests replace
// with a scripted fake so that no test waits on a modal window.

#include <QString>
#include <optional>
#include <string>

class QWidget;

// An open-file dialog: one lasting object that keeps the file of its last
// choice and opens there the next time. It accepts a name that does not exist.
// Until it has a file of its own it opens in the folder of the file last
// chosen in its partner, the other dialog of the pair (operators keep both
// files of a pair in one folder). All of it is kept in memory only.
class TOpenDialog {
 public:
  // True when a file was chosen; FileName then holds its full path.
  bool Execute();
  QString FileName;
  // Where the dialog opens when FileName is empty; Execute() sets it from
  // the partner. Empty: Qt's default, the working folder.
  QString InitialDir;
  const TOpenDialog* Partner = nullptr;

  // The next Execute() answers with `name` as if the operator had chosen it,
  // without showing anything: a file dropped on the window or named on its
  // command line takes the dialog's own path. The name is the system's bytes
  // (a relative one is taken from the working folder).
  void AnswerNextWith(const std::string& name);
  // FileName as the system spells it: the bytes of a name given to
  // AnswerNextWith while FileName still shows it (a byte that is not UTF-8
  // is kept), otherwise FileName's own.
  std::string FileNameBytes() const;

 private:
  std::optional<std::string> answer_;
  std::string givenBytes_;
  QString givenShown_;
  bool given_ = false;
};

class TDialogs {
 public:
  virtual ~TDialogs() = default;
  virtual bool ExecuteOpenDialog(TOpenDialog& dialog) = 0;
  // One OK button; titled with the application title. Texts show as plain
  // text with their line breaks, however they look.
  virtual void ShowMessage(const QString& text) = 0;
  // OK and Abort; true for OK, which Escape and closing the dialog choose too.
  virtual bool ShowErrorDialog(const QString& text) = 0;
};

// The dialogs in use: Qt's, unless a test has put its own in place.
TDialogs& Dialogs();
void SetDialogs(TDialogs* dialogs);  // nullptr: back to Qt's

void ShowMessage(const QString& text);

// The dialogs built on Qt.
class TQtDialogs : public TDialogs {
 public:
  bool ExecuteOpenDialog(TOpenDialog& dialog) override;
  void ShowMessage(const QString& text) override;
  bool ShowErrorDialog(const QString& text) override;
};
