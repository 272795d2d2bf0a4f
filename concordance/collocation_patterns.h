// Collocation patterns: for each of the eleven positions L5 .. R5 around the
// node, the words found there in order of frequency. Row 1 holds the most
// frequent word of every position, row 2 the second, and so on; a position
// with fewer words leaves its later rows empty (count 0, no word).
//
// TPatternsList is list type 14. Columns: 0 N; 1 .. 11 the positions L5 ..
// R5 (column c is position 44 + c; under a right-to-left locale the words
// run the other way, the values never do); 12 onwards the computed columns
// (column 12 is formula 0). Column 11's value is position 55's count.
//
// Entry stream (list version v): 11 int32 counts (positions 45..55), the 11
// words as unknown-length words of the list's mode, v >= 11: int32
// sw_number. The writer always writes all three.
//
// ComputePatterns counts each position's words (capitalised unless case is
// kept; lemma forms become head words except at the node); a word is kept
// when its count is at least the minimum collocate frequency (at least 1),
// it is longer than the minimum collocate length, and, when the stop list
// is wanted, it is not in it. Equal counts come in word order. Neither the
// horizons, nor the stop level, nor the "#" rule for digits apply.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "concordance/analysis_context.h"
#include "list_foundation/drawgrid_data.h"
#include "list_foundation/owning_list.h"
#include "list_foundation/work_base.h"

namespace cv7 {

inline constexpr std::int32_t kPatternPositions = 11;

struct TPatternEntryRec {
  std::array<std::int32_t, kPatternPositions> freqs{};
  std::array<WideString, kPatternPositions> ws;
  std::int32_t sw_number = 0;
  friend bool operator==(const TPatternEntryRec&, const TPatternEntryRec&) = default;
};

class TPatternEntry : public TCVBaseListObject {
 public:
  TPatternEntry(TCVBaseDataClass* list, bool use_Unicode);
  TPatternEntry(TCVBaseDataClass* list, bool use_Unicode, TPatternEntryRec rec);

  TCVBaseListObject* ResetData() override;
  // The word of the column's position (44 + column, or 56 - column under a
  // right-to-left locale, as the list's columns); empty outside 1..11.
  WideString GetAWordAsString(std::int32_t RowNum, std::int32_t TrueCol, bool use_Unicode) override;
  void SetAWordAsString(std::int32_t RowNum, std::int32_t TrueCol, WideView Value, bool use_Unicode) override;
  Single GetAValueAsSingle(std::int32_t RowNum, std::int32_t TrueCol) override;
  bool ReadFromStream(TStream& Stream, bool use_Unicode) override;
  bool SaveToStream(TStream& Stream, bool use_Unicode) override;

  const TPatternEntryRec& Data() const { return data_; }

 private:
  std::uint16_t CodePage() const { return Parent ? Parent->Codepage : 0; }
  bool RightToLeft() const;
  TPatternEntryRec data_;
  bool unicode_ = true;
};

class TPatternsList : public TOwningList<> {
 public:
  static constexpr Byte kListType = 14;
  static constexpr Byte kGridKind = 3;
  static constexpr std::int32_t kStandardColumns = 12;
  static constexpr std::int32_t kLowestVersionWritten = 11;

  TPatternsList(TCVBaseHolder* holder, Byte grid_kind, Byte list_type, LCID lcid, std::uint16_t code_page,
                bool in_unicode, std::int32_t signature, TCVBaseListObjectClass entries_class = nullptr);
  ~TPatternsList() override;
  static std::unique_ptr<TPatternsList> Make(LCID lcid, std::uint16_t code_page, bool in_unicode,
                                             std::int32_t signature);

  std::int32_t AddPattern(TPatternEntryRec rec);
  TPatternEntry* Entry(std::int32_t i) const { return static_cast<TPatternEntry*>(GetEntry(i)); }
  TPatternEntryRec PatternData(std::int32_t row) const;
  bool RightToLeft() const;

  Extended NumericalData(int ACol, int aRow) override;
  // Word cells show the column's word; with GetDataForStatusbar followed by
  // its count, " (n)", or, for a position that has no word in the row, the
  // caption of a count below the minimum frequency instead.
  void DrawgridDataRec(std::int32_t ACurrentCol, std::int32_t& aRow, Byte aGridKind, drawgrid_data_rec& d) override;
  // Word clouds: the cloud's word column names the position; a datum is the
  // row (its word is the row's word in that column) and the word's count
  // there. Past the last row a zeroed datum.
  bool CloudDataNeedsSorting() override { return true; }
  TWordFreqAndSourceNum GetOneCloudDatum(std::int32_t index) override;
  TWordFreqAndSourceNum GetNextCloudDatum() override;
  bool ReadFromStream(TStream& Stream) override;
  bool SaveToStream(TStream& Stream) override;

  // Text cells show the count too: "word (n)".
  bool GetDataForStatusbar = false;
};

// Clears the list's rows and fills them; true when it has rows. Without
// concordance lines: false, list empty.
bool ComputePatterns(const TAnalysisContext& context, TPatternsList& list);

}  // namespace cv7
