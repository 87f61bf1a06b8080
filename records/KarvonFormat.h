#pragma once
// The Karvon record: 22 byte-string fields, cut from fixed byte columns of a
// line, joined by runs of tabs into a merged-file line. The field table below
// is the one place that knows the columns and the tab counts.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

class TLineSink;
class TRowCut;
class TTable;
class TTextFileWriter;

// The fields in their order; field 1 is the row's caption, field n + 2 its
// sub-item n.
enum TKarvonFieldIndex : std::size_t {
  kFieldKind,  // "1"
  kFieldZero1,
  kFieldZero2,
  kFieldVhid,
  kFieldMin,
  kFieldDatum,
  kFieldOraperc,
  kFieldMuszer,
  kFieldGsorszam,
  kFieldBsorsz,
  kFieldSixZeros1,
  kFieldSixZeros2,
  kFieldEightZeros,
  kFieldTwoZeros,
  kFieldSza,
  kFieldKar,
  kFieldSzh,
  kFieldBet,
  kFieldNj,
  kFieldEk,
  kFieldSuly,
  kFieldJ,
  kKarvonFieldCount
};

struct TKarvonField {
  const char* caption;    // column caption in the record table
  std::size_t readStart;  // 1-based byte position in a Karvon line
  std::size_t readLength;
  bool trimmedOnRead;
  bool trimmedOnJoin;  // trimmed again when it is joined into a merged-file line
  int tabsAfter;       // tabs written after this field in a merged-file line
};

inline constexpr std::array<TKarvonField, kKarvonFieldCount> kKarvonFields = {{
    {"1", 1, 1, false, false, 1},         {"0", 3, 1, true, false, 1},
    {"0", 5, 1, true, false, 1},          {"vhid", 7, 7, true, false, 1},
    {"min", 15, 3, true, false, 1},       {"datum", 19, 10, true, false, 1},
    {"oraperc", 30, 8, true, false, 1},   {"muszer", 39, 6, true, false, 2},
    {"gsorszam", 47, 7, true, true, 1},   {"bsorsz", 54, 7, true, false, 1},
    {"000000", 62, 6, true, false, 1},    {"000000", 69, 6, true, false, 1},
    {"00000000", 75, 9, true, false, 14}, {"00", 97, 3, true, false, 3},
    {"sza", 103, 4, true, false, 1},      {"kar", 108, 4, true, false, 2},
    {"szh", 114, 4, true, false, 1},      {"bet", 119, 2, true, false, 1},
    {"nj", 122, 1, true, false, 2},       {"ek", 124, 4, true, false, 1},
    {"suly", 129, 5, true, false, 2},     {"j", 136, 1, true, false, 0},
}};

// The sub-item index of a field.
constexpr int SubItemOf(TKarvonFieldIndex field) { return static_cast<int>(field) - 1; }

namespace karvon_detail {
constexpr bool SameText(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}
}  // namespace karvon_detail
static_assert(karvon_detail::SameText(kKarvonFields[kFieldDatum].caption, "datum") &&
                  karvon_detail::SameText(kKarvonFields[kFieldBsorsz].caption, "bsorsz") &&
                  karvon_detail::SameText(kKarvonFields[kFieldSuly].caption, "suly"),
              "the field names and the field table agree");

// Sub-item indexes of the fields used by name.
constexpr int kDatumSubItem = SubItemOf(kFieldDatum);
constexpr int kBsorszSubItem = SubItemOf(kFieldBsorsz);
constexpr int kSulySubItem = SubItemOf(kFieldSuly);

// Field `field` cut from a line: its bytes from its read start for its read
// length, or fewer where the line ends, trimmed but for the caption; the view
// points into `line`.
std::string_view CutKarvonField(std::string_view line, std::size_t field);

// The line cut into its 22 fields (field 1 at fields[0]), each as
// CutKarvonField gives it.
void CutKarvonLine(std::string_view line, std::string_view* fields);

// A record's 22 texts (field 1 first), as cut or as the record table holds
// them.
using TKarvonTexts = std::array<std::string_view, kKarvonFieldCount>;

// The texts joined into a merged-file line and CR LF, added to `lines`; the
// fields trimmed on join are trimmed in `texts` first.
void AddMergedLine(TKarvonTexts& texts, TLineSink& lines);

// The record table's row cut: cell f is field f + 1 of the line.
const TRowCut& KarvonCut();

// Joins record row `row` into a merged-file line (no line end) appended to `out`.
void JoinKarvonRecord(const TTable& records, std::int64_t row, std::string& out);

// The merged file's lines: every record row joined, in row order, each
// followed by CR LF when stored.
void StoreMergedLines(const TTable& records, TLineSink& lines);

// The same lines written to `file`, joined in chunks of rows on the
// machine's cores and written in row order; an error is raised as the
// joining in row order would meet it.
void WriteMergedLines(const TTable& records, TTextFileWriter& file);
