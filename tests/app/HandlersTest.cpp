// The six click handlers through the real window: clicks on its buttons,
// scripted dialogs, files in a folder of the test's own.

#include <gtest/gtest.h>

#include <QDir>
#include <QKeyEvent>
#include <QTest>
#include <algorithm>
#include <functional>
#include <new>

#include "app/Unit1.h"
#include "merge/SaveFolder.h"
#include "merge/Transfer.h"
#include "platform/ReplaceFile.h"
#include "records/KarvonFormat.h"
#include "records/KarvonLoading.h"
#include "support/FakeDialogs.h"
#include "support/TestFiles.h"
#include "toolkit/FileWriter.h"
#include "toolkit/ProgramFolder.h"
#include "widgets/Application.h"

namespace {

// Every error dialog's text ends with this, so the tests compare whole error texts as the message
// plus kPress.
const QString kPress = QStringLiteral(
    "\n\nPress OK to ignore and risk data corruption.\nPress Abort to kill the program.");

// Each test gets a scratch folder holding the Osszefuzott and log folders that saves write into,
// scripted dialogs, and a window built on that folder.
class Handlers : public testing::Test {
 protected:
  void SetUp() override {
    QDir(dir.path()).mkpath(QStringLiteral("Osszefuzott"));
    QDir(dir.path()).mkpath(QStringLiteral("log"));
    // Shown so that clicks, painting and the edit's focus reach the window.
    form.show();
  }

  QString File(const QString& name, std::string_view bytes) {
    const QString path = dir.filePath(name);
    WriteBytes(path, bytes);
    return path;
  }
  void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
  // The scripted dialog answers with `path`, then the button that opens it is clicked.
  void LoadKarvon(const QString& path) {
    dialogs.ChooseFile(path);
    Click(form.Button1);
  }
  void LoadCsv(const QString& path) {
    dialogs.ChooseFile(path);
    Click(form.Button2);
  }
  TTable& Records() { return form.ListView2->Items(); }
  TTable& Weights() { return form.ListView1->Items(); }
  QString Shown(TListView* view, int row, int column) {
    return view->model()->index(row, column).data().toString();
  }

  // 4 records: rows 0 and 1 are test rows (T = 2), then sequence numbers 42 and 43.
  std::string KarvonBytes() {
    return KarvonLine("0000001", "111,1", "T0") + "\r\n" + KarvonLine("0000002", "", "2026.12.15") +
           "\r\n" + KarvonLine("0000042", "") + "\r\n" + KarvonLine("0000043", "") + "\r\n";
  }

  // Members are built in declaration order, so the folder and the dialogs exist before the window
  // that uses them.
  TScratchFolder dir;
  TFakeDialogs dialogs;
  TForm1 form{nullptr, dir.path()};
};

TEST_F(Handlers, KarvonLoadCancelLoadReload) {
  const QString first = File(QStringLiteral("a.kar"), KarvonBytes());
  const QString second = File(QStringLiteral("b.kar"), KarvonLine("0000009", "") + "\n");
  LoadKarvon(first);
  EXPECT_EQ(form.LabeledEdit1->text(), first);
  ASSERT_EQ(Records().Count(), 4);
  // Row 2 is the third line, whose first KarvonLine argument is its bsorsz.
  EXPECT_EQ(Records().SubItem(2, kBsorszSubItem), "0000042");
  // View column 9 shows field index 9, bsorsz, so column n is field n.
  EXPECT_EQ(Shown(form.ListView2, 2, 9), QStringLiteral("0000042"));

  // The next dialog answers Cancel.
  dialogs.CancelNext();
  Click(form.Button1);
  // Unlike the CSV load below, the Karvon table is emptied even when the dialog is cancelled, but
  // the edit keeps the earlier name.
  EXPECT_EQ(Records().Count(), 0) << "emptied before the dialog";
  EXPECT_EQ(form.LabeledEdit1->text(), first);

  LoadKarvon(second);
  EXPECT_EQ(Records().Count(), 1);
  EXPECT_EQ(dialogs.lastFileNames.last(), first) << "the dialog opens at the last choice";
  EXPECT_TRUE(dialogs.errors.isEmpty());
}

// A dialog without a file of its own yet opens beside the file last chosen
// in the other; once it has one, at its own. A save leaves both alone.
TEST_F(Handlers, EachOpenDialogStartsAtItsOwnFileOrBesideTheOther) {
  // The two files lie in different folders, so the folder one dialog offers can be told from the
  // other's.
  QDir(dir.path()).mkpath(QStringLiteral("pair"));
  QDir(dir.path()).mkpath(QStringLiteral("other"));
  const QString karvon = File(QStringLiteral("pair/a.kar"), KarvonBytes());
  const QString csv = File(QStringLiteral("other/w.csv"), "42;1\n");
  LoadCsv(csv);
  LoadKarvon(karvon);
  form.LabeledEdit4->setText(QStringLiteral("x.txt"));
  form.Button4->setEnabled(true);
  Click(form.Button4);
  // One message and no error means that the save succeeded.
  ASSERT_EQ(dialogs.messages.size(), 1) << dialogs.errors.join(u'|').toStdString();
  LoadCsv(csv);
  LoadKarvon(karvon);
  // One entry per dialog in the order CSV, Karvon, CSV, Karvon. The first pair has no file of its
  // own; the second pair gets its own file again.
  EXPECT_EQ(dialogs.lastFileNames, (QStringList{QString(), QString(), csv, karvon}));
  EXPECT_EQ(dialogs.lastInitialDirs,
            (QStringList{QString(), dir.filePath(QStringLiteral("other")), QString(),
                         dir.filePath(QStringLiteral("other"))}));
}

// The error texts are fixed words, the same on every system.
TEST_F(Handlers, KarvonOpenErrors) {
  const struct {
    QString path;
    QString error;
  } cases[] = {
      {dir.filePath(QStringLiteral("missing.kar")), QStringLiteral("File not found.")},
      {dir.filePath(QStringLiteral("nofolder/x.kar")), QStringLiteral("Invalid filename.")},
      {dir.path(), QStringLiteral("Access denied.")},
      {QStringLiteral("/dev/zero"), QStringLiteral("Access denied.")},
  };
  for (const auto& c : cases) {
    // A good load first, so that each failed load is seen to empty a full table.
    LoadKarvon(File(QStringLiteral("ok.kar"), KarvonBytes()));
    dialogs.errors.clear();
    LoadKarvon(c.path);
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_EQ(dialogs.errors[0], c.error + kPress);
    EXPECT_EQ(Records().Count(), 0);
    // The edit shows the name that failed.
    EXPECT_EQ(form.LabeledEdit1->text(), c.path);
  }
}

// The bytes below are not valid UTF-8.
TEST_F(Handlers, Latin2BytesShowReplacedAndLeaveAsTheyCame) {
  LoadKarvon(File(QStringLiteral("l2.kar"), KarvonLine("0000001", "", "\xe1rv\xedz") + "\n" +
                                                KarvonLine("0000002", "", "\xf5r\xfcl") + "\n"));
  // Each invalid byte shows as U+FFFD in the view, while the table keeps the bytes themselves.
  EXPECT_EQ(Shown(form.ListView2, 1, 5), QStringLiteral("\uFFFDr\uFFFDl"));
  form.LabeledEdit4->setText(QStringLiteral("out.txt"));
  form.Button4->setEnabled(true);
  Click(form.Button4);
  const std::string merged = ReadBytes(dir.filePath(QStringLiteral("Osszefuzott/out.txt")));
  // Tabs on both sides make the match the whole datum field of the merged line.
  EXPECT_NE(merged.find("\t\xe1rv\xedz\t"), std::string::npos);
  EXPECT_NE(merged.find("\t\xf5r\xfcl\t"), std::string::npos);
}

// The proposed save name is the datum's bytes plus ".txt", kept while the
// edit shows the proposal unchanged; a name the operator types is the UTF-8
// of what was typed.
TEST_F(Handlers, ProposedSaveNameKeepsTheDatumsBytes) {
  const std::string karvon = KarvonLine("0000001", "", "T0") + "\r\n" +
                             KarvonLine("0000002", "", "\xe1rv\xedz") + "\r\n" +
                             KarvonLine("0000042", "") + "\r\n";
  const std::string folder = dir.path().toStdString() + "/";
  // One pass saves under the proposed name, the other under a typed name. Each pass reloads both
  // files, since a save resets the window.
  for (const bool typed : {false, true}) {
    LoadKarvon(File(QStringLiteral("l2.kar"), karvon));
    LoadCsv(File(QStringLiteral("w.csv"), "42;12\n"));
    form.LabeledEdit3->setText(QStringLiteral("2"));
    Click(form.Button5);
    form.RadioGroup2->Button(0)->click();
    // Count check with 2 in LabeledEdit3, weight column 0 chosen, then the transfer, which
    // proposes the save name.
    Click(form.Button3);
    EXPECT_EQ(form.LabeledEdit4->text(), QStringLiteral("\uFFFDrv\uFFFDz.txt"));
    if (typed) {
      form.LabeledEdit4->clear();
      form.LabeledEdit4->setFocus();
      // The keys are sent one by one as the operator's typing, so the edit no longer shows the
      // proposal unchanged.
      for (const QChar c : QStringLiteral("\u00e1rv\u00edz.txt")) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(form.LabeledEdit4, &key);
      }
    }
    Click(form.Button4);
#if OXBELT_PLATFORM_WINDOWS
    // Names are UTF-16 there: bytes that are no UTF-8 name no file, and the
    // save fails as for any name the system refuses.
    if (!typed) {
      ASSERT_EQ(dialogs.errors.size(), 1);
      EXPECT_TRUE(dialogs.errors[0].startsWith(QStringLiteral("Unable to create file")))
          << dialogs.errors[0].toStdString();
      dialogs.errors.clear();
      continue;
    }
    ASSERT_EQ(dialogs.messages.size(), 1) << dialogs.errors.join(u'|').toStdString();
#else
    // The dialogs are not cleared between passes, so the second pass finds the first pass's
    // message as well: 1, then 2.
    ASSERT_EQ(dialogs.messages.size(), typed ? 2 : 1) << dialogs.errors.join(u'|').toStdString();
#endif
    // A typed name is saved as the UTF-8 of the typed letters. The proposed name is saved as the
    // datum's own bytes. Either way the file's contents keep the bytes as loaded.
    const std::string name = typed ? "\xc3\xa1rv\xc3\xadz.txt" : "\xe1rv\xedz.txt";
    EXPECT_NE(ReadBytes(folder + "Osszefuzott/" + name).find("\t\xe1rv\xedz\t"), std::string::npos);
    // The log is named after the merged file plus ".log" in the log folder. It holds the one CSV
    // row matched to its record, CR LF ended.
    EXPECT_EQ(ReadBytes(folder + "log/" + name + ".log"), "42->42\r\n");
  }
}

TEST_F(Handlers, CaptionEditedInPlaceByDoubleClick) {
  LoadKarvon(File(QStringLiteral("a.kar"), KarvonBytes()));
  TListView* view = form.ListView2;
  // Row 1, so that row 0's caption is left as a check.
  const QRect cell = view->visualRect(view->model()->index(1, 4));
  // A real double click begins with a press, which the view needs.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
  auto* editor = view->viewport()->findChild<QLineEdit*>();
  ASSERT_TRUE(editor) << "an editor opens on the caption";
  editor->setText(QStringLiteral("é"));  // what the operator typed
  QTest::keyClick(editor, Qt::Key_Return);
  QCoreApplication::processEvents();  // the editor commits through a queued call
  // The edit stores the UTF-8 bytes of what was typed: "é" becomes C3 A9.
  EXPECT_EQ(Records().Caption(1), "\xc3\xa9");
  EXPECT_EQ(Records().Caption(0), "1");

  // The weight table offers no editing.
  LoadCsv(File(QStringLiteral("w.csv"), "42;10\n"));
  const QRect weightCell = form.ListView1->visualRect(form.ListView1->model()->index(0, 1));
  QTest::mouseClick(form.ListView1->viewport(), Qt::LeftButton, {}, weightCell.center());
  QTest::mouseDClick(form.ListView1->viewport(), Qt::LeftButton, {}, weightCell.center());
  // The same double click on the weight table opens no editor.
  EXPECT_FALSE(form.ListView1->viewport()->findChild<QLineEdit*>());
}

TEST_F(Handlers, CsvLoadCancelAndErrors) {
  // The first row has five fields and the second only two.
  const QString csv = File(QStringLiteral("w.csv"), "42;12,5;x;y;z\r\n43;13\r\n");
  LoadCsv(csv);
  ASSERT_EQ(Weights().Count(), 2);
  EXPECT_EQ(form.LabeledEdit2->text(), csv);
  EXPECT_EQ(Shown(form.ListView1, 0, 1), QStringLiteral("42"));
  EXPECT_EQ(Shown(form.ListView1, 0, 4), QStringLiteral("y"));
  // All five fields are counted, though the view shows fewer of them.
  EXPECT_EQ(Weights().SubItemCount(0), 5) << "further fields held unseen";

  dialogs.CancelNext();
  Click(form.Button2);
  // Unlike the Karvon load, a cancelled CSV dialog keeps the loaded rows.
  EXPECT_EQ(Weights().Count(), 2) << "cancel changes nothing";

  const QString missing = dir.filePath(QStringLiteral("gone.csv"));
  LoadCsv(missing);
  // A failed CSV load empties the table and keeps the failed name in the edit.
  EXPECT_EQ(dialogs.errors.value(0), QStringLiteral("File not found.") + kPress);
  EXPECT_EQ(Weights().Count(), 0);
  EXPECT_EQ(form.LabeledEdit2->text(), missing);
  EXPECT_FALSE(Weights().IsUpdating()) << "the update bracket was closed";
}

TEST_F(Handlers, CheckShowsCountsAndVerdictThatStaysAfterReload) {
  LoadKarvon(File(QStringLiteral("a.kar"), KarvonBytes()));
  LoadCsv(File(QStringLiteral("w.csv"), "42;10\n"));
  form.LabeledEdit3->setText(QStringLiteral("2"));
  Click(form.Button5);
  // The 2 here equals the 4 records less the 2 set in LabeledEdit3, the test rows the fixture
  // notes. Edit2 shows the 1 weight row.
  EXPECT_EQ(form.Edit1->text(), QStringLiteral("2"));
  EXPECT_EQ(form.Edit2->text(), QStringLiteral("1"));
  EXPECT_EQ(form.Label1->text(), QStringLiteral("A sorok száma különböző."));
  EXPECT_EQ(form.Label1->palette().color(QPalette::Window), QColor(255, 0, 0));
  EXPECT_TRUE(form.Label1->isVisible());
  // The transfer stays allowed even when the verdict is red.
  EXPECT_TRUE(form.Button3->isEnabled()) << "enabled though the counts differ";

  LoadCsv(File(QStringLiteral("w2.csv"), "42;10\n43;11\n"));
  // Loading new weights leaves the old verdict showing until the next check.
  EXPECT_EQ(form.Label1->text(), QStringLiteral("A sorok száma különböző.")) << "stays on show";
  Click(form.Button5);
  // Now 2 records against 2 weights, so the verdict is green.
  EXPECT_EQ(form.Label1->text(), QStringLiteral("A sorok száma egyezik. Mehet az áttöltés."));
  EXPECT_EQ(form.Label1->palette().color(QPalette::Window), QColor(0, 255, 0));

  // A threshold that is no integer raises the error dialog. The counts shown before stay.
  form.LabeledEdit3->setText(QStringLiteral("abc"));
  Click(form.Button5);
  EXPECT_EQ(dialogs.errors.value(0), QStringLiteral("\"abc\" is an invalid integer.") + kPress);
  EXPECT_EQ(form.Edit1->text(), QStringLiteral("2"));
}

TEST_F(Handlers, ResetSetsEveryWeightAndNothingElse) {
  LoadKarvon(File(QStringLiteral("a.kar"), KarvonBytes()));
  // Row 0 carries weight "111,1", so the whole-row comparison below shows that only that field
  // changed.
  const std::string before = RowText(Records(), 0);
  Click(form.Button6);
  for (std::int64_t r = 0; r < Records().Count(); ++r) {
    EXPECT_EQ(Records().SubItem(r, kSulySubItem), "000,0");
  }
  std::string expected = before;
  expected.replace(expected.find("111,1"), 5, "000,0");
  EXPECT_EQ(RowText(Records(), 0), expected);
}

TEST_F(Handlers, TransferNeedsAColumn) {
  LoadKarvon(File(QStringLiteral("a.kar"), KarvonBytes()));
  LoadCsv(File(QStringLiteral("w.csv"), "42;10\n"));
  // The check runs with LabeledEdit3's starting value, and no weight column is chosen before the
  // transfer.
  Click(form.Button5);
  form.Memo1->setPlainText(QStringLiteral("old"));
  Click(form.Button3);
  EXPECT_EQ(dialogs.messages,
            QStringList{QStringLiteral(
                "Nincs kiválasztva a súlyokat tartalmazó oszlop a CSV táblázatban!!!")});
  // The memo is cleared, the first lamp turns red and saving stays disabled, even though the
  // transfer stopped at the message.
  EXPECT_TRUE(form.Memo1->toPlainText().isEmpty());
  EXPECT_EQ(form.bgraLedEx1->Color(), clRed);
  EXPECT_FALSE(form.Button4->isEnabled());
}

TEST_F(Handlers, WholeCycleThenTheNextOneStartsAtOnce) {
  LoadKarvon(File(QStringLiteral("a.kar"), KarvonBytes()));
  // "043" still matches bsorsz 0000042's neighbour 0000043, while 99 matches no record and is
  // reported in the memo.
  LoadCsv(File(QStringLiteral("w.csv"), "043;12,5\n42;70\n99;1\n"));
  form.LabeledEdit3->setText(QStringLiteral("2"));
  Click(form.Button5);
  form.RadioGroup2->Button(0)->click();
  std::vector<TColor> lampColours;
  form.bgraLedEx2->OnChange = [&](TbgraLedEx* lamp) { lampColours.push_back(lamp->Color()); };
  Click(form.Button3);
  form.bgraLedEx2->OnChange = nullptr;
  // The second lamp turns yellow while the transfer runs and green when it ends.
  EXPECT_EQ(lampColours, (std::vector<TColor>{clYellow, clGreen}));
  EXPECT_EQ(form.bgraLedEx1->Color(), clGreen);
  EXPECT_EQ(form.Memo1->toPlainText(), QStringLiteral("43->43\n42->42\n99->nincs min. adat"));
  // The proposal comes from row 1's datum, "2026.12.15", plus ".txt".
  EXPECT_EQ(form.LabeledEdit4->text(), QStringLiteral("2026.12.15.txt"));
  EXPECT_TRUE(form.Button4->isEnabled());
  // A weight is written as three digits, a comma and one decimal: 70 becomes "070,0" and 12,5
  // becomes "012,5".
  EXPECT_EQ(Records().SubItem(2, kSulySubItem), "070,0");
  EXPECT_EQ(Records().SubItem(3, kSulySubItem), "012,5");
  // The CSV table's own cell is rewritten in the same form.
  EXPECT_EQ(Shown(form.ListView1, 1, 2), QStringLiteral("070,0")) << "normalised in place";

  form.Memo1->MoveCursorToEnd();
  // What the operator adds to the memo reaches the log.
  QTest::keyClicks(form.Memo1, QStringLiteral(" (checked)"));
  form.RadioGroup1->Button(1)->click();
  Click(form.Button4);
  const QString merged = dir.filePath(QStringLiteral("Osszefuzott/2026.12.15.txt"));
  const QString log = dir.filePath(QStringLiteral("log/2026.12.15.txt.log"));
  ASSERT_EQ(dialogs.messages.size(), 1) << dialogs.errors.join(u'|').toStdString();
  // Both paths appear in the system's separators, joined by CR LF.
  EXPECT_EQ(dialogs.messages[0], QStringLiteral("A mentés sikeres! Útvonal: ") +
                                     QDir::toNativeSeparators(merged) +
                                     QStringLiteral("\r\nLog: ") + QDir::toNativeSeparators(log));
  std::string expectedMerged;
  {
    // Every row, test rows included, by the write layout.
    TTable check;
    // The expected file comes from loading the same lines with the weights already applied and
    // storing them with StoreMergedLines. So the save must keep row order, keep the test rows and
    // use the same layout. The last line needs no line end to load.
    LoadKarvonText(TextOf(KarvonLine("0000001", "111,1", "T0") + "\n" +
                          KarvonLine("0000002", "", "2026.12.15") + "\n" +
                          KarvonLine("0000042", "070,0") + "\n" + KarvonLine("0000043", "012,5")),
                   check);
    TStringList lines;
    StoreMergedLines(check, lines);
    expectedMerged = lines.Text();
  }
  EXPECT_EQ(ReadBytes(merged), expectedMerged);
  // Each memo line is written with CR LF.
  EXPECT_EQ(ReadBytes(log), "43->43\r\n42->42\r\n99->nincs min. adat (checked)\r\n");

  // The window is back in its starting state, but for the transfer mode.
  EXPECT_TRUE(form.LabeledEdit1->text().isEmpty());
  EXPECT_TRUE(form.LabeledEdit2->text().isEmpty());
  EXPECT_TRUE(form.LabeledEdit4->text().isEmpty());
  // LabeledEdit3 returns to its starting value of 10.
  EXPECT_EQ(form.LabeledEdit3->text(), QStringLiteral("10"));
  EXPECT_TRUE(form.Edit1->text().isEmpty() && form.Edit2->text().isEmpty());
  EXPECT_TRUE(form.Label1->isHidden());
  EXPECT_EQ(Records().Count(), 0);
  EXPECT_EQ(Weights().Count(), 0);
  EXPECT_FALSE(form.Button3->isEnabled());
  EXPECT_FALSE(form.Button4->isEnabled());
  EXPECT_TRUE(form.Memo1->toPlainText().isEmpty());
  EXPECT_EQ(form.bgraLedEx1->Color(), clRed);
  EXPECT_EQ(form.bgraLedEx2->Color(), clRed);
  EXPECT_EQ(form.RadioGroup2->ItemIndex(), -1);
  // The transfer mode chosen in RadioGroup1 is kept through the reset.
  EXPECT_EQ(form.RadioGroup1->ItemIndex(), 1);

  // Next cycle, positional this time.
  LoadKarvon(File(QStringLiteral("a.kar"), KarvonBytes()));
  // Neither first field is a number.
  LoadCsv(File(QStringLiteral("w.csv"), "x;1\ny;22\n"));
  form.LabeledEdit3->setText(QStringLiteral("2"));
  Click(form.Button5);
  form.RadioGroup2->Button(0)->click();
  Click(form.Button3);
  EXPECT_TRUE(form.Memo1->toPlainText().isEmpty());
  // Positional mode gives an empty memo. Row 2's weight stays as "1", while row 3 becomes "022,0".
  EXPECT_EQ(Records().SubItem(2, kSulySubItem), "1");
  EXPECT_EQ(Records().SubItem(3, kSulySubItem), "022,0");
  Click(form.Button4);
  // The save still writes a log file, empty this time.
  EXPECT_EQ(ReadBytes(log), "") << "an empty memo gives an empty log";
}

// The wait cursor for the whole of each step that reads or writes a file or
// transfers, never over a dialog: the arrow for the open dialogs, the save's
// message and every error dialog. After a file dialog closes, the window is
// drawn once before the load begins.
TEST_F(Handlers, WaitCursorWhileAStepRunsTheArrowOverEveryDialog) {
  constexpr int kNone = -1;  // no override: the arrow
  const int kWait = Qt::WaitCursor;
  // Each entry is an event name followed by the cursor override in effect at that moment.
  QStringList seen;  // what happened during a click, with the pointer then
  const auto note = [&](const char* what) {
    seen << QString::fromUtf8(what) + u' ' + QString::number(TFakeDialogs::Pointer());
  };
  for (TListView* view : {form.ListView1, form.ListView2}) {
    QObject::connect(view->model(), &QAbstractItemModel::rowsInserted, &form,
                     [&] { note("rows"); });
    QObject::connect(view->model(), &QAbstractItemModel::modelReset, &form, [&] { note("reset"); });
  }
  // Records each paint of the window. Returning false lets the paint still happen.
  struct TPaints : QObject {
    std::function<void()> noted;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) noted();
      return false;
    }
  } paints;
  paints.noted = [&] { note("paint"); };
  form.installEventFilter(&paints);
  form.bgraLedEx2->OnChange = [&](TbgraLedEx*) { note("lamp"); };
  const QString wait = QString::number(kWait);
  const QString none = QString::number(kNone);

  // The first painting is done before anything is counted.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  // Drawn once the dialog has closed, before the load: the table's reset.
  const auto afterTheDialog = [&](const char* load) {
    const qsizetype paint = seen.indexOf(QStringLiteral("paint ") + wait);
    EXPECT_GE(paint, 0) << load << ": drawn";
    // The table's reset is the last event of a load.
    EXPECT_EQ(seen.lastIndexOf(QStringLiteral("reset ") + wait), seen.size() - 1) << load;
    EXPECT_LT(paint, seen.size() - 1) << load << ": drawn before the load";
    // Exactly one paint, made under the wait cursor, happens between the dialog and the load.
    EXPECT_EQ(seen.filter(QStringLiteral("paint ")).size(), 1) << load << ": once";
    for (const QString& step : seen) EXPECT_TRUE(step.endsWith(u' ' + wait)) << load;
  };
  // Clicked at once, so that only what the click itself draws is seen.
  const auto load = [&](QPushButton* button, const QString& path) {
    // Pending paints are flushed before `seen` is cleared, so that only the click's own events are
    // counted.
    QCoreApplication::processEvents();
    seen.clear();
    dialogs.ChooseFile(path);
    button->click();
  };
  load(form.Button1, File(QStringLiteral("a.kar"), KarvonBytes()));
  ASSERT_FALSE(seen.isEmpty());
  // The Karvon table is emptied before its dialog opens, outside the wait cursor. The CSV load has
  // no such reset.
  EXPECT_EQ(seen.takeFirst(), QStringLiteral("reset ") + none) << "emptied before the dialog";
  afterTheDialog("Karvon");
  load(form.Button2, File(QStringLiteral("w.csv"), "42;12\n43;13\n"));
  afterTheDialog("CSV");
  form.removeEventFilter(&paints);

  form.LabeledEdit3->setText(QStringLiteral("2"));
  Click(form.Button5);
  form.RadioGroup2->Button(0)->click();
  seen.clear();
  Click(form.Button3);
  // Both lamp changes of the transfer, yellow and then green, happen under the wait cursor.
  EXPECT_EQ(seen, (QStringList{QStringLiteral("lamp ") + wait, QStringLiteral("lamp ") + wait}));
  seen.clear();
  Click(form.Button4);
  ASSERT_EQ(dialogs.messages.size(), 1) << dialogs.errors.join(u'|').toStdString();
  EXPECT_TRUE(seen.contains(QStringLiteral("reset ") + wait))
      << "the window reset after the message";
  // The window's reset after the save's message also happens under the wait cursor.
  EXPECT_FALSE(seen.contains(QStringLiteral("reset ") + none));
  form.bgraLedEx2->OnChange = nullptr;

  // Errors of a transfer, a load and a save.
  LoadKarvon(File(QStringLiteral("a.kar"), KarvonBytes()));
  LoadCsv(File(QStringLiteral("w.csv"), "42;12\n43;13\n"));
  Click(form.Button5);
  form.RadioGroup2->Button(0)->click();
  form.LabeledEdit3->setText(QStringLiteral("x"));
  // Four errors follow: the transfer's invalid threshold "x", the missing Karvon file, the missing
  // CSV file and the save into a missing folder.
  Click(form.Button3);
  LoadKarvon(dir.filePath(QStringLiteral("missing.kar")));
  LoadCsv(dir.filePath(QStringLiteral("missing.csv")));
  form.LabeledEdit4->setText(QStringLiteral("no/such/folder"));
  form.Button4->setEnabled(true);
  Click(form.Button4);
  EXPECT_EQ(dialogs.errors.size(), 4) << dialogs.errors.join(u'|').toStdString();
  EXPECT_EQ(TFakeDialogs::Pointer(), kNone) << "restored after each click";

  // Opening 6 files, one message, four errors: the arrow over each.
  std::vector<int> expected(dialogs.pointers.size(), kNone);
  const auto message = std::find(dialogs.pointers.begin(), dialogs.pointers.end(), Qt::ArrowCursor);
  ASSERT_NE(message, dialogs.pointers.end()) << "the save's message over the wait cursor";
  expected[message - dialogs.pointers.begin()] = Qt::ArrowCursor;
  EXPECT_EQ(dialogs.pointers, expected);
  // Six open dialogs come from the loads at 915, 919, 938, 939, 944 and 945, plus the one message
  // and the four errors.
  EXPECT_EQ(dialogs.pointers.size(), 6u + 1u + 4u);
}

TEST_F(Handlers, AbortInTheErrorDialogEndsTheProgramAtOnce) {
  dialogs.abortOnError = true;
  form.LabeledEdit3->setText(QStringLiteral("x"));
  // The scripted error dialog answers Abort. The click must then end the process with code 1,
  // which EXPECT_EXIT checks in a child process.
  EXPECT_EXIT(Click(form.Button5), testing::ExitedWithCode(1), "");
}

TEST_F(Handlers, FailedSaveChangesNothingOnTheWindow) {
  LoadKarvon(File(QStringLiteral("a.kar"), KarvonBytes()));
  // A name that leads out of the save folder is refused, and nothing is created beside it.
  form.LabeledEdit4->setText(QStringLiteral("../outside.txt"));
  form.Button4->setEnabled(true);
  Click(form.Button4);
  ASSERT_EQ(dialogs.errors.size(), 1);
  EXPECT_TRUE(dialogs.errors[0].startsWith(QStringLiteral("Unable to create file \"")));
  EXPECT_TRUE(dialogs.messages.isEmpty());
  EXPECT_EQ(Records().Count(), 4);
  // The window stays as it was, with saving still enabled, so the operator can click again.
  EXPECT_TRUE(form.Button4->isEnabled());
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("outside.txt"))));

  // Another save holds the folder: after a while, the creation error of
  // its lock file, and the window as it was for another click.
  {
    platform::TFolder other;
    ASSERT_TRUE(other.Open(dir.filePath(QStringLiteral("Osszefuzott")).toStdString()).Ok());
    // Another save's lock on the folder is held while this one runs.
    ASSERT_TRUE(other.TryLock(kLockFileName).Ok());
    form.LabeledEdit4->setText(QStringLiteral("held.txt"));
    Click(form.Button4);
    ASSERT_EQ(dialogs.errors.size(), 2);
    // The error names the lock file and gives the held folder's reason in words.
    EXPECT_EQ(
        dialogs.errors[1],
        QStringLiteral("Unable to create file \"") +
            QDir::toNativeSeparators(dir.filePath(QStringLiteral("Osszefuzott/.oxbelt.lock"))) +
            QStringLiteral("\": A mappát egy másik mentés tartja zárolva.") + kPress);
    EXPECT_TRUE(form.Button4->isEnabled());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("Osszefuzott/held.txt"))));
  }

  // The merged file cannot be created and the log's folder is missing: the
  // merged file's error, the first of the pair.
  QDir(dir.filePath(QStringLiteral("log"))).removeRecursively();
  // A folder named "taken" stands where the merged file would be created, and the log folder is
  // gone.
  QDir(dir.path()).mkpath(QStringLiteral("Osszefuzott/taken"));
  form.LabeledEdit4->setText(QStringLiteral("taken"));
  Click(form.Button4);
  ASSERT_EQ(dialogs.errors.size(), 3);
  // Of the two failures, the merged file's error is the one reported.
  EXPECT_TRUE(dialogs.errors[2].startsWith(
      QStringLiteral("Unable to create file \"") +
      QDir::toNativeSeparators(dir.filePath(QStringLiteral("Osszefuzott/taken"))) +
      QStringLiteral("\": ")))
      << dialogs.errors[2].toStdString();

  // With the whole save folder gone, the save fails again. The edit's name and the loaded rows
  // stay.
  QDir(dir.filePath(QStringLiteral("Osszefuzott"))).removeRecursively();
  form.LabeledEdit4->setText(QStringLiteral("x.txt"));
  Click(form.Button4);
  EXPECT_EQ(dialogs.errors.size(), 4);
  EXPECT_EQ(form.LabeledEdit4->text(), QStringLiteral("x.txt"));
  EXPECT_EQ(Records().Count(), 4);
}

// Memory that cannot be had is the toolkit's own words in the error dialog,
// not the library's class name.
TEST(ErrorHandling, OutOfMemoryInWords) {
  TFakeDialogs dialogs;
  // The handler runs outside any window, and the exception it throws is caught and reported
  // through the error dialog.
  RunHandler([] { throw std::bad_alloc(); });
  EXPECT_EQ(dialogs.errors, QStringList{QStringLiteral("Out of memory.") + kPress});
}

}  // namespace
