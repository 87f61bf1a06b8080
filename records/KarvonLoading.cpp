#include "records/KarvonLoading.h"

#include "records/KarvonFormat.h"
#include "toolkit/Table.h"
#include "toolkit/TextFileReader.h"

void LoadKarvonFile(const QString& fileName, TTable& records) {
  TTextFileReader file(fileName);
  // A full record line is about 137 bytes, of which about 100 are kept.
  const auto size = static_cast<std::size_t>(file.SizeHint());
  const std::size_t rows = size / 137 + 1;
  records.Reserve(rows * kKarvonFieldCount, size * 3 / 4);
  // One view update for the whole file instead of one per row.
  TTableUpdate update(records);
  while (!file.Eof()) AppendKarvonRecord(records, file.ReadLine());
}
