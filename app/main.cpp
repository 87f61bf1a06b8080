// Start-up: the command line, the toolkit, the application title, the main
// window from its stored layout, the files given, then the message loop
// until the window is closed.

#include <QApplication>
#include <cstdio>

#include "app/CommandLine.h"
#include "app/Unit1.h"
#include "platform/CommandLine.h"
#include "platform/ReplaceFile.h"
#include "widgets/Application.h"

int main(int argc, char** argv) {
  platform::FailWritesInsteadOfEndingTheProcess();
  // Read before Qt starts: help, the version and a usage error need no
  // display.
  const TWindowCommandLine command =
      ParseWindowCommandLine(platform::CommandLineArguments(argc, argv));
  if (command.action != TWindowCommandLine::TAction::kOpen) {
    platform::UseBytesOnStandardStreams();
    std::FILE* stream = command.action == TWindowCommandLine::TAction::kUsage ? stderr : stdout;
    std::fwrite(command.text.data(), 1, command.text.size(), stream);
    return command.status;
  }
  // Qt takes text and file names as UTF-8 and scales windows from 96 pixels
  // per inch to the screen's density. It is given the program's name alone,
  // so that no file name is read as one of its options.
  int qtArgc = 1;
  QApplication application(qtArgc, argv);
  InitialiseApplication(QStringLiteral("Oxbelt"));
  TForm1 form;
  Form1 = &form;
  form.show();
  OpenGivenFiles(form, command.files);
  return QApplication::exec();
}
