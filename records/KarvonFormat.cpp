/*
 * Cuts record fields out of fixed byte columns of a loaded line and joins a record's fields back
 * into a tab-separated merged-file line, both driven by the header's field table. TKarvonCut hands
 * the cuts to the record table. RecordTexts, JoinedSize and JoinTexts read a row back, trim the
 * field marked for joining, and write each field followed by its run of tabs, 40 tabs per line.
 * WriteMergedLines splits the rows into chunks, joins them on up to two threads and writes the
 * chunks strictly in chunk order.
 */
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

// The table's start is 1-based, so datum (start 19, length 10) is cut from bytes 18 to 27 of the
// view.
constexpr TColumnCut KarvonColumnCut(std::size_t f) {
  return {kKarvonFields[f].readStart - 1, kKarvonFields[f].readLength,
          kKarvonFields[f].trimmedOnRead};
}
}  // namespace

std::string_view CutKarvonField(std::string_view line, std::size_t field) {
  const TColumnCut cut = KarvonColumnCut(field);
  // A line ending before the field's start gives an empty field. One ending inside it gives fewer
  // bytes, since substr clamps: a 98-byte line yields 2 bytes for the field at start 97, length 3.
  if (cut.start >= line.size()) return {};
  const std::string_view text = line.substr(cut.start, cut.length);
  return cut.trimmed ? Trim(text) : text;
}

namespace {

constexpr std::size_t TabsPerLine() {
  std::size_t tabs = 0;
  // Summing tabsAfter over the table gives 7 ones, then 2, 1, 1, 1, 1, 14, 3, 1, 2, 1, 1, 2, 1, 2,
  // 0, which totals 40.
  for (const TKarvonField& field : kKarvonFields) tabs += static_cast<std::size_t>(field.tabsAfter);
  return tabs;
}
constexpr std::size_t kTabsPerLine = TabsPerLine();
// Any edit to the table's tab runs that changes the line's total fails the build here.
static_assert(kTabsPerLine == 40, "a merged-file line holds 40 tabs");

class TKarvonCut final : public TRowCut {
 public:
  bool Cell(std::string_view line, std::size_t cell, std::string_view& text) const override {
    if (cell >= kKarvonFieldCount) return false;
    text = CutKarvonField(line, cell);
    return true;
  }
  std::size_t Cells(std::string_view line, std::string_view* out, std::size_t max) const override {
    // At most `max` views are written, but the full field count is returned, so a caller can see
    // that its array was too short.
    for (std::size_t f = 0; f < std::min<std::size_t>(max, kKarvonFieldCount); ++f)
      out[f] = CutKarvonField(line, f);
    return kKarvonFieldCount;
  }
  std::size_t CellsOfEveryRow() const override { return kKarvonFieldCount; }
};

}  // namespace

void CutKarvonLine(std::string_view line, std::string_view* fields) {
  for (std::size_t f = 0; f < kKarvonFieldCount; ++f) fields[f] = CutKarvonField(line, f);
}

const TRowCut& KarvonCut() {
  static const TKarvonCut cut;
  return cut;
}

namespace {

using TRecordTexts = TKarvonTexts;

void TrimOnJoin(TRecordTexts& texts) {
  for (std::size_t f = 0; f < kKarvonFieldCount; ++f) {
    // In the current table only gsorszam has trimmedOnJoin set.
    if (kKarvonFields[f].trimmedOnJoin) texts[f] = Trim(texts[f]);
  }
}

// The record's 22 texts as they are joined; a row shorter than a record
// fails as the sub-item look-up would.
void RecordTexts(const TTable& records, std::int64_t row, TRecordTexts& texts) {
  const std::size_t count = records.RowTexts(row, texts.data(), kKarvonFieldCount);
  // Sub-item 20 is the last field, j. The call's result is unused.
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
    // An empty view may carry a null data pointer, which memcpy must not be given even with a zero
    // length.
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
  // Two bytes beyond the joined size hold the CR LF. LineAdded is called only after the reserved
  // bytes are filled.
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
  // The trim changes the caller's `texts`, as the header states.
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
  // hardware_concurrency returns 0 when unknown, which the clamp turns into 1. More than 2 cores
  // still gives 2.
  const unsigned cores = std::max(1u, std::min(2u, std::thread::hardware_concurrency()));
  // Below 32768 rows, that is two chunks, the join runs on this thread alone.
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
      // The atomic increment hands each chunk number to exactly one joiner. With 40000 rows,
      // chunks 0 to 2 start at rows 0, 16384 and 32768, the last one ending at 40000. Chunk 3
      // would start at 49152 and ends its joiner.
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
      // Once another chunk has failed, nothing more is written.
      if (stopped) return;
      if (!failure) {
        try {
          file.WriteBlock(block.Held());
        } catch (...) {
          failure = std::current_exception();
        }
      }
      // Chunks take their turns in order, so the error that stops the writing is the one that row
      // order reaches first.
      if (failure) {
        error = failure;
        stopped = true;
      }
      // The counter advances even after a failure, so that every waiter wakes and sees `stopped`.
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
  // The error is raised only after both joiners have finished, since they share this frame's
  // locals.
  if (error) std::rethrow_exception(error);
}
