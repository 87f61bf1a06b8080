// Splitting a CSV line: the fields joined by ";" give the line back, no field
// holds a ";", and n semicolons give n + 1 fields; the caption is field 0.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "toolkit/Table.h"
#include "weights/WeightCsv.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size);
  const TRowCut& cut = WeightCut();
  std::vector<std::string_view> cells(cut.Cells(line, nullptr, 0));
  if (cut.Cells(line, cells.data(), cells.size()) != cells.size()) std::abort();
  std::string joined;
  for (std::size_t i = 1; i < cells.size(); ++i) {
    if (cells[i].find(';') != std::string_view::npos) std::abort();
    if (i > 1) joined += ';';
    joined += cells[i];
    std::string_view one;
    if (!cut.Cell(line, i, one) || one != cells[i]) std::abort();
  }
  std::string_view caption;
  if (!cut.Cell(line, 0, caption) || caption != cells[0]) std::abort();
  if (joined != line || cells[0] != cells[1]) std::abort();
  if (cells.size() != static_cast<std::size_t>(std::count(line.begin(), line.end(), ';')) + 2) {
    std::abort();
  }
  std::string_view past;
  if (cut.Cell(line, cells.size(), past)) std::abort();
  return 0;
}
