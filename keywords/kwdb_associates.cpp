// Associates of a key-words database: the record's stream, the associate
// list's columns and sort keys, and the strength of a pair.
#include "keywords/kwdb_associates.h"

#include <algorithm>

#include "keywords/kwdb_list.h"
#include "list_foundation/drawgrid_data.h"
#include "list_foundation/holder_base.h"
#include "list_foundation/parser.h"
#include "platform/collation.h"
#include "stats_headings_dialogs/association_stats.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/my_types.h"
#include "suite/settings/ravelbank.h"

namespace cv7 {

// Turns pairs of associated database words into rows that can be scored, stored, drawn and sorted.
// A row holds a word number instead of the word itself, so the text is looked up through the
// list's database pointer and comes out empty when there is none. Drawing asks the base list for
// the cell first and then fills in text, or a number from NumericalData. Sorting needs two steps
// in agreement: Set1Sort picks the comparison for a level, and SetBase loads the value that
// comparison measures other rows against.
float KWDBAssociationStrength(std::uint8_t statistic, std::int32_t texts_a, std::int32_t texts_b, std::int32_t shared,
                              std::int32_t total_texts) {
  switch (statistic) {
    case 1:
      return SpecificMutualInformation(texts_a, texts_b, shared, total_texts);
    case 2:
      return MI3(texts_a, texts_b, shared, total_texts);
    case 4:
      return Log_Likelihood_FromEntropies(texts_a, texts_b, shared, total_texts);
    case 5:
      return T_Score(texts_a, texts_b, shared, total_texts);
    // A strength of 0 fails KWDBAssociateWorthyOfDisplay whenever the minimum strength is 0 or
    // more, so a setting without a statistic then shows no associates.
    default:
      return 0;
  }
}

// The two limits differ at the boundary: the text count may equal its minimum, the strength must
// exceed its own. With minimums of 3 texts and 2.0, a record with 3 texts and 2.0 is left out,
// while 3 texts and 2.1 is shown.
bool KWDBAssociateWorthyOfDisplay(const TKWDBAssociate_rec& rec, const TKWDBSettingsRec& settings) {
  return rec.n_text_files >= settings.MinAssociateTexts() && rec.association_strength > settings.MinAssociateStrength();
}

// ===========================================================================
// TKWDBAssociateEntry
// ===========================================================================

TKWDBAssociateEntry::TKWDBAssociateEntry(TCVBaseDataClass* parent, bool use_Unicode)
    : TCVBaseListObject(parent, use_Unicode) {}

TCVBaseListObject* TKWDBAssociateEntry::ResetData() {
  TCVBaseListObject::ResetData();
  data = TKWDBAssociate_rec{};
  return this;
}

TKWDBList* TKWDBAssociateEntry::Database() const {
  // The cast gives null for a missing parent as well as for a parent of another list type, so
  // callers test the result before using it.
  auto* list = dynamic_cast<TKWDBAssociateList*>(Parent);
  return list ? list->fpatraoList : nullptr;
}

Single TKWDBAssociateEntry::GetAValueAsSingle(std::int32_t RowNum, std::int32_t TrueCol) {
  // The argument order turns round here: this method takes row then column, NumericalData takes
  // column then row.
  return Parent ? static_cast<Single>(Parent->NumericalData(TrueCol, RowNum)) : Single{0};
}

WideString TKWDBAssociateEntry::GetAWordAsString(std::int32_t RowNum, std::int32_t TrueCol, bool use_Unicode) {
  if (TrueCol == 1) {
    const TKWDBList* db = Database();
    if (!db) return {};
    // Upper case follows the database's locale and is applied to the returned text; WordOf and the
    // drawn cell keep the stored spelling.
    return UpperCaseLocale(db->GetLCID(), db->WordOfNumber(data.parent_base_word_entry_number));
  }
  if (TrueCol == 5) return GetCategory(5).text;
  return TCVBaseListObject::GetAWordAsString(RowNum, TrueCol, use_Unicode);
}

// Editing column 1 changes the database's own base word, because the entry has just its number.
// Other rows that refer to the same number are therefore affected too. A number outside 0 to
// Count() - 1 is ignored, as are columns other than 1 and 5.
void TKWDBAssociateEntry::SetAWordAsString(std::int32_t, std::int32_t TrueCol, WideView Value, bool) {
  if (TrueCol == 1) {
    TKWDBList* db = Database();
    const std::int32_t n = data.parent_base_word_entry_number;
    if (db && n >= 0 && n < db->BaseWords.Count()) db->BaseWords.SetStrings(n, Value);
  } else if (TrueCol == 5) {
    SetCategoryString(Value, 5);
  }
}

std::int32_t TKWDBAssociateEntry::WordLength(bool) {
  const TKWDBList* db = Database();
  return db ? static_cast<std::int32_t>(db->WordOfNumber(data.parent_base_word_entry_number).size()) : 0;
}

// Fields are read in the order SaveToStream writes them; a change to one method needs the same
// change in the other, or the entries that follow are read from the wrong position.
bool TKWDBAssociateEntry::ReadFromStream(TStream& Stream, bool) {
  data = TKWDBAssociate_rec{};
  try {
    data.parent_base_word_entry_number = Stream.ReadField<std::int32_t>("parent entry number");
    data.n_text_files = Stream.ReadField<std::int32_t>("count of text files");
    data.association_strength = Stream.ReadField<float>("association strength");
    const std::int32_t n = Stream.ReadCount("count of associate texts", 4);
    data.linked_file_numbers.resize(static_cast<std::size_t>(n));
    for (std::int32_t& t : data.linked_file_numbers) t = Stream.ReadInt32();
    return true;
  } catch (const std::exception&) {
    Stream.NoteCaughtFailure();
    // Drops whatever was read before the failure, so a caller that gets false finds an empty
    // record and not a half-filled one.
    data = TKWDBAssociate_rec{};
    return false;
  }
}

// An entry takes 16 bytes plus 4 for each shared text number: with 3 shared texts, 28 bytes. The
// count goes out before the numbers because the reader sizes its vector from it.
bool TKWDBAssociateEntry::SaveToStream(TStream& Stream, bool) {
  return GuardedCall("TKWDBAssociateEntry::SaveToStream", false, [&] {
    Stream.WriteInt32(data.parent_base_word_entry_number);
    Stream.WriteInt32(data.n_text_files);
    Stream.WriteValue<float>(data.association_strength);
    Stream.WriteInt32(static_cast<std::int32_t>(data.linked_file_numbers.size()));
    for (std::int32_t t : data.linked_file_numbers) Stream.WriteInt32(t);
    return true;
  });
}

// ===========================================================================
// TKWDBAssociateList
// ===========================================================================

namespace {
// The cast is unchecked, so the list must hold TKWDBAssociateEntry objects alone. The
// constructor's entry factory and AddAssociate both create that type.
TKWDBAssociateEntry* AsAssociate(TCVBaseListObject* item) { return static_cast<TKWDBAssociateEntry*>(item); }

// Returns a copy of the holder's text settings, or of those from GetTextSettings when there is no
// holder or it has none. It is a free function because the constructors need the values before
// their base class exists.
textsett_rec32 OwnerTextSettings(TCVBaseHolder* holder) {
  if (const textsett_rec32* t = holder ? holder->HolderTextSettings() : nullptr) return *t;
  textsett_rec32 t;
  GetTextSettings(t);
  return t;
}
}  // namespace

TKWDBAssociateList::TKWDBAssociateList(TCVBaseHolder* holder, TKWDBList* database)
    : TOwningList(holder, &NewEntryOf<TKWDBAssociateEntry>, CurrentSignature(current_tool_var), false,
                  OwnerTextSettings(holder).CodePage(), OwnerTextSettings(holder).LocaleId(), kListType, kGridKind),
      fpatraoList(database) {
  // The hook captures this, so it is valid only while the list stays at the same address.
  OnNumericalData = [this](std::int32_t column, std::int32_t row) { return NumericalData(column, row); };
}

// Clears the rows while this class's part of the object still exists; once a base destructor runs,
// virtual calls no longer reach the overrides here.
TKWDBAssociateList::~TKWDBAssociateList() { ClearButNotGridHeadings(); }

std::unique_ptr<TKWDBAssociateList> TKWDBAssociateList::Make(TCVBaseHolder* holder, TKWDBList* database) {
  auto list = CreateList<TKWDBAssociateList>(holder, database);
  list->SetSortSettingsToDefault(true);
  return list;
}

// Takes the record by value and moves it into the entry, so a caller can hand over the shared text
// numbers without a copy. No check is made for a row that already has the same word number.
std::int32_t TKWDBAssociateList::AddAssociate(TKWDBAssociate_rec rec) {
  auto entry = std::make_unique<TKWDBAssociateEntry>(this, OperatingInUnicode());
  entry->data = std::move(rec);
  return Add(std::move(entry));
}

void TKWDBAssociateList::AssociateData(std::int32_t row, TKWDBAssociate_rec& out) const { out = Entry(row)->data; }

void TKWDBAssociateList::RelevantFilenumbers(std::int32_t row, std::vector<std::int32_t>& out) const {
  out.clear();
  if (row >= 0 && row < Count()) out = Entry(row)->data.linked_file_numbers;
}

// Scans from row 0, so it works under any sort order, takes time in proportion to the list, and
// gives the first row if a word number occurs twice.
std::int32_t TKWDBAssociateList::IndexOfWord(std::int32_t word_number) const {
  for (std::int32_t i = 0; i < Count(); ++i)
    if (Entry(i)->data.parent_base_word_entry_number == word_number) return i;
  return -1;
}

Single TKWDBAssociateList::StrengthOfWord(std::int32_t word_number) const {
  const std::int32_t i = IndexOfWord(word_number);
  return i < 0 ? Single{-1.0f} : Entry(i)->data.association_strength;
}

WideString TKWDBAssociateList::WordOf(std::int32_t row) const {
  if (!fpatraoList || row < 0 || row >= Count()) return {};
  return fpatraoList->WordOfNumber(Entry(row)->data.parent_base_word_entry_number);
}

void TKWDBAssociateList::DrawgridDataRec(std::int32_t ACurrentCol, std::int32_t& aRow, Byte aGridKind,
                                         drawgrid_data_rec& d) {
  TCVBaseLemmaMatchCapableList::DrawgridDataRec(ACurrentCol, aRow, aGridKind, d);
  // aRow is a reference handed to the base call, so the row is read after that call and not before
  // it.
  const std::int32_t row = aRow;
  // Fixed cells and rows outside the list keep what the base call put in them.
  if (d.is_fixed || row < 0 || row >= Count()) return;
  const std::int32_t c = d.true_column;
  // The text columns are tested before the numeric branch, since NumericalData answers a plain 1
  // for columns 1 and 5 and not their content.
  if (c == 1) {
    d.data_type = ddt_text;
    d.text = WordOf(row);
  } else if (c == PredefinedSetColumnNumber() || IsASetColumnColumn(c)) {
    d.data_type = ddt_text;
    d.text = GetACategoryString(row, c);
  } else if (d.heading.Numeric()) {
    SetDDT_Type(d);
    d.value = static_cast<Single>(NumericalData(c, row));
    if (ShouldColourPercentageCell(d)) ColourCellByPercentage(d);
  }
}

// The row's record is fetched before the column is looked at, so ARow must exist even for column
// 0, which needs no more than the row number.
Extended TKWDBAssociateList::NumericalData(int ACol, int ARow) {
  const TKWDBAssociate_rec& r = Entry(ARow)->data;
  switch (ACol) {
    case 0:
      return ARow + 1;
    case 1:
    case 5:
      return 1;
    case 2:
      return r.association_strength;
    case 3:
      return r.n_text_files;
    // Widening to 64 bits comes before the multiplication, so a large count times 100 cannot
    // overflow. The division drops the fraction: 7 shared texts out of 9 give 700 / 9 = 77.
    case 4:
      // An entry's own list shows no row: nothing to divide by.
      return base_n_files > 0 ? static_cast<Extended>(std::int64_t{r.n_text_files} * 100 / base_n_files) : 0;
    default:
      break;
  }
  // Catches negative columns; from 6 upwards the formula index is the column less 6, so column 8
  // uses formula 2.
  if (ACol < 6) return 0;
  try {
    return ParseFormulaHandler()->GetParsedValue(ACol - 6, *this, ARow, ACol);
  } catch (const EParseError&) {
    // A formula that cannot be worked out for this row shows 0: cells are
    // asked for again at every drawing, so a log line would repeat per cell.
    return 0;
  }
}

// Each call hands out one row and moves the cursor on. Past the last row it returns a default
// datum. word_index counts from 0 and source_num from 1, so row 4 gives 4 and 5.
TWordFreqAndSourceNum TKWDBAssociateList::GetNextCloudDatum() {
  TWordFreqAndSourceNum datum;
  const std::int32_t at = cloudData.nextWordCloudNum;
  if (at >= 0 && at < Count()) {
    datum.word_index = at;
    datum.frequency = Entry(at)->data.n_text_files;
    datum.source_num = at + 1;
  }
  // Stops at INT32_MAX, because a further increment would be signed overflow.
  if (cloudData.nextWordCloudNum < INT32_MAX) ++cloudData.nextWordCloudNum;
  return datum;
}

void TKWDBAssociateList::Set1Sort(Byte index, std::int16_t Value) {
  TCVBaseLemmaMatchCapableList::Set1Sort(index, Value);
  // Guards the array writes below against a level that does not exist.
  if (index >= kSortLevels) return;
  TCVBaseListSortCompare c = nullptr;
  switch (Value) {
    case kwas_word:
      c = SortCompare(&TKWDBAssociateList::CompareWord);
      break;
    case kwas_strength:
      c = SortCompare(&TKWDBAssociateList::CompareStrength);
      break;
    case kwas_texts:
    case kwas_texts_too:
      // Both keys compare the raw count, which still separates rows whose truncated percentages
      // agree: out of 300 texts, 4 and 5 shared both show 1.
      c = SortCompare(&TKWDBAssociateList::CompareTexts);
      break;
    case kwas_category:
      c = SortCompare(&TKWDBAssociateList::CompareCategoryText);
      break;
    case kwas_reverse_word:
      c = SortCompare(&TKWDBAssociateList::CompareReversed);
      break;
    default:
      break;
  }
  // An unknown key stores a null comparison here, replacing the one the level had before.
  CVSortSettings.mainsorts[index] = c;
  CVSortSettings.SortIsPrivate[index] = false;
  if (index == 0 && Value == kwas_word) SetMainSortAlphabetical(true);
}

// Must run for a stage before that stage's comparison is used, and its cases must match those in
// Set1Sort. The word, reversed word and category keys share base_compare_string, so a value left
// from another stage would give a wrong order.
void TKWDBAssociateList::SetBase(TCVBaseListObject* entry, Byte SortStage) {
  if (!entry || SortStage >= kSortLevels) return;
  const TKWDBAssociate_rec& r = AsAssociate(entry)->data;
  switch (CVSortSettings.true_column_sort_nums[SortStage]) {
    case kwas_word:
    case kwas_reverse_word:
      base_compare_string = fpatraoList ? fpatraoList->WordOfNumber(r.parent_base_word_entry_number) : WideString();
      // CompareReversed turns the other word round as well, so both sides are compared from their
      // last letter.
      if (CVSortSettings.true_column_sort_nums[SortStage] == kwas_reverse_word)
        std::reverse(base_compare_string.begin(), base_compare_string.end());
      break;
    case kwas_strength:
      base_compare_float = r.association_strength;
      break;
    case kwas_texts:
    case kwas_texts_too:
      base_compare_int = r.n_text_files;
      break;
    case kwas_category:
      base_compare_string = entry->GetCategory(5).text;
      break;
    default:
      break;
  }
}

void TKWDBAssociateList::SetSortSettingsToDefault(bool clearing) {
  // The base resets first, so that the strength key and descending order set below have the last
  // word.
  TCVBaseLemmaMatchCapableList::SetSortSettingsToDefault(clearing);
  Set1Sort(0, kwas_strength);
  SetSortAscends(0, false);
}

std::int32_t TKWDBAssociateList::CompareWord(TCVBaseListObject* item) {
  const WideString w =
      fpatraoList ? fpatraoList->WordOfNumber(AsAssociate(item)->data.parent_base_word_entry_number) : WideString();
  std::int32_t r = CompareStringLocale(GetLCID(), w, base_compare_string, NORM_IGNORECASE);
  // In a typed search over a list whose level 0 descends, the sign is turned to suit that order:
  // -1 becomes 1. Equality stays 0, and ordinary sorting is untouched.
  if (r != 0 && typed_search && !CVSortSettings.ascending_orders[0]) r = -r;
  return r;
}

std::int32_t TKWDBAssociateList::CompareStrength(TCVBaseListObject* item) {
  return FloatComparison(AsAssociate(item)->data.association_strength);
}

std::int32_t TKWDBAssociateList::CompareTexts(TCVBaseListObject* item) {
  return IntegerComparison(AsAssociate(item)->data.n_text_files);
}

std::int32_t TKWDBAssociateList::CompareCategoryText(TCVBaseListObject* item) {
  return BaseStringComparison(item->GetCategory(5).text);
}

// Reverses a local copy, leaving the database word intact. "walking" and "talking" become
// "gniklaw" and "gniklat", so words with the same ending sort together. Unlike CompareWord, no
// ignore-case flag is passed.
std::int32_t TKWDBAssociateList::CompareReversed(TCVBaseListObject* item) {
  WideString w =
      fpatraoList ? fpatraoList->WordOfNumber(AsAssociate(item)->data.parent_base_word_entry_number) : WideString();
  std::reverse(w.begin(), w.end());
  return CompareStringLocale(GetLCID(), w, base_compare_string, 0);
}

// ===========================================================================
// TKWDBClumpsList
// ===========================================================================

TKWDBClumpsList::TKWDBClumpsList(TCVBaseHolder* holder, TKWDBList* database)
    : TCVBaseLemmaMatchCapableList(holder, &NewEntryOf<TKWDBClumpEntry>, CurrentSignature(current_tool_var), false,
                                   OwnerTextSettings(holder).CodePage(), OwnerTextSettings(holder).LocaleId(), 16, 15),
      fpatraoList(database) {}

// Clears the entries and leaves fpatraoList alone: the database is referred to, not owned.
TKWDBClumpsList::~TKWDBClumpsList() { ClearButNotGridHeadings(); }

}  // namespace cv7
