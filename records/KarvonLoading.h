#pragma once
#include <QString>
#include <string>

class TTable;

// Reads the Karvon file `fileName` and appends one record row per line to
// `records`; an empty table keeps the file's bytes and cuts the fields from
// them. Raises the file errors of the line reader; rows added before a read
// error stay.
// `fileName` is the name's bytes as the system spells it.
void LoadKarvonFile(const std::string& fileName, TTable& records);
void LoadKarvonFile(const QString& fileName, TTable& records);
