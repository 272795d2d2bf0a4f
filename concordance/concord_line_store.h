// Where a concordance list keeps its lines' characters. A frequent word's
// lines overlap: with lines thousands of characters wide and hits tens of
// characters apart, each character of the text stands in dozens of lines,
// and a copy per line costs many times the text. The store keeps the
// characters of the lines of a text once, in the order of the text, and
// each line becomes a view into them (TConcordText::UseShared): a line that
// starts further on in the same text than the line before, and whose
// characters up to that line's end are the same, adds only the characters
// that come after. Otherwise (another text, a line that cleaning made
// differ, a line out of order) the whole line is added.
//
// Characters lie in blocks of 4 MiB that are never moved or changed once
// written; a line lies whole inside one block. A block lives while the
// store or any line viewing it does, so a line copied out of its list
// stays valid after the list is gone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "concordance/concord_entry.h"

namespace cv7 {

class TConcordLineStore {
 public:
  // The line (owned, in either mode) becomes a view into the store.
  // text: the number of the line's text; position: where the line's cut
  // begins in that text, counted in units of the text as read (-1:
  // unknown, the line is added whole).
  void Share(TConcordText& line, std::int32_t text, std::int64_t position);
  // Forgets the line before: the next line is added whole.
  void Restart() { last_length_ = 0; }
  // Bytes held in blocks.
  std::size_t Bytes() const { return bytes_; }

  static constexpr std::size_t kBlockBytes = std::size_t{4} << 20;

 private:
  struct Block {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t capacity = 0;
    std::size_t used = 0;
  };
  // Room for bytes more in the current block, at a multiple of unit (a new
  // block when it is full).
  Block& RoomFor(std::size_t bytes, std::size_t unit);

  std::shared_ptr<Block> block_;
  std::size_t bytes_ = 0;
  // The line added last: its text, its cut's position, whether UTF-16,
  // where it begins in the current block and its units.
  std::int32_t last_text_ = -1;
  std::int64_t last_position_ = -1;
  bool last_unicode_ = false;
  std::size_t last_at_ = 0;
  std::int32_t last_length_ = 0;
};

}  // namespace cv7
