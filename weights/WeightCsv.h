#pragma once
// The weight CSV: every line a row, split at ";" only: no quoting, empty
// fields kept, nothing trimmed. The caption is field 0 and the sub-items are
// all fields, field 0 included, so sub-item n is field n.

#include <QString>
#include <string>

class TRowCut;
class TTable;
class TTextFileReader;

// The weight table's row cut: n semicolons give n + 1 fields; cell 0 is
// field 0, and cell n + 1 is field n.
const TRowCut& WeightCut();

// Appends the lines of `text` as rows of `weights` inside one update
// bracket; the table is not emptied first, and keeps the text's bytes.
void AppendWeightText(TTextFileReader&& text, TTable& weights);

// The same for the file `fileName`, opened inside the bracket; the name's
// bytes as the system spells it.
void AppendWeightCsv(const std::string& fileName, TTable& weights);
void AppendWeightCsv(const QString& fileName, TTable& weights);
