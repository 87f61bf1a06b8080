#include "widgets/Application.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QTranslator>
#include <cstdlib>
#include <memory>

#include "widgets/Dialogs.h"
#include "toolkit/Errors.h"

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

void InitialiseApplication(const QString& title) {
  SetApplicationTitle(title);
  QCoreApplication::setApplicationName(title);
  // The language the operator reads messages in (LANGUAGE, LC_MESSAGES, LANG).
  const QStringList languages = QLocale::system().uiLanguages();
  InstallQtTranslation(languages.isEmpty() ? QLocale::system() : QLocale(languages.first()));
  // A face with the widths the window was laid out for, where it is installed.
  const QString face = QStringLiteral("Liberation Sans");
  if (QFontDatabase::families().contains(face)) QApplication::setFont(QFont(face, 9));
}
