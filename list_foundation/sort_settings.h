// Sort settings of a result list: up to three sort levels, each with its true
// column, direction and comparer, plus what is known about alphabetical order.
//
// Stream form (104 bytes, little-endian), written inside list streams:
//   0   3 x int32  true column sorted at levels 0, 1, 2
//   12  int32      settings version (at least 1 when saved)
//   16  byte       spare (carried unchanged)
//   17  byte       knows_whether_alph_ascending
//   18  byte       main_sort_is_alphabetical
//   19  byte       sort_is_alph_ascending
//   20  4 bytes    0
//   24  24 bytes   the three main comparers: always written as zeros
//   48  3 x 8      further details per level (wanted, case_sensitive,
//                  alloW_case_sensitive_choice, spare2: bytes; spare: int32)
//   72  24 bytes   the three private comparers: always written as zeros
//   96  3 bytes    ascending per level
//   99  byte       highest sort level in use (0..2)
//   100 3 bytes    level sorts on private data
//   103 byte       0
// Comparers are code bound to a list in memory; they never travel in a
// stream. A list read back gets working comparers again through Set1Sort.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "platform/base_types.h"

namespace cv7 {

class TCVBaseDataClass;
class TCVBaseListObject;

// A comparer bound to a list: compares one entry with the base value the list
// stored beforehand (SetBase). Negative: the entry sorts before the base; 0:
// equal; positive: after. Descendants pass their own methods through
// SortCompare().
using TCVBaseListSortCompare = std::int32_t (TCVBaseDataClass::*)(TCVBaseListObject* Item);
// The per-entry test of positional search: 0 when the entry matches.
using TCVBaseListFindWordPos = std::int32_t (TCVBaseDataClass::*)(TCVBaseListObject* Item, bool at_start,
                                                                   bool at_end, bool is_number);

// A descendant's method as a comparer of the base list. The object a
// comparer is called on is always the list that holds the settings.
template <class List>
constexpr TCVBaseListSortCompare SortCompare(std::int32_t (List::*method)(TCVBaseListObject*)) {
  return static_cast<TCVBaseListSortCompare>(method);
}
template <class List>
constexpr TCVBaseListFindWordPos FindWordPos(std::int32_t (List::*method)(TCVBaseListObject*, bool, bool, bool)) {
  return static_cast<TCVBaseListFindWordPos>(method);
}

// Details a descendant keeps per level; the base list does not read them.
struct TSortFurtherDetailsRec {
  std::uint8_t wanted = 0;
  std::uint8_t case_sensitive = 0;
  std::uint8_t alloW_case_sensitive_choice = 0;
  std::uint8_t spare2 = 0;
  std::int32_t spare = 0;
  friend bool operator==(const TSortFurtherDetailsRec&, const TSortFurtherDetailsRec&) = default;
};

inline constexpr int kSortLevels = 3;

struct TSortSettings {
  static constexpr std::size_t kByteSize = 104;
  using Bytes = std::array<std::uint8_t, kByteSize>;

  std::array<std::int32_t, kSortLevels> true_column_sort_nums{};
  std::int32_t Version_Num = 0;
  std::uint8_t sparebytes = 0;
  bool knows_whether_alph_ascending = false;
  bool main_sort_is_alphabetical = false;
  // The whole list is in ascending alphabetical order (enables binary
  // search, together with the list's own order-valid flag).
  bool sort_is_alph_ascending = false;
  std::array<TCVBaseListSortCompare, kSortLevels> mainsorts{};
  std::array<TSortFurtherDetailsRec, kSortLevels> FurtherDetails{};
  std::array<TCVBaseListSortCompare, kSortLevels> privatesorts{};
  std::array<bool, kSortLevels> ascending_orders{};
  std::uint8_t SortLevelsAvailable = 0;
  std::array<bool, kSortLevels> SortIsPrivate{};

  // Everything zero, no comparers.
  void Clear() { *this = TSortSettings{}; }

  // The stream form; the comparer places are zeros.
  Bytes ToBytes() const;
  // From the stream form: comparers none, truth bytes other than 0 are true.
  static TSortSettings FromBytes(std::span<const std::uint8_t, kByteSize> bytes);

  friend bool operator==(const TSortSettings&, const TSortSettings&) = default;
};

}  // namespace cv7
