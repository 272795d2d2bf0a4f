// Pieces the concordance analyses share when they walk the lines: the words
// they meet numbered once (counting by number is one integer look-up where a
// word would be hashed and compared as text), and an order of the lines
// that reads memory one way.
#pragma once

#include <cstdint>
#include <vector>

#include "concordance/concord_list.h"

namespace cv7 {

// Distinct words by number, from 1 in the order first met; the empty word
// is 0. A word's text stays valid until the next new word is added.
class TWordIds {
 public:
  std::uint32_t Of(WideView word);
  WideView Text(std::uint32_t id) const {
    return id == 0 ? WideView()
                   : WideView(chars_.data() + starts_[id - 1], static_cast<std::size_t>(starts_[id] - starts_[id - 1]));
  }
  // The highest number given so far.
  std::uint32_t Count() const { return static_cast<std::uint32_t>(hashes_.size()); }
  // Whether some word holds a space (a phrase at the node).
  bool AnyWithSpace() const { return any_with_space_; }

 private:
  void Grow();

  std::vector<char16_t> chars_;
  std::vector<std::size_t> starts_{0};
  std::vector<std::uint64_t> hashes_;
  std::vector<std::uint32_t> slots_;  // a word's number, 0 empty
  bool any_with_space_ = false;
};

// The list positions of the lines in the order their entries lie in memory
// (the order they were found in). A sorted concordance's neighbours in the
// list lie anywhere: a walk in list order waits on memory at every line, a
// walk in this order reads entries and characters one after another. A walk
// that keeps what it meets first uses the list position to tell which came
// first.
std::vector<std::int32_t> LinesInMemoryOrder(const TConcordanceList& lines);

}  // namespace cv7
