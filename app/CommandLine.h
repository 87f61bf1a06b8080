#pragma once
// The window's command line: `oxbelt [KARVON [CSV]]`, `--help`, `--version`.
// Every argument is the program's own: none is left to Qt.

#include <string>
#include <vector>

class TForm1;

struct TWindowCommandLine {
  enum class TAction { kOpen, kHelp, kVersion, kUsage };
  TAction action = TAction::kOpen;
  std::vector<std::string> files;  // kOpen: at most two, as the bytes given
  std::string text;  // kHelp, kVersion: for standard output; kUsage: for standard error
  int status = 0;    // the exit status when no window opens
};

// `arguments` holds the program's name first, as argv does.
TWindowCommandLine ParseWindowCommandLine(const std::vector<std::string>& arguments);

// Loads the files given into the window as its two "Betölt" buttons would,
// the Karvon file first, each with its button's error dialog. A name ending
// in ".csv" is the weight CSV when the other is not (a file manager gives
// files in an order of its own, and one file opened with the program may be
// either); otherwise the first is the Karvon file.
void OpenGivenFiles(TForm1& form, const std::vector<std::string>& files);
