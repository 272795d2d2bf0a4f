// Large-array memory: alignment small and large, and contents kept through
// growth.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

#include "platform/large_arrays.h"

namespace cv7 {
namespace {

struct alignas(64) Line {
  std::uint64_t v[8];
};

template <typename T>
bool AlignedTo(const T* p, std::size_t alignment) {
  return reinterpret_cast<std::uintptr_t>(p) % alignment == 0;
}

TEST(LargeArrays, EveryBlockHasItsTypesAlignmentAndLargeOnesTwoMiB) {
  for (const std::size_t lines : {std::size_t{1}, std::size_t{3}, kLargeArrayBytes / sizeof(Line) - 1,
                                  kLargeArrayBytes / sizeof(Line), 3 * kLargeArrayBytes / sizeof(Line) + 5}) {
    std::vector<Line, TLargeArrayAllocator<Line>> v(lines);
    EXPECT_TRUE(AlignedTo(v.data(), alignof(Line))) << lines;
    if (lines * sizeof(Line) >= kLargeArrayBytes) {
      EXPECT_TRUE(AlignedTo(v.data(), kLargeArrayBytes)) << lines;
    }
    // Value-initialised, and every byte of it usable.
    EXPECT_EQ(v.back().v[7], 0u) << lines;
    v.back().v[7] = lines;
    v.front().v[0] = lines;
    EXPECT_EQ(v.back().v[7] + v.front().v[0], 2 * lines);
  }
}

TEST(LargeArrays, GrowingAcrossTheLargeSizeKeepsTheContents) {
  std::vector<std::int32_t, TLargeArrayAllocator<std::int32_t, true>> v;
  const std::size_t n = kLargeArrayBytes / sizeof(std::int32_t) * 3;
  for (std::size_t i = 0; i < n; ++i) v.push_back(static_cast<std::int32_t>(i));
  std::vector<std::int32_t> expected(n);
  std::iota(expected.begin(), expected.end(), 0);
  EXPECT_TRUE(std::equal(v.begin(), v.end(), expected.begin()));
}

}  // namespace
}  // namespace cv7
