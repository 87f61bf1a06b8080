/*
 * Loads Karvon text into the record table: a file name becomes a line reader, and the table
 * appends one row per line, cut by KarvonCut.
 */
#include "records/KarvonLoading.h"

#include <utility>

#include "records/KarvonFormat.h"
#include "toolkit/FileNames.h"
#include "toolkit/Table.h"
#include "toolkit/TextFileReader.h"

void LoadKarvonText(TTextFileReader&& text, TTable& records) {
  records.AppendText(std::move(text), KarvonCut(), 137);  // a full record line is 137 bytes
}

void LoadKarvonFile(const std::string& fileName, TTable& records, TFileIo* io) {
  // Without an `io`, the file is read through SystemFileIo.
  LoadKarvonText(TTextFileReader(fileName, io != nullptr ? *io : SystemFileIo()), records);
}

void LoadKarvonFile(const QString& fileName, TTable& records) {
  LoadKarvonFile(FileNameBytes(fileName), records);
}
