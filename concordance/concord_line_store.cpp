#include "concordance/concord_line_store.h"

#include <algorithm>
#include <cstring>

namespace cv7 {

TConcordLineStore::Block& TConcordLineStore::RoomFor(std::size_t bytes, std::size_t unit) {
  // UTF-16 units start at an even byte.
  if (block_ && unit == 2) block_->used = std::min(block_->capacity, (block_->used + 1) & ~std::size_t{1});
  if (!block_ || block_->capacity - block_->used < bytes) {
    auto b = std::make_shared<Block>();
    b->capacity = std::max(kBlockBytes, bytes);
    // Left uninitialised: every byte handed out is written first.
    b->bytes.reset(new std::uint8_t[b->capacity]);
    bytes_ += b->capacity;
    block_ = std::move(b);
    last_length_ = 0;  // the line before lies in the block before
  }
  return *block_;
}

void TConcordLineStore::Share(TConcordText& line, std::int32_t text, std::int64_t position) {
  if (line.IsShared() || line.Empty()) return;
  const bool unicode = line.Unicode();
  const std::size_t unit = unicode ? 2 : 1;
  const std::int32_t n = line.Length();
  const auto* units = static_cast<const std::uint8_t*>(line.Data());
  // The units the line shares with the end of the line before: a cut
  // further on by shift units of the same text reads the same characters
  // from there on, unless cleaning folded or dropped some in either.
  std::int32_t overlap = 0;
  const std::int64_t shift = position - last_position_;
  if (last_length_ > 0 && position >= 0 && text == last_text_ && unicode == last_unicode_ && shift >= 0 &&
      shift < last_length_ && block_->used == last_at_ + static_cast<std::size_t>(last_length_) * unit) {
    const auto candidate = static_cast<std::int32_t>(last_length_ - shift);
    if (candidate <= n &&
        std::memcmp(block_->bytes.get() + last_at_ + static_cast<std::size_t>(shift) * unit, units,
                    static_cast<std::size_t>(candidate) * unit) == 0 &&
        block_->capacity - block_->used >= static_cast<std::size_t>(n - candidate) * unit)
      overlap = candidate;
  }
  std::size_t at = 0;
  if (overlap > 0) {
    at = last_at_ + static_cast<std::size_t>(shift) * unit;
  } else {
    at = RoomFor(static_cast<std::size_t>(n) * unit, unit).used;
  }
  Block& b = *block_;
  const std::size_t added = static_cast<std::size_t>(n - overlap) * unit;
  std::memcpy(b.bytes.get() + b.used, units + static_cast<std::size_t>(overlap) * unit, added);
  b.used += added;
  last_text_ = text;
  last_position_ = position;
  last_unicode_ = unicode;
  last_at_ = at;
  last_length_ = n;
  line.UseShared(std::shared_ptr<const void>(block_, b.bytes.get() + at), b.bytes.get() + at, n);
}

}  // namespace cv7
