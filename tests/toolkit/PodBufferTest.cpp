#include <gtest/gtest.h>

#include <cstdint>

#include "toolkit/PodBuffer.h"

namespace {

// Grows from a small heap block through mapped pages, remapped as they grow,
// keeping every value; a mapped block starts at a huge-page boundary (in the
// POSIX layer; the portable one takes the heap's blocks as they come, the
// Windows one its 64 KiB granules).
TEST(PodBuffer, GrowsKeepingItsValues) {
  TPodBuffer<std::uint32_t> values;
  constexpr std::uint32_t kCount = 12'000'000;  // 48 MB, several remappings
  bool aligned = true;
  for (std::uint32_t i = 0; i < kCount; ++i) {
    values.push_back(i * 2654435761u);
    if (values.capacity() * sizeof(std::uint32_t) >= (std::size_t{2} << 20)) {
      aligned = aligned && reinterpret_cast<std::uintptr_t>(values.data()) % (2 << 20) == 0;
    }
  }
#if OXBELT_PLATFORM_POSIX
  EXPECT_TRUE(aligned);
#endif
  ASSERT_EQ(values.size(), kCount);
  std::uint32_t wrong = 0;
  for (std::uint32_t i = 0; i < kCount; ++i) wrong += values[i] != i * 2654435761u;
  EXPECT_EQ(wrong, 0u);

  // Moved, the block keeps its place; the one moved from is empty.
  const std::uint32_t* place = values.data();
  TPodBuffer<std::uint32_t> taken = std::move(values);
  EXPECT_EQ(taken.data(), place);
  EXPECT_EQ(taken[kCount - 1], (kCount - 1) * 2654435761u);
  EXPECT_TRUE(values.empty());

  taken.resize(3);
  taken.assign(5, 7u);
  EXPECT_EQ(taken.size(), 5u);
  EXPECT_EQ(taken[4], 7u);
  taken.release();
  EXPECT_EQ(taken.capacity(), 0u);
}

}  // namespace
