#include "platform/large_arrays.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>

namespace cv7 {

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
  const std::size_t rounded = (bytes + kLargeArrayBytes - 1) / kLargeArrayBytes * kLargeArrayBytes;
  void* p = ::operator new(rounded, std::align_val_t{align});
#ifdef MADV_HUGEPAGE
  // Only a hint: where huge pages are off or scarce, nothing changes.
  (void)madvise(p, rounded, MADV_HUGEPAGE);
#endif
  return p;
}

void FreeLargeArray(void* p, std::size_t bytes, std::size_t alignment) noexcept {
  if (p == nullptr) return;
  const std::size_t align = AlignmentFor(bytes, alignment);
  if (align == 0)
    ::operator delete(p);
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

}  // namespace cv7
