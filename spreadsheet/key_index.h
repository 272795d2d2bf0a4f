// The hash index under the spreadsheet library's keyed lists: an
// open-addressing table from 8-bit keys to 32-bit values (positions in the
// owner's storage), probed linearly. Each entry is the key's 32-bit hash and
// its value, eight bytes in one flat array: a lookup reads one or two
// neighbouring entries and compares the key only where the stored hash
// matches, so it costs one cache line of the table and one of the owner's
// storage at any size, with no node to allocate or follow.
//
// The index does not hold keys: the owner keeps them beside its items and a
// caller passes `key_at(value)`, the key the owner holds for a value. Each
// key is indexed once (an owner that allows duplicates chains them itself).
// Removal shifts the following entries back, so no tombstone ever lengthens
// a probe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/large_arrays.h"

namespace cv7 {

class TKeyIndex {
 public:
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

  static std::uint32_t Hash(std::string_view key);

  static constexpr std::size_t kNoEntry = static_cast<std::size_t>(-1);

  // The table entry of key (valid until the next insertion or removal), or
  // kNoEntry.
  template <typename KeyAt>
  std::size_t Find(std::string_view key, std::uint32_t hash, const KeyAt& key_at) const {
    if (entries_.empty()) return kNoEntry;
    for (std::size_t at = hash & mask_;; at = (at + 1) & mask_) {
      const Entry& e = entries_[at];
      if (e.value == kNone) return kNoEntry;
      if (e.hash == hash && key_at(e.value) == key) return at;
    }
  }
  // The value indexed under key, or kNone.
  template <typename KeyAt>
  std::uint32_t FindValue(std::string_view key, std::uint32_t hash, const KeyAt& key_at) const {
    const std::size_t at = Find(key, hash, key_at);
    return at == kNoEntry ? kNone : entries_[at].value;
  }
  std::uint32_t ValueAt(std::size_t entry) const { return entries_[entry].value; }
  void SetValueAt(std::size_t entry, std::uint32_t value) { entries_[entry].value = value; }
  // Indexes value under a key that is not indexed yet.
  void InsertNew(std::uint32_t hash, std::uint32_t value);
  void EraseAt(std::size_t entry);
  // Every value v becomes renumbered[v].
  void Renumber(const std::vector<std::uint32_t>& renumbered);
  void Clear();
  std::size_t Size() const { return used_; }

 private:
  struct Entry {
    std::uint32_t hash;
    std::uint32_t value;  // kNone marks a free entry
  };
  void Grow();

  // Large tables get huge pages: at a million keys a lookup's cost is
  // otherwise mostly address translation.
  using TEntries = std::vector<Entry, TLargeArrayAllocator<Entry>>;
  TEntries entries_;
  std::size_t mask_ = 0;
  std::size_t used_ = 0;
};

}  // namespace cv7
