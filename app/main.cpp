// Start-up: the toolkit, the application title, the main window from its
// stored layout, then the message loop until the window is closed.

#include <QApplication>

#include "app/Unit1.h"
#include "platform/ReplaceFile.h"
#include "widgets/Application.h"

int main(int argc, char** argv) {
  platform::FailWritesPastTheFileSizeLimit();
  // Qt takes text and file names as UTF-8 and scales windows from 96 pixels
  // per inch to the screen's density.
  QApplication application(argc, argv);
  InitialiseApplication(QStringLiteral("Oxbelt"));
  TForm1 form;
  Form1 = &form;
  form.show();
  return QApplication::exec();
}
