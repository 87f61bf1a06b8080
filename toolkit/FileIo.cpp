#include "toolkit/FileIo.h"

namespace {
class TSystemFileIo final : public TFileIo {
 public:
  void* Map(platform::TInputFile& file, std::size_t& capacity) override {
    return file.MapWhole(capacity);
  }
};
}  // namespace

TFileIo& SystemFileIo() {
  static TSystemFileIo io;
  return io;
}
