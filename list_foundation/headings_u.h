// Column headings of a result list.
//
// Every result list carries one TGridHeaderList: the ordered headings of its
// grid columns with, per column, the caption, hint, visibility, numeric and
// percentage flags, width, decimal places, alignment, original column number,
// sort mark, date basis, collocate position and the 17 column statistics (see
// grid_head_type32). A list starts from the standard set of its list type,
// or from the customised set the user saved for that type, and the headings
// travel inside every list stream.
//
// Heading-list stream (little-endian):
//   int32  count
//   byte   list type (0..42; anything else refuses the stream)
//   int32  -version (version >= 6 when written; a non-negative value here is
//          the count of a version-0 stream)
//   int32  count again (only when the previous field was negative)
//   per heading: 196 raw record bytes (the version byte at offset 35 set to
//          the list's version), then the hint and the caption, each as an
//          AString (int32 length, UTF-16 units)
//
// Index errors never raise here: reads outside the list give empty or zero
// values and writes outside it are ignored.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "platform/base_types.h"
#include "platform/stream.h"
#include "stats_headings_dialogs/standard_headings.h"

namespace cv7 {

// The 17 column statistics of a heading: 0 total, 1 maximum, 2 minimum,
// 3 mean, 4 sample standard deviation, 5..16 the per-cent share of each of up
// to 12 equal blocks of rows.
using TColumnTotals = std::array<Single, grid_head_type32::kColumnStatsCount>;

// A heading array: copies of every heading of a list.
using TGrid_header_array = std::vector<grid_head_type32>;

// Names of the 17 column statistics, in statistic order. The block entries
// (5..16) all carry the "segment N" text, which the grid expands.
extern const std::array<WideView, grid_head_type32::kColumnStatsCount> TBaseDescriptivesStrings;

// Number of texts of the current detailed-consistency run: the detailed
// consistency list sets it; NewStandardHeaderList(4, ...) makes one column
// per text.
extern int global_DetailedConsistency_files;

// Collocate position of the centre column; help contexts of the per-text
// columns (detailed consistency) and the per-position columns (collocates);
// the lowest version written; the "no colour" background value.
inline constexpr std::uint8_t kCollocateCentrePosition = 50;
inline constexpr std::int32_t kConsistencyTextColumnHelp = 2760;
inline constexpr std::int32_t kCollocatePositionColumnHelp = 2150;
inline constexpr std::uint8_t kStreamHeadingVersion = 6;  // lowest version written
inline constexpr std::int32_t kNoBackgroundColour = 536870911;

// One heading held by the list.
class TGridHeaderHolder {
 public:
  TGridHeaderHolder() = default;
  explicit TGridHeaderHolder(const grid_head_type32& heading) : data(heading) {}
  explicit TGridHeaderHolder(grid_head_type32&& heading) : data(std::move(heading)) {}
  grid_head_type32 data;
};

class TGridHeaderList {
 public:
  explicit TGridHeaderList(Byte list_type = 0);

  // --- the list of headings ---------------------------------------------
  int Count() const { return static_cast<int>(items_.size()); }
  // Frees every heading (version, list type and customised flag stay).
  void Clear();
  // Appends a copy; answers its index.
  int AddOne(const grid_head_type32& heading);
  // Inserts a copy at index (clamped to 0..Count).
  void Insert(int index, const grid_head_type32& heading);
  // Removes the heading at index; ignored outside the list.
  void Delete(int index);
  // Swaps two headings; ignored unless both are inside the list.
  void Exchange(int a, int b);
  // Nothing when another is this list; otherwise a copy of every heading, of
  // another's list type and of whether its headings came from a customised
  // file.
  void CopyFrom(const TGridHeaderList& another);

  // The heading at index, or null outside the list (no copy).
  const grid_head_type32* HeadingAt(int index) const;
  grid_head_type32* HeadingAt(int index);

  // --- single headings -----------------------------------------------------
  // A copy; an all-zero record outside the list.
  grid_head_type32 GetHeading(int index) const;
  void SetHeading(int index, const grid_head_type32& heading);
  WideString GetCaption(int index) const;
  void SetCaption(int index, WideView caption);
  // The same as GetCaption / SetCaption (both bounds are tested).
  WideString GetHeadingCaption(int index) const;
  void SetHeadingCaption(int index, WideView caption);
  WideString GetHint(int index) const;
  // The alignment byte; 2 (right) outside the list.
  Byte GetAlignment(int index) const;
  void SetColumnWidth(int index, std::int16_t width);
  void SetHeadingVisible(int index, bool visible);
  void SetDecimalPlaces(int index, std::int32_t places);
  // The 17 statistics; all zero / ignored outside the list.
  TColumnTotals GetColumnTotals(int index) const;
  void SetColumnTotals(int index, const TColumnTotals& totals);

  // --- columns -----------------------------------------------------------
  // Index of the heading with that original column number; -1 when none.
  std::int32_t CurrentColumnNumber(int original) const;
  // Original column number of the heading at index; -1 outside the list.
  std::int32_t OriginalColumnNumber(int current) const;
  // Original column number of every heading := its index.
  void ForceSequentialOriginalColumns();
  // Highest index whose heading is visible; 0 when none is.
  std::int32_t LastVisibleColumn() const;
  std::int32_t VisibleColumnCount() const;
  // Sort mark of column colnumber := 2 ascending / 1 descending; every other
  // heading's mark := 0.
  void SetMainSortColumn(int colnumber, bool ascending);
  void SetDateHeadingsBasis(Byte basis, bool rounded);

  // --- standard and customised sets --------------------------------------
  // Clears; the customised set of the list type when its file exists and
  // reads, else the standard set. True unless the list type is outside 0..42.
  bool LoadStandardSet(int list_type);
  // Reads the customised file of the list type. A damaged file shows a
  // warning and clears the headings; answers false then.
  bool ReadCustomised(int list_type);
  // Writes the list to the customised file of the list type (safe
  // replacement); false, with a warning, when writing fails.
  bool SaveAsCustomised(int list_type);
  // The customised file of a list type: the user read/write folder, the
  // list type's name and " customised.dat".
  static std::filesystem::path CustomisedFileName(int list_type);

  // --- streams -------------------------------------------------------------
  // Reads the heading-list stream. Raises EReadError on a short stream, a
  // negative or oversized count, or a list type outside the tables. Loads the
  // standard set when fewer headings than the type's standard count were read
  // and the type has headings of its own; for a type without them (such as
  // the blank type 25 of a list whose owner gave it no headings) the headings
  // stay as read, so reading and saving again gives the same bytes.
  bool ReadFromStream(TStream& stream);
  // Writes the heading-list stream (version raised to at least 6 first).
  // Write errors raise.
  bool SaveToStream(TStream& stream);

  // --- lists with association statistics -------------------------------------
  void EnsureMIHeadingsIncludeAllStats();
  void EnsureMIHeadingsIncludeWith();

  // --- helpers for the grid ------------------------------------------------
  // Copies of every heading; the heading of original column 1 gets at least
  // min_width pixels when min_width > 0.
  void GetHeaderArray(TGrid_header_array& out, int min_width) const;
  // The statistics of a numeric column as one line ("name = value; ..."),
  // the non-numerical text for other columns, empty outside the list.
  WideString ColumnTotalData(int col) const;
  // The visible headings from index 1 on: caption, numeric flag and original
  // column number. The caller owns the list.
  std::unique_ptr<THeaderInfoList> ComputedHeadersList() const;

  // --- properties ----------------------------------------------------------
  Byte ListType() const { return flist_type_; }
  // Clears the headings when the type changes.
  void SetListType(Byte list_type);
  std::int32_t CVVersion() const { return fCVVersion_; }
  // The headings came from a customised file.
  bool custom_list_read = false;

 private:
  grid_head_type32 ReadOneHeading(TStream& stream, std::int32_t version);
  void LoadStandardArray(int list_type);

  std::vector<TGridHeaderHolder> items_;
  std::int32_t fCVVersion_ = 1;
  Byte flist_type_ = 0;
  bool reading_customised_ = false;
};

// The standard headings of a list type with their captions and hints; the
// word-list views and the word-list index take the word-list headings. A
// list type without a table gives its count of zeroed records.
TGrid_header_array GetStandardHeaderArray(int list_type);

// A new heading list with the standard set of the list type (the customised
// one when saved), made per text for the detailed consistency list (4) and
// per position for the collocate list (5); every heading gets the date basis
// and rounding.
std::unique_ptr<TGridHeaderList> NewStandardHeaderList(int list_type, Byte basis, bool rounded);
std::unique_ptr<TGridHeaderList> NewDefaultHeaderList(int list_type);

// The leftmost and rightmost collocate positions around the centre (50) used
// for collocate headings. 45 and 55 until set.
void SetCollocateHeadingsSpan(Byte leftmost, Byte rightmost);
Byte CollocateHeadingsLeftmost();
Byte CollocateHeadingsRightmost();

// The layout of headings streamed before version 4, converted to a record.
// The old record kept the same 196 raw bytes.
grid_head_type32 ReadOldGridHeadings(TStream& stream, std::int32_t version);

}  // namespace cv7
