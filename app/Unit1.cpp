#include "app/Unit1.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>

#include "app/FileDrops.h"
#include "merge/RowCountCheck.h"
#include "merge/Save.h"
#include "merge/Transfer.h"
#include "merge/WeightReset.h"
#include "records/KarvonLoading.h"
#include "toolkit/FileNames.h"
#include "toolkit/FileWriter.h"
#include "toolkit/ProgramFolder.h"
#include "toolkit/Version.h"
#include "weights/WeightCsv.h"
#include "widgets/Application.h"
#include "widgets/WaitCursor.h"

TForm1* Form1 = nullptr;

namespace {

std::string Bytes(const QString& text) { return text.toStdString(); }
QString Text(const std::string& bytes) { return QString::fromStdString(bytes); }

class TCheckOnWindow : public TRowCountCheckControls {
 public:
  explicit TCheckOnWindow(TForm1& form) : f(form) {}
  std::string TestRowsText() override { return Bytes(f.LabeledEdit3->text()); }
  void SetRecordsLessTestRows(const std::string& text) override { f.Edit1->setText(Text(text)); }
  std::string RecordsLessTestRowsText() override { return Bytes(f.Edit1->text()); }
  void SetWeightRows(const std::string& text) override { f.Edit2->setText(Text(text)); }
  std::string WeightRowsText() override { return Bytes(f.Edit2->text()); }
  void ShowVerdict(bool equal) override {
    f.Label1->setText(QString::fromUtf8(equal ? kCountsEqualText : kCountsDifferText));
    QPalette palette = f.Label1->palette();
    palette.setColor(QPalette::Window, ToQColor(equal ? clLime : clRed));
    f.Label1->setPalette(palette);
    f.Label1->adjustSize();
    f.Label1->setVisible(true);
    f.Button3->setEnabled(true);
  }

 private:
  TForm1& f;
};

class TTransferOnWindow : public TTransferControls {
 public:
  explicit TTransferOnWindow(TForm1& form) : f(form) {}
  void ClearLog() override { f.Memo1->clear(); }
  int WeightColumnChoice() override { return f.RadioGroup2->ItemIndex(); }
  void ShowMessage(const std::string& text) override { ::ShowMessage(Text(text)); }
  void SetNormalisationLamp(TColor color) override { Show(f.bgraLedEx1, shown1_, color); }
  void SetTransferLamp(TColor color) override { Show(f.bgraLedEx2, shown2_, color); }
  int TransferMode() override { return f.RadioGroup1->ItemIndex(); }
  std::string TestRowsText() override { return Bytes(f.LabeledEdit3->text()); }
  std::string RecordsLessTestRowsText() override { return Bytes(f.Edit1->text()); }
  void AppendLogLines(TLogLines&& lines) override { f.Memo1->AppendLines(lines.TakeBytes()); }
  void SetSaveName(const std::string& name) override { f.LabeledEdit4->SetTextBytes(name); }
  void EnableSave() override { f.Button4->setEnabled(true); }

 private:
  // Within one run a lamp set again to the colour it shows changes no pixel:
  // the normalisation sets it yellow for every weight row, drawn only once.
  static void Show(TbgraLedEx* lamp, TColor& shown, TColor color) {
    if (shown == color) return;
    ChangeLamp(lamp, color);
    shown = color;
  }
  TForm1& f;
  TColor shown1_ = -1;
  TColor shown2_ = -1;
};

class TSaveOnWindow : public TSaveControls {
 public:
  explicit TSaveOnWindow(TForm1& form) : f(form) {}
  std::string SaveName() override { return f.LabeledEdit4->TextBytes(); }
  void StoreLogLines(TLineSink& lines) override {
    f.Memo1->ForEachLine([&](std::string_view line) { lines.Add(line); });
  }
  void ShowMessage(const std::string& text) override { ::ShowMessage(Text(text)); }
  void ResetWindow() override {
    f.LabeledEdit1->setText(QString());
    f.LabeledEdit2->setText(QString());
    f.LabeledEdit4->setText(QString());
    f.LabeledEdit3->setText(QString::fromUtf8(kDefaultTestRowsText));
    f.Edit1->setText(QString());
    f.Edit2->setText(QString());
    f.Label1->setVisible(false);
    f.ListView1->Items().Clear();
    f.ListView2->Items().Clear();
    f.Button3->setEnabled(false);
    f.Button4->setEnabled(false);
    f.Memo1->clear();
    ChangeLamp(f.bgraLedEx1, clRed);
    ChangeLamp(f.bgraLedEx2, clRed);
    f.RadioGroup2->SetItemIndex(-1);
  }

 private:
  TForm1& f;
};

}  // namespace

void ChangeLamp(TbgraLedEx* lamp, TColor color) {
  lamp->SetColor(color);
  lamp->RedrawAndInvalidate();
  RepaintNow(lamp);
}

static void InitialiseResources() { Q_INIT_RESOURCE(oxbelt); }

TForm1::TForm1(QWidget* parent, const QString& programFolder)
    : QWidget(parent),
      programFolder_(programFolder.isNull() ? ProgramFolder()
                                            : FileNameBytes(WithPathDelimiter(programFolder))) {
  InitialiseResources();  // the icon lives in a static library
  setupUi(this);
  // The start texts that are written once for the whole program.
  setWindowTitle(QStringLiteral("Oxbelt ") + QString::fromUtf8(kVersion));
  LabeledEdit3->setText(QString::fromUtf8(kDefaultTestRowsText));
  // Fixed size, system menu and close box only.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setFixedSize(1009, 758);
  Label2->adjustSize();  // labels size themselves to their text
  Label3->adjustSize();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    FitInto(screen->availableGeometry());
  }
  OpenDialog1.Partner = &OpenDialog2;
  OpenDialog2.Partner = &OpenDialog1;
  // The two "Betölt" buttons told apart by the edit each fills.
  Button1->setAccessibleDescription(LabeledEdit1->EditLabel());
  Button2->setAccessibleDescription(LabeledEdit2->EditLabel());
  // A count of seven digits shows whole in the 56-pixel boxes.
  CondenseToFit(Edit1);
  CondenseToFit(Edit2);
  // The radio items are built with their groups, so they join the tab order here.
  QWidget* previous = Memo1;
  for (TRadioGroup* group : {RadioGroup1, RadioGroup2}) {
    for (int i = 0; i < group->Items().size(); ++i) {
      setTabOrder(previous, group->Button(i));
      previous = group->Button(i);
    }
  }
  // Files dropped on the window: each side takes its own, as its button.
  auto* drops = new TFileDrops(this, {LabeledEdit1, LabeledEdit1->Label(), Button1, GroupBox2},
                               {LabeledEdit2, LabeledEdit2->Label(), Button2, GroupBox1});
  drops->OnKarvon = [this](const std::string& name) { OpenKarvonFile(name); };
  drops->OnWeightCsv = [this](const std::string& name) { OpenWeightCsv(name); };
  const struct {
    QPushButton* button;
    void (TForm1::*handler)(QObject*);
  } bindings[] = {{Button1, &TForm1::Button1Click}, {Button2, &TForm1::Button2Click},
                  {Button3, &TForm1::Button3Click}, {Button4, &TForm1::Button4Click},
                  {Button5, &TForm1::Button5Click}, {Button6, &TForm1::Button6Click}};
  for (const auto& binding : bindings) {
    QPushButton* button = binding.button;
    const auto handler = binding.handler;
    PressOnEnter(button);
    connect(button, &QPushButton::clicked, this,
            [this, button, handler] { RunHandler([&] { (this->*handler)(button); }); });
  }
}

void TForm1::FitInto(const QRect& area) {
  // Before the window is first shown the platform may not know its frame
  // yet; it is then reckoned as the style draws one, a title bar and a
  // border round.
  QSize frame = frameGeometry().size() - size();
  if (frame.isEmpty()) {
    const int border = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this);
    frame = QSize(2 * border,
                  style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this) + 2 * border);
  }
  const QSize room = area.size() - frame;
  if (room.width() >= width() && room.height() >= height()) {
    // It fits: centred, as it is.
    move(PlacedTopLeft(frameGeometry().size(), area));
    return;
  }
  // Too large for the screen (a small one, or a large scale): the client
  // area as it is laid out, scrolled in a window that fits.
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  ScrollClientArea(this, ScrolledSize(size(), room, bar));
  move(PlacedTopLeft(size() + frame, area));
}

// The edits hold the chosen names as their bytes, so that a dropped or given
// name that is not UTF-8 loads as the system spells it.
void TForm1::Button1Click(QObject*) {
  ListView2->Items().Clear();
  if (!OpenDialog1.Execute()) return;
  LabeledEdit1->SetTextBytes(OpenDialog1.FileNameBytes());
  const TWaitCursor busy;
  RepaintNow(this);  // the closed dialog's place, before the load
  LoadKarvonFile(LabeledEdit1->TextBytes(), ListView2->Items());
}

void TForm1::Button2Click(QObject*) {
  if (!OpenDialog2.Execute()) return;
  const TWaitCursor busy;
  LabeledEdit2->SetTextBytes(OpenDialog2.FileNameBytes());
  ListView1->Items().Clear();
  RepaintNow(this);  // the closed dialog's place, before the load
  LoadWeightCsv(OpenDialog2.FileNameBytes());
}

void TForm1::LoadWeightCsv(const std::string& fileName) {
  AppendWeightCsv(fileName, ListView1->Items());
}

void TForm1::OpenKarvonFile(const std::string& fileName) {
  OpenDialog1.AnswerNextWith(fileName);
  RunHandler([&] { Button1Click(Button1); });
}

void TForm1::OpenWeightCsv(const std::string& fileName) {
  OpenDialog2.AnswerNextWith(fileName);
  RunHandler([&] { Button2Click(Button2); });
}

void TForm1::Button3Click(QObject*) {
  const TWaitCursor busy;
  TTransferOnWindow controls(*this);
  RunTransfer(ListView2->Items(), ListView1->Items(), controls);
}

void TForm1::Button4Click(QObject*) {
  const TWaitCursor busy;
  TSaveOnWindow controls(*this);
  RunSave(ListView2->Items(), programFolder_, controls);
}

void TForm1::Button5Click(QObject*) {
  TCheckOnWindow controls(*this);
  RunRowCountCheck(ListView2->Items(), ListView1->Items(), controls);
}

void TForm1::Button6Click(QObject*) { ResetWeights(ListView2->Items()); }
