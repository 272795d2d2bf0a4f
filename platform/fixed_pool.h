// A pool of equal-sized objects carved from large blocks: the rows of big
// lists, made by the hundred thousand. One block of 2 MiB (a huge page where
// the kernel gives one) holds thousands of objects, so making a row costs
// neither a call into the general allocator nor, for every few rows, a page
// fault on fresh memory, and no per-object allocator header is spent.
//
// Places freed go back to their block and are used again first; a block
// whose objects are all freed is returned to the system (one empty block is
// kept for the next list), so a list's memory goes back when the list is
// cleared. The pool is safe to use from several threads.
#pragma once

#include <cstddef>

#include "platform/spin_lock.h"

namespace cv7 {

class TFixedSizePool {
 public:
  // Objects of object_bytes bytes (at least a pointer's size), aligned to
  // alignment (a power of two, at most 4096).
  TFixedSizePool(std::size_t object_bytes, std::size_t alignment);
  ~TFixedSizePool();
  TFixedSizePool(const TFixedSizePool&) = delete;
  TFixedSizePool& operator=(const TFixedSizePool&) = delete;

  // Room for one object; throws std::bad_alloc like operator new.
  void* Allocate();
  // p must come from Allocate of this pool (null is ignored).
  void Free(void* p) noexcept;
  // Free for many objects at once (the rows of a whole list), under one
  // lock; each must come from this pool (nulls are skipped).
  void FreeMany(void* const* objects, std::size_t count) noexcept;

  std::size_t ObjectBytes() const { return object_bytes_; }
  // Blocks held from the system (for tests and figures).
  std::size_t BlockCount() const;

  static constexpr std::size_t kBlockBytes = std::size_t{2} << 20;

 private:
  struct Block;
  Block* NewBlock();
  void Unlink(Block* b) noexcept;
  void LinkFront(Block* b) noexcept;
  void FreeLocked(void* p) noexcept;

  std::size_t object_bytes_;
  std::size_t first_offset_;  // of the first object in a block (after the header)
  std::size_t per_block_;     // objects a block holds
  mutable TSpinLock lock_;
  Block* partial_ = nullptr;  // blocks with a free place, most recent first
  Block* spare_ = nullptr;    // an empty block kept for reuse
  std::size_t blocks_ = 0;
};

}  // namespace cv7
