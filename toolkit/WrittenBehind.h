#pragma once
// Lines gathered into blocks, each block written to its file on a second
// core while the next is gathered.

#include <future>

#include "toolkit/FileWriter.h"
#include "toolkit/PodBuffer.h"

class TWrittenBehind : public TLineSink {
 public:
  static constexpr std::size_t kBlock = std::size_t{4} << 20;

  explicit TWrittenBehind(TTextFileWriter& file);
  // Waits for a block in flight; what was not handed over is dropped.
  ~TWrittenBehind() override;
  TWrittenBehind(const TWrittenBehind&) = delete;
  TWrittenBehind& operator=(const TWrittenBehind&) = delete;

  // A full block handed to the file; raises the file's error from the
  // block before.
  void LineAdded() override;
  // Every line written to the file (not yet synced); raises its error.
  void Finish();

 private:
  TTextFileWriter& file_;
  TPodBuffer<char> writing_;
  std::future<void> write_;  // last: it ends before the blocks go
};
