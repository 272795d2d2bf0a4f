// Key-word links and link clusters: the two lists and their computation.
//
// The computation sweeps all positions of the key words that take part at
// once, in text order: for each occurrence, the later occurrences within the
// largest span are visited from a window start that only moves forward.
// Every pair of occurrences of two different key words is so seen exactly
// once, whichever comes first, as a walk over each pair of key words would
// see it. Pair counts are kept per pair of key words and cluster counts per
// (first word, second word, distance), and turned into rows and texts once
// at the end.
#include "keywords/kw_links.h"

#include <algorithm>
#include <unordered_map>

#include "list_foundation/drawgrid_data.h"
#include "list_foundation/holder_base.h"
#include "list_foundation/key_word_list.h"
#include "list_foundation/parser.h"
#include "platform/code_pages.h"
#include "platform/collation.h"
#include "platform/format.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/my_types.h"
#include "suite/general/mykpsmall.h"
#include "suite/general/stream_forms.h"
#include "suite/settings/ravelbank.h"

namespace cv7 {

namespace {

// Sort keys.
constexpr std::int16_t kLinkWord = 0, kLinkHits = 1, kLinkLinked = 2, kLinkFirstLinked = 3, kLinkCustom = 4,
                       kLinkCategory = 5;
// Set1Sort turns these keys into compare methods, and SetBase reads them back from
// true_column_sort_nums, so a new key needs a case in both. They are not grid columns: the
// frequency of a cluster is key 1 but column 2.
constexpr std::int16_t kClusterText = 0, kClusterFreq = 1, kClusterCustom = 2, kClusterCategory = 3;

textsett_rec32 OwnerTextSettings(TCVBaseHolder* holder) {
  // The holder's own settings win; without a holder, or when it has none, the general ones are
  // fetched. The result is a copy, so it does not depend on the holder's lifetime.
  if (const textsett_rec32* t = holder ? holder->HolderTextSettings() : nullptr) return *t;
  textsett_rec32 t;
  GetTextSettings(t);
  return t;
}

// A word in the unknown-length form of a text mode.
void WriteWord(TStream& Stream, WideView word, bool use_Unicode, std::uint16_t code_page) {
  // ReadWord has to take the same branch with the same code page, as nothing written here tells
  // the reader which form was used.
  if (use_Unicode)
    WriteUnknownLengthWide(Stream, word);
  else
    WriteUnknownLengthAnsi(Stream, WideToCodePage(code_page, word));
}

WideString ReadWord(TStream& Stream, bool use_Unicode, std::uint16_t code_page) {
  if (use_Unicode) return ReadUnknownLengthWide(Stream);
  return CodePageToWide(code_page, ReadUnknownLengthAnsi(Stream));
}

// A typed search walks a descending list from its top.
std::int32_t TypedSearchAdjusted(const TCVBaseLemmaMatchCapableList& list, std::int32_t r) {
  // Only the direction of the first sort level counts. On a descending list a result of 1 becomes
  // -1, while 0, a match, stays 0.
  if (r != 0 && list.typed_search && !list.CVSortSettings.ascending_orders[0]) return -r;
  return r;
}

// Both sides of a custom comparison go through here: SetBase for the base string and CompareCustom
// for the item. Normalising only one of them would compare unlike strings.
WideString CustomKeyOf(const TCVBaseDataClass& list, WideView word) {
  return CustomSortNormalised(list.CustomSortStringList.Items(), word);
}

std::int32_t CompareCustomKeys(const TCVBaseDataClass& list, WideView a, WideView b) {
  return list.CustomCompareFunct ? list.CustomCompareFunct(a, b) : CrudeStringComparison(a, b);
}

}  // namespace

// ===========================================================================
// Link rows
// ===========================================================================

TKWLinkEntry::TKWLinkEntry(TCVBaseDataClass* parent, bool use_Unicode) : TCVBaseListObject(parent, use_Unicode) {}

TCVBaseListObject* TKWLinkEntry::ResetData() {
  TCVBaseListObject::ResetData();
  data = TKWLink_entry_rec{};
  return this;
}

Single TKWLinkEntry::GetAValueAsSingle(std::int32_t RowNum, std::int32_t TrueCol) {
  // The numbers are worked out by the list, not stored in the row, so a row without a parent has
  // only 0 to give.
  return Parent ? static_cast<Single>(Parent->NumericalData(TrueCol, RowNum)) : Single{0};
}

WideString TKWLinkEntry::GetAWordAsString(std::int32_t RowNum, std::int32_t TrueCol, bool) {
  if (TrueCol == 1) return data.w;
  auto* list = dynamic_cast<TKWLinkList*>(Parent);
  // The row stores numbers of linked words, and only the list can turn them into words through its
  // plots. Without such a parent, the column is empty.
  if (TrueCol == 4 && list) return list->LinkedWordsText(RowNum);
  return {};
}

void TKWLinkEntry::SetAWordAsString(std::int32_t, std::int32_t TrueCol, WideView Value, bool) {
  // Column 4 is derived from linked_words_info, so the word is the one text that can be set.
  if (TrueCol == 1) data.w = WideString(Value);
}

bool TKWLinkEntry::ReadFromStream(TStream& Stream, bool use_Unicode) {
  data = TKWLink_entry_rec{};
  try {
    auto* list = dynamic_cast<TKWLinkList*>(Parent);
    // This chooses between two layouts. With reliable plot numbers, or no plots to ask, each
    // linked word is a pair of number and frequency. Otherwise all the numbers come first, and the
    // frequencies follow as a second block only if the stored hits are negative.
    const bool trusted = !list || !list->fPlots || list->fPlots->ReliableNumbers();
    const std::uint16_t cp = Parent ? Parent->Codepage : 0;
    const auto stored_hits = Stream.ReadField<std::int32_t>("hits");
    data.w = ReadWord(Stream, use_Unicode, cp);
    // The 8 or 4 is the size in bytes of one item in the layout chosen: a pair of 32-bit integers
    // or a single one.
    const std::int32_t n = Stream.ReadCount("count of link positions", trusted ? 8 : 4);
    data.linked_words_info.resize(static_cast<std::size_t>(n));
    if (trusted) {
      for (auto& l : data.linked_words_info) {
        l.link_wordtype_nums_1based = Stream.ReadInt32();
        l.freq = Stream.ReadInt32();
      }
    } else {
      for (auto& l : data.linked_words_info) l.link_wordtype_nums_1based = Stream.ReadInt32();
      // The sign of the hits is a flag here, not part of the value. Without the second block, the
      // frequencies keep their default.
      if (stored_hits < 0) {
        if (!Stream.CountFits(n, 4, "count of linked words")) return false;
        for (auto& l : data.linked_words_info) l.freq = Stream.ReadInt32();
      }
    }
    // Drops the sign again. The smallest 32-bit integer has no positive counterpart, and std::abs
    // of it would overflow, so it becomes the largest one.
    data.hits = stored_hits == INT32_MIN ? INT32_MAX : std::abs(stored_hits);
    return true;
  } catch (const std::exception&) {
    Stream.NoteCaughtFailure();
    // A row that broke off halfway is emptied, so that no word is left with only part of its
    // links.
    data = TKWLink_entry_rec{};
    return false;
  }
}

bool TKWLinkEntry::SaveToStream(TStream& Stream, bool use_Unicode) {
  return GuardedCall("TKWLinkEntry::SaveToStream", false, [&] {
    // Hits are stored negative, so 12 is written as -12 and ReadFromStream takes the absolute
    // value. The smallest integer is written as it is, because std::abs cannot represent its
    // positive. The fields that follow must keep the order of the paired layout: word, count, then
    // number and frequency in turn.
    const std::int32_t hits = data.hits == INT32_MIN ? INT32_MIN : -std::abs(data.hits);
    Stream.WriteInt32(hits);
    WriteWord(Stream, data.w, use_Unicode, Parent ? Parent->Codepage : 0);
    Stream.WriteInt32(static_cast<std::int32_t>(data.linked_words_info.size()));
    for (const auto& l : data.linked_words_info) {
      Stream.WriteInt32(l.link_wordtype_nums_1based);
      Stream.WriteInt32(l.freq);
    }
    return true;
  });
}

// ===========================================================================
// TKWLinkList
// ===========================================================================

TKWLinkList::TKWLinkList(TCVBaseHolder* holder, IKWLinkPlotSource* plots)
    : TOwningRecordList(holder, &NewEntryOf<TKWLinkEntry>, CurrentSignature(current_tool_var), true,
                        OwnerTextSettings(holder).CodePage(), OwnerTextSettings(holder).LocaleId(), kListType,
                        kGridKind),
      fPlots(plots) {
  // The callback captures this, so the list must stay at its address for as long as the callback
  // can be called.
  OnNumericalData = [this](std::int32_t column, std::int32_t row) { return NumericalData(column, row); };
}

// Clearing here rather than leaving it to the base means that virtual calls made on the way still
// reach this class.
TKWLinkList::~TKWLinkList() { ClearButNotGridHeadings(); }

std::unique_ptr<TKWLinkList> TKWLinkList::Make(TCVBaseHolder* holder, IKWLinkPlotSource* plots) {
  auto list = CreateList<TKWLinkList>(holder, plots);
  // Callers get a list already set to sort by word, ascending.
  list->SetSortSettingsToDefault(true);
  return list;
}

// Rows are only added, not put in order; FillLinksAndClusters sorts once after the last one.
std::int32_t TKWLinkList::AddLink(TKWLink_entry_rec rec) { return AddRecord(std::move(rec)); }

WideString TKWLinkList::LinkedWordsText(std::int32_t row) const {
  WideString text;
  if (row < 0 || row >= Count() || !fPlots) return text;
  for (const auto& l : Entry(row)->data.linked_words_info) {
    // Number n stands for plot row n - 1. With the plot words sea, sand and sun, the numbers 3 and
    // 1 give "sun,sea", in the order stored. A number outside the plot rows is skipped without
    // leaving an empty place between commas.
    const std::int32_t entry = l.link_wordtype_nums_1based - 1;
    if (entry < 0 || entry >= fPlots->RowCount()) continue;
    if (!text.empty()) text += u',';
    text += fPlots->Word(entry);
  }
  return text;
}

bool TKWLinkList::ReadFromStream(TStream& Stream) {
  const bool ok = TCVBaseLemmaMatchCapableList::ReadFromStream(Stream);
  // Numbers of an older plot list may point at the wrong key words.
  if (fPlots && !fPlots->ReliableNumbers())
    for (std::int32_t i = 0; i < Count(); ++i) Entry(i)->data.linked_words_info.clear();
  return ok;
}

// The numeric cell of a row, and the category text of a set column: what
// the link and cluster lists show alike.
bool FillNumberOrCategory(TCVBaseLemmaMatchCapableList& list, std::int32_t row, drawgrid_data_rec& d) {
  // True means that the cell has been filled. False means a text column that is no set column: its
  // type is set to text, but d.text is left as it came.
  if (d.heading.Numeric()) {
    list.SetDDT_Type(d);
    d.value = static_cast<Single>(list.NumericalData(d.true_column, row));
    if (ShouldColourPercentageCell(d)) ColourCellByPercentage(d);
    return true;
  }
  d.data_type = ddt_text;
  if (!list.IsASetColumnColumn(d.true_column)) return false;
  d.text = list.GetACategoryString(row, d.true_column);
  return true;
}

// The base call must come first: it fills in the true column and the fixed flag tested here, and
// it may change aRow. That is why row is taken from aRow only afterwards.
void TKWLinkList::DrawgridDataRec(std::int32_t ACurrentCol, std::int32_t& aRow, Byte aGridKind,
                                  drawgrid_data_rec& d) {
  TCVBaseLemmaMatchCapableList::DrawgridDataRec(ACurrentCol, aRow, aGridKind, d);
  const std::int32_t row = aRow;
  if (d.is_fixed || row < 0 || row >= Count()) return;
  if (d.true_column == 1)
    d.text = Entry(row)->data.w;
  else if (d.true_column == 4)
    d.text = LinkedWordsText(row);
  else
    FillNumberOrCategory(*this, row, d);
}

Extended TKWLinkList::NumericalData(int ACol, int ARow) {
  // ARow is not checked here, so callers have to pass a row that exists, counted from 0.
  const TKWLink_entry_rec& r = Entry(ARow)->data;
  switch (ACol) {
    case 0:
      return ARow + 1;
    case 1:
    // The two text columns have no number of their own and give 1.
    case 4:
      return 1;
    case 2:
      return static_cast<Extended>(r.linked_words_info.size());
    case 3:
      return r.hits;
    default:
      break;
  }
  // Below 5 only a negative column is left at this point. From 5 on, the columns hold formulas,
  // which are numbered from 0: column 5 asks for formula 0.
  if (ACol < 5) return 0;
  try {
    return ParseFormulaHandler()->GetParsedValue(ACol - 5, *this, ARow, ACol);
  } catch (const EParseError&) {
    // A formula that cannot be worked out for this row shows 0: cells are
    // asked for again at every drawing, so a log line would repeat per cell.
    return 0;
  }
}

void TKWLinkList::BeforeSorting() {
  TCVBaseLemmaMatchCapableList::BeforeSorting();
  // Without custom sort strings the word order stays as chosen. With them, every level that sorts
  // by word is switched to the custom order.
  if (CustomSortStringList.Count() == 0) return;
  for (Byte level = 0; level < kSortLevels; ++level)
    if (CVSortSettings.true_column_sort_nums[level] == kLinkWord) {
      // The key and the compare method have to change together. SetBase looks at the key to store
      // a normalised custom string, which CompareCustom expects; with the old key it would store
      // the plain word.
      CVSortSettings.true_column_sort_nums[level] = kLinkCustom;
      CVSortSettings.mainsorts[level] = SortCompare(&TKWLinkList::CompareCustom);
    }
}

void TKWLinkList::Set1Sort(Byte index, std::int16_t Value) {
  // The base goes first, since the compare method and the private flag set below must be the last
  // word for this level.
  TCVBaseLemmaMatchCapableList::Set1Sort(index, Value);
  if (index >= kSortLevels) return;
  TCVBaseListSortCompare c = nullptr;
  switch (Value) {
    case kLinkWord:
      c = SortCompare(&TKWLinkList::CompareWord);
      break;
    case kLinkHits:
      c = SortCompare(&TKWLinkList::CompareHits);
      break;
    case kLinkLinked:
      c = SortCompare(&TKWLinkList::CompareLinked);
      break;
    case kLinkFirstLinked:
      c = SortCompare(&TKWLinkList::CompareFirstLinked);
      break;
    case kLinkCustom:
      c = SortCompare(&TKWLinkList::CompareCustom);
      break;
    case kLinkCategory:
      c = SortCompare(&TKWLinkList::CompareCategoryText);
      break;
    default:
      break;
  }
  // An unknown key stores a null compare method, which replaces whatever the level had before.
  CVSortSettings.mainsorts[index] = c;
  CVSortSettings.SortIsPrivate[index] = false;
  // Only the first level decides whether the list counts as alphabetical; a word sort on a later
  // level merely breaks ties.
  if (index == 0 && (Value == kLinkWord || Value == kLinkCustom)) SetMainSortAlphabetical(true);
}

WideString TKWLinkList::FirstLinkedWord(const TKWLink_entry_rec& r) const {
  if (r.linked_words_info.empty() || !fPlots) return {};
  // FillLinksAndClusters puts the most frequent partner at the front, so this is the strongest
  // link. A row without links, or a number outside the plots, sorts as an empty string.
  const std::int32_t entry = r.linked_words_info.front().link_wordtype_nums_1based - 1;
  return entry >= 0 && entry < fPlots->RowCount() ? fPlots->Word(entry) : WideString();
}

// Stores one side of a comparison, and the Compare methods supply the other from their item. Keys
// of numbers must fill base_compare_int and the rest base_compare_string, matching what the method
// set by Set1Sort reads.
void TKWLinkList::SetBase(TCVBaseListObject* entry, Byte SortStage) {
  if (!entry || SortStage >= kSortLevels) return;
  const TKWLink_entry_rec& r = EntryOf(entry)->data;
  switch (CVSortSettings.true_column_sort_nums[SortStage]) {
    case kLinkWord:
      base_compare_string = r.w;
      break;
    case kLinkHits:
      base_compare_int = r.hits;
      break;
    case kLinkLinked:
      base_compare_int = static_cast<std::int32_t>(r.linked_words_info.size());
      break;
    case kLinkFirstLinked:
      base_compare_string = FirstLinkedWord(r);
      break;
    case kLinkCustom:
      base_compare_string = CustomKeyOf(*this, r.w);
      break;
    case kLinkCategory:
      base_compare_string = CategoryAndColourString(compare_ID_base, true_current_sort_column);
      break;
    default:
      break;
  }
}

void TKWLinkList::SetSortSettingsToDefault(bool clearing) {
  TCVBaseLemmaMatchCapableList::SetSortSettingsToDefault(clearing);
  // After the base call, so that the word sort replaces the base's default.
  Set1Sort(0, kLinkWord);
  SetSortAscends(0, true);
}

std::int32_t TKWLinkList::CompareWord(TCVBaseListObject* item) {
  // The flags are 0 here, whereas CompareFirstLinked ignores case: words that differ only in case
  // can be told apart in this order.
  return TypedSearchAdjusted(*this, CompareStringLocale(GetLCID(), EntryOf(item)->data.w, base_compare_string, 0));
}
std::int32_t TKWLinkList::CompareHits(TCVBaseListObject* item) { return IntegerComparison(EntryOf(item)->data.hits); }
std::int32_t TKWLinkList::CompareLinked(TCVBaseListObject* item) {
  return IntegerComparison(static_cast<std::int32_t>(EntryOf(item)->data.linked_words_info.size()));
}
std::int32_t TKWLinkList::CompareFirstLinked(TCVBaseListObject* item) {
  return CompareStringLocale(GetLCID(), FirstLinkedWord(EntryOf(item)->data), base_compare_string, NORM_IGNORECASE);
}
std::int32_t TKWLinkList::CompareCustom(TCVBaseListObject* item) {
  return TypedSearchAdjusted(*this,
                             CompareCustomKeys(*this, CustomKeyOf(*this, EntryOf(item)->data.w), base_compare_string));
}
// The item is not used. Its category text is looked up by compare_ID_with, the counterpart of the
// compare_ID_base from which SetBase took the other side.
std::int32_t TKWLinkList::CompareCategoryText(TCVBaseListObject*) {
  return BaseStringComparisonReversed(CategoryAndColourString(compare_ID_with, true_current_sort_column));
}

// ===========================================================================
// Cluster rows and list
// ===========================================================================

TKWLinkClusterEntry::TKWLinkClusterEntry(TCVBaseDataClass* parent, bool use_Unicode)
    : TCVBaseListObject(parent, use_Unicode) {}

TCVBaseListObject* TKWLinkClusterEntry::ResetData() {
  TCVBaseListObject::ResetData();
  data = TKWLinkClusterRec{};
  return this;
}

Single TKWLinkClusterEntry::GetAValueAsSingle(std::int32_t RowNum, std::int32_t TrueCol) {
  return Parent ? static_cast<Single>(Parent->NumericalData(TrueCol, RowNum)) : Single{0};
}

WideString TKWLinkClusterEntry::GetAWordAsString(std::int32_t RowNum, std::int32_t TrueCol, bool use_Unicode) {
  if (TrueCol == 1) return data.cluster;
  // Unlike the link rows, the remaining columns are left to the base class, because no other text
  // is derived from a cluster row.
  return TCVBaseListObject::GetAWordAsString(RowNum, TrueCol, use_Unicode);
}

void TKWLinkClusterEntry::SetAWordAsString(std::int32_t, std::int32_t TrueCol, WideView Value, bool) {
  if (TrueCol == 1) data.cluster = WideString(Value);
}

bool TKWLinkClusterEntry::ReadFromStream(TStream& Stream, bool) {
  data = TKWLinkClusterRec{};
  try {
    // The text comes first and the frequency second, as SaveToStream writes them. The Unicode flag
    // plays no part in either direction.
    if (!ReadAString(Stream, data.cluster)) return false;
    data.freq = Stream.ReadInt32();
    return true;
  } catch (const std::exception&) {
    Stream.NoteCaughtFailure();
    data = TKWLinkClusterRec{};
    return false;
  }
}

bool TKWLinkClusterEntry::SaveToStream(TStream& Stream, bool) {
  return GuardedCall("TKWLinkClusterEntry::SaveToStream", false, [&] {
    WriteAString(Stream, data.cluster);
    Stream.WriteInt32(data.freq);
    return true;
  });
}

TKWClusterList::TKWClusterList(TCVBaseHolder* holder)
    : TOwningRecordList(holder, &NewEntryOf<TKWLinkClusterEntry>, CurrentSignature(current_tool_var), true,
                        OwnerTextSettings(holder).CodePage(), OwnerTextSettings(holder).LocaleId(), kListType,
                        kGridKind) {
  // As in the link list, this is tied to the object's address through the captured this.
  OnNumericalData = [this](std::int32_t column, std::int32_t row) { return NumericalData(column, row); };
}

TKWClusterList::~TKWClusterList() { ClearButNotGridHeadings(); }

std::unique_ptr<TKWClusterList> TKWClusterList::Make(TCVBaseHolder* holder) {
  auto list = CreateList<TKWClusterList>(holder);
  list->SetSortSettingsToDefault(true);
  return list;
}

// Equal texts are not merged here: the caller has to sum them first, as FillLinksAndClusters does
// with its map of texts.
std::int32_t TKWClusterList::AddCluster(TKWLinkClusterRec rec) { return AddRecord(std::move(rec)); }

void TKWClusterList::DrawgridDataRec(std::int32_t ACurrentCol, std::int32_t& aRow, Byte aGridKind,
                                     drawgrid_data_rec& d) {
  TCVBaseLemmaMatchCapableList::DrawgridDataRec(ACurrentCol, aRow, aGridKind, d);
  const std::int32_t row = aRow;
  if (d.is_fixed || row < 0 || row >= Count()) return;
  if (d.true_column == 1) {
    // The type is set by hand because this branch does not pass through FillNumberOrCategory,
    // which sets it for the other columns.
    d.data_type = ddt_text;
    d.text = Entry(row)->data.cluster;
  } else {
    FillNumberOrCategory(*this, row, d);
  }
}

Extended TKWClusterList::NumericalData(int ACol, int ARow) {
  const TKWLinkClusterRec& r = Entry(ARow)->data;
  switch (ACol) {
    case 0:
      return ARow + 1;
    case 1:
      return 1;
    case 2:
      return r.freq;
    default:
      break;
  }
  // Formula columns start at 3 in this list, so column 3 is formula 0.
  if (ACol < 3) return 0;
  try {
    return ParseFormulaHandler()->GetParsedValue(ACol - 3, *this, ARow, ACol);
  } catch (const EParseError&) {
    // A formula that cannot be worked out for this row shows 0: cells are
    // asked for again at every drawing, so a log line would repeat per cell.
    return 0;
  }
}

void TKWClusterList::BeforeSorting() {
  TCVBaseLemmaMatchCapableList::BeforeSorting();
  if (CustomSortStringList.Count() == 0) return;
  for (Byte level = 0; level < kSortLevels; ++level)
    if (CVSortSettings.true_column_sort_nums[level] == kClusterText) {
      // Here too the key and the method change as a pair, so that SetBase stores the custom key of
      // the whole cluster text.
      CVSortSettings.true_column_sort_nums[level] = kClusterCustom;
      CVSortSettings.mainsorts[level] = SortCompare(&TKWClusterList::CompareCustom);
    }
}

void TKWClusterList::Set1Sort(Byte index, std::int16_t Value) {
  TCVBaseLemmaMatchCapableList::Set1Sort(index, Value);
  if (index >= kSortLevels) return;
  TCVBaseListSortCompare c = nullptr;
  switch (Value) {
    case kClusterText:
      c = SortCompare(&TKWClusterList::CompareCluster);
      break;
    case kClusterFreq:
      c = SortCompare(&TKWClusterList::CompareFreq);
      break;
    case kClusterCustom:
      c = SortCompare(&TKWClusterList::CompareCustom);
      break;
    case kClusterCategory:
      c = SortCompare(&TKWClusterList::CompareCategoryText);
      break;
    default:
      break;
  }
  // As in the link list, a key without a case clears the method of the level.
  CVSortSettings.mainsorts[index] = c;
  CVSortSettings.SortIsPrivate[index] = false;
  if (index == 0 && (Value == kClusterText || Value == kClusterCustom)) SetMainSortAlphabetical(true);
}

// The counterpart of the four Compare methods below: what is stored here must be of the kind that
// the level's method reads.
void TKWClusterList::SetBase(TCVBaseListObject* entry, Byte SortStage) {
  if (!entry || SortStage >= kSortLevels) return;
  const TKWLinkClusterRec& r = EntryOf(entry)->data;
  switch (CVSortSettings.true_column_sort_nums[SortStage]) {
    case kClusterText:
      base_compare_string = r.cluster;
      break;
    case kClusterFreq:
      base_compare_int = r.freq;
      break;
    case kClusterCustom:
      base_compare_string = CustomKeyOf(*this, r.cluster);
      break;
    case kClusterCategory:
      base_compare_string = CategoryAndColourString(compare_ID_base, true_current_sort_column);
      break;
    default:
      break;
  }
}

void TKWClusterList::SetSortSettingsToDefault(bool clearing) {
  TCVBaseLemmaMatchCapableList::SetSortSettingsToDefault(clearing);
  Set1Sort(0, kClusterText);
  SetSortAscends(0, true);
}

void TKWClusterList::EnsureAlphabeticalAscendingSort() {
  SetSortSettingsToDefault(false);
  SetMainSortAlphabetical(true);
  Set1Sort(0, kClusterText);
  SetSortAscends(0, true);
  // One row or none is in order already, so the sort is skipped.
  if (Count() > 1) DoASort(-1, 0, Count() - 1, false);
}

std::int32_t TKWClusterList::CompareCluster(TCVBaseListObject* item) {
  return TypedSearchAdjusted(*this,
                             CompareStringLocale(GetLCID(), EntryOf(item)->data.cluster, base_compare_string, 0));
}
std::int32_t TKWClusterList::CompareFreq(TCVBaseListObject* item) {
  return IntegerComparison(EntryOf(item)->data.freq);
}
std::int32_t TKWClusterList::CompareCustom(TCVBaseListObject* item) {
  return TypedSearchAdjusted(
      *this, CompareCustomKeys(*this, CustomKeyOf(*this, EntryOf(item)->data.cluster), base_compare_string));
}
std::int32_t TKWClusterList::CompareCategoryText(TCVBaseListObject*) {
  return BaseStringComparisonReversed(CategoryAndColourString(compare_ID_with, true_current_sort_column));
}

WideString TKWClusterList::ClusterFormattedByDistance(WideView first, WideView second, std::int32_t distance) {
  WideString text(first);
  // Neighbours get a blank; otherwise there is one dot for each word in between. Distance 1 gives
  // "sea sand" and distance 3 gives "sea [..] sand". Distance 0 gives empty brackets, as std::max
  // keeps the count of dots from going negative.
  if (distance == 1) {
    text += u' ';
  } else {
    text += u" [";
    text.append(static_cast<std::size_t>(std::max(0, distance - 1)), u'.');
    text += u"] ";
  }
  text += second;
  return text;
}

WideString TKWClusterList::ClusterAsConcordanceSW(WideView cluster) {
  const std::size_t open = cluster.find(u" [");
  // The search starts behind the opening bracket, so a closing one earlier in the text cannot be
  // taken for its partner.
  const std::size_t close = open == WideView::npos ? WideView::npos : cluster.find(u"] ", open + 2);
  // Neighbouring words carry no brackets, so their cluster is already a search phrase and is
  // returned unchanged.
  if (open == WideView::npos || close == WideView::npos) return WideString(cluster);
  WideString sw(TrimView(cluster.substr(0, open)));
  // Each dot becomes a wildcard for one word. From "sea [..] sand" the loop makes "sea *  * ", the
  // second word is appended, and the pass over the blanks leaves "sea * * sand".
  for (char16_t c : cluster.substr(open + 2, close - open - 2))
    if (c == u'.') sw += u" * ";
  sw += u' ';
  sw += cluster.substr(close + 2);
  // Double blanks become one.
  WideString out;
  for (char16_t c : sw)
    if (!(c == u' ' && !out.empty() && out.back() == u' ')) out.push_back(c);
  return out;
}

// ===========================================================================
// The computation
// ===========================================================================

namespace {

// One token of a key word. Its part is an index into the vectors of FillLinksAndClusters, not a
// plot row or a key-word number.
struct TOccurrence {
  std::int32_t position;
  std::int32_t part;  // index among the key words that take part
};

// The order of the words counts: first is the one that comes earlier in the text, so "sea sand"
// and "sand sea" are separate clusters, although they are one pair in pair_counts.
struct TClusterKey {
  std::int32_t first;
  std::int32_t second;
  std::int32_t distance;
  bool operator==(const TClusterKey&) const = default;
};

struct TClusterKeyHash {
  std::size_t operator()(const TClusterKey& k) const {
    // Going through an unsigned 32-bit value keeps a negative number from spreading its sign over
    // the upper half. Multiplying between the fields makes their order matter, and the final shift
    // brings upper bits down, so that they still count when the result is cut to a shorter size_t.
    std::uint64_t h = static_cast<std::uint32_t>(k.first);
    h = h * 0x9E3779B97F4A7C15ULL ^ static_cast<std::uint32_t>(k.second);
    h = h * 0x9E3779B97F4A7C15ULL ^ static_cast<std::uint32_t>(k.distance);
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
};

// The work done while both lists are marked busy.
void FillLinksAndClusters(IKWLinkPlotSource& plots, const TKWLinkSettings& settings, TKWLinkList& links,
                          TKWClusterList& clusters) {
  // The key words that take part: their plot rows, numbers and words.
  std::vector<std::int32_t> plot_row, number;
  // plot_row, number and word run in parallel: the same index, the part, belongs to one key word
  // in all three. They are shorter than the plot list as soon as a key word is left out.
  std::vector<WideString> word;
  std::vector<TOccurrence> occurrences;
  for (std::int32_t i = 0; i < plots.RowCount(); ++i) {
    MyYieldProcess();
    // A number of 0 means none was given yet. It has to be set before the numbers are collected
    // below, since the link rows refer to key words by it.
    if (plots.KeyWordNumber(i) == 0) plots.SetKeyWordNumber(i, i + 1);
    // Done for each row, so a key word that is left out for its frequency does not keep the count
    // of an earlier computation.
    plots.SetLinkTokens(i, 0);
    const std::vector<std::int32_t> positions = plots.Positions(i);
    // A key word exactly at the limit still takes part. One above it is dropped from links and
    // clusters alike, and the flag on the link list records that this happened.
    if (static_cast<std::int64_t>(positions.size()) > settings.max_compute_link_freq) {
      links.links_limit_reached = true;
      continue;
    }
    const auto part = static_cast<std::int32_t>(plot_row.size());
    plot_row.push_back(i);
    number.push_back(plots.KeyWordNumber(i));
    word.push_back(plots.Word(i));
    for (std::int32_t p : positions) occurrences.push_back({p, part});
  }
  // The sweep relies on this order to stop at the first occurrence beyond the span. Ties go by
  // part, so two key words at one position come in a fixed order.
  std::sort(occurrences.begin(), occurrences.end(), [](const TOccurrence& a, const TOccurrence& b) {
    return a.position != b.position ? a.position < b.position : a.part < b.part;
  });

  // Co-occurrences within the span.
  std::unordered_map<std::uint64_t, std::int32_t> pair_counts;
  std::unordered_map<TClusterKey, std::int32_t, TClusterKeyHash> cluster_counts;
  std::vector<std::int32_t> tokens(plot_row.size(), 0);
  const std::int64_t min_span = settings.min_span, max_span = settings.max_span;
  // Example with spans 1 to 3 and occurrences A at 10, B at 12, A at 13: the first A meets B at
  // distance 2 and skips the other A, then B meets A at distance 1. The pair A and B counts 2,
  // there are two clusters with 1 each, and both token counts are 2. A panic ends the sweep early,
  // and rows are still made from what was counted.
  for (std::size_t a = 0; a < occurrences.size() && panic_mode == 0; ++a) {
    MyYieldProcess();
    const TOccurrence& p = occurrences[a];
    for (std::size_t b = a + 1; b < occurrences.size(); ++b) {
      const TOccurrence& q = occurrences[b];
      // Subtracted in 64 bits, because the difference of two 32-bit positions may not fit into 32.
      const std::int64_t distance = std::int64_t{q.position} - p.position;
      // Positions only rise from here on, so nothing further along can be within the span.
      if (distance > max_span) break;
      if (q.part == p.part || distance < min_span) continue;
      const auto lo = static_cast<std::uint32_t>(std::min(p.part, q.part));
      const auto hi = static_cast<std::uint32_t>(std::max(p.part, q.part));
      // The smaller part goes into the upper 32 bits, so both text orders reach the same counter:
      // parts 5 and 2 give the key with 2 above and 5 below.
      ++pair_counts[std::uint64_t{lo} << 32 | hi];
      ++cluster_counts[{p.part, q.part, static_cast<std::int32_t>(distance)}];
      // This counts meetings, not different tokens: an occurrence with three partners in its span
      // adds 3 to its key word.
      ++tokens[static_cast<std::size_t>(p.part)];
      ++tokens[static_cast<std::size_t>(q.part)];
    }
  }

  // Link rows: the linked key words, most frequent first, ties by number.
  std::vector<std::vector<TKWLinkEntryLinkedInfoRec>> linked(plot_row.size());
  for (const auto& [key, count] : pair_counts) {
    // A weak pair gives no link row entry, but its meetings remain in the token counts and its
    // clusters are judged on their own minimum.
    if (count < settings.min_link_strength) continue;
    const auto lo = static_cast<std::size_t>(key >> 32), hi = static_cast<std::size_t>(key & 0xFFFFFFFFu);
    // Each pair is entered on both sides, and with the key-word number rather than the part,
    // because LinkedWordsText looks words up by number.
    linked[lo].push_back({number[hi], count});
    linked[hi].push_back({number[lo], count});
  }
  for (std::size_t k = 0; k < plot_row.size(); ++k) {
    // Before the test below, so a key word with too few partners for a row still gets its token
    // count.
    plots.SetLinkTokens(plot_row[k], tokens[k]);
    auto& l = linked[k];
    if (static_cast<std::int64_t>(l.size()) < settings.min_link_type_freq) continue;
    // The hash map yields its pairs in no dependable order; this sort makes the stored links the
    // same from run to run and puts the strongest partner first for FirstLinkedWord.
    std::sort(l.begin(), l.end(), [](const TKWLinkEntryLinkedInfoRec& x, const TKWLinkEntryLinkedInfoRec& y) {
      return x.freq != y.freq ? x.freq > y.freq : x.link_wordtype_nums_1based < y.link_wordtype_nums_1based;
    });
    // The word is copied, not moved, as the cluster texts below still need it.
    links.AddLink({plots.Hits(plot_row[k]), word[k], std::move(l)});
  }
  links.SetSortSettingsToDefault(false);
  links.SetListBusy(false);
  // The link list is complete after this, so a failure while the clusters are built leaves it
  // filled and sorted.
  if (links.Count() > 1) links.DoASort(-1, 0, links.Count() - 1, false);

  // Cluster rows: each text counted once over every pair that writes it.
  std::unordered_map<WideString, std::int32_t> texts;
  // Different keys can write the same text: "a b" followed by "c" and "a" followed by "b c" both
  // give "a b c" at distance 1. Adding the counts joins them into one row.
  for (const auto& [key, count] : cluster_counts)
    texts[TKWClusterList::ClusterFormattedByDistance(
        word[static_cast<std::size_t>(key.first)], word[static_cast<std::size_t>(key.second)], key.distance)] += count;
  // In code-unit order first, so that texts the locale calls equal keep one
  // order whatever the hash map's.
  std::vector<std::pair<WideString, std::int32_t>> kept;
  for (auto& [text, count] : texts)
    if (count >= settings.min_cluster_freq) kept.emplace_back(text, count);
  std::sort(kept.begin(), kept.end());
  for (auto& [text, count] : kept) clusters.AddCluster({std::move(text), count});
  clusters.SetSortSettingsToDefault(false);
  clusters.SetListBusy(false);
  if (clusters.Count() > 1) clusters.DoASort(-1, 0, clusters.Count() - 1, false);
}

}  // namespace

// True does not say that anything was computed: it is also the answer when the plots are not ready
// or something is busy. A failure in the computation comes out as an exception.
bool ComputeKWLinks(IKWLinkPlotSource& plots, bool plots_computed, const TKWLinkSettings& settings, TKWLinkList& links,
                    TKWClusterList& clusters) {
  // Both lists are emptied before the test for readiness, so a call that cannot run leaves them
  // empty instead of showing old results.
  clusters.ClearButNotGridHeadings();
  clusters.SetSortSettingsToDefault(false);
  links.ClearButNotGridHeadings();
  links.links_limit_reached = false;
  // The rows are filled with wide strings, so both lists are switched to Unicode while keeping
  // their code page.
  links.SetCodepageAndUnicode(true, links.Codepage);
  clusters.SetCodepageAndUnicode(true, clusters.Codepage);
  if (!plots_computed || plots.Busy() || links.ListBusy() || clusters.ListBusy()) return true;
  // Both are marked before any row is added; FillLinksAndClusters releases each one just before
  // sorting it.
  links.SetListBusy(true);
  clusters.SetListBusy(true);
  try {
    FillLinksAndClusters(plots, settings, links, clusters);
  } catch (...) {
    // Whatever failed, neither list may stay busy (a busy list shows
    // nothing and refuses the next computation), and the clusters kept are
    // in their order.
    links.SetListBusy(false);
    clusters.SetListBusy(false);
    clusters.SetSortSettingsToDefault(false);
    try {
      if (clusters.Count() > 1) clusters.DoASort(-1, 0, clusters.Count() - 1, false);
    } catch (...) {
      // A second failure is only logged. If it left this handler, it would take the place of the
      // first, which is the one the caller needs to see.
      LogCaughtFailure("ComputeKWLinks: sorting the clusters after a failure");
    }
    // Once the inner handler has ended, the current exception is the original one again, and that
    // is what goes on to the caller.
    throw;
  }
  return true;
}

}  // namespace cv7
