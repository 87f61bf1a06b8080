#pragma once
#include <QString>

// The folder of the running program's file, ending in the path delimiter.
QString ProgramFolder();
// The system's path delimiter ("/" here, "\" on Windows).
QString PathDelimiter();
// `folder` in the system's spelling, ending in the path delimiter.
QString WithPathDelimiter(const QString& folder);
