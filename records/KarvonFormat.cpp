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

#include "toolkit/Convert.h"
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

std::size_t JoinedSize(const std::array<std::string_view, kKarvonFieldCount>& texts) {
  std::size_t size = kTabsPerLine;
  for (const std::string_view& text : texts) size += text.size();
  return size;
}

// Copies a short text with a few fixed-size moves instead of a call.
inline char* CopyText(char* out, std::string_view text) {
  const char* in = text.data();
  const std::size_t n = text.size();
  if (n >= 8 && n <= 16) {
    std::memcpy(out, in, 8);
    std::memcpy(out + n - 8, in + n - 8, 8);
  } else if (n >= 4 && n < 8) {
    std::memcpy(out, in, 4);
    std::memcpy(out + n - 4, in + n - 4, 4);
  } else if (n > 0 && n < 4) {
    out[0] = in[0];
    out[n / 2] = in[n / 2];
    out[n - 1] = in[n - 1];
  } else if (n > 16) {
    std::memcpy(out, in, n);
  }
  return out + n;
}

template <int kTabs>
inline char* Tabs(char* out) {
  for (int t = 0; t < kTabs; ++t) out[t] = '\t';
  return out + kTabs;
}

// One step per field, unrolled, so that each field's copy and tab run are
// code of their own.
template <std::size_t... kFields>
inline char* JoinFields(const std::array<std::string_view, kKarvonFieldCount>& texts, char* out,
                        std::index_sequence<kFields...>) {
  ((out = Tabs<kKarvonFields[kFields].tabsAfter>(CopyText(out, texts[kFields]))), ...);
  return out;
}

// Writes the joined line; `out` has room for JoinedSize() bytes.
void JoinTexts(const std::array<std::string_view, kKarvonFieldCount>& texts, char* out) {
  JoinFields(texts, out, std::make_index_sequence<kKarvonFieldCount>());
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
  for (std::int64_t row = first; row < end; ++row) {
    const auto texts = RecordTexts(records, row);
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
