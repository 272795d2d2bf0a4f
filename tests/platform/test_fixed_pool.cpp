// The pool of equal-sized objects: places are distinct, aligned and reused,
// blocks go back when emptied, and several threads may share a pool.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "platform/fixed_pool.h"

namespace cv7 {
namespace {

TEST(FixedSizePool, PlacesAreDistinctAlignedAndWritable) {
  for (const std::size_t alignment : {std::size_t{8}, std::size_t{16}, std::size_t{64}}) {
    SCOPED_TRACE(alignment);
    TFixedSizePool pool(100, alignment);
    EXPECT_EQ(pool.ObjectBytes() % alignment, 0u);
    EXPECT_GE(pool.ObjectBytes(), 100u);
    // More than one block's worth.
    const std::size_t n = 3 * TFixedSizePool::kBlockBytes / pool.ObjectBytes();
    std::vector<unsigned char*> places;
    for (std::size_t i = 0; i < n; ++i) {
      auto* p = static_cast<unsigned char*>(pool.Allocate());
      ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignment, 0u);
      std::memset(p, static_cast<int>(i & 0xFF), 100);
      places.push_back(p);
    }
    EXPECT_EQ(std::set<unsigned char*>(places.begin(), places.end()).size(), n);
    // No object overwrote another (nor the blocks' own records).
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t b = 0; b < 100; b += 33) ASSERT_EQ(places[i][b], static_cast<unsigned char>(i & 0xFF));
    EXPECT_GE(pool.BlockCount(), 3u);
    for (unsigned char* p : places) pool.Free(p);
  }
}

TEST(FixedSizePool, FreedPlacesAreReusedAndEmptiedBlocksReturned) {
  TFixedSizePool pool(48, 8);
  const std::size_t n = 4 * TFixedSizePool::kBlockBytes / pool.ObjectBytes();
  std::vector<void*> places;
  for (std::size_t i = 0; i < n; ++i) places.push_back(pool.Allocate());
  const std::size_t blocks = pool.BlockCount();
  EXPECT_GE(blocks, 4u);
  // A freed place is the next one handed out.
  void* middle = places[n / 2];
  pool.Free(middle);
  EXPECT_EQ(pool.Allocate(), middle);
  // Everything freed: one empty block is kept, the rest go back.
  for (void* p : places) pool.Free(p);
  EXPECT_EQ(pool.BlockCount(), 1u);
  // The kept block serves the next objects; freeing null does nothing.
  pool.Free(nullptr);
  void* again = pool.Allocate();
  EXPECT_NE(again, nullptr);
  EXPECT_EQ(pool.BlockCount(), 1u);
  pool.Free(again);
}

// Objects freed together, in any order: the blocks emptied go back (one is
// kept), places still in use stay intact, and the freed ones are used again.
TEST(FixedSizePool, ManyObjectsAreFreedTogether) {
  for (const bool reversed : {false, true}) {
    SCOPED_TRACE(reversed);
    TFixedSizePool pool(64, 8);
    const std::size_t n = 3 * TFixedSizePool::kBlockBytes / pool.ObjectBytes();
    std::vector<void*> places;
    for (std::size_t i = 0; i < n; ++i) {
      places.push_back(pool.Allocate());
      std::memset(places.back(), static_cast<int>(i & 0xFF), 64);
    }
    const std::size_t blocks = pool.BlockCount();
    ASSERT_GE(blocks, 3u);
    // All but the last object, with nulls between.
    std::vector<void*> batch(places.begin(), places.end() - 1);
    batch.insert(batch.begin() + 10, nullptr);
    if (reversed) std::reverse(batch.begin(), batch.end());
    pool.FreeMany(batch.data(), batch.size());
    EXPECT_EQ(pool.BlockCount(), 2u) << "the last object's block and one kept empty";
    EXPECT_EQ(static_cast<unsigned char*>(places.back())[63], static_cast<unsigned char>((n - 1) & 0xFF));
    std::set<void*> again;
    for (std::size_t i = 0; i + 1 < n; ++i) again.insert(pool.Allocate());
    EXPECT_EQ(again.size(), n - 1);
    EXPECT_EQ(again.count(places.back()), 0u);
    std::vector<void*> all(again.begin(), again.end());
    all.push_back(places.back());
    pool.FreeMany(all.data(), all.size());
    EXPECT_EQ(pool.BlockCount(), 1u);
  }
}

TEST(FixedSizePool, ThreadsShareAPool) {
  TFixedSizePool pool(32, 8);
  std::vector<std::thread> threads;
  std::vector<std::vector<void*>> kept(4);
  for (std::size_t t = 0; t < kept.size(); ++t) {
    threads.emplace_back([&pool, &mine = kept[t], t] {
      for (int round = 0; round < 20000; ++round) {
        auto* p = static_cast<std::uint64_t*>(pool.Allocate());
        *p = t;
        mine.push_back(p);
        // Free every other object at once, so places move between threads.
        if (round % 2 == 1) {
          pool.Free(mine[mine.size() - 2]);
          mine.erase(mine.end() - 2);
        }
      }
    });
  }
  for (std::thread& th : threads) th.join();
  std::set<void*> all;
  for (std::size_t t = 0; t < kept.size(); ++t)
    for (void* p : kept[t]) {
      EXPECT_EQ(*static_cast<std::uint64_t*>(p), t);
      all.insert(p);
    }
  EXPECT_EQ(all.size(), 4u * 10000u);
  for (const auto& mine : kept)
    for (void* p : mine) pool.Free(p);
  EXPECT_EQ(pool.BlockCount(), 1u);
}

TEST(FixedSizePool, ObjectsLargerThanABlockAreRefused) {
  EXPECT_THROW(TFixedSizePool(TFixedSizePool::kBlockBytes, 8), std::length_error);
}

}  // namespace
}  // namespace cv7
