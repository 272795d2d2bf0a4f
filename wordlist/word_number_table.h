// Words by their exact code units, for looking up every token of a text: a
// flat open-addressing table from a word (UTF-16 units, or the bytes of a
// collation key) to its number. The words lie in one array of units and
// each slot keeps its entry's hash, so a look-up reads a slot and the
// word's units; a node-based map (std::unordered_map) reads a bucket, a
// node and, for a word longer than a few units, a string of its own, and
// allocates all three per word.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace cv7 {

template <typename Unit>
class TUnitsNumberTable {
 public:
  using View = std::basic_string_view<Unit>;
  static constexpr std::uint32_t kNone = 0xFFFFFFFF;

  // The number added with `word` (the same units), or kNone.
  std::uint32_t Find(View word) const noexcept;
  // Adds `word` with `number`; a word already in the table keeps its first
  // number. Throws std::bad_alloc (nothing added) like a container.
  void Add(View word, std::uint32_t number);
  // The number of `word`, which is added with `number` when the table does
  // not have it yet (one hash for both). Throws std::bad_alloc (nothing
  // added).
  std::uint32_t FindOrAdd(View word, std::uint32_t number);
  // The units of the word added `n`th (from 0).
  View WordAdded(std::size_t n) const noexcept { return View(units_.data() + entries_[n].at, entries_[n].length); }
  // Empties the table, keeping its memory for the next words.
  void Clear() noexcept;
  bool Empty() const noexcept { return entries_.empty(); }
  std::size_t Size() const noexcept { return entries_.size(); }

 private:
  struct Entry {
    std::uint64_t at = 0;  // the first unit in units_
    std::uint32_t length = 0;
    std::uint32_t number = 0;
  };
  struct Slot {
    std::uint32_t check = 0;         // the low half of the word's hash
    std::uint32_t entry_plus_1 = 0;  // 0: free
  };
  // The slot holding `word` (hash h), or the free slot where it would go.
  std::size_t SlotOf(View word, std::uint64_t h) const noexcept;
  void Grow();

  std::vector<Unit> units_;
  std::vector<Entry> entries_;
  std::vector<Slot> slots_;
};

// Words in UTF-16 (or single-byte units widened), and collation keys.
using TWordNumberTable = TUnitsNumberTable<char16_t>;
using TKeyNumberTable = TUnitsNumberTable<char>;

extern template class TUnitsNumberTable<char16_t>;
extern template class TUnitsNumberTable<char>;

}  // namespace cv7
