/*
 * Writes and reads test files, and builds inputs for the table and loader code. QFile handles
 * named paths, while a name given as raw bytes is read through the platform layer. KarvonLine
 * fills a 136-byte line field by field from the record layout's table, and BlockOf and TextOf turn
 * literal bytes into what a file reader would hand over.
 */
#include "support/TestFiles.h"

#include <QFile>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "platform/ReadFile.h"
#include "records/KarvonFormat.h"
#include "toolkit/Table.h"

TScratchFolder::~TScratchFolder() {
  // A folder that failed to be created has nothing to remove; the error_code overload keeps a
  // failed removal from throwing out of the destructor.
  if (!isValid()) return;
  std::error_code ignored;
  std::filesystem::remove_all(std::filesystem::path(path().toLocal8Bit().toStdString()), ignored);
}

void WriteBytes(const QString& path, std::string_view bytes) {
  QFile file(path);
  // Truncate keeps an existing longer file from keeping its tail.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("write");
  file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

std::string ReadBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("read " + path.toStdString());
  return file.readAll().toStdString();
}

std::string ReadBytes(const std::string& path) {
  // Through the platform layer, which spells the name as the system does.
  platform::TInputFile file;
  if (file.Open(path) != platform::TOpenResult::kOpened) throw std::runtime_error("read " + path);
  std::string bytes;
  char buffer[1 << 16];
  std::int64_t got;
  // Reads until Read returns zero at the end or a negative value on failure; a failure throws
  // instead of returning part of the file.
  while ((got = file.Read(buffer, sizeof buffer)) > 0)
    bytes.append(buffer, static_cast<std::size_t>(got));
  if (got < 0) throw std::runtime_error("read " + path);
  return bytes;
}

std::string RowText(const TTable& table, std::int64_t row) {
  std::string text(table.Caption(row));
  for (std::int64_t i = 0; i < table.SubItemCount(row); ++i) {
    text += '|';
    text += table.SubItem(row, i);
  }
  return text;
}

namespace {
void Place(std::string& line, std::size_t field, const std::string& text) {
  const TKarvonField& f = kKarvonFields[field];
  // Text longer than the field is cut and shorter text is padded with spaces, so the line keeps
  // its length: "ab" in a 4-byte field becomes "ab  ". readStart counts from 1.
  std::string padded = text.substr(0, f.readLength);
  padded.resize(f.readLength, ' ');
  line.replace(f.readStart - 1, f.readLength, padded);
}
}  // namespace

std::string KarvonLine(const std::string& bsorsz, const std::string& suly,
                       const std::string& datum) {
  std::string line(136, '.');
  const char* sample[kKarvonFieldCount] = {
      "1",       "0",  "0",      "VH12345", "MIN",       "",   "12:34:56", "MU0001",
      "G000001", "",   "000000", "000000",  "000000000", "00", "SZA1",     "KAR1",
      "SZH1",    "BE", "N",      "EK01",    "",          "J"};
  // Each field first gets its sample value, then the three given values overwrite theirs.
  for (std::size_t f = 0; f < kKarvonFieldCount; ++f) Place(line, f, sample[f]);
  Place(line, 5, datum);
  Place(line, 9, bsorsz);
  Place(line, 20, suly);
  return line;
}

TPodBuffer<char> BlockOf(std::string_view bytes) {
  TPodBuffer<char> block;
  block.append(bytes.data(), bytes.size());
  return block;
}

TTextFileReader TextOf(std::string_view bytes) { return TTextFileReader(BlockOf(bytes)); }
