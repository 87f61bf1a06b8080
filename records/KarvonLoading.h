#pragma once
#include <QString>
#include <string>

class TFileIo;
class TTable;
class TTextFileReader;

// Appends one record row per line of `text` to `records`; the table keeps
// the text's bytes and cuts the fields from them. Raises the file errors of
// the line reader; rows added before a read error stay.
void LoadKarvonText(TTextFileReader&& text, TTable& records);

// The same for the Karvon file `fileName`: the name's bytes as the system
// spells it, read through `io` when one is given.
void LoadKarvonFile(const std::string& fileName, TTable& records, TFileIo* io = nullptr);
void LoadKarvonFile(const QString& fileName, TTable& records);
