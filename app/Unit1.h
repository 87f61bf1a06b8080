#pragma once
// The main window: its controls come from the stored layout Unit1.ui, and
// its six click handlers call the data core in the order of their steps.
// The window keeps no data of its own: between two clicks all state lives in
// the controls (and in WeightColumn).

#include <QWidget>
#include <string>

#include "controls/bgraExLed.h"
#include "toolkit/ProgramFolder.h"
#include "ui_Unit1.h"
#include "widgets/Dialogs.h"
#include "widgets/Widgets.h"

class TForm1 : public QWidget, public Ui::TForm1 {
  Q_OBJECT
 public:
  // `programFolder` holds the output folders "Osszefuzott" and "log"; none
  // given: the running program's folder.
  explicit TForm1(QWidget* parent = nullptr, const QString& programFolder = QString());

  void Button1Click(QObject* Sender);  // load a Karvon file
  void Button2Click(QObject* Sender);  // load the weight CSV
  void Button3Click(QObject* Sender);  // normalise and transfer the weights
  void Button4Click(QObject* Sender);  // save the merged file and the log
  void Button5Click(QObject* Sender);  // row-count check
  void Button6Click(QObject* Sender);  // every record weight to "000,0"
  // Appends the weight CSV named by its bytes to the weight table.
  void LoadWeightCsv(const std::string& fileName);

  // A file named by its bytes, dropped on the window or given on the command
  // line, loaded as if chosen in the dialog of Button1 or Button2: the same
  // handler, its errors in the default error dialog.
  void OpenKarvonFile(const std::string& fileName);
  void OpenWeightCsv(const std::string& fileName);

  TOpenDialog OpenDialog1;
  TOpenDialog OpenDialog2;

 private:
  // Centres the window on a screen's available area; where it does not fit
  // there, its client area scrolls inside a window that does.
  void FitInto(const QRect& area);
  const std::string programFolder_;  // as bytes, ending in the path delimiter
};

extern TForm1* Form1;

// A lamp shows a new colour: set it, redraw, and paint it at once so the
// colour shows while a handler is still running.
class TbgraLedEx;
void ChangeLamp(TbgraLedEx* lamp, TColor color);
