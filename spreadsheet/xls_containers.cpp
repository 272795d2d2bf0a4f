/*
 * String containers and the CRC hash that goes with them. The plain list and the stack are thin
 * layers over a vector. The hashed list pairs its vector with an index from each distinct string
 * to its first position; the index holds positions and not text, so the two must change together.
 */
#include "spreadsheet/xls_containers.h"

#include <algorithm>
#include <array>

#include "platform/collation.h"
#include "platform/locales.h"

namespace cv7 {

namespace {

// Entry n is the state left after shifting byte n out, low bit first. For n = 128, seven shifts
// bring the bit down to 1 and the eighth leaves 0xEDB88320.
constexpr std::array<std::uint32_t, 256> MakeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
constexpr std::array<std::uint32_t, 256> kCrcTable = MakeCrcTable();

}  // namespace

void RaiseListIndexError(std::int64_t index) {
  throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

// No inversion is applied before or after, so a result can be passed back as value to continue
// over the next block.
std::uint32_t CrcUpdate(std::uint32_t value, const void* data, std::size_t length) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < length; ++i) value = kCrcTable[(p[i] ^ value) & 0xFF] ^ (value >> 8);
  return value;
}

std::uint32_t HashIndex(std::string_view key, std::uint32_t bucket_count) {
  if (bucket_count == 0) throw Exception("Bad hash table size !");
  return CrcUpdate(0x0FFFFFFF, key.data(), key.size()) % bucket_count;
}

// Returns the new count, not the index: adding to an empty list gives 1. THashedStringList::Add
// returns the index instead.
int TAnsiStringList::Add(std::string s) {
  items_.push_back(std::move(s));
  return Count();
}

// An index out of range is ignored here, whereas Strings raises an error for it.
void TAnsiStringList::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  items_.erase(items_.begin() + index);
}

int TAnsiStringList::IndexOf(std::string_view s) const {
  const auto it = std::find(items_.begin(), items_.end(), s);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void TAnsiStringList::Sort() {
  // One collation key per string, then a byte-wise sort of the keys.
  std::vector<std::pair<std::string, std::string>> keyed;
  keyed.reserve(items_.size());
  // The key is computed before the string is moved, because std::move is only a cast and the move
  // happens when the pair is built. Strings with equal keys may end up in any order.
  for (std::string& s : items_) keyed.emplace_back(CollationKey(DefaultLCID(), 0, s), std::move(s));
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < keyed.size(); ++i) items_[i] = std::move(keyed[i].second);
}

const std::string& TAnsiStringList::Strings(int index) const {
  if (index < 0 || index >= Count()) RaiseListIndexError(index);
  return items_[static_cast<std::size_t>(index)];
}

std::string& TAnsiStringList::Strings(int index) {
  if (index < 0 || index >= Count()) RaiseListIndexError(index);
  return items_[static_cast<std::size_t>(index)];
}

std::string TStringStack::Pop() {
  if (items_.empty()) RaiseListIndexError(-1);
  std::string s = std::move(items_.back());
  items_.pop_back();
  return s;
}

const std::string& TStringStack::Peek() const {
  if (items_.empty()) RaiseListIndexError(-1);
  return items_.back();
}

// Called for its check alone: a zero bucket count throws, and the hash is dropped.
THashedStringList::THashedStringList(std::uint32_t bucket_count) { HashIndex({}, bucket_count); }

namespace {
auto StringAt(const std::vector<std::string>& items) {
  // Captures the vector by reference, so the function must not outlive it.
  return [&items](std::uint32_t i) -> std::string_view { return items[i]; };
}
}  // namespace

// Adding "a", "b", "a" returns 0, 1, 2, while IndexByKey("a") stays 0. The index entry takes the
// size before the push, which is the position the item then gets.
int THashedStringList::Add(std::string item) {
  const std::uint32_t hash = TKeyIndex::Hash(item);
  if (first_.Find(item, hash, StringAt(items_)) == TKeyIndex::kNoEntry)
    first_.InsertNew(hash, static_cast<std::uint32_t>(items_.size()));
  items_.push_back(std::move(item));
  return Count() - 1;
}

int THashedStringList::IndexByKey(std::string_view key) const {
  const std::uint32_t i = first_.FindValue(key, TKeyIndex::Hash(key), StringAt(items_));
  return i == TKeyIndex::kNone ? -1 : static_cast<int>(i);
}

// A missing key gives an empty string, just as a stored empty item does; IndexByKey tells them
// apart.
std::string THashedStringList::ItemByKey(std::string_view key) const {
  const int i = IndexByKey(key);
  return i < 0 ? std::string() : items_[static_cast<std::size_t>(i)];
}

void THashedStringList::Clear() {
  items_.clear();
  first_.Clear();
}

const std::string& THashedStringList::Strings(int index) const {
  if (index < 0 || index >= Count()) RaiseListIndexError(index);
  return items_[static_cast<std::size_t>(index)];
}

}  // namespace cv7
