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
#include <mutex>
#include <unordered_set>

namespace cv7 {

class TTextBlockStore {
 public:
  TTextBlockStore() = default;
  // Every block goes back, whatever texts are still held in it.
  ~TTextBlockStore();
  TTextBlockStore(const TTextBlockStore&) = delete;
  TTextBlockStore& operator=(const TTextBlockStore&) = delete;

  // Room for `bytes` bytes aligned to `alignment` (a power of two, at most
  // 16) that the caller lays out as `texts` texts (at least one), each of
  // which is freed on its own: one call for the texts of a row. Null when
  // the room is too large for a block's share (more than kLargestText
  // bytes): the caller then allocates them elsewhere. Throws std::bad_alloc
  // when no block can be had.
  void* Allocate(std::size_t bytes, std::size_t alignment, std::size_t texts = 1);
  // When p is a text of this store: it is freed and the answer is true.
  // Otherwise nothing happens and the answer is false (null too).
  bool Release(const void* p) noexcept;

  // Blocks held from the system (for tests and figures).
  std::size_t BlockCount() const;

  static constexpr std::size_t kBlockBytes = std::size_t{2} << 20;
  static constexpr std::size_t kLargestText = 4096;

 private:
  struct Block;
  static Block* BlockOf(const void* p) noexcept;

  mutable std::mutex mutex_;
  Block* current_ = nullptr;                 // the block texts are bumped from
  std::unordered_set<std::uintptr_t> blocks_;  // every block held, by address
};

}  // namespace cv7
