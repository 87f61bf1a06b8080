#include "widgets/Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include "platform/QtSettingsKept.h"
#include "toolkit/FileNames.h"
#include "widgets/Application.h"
#include "widgets/WaitCursor.h"

namespace {
TDialogs* current = nullptr;

QWidget* ActiveWindow() { return QApplication::activeWindow(); }
}  // namespace

TDialogs& Dialogs() {
  static TQtDialogs qtDialogs;
  return current != nullptr ? *current : qtDialogs;
}

void SetDialogs(TDialogs* dialogs) { current = dialogs; }

bool TOpenDialog::Execute() {
  if (FileName.isEmpty() && Partner != nullptr && !Partner->FileName.isEmpty()) {
    InitialDir = QFileInfo(Partner->FileName).absolutePath();
  }
  if (answer_) {
    givenBytes_ = AbsoluteFileName(*answer_);
    answer_.reset();
    FileName = FileNameText(givenBytes_);
    givenShown_ = FileName;
    given_ = true;
    return true;
  }
  return Dialogs().ExecuteOpenDialog(*this);
}

void TOpenDialog::AnswerNextWith(const std::string& name) { answer_ = name; }

std::string TOpenDialog::FileNameBytes() const {
  if (given_ && FileName == givenShown_) return givenBytes_;
  return ::FileNameBytes(FileName);
}

void ShowMessage(const QString& text) {
  const TArrowCursor waiting;  // for the operator, not for the step
  Dialogs().ShowMessage(text);
}

bool TQtDialogs::ExecuteOpenDialog(TOpenDialog& dialog) {
  // Made first, gone last: what the dialog writes of Qt's settings as it
  // closes is taken back.
  const platform::TQtSettingsKept keptSettings;
  QFileDialog fileDialog(ActiveWindow());
  fileDialog.setAcceptMode(QFileDialog::AcceptOpen);
  fileDialog.setFileMode(QFileDialog::AnyFile);
  if (!dialog.FileName.isEmpty()) {
    const QFileInfo last(dialog.FileName);
    fileDialog.setDirectory(last.absolutePath());
    fileDialog.selectFile(last.fileName());
  } else if (!dialog.InitialDir.isEmpty()) {
    fileDialog.setDirectory(dialog.InitialDir);
  }
  if (fileDialog.exec() != QDialog::Accepted || fileDialog.selectedFiles().isEmpty()) return false;
  // As the system writes paths: with "\" on Windows, as the save's message does.
  dialog.FileName =
      QDir::toNativeSeparators(QFileInfo(fileDialog.selectedFiles().first()).absoluteFilePath());
  return true;
}

namespace {
// A message may hold a file's content or an edit's text: it is shown as plain
// text, whatever it looks like, with its line breaks. A text longer than this
// (the quoted field of a file without line ends, say) would keep the box
// laying it out for seconds: its middle is left out, marked by " … ", and the
// error's own words at its end stay.
constexpr qsizetype kMostShown = 4000;

QString ShownText(const QString& text) {
  QString shown = text;
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  if (shown.size() <= kMostShown) return shown;
  qsizetype head = kMostShown / 2, tail = kMostShown / 2;
  if (shown[head - 1].isHighSurrogate()) --head;  // a character is not cut in two
  if (shown[shown.size() - tail].isLowSurrogate()) --tail;
  return shown.left(head) + QStringLiteral(" \u2026 ") + shown.right(tail);
}

void ShowAsPlainText(QMessageBox& box, const QString& text) {
  box.setTextFormat(Qt::PlainText);
  box.setText(ShownText(text));
  box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}
}  // namespace

void TQtDialogs::ShowMessage(const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, ApplicationTitle(), QString(), QMessageBox::Ok,
                  ActiveWindow());
  ShowAsPlainText(box, text);
  box.exec();
}

bool TQtDialogs::ShowErrorDialog(const QString& text) {
  QMessageBox box(QMessageBox::Critical, ApplicationTitle(), QString(),
                  QMessageBox::Ok | QMessageBox::Abort, ActiveWindow());
  ShowAsPlainText(box, text);
  // The text names the buttons "OK" and "Abort", in every language.
  box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
  box.button(QMessageBox::Abort)->setText(QStringLiteral("Abort"));
  box.setDefaultButton(QMessageBox::Ok);
  // Escape, and closing the dialog, mean OK: only Abort ends the program.
  box.setEscapeButton(QMessageBox::Ok);
  box.exec();
  return box.clickedButton() != box.button(QMessageBox::Abort);
}
