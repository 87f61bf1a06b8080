#pragma once
// Deterministic large inputs: a Karvon file of `records` records (the first
// `testRows` of them test rows) and a CSV with one weight row for each
// record after the test rows, in shuffled order, weights of 2 to 5 bytes.

#include <QString>
#include <cstdint>

void GenerateKarvon(const QString& path, std::int64_t records, std::int64_t testRows);
void GenerateWeights(const QString& path, std::int64_t records, std::int64_t testRows);

// The inputs of a benchmark run from its arguments [RECORDS] [DATA-FOLDER]
// (default 1000000 and "bench-data"), generated once and kept for later runs.
struct TBenchInputs {
  std::int64_t records;
  QString folder;
  QString karvon;
  QString csv;
};
TBenchInputs PrepareInputs(int argc, char** argv);
