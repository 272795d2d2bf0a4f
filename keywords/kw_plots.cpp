/*
 * Keeps one record per key word with its positions in the text and serves it as grid cells, sort
 * keys, word-cloud data and stream bytes. Grid row 0 is an overall entry held outside the list's
 * own entries, so grid row n is entry n - 1; PlotDatum does that mapping. Sorting runs in three
 * steps that share the base_compare fields: Set1Sort picks a comparer for a level, SetBase loads
 * the key of one row, and the comparer sets another row against it. A saved list is the base list,
 * then the overall entry, then the plot settings, and the version number tells the reader which of
 * these to expect.
 */
#include "keywords/kw_plots.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <span>

#include "list_foundation/drawgrid_data.h"
#include "list_foundation/parser.h"
#include "list_foundation/stats_unit.h"
#include "platform/code_pages.h"
#include "platform/collation.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/my_types.h"
#include "suite/general/mykpsmall.h"
#include "suite/general/stream_forms.h"
#include "suite/settings/ravelbank.h"
#include "text_input/work_derived.h"

namespace cv7 {

namespace {

// These numbers are compared with the version of the list being read, so changing one makes
// streams already written read wrongly. Version 15, for example, has the fixed row layout but no
// overall entry after the rows; version 14 has the shorter old rows.
constexpr std::int32_t kFirstVersionWithFixedBytes = 15;
constexpr std::int32_t kFirstVersionWithOverallEntry = 16;
constexpr std::int32_t kFirstVersionWithPlotSettings = 17;
constexpr std::int32_t kFirstVersionWithTrustedNumbers = 22;
// The old row layout has no divisions field, so TakeOldBytes supplies this value.
constexpr std::int32_t kOldDivisions = 8;
constexpr std::int32_t kWordColumn = 1;
constexpr std::int32_t kPlotColumn = 6;

// Sort keys.
constexpr std::int16_t kPlotWord = 0, kPlotDispersion = 1, kPlotKeyness = 2, kPlotLinkTokens = 3, kPlotHits = 4,
                       kPlotFirstPosition = 5, kPlotCategory = 6;

// Copying with memcpy allows offsets that are not aligned for T. Neither helper checks bounds: the
// caller must keep at + sizeof(T) within the buffer.
template <typename T>
void PutAt(std::uint8_t* b, std::size_t at, T v) {
  std::memcpy(b + at, &v, sizeof v);
}
template <typename T>
T GetAt(const std::uint8_t* b, std::size_t at) {
  T v{};
  std::memcpy(&v, b + at, sizeof v);
  return v;
}

// Builds the row image field by field, so that struct padding never reaches the stream. The
// offsets must match TakeFixedBytes exactly. The spare bytes are carried along, so a row that is
// read and saved again keeps them; spareB starts at 25 and has to end before the entry number at
// 28.
std::array<std::uint8_t, TKWPlot_entry_rec::kStoredBytes> FixedBytes(const TKWPlot_entry_rec& d) {
  std::array<std::uint8_t, TKWPlot_entry_rec::kStoredBytes> b{};
  PutAt(b.data(), 0, d.plot_keyness);
  PutAt(b.data(), 4, d.dispersion);
  PutAt(b.data(), 8, d.divisions);
  PutAt(b.data(), 12, d.link_tokens);
  PutAt(b.data(), 16, d.words_in_file);
  PutAt(b.data(), 20, d.hits);
  b[24] = d.IsOverallEntry ? 1 : 0;
  std::copy(d.spareB.begin(), d.spareB.end(), b.begin() + 25);
  PutAt(b.data(), 28, d.wd_entry_number);
  std::copy(d.spare.begin(), d.spare.end(), b.begin() + 32);
  return b;
}

// The inverse of FixedBytes. A non-zero byte at 24 counts as true and is saved again as 1. The
// word and the positions are not part of these bytes and stay untouched.
void TakeFixedBytes(const std::array<std::uint8_t, TKWPlot_entry_rec::kStoredBytes>& b, TKWPlot_entry_rec& d) {
  d.plot_keyness = GetAt<Single>(b.data(), 0);
  d.dispersion = GetAt<Single>(b.data(), 4);
  d.divisions = GetAt<std::int32_t>(b.data(), 8);
  d.link_tokens = GetAt<std::int32_t>(b.data(), 12);
  d.words_in_file = GetAt<std::int32_t>(b.data(), 16);
  d.hits = GetAt<std::int32_t>(b.data(), 20);
  d.IsOverallEntry = b[24] != 0;
  std::copy_n(b.begin() + 25, d.spareB.size(), d.spareB.begin());
  d.wd_entry_number = GetAt<std::int32_t>(b.data(), 28);
  std::copy_n(b.begin() + 32, d.spare.size(), d.spare.begin());
}

// Without divisions, the fields after dispersion sit four bytes earlier than in the fixed layout:
// link_tokens is at 8 instead of 12. The overall flag, entry number and spare bytes are not stored
// here and keep the values the caller's reset gave them.
void TakeOldBytes(const std::array<std::uint8_t, TKWPlot_entry_rec::kOldStoredBytes>& b, TKWPlot_entry_rec& d) {
  d.plot_keyness = GetAt<Single>(b.data(), 0);
  d.dispersion = GetAt<Single>(b.data(), 4);
  d.link_tokens = GetAt<std::int32_t>(b.data(), 8);
  d.words_in_file = GetAt<std::int32_t>(b.data(), 12);
  d.hits = GetAt<std::int32_t>(b.data(), 16);
  d.divisions = kOldDivisions;
}

// Must stay the mirror of ReadWord. In single-byte mode, characters that the code page lacks
// cannot survive the round trip.
void WriteWord(TStream& Stream, WideView word, bool use_Unicode, std::uint16_t code_page) {
  if (use_Unicode)
    WriteUnknownLengthWide(Stream, word);
  else
    WriteUnknownLengthAnsi(Stream, WideToCodePage(code_page, word));
}

WideString ReadWord(TStream& Stream, bool use_Unicode, std::uint16_t code_page) {
  if (use_Unicode) return ReadUnknownLengthWide(Stream);
  return CodePageToWide(code_page, ReadUnknownLengthAnsi(Stream));
}

// Asks for the settings on each call, so a new overall row takes the divisions in force at that
// moment.
std::int32_t RulerPlotDivisions() {
  TRulerPlotWordCloudFeatures ruler;
  GetRulerPlotWordCloudFeatures(ruler);
  return ruler.PlotDivisions();
}

// The overall row of a new list: a zero record marked overall, no positions
// over a range of -1 words.
TKWPlot_entry_rec NewOverallRow() {
  TKWPlot_entry_rec r;
  r.IsOverallEntry = true;
  r.plot_positions = TGeneralPlotDataList(-1, RulerPlotDivisions());
  return r;
}

}  // namespace

// ===========================================================================
// TKWPlotEntry
// ===========================================================================

TKWPlotEntry::TKWPlotEntry(TCVBaseDataClass* parent, bool use_Unicode) : TCVBaseListObject(parent, use_Unicode) {}

TKWPlotEntry::TKWPlotEntry(TCVBaseDataClass* parent, bool use_Unicode, TKWPlot_entry_rec rec)
    : TCVBaseListObject(parent, use_Unicode), data(std::move(rec)) {}

// Replaces the whole record, so no word or position of an earlier row remains when the entry is
// read into again.
TCVBaseListObject* TKWPlotEntry::ResetData() {
  TCVBaseListObject::ResetData();
  data = TKWPlot_entry_rec{};
  return this;
}

// The value belongs to grid row RowNum of the parent list, not necessarily to this entry. Note the
// argument order: NumericalData takes the column first.
Single TKWPlotEntry::GetAValueAsSingle(std::int32_t RowNum, std::int32_t TrueCol) {
  return Parent ? static_cast<Single>(Parent->NumericalData(TrueCol, RowNum)) : Single{0};
}

WideString TKWPlotEntry::GetAWordAsString(std::int32_t, std::int32_t TrueCol, bool) {
  return TrueCol == 1 ? data.w : WideString();
}

void TKWPlotEntry::SetAWordAsString(std::int32_t, std::int32_t TrueCol, WideView Value, bool) {
  // The word is kept as UTF-16 in both text modes; a single-byte list
  // converts it when it is written.
  if (TrueCol == 1) data.w = WideString(Value);
}

// Reads fixed bytes, word and positions in the order SaveToStream writes them. The fixed bytes
// must come first because words_in_file and divisions are needed to build the position list. On
// failure the entry is left reset and the answer is false.
bool TKWPlotEntry::ReadFromStream(TStream& Stream, bool use_Unicode) {
  try {
    ResetData();
    // The layout depends on the parent's version number, so the list must have set it before its
    // rows are read.
    const std::int32_t v = Parent ? Parent->VersionNumber() : TKWPlotList::kLowestVersionWritten;
    if (v >= kFirstVersionWithFixedBytes) {
      std::array<std::uint8_t, TKWPlot_entry_rec::kStoredBytes> b{};
      Stream.ReadBuffer(b.data(), static_cast<std::int64_t>(b.size()));
      TakeFixedBytes(b, data);
    } else {
      std::array<std::uint8_t, TKWPlot_entry_rec::kOldStoredBytes> b{};
      Stream.ReadBuffer(b.data(), static_cast<std::int64_t>(b.size()));
      TakeOldBytes(b, data);
    }
    data.w = ReadWord(Stream, use_Unicode, Parent ? Parent->Codepage : 0);
    // A list of positions that does not read whole leaves the stream
    // somewhere inside the row: the row (and so the list) fails.
    data.plot_positions = TGeneralPlotDataList(data.words_in_file, data.divisions);
    if (!data.plot_positions.ReadFromStream(Stream)) {
      ResetData();
      return false;
    }
    return true;
  } catch (const std::exception&) {
    Stream.NoteCaughtFailure();
    LogCaughtFailure("TKWPlotEntry.ReadFromStream");
    ResetData();
    return false;
  }
}

// Writes the fixed layout whatever the parent's version number says. The list therefore raises its
// version before saving, so that a reader takes the matching branch.
bool TKWPlotEntry::SaveToStream(TStream& Stream, bool use_Unicode) {
  return GuardedCall("TKWPlotEntry.SaveToStream", false, [&] {
    const auto b = FixedBytes(data);
    Stream.WriteBytes(b);
    WriteWord(Stream, data.w, use_Unicode, Parent ? Parent->Codepage : 0);
    return data.plot_positions.SaveToStream(Stream);
  });
}

// ===========================================================================
// TKWPlotList
// ===========================================================================

TKWPlotList::TKWPlotList(TCVBaseHolder* holder, std::int32_t signature, std::uint16_t code_page, LCID lcid)
    : TOwningRecordList(holder, &NewEntryOf<TKWPlotEntry>, signature, true, code_page, lcid, kListType, kGridKind) {
  // The lambda captures this, so it is valid only while the list stays at the same address.
  OnNumericalData = [this](std::int32_t column, std::int32_t row) { return NumericalData(column, row); };
  CompareWordsFunct = SortCompare(&TKWPlotList::CompareFoundWord);
  // Rows made or read one at a time (outside a list stream) take the
  // newest layout.
  SetVersionNumber(kLowestVersionWritten);
  // The overall entry has this list as Parent, which gives it the code page and version for
  // streaming, but it is not counted by Count().
  OverallPlotEntry = std::make_unique<TKWPlotEntry>(this, true, NewOverallRow());
}

TKWPlotList::~TKWPlotList() { ClearButNotGridHeadings(); }

std::unique_ptr<TKWPlotList> TKWPlotList::Make(TCVBaseHolder* holder) {
  auto* owner = dynamic_cast<TCorvantisholder*>(holder);
  textsett_rec32 t;
  // The holder's own text settings win; the general ones are fetched when there is no holder or it
  // has none.
  if (const textsett_rec32* own = holder ? holder->HolderTextSettings() : nullptr)
    t = *own;
  else
    GetTextSettings(t);
  auto list = CreateList<TKWPlotList>(holder, CurrentSignature(current_tool_var), t.CodePage(), t.LocaleId());
  list->SetCodepageAndUnicode(true, list->Codepage);
  // This points into the holder, which must therefore outlive the list's use of it. With a null
  // holder, or one of another type, owner is null and plot_settings is left alone.
  if (owner) list->plot_settings = &owner->plot_settings;
  return list;
}

std::int32_t TKWPlotList::AddPlot(TKWPlot_entry_rec rec) { return AddRecord(std::move(rec)); }

// Takes a grid row. With three entries, row 0 gives the overall record, rows 1 to 3 give entries 0
// to 2, and -1 or 4 gives null. The pointer refers to the live record, so it must not be kept once
// rows are removed.
const TKWPlot_entry_rec* TKWPlotList::PlotDatum(std::int32_t row) const {
  if (row == 0) return &OverallPlotEntry->data;
  return row > 0 && row <= Count() ? &Entry(row - 1)->data : nullptr;
}

const TGeneralPlotDataList* TKWPlotList::GetPlotPositions(std::int32_t row) const {
  const TKWPlot_entry_rec* d = PlotDatum(row);
  return d ? &d->plot_positions : nullptr;
}

// Takes a 0-based entry index, unlike PlotDatum, so index 0 is the first key word and not the
// overall row.
WideString TKWPlotList::PlotWordAsString(std::int32_t i) const {
  return i >= 0 && i < Count() ? Entry(i)->data.w : WideString();
}

// Drops the overall entry's positions but keeps its figures, whereas Reset replaces that whole
// record.
void TKWPlotList::EmptyRows() {
  ClearButNotGridHeadings();
  OverallPlotEntry->data.plot_positions.Clear();
}

void TKWPlotList::Reset() {
  ClearButNotGridHeadings();
  OverallPlotEntry->data = NewOverallRow();
}

// ARow is a grid row, so the overall row shows 1 in column 0 and the first key word 2. The word
// and plot columns have no number of their own and answer 1; a row out of range answers 0.
Extended TKWPlotList::NumericalData(int ACol, int ARow) {
  const TKWPlot_entry_rec* d = PlotDatum(ARow);
  if (!d) return 0;
  switch (ACol) {
    case 0:
      return ARow + 1;
    case 1:
    case 6:
      return 1;
    case 2:
      return d->dispersion;
    case 3:
      return d->plot_keyness;
    case 4:
      return d->link_tokens;
    case 5:
      return d->hits;
    default:
      break;
  }
  // Columns from kStandardColumns on are formula columns, and the formula index counts from 0
  // there.
  if (ACol < kStandardColumns || !ParseFormulaHandler()) return 0;
  try {
    return ParseFormulaHandler()->GetParsedValue(ACol - kStandardColumns, *this, ARow, ACol);
  } catch (const std::exception&) {
    // A formula that cannot be worked out for this row shows 0: cells are
    // asked for again at every drawing, so a log line would repeat per cell.
    return 0;
  }
}

void TKWPlotList::DrawgridDataRec(std::int32_t ACurrentCol, std::int32_t& aRow, Byte aGridKind,
                                  drawgrid_data_rec& d) {
  // The base call has to come first: the tests below rely on the is_fixed, is_data_row,
  // true_column and heading values in d. It also takes aRow by reference, so the row is copied
  // afterwards.
  TCVPlottingList::DrawgridDataRec(ACurrentCol, aRow, aGridKind, d);
  const std::int32_t row = aRow;
  if (d.is_fixed || !d.is_data_row) return;
  const TKWPlot_entry_rec* r = PlotDatum(row);
  if (!r) return;
  const std::int32_t c = d.true_column;
  if (c == kPlotColumn) {
    d.text = r->w;
    d.data_type = ddt_plot;
    // The cell gets its own shared copy of the positions, so it stays valid if the row changes or
    // goes away.
    d.plot_positions = std::make_shared<const std::vector<TGeneralPlotDataRec>>(r->plot_positions.PlotDataCopy());
    // Both ranges are the list's word count, not the row's own, which puts all plots on one scale.
    d.plot_range = words_in_file;
    d.plot_largest_range = words_in_file;
    return;
  }
  if (d.heading.Numeric()) {
    SetDDT_Type(d);
    d.value = static_cast<Single>(NumericalData(c, row));
    if (ShouldColourPercentageCell(d)) ColourCellByPercentage(d);
    return;
  }
  d.data_type = ddt_text;
  if (c == kWordColumn)
    d.text = r->w;
  else if (row >= OverallCount() && IsASetColumnColumn(c))
    d.text = GetACategoryString(row - OverallCount(), c);
}

// Sets the comparer again before each search. The word must be zero-terminated, as UTF-16 when the
// list operates in Unicode and otherwise as bytes in the list's code page, because
// CompareFoundWord casts the pointer accordingly.
std::int32_t TKWPlotList::Find_Word(const void* w) {
  CompareWordsFunct = SortCompare(&TKWPlotList::CompareFoundWord);
  return TCVPlottingList::Find_Word(w);
}

std::int32_t TKWPlotList::CompareFoundWord(TCVBaseListObject* item) {
  if (!base_compare_pointer) return 1;
  const WideString base = OperatingInUnicode() ? WideString(static_cast<const char16_t*>(base_compare_pointer))
                                               : CodePageToWide(Codepage, static_cast<const char*>(base_compare_pointer));
  std::int32_t r = CompareStringLocale(GetLCID(), EntryOf(item)->data.w, base, 0);
  // For a typed search in a list whose main order is descending the sign is turned round to follow
  // that order: an item "b" against the base "a" then gives a negative result. Equality is
  // unaffected.
  if (r != 0 && typed_search && !CVSortSettings.ascending_orders[0]) r = -r;
  return r;
}

// Gives one datum per call and moves the cursor on. Past the last entry the datum keeps its
// default values, though the cursor still advances.
TWordFreqAndSourceNum TKWPlotList::GetNextCloudDatum() {
  TWordFreqAndSourceNum datum;
  const std::int32_t at = cloudData.nextWordCloudNum;
  if (at >= 0 && at < Count()) {
    // The value is the entry's own row (grid row at + 1), not the overall
    // row's.
    Extended value = NumericalData(cloudData.frequency_column, at + OverallCount());
    // Dispersion is scaled before rounding, as a fraction would mostly end up as 0 or 1: 0.456
    // becomes 45.6 and then 46.
    if (cloudData.frequency_column == 2) value *= 100;
    datum.word_index = at;
    // Clamping comes before the cast because converting a floating-point value outside the integer
    // range is undefined.
    datum.frequency = static_cast<std::int32_t>(std::nearbyint(std::clamp<Extended>(value, INT32_MIN, INT32_MAX)));
    datum.source_num = at + 1;
  }
  // The cursor stops at INT32_MAX, which avoids signed overflow.
  if (cloudData.nextWordCloudNum < INT32_MAX) ++cloudData.nextWordCloudNum;
  return datum;
}

// The comparer chosen here must read the same base field that SetBase fills for that key, so a new
// sort key needs a case in both. An unknown key leaves the level with a null comparer.
void TKWPlotList::Set1Sort(Byte index, std::int16_t Value) {
  TCVPlottingList::Set1Sort(index, Value);
  if (index >= kSortLevels) return;
  TCVBaseListSortCompare c = nullptr;
  switch (Value) {
    case kPlotWord:
      c = SortCompare(&TKWPlotList::CompareWord);
      break;
    case kPlotDispersion:
      c = SortCompare(&TKWPlotList::CompareDispersionKey);
      break;
    case kPlotKeyness:
      c = SortCompare(&TKWPlotList::CompareKeyness);
      break;
    case kPlotLinkTokens:
      c = SortCompare(&TKWPlotList::CompareLinkTokens);
      break;
    case kPlotHits:
      c = SortCompare(&TKWPlotList::CompareHits);
      break;
    case kPlotFirstPosition:
      c = SortCompare(&TKWPlotList::CompareFirstPosition);
      break;
    case kPlotCategory:
      c = SortCompare(&TKWPlotList::CompareCategoryText);
      break;
    default:
      break;
  }
  CVSortSettings.mainsorts[index] = c;
  CVSortSettings.SortIsPrivate[index] = false;
  if (index == 0 && Value == kPlotWord) SetMainSortAlphabetical(true);
}

// Loads the key of the row that others are compared with. For hits, a row with 12 puts 12 into
// base_compare_int, which CompareHits then reads. The word is loaded first for CompareWord; the
// category case overwrites it, and needs compare_ID_base to be set already.
void TKWPlotList::SetBase(TCVBaseListObject* entry, Byte SortStage) {
  if (!entry || SortStage >= kSortLevels) return;
  const TKWPlot_entry_rec& d = EntryOf(entry)->data;
  base_compare_string = d.w;
  switch (CVSortSettings.true_column_sort_nums[SortStage]) {
    case kPlotDispersion:
      base_compare_float = d.dispersion;
      break;
    case kPlotKeyness:
      base_compare_float = d.plot_keyness;
      break;
    case kPlotLinkTokens:
      base_compare_int = d.link_tokens;
      break;
    case kPlotHits:
      base_compare_int = d.hits;
      break;
    case kPlotFirstPosition:
      base_compare_int = d.plot_positions.FirstPlot();
      break;
    case kPlotCategory:
      base_compare_string = CategoryAndColourString(compare_ID_base, true_current_sort_column);
      break;
    default:
      break;
  }
}

// The base defaults go in first, since level 0 is then replaced with keyness.
void TKWPlotList::SetSortSettingsToDefault(bool clearing) {
  TCVPlottingList::SetSortSettingsToDefault(clearing);
  Set1Sort(0, kPlotKeyness);
}

// Calls the base defaults directly, because this class's own version would put keyness at level 0.
// The sort bounds are inclusive entry indexes, so the overall row keeps its place; with fewer than
// two entries only the settings change.
void TKWPlotList::EnsureAlphabeticalAscendingSort() {
  TCVPlottingList::SetSortSettingsToDefault(false);
  Set1Sort(0, kPlotWord);
  SetSortAscends(0, true);
  if (Count() > 1) DoASort(-1, 0, Count() - 1, false);
}

std::int32_t TKWPlotList::CompareWord(TCVBaseListObject* item) {
  std::int32_t r = CompareStringLocale(GetLCID(), EntryOf(item)->data.w, base_compare_string, 0);
  if (r != 0 && typed_search && !CVSortSettings.ascending_orders[0]) r = -r;
  return r;
}
std::int32_t TKWPlotList::CompareDispersionKey(TCVBaseListObject* item) {
  return FloatComparison(EntryOf(item)->data.dispersion);
}
std::int32_t TKWPlotList::CompareKeyness(TCVBaseListObject* item) {
  return FloatComparison(EntryOf(item)->data.plot_keyness);
}
std::int32_t TKWPlotList::CompareLinkTokens(TCVBaseListObject* item) {
  return IntegerComparison(EntryOf(item)->data.link_tokens);
}
std::int32_t TKWPlotList::CompareHits(TCVBaseListObject* item) { return IntegerComparison(EntryOf(item)->data.hits); }
std::int32_t TKWPlotList::CompareFirstPosition(TCVBaseListObject* item) {
  return IntegerComparison(EntryOf(item)->data.plot_positions.FirstPlot());
}
// The item itself is not used: the text is looked up through compare_ID_with, which must already
// identify the row being compared.
std::int32_t TKWPlotList::CompareCategoryText(TCVBaseListObject*) {
  return BaseStringComparisonReversed(CategoryAndColourString(compare_ID_with, true_current_sort_column));
}

bool TKWPlotList::SaveToStream(TStream& Stream) {
  // Raises an older version number to the layout written here, but does not lower a newer one.
  SetVersionNumber(std::max(VersionNumber(), kLowestVersionWritten));
  return GuardedCall("TKWPlotList.SaveToStream", false, [&] {
    // The parts are joined with &&, so writing stops at the first failure. Their order must match
    // ReadFromStream.
    return TCVPlottingList::SaveToStream(Stream) && OverallPlotEntry->SaveToStream(Stream, OperatingInUnicode()) &&
           SavePlotSettingsToStream(Stream);
  });
}

bool TKWPlotList::ReadFromStream(TStream& Stream) {
  return GuardedCall("TKWPlotList.ReadFromStream", false, [&] {
    // The base part must be read first: it precedes the rest in the stream, and the version number
    // decides what follows.
    if (!TCVPlottingList::ReadFromStream(Stream)) return false;
    const std::int32_t v = VersionNumber();
    reliable_Kwlink_numbers = v >= kFirstVersionWithTrustedNumbers;
    // Below version 22 the stored numbers are replaced by the row order, so the first entry gets 1
    // and the third gets 3.
    if (!reliable_Kwlink_numbers)
      for (std::int32_t i = 0; i < Count(); ++i) Entry(i)->data.wd_entry_number = i + 1;
    if (v >= kFirstVersionWithOverallEntry) {
      if (!OverallPlotEntry->ReadFromStream(Stream, OperatingInUnicode())) return false;
    }
    // Set after reading, so the mark holds whatever the stored byte said and also when the stream
    // has no overall entry.
    OverallPlotEntry->data.IsOverallEntry = true;
    if (v >= kFirstVersionWithPlotSettings && !ReadPlotSettingsFromStream(Stream)) return false;
    return true;
  });
}

// ===========================================================================
// TKWPlotLinkSource
// ===========================================================================

std::vector<std::int32_t> TKWPlotLinkSource::Positions(std::int32_t row) const {
  // The span only views the row's positions; the copy lets the result outlive changes to the row.
  // The row is a 0-based entry that must exist, so the overall row takes no part in linking.
  const std::span<const std::int32_t> at = plots_.Entry(row)->data.plot_positions.Positions();
  return std::vector<std::int32_t>(at.begin(), at.end());
}

}  // namespace cv7
