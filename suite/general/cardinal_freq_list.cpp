/*
 * Counts how often 32-bit numbers occur, in one vector with one item per number. Adding and
 * looking up are binary searches, so they rely on items_ being in ascending number order.
 * SortOnFrequencies gives that order up, and SortOnNumbers has to run before the next add or
 * lookup. Loading keeps the order in which the items were saved, so a list saved by frequency
 * needs SortOnNumbers too.
 */
#include "suite/general/cardinal_freq_list.h"

#include <algorithm>

#include "suite/general/useful_classes.h"

namespace cv7 {

namespace {
bool ByNumber(const TCardinalAndFreq& a, std::uint32_t n) { return a.number < n; }
}  // namespace

void TCardinalAndFreqList::AddANumber(std::uint32_t number) {
  auto it = std::lower_bound(items_.begin(), items_.end(), number, ByNumber);
  // The search stops at the first item not below number, so inserting there keeps the order:
  // adding 5 to 3, 9 gives 3, 5, 9.
  if (it != items_.end() && it->number == number)
    ++it->freq;
  else
    items_.insert(it, TCardinalAndFreq{number, 1});
}

std::int32_t TCardinalAndFreqList::IndexOf(std::uint32_t number) const {
  auto it = std::lower_bound(items_.begin(), items_.end(), number, ByNumber);
  if (it == items_.end() || it->number != number) return -1;
  return static_cast<std::int32_t>(it - items_.begin());
}

const TCardinalAndFreq& TCardinalAndFreqList::Items(std::int32_t index) const {
  if (index < 0 || index >= Count()) IndexOutOfRange(index, Count());
  return items_[static_cast<std::size_t>(index)];
}

void TCardinalAndFreqList::Delete(std::int32_t index) {
  if (index < 0 || index >= Count()) IndexOutOfRange(index, Count());
  items_.erase(items_.begin() + index);
}

void TCardinalAndFreqList::SortOnFrequencies(int descending) {
  std::stable_sort(items_.begin(), items_.end(), [descending](const TCardinalAndFreq& a, const TCardinalAndFreq& b) {
    if (a.freq != b.freq) return descending == 1 ? a.freq > b.freq : a.freq < b.freq;
    return a.number < b.number;
  });
}

void TCardinalAndFreqList::SortOnNumbers() {
  std::stable_sort(items_.begin(), items_.end(),
                   [](const TCardinalAndFreq& a, const TCardinalAndFreq& b) { return a.number < b.number; });
}

void TCardinalAndFreqList::SaveToStream(TStream& stream) const {
  stream.WriteInt32(Count());
  for (const TCardinalAndFreq& item : items_) {
    stream.WriteValue<std::uint32_t>(item.number);
    stream.WriteInt32(item.freq);
  }
}

bool TCardinalAndFreqList::LoadFromStream(TStream& stream) {
  std::int32_t n = 0;
  if (!stream.TryReadBuffer(&n, 4)) return false;
  // Each item takes 8 bytes; checking the count against what is left keeps a damaged one from
  // sizing a huge vector.
  if (n < 0 || !stream.CountFits(n, 8)) return false;
  std::vector<TCardinalAndFreq> got(static_cast<std::size_t>(n));
  for (TCardinalAndFreq& item : got) {
    std::uint8_t b[8];
    if (!stream.TryReadBuffer(b, 8)) return false;
    // Low byte first: 2C 01 00 00 is 300. The top byte is shifted as unsigned, since shifting it
    // as int could reach the sign bit.
    item.number = static_cast<std::uint32_t>(b[0] | (b[1] << 8) | (b[2] << 16)) | (std::uint32_t{b[3]} << 24);
    item.freq = static_cast<std::int32_t>(static_cast<std::uint32_t>(b[4] | (b[5] << 8) | (b[6] << 16)) |
                                          (std::uint32_t{b[7]} << 24));
  }
  items_ = std::move(got);
  return true;
}

}  // namespace cv7
