/*
 * Converts sort settings to and from a fixed little-endian record, one field at a time at named
 * offsets, so the result depends neither on struct padding nor on the machine's byte order. Both
 * directions use the same offsets and have to change together. Comparers are not written and stay
 * null after reading, so a list must set its sorts again before it sorts.
 */
#include "list_foundation/sort_settings.h"

namespace cv7 {

namespace {

void PutInt32(TSortSettings::Bytes& b, std::size_t at, std::int32_t v) {
  // Shifting the unsigned copy keeps negative values well defined: -2 is stored as FE FF FF FF,
  // lowest byte first.
  const auto u = static_cast<std::uint32_t>(v);
  for (std::size_t i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(u >> (8 * i));
}

std::int32_t GetInt32(std::span<const std::uint8_t, TSortSettings::kByteSize> b, std::size_t at) {
  std::uint32_t u = 0;
  for (std::size_t i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(b[at + i]) << (8 * i);
  return static_cast<std::int32_t>(u);
}

constexpr std::size_t kColumnsAt = 0;
constexpr std::size_t kVersionAt = 12;
constexpr std::size_t kSpareAt = 16;
constexpr std::size_t kKnowsAt = 17;
constexpr std::size_t kMainAlphAt = 18;
constexpr std::size_t kAlphAscendingAt = 19;
constexpr std::size_t kFurtherAt = 48;
constexpr std::size_t kAscendingAt = 96;
constexpr std::size_t kLevelsAt = 99;
constexpr std::size_t kPrivateAt = 100;

}  // namespace

TSortSettings::Bytes TSortSettings::ToBytes() const {
  // The zero fill also supplies the comparer places and the unused bytes, which no line below
  // touches.
  Bytes b{};
  for (int i = 0; i < kSortLevels; ++i) PutInt32(b, kColumnsAt + 4 * i, true_column_sort_nums[i]);
  PutInt32(b, kVersionAt, Version_Num);
  b[kSpareAt] = sparebytes;
  b[kKnowsAt] = knows_whether_alph_ascending ? 1 : 0;
  b[kMainAlphAt] = main_sort_is_alphabetical ? 1 : 0;
  b[kAlphAscendingAt] = sort_is_alph_ascending ? 1 : 0;
  for (int i = 0; i < kSortLevels; ++i) {
    // Each level takes eight bytes: level 2 starts at 48 + 16 = 64 and ends just before the
    // private comparers at 72.
    const std::size_t at = kFurtherAt + 8 * i;
    const TSortFurtherDetailsRec& d = FurtherDetails[i];
    b[at] = d.wanted;
    b[at + 1] = d.case_sensitive;
    b[at + 2] = d.alloW_case_sensitive_choice;
    b[at + 3] = d.spare2;
    PutInt32(b, at + 4, d.spare);
    b[kAscendingAt + i] = ascending_orders[i] ? 1 : 0;
    b[kPrivateAt + i] = SortIsPrivate[i] ? 1 : 0;
  }
  b[kLevelsAt] = SortLevelsAvailable;
  return b;
}

TSortSettings TSortSettings::FromBytes(std::span<const std::uint8_t, kByteSize> b) {
  TSortSettings s;
  for (int i = 0; i < kSortLevels; ++i) s.true_column_sort_nums[i] = GetInt32(b, kColumnsAt + 4 * i);
  s.Version_Num = GetInt32(b, kVersionAt);
  s.sparebytes = b[kSpareAt];
  s.knows_whether_alph_ascending = b[kKnowsAt] != 0;
  s.main_sort_is_alphabetical = b[kMainAlphAt] != 0;
  s.sort_is_alph_ascending = b[kAlphAscendingAt] != 0;
  for (int i = 0; i < kSortLevels; ++i) {
    const std::size_t at = kFurtherAt + 8 * i;
    TSortFurtherDetailsRec& d = s.FurtherDetails[i];
    d.wanted = b[at];
    d.case_sensitive = b[at + 1];
    d.alloW_case_sensitive_choice = b[at + 2];
    d.spare2 = b[at + 3];
    d.spare = GetInt32(b, at + 4);
    s.ascending_orders[i] = b[kAscendingAt + i] != 0;
    s.SortIsPrivate[i] = b[kPrivateAt + i] != 0;
  }
  s.SortLevelsAvailable = b[kLevelsAt];
  return s;
}

}  // namespace cv7
