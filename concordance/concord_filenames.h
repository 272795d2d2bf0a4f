// The texts a concordance searched that gave at least one hit: one
// TConcordFilenameEntry per text in a TConcordFilenamelist (list type 17,
// grid kind 9). Lines refer to their text by number; the list turns a number
// into the text's full name, size, date, hit count and on-disk status, checks
// which texts still exist, renames folders or files in bulk, and travels
// inside the concordance file.
//
// Entry stream (inside the list stream), list version v:
//   8 bytes   filestatus, 3 carried bytes, int32 words_in_source_file
//   name      v <= 10: ShortString of 8-bit characters; from 11 on the
//             AString of the name with the program folder replaced by its
//             placeholder (ConvertedAppFolderInFilename)
//   112 bytes the additional record (offsets 16..127 below), from v = 12 on
// The list writes version 22 at least.
//
// Record (128 bytes as offsets; the name is held as a string):
//   0 filestatus (0 not checked, 1 present, 2 missing)  4 words_in_source_file
//   16 version  20 spare_IsUTF16  21 StillInConcordance  22, 23 spare bytes
//   24 KindOfFile (8 bytes)  32 TextualDateAndTime (double)
//   40 hits_this_file  44 4 carried bytes  48 size_bytes (int64)
//   56 zero_based_filename_num  60..127 spare (carried)
//
// Safety: stream readers never raise and a failed entry read leaves the
// entry cleared; row accessors ignore rows outside the list.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "list_foundation/owning_list.h"
#include "list_foundation/work_base.h"
#include "platform/base_types.h"

namespace cv7 {

struct TChosenFileDetailsFullRec;

// On-disk status of a text.
using TCVFilestatus = Byte;
inline constexpr TCVFilestatus kFileNotChecked = 0;
inline constexpr TCVFilestatus kFilePresent = 1;
inline constexpr TCVFilestatus kFileMissing = 2;

// 0 not checked, 1 no text found, 2 at least one text found.
using TtriBool = Byte;

struct TConcordFilenameEntryRecPlus {
  static constexpr std::size_t kHeadBytes = 8;
  static constexpr std::size_t kAdditionalBytes = 112;

  TCVFilestatus filestatus = kFileNotChecked;
  std::array<Byte, 3> gap1{};
  std::int32_t words_in_source_file = 0;
  WideString full_filename;
  std::int32_t version = 0;
  Byte spare_IsUTF16 = 0;
  bool StillInConcordance = false;
  Byte spare2 = 0;
  Byte spare3 = 0;
  std::array<Byte, 8> KindOfFile{};
  double TextualDateAndTime = 0;
  std::int32_t hits_this_file = 0;
  std::array<Byte, 4> gap44{};
  std::int64_t size_bytes = 0;
  std::int32_t zero_based_filename_num = 0;
  std::array<Byte, 68> spare{};

  // The stream blocks: bytes 0..7 and bytes 16..127.
  std::array<std::uint8_t, kHeadBytes> HeadBytes() const;
  void SetHeadBytes(const std::uint8_t* at);
  std::array<std::uint8_t, kAdditionalBytes> AdditionalBytes() const;
  void SetAdditionalBytes(const std::uint8_t* at);
  friend bool operator==(const TConcordFilenameEntryRecPlus&, const TConcordFilenameEntryRecPlus&) = default;
};

class TConcordFilenameEntry : public TCVBaseListObject {
 public:
  TConcordFilenameEntry(TCVBaseDataClass* list, bool use_Unicode);
  // From a chosen text: its number, size, folder + name, date, version and
  // contents kind; status present, words unknown (-1).
  TConcordFilenameEntry(TCVBaseDataClass* list, std::int32_t number, const TChosenFileDetailsFullRec& d);
  // An entry holding a copy of a record.
  static std::unique_ptr<TConcordFilenameEntry> CreateCopy(TCVBaseDataClass* list,
                                                           const TConcordFilenameEntryRecPlus& rec);

  // The chosen-text record of the entry: name and folder split from the full
  // name, size, date, wanted 1, an empty jump list, folder number -1.
  TChosenFileDetailsFullRec DataAsChosenFileRec() const;

  TCVBaseListObject* ResetData() override;
  Single GetAValueAsSingle(std::int32_t RowNum, std::int32_t TrueCol) override;
  WideString GetAWordAsString(std::int32_t RowNum, std::int32_t TrueCol, bool use_Unicode) override;
  void SetAWordAsString(std::int32_t RowNum, std::int32_t TrueCol, WideView Value, bool use_Unicode) override;
  bool ReadFromStream(TStream& Stream, bool use_Unicode) override;
  bool SaveToStream(TStream& Stream, bool use_Unicode) override;
  void SetHits(std::int32_t n) { fData.hits_this_file = n; }
  void SetStillInConcordance(bool value) { fData.StillInConcordance = value; }

  TConcordFilenameEntryRecPlus fData;
};

class TConcordFilenamelist : public TOwningList<> {
 public:
  static constexpr Byte kListType = 17;
  static constexpr Byte kGridKind = 9;
  static constexpr std::int32_t kLowestVersionWritten = 22;

  TConcordFilenamelist(TCVBaseHolder* holder, Byte list_type, LCID lcid, std::uint16_t code_page, bool in_unicode,
                       std::int32_t signature, TCVBaseListObjectClass entries_class = nullptr);
  ~TConcordFilenamelist() override;
  // A completed list (CreateList) in UTF-16.
  static std::unique_ptr<TConcordFilenamelist> Make(TCVBaseHolder* holder, LCID lcid, std::int32_t signature);

  using TCVBaseDataClass::Add;
  std::int32_t Add(TCVBaseListObject* entry) override;
  void Set1Sort(Byte index, std::int16_t Value) override;
  void SetSortSettingsToDefault(bool clearing) override;
  void SetBase(TCVBaseListObject* entry, Byte SortStage) override;
  void DoASort(std::int32_t ATrueCol, std::int32_t start, std::int32_t finish, bool with_undo) override;
  void DrawgridDataRec(std::int32_t ACurrentCol, std::int32_t& aRow, Byte aGridKind, drawgrid_data_rec& d) override;
  std::int32_t Find_PosWord(const void* w, bool case_sensitive, bool at_start, bool at_end, bool is_number,
                            std::int32_t from_row) override;
  Extended NumericalData(int ACol, int aRow) override;
  std::int32_t FilesStillExisting() override;
  std::int32_t DoAFilenameSearchAndReplace(WideView search, WideView replace, bool within_path_only) override;
  bool ReadFromStream(TStream& Stream) override;
  bool SaveToStream(TStream& Stream) override;

  TConcordFilenameEntry* Entry(std::int32_t i) const { return static_cast<TConcordFilenameEntry*>(GetEntry(i)); }

  // Operations whose by_number flag is set take i as a text number of the
  // chosen files and map it to the current row first; a row outside the
  // list does nothing or gives an empty value.
  std::int32_t IndexOfOriginalFilenumber(std::int32_t n) const;
  // The base list's entry-status flags stay reachable beside these.
  using TCVBaseDataClass::GetEntryStatus;
  using TCVBaseDataClass::SetEntryStatus;
  TCVFilestatus GetEntryStatus(std::int32_t i, bool by_number);
  void SetEntryStatus(std::int32_t i, bool by_number, TCVFilestatus status);
  bool GetStillInConcordance(std::int32_t i, bool by_number) const;
  void SetStillInConcordance(std::int32_t i, bool by_number, bool value);
  WideString GetFullFilenameOf(std::int32_t i, bool by_number) const;
  // All zero when the row is outside the list.
  TConcordFilenameEntryRecPlus GetFilenameRecord(std::int32_t i, bool by_number) const;
  void SetWordsInSourceFile(std::int32_t i, bool by_number, std::int32_t n);
  void SetHits(std::int32_t i, bool by_number, std::int32_t n);
  // Entry n gets the number n (nothing when n is not below the count).
  void SetOriginalFilenumber(std::int32_t n);
  // The first row whose full name equals name ignoring case; -1 when none.
  std::int32_t IndexOfAFilename(WideView name, bool by_number) const;
  // OriginalFilenumbers := every row's zero_based_filename_num.
  void EnsureOrderTableAllocated();

  TtriBool fTextFilesStillInPlace = 0;
  std::vector<std::int32_t> OriginalFilenumbers;
  bool OriginalFilenumbersKnown = false;

 private:
  std::int32_t CompareFilenames(TCVBaseListObject* entry);
  std::int32_t CompareForFindPos(TCVBaseListObject* entry, bool at_start, bool at_end, bool is_number);
  std::int32_t RowOf(std::int32_t i, bool by_number) const;
};

}  // namespace cv7
