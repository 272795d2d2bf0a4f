/*
 * Keeps the rows of a collocate list, reads and writes them, works out their cell figures and
 * sorts them. Each entry holds a record plus a separately allocated stored word, which the word
 * comparers read, so word changes go through SetWord. The list gets settings, search-word texts
 * and line counts from its owner and falls back to defaults or zero without one. Cell values pass
 * through ColumnValue, which also leaves display flags about the last cell in CollocateSettings.
 * For sorting, Set1Sort records a key and comparer per level, SetBase then loads the base entry's
 * values, and the comparers measure other entries against those.
 */
#include "concordance/collocate_list.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "concordance/concord_bytes.h"
#include "list_foundation/headings_u.h"
#include "list_foundation/key_word_list.h"
#include "list_foundation/parser.h"
#include "platform/code_pages.h"
#include "platform/collation.h"
#include "platform/scoped_value.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/myunicodenew.h"
#include "suite/general/stream_forms.h"
#include "suite/general/wdef.h"

namespace cv7 {

namespace {

// Reading depends on these three limits: below 11 the old layout applies, 11 lacks both the
// search-word text and the lemma block, 12 adds the text, and from 13 the lemma block and lemma
// counts are present too.
constexpr std::int32_t kFirstVersionWithSearchWordText = 12;
constexpr std::int32_t kFirstVersionWithLemmaFigures = 13;
constexpr std::int32_t kFirstVersionOfCurrentEntries = 11;
// The help context every set column's heading carries.
constexpr std::int32_t kSetColumnHelpContext = 1950;

// Keys 3 to 9 and 11 to 14 equal the column numbers used in ColumnValue, which is why
// ComputeCollocates can ask for Set1Sort(0, 12) to sort by total. Renumbering them would break
// that match.
enum TCollocateSortKey : std::int16_t {
  ck_word = 0,
  ck_capital = 1,
  ck_search_word = 2,
  ck_first_association = 3,
  ck_last_association = 9,
  ck_set = 10,
  ck_texts = 11,
  ck_total = 12,
  ck_total_left = 13,
  ck_total_right = 14,
  ck_position = 15,
  ck_custom = 16,
  ck_reverse = 17,
  ck_length = 18,
};

// The cast is unchecked, so a list given its own entries_class must still hold entries derived
// from TCollocateEntry.
TCollocateEntry* AsCollocate(TCVBaseListObject* e) { return static_cast<TCollocateEntry*>(e); }

// value x 100 / of, the product in 64 bits so large counts never wrap.
Extended AsPercentage(std::int64_t value, std::int64_t of, bool percentages) {
  // With a base of zero or less the plain count is returned, which avoids a division by zero when
  // there is no owner. With percentages on, 5 of 200 gives 2.5.
  if (!percentages || of <= 0) return static_cast<Extended>(value);
  return static_cast<Single>(static_cast<double>(value * 100) / static_cast<double>(of));
}

// Bytes 48..67 and 72..271 of the record (the v >= 13 block).
std::array<std::uint8_t, 20 + 200> LemmaAndValueBytes(const TCollocateEntryRec32& d) {
  // Index 0 to 19 here is record byte 48 to 67 and index 20 onwards is byte 72 onwards: b[20] is
  // byte 72, b[28] byte 80 and b[56] byte 108. The gap of four bytes is not part of the block.
  std::array<std::uint8_t, 220> b{};
  using concord_bytes::Put;
  Put(&b[0], d.lemma_total);
  Put(&b[4], d.lemma_total_left);
  Put(&b[8], d.lemma_total_right);
  Put(&b[12], d.lemma_n_texts);
  Put(&b[16], d.lemma_most_frequent);
  b[20] = d.lemmatised ? 1 : 0;
  std::copy(d.spare73.begin(), d.spare73.end(), b.begin() + 21);
  for (std::size_t k = 0; k < d.association_values.size(); ++k) Put(&b[28 + 4 * k], d.association_values[k]);
  std::copy(d.spare108.begin(), d.spare108.end(), b.begin() + 56);
  return b;
}

// Exact mirror of LemmaAndValueBytes: an offset changed in one must change in the other, or saved
// lists no longer read back. Any non-zero flag byte counts as lemmatised and is written back as 1.
void TakeLemmaAndValueBytes(const std::array<std::uint8_t, 220>& b, TCollocateEntryRec32& d) {
  using concord_bytes::Get;
  d.lemma_total = Get<std::int32_t>(&b[0]);
  d.lemma_total_left = Get<std::int32_t>(&b[4]);
  d.lemma_total_right = Get<std::int32_t>(&b[8]);
  d.lemma_n_texts = Get<std::int32_t>(&b[12]);
  d.lemma_most_frequent = Get<std::int32_t>(&b[16]);
  d.lemmatised = b[20] != 0;
  std::copy_n(b.begin() + 21, d.spare73.size(), d.spare73.begin());
  for (std::size_t k = 0; k < d.association_values.size(); ++k) d.association_values[k] = Get<Single>(&b[28 + 4 * k]);
  std::copy_n(b.begin() + 56, d.spare108.size(), d.spare108.begin());
}

std::vector<std::int32_t> ReadCounts(TStream& Stream) {
  const std::int32_t n = Stream.ReadInt32();
  // The count comes from the stream, so it is checked against an item size of 4 bytes before it
  // sizes the vector; a negative number would otherwise become a huge size in the cast below.
  Stream.CheckCount(n, 4, "count of collocate positions");
  std::vector<std::int32_t> counts(static_cast<std::size_t>(n));
  for (auto& c : counts) c = Stream.ReadInt32();
  return counts;
}

void WriteCounts(TStream& Stream, const std::vector<std::int32_t>& counts) {
  Stream.WriteInt32(static_cast<std::int32_t>(counts.size()));
  for (const std::int32_t c : counts) Stream.WriteInt32(c);
}

// A list not in Unicode stores its words in its code page, so the same mode and code page must be
// used for reading as for writing.
WideString WordOfMode(TStream& Stream, bool unicode, std::uint16_t code_page) {
  return unicode ? ReadUnknownLengthWide(Stream) : CodePageToWide(code_page, ReadUnknownLengthAnsi(Stream));
}

void WriteWordOfMode(TStream& Stream, WideView word, bool unicode, std::uint16_t code_page) {
  if (unicode)
    WriteUnknownLengthWide(Stream, word);
  else
    WriteUnknownLengthAnsi(Stream, WideToCodePage(code_page, word));
}

}  // namespace

// Leaves the lemmatised flag and the association values alone. With lemma_total at 0,
// LemmaFiguresOf answers false and the row sorts by its own figures again.
void TCollocateEntryRec32::ClearLemmaData() {
  lemma_freqs.clear();
  lemma_total = lemma_total_left = lemma_total_right = lemma_n_texts = lemma_most_frequent = 0;
}

// ---------------------------------------------------------------------------
// TCollocateEntry
// ---------------------------------------------------------------------------

TCollocateEntry::TCollocateEntry(TCVBaseDataClass* list, bool use_Unicode)
    : TCVBaseListObject(list, use_Unicode), unicode_(use_Unicode) {}

// SetWord is needed after the move because the record alone does not create the stored word that
// sorting and searching compare.
TCollocateEntry::TCollocateEntry(TCVBaseDataClass* list, bool use_Unicode, TCollocateEntryRec32 rec)
    : TCollocateEntry(list, use_Unicode) {
  rec_ = std::move(rec);
  SetWord(rec_.word);
}

// The entry owns its stored word, so the block is released here and when SetWord replaces it.
TCollocateEntry::~TCollocateEntry() {
  if (stored_) deletefunct(stored_);
}

void TCollocateEntry::SetWord(WideView word) {
  // The new block is made before the old one is released, so a failure while allocating or
  // converting leaves the entry's word unchanged. An empty word is stored as a null pointer.
  void* fresh = nullptr;
  if (!word.empty()) {
    fresh = unicode_ ? static_cast<void*>(MyNewPChar(word))
                     : static_cast<void*>(MyNewPAnsichar(std::string_view(WideToCodePage(CodePage(), word))));
  }
  if (stored_) deletefunct(stored_);
  stored_ = fresh;
  // The temporary is built before the assignment, so word may be a view of rec_.word itself, as it
  // is when the constructor calls this.
  rec_.word = WideString(word);
}

TCVBaseListObject* TCollocateEntry::ResetData() {
  TCVBaseListObject::ResetData();
  rec_ = TCollocateEntryRec32{};
  // Resetting the record does not touch the stored word, so it has to be released separately to
  // keep the two in step.
  SetWord(WideView());
  return this;
}

// Takes row then column, while NumericalData takes column then row. The value is the one shown in
// the grid, so it may be a percentage.
Single TCollocateEntry::GetAValueAsSingle(std::int32_t RowNum, std::int32_t TrueCol) {
  return Parent ? static_cast<Single>(Parent->NumericalData(TrueCol, RowNum)) : Single{0};
}

std::int32_t TCollocateEntry::WordLength(bool) {
  // Counts UTF-16 units of prefix, word and suffix together, whichever way the word is stored. The
  // length sort uses this sum.
  return static_cast<std::int32_t>(rec_.prefix.size() + rec_.word.size() + rec_.suffix.size());
}

WideString TCollocateEntry::GetAWordAsString(std::int32_t RowNum, std::int32_t TrueCol, bool use_Unicode) {
  if (TrueCol == 1) return rec_.word;
  return TCVBaseListObject::GetAWordAsString(RowNum, TrueCol, use_Unicode);
}

void TCollocateEntry::SetAWordAsString(std::int32_t, std::int32_t TrueCol, WideView Value, bool) {
  // Column 1 is the word column; going through SetWord keeps the stored form equal to the record.
  // Other columns are ignored.
  if (TrueCol == 1) SetWord(Value);
}

WideString TCollocateEntry::GetAPrefixAsString(std::int32_t TrueCol) {
  return TrueCol == 1 ? rec_.prefix : WideString();
}
WideString TCollocateEntry::GetASuffixAsString(std::int32_t TrueCol) {
  return TrueCol == 1 ? rec_.suffix : WideString();
}

void TCollocateEntry::SetAPrefixAsString(std::int32_t, std::int32_t TrueCol, WideView Value, bool) {
  if (TrueCol == 1) rec_.prefix = WideString(Value);
}

void TCollocateEntry::SetASuffixAsString(std::int32_t, std::int32_t TrueCol, WideView Value, bool) {
  if (TrueCol == 1) rec_.suffix = WideString(Value);
}

// The order of the reads is the stream format and must match SaveToStream. The version decides
// which optional parts are expected, so a wrong version would shift every later field.
bool TCollocateEntry::ReadCurrent(TStream& Stream, std::int32_t version) {
  rec_.relation = Stream.ReadValue<Single>();
  rec_.most_frequent = Stream.ReadInt32();
  rec_.total = Stream.ReadInt32();
  rec_.total_left = Stream.ReadInt32();
  rec_.total_right = Stream.ReadInt32();
  rec_.n_texts = Stream.ReadInt32();
  rec_.sw_number = Stream.ReadInt32();
  if (version >= kFirstVersionWithLemmaFigures) {
    std::array<std::uint8_t, 220> b{};
    // Two reads fill the same 220 bytes that SaveToStream writes in one call; nothing lies between
    // them in the stream.
    Stream.ReadBuffer(b.data(), 20);
    Stream.ReadBuffer(b.data() + 20, 200);
    TakeLemmaAndValueBytes(b, rec_);
  }
  const WideString word = WordOfMode(Stream, unicode_, CodePage());
  rec_.prefix = WordOfMode(Stream, unicode_, CodePage());
  rec_.suffix = WordOfMode(Stream, unicode_, CodePage());
  if (version >= kFirstVersionWithSearchWordText) {
    rec_.sw_string = ReadAString(Stream);
  } else {
    // Version 11 stored only the search-word number, so the text is looked up at the owner, or
    // left empty when there is none.
    const auto* list = dynamic_cast<TCollocateList*>(Parent);
    rec_.sw_string = list && list->Owner() ? list->Owner()->SearchWordText(rec_.sw_number) : WideString();
  }
  rec_.freqs = ReadCounts(Stream);
  if (version >= kFirstVersionWithLemmaFigures) rec_.lemma_freqs = ReadCounts(Stream);
  SetWord(word);
  return true;
}

// The old layout has no prefix, suffix or lemma block. The position counts are copied to the lemma
// counts, but no lemma totals are read, so LemmaFiguresOf does not pick the copy for sorting.
bool TCollocateEntry::ReadOld(TStream& Stream) {
  rec_.relation = Stream.ReadValue<Single>();
  rec_.most_frequent = Stream.ReadInt32();
  rec_.total = Stream.ReadInt32();
  rec_.total_left = Stream.ReadInt32();
  rec_.total_right = Stream.ReadInt32();
  const WideString word = WordOfMode(Stream, unicode_, CodePage());
  rec_.freqs = ReadCounts(Stream);
  rec_.lemma_freqs = rec_.freqs;
  const auto* list = dynamic_cast<TCollocateList*>(Parent);
  // The owner's settings tell which fields follow: 0 means neither, 1 the search-word number, 2 or
  // more the number of texts as well. They must therefore be in place before the rows are read, or
  // the stream position goes wrong.
  const Byte variant = list ? list->Settings().SearchWordsSaved() : 0;
  if (variant > 0) rec_.sw_number = Stream.ReadInt32();
  if (variant > 1) rec_.n_texts = Stream.ReadInt32();
  if (list && list->Owner()) rec_.sw_string = list->Owner()->SearchWordText(rec_.sw_number);
  SetWord(word);
  return true;
}

// Starts from an empty record, picks the layout by the list's version, and then updates what the
// list gathers from its rows: the cloud's frequency range and the flags that AfterRead relies on.
bool TCollocateEntry::ReadFromStream(TStream& Stream, bool) {
  try {
    ResetData();
    // An entry without a list has no version to ask, so the lowest version that the list writes is
    // assumed.
    const std::int32_t v = Parent ? Parent->VersionNumber() : TCollocateList::kLowestVersionWritten;
    const bool ok = v >= kFirstVersionOfCurrentEntries ? ReadCurrent(Stream, v) : ReadOld(Stream);
    if (ok && Parent) {
      TCloudDataRec& cloud = Parent->cloudData;
      cloud.lowest_frequency = std::min(cloud.lowest_frequency, rec_.total);
      cloud.highest_frequency = std::max(cloud.highest_frequency, rec_.total);
    }
    if (ok) {
      if (auto* list = dynamic_cast<TCollocateList*>(Parent)) {
        // A non-zero relation marks the whole list as one with older saved relations; AfterRead
        // then moves the figure into the association values. Rows only ever switch these flags on,
        // so one such row is enough.
        if (rec_.relation != 0) {
          list->CollocateSettings.saved_relations_computed_before21_04_16 = true;
          list->CollocateSettings.saved_relationships_computed = true;
        }
        for (const Single a : rec_.association_values)
          if (a != 0) list->CollocateSettings.saved_relationships_computed = true;
      }
    }
    return ok;
  } catch (const std::exception&) {
    // The exception ends here. The stream is told about it, and the entry is emptied so that no
    // half-read figures stay behind.
    Stream.NoteCaughtFailure();
    LogCaughtFailure("TCollocateEntry.ReadFromStream");
    ResetData();
    return false;
  }
}

// Writes the lemma block, the search-word text and both count lists whatever the list's version,
// which is the layout ReadCurrent expects from version 13. The list raises its version number
// before saving for this reason.
bool TCollocateEntry::SaveToStream(TStream& Stream, bool) {
  return GuardedCall("TCollocateEntry.SaveToStream", false, [&] {
    Stream.WriteValue<Single>(rec_.relation);
    Stream.WriteInt32(rec_.most_frequent);
    Stream.WriteInt32(rec_.total);
    Stream.WriteInt32(rec_.total_left);
    Stream.WriteInt32(rec_.total_right);
    Stream.WriteInt32(rec_.n_texts);
    Stream.WriteInt32(rec_.sw_number);
    const auto b = LemmaAndValueBytes(rec_);
    Stream.WriteBytes(b);
    WriteWordOfMode(Stream, rec_.word, unicode_, CodePage());
    WriteWordOfMode(Stream, rec_.prefix, unicode_, CodePage());
    WriteWordOfMode(Stream, rec_.suffix, unicode_, CodePage());
    WriteAString(Stream, rec_.sw_string);
    WriteCounts(Stream, rec_.freqs);
    WriteCounts(Stream, rec_.lemma_freqs);
    return true;
  });
}

// ---------------------------------------------------------------------------
// TCollocateList
// ---------------------------------------------------------------------------

TCollocateList::TCollocateList(ICollocateListOwner* owner, TCVBaseHolder* holder, Byte grid_kind, Byte list_type,
                               LCID lcid, std::uint16_t code_page, bool in_unicode, std::int32_t signature,
                               TCVBaseListObjectClass entries_class)
    : TOwningList(holder, entries_class ? entries_class : &NewEntryOf<TCollocateEntry>, signature, in_unicode,
                  code_page, lcid, list_type, grid_kind),
      owner_(owner) {
  // The handler holds this list's address, so the list must stay where it was built for as long as
  // the handler can be called.
  OnNumericalData = [this](std::int32_t column, std::int32_t row) { return NumericalData(column, row); };
  CompareWordsFunct = SortCompare(&TCollocateList::CompareWord);
  cloudData.frequency_column = 12;
}

// Rows are cleared here, while the members of this class still exist, and not left to the base
// destructor.
TCollocateList::~TCollocateList() { ClearButNotGridHeadings(); }

std::unique_ptr<TCollocateList> TCollocateList::Make(ICollocateListOwner* owner, LCID lcid, std::uint16_t code_page,
                                                     bool in_unicode, std::int32_t signature) {
  return CreateList<TCollocateList>(owner, nullptr, kGridKind, kListType, lcid, code_page, in_unicode, signature);
}

void TCollocateList::AfterConstruction() {
  TCVBaseLemmaMatchCapableList::AfterConstruction();
  SetSortSettingsToDefault(true);
  // Copied after the defaults are set, so the current and the last sort settings agree before the
  // first sort.
  LastCVSortSettings = CVSortSettings;
}

const TConcSettingsRec32& TCollocateList::Settings() const {
  // The defaults are static because a reference is returned; it has to outlive the call when there
  // is no owner.
  static const TConcSettingsRec32 defaults{};
  return owner_ ? owner_->ConcSettings() : defaults;
}

std::int32_t TCollocateList::AddCollocate(TCollocateEntryRec32 rec) {
  return Add(std::make_unique<TCollocateEntry>(this, OperatingInUnicode(), std::move(rec)));
}

// Returns a copy, and a default record for a row out of range, so changes to the result do not
// reach the list.
TCollocateEntryRec32 TCollocateList::CollocateData(std::int32_t row) const {
  if (row < 0 || row >= Count()) return {};
  return Entry(row)->Data();
}

// Columns run in three blocks: the standard ones, one per counted position of this row, then the
// formula columns. With 11 position counts, column kStandardColumns + 10 is the last position and
// kStandardColumns + 11 is formula 0. lemma_figures selects the lemma counterparts where there are
// any.
Extended TCollocateList::ColumnValue(std::int32_t column, std::int32_t row, bool lemma_figures,
                                     const TCollocateEntryRec32& d) {
  // Both flags describe the cell now asked for, so they are cleared first; otherwise a cell that
  // sets neither would inherit them from the one before.
  CollocateSettings.setting_of_showing_percentage = false;
  CollocateSettings.current_most_frequent = false;
  const bool percentages = Settings().ShowPercentages() && !raw_figures_;
  const std::int64_t lines = owner_ ? owner_->ConcordanceLineCount() : 0;
  auto percent_of = [&](std::int64_t value, std::int64_t of) {
    CollocateSettings.setting_of_showing_percentage = percentages;
    return AsPercentage(value, of, percentages);
  };
  if (column < 0) return 1.0;
  const std::int32_t positions = static_cast<std::int32_t>(d.freqs.size());
  if (column >= kStandardColumns + positions) {
    if (!ParseFormulaHandler()) return 1.0;
    try {
      return ParseFormulaHandler()->GetParsedValue(column - kStandardColumns - positions, *this, row, column);
    } catch (const std::exception&) {
      // A formula that cannot be worked out for this row shows 0: cells are
      // asked for again at every drawing, so a log line would repeat per cell.
      return 0;
    }
  }
  if (column >= kStandardColumns) {
    const std::size_t index = static_cast<std::size_t>(column - kStandardColumns);
    if (!lemma_figures && index < d.freqs.size()) {
      // Compares with the row's maximum, so tied positions are all marked: for counts 2, 7, 7 the
      // second and third both are.
      CollocateSettings.current_most_frequent = d.freqs[index] == d.most_frequent;
      return percent_of(d.freqs[index], lines);
    }
    // Lemma counts are returned as plain counts, not through percent_of. A row without a lemma
    // count at this position falls through to 1.0.
    if (index < d.lemma_freqs.size()) {
      CollocateSettings.current_most_frequent = d.lemma_freqs[index] == d.lemma_most_frequent;
      return d.lemma_freqs[index];
    }
    return 1.0;
  }
  switch (column) {
    case 0:
      return row + 1;
    case 11:
      // The base here is the number of texts with the search word, whereas the totals below are
      // measured against the number of concordance lines.
      return percent_of(lemma_figures ? d.lemma_n_texts : d.n_texts, owner_ ? owner_->TextsWithSearchWord() : 0);
    case 12:
      return percent_of(lemma_figures ? d.lemma_total : d.total, lines);
    case 13:
      return percent_of(lemma_figures ? d.lemma_total_left : d.total_left, lines);
    case 14:
      return percent_of(lemma_figures ? d.lemma_total_right : d.total_right, lines);
    default:
      if (column >= 3 && column <= 9) return d.association_values[static_cast<std::size_t>(column - 3)];
      return 1.0;
  }
}

Extended TCollocateList::NumericalData(int ACol, int aRow) {
  if (aRow < 0 || aRow >= Count()) return 0;
  return ColumnValue(ACol, aRow, false, Entry(aRow)->Data());
}

// Switches percentages off for this one call: a total of 5 in 200 lines gives 5 here while
// NumericalData may give 2.5. The scoped value puts the earlier setting back on leaving.
Extended TCollocateList::RawColumnValue(std::int32_t column, std::int32_t row) {
  if (row < 0 || row >= Count()) return 0;
  TScopedValue<bool> raw(raw_figures_, true);
  return ColumnValue(column, row, false, Entry(row)->Data());
}

// Same columns as NumericalData but with the lemma figures, whether or not the settings have them
// in force; a row out of range gives 0.
Extended TCollocateList::LemmaFrequencies(std::int32_t column, std::int32_t row) {
  if (row < 0 || row >= Count()) return 0;
  return ColumnValue(column, row, true, Entry(row)->Data());
}

std::int32_t TCollocateList::ColToSpan(std::int32_t column, std::int32_t row, bool use_main) const {
  if (!use_main || row < 0 || row >= Count()) return kNoPosition;
  const std::int32_t index = column - kStandardColumns;
  if (index < 0 || index >= static_cast<std::int32_t>(Entry(row)->Data().freqs.size())) return kNoPosition;
  // The first position column stands for the left limit itself, so the third one is the left limit
  // plus 2. This mirrors how the counter indexes freqs, and holds only while the spans are those
  // the rows were counted with.
  return CollocateSettings.setting_of_spans[0] + index;
}

WideString TCollocateList::SearchWordCell(std::int32_t row) const {
  if (row < 0 || row >= Count()) return {};
  const TCollocateEntryRec32& d = Entry(row)->Data();
  // A lemmatised node gets an empty cell. A row of one search word shows that word in lower case,
  // and merged or lemmatised rows show all of them, so "Cat" and "dog" give "(cat/dog)".
  if (d.sw_number == kCollocateSwLemmaNode) return {};
  if (d.sw_number >= 0 && !d.lemmatised) return LowerCaseLocale(GetLCID(), d.sw_string);
  WideString cell = u"(";
  const std::int32_t n = owner_ ? owner_->SearchWordCount() : 0;
  for (std::int32_t i = 0; i < n; ++i) {
    if (i > 0) cell += u'/';
    cell += LowerCaseLocale(GetLCID(), owner_->SearchWordText(i));
  }
  return cell + u")";
}

// ComputeCollocates calls this before counting, since the spans fix the length of each row's
// freqs. Calling it after a change of horizon without counting again would make ColToSpan name the
// wrong positions.
bool TCollocateList::ComputeLeftAndRightSpan() {
  const TColloc_span span = CollocSpan(Settings().CollocateHorizonLeft(), Settings().CollocateHorizonRight());
  CollocateSettings.setting_of_spans = {span.left, span.right};
  return true;
}

// Sorts by the levels already set with Set1Sort. The row limits are inclusive: ComputeCollocates
// passes 0 and Count() - 1.
void TCollocateList::CompleteResort(LCID lcid, std::int32_t column, std::int32_t from, std::int32_t to,
                                    bool with_undo) {
  SetLCID(lcid);
  DoASort(column, from, to, with_undo);
}

// Decided row by row, so with lemma figures in force a row with a lemma total can be sorted
// against one that only has its own total.
bool TCollocateList::LemmaFiguresOf(const TCollocateEntryRec32& d) const {
  return Settings().LemmaFiguresInForce() && d.lemma_total > 0;
}

// SetBase calls this for every key, also for those that are no association value. The clamp keeps
// the index within 0 to 6: key 12 reads index 6, a value CompareFloat never uses because it serves
// only keys 3 to 9.
Single TCollocateList::FloatKey(const TCollocateEntryRec32& d, std::int16_t key) const {
  return d.association_values[static_cast<std::size_t>(std::clamp<std::int16_t>(key, 3, 9) - 3)];
}

std::int32_t TCollocateList::IntKey(const TCollocateEntryRec32& d, std::int16_t key) const {
  const bool lemma = LemmaFiguresOf(d);
  switch (key) {
    case ck_texts:
      return lemma ? d.lemma_n_texts : d.n_texts;
    case ck_total:
      return lemma ? d.lemma_total : d.total;
    case ck_total_left:
      return lemma ? d.lemma_total_left : d.total_left;
    case ck_total_right:
      return lemma ? d.lemma_total_right : d.total_right;
    // The position to sort by is an index into the counts, held in Current_CollocFreqnum. A row
    // without a count there sorts as 0.
    case ck_position: {
      const std::int32_t at = CollocateSettings.Current_CollocFreqnum;
      const auto& counts = lemma ? d.lemma_freqs : d.freqs;
      return at >= 0 && at < static_cast<std::int32_t>(counts.size()) ? counts[static_cast<std::size_t>(at)] : 0;
    }
    default:
      return 0;
  }
}

// Ties a sort key to its comparer for one level. An unknown key, or a level beyond kSortLevels,
// returns after the base call without changing level_keys_.
void TCollocateList::Set1Sort(Byte index, std::int16_t Value) {
  TCVBaseLemmaMatchCapableList::Set1Sort(index, Value);
  if (index >= kSortLevels) return;
  TCVBaseListSortCompare c = nullptr;
  switch (Value) {
    case ck_word:
      c = SortCompare(&TCollocateList::CompareWord);
      // The switch sets this flag but does not clear it for other keys, so ComputeCollocates
      // clears it itself after choosing the total.
      if (index == 0) CVSortSettings.main_sort_is_alphabetical = true;
      break;
    case ck_capital:
      c = SortCompare(&TCollocateList::CompareCapital);
      break;
    case ck_search_word:
      c = SortCompare(&TCollocateList::CompareSearchWord);
      break;
    case ck_texts:
    case ck_total:
    case ck_total_left:
    case ck_total_right:
    case ck_position:
      c = SortCompare(&TCollocateList::CompareInt);
      break;
    case ck_custom:
      c = SortCompare(&TCollocateList::CompareCustom);
      break;
    case ck_length:
      c = SortCompare(&TCollocateList::CompareWordLength);
      break;
    case ck_set:
      c = SortCompare(&TCollocateList::CompareCategoryText);
      break;
    case ck_reverse:
      c = SortCompare(&TCollocateList::CompareReversed);
      break;
    default:
      if (Value >= ck_first_association && Value <= ck_last_association) {
        c = SortCompare(&TCollocateList::CompareFloat);
        break;
      }
      return;
  }
  // Key and comparer have to change together: CompareInt and CompareFloat each serve several keys
  // and find out which one through level_keys_ and SetBase.
  level_keys_[index] = Value;
  CVSortSettings.mainsorts[index] = c;
  CVSortSettings.SortIsPrivate[index] = false;
}

// Must run before the comparers are used for a stage, as they read only what is stored here. The
// base word pointer is borrowed from the entry and becomes invalid once SetWord is called on it. A
// stage beyond the levels counts as the word key.
void TCollocateList::SetBase(TCVBaseListObject* entry, Byte SortStage) {
  TCollocateEntry* e = AsCollocate(entry);
  const TCollocateEntryRec32& d = e->Data();
  base_key_ = SortStage < kSortLevels ? level_keys_[SortStage] : std::int16_t{ck_word};
  base_compare_pointer = e->StoredWord();
  base_compare_wordlength = e->WordLength(OperatingInUnicode());
  // The string prepared here must be made the same way as the one its comparer makes: normalised
  // for the custom sort, the category text for sets, the search word otherwise.
  if (base_key_ == ck_custom)
    base_compare_string = CustomSortNormalised(CustomSortStringList.Items(), d.word);
  else if (base_key_ == ck_set)
    base_compare_string = e->GetCategory(CategorySortColumn()).text;
  else
    base_compare_string = d.sw_string;
  if (base_key_ == ck_reverse) ComputeReverseWord(e->StoredWord());
  if (base_key_ == ck_capital)
    base_compare_int = FirstCharIsUpperCase(e->StoredWord()) ? 1 : 0;
  else if (base_key_ == ck_length)
    base_compare_int = base_compare_wordlength;
  else
    base_compare_int = IntKey(d, base_key_);
  base_compare_float = FloatKey(d, base_key_);
}

void TCollocateList::SetSortSettingsToDefault(bool clearing) {
  TCVBaseLemmaMatchCapableList::SetSortSettingsToDefault(clearing);
  Set1Sort(0, ck_word);
  CVSortSettings.ascending_orders[0] = true;
}

// Only prepares level 0; the rows are not moved until a sort is run.
void TCollocateList::EnsureAlphabeticalAscendingSort() {
  CVSortSettings.main_sort_is_alphabetical = true;
  Set1Sort(0, ck_word);
  CVSortSettings.ascending_orders[0] = true;
}

// With a custom sort list in place, every level sorting by word is switched to the custom
// comparer. The level keeps that key afterwards, until Set1Sort gives it another.
void TCollocateList::BeforeSorting() {
  TCVBaseLemmaMatchCapableList::BeforeSorting();
  if (CustomSortStringList.Count() == 0) return;
  for (Byte level = 0; level < kSortLevels; ++level)
    if (level_keys_[level] == ck_word) Set1Sort(level, ck_custom);
}

std::int32_t TCollocateList::CompareWord(TCVBaseListObject* entry) {
  std::int32_t r =
      comparefunct(GetLCID(), Codepage, AsCollocate(entry)->StoredWord(), base_compare_pointer, CompareFlags());
  // During a typed search in a list sorted descending the sign is turned, so that the answer
  // follows the order of the rows. Equality stays 0.
  if (r != 0 && typed_search != nullptr && !CVSortSettings.ascending_orders[0]) r = -r;
  return r;
}

std::int32_t TCollocateList::CompareCapital(TCVBaseListObject* entry) {
  return IntegerComparison(FirstCharIsUpperCase(AsCollocate(entry)->StoredWord()) ? 1 : 0);
}

std::int32_t TCollocateList::CompareSearchWord(TCVBaseListObject* entry) {
  return BaseStringComparison(AsCollocate(entry)->Data().sw_string);
}

std::int32_t TCollocateList::CompareFloat(TCVBaseListObject* entry) {
  // base_key_ is the key SetBase last loaded, so both sides of the comparison read the same
  // association value.
  return FloatComparison(FloatKey(AsCollocate(entry)->Data(), base_key_));
}

std::int32_t TCollocateList::CompareInt(TCVBaseListObject* entry) {
  return IntegerComparison(IntKey(AsCollocate(entry)->Data(), base_key_));
}

std::int32_t TCollocateList::CompareCustom(TCVBaseListObject* entry) {
  // The base string was normalised in SetBase with the same list; comparing a raw word with it
  // would give a wrong order. The key is built anew for each comparison.
  const WideString key = CustomSortNormalised(CustomSortStringList.Items(), AsCollocate(entry)->Data().word);
  return CustomCompareFunct ? CustomCompareFunct(key, base_compare_string)
                            : CrudeStringComparison(key, base_compare_string);
}

std::int32_t TCollocateList::CompareCategoryText(TCVBaseListObject* entry) {
  // The reversed comparison goes with SortOnCategory, which stores the opposite of the direction
  // asked for. Changing one without the other would turn the set sort round.
  return BaseStringComparisonReversed(AsCollocate(entry)->GetCategory(CategorySortColumn()).text);
}

std::int32_t TCollocateList::CompareReversed(TCVBaseListObject* entry) {
  return CompareReverseWord(AsCollocate(entry)->StoredWord());
}

std::int32_t TCollocateList::CompareReverseWord(const void* text) {
  // Without a base word (no sort has set one up) every word compares equal.
  if (text == nullptr || freverse_word == nullptr) return 0;
  return TCVBaseLemmaMatchCapableList::CompareReverseWord(text);
}

std::int32_t TCollocateList::PositionTest(TCVBaseListObject* entry, bool at_start, bool at_end, bool is_number) {
  return PosWordComparison(AsCollocate(entry)->StoredWord(), at_start, at_end, is_number);
}

std::int32_t TCollocateList::Find_PosWord(const void* w, bool case_sensitive, bool at_start, bool at_end,
                                          bool is_number, std::int32_t from_row) {
  // The row test has to be set before the base search starts, since that search calls back through
  // it into PositionTest.
  FindWordPosFunct = FindWordPos(&TCollocateList::PositionTest);
  return TCVBaseLemmaMatchCapableList::Find_PosWord(w, case_sensitive, at_start, at_end, is_number, from_row);
}

// Used for the base entry and for the compared one, so both take their category from the same
// column: the current sort column if it is a set column, otherwise the standard one.
std::int32_t TCollocateList::CategorySortColumn() const {
  return IsASetColumnColumn(true_current_sort_column) ? true_current_sort_column : kSetColumn;
}

void TCollocateList::SortOnCategory(bool ascending) {
  TCVBaseLemmaMatchCapableList::SortOnCategory(ascending);
  Set1Sort(0, ck_set);
  CVSortSettings.ascending_orders[0] = !ascending;
  // Rows with equal category text are ordered by word, ascending whichever way the sets run.
  Set1Sort(1, ck_word);
  CVSortSettings.ascending_orders[1] = true;
  DoASort(kSetColumn, 0, Count() - 1, true);
}

void TCollocateList::CheckSetColumnHeading() {
  // Cleared first, so a list without headings, or without one carrying the set column's help
  // context, ends with false.
  CollocateSettings.current_has_set_column = false;
  const TGridHeaderList* headings = GridHeadings();
  if (!headings) return;
  for (int i = 0; i < headings->Count(); ++i)
    if (headings->HeadingAt(i)->HelpContext() == kSetColumnHelpContext) {
      CollocateSettings.current_has_set_column = true;
      return;
    }
}

std::int32_t TCollocateList::Find_Word(const void* w) {
  // Set again for every search, so the word comparer is used whatever comparer was put there
  // before.
  CompareWordsFunct = SortCompare(&TCollocateList::CompareWord);
  return TCVBaseLemmaMatchCapableList::Find_Word(w);
}

void TCollocateList::AfterRead() {
  // Runs once all rows are in, because any row may have set the flag. The single old relation
  // figure goes into the slot of the statistic named by the settings, in every row, zero figures
  // included; an index out of range leaves the values as read.
  if (CollocateSettings.saved_relations_computed_before21_04_16) {
    const std::size_t k = Settings().OldRelationStatistic();
    for (std::int32_t i = 0; i < Count(); ++i) {
      TCollocateEntryRec32& d = Entry(i)->Data();
      if (k < d.association_values.size()) d.association_values[k] = d.relation;
    }
  }
}

bool TCollocateList::SaveToStream(TStream& Stream) {
  // Raised before the base class saves, because entries are written in the current layout even if
  // the list was read from an older one. A higher version number is kept.
  SetVersionNumber(std::max(VersionNumber(), kLowestVersionWritten));
  return GuardedCall("TCollocateList.SaveToStream", false,
                     [&] { return TCVBaseLemmaMatchCapableList::SaveToStream(Stream); });
}

bool TCollocateList::ReadFromStream(TStream& Stream) {
  // Rows can only switch these flags on, so they are cleared before reading; left over from an
  // earlier read, they would make AfterRead overwrite association values.
  CollocateSettings.saved_relationships_computed = false;
  CollocateSettings.saved_relations_computed_before21_04_16 = false;
  const bool ok = GuardedCall("TCollocateList.ReadFromStream", false,
                              [&] { return TCVBaseLemmaMatchCapableList::ReadFromStream(Stream); });
  if (ok) AfterRead();
  // Also done after a failed read, so the flag matches whatever headings the list now has.
  CheckSetColumnHeading();
  return ok;
}

}  // namespace cv7
