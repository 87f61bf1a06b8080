#include "support/FakeDialogs.h"

#include <stdexcept>

bool TFakeDialogs::ExecuteOpenDialog(TOpenDialog& dialog) {
  if (choices.empty()) throw std::logic_error("no file choice scripted");
  lastFileNames << dialog.FileName;
  const std::optional<QString> choice = choices.front();
  choices.pop_front();
  if (!choice) return false;
  dialog.FileName = *choice;
  return true;
}
