// Helpers for tests that save a list, read it into a fresh object and save
// it again: the bytes must not change.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace cv7::stability {

using Bytes = std::vector<std::uint8_t>;

// The first differing offset (the shorter length when one is a prefix of the
// other); -1 when equal.
inline std::ptrdiff_t FirstDifference(const Bytes& a, const Bytes& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return static_cast<std::ptrdiff_t>(i);
  return a.size() == b.size() ? -1 : static_cast<std::ptrdiff_t>(n);
}

// Save, read into fresh objects and save again, twice.
inline void ExpectStable(const Bytes& first, const std::function<Bytes(const Bytes&)>& read_and_save) {
  const Bytes second = read_and_save(first);
  EXPECT_EQ(second.size(), first.size());
  EXPECT_EQ(FirstDifference(second, first), -1);
  EXPECT_EQ(FirstDifference(read_and_save(second), first), -1);
}

}  // namespace cv7::stability
