// TCardinalAndFreqList: numbers (word-type numbers) each with a count,
// kept in ascending order of the number while it is filled. The moving
// window keeps the word types of one window in one.
//
// Stream form: int32 count, then per item uint32 number and int32 count
// (8 bytes each), in the list's order.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/stream.h"

namespace cv7 {

struct TCardinalAndFreq {
  std::uint32_t number = 0;
  std::int32_t freq = 0;
};

class TCardinalAndFreqList {
 public:
  std::int32_t Count() const { return static_cast<std::int32_t>(items_.size()); }
  // One more occurrence of number: its count + 1, or a new item with 1 at
  // its place in number order. Only while the list is in number order.
  void AddANumber(std::uint32_t number);
  // The index of number (binary search in number order), or -1.
  std::int32_t IndexOf(std::uint32_t number) const;
  bool Contains(std::uint32_t number) const { return IndexOf(number) >= 0; }
  // Index errors are assertions ("trying to get data index ...").
  const TCardinalAndFreq& Items(std::int32_t index) const;
  void Delete(std::int32_t index);
  void Clear() { items_.clear(); }
  // Orders by count: descending when descending is 1, else ascending;
  // equal counts in ascending number. Afterwards AddANumber and IndexOf no
  // longer apply until SortOnNumbers.
  void SortOnFrequencies(int descending);
  void SortOnNumbers();
  const std::vector<TCardinalAndFreq>& Values() const { return items_; }

  void SaveToStream(TStream& stream) const;
  // False (list unchanged) on a negative count, a count beyond the bytes
  // left or a short stream.
  bool LoadFromStream(TStream& stream);

 private:
  std::vector<TCardinalAndFreq> items_;
};

}  // namespace cv7
