#pragma once
// The weight CSV: every line a row, split at ";" only: no quoting, empty
// fields kept, nothing trimmed. The caption is field 0 and the sub-items are
// all fields, field 0 included, so sub-item n is field n.

#include <QString>
#include <string>
#include <string_view>
#include <vector>

class TTable;

// Splits a line at every semicolon; n semicolons give n + 1 fields.
void SplitWeightLine(std::string_view line, std::vector<std::string_view>& fields);

// Appends the file's lines as rows of `weights` inside one update bracket;
// the table is not emptied first.
// `fileName` is the name's bytes as the system spells it.
void AppendWeightCsv(const std::string& fileName, TTable& weights);
void AppendWeightCsv(const QString& fileName, TTable& weights);
