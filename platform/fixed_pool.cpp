#include "platform/fixed_pool.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <new>
#include <stdexcept>

#include "platform/large_arrays.h"

namespace cv7 {

// Lies at the start of its block, which is aligned to its own size, so the
// block of an object is found by masking the object's address.
struct TFixedSizePool::Block {
  Block* prev = nullptr;
  Block* next = nullptr;
  void* free_list = nullptr;  // freed places, linked through their first bytes
  std::size_t bumped = 0;     // places handed out from the unused tail so far
  std::size_t live = 0;       // places in use
  bool linked = false;        // in the partial list
};

TFixedSizePool::TFixedSizePool(std::size_t object_bytes, std::size_t alignment)
    : object_bytes_(std::max({object_bytes, sizeof(void*), alignment})) {
  alignment = std::max(alignment, alignof(void*));
  object_bytes_ = (object_bytes_ + alignment - 1) / alignment * alignment;
  first_offset_ = (sizeof(Block) + alignment - 1) / alignment * alignment;
  if (first_offset_ + object_bytes_ > kBlockBytes) throw std::length_error("TFixedSizePool: object too large");
  per_block_ = (kBlockBytes - first_offset_) / object_bytes_;
}

TFixedSizePool::~TFixedSizePool() {
  // Only empty blocks can be returned: objects still alive keep theirs.
  if (spare_ != nullptr) ReleaseHugePageBlock(spare_, kBlockBytes);
}

std::size_t TFixedSizePool::BlockCount() const {
  std::lock_guard<TSpinLock> lock(lock_);
  return blocks_;
}

TFixedSizePool::Block* TFixedSizePool::NewBlock() {
  if (spare_ != nullptr) {
    Block* b = spare_;
    spare_ = nullptr;
    return b;
  }
  void* memory = TakeHugePageBlock(kBlockBytes);
  ++blocks_;
  return ::new (memory) Block();
}

void TFixedSizePool::Unlink(Block* b) noexcept {
  if (!b->linked) return;
  if (b->prev != nullptr) b->prev->next = b->next;
  if (b->next != nullptr) b->next->prev = b->prev;
  if (partial_ == b) partial_ = b->next;
  b->prev = b->next = nullptr;
  b->linked = false;
}

void TFixedSizePool::LinkFront(Block* b) noexcept {
  if (b->linked) return;
  b->prev = nullptr;
  b->next = partial_;
  if (partial_ != nullptr) partial_->prev = b;
  partial_ = b;
  b->linked = true;
}

void* TFixedSizePool::Allocate() {
  std::lock_guard<TSpinLock> lock(lock_);
  if (partial_ == nullptr) LinkFront(NewBlock());
  Block* b = partial_;
  void* p;
  if (b->free_list != nullptr) {
    p = b->free_list;
    b->free_list = *static_cast<void**>(p);
  } else {
    p = reinterpret_cast<char*>(b) + first_offset_ + b->bumped * object_bytes_;
    ++b->bumped;
  }
  ++b->live;
  if (b->free_list == nullptr && b->bumped == per_block_) Unlink(b);
  return p;
}

void TFixedSizePool::Free(void* p) noexcept {
  if (p == nullptr) return;
  std::lock_guard<TSpinLock> lock(lock_);
  FreeLocked(p);
}

void TFixedSizePool::FreeMany(void* const* objects, std::size_t count) noexcept {
  std::lock_guard<TSpinLock> lock(lock_);
  for (std::size_t i = 0; i < count; ++i)
    if (objects[i] != nullptr) FreeLocked(objects[i]);
}

void TFixedSizePool::FreeLocked(void* p) noexcept {
  auto* b = reinterpret_cast<Block*>(reinterpret_cast<std::uintptr_t>(p) & ~(std::uintptr_t{kBlockBytes} - 1));
  *static_cast<void**>(p) = b->free_list;
  b->free_list = p;
  --b->live;
  if (b->live > 0) {
    LinkFront(b);
    return;
  }
  Unlink(b);
  if (spare_ == nullptr) {
    // Kept for the next list, as new: its places are handed out in order.
    b->free_list = nullptr;
    b->bumped = 0;
    spare_ = b;
    return;
  }
  b->~Block();
  ReleaseHugePageBlock(b, kBlockBytes);
  --blocks_;
}

}  // namespace cv7
