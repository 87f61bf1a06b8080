// Qt's own dialogs as the operator meets them: each test answers the modal
// dialog from a timer, as the operator would, and looks at what it showed.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "support/QtPrint.h"
#include "support/TestFiles.h"
#include "widgets/Application.h"
#include "widgets/Dialogs.h"
#include "widgets/Memo.h"

namespace {

// Runs `answer` on the message box once it is shown.
void WhenShown(const std::function<void(QMessageBox&)>& answer) {
  QTimer::singleShot(0, [answer] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_TRUE(box) << "a message box is shown";
    answer(*box);
  });
}

QLabel* TextOf(QMessageBox& box) {
  return box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
}

const QString kError = ErrorDialogText(QStringLiteral("\"<b>x</b>\" is an invalid integer"));

TEST(ErrorDialog, ShowsFileContentAsPlainText) {
  QString shown;
  Qt::TextFormat format = Qt::AutoText;
  WhenShown([&](QMessageBox& box) {
    shown = TextOf(box)->text();
    format = TextOf(box)->textFormat();
    box.button(QMessageBox::Ok)->click();
  });
  EXPECT_TRUE(TQtDialogs().ShowErrorDialog(kError));
  EXPECT_EQ(format, Qt::PlainText);
  EXPECT_EQ(shown, kError) << "the tag as it stands, the line breaks kept";
}

TEST(ErrorDialog, EscapeAndClosingMeanOkOnlyAbortEnds) {
  const struct {
    const char* name;
    std::function<void(QMessageBox&)> answer;
    bool ok;
  } cases[] = {
      {"Escape", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }, true},
      {"close box", [](QMessageBox& box) { box.close(); }, true},
      {"Enter on the default", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); },
       true},
      {"Abort clicked", [](QMessageBox& box) { box.button(QMessageBox::Abort)->click(); }, false},
      {"Enter on a focused Abort",
       [](QMessageBox& box) {
         box.button(QMessageBox::Abort)->setFocus();
         QTest::keyClick(box.button(QMessageBox::Abort), Qt::Key_Return);
       },
       false},
      {"Space on a focused Abort",
       [](QMessageBox& box) {
         box.button(QMessageBox::Abort)->setFocus();
         QTest::keyClick(box.button(QMessageBox::Abort), Qt::Key_Space);
       },
       false},
  };
  for (const auto& c : cases) {
    WhenShown(c.answer);
    EXPECT_EQ(TQtDialogs().ShowErrorDialog(kError), c.ok) << c.name;
  }
}

TEST(MessageBox, ShowsASaveNameWithATagAsPlainTextOnTwoLines) {
  const QString message = QStringLiteral(
      "A mentés sikeres! Útvonal: /p/Osszefuzott/<i>nap</i>.txt\r\nLog: /p/log/<i>nap</i>.txt.log");
  QString shown;
  Qt::TextFormat format = Qt::AutoText;
  WhenShown([&](QMessageBox& box) {
    shown = TextOf(box)->text();
    format = TextOf(box)->textFormat();
    QTest::keyClick(&box, Qt::Key_Escape);
  });
  TQtDialogs().ShowMessage(message);
  EXPECT_EQ(format, Qt::PlainText);
  EXPECT_EQ(shown, QStringLiteral("A mentés sikeres! Útvonal: /p/Osszefuzott/<i>nap</i>.txt\nLog: "
                                  "/p/log/<i>nap</i>.txt.log"));
}

// A message of megabytes (a field of a file without line ends, quoted in the
// conversion's error) is shown at once: its middle left out, its start and
// the error's words at its end as they are, no character cut in two.
TEST(MessageBox, AVeryLongMessageIsShownWithoutItsMiddle) {
  const QString face = QStringLiteral("\U0001F600");  // two UTF-16 units
  const struct {
    QString text;
    QString head, tail;  // of the text shown
  } cases[] = {
      {u'"' + QString(2000000, u'x') + QStringLiteral("\" is an invalid integer."),
       u'"' + QString(1999, u'x'),
       QString(1976, u'x') + QStringLiteral("\" is an invalid integer.")},
      {QString(1999, u'a') + face + QString(2000000, u'b') + face + QString(1999, u'c'),
       QString(1999, u'a'), QString(1999, u'c')},  // each face at a cut left out whole
  };
  for (const auto& c : cases) {
    QString shown;
    WhenShown([&](QMessageBox& box) {
      shown = TextOf(box)->text();
      QTest::keyClick(&box, Qt::Key_Escape);
    });
    TQtDialogs().ShowMessage(c.text);
    EXPECT_EQ(shown, c.head + QStringLiteral(" \u2026 ") + c.tail);
  }
}

// Qt's texts in Hungarian under a Hungarian locale, English under any other;
// the error dialog's buttons read "OK" and "Abort" in both.
TEST(QtTexts, HungarianUnderAHungarianLocale) {
  struct TRestore {
    ~TRestore() { InstallQtTranslation(QLocale(QLocale::English)); }
  } restore;
  ASSERT_TRUE(InstallQtTranslation(QLocale(QLocale::Hungarian)))
      << "qtbase_hu.qm in " << QLibraryInfo::path(QLibraryInfo::TranslationsPath).toStdString()
      << " (Debian: qt6-translations-l10n)";
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Mégse"));
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "File &name:"),
            QStringLiteral("Fájl &neve:"));
  TMemo memo;
  std::unique_ptr<QMenu> menu(memo.CreateStandardContextMenu());
  QStringList captions;
  for (QAction* a : menu->actions()) {
    if (!a->isSeparator()) captions << a->text().section(u'\t', 0, 0);
  }
  EXPECT_EQ(captions, (QStringList{QStringLiteral("&Visszavonás"), QStringLiteral("Új&ra"),
                                   QStringLiteral("&Kivágás"), QStringLiteral("&Másolás"),
                                   QStringLiteral("&Beillesztés"), QStringLiteral("Törlés"),
                                   QStringLiteral("Összes kijelölése")}));

  QStringList buttons;
  WhenShown([&](QMessageBox& box) {
    buttons << box.button(QMessageBox::Ok)->text() << box.button(QMessageBox::Abort)->text();
    box.button(QMessageBox::Ok)->click();
  });
  TQtDialogs().ShowErrorDialog(kError);
  EXPECT_EQ(buttons, (QStringList{QStringLiteral("OK"), QStringLiteral("Abort")}));

  for (const QLocale::Language other : {QLocale::English, QLocale::German}) {
    EXPECT_FALSE(InstallQtTranslation(QLocale(other)));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
    menu.reset(memo.CreateStandardContextMenu());
    EXPECT_TRUE(menu->actions()[0]->text().startsWith(QStringLiteral("&Undo")));
  }
}

// Qt's open dialog opens at the dialog's own last file, or, while it has
// none, in the folder of the other dialog's last file.
TEST(OpenDialog, StartsAtItsOwnLastFileOrInThePartnersFolder) {
  TScratchFolder dir;
  QDir(dir.path()).mkpath(QStringLiteral("pair"));
  QDir(dir.path()).mkpath(QStringLiteral("elsewhere"));
  const QString karvonFile = dir.filePath(QStringLiteral("pair/a.kar"));
  const QString csvFile = dir.filePath(QStringLiteral("elsewhere/w.csv"));
  WriteBytes(karvonFile, "");
  WriteBytes(csvFile, "");
  TOpenDialog karvon, csv;
  karvon.Partner = &csv;
  csv.Partner = &karvon;
  QString shownFolder;
  QStringList shownFiles;
  const auto answer = [&](bool choose) {
    QTimer::singleShot(0, [&, choose] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_TRUE(dialog) << "a file dialog is shown";
      shownFolder = dialog->directory().absolutePath();
      shownFiles = dialog->selectedFiles();
      QMetaObject::invokeMethod(dialog, choose ? "accept" : "reject");
    });
  };

  karvon.FileName = karvonFile;
  answer(false);
  EXPECT_FALSE(csv.Execute());
  EXPECT_EQ(shownFolder, dir.filePath(QStringLiteral("pair"))) << "beside the Karvon file";
  EXPECT_TRUE(csv.FileName.isEmpty()) << "cancelled";

  csv.FileName = csvFile;
  answer(true);
  EXPECT_TRUE(csv.Execute());
  EXPECT_EQ(shownFolder, dir.filePath(QStringLiteral("elsewhere"))) << "its own file's";
  EXPECT_EQ(shownFiles, QStringList{csvFile});
  // With the system's separators, "\\" on Windows, as the edits show it.
  EXPECT_EQ(csv.FileName, QDir::toNativeSeparators(csvFile));

  answer(true);
  EXPECT_TRUE(karvon.Execute());
  EXPECT_EQ(shownFolder, dir.filePath(QStringLiteral("pair")));
  EXPECT_EQ(karvon.FileName, QDir::toNativeSeparators(karvonFile));
}

}  // namespace
