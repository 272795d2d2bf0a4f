// The spreadsheet library's small containers: a list of 8-bit strings, a
// stack and a stack of strings (the formula compiler and decoder work on
// them), the CRC-32 update and bucket index of the hash tables, and the two
// keyed lists through which fonts, formats, strings, function names and the
// cells of a sheet are looked up.
//
// The keyed lists keep their items in insertion order (that order is
// observable: fonts, formats, cells and shared strings are written in it)
// and find keys through a growable open-addressing index (key_index.h)
// instead of a fixed bucket array: a lookup is O(1) at any size. Among items of equal keys a
// lookup finds the one indexed first, as a bucket scanned in insertion order
// would. Removing from a THashedList leaves a hole that the next query by
// position closes in one pass, so removing many items costs one pass in all
// rather than one pass each.
//
// Popping or peeking an empty stack raises EListError; an index out of
// range in a list raises EListError too (except where a routine says it
// ignores it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base_types.h"
#include "spreadsheet/key_index.h"

namespace cv7 {

[[noreturn]] void RaiseListIndexError(std::int64_t index);

// For each byte b: value = T[(b ^ value) & 0xFF] ^ (value >> 8), T the
// reflected CRC-32 table (polynomial 0xEDB88320); no inversion.
std::uint32_t CrcUpdate(std::uint32_t value, const void* data, std::size_t length);
// CrcUpdate(0x0FFFFFFF, key) modulo the bucket count; a bucket count of 0
// raises Exception "Bad hash table size !".
std::uint32_t HashIndex(std::string_view key, std::uint32_t bucket_count);

class TAnsiStringList {
 public:
  virtual ~TAnsiStringList() = default;
  // Answers the new Count.
  int Add(std::string s);
  // An index out of range is ignored.
  void Delete(int index);
  int IndexOf(std::string_view s) const;
  // Locale order of the system locale (English, United States), case
  // counting, as texts in the system code page; equal strings keep no order.
  void Sort();
  void Clear() { items_.clear(); }
  int Count() const { return static_cast<int>(items_.size()); }
  const std::string& Strings(int index) const;
  std::string& Strings(int index);

 protected:
  std::vector<std::string> items_;
};

class TStringStack : public TAnsiStringList {
 public:
  void Push(std::string s) { items_.push_back(std::move(s)); }
  std::string Pop();
  const std::string& Peek() const;
  bool AtLeast(int count) const { return Count() >= count; }
};

// A stack of items the caller owns (the Part's pointer stack).
template <typename T>
class TStack {
 public:
  void Push(T item) { items_.push_back(std::move(item)); }
  T Pop() {
    if (items_.empty()) RaiseListIndexError(-1);
    T item = std::move(items_.back());
    items_.pop_back();
    return item;
  }
  T& Peek() {
    if (items_.empty()) RaiseListIndexError(-1);
    return items_.back();
  }
  int Count() const { return static_cast<int>(items_.size()); }
  bool AtLeast(int count) const { return Count() >= count; }
  bool Empty() const { return items_.empty(); }
  void Clear() { items_.clear(); }
  // From the bottom (0) to the top.
  T& operator[](int index) { return items_[static_cast<std::size_t>(index)]; }

 private:
  std::vector<T> items_;
};

// A list of items indexed by an 8-bit key that a function gives for each
// item. The bucket count of the original tables is kept only for HashIndex
// and the size check. Each slot keeps its item's key beside it (a short key
// needs no allocation of its own), so a lookup never calls the key function.
template <typename T>
class THashedList {
 public:
  using KeyOf = std::function<std::string(const T&)>;

  THashedList(std::uint32_t bucket_count, KeyOf key_of) : key_of_(std::move(key_of)) {
    HashIndex({}, bucket_count);  // the size check
  }

  // Answers the item as stored (valid until the next change of the list).
  T& Add(T item) {
    std::string key = key_of_(item);
    slots_.push_back(Slot{std::move(key), std::move(item), kNone});
    Link(static_cast<std::uint32_t>(slots_.size() - 1));
    ++live_;
    return *slots_.back().item;
  }
  int Count() const { return static_cast<int>(live_); }
  // The item at a position, counting only items present.
  T& Items(int index) {
    Compact();
    if (index < 0 || index >= Count()) RaiseListIndexError(index);
    return *slots_[static_cast<std::size_t>(index)].item;
  }
  // The first item indexed under key, or nullptr.
  T* ItemByKey(std::string_view key) {
    const std::uint32_t slot = FindSlot(key);
    return slot == kNone ? nullptr : &*slots_[slot].item;
  }
  int IndexByKey(std::string_view key) {
    Compact();
    const std::uint32_t slot = FindSlot(key);
    return slot == kNone ? -1 : static_cast<int>(slot);
  }
  // Removes the first item indexed under key; answers whether one was.
  bool RemoveItemByKey(std::string_view key) {
    // The first item under a key heads its chain, so the entry found is the
    // one to drop or pass on: one probe of the index instead of two.
    const std::size_t entry = index_.Find(key, TKeyIndex::Hash(key), KeyAt());
    if (entry == TKeyIndex::kNoEntry) return false;
    const std::uint32_t slot = index_.ValueAt(entry);
    Slot& s = slots_[slot];
    if (s.next == kNone)
      index_.EraseAt(entry);
    else
      index_.SetValueAt(entry, s.next);
    s.next = kNone;
    slots_[slot].item.reset();
    slots_[slot].key = std::string();
    --live_;
    return true;
  }
  // The item at index now has another key than old_key.
  void ItemKeyChanged(int index, std::string_view /*old_key*/) {
    Compact();
    if (index < 0 || index >= Count()) RaiseListIndexError(index);
    const auto slot = static_cast<std::uint32_t>(index);
    Unlink(slot);
    slots_[slot].key = key_of_(*slots_[slot].item);
    Link(slot);
  }
  void Clear() {
    slots_.clear();
    index_.Clear();
    live_ = 0;
  }

 private:
  static constexpr std::uint32_t kNone = TKeyIndex::kNone;
  struct Slot {
    std::string key;  // the key the slot is indexed under
    std::optional<T> item;
    std::uint32_t next;  // the next slot indexed under the same key
  };

  auto KeyAt() const {
    return [this](std::uint32_t slot) -> std::string_view { return slots_[slot].key; };
  }
  std::uint32_t FindSlot(std::string_view key) const {
    return index_.FindValue(key, TKeyIndex::Hash(key), KeyAt());
  }
  // Chains the slot after the slots already indexed under its key.
  void Link(std::uint32_t slot) {
    Slot& s = slots_[slot];
    s.next = kNone;
    const std::uint32_t hash = TKeyIndex::Hash(s.key);
    const std::uint32_t head = index_.FindValue(s.key, hash, KeyAt());
    if (head == kNone) {
      index_.InsertNew(hash, slot);
      return;
    }
    std::uint32_t at = head;
    while (slots_[at].next != kNone) at = slots_[at].next;
    slots_[at].next = slot;
  }
  void Unlink(std::uint32_t slot) {
    Slot& s = slots_[slot];
    const std::size_t entry = index_.Find(s.key, TKeyIndex::Hash(s.key), KeyAt());
    if (entry == TKeyIndex::kNoEntry) return;
    const std::uint32_t head = index_.ValueAt(entry);
    if (head == slot) {
      if (s.next == kNone)
        index_.EraseAt(entry);
      else
        index_.SetValueAt(entry, s.next);
    } else {
      std::uint32_t at = head;
      while (at != kNone && slots_[at].next != slot) at = slots_[at].next;
      if (at == kNone) return;
      slots_[at].next = s.next;
    }
    s.next = kNone;
  }
  // Closes the holes left by removals, renumbering every link once.
  void Compact() {
    if (live_ == slots_.size()) return;
    std::vector<std::uint32_t> renumbered(slots_.size(), kNone);
    std::uint32_t to = 0;
    for (std::uint32_t from = 0; from < slots_.size(); ++from) {
      if (!slots_[from].item) continue;
      renumbered[from] = to;
      if (to != from) slots_[to] = std::move(slots_[from]);
      ++to;
    }
    slots_.resize(to);
    for (Slot& s : slots_)
      if (s.next != kNone) s.next = renumbered[s.next];
    index_.Renumber(renumbered);
  }

  KeyOf key_of_;
  std::vector<Slot, TLargeArrayAllocator<Slot>> slots_;  // huge pages when large, as the index
  TKeyIndex index_;
  std::size_t live_ = 0;
};

// Strings indexed by themselves; duplicates allowed, lookups find the first
// added.
class THashedStringList {
 public:
  explicit THashedStringList(std::uint32_t bucket_count);
  int Add(std::string item);
  int IndexByKey(std::string_view key) const;
  // The string, or the empty string.
  std::string ItemByKey(std::string_view key) const;
  void Clear();
  int Count() const { return static_cast<int>(items_.size()); }
  const std::string& Strings(int index) const;

 private:
  std::vector<std::string> items_;
  TKeyIndex first_;  // the first position of each key
};

}  // namespace cv7
