/*
 * Holds a concordance's clusters as rows to be added, shown, sorted, searched, drawn as clouds and
 * streamed. An entry owns its text in the list's text mode and packs its related text into bytes.
 * Sorting has two halves: SetBase loads one entry's values into the base_compare fields, and a
 * Compare method measures another entry against them. Both must follow the same sort kind, which
 * Set1Sort notes for each level in level_kinds_. Saving raises the list's version first, because
 * the reading of an entry depends on it.
 */
#include "concordance/concord_clusters.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>
#include <string>
#include <utility>

#include "list_foundation/drawgrid_data.h"
#include "list_foundation/key_word_list.h"
#include "list_foundation/parser.h"
#include "platform/code_pages.h"
#include "platform/collation.h"
#include "platform/format.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/myunicodenew.h"
#include "suite/general/stream_forms.h"

namespace cv7 {

namespace {

// Related clusters and lengths are written from this version on.
constexpr std::int32_t kFirstVersionWithLengths = 11;

// Set1Sort takes these as plain numbers and SetBase reads them back from level_kinds_. A new kind
// needs a case in Set1Sort, and one in SetBase too if its comparison needs a base value not loaded
// by default.
enum TClusterSortKind : std::int16_t {
  cs_text = 0,
  cs_word_length = 1,
  cs_frequency = 2,
  cs_cluster_length = 3,
  cs_related = 4,
  cs_custom = 5,
};

// The cast is unchecked: rows must be of this entry class or derived from it, even when the list
// is given another entries_class.
TConcordanceClusterEntry* AsCluster(TCVBaseListObject* e) { return static_cast<TConcordanceClusterEntry*>(e); }

}  // namespace

// ---------------------------------------------------------------------------
// TConcordanceClusterEntry
// ---------------------------------------------------------------------------

TConcordanceClusterEntry::TConcordanceClusterEntry(TCVBaseDataClass* list, bool use_Unicode)
    : TCVBaseListObject(list, use_Unicode), unicode_(use_Unicode) {}

// The delegated constructor is complete before this body runs, so the destructor still releases
// the entry if copying a text throws. It also sets unicode_, which ReplaceText needs.
TConcordanceClusterEntry::TConcordanceClusterEntry(TCVBaseDataClass* list, bool use_Unicode, std::int32_t frequency,
                                                   std::int32_t cluster_length, WideView text, WideView related_line)
    : TConcordanceClusterEntry(list, use_Unicode) {
  this->frequency = frequency;
  this->cluster_length = cluster_length;
  SetRelatedLine(related_line);
  ReplaceText(text);
}

TConcordanceClusterEntry::TConcordanceClusterEntry(TCVBaseDataClass* list, bool use_Unicode,
                                                   const TClusterEntryRec& rec)
    : TConcordanceClusterEntry(list, use_Unicode, rec.frequency, rec.cluster_length, rec.line, rec.related_line) {}

TConcordanceClusterEntry::~TConcordanceClusterEntry() {
  if (stored_) deletefunct(stored_);
}

// The new copy is made before the old one is freed, so text may point into the old copy, and a
// failed allocation leaves the entry as it was. Empty text is stored as a null pointer.
void TConcordanceClusterEntry::ReplaceText(WideView text) {
  void* fresh = nullptr;
  if (!text.empty()) {
    const std::uint16_t cp = Parent ? Parent->Codepage : 0;
    fresh = unicode_ ? static_cast<void*>(MyNewPChar(text))
                     : static_cast<void*>(MyNewPAnsichar(std::string_view(WideToCodePage(cp, text))));
  }
  if (stored_) deletefunct(stored_);
  stored_ = fresh;
}

WideString TConcordanceClusterEntry::Text() const {
  return DataPointerToString(stored_, Parent ? Parent->Codepage : 0, unicode_);
}

TClusterEntryRec TConcordanceClusterEntry::Data() const { return {frequency, cluster_length, Text(), RelatedLine()}; }

WideString TConcordanceClusterEntry::RelatedLine() const {
  WideString text;
  RelatedLineInto(text);
  return text;
}

void TConcordanceClusterEntry::RelatedLineInto(WideString& text) const {
  if (related_wide_) {
    text.resize(related_units_.size() / sizeof(char16_t));
    std::memcpy(text.data(), related_units_.data(), text.size() * sizeof(char16_t));
    return;
  }
  text.resize(related_units_.size());
  // Going through unsigned char keeps bytes from 128 up positive: 0xE9 becomes U+00E9, where a
  // signed char would give 0xFFE9.
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<unsigned char>(related_units_[i]);
}

// A single unit above 0xFF makes the whole text wide: "the cat" takes 7 bytes, but with U+2019
// added its 8 units take 16. The flag and the bytes must change together, since RelatedLineInto
// reads the bytes by the flag.
void TConcordanceClusterEntry::SetRelatedLine(WideView text) {
  related_wide_ = std::any_of(text.begin(), text.end(), [](char16_t c) { return c > 0xFF; });
  // Made at its size: most related texts are kept as long as the list.
  if (related_wide_) {
    related_units_ = std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
    return;
  }
  std::string units(text.size(), '\0');
  for (std::size_t i = 0; i < text.size(); ++i) units[i] = static_cast<char>(text[i]);
  related_units_ = std::move(units);
}

TCVBaseListObject* TConcordanceClusterEntry::ResetData() {
  TCVBaseListObject::ResetData();
  if (stored_) deletefunct(stored_);
  frequency = 0;
  cluster_length = 0;
  SetRelatedLine(WideView());
  return this;
}

// The list works out the cell, formula columns included; its arguments are column first, then row.
Single TConcordanceClusterEntry::GetAValueAsSingle(std::int32_t RowNum, std::int32_t TrueCol) {
  return Parent ? static_cast<Single>(Parent->NumericalData(TrueCol, RowNum)) : Single{0};
}

WideString TConcordanceClusterEntry::GetAWordAsString(std::int32_t RowNum, std::int32_t TrueCol, bool use_Unicode) {
  if (TrueCol == 1) return Text();
  return TCVBaseListObject::GetAWordAsString(RowNum, TrueCol, use_Unicode);
}

void TConcordanceClusterEntry::SetAWordAsString(std::int32_t, std::int32_t TrueCol, WideView Value, bool) {
  if (TrueCol == 1) ReplaceText(Value);
}

bool TConcordanceClusterEntry::ReadFromStream(TStream& Stream, bool) {
  try {
    ResetData();
    // Without a list the entry is read in the version 11 form, the one SaveToStream writes.
    const std::int32_t v = Parent ? Parent->VersionNumber() : TConcordanceClusterList::kLowestVersionWritten;
    frequency = Stream.ReadInt32();
    // Widens the list's frequency range as rows come in: 3 to 10 becomes 3 to 12 when a row has
    // 12.
    if (Parent) {
      TCloudDataRec& cloud = Parent->cloudData;
      cloud.lowest_frequency = std::min(cloud.lowest_frequency, frequency);
      cloud.highest_frequency = std::max(cloud.highest_frequency, frequency);
    }
    // Always in the entry's own mode: another would read past the text.
    stored_ = ReadUnknownLengthPointer(Stream, unicode_);
    // Older streams end the entry at its text. The length then stays 0, as ResetData left it,
    // until SetClusterLengths works it out.
    if (v >= kFirstVersionWithLengths) {
      cluster_length = Stream.ReadInt32();
      SetRelatedLine(ReadAString(Stream));
    }
    return true;
  } catch (const std::exception&) {
    Stream.NoteCaughtFailure();
    return false;
  }
}

// Writes the length and related text without looking at the version; this relies on the list's
// SaveToStream having raised it to at least 11.
bool TConcordanceClusterEntry::SaveToStream(TStream& Stream, bool) {
  try {
    Stream.WriteInt32(frequency);
    WriteUnknownLengthPointer(Stream, stored_, unicode_);
    Stream.WriteInt32(cluster_length);
    WriteAString(Stream, RelatedLine());
    return true;
  } catch (const std::exception&) {
    Stream.NoteCaughtFailure();
    return false;
  }
}

// ---------------------------------------------------------------------------
// TConcordanceClusterList
// ---------------------------------------------------------------------------

TConcordanceClusterList::TConcordanceClusterList(TCVBaseHolder* holder, Byte grid_kind, Byte list_type, LCID lcid,
                                                 std::uint16_t code_page, bool in_unicode, std::int32_t signature,
                                                 TCVBaseListObjectClass entries_class)
    : TOwningList(holder, entries_class ? entries_class : &NewEntryOf<TConcordanceClusterEntry>, signature, in_unicode,
                  code_page, lcid, list_type, grid_kind) {
  // The handler keeps this list's address, so the list must stay where it was built.
  OnNumericalData = [this](std::int32_t column, std::int32_t row) { return NumericalData(column, row); };
  CompareWordsFunct = SortCompare(&TConcordanceClusterList::CompareClusterText);
  FindWordPosFunct = FindWordPos(&TConcordanceClusterList::PositionTest);
}

TConcordanceClusterList::~TConcordanceClusterList() { ClearButNotGridHeadings(); }

std::unique_ptr<TConcordanceClusterList> TConcordanceClusterList::Make(TCVBaseHolder* holder, LCID lcid,
                                                                       std::uint16_t code_page, bool in_unicode,
                                                                       std::int32_t signature) {
  return CreateList<TConcordanceClusterList>(holder, kListType, kListType, lcid, code_page, in_unicode, signature);
}

// The defaults pass through Set1Sort, which fills level_kinds_ along with the comparison; the copy
// then makes the last settings equal to the current ones.
void TConcordanceClusterList::AfterConstruction() {
  TCVBaseLemmaMatchCapableList::AfterConstruction();
  SetSortSettingsToDefault(true);
  LastCVSortSettings = CVSortSettings;
}

std::int32_t TConcordanceClusterList::AddCluster(const TClusterEntryRec& rec) {
  return Add(std::make_unique<TConcordanceClusterEntry>(this, OperatingInUnicode(), rec));
}

std::int32_t TConcordanceClusterList::AddCluster(std::int32_t frequency, std::int32_t cluster_length, WideView text,
                                                 WideView related_line) {
  return Add(std::make_unique<TConcordanceClusterEntry>(this, OperatingInUnicode(), frequency, cluster_length, text,
                                                        related_line));
}

TClusterEntryRec TConcordanceClusterList::ClusterData(std::int32_t row) const { return Entry(row)->Data(); }

// " at the end " is trimmed, has 2 blanks and gets 3. Two blanks in a row count as one word more,
// and an empty text gets 1.
void TConcordanceClusterList::SetClusterLengths() {
  for (std::int32_t i = 0; i < Count(); ++i) {
    TConcordanceClusterEntry* e = Entry(i);
    const WideString text = e->Text();
    const WideView trimmed = TrimView(text);
    e->cluster_length = 1 + static_cast<std::int32_t>(std::count(trimmed.begin(), trimmed.end(), u' '));
  }
}

// aRow counts from 0 while column 0 shows it from 1. Columns 1, 3 and 5 hold no number and answer
// 1; a row outside the list answers 0.
Extended TConcordanceClusterList::NumericalData(int ACol, int aRow) {
  if (aRow < 0 || aRow >= Count()) return 0;
  switch (ACol) {
    case 0:
      return aRow + 1;
    case 2:
      return Entry(aRow)->frequency;
    case 4:
      return Entry(aRow)->cluster_length;
    case 1:
    case 3:
    case 5:
      return 1;
    default:
      // Column 6 is formula 0, column 7 formula 1. Negative columns also arrive here and get 0.
      if (ACol < kStandardColumns || !ParseFormulaHandler()) return 0;
      try {
        return ParseFormulaHandler()->GetParsedValue(ACol - kStandardColumns, *this, aRow, ACol);
      } catch (const std::exception&) {
        // A formula that cannot be worked out for this row.
        return 0;
      }
  }
}

void TConcordanceClusterList::DrawgridDataRec(std::int32_t ACurrentCol, std::int32_t& aRow, Byte aGridKind,
                                              drawgrid_data_rec& d) {
  // The base goes first: the fields of d are tested only after it, and aRow, passed by reference,
  // may have changed by then.
  TCVBaseLemmaMatchCapableList::DrawgridDataRec(ACurrentCol, aRow, aGridKind, d);
  if (!d.is_data_row || aRow < 0 || aRow >= Count()) return;
  if (d.heading.Numeric()) {
    d.value = static_cast<Single>(NumericalData(d.true_column, aRow));
    return;
  }
  switch (d.true_column) {
    case 1:
      d.text = Entry(aRow)->Text();
      break;
    case 5:
      d.text = Entry(aRow)->RelatedLine();
      break;
    default:
      d.text = GetACategoryString(aRow, d.true_column);
      break;
  }
}

// Keeps a level's kind and its comparison together, because SetBase loads the base values by kind.
// An index past the last level is left to the base; an unknown kind is noted, but the comparison
// stays as the base left it.
void TConcordanceClusterList::Set1Sort(Byte index, std::int16_t Value) {
  TCVBaseLemmaMatchCapableList::Set1Sort(index, Value);
  if (index >= kSortLevels) return;
  level_kinds_[index] = Value;
  TCVBaseListSortCompare c = nullptr;
  switch (Value) {
    case cs_text:
      c = SortCompare(&TConcordanceClusterList::CompareClusterText);
      break;
    case cs_word_length:
      c = SortCompare(&TConcordanceClusterList::CompareWordLength);
      break;
    case cs_frequency:
      c = SortCompare(&TConcordanceClusterList::CompareFrequency);
      break;
    case cs_cluster_length:
      c = SortCompare(&TConcordanceClusterList::CompareClusterLength);
      break;
    case cs_related:
      c = SortCompare(&TConcordanceClusterList::CompareRelated);
      break;
    case cs_custom:
      c = SortCompare(&TConcordanceClusterList::CompareCustomSorted);
      break;
    default:
      return;
  }
  CVSortSettings.mainsorts[index] = c;
  CVSortSettings.SortIsPrivate[index] = false;
}

void TConcordanceClusterList::SetSortSettingsToDefault(bool clearing) {
  TCVBaseLemmaMatchCapableList::SetSortSettingsToDefault(clearing);
  Set1Sort(0, cs_text);
  CVSortSettings.ascending_orders[0] = true;
}

// Two fields serve more than one kind: base_compare_int holds the frequency unless the level sorts
// by cluster length, and base_compare_string the related text unless the level uses the custom
// order. base_compare_pointer is no copy, so the entry's text must not be replaced while
// comparisons run.
void TConcordanceClusterList::SetBase(TCVBaseListObject* entry, Byte SortStage) {
  TConcordanceClusterEntry* e = AsCluster(entry);
  base_compare_pointer = e->StoredText();
  base_compare_int = e->frequency;
  e->RelatedLineInto(base_compare_string);
  base_compare_wordlength = e->WordLength(OperatingInUnicode());
  // A stage past the last level gives -1, which matches no case and keeps the defaults.
  switch (SortStage < kSortLevels ? level_kinds_[SortStage] : -1) {
    case cs_cluster_length:
      base_compare_int = e->cluster_length;
      break;
    case cs_custom:
      base_compare_string = CustomSortNormalised(CustomSortStringList.Items(), e->Text());
      break;
    default:
      break;
  }
}

// A custom list with items takes over level 0 when that level's true column number is 0. This must
// happen before SetBase is called, which needs the new kind.
void TConcordanceClusterList::BeforeSorting() {
  TCVBaseLemmaMatchCapableList::BeforeSorting();
  if (CustomSortStringList.Count() > 0 && CVSortSettings.true_column_sort_nums[0] == 0) Set1Sort(0, cs_custom);
}

std::int32_t TConcordanceClusterList::CompareClusterText(TCVBaseListObject* entry) {
  std::int32_t r = comparefunct(GetLCID(), Codepage, AsCluster(entry)->StoredText(), base_compare_pointer, CompareFlags());
  // In a typed search under a descending main sort the sign is turned, so 1 becomes -1, to follow
  // the order of the rows. With typed_search null the plain result stands.
  if (r != 0 && typed_search != nullptr && !CVSortSettings.ascending_orders[0]) r = -r;
  return r;
}

// The entry's key is made with the same string list SetBase used for the base key; keys made from
// different lists could not be compared.
std::int32_t TConcordanceClusterList::CompareCustomSorted(TCVBaseListObject* entry) {
  const WideString key = CustomSortNormalised(CustomSortStringList.Items(), AsCluster(entry)->Text());
  return CustomCompareFunct ? CustomCompareFunct(key, base_compare_string)
                            : CrudeStringComparison(key, base_compare_string);
}

std::int32_t TConcordanceClusterList::CompareFrequency(TCVBaseListObject* entry) {
  return IntegerComparison(AsCluster(entry)->frequency);
}

// Needs the level's kind to be cs_cluster_length; under other kinds SetBase leaves the frequency
// in base_compare_int.
std::int32_t TConcordanceClusterList::CompareClusterLength(TCVBaseListObject* entry) {
  return IntegerComparison(AsCluster(entry)->cluster_length);
}

// related_compared_ is working space that spares an allocation for each comparison, so a list can
// run only one of these at a time.
std::int32_t TConcordanceClusterList::CompareRelated(TCVBaseListObject* entry) {
  AsCluster(entry)->RelatedLineInto(related_compared_);
  return BaseStringComparison(related_compared_);
}

// A case-sensitive test uses the stored text directly. Otherwise a copy is upper-cased as UTF-16
// and, for a list not in Unicode, turned into code page bytes afterwards, so that
// PosWordComparison gets text in the list's mode.
std::int32_t TConcordanceClusterList::PositionTest(TCVBaseListObject* entry, bool at_start, bool at_end,
                                                   bool is_number) {
  TConcordanceClusterEntry* e = AsCluster(entry);
  if (comparing_case_sensitively) return PosWordComparison(e->StoredText(), at_start, at_end, is_number);
  WideString upper = e->Text();
  UpperCaseInPlace(upper.data(), upper.size());
  if (OperatingInUnicode()) return PosWordComparison(upper.c_str(), at_start, at_end, is_number);
  const std::string bytes = WideToCodePage(Codepage, upper);
  return PosWordComparison(bytes.c_str(), at_start, at_end, is_number);
}

// Sets the cluster text comparison again before the base searches, whatever CompareWordsFunct held
// until then.
std::int32_t TConcordanceClusterList::Find_Word(const void* w) {
  CompareWordsFunct = SortCompare(&TConcordanceClusterList::CompareClusterText);
  return TCVBaseLemmaMatchCapableList::Find_Word(w);
}

std::int32_t TConcordanceClusterList::Find_PosWord(const void* w, bool case_sensitive, bool at_start, bool at_end,
                                                   bool is_number, std::int32_t from_row) {
  FindWordPosFunct = FindWordPos(&TConcordanceClusterList::PositionTest);
  return TCVBaseLemmaMatchCapableList::Find_PosWord(w, case_sensitive, at_start, at_end, is_number, from_row);
}

// Gives the rows in list order: row 0 has word_index 0 and source_num 1. Past the last row the
// datum keeps its default values.
TWordFreqAndSourceNum TConcordanceClusterList::GetNextCloudDatum() {
  TWordFreqAndSourceNum datum;
  const std::int32_t at = cloudData.nextWordCloudNum;
  if (at >= 0 && at < Count()) {
    datum.word_index = at;
    datum.frequency = Entry(at)->frequency;
    datum.source_num = at + 1;
  }
  // The cursor moves on even past the end, and stops at the largest int32 because one more would
  // overflow.
  if (cloudData.nextWordCloudNum < std::numeric_limits<std::int32_t>::max()) ++cloudData.nextWordCloudNum;
  return datum;
}

// A list at version 9 is saved as 11, one at 12 stays 12. Left at 9, a reader would not expect the
// length and related text that the entries write, and would lose its place in the stream.
bool TConcordanceClusterList::SaveToStream(TStream& Stream) {
  SetVersionNumber(std::max(VersionNumber(), kLowestVersionWritten));
  return GuardedCall("TConcordanceClusterList.SaveToStream", false,
                     [&] { return TCVBaseLemmaMatchCapableList::SaveToStream(Stream); });
}

bool TConcordanceClusterList::ReadFromStream(TStream& Stream) {
  return GuardedCall("TConcordanceClusterList.ReadFromStream", false,
                     [&] { return TCVBaseLemmaMatchCapableList::ReadFromStream(Stream); });
}

}  // namespace cv7
