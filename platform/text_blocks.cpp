#include "platform/text_blocks.h"

#include <algorithm>
#include <mutex>
#include <new>

#include "platform/large_arrays.h"

namespace cv7 {

// Lies at the start of its block; texts follow it.
struct TTextBlockStore::Block {
  std::size_t used = 0;  // bytes handed out, this record included
  std::size_t live = 0;  // texts not yet freed
};

namespace {
constexpr std::size_t kFirstText = (sizeof(std::size_t) * 2 + 15) / 16 * 16;

// A fresh block's memory, counted among the blocks held.
void* TakeHeldBlock(std::unordered_set<std::uintptr_t>& blocks) {
  blocks.reserve(blocks.size() + 1);  // may throw: before the block is taken
  void* fresh = TakeHugePageBlock(TTextBlockStore::kBlockBytes);
  blocks.insert(reinterpret_cast<std::uintptr_t>(fresh));
  return fresh;
}

// Allocate's way when the lock is held elsewhere or the current block is
// full or missing (bytes already at least 1). Block is the store's own
// record, deduced here.
template <typename Block>
[[gnu::noinline]] void* AllocateWaiting(TSpinLock& lock, Block*& current, std::unordered_set<std::uintptr_t>& blocks,
                                        std::size_t bytes, std::size_t alignment, std::size_t texts) {
  std::lock_guard<TSpinLock> guard(lock);
  std::size_t at = 0;
  if (current != nullptr) at = (current->used + alignment - 1) & ~(alignment - 1);
  if (current == nullptr || at + bytes > TTextBlockStore::kBlockBytes) {
    // A block whose texts are all freed already went back in Release
    // unless it was the current one: then it is refilled from its start.
    if (current == nullptr || current->live != 0) current = ::new (TakeHeldBlock(blocks)) Block();
    current->used = kFirstText;
    at = kFirstText;
  }
  current->used = at + bytes;
  current->live += texts;
  return reinterpret_cast<char*>(current) + at;
}

}  // namespace

TTextBlockStore::Block* TTextBlockStore::BlockOf(const void* p) noexcept {
  return reinterpret_cast<Block*>(reinterpret_cast<std::uintptr_t>(p) & ~(std::uintptr_t{kBlockBytes} - 1));
}

TTextBlockStore::TTextBlockStore(std::size_t largest_text)
    : largest_text_(std::min(largest_text, kBlockBytes / 16)) {}

TTextBlockStore& SharedTextBlocks() {
  // Never destroyed: texts may be freed by other objects' destructors at exit.
  static TTextBlockStore* const store = new TTextBlockStore(std::size_t{32} << 10);
  return *store;
}

TTextBlockStore::~TTextBlockStore() {
  for (const std::uintptr_t b : blocks_) {
    reinterpret_cast<Block*>(b)->~Block();
    ReleaseHugePageBlock(reinterpret_cast<void*>(b), kBlockBytes);
  }
}

void* TTextBlockStore::Allocate(std::size_t bytes, std::size_t alignment, std::size_t texts) {
  if (bytes > largest_text_ || alignment == 0 || alignment > 16 || (alignment & (alignment - 1)) != 0 || texts == 0)
    return nullptr;
  bytes = bytes == 0 ? 1 : bytes;
  // Most texts are a bump in the current block with the lock free: that
  // path keeps to a few registers, and the rest (a wait for the lock, a new
  // block) is out of line.
  if (lock_.try_lock()) {
    if (current_ != nullptr) {
      const std::size_t at = (current_->used + alignment - 1) & ~(alignment - 1);
      if (at + bytes <= kBlockBytes) {
        current_->used = at + bytes;
        current_->live += texts;
        lock_.unlock();
        return reinterpret_cast<char*>(current_) + at;
      }
    }
    lock_.unlock();
  }
  return AllocateWaiting(lock_, current_, blocks_, bytes, alignment, texts);
}

void TTextBlockStore::ReleaseIn(Block* b) noexcept {
  if (--b->live == 0 && b != current_) {
    blocks_.erase(reinterpret_cast<std::uintptr_t>(b));
    b->~Block();
    ReleaseHugePageBlock(b, kBlockBytes);
  }
}

bool TTextBlockStore::Release(const void* p) noexcept {
  if (p == nullptr) return false;
  Block* b = BlockOf(p);
  std::lock_guard<TSpinLock> lock(lock_);
  if (!blocks_.contains(reinterpret_cast<std::uintptr_t>(b))) return false;
  ReleaseIn(b);
  return true;
}

std::size_t TTextBlockStore::ReleaseMany(void** texts, std::size_t count) noexcept {
  std::size_t freed = 0;
  std::lock_guard<TSpinLock> lock(lock_);
  // The last block found held, and the last address found not to be one,
  // with the number of texts still to be freed in the held one: a block
  // goes (and its address may be taken again) only when that count, taken
  // from the block, says the text being freed is its last.
  Block* held = nullptr;
  std::uintptr_t not_held = 0;
  bool any_not_held = false;
  for (std::size_t i = 0; i < count; ++i) {
    void* p = texts[i];
    if (p == nullptr) continue;
    Block* b = BlockOf(p);
    const auto address = reinterpret_cast<std::uintptr_t>(b);
    if (b != held) {
      if (any_not_held && address == not_held) continue;
      if (!blocks_.contains(address)) {
        not_held = address;
        any_not_held = true;
        continue;
      }
      held = b;
    }
    texts[i] = nullptr;
    ++freed;
    if (b->live == 1 && b != current_) held = nullptr;  // it goes now
    ReleaseIn(b);
  }
  return freed;
}

std::size_t TTextBlockStore::BlockCount() const {
  std::lock_guard<TSpinLock> lock(lock_);
  return blocks_.size();
}

}  // namespace cv7
