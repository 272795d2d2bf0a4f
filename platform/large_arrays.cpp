#include "platform/large_arrays.h"

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

// Linux 6.1's synchronous huge-page collapse; C libraries older than the
// kernel do not name it (older kernels refuse it, and nothing changes).
#if defined(__linux__) && !defined(MADV_COLLAPSE)
#define MADV_COLLAPSE 25
#endif

namespace cv7 {

namespace {

std::atomic<bool> g_huge_page_setting{kHugePageAdviceDefault};

// CV7_HUGE_PAGES: 1 (on), 0 (off), or -1 when unset or unreadable.
int HugePageEnvironment() noexcept {
  static const int chosen = [] {
    const char* v = std::getenv("CV7_HUGE_PAGES");
    if (v == nullptr) return -1;
    if (std::strcmp(v, "1") == 0) return 1;
    if (std::strcmp(v, "0") == 0) return 0;
    return -1;
  }();
  return chosen;
}

}  // namespace

bool HugePageAdviceOn() noexcept {
  const int environment = HugePageEnvironment();
  return environment >= 0 ? environment == 1 : g_huge_page_setting.load(std::memory_order_relaxed);
}

bool HugePageAdviceSetting() noexcept { return g_huge_page_setting.load(std::memory_order_relaxed); }

void SetHugePageAdvice(bool on) noexcept { g_huge_page_setting.store(on, std::memory_order_relaxed); }

namespace {

// The alignment a block is taken with: 2 MiB for a large one, the type's
// own when plain operator new would not give it, else none asked for (0).
std::size_t AlignmentFor(std::size_t bytes, std::size_t alignment) {
  if (bytes >= kLargeArrayBytes) return std::max(alignment, kLargeArrayBytes);
  return alignment > __STDCPP_DEFAULT_NEW_ALIGNMENT__ ? alignment : 0;
}

}  // namespace

void* AllocateLargeArray(std::size_t bytes, std::size_t alignment) {
  const std::size_t align = AlignmentFor(bytes, alignment);
  if (align == 0) return ::operator new(bytes);
  if (bytes < kLargeArrayBytes) return ::operator new(bytes, std::align_val_t{align});
  if (align > kLargeArrayBytes) {
    const std::size_t rounded = (bytes + kLargeArrayBytes - 1) / kLargeArrayBytes * kLargeArrayBytes;
    void* p = ::operator new (rounded, std::align_val_t{align});
    AdviseHugePages(p, rounded);
    return p;
  }
  // A mapping of its own: its 2 MiB pages were never 4 KiB pages of the
  // heap (whose page tables would keep them 4 KiB pages), and freeing it
  // gives them back at once.
  std::size_t reserved = 0;
  void* p = ReserveAddressSpace(bytes, reserved);
  AdviseHugePages(p, reserved);
  return p;
}

void FreeLargeArray(void* p, std::size_t bytes, std::size_t alignment) noexcept {
  if (p == nullptr) return;
  const std::size_t align = AlignmentFor(bytes, alignment);
  if (align == 0)
    ::operator delete(p);
  else if (bytes >= kLargeArrayBytes && align <= kLargeArrayBytes)
    ReleaseAddressSpace(p, (bytes + kLargeArrayBytes - 1) / kLargeArrayBytes * kLargeArrayBytes);
  else
    ::operator delete(p, std::align_val_t{align});
}

void DiscardLargeArrayPages(void* p, std::size_t bytes) noexcept {
#ifdef MADV_DONTNEED
  const auto from = reinterpret_cast<std::uintptr_t>(p);
  const std::uintptr_t first = (from + kLargeArrayBytes - 1) & ~std::uintptr_t{kLargeArrayBytes - 1};
  const std::uintptr_t last = (from + bytes) & ~std::uintptr_t{kLargeArrayBytes - 1};
  if (p != nullptr && last > first) (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
#else
  (void)p;
  (void)bytes;
#endif
}

namespace {

// A fresh mapping of `bytes` (a multiple of kLargeArrayBytes) at a 2 MiB
// boundary, or null. Kernels that place large anonymous mappings at huge-page
// boundaries give one at the first call; otherwise one of bytes + 2 MiB is
// trimmed at both ends. Each call takes the process's memory-map lock for
// writing, which stalls every thread taking a page fault meanwhile: on worker
// threads, three calls a mapping instead of one show.
void* MapAligned(std::size_t bytes) {
  void* first = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (first == MAP_FAILED) return nullptr;
  if ((reinterpret_cast<std::uintptr_t>(first) & (kLargeArrayBytes - 1)) == 0) return first;
  munmap(first, bytes);
  const std::size_t span = bytes + kLargeArrayBytes;
  void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto from = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (from + kLargeArrayBytes - 1) & ~std::uintptr_t{kLargeArrayBytes - 1};
  if (aligned > from) munmap(raw, aligned - from);
  const std::uintptr_t tail = from + span - (aligned + bytes);
  if (tail > 0) munmap(reinterpret_cast<void*>(aligned + bytes), tail);
  return reinterpret_cast<void*>(aligned);
}

std::size_t RoundToLargePages(std::size_t bytes) {
  if (bytes > std::numeric_limits<std::size_t>::max() - 2 * kLargeArrayBytes) throw std::bad_alloc();
  return (bytes + kLargeArrayBytes - 1) / kLargeArrayBytes * kLargeArrayBytes;
}

// Maps `bytes` (whole 2 MiB pages), or, where the process may not map that
// much more (an address-space limit), the smaller `least` (whole pages too)
// that is enough for now; `bytes` becomes what was mapped. Null when neither.
void* MapAlignedAtLeast(std::size_t& bytes, std::size_t least) noexcept {
  if (void* p = MapAligned(bytes)) return p;
  if (least >= bytes) return nullptr;
  bytes = least;
  return MapAligned(bytes);
}

}  // namespace

void* ReserveAddressSpace(std::size_t bytes, std::size_t& reserved, std::size_t least) {
  std::size_t got = RoundToLargePages(std::max<std::size_t>(bytes, 1));
  void* p = MapAlignedAtLeast(got, least < bytes ? RoundToLargePages(std::max<std::size_t>(least, 1)) : got);
  if (p == nullptr) throw std::bad_alloc();
  reserved = got;
  return p;
}

namespace {

// A resource's soft limit; none when unlimited.
std::optional<std::size_t> LimitOf(int resource) noexcept {
  rlimit limit{};
  if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
  return static_cast<std::size_t>(limit.rlim_cur);
}

}  // namespace

std::size_t FirstReservationBytes() noexcept {
  // `ulimit -v` limits the whole address space, `ulimit -d` the private
  // writable mappings, reserved or not: these arrays count under both.
  return LimitOf(RLIMIT_AS) || LimitOf(RLIMIT_DATA) ? kLargeArrayBytes : std::size_t{64} << 20;
}

std::optional<std::size_t> AddressSpaceRoom() noexcept {
  const std::optional<std::size_t> whole = LimitOf(RLIMIT_AS);
  const std::optional<std::size_t> data = LimitOf(RLIMIT_DATA);
  if (!whole && !data) return std::nullopt;
  // Pages of the whole mapping and of its data part (statm's first and
  // sixth fields).
  unsigned long long size_pages = 0;
  unsigned long long data_pages = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    unsigned long long skip = 0;
    if (std::fscanf(f, "%llu %llu %llu %llu %llu %llu", &size_pages, &skip, &skip, &skip, &skip, &data_pages) != 6)
      size_pages = data_pages = 0;
    std::fclose(f);
  }
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const auto room = [](std::size_t limit, std::size_t used) { return limit > used ? limit - used : 0; };
  std::size_t least = std::numeric_limits<std::size_t>::max();
  if (whole) least = room(*whole, size_pages * page);
  if (data) least = std::min(least, room(*data, data_pages * page));
  return least;
}

void ReleaseAddressSpace(void* p, std::size_t reserved) noexcept {
  if (p != nullptr && reserved > 0) munmap(p, reserved);
}

namespace {

// The blocks TBlocksCommittedAhead keeps ready, and its thread. One mutex
// guards all of it; it is taken once a 2 MiB block.
struct TAheadStock {
  std::mutex lock;
  std::condition_variable wake;
  std::vector<void*> ready;  // committed, not yet taken
  std::size_t ahead = 0;     // 0 while none runs
  bool stop = false;
  std::thread thread;
};

// Never destroyed: a pool's destructor at exit may still take a block.
TAheadStock& AheadStock() {
  static TAheadStock* const stock = new TAheadStock;
  return *stock;
}

// Spares the takers the mutex while no stock is kept.
std::atomic<bool> g_ahead_running{false};

void* FreshHugePageBlock(std::size_t bytes) {
  std::size_t reserved = 0;
  void* block = ReserveAddressSpace(bytes, reserved);
  AdviseHugePages(block, reserved);
  return block;
}

void* TakeCommittedBlock() noexcept {
  if (!g_ahead_running.load(std::memory_order_acquire)) return nullptr;
  TAheadStock& s = AheadStock();
  const std::lock_guard<std::mutex> guard(s.lock);
  if (s.ready.empty()) return nullptr;
  void* block = s.ready.back();
  s.ready.pop_back();
  s.wake.notify_one();
  return block;
}

// Writes every page of a fresh block once, in one call where the system
// has it: the pages are then the system's zeroed ones, and no later write
// to them faults. False when the system has no memory for them: nothing
// more is committed ahead then (writing the pages by hand instead would
// bring on the out-of-memory killer).
bool CommitWholeBlock(void* block) noexcept {
#ifdef MADV_POPULATE_WRITE
  if (madvise(block, kLargeArrayBytes, MADV_POPULATE_WRITE) == 0) return true;
  if (errno != EINVAL) return false;
#endif
  // A system without the call.
  auto* bytes = static_cast<volatile unsigned char*>(block);
  for (std::size_t at = 0; at < kLargeArrayBytes; at += 4096) bytes[at] = 0;
  return true;
}

void CommitAhead(TAheadStock& s) {
  std::unique_lock<std::mutex> held(s.lock);
  for (;;) {
    s.wake.wait(held, [&s] { return s.stop || s.ready.size() < s.ahead; });
    if (s.stop) return;
    held.unlock();
    void* block = nullptr;
    try {
      block = FreshHugePageBlock(kLargeArrayBytes);
    } catch (const std::bad_alloc&) {
      block = nullptr;
    }
    if (block != nullptr && !CommitWholeBlock(block)) {
      ReleaseHugePageBlock(block, kLargeArrayBytes);
      block = nullptr;
    }
    held.lock();
    // Out of memory or address space: the takers take (and fail) on their own.
    if (block == nullptr) return;
    s.ready.push_back(block);  // room reserved when the stock began
  }
}

}  // namespace

void* TakeHugePageBlock(std::size_t bytes) {
  if (bytes == kLargeArrayBytes)
    if (void* block = TakeCommittedBlock(); block != nullptr) return block;
  return FreshHugePageBlock(bytes);
}

TBlocksCommittedAhead::TBlocksCommittedAhead(std::size_t ahead) noexcept {
  if (ahead == 0) return;
  TAheadStock& s = AheadStock();
  const std::lock_guard<std::mutex> guard(s.lock);
  if (s.ahead != 0) return;
  try {
    s.ready.reserve(ahead);
    s.stop = false;
    // It waits for this lock before it looks at the stock.
    s.thread = std::thread(CommitAhead, std::ref(s));
  } catch (const std::bad_alloc&) {
    return;
  } catch (const std::system_error&) {
    return;
  }
  s.ahead = ahead;
  g_ahead_running.store(true, std::memory_order_release);
  running_ = true;
}

TBlocksCommittedAhead::~TBlocksCommittedAhead() {
  if (!running_) return;
  TAheadStock& s = AheadStock();
  {
    const std::lock_guard<std::mutex> guard(s.lock);
    s.stop = true;
    g_ahead_running.store(false, std::memory_order_release);
  }
  s.wake.notify_all();
  s.thread.join();
  std::vector<void*> left;
  {
    const std::lock_guard<std::mutex> guard(s.lock);
    left.swap(s.ready);
    s.ahead = 0;
    s.stop = false;
  }
  for (void* block : left) ReleaseHugePageBlock(block, kLargeArrayBytes);
}

void ReleaseHugePageBlock(void* block, std::size_t bytes) noexcept {
  ReleaseAddressSpace(block, RoundToLargePages(std::max<std::size_t>(bytes, 1)));
}

void* GrowAddressSpace(void* p, std::size_t& reserved, std::size_t bytes, std::size_t least) {
  std::size_t rounded = RoundToLargePages(bytes);
  if (rounded <= reserved) return p;
  void* bigger = MapAlignedAtLeast(rounded, least < bytes ? RoundToLargePages(std::max(least, reserved + 1)) : rounded);
  if (bigger == nullptr) throw std::bad_alloc();
  // The old pages take the place of the new mapping's first ones.
  void* moved = mremap(p, reserved, reserved, MREMAP_MAYMOVE | MREMAP_FIXED, bigger);
  if (moved == MAP_FAILED) {
    munmap(bigger, rounded);
    throw std::bad_alloc();
  }
  reserved = rounded;
  return moved;
}

void AdviseHugePages(void* p, std::size_t bytes) noexcept {
#ifdef MADV_HUGEPAGE
  // Only a hint: where huge pages are off or scarce, nothing changes.
  if (p != nullptr && bytes > 0 && HugePageAdviceOn()) (void)madvise(p, bytes, MADV_HUGEPAGE);
#else
  (void)p;
  (void)bytes;
#endif
}

bool CollapseIntoHugePage(void* p) noexcept {
#ifdef MADV_COLLAPSE
  // The system copies the pages written into a huge page and zeroes the
  // rest: one fresh huge page instead of a fault for every 4 KiB page the
  // array goes on to write in it.
  return p != nullptr && HugePageAdviceOn() && madvise(p, kLargeArrayBytes, MADV_COLLAPSE) == 0;
#else
  (void)p;
  return false;
#endif
}

// Which way a block went depends on its size and alignment alone, so that
// freeing it finds the same way whatever the advice became meanwhile.
void* AllocateEarlyHugePageArray(std::size_t bytes, std::size_t alignment) {
  if (bytes < kEarlyHugePageBytes || alignment > kLargeArrayBytes) return AllocateLargeArray(bytes, alignment);
  std::size_t reserved = 0;
  void* p = ReserveAddressSpace(bytes, reserved);
  AdviseHugePages(p, reserved);
  return p;
}

void FreeEarlyHugePageArray(void* p, std::size_t bytes, std::size_t alignment) noexcept {
  if (bytes < kEarlyHugePageBytes || alignment > kLargeArrayBytes)
    FreeLargeArray(p, bytes, alignment);
  else if (p != nullptr)
    ReleaseAddressSpace(p, RoundToLargePages(bytes));
}

namespace {

// Commits the 4 KiB pages of [begin, end) in one call.
void CommitPages(std::uintptr_t begin, std::uintptr_t end) noexcept {
#ifdef MADV_POPULATE_WRITE
  constexpr std::uintptr_t kPage = 4096;
  begin &= ~(kPage - 1);
  end = (end + kPage - 1) & ~(kPage - 1);
  if (end > begin) (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
  (void)begin;
  (void)end;
#endif
}

}  // namespace

void ReadyForFilling(void* p, std::size_t bytes) noexcept {
  if (p == nullptr || bytes == 0) return;
  const auto from = reinterpret_cast<std::uintptr_t>(p);
  const std::uintptr_t to = from + bytes;
  constexpr std::uintptr_t kPage = 4096;
  std::uintptr_t first = (from + kLargeArrayBytes - 1) & ~std::uintptr_t{kLargeArrayBytes - 1};
  const std::uintptr_t last = to & ~std::uintptr_t{kLargeArrayBytes - 1};
  // A buffer that starts in the first 4 KiB page of a 2 MiB page (the
  // general allocator's large blocks start a header past a page boundary,
  // and the system aligns large mappings to 2 MiB) takes that whole page:
  // the bytes before it lie in its own first 4 KiB page, so in the same
  // mapping.
  if (const std::uintptr_t down = from & ~std::uintptr_t{kLargeArrayBytes - 1};
      from - down < kPage && down + kLargeArrayBytes <= to)
    first = down;
  if (last > first && HugePageAdviceOn()) {
    AdviseHugePages(reinterpret_cast<void*>(first), last - first);
    CommitPages(from, first);
    CommitPages(last, to);
  } else {
    CommitPages(from, to);
  }
}

}  // namespace cv7
