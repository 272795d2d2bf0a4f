// TMutualInfoList: the relationships list (list type 28) of a word-list
// index: word pairs with their association scores. Its rows are
// TMutualInfoEntry objects, each holding one TMutual_info_recFeb2016
// (suite/general/mutual_info_rec.h) and its two words.
//
// List stream: int32 marker 0xABCDFEDC, the source index's file name
// (AString), then the lemma-capable list stream (version at least 16) in
// which each row writes the 84 stored bytes of its record, word 1 and word 2
// in the unknown-length form of the list's text mode, then the int32 type
// numbers of word 1 and word 2. Older streams are read too: one that starts
// with a short-string path (its third byte ":" or "\", its fourth "\"), or
// with an AString name (third and fourth bytes 0); their rows hold 56-byte
// (versions 4 to 15) or 28-byte (3 and below) older records, converted, and
// type numbers only from version 14 on. Any other start raises
// "MutualInfoList.readfromstream".
//
// Columns: 0 row number, 1 word 1, 2 frequency 1, 3 word 2, 4 frequency 2,
// 5 texts, 6 distance, 7 joint, 8 MI, 9 Z, 10 MI3, 11 log-likelihood, 12 T,
// 13 Dice, 14 log ratio, 15 category; computed columns from 16.
#pragma once

#include <cstdint>
#include <memory>

#include "list_foundation/drawgrid_data.h"
#include "list_foundation/owning_list.h"
#include "list_foundation/work_base.h"
#include "platform/collation.h"
#include "suite/general/mutual_info_rec.h"
#include "suite/settings/settings_records.h"

namespace cv7 {

inline constexpr std::uint32_t kMutualInfoListMarker = 0xABCDFEDC;
inline constexpr std::int32_t kMutualInfoListVersion = 16;
inline constexpr std::int32_t kMIColCategory = 15;

enum TMISort_system : std::int16_t {
  MI_by_word1 = 0,
  MI_by_freq1,
  MI_by_word2,
  MI_by_freq2,
  MI_by_n_files,
  MI_by_gap,
  MI_by_joint,
  MI_by_MI_score,
  MI_by_Z_score,
  MI_by_MI3_score,
  MI_by_LogL_score,
  MI_by_T_score,
  MI_by_Dice,
  MI_by_LogRatio,
  MI_by_category,
};

class TMutualInfoEntry : public TCVBaseListObject {
 public:
  TMutualInfoEntry(TCVBaseDataClass* AParent, bool using_Unicode);
  TCVBaseListObject* ResetData() override;
  Single GetAValueAsSingle(std::int32_t RowNum, std::int32_t ColNum) override;
  std::int32_t GetFreq() override { return data.joint; }
  std::int32_t GetNTexts() override { return data.n_texts; }
  WideString MainWordOnly(bool /*use_Unicode*/) override { return word1; }
  WideString GetAWordAsString(std::int32_t ARowNum, std::int32_t AColNum, bool use_unicode) override;
  void SetAWordAsString(std::int32_t ARowNum, std::int32_t AColNum, WideView Value, bool use_unicode) override;
  // Neither raises: any failure answers false.
  bool ReadFromStream(TStream& Stream, bool use_unicode) override;
  bool SaveToStream(TStream& Stream, bool use_unicode) override;

  TMutual_info_recFeb2016 data;
  WideString word1;
  WideString word2;
};

class TMutualInfoList : public TOwningList<> {
 public:
  // A list of grid kind 21 and list type 28 in single-byte mode with the
  // code page; make it with CreateList<TMutualInfoList>(...).
  TMutualInfoList(TCVBaseHolder* APatrao, WideView source_index_filename, const TMutual_info_settings32& settings,
                  std::uint16_t code_page, LCID lcid, std::int32_t signature, Byte list_type = 28);
  ~TMutualInfoList() override;

  void AfterConstruction() override;
  // Appends a row; answers its index.
  std::int32_t AddPair(const TMutual_info_recFeb2016& rec, WideView word1, WideView word2);
  TMutualInfoEntry* Entry(std::int32_t index) const { return static_cast<TMutualInfoEntry*>(GetEntry(index)); }
  TMutual_info_recFeb2016 MIData(std::int32_t index) const { return Entry(index)->data; }
  Extended NumericalData(int ACol, int ARow) override;
  std::int32_t PredefinedSetColumnNumber() override { return kMIColCategory; }
  // Numbers from NumericalData (coloured by value when the settings ask for
  // coloured percentages); the words of columns 1 and 3, the category text
  // of column 15 and of set columns.
  void DrawgridDataRec(std::int32_t ACurrentCol, std::int32_t& aRow, Byte aGridKind, drawgrid_data_rec& d) override;
  void Set1Sort(Byte index, std::int16_t Value) override;
  // Finding compares word 2 when aSort is MI_by_word2, else word 1.
  void SetCompareFunct(std::int16_t aSort);
  // Levels 0, 1 and 2 sort on keys main, second and third; alph_type is
  // not used by this list.
  void SetThreeSorts(Byte alph_type, std::int16_t main, std::int16_t second, std::int16_t third);
  // Sorts in the given locale, with a progress message for long lists.
  void CompleteResort(LCID newLCID, std::int32_t ATrueCol, std::int32_t start, std::int32_t finish, bool with_undo);
  void SetBase(TCVBaseListObject* entry, Byte SortStage) override;
  // Level 0 word 1 ascending, level 1 MI score, level 2 texts.
  void SetSortSettingsToDefault(bool clearing) override;
  bool ReadFromStream(TStream& Stream) override;
  bool SaveToStream(TStream& Stream) override;

  WideString fSourceIndexFilename;
  TMutual_info_settings32 fSettings;

 private:
  std::int32_t CompareWord1(TCVBaseListObject* item);
  std::int32_t CompareWord2(TCVBaseListObject* item);
  std::int32_t CompareCategory(TCVBaseListObject* item);
  std::int32_t CompareFreq1(TCVBaseListObject* item);
  std::int32_t CompareFreq2(TCVBaseListObject* item);
  std::int32_t CompareTexts(TCVBaseListObject* item);
  std::int32_t CompareGap(TCVBaseListObject* item);
  std::int32_t CompareJoint(TCVBaseListObject* item);
  std::int32_t CompareMI(TCVBaseListObject* item);
  std::int32_t CompareZ(TCVBaseListObject* item);
  std::int32_t CompareMI3(TCVBaseListObject* item);
  std::int32_t CompareLogL(TCVBaseListObject* item);
  std::int32_t CompareT(TCVBaseListObject* item);
  std::int32_t CompareDice(TCVBaseListObject* item);
  std::int32_t CompareLogRatio(TCVBaseListObject* item);
  static TCVBaseListSortCompare ComparerOfKey(std::int16_t key);
  // The collator of the list's locale, looked up once for the millions of
  // comparisons of a sort by word rather than once each.
  const LocaleCollator& Collator();

  const LocaleCollator* collator_ = nullptr;
  LCID collator_lcid_ = 0;
};

}  // namespace cv7
