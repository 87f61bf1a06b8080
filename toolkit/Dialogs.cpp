/*
 * Routes the file-open and message dialogs through one TDialogs object: the one given to
 * SetDialogs when there is one, else a Qt-backed TQtDialogs made on first use.
 * TOpenDialog::Execute and ShowMessage both ask Dialogs() each time, so swapping the object
 * changes every later call. The Qt dialogs use the active window as parent and the application's
 * title.
 */
#include "toolkit/Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include "toolkit/Application.h"

namespace {
TDialogs* current = nullptr;

QWidget* ActiveWindow() { return QApplication::activeWindow(); }
}  // namespace

TDialogs& Dialogs() {
  static TQtDialogs qtDialogs;
  // Passing nullptr to SetDialogs returns to the Qt dialogs.
  return current != nullptr ? *current : qtDialogs;
}

void SetDialogs(TDialogs* dialogs) { current = dialogs; }

bool TOpenDialog::Execute() { return Dialogs().ExecuteOpenDialog(*this); }

void ShowMessage(const QString& text) { Dialogs().ShowMessage(text); }

bool TQtDialogs::ExecuteOpenDialog(TOpenDialog& dialog) {
  QFileDialog fileDialog(ActiveWindow());
  fileDialog.setAcceptMode(QFileDialog::AcceptOpen);
  fileDialog.setFileMode(QFileDialog::AnyFile);
  // A previous FileName opens the dialog in its folder with its name preselected.
  if (!dialog.FileName.isEmpty()) {
    const QFileInfo last(dialog.FileName);
    fileDialog.setDirectory(last.absolutePath());
    fileDialog.selectFile(last.fileName());
  }
  // Cancelling, or accepting with nothing chosen, leaves FileName as it was.
  if (fileDialog.exec() != QDialog::Accepted || fileDialog.selectedFiles().isEmpty()) return false;
  dialog.FileName = QFileInfo(fileDialog.selectedFiles().first()).absoluteFilePath();
  return true;
}

void TQtDialogs::ShowMessage(const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, ApplicationTitle(), text, QMessageBox::Ok, ActiveWindow());
  box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  box.exec();
}

bool TQtDialogs::ShowErrorDialog(const QString& text) {
  QMessageBox box(QMessageBox::Critical, ApplicationTitle(), text,
                  QMessageBox::Ok | QMessageBox::Abort, ActiveWindow());
  box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  box.setDefaultButton(QMessageBox::Ok);
  // Every result other than Abort returns true.
  return box.exec() != QMessageBox::Abort;
}
