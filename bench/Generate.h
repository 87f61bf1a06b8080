#pragma once
// Deterministic large inputs of named shapes: a Karvon file of `records`
// records (the first 10 of them test rows) and a weight CSV, both written in
// blocks as they are made, so that even ten million records never stand in
// memory as one text. Each shape varies what real files vary: line lengths
// and ends, the texts inside the fixed columns, the sequence numbers (dense
// or sparse, duplicated, in order or shuffled), the CSV's columns and its
// weights' forms. docs/benchmarks.md describes every shape.

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

// The shapes' names, in the order a run over all of them takes.
std::vector<std::string> ShapeNames();
// One line about the shape, for the reports; empty for an unknown name.
std::string ShapeAbout(const std::string& shape);

// What the generator made, kept beside the files: what a run needs to drive
// the cycle and what it checks the cycle's outcome against.
struct TShapeFacts {
  std::int64_t records = 0;
  std::int64_t testRows = 10;
  std::int64_t weightRows = 0;
  int column = 2;                 // the CSV column of the weights: 2, 3 or 4
  std::int64_t noRecordRows = 0;  // weight rows whose number no record carries
  std::string lookUp;             // "array" or "map": how the numbers are looked up
};

struct TBenchInputs {
  std::string shape;
  std::int64_t records = 0;
  QString folder;
  QString karvon;
  QString csv;
  TShapeFacts facts;
};

// The inputs of `shape` at `records` records in `folder`. Generated there
// unless a complete earlier generation is found, which is reused; raises
// std::runtime_error for an unknown shape or a file that cannot be written.
TBenchInputs PrepareShape(const std::string& shape, std::int64_t records, const QString& folder);
// The same without generating: false when the inputs are not there yet.
bool FindShape(const std::string& shape, std::int64_t records, const QString& folder,
               TBenchInputs& inputs);
