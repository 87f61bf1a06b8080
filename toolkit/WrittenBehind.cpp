/*
 * Gathers lines into blocks and, once kBlock bytes are gathered, swaps them into writing_ and
 * writes them on another thread while the next block fills; Finish writes the rest.
 */
#include "toolkit/WrittenBehind.h"

#include "toolkit/InParallel.h"

TWrittenBehind::TWrittenBehind(TTextFileWriter& file) : file_(file) {
  text_.reserve(kBlock + 4096);
  writing_.reserve(kBlock + 4096);
}

TWrittenBehind::~TWrittenBehind() {
  if (write_.valid()) write_.wait();
}

void TWrittenBehind::LineAdded() {
  if (text_.size() < kBlock) return;
  // Waits for the earlier write and raises its error before writing_ is reused.
  if (write_.valid()) write_.get();
  text_.swap(writing_);
  text_.clear();
  write_ = StartInParallel([this] { file_.WriteBlock({writing_.data(), writing_.size()}); });
}

void TWrittenBehind::Finish() {
  if (write_.valid()) write_.get();
  file_.WriteBlock({text_.data(), text_.size()});
  text_.clear();
}
