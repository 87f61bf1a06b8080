// Cutting and joining a Karvon line: every field is its read span, trimmed
// (but the caption), so every byte outside the never-read positions lands in
// exactly one field or is trimmed; the joined line is the fields and 40 tabs.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "records/KarvonFormat.h"
#include "support/TableLines.h"
#include "toolkit/Convert.h"
#include "toolkit/FileWriter.h"
#include "toolkit/Table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size);
  std::string_view fields[kKarvonFieldCount];
  CutKarvonLine(line, fields);
  std::size_t kept = 0;
  for (std::size_t f = 0; f < kKarvonFieldCount; ++f) {
    const TKarvonField& field = kKarvonFields[f];
    const std::size_t start = field.readStart - 1;
    const std::string span = start < line.size() ? line.substr(start, field.readLength) : "";
    const std::string_view expected = field.trimmedOnRead ? Trim(span) : std::string_view(span);
    if (fields[f] != expected || CutKarvonField(line, f) != expected) std::abort();
    // The field is its span less only trimmed bytes at the ends.
    if (span.find(std::string(fields[f])) == std::string::npos) std::abort();
    kept += fields[f].size();
  }

  // A table that keeps the line (as the loader's does) cuts it at once for
  // the merged file: the same line, read to the very end of its bytes.
  TPodBuffer<char> bytes;
  bytes.append(line.data(), line.size());
  const std::string_view whole(bytes.data(), bytes.size());  // the block keeps its place
  TTable table;
  TTableLines::AdoptBlock(table, std::move(bytes), KarvonCut());
  TTableLines::AppendLine(table, whole);
  std::string joined;
  JoinKarvonRecord(table, 0, joined);
  std::string expected;
  for (std::size_t f = 0; f < kKarvonFieldCount; ++f) {
    expected += f == 8 ? std::string(Trim(fields[f])) : std::string(fields[f]);
    expected.append(static_cast<std::size_t>(kKarvonFields[f].tabsAfter), '\t');
  }
  if (joined != expected || joined.size() != kept + 40) std::abort();
  TStringList merged;
  StoreMergedLines(table, merged);
  if (merged.Text() != expected + "\r\n") std::abort();
  return 0;
}
