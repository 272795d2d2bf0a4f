/*
 * Builds, stores and shows the dispersion plot of a concordance: for each text and search word, or
 * each group of them, the places among the running words where hits fall. ComputePlot gathers the
 * concordance lines into rows keyed by a row number, sorts each row's positions, works out its
 * dispersion and moves the rows into the list. An overall row, with the texts stretched to the
 * length of the largest, is kept apart from the entries; while overall_row_wanted is set it is
 * grid row 0 and the entries follow from row 1. The same records are saved and read back by list
 * version. Sorting needs SetBase first, which fixes the key and values that the compare methods
 * use.
 */
#include "concordance/concord_plot.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <map>

#include "concordance/collocate_list.h"
#include "concordance/concord_bytes.h"
#include "concordance/concord_filenames.h"
#include "concordance/line_word_ids.h"
#include "list_foundation/holder_base.h"
#include "list_foundation/parser.h"
#include "list_foundation/stats_unit.h"
#include "platform/code_pages.h"
#include "platform/format.h"
#include "platform/log_sink.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/resource_strings.h"
#include "suite/general/stream_forms.h"

namespace cv7 {

namespace {

// ReadFromStream chooses the layout of a saved list by these numbers, so changing one makes lists
// already saved under it read wrongly.
constexpr std::int32_t kFirstVersionWithSearchWordName = 21;
constexpr std::int32_t kFirstVersionWithFixedBytes = 15;
constexpr std::int32_t kFirstVersionWithOverallEntry = 16;
constexpr std::int32_t kFirstVersionWithPlotSettings = 22;
// The layout used below version 15 has two forms of name: up to 11 a short string in the list's
// code page, from 12 to 14 a string read by ReadAString.
constexpr std::int32_t kLastVersionWithShortNames = 11;

// Six four-byte values fill bytes 0 to 23, spare starts at 24, the overall flag is byte 48 and
// spareB starts at 49. TakeFixedBytes reads the same offsets, so the two must change together. The
// array starts zeroed, so a byte that no field covers is written as 0.
std::array<std::uint8_t, TVersion21PlotEntryRec::kFixedBytes> FixedBytes(const TVersion21PlotEntryRec& d) {
  std::array<std::uint8_t, TVersion21PlotEntryRec::kFixedBytes> b{};
  using concord_bytes::Put;
  Put(&b[0], d.dispersion_value);
  Put(&b[4], d.divisions);
  Put(&b[8], d.hits);
  Put(&b[12], d.words_in_file);
  Put(&b[16], d.plot_file_number);
  Put(&b[20], d.plot_search_word_number);
  std::copy(d.spare.begin(), d.spare.end(), b.begin() + 24);
  b[48] = d.IsOverallEntry ? 1 : 0;
  std::copy(d.spareB.begin(), d.spareB.end(), b.begin() + 49);
  return b;
}

// The reverse of FixedBytes. Names and positions are not in this block, so d keeps those it had; a
// flag byte other than 0 counts as true.
void TakeFixedBytes(const std::array<std::uint8_t, TVersion21PlotEntryRec::kFixedBytes>& b, TVersion21PlotEntryRec& d) {
  using concord_bytes::Get;
  d.dispersion_value = Get<Single>(&b[0]);
  d.divisions = Get<std::int32_t>(&b[4]);
  d.hits = Get<std::int32_t>(&b[8]);
  d.words_in_file = Get<std::int32_t>(&b[12]);
  d.plot_file_number = Get<std::int32_t>(&b[16]);
  d.plot_search_word_number = Get<std::int32_t>(&b[20]);
  std::copy_n(b.begin() + 24, d.spare.size(), d.spare.begin());
  d.IsOverallEntry = b[48] != 0;
  std::copy_n(b.begin() + 49, d.spareB.size(), d.spareB.begin());
}

// A fresh position list over words with the divisions (2 at least).
TGeneralPlotDataList PositionsOver(std::int32_t words, std::int32_t divisions) {
  return TGeneralPlotDataList(words, std::max(2, divisions));
}

Single DispersionOf(const TGeneralPlotDataList& positions) {
  return GuardedCall("PlotDispersion", Single{0}, [&] { return positions.ComputedDispersion(); });
}

// A text without words gives -1, which no real rate can be, so it stays apart from a text with no
// hits (0). 5 hits in 2000 words give 2.5. The product is taken in floating point, so a high hit
// count cannot overflow an integer.
Extended PerThousand(std::int32_t hits, std::int32_t words) {
  return words > 0 ? static_cast<Extended>(hits) * 1000 / words : -1;
}

}  // namespace

// Cuts after the last slash of either kind, then at the last dot: "texts/a.b.txt" gives "a.b". A
// dot at the very start is not taken for an extension, so ".txt" stays whole rather than becoming
// empty.
WideString AbbreviatedTextName(WideView full_name) {
  const std::size_t slash = full_name.find_last_of(u"/\\");
  WideView name = slash == WideView::npos ? full_name : full_name.substr(slash + 1);
  const std::size_t dot = name.rfind(u'.');
  if (dot != WideView::npos && dot > 0) name = name.substr(0, dot);
  return WideString(name);
}

// ---------------------------------------------------------------------------
// TConcordancePlotEntry
// ---------------------------------------------------------------------------

TConcordancePlotEntry::TConcordancePlotEntry(TCVBaseDataClass* list, bool use_Unicode)
    : TCVBaseListObject(list, use_Unicode) {}

TConcordancePlotEntry::TConcordancePlotEntry(TCVBaseDataClass* list, bool is_overall, bool use_Unicode,
                                             TVersion21PlotEntryRec rec)
    : TCVBaseListObject(list, use_Unicode), data(std::move(rec)) {
  // The argument wins over whatever flag rec brought with it.
  data.IsOverallEntry = is_overall;
}

// The position list is taken out, emptied and put back, so what its own Clear leaves in place
// outlives the reset of the record. ResetData, by contrast, puts a new default list there.
void TConcordancePlotEntry::Clear() {
  TGeneralPlotDataList positions = std::move(data.general_PlotEntryList);
  positions.Clear();
  data = TVersion21PlotEntryRec{};
  data.general_PlotEntryList = std::move(positions);
}

TCVBaseListObject* TConcordancePlotEntry::ResetData() {
  TCVBaseListObject::ResetData();
  data = TVersion21PlotEntryRec{};
  return this;
}

// RowNum is a grid row of the parent list, not this entry's own place, so the answer does not
// depend on which entry is asked. The parent takes the column first and the row second.
Single TConcordancePlotEntry::GetAValueAsSingle(std::int32_t RowNum, std::int32_t TrueCol) {
  return Parent ? static_cast<Single>(Parent->NumericalData(TrueCol, RowNum)) : Single{0};
}

// Reads the layout used before version 15. The sign of the word count tells which of two forms
// follows: -5000 means 5000 words with a text number and a search-word number after it, 5000 means
// the same count with neither, and both numbers become -1.
void TConcordancePlotEntry::ReadOldest(TStream& Stream, std::int32_t version) {
  data.dispersion_value = Stream.ReadValue<Single>();
  data.hits = Stream.ReadInt32();
  const std::int32_t words = Stream.ReadInt32();
  if (words < 0) {
    // INT32_MIN has no positive counterpart in 32 bits, so it becomes the highest value instead of
    // being negated.
    data.words_in_file = words == INT32_MIN ? INT32_MAX : -words;
    data.plot_file_number = Stream.ReadInt32();
    data.plot_search_word_number = Stream.ReadInt32();
  } else {
    data.words_in_file = words;
    data.plot_file_number = -1;
    data.plot_search_word_number = -1;
  }
  // This layout stores no number of divisions, so it is set here, before ReadFromStream sizes the
  // position list by it.
  data.divisions = 8;
  data.plot_filename = version <= kLastVersionWithShortNames
                           ? CodePageToWide(Parent ? Parent->Codepage : 0, ReadShortString(Stream))
                           : ReadAString(Stream);
  // No overall flag is stored either: the row is known by its label alone.
  data.IsOverallEntry = data.plot_filename == kStatsOverallLabel;
}

// Reads in the order SaveToStream writes: fixed block, text name, search-word name (from version
// 21), positions. The version comes from the parent, which must therefore have read its own header
// first; an entry without a parent is read as the lowest version written. Every failure caught
// here leaves the entry reset, not half filled.
bool TConcordancePlotEntry::ReadFromStream(TStream& Stream, bool) {
  try {
    ResetData();
    const std::int32_t v = Parent ? Parent->VersionNumber() : TConcPlotList::kLowestVersionWritten;
    if (v >= kFirstVersionWithFixedBytes) {
      std::array<std::uint8_t, TVersion21PlotEntryRec::kFixedBytes> b{};
      Stream.ReadBuffer(b.data(), static_cast<std::int64_t>(b.size()));
      TakeFixedBytes(b, data);
      data.plot_filename = ReadAString(Stream);
      if (v >= kFirstVersionWithSearchWordName) data.plot_sw_string = ReadAString(Stream);
    } else {
      ReadOldest(Stream, v);
    }
    // The list must be made after the record is read, because its range and divisions come from
    // there, and before its positions are read into it.
    data.general_PlotEntryList = PositionsOver(data.words_in_file, data.divisions);
    if (!data.general_PlotEntryList.ReadFromStream(Stream)) {
      ResetData();
      return false;
    }
    // The record's word count is put back as the range, whatever the read left there.
    data.general_PlotEntryList.range_of_words = data.words_in_file;
    data.general_PlotEntryList.SortByPosition();
    return true;
  } catch (const std::exception&) {
    // The exception goes no further: it is noted on the stream and logged, and the caller sees
    // only false.
    Stream.NoteCaughtFailure();
    LogCaughtFailure("TConcordancePlotEntry.ReadFromStream");
    ResetData();
    return false;
  }
}

// Writes both names whatever the parent's version, which is the layout read from version 21 on.
// The list raises its version before saving for this reason.
bool TConcordancePlotEntry::SaveToStream(TStream& Stream, bool) {
  return GuardedCall("TConcordancePlotEntry.SaveToStream", false, [&] {
    const auto b = FixedBytes(data);
    Stream.WriteBytes(b);
    WriteAString(Stream, data.plot_filename);
    WriteAString(Stream, data.plot_sw_string);
    return data.general_PlotEntryList.SaveToStream(Stream);
  });
}

// ---------------------------------------------------------------------------
// TConcPlotList
// ---------------------------------------------------------------------------

TConcPlotList::TConcPlotList(TCVBaseHolder* holder, Byte grid_kind, Byte list_type, LCID lcid, std::uint16_t code_page,
                             bool in_unicode, std::int32_t signature, TCVBaseListObjectClass entries_class)
    : TOwningRecordList(holder, entries_class ? entries_class : &NewEntryOf<TConcordancePlotEntry>, signature,
                        in_unicode, code_page, lcid, list_type, grid_kind) {
  // The handler holds a bare pointer to this list and so must not be called after the list is
  // gone.
  OnNumericalData = [this](std::int32_t column, std::int32_t row) { return NumericalData(column, row); };
  // Made together with the list, since CPlotDatum, RebuildOverallEntry and the stream methods use
  // it without a null check.
  OverallPlotEntry = std::make_unique<TConcordancePlotEntry>(this, true, in_unicode, TVersion21PlotEntryRec{});
}

// The entries go while this class's own members still exist.
TConcPlotList::~TConcPlotList() { ClearButNotGridHeadings(); }

std::unique_ptr<TConcPlotList> TConcPlotList::Make(LCID lcid, std::uint16_t code_page, bool in_unicode,
                                                   std::int32_t signature) {
  return CreateList<TConcPlotList>(nullptr, kGridKind, kListType, lcid, code_page, in_unicode, signature);
}

// The overall flag is forced to false: the overall record lives in OverallPlotEntry and not among
// the entries.
std::int32_t TConcPlotList::AddPlot(TVersion21PlotEntryRec rec) {
  return Add(std::make_unique<TConcordancePlotEntry>(this, false, OperatingInUnicode(), std::move(rec)));
}

// Turns a grid row into a record. With the overall row shown and 3 entries, row 0 is the overall
// record, row 3 is entry 2 and row 4 gives null. The record still belongs to the list, so the
// pointer must not be kept across a clear or a recomputation.
const TVersion21PlotEntryRec* TConcPlotList::CPlotDatum(std::int32_t row) const {
  if (overall_row_wanted) {
    if (row == 0) return &OverallPlotEntry->data;
    --row;
  }
  return row >= 0 && row < Count() ? &Entry(row)->data : nullptr;
}

const TGeneralPlotDataList* TConcPlotList::GetPlotPositions(std::int32_t row) const {
  const TVersion21PlotEntryRec* d = CPlotDatum(row);
  return d ? &d->general_PlotEntryList : nullptr;
}

// Gives the row's caption, which is also its key when sorting by name. For text "beta" and word
// "love" it is "beta love" when rows run text by text, otherwise "love beta", so a name sort keeps
// together the rows of one text or of one word.
WideString TConcPlotList::FilenameWithSW(const TVersion21PlotEntryRec& d) const {
  WideString sw = d.plot_sw_string;
  // Rows of lists made before version 21 kept no search-word text.
  if (VersionNumber() < kFirstVersionWithSearchWordName && d.plot_search_word_number >= 0) {
    const auto* owner = dynamic_cast<const ICollocateListOwner*>(Patrao);
    if (owner && owner->SearchWordCount() > 1) sw = owner->SearchWordText(d.plot_search_word_number);
  }
  return rows_text_by_text ? d.plot_filename + u" " + sw : sw + u" " + d.plot_filename;
}

WideString TConcPlotList::FullFilenameFromPlot(const TVersion21PlotEntryRec& d) const {
  auto* owner = dynamic_cast<IConcordanceListOwner*>(Patrao);
  const TConcordFilenamelist* names = owner ? owner->FilenameList() : nullptr;
  // Text numbers count from 1 and the name list from 0, so text 1 is name 0. The overall row (-1)
  // and grouped rows (-2) stand for no single text and get an empty name.
  if (!names || d.plot_file_number < 1) return {};
  return names->GetFullFilenameOf(d.plot_file_number - 1, true);
}

std::int32_t TConcPlotList::LargestTextWords() const {
  // A figure left by a computation is used as it is; without one the entries are searched, and an
  // empty list gives 0.
  if (words_in_largest_file > 0) return words_in_largest_file;
  std::int32_t largest = 0;
  for (std::int32_t i = 0; i < Count(); ++i) largest = std::max(largest, Entry(i)->data.words_in_file);
  return largest;
}

void TConcPlotList::DrawgridDataRec(std::int32_t ACurrentCol, std::int32_t& aRow, Byte aGridKind,
                                    drawgrid_data_rec& d) {
  // The base call goes first: the row kind, true column and heading are read from d after it, and
  // aRow is passed by reference.
  TCVPlottingList::DrawgridDataRec(ACurrentCol, aRow, aGridKind, d);
  if (!d.is_data_row || d.is_fixed) return;
  const TVersion21PlotEntryRec* rec = CPlotDatum(aRow);
  if (!rec) return;
  const std::int32_t c = d.true_column;
  if (c == kPlotColumn) d.heading.hint = FilenameWithSW(*rec);
  if (d.heading.Numeric()) {
    SetDDT_Type(d);
    d.value = static_cast<Single>(NumericalData(c, aRow));
    ColourCellByPercentage(d);
    // Numeric columns end here, so the branches below handle only names, plots and set columns.
    return;
  }
  if (c == kNamesColumn) {
    d.text = FilenameWithSW(*rec);
  } else if (c == kPlotColumn) {
    FillDrawgridPlotData(d, rec->general_PlotEntryList);
    // The overall row's word count is the sum of all texts, but its positions are scaled to the
    // largest one. Texts of 1000 and 4000 words give a count of 5000 and a range of 4000, and the
    // plot must be drawn over the 4000.
    d.plot_range = rec->IsOverallEntry ? rec->general_PlotEntryList.range_of_words : rec->words_in_file;
    d.plot_largest_range = LargestTextWords();
  } else if (IsASetColumnColumn(c) && !rec->IsOverallEntry) {
    // Categories are numbered by entry, so the overall row, when shown, is taken off the grid row.
    d.text = GetACategoryString(aRow - OverallCount(), c);
  }
}

// Works the overall row out again from the entries alone, without the concordance lines. It takes
// two passes, because positions can be scaled only once the largest text is known.
void TConcPlotList::RebuildOverallEntry() {
  words_in_all_relevant_files = 0;
  words_in_largest_file = 0;
  TVersion21PlotEntryRec overall;
  std::int32_t divisions = 8;
  bool several_texts = false;
  bool several_words = false;
  for (std::int32_t i = 0; i < Count(); ++i) {
    const TVersion21PlotEntryRec& d = Entry(i)->data;
    several_texts = several_texts || d.plot_file_number != Entry(0)->data.plot_file_number;
    several_words = several_words || d.plot_search_word_number != Entry(0)->data.plot_search_word_number;
    words_in_all_relevant_files += d.words_in_file;
    overall.hits += d.hits;
    words_in_largest_file = std::max(words_in_largest_file, d.words_in_file);
    // The last entry's divisions stand for the whole list; an empty list keeps 8.
    divisions = d.divisions;
  }
  overall.general_PlotEntryList = PositionsOver(words_in_largest_file, divisions);
  for (std::int32_t i = 0; i < Count(); ++i) {
    const TVersion21PlotEntryRec& d = Entry(i)->data;
    // Such an entry has no length to scale by, and the division below needs one.
    if (d.words_in_file <= 0) continue;
    // Stretches each text to the length of the largest: with 4000 words in the largest and 1000 in
    // this one, position 250 becomes 1000.
    const double scale = static_cast<Single>(words_in_largest_file) / static_cast<Single>(d.words_in_file);
    const TGeneralPlotDataList& from = d.general_PlotEntryList;
    for (std::int32_t k = 0; k < from.Count(); ++k)
      overall.general_PlotEntryList.Add(static_cast<std::int32_t>(std::lround(from.Position(k) * scale)),
                                        from.Context(k));
  }
  overall.IsOverallEntry = true;
  overall.divisions = divisions;
  overall.words_in_file = words_in_all_relevant_files;
  overall.general_PlotEntryList.range_of_words = words_in_largest_file;
  overall.general_PlotEntryList.SortByPosition();
  overall.plot_file_number = overall.plot_search_word_number = -1;
  overall.plot_filename = WideString(kStatsOverallLabel);
  overall.dispersion_value = DispersionOf(overall.general_PlotEntryList);
  OverallPlotEntry->data = std::move(overall);
  // With one text and one search word the overall row would only repeat the single entry, so it is
  // left out.
  overall_row_wanted = several_texts || several_words;
}

// aRow is a grid row, so the overall row is included when shown; a row outside the list gives 0.
// Columns from kStandardColumns on are worked out by formula.
Extended TConcPlotList::NumericalData(int ACol, int aRow) {
  const TVersion21PlotEntryRec* d = CPlotDatum(aRow);
  if (!d) return 0;
  switch (ACol) {
    case 0:
      return aRow + 1;
    case 2:
      return d->words_in_file;
    case 3:
      return d->hits;
    case 4:
      return PerThousand(d->hits, d->words_in_file);
    case 5:
      return d->dispersion_value;
    default:
      // A column without a figure of its own here, a formula column in the overall row and a list
      // without a formula handler all give 1.
      if (ACol < kStandardColumns || d->IsOverallEntry || !ParseFormulaHandler()) return 1.0;
      // Formulas are numbered from 0, so the first column after the standard ones is formula 0.
      try {
        // The formula reads the row's own columns: the grid row itself.
        return ParseFormulaHandler()->GetParsedValue(ACol - kStandardColumns, *this, aRow, ACol);
      } catch (const std::exception&) {
        // A formula that cannot be worked out for this row shows 0: cells are
        // asked for again at every drawing, so a log line would repeat per cell.
        return 0;
      }
  }
}

// The keys are the sort keys given to Set1Sort, not grid columns: key 1 is the word count, which
// the grid has in column 2. Keys 5 and 6 give the first and last hit as a percentage of the row's
// words, so position 250 in 1000 words is 25 and texts of different length can be compared.
Extended TConcPlotList::KeyValue(const TVersion21PlotEntryRec& d, std::int16_t key) const {
  const TGeneralPlotDataList& p = d.general_PlotEntryList;
  switch (key) {
    case 1:
      return d.words_in_file;
    case 2:
      return d.hits;
    case 3:
      return d.dispersion_value;
    case 4:
      return PerThousand(d.hits, d.words_in_file);
    case 5:
      return d.words_in_file > 0 ? static_cast<Extended>(p.FirstPlot()) * 100 / d.words_in_file : 0;
    case 6:
      return d.words_in_file > 0 ? static_cast<Extended>(p.LastPlot()) * 100 / d.words_in_file : 0;
    default:
      return 0;
  }
}

void TConcPlotList::Set1Sort(Byte index, std::int16_t Value) {
  TCVPlottingList::Set1Sort(index, Value);
  // A level or key out of range leaves this class's key and comparer for the level as they were,
  // though the base has already been called.
  if (index >= kSortLevels || Value < 0 || Value > 6) return;
  level_keys_[index] = Value;
  // Key 0 sorts by caption. Keys 1 to 6 share one comparer, which learns from base_key_ which
  // figure to compare.
  CVSortSettings.mainsorts[index] =
      Value == 0 ? SortCompare(&TConcPlotList::CompareName) : SortCompare(&TConcPlotList::CompareValue);
  CVSortSettings.SortIsPrivate[index] = false;
}

// Must run before the compare methods for the same stage, since they read the key and base values
// set here. Both the string and the number are prepared, as either comparer may follow.
void TConcPlotList::SetBase(TCVBaseListObject* entry, Byte SortStage) {
  const TVersion21PlotEntryRec& d = EntryOf(entry)->data;
  base_key_ = SortStage < kSortLevels ? level_keys_[SortStage] : 0;
  base_compare_string = FilenameWithSW(d);
  base_compare_float = static_cast<Single>(KeyValue(d, base_key_));
}

std::int32_t TConcPlotList::CompareName(TCVBaseListObject* entry) {
  return BaseStringComparison(FilenameWithSW(EntryOf(entry)->data));
}

std::int32_t TConcPlotList::CompareValue(TCVBaseListObject* entry) {
  // Narrowed to Single just as the base value is in SetBase; otherwise equal figures could differ
  // by rounding.
  return FloatComparison(static_cast<Single>(KeyValue(EntryOf(entry)->data, base_key_)));
}

void TConcPlotList::SetSortSettingsToDefault(bool clearing) {
  TCVPlottingList::SetSortSettingsToDefault(clearing);
  // Comes after the base's defaults so that the first level ends up as caption, ascending,
  // whatever they set.
  Set1Sort(0, 0);
  CVSortSettings.ascending_orders[0] = true;
}

void TConcPlotList::EnsureAlphabeticalAscendingSort() {
  CVSortSettings.main_sort_is_alphabetical = true;
  Set1Sort(0, 0);
  CVSortSettings.ascending_orders[0] = true;
}

bool TConcPlotList::SaveToStream(TStream& Stream) {
  // Raised before anything is written: the entries are saved in the newest layout, and a reader
  // picks the layout by this number. A higher version is kept.
  SetVersionNumber(std::max(VersionNumber(), kLowestVersionWritten));
  return GuardedCall("TConcPlotList.SaveToStream", false, [&] {
    // The order is the one ReadFromStream expects, and the first part that fails stops the rest.
    return TCVPlottingList::SaveToStream(Stream) && OverallPlotEntry->SaveToStream(Stream, OperatingInUnicode()) &&
           SavePlotSettingsToStream(Stream);
  });
}

bool TConcPlotList::ReadFromStream(TStream& Stream) {
  return GuardedCall("TConcPlotList.ReadFromStream", false, [&] {
    // The base part comes first because the version tested below, and used by the overall entry
    // through its parent, is known only after it.
    if (!TCVPlottingList::ReadFromStream(Stream)) return false;
    if (VersionNumber() >= kFirstVersionWithOverallEntry) {
      if (!OverallPlotEntry->ReadFromStream(Stream, OperatingInUnicode())) return false;
      OverallPlotEntry->data.IsOverallEntry = true;
    }
    if (VersionNumber() >= kFirstVersionWithPlotSettings && !ReadPlotSettingsFromStream(Stream)) return false;
    // The overall row is shown as when computed: several texts or words.
    bool several = false;
    // Each entry is compared with entry 0, so an empty list or a single entry shows no overall
    // row.
    for (std::int32_t i = 1; i < Count() && !several; ++i) {
      several = Entry(i)->data.plot_file_number != Entry(0)->data.plot_file_number ||
                Entry(i)->data.plot_search_word_number != Entry(0)->data.plot_search_word_number;
    }
    overall_row_wanted = several;
    return true;
  });
}

// ---------------------------------------------------------------------------
// Computing the plot
// ---------------------------------------------------------------------------

namespace {

constexpr std::size_t kFullCaption = 20;

// A grouped row's names as its lines reveal them.
struct TPlotSetDataRec {
  WideString fnames;
  WideString swnames;
  // The word count of the largest text that has a line in this row. A text in the group without
  // such a line does not count. It becomes the row's range, to which its other texts are
  // stretched.
  std::int32_t largest_in_set = 0;
  bool fnames_full = false;
  bool swNames_full = false;
};

// What one run of ComputePlotRows gathers. Rows reach the list only at the end, when their
// positions are complete and can be sorted.
struct TPlotWork {
  std::int32_t n_texts = 0;
  std::int32_t n_sw = 0;
  std::int32_t divisions = 8;
  std::vector<std::int32_t> words;  // per text, as a count
  std::vector<WideString> names;    // per text, abbreviated
  TVersion21PlotEntryRec overall;
  // Keyed by RowOf. The map keeps its keys in order, so the rows are added to the list in plot
  // order, however the lines came.
  std::map<std::int64_t, TVersion21PlotEntryRec> rows;
  // Grouped rows only: the group of each text and search word (-1 none),
  // the group counts and each row's names.
  const TConcPlotOptions* options = nullptr;
  std::vector<std::int32_t> text_group;
  std::vector<std::int32_t> sw_group;
  std::int64_t text_groups = 0;
  std::int64_t sw_groups = 0;
  // Uses the same keys as rows; NameGroupedRows fills it before the first line is plotted.
  std::map<std::int64_t, TPlotSetDataRec> sets;
};

// The index of the first of the first n groups that lists member, for
// every member below count; -1 where none does.
std::vector<std::int32_t> GroupOfEach(const std::vector<std::vector<std::int32_t>>& groups, std::int64_t n,
                                      std::int32_t count) {
  // The groups are taken from last to first so that the earliest overwrites the others. Groups
  // {0,1} and {1,2} with a count of 4 give 0, 0, 1, -1. Members outside the count are ignored.
  std::vector<std::int32_t> out(static_cast<std::size_t>(count), -1);
  for (std::int64_t g = n - 1; g >= 0; --g)
    for (const std::int32_t m : groups[static_cast<std::size_t>(g)])
      if (m >= 0 && m < count) out[static_cast<std::size_t>(m)] = static_cast<std::int32_t>(g);
  return out;
}

// The row of text t and search word s; -1 when a grouped line has none.
std::int64_t RowOf(const TPlotWork& w, std::int64_t t, std::int64_t s, bool text_by_text) {
  // With 3 texts and 2 search words, text 1 and word 0 make row 2 when going text by text (1*2+0)
  // and row 1 otherwise (0*3+1). The 64-bit arguments keep the product from overflowing.
  if (!w.options) return text_by_text ? t * w.n_sw + s : s * w.n_texts + t;
  const std::int64_t gt = w.text_group[static_cast<std::size_t>(t)];
  const std::int64_t gs = w.sw_group[static_cast<std::size_t>(s)];
  if (gt < 0 || gs < 0) return -1;
  return text_by_text ? gt * w.sw_groups + gs : gs * w.text_groups + gt;
}

// Adds name to a grouped row's caption; a caption grown to 20 characters
// shows the group's numbers instead, and takes no more names.
void AddToCaption(WideString& caption, bool& full, WideView name, WideView numbers_caption,
                  const std::vector<std::int32_t>& group) {
  if (full) return;
  if (caption.find(name) == WideString::npos) {
    // A name already in the caption adds nothing, so a text with many lines is named once.
    if (!caption.empty()) caption += u" ,";
    caption += name;
  }
  // A caption of 12 characters given a name of 8 grows to 22 with the separator and is replaced at
  // once.
  if (caption.size() < kFullCaption) return;
  full = true;
  std::vector<std::int32_t> numbers;
  // Members count from 0 but are shown from 1. The whole group is listed, not just the names met
  // so far: members 0, 1, 2 and 4 show as 1-3,5.
  for (const std::int32_t m : group) numbers.push_back(m + 1);
  caption = Format(numbers_caption, {HumanAbbreviatedNumberListString(std::move(numbers))});
}

// Whether a line counts: not deleted, a text and search word known.
bool LineOf(const TPlotWork& w, const TConcordanceEntry& e, std::int64_t& t, std::int64_t& s) {
  // The two outputs may be used only when this returns true: a deleted line leaves them untouched,
  // and a line out of range leaves unusable values in them.
  if (e.IsDeleted()) return false;
  t = std::int64_t{e.fData.filename_num_original} - 1;
  s = e.fData.sw_number;
  return t >= 0 && t < w.n_texts && s >= 0 && s < w.n_sw;
}

// A pass of its own before plotting, because PlotLine copies a row's caption and range when it
// meets the row's first line, and by then every line must have had its say.
void NameGroupedRows(const TAnalysisContext& context, TPlotWork& w) {
  const TConcPlotOptions& o = *w.options;
  for (std::int32_t i = 0; i < context.lines->Count(); ++i) {
    if (context.StopRequested()) break;
    std::int64_t t = 0, s = 0;
    if (!LineOf(w, *context.lines->Entry(i), t, s)) continue;
    const std::int64_t row = RowOf(w, t, s, o.text_by_text);
    if (row < 0) continue;
    TPlotSetDataRec& set = w.sets[row];
    set.largest_in_set = std::max(set.largest_in_set, w.words[static_cast<std::size_t>(t)]);
    // With a single text its name would tell the rows nothing apart, so it is left out; search
    // words are treated alike below.
    if (w.n_texts > 1) {
      const std::size_t g = static_cast<std::size_t>(w.text_group[static_cast<std::size_t>(t)]);
      AddToCaption(set.fnames, set.fnames_full, w.names[static_cast<std::size_t>(t)], _CVPlotTextsN,
                   o.text_groups[g]);
    }
    if (w.n_sw > 1) {
      const std::size_t g = static_cast<std::size_t>(w.sw_group[static_cast<std::size_t>(s)]);
      AddToCaption(set.swnames, set.swNames_full, context.search_words[static_cast<std::size_t>(s)],
                   _CVPlotSearchWordsN, o.search_word_groups[g]);
    }
  }
}

// Adds one line to the overall row and then to its own row, creating that row at its first line.
void PlotLine(const TAnalysisContext& context, const TConcordanceEntry& e, TPlotWork& w, const TConcPlotList& list) {
  std::int64_t t = 0, s = 0;
  if (!LineOf(w, e, t, s)) return;
  const TConcordEntryRec& line = e.fData;
  const std::int32_t words = w.words[static_cast<std::size_t>(t)];
  // A text without words has no scale, so its lines are left out of both rows.
  if (words <= 0) return;
  const Single scale = static_cast<Single>(list.words_in_largest_file) / static_cast<Single>(words);
  // The overall row takes the line before its group is looked up, so a line in no group still
  // counts there.
  w.overall.general_PlotEntryList.Add(
      static_cast<std::int32_t>(std::lround(static_cast<double>(line.word_num) * scale)));
  ++w.overall.hits;
  const std::int64_t row = RowOf(w, t, s, list.rows_text_by_text);
  if (row < 0) return;
  // The record is created only when the key is new, and first tells whether it was. It is filled
  // in below.
  auto [it, first] = w.rows.try_emplace(row);
  TVersion21PlotEntryRec& d = it->second;
  const TPlotSetDataRec* set = w.options ? &w.sets[row] : nullptr;
  if (first && !set) {
    d.plot_file_number = static_cast<std::int32_t>(t + 1);
    d.plot_search_word_number = static_cast<std::int32_t>(s);
    d.general_PlotEntryList = PositionsOver(words, w.divisions);
    d.words_in_file = words;
    d.plot_sw_string = context.search_words[static_cast<std::size_t>(s)];
    d.plot_filename = w.names[static_cast<std::size_t>(t)];
  } else if (first) {
    // Marks a grouped row, which stands for no single text or word; -1 is the overall row's mark.
    d.plot_file_number = -2;
    d.plot_search_word_number = -2;
    d.general_PlotEntryList = PositionsOver(set->largest_in_set, w.divisions);
    d.words_in_file = set->largest_in_set;
    d.plot_sw_string = set->swnames;
    d.plot_filename = set->fnames;
  }
  // The only row there can be takes every line: room for them all at once
  // rather than a list copied each time it grows.
  if (first && (w.options ? w.text_groups * w.sw_groups : std::int64_t{w.n_texts} * w.n_sw) == 1)
    d.general_PlotEntryList.Reserve(context.lines->Count());
  d.divisions = w.divisions;
  d.dispersion_value = 0;
  ++d.hits;
  std::int32_t position = line.word_num;
  WideString around;
  const TPlotSettingsRec& ps = context.plot_settings;
  // Contexts are cut only for a concordance within the set limit of lines. ComputePlotRows tests
  // the same condition to choose the order of lines, so the two must stay alike.
  if (ps.IncludeContexts() && context.LineCount() <= ps.MaxContexts())
    around = e.ConcordanceCharactersAroundMidpoint(ps.ContextLength());
  // A grouped row puts each text on the scale of the group's largest.
  if (set) {
    // In a group whose largest text has 4000 words, position 250 of a 1000-word text is put at
    // 1000.
    const Single to_set = static_cast<Single>(set->largest_in_set) / static_cast<Single>(words);
    position = static_cast<std::int32_t>(std::lround(static_cast<double>(position) * to_set));
  }
  d.general_PlotEntryList.Add(position, std::move(around));
}

// Does the work of both ComputePlot forms; without options each text and search word has its own
// row. The list is emptied before the checks, so a false for missing texts, lines or search words
// leaves it without entries.
bool ComputePlotRows(const TAnalysisContext& context, TConcPlotList& list, const TConcPlotOptions* options) {
  list.ClearButNotGridHeadings();
  list.rows_text_by_text = options ? options->text_by_text : context.rows_text_by_text;
  TPlotWork w;
  w.divisions = std::max(2, context.plot_divisions);
  w.n_texts = static_cast<std::int32_t>(context.texts.size());
  w.n_sw = static_cast<std::int32_t>(context.search_words.size());
  if (w.n_texts == 0 || context.LineCount() == 0) return false;
  if (w.n_sw == 0) {
    AddToLogFile(std::string_view("ComputePlot error: no search-words"));
    return false;
  }
  if (options) {
    w.options = options;
    // There can be no more groups than texts or search words; any beyond that are ignored.
    w.text_groups = std::min<std::int64_t>(static_cast<std::int64_t>(options->text_groups.size()), w.n_texts);
    w.sw_groups = std::min<std::int64_t>(static_cast<std::int64_t>(options->search_word_groups.size()), w.n_sw);
    w.text_group = GroupOfEach(options->text_groups, w.text_groups, w.n_texts);
    w.sw_group = GroupOfEach(options->search_word_groups, w.sw_groups, w.n_sw);
  }
  list.words_in_all_relevant_files = 0;
  list.words_in_largest_file = 0;
  for (const TAnalysisText& text : context.texts) {
    // The count may be negative and only its size matters here. INT32_MIN is handled apart because
    // abs cannot represent its result.
    const std::int32_t words = text.words == INT32_MIN ? INT32_MAX : std::abs(text.words);
    w.words.push_back(words);
    w.names.push_back(AbbreviatedTextName(text.name));
    // Added in 64 bits and held at INT32_MAX, so very large collections do not wrap to a negative
    // total.
    list.words_in_all_relevant_files = static_cast<std::int32_t>(
        std::min<std::int64_t>(INT32_MAX, std::int64_t{list.words_in_all_relevant_files} + words));
    list.words_in_largest_file = std::max(list.words_in_largest_file, words);
  }
  // The range is not needed while positions are added, as PlotLine has already scaled them; the
  // true one is set below before the dispersion is worked out.
  w.overall.general_PlotEntryList = PositionsOver(0, w.divisions);
  // Every line gives the overall row a position.
  w.overall.general_PlotEntryList.Reserve(context.lines->Count());
  try {
    if (options) NameGroupedRows(context, w);
    // A row's positions are sorted afterwards, equal ones kept in the order
    // added: the order of the lines matters only where a position carries
    // its context. Without contexts the lines are taken in memory order.
    const TPlotSettingsRec& ps = context.plot_settings;
    if (ps.IncludeContexts() && context.LineCount() <= ps.MaxContexts()) {
      for (std::int32_t i = 0; i < context.lines->Count(); ++i) {
        // A stop ends the loop only: the lines placed so far are still sorted and listed.
        if (context.StopRequested()) break;
        PlotLine(context, *context.lines->Entry(i), w, list);
      }
    } else {
      for (const std::int32_t i : LinesInMemoryOrder(*context.lines)) {
        if (context.StopRequested()) break;
        PlotLine(context, *context.lines->Entry(i), w, list);
      }
    }
  } catch (const std::exception&) {
    LogCaughtFailure("ComputePlot");
    // Out of memory leaves the plot not computed; after any other failure
    // the lines placed so far are still plotted.
    if (IsOutOfMemory(std::current_exception())) throw;
  }
  TVersion21PlotEntryRec& overall = w.overall;
  overall.IsOverallEntry = true;
  overall.divisions = w.divisions;
  overall.words_in_file = list.words_in_all_relevant_files;
  overall.general_PlotEntryList.range_of_words = list.words_in_largest_file;
  // Sorted before the dispersion is taken, as is done for each row below.
  overall.general_PlotEntryList.SortByPosition();
  overall.plot_file_number = overall.plot_search_word_number = -1;
  // With one search word the overall caption names it, followed by the label in brackets.
  overall.plot_filename = w.n_sw == 1 ? context.search_words[0] + u" (" + WideString(kStatsOverallLabel) + u")"
                                      : WideString(kStatsOverallLabel);
  overall.dispersion_value = DispersionOf(overall.general_PlotEntryList);
  list.OverallPlotEntry->data = std::move(overall);
  // Makes room for all the rows at once and never lowers the capacity the list already has.
  list.SetCapacity(std::max(list.Capacity(), list.Count() + static_cast<std::int32_t>(w.rows.size())));
  for (auto& [row, d] : w.rows) {
    d.general_PlotEntryList.SortByPosition();
    d.dispersion_value = DispersionOf(d.general_PlotEntryList);
    list.AddPlot(std::move(d));
  }
  // The rows now carry their own search-word text. Under a version below 21 FilenameWithSW could
  // replace it with the owner's.
  list.SetVersionNumber(std::max(list.VersionNumber(), kFirstVersionWithSearchWordName));
  list.overall_row_wanted = w.n_texts > 1 || w.n_sw > 1;
  // False also when lines were read but none gave a row, for instance when all were deleted; the
  // overall record has been replaced even then.
  return list.Count() > 0;
}

}  // namespace

WideString HumanAbbreviatedNumberListString(std::vector<std::int32_t> numbers) {
  // Sorting and dropping repeats puts neighbouring numbers side by side, which the search for runs
  // relies on: 5, 1, 3, 2, 3 gives "1-3,5".
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  WideString out;
  for (std::size_t i = 0; i < numbers.size();) {
    std::size_t j = i;
    while (j + 1 < numbers.size() && std::int64_t{numbers[j + 1]} == std::int64_t{numbers[j]} + 1) ++j;
    if (!out.empty()) out += u',';
    out += IntToStr(numbers[i]);
    // A run of two is also written as a range, so 1 and 2 give "1-2".
    if (j > i) out += u"-" + IntToStr(numbers[j]);
    i = j + 1;
  }
  return out;
}

bool ComputePlot(const TAnalysisContext& context, TConcPlotList& list) {
  return ComputePlotRows(context, list, nullptr);
}

// The options are used by address during the computation and not kept in the list afterwards.
bool ComputePlot(const TAnalysisContext& context, TConcPlotList& list, const TConcPlotOptions& options) {
  return ComputePlotRows(context, list, &options);
}

}  // namespace cv7
