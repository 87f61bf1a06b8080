#include "records/KarvonFormat.h"

#include "toolkit/Convert.h"
#include "toolkit/FileWriter.h"
#include "toolkit/Table.h"

const std::array<TKarvonField, kKarvonFieldCount> kKarvonFields = {{
    {"1", 1, 1, false, 1},
    {"0", 3, 1, true, 1},
    {"0", 5, 1, true, 1},
    {"vhid", 7, 7, true, 1},
    {"min", 15, 3, true, 1},
    {"datum", 19, 10, true, 1},
    {"oraperc", 30, 8, true, 1},
    {"muszer", 39, 6, true, 2},
    {"gsorszam", 47, 7, true, 1},
    {"bsorsz", 54, 7, true, 1},
    {"000000", 62, 6, true, 1},
    {"000000", 69, 6, true, 1},
    {"00000000", 75, 9, true, 14},
    {"00", 97, 3, true, 3},
    {"sza", 103, 4, true, 1},
    {"kar", 108, 4, true, 2},
    {"szh", 114, 4, true, 1},
    {"bet", 119, 2, true, 1},
    {"nj", 122, 1, true, 2},
    {"ek", 124, 4, true, 1},
    {"suly", 129, 5, true, 2},
    {"j", 136, 1, true, 0},
}};

namespace {
// Field 9 ("gsorszam") is trimmed again when it is joined.
constexpr std::size_t kTrimmedOnJoinField = 8;
}  // namespace

std::array<std::string_view, kKarvonFieldCount> CutKarvonLine(std::string_view line) {
  std::array<std::string_view, kKarvonFieldCount> fields{};
  for (std::size_t f = 0; f < kKarvonFieldCount; ++f) {
    const TKarvonField& field = kKarvonFields[f];
    const std::size_t start = field.readStart - 1;
    if (start >= line.size()) break;  // this and every later field stay empty
    std::string_view cut = line.substr(start, field.readLength);
    fields[f] = field.trimmedOnRead ? Trim(cut) : cut;
  }
  return fields;
}

void AppendKarvonRecord(TTable& records, std::string_view line) {
  const auto fields = CutKarvonLine(line);
  records.AppendRow(fields[0], fields.data() + 1, kKarvonFieldCount - 1);
}

void JoinKarvonRecord(const TTable& records, std::int64_t row, std::string& out) {
  std::string_view texts[kKarvonFieldCount];
  const std::size_t count = records.RowTexts(row, texts, kKarvonFieldCount);
  // A record row always has its 22 fields; a shorter row fails as the
  // sub-item look-up would.
  if (count < kKarvonFieldCount) records.SubItem(row, static_cast<std::int64_t>(kKarvonFieldCount) - 2);
  for (std::size_t f = 0; f < kKarvonFieldCount; ++f) {
    const std::string_view text = f == kTrimmedOnJoinField ? Trim(texts[f]) : texts[f];
    out.append(text);
    out.append(static_cast<std::size_t>(kKarvonFields[f].tabsAfter), '\t');
  }
}

void StoreMergedLines(const TTable& records, TLineSink& lines) {
  const std::int64_t count = records.Count();
  for (std::int64_t row = 0; row < count; ++row) {
    JoinKarvonRecord(records, row, lines.LineBuffer());
    lines.EndLine();
  }
}
