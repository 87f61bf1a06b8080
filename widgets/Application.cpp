#include "widgets/Application.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QTranslator>
#include <cstdlib>
#include <memory>

#include "platform/QtSettingsKept.h"
#include "toolkit/Errors.h"
#include "widgets/Dialogs.h"
#include "widgets/Widgets.h"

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
  // Qt's file dialog reads and writes its folders and history in the user's
  // settings, where on a shared account one operator's folders would show
  // to the next. Settings files are put where none can be read or made. On
  // Windows Qt's own are in the registry, wherever files are pointed: the
  // file dialog takes back what it wrote there (platform/QtSettingsKept.h),
  // and any other QSettings goes to files, here nowhere.
  platform::PointSettingsFilesNowhere();
}

QString UseLayoutFace(const QString& fontFolder) {
  // The window is laid out for Liberation Sans; Arial has the same widths.
  const QString layoutFace = QStringLiteral("Liberation Sans");
  if (!QFontDatabase::families().contains(layoutFace)) {
    // The program's own copy, where the system has none (Windows).
    for (const char* file : {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf"}) {
      const QString path = fontFolder + u'/' + QString::fromLatin1(file);
      if (QFileInfo::exists(path)) QFontDatabase::addApplicationFont(path);
    }
  }
  // Without either, a face made for text: the system's own default can be
  // any face there is (Wine's without its fonts maps it to a face of
  // mathematical symbols, whose glyph boxes push a line edit's text out of
  // sight).
  const QStringList faces = QFontDatabase::families();
  for (const char* name : {"Liberation Sans", "Arial", "Segoe UI", "Tahoma", "DejaVu Sans"}) {
    QString face = QString::fromLatin1(name);
    if (faces.contains(face)) {
      QApplication::setFont(QFont(face, 9));
      return face;
    }
  }
  return {};
}

void InitialiseApplication(const QString& title) {
  KeepNoSettings();
  SetApplicationTitle(title);
  QCoreApplication::setApplicationName(title);
  // The language the operator reads messages in (LANGUAGE, LC_MESSAGES, LANG).
  const QStringList languages = QLocale::system().uiLanguages();
  InstallQtTranslation(languages.isEmpty() ? QLocale::system() : QLocale(languages.first()));
  UseLayoutFace(QCoreApplication::applicationDirPath() + QStringLiteral("/fonts"));
  KeepLineEditTextInSight(qApp);
}
