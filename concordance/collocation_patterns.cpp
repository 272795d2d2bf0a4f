/*
 * Finds the most frequent words at each of eleven positions around the node and keeps them as a
 * table. ComputePatterns counts the words of the concordance lines position by position, filters
 * and ranks each position separately, then writes the rankings side by side as rows. A row
 * therefore joins words of equal rank, not words that occurred together. The list serves these
 * rows to the grid, the word cloud and the streams. Words and counts are stored by position slot,
 * and right-to-left languages reverse the order only when a column is looked up.
 */
#include "concordance/collocation_patterns.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <vector>

#include "concordance/line_word_ids.h"
#include "list_foundation/parser.h"
#include "platform/code_pages.h"
#include "platform/format.h"
#include "platform/locales.h"
#include "platform/log_sink.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/resource_strings.h"
#include "suite/general/stream_forms.h"

namespace cv7 {

namespace {

// Slot 0 is position 45 (L5), slot 5 is position 50, the node, and slot 10 is position 55 (R5).
constexpr std::int32_t kFirstPosition = 45;
// Entries of older list versions end after their words, with no search-word number to read.
constexpr std::int32_t kFirstVersionWithSearchWord = 11;

// The position slot (0..10) a word column (1..11) shows, or -1.
std::int32_t SlotOfColumn(std::int32_t column, bool right_to_left) {
  if (column < 1 || column > kPatternPositions) return -1;
  // Column 1 shows slot 0 when reading left to right and slot 10 (11 - 1) when reading right to
  // left; column 11 shows slot 10 or slot 0.
  return right_to_left ? kPatternPositions - column : column - 1;
}

}  // namespace

// ---------------------------------------------------------------------------
// TPatternEntry
// ---------------------------------------------------------------------------

TPatternEntry::TPatternEntry(TCVBaseDataClass* list, bool use_Unicode)
    : TCVBaseListObject(list, use_Unicode), unicode_(use_Unicode) {}

TPatternEntry::TPatternEntry(TCVBaseDataClass* list, bool use_Unicode, TPatternEntryRec rec)
    : TPatternEntry(list, use_Unicode) {
  data_ = std::move(rec);
}

// The direction belongs to the list, so an entry with no parent, or with a parent of another
// class, counts as left to right.
bool TPatternEntry::RightToLeft() const {
  const auto* list = dynamic_cast<const TPatternsList*>(Parent);
  return list && list->RightToLeft();
}

TCVBaseListObject* TPatternEntry::ResetData() {
  TCVBaseListObject::ResetData();
  data_ = TPatternEntryRec{};
  return this;
}

WideString TPatternEntry::GetAWordAsString(std::int32_t, std::int32_t TrueCol, bool) {
  const std::int32_t slot = SlotOfColumn(TrueCol, RightToLeft());
  return slot >= 0 ? data_.ws[static_cast<std::size_t>(slot)] : WideString();
}

// Replaces the word only; the slot's count stays as it was. Columns outside 1..11 are ignored.
void TPatternEntry::SetAWordAsString(std::int32_t, std::int32_t TrueCol, WideView Value, bool) {
  const std::int32_t slot = SlotOfColumn(TrueCol, RightToLeft());
  if (slot >= 0) data_.ws[static_cast<std::size_t>(slot)] = WideString(Value);
}

// The value comes from the parent's row RowNum, not from this entry's own record, so the caller
// must pass the row this entry stands in.
Single TPatternEntry::GetAValueAsSingle(std::int32_t RowNum, std::int32_t TrueCol) {
  return Parent ? static_cast<Single>(Parent->NumericalData(TrueCol, RowNum)) : Single{0};
}

bool TPatternEntry::ReadFromStream(TStream& Stream, bool) {
  try {
    ResetData();
    const std::int32_t v = Parent ? Parent->VersionNumber() : TPatternsList::kLowestVersionWritten;
    // All eleven counts come before the first word in the stream, which is why the loop below can
    // already use freqs[p] while it reads word p.
    for (auto& f : data_.freqs) f = Stream.ReadInt32();
    for (std::size_t p = 0; p < data_.ws.size(); ++p) {
      data_.ws[p] =
          unicode_ ? ReadUnknownLengthWide(Stream) : CodePageToWide(CodePage(), ReadUnknownLengthAnsi(Stream));
      if (Parent) {
        // The list's cloud range is widened entry by entry during loading, over all eleven
        // positions and not only the column the cloud shows.
        TCloudDataRec& cloud = Parent->cloudData;
        cloud.lowest_frequency = std::min(cloud.lowest_frequency, data_.freqs[p]);
        cloud.highest_frequency = std::max(cloud.highest_frequency, data_.freqs[p]);
      }
    }
    // Reading this from an older stream would take four bytes belonging to whatever follows the
    // entry and put all later reads out of step.
    if (v >= kFirstVersionWithSearchWord) data_.sw_number = Stream.ReadInt32();
    return true;
  } catch (const std::exception&) {
    Stream.NoteCaughtFailure();
    LogCaughtFailure("TPatternEntry.ReadFromStream");
    // Drops whatever was read before the failure, so a failed entry holds an empty record and not
    // half of one.
    ResetData();
    return false;
  }
}

bool TPatternEntry::SaveToStream(TStream& Stream, bool) {
  return GuardedCall("TPatternEntry.SaveToStream", false, [&] {
    for (const std::int32_t f : data_.freqs) Stream.WriteInt32(f);
    for (const WideString& w : data_.ws) {
      if (unicode_)
        WriteUnknownLengthWide(Stream, w);
      else
        WriteUnknownLengthAnsi(Stream, WideToCodePage(CodePage(), w));
    }
    // Written whatever the list's version, while the reader expects it from version 11 on; the two
    // agree because TPatternsList::SaveToStream raises the version number before saving.
    Stream.WriteInt32(data_.sw_number);
    return true;
  });
}

// ---------------------------------------------------------------------------
// TPatternsList
// ---------------------------------------------------------------------------

TPatternsList::TPatternsList(TCVBaseHolder* holder, Byte grid_kind, Byte list_type, LCID lcid, std::uint16_t code_page,
                             bool in_unicode, std::int32_t signature, TCVBaseListObjectClass entries_class)
    : TOwningList(holder, entries_class ? entries_class : &NewEntryOf<TPatternEntry>, signature, in_unicode, code_page,
                  lcid, list_type, grid_kind) {
  OnNumericalData = [this](std::int32_t column, std::int32_t row) { return NumericalData(column, row); };
  cloudData.is_patterns_data = true;
}

// Rows are cleared here while the object is still a TPatternsList. In a base destructor, virtual
// calls and the dynamic_cast in TPatternEntry::RightToLeft would no longer find this class.
TPatternsList::~TPatternsList() { ClearButNotGridHeadings(); }

std::unique_ptr<TPatternsList> TPatternsList::Make(LCID lcid, std::uint16_t code_page, bool in_unicode,
                                                   std::int32_t signature) {
  return CreateList<TPatternsList>(nullptr, kGridKind, kListType, lcid, code_page, in_unicode, signature);
}

bool TPatternsList::RightToLeft() const { return IsRightToLeftLCID(GetLCID()); }

// The list becomes the owner of the new entry and also its Parent, from which the entry takes its
// version, direction and computed values.
std::int32_t TPatternsList::AddPattern(TPatternEntryRec rec) {
  return Add(std::make_unique<TPatternEntry>(this, OperatingInUnicode(), std::move(rec)));
}

// Gives a copy, so changing it does not alter the list; a row out of range gives an empty record.
TPatternEntryRec TPatternsList::PatternData(std::int32_t row) const {
  return row >= 0 && row < Count() ? Entry(row)->Data() : TPatternEntryRec{};
}

Extended TPatternsList::NumericalData(int ACol, int aRow) {
  if (aRow < 0 || aRow >= Count()) return 0;
  if (ACol == 0) return aRow + 1;
  if (ACol >= 1 && ACol <= kPatternPositions) return Entry(aRow)->Data().freqs[static_cast<std::size_t>(ACol - 1)];
  // Computed columns start at kStandardColumns, which is formula 0. Columns between the positions
  // and the first formula give 0, as does a list with no formula handler.
  if (ACol < kStandardColumns || !ParseFormulaHandler()) return 0;
  try {
    return ParseFormulaHandler()->GetParsedValue(ACol - kStandardColumns, *this, aRow, ACol);
  } catch (const std::exception&) {
    // A formula that cannot be worked out for this row shows 0: cells are
    // asked for again at every drawing, so a log line would repeat per cell.
    return 0;
  }
}

void TPatternsList::DrawgridDataRec(std::int32_t ACurrentCol, std::int32_t& aRow, Byte aGridKind,
                                    drawgrid_data_rec& d) {
  // The base call fills the fields of d tested next, so nothing below can move ahead of it.
  TCVBaseLemmaMatchCapableList::DrawgridDataRec(ACurrentCol, aRow, aGridKind, d);
  if (!d.is_data_row || d.is_fixed || aRow < 0 || aRow >= Count()) return;
  const std::int32_t c = d.true_column;
  if (d.heading.Numeric()) {
    SetDDT_Type(d);
    d.value = static_cast<Single>(NumericalData(c, aRow));
    ColourCellByPercentage(d);
    return;
  }
  const std::int32_t slot = SlotOfColumn(c, RightToLeft());
  if (slot < 0) return;
  const TPatternEntryRec& rec = Entry(aRow)->Data();
  d.text = rec.ws[static_cast<std::size_t>(slot)];
  if (!GetDataForStatusbar) return;
  // A count below 1 marks a slot left unfilled because its position kept fewer words than the
  // longest one; the status bar then gets the minimum-frequency message. A filled slot gets its
  // count added, as in "of (12)".
  const std::int32_t count = rec.freqs[static_cast<std::size_t>(slot)];
  if (count < 1)
    d.text = WideString(_CVBelowMinimumCollocateFrequency);
  else
    d.text += u" (" + Format(u"%.0n", {static_cast<double>(count)}) + u")";
}

// An index out of range or a cloud column outside 1..11 gives the default datum. source_num is not
// set here; GetNextCloudDatum adds it.
TWordFreqAndSourceNum TPatternsList::GetOneCloudDatum(std::int32_t index) {
  TWordFreqAndSourceNum datum;
  const std::int32_t slot = SlotOfColumn(cloudData.word_column, RightToLeft());
  if (index < 0 || index >= Count() || slot < 0) return datum;
  datum.word_index = index;
  datum.frequency = Entry(index)->Data().freqs[static_cast<std::size_t>(slot)];
  return datum;
}

TWordFreqAndSourceNum TPatternsList::GetNextCloudDatum() {
  const std::int32_t at = cloudData.nextWordCloudNum;
  TWordFreqAndSourceNum datum = GetOneCloudDatum(at);
  if (at >= 0 && at < Count()) datum.source_num = at + 1;
  // The cursor also moves on past the last row, where each call gives an empty datum; it stops at
  // the int32 maximum because one more step would overflow.
  if (cloudData.nextWordCloudNum < std::numeric_limits<std::int32_t>::max()) ++cloudData.nextWordCloudNum;
  return datum;
}

bool TPatternsList::SaveToStream(TStream& Stream) {
  // Must come before the base class saves, as entries are read back according to the version; a
  // higher number already set is kept.
  SetVersionNumber(std::max(VersionNumber(), kLowestVersionWritten));
  return GuardedCall("TPatternsList.SaveToStream", false,
                     [&] { return TCVBaseLemmaMatchCapableList::SaveToStream(Stream); });
}

bool TPatternsList::ReadFromStream(TStream& Stream) {
  return GuardedCall("TPatternsList.ReadFromStream", false,
                     [&] { return TCVBaseLemmaMatchCapableList::ReadFromStream(Stream); });
}

// ---------------------------------------------------------------------------
// Computing the patterns
// ---------------------------------------------------------------------------

namespace {

// The words met at the positions, each numbered once, and each position's
// count of every word by number.
struct TPositionCounts {
  // One numbering serves all positions, so a word has the same number in each counts vector,
  // though the vectors may differ in length.
  TWordIds words;
  std::array<std::vector<std::int32_t>, kPatternPositions> counts;

  void Count(std::size_t slot, WideView word) {
    const std::uint32_t id = words.Of(word);
    std::vector<std::int32_t>& at = counts[slot];
    // Grows to at least twice the size, so new words seldom cause a reallocation: number 5 in a
    // vector of 4 makes it 8 long. New elements start at 0.
    if (at.size() <= id) at.resize(std::max<std::size_t>(id + 1, at.size() * 2), 0);
    ++at[id];
  }
};

// A position's kept words, most frequent first, equal counts in word order.
std::vector<std::pair<WideString, std::int32_t>> Kept(const TPositionCounts& counts, std::size_t slot,
                                                      const TAnalysisContext& context) {
  // A setting of 0 or less still counts as 1, so a word that was numbered at another position but
  // has a count of 0 here is not kept.
  const std::int32_t minimum = std::max<std::int32_t>(1, context.settings.MinCollocateFrequency());
  const std::size_t min_length = context.settings.MinCollocateLength();
  // The callback must be present as well as wanted, because calling an empty one would fail.
  const bool stop_list = context.settings.StopListWanted() && context.in_stop_list;
  std::vector<std::pair<WideString, std::int32_t>> kept;
  const std::vector<std::int32_t>& at = counts.counts[slot];
  for (std::size_t number = 1; number < at.size(); ++number) {
    const std::int32_t count = at[number];
    if (count == 0 || count < minimum) continue;
    const WideView word = counts.words.Text(static_cast<std::uint32_t>(number));
    if (word.size() <= min_length) continue;
    if (stop_list && context.in_stop_list(word)) continue;
    kept.emplace_back(WideString(word), count);
  }
  std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // Relies on the word sort just before it: a stable sort keeps that order among equal counts.
  // "of" 3, "a" 3 and "the" 7 become "the", "a", "of".
  std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  return kept;
}

}  // namespace

// The list is emptied before anything else, so a false result leaves it with no rows, only its
// headings. True means at least one row was added.
bool ComputePatterns(const TAnalysisContext& context, TPatternsList& list) {
  list.ClearButNotGridHeadings();
  if (context.LineCount() == 0) return false;
  TPositionCounts counts;
  const bool keep_case = context.settings.KeepCase();
  try {
    // The visiting order does not affect the result of a full run, since Kept sorts by count and
    // word.
    for (const std::int32_t i : LinesInMemoryOrder(*context.lines)) {
      // A stop ends only the counting; the words counted so far are still ranked and listed.
      if (context.StopRequested()) break;
      const TConcordanceEntry* e = context.lines->Entry(i);
      if (e->IsDeleted() || e->fData.conc_line.Empty()) continue;
      // Built once per line and then asked for all eleven positions.
      const TLineWords words(context, e->fData, keep_case);
      for (std::int32_t slot = 0; slot < kPatternPositions; ++slot) {
        bool lemmatised = false;
        const WideString word = words.At(kFirstPosition + slot, lemmatised);
        if (!word.empty()) counts.Count(static_cast<std::size_t>(slot), word);
      }
    }
  } catch (const std::exception&) {
    LogCaughtFailure("ComputePatterns");
    // Out of memory leaves the patterns not computed; after any other
    // failure the words counted so far are still listed.
    if (IsOutOfMemory(std::current_exception())) throw;
  }
  std::array<std::vector<std::pair<WideString, std::int32_t>>, kPatternPositions> kept;
  std::size_t rows = 0;
  for (std::size_t slot = 0; slot < kept.size(); ++slot) {
    kept[slot] = Kept(counts, slot, context);
    // The position with the most kept words sets the number of rows.
    rows = std::max(rows, kept[slot].size());
  }
  // Row r takes the word of rank r from each position. If one position kept three words and
  // another only one, there are three rows, and the second position's slot stays empty in the last
  // two.
  for (std::size_t r = 0; r < rows; ++r) {
    TPatternEntryRec rec;
    for (std::size_t slot = 0; slot < kept.size(); ++slot) {
      if (r >= kept[slot].size()) continue;
      rec.ws[slot] = kept[slot][r].first;
      rec.freqs[slot] = kept[slot][r].second;
    }
    list.AddPattern(std::move(rec));
  }
  return list.Count() > 0;
}

}  // namespace cv7
