#include "records/KarvonLoading.h"

#include "records/KarvonFormat.h"
#include "toolkit/FileNames.h"
#include "toolkit/Table.h"
#include "toolkit/TextFileReader.h"

void LoadKarvonFile(const QString& fileName, TTable& records) {
  LoadKarvonFile(FileNameBytes(fileName), records);
}

void LoadKarvonFile(const std::string& fileName, TTable& records, TFileIo* io) {
  TTextFileReader file(fileName, io != nullptr ? *io : SystemFileIo());
  // An empty table keeps the file's bytes and cuts the fields from its
  // lines when they are read.
  if (records.Count() == 0) {
    TColumnCut cuts[kKarvonFieldCount];
    for (std::size_t f = 0; f < kKarvonFieldCount; ++f) cuts[f] = KarvonColumnCut(f);
    records.Clear();
    records.UseLineColumns(cuts, kKarvonFieldCount);
    records.AdoptText(file.TakeText());
  }
  // One view update for the whole file instead of one per row.
  TTableUpdate update(records);
  if (records.HasLineColumns()) {
    // A full record line is about 137 bytes.
    records.ReserveLines(file.Text().size() / 137 + 1);
    while (!file.Eof()) records.AppendLineRow(file.ReadLine());
  } else {
    while (!file.Eof()) AppendKarvonRecord(records, file.ReadLine());
  }
}
