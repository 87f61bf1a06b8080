#pragma once
#include <QString>
#include <string>

// The folder of the running program's file as the system spells it (bytes,
// never decoded), ending in the path delimiter; empty when the system
// cannot tell, never a folder made up.
std::string ProgramFolder();
// The system's path delimiter ("/" here, "\" on Windows).
QString PathDelimiter();
// `folder` in the system's spelling, ending in the path delimiter.
QString WithPathDelimiter(const QString& folder);
