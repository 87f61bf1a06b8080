#pragma once
// The application object's parts the system uses: its title and its default
// error handling, the one place where errors are caught.

#include <QLocale>
#include <QString>
#include <exception>
#include <functional>

void SetApplicationTitle(const QString& title);
QString ApplicationTitle();

// The text of the default error dialog for an error's message: a full stop
// added if missing, a blank line, then the two "Press ..." lines.
QString ErrorDialogText(const QString& message);
// An error's message as bytes, decoded for the screen.
QString ErrorMessage(const std::exception& error);

// Runs a click handler. An error ends it where it arises; nothing is undone.
// The default error dialog shows the message; OK returns to the window,
// Abort ends the program at once.
void RunHandler(const std::function<void()>& handler);

// The program reads and writes no settings, not even Qt's own: no file, and
// on Windows nothing in the registry.
void KeepNoSettings();

// Makes the face the window is laid out for the default of every control:
// Liberation Sans where the system has it, else the copy in `fontFolder`
// (regular and bold, as the program's folder carries them on Windows), else
// Arial, which has its widths, else a face made for text (Segoe UI, Tahoma,
// DejaVu Sans). Returns the face chosen, empty when none of them is there
// (Qt's default stays).
QString UseLayoutFace(const QString& fontFolder);

// The toolkit's start-up: no settings, the application title, the default font of every
// control that sets none of its own, and Qt's own texts (file dialogs,
// standard buttons, context menus) in the language of the system's locale.
void InitialiseApplication(const QString& title);

// Qt's own texts in the language of `locale`: Hungarian from Qt's
// translation (qtbase_hu), any other language as Qt writes them, in English.
// True when a translation is in use.
bool InstallQtTranslation(const QLocale& locale);
