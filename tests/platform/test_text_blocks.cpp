// The text block store: texts are distinct, aligned and kept intact, each
// is freed on its own, a block goes back when its last text is freed, and
// pointers that are not the store's are told apart.
#include <gtest/gtest.h>

#include <algorithm>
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

TEST(TextBlockStore, ItsLargestTextIsItsOwnUpToAShareOfABlock) {
  struct Case {
    std::size_t asked, largest;
  };
  const Case cases[] = {{100, 100}, {32 << 10, 32 << 10}, {TTextBlockStore::kBlockBytes, TTextBlockStore::kBlockBytes / 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    TTextBlockStore store(c.asked);
    void* largest = store.Allocate(c.largest, 1);
    EXPECT_NE(largest, nullptr);
    EXPECT_EQ(store.Allocate(c.largest + 1, 1), nullptr);
    EXPECT_TRUE(store.Release(largest));
  }
}

// Texts handed back together: the store's own are freed and nulled, in
// whatever order and mix of blocks, while other pointers and nulls are left
// for the caller; the blocks emptied go back as with Release.
TEST(TextBlockStore, ManyTextsGoBackTogetherAndOthersAreLeft) {
  struct Case {
    const char* name;
    bool reversed;     // handed back last first
    bool interleaved;  // store texts between heap pointers and nulls
  };
  const Case cases[] = {{"in order", false, false}, {"last first", true, false}, {"mixed", false, true},
                        {"mixed, last first", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTextBlockStore store;
    std::vector<void*> mine;
    // Runs of three texts over three blocks.
    while (store.BlockCount() < 3) {
      char* run = static_cast<char*>(store.Allocate(3000, 1, 3));
      ASSERT_NE(run, nullptr);
      for (int k = 0; k < 3; ++k) mine.push_back(run + k * 1000);
    }
    const auto heap = std::make_unique<char[]>(8);
    int on_stack = 0;
    std::vector<void*> slots;
    for (std::size_t i = 0; i < mine.size(); ++i) {
      slots.push_back(mine[i]);
      if (c.interleaved && i % 500 == 0) {
        slots.push_back(heap.get());
        slots.push_back(nullptr);
        slots.push_back(&on_stack);
      }
    }
    if (c.reversed) std::reverse(slots.begin(), slots.end());
    // The first block's texts but one go first: it is kept until that one goes.
    const std::size_t half = slots.size() / 2;
    void* kept = mine.front();
    std::vector<void*> first(slots.begin(), slots.begin() + static_cast<std::ptrdiff_t>(half));
    std::vector<void*> second(slots.begin() + static_cast<std::ptrdiff_t>(half), slots.end());
    auto& with_kept = std::find(first.begin(), first.end(), kept) != first.end() ? first : second;
    std::replace(with_kept.begin(), with_kept.end(), kept, static_cast<void*>(nullptr));
    const std::size_t freed = store.ReleaseMany(first.data(), first.size()) +
                              store.ReleaseMany(second.data(), second.size());
    EXPECT_EQ(freed, mine.size() - 1);
    EXPECT_EQ(store.BlockCount(), 2u) << "the block still holding a text and the one being filled";
    for (const auto* part : {&first, &second})
      for (void* p : *part) EXPECT_TRUE(p == nullptr || p == heap.get() || p == &on_stack);
    void* last[] = {kept};
    EXPECT_EQ(store.ReleaseMany(last, 1), 1u);
    EXPECT_EQ(last[0], nullptr);
    EXPECT_EQ(store.BlockCount(), 1u);
    EXPECT_EQ(store.ReleaseMany(nullptr, 0), 0u);
  }
}

// Strings kept by the allocator: the texts the shared store takes lie in
// its blocks, larger ones on the heap; either kind is freed the right way
// when strings are copied, moved, grown and dropped. (Under AddressSanitizer
// every text comes from the heap.)
TEST(TextBlockAllocator, StringsKeepTheirTextsWhereverTheyLie) {
  using Line = TTextBlockString<char16_t>;
  std::vector<Line> lines;
  for (std::size_t i = 0; i < 3000; ++i) {
    // Texts of 20 to 60,000 bytes: most in blocks, some beyond the largest.
    const std::size_t units = i % 100 == 0 ? 30000 : 10 + (i * 37) % 3000;
    lines.emplace_back(units, static_cast<char16_t>(u'a' + i % 26));
  }
  std::vector<Line> copies(lines.begin(), lines.end());
  std::vector<Line> moved;
  for (Line& line : copies) moved.push_back(std::move(line));
  copies.clear();
  for (std::size_t i = 0; i < lines.size(); i += 7) lines[i] += u"grown past its first room" + Line(5000, u'z');
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::size_t units = i % 100 == 0 ? 30000 : 10 + (i * 37) % 3000;
    ASSERT_EQ(moved[i], Line(units, static_cast<char16_t>(u'a' + i % 26))) << i;
    ASSERT_EQ(lines[i].substr(0, units), moved[i]) << i;
    ASSERT_EQ(lines[i].size(), units + (i % 7 == 0 ? 25 + 5000 : 0)) << i;
  }
  lines.clear();
  moved.clear();
#ifndef CV7_TEXT_BLOCK_ALLOCATOR_PLAIN
  // 2,000 lines of 6,000 bytes fill five blocks or more, and give them
  // back when they go; a text beyond the largest is not the store's.
  const std::size_t before = SharedTextBlocks().BlockCount();
  std::vector<Line> wide(2000, Line(3000, u'w'));
  EXPECT_GE(SharedTextBlocks().BlockCount(), before + 5);
  const Line on_heap(20000, u'y');
  EXPECT_FALSE(SharedTextBlocks().Release(on_heap.data()));
  wide.clear();
  EXPECT_LE(SharedTextBlocks().BlockCount(), before + 1);
#endif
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
