#pragma once
// File names between Qt's text and the bytes the platform layer takes: the
// system's own bytes where it names files by bytes, UTF-8 where it names
// them by UTF-16 text (which UTF-8 carries whole).

#include <QString>
#include <optional>
#include <string>

class QUrl;

namespace platform {

// The bytes of a name given as text.
std::string NameBytes(const QString& name);
// A name's bytes made absolute against the working folder, spelt as the
// system writes paths; a name that cannot be made absolute stays as it is.
// Not called with an empty name.
std::string AbsoluteName(const std::string& name);
// True when the name's bytes name a folder (through links).
bool NamesFolder(const std::string& name);
// The name of the file a local file's address names, as the system spells
// it; none for an address that names no file here. Addresses carry names as
// percent-encoded bytes, which QUrl keeps.
std::optional<std::string> LocalFileName(const QUrl& url);

}  // namespace platform
