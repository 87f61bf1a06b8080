#include "weights/WeightCsv.h"

#include <cstring>
#include <utility>

#include "toolkit/FileNames.h"
#include "toolkit/Table.h"
#include "toolkit/TextFileReader.h"

namespace {

// The fields of a line, one after another: each ends at the next ";" or at
// the end of the line.
class TFields {
 public:
  explicit TFields(std::string_view line) : at_(line.data()), end_(line.data() + line.size()) {}
  // The next field into `field`; false after the last.
  bool Next(std::string_view& field) {
    if (at_ == nullptr) return false;
    const void* hit = at_ == end_ ? nullptr : std::memchr(at_, ';', end_ - at_);
    const char* stop = hit == nullptr ? end_ : static_cast<const char*>(hit);
    field = {at_, static_cast<std::size_t>(stop - at_)};
    at_ = hit == nullptr ? nullptr : stop + 1;
    return true;
  }

 private:
  const char* at_;
  const char* end_;
};

class TWeightCut final : public TRowCut {
 public:
  bool Cell(std::string_view line, std::size_t cell, std::string_view& text) const override {
    TFields fields(line);
    for (std::size_t field = cell == 0 ? 0 : cell - 1;; --field) {
      if (!fields.Next(text)) return false;
      if (field == 0) return true;
    }
  }
  std::size_t Cells(std::string_view line, std::string_view* out, std::size_t max) const override {
    TFields fields(line);
    std::size_t count = 1;  // the caption
    for (std::string_view field; fields.Next(field); ++count) {
      if (count == 1 && max > 0) out[0] = field;
      if (count < max) out[count] = field;
    }
    return count;
  }
};

}  // namespace

const TRowCut& WeightCut() {
  static const TWeightCut cut;
  return cut;
}

void AppendWeightText(TTextFileReader&& text, TTable& weights) {
  weights.AppendText(std::move(text), WeightCut(), 12);  // a short weight line is about 12 bytes
}

void AppendWeightCsv(const std::string& fileName, TTable& weights) {
  TTableUpdate update(weights);
  AppendWeightText(TTextFileReader(fileName), weights);
}

void AppendWeightCsv(const QString& fileName, TTable& weights) {
  AppendWeightCsv(FileNameBytes(fileName), weights);
}
