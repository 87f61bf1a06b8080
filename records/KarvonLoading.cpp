#include "records/KarvonLoading.h"

#include "records/KarvonFormat.h"
#include "toolkit/Table.h"
#include "toolkit/TextFileReader.h"

void LoadKarvonFile(const QString& fileName, TTable& records) {
  TTextFileReader file(fileName);
  // Every record has its 22 fields, each no longer than its read length: an
  // empty table keeps them in slots of those lengths.
  if (records.Count() == 0) {
    std::uint8_t widths[kKarvonFieldCount];
    for (std::size_t f = 0; f < kKarvonFieldCount; ++f) {
      widths[f] = static_cast<std::uint8_t>(kKarvonFields[f].readLength);
    }
    records.UseSlots(widths, kKarvonFieldCount);
  }
  // A full record line is about 137 bytes, of which about 100 are kept.
  const auto size = static_cast<std::size_t>(file.SizeHint());
  const std::size_t rows = size / 137 + 1;
  records.Reserve(rows * kKarvonFieldCount, size * 3 / 4);
  // One view update for the whole file instead of one per row.
  TTableUpdate update(records);
  while (!file.Eof()) AppendKarvonRecord(records, file.ReadLine());
}
