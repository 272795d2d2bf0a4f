/*
 * Numbers distinct words through an open-addressing hash table and orders concordance lines by the
 * address of their entries. Of looks a word up or appends it, with the characters of all words in
 * one array and the table holding only numbers.
 */
#include "concordance/line_word_ids.h"

#include <algorithm>

namespace cv7 {

namespace {

std::uint64_t HashOf(WideView word) {
  std::uint64_t h = 0xCBF29CE484222325ULL;
  for (const char16_t c : word) h = (h ^ c) * 0x100000001B3ULL;
  // Of picks a slot from the low bits alone, so the high bits are folded into them.
  return h ^ (h >> 29);
}

}  // namespace

std::uint32_t TWordIds::Of(WideView word) {
  if (word.empty()) return 0;
  // At least half the slots stay empty, so the probe below always ends. With 256 slots, a call
  // made when 128 words are held grows the table to 512.
  if ((hashes_.size() + 1) * 2 > slots_.size()) Grow();
  const std::uint64_t hash = HashOf(word);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const std::uint32_t held = slots_[slot];
    if (held == 0) {
      chars_.insert(chars_.end(), word.begin(), word.end());
      starts_.push_back(chars_.size());
      hashes_.push_back(hash);
      if (word.find(u' ') != WideView::npos) any_with_space_ = true;
      slots_[slot] = Count();
      return Count();
    }
    if (hashes_[held - 1] == hash && Text(held) == word) return held;
  }
}

void TWordIds::Grow() {
  // Doubling from 256 keeps the size a power of two, which the mask needs.
  std::vector<std::uint32_t> slots(std::max<std::size_t>(256, slots_.size() * 2), 0);
  const std::size_t mask = slots.size() - 1;
  for (std::uint32_t id = 1; id <= Count(); ++id) {
    std::size_t slot = hashes_[id - 1] & mask;
    while (slots[slot] != 0) slot = (slot + 1) & mask;
    slots[slot] = id;
  }
  slots_ = std::move(slots);
}

std::vector<std::int32_t> LinesInMemoryOrder(const TConcordanceList& lines) {
  std::vector<std::pair<std::uintptr_t, std::int32_t>> at(static_cast<std::size_t>(std::max(0, lines.Count())));
  for (std::int32_t i = 0; i < lines.Count(); ++i)
    at[static_cast<std::size_t>(i)] = {reinterpret_cast<std::uintptr_t>(lines.Entry(i)), i};
  std::sort(at.begin(), at.end());
  std::vector<std::int32_t> order(at.size());
  for (std::size_t k = 0; k < at.size(); ++k) order[k] = at[k].second;
  return order;
}

}  // namespace cv7
