/*
 * Records each open dialog's starting fields and the current pointer shape, then answers from the
 * front of the scripted queue: a path fills FileName and returns true, and a cancel returns false.
 */
#include "support/FakeDialogs.h"

#include <QCursor>
#include <QGuiApplication>
#include <stdexcept>

int TFakeDialogs::Pointer() {
  const QCursor* cursor = QGuiApplication::overrideCursor();
  return cursor != nullptr ? static_cast<int>(cursor->shape()) : -1;
}

bool TFakeDialogs::ExecuteOpenDialog(TOpenDialog& dialog) {
  // An unscripted dialog throws instead of leaving the test waiting.
  if (choices.empty()) throw std::logic_error("no file choice scripted");
  pointers.push_back(Pointer());
  lastFileNames << dialog.FileName;
  lastInitialDirs << dialog.InitialDir;
  const std::optional<QString> choice = choices.front();
  choices.pop_front();
  if (!choice) return false;
  dialog.FileName = *choice;
  return true;
}
