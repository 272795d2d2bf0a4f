// Memory for large arrays that are filled and walked as a whole: chunks of
// text, their character kinds, the tables of a word count.
#pragma once

#include <cstddef>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>

namespace cv7 {

// From this size on an array is aligned to 2 MiB and the kernel is asked
// to back it with huge pages where it can, so that filling a few megabytes
// costs a few page faults instead of one for every 4 KiB. Smaller arrays
// come from operator new as usual.
inline constexpr std::size_t kLargeArrayBytes = std::size_t{2} << 20;

// Memory for `bytes` bytes aligned to at least `alignment` (a power of two).
// Throws std::bad_alloc like operator new; FreeLargeArray takes the same
// byte count and alignment.
void* AllocateLargeArray(std::size_t bytes, std::size_t alignment);
void FreeLargeArray(void* p, std::size_t bytes, std::size_t alignment) noexcept;

// Gives the memory of the whole 2 MiB pages inside [p, p + bytes) back to
// the system while the array stays allocated: for an array read once from
// its start whose read part is no longer wanted. Those bytes read as zero
// afterwards. A hint: where the system does not take it, nothing changes.
void DiscardLargeArrayPages(void* p, std::size_t bytes) noexcept;

// A standard allocator over AllocateLargeArray. With DefaultInit, resizing
// leaves new elements of trivial types uninitialised, for arrays written in
// full before they are read.
template <typename T, bool DefaultInit = false>
struct TLargeArrayAllocator {
  using value_type = T;
  template <typename U>
  struct rebind {
    using other = TLargeArrayAllocator<U, DefaultInit>;
  };
  TLargeArrayAllocator() noexcept = default;
  template <typename U>
  TLargeArrayAllocator(const TLargeArrayAllocator<U, DefaultInit>& /*other*/) noexcept {}

  T* allocate(std::size_t n) {
    if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(AllocateLargeArray(n * sizeof(T), alignof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept { FreeLargeArray(p, n * sizeof(T), alignof(T)); }

  template <typename U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    if constexpr (DefaultInit)
      ::new (static_cast<void*>(p)) U;
    else
      ::new (static_cast<void*>(p)) U();
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }

  friend bool operator==(const TLargeArrayAllocator&, const TLargeArrayAllocator&) noexcept { return true; }
};

}  // namespace cv7
