#include "widgets/Application.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QSettings>
#include <QTranslator>
#include <cstdlib>
#include <memory>

#include "toolkit/Errors.h"
#include "widgets/Dialogs.h"

namespace {
QString& Title() {
  static QString title;
  return title;
}
}  // namespace

void SetApplicationTitle(const QString& title) { Title() = title; }
QString ApplicationTitle() { return Title(); }

QString ErrorMessage(const std::exception& error) {
  return QString::fromStdString(ErrorText(error));
}

QString ErrorDialogText(const QString& message) {
  const QString text = QString::fromStdString(WithFullStop(message.toStdString()));
  return text + QStringLiteral(
                    "\n\nPress OK to ignore and risk data corruption.\nPress Abort to kill the "
                    "program.");
}

void RunHandler(const std::function<void()>& handler) {
  QString message;
  try {
    handler();
    return;
  } catch (const std::exception& error) {
    message = ErrorMessage(error);
  }
  if (!Dialogs().ShowErrorDialog(ErrorDialogText(message))) std::_Exit(EXIT_FAILURE);
}

bool InstallQtTranslation(const QLocale& locale) {
  static QTranslator* installed = nullptr;
  if (installed != nullptr) {
    QCoreApplication::removeTranslator(installed);
    delete installed;
    installed = nullptr;
  }
  if (locale.language() != QLocale::Hungarian) return false;
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(QLocale(QLocale::Hungarian), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    return false;
  }
  installed = translator.release();
  QCoreApplication::installTranslator(installed);
  return true;
}

void KeepNoSettings() {
#if !defined(Q_OS_WIN)
  // Qt's file dialog reads and writes its folders and history in the user's
  // QtProject.conf, where on a shared account one operator's folders would
  // show to the next. Its settings are put where no file can be read or
  // made, whoever runs the program: under a path that is not a folder.
  const QString nowhere = QStringLiteral("/dev/null");
  for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope}) {
    QSettings::setPath(QSettings::NativeFormat, scope, nowhere);
    QSettings::setPath(QSettings::IniFormat, scope, nowhere);
  }
#endif
}

void InitialiseApplication(const QString& title) {
  KeepNoSettings();
  SetApplicationTitle(title);
  QCoreApplication::setApplicationName(title);
  // The language the operator reads messages in (LANGUAGE, LC_MESSAGES, LANG).
  const QStringList languages = QLocale::system().uiLanguages();
  InstallQtTranslation(languages.isEmpty() ? QLocale::system() : QLocale(languages.first()));
  // A face with the widths the window was laid out for, where it is installed.
  const QString face = QStringLiteral("Liberation Sans");
  if (QFontDatabase::families().contains(face)) QApplication::setFont(QFont(face, 9));
}
