#include "records/KarvonLoading.h"

#include "records/KarvonFormat.h"
#include "toolkit/FileNames.h"
#include "toolkit/Table.h"
#include "toolkit/TextFileReader.h"

void LoadKarvonText(TTextFileReader&& text, TTable& records) {
  // One view update for the whole file instead of one per row.
  TTableUpdate update(records);
  // A full record line is about 137 bytes.
  records.ReserveLines(text.Text().size() / 137 + 1);
  records.AdoptBlock(text.TakeText(), KarvonCut());
  while (!text.Eof()) records.AppendLine(text.ReadLine());
}

void LoadKarvonFile(const std::string& fileName, TTable& records, TFileIo* io) {
  LoadKarvonText(TTextFileReader(fileName, io != nullptr ? *io : SystemFileIo()), records);
}

void LoadKarvonFile(const QString& fileName, TTable& records) {
  LoadKarvonFile(FileNameBytes(fileName), records);
}
