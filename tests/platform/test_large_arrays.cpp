// Large-array memory: alignment small and large, and contents kept through
// growth; the growing array in reserved address space.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <numeric>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/large_arrays.h"
#include "tests/support/address_limit.h"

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

// A fixed buffer: its type's alignment, 2 MiB when large, every element
// usable; moving hands the memory over and leaves the source empty.
TEST(LargeBuffer, AlignsLargeOnesAndHandsItsMemoryOverWhenMoved) {
  for (const std::size_t lines : {std::size_t{0}, std::size_t{1}, kLargeArrayBytes / sizeof(Line) + 1}) {
    TLargeBuffer<Line> b(lines);
    ASSERT_EQ(b.size(), lines);
    if (lines == 0) {
      EXPECT_TRUE(b.empty());
      EXPECT_EQ(b.begin(), b.end());
      continue;
    }
    EXPECT_TRUE(AlignedTo(b.data(), lines * sizeof(Line) >= kLargeArrayBytes ? kLargeArrayBytes : alignof(Line)));
    for (std::size_t i = 0; i < lines; ++i) b[i].v[i % 8] = i;
    const Line* memory = b.data();
    TLargeBuffer<Line> moved(std::move(b));
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(b.data(), nullptr);
    EXPECT_EQ(moved.data(), memory);
    EXPECT_EQ(moved[lines - 1].v[(lines - 1) % 8], lines - 1);
    TLargeBuffer<Line> other(3);
    other = std::move(moved);
    EXPECT_EQ(other.data(), memory);
    EXPECT_EQ(other.size(), lines);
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

TEST(GrowingArray, MovingToALargerReservationKeepsTheBytesAndAddsZeroedOnes) {
  std::size_t reserved = 0;
  auto* p = static_cast<std::uint8_t*>(ReserveAddressSpace(kLargeArrayBytes + 1, reserved));
  ASSERT_EQ(reserved, 2 * kLargeArrayBytes);
  EXPECT_TRUE(AlignedTo(p, kLargeArrayBytes));
  for (std::size_t i = 0; i < reserved; i += 4093) p[i] = static_cast<std::uint8_t>(i % 251 + 1);
  p[reserved - 1] = 7;
  auto* q = static_cast<std::uint8_t*>(GrowAddressSpace(p, reserved, 5 * kLargeArrayBytes));
  ASSERT_EQ(reserved, 5 * kLargeArrayBytes);
  EXPECT_TRUE(AlignedTo(q, kLargeArrayBytes));
  bool kept = true;
  for (std::size_t i = 0; i < 2 * kLargeArrayBytes; i += 4093) kept = kept && q[i] == i % 251 + 1;
  EXPECT_TRUE(kept);
  EXPECT_EQ(q[2 * kLargeArrayBytes - 1], 7);
  const std::span<const std::uint8_t> added(q + 2 * kLargeArrayBytes, 3 * kLargeArrayBytes);
  EXPECT_TRUE(std::all_of(added.begin(), added.end(), [](std::uint8_t b) { return b == 0; }));
  q[reserved - 1] = 9;  // the whole reservation is writable
  EXPECT_EQ(q[reserved - 1], 9);
  ReleaseAddressSpace(q, reserved);
}

// Elements added by resize read as zero however the array got there:
// fresh, after a shrink over written ones, after clear, after release.
TEST(GrowingArray, ElementsAddedByResizeAreZeroAfterEveryKindOfShrink) {
  TGrowingArray<std::uint64_t> a;
  auto all_zero_from = [&a](std::size_t from) {
    return std::all_of(a.begin() + static_cast<std::ptrdiff_t>(from), a.end(), [](std::uint64_t v) { return v == 0; });
  };
  a.resize(1000);
  EXPECT_TRUE(all_zero_from(0));
  std::fill(a.begin(), a.end(), ~std::uint64_t{0});
  a.resize(10);
  a.resize(2000);
  EXPECT_EQ(a[9], ~std::uint64_t{0});
  EXPECT_TRUE(all_zero_from(10));
  std::fill(a.begin(), a.end(), 5);
  a.clear();
  EXPECT_TRUE(a.empty());
  a.resize(3000);
  EXPECT_TRUE(all_zero_from(0));
  a.release();
  EXPECT_EQ(a.data(), nullptr);
  a.resize(4);
  EXPECT_TRUE(all_zero_from(0));
}

TEST(GrowingArray, ElementsStayWhereTheyAreAndKeepTheirValuesAcrossLargeSizes) {
  TGrowingArray<Line> lines;
  std::vector<std::uint32_t> units;
  TGrowingArray<std::uint32_t> appended;
  const std::size_t n = 3 * kLargeArrayBytes / sizeof(Line) + 17;
  Line* first = nullptr;
  for (std::size_t i = 0; i < n; ++i) {
    Line line{};
    line.v[0] = i;
    line.v[7] = ~i;
    lines.push_back(line);
    if (i == 0) first = lines.data();
    units.assign({static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i >> 1)});
    appended.append(units.begin(), units.begin() + static_cast<std::ptrdiff_t>(i % 3));
  }
  EXPECT_EQ(lines.data(), first);  // within the first reservation nothing moves
  EXPECT_TRUE(AlignedTo(lines.data(), kLargeArrayBytes));
  ASSERT_EQ(lines.size(), n);
  bool same = true;
  for (std::size_t i = 0; i < n; ++i) same = same && lines[i].v[0] == i && lines[i].v[7] == ~i;
  EXPECT_TRUE(same);
  std::vector<std::uint32_t> expected;
  for (std::size_t i = 0; i < n; ++i) {
    if (i % 3 >= 1) expected.push_back(static_cast<std::uint32_t>(i));
    if (i % 3 >= 2) expected.push_back(static_cast<std::uint32_t>(i >> 1));
  }
  EXPECT_TRUE(std::equal(appended.begin(), appended.end(), expected.begin(), expected.end()));

  TGrowingArray<Line> moved(std::move(lines));
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(moved.size(), n);
  EXPECT_EQ(moved.back().v[0], n - 1);
  lines.swap(moved);
  EXPECT_EQ(lines.size(), n);
  EXPECT_TRUE(moved.empty());
}

TEST(GrowingArray, GrowingPastItsFirstReservationKeepsTheContents) {
  // 64 MiB of address space come first; 80 MiB of bytes pass it.
  TGrowingArray<std::uint8_t> bytes;
  const std::size_t n = std::size_t{80} << 20;
  bytes.resize(n / 2);
  for (std::size_t i = 0; i < n / 2; i += 4096) bytes[i] = static_cast<std::uint8_t>(i / 4096 % 253 + 1);
  std::vector<std::uint8_t> tail(999, 2);
  tail.front() = 1;
  tail.back() = 3;
  for (std::size_t added = n / 2; added < n; added += tail.size()) bytes.append(tail.begin(), tail.end());
  EXPECT_TRUE(AlignedTo(bytes.data(), kLargeArrayBytes));
  bool kept = true;
  for (std::size_t i = 0; i < n / 2; i += 4096) kept = kept && bytes[i] == i / 4096 % 253 + 1;
  EXPECT_TRUE(kept);
  EXPECT_EQ(bytes[n / 2], 1);
  EXPECT_EQ(bytes[bytes.size() - 1], 3);
}

// Under an address-space limit (`ulimit -v`, or `ulimit -d` on the private
// writable mappings) growing arrays reserve about what they hold, not
// 64 MiB each, and an array whose doubled reservation would pass the limit
// grows by what it needs: eight arrays of 4 MiB and one of 20 MiB fit
// 44 MiB of room. Run in child processes, which alone take the limits.
TEST(GrowingArray, UnderAnAddressSpaceLimitArraysReserveAboutWhatTheyHold) {
#ifdef CV7_TEST_SANITIZER
  GTEST_SKIP() << "the sanitizers' shadow memory lies beyond any address-space limit";
#else
  rlimit now{};
  ASSERT_EQ(::getrlimit(RLIMIT_AS, &now), 0);
  if (now.rlim_cur == RLIM_INFINITY) {
    EXPECT_EQ(FirstReservationBytes(), std::size_t{64} << 20);
  }
  const auto grow_within_a_limit = [](int resource) {
    bool ok = test::LimitAddressSpaceTo(44, resource) && FirstReservationBytes() == kLargeArrayBytes;
    constexpr std::uint32_t kEach = std::uint32_t{1} << 20;  // 4 MiB of std::uint32_t
    try {
      std::vector<TGrowingArray<std::uint32_t>> arrays(8);
      for (std::uint32_t i = 0; i < kEach; ++i)
        for (TGrowingArray<std::uint32_t>& a : arrays) a.push_back(i);
      for (TGrowingArray<std::uint32_t>& a : arrays) ok = ok && a.size() == kEach && a[4321] == 4321;
      arrays.clear();
      TGrowingArray<std::uint8_t> bytes;
      const std::vector<std::uint8_t> step(std::size_t{1} << 20, 7);
      for (int mib = 0; mib < 20; ++mib) bytes.append(step.begin(), step.end());
      ok = ok && bytes.size() == std::size_t{20} << 20 && bytes[0] == 7 && bytes.back() == 7;
    } catch (const std::bad_alloc&) {
      ok = false;
    }
    return ok ? 0 : 1;
  };
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(grow_within_a_limit(RLIMIT_AS)), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(std::_Exit(grow_within_a_limit(RLIMIT_DATA)), ::testing::ExitedWithCode(0), "");
#endif
}

// Whether the kernel holds the mapping at address p as advised for huge
// pages: its "hg" flag in /proc/self/smaps.
bool MappingAdvisedForHugePages(const void* p) {
  std::ifstream smaps("/proc/self/smaps");
  const auto at = reinterpret_cast<std::uintptr_t>(p);
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    std::uintptr_t from = 0, to = 0;
    char dash = 0;
    std::istringstream head(line);
    if (head >> std::hex >> from >> dash >> to && dash == '-') {
      inside = from <= at && at < to;
      continue;
    }
    if (inside && line.rfind("VmFlags:", 0) == 0) return (line + " ").find(" hg ") != std::string::npos;
  }
  return false;
}

// The switch decides the advice of every kind of large memory taken after
// it is set: pool blocks, growing arrays and readied buffers alike.
TEST(LargeArrays, HugePageAdviceFollowsItsSwitch) {
  if (std::getenv("CV7_HUGE_PAGES") != nullptr) GTEST_SKIP() << "CV7_HUGE_PAGES is set";
  const bool before = HugePageAdviceSetting();
  for (const bool on : {true, false, true}) {
    SetHugePageAdvice(on);
    EXPECT_EQ(HugePageAdviceOn(), on);
    EXPECT_EQ(HugePageAdviceSetting(), on);
    void* block = TakeHugePageBlock(kLargeArrayBytes);
    EXPECT_EQ(MappingAdvisedForHugePages(block), on) << on;
    ReleaseHugePageBlock(block, kLargeArrayBytes);

    TGrowingArray<std::uint8_t> grown;
    grown.resize(2 * kLargeArrayBytes);
    EXPECT_EQ(MappingAdvisedForHugePages(grown.data()), on) << on;
  }
  SetHugePageAdvice(before);
  EXPECT_EQ(HugePageAdviceSetting(), kHugePageAdviceDefault) << "the default stays until a setting is read";
}

// A growing array that passes kEarlyHugePageBytes is advised from then on,
// and the pages it wrote before (made one huge page where the system takes
// it) keep their bytes and their addresses; below it nothing is advised.
TEST(GrowingArray, PassingTheEarlyHugePageSizeKeepsTheBytesWhereTheyWere) {
  if (std::getenv("CV7_HUGE_PAGES") != nullptr) GTEST_SKIP() << "CV7_HUGE_PAGES is set";
  const bool before = HugePageAdviceSetting();
  for (const bool on : {true, false}) {
    SetHugePageAdvice(on);
    TGrowingArray<std::uint32_t> a;
    const std::size_t below = kEarlyHugePageBytes / sizeof(std::uint32_t) - 1;
    for (std::size_t i = 0; i < below; ++i) a.push_back(static_cast<std::uint32_t>(i * 2654435761u));
    const std::uint32_t* first = a.data();
    EXPECT_FALSE(MappingAdvisedForHugePages(a.data())) << on;
    a.push_back(7);  // the array reaches the size here
    a.resize(a.size() + 1000);
    EXPECT_EQ(a.data(), first) << on;
    EXPECT_EQ(MappingAdvisedForHugePages(a.data()), on) << on;
    bool kept = true;
    for (std::size_t i = 0; i < below; ++i) kept = kept && a[i] == static_cast<std::uint32_t>(i * 2654435761u);
    EXPECT_TRUE(kept) << on;
    EXPECT_EQ(a[below], 7u) << on;
    EXPECT_TRUE(std::all_of(a.begin() + static_cast<std::ptrdiff_t>(below) + 1, a.end(), [](std::uint32_t v) {
      return v == 0;
    })) << on;
  }
  SetHugePageAdvice(before);
}

// Arrays from kEarlyHugePageBytes on lie in whole 2 MiB pages of their own,
// advised as the switch says when they are taken; smaller ones are plain
// blocks. Freeing finds the way a block was taken however the switch was
// turned meanwhile.
TEST(LargeArrays, EarlyHugePageArraysAreWholeAdvisedPagesFromTheirSize) {
  if (std::getenv("CV7_HUGE_PAGES") != nullptr) GTEST_SKIP() << "CV7_HUGE_PAGES is set";
  const bool before = HugePageAdviceSetting();
  for (const bool on : {true, false}) {
    for (const std::size_t bytes :
         {std::size_t{64}, kEarlyHugePageBytes - 64, kEarlyHugePageBytes, kLargeArrayBytes + 64}) {
      SetHugePageAdvice(on);
      std::vector<Line, TEarlyHugePageAllocator<Line>> v(bytes / sizeof(Line));
      const bool early = bytes >= kEarlyHugePageBytes;
      EXPECT_TRUE(AlignedTo(v.data(), early ? kLargeArrayBytes : alignof(Line))) << bytes;
      if (early) {
        EXPECT_EQ(MappingAdvisedForHugePages(v.data()), on) << bytes;
      }
      EXPECT_EQ(v.back().v[7], 0u) << bytes;
      v.back().v[7] = bytes;
      v.front().v[0] = bytes;
      EXPECT_EQ(v.back().v[7] + v.front().v[0], 2 * bytes);
      SetHugePageAdvice(!on);  // freed under the other setting
    }
  }
  SetHugePageAdvice(before);
}

// A buffer readied for filling that starts just past a 2 MiB boundary (a
// header's width, as the general allocator's large blocks do) takes the
// whole 2 MiB page it starts in; one that starts further in leaves the
// page before its first whole one alone.
TEST(LargeArrays, ReadyingABufferTakesTheHugePageItStartsInOnlyFromItsFirst4KiB) {
  if (std::getenv("CV7_HUGE_PAGES") != nullptr) GTEST_SKIP() << "CV7_HUGE_PAGES is set";
  const bool before = HugePageAdviceSetting();
  SetHugePageAdvice(true);
  for (const std::size_t start : {std::size_t{16}, std::size_t{4096} + 16}) {
    std::size_t reserved = 0;
    auto* block = static_cast<std::uint8_t*>(ReserveAddressSpace(3 * kLargeArrayBytes, reserved));
    block[0] = 5;  // the header
    const std::size_t bytes = 2 * kLargeArrayBytes;
    ReadyForFilling(block + start, bytes);
    EXPECT_EQ(MappingAdvisedForHugePages(block), start < 4096) << start;
    EXPECT_TRUE(MappingAdvisedForHugePages(block + kLargeArrayBytes)) << start;
    std::memset(block + start, 1, bytes);
    EXPECT_EQ(block[0], 5) << start;
    EXPECT_EQ(block[start + bytes - 1], 1) << start;
    ReleaseAddressSpace(block, reserved);
  }
  SetHugePageAdvice(before);
}

// A large array of the general kind, too, lies in 2 MiB pages advised as
// the switch says, and goes back under either setting.
TEST(LargeArrays, LargeArraysAreAdvisedAsTheSwitchSays) {
  if (std::getenv("CV7_HUGE_PAGES") != nullptr) GTEST_SKIP() << "CV7_HUGE_PAGES is set";
  const bool before = HugePageAdviceSetting();
  for (const bool on : {true, false}) {
    SetHugePageAdvice(on);
    void* p = AllocateLargeArray(kLargeArrayBytes + 1, 64);
    EXPECT_TRUE(AlignedTo(static_cast<char*>(p), kLargeArrayBytes));
    EXPECT_EQ(MappingAdvisedForHugePages(p), on) << on;
    static_cast<char*>(p)[kLargeArrayBytes] = 1;
    SetHugePageAdvice(!on);
    FreeLargeArray(p, kLargeArrayBytes + 1, 64);
  }
  SetHugePageAdvice(before);
}

std::size_t PageBytes() { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }

// How many of the pages of [p, p + bytes) (p page-aligned) are in memory.
std::size_t PagesInMemory(const void* p, std::size_t bytes) {
  const std::size_t page = PageBytes();
  std::vector<unsigned char> in((bytes + page - 1) / page);
  if (mincore(const_cast<void*>(p), bytes, in.data()) != 0) return 0;
  return static_cast<std::size_t>(std::count_if(in.begin(), in.end(), [](unsigned char c) { return (c & 1) != 0; }));
}

// Whether every 4 KiB page of a 2 MiB block is in memory already.
bool WholeBlockCommitted(void* block) {
  return PagesInMemory(block, kLargeArrayBytes) == kLargeArrayBytes / PageBytes();
}

// Below the early huge-page size a growing array's pages are committed
// ahead of its writes, in steps that double, and no further than twice what
// it holds: its first element brings 16 KiB, 100 KiB of elements bring all
// their pages and at most as many again.
TEST(GrowingArray, CommitsItsPagesAheadInDoublingSteps) {
  if (std::getenv("CV7_HUGE_PAGES") != nullptr) GTEST_SKIP() << "CV7_HUGE_PAGES is set";
  TGrowingArray<std::uint32_t> a;
  a.push_back(7);
  EXPECT_EQ(PagesInMemory(a.data(), 64 << 10), 4u);
  for (std::uint32_t i = 1; i < (100u << 10) / 4; ++i) a.push_back(i);
  const std::size_t in = PagesInMemory(a.data(), 512 << 10);
  EXPECT_GE(in, 25u);
  EXPECT_LE(in, 50u);
  EXPECT_EQ(a[0], 7u);
  EXPECT_EQ(a[a.size() - 1], (100u << 10) / 4 - 1);
}

// While blocks are committed ahead, a taker gets one whose pages are in
// memory already; every block handed out, from the stock or fresh, is
// zeroed, 2 MiB-aligned and its taker's alone, however many threads take
// at once and however far they outrun the stock.
TEST(BlocksCommittedAhead, HandsOutCommittedZeroedBlocksEachToOneTaker) {
  const TBlocksCommittedAhead ahead(3);
  ASSERT_TRUE(ahead.Running());
  {
    const TBlocksCommittedAhead second(2);
    EXPECT_FALSE(second.Running()) << "one stock at a time";
  }
  bool committed = false;
  for (int attempt = 0; attempt < 200 && !committed; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    void* block = TakeHugePageBlock(kLargeArrayBytes);
    committed = WholeBlockCommitted(block);
    ReleaseHugePageBlock(block, kLargeArrayBytes);
  }
  EXPECT_TRUE(committed) << "no block came from the stock";

  constexpr int kTakers = 4, kEach = 12;
  std::vector<std::vector<unsigned char*>> taken(kTakers);
  std::vector<int> faults(kTakers, 0);
  std::vector<std::thread> takers;
  for (int t = 0; t < kTakers; ++t)
    takers.emplace_back([t, &taken, &faults] {
      for (int i = 0; i < kEach; ++i) {
        auto* block = static_cast<unsigned char*>(TakeHugePageBlock(kLargeArrayBytes));
        if (!AlignedTo(block, kLargeArrayBytes)) ++faults[t];
        for (std::size_t at = 0; at < kLargeArrayBytes; at += 4096)
          if (block[at] != 0 || block[at + 4095] != 0) ++faults[t];
        std::memset(block, t + 1, kLargeArrayBytes);
        taken[t].push_back(block);
      }
    });
  for (std::thread& t : takers) t.join();
  std::vector<unsigned char*> all;
  for (int t = 0; t < kTakers; ++t) {
    EXPECT_EQ(faults[t], 0) << "taker " << t;
    for (unsigned char* block : taken[t]) {
      EXPECT_EQ(block[0], t + 1);
      EXPECT_EQ(block[kLargeArrayBytes - 1], t + 1);
      all.push_back(block);
    }
  }
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "a block was handed out twice";
  for (unsigned char* block : all) ReleaseHugePageBlock(block, kLargeArrayBytes);
}

// A stock that ends with blocks nobody took, or before its thread made any,
// makes room for the next one; blocks of other sizes never come from it.
TEST(BlocksCommittedAhead, EndsCleanlyWithBlocksLeftAndStartsAgain) {
  for (const std::size_t ahead : {std::size_t{0}, std::size_t{1}, std::size_t{4}}) {
    for (int round = 0; round < 3; ++round) {
      const TBlocksCommittedAhead stock(ahead);
      EXPECT_EQ(stock.Running(), ahead > 0) << ahead;
      if (round == 1) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      auto* larger = static_cast<unsigned char*>(TakeHugePageBlock(2 * kLargeArrayBytes));
      EXPECT_EQ(larger[2 * kLargeArrayBytes - 1], 0);
      larger[2 * kLargeArrayBytes - 1] = 1;
      ReleaseHugePageBlock(larger, 2 * kLargeArrayBytes);
    }
  }
}

}  // namespace
}  // namespace cv7
