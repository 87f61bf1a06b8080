#pragma once
#include <QString>

class TTable;

// Reads the Karvon file `fileName` and appends one record row per line to
// `records`; an empty table keeps the file's bytes and cuts the fields from
// them. Raises the file errors of the line reader; rows added before a read
// error stay.
void LoadKarvonFile(const QString& fileName, TTable& records);
