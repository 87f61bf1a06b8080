#pragma once
#include <QString>

// The folder of the running program's file, ending in the path delimiter.
QString ProgramFolder();
// The system's path delimiter ("/" here, "\" on Windows).
QString PathDelimiter();

// Tests point the program folder at a folder of their own; an empty text
// restores the real one.
void SetProgramFolderForTesting(const QString& folder);
