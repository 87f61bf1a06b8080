// Files opened the desktop's way: dropped on the real window through the
// platform's drag entry, or named on the command line; each way against the
// two "Betölt" buttons with their scripted dialogs.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <cstdio>
#include <memory>

#include "app/CommandLine.h"
#include "app/FileDrops.h"
#include "app/Unit1.h"
#include "support/Drops.h"
#include "support/FakeDialogs.h"
#include "support/TestFiles.h"
#include "toolkit/FileNames.h"

namespace {

// Every error box the tests expect is "File not found." followed by this tail, so the wording here
// has to match the program's own box text word for word.
const QString kPress = QStringLiteral(
    "\n\nPress OK to ignore and risk data corruption.\nPress Abort to kill the program.");

// Everything the window shows that a load, a check or a transfer changes.
std::string State(TForm1& f) {
  // State builds one "name=value" line per field, so two windows can be compared with a single
  // EXPECT_EQ, and a failure prints exactly which field differs.
  std::string state;
  const auto add = [&](const char* what, const std::string& value) {
    state += std::string(what) + '=' + value + '\n';
  };
  add("LabeledEdit1", f.LabeledEdit1->TextBytes());
  add("LabeledEdit2", f.LabeledEdit2->TextBytes());
  add("LabeledEdit3", f.LabeledEdit3->TextBytes());
  add("LabeledEdit4", f.LabeledEdit4->TextBytes());
  add("Edit1", f.Edit1->text().toStdString());
  add("Edit2", f.Edit2->text().toStdString());
  // A hidden Label1 is recorded as "(hidden)" rather than by its text, so whatever text a hidden
  // label still holds never makes two windows differ.
  add("Label1", f.Label1->isVisible() ? f.Label1->text().toStdString() : "(hidden)");
  add("Button3", f.Button3->isEnabled() ? "enabled" : "disabled");
  add("Button4", f.Button4->isEnabled() ? "enabled" : "disabled");
  // Both lamp colours go into one entry, joined by a comma, in the order LedEx1 then LedEx2.
  add("lamps", std::to_string(f.bgraLedEx1->Color()) + ',' + std::to_string(f.bgraLedEx2->Color()));
  add("Memo1", f.Memo1->toPlainText().toStdString());
  // The Karvon table (ListView2) comes before the CSV table. Each table starts with its own "rows"
  // count, so rows that moved from one table to the other can never give the same string.
  for (TListView* view : {f.ListView2, f.ListView1}) {
    add("rows", std::to_string(view->Items().Count()));
    for (std::int64_t r = 0; r < view->Items().Count(); ++r) add("row", RowText(view->Items(), r));
  }
  return state;
}

// Each test gets its own scratch folder, the scripted dialogs, and a window whose folder is that
// scratch folder. The members are declared in this order so that dir exists before form is built
// from dir.path().
class Opening : public testing::Test {
 protected:
  void SetUp() override {
    // Osszefuzott and log are the folders the cycle saves into, and pair holds the files the tests
    // write.
    QDir(dir.path()).mkpath(QStringLiteral("Osszefuzott"));
    QDir(dir.path()).mkpath(QStringLiteral("log"));
    QDir(dir.path()).mkpath(QStringLiteral("pair"));
    form.show();
    // Drops and clicks are sent only after the window is exposed, so they reach a window that is
    // really shown on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  }

  // The file's whole name as the window shows it (with "\\" on Windows).
  QString File(const QString& name, std::string_view bytes) {
    // The path is returned with native separators because that is how the edits show a loaded
    // file. The tests compare LabeledEdit1 and LabeledEdit2 against this value.
    const QString path = dir.filePath(name);
    WriteBytes(path, bytes);
    return QDir::toNativeSeparators(path);
  }
  // 4 records, the last two numbered 42 and 43.
  static std::string KarvonBytes() {
    // Four records: every Records().Count() == 4 in these tests counts this content.
    return KarvonLine("0000001", "111,1", "T0") + "\r\n" + KarvonLine("0000002", "", "2026.12.15") +
           "\r\n" + KarvonLine("0000042", "") + "\r\n" + KarvonLine("0000043", "") + "\r\n";
  }
  // Each path is turned into a file URI through its native name bytes, so a name that QString
  // cannot hold still reaches the drop as it is. By default the source offers copy, move and link.
  static TDropAnswer Drop(QWidget* target, const QStringList& paths,
                          Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction |
                                                    Qt::LinkAction,
                          QPoint at = QPoint(-1, -1)) {
    QStringList uris;
    for (const QString& path : paths) uris << FileUri(FileNameBytes(path));
    return DragAndDrop(target, *UriList(uris), offered, at);
  }
  // A real mouse click goes through the button's mouse handling, as an operator's click would.
  static void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
  TTable& Records() { return form.ListView2->Items(); }
  TTable& Weights() { return form.ListView1->Items(); }

  TScratchFolder dir;
  TFakeDialogs dialogs;
  // Built on dir.path(), which is why dir is declared above it.
  TForm1 form{nullptr, dir.path()};
};

// A file dropped on any control of a side loads into that side alone, the
// drag showing a copy all the way; no dialog is opened.
TEST_F(Opening, EachSideTakesAFileDroppedOnAnyOfItsControls) {
  const QString karvon = File(QStringLiteral("pair/a.kar"), KarvonBytes());
  const QString csv = File(QStringLiteral("pair/w.csv"), "42;10\n43;11\n44;12\n");
  const QPoint caption(30, 6);  // the group box's caption, above its table
  const struct {
    const char* name;
    QWidget* target;
    QPoint at;
    bool karvonSide;
  } cases[] = {
      {"Karvon edit", form.LabeledEdit1, {-1, -1}, true},
      {"Karvon label", form.LabeledEdit1->Label(), {-1, -1}, true},
      {"Button1", form.Button1, {-1, -1}, true},
      {"Karvon table", form.ListView2->viewport(), {-1, -1}, true},
      {"Karvon caption", form.GroupBox2, caption, true},
      {"CSV edit", form.LabeledEdit2, {-1, -1}, false},
      {"CSV label", form.LabeledEdit2->Label(), {-1, -1}, false},
      {"Button2", form.Button2, {-1, -1}, false},
      {"CSV table", form.ListView1->viewport(), {-1, -1}, false},
      {"CSV caption", form.GroupBox1, caption, false},
  };
  // Each case starts from empty tables and edits. That way the checks on the other side show that
  // only this drop loaded anything: for example, a Karvon drop must leave LabeledEdit2 empty and
  // zero weights.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Records().Clear();
    Weights().Clear();
    form.LabeledEdit1->clear();
    form.LabeledEdit2->clear();
    const TDropAnswer answer =
        Drop(c.target, {c.karvonSide ? karvon : csv}, Qt::CopyAction | Qt::MoveAction, c.at);
    EXPECT_TRUE(answer.dragTaken);
    EXPECT_EQ(answer.dragAction, Qt::CopyAction);
    EXPECT_TRUE(answer.dropTaken);
    EXPECT_EQ(answer.dropAction, Qt::CopyAction) << "a copy, never a move";
    EXPECT_EQ(form.LabeledEdit1->text(), c.karvonSide ? karvon : QString());
    EXPECT_EQ(form.LabeledEdit2->text(), c.karvonSide ? QString() : csv);
    // 4 is the number of records in KarvonBytes, and 3 is the number of lines in the CSV written
    // above.
    EXPECT_EQ(Records().Count(), c.karvonSide ? 4 : 0);
    EXPECT_EQ(Weights().Count(), c.karvonSide ? 0 : 3);
  }
  // These three checks come after the loop, so they cover all ten drops together.
  EXPECT_TRUE(dialogs.lastFileNames.isEmpty()) << "no dialog was opened";
  EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(u'|').toStdString();
  EXPECT_TRUE(dialogs.messages.isEmpty());
}

// The caption editor, opened after the window was made, is on the Karvon
// side too: a file dropped on it loads, its path is not typed into it.
TEST_F(Opening, AFileDroppedOnTheCaptionEditorLoads) {
  const QString karvon = File(QStringLiteral("pair/a.kar"), KarvonBytes());
  Drop(form.Button1, {karvon});
  TListView* view = form.ListView2;
  // A click and then a double-click on row 1, column 4 opens an in-place editor, which is found as
  // the viewport's QLineEdit child.
  const QPoint cell = view->visualRect(view->model()->index(1, 4)).center();
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell);
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell);
  auto* editor = view->viewport()->findChild<QLineEdit*>();
  ASSERT_TRUE(editor);
  // The second file has a single record, so one row afterwards, together with LabeledEdit1 naming
  // b.kar, shows that the drop replaced the earlier load.
  const QString other = File(QStringLiteral("pair/b.kar"), KarvonLine("0000009", "") + "\n");
  const TDropAnswer answer = Drop(editor, {other});
  EXPECT_TRUE(answer.dropTaken);
  EXPECT_EQ(form.LabeledEdit1->text(), other);
  EXPECT_EQ(Records().Count(), 1);
  EXPECT_EQ(Records().Caption(0), "1") << "the path was not typed into a caption";
}

// Drops and clicks on two windows side by side, step for step: the same
// window afterwards, the same error boxes, the same folders the dialogs
// open in.
TEST_F(Opening, ADropIsTheButtonsOwnStep) {
  // A second window, built on the same folder, gets each file through the scripted dialog and a
  // button click, while form gets the same file by a drop.
  TForm1 clicked{nullptr, dir.path()};
  clicked.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&clicked));
  QDir(dir.path()).mkpath(QStringLiteral("other"));
  const QString karvon = File(QStringLiteral("pair/a.kar"), KarvonBytes());
  const QString csv = File(QStringLiteral("pair/w.csv"), "043;12,5\n42;70\n99;1\n");
  const QString csv2 = File(QStringLiteral("other/w2.csv"), "42;5\n43;6\n");
  const QString karvon2 = File(QStringLiteral("other/b.kar"), KarvonBytes() + KarvonBytes());
  const QString missing =
      QDir::toNativeSeparators(dir.filePath(QStringLiteral("pair/missing.kar")));
  const QString missingCsv =
      QDir::toNativeSeparators(dir.filePath(QStringLiteral("pair/missing.csv")));

  struct TStep {
    const char* name;
    bool karvonSide;
    QString path;
  };
  // The errors are cleared before each half and the drop's errors are kept apart, so each window's
  // error boxes are compared only with the other window's boxes for the same step. The CSV side is
  // dropped on ListView1's viewport, the Karvon side on LabeledEdit1.
  const auto both = [&](const TStep& step) {
    SCOPED_TRACE(step.name);
    dialogs.errors.clear();
    Drop(step.karvonSide ? form.LabeledEdit1 : static_cast<QWidget*>(form.ListView1->viewport()),
         {step.path});
    const QStringList dropErrors = dialogs.errors;
    dialogs.errors.clear();
    // The scripted dialog gets the same path before the click, so both windows are handed the same
    // file.
    dialogs.ChooseFile(step.path);
    Click(step.karvonSide ? clicked.Button1 : clicked.Button2);
    EXPECT_EQ(dropErrors, dialogs.errors);
    EXPECT_EQ(State(form), State(clicked));
  };
  // Both windows run the same check and transfer: 2 test rows, Button5, column item 0, then
  // Button3.
  const auto checkAndTransfer = [&] {
    for (TForm1* f : {&form, &clicked}) {
      f->LabeledEdit3->setText(QStringLiteral("2"));
      Click(f->Button5);
      f->RadioGroup2->Button(0)->click();
      Click(f->Button3);
    }
  };

  both({"Karvon", true, karvon});
  both({"missing Karvon", true, missing});
  // Because both() clears the errors between its halves, what is left here is the clicked window's
  // error for the missing file alone, and exactly one box is expected.
  EXPECT_EQ(dialogs.errors, QStringList{QStringLiteral("File not found.") + kPress});
  both({"Karvon again", true, karvon});
  both({"CSV", false, csv});
  both({"missing CSV", false, missingCsv});
  both({"CSV again", false, csv});
  checkAndTransfer();
  // An ASSERT is used here because the later checks that the lamp stays green only mean something
  // if the transfer has turned it green.
  ASSERT_EQ(form.bgraLedEx2->Color(), clGreen);
  ASSERT_FALSE(form.Memo1->toPlainText().isEmpty());
  // After a transfer the lamps, the memo, the verdict and the save name stay
  // as a button's load leaves them.
  both({"CSV after the transfer", false, csv2});
  // csv2 and karvon2 lie in "other", so the dialog folders checked below must follow the last
  // files dropped, not the first ones.
  both({"Karvon after the transfer", true, karvon2});
  EXPECT_EQ(form.bgraLedEx2->Color(), clGreen);

  // The dialogs then open where the dropped files were, as after a choice.
  dialogs.lastFileNames.clear();
  // One cancel is queued for each of the two clicks, so neither dialog loads anything.
  // lastFileNames keeps the names the dialogs were opened with.
  dialogs.CancelNext();
  dialogs.CancelNext();
  Click(form.Button1);
  Click(form.Button2);
  EXPECT_EQ(dialogs.lastFileNames, (QStringList{karvon2, csv2}));
}

// A drop loaded as a dropped name, and a dialog's partner, opening beside it.
TEST_F(Opening, ADialogOpensBesideTheFileDroppedOnTheOtherSide) {
  // Only the Karvon file is dropped. The CSV dialog must then start in the pair folder, where that
  // file lies.
  Drop(form.Button1, {File(QStringLiteral("pair/a.kar"), KarvonBytes())});
  dialogs.CancelNext();
  Click(form.Button2);
  EXPECT_EQ(dialogs.lastInitialDirs, QStringList{dir.filePath(QStringLiteral("pair"))});
}

// Two files dropped together anywhere: the one ending in .csv, in any case,
// is the CSV; the Karvon file loads first, each with its own error box.
TEST_F(Opening, TwoFilesDroppedAnywhereGoToTheirSides) {
  // Each text change of the two edits is logged with a K: or C: prefix, which shows which side
  // loaded a file and in which order.
  QStringList order;
  QObject::connect(form.LabeledEdit1, &QLineEdit::textChanged, &form,
                   [&](const QString& text) { order << QStringLiteral("K:") + text; });
  QObject::connect(form.LabeledEdit2, &QLineEdit::textChanged, &form,
                   [&](const QString& text) { order << QStringLiteral("C:") + text; });
  const QString karvon = File(QStringLiteral("pair/a.txt"), KarvonBytes());
  const QString dat = File(QStringLiteral("pair/a.dat"), KarvonBytes());
  const QString csv = File(QStringLiteral("pair/w.csv"), "42;10\n43;11\n");
  // U.CSV and x.Csv check that the .csv ending is matched in upper and mixed case.
  const QString upper = File(QStringLiteral("pair/U.CSV"), "42;10\n");
  const QString mixed = File(QStringLiteral("pair/x.Csv"), "42;10\n43;11\n44;12\n");
  const struct {
    const char* name;
    QWidget* target;
    QStringList dropped;
    QString karvon, csv;
    std::int64_t weights;
  } cases[] = {
      {"on the memo", form.Memo1->viewport(), {karvon, csv}, karvon, csv, 2},
      {"CSV first, on the Karvon edit", form.LabeledEdit1, {upper, karvon}, karvon, upper, 1},
      {"on the CSV table", form.ListView1->viewport(), {dat, mixed}, dat, mixed, 3},
      {"on a radio group", form.RadioGroup2, {mixed, dat}, dat, mixed, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    form.LabeledEdit1->clear();
    form.LabeledEdit2->clear();
    order.clear();
    const TDropAnswer answer = Drop(c.target, c.dropped);
    EXPECT_TRUE(answer.dragTaken && answer.dropTaken);
    // Whatever the drop order, the Karvon edit changes first and the CSV edit second.
    EXPECT_EQ(order, (QStringList{QStringLiteral("K:") + c.karvon, QStringLiteral("C:") + c.csv}));
    EXPECT_EQ(Records().Count(), 4);
    EXPECT_EQ(Weights().Count(), c.weights);
  }
  // Both missing: both error boxes, the Karvon file's first.
  order.clear();
  // The CSV is named first here, yet order must still begin with K:.
  Drop(form.Memo1->viewport(),
       {dir.filePath(QStringLiteral("gone.csv")), dir.filePath(QStringLiteral("gone.kar"))});
  EXPECT_EQ(dialogs.errors, (QStringList{QStringLiteral("File not found.") + kPress,
                                         QStringLiteral("File not found.") + kPress}));
  // Two entries are expected because each edit takes the missing file's name, even though neither
  // file loads.
  EXPECT_EQ(order.size(), 2);
  EXPECT_TRUE(order.value(0).startsWith(QStringLiteral("K:")));
  EXPECT_EQ(Records().Count(), 0);
  EXPECT_EQ(Weights().Count(), 0);
  EXPECT_TRUE(dialogs.messages.isEmpty());
}

// What cannot be loaded as a pair is refused with a message, and the window
// stays as it was; a single file off both sides is not taken at all.
TEST_F(Opening, RefusedDropsChangeNothing) {
  const QString karvon = File(QStringLiteral("pair/a.kar"), KarvonBytes());
  const QString csv = File(QStringLiteral("pair/w.csv"), "42;10\n43;11\n");
  const QString csv2 = File(QStringLiteral("pair/w2.csv"), "42;10\n");
  const QString text = File(QStringLiteral("pair/notes.txt"), "x\n");
  const QString folder = dir.filePath(QStringLiteral("pair"));
  // A valid pair is loaded first, so before describes a filled window, and every refused drop must
  // leave even loaded tables untouched.
  Drop(form.Memo1->viewport(), {karvon, csv});
  ASSERT_EQ(Records().Count(), 4);
  const std::string before = State(form);
  const QString folderMessage =
      QString::fromUtf8(kDropFolderText).arg(QDir::toNativeSeparators(folder));
  const QString undecided = QString::fromUtf8(kDropUndecidedText);
  const struct {
    const char* name;
    QWidget* target;
    QStringList uris;  // empty: `files`
    QStringList files;
    QString message;  // empty: the drag is not taken
  } cases[] = {
    {"a folder on the Karvon edit", form.LabeledEdit1, {}, {folder}, folderMessage},
    {"a folder and a file", form.Memo1->viewport(), {}, {csv, folder}, folderMessage},
    {"an address",
     form.ListView1->viewport(),
     {QStringLiteral("https://example.org/w.csv")},
     {},
     QString::fromUtf8(kDropNotLocalText).arg(QStringLiteral("https://example.org/w.csv"))},
#if !OXBELT_PLATFORM_WINDOWS
    {"a file on another host",
     form.LabeledEdit2,
     {QStringLiteral("file://station/w.csv")},
     {},
     QString::fromUtf8(kDropNotLocalText).arg(QStringLiteral("file://station/w.csv"))},
#endif
    {"three files", form.Button1, {}, {karvon, csv, text}, QString::fromUtf8(kDropTooManyText)},
    {"two CSV files", form.ListView2->viewport(), {}, {csv, csv2}, undecided},
    {"no CSV file", form.LabeledEdit2, {}, {karvon, text}, undecided},
    {"one file on the memo", form.Memo1->viewport(), {}, {karvon}, {}},
    {"one file on the test rows", form.LabeledEdit3, {}, {csv}, {}},
    {"one file on the check", form.Button5, {}, {csv}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs.messages.clear();
    QStringList uris = c.uris;
    // Raw addresses come first and file URIs follow; each case sets one list or the other.
    for (const QString& file : c.files) uris << FileUri(FileNameBytes(file));
    const TDropAnswer answer = DragAndDrop(c.target, *UriList(uris));
    // An empty message means the drag itself is refused. Otherwise both the drag and the drop are
    // taken, and the refusal is shown only by the message.
    EXPECT_EQ(answer.dragTaken, !c.message.isEmpty());
    EXPECT_EQ(answer.dropTaken, !c.message.isEmpty());
    EXPECT_EQ(dialogs.messages, c.message.isEmpty() ? QStringList() : QStringList{c.message});
    // This holds for every case, including the drops that are taken.
    EXPECT_EQ(State(form), before);
  }
  EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(u'|').toStdString();
  EXPECT_TRUE(dialogs.lastFileNames.isEmpty());
}

// A source that offers only to move the file is refused (the move would
// remove it); one that offers a link is taken as a link. Text dragged into
// an edit is the edit's, as before.
TEST_F(Opening, NeverAMoveAndTextStaysTheEdits) {
  const QString karvon = File(QStringLiteral("pair/a.kar"), KarvonBytes());
  // With only a move offered, the drop is refused both while dragging and on the drop, and the
  // file must still exist afterwards.
  const TDropAnswer move = Drop(form.LabeledEdit1, {karvon}, Qt::MoveAction);
  EXPECT_FALSE(move.dragTaken);
  EXPECT_FALSE(move.dropTaken);
  EXPECT_EQ(Records().Count(), 0);
  EXPECT_TRUE(QFile::exists(karvon));

  // With a link offered, the drop ends as a link and the four records load.
  const TDropAnswer link = Drop(form.LabeledEdit1, {karvon}, Qt::LinkAction);
  EXPECT_EQ(link.dropAction, Qt::LinkAction);
  EXPECT_EQ(Records().Count(), 4);

  form.LabeledEdit3->clear();
  // Plain text with no URIs is the edit's own input: it lands in LabeledEdit3 and gives no
  // message.
  QMimeData text;
  text.setText(QStringLiteral("7"));
  const TDropAnswer typed = DragAndDrop(form.LabeledEdit3, text, Qt::CopyAction);
  EXPECT_TRUE(typed.dropTaken);
  EXPECT_EQ(form.LabeledEdit3->text(), QStringLiteral("7"));
  EXPECT_TRUE(dialogs.messages.isEmpty());
}

// A name Qt's text cannot hold (on POSIX, bytes that are not UTF-8) loads by
// its bytes, dropped or given; the edit keeps them. On Windows names are
// UTF-16, and a Hungarian name arrives whole.
TEST_F(Opening, NamesLoadAsTheirBytes) {
#if OXBELT_PLATFORM_WINDOWS
  const std::string karvonName = "\xc3\xa1rv\xc3\xadz.kar";
  const std::string csvName = "\xc5\x91r.csv";
#else
  const std::string karvonName = "\xe1rv\xedz.kar";
  const std::string csvName = "\xf5r.csv";
#endif
  // The folder as native bytes with a trailing separator, so the file names can be appended to it
  // directly.
  const std::string folder = FileNameBytes(QDir::toNativeSeparators(dir.path() + u'/'));
  const std::string karvon = folder + karvonName;
  const std::string csv = folder + csvName;
  for (const auto& [name, bytes] :
       {std::pair{karvon, KarvonBytes()}, std::pair{csv, std::string("42;1\n")}}) {
#if OXBELT_PLATFORM_WINDOWS
    WriteBytes(FileNameText(name), bytes);
#else
    std::FILE* file = std::fopen(name.c_str(), "wb");
    ASSERT_TRUE(file);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    EXPECT_FALSE(QFile::exists(FileNameText(name))) << "Qt's text for the name names no file";
#endif
  }

  // TextBytes must hold the exact name bytes, while text() holds Qt's rendering of them.
  DragAndDrop(form.LabeledEdit1, *UriList({FileUri(karvon)}));
  EXPECT_EQ(form.LabeledEdit1->TextBytes(), karvon);
  EXPECT_EQ(form.LabeledEdit1->text(), FileNameText(karvon));
  EXPECT_EQ(Records().Count(), 4);
  DragAndDrop(form.ListView1->viewport(), *UriList({FileUri(csv)}));
  EXPECT_EQ(form.LabeledEdit2->TextBytes(), csv);
  EXPECT_EQ(Weights().Count(), 1);

#if !OXBELT_PLATFORM_WINDOWS
  // The same file by an address that names this machine.
  Records().Clear();
  // The same URI with "localhost" as its host must be taken as a local file; this case is built
  // only off Windows.
  DragAndDrop(form.Button1, *UriList({FileUri(karvon).replace(
                                QStringLiteral("file://"), QStringLiteral("file://localhost"))}));
  EXPECT_EQ(form.LabeledEdit1->TextBytes(), karvon);
  EXPECT_EQ(Records().Count(), 4);
#endif

  Records().Clear();
  Weights().Clear();
  // Given names go through the same byte strings that the command line would pass.
  OpenGivenFiles(form, {karvon, csv});
  EXPECT_EQ(Records().Count(), 4);
  EXPECT_EQ(Weights().Count(), 1);
  EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(u'|').toStdString();
}

TEST(WindowCommandLine, TakesUpToTwoFilesHelpAndVersion) {
  using TAction = TWindowCommandLine::TAction;
  // Every usage error ends with this hint; cases that expect kUsage append it to their text.
  const std::string usage = "\nTry 'oxbelt --help'.\n";
  const struct {
    std::vector<std::string> arguments;
    TAction action;
    std::vector<std::string> files;
    std::string text;  // the start of it
    int status;
  } cases[] = {
      {{"oxbelt"}, TAction::kOpen, {}, "", 0},
      {{"oxbelt", "k.txt"}, TAction::kOpen, {"k.txt"}, "", 0},
      {{"oxbelt", "k.txt", "w.csv"}, TAction::kOpen, {"k.txt", "w.csv"}, "", 0},
      {{"oxbelt", "\xe1.txt", "-"}, TAction::kOpen, {"\xe1.txt", "-"}, "", 0},
      {{"oxbelt", "--", "-k.txt", "--help"}, TAction::kOpen, {"-k.txt", "--help"}, "", 0},
      {{"oxbelt", "--help"}, TAction::kHelp, {}, "Usage: oxbelt [KARVON [CSV]]\n\n", 0},
      {{"oxbelt", "-h", "k.txt"}, TAction::kHelp, {}, "Usage: oxbelt [KARVON [CSV]]\n\n", 0},
      {{"oxbelt", "--version"}, TAction::kVersion, {}, "oxbelt 3.0\n", 0},
      {{"oxbelt", "-v"}, TAction::kVersion, {}, "oxbelt 3.0\n", 0},
      {{"oxbelt", "--bogus"}, TAction::kUsage, {}, "oxbelt: Unknown option 'bogus'." + usage, 2},
      {{"oxbelt", "k.txt", "-platform", "xcb"},
       TAction::kUsage,
       {},
       "oxbelt: Unknown options: p, l, a, t, f, o, r, m." + usage,
       2},
      {{"oxbelt", "a", "b", "c"},
       TAction::kUsage,
       {},
       "oxbelt: At most two files: KARVON and CSV." + usage,
       2},
  };
  // "--" ends the options, so "-k.txt" and "--help" become files. A single-dash word such as
  // "-platform" is read as a run of letter options, and each unknown letter is listed.
  for (const auto& c : cases) {
    const TWindowCommandLine command = ParseWindowCommandLine(c.arguments);
    SCOPED_TRACE(c.arguments.back());
    EXPECT_EQ(command.action, c.action);
    EXPECT_EQ(command.files, c.files);
    // Help and version text is compared by its start only, since the full help is long. Usage
    // errors are compared whole just below.
    EXPECT_EQ(command.text.substr(0, c.text.size()), c.text);
    if (c.action == TAction::kUsage) {
      EXPECT_EQ(command.text, c.text);
    }
    EXPECT_EQ(command.status, c.status);
  }
  const std::string help = ParseWindowCommandLine({"oxbelt", "--help"}).text;
  EXPECT_NE(help.find("-v, --version"), std::string::npos) << help;
  // The help text must not mention Qt's own option listing.
  EXPECT_EQ(help.find("--help-all"), std::string::npos) << "no Qt options are taken";
}

// The files given load as the buttons would, the Karvon file first; a name
// ending in .csv goes to the CSV side when the other does not; a relative
// name is taken from the working folder.
TEST_F(Opening, GivenFilesLoadAsTheButtonsWould) {
  const QString karvon = File(QStringLiteral("pair/k.txt"), KarvonBytes());
  const QString other = File(QStringLiteral("pair/w.txt"), "42;10\n");
  const QString csv = File(QStringLiteral("pair/W.CSV"), "42;10\n43;11\n");
  const std::string before = State(form);
  // An empty list must leave the window exactly as it was.
  OpenGivenFiles(form, {});
  EXPECT_EQ(State(form), before);

  QStringList order;
  QObject::connect(form.LabeledEdit1, &QLineEdit::textChanged, &form,
                   [&](const QString& text) { order << QStringLiteral("K:") + text; });
  QObject::connect(form.LabeledEdit2, &QLineEdit::textChanged, &form,
                   [&](const QString& text) { order << QStringLiteral("C:") + text; });
  const QString previous = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(dir.filePath(QStringLiteral("pair"))));
  const struct {
    std::vector<std::string> files;
    QStringList loaded;
  } cases[] = {
      {{"k.txt"}, {QStringLiteral("K:") + karvon}},
      {{"W.CSV"}, {QStringLiteral("C:") + csv}},
      {{"k.txt", "W.CSV"}, {QStringLiteral("K:") + karvon, QStringLiteral("C:") + csv}},
      {{"W.CSV", "k.txt"}, {QStringLiteral("K:") + karvon, QStringLiteral("C:") + csv}},
      {{"k.txt", "w.txt"}, {QStringLiteral("K:") + karvon, QStringLiteral("C:") + other}},
      {{FileNameBytes(karvon), "W.CSV"},
       {QStringLiteral("K:") + karvon, QStringLiteral("C:") + csv}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.files.front());
    form.LabeledEdit1->clear();
    form.LabeledEdit2->clear();
    order.clear();
    OpenGivenFiles(form, c.files);
    EXPECT_EQ(order, c.loaded);
  }
  // Files that cannot be loaded: the buttons' error boxes, one each.
  OpenGivenFiles(form, {"gone.txt", "gone.csv"});
  QDir::setCurrent(previous);
  EXPECT_EQ(dialogs.errors, (QStringList{QStringLiteral("File not found.") + kPress,
                                         QStringLiteral("File not found.") + kPress}));
  EXPECT_EQ(form.LabeledEdit1->text(),
            QDir::toNativeSeparators(dir.filePath(QStringLiteral("pair/gone.txt"))));
  EXPECT_EQ(form.LabeledEdit2->text(),
            QDir::toNativeSeparators(dir.filePath(QStringLiteral("pair/gone.csv"))));
  EXPECT_TRUE(form.isVisible());
  EXPECT_TRUE(dialogs.lastFileNames.isEmpty()) << "no dialog was opened";
}

// The example pair by every way in: the window afterwards, and the files the
// cycle then saves, are those after the two dialogs.
TEST(OpeningThePair, EveryWayLoadsTheExamplePairAsTheDialogsDo) {
  // Absolute as the system spells it (under Wine with its drive letter).
  const QString examples = QFileInfo(QStringLiteral(OXBELT_EXAMPLES_DIR)).absoluteFilePath();
  // Native separators, to match what the dialogs and edits show.
  const QString karvon = QDir::toNativeSeparators(examples + QStringLiteral("/karvon-minta.txt"));
  const QString csv = QDir::toNativeSeparators(examples + QStringLiteral("/sulyok-minta.csv"));
  TFakeDialogs dialogs;
  const struct {
    const char* name;
    std::function<void(TForm1&)> load;
  } ways[] = {
      {"dialogs",
       [&](TForm1& f) {
         dialogs.ChooseFile(karvon);
         QTest::mouseClick(f.Button1, Qt::LeftButton);
         dialogs.ChooseFile(csv);
         QTest::mouseClick(f.Button2, Qt::LeftButton);
       }},
      {"command line",
       [&](TForm1& f) {
         const TWindowCommandLine command =
             ParseWindowCommandLine({"oxbelt", FileNameBytes(csv), FileNameBytes(karvon)});
         OpenGivenFiles(f, command.files);
       }},
      {"two files dropped",
       [&](TForm1& f) {
         DragAndDrop(f.Memo1->viewport(),
                     *UriList({FileUri(FileNameBytes(csv)), FileUri(FileNameBytes(karvon))}));
       }},
      {"one on each side",
       [&](TForm1& f) {
         DragAndDrop(f.ListView2->viewport(), *UriList({FileUri(FileNameBytes(karvon))}));
         DragAndDrop(f.Button2, *UriList({FileUri(FileNameBytes(csv))}));
       }},
  };
  // The first way sets the reference window, merged file and log, and each later way must match
  // them byte for byte.
  std::string loaded, merged, log;
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    TScratchFolder dir;
    QDir(dir.path()).mkpath(QStringLiteral("Osszefuzott"));
    QDir(dir.path()).mkpath(QStringLiteral("log"));
    TForm1 form{nullptr, dir.path()};
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    way.load(form);
    // 22 is the number of records in the example Karvon file; the load must have finished before
    // the cycle goes on.
    ASSERT_EQ(form.ListView2->Items().Count(), 22);
    QTest::mouseClick(form.Button5, Qt::LeftButton);
    form.RadioGroup2->Button(0)->click();
    QTest::mouseClick(form.Button3, Qt::LeftButton);
    // The state is taken after the transfer and before Button4, whose save must show exactly one
    // message.
    const std::string state = State(form);
    QTest::mouseClick(form.Button4, Qt::LeftButton);
    ASSERT_EQ(dialogs.messages.size(), 1) << dialogs.errors.join(u'|').toStdString();
    dialogs.messages.clear();
    // The saved files are named by the date "2026.12.15", which the example data carries.
    const std::string m = ReadBytes(dir.filePath(QStringLiteral("Osszefuzott/2026.12.15.txt")));
    const std::string l = ReadBytes(dir.filePath(QStringLiteral("log/2026.12.15.txt.log")));
    if (loaded.empty()) {
      loaded = state;
      merged = m;
      log = l;
      EXPECT_FALSE(m.empty());
      continue;
    }
    EXPECT_EQ(state, loaded);
    EXPECT_EQ(m, merged);
    EXPECT_EQ(l, log);
  }
  EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(u'|').toStdString();
}

// Exit status and both output streams of one run.
struct TRun {
  int status;
  std::string out, err;
};

// The program itself, started with no display: what needs no window never
// asks for one.
TRun Window(const QStringList& arguments) {
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // The xcb platform with neither DISPLAY nor WAYLAND_DISPLAY set has no display to connect to. So
  // status 0 and an empty stderr show that the run never needed a window.
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  environment.remove(QStringLiteral("DISPLAY"));
  environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
  process.setProcessEnvironment(environment);
  process.start(QStringLiteral(OXBELT_WINDOW_PATH), arguments);
  // Closing stdin means the program sees the end of its input instead of waiting for more.
  process.closeWriteChannel();
  EXPECT_TRUE(process.waitForFinished(60000));
  return {process.exitCode(), process.readAllStandardOutput().toStdString(),
          process.readAllStandardError().toStdString()};
}

TEST(WindowProgram, HelpVersionAndUsageErrorsWithoutAWindow) {
  const TRun help = Window({QStringLiteral("--help")});
  EXPECT_EQ(help.status, 0);
  // rfind with position 0 returning 0 is a prefix test: the output starts with the usage line.
  EXPECT_EQ(help.out.rfind("Usage: oxbelt [KARVON [CSV]]\n", 0), 0u) << help.out;
  EXPECT_EQ(help.err, "");
  const TRun version = Window({QStringLiteral("--version")});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "oxbelt 3.0\n");
  // An unknown option still wins over a valid file name: status 2, nothing on stdout, and only the
  // first unknown option named.
  const TRun unknown = Window({QStringLiteral("--bogus"), QStringLiteral("k.txt")});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.out, "");
  EXPECT_EQ(unknown.err, "oxbelt: Unknown option 'bogus'.\nTry 'oxbelt --help'.\n");
  const TRun three = Window({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
  EXPECT_EQ(three.status, 2);
  EXPECT_EQ(three.err, "oxbelt: At most two files: KARVON and CSV.\nTry 'oxbelt --help'.\n");
}

}  // namespace
