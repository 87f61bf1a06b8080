// Splitting a CSV line: the fields joined by ";" give the line back, no field
// holds a ";", and n semicolons give n + 1 fields.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "weights/WeightCsv.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> fields;
  SplitWeightLine(line, fields);
  std::string joined;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].find(';') != std::string_view::npos) std::abort();
    if (i > 0) joined += ';';
    joined += fields[i];
  }
  if (joined != line) std::abort();
  if (fields.size() != static_cast<std::size_t>(std::count(line.begin(), line.end(), ';')) + 1) {
    std::abort();
  }
  return 0;
}
