// Standard column headings of the result lists.
//
// Every result list shows its rows in a grid whose columns start from a
// standard set per list type: this unit holds that set (one table of heading
// records per list type that has columns of its own), the standard column
// count of each of the 43 list types, the column enumerations, the caption and
// long description of every heading number, and a small list of heading
// information records.
//
// Heading number of a standard column: 100 * (list number + 1) + column index
// (column 2 of the word list, list 0, is 102). The long description of heading
// n is text number n + 32768.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/base_types.h"
#include "suite/general/my_types.h"  // kListTypeCount

namespace cv7 {

// One column heading. The first 196 bytes are the raw part that list streams
// carry as they are; the hint (long description) and the caption are kept
// beside it as strings and streamed separately. Bytes that no accessor names
// are carried unchanged; a new record is all zero.
struct grid_head_type32 {
  static constexpr std::size_t kRawSize = 196;

  // Offsets inside the raw part.
  static constexpr std::size_t kAlignmentOffset = 0;         // byte: 0 centre, 1 left, 2 right, 3 decimal; 4.. fixed by the list
  static constexpr std::size_t kTypefaceOffset = 1;          // byte set: 1 bold, 2 italic, 4 underline, 8 strikeout
  static constexpr std::size_t kEditableOffset = 2;          // 16-bit: not 0 = the cells may be edited
  static constexpr std::size_t kThresholdOffset = 4;         // single: display threshold
  static constexpr std::size_t kDecimalPlacesOffset = 8;     // int32
  static constexpr std::size_t kBackgroundColourOffset = 16; // int32 colour; 536870911 = none
  static constexpr std::size_t kCaseAllowedOffset = 20;      // byte: the case of the words may be changed
  static constexpr std::size_t kComputedColumnOffset = 21;   // byte: extra (user-defined) column
  static constexpr std::size_t kNumericOffset = 22;          // byte
  static constexpr std::size_t kVisibleOffset = 23;          // byte
  static constexpr std::size_t kOriginalColumnOffset = 24;   // int16
  static constexpr std::size_t kWidthOffset = 26;            // int16, screen pixels
  static constexpr std::size_t kOutputCaseOffset = 28;       // 16-bit: 0 upper, 1 title, 2 lower, 3 source
  static constexpr std::size_t kCaptionChangedOffset = 30;   // byte: the user renamed the column
  static constexpr std::size_t kFileColumnFlagOffset = 32;   // byte: set on the file column of the concordance plot
  static constexpr std::size_t kPercentOffset = 34;          // byte
  static constexpr std::size_t kVersionOffset = 35;          // byte: heading-list version written when saved
  static constexpr std::size_t kHelpContextOffset = 36;      // int32
  static constexpr std::size_t kHeadingNumberOffset = 40;    // int32
  static constexpr std::size_t kColumnStatsOffset = 44;      // 17 singles
  static constexpr std::size_t kColumnStatsCount = 17;
  static constexpr std::size_t kDateBasisOffset = 112;       // byte
  static constexpr std::size_t kDatesRoundedOffset = 113;    // byte
  static constexpr std::size_t kSortMarkOffset = 114;        // byte: 0 none, 1 descending, 2 ascending
  static constexpr std::size_t kOwnColourOffset = 115;       // byte
  static constexpr std::size_t kCollocatePositionOffset = 116;  // byte: 50 the centre
  static constexpr std::size_t kExtraColumnTypeOffset = 120;    // byte: 1 = a set column added by the user

  std::array<std::uint8_t, kRawSize> raw{};
  WideString hint;     // long description
  WideString caption;

  // Little-endian access to any field of the raw part. Offsets beyond the raw
  // part raise EAssertionFailed.
  constexpr std::uint8_t GetByte(std::size_t offset) const { return raw[Checked(offset, 1)]; }
  constexpr void SetByte(std::size_t offset, std::uint8_t v) { raw[Checked(offset, 1)] = v; }
  constexpr std::uint16_t GetUInt16(std::size_t offset) const {
    Checked(offset, 2);
    return static_cast<std::uint16_t>(raw[offset] | (raw[offset + 1] << 8));
  }
  constexpr void SetUInt16(std::size_t offset, std::uint16_t v) {
    Checked(offset, 2);
    raw[offset] = static_cast<std::uint8_t>(v);
    raw[offset + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  constexpr std::uint32_t GetUInt32(std::size_t offset) const {
    Checked(offset, 4);
    return std::uint32_t{raw[offset]} | (std::uint32_t{raw[offset + 1]} << 8) |
           (std::uint32_t{raw[offset + 2]} << 16) | (std::uint32_t{raw[offset + 3]} << 24);
  }
  constexpr void SetUInt32(std::size_t offset, std::uint32_t v) {
    Checked(offset, 4);
    for (int i = 0; i < 4; ++i) raw[offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
  constexpr std::int32_t GetInt32(std::size_t offset) const {
    return static_cast<std::int32_t>(GetUInt32(offset));
  }
  constexpr void SetInt32(std::size_t offset, std::int32_t v) {
    SetUInt32(offset, static_cast<std::uint32_t>(v));
  }
  constexpr float GetSingle(std::size_t offset) const { return std::bit_cast<float>(GetUInt32(offset)); }
  constexpr void SetSingle(std::size_t offset, float v) { SetUInt32(offset, std::bit_cast<std::uint32_t>(v)); }

  // Named fields.
  constexpr std::uint8_t Alignment() const { return GetByte(kAlignmentOffset); }
  constexpr void SetAlignment(std::uint8_t v) { SetByte(kAlignmentOffset, v); }
  constexpr std::uint8_t Typeface() const { return GetByte(kTypefaceOffset); }
  constexpr void SetTypeface(std::uint8_t v) { SetByte(kTypefaceOffset, v); }
  constexpr std::uint16_t Editable() const { return GetUInt16(kEditableOffset); }
  constexpr void SetEditable(std::uint16_t v) { SetUInt16(kEditableOffset, v); }
  constexpr float Threshold() const { return GetSingle(kThresholdOffset); }
  constexpr void SetThreshold(float v) { SetSingle(kThresholdOffset, v); }
  constexpr std::int32_t DecimalPlaces() const { return GetInt32(kDecimalPlacesOffset); }
  constexpr void SetDecimalPlaces(std::int32_t v) { SetInt32(kDecimalPlacesOffset, v); }
  constexpr std::int32_t BackgroundColour() const { return GetInt32(kBackgroundColourOffset); }
  constexpr void SetBackgroundColour(std::int32_t v) { SetInt32(kBackgroundColourOffset, v); }
  constexpr bool CaseAllowed() const { return GetByte(kCaseAllowedOffset) != 0; }
  constexpr void SetCaseAllowed(bool v) { SetByte(kCaseAllowedOffset, v ? 1 : 0); }
  constexpr bool ComputedColumn() const { return GetByte(kComputedColumnOffset) != 0; }
  constexpr void SetComputedColumn(bool v) { SetByte(kComputedColumnOffset, v ? 1 : 0); }
  constexpr bool Numeric() const { return GetByte(kNumericOffset) != 0; }
  constexpr void SetNumeric(bool v) { SetByte(kNumericOffset, v ? 1 : 0); }
  constexpr bool Visible() const { return GetByte(kVisibleOffset) != 0; }
  constexpr void SetVisible(bool v) { SetByte(kVisibleOffset, v ? 1 : 0); }
  constexpr std::int16_t OriginalColumn() const {
    return static_cast<std::int16_t>(GetUInt16(kOriginalColumnOffset));
  }
  constexpr void SetOriginalColumn(std::int16_t v) {
    SetUInt16(kOriginalColumnOffset, static_cast<std::uint16_t>(v));
  }
  constexpr std::int16_t Width() const { return static_cast<std::int16_t>(GetUInt16(kWidthOffset)); }
  constexpr void SetWidth(std::int16_t v) { SetUInt16(kWidthOffset, static_cast<std::uint16_t>(v)); }
  constexpr std::uint16_t OutputCase() const { return GetUInt16(kOutputCaseOffset); }
  constexpr void SetOutputCase(std::uint16_t v) { SetUInt16(kOutputCaseOffset, v); }
  constexpr bool CaptionChanged() const { return GetByte(kCaptionChangedOffset) != 0; }
  constexpr void SetCaptionChanged(bool v) { SetByte(kCaptionChangedOffset, v ? 1 : 0); }
  constexpr std::uint8_t FileColumnFlag() const { return GetByte(kFileColumnFlagOffset); }
  constexpr void SetFileColumnFlag(std::uint8_t v) { SetByte(kFileColumnFlagOffset, v); }
  constexpr bool Percent() const { return GetByte(kPercentOffset) != 0; }
  constexpr void SetPercent(bool v) { SetByte(kPercentOffset, v ? 1 : 0); }
  constexpr std::uint8_t Version() const { return GetByte(kVersionOffset); }
  constexpr void SetVersion(std::uint8_t v) { SetByte(kVersionOffset, v); }
  constexpr std::int32_t HelpContext() const { return GetInt32(kHelpContextOffset); }
  constexpr void SetHelpContext(std::int32_t v) { SetInt32(kHelpContextOffset, v); }
  constexpr std::int32_t HeadingNumber() const { return GetInt32(kHeadingNumberOffset); }
  constexpr void SetHeadingNumber(std::int32_t v) { SetInt32(kHeadingNumberOffset, v); }
  // Column statistic i (0..16).
  constexpr float ColumnStat(std::size_t i) const { return GetSingle(StatOffset(i)); }
  constexpr void SetColumnStat(std::size_t i, float v) { SetSingle(StatOffset(i), v); }
  constexpr std::uint8_t DateBasis() const { return GetByte(kDateBasisOffset); }
  constexpr void SetDateBasis(std::uint8_t v) { SetByte(kDateBasisOffset, v); }
  constexpr bool DatesRounded() const { return GetByte(kDatesRoundedOffset) != 0; }
  constexpr void SetDatesRounded(bool v) { SetByte(kDatesRoundedOffset, v ? 1 : 0); }
  constexpr std::uint8_t SortMark() const { return GetByte(kSortMarkOffset); }
  constexpr void SetSortMark(std::uint8_t v) { SetByte(kSortMarkOffset, v); }
  constexpr bool OwnColour() const { return GetByte(kOwnColourOffset) != 0; }
  constexpr void SetOwnColour(bool v) { SetByte(kOwnColourOffset, v ? 1 : 0); }
  constexpr std::uint8_t CollocatePosition() const { return GetByte(kCollocatePositionOffset); }
  constexpr void SetCollocatePosition(std::uint8_t v) { SetByte(kCollocatePositionOffset, v); }
  constexpr std::uint8_t ExtraColumnType() const { return GetByte(kExtraColumnTypeOffset); }
  constexpr void SetExtraColumnType(std::uint8_t v) { SetByte(kExtraColumnTypeOffset, v); }

  friend bool operator==(const grid_head_type32&, const grid_head_type32&) = default;

 private:
  static constexpr std::size_t Checked(std::size_t offset, std::size_t width) {
    if (offset > kRawSize || width > kRawSize - offset) {
      AssertionFailure("grid_head_type32: field outside the record");
    }
    return offset;
  }
  static constexpr std::size_t StatOffset(std::size_t i) {
    if (i >= kColumnStatsCount) AssertionFailure("grid_head_type32: column statistic out of range");
    return kColumnStatsOffset + 4 * i;
  }
};
static_assert(sizeof(grid_head_type32::raw) == 196);
static_assert(grid_head_type32::kColumnStatsOffset + 4 * grid_head_type32::kColumnStatsCount ==
              grid_head_type32::kDateBasisOffset);
static_assert(grid_head_type32::kExtraColumnTypeOffset < grid_head_type32::kRawSize);

// Text number of a heading's long description: heading number + this.
inline constexpr std::int32_t kHeadingDescriptionBase = 32768;

// Heading number of column `column` of list `list`.
constexpr std::int32_t HeadingNumberOf(int list, int column) { return 100 * (list + 1) + column; }

// Standard column count of every list type, indexed by list number.
extern const std::array<std::int32_t, kListTypeCount> OfficialStandardNOfHeaders;
// The standard column count of a list type; 1 for a number outside 0..42.
std::int32_t StandardNOfHeaders(int list_type);

// The caption of heading n, its long description for n = heading number +
// 32768, and the empty string for any other n.
WideString WideHStringFromN(std::int32_t n);

// The heading table of a list number that has one of its own (see the
// CVBH_ tables below); empty for every other list number.
std::span<const grid_head_type32> StandardHeadingTable(int list_type);

// The heading tables and the column enumerations, one per list type with
// columns of its own. Each table has OfficialStandardNOfHeaders[list] records;
// the captions and hints of the records are empty (a copy is filled from
// WideHStringFromN). Each enumerator is the column index.
#define CV7_HEADING_LIST(L, TABLE, Enum, HELP)                     \
  extern const std::span<const grid_head_type32> CVBH_##TABLE; \
  enum THeaderNum##Enum : std::uint8_t {
#define CV7_HEADING(L, C, P, S, CAPTION, DESCRIPTION, ...) P##_hn_##S##L##C = C,
#define CV7_HEADING_LIST_END(L) };
#include "stats_headings_dialogs/standard_headings_table.inc"
#undef CV7_HEADING_LIST
#undef CV7_HEADING
#undef CV7_HEADING_LIST_END

// The views of other lists as a word list, and the word-list index, have the
// columns of the word list but no table of their own.
#define CV7_WORD_LIKE_HEADINGS(Enum, P, L)                                                    \
  enum THeaderNum##Enum : std::uint8_t {                                                      \
    P##_hn_N##L##0, P##_hn_Word##L##1, P##_hn_Freq##L##2, P##_hn_pc##L##3, P##_hn_Texts##L##4, \
    P##_hn_Textspc##L##5, P##_hn_Dispersion##L##6, P##_hn_Lemmas##L##7, P##_hn_Set##L##8        \
  };                                                                                          \
  static_assert(int{P##_hn_Set##L##8} == int{W_hn_Set08});
CV7_WORD_LIKE_HEADINGS(KeyWords_as_WordList, KWWL, 6)
CV7_WORD_LIKE_HEADINGS(KWDBase_as_WordList, KWDBWL, 7)
CV7_WORD_LIKE_HEADINGS(Associates_as_WordList, AWL, 8)
CV7_WORD_LIKE_HEADINGS(Clumps_as_WordList, CWL, 9)
CV7_WORD_LIKE_HEADINGS(Wordlist_Index_List, WIL, 23)
#undef CV7_WORD_LIKE_HEADINGS

// Heading information: whether a column is numeric and its original column.
struct THeaderInfoRec {
  bool is_numerical = false;
  std::uint8_t reserved_[3] = {0, 0, 0};
  std::int32_t original_Col_num = 0;
};
static_assert(sizeof(THeaderInfoRec) == 8);
static_assert(offsetof(THeaderInfoRec, is_numerical) == 0);
static_assert(offsetof(THeaderInfoRec, original_Col_num) == 4);

// Holds one heading information record.
class THeaderInfoHolder {
 public:
  explicit THeaderInfoHolder(const THeaderInfoRec& rec) : data(rec) {}
  static std::unique_ptr<THeaderInfoHolder> Create(const THeaderInfoRec& rec) {
    return std::make_unique<THeaderInfoHolder>(rec);
  }
  THeaderInfoRec data;
};

// A list of heading names, each with the information record of its heading.
// The list owns its holders.
class THeaderInfoList {
 public:
  // Adds name with a holder holding a copy of rec; answers the new index.
  int AddOne(const WideString& name, const THeaderInfoRec& rec);
  // The record of entry i; an all-zero record when i is outside the list.
  THeaderInfoRec GetAHeaderInfo(int i) const;
  // Frees every holder, then removes every name.
  void Clear();

  int Count() const { return static_cast<int>(items_.size()); }
  // The name of entry i; empty outside the list.
  WideString Strings(int i) const;
  // The holder of entry i; null outside the list.
  const THeaderInfoHolder* Objects(int i) const;

 private:
  struct Item {
    WideString name;
    std::unique_ptr<THeaderInfoHolder> holder;
  };
  std::vector<Item> items_;
};

}  // namespace cv7
