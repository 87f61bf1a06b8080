#pragma once
#include <QString>

class TTable;

// Reads the Karvon file `fileName` line by line and appends one record row per
// line to `records` (which the caller has emptied). Raises the file errors of
// the line reader; rows added before a read error stay.
void LoadKarvonFile(const QString& fileName, TTable& records);
