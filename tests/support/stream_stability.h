// Helpers for tests that save a list, read it into a fresh object and save
// it again: the bytes must not change.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/stream.h"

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

// A list's stream as bytes.
template <class List>
Bytes SaveListBytes(List& list) {
  TMemoryStream s;
  EXPECT_TRUE(list.SaveToStream(s));
  return s.Bytes();
}

// ExpectStable for a list: the bytes are read into lists that fresh()
// makes, which must take the whole stream, and saved again.
template <class List>
void ExpectListStable(List& original, const std::function<std::unique_ptr<List>()>& fresh) {
  ExpectStable(SaveListBytes(original), [&fresh](const Bytes& bytes) {
    auto back = fresh();
    TMemoryStream in(bytes);
    EXPECT_TRUE(back->ReadFromStream(in));
    EXPECT_EQ(in.Remaining(), 0);
    return SaveListBytes(*back);
  });
}

}  // namespace cv7::stability
