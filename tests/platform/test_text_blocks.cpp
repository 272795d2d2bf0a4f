// The text block store: texts are distinct, aligned and kept intact, each
// is freed on its own, a block goes back when its last text is freed, and
// pointers that are not the store's are told apart.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "platform/text_blocks.h"

namespace cv7 {
namespace {

TEST(TextBlockStore, TextsAreDistinctAlignedAndKeptAcrossBlocks) {
  TTextBlockStore store;
  std::vector<std::pair<char*, std::size_t>> texts;
  // More than two blocks' worth of texts of lengths 0..40 and alignments 1, 2, 8.
  std::size_t total = 0;
  for (std::size_t i = 0; total < 2 * TTextBlockStore::kBlockBytes + 1000; ++i) {
    const std::size_t bytes = i % 41;
    const std::size_t alignment = std::size_t{1} << (i % 3 == 2 ? 3 : i % 3);
    auto* p = static_cast<char*>(store.Allocate(bytes, alignment));
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignment, 0u) << i;
    std::memset(p, static_cast<int>(i & 0x7F), bytes);
    texts.emplace_back(p, bytes);
    total += bytes + alignment;
  }
  EXPECT_GE(store.BlockCount(), 2u);
  std::set<char*> distinct;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const auto [p, bytes] = texts[i];
    if (bytes > 0) {
      EXPECT_TRUE(distinct.insert(p).second) << i;
    }
    for (std::size_t b = 0; b < bytes; ++b) ASSERT_EQ(p[b], static_cast<char>(i & 0x7F)) << i;
  }
  for (const auto& t : texts) EXPECT_TRUE(store.Release(t.first));
  // Only the block being filled is kept.
  EXPECT_EQ(store.BlockCount(), 1u);
}

TEST(TextBlockStore, ABlockGoesBackWhenEachTextOfARunIsFreed) {
  TTextBlockStore store;
  // A run of three texts in one call, then enough to fill the first block.
  char* run = static_cast<char*>(store.Allocate(3, 1, 3));
  ASSERT_NE(run, nullptr);
  std::vector<void*> rest;
  while (store.BlockCount() < 2) rest.push_back(store.Allocate(4000, 16));
  const std::size_t before = store.BlockCount();
  for (std::size_t i = 0; i + 1 < rest.size(); ++i) store.Release(rest[i]);  // the last lies in the new block
  EXPECT_TRUE(store.Release(run));
  EXPECT_TRUE(store.Release(run + 1));
  EXPECT_EQ(store.BlockCount(), before) << "a text of the run is still held";
  EXPECT_TRUE(store.Release(run + 2));
  EXPECT_EQ(store.BlockCount(), before - 1);
  EXPECT_TRUE(store.Release(rest.back()));
}

TEST(TextBlockStore, OtherPointersAndTooLargeTextsAreNotItsOwn) {
  TTextBlockStore store;
  void* mine = store.Allocate(10, 2);
  ASSERT_NE(mine, nullptr);
  const auto heap = std::make_unique<char[]>(16);
  int on_stack = 0;
  EXPECT_FALSE(store.Release(heap.get()));
  EXPECT_FALSE(store.Release(&on_stack));
  EXPECT_FALSE(store.Release(nullptr));
  EXPECT_EQ(store.Allocate(TTextBlockStore::kLargestText + 1, 1), nullptr);
  EXPECT_EQ(store.Allocate(8, 3), nullptr);   // not a power of two
  EXPECT_EQ(store.Allocate(8, 32), nullptr);  // beyond the largest alignment
  EXPECT_EQ(store.Allocate(8, 1, 0), nullptr);
  // A store answers only for its own blocks.
  TTextBlockStore other;
  EXPECT_FALSE(other.Release(mine));
  EXPECT_TRUE(store.Release(mine));
}

TEST(TextBlockStore, SeveralThreadsShareAStore) {
  TTextBlockStore store;
  constexpr int kThreads = 4;
  constexpr int kTexts = 20000;
  std::vector<std::thread> threads;
  std::vector<std::vector<char*>> made(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kTexts; ++i) {
        auto* p = static_cast<char*>(store.Allocate(24, 8));
        std::memset(p, t + 1, 24);
        made[static_cast<std::size_t>(t)].push_back(p);
      }
    });
  }
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t)
    for (char* p : made[static_cast<std::size_t>(t)]) {
      ASSERT_EQ(p[0], t + 1);
      ASSERT_EQ(p[23], t + 1);
      ASSERT_TRUE(store.Release(p));
    }
  EXPECT_EQ(store.BlockCount(), 1u);
}

}  // namespace
}  // namespace cv7
