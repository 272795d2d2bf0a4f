// Short texts of many list rows kept in large blocks instead of one heap
// allocation each: a word list of a large vocabulary holds three texts per
// row for hundreds of thousands of rows, and a heap allocation of a few
// bytes costs 32 and a call into the allocator, a fresh page for every
// hundred or so.
//
// A text is handed out by bumping a pointer in the current block (2 MiB,
// aligned to its own size, a huge page where the kernel gives one). Texts
// are freed one by one, in any order: each block counts the texts it holds
// and goes back to the system when the last is freed (the block still being
// filled is kept and filled again from its start). Release tells a text of
// the store from any other pointer, so that an owner holding both kinds
// frees each the right way. The store is safe to use from several threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <string>
#include <unordered_set>

#include "platform/spin_lock.h"

namespace cv7 {

class TTextBlockStore {
 public:
  // largest_text: the most bytes one call may ask for (beyond, Allocate
  // answers null); clamped to kBlockBytes / 16, so a block never wastes more.
  explicit TTextBlockStore(std::size_t largest_text = kLargestText);
  // Every block goes back, whatever texts are still held in it.
  ~TTextBlockStore();
  TTextBlockStore(const TTextBlockStore&) = delete;
  TTextBlockStore& operator=(const TTextBlockStore&) = delete;

  // Room for `bytes` bytes aligned to `alignment` (a power of two, at most
  // 16) that the caller lays out as `texts` texts (at least one), each of
  // which is freed on its own: one call for the texts of a row. Null when
  // the room is too large for a block's share (more than the store's
  // largest text): the caller then allocates them elsewhere. Throws std::bad_alloc
  // when no block can be had.
  void* Allocate(std::size_t bytes, std::size_t alignment, std::size_t texts = 1);
  // When p is a text of this store: it is freed and the answer is true.
  // Otherwise nothing happens and the answer is false (null too).
  bool Release(const void* p) noexcept;
  // Release for many texts at once (the rows of a whole list): one lock,
  // and a block is looked up only where the text before lay in another.
  // The texts of this store are freed and their slots set to null; the
  // others are left for the caller. Answers how many were freed.
  std::size_t ReleaseMany(void** texts, std::size_t count) noexcept;

  // Blocks held from the system (for tests and figures).
  std::size_t BlockCount() const;

  static constexpr std::size_t kBlockBytes = std::size_t{2} << 20;
  static constexpr std::size_t kLargestText = 4096;

 private:
  struct Block;
  static Block* BlockOf(const void* p) noexcept;
  // One text of block b, which is held, is freed (the lock is held).
  void ReleaseIn(Block* b) noexcept;

  std::size_t largest_text_;
  mutable TSpinLock lock_;
  Block* current_ = nullptr;                 // the block texts are bumped from
  std::unordered_set<std::uintptr_t> blocks_;  // every block held, by address
};

// AddressSanitizer watches each object only when it comes from the general
// allocator: under it TTextBlockAllocator hands out operator new's memory.
#if defined(__SANITIZE_ADDRESS__)
#define CV7_TEXT_BLOCK_ALLOCATOR_PLAIN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CV7_TEXT_BLOCK_ALLOCATOR_PLAIN 1
#endif
#endif

// The store behind TTextBlockAllocator: one per process, never destroyed,
// taking texts of up to 32 KiB.
TTextBlockStore& SharedTextBlocks();

// A standard allocator for the texts of strings kept by the hundred
// thousand and freed together, such as the lines of a concordance: their
// characters come from SharedTextBlocks (huge pages, no allocator header or
// call per text, a fresh page fault only every 2 MiB), larger ones from
// operator new.
template <typename T>
struct TTextBlockAllocator {
  static_assert(alignof(T) <= 16);
  using value_type = T;
  TTextBlockAllocator() noexcept = default;
  template <typename U>
  TTextBlockAllocator(const TTextBlockAllocator<U>& /*other*/) noexcept {}

  T* allocate(std::size_t n) {
    if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
#ifndef CV7_TEXT_BLOCK_ALLOCATOR_PLAIN
    if (void* p = SharedTextBlocks().Allocate(n * sizeof(T), alignof(T))) return static_cast<T*>(p);
#endif
    return static_cast<T*>(::operator new(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t /*n*/) noexcept {
#ifndef CV7_TEXT_BLOCK_ALLOCATOR_PLAIN
    if (SharedTextBlocks().Release(p)) return;
#endif
    ::operator delete(p);
  }
  friend bool operator==(const TTextBlockAllocator&, const TTextBlockAllocator&) noexcept { return true; }
};

template <typename CharT>
using TTextBlockString = std::basic_string<CharT, std::char_traits<CharT>, TTextBlockAllocator<CharT>>;

}  // namespace cv7
