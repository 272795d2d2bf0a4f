// Associates of a key-words database: two database words are associates
// when they were key in some of the same texts. This unit holds the
// associate record, its list (one per database row, and one more for
// display), the clumps list (kept empty) and the association strength of a
// pair. The database itself and the analyses that fill these lists are in
// keywords/kwdb_list.h.
//
// Associate entry stream (inside the database stream), little-endian:
//   int32 parent_base_word_entry_number, int32 n_text_files,
//   float association_strength, int32 n, n x int32 shared text numbers.
// The list uses the lemma-capable list stream with these entries.
//
// Columns of an associate list: 0 N, 1 word (the associated word in upper
// case), 2 strength, 3 shared texts, 4 shared texts x 100 / the shown row's
// texts (integer; 0 when no row is shown), 5 set (category); 6 and up are
// computed columns.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "list_foundation/owning_list.h"
#include "list_foundation/work_base.h"
#include "suite/settings/settings_records.h"

namespace cv7 {

class TKWDBList;

struct TKWDBAssociate_rec {
  std::int32_t parent_base_word_entry_number = 0;  // word number of the associated word
  std::int32_t n_text_files = 0;                   // texts the two words share
  float association_strength = 0;
  std::vector<std::int32_t> linked_file_numbers;  // 1-based, ascending
  friend bool operator==(const TKWDBAssociate_rec&, const TKWDBAssociate_rec&) = default;
};

// The strength of two database words by the association statistic of the
// database settings (0 and 3 none, 1 specific mutual information, 2 MI3, 4
// log-likelihood from entropies, 5 t-score; any other value 0).
float KWDBAssociationStrength(std::uint8_t statistic, std::int32_t texts_a, std::int32_t texts_b, std::int32_t shared,
                              std::int32_t total_texts);

// Worth showing under the settings: enough shared texts (minimum associate
// texts) and a strength above the minimum associate strength.
bool KWDBAssociateWorthyOfDisplay(const TKWDBAssociate_rec& rec, const TKWDBSettingsRec& settings);

class TKWDBAssociateEntry : public TCVBaseListObject {
 public:
  TKWDBAssociateEntry(TCVBaseDataClass* parent, bool use_Unicode);
  TCVBaseListObject* ResetData() override;
  Single GetAValueAsSingle(std::int32_t RowNum, std::int32_t TrueCol) override;
  WideString GetAWordAsString(std::int32_t RowNum, std::int32_t TrueCol, bool use_Unicode) override;
  void SetAWordAsString(std::int32_t RowNum, std::int32_t TrueCol, WideView Value, bool use_Unicode) override;
  std::int32_t WordLength(bool use_Unicode) override;
  // Entry stream (file comment). Never raise: any failure answers false.
  bool ReadFromStream(TStream& Stream, bool use_Unicode) override;
  bool SaveToStream(TStream& Stream, bool use_Unicode) override;

  TKWDBAssociate_rec data;

 private:
  TKWDBList* Database() const;
};

// Sort keys of an associate list.
enum TKWDBAssociateSortKey : std::int16_t {
  kwas_word = 0,
  kwas_strength = 1,
  kwas_texts = 2,
  kwas_texts_too = 3,
  kwas_category = 4,
  kwas_reverse_word = 5,
};

class TKWDBAssociateList : public TOwningList<> {
 public:
  static constexpr Byte kListType = 15;
  static constexpr Byte kGridKind = 13;

  // In single-byte mode with the holder's locale and code page.
  TKWDBAssociateList(TCVBaseHolder* holder, TKWDBList* database);
  ~TKWDBAssociateList() override;
  static std::unique_ptr<TKWDBAssociateList> Make(TCVBaseHolder* holder, TKWDBList* database);

  // The base cell, then the row's data: the associated word as stored in
  // column 1, the category text in column 5 and the set columns, numbers
  // (coloured as percentages where the settings ask).
  void DrawgridDataRec(std::int32_t ACurrentCol, std::int32_t& aRow, Byte aGridKind, drawgrid_data_rec& d) override;
  Extended NumericalData(int ACol, int ARow) override;
  std::int32_t PredefinedSetColumnNumber() override { return 5; }
  void Set1Sort(Byte index, std::int16_t Value) override;
  void SetBase(TCVBaseListObject* entry, Byte SortStage) override;
  // Level 0 on strength, descending.
  void SetSortSettingsToDefault(bool clearing) override;
  TWordFreqAndSourceNum GetNextCloudDatum() override;

  std::int32_t AddAssociate(TKWDBAssociate_rec rec);
  TKWDBAssociateEntry* Entry(std::int32_t i) const { return static_cast<TKWDBAssociateEntry*>(GetEntry(i)); }
  // A copy of a row's record (the row must exist).
  void AssociateData(std::int32_t row, TKWDBAssociate_rec& out) const;
  // The row's shared text numbers; empty outside the list.
  void RelevantFilenumbers(std::int32_t row, std::vector<std::int32_t>& out) const;
  // Row of the associate with that word number, -1 when none.
  std::int32_t IndexOfWord(std::int32_t word_number) const;
  // Its strength, -1.0 when none.
  Single StrengthOfWord(std::int32_t word_number) const;
  // The associated word of a row (empty without a database).
  WideString WordOf(std::int32_t row) const;

  TKWDBList* fpatraoList = nullptr;
  // The database row whose associates are shown, -1 when none; its number
  // of texts (column 4 divides by it).
  std::int32_t order_in_ParentList = -1;
  std::int32_t base_word_entry_number = -1;
  std::int32_t base_n_files = 0;

 private:
  std::int32_t CompareWord(TCVBaseListObject* item);
  std::int32_t CompareStrength(TCVBaseListObject* item);
  std::int32_t CompareTexts(TCVBaseListObject* item);
  std::int32_t CompareCategoryText(TCVBaseListObject* item);
  std::int32_t CompareReversed(TCVBaseListObject* item);
};

// Clumps of a database: made with it, filled by nothing.
class TKWDBClumpEntry : public TCVBaseListObject {
 public:
  using TCVBaseListObject::TCVBaseListObject;
};

class TKWDBClumpsList : public TCVBaseLemmaMatchCapableList {
 public:
  TKWDBClumpsList(TCVBaseHolder* holder, TKWDBList* database);
  ~TKWDBClumpsList() override;
  TKWDBList* fpatraoList = nullptr;
};

}  // namespace cv7
