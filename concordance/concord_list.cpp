// The concordance list: creation, lines, numeric columns, stop-list words,
// merging, highlights and streams. Sorting is in concord_list_sort.cpp.
#include "concordance/concord_list.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "concordance/concord_filenames.h"
#include "list_foundation/headings_u.h"
#include "list_foundation/parser.h"
#include "platform/char_types.h"
#include "platform/code_pages.h"
#include "platform/collation.h"
#include "platform/format.h"
#include "stats_headings_dialogs/standard_headings.h"
#include "suite/general/logging_utilities.h"
#include "suite/settings/ravelbank.h"

namespace cv7 {

namespace {

// What merging adds to a line's file and search-word numbers, so that the
// holder can tell the other list's lines apart and renumber them.
constexpr std::int32_t kMergeOffset = 536870911;
constexpr TListModifications_Set kMergedBit = 0x10;
// Any position: the highlighted collocate may stand anywhere.
constexpr Byte kAnyPosition = 101;
// Horizons up to 50 keep 50 - h and 50 + h within positions 0..100, so a real position can never
// equal kAnyPosition (101).
constexpr std::int32_t kHorizonMax = 50;

bool IsLetterOrDigit(char16_t c) { return (CharType1(c) & (C1_ALPHA | C1_DIGIT)) != 0; }

// Built on the first call and kept for the life of the program, so the reference Settings() hands
// out for a list without an owner stays valid.
const TConcSettingsRec32& DefaultSettings() {
  static const TConcSettingsRec32 settings = [] {
    TConcSettingsRec32 s;
    SetConcSortToDefault(s);
    return s;
  }();
  return settings;
}

std::int32_t ClampedHorizon(std::int32_t h) { return std::clamp(h, 0, kHorizonMax); }

}  // namespace

// Codes 0..10 map to eleven consecutive positions from kFirstFixedPosition on. Only the upper end
// is limited: a code of 12 gives the same position as 10.
TConcordance_span_type SpanOfSortCode(concordance_sort_type code) {
  return static_cast<TConcordance_span_type>(kFirstFixedPosition + std::min<concordance_sort_type>(code, 10));
}

// ---------------------------------------------------------------------------
// Creation
// ---------------------------------------------------------------------------

TConcordanceList::TConcordanceList(IConcordanceListOwner* owner, TCVBaseHolder* holder, bool in_unicode,
                                   std::uint16_t code_page, LCID lcid, std::int32_t signature,
                                   TCVBaseListObjectClass entries_class)
    : TOwningList(holder, entries_class ? entries_class : &NewEntryOf<TConcordanceEntry>, signature, in_unicode,
                  code_page, lcid, kListType, kGridKind),
      owner_(owner) {
  // The callback captures this, so it must not be called once the list is gone or has moved to
  // another address.
  OnNumericalData = [this](std::int32_t column, std::int32_t row) { return NumericalData(column, row); };
  CompareWordsFunct = SortCompare(&TConcordanceList::CompareLineText);
  FindWordPosFunct = FindWordPos(&TConcordanceList::PositionTest);
  // Reads owner_, which the initialiser list has already set; an owner must therefore be able to
  // answer ConcSettings() while the list is still being constructed.
  const TConcSettingsRec32& s = Settings();
  // Horizons of 5 left and 5 right give the span 45..55. Clamping comes first, so both ends fit a
  // Byte and the position slots.
  SetCollocateHeadingsSpan(static_cast<Byte>(kNodeSpan - ClampedHorizon(s.CollocateHorizonLeft())),
                           static_cast<Byte>(kNodeSpan + ClampedHorizon(s.CollocateHorizonRight())));
}

// The clearing runs in the body, before the members and the base are destroyed, so it can still
// reach the owner pointer and the line store.
TConcordanceList::~TConcordanceList() { ClearButNotGridHeadings(); }

std::unique_ptr<TConcordanceList> TConcordanceList::Make(IConcordanceListOwner* owner, bool in_unicode,
                                                         std::uint16_t code_page, LCID lcid,
                                                         std::int32_t signature) {
  return CreateList<TConcordanceList>(owner, nullptr, in_unicode, code_page, lcid, signature);
}

void TConcordanceList::AfterConstruction() {
  TCVBaseLemmaMatchCapableList::AfterConstruction();
  SetSortSettingsToDefault(true);
  // Copied after the defaults are set; taken earlier, the current and the last sort settings could
  // differ before the user has sorted anything.
  LastCVSortSettings = CVSortSettings;
}

// Nothing is cached: each use asks the owner again, so changed settings take effect at the next
// call.
const TConcSettingsRec32& TConcordanceList::Settings() const {
  return owner_ ? owner_->ConcSettings() : DefaultSettings();
}

// ---------------------------------------------------------------------------
// Lines
// ---------------------------------------------------------------------------

std::int32_t TConcordanceList::AddLine(TConcordEntryRec d, std::int64_t position) {
  // Must come before d is moved from. The store compares a line only with the one added just
  // before, so lines save space when added in text order. Example: lines of 1000 units cut at 5000
  // and then at 5040 share 960 units if these are equal, and only 40 are added. A position of -1
  // stores the line whole.
  line_store_.Share(d.conc_line, d.filename_num_original, position);
  return Add(std::make_unique<TConcordanceEntry>(this, std::move(d), OperatingInUnicode()));
}

// Keeps the widest node length of the lines added so far; adding can raise it but never lowers it.
// Entries of another class are passed on unmeasured.
std::int32_t TConcordanceList::Add(TCVBaseListObject* entry) {
  // A hit is at most what a node's length holds: a damaged file's line
  // claiming more would widen every blanked node shown by as many spaces.
  if (const auto* line = dynamic_cast<const TConcordanceEntry*>(entry))
    fFattest_hit = std::max<std::int32_t>(fFattest_hit, NodeLengthOfHit(line->fData.hit_characters));
  return TCVBaseLemmaMatchCapableList::Add(entry);
}

// Returns a copy, so changes to it do not reach the list. The row is not checked here; callers
// pass one below Count().
TConcordEntryRec TConcordanceList::ConcordData(std::int32_t ARow) { return Entry(ARow)->fData; }

// Takes the node's computed length, or the hit's own length while the node has none. A start
// outside the line gives an empty string, and a length running past the end is cut there: midpoint
// 90 and length 20 in a line of 100 give 10 characters.
WideString TConcordanceList::NodeText(const TConcordEntryRec& line) const {
  const std::int32_t length = line.Node().coll_length > 0 ? line.Node().coll_length : line.hit_characters;
  const std::int32_t from = line.midpoint;
  if (from < 0 || length <= 0 || from >= line.conc_line.Length()) return WideString();
  const WideString text = line.conc_line.ToWide(Codepage);
  return text.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(length));
}

// The position's stretch must lie within the line and hold characters. The
// node takes a "<" just before it, and loses tag text at its ends when the
// search word carries tags; characters that are neither letters nor digits
// are dropped from the end. A lemma list in use gives the head word instead
// (never for the node).
WideString TConcordanceList::WordAtPosition(const TConcordEntryRec& line, std::int32_t position,
                                            bool& found_in_lemma_list) const {
  // Converts the whole line on each call. Code that asks for several positions of one line should
  // convert it once and use the overload that takes the text.
  return WordAtPosition(line, line.conc_line.ToWide(Codepage), position, found_in_lemma_list);
}

WideString TConcordanceList::WordAtPosition(const TConcordEntryRec& line, WideView text, std::int32_t position,
                                            bool& found_in_lemma_list) const {
  // Reset first, so that every early return leaves the caller's flag false.
  found_in_lemma_list = false;
  const TSortInfoRec r = SortInfoAtPosition(line, position);
  // Start positions count from the midpoint: midpoint 100, start -12 and length 5 give the stretch
  // 88..93, end excluded. The 64-bit sums keep extreme values in a record from overflowing before
  // the range test below.
  const std::int64_t start = std::int64_t{line.midpoint} + r.start_position;
  const std::int64_t end = start + r.coll_length;
  if (r.coll_length <= 0 || start < 0 || end > static_cast<std::int64_t>(text.size())) return WideString();
  std::size_t from = static_cast<std::size_t>(start);
  std::size_t to = static_cast<std::size_t>(end);
  if (position == kNodeSpan) {
    // Taking in the "<" lets the loop below see a complete opening tag when the node's stretch
    // begins just after the bracket.
    if (from > 0 && text[from - 1] == u'<') --from;
    if (line.sw_contains_a_tag) {
      // Strips whole tags from the front, then from the back. For "<b>cat</b>" (0..10), from moves
      // to 3 and to drops to 6, leaving "cat". A node that is nothing but a tag ends up empty.
      while (from < to && text[from] == u'<') {
        const std::size_t close = text.find(u'>', from);
        // A tag that does not close within the stretch is left as text, so from never passes to.
        if (close == WideString::npos || close >= to) break;
        from = close + 1;
      }
      while (to > from && text[to - 1] == u'>') {
        const std::size_t open = text.rfind(u'<', to - 1);
        // The matching "<" lies before the stretch or was already stripped; stopping here keeps to
        // from falling below from.
        if (open == WideString::npos || open < from) break;
        to = open;
      }
    }
  }
  while (to > from && !IsLetterOrDigit(text[to - 1])) --to;
  // Only the end was trimmed, so a leading mark stays: "'tis," gives "'tis". A stretch without any
  // letter or digit is empty by now and skips the lemma lookup.
  WideString word(text.substr(from, to - from));
  if (word.empty() || !owner_ || !owner_->UsesLemmaList()) return word;
  WideString head;
  if (owner_->LemmaHeadOf(word, head)) {
    // The flag is set for the node as well, although its word is not replaced; a true flag does
    // not by itself mean that a head word was returned.
    found_in_lemma_list = true;
    if (position != kNodeSpan) word = head;
  }
  return word;
}

// Goes from the line's file number to a text index and then to a row of the file name list.
// Returns -1 when there is no such list or no valid row, so a row of 0 or more also tells callers
// that the list exists.
std::int32_t TConcordanceList::TextRowOf(const TConcordEntryRecBase& line) const {
  const TConcordFilenamelist* names = FilenameList();
  if (!names) return -1;
  const std::int32_t row = names->IndexOfOriginalFilenumber(TextIndexOfNumber(line.filename_num_original));
  return row >= 0 && row < names->Count() ? row : -1;
}

WideString TConcordanceList::ALineAsTextOnly(WideView aline) {
  // The limit is kept from going negative because a negative count turned into size_t would become
  // huge and switch the cut off. Shorter lines come back whole.
  return WideString(aline.substr(0, static_cast<std::size_t>(std::max(0, SaveAsCharacters()))));
}

std::int32_t TConcordanceList::SaveAsCharacters() {
  const std::int32_t chars = Settings().CharactersPerLine();
  return chars > 0 ? chars : 80;
}

// ---------------------------------------------------------------------------
// Numeric columns
// ---------------------------------------------------------------------------

Extended TConcordanceList::NumericalData(int ACol, int aRow) {
  // This flag is a second result of the call: it describes only the value returned last, so it
  // must be read before the next call.
  ShowNumColsasPercent = false;
  if (aRow < 0 || aRow >= Count()) return 0;
  const TConcordEntryRec& d = Entry(aRow)->fData;
  if (ACol == 0) return aRow + 1;
  if (ACol == 4) return d.word_num;
  if (ACol >= 5 && ACol <= 12) {
    // A line without extras answers -1 in all eight columns 5..12.
    if (d.ExtraConcordEntryDatNum == 0) return -1;
    // Columns come in pairs per unit, number first and position second. Column 10 gives unit (10 -
    // 5) / 2 = 2, the heading, and the odd offset 5 selects the position in it. The extras lie 4
    // entries apart per unit.
    const std::size_t unit = static_cast<std::size_t>((ACol - 5) / 2);  // sentence, paragraph, heading, section
    if ((ACol - 5) % 2 == 0) return d.Extra(kExtrasSentence + 4 * unit);
    const std::int32_t position = d.Extra(kExtrasPosInSentence + 4 * unit);
    const std::int32_t size = d.Extra(kExtrasSentenceSize + 4 * unit);
    // The size test also guards the division. Position 3 in a unit of 12 gives 25; with a size of
    // 0 the plain position is returned.
    if (Settings().ShowPercentages() && size > 0) {
      ShowNumColsasPercent = true;
      return static_cast<Extended>(position) * 100 / size;
    }
    return position;
  }
  if (ACol == 15) {
    // The stored value is already a percentage, so it is flagged whatever the ShowPercentages
    // setting says.
    ShowNumColsasPercent = true;
    return d.percent_of_file;
  }
  // Formula columns follow the standard ones, so the first has formula index 0. Without a formula
  // handler they fall through to the 1 at the end.
  const std::int32_t standard = StandardNOfHeaders(kListType);
  if (ACol >= standard && ParseFormulaHandler()) {
    try {
      return ParseFormulaHandler()->GetParsedValue(ACol - standard, *this, aRow, ACol);
    } catch (const std::exception&) {
      // A formula that cannot be worked out for this row.
      return 0;
    }
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Stop-list words, merging, limits, highlights
// ---------------------------------------------------------------------------

void TConcordanceList::RemoveAStopListWord(WideView word, bool, bool, std::int32_t current, std::int32_t total) {
  // Multiplied in 64 bits, since 30,000,000 * 100 no longer fits in 32.
  if (total > 0) ReportPercent(static_cast<std::int32_t>(std::int64_t{current} * 100 / total));
  const WideString wanted = UpperCaseLocale(GetLCID(), word);
  for (std::int32_t i = 0; i < Count(); ++i) {
    if (UpperCaseLocale(GetLCID(), NodeText(Entry(i)->fData)) != wanted) continue;
    // The loop counts on the row staying in place when marked; if it were removed here, the next
    // row would be skipped.
    SetDeleted(i, true);
    ++stoplist_tokens;
  }
}

bool TConcordanceList::MergeWith(TCVBaseDataClass* Another) {
  ListModified |= kMergedBit;
  if (auto* other = dynamic_cast<TConcordanceList*>(Another)) {
    for (std::int32_t i = 0; i < other->Count(); ++i) {
      // Changes the other list's own records, so that list is altered by the merge. File number 3
      // becomes 536870914.
      TConcordEntryRec& d = other->Entry(i)->fData;
      // Unsigned sums: numbers read from a file may be anything.
      d.filename_num_original = static_cast<std::int32_t>(static_cast<std::uint32_t>(d.filename_num_original) +
                                                          static_cast<std::uint32_t>(kMergeOffset));
      d.sw_number = static_cast<std::int32_t>(static_cast<std::uint32_t>(d.sw_number) +
                                              static_cast<std::uint32_t>(kMergeOffset));
    }
  }
  // Runs after the renumbering, so the base already meets the shifted numbers.
  return TCVBaseLemmaMatchCapableList::MergeWith(Another);
}

bool TConcordanceList::HitLimitReached(std::int32_t maximum_per_search_word) const {
  // The limit applies to all search words together: 3 words at 1000 each stop at 3000 lines, even
  // if one word supplied them all. With no search words the product is 0 and the limit counts as
  // reached.
  return std::int64_t{Count()} >= std::int64_t{fsearch_words_to_seek} * maximum_per_search_word;
}

void TConcordanceList::ChangeTagColours(const std::vector<TextTagRec>& tags) {
  for (std::int32_t i = 0; i < Count(); ++i) Entry(i)->fData.tag_positions_in_line.ChangeColoursTo(tags);
}

// Leaves the counts kept in the entries alone; ClearHighlightCollocFreqs must be called too, or
// HighlightedCollocateCount goes on returning counts for the former collocate.
void TConcordanceList::ClearHighlightRec() { HighlightRec = TConcordanceHighlightRec{}; }

void TConcordanceList::ClearHighlightCollocFreqs() {
  for (std::int32_t i = 0; i < Count(); ++i) Entry(i)->ClearHighlight();
}

std::int32_t TConcordanceList::HighlightedCollocateCount(std::int32_t row) {
  if (row < 0 || row >= Count()) return 0;
  TConcordanceEntry* e = Entry(row);
  // A kept count is returned without looking at HighlightRec again, so it must be cleared whenever
  // the collocate or its positions change.
  if (e->Highlight().Highlight_number >= 0) return e->Highlight().Highlight_number;
  THighlightNumAndPos h;
  h.Highlight_number = 0;
  const TConcordEntryRec& line = e->fData;
  const TConcSettingsRec32& s = Settings();
  const Byte stop = s.CollocateStopLevel();
  const std::int32_t left = ContextExtent(false, kNodeSpan - ClampedHorizon(s.CollocateHorizonLeft()), stop, line);
  const std::int32_t right =
      ContextExtent(true, kNodeSpan + ClampedHorizon(s.CollocateHorizonRight()), stop, line);
  // Compares with the flags of the current sort stage; a stage beyond the last level uses the last
  // level's flags instead of reading past the array.
  const std::uint32_t flags = fSpecialCmpFlags[std::min<std::size_t>(FSortStage, kSortLevels - 1)];
  const WideString text = line.conc_line.ToWide(Codepage);
  const auto matches = [&](std::int32_t position) {
    const TSortInfoRec r = SortInfoAtPosition(line, position);
    const std::int64_t start = std::int64_t{line.midpoint} + r.start_position;
    if (r.coll_length <= 0 || start < 0 || start + r.coll_length > static_cast<std::int64_t>(text.size())) return;
    const WideView word(text.data() + start, static_cast<std::size_t>(r.coll_length));
    // Compares the stretch as it stands in the line, without the trimming or lemma lookup that
    // WordAtPosition does.
    if (CompareStringLocale(GetLCID(), word, HighlightRec.colloc_w, flags) != 0) return;
    ++h.Highlight_number;
    h.Highlight_span_pos_set.set(static_cast<std::size_t>(position));
  };
  if (HighlightRec.span_pos == kAnyPosition) {
    // The node is tested whichever side is chosen. With limits 45 and 55, only_right tests 50..55
    // and neither flag tests all eleven; no position is visited twice, so the count equals the
    // number of bits set.
    matches(kNodeSpan);
    if (!HighlightRec.only_right)
      for (std::int32_t p = left; p < kNodeSpan; ++p) matches(p);
    if (!HighlightRec.only_left)
      for (std::int32_t p = kNodeSpan + 1; p <= right; ++p) matches(p);
  } else if (HighlightRec.span_pos >= left && HighlightRec.span_pos <= right) {
    // A single position outside this line's limits is not tested and counts as 0.
    matches(HighlightRec.span_pos);
  }
  // A line without the collocate is counted again when asked: kept, its
  // count would make every line of a sort by highlights carry marks.
  if (h.Highlight_number > 0) e->SetHighlight(h);
  return h.Highlight_number;
}

void TConcordanceList::RebuildFilenameFilenumbersFromConcLines(TConcordFilenamelist& names) {
  if (names.OriginalFilenumbersKnown) return;
  for (std::int32_t i = 0; i < Count(); ++i) {
    const std::int32_t n = TextIndexOfNumber(Entry(i)->fData.filename_num_original);
    // A number that is no valid index into the names is passed on as -1.
    names.SetOriginalFilenumber(n >= 0 && n < names.Count() ? n : -1);
  }
}

// ---------------------------------------------------------------------------
// Streams
// ---------------------------------------------------------------------------

bool TConcordanceList::SaveToStream(TStream& Stream) {
  SetVersionNumber(std::max(VersionNumber(), kLowestVersionWritten));
  return GuardedCall("TConcordanceList.SaveToStream", false, [&] {
    if (!TCVBaseLemmaMatchCapableList::SaveToStream(Stream)) return false;
    // Written as raw bytes after everything the base writes; ReadFromStream takes them in the same
    // order, so neither the place nor the size can change without breaking saved lists.
    Stream.WriteBuffer(fSpare_colours.data(), static_cast<std::int64_t>(fSpare_colours.size()));
    return true;
  });
}

bool TConcordanceList::ReadFromStream(TStream& Stream) {
  const bool ok = GuardedCall("TConcordanceList.ReadFromStream", false, [&] {
    if (!TCVBaseLemmaMatchCapableList::ReadFromStream(Stream)) return false;
    return Stream.TryReadBuffer(fSpare_colours.data(), static_cast<std::int64_t>(fSpare_colours.size()),
                                "spare colours");
  });
  // After a failed read the lines and names may be incomplete, so none of the repairs below are
  // tried.
  if (!ok) return false;
  TConcordFilenamelist* names = FilenameList();
  if (Count() > 0) {
    // Lines of an old file: the percentage from the word number and the
    // text's running words. The first line tells an old file, whose lines
    // all get it; a later line without one (a damaged file) gets it too, so
    // that the list saves as it reads whichever line comes first then.
    const bool old_file = !Entry(0)->fData.has_percent;
    for (std::int32_t i = 0; i < Count(); ++i) {
      TConcordEntryRec& d = Entry(i)->fData;
      if (!old_file && d.has_percent) continue;
      const std::int32_t row = TextRowOf(d);
      // names is used only for a row of 0 or more, which TextRowOf never returns without a file
      // name list.
      const std::int32_t words = row >= 0 ? names->GetFilenameRecord(row, false).words_in_source_file : 0;
      // Word 250 of 1000 gives 25. An unknown text or one without a word count gets 0.01, which
      // also avoids dividing by zero; the product is formed in double so that large word numbers
      // do not overflow.
      d.percent_of_file = words < 1 ? 0.01f : static_cast<Single>(static_cast<double>(d.word_num) * 100 / words);
      d.has_percent = true;
    }
  }
  if (names) {
    RebuildFilenameFilenumbersFromConcLines(*names);
    names->EnsureOrderTableAllocated();
  }
  return true;
}

// ---------------------------------------------------------------------------
// The mean word rank
// ---------------------------------------------------------------------------

std::int32_t MeanWordRankOfLine(const TConcordanceEntry& entry) {
  // An entry outside a concordance list, a list without an owner, or an owner without a reference
  // word list gives rank 1.
  const auto* list = dynamic_cast<const TConcordanceList*>(entry.Parent);
  const IConcordanceListOwner* owner = list ? list->Owner() : nullptr;
  if (!owner || !owner->LoadedAReferenceCorpusWordlist()) return 1;
  const WideString line = entry.fData.conc_line.ToWide(list->Codepage);
  std::int64_t sum = 0;
  std::int64_t counted = 0;
  std::size_t at = 0;
  // The bound includes the line's size: a last pass there finds an empty word and moves at beyond
  // the end, so an empty line ends after one pass as well.
  while (at <= line.size()) {
    const std::size_t space = std::min(line.find(u' ', at), line.size());
    WideView word = TrimView(WideView(line).substr(at, space - at));
    at = space + 1;
    while (!word.empty() && (CharType1(word.front()) & C1_ALPHA) == 0) word.remove_prefix(1);
    while (!word.empty() && (CharType1(word.back()) & C1_ALPHA) == 0) word.remove_suffix(1);
    // Tested after the non-letters at both ends are gone, so "(The" is skipped for its capital
    // while "(the" counts as "the".
    if (word.empty() || (CharType1(word.front()) & C1_UPPER) != 0) continue;
    std::int32_t rank = 0;
    // A word missing from the reference list ranks well behind the listed ones: with 50,000 words
    // there it gets 51,000.
    if (!owner->ReferenceWordRank(word, rank)) rank = owner->ReferenceWordCount() + 1000;
    sum += rank;
    ++counted;
  }
  // A line with no counted word gives 0, as the divisor is at least 1. In the default rounding
  // mode halves go to the even number: ranks 2 and 3 average 2.5 and give 2.
  return static_cast<std::int32_t>(std::nearbyint(static_cast<double>(sum) / static_cast<double>(std::max<std::int64_t>(counted, 1))));
}

}  // namespace cv7
