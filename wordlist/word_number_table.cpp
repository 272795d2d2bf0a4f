/*
 * Maps words to numbers through three arrays: the units of the words end to end, an entry per word
 * in order of adding, and hashed slots that point at entries. Looking up and adding share one
 * probe, which stops at the word's slot or at the free slot where it belongs. Growing rebuilds the
 * slots alone, from the entries.
 */
#include "wordlist/word_number_table.h"

#include <algorithm>
#include <cstring>

#include "wordlist/wordlist_tree.h"

namespace cv7 {

namespace {

// Must be a power of two: probes wrap with size - 1 as a mask, and doubling keeps it so.
constexpr std::size_t kFirstSlots = 1024;

std::uint64_t HashOf(std::u16string_view word) noexcept {
  return wordlist_hash::FinalMix(wordlist_hash::HashUnits(wordlist_hash::kHashSeed, word.data(), word.size()));
}
std::uint64_t HashOf(std::string_view word) noexcept {
  return wordlist_hash::FinalMix(wordlist_hash::HashUnits(
      wordlist_hash::kHashSeed, reinterpret_cast<const std::uint8_t*>(word.data()), word.size()));
}

// The hash's middle bits choose the slot and its low half checks it, as the
// word-list tree takes them (wordlist_hash::FinalMix).
std::size_t PlaceOf(std::uint64_t h) noexcept { return static_cast<std::size_t>(h >> 20); }
std::uint32_t CheckOf(std::uint64_t h) noexcept { return static_cast<std::uint32_t>(h); }

}  // namespace

template <typename Unit>
std::size_t TUnitsNumberTable<Unit>::SlotOf(View word, std::uint64_t h) const noexcept {
  const std::size_t mask = slots_.size() - 1;
  const std::uint32_t check = CheckOf(h);
  // Ends only because a free slot exists: FindOrAdd keeps half of them free, and Find returns
  // early when there are no slots.
  for (std::size_t s = PlaceOf(h) & mask;; s = (s + 1) & mask) {
    const Slot& slot = slots_[s];
    if (slot.entry_plus_1 == 0) return s;
    if (slot.check != check) continue;
    const Entry& e = entries_[slot.entry_plus_1 - 1];
    // Different words can share a check value, so the units decide.
    if (e.length == word.size() &&
        (word.empty() || std::memcmp(units_.data() + e.at, word.data(), word.size() * sizeof(Unit)) == 0))
      return s;
  }
}

template <typename Unit>
std::uint32_t TUnitsNumberTable<Unit>::Find(View word) const noexcept {
  if (slots_.empty()) return kNone;
  const Slot& slot = slots_[SlotOf(word, HashOf(word))];
  return slot.entry_plus_1 == 0 ? kNone : entries_[slot.entry_plus_1 - 1].number;
}

template <typename Unit>
void TUnitsNumberTable<Unit>::Add(View word, std::uint32_t number) {
  FindOrAdd(word, number);
}

template <typename Unit>
std::uint32_t TUnitsNumberTable<Unit>::FindOrAdd(View word, std::uint32_t number) {
  // At most half the slots in use: probes stay short.
  if ((entries_.size() + 1) * 2 > slots_.size()) Grow();
  const std::uint64_t h = HashOf(word);
  // Taken after Grow, which moves words to other slots.
  const std::size_t s = SlotOf(word, h);
  if (slots_[s].entry_plus_1 != 0) return entries_[slots_[s].entry_plus_1 - 1].number;
  // Room for the entry first, so that a failed allocation adds nothing.
  if (entries_.size() == entries_.capacity()) entries_.reserve(std::max<std::size_t>(64, 2 * entries_.capacity()));
  units_.insert(units_.end(), word.begin(), word.end());
  // The units are already in: with 5 there before and a word of 3, the size is 8 and the word
  // starts at 5.
  entries_.push_back(Entry{units_.size() - word.size(), static_cast<std::uint32_t>(word.size()), number});
  slots_[s] = Slot{CheckOf(h), static_cast<std::uint32_t>(entries_.size())};
  return number;
}

template <typename Unit>
void TUnitsNumberTable<Unit>::Grow() {
  // 1024 slots take 512 words; the 513th needs 1026, so the slots double to 2048.
  std::vector<Slot> slots(std::max(kFirstSlots, 2 * slots_.size()));
  const std::size_t mask = slots.size() - 1;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const Entry& e = entries_[i];
    const std::uint64_t h = HashOf(View(units_.data() + e.at, e.length));
    // Entries are distinct words, so the first free slot will do without comparing units.
    std::size_t s = PlaceOf(h) & mask;
    while (slots[s].entry_plus_1 != 0) s = (s + 1) & mask;
    slots[s] = Slot{CheckOf(h), static_cast<std::uint32_t>(i + 1)};
  }
  // Swapped in last, so a failed allocation leaves the old slots in use.
  slots_.swap(slots);
}

template <typename Unit>
void TUnitsNumberTable<Unit>::Clear() noexcept {
  units_.clear();
  entries_.clear();
  // Slots left filled would point at entries that are gone.
  std::fill(slots_.begin(), slots_.end(), Slot{});
}

template class TUnitsNumberTable<char16_t>;
template class TUnitsNumberTable<char>;

}  // namespace cv7
