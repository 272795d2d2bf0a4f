// The word list: rows, reading by frequency, the frequency order and the
// list stream. Sorting, columns and list operations are in word_list_ops.cpp.
#include "wordlist/word_list.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <typeinfo>
#include <vector>

#include "platform/code_pages.h"
#include "platform/fixed_pool.h"
#include "platform/format.h"
#include "platform/large_arrays.h"
#include "platform/text_blocks.h"
#include "platform/unicode.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/mykpsmall.h"
#include "suite/general/myunicodenew.h"
#include "suite/general/stream_forms.h"
#include "suite/settings/ravelbank.h"
#include "text_input/work_derived.h"

namespace cv7 {

namespace {

constexpr LCID kDefaultLCID = 1033;
constexpr std::uint16_t kDefaultCodePage = 1252;
// Progress is shown only for lists longer than this.
constexpr std::int32_t kProgressRows = 2048;

void* NewText(WideView value, bool use_Unicode, std::uint16_t code_page) {
  if (use_Unicode) return MyNewPChar(value);
  return MyNewPAnsichar(std::string_view(WideToCodePage(code_page, value)));
}

void* EmptyText(bool use_Unicode) {
  if (use_Unicode) return new char16_t[1]();
  return new char[1]();
}

std::size_t TextLength(const void* p, bool use_Unicode) {
  if (!p) return 0;
  return use_Unicode ? WideLength(static_cast<const char16_t*>(p)) : std::strlen(static_cast<const char*>(p));
}

bool TextEmpty(const void* p, bool use_Unicode) {
  if (!p) return true;
  return use_Unicode ? *static_cast<const char16_t*>(p) == 0 : *static_cast<const char*>(p) == 0;
}

}  // namespace

// ===========================================================================
// TWordlistEntry
// ===========================================================================

// AddressSanitizer watches each object only when it comes from the general
// allocator: under it the pool and the text blocks are left out.
#if defined(__SANITIZE_ADDRESS__)
#define CV7_WORDLIST_ROWS_UNPOOLED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CV7_WORDLIST_ROWS_UNPOOLED 1
#endif
#endif

namespace {
#ifndef CV7_WORDLIST_ROWS_UNPOOLED
// Never destroyed: rows may outlive every other static object.
TFixedSizePool& RowPool() {
  static TFixedSizePool* const pool = new TFixedSizePool(sizeof(TWordlistEntry), alignof(TWordlistEntry));
  return *pool;
}
#endif

// The texts rows were made with by MakeRowTexts (never destroyed, as the
// pool).
TTextBlockStore& RowTexts() {
  static TTextBlockStore* const store = new TTextBlockStore();
  return *store;
}

// A row's texts come from the text blocks or from the heap (a text set
// later): each is freed the way it was made.
void DeleteRowWide(void*& text) {
  if (!RowTexts().Release(text)) {
    auto* p = static_cast<char16_t*>(text);
    DeletePWideChar(p);
  }
  text = nullptr;
}

void DeleteRowAnsi(void*& text) {
  if (!RowTexts().Release(text)) {
    auto* p = static_cast<char*>(text);
    DeletePAnsichar(p);
  }
  text = nullptr;
}

// Room, in characters, for a row's three texts as LayOutTexts places them.
std::size_t RoomForTexts(std::size_t w, std::size_t prefix, std::size_t suffix) {
  return w + 1 + (prefix == 0 ? 0 : prefix + 1) + (suffix == 0 ? 0 : suffix + 1);
}

// The frequency order of a list of `rows` rows after a row was added, when
// it is not simply one entry short with room for it. Room as the list's own
// (`capacity`), taken at once when the list was made ready for many rows:
// growing by doubling copies a large vocabulary's order again and again.
[[gnu::noinline]] void MatchOrderToRows(std::vector<std::int32_t>& order, std::size_t rows, std::int32_t capacity) {
  // A large order moves to a buffer readied before it is copied there:
  // page faults on the copy and the rows after it were a tenth of a run
  // that adds millions of clusters.
  if (rows > order.capacity())
    ReserveReadied(order, std::max({rows, static_cast<std::size_t>(std::max(capacity, 0)), 2 * order.capacity()}));
  if (rows == order.size() + 1) {
    order.push_back(static_cast<std::int32_t>(rows - 1));
    return;
  }
  order.resize(rows);
  if (rows > 0) order.back() = static_cast<std::int32_t>(rows - 1);
}

// Lays the texts out one after the other, each zero-terminated, in `room`
// (units of U, RoomForTexts of them), and points the record at them. An
// empty prefix or suffix (most rows have both) is the terminator of the
// text before it: no text of a row is ever written in place, each is
// released on its own and the block counts texts, not places, so sharing
// the character is safe and saves rows by the hundred thousand their
// bytes.
template <typename U, typename View>
void LayOutTexts(U* room, TWordlist_entry_rec& rec, const View& w, const View& prefix, const View& suffix) {
  const auto place = [&room](const View& t) {
    U* const at = room;
    // Characters of the room's own width are moved in one copy.
    if constexpr (sizeof(typename View::value_type) == sizeof(U)) {
      if (!t.empty()) std::memcpy(at, t.data(), t.size() * sizeof(U));
    } else {
      for (std::size_t k = 0; k < t.size(); ++k) at[k] = static_cast<U>(t[k]);
    }
    at[t.size()] = U{0};
    room += t.size() + 1;
    return at;
  };
  rec.w = place(w);
  rec.prefix_or_tag = prefix.empty() ? static_cast<void*>(room - 1) : place(prefix);
  rec.suffix = suffix.empty() ? static_cast<void*>(room - 1) : place(suffix);
}

}  // namespace

TWordlistEntry::TWordlistEntry(TCVBaseDataClass* parent, bool use_Unicode)
    : TCVBaseListObject(parent, use_Unicode), unicode_(use_Unicode) {
  deletefunct = use_Unicode ? &DeleteRowWide : &DeleteRowAnsi;
  EnsureTexts();
}

TWordlistEntry::TWordlistEntry(TCVBaseDataClass* parent, bool use_Unicode, const TWordlist_entry_rec& rec)
    : TCVBaseListObject(parent, use_Unicode), unicode_(use_Unicode) {
  deletefunct = use_Unicode ? &DeleteRowWide : &DeleteRowAnsi;
  data = rec;
  EnsureTexts();
}

TWordlistEntry::~TWordlistEntry() { FreeTexts(); }

void TWordlistEntry::MakeRowTexts(TWordlist_entry_rec& rec, WideView w, WideView prefix, WideView suffix) {
#ifndef CV7_WORDLIST_ROWS_UNPOOLED
  // Most rows (every cluster) have neither prefix nor suffix: the word and
  // its terminator, which both point at, as LayOutTexts places them, with
  // less to keep across the allocation.
  if (prefix.empty() && suffix.empty()) {
    if (void* room = RowTexts().Allocate((w.size() + 1) * sizeof(char16_t), alignof(char16_t), 3)) {
      auto* const at = static_cast<char16_t*>(room);
      if (!w.empty()) std::memcpy(at, w.data(), w.size() * sizeof(char16_t));
      at[w.size()] = u'\0';
      rec.w = at;
      rec.prefix_or_tag = at + w.size();
      rec.suffix = at + w.size();
      return;
    }
  }
#endif
  const std::size_t units = RoomForTexts(w.size(), prefix.size(), suffix.size());
#ifndef CV7_WORDLIST_ROWS_UNPOOLED
  if (void* room = RowTexts().Allocate(units * sizeof(char16_t), alignof(char16_t), 3)) {
    LayOutTexts(static_cast<char16_t*>(room), rec, w, prefix, suffix);
    return;
  }
#endif
  (void)units;
  rec.w = MyNewPChar(w);
  rec.prefix_or_tag = MyNewPChar(prefix);
  rec.suffix = MyNewPChar(suffix);
}

void TWordlistEntry::MakeRowTexts(TWordlist_entry_rec& rec, std::string_view w, std::string_view prefix,
                                  std::string_view suffix) {
  const std::size_t units = RoomForTexts(w.size(), prefix.size(), suffix.size());
#ifndef CV7_WORDLIST_ROWS_UNPOOLED
  if (void* room = RowTexts().Allocate(units, 1, 3)) {
    LayOutTexts(static_cast<char*>(room), rec, w, prefix, suffix);
    return;
  }
#endif
  (void)units;
  rec.w = MyNewPAnsichar(w);
  rec.prefix_or_tag = MyNewPAnsichar(prefix);
  rec.suffix = MyNewPAnsichar(suffix);
}

void* TWordlistEntry::operator new(std::size_t bytes) {
#ifndef CV7_WORDLIST_ROWS_UNPOOLED
  if (bytes == sizeof(TWordlistEntry)) return RowPool().Allocate();
#endif
  return ::operator new(bytes);
}

void TWordlistEntry::operator delete(void* p, [[maybe_unused]] std::size_t bytes) noexcept {
#ifndef CV7_WORDLIST_ROWS_UNPOOLED
  if (bytes == sizeof(TWordlistEntry)) {
    RowPool().Free(p);
    return;
  }
#endif
  ::operator delete(p);
}

TCVWordList* TWordlistEntry::List() const { return dynamic_cast<TCVWordList*>(Parent); }

void TWordlistEntry::FreeTexts() {
  if (data.w) deletefunct(data.w);
  if (data.prefix_or_tag) deletefunct(data.prefix_or_tag);
  if (data.suffix) deletefunct(data.suffix);
}

void TWordlistEntry::ChangeUnicode(bool Value) {
  TCVBaseListObject::ChangeUnicode(Value);
  deletefunct = Value ? &DeleteRowWide : &DeleteRowAnsi;
  unicode_ = Value;
}

void TWordlistEntry::EnsureTexts() {
  const bool u = unicode_;
  if (!data.w) data.w = EmptyText(u);
  if (!data.prefix_or_tag) data.prefix_or_tag = EmptyText(u);
  if (!data.suffix) data.suffix = EmptyText(u);
}

TCVBaseListObject* TWordlistEntry::ResetData() {
  TCVBaseListObject::ResetData();
  FreeTexts();
  data = TWordlist_entry_rec{};
  EnsureTexts();
  return this;
}

void TWordlistEntry::ConvertToUnicode(std::uint16_t cp) {
  data.w = BaseConvertedToUnicode(cp, data.w);
  data.prefix_or_tag = BaseConvertedToUnicode(cp, data.prefix_or_tag);
  data.suffix = BaseConvertedToUnicode(cp, data.suffix);
}

Single TWordlistEntry::GetAValueAsSingle(std::int32_t RowNum, std::int32_t TrueCol) {
  return Parent ? static_cast<Single>(Parent->NumericalData(TrueCol, RowNum)) : 0;
}

WideString TWordlistEntry::MainWordOnly(bool use_Unicode) {
  return DataPointerToString(data.w, Parent ? Parent->Codepage : 0, use_Unicode);
}

WideString TWordlistEntry::MainWordPrefix(bool use_Unicode) {
  return DataPointerToString(data.prefix_or_tag, Parent ? Parent->Codepage : 0, use_Unicode);
}

WideString TWordlistEntry::MainWordSuffix(bool use_Unicode) {
  return DataPointerToString(data.suffix, Parent ? Parent->Codepage : 0, use_Unicode);
}

TWordlistEntry* TWordlistEntry::EntryForRow(std::int32_t RowNum) {
  TCVWordList* list = List();
  if (!list || list->BaseGridKind != kFrequencyGridKind) return this;
  std::int32_t row = RowNum;
  if (list->allow_freq_conversion) {
    if (row < 0 || row >= static_cast<std::int32_t>(list->fFreqNums.size())) return nullptr;
    row = list->FrequencyRow(row);
  }
  if (row < 0 || row >= list->Count()) return nullptr;
  return list->Item(row);
}

WideString TWordlistEntry::GetAWordAsString(std::int32_t RowNum, std::int32_t TrueCol, bool use_Unicode) {
  TWordlistEntry* e = EntryForRow(RowNum);
  if (!e) return {};
  switch (TrueCol) {
    case kWLColWord:
      return e->MainWordOnly(use_Unicode);
    case kWLColFreq:
      return IntToStr(e->data.f);
    case kWLColTexts:
      return IntToStr(e->data.n_files);
    case kWLColSet:
      return e->GetCategory(kWLColSet).text;
    default:
      return TCVBaseListObject::GetAWordAsString(RowNum, TrueCol, use_Unicode);
  }
}

WideString TWordlistEntry::GetAWordPlusAffixesAsString(std::int32_t RowNum, std::int32_t TrueCol,
                                                       bool use_Unicode) {
  if (TrueCol == kWLColWord) return MainWordPlusPrefixAndSuffix(use_Unicode);
  return GetAWordAsString(RowNum, TrueCol, use_Unicode);
}

void TWordlistEntry::SetText(void*& slot, WideView value, bool use_Unicode) {
  void* fresh = NewText(value, use_Unicode, Parent ? Parent->Codepage : kDefaultCodePage);
  if (slot) deletefunct(slot);
  slot = fresh;
}

void TWordlistEntry::SetAWordAsString(std::int32_t RowNum, std::int32_t TrueCol, WideView Value, bool use_Unicode) {
  TWordlistEntry* e = EntryForRow(RowNum);
  if (!e) return;
  if (Parent) Parent->ListModified |= 0x10;
  std::int32_t n = 0;
  switch (TrueCol) {
    case kWLColWord:
      // A single-byte list keeps its words in the system's code page.
      if (use_Unicode) {
        e->SetText(e->data.w, Value, true);
      } else {
        void* fresh = MyNewPAnsichar(std::string_view(WideToCodePage(SystemCodePage(), Value)));
        if (e->data.w) e->deletefunct(e->data.w);
        e->data.w = fresh;
      }
      break;
    case kWLColFreq:
      if (TryStrToInt(Value, n)) e->data.f = n;
      break;
    case kWLColTexts:
      if (TryStrToInt(Value, n)) e->data.n_files = n;
      break;
    case kWLColSet:
      e->SetCategoryString(Value, kWLColSet);
      break;
    default:
      break;
  }
}

WideString TWordlistEntry::GetAPrefixAsString(std::int32_t TrueCol) {
  if (TrueCol != kWLColWord) return {};
  return MainWordPrefix(Parent ? Parent->OperatingInUnicode() : true);
}

WideString TWordlistEntry::GetASuffixAsString(std::int32_t TrueCol) {
  if (TrueCol != kWLColWord) return {};
  return MainWordSuffix(Parent ? Parent->OperatingInUnicode() : true);
}

void TWordlistEntry::SetAPrefixAsString(std::int32_t, std::int32_t, WideView Value, bool use_Unicode) {
  SetText(data.prefix_or_tag, Value, use_Unicode);
}

void TWordlistEntry::SetASuffixAsString(std::int32_t, std::int32_t, WideView Value, bool use_Unicode) {
  SetText(data.suffix, Value, use_Unicode);
}

bool TWordlistEntry::ReadFromStream(TStream& Stream, bool use_Unicode) {
  ResetData();
  try {
    TCVWordList* list = List();
    const std::int32_t version = Parent ? Parent->VersionNumber() : kWordlistVersionWritten;
    std::uint8_t head[kWordlistRowHeadBytes] = {};
    const std::int64_t n =
        version >= kWordlistFirstVersionWithDispersion ? kWordlistRowHeadBytes : kWordlistOldRowHeadBytes;
    if (!Stream.TryReadBuffer(head, n, "word-list entry head")) return false;
    auto get32 = [&head](int at) {
      std::uint32_t v = 0;
      for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(head[at + i]) << (8 * i);
      return v;
    };
    data.n_files = static_cast<std::int32_t>(get32(0));
    data.f = static_cast<std::int32_t>(get32(4));
    const std::uint32_t bits = get32(8);
    std::memcpy(&data.dispersion, &bits, sizeof(bits));
    if (list && data.dispersion != 0) list->has_dispersion_data = list->ListType() == 0;
    if (Parent) {
      TCloudDataRec& cloud = Parent->cloudData;
      cloud.lowest_frequency = std::min(cloud.lowest_frequency, data.f);
      cloud.highest_frequency = std::max(cloud.highest_frequency, data.f);
    }
    if (version >= kWordlistFirstVersionWithAffixes) {
      void* texts[3] = {nullptr, nullptr, nullptr};
      try {
        for (void*& t : texts) t = ReadUnknownLengthPointer(Stream, use_Unicode);
      } catch (...) {
        for (void*& t : texts)
          if (t) deletefunct(t);
        throw;
      }
      FreeTexts();
      data.w = texts[0];
      data.prefix_or_tag = texts[1];
      data.suffix = texts[2];
      EnsureTexts();
      if (Parent && (!TextEmpty(data.prefix_or_tag, use_Unicode) || !TextEmpty(data.suffix, use_Unicode)))
        Parent->StoredListInfo.data.has_affixes = 1;
    } else {
      void* w = ReadUnknownLengthPointer(Stream, use_Unicode);
      if (data.w) deletefunct(data.w);
      data.w = w;
      EnsureTexts();
    }
    return true;
  } catch (const std::exception&) {
    Stream.NoteCaughtFailure();
    LogCaughtFailure("TWordlistEntry::ReadFromStream");
    ResetData();
    return false;
  }
}

bool TWordlistEntry::SaveToStream(TStream& Stream, bool use_Unicode) {
  try {
    const std::int32_t version = Parent ? Parent->VersionNumber() : kWordlistVersionWritten;
    Stream.WriteInt32(data.n_files);
    Stream.WriteInt32(data.f);
    if (version >= kWordlistFirstVersionWithDispersion) Stream.WriteValue<Single>(data.dispersion);
    WriteUnknownLengthPointer(Stream, data.w, use_Unicode);
    if (version >= kWordlistFirstVersionWithAffixes) {
      WriteUnknownLengthPointer(Stream, data.prefix_or_tag, use_Unicode);
      WriteUnknownLengthPointer(Stream, data.suffix, use_Unicode);
    }
    return true;
  } catch (const std::exception&) {
    Stream.NoteCaughtFailure();
    LogCaughtFailure("TWordlistEntry::SaveToStream");
    return false;
  }
}

std::int32_t TWordlistEntry::WordLength(bool use_Unicode) {
  const std::size_t n = TextLength(data.prefix_or_tag, use_Unicode) + TextLength(data.w, use_Unicode) +
                        TextLength(data.suffix, use_Unicode);
  return static_cast<std::int32_t>(std::min<std::size_t>(n, std::numeric_limits<std::int32_t>::max()));
}

// ===========================================================================
// TCVWordList: creation
// ===========================================================================

namespace {

LCID HolderLCID(const TCorvantisholder* holder) {
  return holder ? static_cast<LCID>(holder->TextSettings_Language().LocaleId()) : kDefaultLCID;
}

std::uint16_t HolderCodePage(const TCorvantisholder* holder) {
  if (!holder) return kDefaultCodePage;
  const std::uint16_t cp = holder->TextSettings_Language().CodePage();
  return cp != 0 ? cp : kDefaultCodePage;
}

}  // namespace

TCVWordList::TCVWordList(TCorvantisholder* holder, Byte list_type, std::int32_t signature,
                         TCVBaseListObjectClass entries_class, IWordlistOwner* owner)
    : TOwningList(holder, entries_class, signature, false, HolderCodePage(holder), HolderLCID(holder), list_type,
                  kWordlistGridKind),
      fHolder(holder),
      fOwner(owner) {
  has_dispersion_data = list_type == 0;
  OnNumericalData = [this](std::int32_t column, std::int32_t row) { return NumericalData(column, row); };
  subtract_stoplist_wordlengths = GetStopListSubtractWordLengths(0);
  SetCodepageAndUnicode(false, HolderCodePage(holder));
  CompareWordsFunct = SortCompare(&TCVWordList::CompareWords);
  FindWordPosFunct = FindWordPos(&TCVWordList::PositionTest);
}

TCVWordList::~TCVWordList() {
  // The rows are freed here, while this class's Remove still runs.
  ClearButNotGridHeadings();
}

void TCVWordList::RemoveAllRows() {
#ifdef CV7_WORDLIST_ROWS_UNPOOLED
  TCVBaseLemmaMatchCapableList::RemoveAllRows();
#else
  // Freeing a row on its own takes the pool's lock and, for each of its
  // three texts, the text store's lock and a look-up of the block: here the
  // places and texts of a batch of rows go back under one lock each, the
  // texts of a block found once.
  constexpr std::size_t kBatch = 4096;
  std::vector<void*> places;
  std::vector<void*> wide;
  std::vector<void*> ansi;
  try {
    places.reserve(kBatch);
    wide.reserve(3 * kBatch);
    ansi.reserve(3 * kBatch);
  } catch (const std::bad_alloc&) {
    // No room for the batches: the rows are freed one by one instead, which
    // needs no memory; nothing is lost, so there is nothing to report.
    TCVBaseLemmaMatchCapableList::RemoveAllRows();
    return;
  }
  const auto hand_back = [&] {
    RowTexts().ReleaseMany(wide.data(), wide.size());
    for (void* t : wide)
      if (t) {
        auto* p = static_cast<char16_t*>(t);
        DeletePWideChar(p);
      }
    RowTexts().ReleaseMany(ansi.data(), ansi.size());
    for (void* t : ansi)
      if (t) {
        auto* p = static_cast<char*>(t);
        DeletePAnsichar(p);
      }
    RowPool().FreeMany(places.data(), places.size());
    places.clear();
    wide.clear();
    ansi.clear();
  };
  for (std::int32_t i = Count() - 1; i >= 0; --i) {
    TCVBaseListObject* e = GetEntry(i);
    if (e) {
      PutEntry(i, nullptr);
      auto* row = typeid(*e) == typeid(TWordlistEntry) ? static_cast<TWordlistEntry*>(e) : nullptr;
      std::vector<void*>* texts = nullptr;
      if (row && row->deletefunct == &DeleteRowWide) texts = &wide;
      if (row && row->deletefunct == &DeleteRowAnsi) texts = &ansi;
      if (texts) {
        for (void** slot : {&row->data.w, &row->data.prefix_or_tag, &row->data.suffix}) {
          if (*slot) texts->push_back(*slot);
          *slot = nullptr;
        }
        row->~TWordlistEntry();
        places.push_back(row);
        if (places.size() == kBatch) hand_back();
      } else {
        delete e;
      }
    }
    TCVBaseLemmaMatchCapableList::Remove(i);
    MyYieldProcess();
  }
  hand_back();
#endif
}

std::int32_t TCVWordList::AddRow(WideView word, std::int32_t f, std::int32_t n_files, WideView prefix,
                                 WideView suffix, Single dispersion) {
  const bool u = OperatingInUnicode();
  TWordlist_entry_rec rec;
  rec.n_files = n_files;
  rec.f = f;
  rec.dispersion = dispersion;
  rec.w = NewText(word, u, Codepage);
  rec.prefix_or_tag = NewText(prefix, u, Codepage);
  rec.suffix = NewText(suffix, u, Codepage);
  const std::int32_t index = Add(std::make_unique<TWordlistEntry>(this, u, rec));
  AfterAddingAnEntry();
  return index;
}

wordlist_settings_rec TCVWordList::Settings() {
  return fOwner ? fOwner->WordlistSettings() : DefaultWordlistSettings();
}

std::int32_t TCVWordList::StatisticsTokenTotal() { return fOwner ? fOwner->StatisticsTokenTotal() : 0; }
std::int32_t TCVWordList::StatisticsTextCount() { return fOwner ? fOwner->StatisticsTextCount() : 0; }

// ===========================================================================
// Reading rows
// ===========================================================================

std::int32_t TCVWordList::FrequencyRow(std::int32_t row) {
  std::int32_t converted = fFreqNums[static_cast<std::size_t>(row)];
  if (converted < 0 || converted >= Count()) {
    // Rows were removed since the order was made: make it again.
    ComputeFrequencyOrder();
    if (row >= static_cast<std::int32_t>(fFreqNums.size())) return row;
    converted = fFreqNums[static_cast<std::size_t>(row)];
  }
  return converted;
}

TWordlist_entry_rec TCVWordList::WordlistData(bool by_frequency, std::int32_t& row) {
  if (by_frequency && allow_freq_conversion && row >= 0 && row < static_cast<std::int32_t>(fFreqNums.size()))
    row = FrequencyRow(row);
  return static_cast<TWordlistEntry*>(GetEntry(row))->data;
}

std::int32_t TCVWordList::CorrectFreq(std::int32_t row, bool full_lemma_processing) const {
  std::int32_t f = Item(row)->data.f;
  if (full_lemma_processing) {
    const std::int64_t total = std::int64_t{f} + GetTotalJoinedFrequency(row);
    f = static_cast<std::int32_t>(std::clamp<std::int64_t>(total, INT32_MIN, INT32_MAX));
  }
  return f;
}

std::int64_t TCVWordList::ComputedCurrentTokens() const {
  std::int64_t total = 0;
  for (std::int32_t i = 0; i < Count(); ++i) total += Item(i)->data.f;
  return total;
}

void TCVWordList::RecomputeTokens() {
  if (!fOwner) return;
  fOwner->SetStatisticsTokenTotal(
      static_cast<std::int32_t>(std::clamp<std::int64_t>(ComputedCurrentTokens(), INT32_MIN, INT32_MAX)));
}

bool TCVWordList::DataHasAssociatedIndexData() { return fOwner && fOwner->HasIndexHandler(); }

// ===========================================================================
// Frequency order
// ===========================================================================

void TCVWordList::ComputeFrequencyOrder() {
  const std::int32_t n = Count();
  if (n == 0) {
    fFreqNums.clear();
    return;
  }
  const bool show = n > kProgressRows;
  // Each row's frequency with its joined rows', read once. Large arrays:
  // megabytes for a large vocabulary, on huge pages instead of a page fault
  // for every 4 KiB, and four bytes a row where the frequencies allow.
  std::vector<std::int32_t, TLargeArrayAllocator<std::int32_t, true>> freqs(static_cast<std::size_t>(n));
  std::int64_t lowest = 0;
  std::int64_t highest = 0;
  bool fits = true;  // every frequency fits freqs
  for (std::int32_t i = 0; i < n; ++i) {
    if (show && i % 4096 == 0) ReportPercent(static_cast<std::int32_t>(std::int64_t{i} * 100 / n));
    MyYieldProcess();
    const std::int64_t f = std::int64_t{Item(i)->data.f} + GetTotalJoinedFrequency(i);
    lowest = i == 0 ? f : std::min(lowest, f);
    highest = i == 0 ? f : std::max(highest, f);
    if (f < std::numeric_limits<std::int32_t>::min() || f > std::numeric_limits<std::int32_t>::max()) {
      fits = false;
      break;
    }
    freqs[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(f);
  }
  // Higher frequency first; equal frequencies keep their row order. The
  // order is total, so any correct sort gives the same result. The rows of
  // the lowest frequencies, up to a few times the rows above the lowest
  // (nearly every row of a vocabulary: most words are rare), are put in
  // place by counting; the few rows above them are sorted by comparison and
  // go ahead of them.
  if (fits) {
    const std::int64_t span = std::min<std::int64_t>(highest - lowest, 4 * std::int64_t{n} + 1024);
    const std::int64_t top = lowest + span;  // the highest frequency counted
    // starts[top - f]: where the counted rows of frequency f begin. A
    // megabyte or so for a large vocabulary, on huge pages from 512 KiB.
    std::vector<std::int32_t, TEarlyHugePageAllocator<std::int32_t>> starts(static_cast<std::size_t>(span) + 2, 0);
    // The rows above: (highest - f) above the row number, so that ascending
    // numbers are the order wanted.
    std::size_t above_count = 0;
    for (const std::int32_t f : freqs) {
      if (f > top)
        ++above_count;
      else
        ++starts[static_cast<std::size_t>(top - f) + 1];
    }
    std::vector<std::uint64_t> above;
    if (above_count > 0) {
      above.reserve(above_count);
      for (std::int32_t i = 0; i < n; ++i)
        if (const std::int32_t f = freqs[static_cast<std::size_t>(i)]; f > top)
          above.push_back(static_cast<std::uint64_t>(highest - f) << 32 | static_cast<std::uint32_t>(i));
      std::sort(above.begin(), above.end());
    }
    for (std::size_t k = 1; k < starts.size(); ++k) starts[k] += starts[k - 1];
    fFreqNums.resize(static_cast<std::size_t>(n));
    for (std::size_t k = 0; k < above.size(); ++k) fFreqNums[k] = static_cast<std::int32_t>(above[k] & 0xFFFFFFFFu);
    const std::size_t counted_from = above.size();
    for (std::int32_t i = 0; i < n; ++i) {
      const std::int32_t f = freqs[static_cast<std::size_t>(i)];
      if (f <= top) fFreqNums[counted_from + static_cast<std::size_t>(starts[static_cast<std::size_t>(top - f)]++)] = i;
    }
    if (show) ReportPercent(0);
    return;
  }
  struct Holder {
    std::int64_t f;
    std::int32_t current_order;
  };
  // A frequency beyond 32 bits: every row's is worked out again, wide.
  std::vector<Holder, TLargeArrayAllocator<Holder, true>> holders;
  holders.reserve(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i) {
    MyYieldProcess();
    holders.push_back({std::int64_t{Item(i)->data.f} + GetTotalJoinedFrequency(i), i});
  }
  std::vector<std::int32_t, TLargeArrayAllocator<std::int32_t, true>>().swap(freqs);
  std::sort(holders.begin(), holders.end(), [](const Holder& a, const Holder& b) {
    if (a.f != b.f) return a.f > b.f;
    return a.current_order < b.current_order;
  });
  fFreqNums.assign(static_cast<std::size_t>(n), 0);
  for (std::size_t k = 0; k < holders.size(); ++k) fFreqNums[k] = holders[k].current_order;
  if (show) ReportPercent(0);
}

bool TCVWordList::FrequencyOrderIsSound() const {
  const std::int32_t n = Count();
  if (static_cast<std::int32_t>(fFreqNums.size()) != n) return false;
  std::vector<std::uint8_t> seen(static_cast<std::size_t>(n), 0);
  for (std::int32_t v : fFreqNums) {
    if (v < 0 || v >= n || seen[static_cast<std::size_t>(v)]) return false;
    seen[static_cast<std::size_t>(v)] = 1;
  }
  return true;
}

void TCVWordList::AfterAddingAnEntry() {
  TCVBaseLemmaMatchCapableList::AfterAddingAnEntry();
  // The usual case, one row more than the order holds and room for it, is
  // one store; the rest is out of line.
  const auto rows = static_cast<std::size_t>(Count());
  const std::size_t held = fFreqNums.size();
  if (rows == held + 1 && held < fFreqNums.capacity()) {
    fFreqNums.push_back(static_cast<std::int32_t>(held));
    return;
  }
  MatchOrderToRows(fFreqNums, rows, Capacity());
}

void TCVWordList::AfterSorting() {
  TCVBaseLemmaMatchCapableList::AfterSorting();
  ComputeFrequencyOrder();
}

std::int32_t TCVWordList::ConvertedForFrequency(std::int32_t i, Byte window_type) {
  if (window_type == kFrequencyGridKind && allow_freq_conversion && i >= 0 &&
      i < static_cast<std::int32_t>(fFreqNums.size()))
    return FrequencyRow(i);
  return i;
}

// ===========================================================================
// Streams
// ===========================================================================

bool TCVWordList::ReadFromStream(TStream& Stream) {
  has_dispersion_data = false;
  bool ok = true;
  std::int32_t n = 0;
  try {
    std::uint8_t reserved = 0;
    if (!Stream.TryReadBuffer(&reserved, 1, "reserved byte")) return false;
    std::uint8_t count[4];
    if (!Stream.TryReadBuffer(count, 4, "count of frequency numbers")) return false;
    n = static_cast<std::int32_t>(count[0] | (count[1] << 8) | (count[2] << 16) |
                                  (static_cast<std::uint32_t>(count[3]) << 24));
    if (!Stream.CountFits(n, 4, "count of frequency numbers")) return false;
    fFreqNums.assign(static_cast<std::size_t>(n), 0);
    for (std::int32_t k = 0; k < n; ++k) fFreqNums[static_cast<std::size_t>(k)] = Stream.ReadInt32();
  } catch (const std::exception&) {
    Stream.NoteCaughtFailure();
    LogCaughtFailure("TCVWordList::ReadFromStream");
    fFreqNums.clear();
    return false;
  }
  ok = TCVBaseLemmaMatchCapableList::ReadFromStream(Stream);
  if (n != Count()) {
    DoAlphabeticalAscendingSort();
  } else if (!FrequencyOrderIsSound()) {
    // A stored order naming rows that are not there (or one twice) would
    // send readers by frequency outside the list.
    ComputeFrequencyOrder();
  }
  ListModified = 0;
  return ok;
}

bool TCVWordList::RowsCarryAffixes() {
  const bool u = OperatingInUnicode();
  auto carries = [u](TCVBaseListObject* e) {
    return e && (!e->MainWordPrefix(u).empty() || !e->MainWordSuffix(u).empty());
  };
  for (std::int32_t i = 0; i < Count(); ++i) {
    TCVBaseListObject* e = GetEntry(i);
    if (!IsWrittenRow(e)) continue;
    if (carries(e)) return true;
    if (const TJoinlist* joins = e->OwnJoinlist())
      for (TCVBaseListObject* j : joins->items)
        if (carries(j)) return true;
  }
  return false;
}

void TCVWordList::MarkOmittedRowsNotForSaving() {
  const TWordlistClusterSettings clusters = fOwner ? fOwner->CurrentIndexClusterSettings() : TWordlistClusterSettings{};
  const bool omit_clusters = clusters[kClusterSettingsOmitClusters] != 0;
  const bool omit_frames = clusters[kClusterSettingsOmitPhraseFrames] != 0;
  if (!omit_clusters && !omit_frames) return;
  const bool u = OperatingInUnicode();
  for (std::int32_t i = 0; i < Count(); ++i) {
    TWordlistEntry* e = Item(i);
    if (!e) continue;
    const WideString w = e->MainWordOnly(u);
    const bool spaced = w.find(u' ') != WideString::npos;
    const bool starred = w.find(u'*') != WideString::npos;
    if ((omit_clusters && spaced && !starred) || (omit_frames && spaced && starred)) e->SetNotForSaving(true);
  }
}

std::vector<std::int32_t> TCVWordList::WrittenFrequencyOrder(std::int32_t written) const {
  // place[row]: the row's number among the rows written, -1 when left out.
  std::vector<std::int32_t> place(static_cast<std::size_t>(Count()), -1);
  std::int32_t next = 0;
  for (std::int32_t i = 0; i < Count(); ++i)
    if (IsWrittenRow(GetEntry(i))) place[static_cast<std::size_t>(i)] = next++;
  std::vector<std::int32_t> order;
  order.reserve(static_cast<std::size_t>(written));
  for (std::int32_t row : fFreqNums)
    if (const std::int32_t p = place[static_cast<std::size_t>(row)]; p >= 0) order.push_back(p);
  return order;
}

bool TCVWordList::SaveToStream(TStream& Stream) {
  MarkOmittedRowsNotForSaving();
  if (!FrequencyOrderIsSound()) ComputeFrequencyOrder();
  // A reader raises the stored has-affixes flag when a row it reads carries a
  // prefix or suffix; raise it the same way here so that reading and saving
  // again gives the same bytes.
  if (!StoredListInfo.data.has_affixes && RowsCarryAffixes()) StoredListInfo.data.has_affixes = 1;
  try {
    Stream.WriteByte(0);
    SetVersionNumber(std::max(VersionNumber(), kWordlistVersionWritten));
    const std::int32_t written = WrittenCount();
    Stream.WriteInt32(written);
    if (written == Count()) {
      for (std::int32_t v : fFreqNums) Stream.WriteInt32(v);
    } else {
      for (std::int32_t v : WrittenFrequencyOrder(written)) Stream.WriteInt32(v);
    }
  } catch (const std::exception&) {
    Stream.NoteCaughtFailure();
    LogCaughtFailure("TCVWordList::SaveToStream");
    return false;
  }
  return TCVBaseLemmaMatchCapableList::SaveToStream(Stream);
}

}  // namespace cv7
