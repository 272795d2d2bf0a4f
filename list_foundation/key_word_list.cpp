// The key-word result list: rows, creation, streams, row access and the
// text export. Sorting and finding are in key_word_list_sort.cpp, the grid,
// numeric data, lemma lines and word cloud in key_word_list_grid.cpp.
#include "list_foundation/key_word_list.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <exception>
#include <filesystem>

#include "list_foundation/holder_base.h"
#include "platform/code_pages.h"
#include "platform/format.h"
#include "platform/safe_file.h"
#include "platform/unicode.h"
#include "platform/utf16_text.h"
#include "platform/wide_path.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/my_types.h"
#include "suite/general/mykpsmall.h"
#include "suite/general/myunicodenew.h"
#include "suite/general/stream_forms.h"
#include "suite/settings/ravelbank.h"

namespace cv7 {

namespace {

// Shared by every key-word list and read in the list constructor. While it is null, new lists get
// no statistics block, and their SaveToStream and ReadFromStream then answer false.
std::atomic<TKeyWordStatsMaker> g_stats_maker{nullptr};

// Layout versions of the entry stream.
constexpr std::int32_t kLastVersionWithoutAffixes = 10;  // 12 bytes, then the word
// Layout 22 sits on both sides of the change: it still has the 4 padding bytes (v <= 22), but its
// negative byte is already taken as stored (only v < 22 derives it).
constexpr std::int32_t kLastVersionWithPadding = 22;     // 48 bytes, no string list
constexpr std::int32_t kFirstVersionWithNegativeByte = 22;
// Layouts 11 to 22 carry 4 unused bytes after the 44-byte record.
constexpr std::int64_t kOldPadding = 4;
// These 12 bytes are freq, rc_freq and keyness, at the same offsets 0, 4 and 8 as in the full
// record, so one decoding serves both layouts.
constexpr std::int64_t kOldestRecordBytes = 12;

// Writes the lowest byte first whatever the machine's own byte order: 258 becomes 2, 1, 0, 0. The
// shifts work on the unsigned value, so negative numbers keep their bit pattern.
void PutI32(std::uint8_t* at, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(u >> (8 * i));
}
std::int32_t GetI32(const std::uint8_t* at) {
  std::uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(at[i]) << (8 * i);
  return static_cast<std::int32_t>(u);
}
// Stores the bit pattern of the float, not a converted number, so GetF32 gives back exactly the
// same value.
void PutF32(std::uint8_t* at, float v) {
  std::uint32_t u = 0;
  std::memcpy(&u, &v, 4);
  PutI32(at, static_cast<std::int32_t>(u));
}
float GetF32(const std::uint8_t* at) {
  const auto u = static_cast<std::uint32_t>(GetI32(at));
  float v = 0;
  std::memcpy(&v, &u, 4);
  return v;
}

// Counts units (UTF-16 units or single bytes) up to the terminator, not memory size. The unicode
// flag must be the mode the text was allocated in, or the scan misses the terminator.
std::size_t StoredLength(const void* p, bool unicode) {
  if (!p) return 0;
  return unicode ? WideLength(static_cast<const char16_t*>(p)) : std::strlen(static_cast<const char*>(p));
}

// Locale and code page a new list takes: the owner's text settings, or the
// settings buffer's when the owner is no results holder.
struct ListLocale {
  LCID lcid = 0;
  std::uint16_t code_page = 0;
};

// A null owner and an owner whose HolderTextSettings answers null are treated alike: both fall
// back to the settings buffer.
ListLocale OwnerLocale(TCVBaseHolder* owner) {
  if (const textsett_rec32* text_settings = owner ? owner->HolderTextSettings() : nullptr)
    return {text_settings->LocaleId(), text_settings->CodePage()};
  textsett_rec32 settings;
  GetTextSettings(settings);
  return {settings.LocaleId(), settings.CodePage()};
}

}  // namespace

// Answers the previous maker, so a caller can put it back later. Lists that already exist keep the
// statistics object they were built with.
TKeyWordStatsMaker SetKeyWordStatsMaker(TKeyWordStatsMaker maker) { return g_stats_maker.exchange(maker); }
TKeyWordStatsMaker GetKeyWordStatsMaker() { return g_stats_maker.load(); }

// ===========================================================================
// TKeyWordEntry
// ===========================================================================

TKeyWordEntry::TKeyWordEntry(TCVBaseDataClass* AParent, bool using_Unicode)
    : TCVBaseListObject(AParent, using_Unicode), fUnicode(using_Unicode) {}

// The texts move into the row's own buffers, and the string fields of rec are emptied first so
// that data holds no second copy that could go stale. Code that needs them in a record must refill
// them, as KeywordData does. The delegated constructor has finished by then, so an exception in
// this body still runs the destructor and frees the texts made so far.
TKeyWordEntry::TKeyWordEntry(TCVBaseDataClass* AParent, bool using_Unicode, TKeyword_entry_rec rec)
    : TKeyWordEntry(AParent, using_Unicode) {
  w = NewText(rec.w);
  prefix = NewText(rec.prefix);
  suffix = NewText(rec.suffix);
  rec.w.clear();
  rec.prefix.clear();
  rec.suffix.clear();
  data = std::move(rec);
}

TKeyWordEntry::~TKeyWordEntry() { FreeTexts(); }

void TKeyWordEntry::FreeTexts() {
  if (w) deletefunct(w);
  if (prefix) deletefunct(prefix);
  if (suffix) deletefunct(suffix);
}

// An empty text is stored as null, so null and empty mean the same throughout the row. Single-byte
// rows are encoded in the parent's code page, or code page 0 without a parent.
void* TKeyWordEntry::NewText(WideView text) const {
  if (text.empty()) return nullptr;
  if (fUnicode) return MyNewPChar(text);
  return MyNewPAnsichar(std::string_view(WideToCodePage(Parent ? Parent->Codepage : 0, text)));
}

// The new text is made before the old one is freed: if making it throws, the slot keeps its old
// text, and text may even be a view into the buffer being replaced.
void TKeyWordEntry::ReplaceText(void*& slot, WideView text) {
  void* fresh = NewText(text);
  if (slot) deletefunct(slot);
  slot = fresh;
}

TCVBaseListObject* TKeyWordEntry::ResetData() {
  TCVBaseListObject::ResetData();
  FreeTexts();
  data = TKeyword_entry_rec{};
  return this;
}

// The stored texts are not touched here, only the flag that says how to read them. Convert them
// first with ConvertToUnicode, or single-byte texts would be read as UTF-16.
void TKeyWordEntry::ChangeUnicode(bool Value) {
  TCVBaseListObject::ChangeUnicode(Value);
  fUnicode = Value;
}

// fUnicode stays false here, so a second call before ChangeUnicode would take the converted texts
// for single-byte ones.
void TKeyWordEntry::ConvertToUnicode(std::uint16_t cp) {
  // Only single-byte texts are converted; the list changes the mode after.
  if (fUnicode) return;
  w = BaseConvertedToUnicode(cp, w);
  prefix = BaseConvertedToUnicode(cp, prefix);
  suffix = BaseConvertedToUnicode(cp, suffix);
}

// The argument order turns round: this method takes row then column, NumericalData takes column
// then row. A row without a parent gives 0.
Single TKeyWordEntry::GetAValueAsSingle(std::int32_t RowNum, std::int32_t ColNum) {
  return Parent ? static_cast<Single>(Parent->NumericalData(ColNum, RowNum)) : Single{0};
}

// The stored texts are always read in the row's own mode: reading them in
// another would run past their end.
WideString TKeyWordEntry::MainWordOnly(bool) { return DataPointerToString(w, Parent ? Parent->Codepage : 0, fUnicode); }
WideString TKeyWordEntry::MainWordPrefix(bool) {
  return DataPointerToString(prefix, Parent ? Parent->Codepage : 0, fUnicode);
}
WideString TKeyWordEntry::MainWordSuffix(bool) {
  return DataPointerToString(suffix, Parent ? Parent->Codepage : 0, fUnicode);
}

WideString TKeyWordEntry::GetAWordAsString(std::int32_t ARowNum, std::int32_t AColNum, bool use_unicode) {
  switch (AColNum) {
    case kKWColWord:
      return MainWordOnly(use_unicode);
    case kKWColFreq:
      return IntToStr(data.freq);
    case kKWColTexts:
      return IntToStr(data.n_texts);
    case kKWColRCFreq:
      return IntToStr(data.rc_freq);
    case kKWColSet:
      return GetCategory(kKWColSet).text;
    default:
      return TCVBaseListObject::GetAWordAsString(ARowNum, AColNum, use_unicode);
  }
}

// Changing the frequency does not recompute keyness or the other statistics. Columns without a
// case ignore the value.
void TKeyWordEntry::SetAWordAsString(std::int32_t, std::int32_t AColNum, WideView Value, bool) {
  switch (AColNum) {
    case kKWColWord:
      ReplaceText(w, Value);
      break;
    case kKWColFreq: {
      std::int32_t n = 0;
      // Parsing goes through n, so a text that is no number leaves the old frequency in place.
      if (TryStrToInt(Value, n)) data.freq = n;
      break;
    }
    case kKWColSet:
      SetCategoryString(Value, kKWColSet);
      break;
    default:
      break;
  }
}

WideString TKeyWordEntry::GetAPrefixAsString(std::int32_t AColNum) {
  return AColNum == kKWColWord ? MainWordPrefix(fUnicode) : WideString();
}

void TKeyWordEntry::SetAPrefixAsString(std::int32_t, std::int32_t AColNum, WideView Value, bool) {
  if (AColNum == kKWColWord) ReplaceText(prefix, Value);
}

WideString TKeyWordEntry::GetASuffixAsString(std::int32_t AColNum) {
  return AColNum == kKWColWord ? MainWordSuffix(fUnicode) : WideString();
}

void TKeyWordEntry::SetASuffixAsString(std::int32_t, std::int32_t AColNum, WideView Value, bool) {
  if (AColNum == kKWColWord) ReplaceText(suffix, Value);
}

// Adds the units of word, prefix and suffix. The sum is capped before it is narrowed, so it cannot
// turn negative.
std::int32_t TKeyWordEntry::WordLength(bool) {
  const std::size_t n = StoredLength(w, fUnicode) + StoredLength(prefix, fUnicode) + StoredLength(suffix, fUnicode);
  return static_cast<std::int32_t>(std::min<std::size_t>(n, INT32_MAX));
}

namespace {

// A text read in the stream's mode, turned into the row's mode when the two
// differ.
void* ReadText(TStream& Stream, bool stream_unicode, bool row_unicode, std::uint16_t cp) {
  void* p = ReadUnknownLengthPointer(Stream, stream_unicode);
  // A null pointer, which stands for an empty text, needs no conversion. Otherwise the text read
  // is replaced by a converted copy and freed with the deleter of its own kind; the caller owns
  // the result.
  if (!p || stream_unicode == row_unicode) return p;
  void* converted = nullptr;
  if (stream_unicode) {
    auto* wide = static_cast<char16_t*>(p);
    converted = MyNewPAnsichar(std::string_view(WideToCodePage(cp, WideView(wide))));
    DeletePWideChar(wide);
  } else {
    auto* ansi = static_cast<char*>(p);
    converted = MyNewPChar(WideView(CodePageToWide(cp, std::string_view(ansi))));
    DeletePAnsichar(ansi);
  }
  return converted;
}

// The row's mode decides how p is read and the stream's mode how it is written. In the two
// converting branches the modes differ, so the row's mode is the opposite of stream_unicode.
void WriteText(TStream& Stream, const void* p, bool stream_unicode, bool row_unicode, std::uint16_t cp) {
  if (stream_unicode == row_unicode) {
    WriteUnknownLengthPointer(Stream, p, row_unicode);
  } else if (stream_unicode) {
    WriteUnknownLengthWide(Stream, TCVBaseListObject::DataPointerToString(p, cp, false));
  } else {
    WriteUnknownLengthAnsi(Stream, WideToCodePage(cp, TCVBaseListObject::DataPointerToString(p, cp, true)));
  }
}

}  // namespace

// The parent's version selects the layout, so the list must know the stream's version before its
// rows are read. Version 10 has 12 bytes and the word; version 22 has 44 + 4 bytes, prefix, suffix
// and word; version 23 has 44 bytes, the string list, prefix, suffix and word. On failure the row
// may be partly filled.
bool TKeyWordEntry::ReadFromStream(TStream& Stream, bool use_unicode) {
  try {
    ResetData();
    const std::int32_t v = Parent ? Parent->VersionNumber() : kKeyWordListVersion;
    const std::uint16_t cp = Parent ? Parent->Codepage : 0;
    std::array<std::uint8_t, kKeywordRecordBytes> b{};
    if (v <= kLastVersionWithoutAffixes) {
      Stream.ReadBuffer(b.data(), kOldestRecordBytes);
    } else {
      Stream.ReadBuffer(b.data(), static_cast<std::int64_t>(b.size()));
      // The padding has no use but must be consumed, or the prefix would be read 4 bytes too
      // early.
      if (v <= kLastVersionWithPadding) {
        std::uint8_t unused[kOldPadding];
        Stream.ReadBuffer(unused, kOldPadding);
      }
    }
    data.freq = GetI32(&b[0]);
    data.rc_freq = GetI32(&b[4]);
    data.keyness = GetF32(&b[8]);
    if (v > kLastVersionWithoutAffixes) {
      data.n_texts = GetI32(&b[12]);
      data.bic = GetF32(&b[16]);
      std::memcpy(data.reserved_20, &b[20], sizeof(data.reserved_20));
      data.log_ratio = GetF32(&b[24]);
      data.negative = b[28];
      std::memcpy(data.reserved_29, &b[29], sizeof(data.reserved_29));
    }
    if (v > kLastVersionWithPadding && !data.extra_list.LoadFromStream(Stream)) return false;
    if (v > kLastVersionWithoutAffixes) {
      prefix = ReadText(Stream, use_unicode, fUnicode, cp);
      suffix = ReadText(Stream, use_unicode, fUnicode, cp);
      // For layouts 11 to 21 the sign of keyness replaces the byte just read: a keyness of -7.5
      // gives 1, and 0 or above gives 0.
      if (v < kFirstVersionWithNegativeByte) data.negative = data.keyness < 0 ? 1 : 0;
    }
    w = ReadText(Stream, use_unicode, fUnicode, cp);
    if (Parent) {
      // The flag is only raised here, never lowered, so one row with an affix is enough to set it
      // for the list.
      if (v > kLastVersionWithoutAffixes && (StoredLength(prefix, fUnicode) > 0 || StoredLength(suffix, fUnicode) > 0))
        Parent->StoredListInfo.data.has_affixes = 1;
      TCloudDataRec& cloud = Parent->cloudData;
      // Each row read widens the list's frequency range; nothing here narrows it again.
      cloud.lowest_frequency = std::min(cloud.lowest_frequency, data.freq);
      cloud.highest_frequency = std::max(cloud.highest_frequency, data.freq);
    }
    return true;
  } catch (const std::exception&) {
    Stream.NoteCaughtFailure();
    return false;
  }
}

bool TKeyWordEntry::CarriesAffixes() const {
  return StoredLength(prefix, fUnicode) > 0 || StoredLength(suffix, fUnicode) > 0;
}

// Writes the newest layout whatever the parent's version: record, string list, prefix, suffix,
// word, with no padding. The list therefore raises its version before saving. Field offsets and
// order must stay in step with ReadFromStream.
bool TKeyWordEntry::SaveToStream(TStream& Stream, bool use_unicode) {
  try {
    std::array<std::uint8_t, kKeywordRecordBytes> b{};
    PutI32(&b[0], data.freq);
    PutI32(&b[4], data.rc_freq);
    PutF32(&b[8], data.keyness);
    PutI32(&b[12], data.n_texts);
    PutF32(&b[16], data.bic);
    std::memcpy(&b[20], data.reserved_20, sizeof(data.reserved_20));
    PutF32(&b[24], data.log_ratio);
    b[28] = data.negative;
    std::memcpy(&b[29], data.reserved_29, sizeof(data.reserved_29));
    Stream.WriteBuffer(b.data(), static_cast<std::int64_t>(b.size()));
    data.extra_list.SaveToStream(Stream);
    const std::uint16_t cp = Parent ? Parent->Codepage : 0;
    WriteText(Stream, prefix, use_unicode, fUnicode, cp);
    WriteText(Stream, suffix, use_unicode, fUnicode, cp);
    WriteText(Stream, w, use_unicode, fUnicode, cp);
    return true;
  } catch (const std::exception&) {
    Stream.NoteCaughtFailure();
    return false;
  }
}

// ===========================================================================
// TKeyWordList: creation
// ===========================================================================

TKeyWordList::TKeyWordList(TCVBaseHolder* APatrao, TCVBaseListObjectClass TheEntriesClass, std::int32_t signature, Byte)
    : TOwningList(APatrao, TheEntriesClass ? TheEntriesClass : &NewEntryOf<TKeyWordEntry>, signature, false,
                  OwnerLocale(APatrao).code_page, OwnerLocale(APatrao).lcid, 1, 11) {
  OnNumericalData = [this](std::int32_t column, std::int32_t row) { return NumericalData(column, row); };
  CompareWordsFunct = SortCompare(&TKeyWordList::CompareWords);
  FindWordPosFunct = FindWordPos(&TKeyWordList::PositionTest);
  // The maker is asked once, during construction, so it has to be registered before the list is
  // created.
  if (TKeyWordStatsMaker maker = GetKeyWordStatsMaker()) fKWStats = maker(APatrao, CurrentSignature(current_tool_var));
}

// The rows are cleared while the object is still a TKeyWordList; once a base destructor runs,
// overrides of this class no longer apply.
TKeyWordList::~TKeyWordList() {
  // The rows are ours: Remove frees them.
  ClearButNotGridHeadings();
  fKWStats.reset();
}

std::unique_ptr<TKeyWordList> TKeyWordList::Make(TCVBaseHolder* APatrao, std::int32_t signature) {
  return CreateList<TKeyWordList>(APatrao, &NewEntryOf<TKeyWordEntry>, signature, Byte{1});
}

void TKeyWordList::AfterConstruction() {
  TCVBaseLemmaMatchCapableList::AfterConstruction();
  // The base steps end on an alphabetical sort; a new key-word list sorts by
  // keyness.
  SetSortSettingsToDefault(true);
  // Copied after the reset, so it holds the keyness default and not the alphabetical order.
  LastCVSortSettings = CVSortSettings;
}

// ===========================================================================
// Rows
// ===========================================================================

std::int32_t TKeyWordList::AddKeyword(TKeyword_entry_rec rec) {
  // The unique_ptr owns the row until Add has returned, so a throwing Add does not leak it. After
  // that the list owns it and the pointer is released.
  auto entry = std::make_unique<TKeyWordEntry>(this, OperatingInUnicode(), std::move(rec));
  const std::int32_t index = Add(entry.get());
  entry.release();
  return index;
}

// The row is used without a range test, so ARow must name an existing row; KeywordAsString accepts
// any index. The texts are fetched separately because the row's data keeps its string fields
// empty.
void TKeyWordList::KeywordData(std::int32_t ARow, TKeyword_entry_rec& rec) const {
  TKeyWordEntry* e = Entry(ARow);
  rec = e->data;
  rec.w = e->MainWordOnly(OperatingInUnicode());
  rec.prefix = e->MainWordPrefix(OperatingInUnicode());
  rec.suffix = e->MainWordSuffix(OperatingInUnicode());
}

void TKeyWordList::KeywordAsString(std::int32_t ARow, WideString& s) const {
  if (ARow >= 0 && ARow < Count())
    s = Entry(ARow)->MainWordOnly(OperatingInUnicode());
  else
    s.clear();
}

std::unique_ptr<TMyStreamableStringlist> TKeyWordList::KWSAsStringList() const {
  auto list = std::make_unique<TMyStreamableStringlist>();
  for (std::int32_t i = 0; i < Count(); ++i) list->Add(Entry(i)->MainWordOnly(OperatingInUnicode()));
  return list;
}

// The floor of 1 means trimming never empties a list: a setting of 0 still keeps one row.
std::int32_t TKeyWordList::MaxWanted() const { return std::max<std::int32_t>(1, Settings.MaxWanted()); }

// Keeps the strongest rows, frees the rest and leaves the list in descending signed keyness. With
// 700 rows and a limit of 500, rows 500 to 699 are freed and 200 is returned. Ranking by signed
// keyness drops the most negative rows first; ranking by absolute keyness lets strongly negative
// ones survive.
std::int32_t TKeyWordList::TrimToMaxWanted(bool by_signed_keyness) {
  const std::int32_t limit = MaxWanted();
  std::int32_t freed = 0;
  bool on_signed_keyness = false;
  if (Count() > limit) {
    Set1Sort(0, by_signed_keyness ? kws_keyness : kws_abs_keyness);
    // The order must be descending, because the rows cut off are those at the end.
    if (GetSortAscends(0)) ToggleMainSortAscends();
    DoASort(-1, 0, Count() - 1, false);
    on_signed_keyness = by_signed_keyness;
    for (std::int32_t i = limit; i < Count(); ++i) {
      // The slot is nulled at once so that it never points to a freed row; Pack then removes the
      // empty slots in one pass, and Count() stays steady during the loop.
      delete GetEntry(i);
      PutEntry(i, nullptr);
      ++freed;
    }
    Pack();
  }
  // Needed when nothing was trimmed or when the ranking was by absolute keyness. A trim by signed
  // keyness has already left the rows in this order.
  if (!on_signed_keyness && Count() > 1) {
    Set1Sort(0, kws_keyness);
    SetSortAscends(0, false);
    DoASort(-1, 0, Count() - 1, false);
  }
  return freed;
}

bool TKeyWordList::SavedToFileByWordList(WideView) { return true; }

// ===========================================================================
// Streams
// ===========================================================================

namespace {

// A null pointer or a row of another class counts as having no affixes, since the cast then gives
// null.
bool CarriesAffixes(TCVBaseListObject* e) {
  const auto* row = dynamic_cast<const TKeyWordEntry*>(e);
  return row && row->CarriesAffixes();
}

// Whether any row written (joined rows included) carries a prefix or a
// suffix: exactly what a reader of the stream will find.
bool WrittenRowsCarryAffixes(TKeyWordList& list) {
  for (std::int32_t i = 0; i < list.Count(); ++i) {
    TCVBaseListObject* e = list.GetEntry(i);
    // A row that is not written is skipped together with its joined rows: its affixes would set a
    // flag that no reader could rebuild from the stream.
    if (!TCVBaseDataClass::IsWrittenRow(e)) continue;
    if (CarriesAffixes(e)) return true;
    if (const TJoinlist* joins = e->OwnJoinlist())
      for (TCVBaseListObject* j : joins->items)
        if (CarriesAffixes(j)) return true;
  }
  return false;
}

}  // namespace

bool TKeyWordList::SaveToStream(TStream& Stream) {
  try {
    // Raised before anything is written, because the rows use the newest layout. A higher version
    // already set is kept.
    SetVersionNumber(std::max(VersionNumber(), kKeyWordListVersion));
    // A reader sets the stored has-affixes flag from the rows it reads; the
    // flag is written the same way, so that reading and saving again gives
    // the same bytes.
    StoredListInfo.data.has_affixes = WrittenRowsCarryAffixes(*this) ? 1 : 0;
    // ReadFromStream reads this byte first and ignores its value, but it has to be there or
    // everything after it shifts by one.
    Stream.WriteByte(0);
    if (!TCVBaseLemmaMatchCapableList::SaveToStream(Stream)) return false;
    // A stream without its statistics block could not be read back.
    if (!fKWStats) return false;
    return fKWStats->SaveToStream(Stream);
  } catch (const std::exception&) {
    Stream.NoteCaughtFailure();
    return false;
  }
}

bool TKeyWordList::ReadFromStream(TStream& Stream) {
  // Reset first, so a read that fails part-way leaves the text counts marked as not identified.
  n_texts_identified = false;
  try {
    std::uint8_t reserved = 0;
    if (!Stream.TryReadBuffer(&reserved, 1, "reserved byte")) return false;
    if (!TCVBaseLemmaMatchCapableList::ReadFromStream(Stream)) return false;
    // The statistics block follows the rows, and its count of texts decides below whether n_texts
    // can be relied on. A list built without a maker fails here even though its rows were read.
    if (!fKWStats || !fKWStats->ReadFromStream(Stream)) return false;
    const std::int32_t texts = fKWStats->Count();
    if (VersionNumber() < 12) {
      // Older lists knew the number of texts only for a single text.
      n_texts_identified = texts == 1;
      // With a single text each key word must come from that one, so every row gets 1. With two or
      // more, the rows keep what they have and the flag stays false.
      if (n_texts_identified)
        for (std::int32_t i = 0; i < Count(); ++i) Entry(i)->data.n_texts = 1;
    } else {
      n_texts_identified = texts >= 1;
    }
    return true;
  } catch (const std::exception&) {
    Stream.NoteCaughtFailure();
    return false;
  }
}

// ===========================================================================
// Text export
// ===========================================================================

bool TKeyWordList::SaveKeyWordsAsText(WideView FName) {
  try {
    // Without a file name nothing is built or written and the answer is false.
    if (FName.empty()) return false;
    TUtf16TextBytes text;
    for (std::int32_t i = 0; i < Count(); ++i) {
      MyYieldProcess();
      TKeyWordEntry* e = Entry(i);
      // One line per row: the word without its prefix and suffix, a tab, and the frequency without
      // decimals.
      text.Add(e->MainWordOnly(OperatingInUnicode())).Add(u"\t");
      text.Add(Format(u"%.0n", {static_cast<double>(e->data.freq)})).EndLine();
    }
    // The file is touched only after the whole text has been built in memory, so a failure in the
    // loop leaves an existing file as it was.
    return ReplaceFileContents(PathFromWide(FName), text.Bytes());
  } catch (const std::exception&) {
    LogCaughtFailure("TKeyWordList::SaveKeyWordsAsText: " + Utf16ToUtf8(FName));
    return false;
  }
}

}  // namespace cv7
