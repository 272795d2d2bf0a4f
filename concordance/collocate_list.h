// The collocates of a concordance: the words standing near the node in its
// lines, counted at every position between the collocate horizons, with
// their left, right and overall totals, the texts they occur in and seven
// association values. TCollocateList (list type 5) holds them, one
// TCollocateEntry per row; collocate_counting.h fills it.
//
// Positions: 50 is the node, 49, 48 ... L1, L2 ..., 51, 52 ... R1, R2 ...;
// freqs element 0 is the left horizon's position.
//
// Columns: 0 N; 1 collocate; 2 search word; 3..9 Dice, MI, MI3, Z,
// log-likelihood, T, log ratio; 10 set; 11 texts; 12 total; 13 total left;
// 14 total right; 15 onwards one per position, left horizon first; then the
// computed columns (the first computed column is formula 0).
//
// Entry stream (list version v; the writer always writes the newest form):
//   v >= 11: record bytes 0..27 (relation, most_frequent, total, total_left,
//            total_right, n_texts, sw_number); v >= 13: bytes 48..67 (the
//            five lemma figures) and 72..271 (lemmatised, 7 spare bytes, the
//            seven association values as floats, 164 spare bytes); word,
//            prefix and suffix as unknown-length words of the list's mode;
//            v >= 12: sw_string as an AString (older: from the owner's
//            search words by sw_number); int32 n and n int32 freqs; v >= 13:
//            int32 n and n int32 lemma_freqs.
//   v <= 10: bytes 0..19, the word, int32 n and n int32 freqs (lemma_freqs a
//            copy), int32 sw_number when the settings' collocate-record
//            variant (1763) is above 0, int32 n_texts when it is above 1.
// List stream: the lemma-capable list, version 22 at least.
//
// Percentages: a value shown as a percentage of b is value x 100 / b, the
// product in 64 bits.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "list_foundation/owning_list.h"
#include "list_foundation/work_base.h"
#include "suite/general/wdef.h"
#include "suite/settings/settings_records.h"

namespace cv7 {

inline constexpr std::int32_t kCollocateSwMerged = -2;
inline constexpr std::int32_t kCollocateSwLemmaNode = -99;
inline constexpr std::int32_t kCollocateSwSeed = -1;

struct TCollocateEntryRec32 {
  static constexpr std::size_t kByteSize = 272;
  static constexpr std::size_t kAssociationValues = 7;

  Single relation = 0;
  std::int32_t most_frequent = 0;
  std::int32_t total = 0;
  std::int32_t total_left = 0;
  std::int32_t total_right = 0;
  std::int32_t n_texts = 0;
  std::int32_t sw_number = 0;
  std::vector<std::int32_t> freqs;
  WideString word;
  WideString prefix;
  WideString suffix;
  WideString sw_string;
  std::int32_t lemma_total = 0;
  std::int32_t lemma_total_left = 0;
  std::int32_t lemma_total_right = 0;
  std::int32_t lemma_n_texts = 0;
  std::int32_t lemma_most_frequent = 0;
  std::vector<std::int32_t> lemma_freqs;
  bool lemmatised = false;
  std::array<std::uint8_t, 7> spare73{};
  std::array<Single, kAssociationValues> association_values{};
  std::array<std::uint8_t, 164> spare108{};

  void ClearLemmaData();
  friend bool operator==(const TCollocateEntryRec32&, const TCollocateEntryRec32&) = default;
};

struct TCollocateSettings {
  std::array<Byte, 2> setting_of_spans{kNodePosition, kNodePosition};
  std::int32_t Current_CollocFreqnum = -1;
  bool current_has_set_column = false;
  bool current_most_frequent = false;
  bool saved_relationships_computed = false;
  bool saved_relations_computed_before21_04_16 = false;
  bool setting_of_showing_percentage = false;
};

// What the list needs of the concordance it belongs to.
class ICollocateListOwner {
 public:
  virtual ~ICollocateListOwner() = default;
  virtual const TConcSettingsRec32& ConcSettings() const = 0;
  virtual std::int32_t ConcordanceLineCount() const = 0;
  // Texts that contain a search word.
  virtual std::int32_t TextsWithSearchWord() const = 0;
  // The text of a search word by number (older files keep only the number);
  // empty outside the set.
  virtual WideString SearchWordText(std::int32_t sw_number) const {
    (void)sw_number;
    return {};
  }
  virtual std::int32_t SearchWordCount() const { return 0; }
  // The settings' flag that lemma figures are in force (byte 1777); an
  // owner without settings of its own ignores it.
  virtual void SetLemmaFiguresInForce(bool on) { (void)on; }
};

class TCollocateEntry : public TCVBaseListObject {
 public:
  TCollocateEntry(TCVBaseDataClass* list, bool use_Unicode);
  TCollocateEntry(TCVBaseDataClass* list, bool use_Unicode, TCollocateEntryRec32 rec);
  ~TCollocateEntry() override;

  TCVBaseListObject* ResetData() override;
  Single GetAValueAsSingle(std::int32_t RowNum, std::int32_t TrueCol) override;
  std::int32_t GetFreq() override { return rec_.total; }
  std::int32_t GetNTexts() override { return rec_.n_texts; }
  std::int32_t WordFrequency() override { return rec_.total; }
  std::int32_t WordLength(bool use_Unicode) override;
  WideString MainWordOnly(bool) override { return rec_.word; }
  WideString GetAWordAsString(std::int32_t RowNum, std::int32_t TrueCol, bool use_Unicode) override;
  void SetAWordAsString(std::int32_t RowNum, std::int32_t TrueCol, WideView Value, bool use_Unicode) override;
  WideString GetAPrefixAsString(std::int32_t TrueCol) override;
  WideString GetASuffixAsString(std::int32_t TrueCol) override;
  void SetAPrefixAsString(std::int32_t RowNum, std::int32_t TrueCol, WideView Value, bool use_Unicode) override;
  void SetASuffixAsString(std::int32_t RowNum, std::int32_t TrueCol, WideView Value, bool use_Unicode) override;
  bool ReadFromStream(TStream& Stream, bool use_Unicode) override;
  bool SaveToStream(TStream& Stream, bool use_Unicode) override;

  // Empties lemma_freqs and zeroes the other lemma figures.
  void ClearLemmaData();
  const TCollocateEntryRec32& Data() const { return rec_; }
  TCollocateEntryRec32& Data() { return rec_; }
  // The word as stored (zero-terminated, list mode), for the list's comparer.
  const void* StoredWord() const { return stored_; }
  void SetWord(WideView word);

 private:
  std::uint16_t CodePage() const { return Parent ? Parent->Codepage : 0; }
  bool ReadCurrent(TStream& Stream, std::int32_t version);
  bool ReadOld(TStream& Stream);
  TCollocateEntryRec32 rec_;
  bool unicode_ = true;
  void* stored_ = nullptr;
};

class TCollocateList : public TOwningList<> {
 public:
  static constexpr Byte kListType = 5;
  static constexpr Byte kGridKind = 4;
  static constexpr std::int32_t kStandardColumns = 15;
  static constexpr std::int32_t kSetColumn = 10;
  static constexpr std::int32_t kLowestVersionWritten = 22;
  static constexpr std::int32_t kNoPosition = 102;

  TCollocateList(ICollocateListOwner* owner, TCVBaseHolder* holder, Byte grid_kind, Byte list_type, LCID lcid,
                 std::uint16_t code_page, bool in_unicode, std::int32_t signature,
                 TCVBaseListObjectClass entries_class = nullptr);
  ~TCollocateList() override;
  static std::unique_ptr<TCollocateList> Make(ICollocateListOwner* owner, LCID lcid, std::uint16_t code_page,
                                              bool in_unicode, std::int32_t signature);
  void AfterConstruction() override;

  std::int32_t AddCollocate(TCollocateEntryRec32 rec);
  TCollocateEntry* Entry(std::int32_t i) const { return static_cast<TCollocateEntry*>(GetEntry(i)); }
  // A copy of the row's record.
  TCollocateEntryRec32 CollocateData(std::int32_t row) const;

  // A column's value for a record (plain or lemma figures); sets
  // setting_of_showing_percentage and current_most_frequent.
  Extended ColumnValue(std::int32_t column, std::int32_t row, bool lemma_figures, const TCollocateEntryRec32& d);
  Extended NumericalData(int ACol, int aRow) override;
  // A column's plain value as a raw count, whatever the list shows.
  Extended RawColumnValue(std::int32_t column, std::int32_t row);
  Extended LemmaFrequencies(std::int32_t column, std::int32_t row);
  // The horizon position of a position column of the row; 102 otherwise.
  std::int32_t ColToSpan(std::int32_t column, std::int32_t row, bool use_main) const;
  // The search-word cell of a row: its search word lower-cased, empty for
  // the lemmatised node, and for merged rows "(" all search words
  // lower-cased and joined by "/" ")".
  WideString SearchWordCell(std::int32_t row) const;
  // setting_of_spans from the settings' collocate horizons.
  bool ComputeLeftAndRightSpan();
  void CompleteResort(LCID lcid, std::int32_t column, std::int32_t from, std::int32_t to, bool with_undo);

  std::int32_t PredefinedSetColumnNumber() override { return kSetColumn; }
  std::int32_t Cumulative_distinguisher() override { return -1; }
  void Set1Sort(Byte index, std::int16_t Value) override;
  void SetBase(TCVBaseListObject* entry, Byte SortStage) override;
  void SetSortSettingsToDefault(bool clearing) override;
  void EnsureAlphabeticalAscendingSort() override;
  void BeforeSorting() override;
  // Rows by their category in the set column (level 0; the category
  // comparison runs reversed, as the base list's does, so its flag is the
  // opposite of ascending), then alphabetically.
  void SortOnCategory(bool ascending) override;
  // The reversed text compared with the reversed base word (key 17); 0
  // while no base word is set.
  std::int32_t CompareReverseWord(const void* text) override;
  // The first row from from_row on whose word matches the pattern.
  std::int32_t Find_PosWord(const void* w, bool case_sensitive, bool at_start, bool at_end, bool is_number,
                            std::int32_t from_row) override;
  // current_has_set_column := some heading is a set column's (help
  // context 1950).
  void CheckSetColumnHeading();
  using TCVBaseDataClass::Find_Word;
  std::int32_t Find_Word(const void* w) override;
  bool ReadFromStream(TStream& Stream) override;
  bool SaveToStream(TStream& Stream) override;

  // --- lemmas, word clouds and grid cells (collocate_list_grid.cpp) ---
  // Joins the forms of each lemma of the current tool's lemma list into the
  // entries of its head word (both compared ignoring case), then the lemma
  // figures are recomputed.
  void CheckLemmas(bool adjusting_frequencies_and_zapping) override;
  // Every entry's lemma figures cleared; an entry with joined entries takes
  // its own figures plus theirs (position counts summed, the most texts of
  // any), and the owner's lemma-figures flag is set.
  void DoPostJoinOrUnjoiningOperation() override;
  // The base lines, then "word -> joined,joined" per entry with joins.
  std::unique_ptr<TMyStreamableStringlist> LemmaListFromThisList() override;
  bool CloudDataNeedsSorting() override;
  // The next row's word (its row), source number and a frequency by the
  // cloud's frequency column: Dice x 100, the other association values x 40,
  // the three totals as counted, any other column its plain value, rounded;
  // past the last row a zeroed datum.
  TWordFreqAndSourceNum GetNextCloudDatum() override;
  void DrawgridDataRec(std::int32_t ACurrentCol, std::int32_t& aRow, Byte aGridKind, drawgrid_data_rec& d) override;

  ICollocateListOwner* Owner() const { return owner_; }
  // The owner's settings, or the defaults without an owner.
  const TConcSettingsRec32& Settings() const;

  TCollocateSettings CollocateSettings;

 private:
  std::int32_t CompareWord(TCVBaseListObject* entry);
  std::int32_t CompareCapital(TCVBaseListObject* entry);
  std::int32_t CompareSearchWord(TCVBaseListObject* entry);
  std::int32_t CompareFloat(TCVBaseListObject* entry);
  std::int32_t CompareInt(TCVBaseListObject* entry);
  std::int32_t CompareCustom(TCVBaseListObject* entry);
  std::int32_t CompareCategoryText(TCVBaseListObject* entry);
  std::int32_t CompareReversed(TCVBaseListObject* entry);
  std::int32_t PositionTest(TCVBaseListObject* entry, bool at_start, bool at_end, bool is_number);
  // The set column a category sort reads: the column sorted on when it is
  // a set column, else the predefined one.
  std::int32_t CategorySortColumn() const;
  // The value a key compares for an entry (keys 3..9, 11..15).
  Single FloatKey(const TCollocateEntryRec32& d, std::int16_t key) const;
  std::int32_t IntKey(const TCollocateEntryRec32& d, std::int16_t key) const;
  bool LemmaFiguresOf(const TCollocateEntryRec32& d) const;
  void AfterRead();

  ICollocateListOwner* owner_ = nullptr;
  bool raw_figures_ = false;
  std::vector<std::int16_t> level_keys_ = std::vector<std::int16_t>(kSortLevels, 0);
  std::int16_t base_key_ = 0;
};

}  // namespace cv7
