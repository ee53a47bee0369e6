/*
 * Grows a tPodBuffer to millions of elements, shrinks it twice and moves it, checking that the
 * values survive.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "dbaccess/PodBuffer.h"

namespace vindra {
namespace {

TEST(PodBuffer, KeepsValuesWhileGrowingAndShrinking) {
  tPodBuffer<std::uint32_t> buffer;
  const std::uint32_t count = 3u << 20;  // 12 MB
  // The product wraps modulo 2^32; as the multiplier is odd, each index gets its own value and a
  // misplaced element shows.
  for (std::uint32_t i = 0; i < count; ++i) buffer.push_back(i * 2654435761u);
  buffer.shrink_to_fit();
  ASSERT_EQ(buffer.size(), count);
  EXPECT_EQ(buffer.capacity(), count);
  for (std::uint32_t i = 0; i < count; i += 9973) ASSERT_EQ(buffer[i], i * 2654435761u);
  buffer.resize(1000);
  buffer.shrink_to_fit();
  EXPECT_EQ(buffer[999], 999u * 2654435761u);
  tPodBuffer<std::uint32_t> moved(std::move(buffer));
  EXPECT_EQ(moved.size(), 1000u);
  EXPECT_TRUE(buffer.empty());
}

}  // namespace
}  // namespace vindra
