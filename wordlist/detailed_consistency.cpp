/*
 * Builds, sorts, shows and stores a table of words against texts, with a second list holding one
 * row for each pair of texts. TDetailedConsistencyTree gathers the words list by list; its Finish
 * counts shared words into the pairs and passes the words that meet the minimums to the main list.
 * ComputeColumnTotals or FinalUpdate then settles each row's total and leading text. Sorting works
 * in two halves that must agree: SetBase loads the value of one row into shared fields, and the
 * comparer chosen for that level measures another row against them. Files hold the text count
 * before the rows, because a row does not store its own.
 */
#include "wordlist/detailed_consistency.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>

#include "list_foundation/corvan_minimal_progress.h"
#include "list_foundation/headings_u.h"
#include "list_foundation/holder_base.h"
#include "list_foundation/key_word_list.h"
#include "platform/char_types.h"
#include "platform/code_pages.h"
#include "platform/collation.h"
#include "platform/unicode.h"
#include "stats_headings_dialogs/dispersion_stats.h"
#include "suite/general/mykpsmall.h"
#include "suite/general/resource_strings.h"
#include "suite/general/stream_forms.h"
#include "suite/settings/ravelbank.h"

namespace cv7 {

namespace {

constexpr Byte kDCGridKind = 5;
constexpr Byte kDCRelationsGridKind = 22;

// Counts read from damaged lists may be anything: a sum stays at the end
// of the 32-bit range instead of wrapping round.
void AddClamped(std::int32_t& into, std::int64_t add) {
  // The sum is made in 64 bits and then cut back: 2147483640 + 100 gives 2147483647, not a
  // negative number.
  into = static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{into} + add, INT32_MIN, INT32_MAX));
}

// The cast is unchecked. It relies on each list holding rows of its own entry type, which is what
// its factory and its own adding code create.
TDetailedConsistencyEntry* AsRow(TCVBaseListObject* item) { return static_cast<TDetailedConsistencyEntry*>(item); }
TDetailedConsistencyRelationsEntry* AsPair(TCVBaseListObject* item) {
  return static_cast<TDetailedConsistencyRelationsEntry*>(item);
}

// Lists this long say what they sort in which language while they sort.
constexpr std::int32_t kRowsWorthASortMessage = 2048;

// The alph_type values of SetThreeSorts that bind a word level to another
// word comparison.
constexpr Byte kAlphReversed = 1;
constexpr Byte kAlphLength = 2;
constexpr Byte kAlphCaseClass = 3;

WideString Reversed(WideView w) {
  // Works on UTF-16 units: a, D83D, DE00 turns into DE00, D83D, a, and the loop below swaps the
  // first two back into a valid pair.
  WideString r(w.rbegin(), w.rend());
  // A reversed pair reads low-high: put each pair back in order.
  for (std::size_t i = 0; i + 1 < r.size(); ++i)
    if (IsLowSurrogate(r[i]) && IsHighSurrogate(r[i + 1])) {
      std::swap(r[i], r[i + 1]);
      ++i;
    }
  return r;
}

// Looks at the first UTF-16 unit alone; an empty word counts as not upper case.
bool StartsUpperCase(WideView w) { return !w.empty() && (CharType1(w[0]) & C1_UPPER) != 0; }

// The numbers of a cell, coloured by value where the settings ask for
// coloured percentages.
void FillNumericCell(TCVBaseDataClass& list, drawgrid_data_rec& d, Extended value) {
  // The value has to be in place before the colouring, which goes by it. It is narrowed to single
  // precision for the cell.
  list.SetDDT_Type(d);
  d.value = static_cast<Single>(value);
  ColourNumericCellByValue(d);
}

}  // namespace

// ---------------------------------------------------------------------------
// Rows of the main list
// ---------------------------------------------------------------------------

TDetailedConsistencyEntry::TDetailedConsistencyEntry(TCVBaseDataClass* AParent, bool using_Unicode)
    : TCVBaseListObject(AParent, using_Unicode) {}

// Clears the base part and the row's own record, so a reused entry carries nothing over from an
// earlier read.
TCVBaseListObject* TDetailedConsistencyEntry::ResetData() {
  TCVBaseListObject::ResetData();
  data = TDetailedConsistency_rec{};
  return this;
}

// Asks the parent list, so the answer follows its present percentage settings and column totals.
// An entry without a parent gives 0.
Single TDetailedConsistencyEntry::GetAValueAsSingle(std::int32_t RowNum, std::int32_t ColNum) {
  return Parent ? static_cast<Single>(Parent->NumericalData(ColNum, RowNum)) : Single{0};
}

// The word and the category are the text columns; any other column gives an empty string.
WideString TDetailedConsistencyEntry::GetAWordAsString(std::int32_t, std::int32_t ColNum, bool) {
  if (ColNum == 1) return data.w;
  if (ColNum == kDCColCategory) return GetCategory(kDCColCategory).text;
  return {};
}

void TDetailedConsistencyEntry::SetAWordAsString(std::int32_t, std::int32_t ColNum, WideView Value, bool) {
  if (ColNum == 1) data.w = WideString(Value);
  if (ColNum == kDCColCategory) SetCategoryString(Value, kDCColCategory);
}

// Reads four numbers, one frequency for each text and then the word, in the order SaveToStream
// writes them. The count of frequencies is not in the row: it comes from the parent list, which
// must know its number of texts before its rows are read.
bool TDetailedConsistencyEntry::ReadFromStream(TStream& Stream, bool use_unicode) {
  try {
    ResetData();
    auto* list = dynamic_cast<TDetailedConsistencyList*>(Parent);
    const std::int32_t n = list != nullptr ? list->NTexts() : 0;
    data.most_frequent_column = Stream.ReadInt32();
    data.lemma_count = Stream.ReadInt32();
    data.n_files = Stream.ReadInt32();
    data.total = Stream.ReadInt32();
    // Asks whether the stream can hold n numbers of 4 bytes before the vector is sized, so a
    // damaged count fails here and not in a huge allocation.
    if (n < 0 || !Stream.CountFits(n, 4, "count of texts")) return false;
    data.freqs.resize(static_cast<std::size_t>(n));
    for (std::int32_t& f : data.freqs) {
      f = Stream.ReadInt32();
      if (list != nullptr) {
        // The list's range of frequencies widens as rows arrive; the list's ReadFromStream sets
        // the starting values.
        list->lowest_freq = std::min(list->lowest_freq, f);
        list->highest_freq = std::max(list->highest_freq, f);
      }
    }
    const std::uint16_t cp = Parent ? Parent->Codepage : 0;
    // The caller's flag decides how the word is stored: as wide text, or as bytes in the parent's
    // code page. Saving makes the same choice, so both must be given the same flag.
    data.w = use_unicode ? ReadUnknownLengthWide(Stream) : CodePageToWide(cp, ReadUnknownLengthAnsi(Stream));
    return true;
  } catch (const std::exception&) {
    // The failure is noted on the stream and reported as false, so no standard exception leaves
    // the row.
    Stream.NoteCaughtFailure();
    return false;
  }
}

bool TDetailedConsistencyEntry::SaveToStream(TStream& Stream, bool use_unicode) {
  try {
    auto* list = dynamic_cast<TDetailedConsistencyList*>(Parent);
    // The parent's number of texts rules, not the length of this row's vector, because the reader
    // will expect that many.
    const std::int32_t n = list != nullptr ? list->NTexts() : static_cast<std::int32_t>(data.freqs.size());
    Stream.WriteInt32(data.most_frequent_column);
    Stream.WriteInt32(data.lemma_count);
    Stream.WriteInt32(data.n_files);
    Stream.WriteInt32(data.total);
    // A shorter row is filled up with zeros: with three texts and frequencies 4 and 1 it writes 4,
    // 1, 0.
    for (std::int32_t i = 0; i < n; ++i)
      Stream.WriteInt32(static_cast<std::size_t>(i) < data.freqs.size() ? data.freqs[static_cast<std::size_t>(i)] : 0);
    const std::uint16_t cp = Parent ? Parent->Codepage : 0;
    if (use_unicode)
      WriteUnknownLengthWide(Stream, data.w);
    else
      WriteUnknownLengthAnsi(Stream, WideToCodePage(cp, data.w));
    return true;
  } catch (const std::exception&) {
    Stream.NoteCaughtFailure();
    return false;
  }
}

// ---------------------------------------------------------------------------
// Rows of the relations list
// ---------------------------------------------------------------------------

TDetailedConsistencyRelationsEntry::TDetailedConsistencyRelationsEntry(TCVBaseDataClass* AParent, bool using_Unicode)
    : TCVBaseListObject(AParent, using_Unicode) {}

TCVBaseListObject* TDetailedConsistencyRelationsEntry::ResetData() {
  TCVBaseListObject::ResetData();
  dcr_data = TInterFileRelation{};
  return this;
}

// As in the main list's rows, the parent works out the number, and 0 stands for a missing parent.
Single TDetailedConsistencyRelationsEntry::GetAValueAsSingle(std::int32_t RowNum, std::int32_t ColNum) {
  return Parent ? static_cast<Single>(Parent->NumericalData(ColNum, RowNum)) : Single{0};
}

// Columns 1 and 3 are the two text names; numeric columns give an empty string here.
WideString TDetailedConsistencyRelationsEntry::GetAWordAsString(std::int32_t, std::int32_t ColNum, bool) {
  if (ColNum == 1) return dcr_data.file1_name;
  if (ColNum == 3) return dcr_data.file2_name;
  if (ColNum == kDCRelationsColCategory) return GetCategory(kDCRelationsColCategory).text;
  return {};
}

// The order is the relation, the shared word types, the two totals and the two names, as
// SaveToStream writes them. The Unicode flag plays no part, since the names have a single stored
// form.
bool TDetailedConsistencyRelationsEntry::ReadFromStream(TStream& Stream, bool) {
  try {
    ResetData();
    dcr_data.relation = Stream.ReadValue<float>();
    dcr_data.word_type_matches = Stream.ReadInt32();
    dcr_data.file1_Total = Stream.ReadInt32();
    dcr_data.file2_total = Stream.ReadInt32();
    return ReadAString(Stream, dcr_data.file1_name) && ReadAString(Stream, dcr_data.file2_name);
  } catch (const std::exception&) {
    Stream.NoteCaughtFailure();
    return false;
  }
}

bool TDetailedConsistencyRelationsEntry::SaveToStream(TStream& Stream, bool) {
  try {
    Stream.WriteValue<float>(dcr_data.relation);
    Stream.WriteInt32(dcr_data.word_type_matches);
    Stream.WriteInt32(dcr_data.file1_Total);
    Stream.WriteInt32(dcr_data.file2_total);
    WriteAString(Stream, dcr_data.file1_name);
    WriteAString(Stream, dcr_data.file2_name);
    return true;
  } catch (const std::exception&) {
    Stream.NoteCaughtFailure();
    return false;
  }
}

// ---------------------------------------------------------------------------
// The relations list
// ---------------------------------------------------------------------------

TDetailedConsistencyRelationsList::TDetailedConsistencyRelationsList(TCVBaseHolder* APatrao, std::int32_t signature,
                                                                     std::uint16_t code_page, LCID lcid, std::int32_t n)
    : TOwningList(APatrao, &NewEntryOf<TDetailedConsistencyRelationsEntry>, signature, false, code_page, lcid,
                  lt_detailed_consistency_relations, kDCRelationsGridKind),
      square_n(n) {
  // Number requests made through the callback reach this class's columns. It holds the address of
  // this object, so it is valid for this list alone.
  OnNumericalData = [this](std::int32_t column, std::int32_t row) { return NumericalData(column, row); };
}

// Rows go while the object is still of this class; once this destructor has ended, virtual calls
// no longer reach its overrides. Removing from the end avoids moving the rows that remain.
TDetailedConsistencyRelationsList::~TDetailedConsistencyRelationsList() {
  while (Count() > 0) Remove(Count() - 1);
}

// The default sort is set here and not in the constructor, and a copy is kept as the last settings
// so that the two start out equal.
void TDetailedConsistencyRelationsList::AfterConstruction() {
  TCVBaseLemmaMatchCapableList::AfterConstruction();
  SetSortSettingsToDefault(true);
  LastCVSortSettings = CVSortSettings;
}

// Makes one empty row for each unordered pair of texts: 4 texts give 4 * 3 / 2 = 6 rows, 0 or 1
// text none. The product is taken in 64 bits because it can pass the 32-bit range. Rows from an
// earlier call are dropped first.
void TDetailedConsistencyRelationsList::MakePairs(std::int32_t n) {
  while (Count() > 0) Remove(Count() - 1);
  // Kept with the rows because TDetailedConsistencyTree::Finish needs the same n to turn two text
  // numbers into a row.
  square_n = n;
  for (std::int64_t i = 0; i < static_cast<std::int64_t>(n) * (n - 1) / 2; ++i) {
    auto e = std::make_unique<TDetailedConsistencyRelationsEntry>(this, OperatingInUnicode());
    // The list takes the row over on Add; release comes after it, so that a throwing Add still
    // leaves the row with an owner to free it.
    Add(e.get());
    e.release();
  }
}

// Gives the number shown in a column, and 0 for a row outside the list. The row number in column 0
// starts at 1.
Extended TDetailedConsistencyRelationsList::NumericalData(int ACol, int ARow) {
  if (ARow < 0 || ARow >= Count()) return 0;
  const TInterFileRelation& r = Entry(ARow)->dcr_data;
  switch (ACol) {
    case 0:
      return ARow + 1;
    case 2:
      return r.file1_Total;
    case 4:
      return r.file2_total;
    case 5:
      return r.word_type_matches;
    case 6:
      return r.relation;
    default:
      // Columns from 8 on belong to the base class; the remaining ones have no number of their own
      // and give 1.
      if (ACol >= 8) return TCVBaseLemmaMatchCapableList::NumericalData(ACol, ARow);
      return 1;
  }
}

void TDetailedConsistencyRelationsList::DrawgridDataRec(std::int32_t ACurrentCol, std::int32_t& aRow, Byte aGridKind,
                                                        drawgrid_data_rec& d) {
  // The base call comes first because the tests below read what it fills in: the fixed flag, the
  // data row flag, the heading and the true column.
  TCVBaseLemmaMatchCapableList::DrawgridDataRec(ACurrentCol, aRow, aGridKind, d);
  if (d.is_fixed || !d.is_data_row || aRow < 0 || aRow >= Count()) return;
  const std::int32_t c = d.true_column;
  // Numeric columns end here; the code after this sets text for the names, the category and the
  // set columns.
  if (d.heading.Numeric()) {
    FillNumericCell(*this, d, NumericalData(c, aRow));
    return;
  }
  const TInterFileRelation& r = Entry(aRow)->dcr_data;
  if (c == 1)
    d.text = r.file1_name;
  else if (c == 3)
    d.text = r.file2_name;
  else if (c == kDCRelationsColCategory || IsASetColumnColumn(c))
    d.text = GetACategoryString(aRow, c);
}

// This comparer and those after it measure the item against a shared base field. The result means
// something only after SetBase has loaded that field for the same key.
std::int32_t TDetailedConsistencyRelationsList::CompareRelation(TCVBaseListObject* item) {
  return FloatComparison(AsPair(item)->dcr_data.relation);
}
std::int32_t TDetailedConsistencyRelationsList::CompareMatches(TCVBaseListObject* item) {
  return IntegerComparison(AsPair(item)->dcr_data.word_type_matches);
}
std::int32_t TDetailedConsistencyRelationsList::CompareTotal1(TCVBaseListObject* item) {
  return IntegerComparison(AsPair(item)->dcr_data.file1_Total);
}
std::int32_t TDetailedConsistencyRelationsList::CompareTotal2(TCVBaseListObject* item) {
  return IntegerComparison(AsPair(item)->dcr_data.file2_total);
}
std::int32_t TDetailedConsistencyRelationsList::CompareName1(TCVBaseListObject* item) {
  return CompareStringLocale(GetLCID(), AsPair(item)->dcr_data.file1_name, base_compare_string);
}
std::int32_t TDetailedConsistencyRelationsList::CompareName2(TCVBaseListObject* item) {
  return CompareStringLocale(GetLCID(), AsPair(item)->dcr_data.file2_name, base_compare_string);
}
std::int32_t TDetailedConsistencyRelationsList::CompareCategoryText(TCVBaseListObject* item) {
  return CompareStringLocale(GetLCID(), item->GetCategory(kDCRelationsColCategory).text, base_compare_string);
}

// Binds a level to the comparer of a key. Each key handled here needs its twin in SetBase, loading
// the field that comparer reads.
void TDetailedConsistencyRelationsList::Set1Sort(Byte index, std::int16_t Value) {
  TCVBaseLemmaMatchCapableList::Set1Sort(index, Value);
  // The level indexes fixed arrays, so one beyond them stops here.
  if (index >= kSortLevels) return;
  TCVBaseListSortCompare c = nullptr;
  switch (Value) {
    case dcr_relation:
      c = SortCompare(&TDetailedConsistencyRelationsList::CompareRelation);
      break;
    case dcr_shared_types:
      c = SortCompare(&TDetailedConsistencyRelationsList::CompareMatches);
      break;
    case dcr_first_total:
      c = SortCompare(&TDetailedConsistencyRelationsList::CompareTotal1);
      break;
    case dcr_second_total:
      c = SortCompare(&TDetailedConsistencyRelationsList::CompareTotal2);
      break;
    case dcr_first_name:
      c = SortCompare(&TDetailedConsistencyRelationsList::CompareName1);
      break;
    case dcr_second_name:
      c = SortCompare(&TDetailedConsistencyRelationsList::CompareName2);
      break;
    case dcr_category:
      c = SortCompare(&TDetailedConsistencyRelationsList::CompareCategoryText);
      break;
    default:
      // An unknown key leaves the level as the base class set it.
      return;
  }
  CVSortSettings.mainsorts[index] = c;
  CVSortSettings.SortIsPrivate[index] = false;
}

// Loads the row's value for the key of this level: into the float field for the relation, the
// integer field for counts, the string field for names and category. Only the field the comparer
// reads is changed.
void TDetailedConsistencyRelationsList::SetBase(TCVBaseListObject* entry, Byte SortStage) {
  if (!entry || SortStage >= kSortLevels) return;
  const TInterFileRelation& r = AsPair(entry)->dcr_data;
  switch (CVSortSettings.true_column_sort_nums[SortStage]) {
    case dcr_relation:
      base_compare_float = r.relation;
      break;
    case dcr_shared_types:
      base_compare_int = r.word_type_matches;
      break;
    case dcr_first_total:
      base_compare_int = r.file1_Total;
      break;
    case dcr_second_total:
      base_compare_int = r.file2_total;
      break;
    case dcr_first_name:
      base_compare_string = r.file1_name;
      break;
    case dcr_second_name:
      base_compare_string = r.file2_name;
      break;
    case dcr_category:
      base_compare_string = entry->GetCategory(kDCRelationsColCategory).text;
      break;
    default:
      break;
  }
}

// The default is key 0 at the first level, in descending order.
void TDetailedConsistencyRelationsList::SetSortSettingsToDefault(bool clearing) {
  TCVBaseLemmaMatchCapableList::SetSortSettingsToDefault(clearing);
  Set1Sort(0, 0);
  SetSortAscends(0, false);
}

bool TDetailedConsistencyRelationsList::SaveToStream(TStream& Stream) {
  // Raises the version to the one this layout needs, but does not lower a higher one.
  SetVersionNumber(std::max(VersionNumber(), kDCRelationsVersion));
  return TCVBaseLemmaMatchCapableList::SaveToStream(Stream);
}

// ---------------------------------------------------------------------------
// The main list
// ---------------------------------------------------------------------------

TDetailedConsistencyList::TDetailedConsistencyList(TCVBaseHolder* APatrao, std::int32_t signature,
                                                   std::uint16_t code_page, LCID lcid)
    : TOwningList(APatrao, &NewEntryOf<TDetailedConsistencyEntry>, signature, false, code_page, lcid,
                  lt_detailed_consistency, kDCGridKind),
      fDetailedConsistencyRelationsList(
          CreateList<TDetailedConsistencyRelationsList>(APatrao, signature, code_page, lcid, 0)) {
  // The relations list was made above with no pairs; MakePairs must size it before shared words
  // can be counted into it. The callback leads number requests to this class, as in the relations
  // list.
  OnNumericalData = [this](std::int32_t column, std::int32_t row) { return NumericalData(column, row); };
  CompareWordsFunct = SortCompare(&TDetailedConsistencyList::CompareWord);
}

TDetailedConsistencyList::~TDetailedConsistencyList() {
  while (Count() > 0) Remove(Count() - 1);
}

// The same start as the relations list: default sort first, then a copy as the last settings.
void TDetailedConsistencyList::AfterConstruction() {
  TCVBaseLemmaMatchCapableList::AfterConstruction();
  SetSortSettingsToDefault(true);
  LastCVSortSettings = CVSortSettings;
}

// Stores a copy of the record in a new row and returns the index Add gave it. Ownership passes to
// the list as in MakePairs.
std::int32_t TDetailedConsistencyList::AddRow(const TDetailedConsistency_rec& rec) {
  auto entry = std::make_unique<TDetailedConsistencyEntry>(this, OperatingInUnicode());
  entry->data = rec;
  const std::int32_t index = Add(entry.get());
  entry.release();
  return index;
}

// Gives a cell's number and, as a side result, sets has_col_totals and most_frequent for that
// cell. Each call resets both, so they have to be read before the next call.
Extended TDetailedConsistencyList::NumericalData(int ACol, int ARow) {
  has_col_totals = false;
  most_frequent = false;
  if (ARow < 0 || ARow >= Count()) return 0;
  TDetailedConsistencyEntry* e = Entry(ARow);
  const TDetailedConsistency_rec& r = e->data;
  // The row total is a divisor further down, so a row whose total is 0 answers 1 here before any
  // column is looked at.
  if (r.total == 0 || ACol < 0) return 1;
  switch (ACol) {
    case 0:
      return ARow + 1;
    case 2:
      return r.total;
    case 3:
      return r.n_files;
    case 4:
      // The lemma column adds the entries joined to this row to the lemma count stored in it.
      return e->JoinCount() + r.lemma_count;
    default:
      break;
  }
  if (ACol < kDCFirstTextColumn) return 1;
  const std::int32_t i = ACol - kDCFirstTextColumn;
  const std::int32_t n = NTexts();
  // The text columns push the base class's own columns to the right by n. With 3 texts, the first
  // column after them is passed on as kDCFirstTextColumn.
  if (i >= n) return TCVBaseLemmaMatchCapableList::NumericalData(ACol - n, ARow);
  Extended value = static_cast<std::size_t>(i) < r.freqs.size() ? r.freqs[static_cast<std::size_t>(i)] : 0;
  // A share of the row comes first, a share of the column second, and each applies by itself. A
  // frequency of 5 in a row total of 20 gives 25; with no row percentages and a column total of
  // 200 it gives 2.5.
  if (DetConsistSettings.ShowAsPercentages()) value = value * 100 / r.total;
  if (static_cast<std::size_t>(i) < Column_totals.size() && Column_totals[static_cast<std::size_t>(i)] > 0) {
    has_col_totals = true;
    value = value * 100 / Column_totals[static_cast<std::size_t>(i)];
  }
  most_frequent = i == r.most_frequent_column;
  return value;
}

// Works out each row's total and the text where the word is strongest. Column totals level texts
// of unequal size: frequencies 10 and 6 with column totals 1000 and 200 become 1 and 3, so the
// second text leads, while the total is the plain sum, 16.
void TDetailedConsistencyList::FinalUpdate(std::int32_t n_texts) {
  for (std::int32_t row = 0; row < Count(); ++row) {
    TDetailedConsistency_rec& r = Entry(row)->data;
    // Bounded by the row's own vector as well, so a short row or a negative count cannot lead past
    // its end.
    const std::size_t n = std::min(static_cast<std::size_t>(std::max(n_texts, 0)), r.freqs.size());
    double best = 0;
    std::int32_t best_at = 0;
    std::int32_t total = 0;
    for (std::size_t j = 0; j < n; ++j) {
      double value = r.freqs[j];
      if (j < Column_totals.size() && Column_totals[j] > 0) value = value * 100 / Column_totals[j];
      // Strictly greater, so the first of equal texts wins, and a row of zeros keeps column 0.
      if (value > best) {
        best = value;
        best_at = static_cast<std::int32_t>(j);
      }
      // The total adds the raw frequency, not the share, and stays at the range's end on overflow.
      AddClamped(total, r.freqs[j]);
    }
    r.most_frequent_column = best_at;
    r.total = total;
  }
}

// Turns a clicked column into a sort key. The text columns share the one key dc_freq, so the text
// is recorded apart for the level: kDCFirstTextColumn + 2 stores 2, which SetBase and CompareFreq
// read later.
std::int16_t TDetailedConsistencyList::IntegerToDCSort(std::int32_t column, Byte level) {
  switch (column) {
    case 0:
    case 1:
      return dc_alphabetical;
    case 2:
      return dc_total;
    case 3:
      return dc_n_files;
    case 4:
      return dc_lemmas;
    case 5:
      return dc_category;
    default:
      break;
  }
  // A column past the texts, or a level out of range, leaves the recorded text as it was.
  if (column - kDCFirstTextColumn < NTexts() && level < kSortLevels) current_dc_freqnum[level] = column - kDCFirstTextColumn;
  return dc_freq;
}

std::int32_t TDetailedConsistencyList::CompareWord(TCVBaseListObject* item) {
  std::int32_t r = CompareStringLocale(GetLCID(), AsRow(item)->data.w, base_compare_string);
  // With typed_search set and the first level descending, the sign is turned so that the result
  // fits the order the rows stand in. An ordinary sort gets the plain result.
  if (r != 0 && typed_search != nullptr && !CVSortSettings.ascending_orders[0]) r = -r;
  return r;
}
// Compares two classes, 1 for an upper-case start and 0 otherwise, so words of the same class come
// out equal and are left to the next level.
std::int32_t TDetailedConsistencyList::CompareCaseClass(TCVBaseListObject* item) {
  return IntegerComparison(StartsUpperCase(AsRow(item)->data.w) ? 1 : 0);
}
// The base word was reversed once in SetBase; here just the item's word is, which brings words
// with the same ending together.
std::int32_t TDetailedConsistencyList::CompareReversed(TCVBaseListObject* item) {
  return CompareStringLocale(GetLCID(), Reversed(AsRow(item)->data.w), base_reversed_);
}
// Length counts UTF-16 units, so a character stored as a surrogate pair counts as two.
std::int32_t TDetailedConsistencyList::CompareLength(TCVBaseListObject* item) {
  return IntegerComparison(static_cast<std::int32_t>(std::min<std::size_t>(AsRow(item)->data.w.size(), INT32_MAX)));
}
std::int32_t TDetailedConsistencyList::CompareNFiles(TCVBaseListObject* item) {
  return IntegerComparison(AsRow(item)->data.n_files);
}
std::int32_t TDetailedConsistencyList::CompareTotal(TCVBaseListObject* item) {
  return IntegerComparison(AsRow(item)->data.total);
}
std::int32_t TDetailedConsistencyList::CompareLemmas(TCVBaseListObject* item) {
  // The joined entries are looked up by row number, so the item's number is taken from
  // compare_ID_with; SetBase uses compare_ID_base for the other side.
  return IntegerComparison(LemmasOf(compare_ID_with, *AsRow(item)));
}
std::int32_t TDetailedConsistencyList::CompareCategoryText(TCVBaseListObject* item) {
  return CompareStringLocale(GetLCID(), item->GetCategory(kDCColCategory).text, base_compare_string);
}
// Both sides pass through the same normalising with the custom list: the base in SetBase, the item
// here. Without a custom function a plain comparison takes over.
std::int32_t TDetailedConsistencyList::CompareCustom(TCVBaseListObject* item) {
  const WideString key = CustomSortNormalised(CustomSortStringList.Items(), AsRow(item)->data.w);
  return CustomCompareFunct ? CustomCompareFunct(key, base_compare_string)
                            : CrudeStringComparison(key, base_compare_string);
}
// A comparer is handed just the item, so the text to compare comes from the level SetBase recorded
// last. A row too short for that text counts as frequency 0.
std::int32_t TDetailedConsistencyList::CompareFreq(TCVBaseListObject* item) {
  const TDetailedConsistency_rec& r = AsRow(item)->data;
  const auto i = static_cast<std::size_t>(current_dc_freqnum[sort_stage_]);
  const std::int32_t f = i < r.freqs.size() ? r.freqs[i] : 0;
  // Percentages compare as floats, raw counts as integers. The base value must be worked out by
  // the same formula as here, including the divisor of at least 1: 3 in a total of 12 gives 25 on
  // either side.
  if (DetConsistSettings.ShowAsPercentages())
    return FloatComparison(static_cast<Single>(f * 100.0 / std::max(r.total, 1)));
  return IntegerComparison(f);
}

// A row number outside the list adds no joined entries. Two joined entries and a lemma count of 3
// give 5.
std::int32_t TDetailedConsistencyList::LemmasOf(std::int32_t row, const TDetailedConsistencyEntry& e) const {
  // The lemma column shows the joined entries and the lemma count together.
  return (row >= 0 && row < Count() ? GetJoinCount(row) : 0) + e.data.lemma_count;
}

// Finds the comparer of a key, or null for an unknown one. alph_type changes the alphabetical key
// alone: dc_alphabetical with kAlphLength gives CompareLength, while dc_total ignores it.
TCVBaseListSortCompare TDetailedConsistencyList::ComparerOfKey(std::int16_t key, Byte alph_type) const {
  if (key == dc_alphabetical) {
    switch (alph_type) {
      case kAlphReversed:
        key = dc_reverse_alphabetical;
        break;
      case kAlphLength:
        key = dc_word_length;
        break;
      case kAlphCaseClass:
        key = dc_case_sensitive;
        break;
      default:
        break;
    }
  }
  switch (key) {
    case dc_alphabetical:
      return SortCompare(&TDetailedConsistencyList::CompareWord);
    case dc_case_sensitive:
      return SortCompare(&TDetailedConsistencyList::CompareCaseClass);
    case dc_reverse_alphabetical:
      return SortCompare(&TDetailedConsistencyList::CompareReversed);
    case dc_word_length:
      return SortCompare(&TDetailedConsistencyList::CompareLength);
    case dc_n_files:
      return SortCompare(&TDetailedConsistencyList::CompareNFiles);
    case dc_total:
      return SortCompare(&TDetailedConsistencyList::CompareTotal);
    case dc_freq:
      return SortCompare(&TDetailedConsistencyList::CompareFreq);
    case dc_category:
      return SortCompare(&TDetailedConsistencyList::CompareCategoryText);
    case dc_lemmas:
      return SortCompare(&TDetailedConsistencyList::CompareLemmas);
    case dc_customsort:
      return SortCompare(&TDetailedConsistencyList::CompareCustom);
    default:
      return nullptr;
  }
}

// Tells SetBase which value a level's comparer expects. The stored key stays dc_alphabetical even
// when the comparer goes by length or reversed word, so the kind kept in level_alph_type_ decides.
// This mapping must match the one in ComparerOfKey.
std::int16_t TDetailedConsistencyList::BaseKeyOfLevel(Byte level) const {
  const auto key = static_cast<std::int16_t>(CVSortSettings.true_column_sort_nums[level]);
  if (key != dc_alphabetical) return key;
  switch (level_alph_type_[level]) {
    case kAlphReversed:
      return dc_reverse_alphabetical;
    case kAlphLength:
      return dc_word_length;
    case kAlphCaseClass:
      return dc_case_sensitive;
    default:
      return dc_alphabetical;
  }
}

void TDetailedConsistencyList::Set1Sort(Byte index, std::int16_t Value) {
  TCVBaseLemmaMatchCapableList::Set1Sort(index, Value);
  if (index >= kSortLevels) return;
  // The comparer below is chosen with kind 0. A kind left from SetThreeSorts would make SetBase
  // load the wrong field, for example a length where CompareWord reads a string.
  level_alph_type_[index] = 0;
  const TCVBaseListSortCompare c = ComparerOfKey(Value, 0);
  // For a key with no comparer here, the level keeps what the base class set.
  if (c == nullptr) return;
  CVSortSettings.mainsorts[index] = c;
  CVSortSettings.SortIsPrivate[index] = false;
}

// Sets all three levels at once, working on a copy that replaces the settings at the end. With
// kAlphLength and the keys dc_alphabetical, dc_total, dc_n_files, the first level compares lengths
// and the others ignore the kind. An unknown key stores a null comparer for its level.
void TDetailedConsistencyList::SetThreeSorts(Byte alph_type, std::int16_t main, std::int16_t second,
                                             std::int16_t third) {
  TSortSettings s = CVSortSettings;
  const std::array<std::int16_t, kSortLevels> keys{main, second, third};
  for (Byte level = 0; level < kSortLevels; ++level) {
    const std::int16_t key = keys[level];
    s.mainsorts[level] = ComparerOfKey(key, alph_type);
    s.SortIsPrivate[level] = false;
    s.true_column_sort_nums[level] = key;
    // Kept beside the key because the key alone no longer tells which comparer the level uses.
    level_alph_type_[level] = key == dc_alphabetical ? alph_type : Byte{0};
  }
  // Three levels were asked for: the lower two must take part in the sort.
  s.SortLevelsAvailable = std::max<std::int32_t>(s.SortLevelsAvailable, kSortLevels - 1);
  CVSortSettings = s;
}

// With a custom sort list filled, alphabetical levels change to the custom order just before the
// sort; an empty list changes nothing.
void TDetailedConsistencyList::BeforeSorting() {
  TCVBaseLemmaMatchCapableList::BeforeSorting();
  if (CustomSortStringList.Count() == 0) return;
  for (Byte level = 0; level < kSortLevels; ++level) {
    // The test looks at the key, so a level set to reversed, length or case order through
    // SetThreeSorts is changed too, its key being dc_alphabetical still.
    if (CVSortSettings.true_column_sort_nums[level] != dc_alphabetical) continue;
    // Only this level changes: the other levels keep their comparers.
    CVSortSettings.true_column_sort_nums[level] = dc_customsort;
    // Key and comparer change together, so that SetBase loads a normalised word for CompareCustom
    // to read.
    CVSortSettings.mainsorts[level] = SortCompare(&TDetailedConsistencyList::CompareCustom);
    CVSortSettings.SortIsPrivate[level] = false;
    level_alph_type_[level] = 0;
  }
}

// Loads one row's value for a sort level, which the comparers then measure other rows against. It
// has to run before the comparer of that level and for the same level.
void TDetailedConsistencyList::SetBase(TCVBaseListObject* entry, Byte SortStage) {
  if (!entry || SortStage >= kSortLevels) return;
  // Recorded for CompareFreq, which has no other way to know its level.
  sort_stage_ = SortStage;
  const TDetailedConsistency_rec& r = AsRow(entry)->data;
  switch (BaseKeyOfLevel(SortStage)) {
    case dc_alphabetical:
      base_compare_string = r.w;
      break;
    case dc_case_sensitive:
      base_compare_int = StartsUpperCase(r.w) ? 1 : 0;
      break;
    case dc_reverse_alphabetical:
      base_reversed_ = Reversed(r.w);
      break;
    case dc_word_length:
      base_compare_int = static_cast<std::int32_t>(std::min<std::size_t>(r.w.size(), INT32_MAX));
      break;
    case dc_n_files:
      base_compare_int = r.n_files;
      break;
    case dc_total:
      base_compare_int = r.total;
      break;
    case dc_lemmas:
      base_compare_int = LemmasOf(compare_ID_base, *AsRow(entry));
      break;
    case dc_category:
      base_compare_string = entry->GetCategory(kDCColCategory).text;
      break;
    case dc_customsort:
      base_compare_string = CustomSortNormalised(CustomSortStringList.Items(), r.w);
      break;
    case dc_freq: {
      const auto i = static_cast<std::size_t>(current_dc_freqnum[SortStage]);
      const std::int32_t f = i < r.freqs.size() ? r.freqs[i] : 0;
      // Both forms are loaded because CompareFreq chooses between them by the percentage setting.
      base_compare_int = f;
      base_compare_float = static_cast<Single>(f * 100.0 / std::max(r.total, 1));
      break;
    }
    default:
      break;
  }
}

// The base defaults go in first, then the word order, ascending, at the first level.
void TDetailedConsistencyList::SetSortSettingsToDefault(bool clearing) {
  TCVBaseLemmaMatchCapableList::SetSortSettingsToDefault(clearing);
  Set1Sort(0, dc_alphabetical);
  SetSortAscends(0, true);
}

// Changes the first level alone and marks the main sort as alphabetical; lower levels keep their
// keys.
void TDetailedConsistencyList::EnsureAlphabeticalAscendingSort() {
  Set1Sort(0, dc_alphabetical);
  SetSortAscends(0, true);
  SetMainSortAlphabetical(true);
}

void TDetailedConsistencyList::CompleteResort(LCID newLCID, std::int32_t ATrueCol, std::int32_t start,
                                              std::int32_t finish, bool with_undo) {
  // The language is set before sorting because the text comparers read GetLCID() at each
  // comparison.
  SetLCID(newLCID);
  // There may be no progress object, so both uses below test for it.
  TProgressClass* progress = ProgressObject();
  if (progress != nullptr && Count() > kRowsWorthASortMessage)
    progress->ProgressShortMessage(WideString(CVSort) + u" (" + HolderLanguageName(Patrao) + u")");
  DoASort(ATrueCol, start, finish, with_undo);
  if (progress != nullptr) progress->ClearBarsOnly();
}

// Hands out one row for each call and moves the cursor on: at 4 it gives word index 4 and source
// number 5 and leaves the cursor at 5. Past the last row the datum keeps its default values, so
// callers can run over the end. The cursor stops at the largest integer instead of wrapping.
TWordFreqAndSourceNum TDetailedConsistencyList::GetNextCloudDatum() {
  TWordFreqAndSourceNum datum;
  const std::int32_t at = cloudData.nextWordCloudNum;
  if (at >= 0 && at < Count()) {
    // The word is that of row word_index.
    datum.word_index = at;
    datum.frequency = Entry(at)->data.total;
    datum.source_num = at + 1;
  }
  if (cloudData.nextWordCloudNum < INT32_MAX) ++cloudData.nextWordCloudNum;
  return datum;
}

// ---------------------------------------------------------------------------
// Grid cells and column totals
// ---------------------------------------------------------------------------

void TDetailedConsistencyList::DrawgridDataRec(std::int32_t ACurrentCol, std::int32_t& aRow, Byte aGridKind,
                                               drawgrid_data_rec& d) {
  TCVBaseLemmaMatchCapableList::DrawgridDataRec(ACurrentCol, aRow, aGridKind, d);
  if (d.is_fixed || !d.is_data_row || aRow < 0 || aRow >= Count()) return;
  const std::int32_t c = d.true_column;
  if (d.heading.Numeric()) {
    // NumericalData must run before the next line, which copies the flag it sets for this cell.
    const Extended value = NumericalData(c, aRow);
    d.has_column_totals = has_col_totals;
    FillNumericCell(*this, d, value);
    return;
  }
  if (c == 1)
    d.text = Entry(aRow)->data.w;
  else if (c == kDCColCategory || IsASetColumnColumn(c))
    d.text = GetACategoryString(aRow, c);
}

// Percentages show two decimals and raw counts none. The text is found from the heading's original
// column and not its position k, so headings standing in another order still match. Hidden columns
// are passed over.
void TDetailedConsistencyList::SetDecimalPlacesForRawOrPercent() {
  TGridHeaderList* headings = GridHeadings();
  if (headings == nullptr) return;
  const std::int32_t places = DetConsistSettings.ShowAsPercentages() ? 2 : 0;
  for (std::int32_t k = 0; k < headings->Count(); ++k) {
    const grid_head_type32* h = headings->HeadingAt(k);
    const std::int32_t i = h->OriginalColumn() - kDCFirstTextColumn;
    if (i < 0 || i >= NTexts() || !h->Visible()) continue;
    headings->SetDecimalPlaces(k, places);
  }
}

// Clears the totals, lets the base class compute its statistics, takes the totals from those and
// then updates the rows. The order matters because NumericalData divides by whatever totals are
// set at the time.
void TDetailedConsistencyList::ComputeColumnTotals(std::int32_t divisions) {
  const std::int32_t n = std::max(NTexts(), 0);
  // The statistics are of what the text columns show without column
  // totals: totals left from an earlier call would make them shares of
  // shares.
  Column_totals.assign(static_cast<std::size_t>(n), 0);
  TCVBaseLemmaMatchCapableList::ComputeColumnTotals(divisions);
  SetDecimalPlacesForRawOrPercent();
  TGridHeaderList* headings = GridHeadings();
  // With no divisions the totals stay 0, and cells go on showing values without a share of the
  // column.
  if (divisions > 0 && headings != nullptr) {
    for (std::int32_t k = 0; k < headings->Count(); ++k) {
      const grid_head_type32* h = headings->HeadingAt(k);
      const std::int32_t i = h->OriginalColumn() - kDCFirstTextColumn;
      if (i < 0 || i >= n || !h->Numeric()) continue;
      // The statistic is floating point, so it is rounded first, 99.9998 to 100, and then held
      // between 0 and the largest 32-bit integer, as the totals are stored in 32 bits.
      const double total = std::nearbyint(static_cast<double>(h->ColumnStat(0)));
      Column_totals[static_cast<std::size_t>(i)] =
          static_cast<std::int32_t>(std::clamp(total, 0.0, static_cast<double>(INT32_MAX)));
    }
  }
  // The leading text of each row depends on the column totals, so it is worked out again with the
  // new ones.
  FinalUpdate(n);
}

// Writes the count of texts, the list, the settings and the relations, in that order. The count
// leads because the rows cannot be read back without it.
bool TDetailedConsistencyList::SaveToStream(TStream& Stream) {
  try {
    SetVersionNumber(std::max(VersionNumber(), kDetailedConsistencyVersion));
    Stream.WriteInt32(NTexts());
    global_DetailedConsistency_files = NTexts();
    if (!TCVBaseLemmaMatchCapableList::SaveToStream(Stream)) return false;
    Stream.WriteBuffer(DetConsistSettings.data(), TDetailedConsistencySettingsRec::kSize);
    return fDetailedConsistencyRelationsList->SaveToStream(Stream);
  } catch (const std::exception&) {
    Stream.NoteCaughtFailure();
    return false;
  }
}

// Reads what SaveToStream writes, checking the count before it is used. On a false return the list
// may be partly filled and should not be used.
bool TDetailedConsistencyList::ReadFromStream(TStream& Stream) {
  try {
    DetConsistSettings = TDetailedConsistencySettingsRec{};
    const std::int64_t start = Stream.Position();
    std::int32_t n = 0;
    // A first bound before anything is sized by the count; the list's own
    // bytes are weighed against it once they are read.
    if (!Stream.TryReadBuffer(&n, 4, "count of text names") || n < 0 || !Stream.CountFits(n, 1, "count of text names"))
      return false;
    // Has to be set before the rows are read, since each takes its number of frequencies from
    // NTexts().
    DetConsistSettings.SetNumberOfTexts(n);
    global_DetailedConsistency_files = n;
    // Opposite ends to begin with, so the first frequency read replaces the lowest.
    lowest_freq = 2147483647;
    highest_freq = 0;
    if (!TCVBaseLemmaMatchCapableList::ReadFromStream(Stream)) return false;
    // Version 11 and later hold the settings, version 10 and later the relations: a version 10
    // file has relations but no settings, an older one neither.
    if (VersionNumber() > 10) {
      TDetailedConsistencySettingsRec s;
      if (!Stream.TryReadBuffer(s.data(), TDetailedConsistencySettingsRec::kSize, "consistency settings")) return false;
      // The settings are read into a separate record first, so a short read does not leave a
      // half-filled one in the list.
      DetConsistSettings = s;
      // The rows were read with the count that came first.
      DetConsistSettings.SetNumberOfTexts(n);
    }
    if (VersionNumber() >= 10 && !fDetailedConsistencyRelationsList->ReadFromStream(Stream)) return false;
    // Every text has a frequency in each row and a pair with each other
    // text, and the headings and settings come besides: a list this library
    // writes holds more bytes than texts. A count borne out only by what
    // follows the list would read here and then save a file that does not
    // read back.
    if (n > Stream.Position() - start) {
      Stream.NoteFailure("count " + std::to_string(n) + " exceeds the list's own bytes", start, "count of text names");
      return false;
    }
    // With zero totals the leading text is chosen by raw frequency until ComputeColumnTotals is
    // called. FinalUpdate also replaces the row totals that were read, so they agree with the
    // frequencies.
    Column_totals.assign(static_cast<std::size_t>(n), 0);
    FinalUpdate(n);
    return true;
  } catch (const std::exception&) {
    Stream.NoteCaughtFailure();
    return false;
  }
}

// ---------------------------------------------------------------------------
// Building rows
// ---------------------------------------------------------------------------

TDetailedConsistencyTree::TDetailedConsistencyTree(TDetailedConsistencyList& list, std::int32_t n_files)
    : list_(list), n_(std::max(n_files, 0)) {}

// Adds one word of list temp_n, counted from 0; a number outside the expected lists is ignored.
// The word's frequencies grow as needed and are brought to full length in Finish.
void TDetailedConsistencyTree::Add(WideView w, std::int32_t temp_n, std::int32_t freq, std::int32_t n_files,
                                   std::int32_t lemma_count) {
  if (temp_n < 0 || temp_n >= n_) return;
  TDetailedCRec& d = words_.try_emplace(WideString(w)).first->second;
  if (d.freqs.size() <= static_cast<std::size_t>(temp_n)) d.freqs.resize(static_cast<std::size_t>(temp_n) + 1, 0);
  // A word met twice in one list (two tags) adds its frequencies and counts
  // that list once.
  AddClamped(d.freqs[static_cast<std::size_t>(temp_n)], freq);
  // Remembers just the last list counted, so the words of a list must be added together before the
  // next list begins. The word "run" met twice in list 2, with 5 and 3, gets frequency 8 there and
  // has n_files added once.
  if (d.counted_in != temp_n) {
    AddClamped(d.n_files, n_files);
    d.counted_in = temp_n;
  }
  AddClamped(d.lemma_count, lemma_count);
}

// Can lower the number of texts but not raise it: from 5, a limit of 3 gives 3 and a limit of 9
// leaves 5. Frequencies gathered beyond the limit are cut off in Finish.
void TDetailedConsistencyTree::LimitTexts(std::int32_t n) { n_ = std::clamp(n, 0, n_); }

// Turns the gathered words into rows and counts shared words for the pairs of texts. The pairs
// must have been made beforehand, for the same numbering of texts.
void TDetailedConsistencyTree::Finish() {
  TDetailedConsistencyRelationsList& pairs = list_.Relations();
  const std::int32_t min_texts = list_.DetConsistSettings.MinTexts();
  const std::int32_t min_total = list_.DetConsistSettings.MinTotal();
  std::vector<std::int32_t> listed;
  for (auto& [w, d] : words_) {
    MyYieldProcess();
    listed.clear();
    // Short vectors are filled with zeros and those beyond a lowered limit are cut, so each row
    // has exactly n_ frequencies.
    d.freqs.resize(static_cast<std::size_t>(n_), 0);
    // Summed in 64 bits, so the test against the minimum total is not upset by large frequencies.
    std::int64_t sum = 0;
    std::int32_t smallest = 2147483647, largest = 0, most = -1;
    for (std::int32_t i = 0; i < n_; ++i) {
      const std::int32_t f = d.freqs[static_cast<std::size_t>(i)];
      if (f > 0) {
        listed.push_back(i);
        sum += f;
      }
      // Zeros count here: a word absent from one text brings the lowest frequency to 0.
      smallest = std::min(smallest, f);
      // The first text with the largest frequency is kept. If no frequency is above 0, most stays
      // -1 and the word gets no row.
      if (f > largest) {
        largest = f;
        most = i;
      }
    }
    for (std::size_t a = 0; a < listed.size(); ++a)
      for (std::size_t b = a + 1; b < listed.size(); ++b) {
        // Each two texts that both have the word make one match: texts 0, 2 and 3 add one to the
        // pairs 0-2, 0-3 and 2-3. A position outside the pair list is passed over.
        const std::int64_t at = SingleArrayPosForXYValue(listed[a], listed[b], pairs.square_n);
        if (at >= 0 && at < pairs.Count()) ++pairs.Entry(static_cast<std::int32_t>(at))->dcr_data.word_type_matches;
      }
    // Comes after the pair counting on purpose of order: a word too rare for a row still counts as
    // shared between its texts.
    if (static_cast<std::int32_t>(listed.size()) < min_texts || sum < min_total || most < 0) continue;
    list_.lowest_freq = std::min(list_.lowest_freq, smallest);
    list_.highest_freq = std::max(list_.highest_freq, largest);
    // The total is not filled in here. FinalUpdate, or ComputeColumnTotals which calls it, has to
    // follow before the row's numbers are shown.
    TDetailedConsistency_rec r;
    r.w = w;
    r.n_files = d.n_files;
    r.lemma_count = d.lemma_count;
    // Moved rather than copied, as the gathered entry is not read again and is cleared below.
    r.freqs = std::move(d.freqs);
    r.most_frequent_column = most;
    list_.AddRow(r);
  }
  // Leaves the tree empty, so a second call adds no rows and counts no pairs twice.
  words_.clear();
}

}  // namespace cv7
