#pragma once
// File names as the system spells them: bytes, which are UTF-8 where names
// are text. A name from a dialog or an edit is text; one from a file or a
// command line stays the bytes it came as, so that two different names
// never become one.

#include <QString>
#include <string>

// The bytes of a name given as text.
std::string FileNameBytes(const QString& name);
// A name's bytes as text to show (a byte that is not UTF-8 shows as U+FFFD).
QString FileNameText(const std::string& name);
// A name's bytes made absolute against the working folder; an absolute or
// empty one stays as it is.
std::string AbsoluteFileName(const std::string& name);
// True when the name's bytes name a folder (through links).
bool IsFolder(const std::string& name);
