#include "weights/WeightCsv.h"

#include <cstring>

#include "toolkit/FileNames.h"
#include "toolkit/Table.h"
#include "toolkit/TextFileReader.h"

void SplitWeightLine(std::string_view line, std::vector<std::string_view>& fields) {
  fields.clear();
  const char* start = line.data();
  const char* end = line.data() + line.size();
  for (;;) {
    const void* hit = start == end ? nullptr : std::memchr(start, ';', end - start);
    if (hit == nullptr) {
      fields.emplace_back(start, end - start);
      return;
    }
    const char* semicolon = static_cast<const char*>(hit);
    fields.emplace_back(start, semicolon - start);
    start = semicolon + 1;
  }
}

void AppendWeightCsv(const QString& fileName, TTable& weights) {
  AppendWeightCsv(FileNameBytes(fileName), weights);
}

void AppendWeightCsv(const std::string& fileName, TTable& weights) {
  TTableUpdate update(weights);
  TTextFileReader file(fileName);
  // An empty table keeps the file's bytes and splits its lines when their
  // cells are read.
  if (weights.Count() == 0) {
    weights.Clear();
    weights.UseSeparatedLines(';');
    weights.AdoptText(file.TakeText());
  }
  if (weights.HasSeparatedLines()) {
    // A short weight line is about 12 bytes.
    weights.ReserveLines(file.Text().size() / 12 + 1);
    while (!file.Eof()) weights.AppendLineRow(file.ReadLine());
    return;
  }
  const std::size_t size = file.Text().size();
  weights.Reserve(size / 4 + 1, size);
  std::vector<std::string_view> fields;
  while (!file.Eof()) {
    SplitWeightLine(file.ReadLine(), fields);
    weights.AppendRowCaptionFirst(fields.data(), fields.size());
  }
}
