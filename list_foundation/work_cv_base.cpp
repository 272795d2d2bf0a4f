/*
 * Holds the storage and bookkeeping the lists share: a table of entry pointers, where an entry
 * gets a private object for flags, annotations and joined entries only when one is needed. Texts
 * are untyped pointers to UTF-16 or code-page text, and SetUnicode picks the matching routines for
 * the list while each entry carries its own pair. Creation takes two steps, since
 * AfterConstruction repeats the set-up once virtual calls reach the descendant. Changes to the
 * rows go through RowsChanged, which drops cached cumulative figures. A join is recorded on both
 * sides, in the head's join list and in the joined entry's fJoinedInto, and both destructors undo
 * these links.
 */
#include "list_foundation/work_cv_base.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>
#include <unordered_set>

#include "list_foundation/headings_u.h"
#include "list_foundation/parser.h"
#include "list_foundation/undo_list.h"
#include "platform/char_types.h"
#include "platform/code_pages.h"
#include "platform/collation.h"
#include "platform/format.h"
#include "platform/locales.h"
#include "platform/unicode.h"
#include "stats_headings_dialogs/dispersion_stats.h"
#include "suite/general/mykpsmall.h"
#include "suite/general/myunicodenew.h"
#include "suite/general/wdef.h"

namespace cv7 {

namespace {

// Heading-list type of a list's empty heading list.
constexpr Byte kNoListType = 25;

// Index checks are programming checks: always on, with the list's own texts.
[[noreturn]] void IndexAssertion(WideView fmt, std::int32_t index, std::int32_t count) {
  // Does not return, so callers such as GetEntry read the slot straight after the check without a
  // branch of their own.
  AssertionFailure(Utf16ToUtf8(Format(fmt, {index, count})));
}

[[noreturn]] void ListError(WideView fmt, std::initializer_list<FormatArg> args) {
  // Throws, so the code after a failed range check in Remove, Insert and SetCapacity is never
  // reached and the table stays as it was.
  throw EListError(Utf16ToUtf8(Format(fmt, args)));
}

// --- text-mode routines -------------------------------------------------------

void* AllocWide(std::size_t chars) { return new char16_t[chars + 1](); }
// One unit more than asked for, all zero-filled, so a text of up to chars units is terminated
// without further work: 3 gives four zero bytes.
void* AllocAnsi(std::size_t chars) { return new char[chars + 1](); }
std::size_t LengthWide(const void* text) { return WideLength(static_cast<const char16_t*>(text)); }
std::size_t LengthAnsi(const void* text) { return text ? std::strlen(static_cast<const char*>(text)) : 0; }
void* NewWide(const void* text) { return MyNewPChar(static_cast<const char16_t*>(text)); }
void* NewAnsi(const void* text) { return MyNewPAnsichar(static_cast<const char*>(text)); }
void DeleteWide(void*& text) {
  auto* p = static_cast<char16_t*>(text);
  DeletePWideChar(p);
  // Only the typed copy went to the free routine, so the caller's own variable is cleared here.
  // SetUnicode relies on this: it frees freverse_word without resetting it, and the destructor
  // tests that pointer again later.
  text = nullptr;
}
// Fits texts made by NewAnsi only. SetUnicode and ChangeUnicode therefore set the creating and the
// freeing routine together.
void DeleteAnsi(void*& text) {
  auto* p = static_cast<char*>(text);
  DeletePAnsichar(p);
  text = nullptr;
}

// A null pointer reads as an empty text. The view borrows the memory and ends at the first zero
// unit, so it must not outlive the stored text.
WideView WideOf(const void* p) {
  return p ? WideView(static_cast<const char16_t*>(p)) : WideView();
}
std::string_view AnsiOf(const void* p) {
  return p ? std::string_view(static_cast<const char*>(p)) : std::string_view();
}

// Answers 0 for a hit. The tests are ranked: is_number comes first and ignores the pattern, so
// "ab7" gives 0 and "abc" gives 1; then at_start wins over at_end if both are set; with neither,
// the pattern may stand anywhere in the text.
template <typename View>
std::int32_t ComparePosTexts(View text, View pattern, bool at_start, bool at_end, bool is_number) {
  if (is_number) {
    for (auto c : text)
      if (c >= '0' && c <= '9') return 0;
    return 1;
  }
  if (at_start) {
    for (std::size_t i = 0; i < pattern.size(); ++i) {
      // A text shorter than the pattern is padded with 0, so "ca" against the pattern "cat"
      // differs at the third place and gives 1, while "cat" against "cab" gives -1 because b comes
      // before t. Both sides are widened the same way before the unsigned comparison, which keeps
      // bytes above 127 behind the ASCII ones even where char is signed.
      const auto t = i < text.size() ? text[i] : 0;
      if (t != pattern[i]) return static_cast<std::uint32_t>(pattern[i]) < static_cast<std::uint32_t>(t) ? -1 : 1;
    }
    return 0;
  }
  // Containment has no order, so a miss is 1 and never -1. An empty pattern is found in any text.
  if (!at_end) return text.find(pattern) != View::npos ? 0 : 1;
  // Must come before the subtraction below, which is unsigned and would wrap for a text shorter
  // than the pattern. For "walking" and "ing" the tail starts at 7 - 3 = 4 and matches.
  if (text.size() < pattern.size()) return 1;
  const View tail = text.substr(text.size() - pattern.size());
  const int c = tail.compare(pattern);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

// Compares code units without any locale, so "Z" comes before "a". It is the comparison a new list
// starts with in CustomCompareFunct.
std::int32_t CrudeStringComparison(WideView a, WideView b) {
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

std::int32_t ComparePosWide(const void* text, const void* pattern, bool at_start, bool at_end, bool is_number) {
  // A missing text or pattern is a miss. Without this line WideOf would turn null into an empty
  // text, and an empty pattern would then count as found.
  if (!text || !pattern) return 1;
  return ComparePosTexts(WideOf(text), WideOf(pattern), at_start, at_end, is_number);
}

std::int32_t ComparePosAnsi(const void* text, const void* pattern, bool at_start, bool at_end, bool is_number) {
  if (!text || !pattern) return 1;
  return ComparePosTexts(AnsiOf(text), AnsiOf(pattern), at_start, at_end, is_number);
}

// The code page is not needed for UTF-16, but the parameter has to stay so that this routine and
// CompareStoredAnsi fit the same comparefunct pointer.
std::int32_t CompareStoredWide(LCID locale, std::uint16_t, const void* a, const void* b, std::uint32_t flags) {
  return CompareStringLocale(locale, WideOf(a), WideOf(b), flags);
}

std::int32_t CompareStoredAnsi(LCID locale, std::uint16_t code_page, const void* a, const void* b,
                               std::uint32_t flags) {
  return CompareStringLocale(locale, code_page, AnsiOf(a), AnsiOf(b), flags);
}

// --- shared records ------------------------------------------------------------

TStringTrueColumnAndColourRec* TStringColumnAndColourList::Find(std::int32_t true_column) {
  // The first record for the column wins; the setters below keep to one record per column. The
  // answer points into items, so it must not be kept across an addition to the list.
  for (auto& r : items)
    if (r.true_column == true_column) return &r;
  return nullptr;
}

const TStringTrueColumnAndColourRec* TStringColumnAndColourList::Find(std::int32_t true_column) const {
  for (const auto& r : items)
    if (r.true_column == true_column) return &r;
  return nullptr;
}

// Writes each field at a fixed offset, low byte first, so the stored form depends neither on
// compiler padding nor on the machine's byte order. The offsets must agree with FromBytes: version
// at 0, four flags from 4, the colour at 8, two flags at 12 and 13, spareB at 14 and spare from
// 16.
TPrivateDetailsRec3::Bytes TPrivateDetailsRec3::ToBytes() const {
  Bytes b{};
  auto put32 = [&b](std::size_t at, std::uint32_t v) {
    // Shifts by 0, 8, 16 and 24 bits: the value 0x0102 is written as 02 01 00 00.
    for (std::size_t i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  put32(0, static_cast<std::uint32_t>(version));
  b[4] = joined_elsewhere;
  b[5] = matched;
  b[6] = deleted;
  b[7] = marcacao;
  put32(8, static_cast<std::uint32_t>(to_v3_category_colour));
  b[12] = join_created_in_load;
  b[13] = not_for_saving;
  b[14] = static_cast<std::uint8_t>(spareB);
  b[15] = static_cast<std::uint8_t>(spareB >> 8);
  std::copy(spare.begin(), spare.end(), b.begin() + 16);
  return b;
}

TPrivateDetailsRec3 TPrivateDetailsRec3::FromBytes(std::span<const std::uint8_t> bytes) {
  Bytes b{};
  // Takes at most kByteSize bytes. A shorter record leaves the remaining fields zero, and a longer
  // one is cut.
  std::copy_n(bytes.begin(), std::min(bytes.size(), kByteSize), b.begin());
  auto get32 = [&b](std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(b[at + i]) << (8 * i);
    // The value is put together unsigned and converted at the end, so negative numbers survive the
    // round trip: four bytes FF give 0xFFFFFFFF, which is -1.
    return static_cast<std::int32_t>(v);
  };
  TPrivateDetailsRec3 d;
  d.version = get32(0);
  d.joined_elsewhere = b[4];
  d.matched = b[5];
  d.deleted = b[6];
  d.marcacao = b[7];
  d.to_v3_category_colour = get32(8);
  d.join_created_in_load = b[12];
  d.not_for_saving = b[13];
  d.spareB = static_cast<std::uint16_t>(b[14] | (b[15] << 8));
  std::copy(b.begin() + 16, b.end(), d.spare.begin());
  return d;
}

// Lists the head's value first and then the frequency of each joined entry; a head value of 0 is
// left out, while an empty slot counts as 0. A positive max_allowed fixes the length: head 5 with
// joins 3 and 9 gives 5, 3, 9, 0, 0 for a maximum of 5, and stays 5, 3, 9 for a maximum of 0.
std::vector<std::int32_t> TJoinlist::AsArrayOfIntegers(std::int32_t head_value, std::int32_t max_allowed) const {
  std::vector<std::int32_t> values;
  values.reserve(items.size() + 1);
  if (head_value != 0) values.push_back(head_value);
  for (TCVBaseListObject* e : items) values.push_back(e ? e->WordFrequency() : 0);
  if (max_allowed > 0 && static_cast<std::size_t>(max_allowed) > values.size()) values.resize(max_allowed, 0);
  if (max_allowed > 0 && static_cast<std::size_t>(max_allowed) < values.size()) {
    // The sort decides which values survive the cut, so after it the head's value need no longer
    // be first, or be there at all.
    SortAnArrayOfIntegers(values, true);
    values.resize(static_cast<std::size_t>(max_allowed));
  }
  return values;
}

void TJoinlist::AddOwned(TCVBaseListObject* entry) {
  // The flags may lag behind the items, a missing flag meaning not owned. They are padded first,
  // or the new 1 would fall to an earlier entry: with 3 items and 1 flag, the padding gives 3
  // flags and the new one lands at index 3 beside its item.
  owned.resize(items.size(), 0);
  items.push_back(entry);
  owned.push_back(1);
}

void TJoinlist::SetOwned(std::int32_t i, bool value) {
  if (i < 0 || i >= Count()) return;
  if (owned.size() < items.size()) owned.resize(items.size(), 0);
  owned[static_cast<std::size_t>(i)] = value ? 1 : 0;
}

// DetachJoined, RestorePrivateDetails and the entry destructor recompute join_created_in_load from
// this answer, so the flag follows the ownership marks.
bool TJoinlist::OwnsAny() const {
  for (std::size_t i = 0; i < owned.size() && i < items.size(); ++i)
    if (owned[i]) return true;
  return false;
}

// Takes the entry out without freeing it. An index out of range is ignored, which lets the entry
// destructor hand over IndexOf's -1 as it is. The ownership flag goes with the item, or the later
// flags would slip by one place.
void TJoinlist::RemoveAt(std::int32_t i) {
  if (i < 0 || i >= Count()) return;
  const auto at = static_cast<std::size_t>(i);
  items.erase(items.begin() + static_cast<std::ptrdiff_t>(at));
  if (at < owned.size()) owned.erase(owned.begin() + static_cast<std::ptrdiff_t>(at));
}

std::int32_t TJoinlist::IndexOf(const TCVBaseListObject* entry) const {
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i] == entry) return static_cast<std::int32_t>(i);
  return -1;
}

TPrivateObj::~TPrivateObj() { ClearPrivateJoins(); }

void TPrivateObj::ClearPrivateJoins() {
  // Take the list first: a freed entry must not find itself in it.
  TJoinlist joins;
  std::swap(joins, joinlist);
  fdetails.join_created_in_load = 0;
  for (std::int32_t i = 0; i < joins.Count(); ++i) {
    TCVBaseListObject* e = joins[i];
    if (!e) continue;
    // Clears the back link only if it leads here, so an entry that has since moved to another head
    // keeps its new link. Doing this before the delete also spares the freed entry's destructor a
    // search of this head's list.
    if (e->fJoinedInto && (e->fJoinedInto == owner_entry || e->fJoinedInto->privateobj.get() == this))
      e->fJoinedInto = nullptr;
    // Entries not flagged as owned are merely let go: this object has no right to free them.
    if (joins.IsOwned(i)) delete e;
  }
}

TEntryRef::TEntryRef(TCVBaseListObject* entry) {
  if (!entry) return;
  // The references to one entry share a single cell, made when the first of them is created. It
  // starts at 0 because the increment below counts this reference too.
  if (!entry->fRefCell) entry->fRefCell = new TEntryRefCell{entry, 0};
  cell_ = entry->fRefCell;
  ++cell_->refs;
}

TEntryRef::TEntryRef(const TEntryRef& other) : cell_(other.cell_) {
  if (cell_) ++cell_->refs;
}

TEntryRef::~TEntryRef() {
  // The count drops inside the test: from 2 to 1 it returns, from 1 to 0 it goes on to free the
  // cell.
  if (!cell_ || --cell_->refs > 0) return;
  // A living entry must forget the cell before it is freed, so that a later reference makes a new
  // one. If the entry died first, its destructor has already set this pointer to null.
  if (cell_->entry) cell_->entry->fRefCell = nullptr;
  delete cell_;
}

void TWordsAndTagsDisplayer::AddAChunk(WideView chunk, bool IsMarkup) {
  // wordchunks and extras run in parallel, index for index, so a chunk must be added to both.
  data.wordchunks.emplace_back(chunk);
  data.extras.push_back(TWordOrTagFormat{IsMarkup, 0});
}

void TWordsAndTagsDisplayer::Clear() {
  data.wordchunks.clear();
  data.extras.clear();
}

// ===========================================================================
// TCVBaseListObject
// ===========================================================================

TCVBaseListObject::TCVBaseListObject(TCVBaseDataClass* parent, bool use_Unicode) : Parent(parent) {
  // While the base part is being built, an override in a descendant cannot be reached. A
  // descendant with further routines to choose has to do so in its own constructor.
  TCVBaseListObject::ChangeUnicode(use_Unicode);
}

// Undoes the links in both directions, so that neither the head nor the joined entries keep a
// pointer to a freed entry. It does not clear the entry's slot in the parent's table: whoever
// deletes an entry still in the list must empty the slot, as RandomReduceTo does.
TCVBaseListObject::~TCVBaseListObject() {
  // Weak references answer null from now on.
  if (fRefCell) fRefCell->entry = nullptr;
  // Leave the head's join list.
  if (fJoinedInto && fJoinedInto->privateobj) {
    TPrivateObj& head = *fJoinedInto->privateobj;
    head.joinlist.RemoveAt(head.joinlist.IndexOf(this));
    // This entry may have been the last one the head owned, so the head's flag is worked out
    // afresh.
    head.fdetails.join_created_in_load = head.joinlist.OwnsAny() ? 1 : 0;
  }
  fJoinedInto = nullptr;
  // The entries joined into this one no longer have a head.
  if (privateobj) privateobj->ClearPrivateJoins();
}

TCVBaseListObject* TCVBaseListObject::ResetData() { return this; }

// Only switches the routines and leaves the stored texts alone. Texts have to be converted before
// the call, while deletefunct still fits their old form.
void TCVBaseListObject::ChangeUnicode(bool Value) {
  newfunct = Value ? &NewWide : &NewAnsi;
  deletefunct = Value ? &DeleteWide : &DeleteAnsi;
}

void TCVBaseListObject::ConvertToUnicode(std::uint16_t) {}
bool TCVBaseListObject::Duplicates(TCVBaseListObject*, bool) { return false; }
std::int32_t TCVBaseListObject::FrequencyNum() { return 0; }
Single TCVBaseListObject::GetAValueAsSingle(std::int32_t, std::int32_t) { return 0; }
Single TCVBaseListObject::GetDispersion() { return 0; }
std::int32_t TCVBaseListObject::GetFreq() { return 0; }
std::int32_t TCVBaseListObject::GetNTexts() { return 0; }

TWord_entry_String_rec TCVBaseListObject::JoinedWordDatum() {
  // An entry without a list is taken to hold UTF-16.
  const bool u = Parent ? Parent->OperatingInUnicode() : true;
  TWord_entry_String_rec r;
  r.dispersion = GetDispersion();
  r.word = MainWordOnly(u);
  r.prefix = MainWordPrefix(u);
  r.suffix = MainWordSuffix(u);
  r.ntexts = GetNTexts();
  r.freq = GetFreq();
  return r;
}

WideString TCVBaseListObject::MainWordOnly(bool) { return {}; }
WideString TCVBaseListObject::MainWordPrefix(bool) { return {}; }
WideString TCVBaseListObject::MainWordSuffix(bool) { return {}; }

WideString TCVBaseListObject::GetAWordAsString(std::int32_t RowNum, std::int32_t TrueCol, bool) {
  // The value comes from the list's figures, so an entry without a list has nothing to show.
  if (!Parent) return {};
  WideString pattern = u"###0.";
  // With the initial decimal_places_string of "00" the pattern becomes "###0.00".
  pattern += Parent->decimal_places_string;
  // NumericalData takes the column before the row, the reverse of this method's own order.
  return FormatFloat(pattern, Parent->NumericalData(TrueCol, RowNum));
}

WideString TCVBaseListObject::GetAWordPlusAffixesAsString(std::int32_t RowNum, std::int32_t TrueCol,
                                                          bool use_Unicode) {
  return GetAWordAsString(RowNum, TrueCol, use_Unicode);
}

void TCVBaseListObject::SetAWordAsString(std::int32_t, std::int32_t, WideView, bool) {}
WideString TCVBaseListObject::GetAPrefixAsString(std::int32_t) { return {}; }
void TCVBaseListObject::SetAPrefixAsString(std::int32_t, std::int32_t, WideView, bool) {}
WideString TCVBaseListObject::GetASuffixAsString(std::int32_t) { return {}; }
void TCVBaseListObject::SetASuffixAsString(std::int32_t, std::int32_t, WideView, bool) {}
// The base entry has nothing of its own to stream, so reading and writing both count as
// successful.
bool TCVBaseListObject::ReadFromStream(TStream&, bool) { return true; }
bool TCVBaseListObject::SaveToStream(TStream&, bool) { return true; }
std::int32_t TCVBaseListObject::ThisListsConcordanceMidpoint() { return 0; }
std::int32_t TCVBaseListObject::ThisListsMainWord() { return 0; }
std::int32_t TCVBaseListObject::ThisListsMainWordColumn() { return 1; }
std::int32_t TCVBaseListObject::WordFrequency() { return 0; }
std::int32_t TCVBaseListObject::WordLength(bool) { return 0; }

WideString TCVBaseListObject::MainWordPlusPrefixAndSuffix(bool use_Unicode) {
  return MainWordPrefix(use_Unicode) + MainWordOnly(use_Unicode) + MainWordSuffix(use_Unicode);
}

// Nothing in the stored text shows which form it has, so using_Unicode must match the mode in
// which it was made.
WideString TCVBaseListObject::DataPointerToString(const void* p, std::uint16_t aCodepage, bool using_Unicode) {
  if (!p) return {};
  if (using_Unicode) return WideString(WideOf(p));
  return CodePageToWide(aCodepage, AnsiOf(p));
}

// Frees w and hands back a new UTF-16 copy, so the caller must put the result in place of its old
// pointer. The copy is finished before the old text goes, and deletefunct must still be the byte
// version at this point.
char16_t* TCVBaseListObject::BaseConvertedToUnicode(std::uint16_t cp, void* w) {
  char16_t* converted = MyNewPChar(WideView(CodePageToWide(cp, AnsiOf(w))));
  if (w && deletefunct) deletefunct(w);
  return converted;
}

// The private object is made on first need, so an entry without flags, joins or annotations
// carries only a null pointer. The readers below treat a missing object as all flags off and do
// not create one.
TPrivateObj& TCVBaseListObject::EnsurePrivateObjExists() {
  if (!privateobj) privateobj = std::make_unique<TPrivateObj>();
  privateobj->owner_entry = this;
  return *privateobj;
}

// The answer is a copy, so changing it does not change the entry.
TPrivateDetailsRec3 TCVBaseListObject::PrivateDetails() const {
  return privateobj ? privateobj->fdetails : TPrivateDetailsRec3{};
}

TJoinlist* TCVBaseListObject::OwnJoinlist() const { return privateobj ? &privateobj->joinlist : nullptr; }
bool TCVBaseListObject::HasJoined() const { return privateobj && privateobj->joinlist.Count() > 0; }
std::int32_t TCVBaseListObject::JoinCount() const { return privateobj ? privateobj->joinlist.Count() : 0; }
bool TCVBaseListObject::JoinedElsewhere() const { return privateobj && privateobj->fdetails.joined_elsewhere; }
bool TCVBaseListObject::IsDeleted() const { return privateobj && privateobj->fdetails.deleted; }
bool TCVBaseListObject::IsMarked() const { return privateobj && privateobj->fdetails.marcacao != 0; }
bool TCVBaseListObject::IsMatched() const { return privateobj && privateobj->fdetails.matched; }
bool TCVBaseListObject::NotForSaving() const { return privateobj && privateobj->fdetails.not_for_saving; }

void TCVBaseListObject::SetNotForSaving(bool value) {
  EnsurePrivateObjExists().fdetails.not_for_saving = value ? 1 : 0;
}

void TCVBaseListObject::AddPrivateJoinInstance(TCVBaseListObject* entry) { AttachJoined(entry, true); }

// Links both sides. An entry that still has another head must be detached first, because
// fJoinedInto is overwritten here and the former head's list is not touched. With owned set, the
// head frees the entry when its joins are cleared.
void TCVBaseListObject::AttachJoined(TCVBaseListObject* entry, bool owned) {
  TPrivateObj& p = EnsurePrivateObjExists();
  if (owned) {
    p.joinlist.AddOwned(entry);
    p.fdetails.join_created_in_load = 1;
  } else {
    p.joinlist.Add(entry);
  }
  if (entry) entry->fJoinedInto = this;
}

// Hands ownership over: when was_owned comes back true, the head no longer frees the entry, and
// the caller has to free it or attach it again.
TCVBaseListObject* TCVBaseListObject::DetachJoined(std::int32_t i, bool* was_owned) {
  if (was_owned) *was_owned = false;
  if (!privateobj || i < 0 || i >= privateobj->joinlist.Count()) return nullptr;
  TJoinlist& joins = privateobj->joinlist;
  TCVBaseListObject* e = joins[i];
  // Has to be read before RemoveAt, which drops the flag with the item; after that, index i would
  // name the next entry.
  if (was_owned) *was_owned = joins.IsOwned(i);
  joins.RemoveAt(i);
  privateobj->fdetails.join_created_in_load = joins.OwnsAny() ? 1 : 0;
  if (e && e->fJoinedInto == this) e->fJoinedInto = nullptr;
  return e;
}

TStringTrueColumnAndColourRec TCVBaseListObject::GetCategory(std::int32_t true_column) const {
  if (!privateobj) return {};
  if (const auto* r = privateobj->annotations.Find(true_column)) return *r;
  if (true_column == 99) Yikes();
  return {};
}

void TCVBaseListObject::SetCategory(const TStringTrueColumnAndColourRec& rec) {
  TPrivateObj& p = EnsurePrivateObjExists();
  // Replaces the whole record or adds one, which keeps a single record per column.
  if (auto* r = p.annotations.Find(rec.true_column))
    *r = rec;
  else
    p.annotations.items.push_back(rec);
}

void TCVBaseListObject::SetCategoryColour(std::int32_t colour, std::int32_t true_column) {
  TPrivateObj& p = EnsurePrivateObjExists();
  // An existing record keeps its text and only changes colour, whereas SetCategory would replace
  // both.
  if (auto* r = p.annotations.Find(true_column))
    r->colour = colour;
  else
    p.annotations.items.push_back({true_column, colour, {}});
}

void TCVBaseListObject::SetCategoryString(WideView text, std::int32_t true_column) {
  // An empty text is ignored, so this method cannot wipe a text already there; SetCategory can.
  if (text.empty()) return;
  TPrivateObj& p = EnsurePrivateObjExists();
  if (auto* r = p.annotations.Find(true_column))
    r->text = WideString(text);
  else
    p.annotations.items.push_back({true_column, 0, WideString(text)});
}

void TCVBaseListObject::ClearCategoryColour(std::int32_t true_column) {
  if (!privateobj) return;
  // Column -1 stands for all columns. Colours go to 0 while the records stay, because they may
  // still carry texts.
  if (true_column == -1) {
    for (auto& r : privateobj->annotations.items) r.colour = 0;
  } else if (auto* r = privateobj->annotations.Find(true_column)) {
    r->colour = 0;
  }
}

// ===========================================================================
// TCVBaseDataClass: creation
// ===========================================================================

TCVBaseDataClass::TCVBaseDataClass(TCVBaseHolder* holder, TCVBaseListObjectClass entries_class, Byte grid_kind,
                                   Byte list_type, bool in_unicode, std::uint16_t codepg, LCID lcid,
                                   std::int32_t signature) {
  include_custom_strings_saving = false;
  allow_freq_conversion = true;
  Patrao = holder;
  lemma_texts_checked = false;
  ListModified = 0;
  fParseFormulaHandler = std::make_unique<TParseFormulaHandler>();
  CustomCompareFunct = &CrudeStringComparison;
  CompareWordsFunct = &TCVBaseDataClass::DefaultCompareWords;
  FindWordPosFunct = &TCVBaseDataClass::DefaultFindWordPos;
  fSignature = signature;
  fOperatingInUnicode = in_unicode;
  fLCID = lcid;
  DoingClipboardOperation = false;
  fListBusy = false;
  MarcacoesExistentes = 0;
  fList_type = list_type;
  BaseGridKind = grid_kind;
  fGridHeadings = std::make_unique<TGridHeaderList>(kNoListType);
  cloudData = TCloudDataRec{};
  // A running minimum starts from the largest 32-bit value, so no real frequency can be above it.
  cloudData.lowest_frequency = 2147483647;
  cloudData.word_column = 1;
  decimal_places_string = u"00";
  fEntriesClass = entries_class;
  Codepage = codepg;
  // The base behaviour of the steps AfterConstruction repeats with the
  // descendant's overrides.
  const std::int32_t set_column = TCVBaseDataClass::PredefinedSetColumnNumber();
  if (set_column >= 0) fColumnSetnums.SetActiveIndex(fColumnSetnums.AddOne(set_column));
  TCVBaseDataClass::SetUnicode(in_unicode);
  TCVBaseDataClass::SetSortSettingsToDefault(true);
  LastCVSortSettings = CVSortSettings;
  UndoList = std::make_unique<TUndoList>(entries_class);
}

// Must be called once the complete object exists, for only then do these virtual calls reach the
// descendant's versions. Without it the list keeps the base set column and the base sort settings.
void TCVBaseDataClass::AfterConstruction() {
  // The constructor may already have added the base set column, which would otherwise stay in
  // front of the descendant's.
  fColumnSetnums.Clear();
  const std::int32_t set_column = PredefinedSetColumnNumber();
  if (set_column >= 0) fColumnSetnums.SetActiveIndex(fColumnSetnums.AddOne(set_column));
  SetCodepageAndUnicode(fOperatingInUnicode, Codepage);
  SetSortSettingsToDefault(true);
  EnsureAlphabeticalAscendingSort();
  // Copied last, so that the remembered settings include whatever the two calls above have set.
  LastCVSortSettings = CVSortSettings;
}

TCVBaseDataClass::~TCVBaseDataClass() {
  // SetUnicode frees this word before it changes the mode, so deletefunct still fits the word
  // here.
  if (freverse_word && deletefunct) deletefunct(freverse_word);
  // Frees the entries that zap actions keep (after the descendant has freed
  // the list's own entries).
  UndoList.reset();
}

// ===========================================================================
// Virtual operations with the base behaviour
// ===========================================================================

void TCVBaseDataClass::Grow() {
  // Adds 4 slots up to a capacity of 8, 16 up to 64, and a quarter beyond that: from 0 the
  // capacity runs 4, 8, 12, 28, 44, 60, 76, 95. A step beyond kMaxListCapacity ends in
  // SetCapacity's error.
  const std::int32_t c = FCapacity;
  std::int32_t delta = 4;
  if (c > 64)
    delta = c / 4;
  else if (c > 8)
    delta = 16;
  SetCapacity(c + delta);
}

std::int32_t TCVBaseDataClass::AddAWordEntry(WideView text) {
  if (!fEntriesClass) AssertionFailure("AddAWordEntry: the list has no entry class");
  TCVBaseListObject* entry = fEntriesClass(this, fOperatingInUnicode);
  entry->ResetData();
  // The entry goes into the table before it has its text, because the text setters take its row
  // index. It lands at the end, so a caller that needs the list in order has to sort again.
  const std::int32_t index = Add(entry);
  AfterAddingAnEntry();
  const std::int32_t col = entry->ThisListsMainWordColumn();
  entry->SetAWordAsString(index, col, text, fOperatingInUnicode);
  entry->SetAPrefixAsString(index, col, WideView(), fOperatingInUnicode);
  entry->SetASuffixAsString(index, col, WideView(), fOperatingInUnicode);
  return index;
}

// Add does not call this itself, so plain additions leave the counter alone.
void TCVBaseDataClass::AfterAddingAnEntry() { ++lemma_entries_added; }
void TCVBaseDataClass::AdjustStopListWordLengths(TCVBaseListObject*) {}
bool TCVBaseDataClass::CanRemoveEntry(std::int32_t) { return true; }
void TCVBaseDataClass::BeforeSorting() {}
void TCVBaseDataClass::AfterSorting() {}
bool TCVBaseDataClass::GetEntryStatus(std::int32_t, std::int32_t) { return false; }
void TCVBaseDataClass::SetEntryStatus(std::int32_t, std::int32_t, bool) {}
bool TCVBaseDataClass::ReportPercent(std::int32_t) { return false; }
void TCVBaseDataClass::ReportShortMessage(WideView) {}

std::int32_t TCVBaseDataClass::Add(TCVBaseListObject* entry) {
  // CurrentList is as long as FCapacity, but only its first fCount slots hold rows. A full table
  // has to grow before the write below.
  if (fCount == FCapacity) Grow();
  const std::int32_t index = fCount;
  CurrentList[static_cast<std::size_t>(index)] = entry;
  ++fCount;
  fOrderValid = false;
  RowsChanged();
  return index;
}

void TCVBaseDataClass::AddJoinedWordDataToStringlist(std::int32_t, TMyStreamableStringlist&) {}
WideString TCVBaseDataClass::ALineAsTextOnly(WideView aline) { return WideString(aline); }

// More than a query: it also remembers the column in fColumnBeingEdited, or -1 when the column
// cannot be edited or has no heading.
bool TCVBaseDataClass::CanEdit(std::int32_t ACol) {
  const grid_head_type32* h = fGridHeadings ? fGridHeadings->HeadingAt(ACol) : nullptr;
  if (h && h->Editable() != 0) {
    fColumnBeingEdited = ACol;
    return true;
  }
  fColumnBeingEdited = -1;
  return false;
}

void TCVBaseDataClass::ChangeListType(Byte to) { fList_type = to; }
bool TCVBaseDataClass::CloudDataNeedsSorting() { return false; }

void TCVBaseDataClass::ConvertToUnicode() {
  if (fOperatingInUnicode) return;  // already UTF-16: converting again would garble the texts
  // Entries hold their texts in the list's code page.
  const std::uint16_t cp = Codepage != 0 ? Codepage : AnsiCodePageFromLCID(fLCID);
  // Switches the list's routines only. Each entry keeps its byte routines until its own
  // ChangeUnicode, which has to follow the conversion, since the old text is freed through them.
  SetUnicode(true);
  for (std::int32_t i = 0; i < fCount; ++i) {
    if (TCVBaseListObject* e = CurrentList[static_cast<std::size_t>(i)]) {
      e->ConvertToUnicode(cp);
      e->ChangeUnicode(true);
    }
    MyYieldProcess();
  }
  RowsChanged();
}

std::int32_t TCVBaseDataClass::Cumulative_distinguisher() { return 1; }
bool TCVBaseDataClass::DisplayAsTextOnly() { return false; }
std::int32_t TCVBaseDataClass::DoAFilenameSearchAndReplace(WideView, WideView, bool) { return 0; }

// Prepares both lists for a merge without moving any entry: it makes room, brings both to the same
// text mode, and for most types settles a common order. Another may come back converted and
// re-sorted.
bool TCVBaseDataClass::DonePreMergeChecks(TCVBaseDataClass* Another) {
  if (!Another) return false;
  // The sum is made in 64 bits, where two 32-bit counts cannot overflow, and is then held to
  // kMaxListCapacity. The result is never below fCount, which SetCapacity would refuse.
  SetCapacity(std::max(fCount, static_cast<std::int32_t>(std::min<std::int64_t>(
                                   std::int64_t{fCount} + Another->fCount, kMaxListCapacity))));
  // Conversion runs only from code page to UTF-16, so whichever list still holds bytes is the one
  // converted.
  if (fOperatingInUnicode != Another->fOperatingInUnicode) {
    if (fOperatingInUnicode)
      Another->ConvertToUnicode();
    else
      ConvertToUnicode();
  }
  // Lists of these types keep the order they have and skip the sort below.
  switch (fList_type) {
    case 2:
    case 10:
    case 17:
    case 19:
      return true;
    default:
      break;
  }
  const bool same_order = CVSortSettings.knows_whether_alph_ascending &&
                          CVSortSettings.mainsorts[0] == Another->CVSortSettings.mainsorts[0] &&
                          CVSortSettings.ascending_orders[0] == Another->CVSortSettings.ascending_orders[0];
  // If the main sort column or its direction differs, or this list does not know whether it is
  // alphabetical, both lists are sorted. Sorting just one would not make sure that the orders
  // agree.
  if (!same_order) {
    DoAlphabeticalAscendingSort();
    Another->DoAlphabeticalAscendingSort();
  }
  return true;
}

TWordFreqAndSourceNum TCVBaseDataClass::GetOneCloudDatum(std::int32_t) { return {}; }
TWordFreqAndSourceNum TCVBaseDataClass::GetNextCloudDatum() { return {}; }
bool TCVBaseDataClass::IsEmptyDataColumn(std::int32_t) { return false; }
std::int32_t TCVBaseDataClass::ConvertedForFrequency(std::int32_t i, Byte) { return i; }
void TCVBaseDataClass::DoPostJoinOrUnjoiningOperation() {}
bool TCVBaseDataClass::DataHasAssociatedIndexData() { return false; }
void TCVBaseDataClass::EnsureAlphabeticalAscendingSort() {}
std::int32_t TCVBaseDataClass::ImportDataFromStringList(TMyStreamableStringlist&, std::int32_t) { return 0; }
Extended TCVBaseDataClass::NumericalData(int, int) { return 0; }
std::int32_t TCVBaseDataClass::PredefinedSetColumnNumber() { return 0; }
void TCVBaseDataClass::RecomputeTokens() {}
std::int32_t TCVBaseDataClass::SaveAsCharacters() { return 60; }
std::int32_t TCVBaseDataClass::LemmaWordColumn() { return -1; }
std::int32_t TCVBaseDataClass::MainWordColumn() { return 1; }
std::int32_t TCVBaseDataClass::OverallCount() { return 0; }

// Takes the pointer out without freeing the entry. The later rows close up in the same order, so
// fOrderValid is left as it is.
void TCVBaseDataClass::Remove(std::int32_t index) {
  if (index < 0 || index >= fCount) ListError(u"Removing entry %d (Count=%d)", {index, fCount});
  auto first = CurrentList.begin() + index;
  std::move(first + 1, CurrentList.begin() + fCount, first);
  --fCount;
  // After the move the last pointer stands in two slots; the spare one is cleared so that nothing
  // beyond fCount refers to an entry.
  CurrentList[static_cast<std::size_t>(fCount)] = nullptr;
  RowsChanged();
}

void TCVBaseDataClass::SetBase(TCVBaseListObject*, Byte) {}
void TCVBaseDataClass::SortOnCategory(bool ascending) { CVSortSettings.ascending_orders[0] = ascending; }
void TCVBaseDataClass::SortAlphabeticallyAscending() { SetMainSortAlphabetical(true); }

void TCVBaseDataClass::SetSortSettingsToDefault(bool clearing) {
  if (clearing) CVSortSettings.Clear();
}

void TCVBaseDataClass::SetUnicode(bool Value) {
  // A reversed word kept for comparisons was made in the old mode.
  if (freverse_word && deletefunct) deletefunct(freverse_word);
  fOperatingInUnicode = Value;
  // The six routines must change together, or a text of one kind would be measured, compared or
  // freed as the other. Stored texts are not converted here; ConvertToUnicode does that.
  if (Value) {
    AllocFunct = &AllocWide;
    LengthFunct = &LengthWide;
    newfunct = &NewWide;
    deletefunct = &DeleteWide;
    ComparePosFunct = &ComparePosWide;
    comparefunct = &CompareStoredWide;
  } else {
    AllocFunct = &AllocAnsi;
    LengthFunct = &LengthAnsi;
    newfunct = &NewAnsi;
    deletefunct = &DeleteAnsi;
    ComparePosFunct = &ComparePosAnsi;
    comparefunct = &CompareStoredAnsi;
  }
}

void TCVBaseDataClass::TellLemmasNoLongerJoined(std::int32_t) {}
std::vector<WideString> TCVBaseDataClass::TimeLineDataDateHeaders(std::int32_t) { return {}; }

// ===========================================================================
// Entry storage
// ===========================================================================

std::int32_t TCVBaseDataClass::Insert(std::int32_t index, TCVBaseListObject* entry) {
  // An index equal to fCount is allowed and appends the entry.
  if (index < 0 || index > fCount) ListError(u"Inserting entry %d (Count=%d)", {index, fCount});
  if (fCount == FCapacity) Grow();
  // Taken after Grow, which may move the table and would leave an earlier iterator dangling.
  auto at = CurrentList.begin() + index;
  // The ranges overlap, so the move runs from the end; going forward would overwrite slots not yet
  // copied.
  std::move_backward(at, CurrentList.begin() + fCount, CurrentList.begin() + fCount + 1);
  *at = entry;
  // The answer is the row count before the insertion, not the position: inserting at 2 in a list
  // of 5 answers 5.
  const std::int32_t former = fCount;
  ++fCount;
  fOrderValid = false;
  RowsChanged();
  return former;
}

TCVBaseListObject* TCVBaseDataClass::GetEntry(std::int32_t index) const {
  // Guards the range only. PutEntry can store null, so a slot within the range may still be empty.
  if (CurrentList.empty() || index < 0 || index >= fCount)
    IndexAssertion(u"trying to get data index %d (Count = %d)", index, fCount);
  return CurrentList[static_cast<std::size_t>(index)];
}

void TCVBaseDataClass::PutEntry(std::int32_t index, TCVBaseListObject* entry) {
  if (CurrentList.empty() || index < 0 || index >= fCount)
    IndexAssertion(u"Putting entry %d (Count = %d)", index, fCount);
  auto& slot = CurrentList[static_cast<std::size_t>(index)];
  // Storing the same pointer again keeps the order and the cached figures. A replaced entry is not
  // freed, so the caller must still hold it.
  if (slot != entry) {
    slot = entry;
    fOrderValid = false;
    RowsChanged();
  }
}

void TCVBaseDataClass::Pack() {
  // One pass keeps the order of the remaining entries (an empty slot has
  // nothing for a descendant's Remove to free).
  std::int32_t kept = 0;
  // kept never runs ahead of i, so no slot is overwritten before it has been read: A, null, B,
  // null, C becomes A, B, C with kept at 3.
  for (std::int32_t i = 0; i < fCount; ++i) {
    TCVBaseListObject* e = CurrentList[static_cast<std::size_t>(i)];
    if (e)
      CurrentList[static_cast<std::size_t>(kept++)] = e;
    else
      MyYieldProcess();
  }
  if (kept == fCount) return;
  // Clears the old tail, where copies of pointers that were moved forward may still stand.
  std::fill(CurrentList.begin() + kept, CurrentList.begin() + fCount, nullptr);
  fCount = kept;
  RowsChanged();
}

std::int32_t TCVBaseDataClass::IndexOf(const TCVBaseListObject* item) const {
  for (std::int32_t i = 0; i < fCount; ++i)
    if (CurrentList[static_cast<std::size_t>(i)] == item) return i;
  return -1;
}

// Compares addresses and never looks into the entry, so it can tell whether a pointer is still in
// the list.
TCVBaseListObject* TCVBaseDataClass::Find_an_Entry(const TCVBaseListObject* entry) const {
  return IndexOf(entry) >= 0 ? const_cast<TCVBaseListObject*>(entry) : nullptr;
}

void TCVBaseDataClass::SetCapacity(std::int32_t NewCapacity) {
  // A capacity below fCount is refused, since it would cut off rows still in use. Callers that
  // empty the list must remove the rows first.
  if (NewCapacity < fCount || NewCapacity > kMaxListCapacity) ListError(u"NewCapacity %d", {NewCapacity});
  if (NewCapacity == FCapacity) return;
  const auto wanted = static_cast<std::size_t>(NewCapacity);
  if (NewCapacity > FCapacity) {
    // The room behind the slots grows at least twofold, so a list grown by a
    // quarter at a time (Grow) copies its array only now and then.
    // A large table is fresh memory from the system: its pages are
    // committed together before the copy (ReserveReadied), not faulted in
    // one by one by the copy and the rows after it.
    if (wanted > CurrentList.capacity())
      ReserveReadied(CurrentList,
                     std::max(wanted, std::min(CurrentList.capacity() * 2, std::size_t{kMaxListCapacity})));
    // The new slots are left unset (each is written before it is read): a
    // list made ready for many rows does not fill its table twice, once
    // here and once with the rows.
    CurrentList.resize(wanted);
  } else {
    // A list made smaller on purpose gives its room back.
    CurrentList.resize(wanted);
    CurrentList.shrink_to_fit();
  }
  // Counts the slots, not the larger room reserved behind them. Add therefore still calls Grow
  // when the slots run out, even if the array need not be copied.
  FCapacity = NewCapacity;
}

void TCVBaseDataClass::ClearButNotGridHeadings() {
  cloudData.lowest_frequency = 2147483647;
  cloudData.highest_frequency = 0;
  // Comes before SetCapacity(0), which throws as long as rows remain.
  RemoveAllRows();
  SetCapacity(0);
}

void TCVBaseDataClass::RemoveAllRows() {
  // Goes from the end, so that no rows have to move up, and through Remove, so that a descendant's
  // version can also free each entry.
  for (std::int32_t i = fCount - 1; i >= 0; --i) {
    Remove(i);
    MyYieldProcess();
  }
}

void TCVBaseDataClass::Clear() {
  ClearButNotGridHeadings();
  if (fGridHeadings) fGridHeadings->Clear();
}

void TCVBaseDataClass::RandomReduceTo(std::int32_t n) {
  // A target of 0 or less, or one not below the present count, leaves the list as it is. What is
  // removed below is freed for good: no undo action is recorded.
  if (n <= 0 || n >= fCount) return;
  fListBusy = true;
  std::mt19937 random(static_cast<std::mt19937::result_type>(
      std::chrono::steady_clock::now().time_since_epoch().count()));
  ListModified |= lm_deleted;
  // Entries that refused removal; when every remaining entry has refused,
  // nothing more can be removed and the reduction ends.
  std::unordered_set<const TCVBaseListObject*> refused;
  while (fCount > n && static_cast<std::int32_t>(refused.size()) < fCount) {
    MyYieldProcess();
    std::uniform_int_distribution<std::int32_t> pick(0, fCount - 1);
    const std::int32_t i = pick(random);
    TCVBaseListObject* e = CurrentList[static_cast<std::size_t>(i)];
    if (CanRemoveEntry(i)) {
      // An entry that refused earlier may agree now. If it stayed in the set after its deletion,
      // the set could reach the size of the list too soon and end the loop early.
      refused.erase(e);
      delete e;
      // The entry is already freed, so its slot is emptied for Pack to close rather than passed to
      // Remove, which might free it again.
      CurrentList[static_cast<std::size_t>(i)] = nullptr;
      Pack();
    } else {
      refused.insert(e);
    }
  }
  DoASort(-1, 0, fCount - 1, false);
  fListBusy = false;
}

std::int32_t TCVBaseDataClass::MainWordColumnOfFirstEntry() {
  if (fCount == 0) return -1;
  TCVBaseListObject* e = GetEntry(0);
  return e ? e->ThisListsMainWordColumn() : -1;
}

// Cumulative figures build on the rows of the list, so an added, removed, replaced or rewritten
// row makes the cached ones stale.
void TCVBaseDataClass::RowsChanged() {
  if (fParseFormulaHandler) fParseFormulaHandler->InvalidateCumulativeCache();
}

// ===========================================================================
// Per-entry flags
// ===========================================================================

bool TCVBaseDataClass::GetDeleted(std::int32_t index) const { return GetEntry(index)->IsDeleted(); }

bool TCVBaseDataClass::SetDeleted(std::int32_t index, bool value) {
  // Only sets the flag: the row stays in the table and fCount does not change.
  GetEntry(index)->EnsurePrivateObjExists().fdetails.deleted = value ? 1 : 0;
  ListModified |= lm_deleted;
  MyYieldProcess();
  return true;
}

bool TCVBaseDataClass::GetHasJoined(std::int32_t index) const { return GetEntry(index)->HasJoined(); }
std::int32_t TCVBaseDataClass::GetJoinCount(std::int32_t index) const { return GetEntry(index)->JoinCount(); }
bool TCVBaseDataClass::GetJoinedElsewhere(std::int32_t index) const { return GetEntry(index)->JoinedElsewhere(); }
bool TCVBaseDataClass::GetMatched(std::int32_t index) const { return GetEntry(index)->IsMatched(); }

void TCVBaseDataClass::SetMatched(std::int32_t index, bool value) {
  GetEntry(index)->EnsurePrivateObjExists().fdetails.matched = value ? 1 : 0;
  ListModified |= lm_matched;
}

bool TCVBaseDataClass::GetNotForSaving(std::int32_t index) const { return GetEntry(index)->NotForSaving(); }

Byte TCVBaseDataClass::GetMarcacao(std::int32_t index) const {
  if (CurrentList.empty() || index < 0 || index >= fCount)
    IndexAssertion(u"trying to get marcacao index %d (Count = %d)", index, fCount);
  return CurrentList[static_cast<std::size_t>(index)]->PrivateDetails().marcacao;
}

void TCVBaseDataClass::SetMarcacao(std::int32_t index, Byte value) {
  // A bad index is ignored here, whereas GetMarcacao treats it as a programming error.
  if (index < 0 || index >= fCount) return;
  ListModified |= lm_marked;
  TCVBaseListObject* e = GetEntry(index);
  // MarcacoesExistentes counts the marked entries.
  const bool was_marked = e->IsMarked();
  // The count moves only when an entry changes between unmarked and marked: 0 to 2 adds one, 1 to
  // 2 changes nothing, 2 to 0 takes one off. Unmarking an entry without a private object does not
  // create one.
  if (value != 0) {
    e->EnsurePrivateObjExists().fdetails.marcacao = value;
    if (!was_marked) ++MarcacoesExistentes;
  } else if (e->PrivateObjExists()) {
    e->PrivateObj()->fdetails.marcacao = 0;
    if (was_marked && MarcacoesExistentes > 0) --MarcacoesExistentes;
  }
}

TExtraFontList* TCVBaseDataClass::GetExtraFontList(std::int32_t index) const {
  TCVBaseListObject* e = GetEntry(index);
  if (e->PrivateObjExists() && e->PrivateObj()->ExtraFontList.Count() > 0) return &e->PrivateObj()->ExtraFontList;
  return nullptr;
}

// details is a copy, but the answer points at the entry's own join list, or is null without a
// private object. To keep an earlier state of the joins, the caller has to copy the list.
TJoinlist* TCVBaseDataClass::GetJoinlistAndDetails(std::int32_t index, TPrivateDetailsRec3& details) const {
  TCVBaseListObject* e = GetEntry(index);
  details = e->PrivateDetails();
  return e->OwnJoinlist();
}

void TCVBaseDataClass::RestorePrivateDetails(std::int32_t index, const TPrivateDetailsRec3& details,
                                             const TJoinlist* joins) {
  TCVBaseListObject* e = GetEntry(index);
  if (!e->PrivateObjExists()) return;
  TPrivateObj& p = *e->PrivateObj();
  p.fdetails = details;
  // With no list, or with the entry's own, only the details are put back and the joins stay as
  // they are.
  if (joins && joins != &p.joinlist) {
    // Another join list takes the place of the entry's own: entries of both
    // keep the ownership they had here, entries new to it are not owned, and
    // owned entries left out are freed.
    const std::vector<TCVBaseListObject*> wanted = joins->items;
    auto is_wanted = [&wanted](const TCVBaseListObject* x) {
      return std::find(wanted.begin(), wanted.end(), x) != wanted.end();
    };
    // Runs backwards, so that detaching an entry leaves the indexes still to be visited unchanged.
    for (std::int32_t i = p.joinlist.Count() - 1; i >= 0; --i) {
      if (is_wanted(p.joinlist[i])) continue;
      bool owned = false;
      TCVBaseListObject* dropped = e->DetachJoined(i, &owned);
      if (owned) delete dropped;
    }
    std::vector<std::pair<TCVBaseListObject*, bool>> kept;
    for (TCVBaseListObject* w : wanted) {
      bool seen = false;
      // Looks for the entry among those already taken. For a wanted list of A, B, A with only A
      // owned, the result is A owned and B not owned. Empty slots are exempt and may repeat.
      for (const auto& k : kept) seen = seen || (w && k.first == w);
      if (seen) continue;  // an entry is joined once
      // Ownership is noted now, because the detaching that follows drops the flags along with the
      // entries.
      const std::int32_t at = p.joinlist.IndexOf(w);
      kept.emplace_back(w, at >= 0 && p.joinlist.IsOwned(at));
    }
    while (p.joinlist.Count() > 0) e->DetachJoined(p.joinlist.Count() - 1);
    for (const auto& k : kept) e->AttachJoined(k.first, k.second);
  }
  // The restored details carry this flag from an earlier state, so it is worked out again from the
  // joins the entry has now.
  p.fdetails.join_created_in_load = p.joinlist.OwnsAny() ? 1 : 0;
}

std::uint16_t TCVBaseDataClass::GetSpecialFeatures(std::int32_t index) const {
  TCVBaseListObject* e = GetEntry(index);
  if (!e->PrivateObjExists()) return 0;
  const TPrivateObj& p = *e->PrivateObj();
  std::uint16_t f = 0;
  if (p.joinlist.Count() > 0) f |= sf_has_joins;
  if (p.fdetails.joined_elsewhere) f |= sf_joined_elsewhere;
  if (p.fdetails.deleted) f |= sf_deleted;
  if (p.fdetails.matched) f |= sf_matched;
  if (p.ExtraFontList.Count() > 0) f |= sf_extra_fonts;
  // Mark 1 has a bit of its own and the other non-zero marks share the second, so the two are
  // never set together.
  if (p.fdetails.marcacao == 1)
    f |= sf_first_mark;
  else if (p.fdetails.marcacao != 0)
    f |= sf_later_mark;
  // One coloured annotation is enough. An annotation with text but colour 0 does not set the bit.
  for (const auto& a : p.annotations.items)
    if (a.colour != 0) {
      f |= sf_coloured;
      break;
    }
  if (p.fdetails.not_for_saving) f |= sf_not_for_saving;
  return f;
}

WideString TCVBaseDataClass::CategoryAndColourString(std::int32_t index, std::int32_t true_column) const {
  const TStringTrueColumnAndColourRec r = GetEntry(index)->GetCategory(true_column);
  // The colour number follows the text without a separator: "verb" with colour 3 gives "verb3".
  return r.text + IntToStr(r.colour);
}

// ===========================================================================
// Texts by row and column
// ===========================================================================

WideString TCVBaseDataClass::GetMainWord(std::int32_t index) {
  TCVBaseListObject* e = GetEntry(index);
  const std::int32_t col = e->ThisListsMainWordColumn();
  // A negative column means that the entry has no main word, so the result is empty.
  if (col < 0) return {};
  return e->GetAWordAsString(index, col, fOperatingInUnicode);
}

WideString TCVBaseDataClass::GetWordAsString(std::int32_t row, std::int32_t column) {
  if (row < 0 || row >= fCount) IndexAssertion(u"trying to get row index %d (Count = %d)", row, fCount);
  return GetEntry(row)->GetAWordAsString(row, column, fOperatingInUnicode);
}

WideString TCVBaseDataClass::GetPrefix(std::int32_t row, std::int32_t column) {
  if (row < 0 || row >= fCount) IndexAssertion(u"trying to get row index %d (Count = %d)", row, fCount);
  return GetEntry(row)->GetAPrefixAsString(column);
}

WideString TCVBaseDataClass::GetSuffix(std::int32_t, std::int32_t) { return {}; }

WideString TCVBaseDataClass::GetWordWithAffixes(std::int32_t row, std::int32_t column) {
  return GetPrefix(row, column) + GetWordAsString(row, column) + GetSuffix(row, column);
}

void TCVBaseDataClass::SetWordAsString(std::int32_t row, std::int32_t column, WideView text) {
  if (row < 0 || row >= fCount) return;
  GetEntry(row)->SetAWordAsString(row, column, text, fOperatingInUnicode);
  // The new text may belong at another place in the order, so the list no longer counts as sorted.
  fOrderValid = false;
  RowsChanged();
}

WideString TCVBaseDataClass::PointerToWideString(const void* p) const {
  return TCVBaseListObject::DataPointerToString(p, Codepage, fOperatingInUnicode);
}

// The reverse of PointerToWideString: it stores the text in the list's present mode. The result
// has to be freed with the deletefunct of that same mode.
void* TCVBaseDataClass::NewStoredText(WideView text) const {
  if (fOperatingInUnicode) return MyNewPChar(text);
  // The converted string is a temporary that lasts until the end of this statement, so the view of
  // it is good for this call only.
  return MyNewPAnsichar(std::string_view(WideToCodePage(Codepage, text)));
}

void TCVBaseDataClass::ReverseInPlace(void* p) const {
  if (!p) return;
  if (!fOperatingInUnicode) {
    char* s = static_cast<char*>(p);
    std::reverse(s, s + std::strlen(s));
    return;
  }
  char16_t* s = static_cast<char16_t*>(p);
  const std::size_t n = WideLength(s);
  std::reverse(s, s + n);
  // A reversed pair reads low-high: put each pair back in order.
  for (std::size_t i = 0; i + 1 < n; ++i)
    if (IsLowSurrogate(s[i]) && IsHighSurrogate(s[i + 1])) {
      // For "a" followed by the pair D83D DE00, the plain reversal gives DE00 D83D a, and the swap
      // restores D83D DE00 a. The extra step over i then passes the mended pair.
      std::swap(s[i], s[i + 1]);
      ++i;
    }
}

bool TCVBaseDataClass::FirstCharIsUpperCase(const void* p) const {
  if (!p) return false;
  char16_t c = 0;
  if (fOperatingInUnicode) {
    // An empty UTF-16 text yields its terminating 0 here, which the last line turns into false.
    c = *static_cast<const char16_t*>(p);
  } else {
    const char* s = static_cast<const char*>(p);
    if (*s == 0) return false;
    // The upper-case test works on UTF-16 units, so the byte goes through the code page first: in
    // code page 1252, C9 becomes U+00C9, a capital letter.
    const WideString w = CodePageToWide(Codepage, std::string_view(s, 1));
    c = w.empty() ? 0 : w[0];
  }
  return c != 0 && (CharType1(c) & C1_UPPER) != 0;
}

// Changes the settings and routines only. Texts already stored are not converted, so with entries
// present ConvertToUnicode is the way to change the mode.
void TCVBaseDataClass::SetCodepageAndUnicode(bool is_Unicode, std::uint16_t codepg) {
  Codepage = codepg;
  SetUnicode(is_Unicode);
}

void TCVBaseDataClass::SetLCID(LCID value) {
  // Setting the same locale again must not flag the list as modified.
  if (value == fLCID) return;
  fLCID = value;
  ListModified |= lm_locale;
}

// ===========================================================================
// Operations of the grid-cell unit. The bodies below only let the class link
// until that unit supplies them.
// ===========================================================================


}  // namespace cv7
