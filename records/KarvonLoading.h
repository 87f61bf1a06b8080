#pragma once
#include <QString>
#include <string>

class TTable;

// Reads the Karvon file `fileName` and appends one record row per line to
// `records`; an empty table keeps the file's bytes and cuts the fields from
// them. Raises the file errors of the line reader; rows added before a read
// error stay.
class TFileIo;

// `fileName` is the name's bytes as the system spells it; it is read
// through `io` when one is given.
void LoadKarvonFile(const std::string& fileName, TTable& records, TFileIo* io = nullptr);
void LoadKarvonFile(const QString& fileName, TTable& records);
