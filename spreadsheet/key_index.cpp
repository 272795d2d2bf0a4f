#include "spreadsheet/key_index.h"

#include <functional>
#include <utility>

namespace cv7 {

std::uint32_t TKeyIndex::Hash(std::string_view key) {
  const std::size_t h = std::hash<std::string_view>{}(key);
  // Fold the high half in: the table's mask reads the low bits only.
  return static_cast<std::uint32_t>(h ^ (h >> 32));
}

void TKeyIndex::InsertNew(std::uint32_t hash, std::uint32_t value) {
  // A load of at most one half keeps probes short with linear probing.
  if ((used_ + 1) * 2 > entries_.size()) Grow();
  std::size_t at = hash & mask_;
  while (entries_[at].value != kNone) at = (at + 1) & mask_;
  entries_[at] = Entry{hash, value};
  ++used_;
}

void TKeyIndex::EraseAt(std::size_t hole) {
  // Backward-shift deletion: each following entry of the run that may sit
  // in the hole without passing its home position moves into it.
  for (std::size_t at = (hole + 1) & mask_;; at = (at + 1) & mask_) {
    const Entry& e = entries_[at];
    if (e.value == kNone) break;
    const std::size_t home = e.hash & mask_;
    const std::size_t from_home_to_at = (at - home) & mask_;
    const std::size_t from_home_to_hole = (hole - home) & mask_;
    if (from_home_to_hole < from_home_to_at) {
      entries_[hole] = e;
      hole = at;
    }
  }
  entries_[hole] = Entry{0, kNone};
  --used_;
}

void TKeyIndex::Renumber(const std::vector<std::uint32_t>& renumbered) {
  for (Entry& e : entries_)
    if (e.value != kNone) e.value = renumbered[e.value];
}

void TKeyIndex::Clear() {
  entries_.clear();
  mask_ = 0;
  used_ = 0;
}

void TKeyIndex::Grow() {
  TEntries old = std::move(entries_);
  const std::size_t size = old.empty() ? 16 : old.size() * 2;
  entries_.assign(size, Entry{0, kNone});
  mask_ = size - 1;
  for (const Entry& e : old) {
    if (e.value == kNone) continue;
    std::size_t at = e.hash & mask_;
    while (entries_[at].value != kNone) at = (at + 1) & mask_;
    entries_[at] = e;
  }
}

}  // namespace cv7
