#include "records/KarvonFormat.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/Bits.h"
#include "toolkit/Convert.h"
#include "toolkit/Errors.h"
#include "toolkit/FileWriter.h"
#include "toolkit/Table.h"

std::array<std::string_view, kKarvonFieldCount> CutKarvonLine(std::string_view line) {
  std::array<std::string_view, kKarvonFieldCount> fields{};
  for (std::size_t f = 0; f < kKarvonFieldCount; ++f)
    fields[f] = CutColumn(line, KarvonColumnCut(f));
  return fields;
}

void AppendKarvonRecord(TTable& records, std::string_view line) {
  const auto fields = CutKarvonLine(line);
  records.AppendRow(fields[0], fields.data() + 1, kKarvonFieldCount - 1);
}

namespace {

constexpr std::size_t TabsPerLine() {
  std::size_t tabs = 0;
  for (const TKarvonField& field : kKarvonFields) tabs += static_cast<std::size_t>(field.tabsAfter);
  return tabs;
}
constexpr std::size_t kTabsPerLine = TabsPerLine();
static_assert(kTabsPerLine == 40, "a merged-file line holds 40 tabs");

// The record's 22 texts; a row shorter than a record fails as the sub-item
// look-up would.
std::array<std::string_view, kKarvonFieldCount> RecordTexts(const TTable& records,
                                                            std::int64_t row) {
  std::array<std::string_view, kKarvonFieldCount> texts{};
  const std::size_t count = records.RowTexts(row, texts.data(), kKarvonFieldCount);
  if (count < kKarvonFieldCount)
    records.SubItem(row, static_cast<std::int64_t>(kKarvonFieldCount) - 2);
  for (std::size_t f = 0; f < kKarvonFieldCount; ++f) {
    if (kKarvonFields[f].trimmedOnJoin) texts[f] = Trim(texts[f]);
  }
  return texts;
}

// ---- a record's texts cut from its line at once
//
// The loader's record table keeps each record's line and cuts its fields
// when they are read (CutColumn, with the columns of KarvonColumnCut). For
// the merged file every field of every row is read, so its rows are cut
// here in one pass instead: each byte the fields reach is marked kept or
// trimmed (IsTrimmedByte) at once, and a trimmed field is then the bytes
// from its first kept byte to its last. The texts are the same bytes as
// CutColumn's.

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
  const char* bytes;  // the line's, or `padded` for a line short of the reach
  std::size_t size;
  char padded[kMarkedBytes];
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
  marked.size = line.size();
  marked.bytes = line.data();
  const char* from = line.data();
  std::size_t wholeChunks = kWholeChunks;
  if (line.size() < kReach) {
    // Spaces past the end: trimmed, as bytes a field is cut short of.
    std::memset(marked.padded, ' ', sizeof marked.padded);
    if (!line.empty()) std::memcpy(marked.padded, line.data(), line.size());
    from = marked.bytes = marked.padded;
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
    return CutColumn({marked.bytes, marked.size}, cut);
  } else {
    static_assert(cut.length > 0 && cut.length < 64, "a field's marks fit a word");
    constexpr std::size_t word = cut.start / 64;
    constexpr std::size_t shift = cut.start % 64;
    std::uint64_t bits = marked.kept[word] >> shift;
    if constexpr (shift + cut.length > 64) bits |= marked.kept[word + 1] << (64 - shift);
    bits &= (std::uint64_t{1} << cut.length) - 1;
    if (bits == 0) return {};
    const int first = platform::FirstSetBit64(bits);
    const int last = platform::LastSetBit64(bits);
    return {marked.bytes + cut.start + first, static_cast<std::size_t>(last - first + 1)};
  }
}

template <std::size_t... kFields>
inline void MarkedFields(const TMarkedLine& marked,
                         std::array<std::string_view, kKarvonFieldCount>& texts,
                         std::index_sequence<kFields...>) {
  ((texts[kFields] = MarkedField<kFields>(marked)), ...);
}

// Every row's texts, as RecordTexts gives them: cut from the row's line at
// once where the table keeps the lines in the field table's columns.
class TRecordCutter {
 public:
  explicit TRecordCutter(const TTable& records) : records_(records) {
    const std::vector<TColumnCut>& columns = records.LineColumns();
    fromLines_ = columns.size() == kKarvonFieldCount;
    for (std::size_t f = 0; fromLines_ && f < kKarvonFieldCount; ++f) {
      const TColumnCut cut = KarvonColumnCut(f);
      fromLines_ = columns[f].start == cut.start && columns[f].length == cut.length &&
                   columns[f].trimmed == cut.trimmed;
    }
    for (std::size_t f = 0; fromLines_ && f < kKarvonFieldCount; ++f) {
      if (records.HasReplacedCells(f)) replacedFields_.push_back(f);
    }
  }

  // Valid until the next call.
  const std::array<std::string_view, kKarvonFieldCount>& Texts(std::int64_t row) {
    if (!fromLines_) {
      texts_ = RecordTexts(records_, row);
      return texts_;
    }
    if (row < 0 || row >= records_.Count()) RaiseListIndexError(row);
    MarkLine(records_.LineOfRow(row), marked_);
    MarkedFields(marked_, texts_, std::make_index_sequence<kKarvonFieldCount>());
    for (const std::size_t f : replacedFields_) {
      if (records_.ReplacedCell(row, f, texts_[f]) && kKarvonFields[f].trimmedOnJoin)
        texts_[f] = Trim(texts_[f]);
    }
    return texts_;
  }

 private:
  const TTable& records_;
  bool fromLines_ = false;
  std::vector<std::size_t> replacedFields_;
  TMarkedLine marked_;
  std::array<std::string_view, kKarvonFieldCount> texts_{};
};

std::size_t JoinedSize(const std::array<std::string_view, kKarvonFieldCount>& texts) {
  std::size_t size = kTabsPerLine;
  for (const std::string_view& text : texts) size += text.size();
  return size;
}

// Writes the joined line; `out` has room for JoinedSize() bytes.
void JoinTexts(const std::array<std::string_view, kKarvonFieldCount>& texts, char* out) {
  for (std::size_t f = 0; f < kKarvonFieldCount; ++f) {
    if (!texts[f].empty()) std::memcpy(out, texts[f].data(), texts[f].size());
    out += texts[f].size();
    for (int t = 0; t < kKarvonFields[f].tabsAfter; ++t) *out++ = '\t';
  }
}

}  // namespace

void JoinKarvonRecord(const TTable& records, std::int64_t row, std::string& out) {
  const auto texts = RecordTexts(records, row);
  const std::size_t at = out.size();
  out.resize(at + JoinedSize(texts));
  JoinTexts(texts, out.data() + at);
}

namespace {
void StoreRows(const TTable& records, std::int64_t first, std::int64_t end, TLineSink& lines) {
  TRecordCutter cutter(records);
  for (std::int64_t row = first; row < end; ++row) {
    const auto& texts = cutter.Texts(row);
    const std::size_t size = JoinedSize(texts);
    char* line = lines.Grow(size + 2);
    JoinTexts(texts, line);
    line[size] = '\r';
    line[size + 1] = '\n';
    lines.LineAdded();
  }
}
}  // namespace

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
  std::thread helper;
  try {
    helper = std::thread(joiner);
  } catch (const std::system_error&) {
    StoreMergedLines(records, file);  // no second thread: one joins all
    return;
  }
  joiner();
  helper.join();
  if (error) std::rethrow_exception(error);
}
