// oxbelt-batch against the same fixtures as the window: the same files, byte
// for byte, and its exit statuses.

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTest>

#include "app/Unit1.h"
#include "support/FakeDialogs.h"
#include "support/TestFiles.h"
#include "toolkit/ProgramFolder.h"

namespace {

struct TRun {
  int status;
  std::string out, err;
};

TRun Batch(const QStringList& arguments) {
  QProcess process;
  process.start(QStringLiteral(OXBELT_BATCH_PATH), arguments);
  process.closeWriteChannel();
  EXPECT_TRUE(process.waitForFinished(60000));
  return {process.exitCode(), process.readAllStandardOutput().toStdString(),
          process.readAllStandardError().toStdString()};
}

class BatchTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* folder :
         {"window/Osszefuzott", "window/log", "batch/Osszefuzott", "batch/log"}) {
      QDir(dir.path()).mkpath(QString::fromUtf8(folder));
    }
    karvon = dir.filePath(QStringLiteral("k.txt"));
    csv = dir.filePath(QStringLiteral("w.csv"));
    WriteBytes(karvon, KarvonLine("0000001", "1", "T") + "\r\n" +
                           KarvonLine("0000002", "", "2026.\xe9\xe1") + "\r\n" +
                           KarvonLine("0000042", "") + "\n" + KarvonLine("0000043", "") + "\r");
    WriteBytes(csv, "43;12,5;9\r\n042;7;99\r\n77;1;1\r\n");
  }

  QTemporaryDir dir;
  QString karvon, csv;
};

TEST_F(BatchTest, SameFilesAsTheWindow) {
  for (const bool positional : {false, true}) {
    {
      TFakeDialogs dialogs;
      TForm1 form;
      SetProgramFolderForTesting(dir.filePath(QStringLiteral("window")));
      dialogs.ChooseFile(karvon);
      form.Button1->click();
      dialogs.ChooseFile(csv);
      form.Button2->click();
      form.LabeledEdit3->setText(QStringLiteral("2"));
      form.Button5->click();
      form.RadioGroup2->SetItemIndex(1);
      form.RadioGroup1->SetItemIndex(positional ? 1 : 0);
      form.Button3->click();
      form.Button4->click();
      SetProgramFolderForTesting(QString());
      ASSERT_EQ(dialogs.messages.size(), 1) << dialogs.errors.join(u'\n').toStdString();
    }
    QStringList arguments{karvon,
                          csv,
                          QStringLiteral("--column"),
                          QStringLiteral("3"),
                          QStringLiteral("--test-rows"),
                          QStringLiteral("2"),
                          QStringLiteral("--out"),
                          dir.filePath(QStringLiteral("batch"))};
    if (positional) arguments << QStringLiteral("--positional");
    const TRun run = Batch(arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    // The datum's bytes, Latin-2 as they came, name both files.
    const std::string name = "2026.\xe9\xe1.txt";
    const auto out = [&](const char* who, const std::string& file) {
      return dir.path().toStdString() + "/" + who + "/" + file;
    };
    EXPECT_EQ(ReadBytes(out("batch", "Osszefuzott/" + name)),
              ReadBytes(out("window", "Osszefuzott/" + name)));
    EXPECT_EQ(ReadBytes(out("batch", "log/" + name + ".log")),
              ReadBytes(out("window", "log/" + name + ".log")));
    const std::string expectedOut =
        "Karvon sorok (tesztsorok nélkül): 2\nCSV sorok: 3\nA sorok száma különböző.\n"
        "A mentés sikeres! Útvonal: " +
        out("batch", "Osszefuzott/" + name) + "\r\nLog: " + out("batch", "log/" + name + ".log") +
        "\n";
    if (!positional) {
      EXPECT_EQ(run.out, expectedOut);
      EXPECT_EQ(ReadBytes(out("batch", "log/" + name + ".log")),
                "43->43\r\n42->42\r\n77->nincs min. adat\r\n");
    }
  }
}

TEST_F(BatchTest, ExitStatuses) {
  const QString folder = dir.filePath(QStringLiteral("batch"));
  const QStringList base{karvon,
                         csv,
                         QStringLiteral("--column"),
                         QStringLiteral("2"),
                         QStringLiteral("--test-rows"),
                         QStringLiteral("2"),
                         QStringLiteral("--out"),
                         folder,
                         QStringLiteral("--name"),
                         QStringLiteral("keep.txt")};
  TRun run = Batch(base);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string saved = ReadBytes(folder + QStringLiteral("/Osszefuzott/keep.txt"));

  // An error stops the cycle: nothing is saved and the earlier files stay.
  WriteBytes(csv, "sorszam;suly\r\n43;12\r\n");
  run = Batch(base);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "\"sorszam\" is an invalid integer.\n");
  EXPECT_EQ(ReadBytes(folder + QStringLiteral("/Osszefuzott/keep.txt")), saved);

  run = Batch(QStringList(base).replaceInStrings(karvon, dir.filePath(QStringLiteral("none.txt"))));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "File not found.\n");
  // Both files are read at once, but the errors come in the window's order.
  QStringList bothWrong = QStringList(base).replaceInStrings(karvon, dir.path());
  bothWrong.replaceInStrings(csv, dir.filePath(QStringLiteral("none.csv")));
  run = Batch(bothWrong);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "Access denied.\n") << "the Karvon file's error first";
  run = Batch(QStringList(base).replaceInStrings(csv, dir.filePath(QStringLiteral("none.csv"))));
  EXPECT_EQ(run.err, "File not found.\n");

  WriteBytes(csv, "43;12\r\n");
  run = Batch(QStringList(base) << QStringLiteral("--require-equal-counts"));
  EXPECT_EQ(run.status, 3) << "the counts differ: 2 against 1";
  EXPECT_EQ(ReadBytes(folder + QStringLiteral("/Osszefuzott/keep.txt")), saved);

  for (const QStringList& wrong :
       {QStringList{karvon, csv, QStringLiteral("--column"), QStringLiteral("5")},
        QStringList{karvon, QStringLiteral("--column"), QStringLiteral("2")},
        QStringList{karvon, csv, QStringLiteral("--colour")}}) {
    run = Batch(wrong);
    EXPECT_EQ(run.status, 2) << wrong.join(u' ').toStdString();
    EXPECT_NE(run.err.find("Usage:"), std::string::npos);
  }
  EXPECT_EQ(Batch({QStringLiteral("--version")}).out, "oxbelt-batch 3.0\n");
  run = Batch({QStringLiteral("--help")});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("--require-equal-counts"), std::string::npos);
}

}  // namespace
