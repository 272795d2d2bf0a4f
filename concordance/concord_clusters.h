// The clusters of a concordance: the recurring word sequences of its lines,
// one TConcordanceClusterEntry per cluster in a TConcordanceClusterList
// (list type 13; columns N, Cluster, Freq., Set, Length, Related; the set
// column is 3).
//
// Entry stream (inside the list stream), list version v:
//   int32 frequency
//   the cluster text as an unknown-length word in the list's text mode
//   v >= 11: int32 cluster_length, then related_line as an AString
// The list writes version 11 at least.
//
// Sort kinds of Set1Sort: 0 cluster text (the list's word order), 1 word
// length (base), 2 frequency, 3 cluster length, 4 related clusters (base
// string comparison), 5 the custom sort order.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "list_foundation/owning_list.h"
#include "list_foundation/work_base.h"

namespace cv7 {

struct TClusterEntryRec {
  std::int32_t frequency = 0;
  std::int32_t cluster_length = 0;  // words
  WideString line;                   // the cluster text (stored in the list's mode by the entry)
  WideString related_line;
  friend bool operator==(const TClusterEntryRec&, const TClusterEntryRec&) = default;
};

class TConcordanceClusterEntry : public TCVBaseListObject {
 public:
  TConcordanceClusterEntry(TCVBaseDataClass* list, bool use_Unicode);
  // The text of rec.line is stored in the list's mode.
  TConcordanceClusterEntry(TCVBaseDataClass* list, bool use_Unicode, const TClusterEntryRec& rec);
  TConcordanceClusterEntry(TCVBaseDataClass* list, bool use_Unicode, std::int32_t frequency,
                           std::int32_t cluster_length, WideView text, WideView related_line);
  ~TConcordanceClusterEntry() override;

  TCVBaseListObject* ResetData() override;
  Single GetAValueAsSingle(std::int32_t RowNum, std::int32_t TrueCol) override;
  // Column 1 the cluster text; other columns the base entry's.
  WideString GetAWordAsString(std::int32_t RowNum, std::int32_t TrueCol, bool use_Unicode) override;
  // Column 1 replaces the cluster text; other columns are ignored.
  void SetAWordAsString(std::int32_t RowNum, std::int32_t TrueCol, WideView Value, bool use_Unicode) override;
  bool ReadFromStream(TStream& Stream, bool use_Unicode) override;
  bool SaveToStream(TStream& Stream, bool use_Unicode) override;
  std::int32_t WordFrequency() override { return frequency; }

  // The cluster text as a string, and as stored (zero-terminated, list mode).
  WideString Text() const;
  const void* StoredText() const { return stored_; }
  // A copy of the record with its text.
  TClusterEntryRec Data() const;
  // The related clusters' text (a copy), or into text, whose room is used
  // again.
  WideString RelatedLine() const;
  void RelatedLineInto(WideString& text) const;
  void SetRelatedLine(WideView text);

  std::int32_t frequency = 0;
  std::int32_t cluster_length = 0;

 private:
  void ReplaceText(WideView text);
  // The related clusters' text, one byte a unit when every unit is below
  // 256, else the UTF-16 units' bytes: the texts of a large concordance's
  // clusters run to a hundred megabytes as UTF-16, nearly all of it words
  // of one byte a character.
  std::string related_units_;
  bool related_wide_ = false;
  bool unicode_ = true;
  void* stored_ = nullptr;
};

class TConcordanceClusterList : public TOwningList<> {
 public:
  static constexpr Byte kListType = 13;
  static constexpr std::int32_t kSetColumn = 3;
  static constexpr std::int32_t kStandardColumns = 6;
  static constexpr std::int32_t kLowestVersionWritten = 11;

  TConcordanceClusterList(TCVBaseHolder* holder, Byte grid_kind, Byte list_type, LCID lcid, std::uint16_t code_page,
                          bool in_unicode, std::int32_t signature, TCVBaseListObjectClass entries_class = nullptr);
  ~TConcordanceClusterList() override;
  static std::unique_ptr<TConcordanceClusterList> Make(TCVBaseHolder* holder, LCID lcid, std::uint16_t code_page,
                                                       bool in_unicode, std::int32_t signature);

  void AfterConstruction() override;
  std::int32_t AddCluster(const TClusterEntryRec& rec);
  std::int32_t AddCluster(std::int32_t frequency, std::int32_t cluster_length, WideView text, WideView related_line);
  TConcordanceClusterEntry* Entry(std::int32_t i) const { return static_cast<TConcordanceClusterEntry*>(GetEntry(i)); }
  // A copy of the row's record.
  TClusterEntryRec ClusterData(std::int32_t row) const;
  // Every row's cluster_length := 1 + the blanks of its trimmed text.
  void SetClusterLengths();

  Extended NumericalData(int ACol, int aRow) override;
  std::int32_t PredefinedSetColumnNumber() override { return kSetColumn; }
  void DrawgridDataRec(std::int32_t ACurrentCol, std::int32_t& aRow, Byte aGridKind, drawgrid_data_rec& d) override;
  void Set1Sort(Byte index, std::int16_t Value) override;
  void SetSortSettingsToDefault(bool clearing) override;
  void SetBase(TCVBaseListObject* entry, Byte SortStage) override;
  void BeforeSorting() override;
  using TCVBaseDataClass::Find_Word;
  std::int32_t Find_Word(const void* w) override;
  std::int32_t Find_PosWord(const void* w, bool case_sensitive, bool at_start, bool at_end, bool is_number,
                            std::int32_t from_row) override;
  TWordFreqAndSourceNum GetNextCloudDatum() override;
  bool ReadFromStream(TStream& Stream) override;
  bool SaveToStream(TStream& Stream) override;

 private:
  std::int32_t CompareClusterText(TCVBaseListObject* entry);
  std::int32_t CompareCustomSorted(TCVBaseListObject* entry);
  std::int32_t CompareFrequency(TCVBaseListObject* entry);
  std::int32_t CompareClusterLength(TCVBaseListObject* entry);
  std::int32_t CompareRelated(TCVBaseListObject* entry);
  std::int32_t PositionTest(TCVBaseListObject* entry, bool at_start, bool at_end, bool is_number);
  std::vector<std::int16_t> level_kinds_ = std::vector<std::int16_t>(kSortLevels, 0);
  // A row's related clusters while sorting by them.
  WideString related_compared_;
};

}  // namespace cv7
