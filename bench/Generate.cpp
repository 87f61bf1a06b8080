#include "bench/Generate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "merge/SequenceIndex.h"
#include "toolkit/PodBuffer.h"

namespace {

enum class TLineEnds { kCrLf, kLf, kMixed };
enum class TNumbers {
  kDense,       // 1 to N (from an offset on), each once
  kDuplicated,  // dense, and some records repeat an earlier record's number
  kSparse,      // distinct numbers spread over all seven digits, a few of them negative
};

// What a shape varies. Everything off is the plain shape: 136-byte lines
// ended by CR LF, zero-padded digits, numbers 1 to N in order, a CSV of four
// columns with the weight in the second, in forms of 2 to 5 bytes.
struct TShapeRules {
  const char* name;
  const char* about;
  std::uint64_t seed;
  // The records.
  TLineEnds lineEnds = TLineEnds::kCrLf;
  int longestLine = 136;     // bytes before the line end; the last field ends at 136
  bool raggedLines = false;  // lengths from 136 to the longest, else all the longest
  int shortPermille = 0;     // lines cut to 130 to 135 bytes
  TNumbers numbers = TNumbers::kDense;
  std::int64_t offset = 0;  // the first dense number less one, lowered to fit 7 digits
  bool shuffledRecords = false;
  bool repeatedTestNumbers = false;  // the test rows carry later records' numbers
  bool lettersInTestNumbers = false;
  bool spacedFields = false;    // texts of fewer digits anywhere inside their columns
  bool oddNumberTexts = false;  // "  12345", "12345  ", "+012345"
  bool lettersInFields = false;
  bool foreignBytes = false;  // Latin-2 and UTF-8 bytes in vhid and muszer
  // The weights.
  TLineEnds csvLineEnds = TLineEnds::kCrLf;
  int csvColumns = 4;              // 2 to 5
  int weightColumn = 2;            // 2 to 4
  bool everyWeightLength = false;  // weights of 1 to 7 bytes
  bool spacedWeights = false;
  bool oddFirstColumn = false;  // " 123", "000123", "+123", "123 "
  bool longCells = false;       // cells of 8 to 24 bytes beside the weight
  int noRecordPermille = 0;     // weight rows given a number no record has
  int extraPermille = 0;        // rows beyond the records less the test rows, no record's
  bool shuffledWeights = true;
};

std::vector<TShapeRules> Rules() {
  std::vector<TShapeRules> rules;
  {
    TShapeRules r{"plain",
                  "136-byte lines, CR LF; numbers 1..N in order; CSV 4 columns, weight in "
                  "column 2 (2 to 5 bytes), rows shuffled",
                  1};
    rules.push_back(r);
  }
  {
    TShapeRules r{"ragged",
                  "lines of 130 to 142 bytes (5 % short, most with trailing bytes), LF and CR LF "
                  "mixed; texts spaced inside their columns, numbers as \"  12345\", \"+012345\"; "
                  "numbers dense from an offset, in order; CSV 3 columns, weight in column 3 "
                  "(1 to 7 bytes, spaced), LF, rows in record order",
                  3};
    r.lineEnds = TLineEnds::kMixed;
    r.longestLine = 142;
    r.raggedLines = true;
    r.shortPermille = 50;
    r.offset = 500000;  // half the numbers below 1000000, which "+012345" can hold
    r.spacedFields = true;
    r.oddNumberTexts = true;
    r.csvLineEnds = TLineEnds::kLf;
    r.csvColumns = 3;
    r.weightColumn = 3;
    r.everyWeightLength = true;
    r.spacedWeights = true;
    r.shuffledWeights = false;
    rules.push_back(r);
  }
  {
    TShapeRules r{"retest",
                  "test rows carry later records' numbers; 3 % of records repeat an earlier "
                  "number; records shuffled, LF; CSV 5 columns, weight in column 4, 2 % of "
                  "rows without a record, rows shuffled",
                  4};
    r.lineEnds = TLineEnds::kLf;
    r.numbers = TNumbers::kDuplicated;
    r.shuffledRecords = true;
    r.repeatedTestNumbers = true;
    r.csvColumns = 5;
    r.weightColumn = 4;
    r.noRecordPermille = 20;
    rules.push_back(r);
  }
  {
    TShapeRules r{"sparse",
                  "distinct numbers spread over 1..9999991 (1 % negative) in random order; "
                  "Latin-2 and UTF-8 bytes in vhid and muszer; CSV 2 columns, weight in "
                  "column 2 (1 to 7 bytes), rows shuffled",
                  5};
    r.numbers = TNumbers::kSparse;
    r.foreignBytes = true;
    r.csvColumns = 2;
    r.weightColumn = 2;
    r.everyWeightLength = true;
    rules.push_back(r);
  }
  {
    TShapeRules r{"wide",
                  "142-byte lines, LF; letters in fields and in the test rows' numbers; CSV 5 "
                  "columns, weight in column 3 (1 to 7 bytes, spaced), cells up to 24 bytes, "
                  "numbers as \" 123\", \"000123\", \"+123\"; 1 % more weight rows than records "
                  "less test rows (counts differ), none of them with a record",
                  6};
    r.lineEnds = TLineEnds::kLf;
    r.longestLine = 142;
    r.lettersInFields = true;
    r.lettersInTestNumbers = true;
    r.csvLineEnds = TLineEnds::kLf;
    r.csvColumns = 5;
    r.weightColumn = 3;
    r.everyWeightLength = true;
    r.spacedWeights = true;
    r.oddFirstColumn = true;
    r.longCells = true;
    r.extraPermille = 10;
    rules.push_back(r);
  }
  return rules;
}

const TShapeRules& RulesOf(const std::string& shape) {
  static const std::vector<TShapeRules> rules = Rules();
  for (const TShapeRules& r : rules) {
    if (shape == r.name) return r;
  }
  throw std::runtime_error("no shape \"" + shape + "\"");
}

void Put(std::string& line, std::size_t start, const std::string& text) {
  line.replace(start - 1, text.size(), text);
}

// `text` inside the column of `width` bytes from `start`, at the left, the
// right or in between as `where` (0 to 2) says, the rest spaces.
void Place(std::string& line, std::size_t start, std::size_t width, const std::string& text,
           unsigned where) {
  std::string cell(width, ' ');
  const std::size_t n = std::min(width, text.size());
  const std::size_t at = where % 3 == 0 ? 0 : where % 3 == 1 ? width - n : (width - n) / 2;
  cell.replace(at, n, text, 0, n);
  Put(line, start, cell);
}

std::string Padded(std::int64_t value, int width) {
  std::string digits = std::to_string(value);
  return std::string(width > static_cast<int>(digits.size()) ? width - digits.size() : 0, '0') +
         digits;
}

// Fisher and Yates with the bare generator, so that the order is the same
// on every standard library.
template <typename T>
void Shuffle(std::vector<T>& items, std::mt19937_64& rng) {
  for (std::size_t i = items.size(); i > 1; --i) std::swap(items[i - 1], items[rng() % i]);
}

// A file written block by block under a temporary name, put in place by
// Finish.
class TBlockFile {
 public:
  explicit TBlockFile(const QString& path) : path_(path), file_(path + QStringLiteral(".part")) {
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate))
      throw std::runtime_error("cannot write " + file_.fileName().toStdString());
    block_.reserve(kBlock + 4096);
  }
  std::string& Block() { return block_; }
  // Writes the block once it is full.
  void LineDone() {
    if (block_.size() >= kBlock) Flush();
  }
  void Finish() {
    Flush();
    file_.close();
    QFile::remove(path_);
    if (file_.error() != QFileDevice::NoError || !file_.rename(path_))
      throw std::runtime_error("cannot write " + path_.toStdString());
  }

 private:
  static constexpr std::size_t kBlock = 4 << 20;
  void Flush() {
    if (file_.write(block_.data(), static_cast<qint64>(block_.size())) !=
        static_cast<qint64>(block_.size()))
      throw std::runtime_error("cannot write " + file_.fileName().toStdString());
    block_.clear();
  }
  QString path_;
  QFile file_;
  std::string block_;
};

void EndLine(std::string& out, TLineEnds ends, std::mt19937_64& vary) {
  if (ends == TLineEnds::kCrLf || (ends == TLineEnds::kMixed && vary() % 2 == 0)) out += '\r';
  out += '\n';
}

// The numbers of the records after the test rows, in the order they are made.
std::vector<std::int32_t> RecordNumbers(const TShapeRules& rules, std::int64_t count,
                                        std::mt19937_64& vary) {
  constexpr std::int64_t kSevenDigits = 9999999;
  constexpr std::int64_t kPrime = 9999991;  // below the seven digits' end
  std::vector<std::int32_t> numbers(static_cast<std::size_t>(count));
  const std::int64_t offset =
      std::max<std::int64_t>(0, std::min(rules.offset, kSevenDigits - count));
  // Past the seven digits' last number the dense numbers start again at 1:
  // each repeats after 9999999 records, which the matched rule handles.
  std::int64_t next = offset + 1;
  const auto following = [&next] {
    if (next > kSevenDigits) next = 1;
    return next++;
  };
  for (std::int64_t i = 0; i < count; ++i) {
    std::int64_t number = 0;
    switch (rules.numbers) {
      case TNumbers::kDense:
        number = following();
        break;
      case TNumbers::kDuplicated:
        number =
            i > 0 && vary() % 100 < 3 ? numbers[static_cast<std::size_t>(vary() % i)] : following();
        break;
      case TNumbers::kSparse:
        if (count > kPrime)
          throw std::runtime_error("sparse numbers need fewer than 9999991 records");
        // i -> a i + b modulo a prime is one to one: distinct and scattered.
        number = 1 + (7654321 * i + 1234567) % kPrime;
        if (number < 1000000 && vary() % 10 == 0) number = -number;  // "-123456" fits
        break;
    }
    numbers[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(number);
  }
  if (rules.shuffledRecords) Shuffle(numbers, vary);
  return numbers;
}

// The seven bytes of a record's number.
std::string NumberText(std::int32_t number, const TShapeRules& rules, std::mt19937_64& vary) {
  if (number < 0) return "-" + Padded(-static_cast<std::int64_t>(number), 6);
  if (rules.oddNumberTexts) {
    const std::string digits = std::to_string(number);
    switch (vary() % 8) {
      case 0:
        return std::string(7 - digits.size(), ' ') + digits;
      case 1:
        return digits + std::string(7 - digits.size(), ' ');
      case 2:
        if (number < 1000000) return "+" + Padded(number, 6);
        break;
      default:
        break;
    }
  }
  return Padded(number, 7);
}

std::string Digits(std::mt19937_64& vary, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += static_cast<char>('0' + vary() % 10);
  return text;
}

std::string Letters(std::mt19937_64& vary, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += static_cast<char>('A' + vary() % 26);
  return text;
}

// A few accented letters as Latin-2 bytes and as UTF-8 bytes.
std::string Foreign(std::mt19937_64& vary) {
  static const char* const kLatin2[] = {"\xE1", "\xE9", "\xF5", "\xFB", "\xC9", "\xD5"};
  static const char* const kUtf8[] = {"\xC3\xA1", "\xC3\xA9", "\xC5\x91",
                                      "\xC5\xB1", "\xC3\x89", "\xC5\x90"};
  return vary() % 2 == 0 ? kLatin2[vary() % 6] : kUtf8[vary() % 6];
}

void WriteKarvon(const QString& path, const TShapeRules& rules, std::int64_t records,
                 std::int64_t testRows, const std::vector<std::int32_t>& numbers,
                 std::mt19937_64& vary) {
  // The field values of the plain shape come from a generator of their own,
  // drawn the same way in every shape; the variations from another.
  std::mt19937 rng(1);
  TBlockFile file(path);
  std::string& out = file.Block();
  for (std::int64_t i = 0; i < records; ++i) {
    const bool test = i < testRows;
    std::string line(std::max(136, rules.longestLine), ' ');
    Put(line, 1, test ? "T" : "1");
    Put(line, 3, "0");
    Put(line, 5, "0");
    Put(line, 7, "VH" + Padded(rng() % 100000, 5));
    Put(line, 15, Padded(rng() % 1000, 3));
    Put(line, 19, "2026.12." + Padded(1 + i % 28, 2));
    Put(line, 30, Padded(i % 24, 2) + ":" + Padded(i % 60, 2) + ":" + Padded(i % 59, 2));
    Put(line, 39, "MU" + Padded(rng() % 10000, 4));
    // The count from 1, again from 1 after ten million; the eighth digit of
    // 10000000 is overwritten by the next field.
    Put(line, 47, Padded(i % 10000000 + 1, 7));
    if (test) {
      if (rules.repeatedTestNumbers && !numbers.empty()) {
        Put(line, 54, Padded(numbers[static_cast<std::size_t>(vary() % numbers.size())], 7));
      } else if (rules.lettersInTestNumbers) {
        Put(line, 54, "TESZT" + Padded(i, 2));
      } else {
        Put(line, 54, Padded(9000000 + i, 7));
      }
    } else {
      Put(line, 54, NumberText(numbers[static_cast<std::size_t>(i - testRows)], rules, vary));
    }
    Put(line, 62, "000000");
    Put(line, 69, "000000");
    Put(line, 75, "000000000");
    Put(line, 97, "00");
    Put(line, 103, Padded(rng() % 10000, 4));
    Put(line, 108, Padded(rng() % 10000, 4));
    Put(line, 114, Padded(rng() % 10000, 4));
    Put(line, 119, "AB");
    Put(line, 122, "N");
    Put(line, 124, Padded(rng() % 10000, 4));
    Put(line, 129, "000,0");
    Put(line, 136, "J");
    if (rules.spacedFields) {
      Place(line, 7, 7, "VH" + Digits(vary, 1 + vary() % 4), vary());
      Place(line, 15, 3, std::to_string(vary() % 100), vary());
      Place(line, 103, 4, std::to_string(vary() % 1000), vary());
      Place(line, 108, 4, std::to_string(vary() % 100), vary());
      Place(line, 124, 4, std::to_string(vary() % 10), vary());
    }
    if (rules.lettersInFields) {
      Place(line, 7, 7, Letters(vary, 2) + "-" + Digits(vary, 2) + " " + Letters(vary, 1), 0);
      Place(line, 39, 6, Letters(vary, 2) + Digits(vary, 2) + "a", vary());
      Put(line, 114, Letters(vary, 1) + Digits(vary, 3));
      Put(line, 119, Letters(vary, 2));
      Put(line, 122, vary() % 2 == 0 ? "I" : "N");
    }
    if (rules.foreignBytes) {
      Place(line, 7, 7, "V" + Foreign(vary) + Digits(vary, 3), vary());
      Place(line, 39, 6, "M" + Foreign(vary) + "R" + Foreign(vary), 0);
    }
    // The line's length: trailing bytes after the last field, or cut short
    // (the weight whole from 133 bytes on, cut below that).
    std::size_t length = static_cast<std::size_t>(std::max(136, rules.longestLine));
    if (rules.raggedLines) length = 136 + vary() % (rules.longestLine - 135);
    if (!test && rules.shortPermille > 0 && static_cast<int>(vary() % 1000) < rules.shortPermille)
      length = 130 + vary() % 6;
    for (std::size_t at = 136; at < length; ++at) {
      static const char kTrailer[] = " 0123456789ABCDEF";
      line[at] = kTrailer[vary() % (sizeof kTrailer - 1)];
    }
    out.append(line, 0, length);
    EndLine(out, rules.lineEnds, vary);
    file.LineDone();
  }
  file.Finish();
}

std::string WeightText(const TShapeRules& rules, std::mt19937_64& vary) {
  const unsigned tenths = vary() % 10000;  // up to 999,9
  std::string weight;
  if (rules.everyWeightLength) {
    const bool other = vary() % 2 == 0;
    switch (1 + vary() % 7) {
      case 1:
        weight = std::to_string(tenths % 10);  // kept as it is
        break;
      case 2:
        weight = std::to_string(10 + tenths % 90);
        break;
      case 3:
        weight = other ? std::to_string(tenths % 10) + "," + std::to_string(tenths / 10 % 10)
                       : std::to_string(100 + tenths % 900);
        break;
      case 4:
        weight = std::to_string(10 + tenths % 90) + "," + std::to_string(tenths % 10);
        break;
      case 5:  // kept as it is
        weight = other ? std::to_string(10000 + tenths)
                       : Padded(tenths / 10, 3) + "," + std::to_string(tenths % 10);
        break;
      case 6:  // kept as it is
        weight = other ? Padded(tenths % 100, 2) + ",500"
                       : std::to_string(1000 + tenths % 9000) + "," + std::to_string(tenths % 10);
        break;
      default:  // kept as it is
        weight = other ? Padded(tenths % 10000, 4) + ",50"
                       : std::to_string(10000 + tenths) + "," + std::to_string(tenths % 10);
        break;
    }
  } else {
    switch (vary() % 4) {
      case 0:
        weight = std::to_string(10 + tenths % 90);
        break;
      case 1:
        weight = std::to_string(100 + tenths % 900);
        break;
      case 2:
        weight = std::to_string(10 + tenths % 90) + "," + std::to_string(tenths % 10);
        break;
      default:  // already normalised
        weight = Padded(tenths / 10, 3) + "," + std::to_string(tenths % 10);
        break;
    }
  }
  if (rules.spacedWeights) {
    switch (vary() % 8) {
      case 0:
        return " " + weight;
      case 1:
        return weight + " ";
      case 2:
        return "  " + weight + "  ";
      default:
        break;
    }
  }
  return weight;
}

std::string FirstCell(std::int32_t number, const TShapeRules& rules, std::mt19937_64& vary) {
  const std::string digits = std::to_string(number);
  if (rules.oddFirstColumn && number > 0) {
    switch (vary() % 8) {
      case 0:
        return " " + digits;
      case 1:
        return "000" + digits;
      case 2:
        return "+" + digits;
      case 3:
        return digits + " ";
      default:
        break;
    }
  }
  return digits;
}

std::string FillerCell(const TShapeRules& rules, std::mt19937_64& vary) {
  if (rules.longCells && vary() % 3 == 0) {
    static const char* const kNotes[] = {"megjegyzes", "ujramerve", "kezi bevitel",
                                         "atszallitas kozben", "raktar 2 / polc 14"};
    return kNotes[vary() % 5] + std::string(" ") + Digits(vary, 1 + vary() % 4);
  }
  return vary() % 2 == 0 ? std::to_string(vary() % 100) : "x";
}

// Returns the rows whose number no record carries.
std::int64_t WriteWeights(const QString& path, const TShapeRules& rules,
                          const std::vector<std::int32_t>& numbers, std::mt19937_64& vary) {
  std::vector<std::int32_t> rows(numbers);
  if (rules.shuffledRecords) std::sort(rows.begin(), rows.end());  // the CSV's own order below
  // A number of eight digits: no seven-byte record number is one.
  std::int32_t absent = 10000000;
  std::int64_t noRecord = 0;
  for (std::int32_t& number : rows) {
    if (static_cast<int>(vary() % 1000) < rules.noRecordPermille) {
      number = absent++;
      ++noRecord;
    }
  }
  const std::int64_t extra = static_cast<std::int64_t>(numbers.size()) * rules.extraPermille / 1000;
  for (std::int64_t i = 0; i < extra; ++i) rows.push_back(absent++);
  noRecord += extra;
  if (rules.shuffledWeights) Shuffle(rows, vary);

  TBlockFile file(path);
  std::string& out = file.Block();
  for (const std::int32_t number : rows) {
    for (int column = 1; column <= rules.csvColumns; ++column) {
      if (column > 1) out += ';';
      if (column == 1) {
        out += FirstCell(number, rules, vary);
      } else if (column == rules.weightColumn) {
        out += WeightText(rules, vary);
      } else {
        out += FillerCell(rules, vary);
      }
    }
    EndLine(out, rules.csvLineEnds, vary);
    file.LineDone();
  }
  file.Finish();
  return noRecord;
}

std::string LookUpOf(const std::vector<std::int32_t>& numbers) {
  TPodBuffer<std::int32_t> values;
  values.reserve(numbers.size());
  for (const std::int32_t n : numbers) values.push_back(n);
  TFirstRowBySequence index;
  index.Build(values);
  return index.Dense() ? "array" : "map";
}

QString Base(const std::string& shape, std::int64_t records, const QString& folder) {
  return folder + u'/' + QString::fromStdString(shape) + u'-' + QString::number(records);
}

QString FactsPath(const std::string& shape, std::int64_t records, const QString& folder) {
  return Base(shape, records, folder) + QStringLiteral(".facts");
}

TBenchInputs InputsOf(const std::string& shape, std::int64_t records, const QString& folder) {
  TBenchInputs inputs;
  inputs.shape = shape;
  inputs.records = records;
  inputs.folder = folder;
  inputs.karvon = Base(shape, records, folder) + QStringLiteral("-karvon.txt");
  inputs.csv = Base(shape, records, folder) + QStringLiteral("-weights.csv");
  return inputs;
}

void WriteFacts(const QString& path, const TShapeFacts& facts) {
  const std::string text = "records " + std::to_string(facts.records) + "\ntestRows " +
                           std::to_string(facts.testRows) + "\nweightRows " +
                           std::to_string(facts.weightRows) + "\ncolumn " +
                           std::to_string(facts.column) + "\nnoRecordRows " +
                           std::to_string(facts.noRecordRows) + "\nlookUp " + facts.lookUp + "\n";
  TBlockFile file(path);
  file.Block() = text;
  file.Finish();
}

bool ReadFacts(const QString& path, TShapeFacts& facts) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  int found = 0;
  for (const QByteArray& line : file.readAll().split('\n')) {
    const QList<QByteArray> words = line.split(' ');
    if (words.size() != 2) continue;
    const QByteArray& key = words[0];
    const QByteArray& value = words[1];
    ++found;
    if (key == "records")
      facts.records = value.toLongLong();
    else if (key == "testRows")
      facts.testRows = value.toLongLong();
    else if (key == "weightRows")
      facts.weightRows = value.toLongLong();
    else if (key == "column")
      facts.column = value.toInt();
    else if (key == "noRecordRows")
      facts.noRecordRows = value.toLongLong();
    else if (key == "lookUp")
      facts.lookUp = value.toStdString();
    else
      --found;
  }
  return found == 6;
}

}  // namespace

std::vector<std::string> ShapeNames() {
  std::vector<std::string> names;
  for (const TShapeRules& r : Rules()) names.emplace_back(r.name);
  return names;
}

std::string ShapeAbout(const std::string& shape) {
  for (const TShapeRules& r : Rules()) {
    if (shape == r.name) return r.about;
  }
  return {};
}

bool FindShape(const std::string& shape, std::int64_t records, const QString& folder,
               TBenchInputs& inputs) {
  RulesOf(shape);
  inputs = InputsOf(shape, records, folder);
  return ReadFacts(FactsPath(shape, records, folder), inputs.facts) &&
         inputs.facts.records == records && QFileInfo::exists(inputs.karvon) &&
         QFileInfo::exists(inputs.csv);
}

TBenchInputs PrepareShape(const std::string& shape, std::int64_t records, const QString& folder) {
  TBenchInputs inputs;
  if (FindShape(shape, records, folder, inputs)) return inputs;
  const TShapeRules& rules = RulesOf(shape);
  QDir().mkpath(folder);
  QFile::remove(FactsPath(shape, records, folder));
  TShapeFacts& facts = inputs.facts;
  facts.records = records;
  facts.testRows = std::min<std::int64_t>(10, records);
  facts.column = rules.weightColumn;
  std::mt19937_64 vary(rules.seed);
  {
    const std::vector<std::int32_t> numbers = RecordNumbers(rules, records - facts.testRows, vary);
    facts.lookUp = LookUpOf(numbers);
    WriteKarvon(inputs.karvon, rules, records, facts.testRows, numbers, vary);
    facts.noRecordRows = WriteWeights(inputs.csv, rules, numbers, vary);
    facts.weightRows = static_cast<std::int64_t>(numbers.size()) +
                       static_cast<std::int64_t>(numbers.size()) * rules.extraPermille / 1000;
  }
  WriteFacts(FactsPath(shape, records, folder), facts);
  return inputs;
}
