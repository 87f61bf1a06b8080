// The program keeps no settings: a whole cycle through Qt's own file dialogs
// and message boxes, in a child process whose configuration folder and home
// are scratch folders of the test, leaves no file in either, and on Windows
// the user's registry as it was.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDirIterator>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <deque>
#if OXBELT_PLATFORM_WINDOWS
#include <windows.h>
#endif

#include "app/Unit1.h"
#include "support/TestFiles.h"

namespace {

const char* const kChildFolder = "OXBELT_NO_SETTINGS_FOLDER";

QStringList FilesUnder(const QString& folder) {
  QStringList files;
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) files << it.next();
  return files;
}

#if OXBELT_PLATFORM_WINDOWS
// Every key under `key`, with its values' names, types and data, one line each.
void DumpKey(HKEY key, const QString& path, QStringList& lines) {
  for (DWORD i = 0;; ++i) {
    wchar_t name[16384];
    DWORD nameLength = 16384;
    DWORD type = 0;
    static BYTE data[1 << 20];
    DWORD size = sizeof(data);
    if (::RegEnumValueW(key, i, name, &nameLength, nullptr, &type, data, &size) != ERROR_SUCCESS) {
      break;
    }
    lines << path + QStringLiteral(" : ") + QString::fromWCharArray(name, int(nameLength)) +
                 QStringLiteral(" = ") + QString::number(type) + u' ' +
                 QString::fromLatin1(
                     QByteArray(reinterpret_cast<const char*>(data), int(size)).toHex());
  }
  for (DWORD i = 0;; ++i) {
    wchar_t name[256];
    DWORD nameLength = 256;
    if (::RegEnumKeyExW(key, i, name, &nameLength, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS) {
      break;
    }
    const QString child = path + u'\\' + QString::fromWCharArray(name, int(nameLength));
    lines << child;
    HKEY opened = nullptr;
    if (::RegOpenKeyExW(key, name, 0, KEY_READ, &opened) == ERROR_SUCCESS) {
      DumpKey(opened, child, lines);
      ::RegCloseKey(opened);
    }
  }
}

// Wine's own key is left out: Wine notes there the code pages and fonts of
// whichever process started last, which Windows has no such key for.
QStringList UsersRegistry() {
  QStringList lines;
  DumpKey(HKEY_CURRENT_USER, QStringLiteral("HKEY_CURRENT_USER"), lines);
  const QString wine = QStringLiteral("HKEY_CURRENT_USER\\Software\\Wine");
  lines.removeIf([&](const QString& line) {
    return line == wine || line.startsWith(wine + u'\\') || line.startsWith(wine + u' ');
  });
  return lines;
}
#endif

// In the child: the cycle, each modal window answered as the operator would.
void RunCycleWithQtsDialogs(const QString& folder) {
  std::deque<QString> choices = {folder + QStringLiteral("/pair/a.kar"),
                                 folder + QStringLiteral("/pair/w.csv")};
  QTimer operatorAnswers;
  QObject::connect(&operatorAnswers, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* files = qobject_cast<QFileDialog*>(modal); files && !choices.empty()) {
      // A choice is used up when its dialog takes it; until then it is
      // given again at every tick, should the dialog not have been ready.
      if (!files->property("answered").toBool()) {
        files->setProperty("answered", true);
        QObject::connect(files, &QDialog::accepted, [&] { choices.pop_front(); });
      }
      // Once the name field has the focus, selectFile() leaves it as it is:
      // the name is typed there, as the operator would.
      if (auto* name = qobject_cast<QLineEdit*>(files->focusWidget())) {
        name->setText(choices.front());
      } else {
        files->selectFile(choices.front());
      }
      QMetaObject::invokeMethod(files, "accept");  // as the operator presses Open
    } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      box->button(QMessageBox::Ok)->click();
    }
  });
  operatorAnswers.start(20);
  TForm1 form(nullptr, folder + QStringLiteral("/program"));
  form.show();
  form.Button1->click();
  form.Button2->click();
  form.LabeledEdit3->setText(QStringLiteral("1"));
  form.Button5->click();
  form.RadioGroup2->Button(0)->click();
  form.Button3->click();
  form.Button4->click();
  EXPECT_TRUE(choices.empty());
}

TEST(NoSettings, AWholeCycleWritesNoFileUnderTheConfigurationFolderOrHome) {
  if (qEnvironmentVariableIsSet(kChildFolder)) {
    RunCycleWithQtsDialogs(qEnvironmentVariable(kChildFolder));
    return;
  }
  TScratchFolder dir;
  for (const char* folder : {"config", "home", "pair", "program/Osszefuzott", "program/log"}) {
    QDir(dir.path()).mkpath(QString::fromUtf8(folder));
  }
  WriteBytes(dir.filePath(QStringLiteral("pair/a.kar")),
             KarvonLine("0000001", "", "2026.12.15") + "\r\n" + KarvonLine("0000042", "") + "\r\n");
  WriteBytes(dir.filePath(QStringLiteral("pair/w.csv")), "42;12,5\r\n");

#if OXBELT_PLATFORM_WINDOWS
  const QStringList registryBefore = UsersRegistry();
#endif
  QProcess child;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QString::fromUtf8(kChildFolder), dir.path());
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
  environment.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
  child.setProcessEnvironment(environment);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=NoSettings.*")});
  const bool finished = child.waitForFinished(60000);
  if (!finished) child.kill();
  child.waitForFinished();
  const std::string output = child.readAll().toStdString();
  ASSERT_TRUE(finished) << output;
  ASSERT_EQ(child.exitCode(), 0) << output;
  ASSERT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
  EXPECT_EQ(ReadBytes(dir.filePath(QStringLiteral("program/log/2026.12.15.txt.log"))), "42->42\r\n")
      << "the child went through the whole cycle";
  EXPECT_EQ(FilesUnder(dir.filePath(QStringLiteral("config"))), QStringList());
  EXPECT_EQ(FilesUnder(dir.filePath(QStringLiteral("home"))).filter(QStringLiteral("/.config/")),
            QStringList());
#if OXBELT_PLATFORM_WINDOWS
  const QStringList registryAfter = UsersRegistry();
  QStringList added, gone;
  for (const QString& line : registryAfter) {
    if (!registryBefore.contains(line)) added << line;
  }
  for (const QString& line : registryBefore) {
    if (!registryAfter.contains(line)) gone << line;
  }
  EXPECT_EQ(added, QStringList()) << "written to the registry";
  EXPECT_EQ(gone, QStringList()) << "taken from the registry";
#endif
}

}  // namespace
