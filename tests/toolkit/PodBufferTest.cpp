#include <gtest/gtest.h>

#include <cstdint>

#include "toolkit/PodBuffer.h"

namespace {

// Grows from a small block through large ones, keeping every value.
TEST(PodBuffer, GrowsKeepingItsValues) {
  TPodBuffer<std::uint32_t> values;
  constexpr std::uint32_t kCount = 12'000'000;  // 48 MB, grown many times
  for (std::uint32_t i = 0; i < kCount; ++i) values.push_back(i * 2654435761u);
  ASSERT_EQ(values.size(), kCount);
  std::uint32_t wrong = 0;
  for (std::uint32_t i = 0; i < kCount; ++i) wrong += values[i] != i * 2654435761u;
  EXPECT_EQ(wrong, 0u);

  // Moved, the values go along; the one moved from is empty.
  TPodBuffer<std::uint32_t> taken = std::move(values);
  EXPECT_EQ(taken.size(), kCount);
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
