#include "records/KarvonFormat.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/Bits.h"
#include "toolkit/Convert.h"
#include "toolkit/Errors.h"
#include "toolkit/FileWriter.h"
#include "toolkit/InParallel.h"
#include "toolkit/Table.h"

namespace {
// Where a field is cut from a line: `length` bytes from byte `start`
// (counted from 0), trimmed if so marked.
struct TColumnCut {
  std::size_t start;
  std::size_t length;
  bool trimmed;
};

constexpr TColumnCut KarvonColumnCut(std::size_t f) {
  return {kKarvonFields[f].readStart - 1, kKarvonFields[f].readLength,
          kKarvonFields[f].trimmedOnRead};
}
}  // namespace

std::string_view CutKarvonField(std::string_view line, std::size_t field) {
  const TColumnCut cut = KarvonColumnCut(field);
  if (cut.start >= line.size()) return {};
  const std::string_view text = line.substr(cut.start, cut.length);
  return cut.trimmed ? Trim(text) : text;
}

namespace {

constexpr std::size_t TabsPerLine() {
  std::size_t tabs = 0;
  for (const TKarvonField& field : kKarvonFields) tabs += static_cast<std::size_t>(field.tabsAfter);
  return tabs;
}
constexpr std::size_t kTabsPerLine = TabsPerLine();
static_assert(kTabsPerLine == 40, "a merged-file line holds 40 tabs");

// ---- a line cut into all its fields at once
//
// Every byte the fields reach is marked kept or trimmed (IsTrimmedByte) at
// once, and a trimmed field is then the bytes from its first kept byte to its
// last: the same texts as CutKarvonField's.

constexpr std::size_t Reach() {
  std::size_t reach = 0;
  for (std::size_t f = 0; f < kKarvonFieldCount; ++f) {
    const TColumnCut cut = KarvonColumnCut(f);
    reach = std::max(reach, cut.start + cut.length);
  }
  return reach;
}
constexpr std::size_t kReach = Reach();
constexpr std::size_t kChunk = 16;
constexpr std::size_t kWholeChunks = kReach / kChunk;
constexpr std::size_t kMarkedBytes = (kReach + kChunk - 1) / kChunk * kChunk;

// A line's bytes up to the fields' reach, each marked kept or trimmed: bit
// i of `kept` is set where byte i is kept by Trim. Bytes past the line's
// end are marked trimmed.
struct TMarkedLine {
  std::uint64_t kept[(kMarkedBytes + 63) / 64];
  std::string_view line;
  char padded[kMarkedBytes];  // the bytes marked where the line is short of them
};

// The kept bytes of 16 bytes, one bit each.
inline std::uint64_t KeptBits(const char* bytes) {
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < kChunk; ++i) {
    if (!IsTrimmedByte(bytes[i])) bits |= std::uint64_t{1} << i;
  }
  return bits;
}

void MarkLine(std::string_view line, TMarkedLine& marked) {
  marked.line = line;
  const char* from = line.data();
  std::size_t wholeChunks = kWholeChunks;
  if (line.size() < kReach) {
    // Spaces past the end: trimmed, as bytes a field is cut short of.
    std::memset(marked.padded, ' ', sizeof marked.padded);
    if (!line.empty()) std::memcpy(marked.padded, line.data(), line.size());
    from = marked.padded;
    wholeChunks = kMarkedBytes / kChunk;
  } else if (kMarkedBytes > kReach) {
    // The last chunk reaches past the fields: only their bytes are read.
    std::memset(marked.padded + kWholeChunks * kChunk, ' ', kChunk);
    std::memcpy(marked.padded + kWholeChunks * kChunk, from + kWholeChunks * kChunk,
                kReach - kWholeChunks * kChunk);
  }
  for (std::uint64_t& word : marked.kept) word = 0;
  for (std::size_t c = 0; c < kMarkedBytes / kChunk; ++c) {
    const char* chunk = c < wholeChunks ? from + c * kChunk : marked.padded + c * kChunk;
    marked.kept[c * kChunk / 64] |= KeptBits(chunk) << (c * kChunk % 64);
  }
}

template <std::size_t kField>
inline std::string_view MarkedField(const TMarkedLine& marked) {
  constexpr TColumnCut cut = KarvonColumnCut(kField);
  if constexpr (!cut.trimmed) {
    return CutKarvonField(marked.line, kField);
  } else {
    static_assert(cut.length > 0 && cut.length < 64, "a field's marks fit a word");
    constexpr std::size_t word = cut.start / 64;
    constexpr std::size_t shift = cut.start % 64;
    std::uint64_t bits = marked.kept[word] >> shift;
    if constexpr (shift + cut.length > 64) bits |= marked.kept[word + 1] << (64 - shift);
    bits &= (std::uint64_t{1} << cut.length) - 1;
    if (bits == 0) return {};
    // Kept bytes are the line's own: the marks past its end are trimmed.
    const int first = platform::FirstSetBit64(bits);
    const int last = platform::LastSetBit64(bits);
    return {marked.line.data() + cut.start + first, static_cast<std::size_t>(last - first + 1)};
  }
}

template <std::size_t... kFields>
inline void MarkedFields(const TMarkedLine& marked, std::string_view* fields,
                         std::index_sequence<kFields...>) {
  ((fields[kFields] = MarkedField<kFields>(marked)), ...);
}

class TKarvonCut final : public TRowCut {
 public:
  bool Cell(std::string_view line, std::size_t cell, std::string_view& text) const override {
    if (cell >= kKarvonFieldCount) return false;
    text = CutKarvonField(line, cell);
    return true;
  }
  std::size_t Cells(std::string_view line, std::string_view* out, std::size_t max) const override {
    if (max >= kKarvonFieldCount) {
      CutKarvonLine(line, out);
    } else {
      for (std::size_t f = 0; f < max; ++f) out[f] = CutKarvonField(line, f);
    }
    return kKarvonFieldCount;
  }
  std::size_t CellsOfEveryRow() const override { return kKarvonFieldCount; }
};

}  // namespace

void CutKarvonLine(std::string_view line, std::string_view* fields) {
  TMarkedLine marked;
  MarkLine(line, marked);
  MarkedFields(marked, fields, std::make_index_sequence<kKarvonFieldCount>());
}

const TRowCut& KarvonCut() {
  static const TKarvonCut cut;
  return cut;
}

namespace {

using TRecordTexts = TKarvonTexts;

void TrimOnJoin(TRecordTexts& texts) {
  for (std::size_t f = 0; f < kKarvonFieldCount; ++f) {
    if (kKarvonFields[f].trimmedOnJoin) texts[f] = Trim(texts[f]);
  }
}

// The record's 22 texts as they are joined; a row shorter than a record
// fails as the sub-item look-up would.
void RecordTexts(const TTable& records, std::int64_t row, TRecordTexts& texts) {
  const std::size_t count = records.RowTexts(row, texts.data(), kKarvonFieldCount);
  if (count < kKarvonFieldCount)
    records.SubItem(row, static_cast<std::int64_t>(kKarvonFieldCount) - 2);
  TrimOnJoin(texts);
}

std::size_t JoinedSize(const TRecordTexts& texts) {
  std::size_t size = kTabsPerLine;
  for (const std::string_view& text : texts) size += text.size();
  return size;
}

// Writes the joined line; `out` has room for JoinedSize() bytes.
void JoinTexts(const TRecordTexts& texts, char* out) {
  for (std::size_t f = 0; f < kKarvonFieldCount; ++f) {
    const std::string_view text = texts[f];
    if (!text.empty()) std::memcpy(out, text.data(), text.size());
    out += text.size();
    for (int t = 0; t < kKarvonFields[f].tabsAfter; ++t) *out++ = '\t';
  }
}

}  // namespace

void JoinKarvonRecord(const TTable& records, std::int64_t row, std::string& out) {
  TRecordTexts texts;
  RecordTexts(records, row, texts);
  const std::size_t at = out.size();
  out.resize(at + JoinedSize(texts));
  JoinTexts(texts, out.data() + at);
}

namespace {
inline void AddJoined(const TRecordTexts& texts, TLineSink& lines) {
  const std::size_t size = JoinedSize(texts);
  char* line = lines.Grow(size + 2);
  JoinTexts(texts, line);
  line[size] = '\r';
  line[size + 1] = '\n';
  lines.LineAdded();
}

void StoreRows(const TTable& records, std::int64_t first, std::int64_t end, TLineSink& lines) {
  TRecordTexts texts;
  for (std::int64_t row = first; row < end; ++row) {
    RecordTexts(records, row, texts);
    AddJoined(texts, lines);
  }
}
}  // namespace

void AddMergedLine(TKarvonTexts& texts, TLineSink& lines) {
  TrimOnJoin(texts);
  AddJoined(texts, lines);
}

void StoreMergedLines(const TTable& records, TLineSink& lines) {
  StoreRows(records, 0, records.Count(), lines);
}

void WriteMergedLines(const TTable& records, TTextFileWriter& file) {
  // About 2 MiB of joined lines per chunk.
  constexpr std::int64_t kChunkRows = 16384;
  const std::int64_t count = records.Count();
  const unsigned cores = std::max(1u, std::min(2u, std::thread::hardware_concurrency()));
  if (cores == 1 || count < 2 * kChunkRows) {
    StoreMergedLines(records, file);
    return;
  }
  // Each joiner takes the next chunk, joins it into a block of its own, and
  // waits for its turn to write it: the chunks reach the file in order.
  std::mutex mutex;
  std::condition_variable turn;
  std::int64_t nextToWrite = 0;
  bool stopped = false;
  std::exception_ptr error;
  std::atomic<std::int64_t> nextChunk{0};
  const auto joiner = [&] {
    TStringList block;
    for (;;) {
      const std::int64_t chunk = nextChunk++;
      const std::int64_t first = chunk * kChunkRows;
      if (first >= count) return;
      std::exception_ptr failure;
      block.ClearHeld();
      try {
        StoreRows(records, first, std::min(count, first + kChunkRows), block);
      } catch (...) {
        failure = std::current_exception();
      }
      std::unique_lock<std::mutex> lock(mutex);
      turn.wait(lock, [&] { return stopped || nextToWrite == chunk; });
      if (stopped) return;
      if (!failure) {
        try {
          file.WriteBlock(block.Held());
        } catch (...) {
          failure = std::current_exception();
        }
      }
      if (failure) {
        error = failure;
        stopped = true;
      }
      ++nextToWrite;
      turn.notify_all();
      if (stopped) return;
    }
  };
  // A second joiner beside this one; where no thread can be had, it runs
  // when waited for and finds every chunk taken.
  auto helper = StartInParallel(joiner);
  joiner();
  helper.get();
  if (error) std::rethrow_exception(error);
}
