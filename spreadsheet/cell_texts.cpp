/*
 * Stores texts as counted entries: Acquire hashes the bytes, looks them up in the index of their
 * kind, and either adds a holder or copies them under a free number. Release undoes this with the
 * last holder. The indexes are given hashes and entry numbers and read the bytes back through
 * entries_, so a text must outlive its place in the index.
 */
#include "spreadsheet/cell_texts.h"

#include <cstring>

namespace cv7 {

TCellTexts::TCellTexts() = default;

TCellTexts::~TCellTexts() { Clear(); }

std::uint32_t TCellTexts::Acquire(WideView text) {
  return Acquire(std::string_view(reinterpret_cast<const char*>(text.data()), text.size() * 2), true);
}

std::uint32_t TCellTexts::Acquire(std::string_view ansi) { return Acquire(ansi, false); }

std::uint32_t TCellTexts::Acquire(std::string_view bytes, bool wide) {
  TKeyIndex& index = wide ? wide_index_ : ansi_index_;
  const std::uint32_t hash = TKeyIndex::Hash(bytes);
  const auto key_at = [this](std::uint32_t id) { return Bytes(id); };
  const std::uint32_t found = index.FindValue(bytes, hash, key_at);
  if (found != TKeyIndex::kNone) {
    ++entries_[found].holders;
    return found;
  }
  Entry e;
  e.size = static_cast<std::uint32_t>(bytes.size());
  e.holders = 1;
  e.wide = wide;
  // An empty text keeps null data, which FreeText skips.
  if (!bytes.empty()) {
    // Once made, the block store serves until Clear, even if own_bytes_ falls again.
    if (!blocks_ && own_bytes_ > kBlocksFrom) blocks_ = std::make_unique<TTextBlockStore>();
    char* data = blocks_ ? static_cast<char*>(blocks_->Allocate(bytes.size(), wide ? 2 : 1)) : nullptr;
    if (data == nullptr) {
      // Too long for a block: its own allocation, of char16_t units for a
      // wide text so that the units are aligned.
      data = wide ? reinterpret_cast<char*>(new char16_t[bytes.size() / 2]) : new char[bytes.size()];
      e.own_allocation = true;
      own_bytes_ += bytes.size();
    }
    std::memcpy(data, bytes.data(), bytes.size());
    e.data = data;
  }
  std::uint32_t id;
  if (!free_.empty()) {
    id = free_.back();
    free_.pop_back();
    entries_[id] = e;
  } else {
    id = static_cast<std::uint32_t>(entries_.size());
    entries_.push_back(e);
  }
  index.InsertNew(hash, id);
  return id;
}

// The id must still have a holder, as the count is lowered without a check for 0.
void TCellTexts::Release(std::uint32_t id) {
  Entry& e = entries_[id];
  if (--e.holders != 0) return;
  TKeyIndex& index = e.wide ? wide_index_ : ansi_index_;
  const std::string_view bytes = Bytes(id);
  // No other entry of the index holds equal bytes.
  const std::size_t at = index.Find(bytes, TKeyIndex::Hash(bytes), [this](std::uint32_t v) { return Bytes(v); });
  // Erased before FreeText, because the look-up compares the text's bytes.
  if (at != TKeyIndex::kNoEntry) index.EraseAt(at);
  FreeText(e);
  // The reset leaves holders at 0, by which Clear passes over free entries.
  e = Entry{};
  free_.push_back(id);
}

void TCellTexts::FreeText(Entry& e) {
  if (e.data == nullptr) return;
  if (!e.own_allocation) {
    blocks_->Release(e.data);
    return;
  }
  own_bytes_ -= e.size;
  // The array must be deleted as the type it was allocated with.
  if (e.wide)
    delete[] reinterpret_cast<const char16_t*>(e.data);
  else
    delete[] e.data;
}

// Texts are freed before blocks_ is reset, since FreeText returns block texts through it. Numbers
// handed out earlier are void afterwards.
void TCellTexts::Clear() {
  for (Entry& e : entries_)
    if (e.holders != 0) FreeText(e);
  entries_.clear();
  free_.clear();
  own_bytes_ = 0;
  blocks_.reset();
  wide_index_.Clear();
  ansi_index_.Clear();
}

}  // namespace cv7
