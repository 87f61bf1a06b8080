#pragma once
// The screen rows of the memo's lines when they wrap: the vertical range is
// counted in rows, so the end of a long wrapped line can be scrolled to. A
// log line takes one row, so only the lines that take more are kept.

#include <algorithm>
#include <cstddef>
#include <vector>

class TMemoRows {
 public:
  struct TAt {
    std::size_t line;
    int row;  // within the line
  };

  // `lines` lines of one row each.
  void Reset(std::size_t lines) {
    entries_.clear();
    lines_ = lines;
    extra_ = 0;
  }
  std::size_t Total() const { return lines_ + extra_; }
  std::size_t FirstRow(std::size_t line) const {
    const auto k = LowerBound(line);
    return line + (k < entries_.size() ? entries_[k].extraBefore : extra_);
  }
  int RowsOf(std::size_t line) const {
    const auto k = LowerBound(line);
    return k < entries_.size() && entries_[k].line == line ? static_cast<int>(entries_[k].rows) : 1;
  }
  // The line shown in `row` (below Total()), and its row within the line.
  TAt At(std::size_t row) const {
    // The last line kept that begins at or above the row.
    const auto after =
        std::upper_bound(entries_.begin(), entries_.end(), row,
                         [](std::size_t r, const TEntry& e) { return r < e.line + e.extraBefore; });
    if (after == entries_.begin()) return {row, 0};
    const TEntry& e = *(after - 1);
    const std::size_t first = e.line + e.extraBefore;
    if (row < first + e.rows) return {e.line, static_cast<int>(row - first)};
    return {e.line + 1 + (row - first - e.rows), 0};
  }
  // Lines first..last replaced by `count` lines; rowsOf(i) gives the rows of
  // the i-th new line.
  template <typename RowsOf>
  void Replace(std::size_t first, std::size_t last, std::size_t count, RowsOf&& rowsOf) {
    const std::size_t removed = last - first + 1;
    const auto lo = LowerBound(first);
    const auto hi = LowerBound(last + 1);
    std::vector<TEntry> added;
    for (std::size_t i = 0; i < count; ++i) {
      const int rows = rowsOf(i);
      if (rows > 1) added.push_back({first + i, static_cast<std::size_t>(rows), 0});
    }
    for (std::size_t k = hi; k < entries_.size(); ++k)
      entries_[k].line = entries_[k].line + count - removed;
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(lo),
                   entries_.begin() + static_cast<std::ptrdiff_t>(hi));
    entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(lo), added.begin(), added.end());
    lines_ = lines_ + count - removed;
    Renumber(lo);
  }

 private:
  struct TEntry {
    std::size_t line;
    std::size_t rows;
    std::size_t extraBefore;  // rows beyond one per line, of the lines above
  };
  std::size_t LowerBound(std::size_t line) const {
    return static_cast<std::size_t>(
        std::lower_bound(entries_.begin(), entries_.end(), line,
                         [](const TEntry& e, std::size_t l) { return e.line < l; }) -
        entries_.begin());
  }
  void Renumber(std::size_t from) {
    std::size_t extra = from > 0 ? entries_[from - 1].extraBefore + entries_[from - 1].rows - 1 : 0;
    for (std::size_t k = from; k < entries_.size(); ++k) {
      entries_[k].extraBefore = extra;
      extra += entries_[k].rows - 1;
    }
    extra_ = extra;
  }
  std::vector<TEntry> entries_;
  std::size_t lines_ = 0;
  std::size_t extra_ = 0;
};
