// The base of every result list (TCVBaseDataClass) and of every list entry
// (TCVBaseListObject), with the optional private part of an entry
// (TPrivateObj: joins, flags, mark, category annotations, extra fonts).
//
// A list is a growable array of entry references. Descendants (word lists,
// concordances, collocates, key words...) answer through the virtual
// operations: what the main word column is, how an entry is compared, what a
// cell holds. The list never asks which concrete list it is.
//
// Text mode. A list works either in UTF-16 or in a single-byte code page
// (Codepage). SetUnicode chooses the list's string routines once
// (AllocFunct, LengthFunct, newfunct, deletefunct, ComparePosFunct,
// comparefunct); every later string operation of the list and of its
// descendants goes through them. Texts stored by entries are raw
// zero-terminated buffers in the list's mode (char16_t[] or char[]),
// allocated and freed through the general package's routines.
//
// Sorting and finding live in work_cv_base_sort.cpp; joining, marking,
// zapping, undo and categories in work_cv_base_join.cpp (the undo list in
// undo_list.h); the list stream in work_cv_base_stream.cpp; the grid-cell
// operations in work_cv_base_grid.cpp.
//
// Two-phase creation: a constructor cannot reach a descendant's overrides,
// so the descendant's overrides that creation relies on
// (PredefinedSetColumnNumber, SetUnicode, SetSortSettingsToDefault,
// EnsureAlphabeticalAscendingSort) run in AfterConstruction, which
// CreateList() calls once the object is complete.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "list_foundation/parser.h"
#include "list_foundation/sort_settings.h"
#include "platform/base_types.h"
#include "platform/large_arrays.h"
#include "platform/stream.h"
#include "suite/general/string_lists.h"
#include "suite/general/useful_classes.h"

namespace cv7 {

class TCVBaseDataClass;
class TCVBaseListObject;
class TCVBaseHolder;
class TGridHeaderList;
class TParseFormulaHandler;
class TUndoList;
struct TColourCategoryPair;
struct TStoredListInfo;
struct drawgrid_data_rec;

// ---------------------------------------------------------------------------
// Shared records the lists use. They are the suite's general definitions;
// they live here until the general package carries them.
// ---------------------------------------------------------------------------

// One category annotation of an entry: a true column, its background colour
// and its text. An entry holds at most one per true column.
struct TStringTrueColumnAndColourRec {
  std::int32_t true_column = 0;
  std::int32_t colour = 0;
  WideString text;
  friend bool operator==(const TStringTrueColumnAndColourRec&, const TStringTrueColumnAndColourRec&) = default;
};

class TStringColumnAndColourList {
 public:
  std::int32_t Count() const { return static_cast<std::int32_t>(items.size()); }
  // The annotation of that true column, or null.
  TStringTrueColumnAndColourRec* Find(std::int32_t true_column);
  const TStringTrueColumnAndColourRec* Find(std::int32_t true_column) const;
  void Clear() { items.clear(); }
  std::vector<TStringTrueColumnAndColourRec> items;
};
using TPrivateSetCols = TStringColumnAndColourList;

// Extra fonts of an entry's text (or of a whole list).
struct TExtraFontRec {
  WideString name;
  std::int32_t size = 0;
  std::int32_t colour = 0;
  std::uint8_t style = 0;
  std::uint8_t charset = 0;
  friend bool operator==(const TExtraFontRec&, const TExtraFontRec&) = default;
};

class TExtraFontList {
 public:
  std::int32_t Count() const { return static_cast<std::int32_t>(items.size()); }
  void Clear() { items.clear(); }
  std::vector<TExtraFontRec> items;
};

// What a joined entry contributes to its head's display.
struct TWord_entry_String_rec {
  Single dispersion = 0;
  WideString word;
  WideString prefix;
  WideString suffix;
  std::int32_t ntexts = 0;
  std::int32_t freq = 0;
  friend bool operator==(const TWord_entry_String_rec&, const TWord_entry_String_rec&) = default;
};

// Lemma information handed to a gatherer: texts with a frequency each.
struct TLemmaInfoItem {
  WideString text;
  std::int32_t frequency = 0;
  friend bool operator==(const TLemmaInfoItem&, const TLemmaInfoItem&) = default;
};
using TLemmaInfoList = std::vector<TLemmaInfoItem>;
using TLemmaDataGatherer = std::function<void(std::int32_t aRow, TLemmaInfoList& aList)>;

// Actions of CheckAllForCondition.
inline constexpr std::int32_t kConditionMarkTag = 18;
inline constexpr std::int32_t kConditionDeleteTag = 85;
inline constexpr std::int32_t kConditionColourTag = 194;

// One word-cloud datum (12 bytes).
struct TWordFreqAndSourceNum {
  std::int32_t word_index = 0;
  std::int32_t frequency = 0;
  std::int32_t source_num = 0;
  friend bool operator==(const TWordFreqAndSourceNum&, const TWordFreqAndSourceNum&) = default;
};

// Word-cloud state of a list.
struct TCloudDataRec {
  std::int32_t word_column = 0;
  std::int32_t frequency_column = 0;
  std::int32_t nextWordCloudNum = 0;
  std::int32_t lowest_frequency = 0;
  std::int32_t highest_frequency = 0;
  bool is_patterns_data = false;
};

// A point on the screen (the centre of the caller's main window).
struct TCentrePoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

// Modification flags of a list (16-bit set).
using TListModifications_Set = std::uint16_t;
inline constexpr TListModifications_Set lm_sorted = 0x01;
inline constexpr TListModifications_Set lm_deleted = 0x02;
inline constexpr TListModifications_Set lm_joined = 0x04;
inline constexpr TListModifications_Set lm_matched = 0x08;
inline constexpr TListModifications_Set lm_marked = 0x10;
inline constexpr TListModifications_Set lm_coloured = 0x20;
inline constexpr TListModifications_Set lm_locale = 0x40;

// Flags of GetSpecialFeatures.
inline constexpr std::uint16_t sf_has_joins = 0x01;
inline constexpr std::uint16_t sf_joined_elsewhere = 0x02;
inline constexpr std::uint16_t sf_deleted = 0x04;
inline constexpr std::uint16_t sf_matched = 0x08;
inline constexpr std::uint16_t sf_extra_fonts = 0x10;
inline constexpr std::uint16_t sf_later_mark = 0x20;
inline constexpr std::uint16_t sf_first_mark = 0x40;
inline constexpr std::uint16_t sf_coloured = 0x80;
inline constexpr std::uint16_t sf_not_for_saving = 0x100;

// A plain comparison of two texts by code units: -1, 0 or 1 (the default
// comparer of custom sorting).
std::int32_t CrudeStringComparison(WideView a, WideView b);

// Highest capacity a list accepts.
inline constexpr std::int32_t kMaxListCapacity = 134217727;

// ---------------------------------------------------------------------------
// Private part of an entry
// ---------------------------------------------------------------------------

// Flags and mark of an entry's private part. Stream form (28 bytes):
//   0 int32 version (at least 4 when written)   12 byte join_created_in_load
//   4 byte joined_elsewhere                      13 byte not_for_saving
//   5 byte matched                               14 uint16 spareB (carried)
//   6 byte deleted                               16 12 bytes spare (carried)
//   7 byte marcacao: 0 none, 1 first mark, 2 later mark
//   8 int32 to_v3_category_colour (layouts before 4)
struct TPrivateDetailsRec3 {
  static constexpr std::size_t kByteSize = 28;
  using Bytes = std::array<std::uint8_t, kByteSize>;

  std::int32_t version = 0;
  std::uint8_t joined_elsewhere = 0;
  std::uint8_t matched = 0;
  std::uint8_t deleted = 0;
  std::uint8_t marcacao = 0;
  std::int32_t to_v3_category_colour = 0;
  std::uint8_t join_created_in_load = 0;
  std::uint8_t not_for_saving = 0;
  std::uint16_t spareB = 0;
  std::array<std::uint8_t, 12> spare{};

  Bytes ToBytes() const;
  // The first n bytes of the stream form (n <= 28) over a zeroed record, as
  // older layouts stored only a head of it.
  static TPrivateDetailsRec3 FromBytes(std::span<const std::uint8_t> bytes);
  friend bool operator==(const TPrivateDetailsRec3&, const TPrivateDetailsRec3&) = default;
};

// Entries joined into a head entry. Each joined entry is either owned by the
// head (read with it from a stream, or kept alive for it when a zap took the
// entry out of the list) or owned elsewhere (normally by the result list).
// join_created_in_load of the head's details is set while it owns any.
// A joined entry knows its head (JoinedInto), and an entry that is freed
// leaves its head's join list, so a join list never holds a freed entry.
class TJoinlist {
 public:
  std::int32_t Count() const { return static_cast<std::int32_t>(items.size()); }
  TCVBaseListObject* operator[](std::int32_t i) const { return items[static_cast<std::size_t>(i)]; }
  // Appends an entry owned elsewhere (a plain list operation: the head's own
  // joining goes through TCVBaseListObject::AttachJoined).
  void Add(TCVBaseListObject* entry) { items.push_back(entry); }
  void AddOwned(TCVBaseListObject* entry);
  bool IsOwned(std::int32_t i) const {
    return static_cast<std::size_t>(i) < owned.size() && owned[static_cast<std::size_t>(i)] != 0;
  }
  void SetOwned(std::int32_t i, bool value);
  bool OwnsAny() const;
  // Forgets every entry (frees nothing).
  void Clear() {
    items.clear();
    owned.clear();
  }
  // Takes the entry at i out of the list (frees nothing).
  void RemoveAt(std::int32_t i);
  std::int32_t IndexOf(const TCVBaseListObject* entry) const;
  // The frequencies (WordFrequency) of the joined entries, preceded by
  // head_value when it is not 0. The array is at least max_allowed long
  // (missing places 0); when max_allowed is positive and the array is longer,
  // it is sorted descending and cut to max_allowed values.
  std::vector<std::int32_t> AsArrayOfIntegers(std::int32_t head_value, std::int32_t max_allowed) const;

  std::vector<TCVBaseListObject*> items;
  // Parallel to items: 1 where the head owns the entry (missing places: not
  // owned).
  std::vector<std::uint8_t> owned;
};

class TPrivateObj {
 public:
  TPrivateObj() = default;
  // Frees the joined entries it owns.
  ~TPrivateObj();
  TPrivateObj(const TPrivateObj&) = delete;
  TPrivateObj& operator=(const TPrivateObj&) = delete;

  // Frees the joined entries it owns, empties the join list and clears
  // join_created_in_load.
  void ClearPrivateJoins();

  // Stream form of the private block (list stream unit). info is the
  // stored-list information of the list being read or written (layout
  // version and whether a deleted byte is present); parent is the list,
  // which receives the category of old layouts and the mark count.
  bool SaveToStream(TStream& Stream, const TStoredListInfo& info);
  bool ReadFromStream(TStream& Stream, const TStoredListInfo& info, TCVBaseDataClass* parent);

  // The entry this part belongs to (set by EnsurePrivateObjExists).
  TCVBaseListObject* owner_entry = nullptr;
  TPrivateDetailsRec3 fdetails;
  TPrivateSetCols annotations;
  TExtraFontList ExtraFontList;
  TJoinlist joinlist;
};

// A weak reference to an entry: it answers null once the entry has been
// freed. Undo actions keep their entries this way, so an action never reaches
// an entry that something else freed meanwhile.
struct TEntryRefCell {
  TCVBaseListObject* entry = nullptr;
  std::int32_t refs = 0;
};

class TEntryRef {
 public:
  TEntryRef() = default;
  explicit TEntryRef(TCVBaseListObject* entry);
  TEntryRef(const TEntryRef& other);
  TEntryRef(TEntryRef&& other) noexcept : cell_(other.cell_) { other.cell_ = nullptr; }
  TEntryRef& operator=(TEntryRef other) noexcept {
    std::swap(cell_, other.cell_);
    return *this;
  }
  ~TEntryRef();
  // The entry, or null when it was freed (or none was given).
  TCVBaseListObject* get() const { return cell_ ? cell_->entry : nullptr; }

 private:
  TEntryRefCell* cell_ = nullptr;
};

// ---------------------------------------------------------------------------
// Words and tags of a display line
// ---------------------------------------------------------------------------

struct TWordOrTagFormat {
  bool IsATag = false;
  std::int32_t ExtraFont = 0;
};

struct TWordsAndTagsRec {
  std::vector<WideString> wordchunks;
  std::vector<TWordOrTagFormat> extras;
};

// Splits a display line into chunks of words and of tags (the concordance
// fills it; the base list only creates and frees it).
class TWordsAndTagsDisplayer {
 public:
  explicit TWordsAndTagsDisplayer(TWordsAndTagsRec rec = {}) : data(std::move(rec)) {}
  void AddAChunk(WideView chunk, bool IsMarkup);
  void Clear();
  TWordsAndTagsRec data;
};

// ---------------------------------------------------------------------------
// Text-mode routines
// ---------------------------------------------------------------------------

// Positional comparison of a text with a pattern, UTF-16 and single-byte
// forms. 1 when either is missing; with is_number 0 when the text holds a
// digit '0'..'9'; with at_start the ordinal comparison of the pattern with
// the head of the text (0 when the text begins with it); with at_end only,
// the ordinal comparison of the text's tail with the pattern when the text
// is long enough, else 1; otherwise 0 when the text contains the pattern.
// at_start wins over at_end.
std::int32_t ComparePosWide(const void* text, const void* pattern, bool at_start, bool at_end, bool is_number);
std::int32_t ComparePosAnsi(const void* text, const void* pattern, bool at_start, bool at_end, bool is_number);

// Locale comparison of two stored texts: -1, 0 or 1 (null = empty). The
// single-byte form reads both texts in code_page.
std::int32_t CompareStoredWide(LCID locale, std::uint16_t code_page, const void* a, const void* b,
                               std::uint32_t flags);
std::int32_t CompareStoredAnsi(LCID locale, std::uint16_t code_page, const void* a, const void* b,
                               std::uint32_t flags);

// ---------------------------------------------------------------------------
// Entries
// ---------------------------------------------------------------------------

// The class of a list's entries: makes a new entry for a list in a text mode.
using TCVBaseListObjectClass = TCVBaseListObject* (*)(TCVBaseDataClass* parent, bool use_Unicode);

template <class Entry>
TCVBaseListObject* NewEntryOf(TCVBaseDataClass* parent, bool use_Unicode) {
  return new Entry(parent, use_Unicode);
}

class TCVBaseListObject {
 public:
  TCVBaseListObject(TCVBaseDataClass* parent, bool use_Unicode);
  virtual ~TCVBaseListObject();
  TCVBaseListObject(const TCVBaseListObject&) = delete;
  TCVBaseListObject& operator=(const TCVBaseListObject&) = delete;

  // --- virtual operations --------------------------------------------------
  virtual TCVBaseListObject* ResetData();
  virtual void ChangeUnicode(bool Value);
  virtual void ConvertToUnicode(std::uint16_t cp);
  virtual bool Duplicates(TCVBaseListObject* Another, bool using_Unicode);
  virtual std::int32_t FrequencyNum();
  virtual Single GetAValueAsSingle(std::int32_t RowNum, std::int32_t TrueCol);
  virtual Single GetDispersion();
  virtual std::int32_t GetFreq();
  virtual std::int32_t GetNTexts();
  virtual TWord_entry_String_rec JoinedWordDatum();
  virtual WideString MainWordOnly(bool use_Unicode);
  virtual WideString MainWordPrefix(bool use_Unicode);
  virtual WideString MainWordSuffix(bool use_Unicode);
  // The parent's NumericalData of the cell formatted "###0." followed by the
  // parent's decimal_places_string.
  virtual WideString GetAWordAsString(std::int32_t RowNum, std::int32_t TrueCol, bool use_Unicode);
  virtual WideString GetAWordPlusAffixesAsString(std::int32_t RowNum, std::int32_t TrueCol, bool use_Unicode);
  virtual void SetAWordAsString(std::int32_t RowNum, std::int32_t TrueCol, WideView Value, bool use_Unicode);
  virtual WideString GetAPrefixAsString(std::int32_t TrueCol);
  virtual void SetAPrefixAsString(std::int32_t RowNum, std::int32_t TrueCol, WideView Value, bool use_Unicode);
  virtual WideString GetASuffixAsString(std::int32_t TrueCol);
  virtual void SetASuffixAsString(std::int32_t RowNum, std::int32_t TrueCol, WideView Value, bool use_Unicode);
  virtual bool ReadFromStream(TStream& Stream, bool use_Unicode);
  virtual bool SaveToStream(TStream& Stream, bool use_Unicode);
  virtual std::int32_t ThisListsConcordanceMidpoint();
  virtual std::int32_t ThisListsMainWord();
  virtual std::int32_t ThisListsMainWordColumn();
  virtual std::int32_t WordFrequency();
  virtual std::int32_t WordLength(bool use_Unicode);

  // --- texts -------------------------------------------------------------
  WideString MainWordPlusPrefixAndSuffix(bool use_Unicode);
  // Empty for no text; UTF-16 unchanged; single-byte text converted with
  // aCodepage.
  static WideString DataPointerToString(const void* p, std::uint16_t aCodepage, bool using_Unicode);
  // A new UTF-16 copy of the single-byte text w (code page cp); the old
  // buffer is freed with the entry's deletefunct. An empty or missing text
  // gives an empty UTF-16 text.
  char16_t* BaseConvertedToUnicode(std::uint16_t cp, void* w);

  // --- private part --------------------------------------------------------
  TPrivateObj& EnsurePrivateObjExists();
  bool PrivateObjExists() const { return privateobj != nullptr; }
  TPrivateObj* PrivateObj() const { return privateobj.get(); }
  // A copy of the details; zeroed without a private part.
  TPrivateDetailsRec3 PrivateDetails() const;
  // Null without a private part.
  TJoinlist* OwnJoinlist() const;
  bool HasJoined() const;
  std::int32_t JoinCount() const;
  bool JoinedElsewhere() const;
  bool IsDeleted() const;
  bool IsMarked() const;
  bool IsMatched() const;
  bool NotForSaving() const;
  void SetNotForSaving(bool value);
  void SetParentAs(TCVBaseDataClass* list) { Parent = list; }
  // Appends to the join list an entry this one owns (read from a stream).
  void AddPrivateJoinInstance(TCVBaseListObject* entry);
  // Joins another entry into this one, as TCVBaseDataClass::Join(destination,
  // entry) does (joining unit); nothing when the join is refused.
  void JoinFrom(TCVBaseListObject* Another);
  // Appends entry to the join list (owned or not) and makes this entry its
  // head.
  void AttachJoined(TCVBaseListObject* entry, bool owned);
  // Takes the joined entry at i out of the join list; answers it and whether
  // this entry owned it (the caller owns it then).
  TCVBaseListObject* DetachJoined(std::int32_t i, bool* was_owned = nullptr);
  // The head whose join list holds this entry, or null.
  TCVBaseListObject* JoinedInto() const { return fJoinedInto; }

  // The private block on a list stream (list stream unit); parent is the
  // list, info a copy of its stored-list information. Reading makes the
  // private part.
  bool SavePrivateToStream(TCVBaseDataClass* parent, TStream& Stream, const TStoredListInfo& info);
  bool ReadPrivateFromStream(TCVBaseDataClass* parent, TStream& Stream, const TStoredListInfo& info);

  // --- categories ------------------------------------------------------------
  // The annotation of a true column; a zeroed record when there is none.
  TStringTrueColumnAndColourRec GetCategory(std::int32_t true_column) const;
  void SetCategory(const TStringTrueColumnAndColourRec& rec);
  void SetCategoryColour(std::int32_t colour, std::int32_t true_column);
  void SetCategoryString(WideView text, std::int32_t true_column);
  // -1: every annotation's colour := 0; otherwise that column's.
  void ClearCategoryColour(std::int32_t true_column);

  TCVBaseDataClass* Parent = nullptr;
  std::unique_ptr<TPrivateObj> privateobj;
  void* (*newfunct)(const void* text) = nullptr;
  void (*deletefunct)(void*& text) = nullptr;

 private:
  friend class TEntryRef;
  friend class TPrivateObj;
  TCVBaseListObject* fJoinedInto = nullptr;
  TEntryRefCell* fRefCell = nullptr;
};

// ---------------------------------------------------------------------------
// Stored-list information (saved with the list)
// ---------------------------------------------------------------------------

// Stream form: a 20-byte head (version_number, not_for_saving_entries int32;
// can_save_deleted, has_affixes, has_overspill_data, spareB3 bytes; entries,
// lifetimezaps int32), the three file names as short strings, then the
// 212-byte OverSpillData when has_overspill_data is set.
struct TStoredListInfo {
  static constexpr std::size_t kHeadSize = 20;
  static constexpr std::size_t kOverspillSize = 212;
  // Layout version written at least.
  static constexpr std::int32_t kLowestVersionWritten = 21;
  // From this version on the block is followed by the end marker.
  static constexpr std::int32_t kFirstVersionWithEndMarker = 10;

  // The concordance's count of node search words (OverSpillData 0..3).
  std::int32_t NodeSearchWordsCount() const;
  void SetNodeSearchWordsCount(std::int32_t value);

  std::int32_t version_number = 0;
  std::int32_t not_for_saving_entries = 0;
  std::uint8_t can_save_deleted = 0;
  std::uint8_t has_affixes = 0;
  std::uint8_t has_overspill_data = 0;
  std::uint8_t spareB3 = 0;
  std::int32_t entries = 0;
  std::int32_t lifetimezaps = 0;
  AnsiString info_derives_from_filename;
  AnsiString matchlist_filename;
  AnsiString stoplist_filename;
  std::array<std::uint8_t, 212> OverSpillData{};
};

class TStoredListInfoHolder {
 public:
  TStoredListInfoHolder() = default;
  explicit TStoredListInfoHolder(const TStoredListInfo& rec) : data(rec) {}
  static TStoredListInfoHolder CreateBlank() { return TStoredListInfoHolder(); }
  void Clear() { data = TStoredListInfo{}; }
  // Stream form (list stream unit). ReadFromStream zeroes the record first;
  // it answers false on a short stream, or on entry counts that cannot be
  // (negative, or more left out than there are). SaveToStream remembers
  // where the head went (SavedPosition) and sets can_save_deleted and
  // has_overspill_data. ResaveEntries rewrites the head there and comes
  // back. All three answer false instead of raising.
  bool ReadFromStream(TStream& Stream);
  bool SaveToStream(TStream& Stream);
  bool ResaveEntries(TStream& Stream);

  TStoredListInfo data;
  std::int64_t SavedPosition = 0;
};

// The record a sorting undo action keeps.
struct TWorkBaseSortInfoRec {
  TSortSettings oldsettings;
  TSortSettings newsettings;
  std::int32_t start = 0;
  std::int32_t finish = 0;
};

class TWorkBaseSortInfo {
 public:
  explicit TWorkBaseSortInfo(const TWorkBaseSortInfoRec& rec) : data(rec) {}
  TWorkBaseSortInfoRec data;
};

// ---------------------------------------------------------------------------
// The list
// ---------------------------------------------------------------------------

class TCVBaseDataClass : public IFormulaDataSource {
 public:
  using TOnNumericalDataEvent = std::function<Extended(std::int32_t column, std::int32_t row)>;
  using TGetCentreOfMainFormEvent = std::function<TCentrePoint()>;

  TCVBaseDataClass(TCVBaseHolder* holder, TCVBaseListObjectClass entries_class, Byte grid_kind, Byte list_type,
                   bool in_unicode, std::uint16_t codepg, LCID lcid, std::int32_t signature);
  ~TCVBaseDataClass() override;
  TCVBaseDataClass(const TCVBaseDataClass&) = delete;
  TCVBaseDataClass& operator=(const TCVBaseDataClass&) = delete;

  // The creation steps that need the descendant's overrides; CreateList
  // calls it once the object is complete.
  virtual void AfterConstruction();

  // --- virtual operations (in slot order) ----------------------------------
  virtual void Grow();
  virtual std::int32_t AddAWordEntry(WideView text);
  virtual void AfterAddingAnEntry();
  virtual void AdjustStopListWordLengths(TCVBaseListObject* entry);
  virtual bool CanRemoveEntry(std::int32_t i);
  virtual void BeforeSorting();
  virtual std::int32_t CompareDispersion(TCVBaseListObject* entry);
  virtual std::int32_t CompareReverseWord(const void* text);
  virtual std::int32_t CompareWordLength(TCVBaseListObject* entry);
  virtual void AfterSorting();
  // True when AfterSorting run a second time straight after itself, with
  // nothing in between, leaves the list and what it derives from the list as
  // the first run left them (work that depends on the rows alone and changes
  // none of them). DoAlphabeticalAscendingSort then runs it once. A list
  // that answers true makes its AfterSorting final, so no class below it can
  // add work that breaks the answer.
  virtual bool AfterSortingIsRepeatable() const { return false; }
  virtual bool GetEntryStatus(std::int32_t i, std::int32_t status_kind);
  virtual void SetEntryStatus(std::int32_t i, std::int32_t status_kind, bool value);
  virtual bool ReportPercent(std::int32_t percent);
  virtual void ReportShortMessage(WideView text);
  virtual std::int32_t Add(TCVBaseListObject* entry);
  // Takes ownership of the entry and adds it (through the virtual Add); if
  // adding raises, the entry is freed. Lists that override Add bring this
  // overload in with a using-declaration.
  std::int32_t Add(std::unique_ptr<TCVBaseListObject> entry) {
    const std::int32_t index = Add(entry.get());
    entry.release();
    return index;
  }
  virtual void AddJoinedWordDataToStringlist(std::int32_t aRow, TMyStreamableStringlist& aList);
  virtual WideString ALineAsTextOnly(WideView aline);
  virtual bool CanEdit(std::int32_t ACol);
  virtual void ChangeListType(Byte to);
  virtual bool CloudDataNeedsSorting();
  virtual void ComputeColumnTotals(std::int32_t divisions);
  virtual void ConvertToUnicode();
  virtual std::int32_t Cumulative_distinguisher();
  virtual bool DisplayAsTextOnly();
  virtual std::int32_t DoAFilenameSearchAndReplace(WideView search, WideView replace, bool within_path_only);
  virtual void DoASort(std::int32_t ATrueCol, std::int32_t start, std::int32_t finish, bool with_undo);
  virtual bool DonePreMergeChecks(TCVBaseDataClass* Another);
  virtual WideString EntryDetailsAsString(std::int32_t index);
  virtual TWordFreqAndSourceNum GetOneCloudDatum(std::int32_t index);
  virtual TWordFreqAndSourceNum GetNextCloudDatum();
  virtual bool IsEmptyDataColumn(std::int32_t ACol);
  virtual std::int32_t ConvertedForFrequency(std::int32_t i, Byte window_type);
  virtual void DoPostJoinOrUnjoiningOperation();
  virtual void DrawgridDataRec(std::int32_t ACurrentCol, std::int32_t& aRow, Byte aGridKind, drawgrid_data_rec& d);
  virtual bool DataHasAssociatedIndexData();
  virtual void EnsureAlphabeticalAscendingSort();
  virtual std::int32_t Find_PosWord(const void* w, bool case_sensitive, bool at_start, bool at_end, bool is_number,
                                    std::int32_t from_row);
  virtual std::int32_t Find_Word(const void* w);
  virtual std::int32_t Find_Word(const void* w, const void* prefix, const void* suffix);
  virtual std::int32_t Find_Word(const void* w, const void* prefix, const void* suffix, std::int32_t upto);
  virtual std::int32_t ImportDataFromStringList(TMyStreamableStringlist& list, std::int32_t aTotal);
  Extended NumericalData(int ACol, int aRow) override;
  virtual std::int32_t PredefinedSetColumnNumber();
  virtual void RecomputeTokens();
  virtual std::int32_t SaveAsCharacters();
  virtual void Set1Sort(Byte index, std::int16_t Value);
  virtual void TopRowDataRec(std::int32_t ACol, drawgrid_data_rec& d);
  virtual std::int32_t LemmaWordColumn();
  virtual std::int32_t MainWordColumn();
  virtual std::int32_t OverallCount();
  virtual bool ReadFromStream(TStream& Stream);
  virtual void Remove(std::int32_t index);
  virtual bool SaveToStream(TStream& Stream);
  virtual void SetBase(TCVBaseListObject* entry, Byte SortStage);
  virtual void SortOnCategory(bool ascending);
  virtual void SortAlphabeticallyAscending();
  virtual void SetSortSettingsToDefault(bool clearing);
  virtual void SetUnicode(bool Value);
  virtual void TellLemmasNoLongerJoined(std::int32_t index);
  virtual std::vector<WideString> TimeLineDataDateHeaders(std::int32_t d);

  // --- formulas read the list's cells through this ----------------------------
  int RowCount() override { return fCount; }
  std::int32_t CumulativeDistinguisher() override { return Cumulative_distinguisher(); }

  // --- entry storage -----------------------------------------------------------
  // Raises EListError "Inserting entry %d (Count=%d)" outside 0..Count;
  // answers the former Count.
  std::int32_t Insert(std::int32_t index, TCVBaseListObject* entry);
  // Assertion "trying to get data index %d (Count = %d)".
  TCVBaseListObject* GetEntry(std::int32_t index) const;
  // Assertion "Putting entry %d (Count = %d)"; the old entry is not freed.
  void PutEntry(std::int32_t index, TCVBaseListObject* entry);
  // Removes every empty slot; the other entries keep their order.
  void Pack();
  std::int32_t IndexOf(const TCVBaseListObject* item) const;
  TCVBaseListObject* Find_an_Entry(const TCVBaseListObject* entry) const;
  std::int32_t Capacity() const { return FCapacity; }
  // Raises EListError "NewCapacity %d" below Count or above 134217727.
  void SetCapacity(std::int32_t NewCapacity);
  void ClearButNotGridHeadings();
  void Clear();
  // Removes random entries (those CanRemoveEntry allows) until n are left;
  // the others keep their order. Stops when nothing more can be removed.
  void RandomReduceTo(std::int32_t n);
  std::int32_t MainWordColumnOfFirstEntry();
  std::int32_t Count() const { return fCount; }

  // --- per-entry flags ---------------------------------------------------------
  bool GetDeleted(std::int32_t index) const;
  bool SetDeleted(std::int32_t index, bool value);
  bool GetHasJoined(std::int32_t index) const;
  std::int32_t GetJoinCount(std::int32_t index) const;
  bool GetJoinedElsewhere(std::int32_t index) const;
  bool GetMatched(std::int32_t index) const;
  void SetMatched(std::int32_t index, bool value);
  bool GetNotForSaving(std::int32_t index) const;
  // Assertion "trying to get marcacao index %d (Count = %d)".
  Byte GetMarcacao(std::int32_t index) const;
  void SetMarcacao(std::int32_t index, Byte value);
  // The entry's extra fonts when it has at least one, else null.
  TExtraFontList* GetExtraFontList(std::int32_t index) const;
  // The join list (null without a private part) and a copy of the details.
  TJoinlist* GetJoinlistAndDetails(std::int32_t index, TPrivateDetailsRec3& details) const;
  void RestorePrivateDetails(std::int32_t index, const TPrivateDetailsRec3& details, const TJoinlist* joins);
  std::uint16_t GetSpecialFeatures(std::int32_t index) const;
  // The category text of a true column followed by its colour in decimal.
  WideString CategoryAndColourString(std::int32_t index, std::int32_t true_column) const;

  // --- texts by row and column ---------------------------------------------------
  WideString GetMainWord(std::int32_t index);
  // Assertion "trying to get row index %d (Count = %d)".
  WideString GetWordAsString(std::int32_t row, std::int32_t column);
  WideString GetPrefix(std::int32_t row, std::int32_t column);
  WideString GetSuffix(std::int32_t row, std::int32_t column);
  WideString GetWordWithAffixes(std::int32_t row, std::int32_t column);
  // Ignored outside the list.
  void SetWordAsString(std::int32_t row, std::int32_t column, WideView text);
  WideString PointerToWideString(const void* p) const;
  // A new stored text in the list's mode (free it with deletefunct).
  void* NewStoredText(WideView text) const;
  // Reverses a stored text in place (surrogate pairs stay in order).
  void ReverseInPlace(void* p) const;
  bool FirstCharIsUpperCase(const void* p) const;

  // --- text mode and locale --------------------------------------------------------
  void SetCodepageAndUnicode(bool is_Unicode, std::uint16_t codepg);
  bool OperatingInUnicode() const { return fOperatingInUnicode; }
  LCID GetLCID() const { return fLCID; }
  void SetLCID(LCID value);

  // --- sorting (work_cv_base_sort.cpp) ---------------------------------------------
  void DoAlphabeticalAscendingSort();
  void SetMainSortAlphabetical(bool Value);
  bool GetSortAscends(Byte level) const;
  void SetSortAscends(Byte level, bool value);
  void ToggleASortAscends(Byte level);
  void ToggleMainSortAscends();
  void ToggleMainSortAscendsUntilAscending();
  Byte SortLevelsAvailable() const { return CVSortSettings.SortLevelsAvailable; }
  void SetSortLevelsAvailable(Byte value) { CVSortSettings.SortLevelsAvailable = value; }
  std::int32_t TopIdenticallySorted(Byte t);
  // The entries really are in the order the sort settings describe (no
  // entry appended, inserted or replaced since the last full sort). Binary
  // search needs it as well as sort_is_alph_ascending.
  bool OrderValid() const { return fOrderValid; }
  // For a reader that has checked the order of what it read.
  void SetOrderValid(bool value) { fOrderValid = value; }

  // Comparers offered to descendants.
  std::int32_t IntegerComparison(std::int32_t x);
  static std::int32_t IntegerComparisonSwapped(std::int32_t value) { return value > 0 ? -1 : (value < 0 ? 1 : 0); }
  // NaN equals NaN and sorts below every number.
  std::int32_t FloatComparison(Single x);
  std::int32_t BaseStringComparison(WideView text);
  std::int32_t BaseStringComparisonReversed(WideView text);
  std::int32_t CompareCategory(TCVBaseListObject* entry);
  std::int32_t CompareJoinCount(TCVBaseListObject* entry);
  std::int32_t DefaultPrivateComparison(TCVBaseListObject* entry);
  void ComputeReverseWord(const void* text);

  // Finding.
  std::int32_t Find_WordStr(WideView w, bool case_sensitive);
  std::int32_t Find_WordStr(std::string_view a, bool case_sensitive);
  std::int32_t Find_WordStr(WideView w, WideView prefix, WideView suffix, bool case_sensitive);
  std::int32_t Find_WordStr(std::string_view a, std::string_view prefix, std::string_view suffix,
                            bool case_sensitive);
  std::int32_t Find_PosWordStr(WideView w, bool case_sensitive, bool at_start, bool at_end, bool is_number,
                               std::int32_t from_row);
  std::int32_t Find_PosWordStr(std::string_view a, bool case_sensitive, bool at_start, bool at_end, bool is_number,
                               std::int32_t from_row);
  std::int32_t NearestWordNumber() const { return fnearest_word_num; }

  // Helpers for descendants' find comparers: a stored text compared with the
  // word base of Find_Word (base_compare_pointer) under the list's collation;
  // while a search ignores case, texts equal but for case answer 0.
  std::int32_t CompareWithFindBase(const void* text, const void* base);
  // The positional test of one stored text against base_compare_pointer.
  std::int32_t PosWordComparison(const void* text, bool at_start, bool at_end, bool is_number);
  // The collation flags of the list's comparisons (sort and find alike).
  std::uint32_t CompareFlags() const { return fCompareFlags; }

  // --- joining (joining unit) ---------------------------------------------------------
  // Joins are refused (false, nothing joined) when an index is outside the
  // list, when destination and source are the same entry, when either is
  // joined elsewhere, or when the destination is among the source's joins.
  // Every call sets ListModified lm_joined and clears lemma_texts_checked.
  bool Join(std::int32_t destination, std::int32_t source, bool with_undo);
  // The entry (and the entries joined into it) go into the destination's join
  // list; the entry's own join list is emptied.
  bool Join(std::int32_t destination, TCVBaseListObject* entry);
  // Every index after the first is joined into the first, stopping at the
  // first refusal (false then). With undo, what was joined is recorded as
  // one action. The caller keeps the list.
  bool JoinARange(const TCVLongintList& list, bool with_undo);
  // Unjoins the entries joined into index; false when it has none.
  bool UnJoin(std::int32_t index);
  void UnJoinAll();
  std::vector<TWord_entry_String_rec> JoinedWordData(std::int32_t i);
  std::int32_t GetTotalJoinedFrequency(std::int32_t i) const;
  Extended LemmasRelativeEntropy(std::int32_t index, std::int32_t items_required);
  Extended ComputeRelativeEntropyOfValues(std::int32_t basis);
  void PopulateAStringlistWithLemmaInfo(TLemmaInfoList& aList, std::int32_t aRow, bool include_headword,
                                        const TLemmaDataGatherer& ADataGatherer);

  // --- marking, matching, deleting, zapping (joining unit) --------------------------------
  void ClearMarcacao();
  void UnmarkAll();
  // Marked indexes: the first-mark entry first, then the others in order.
  std::unique_ptr<TCVLongintList> ComputedListOfMarkedRows();
  bool MatchARange(const TCVLongintList* list, bool with_undo, bool yes);
  void UnmatchAll();
  void SetDeletedWithUndo(std::int32_t index, bool value);
  bool DeleteARange(const TCVLongintList& list, bool with_undo, bool deleting);
  // Removes the entries flagged deleted or joined elsewhere. With undo they
  // are kept by the undo action; without, a zapped entry that a remaining
  // head lists is kept alive by that head, and the others are freed.
  bool Zap(bool with_undo);

  // --- undo and redo (joining unit) ---------------------------------------------------------
  bool Undo();
  bool Redo();
  bool CanUnDo() const;
  bool CanReDo() const;
  WideString LastUndoAction() const;
  WideString LastRedoAction() const;
  // Records a sort step as an undoable action.
  void RecordSortForUndo(const TWorkBaseSortInfoRec& rec);
  // Replaces the undo list by an empty one (the old actions are freed).
  void ReplaceUndoList();

  // --- categories and conditions (joining unit) ---------------------------------------------
  TStringTrueColumnAndColourRec GetACategory(std::int32_t index, std::int32_t true_column) const;
  WideString GetACategoryString(std::int32_t index, std::int32_t true_column) const;
  std::int32_t GetACategoryColour(std::int32_t index, std::int32_t true_column) const;
  void SetACategoryAndColour(std::int32_t index, const TStringTrueColumnAndColourRec& rec);
  void SetACategoryString(std::int32_t index, std::int32_t true_column, WideView text);
  void ClearACategory(std::int32_t index, std::int32_t true_column);
  void ClearCategories(std::int32_t col);
  std::int32_t ClearColourCategoryColours();
  std::int32_t CheckedTrueColumnNumber(std::int32_t current);
  // Colours (kConditionColourTag), marks (kConditionMarkTag) or deletes
  // (kConditionDeleteTag) the entries that meet each pair; fills every pair's
  // count and percentage (0 for an empty list) and answers the largest count.
  // Stops early when the shared stop level is raised.
  std::int32_t CheckAllForCondition(std::vector<TColourCategoryPair>& All_condits, std::int32_t action_tag);

  // --- word cloud -------------------------------------------------------------------------
  bool GetAllowCaseChange() const;
  std::uint16_t GetOutputCase() const;

  // --- list stream (list stream unit) --------------------------------------------------------
  // The entry part that lemma-capable lists write after the base blocks:
  // sort settings, text mode, spare byte and the record groups. The reader
  // rebinds the comparers and checks that an order flagged as sorted holds.
  bool SaveEntriesBlock(TStream& Stream);
  bool ReadEntriesBlock(TStream& Stream);
  // A read of at least the list type's threshold of entries starts a fresh
  // progress display centred on the caller's main window, when progress is
  // showing and the list can ask where that window is.
  void RecentreProgressForLongRead(std::int32_t entries);
  // A row is written when the list is saved unless its slot is empty or it
  // is marked not for saving. The entry writer, every count of rows a file
  // stores beside the entry block and every flag a reader works out from
  // the rows it reads go by this one test, so that a file read and saved
  // again is the same.
  static bool IsWrittenRow(const TCVBaseListObject* entry) { return entry != nullptr && !entry->NotForSaving(); }
  // How many rows SaveEntriesBlock writes now.
  std::int32_t WrittenCount() const;
  // One record group: the entry's record, its private block, its joins.
  bool SaveEntryRecordGroup(TStream& Stream, TCVBaseListObject* entry);
  // A new entry read with its private block and joins; null when the read
  // failed (nothing of it is left allocated).
  TCVBaseListObject* ReadEntryRecordGroup(TStream& Stream);
  // Comparers never travel in a stream: each level gets its comparer again
  // through Set1Sort, the other settings stay as read.
  void RebindSortComparers();
  // One pass over the entries: whether the order the settings describe at
  // level 0 holds. Sets the order-valid flag from the answer.
  bool CheckOrderAfterRead();

  // --- grid cells and column statistics ---
  // (work_cv_base_grid.cpp; the cell record is in list_foundation/drawgrid_data.h)
  //
  // Grid rows as the list sees them: row 0 is the heading row, row k >= 1 is
  // entry k - 1; column 0 (original column 0) is the row-number column.
  // DrawgridDataRec zeroes the cell record, copies the heading of
  // ACurrentCol, answers the fixed cells (the "N" corner, the row numbers,
  // the heading row through TopRowDataRec) and the entry's marks; it lowers
  // aRow by one, so the caller's variable then holds the entry index.
  // Descendants call it first and then put the entry's data into the cell.

  // The current set column: its heading's caption and heading index.
  struct TSetColumnInfo {
    WideString caption;
    std::int32_t current_column = 0;
    friend bool operator==(const TSetColumnInfo&, const TSetColumnInfo&) = default;
  };

  // The row-number cell: fixed, whole number, right aligned, no decimals,
  // plain typeface; value := aRow.
  virtual void LeftmostColumnDataRec(std::int32_t aRow, drawgrid_data_rec& d);
  // A numeric heading's cell kind: with decimals when the heading has
  // decimal places, else whole number. Other headings are left alone.
  void SetDDT_Type(drawgrid_data_rec& d) const;
  // Display text, prefix and suffix of entry aRow for a prefix that may hold
  // a markup tag: treatment 0 shows an untagged prefix before the word and
  // the suffix; 1 shows a tagged prefix; 2 moves a tagged prefix after the
  // word; 3 shows the word alone.
  void FormatDrawGridDataRecPrefixEtcForTagTreatment(drawgrid_data_rec& ddr, std::int32_t aRow, Byte treatment);
  // The marks of entry index in the cell (deleted, joins, matched, mark,
  // extra fonts, category colour on a set column). Assertion "trying to get
  // Special Features index %d (Count = %d)" outside the list.
  void FillSpecialFeatures(std::int32_t index, drawgrid_data_rec& d);

  // Statistics of every numeric column under the grid: total, maximum,
  // minimum, mean, sample standard deviation and the per-cent share of each
  // of `divisions` equal blocks of rows (at most 12: larger values are taken
  // as 12). divisions <= 0 turns the totals off (ColumnTotalRowsToShow 0).
  // (ComputeColumnTotals, DrawgridDataRec, TopRowDataRec and
  // EntryDetailsAsString are declared with the other virtual operations.)
  static constexpr std::int32_t kMaxColumnTotalDivisions = 12;

  // Set (category) columns: the predefined set column and every extra
  // column of type 1, in heading order; the last one found is current.
  void RecomputeColumnSetnums();
  // Zeroed when no set column is current or no heading shows it.
  TSetColumnInfo Current_Set_Column_info() const;
  bool IsASetColumnColumn(std::int32_t original) const;
  // The extra-column type of heading col when it is an extra column, else 3.
  Byte ExtraColumnType(std::int32_t col) const;

  // Entry indexes of a grid selection: the grid's list of selected rows when
  // it holds any, else every row from selection_top to selection_bottom;
  // grid row r is entry r - 1 - ColumnTotalRowsToShow, passed through
  // ConvertedForFrequency. Rows that are no entry are left out.
  std::unique_ptr<TCVLongintList> CopyOfTheSelectedRows(std::span<const std::int32_t> selected_rows,
                                                        std::int32_t selection_top, std::int32_t selection_bottom,
                                                        Byte grid_type);
  // The numeric flag of the heading being edited; false when none.
  bool ColumnBeingEditedIsNumerical() const;
  // The sort mark of heading col (0 none, 1 descending, 2 ascending); 0
  // while the list is busy or outside the headings.
  Byte GetColumnSortDirection(std::int32_t col) const;
  std::vector<WideString> AllCurrentHeadings() const;
  // A copy of heading index; zeroed outside the headings.
  struct grid_head_type32 OneGridHeading(std::int32_t index) const;
  // Original column of heading ACol; -1 outside the headings.
  std::int32_t Original_Column(std::int32_t ACol) const;
  // Shows or hides heading n; column 0 always stays visible.
  void SetHeaderColumnVisible(std::int32_t n, bool mostrando);
  // --- end of grid cells and column statistics ---

  // --- properties -------------------------------------------------------------------
  Byte ListType() const { return fList_type; }
  bool ListBusy() const { return fListBusy; }
  void SetListBusy(bool value) { fListBusy = value; }
  TCVBaseListObjectClass EntriesClass() const { return fEntriesClass; }
  TGridHeaderList* GridHeadings() const { return fGridHeadings.get(); }
  TExtraFontList& MainExtraFontList() { return fMainExtraFontList; }
  TParseFormulaHandler* ParseFormulaHandler() const { return fParseFormulaHandler.get(); }
  Byte SortStage() const { return FSortStage; }
  std::int32_t ColumnBeingEdited() const { return fColumnBeingEdited; }
  bool ColumnTotalsComputed() const { return fColumnTotalsComputed; }
  TCVActiveLongintList& ColumnSetnums() { return fColumnSetnums; }
  TWordsAndTagsDisplayer& WordsAndTagsDisplayer() { return fWordsAndTagsDisplayer; }
  std::int32_t VersionNumber() const { return StoredListInfo.data.version_number; }
  void SetVersionNumber(std::int32_t v) { StoredListInfo.data.version_number = v; }
  std::int32_t Signature() const { return fSignature; }

  TOnNumericalDataEvent OnNumericalData;
  TGetCentreOfMainFormEvent OnGetCentreOfMainForm;

  // --- state shared with descendants and the other units of the class ----------------
  Byte fList_type = 0;
  bool lemma_texts_checked = false;
  bool fColumnTotalsComputed = false;
  TMyStreamableStringlist CustomSortStringList;
  TCVBaseHolder* Patrao = nullptr;
  TListModifications_Set ListModified = 0;
  TSortSettings CVSortSettings;
  TSortSettings LastCVSortSettings;
  TCloudDataRec cloudData;
  std::int32_t true_current_sort_column = 0;
  std::int32_t lemma_entries_added = 0;
  std::int32_t compare_ID_with = 0;
  std::int32_t compare_ID_base = 0;
  std::int32_t base_compare_int = 0;
  std::int32_t base_compare_wordlength = 0;
  std::int32_t MarcacoesExistentes = 0;
  std::uint16_t Codepage = 0;
  std::int32_t ColumnTotalRowsToShow = 0;
  Byte BaseGridKind = 0;
  bool include_custom_strings_saving = false;
  bool allow_freq_conversion = true;
  bool linguistic_match_found = false;
  bool comparing_case_sensitively = false;
  bool DoingClipboardOperation = false;
  std::int32_t (*CustomCompareFunct)(WideView a, WideView b) = nullptr;
  Byte OutputMode = 0;
  std::vector<Byte> Alignments;
  WideString decimal_places_string;
  Single base_compare_float = 0;
  const void* base_compare_prefix_Pointer = nullptr;
  const void* base_compare_suffix_Pointer = nullptr;
  const void* base_compare_pointer = nullptr;
  WideString base_compare_prefix_string;
  WideString base_compare_suffix_string;
  WideString base_compare_string;
  TStoredListInfoHolder StoredListInfo;
  std::unique_ptr<TUndoList> UndoList;  // made with the list

  // The text-mode routines, chosen by SetUnicode.
  void* (*AllocFunct)(std::size_t chars) = nullptr;
  std::size_t (*LengthFunct)(const void* text) = nullptr;
  void* (*newfunct)(const void* text) = nullptr;
  void (*deletefunct)(void*& text) = nullptr;
  std::int32_t (*ComparePosFunct)(const void* text, const void* pattern, bool at_start, bool at_end,
                                  bool is_number) = nullptr;
  std::int32_t (*comparefunct)(LCID locale, std::uint16_t code_page, const void* a, const void* b,
                               std::uint32_t flags) = nullptr;

  // Per-entry comparers of positional search and Find_Word; the base's
  // answer -1 (never equal).
  TCVBaseListFindWordPos FindWordPosFunct = nullptr;
  TCVBaseListSortCompare CompareWordsFunct = nullptr;

 protected:
  std::int32_t DefaultFindWordPos(TCVBaseListObject* Item, bool at_start, bool at_end, bool is_number);
  std::int32_t DefaultCompareWords(TCVBaseListObject* Item);
  // Records a sorting step for undo (undo unit).
  void PushSortingUndo(const TWorkBaseSortInfoRec& rec);
  // Something changed the rows or their values: computed sums are stale.
  void RowsChanged();
  // Removes every row, the last first, through Remove (for
  // ClearButNotGridHeadings). A list whose rows can be freed together more
  // cheaply than one by one does so here, in the same order.
  virtual void RemoveAllRows();

  std::int32_t FCapacity = 0;
  Byte FSortStage = 0;
  std::int32_t fSignature = 0;
  std::int32_t fColumnBeingEdited = -1;
  std::int32_t fSort_start = 0;
  std::int32_t fSort_Finish = 0;
  std::int32_t fnearest_word_num = 0;
  LCID fLCID = 0;
  // FCapacity slots, the first fCount of them the rows. A slot past the
  // count is written (Add, Insert) before it is read and may hold anything:
  // new slots are not filled, and a large table lies on huge pages.
  std::vector<TCVBaseListObject*, TLargeArrayAllocator<TCVBaseListObject*, true>> CurrentList;
  bool fOperatingInUnicode = true;
  bool fListBusy = false;
  TCVActiveLongintList fColumnSetnums;
  std::unique_ptr<TGridHeaderList> fGridHeadings;
  TWordsAndTagsDisplayer fWordsAndTagsDisplayer;
  TExtraFontList fMainExtraFontList;
  std::array<TPrivateObj*, kSortLevels> fPrivateSortData{};
  TCVBaseListObjectClass fEntriesClass = nullptr;
  void* freverse_word = nullptr;
  std::unique_ptr<TParseFormulaHandler> fParseFormulaHandler;
  std::int32_t fCount = 0;
  bool fOrderValid = true;
  bool fFindIgnoresCase = false;
  std::uint32_t fCompareFlags = 0;

 private:
  // Sorting machinery (work_cv_base_sort.cpp).
  void MultiLevelSort(std::int32_t start, std::int32_t finish);
  bool SortOneRange(Byte level, std::int32_t L, std::int32_t R);
  bool SortGroups(Byte level, std::int32_t start, std::int32_t finish);
  void QuickSort(std::int32_t L, std::int32_t R, TCVBaseListSortCompare c);
  std::int32_t CallCompare(TCVBaseListSortCompare c, std::int32_t index);
  std::int32_t Find_WordInListMode(WideView w, WideView prefix, WideView suffix, bool case_sensitive);
  // Find_Word over the whole list with case sensitivity set for this search
  // only; the texts are already in the list's mode.
  std::int32_t Find_WordWithCase(const void* w, const void* prefix, const void* suffix, bool case_sensitive);

  // The internals of the joining and list stream units.
  friend struct TListEditing;
  friend struct TListStreaming;
};

// Stream forms of an entry's extra fonts and category annotations (list
// stream unit). Writers raise on write errors; readers answer false on a
// short stream or a count that the bytes left cannot hold, leaving the list
// empty.
void XSaveToStream(const TExtraFontList& list, TStream& Stream, std::int32_t version);
bool XReadFromStream(TExtraFontList& list, TStream& Stream, std::int32_t version);
void SaveAnnotationsToStream(const TStringColumnAndColourList& list, TStream& Stream);
bool ReadAnnotationsFromStream(TStringColumnAndColourList& list, TStream& Stream);

// A list made and completed (AfterConstruction run).
template <class List, class... Args>
std::unique_ptr<List> CreateList(Args&&... args) {
  auto list = std::make_unique<List>(std::forward<Args>(args)...);
  list->AfterConstruction();
  return list;
}

}  // namespace cv7
