/*
 * Keeps one record of text statistics per file plus an overall record, and sorts, merges,
 * searches, draws, exports and streams them. An entry holds a bare file name and an index into the
 * folder table of its list; the full path is put together on demand, so the order of that table
 * must not change under the entries. Numbers for sorting, drawing and export all come from
 * DataFromSort, keyed by column. A stream holds the base list, the overall record, the folders and
 * the overall name; reading keeps that order and picks the record layout by the list's version
 * number.
 */
#include "list_foundation/stats_unit.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <limits>
#include <unordered_set>

#include "list_foundation/drawgrid_data.h"
#include "list_foundation/list_file_check.h"
#include "platform/code_pages.h"
#include "platform/collation.h"
#include "platform/date_time.h"
#include "platform/format.h"
#include "platform/format_settings.h"
#include "platform/locales.h"
#include "platform/safe_file.h"
#include "platform/unicode.h"
#include "platform/utf16_text.h"
#include "platform/wide_path.h"
#include "stats_headings_dialogs/dispersion_stats.h"
#include "suite/general/file_routines.h"
#include "suite/general/julian_date_routines.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/my_types.h"
#include "suite/general/mykpsmall.h"
#include "suite/general/stream_forms.h"
#include "suite/general/wdef.h"
#include "suite/settings/ravelbank.h"

namespace cv7 {

namespace {

namespace fs = std::filesystem;

// Pins a 64-bit result to the 32-bit range, so a total that grows too large stays at 2147483647
// instead of wrapping to a negative number.
std::int32_t Clamp32(std::int64_t v) {
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// A value rounded half to even and kept inside 32 bits (NaN gives 0).
std::int32_t RoundedInt(Single v) {
  // NaN has to be caught first: it fails both range tests below, and converting it to an integer
  // is undefined.
  if (std::isnan(v)) return 0;
  // nearbyint follows the current rounding mode, by default half to even: 2.5 gives 2 and 3.5
  // gives 4. The limits are then tested on the double, because casting a value outside the 32-bit
  // range is undefined too.
  const double r = std::nearbyint(static_cast<double>(v));
  if (r <= std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  if (r >= std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(r);
}

// Case-insensitive ordinal comparison of the ASCII letters, as file names
// are ordered: -1, 0 or 1.
std::int32_t CompareTextAscii(WideView a, WideView b) {
  // Only a to z are folded. Other letters compare by their UTF-16 unit, so the order does not vary
  // with the locale.
  const auto up = [](char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; };
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t x = up(a[i]);
    const char16_t y = up(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  // When one text begins with the other, the shorter sorts first: "ab" comes before "ABC".
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// The 64-bit product keeps position * 100 from overflowing. Division truncates, so 2 of 3 gives
// 66, and an empty count gives 0 instead of a division by zero.
std::int32_t PercentOf(std::int64_t position, std::int64_t count) {
  return count > 0 ? static_cast<std::int32_t>(position * 100 / count) : 0;
}

// The raw record of an entry or of the overall row, by the list's layout
// version; a basis of 0 is taken from the word-list settings. Raises on a
// short stream.
TOneTextStatsRaw ReadStatsRaw(TStream& Stream, std::int32_t version) {
  TOneTextStatsRaw raw;
  // The version picks the buffer type and with it the number of bytes consumed. The bytes are read
  // completely before they are decoded, so a short stream raises before any field is set.
  if (version >= TCVStatsList::kFullRecordVersion) {
    TTextStatsRawBytes b{};
    Stream.ReadBuffer(b.data(), static_cast<std::int64_t>(b.size()));
    raw = TextStatsRawFromBytes(b);
  } else {
    TTextStatsOldRawBytes b{};
    Stream.ReadBuffer(b.data(), static_cast<std::int64_t>(b.size()));
    raw = OneTextStatsRecFromOld(b);
  }
  // With a basis of 0 DataFromSort would show the standardised ratio and its deviation as 0, so
  // the current setting stands in. It is looked up at each read, so the same stream can show other
  // figures after the setting changes.
  if (raw.sttr_basis == 0) {
    wordlist_settings_rec settings;
    GetWordlistSettings(settings);
    raw.sttr_basis = settings.TypeTokenBasis();
  }
  return raw;
}

// Stamps the marker into the caller's record, not into a copy, which is why raw cannot be const.
void WriteStatsRaw(TStream& Stream, TOneTextStatsRaw& raw) {
  raw.marker = kStatsRecordMarker;
  Stream.WriteBytes(TextStatsRawToBytes(raw));
}

// A name: an AString from layout version 11, a ShortString before.
WideString ReadStatsName(TStream& Stream, std::int32_t version, std::uint16_t code_page) {
  // The code page matters only for the older names, which are bytes; newer ones are read without
  // it.
  if (version >= TCVStatsList::kAStringVersion) return ReadAString(Stream);
  return CodePageToWide(code_page, ReadShortString(Stream));
}

// The first case-insensitive occurrence of search in text replaced; false
// when there is none.
bool ReplaceFirstIgnoringCase(LCID lcid, WideString& text, WideView search, WideView upper_search,
                              WideView replacement) {
  // The search runs on an upper-cased copy but the edit is made in the original, so a position
  // must mean the same unit in both. That is taken for granted only while upper-casing keeps both
  // lengths. The search text must not be empty: it would be found at 0 and the replacement put in
  // front.
  const WideString upper_text = UpperCaseLocale(lcid, text);
  if (upper_text.size() == text.size() && upper_search.size() == search.size()) {
    const std::size_t pos = upper_text.find(upper_search);
    if (pos == WideString::npos) return false;
    text.replace(pos, search.size(), replacement);
    return true;
  }
  // Case mappings that change the length: compare unit by unit.
  WideString t(text);
  // Upper-casing in place cannot change the length, so positions in t stay valid for text even
  // where the locale mapping would turn one letter into two.
  WideString s(search);
  UpperCaseInPlace(t.data(), t.size());
  UpperCaseInPlace(s.data(), s.size());
  const std::size_t pos = t.find(s);
  if (pos == WideString::npos) return false;
  text.replace(pos, search.size(), replacement);
  return true;
}

// The sum is formed in 64 bits before clamping, so 2147483647 + 1 is seen as 2147483648 and held
// at the limit.
void AddSaturated(std::int32_t& into, std::int32_t value) { into = Clamp32(std::int64_t{into} + value); }

// The triples refer to a count, mean and deviation inside the records, so assigning through a
// changes into. The merged figures are collected in result first, so that both inputs are still
// unmerged when they are read.
void MergeTriple(TOneTextStatsRaw& into, TOneTextStatsRaw& other, std::size_t offset) {
  const TTextStatsTripleRef a = TextStatsTriple(into, offset);
  const TTextStatsTripleRef b = TextStatsTriple(other, offset);
  text_stats_rec result;
  MergedTextStats(text_stats_rec{a.count, a.mean, a.sd}, text_stats_rec{b.count, b.mean, b.sd}, result);
  a.count = result.count;
  a.mean = result.mean;
  a.sd = result.sd;
}

}  // namespace

// Ratios, means and deviations have decimals; the other columns, the basis and the word-length
// counts among them, are whole numbers. Drawing and text export both ask here, so a new fractional
// column that is not listed is exported without its decimals.
bool StatsColumnHasDecimals(std::int32_t column) {
  switch (column) {
    case stats_type_token_ratio:
    case stats_standardised_ttr:
    case stats_standardised_ttr_sd:
    case stats_word_length_mean:
    case stats_word_length_sd:
    case stats_sentence_mean:
    case stats_sentence_sd:
    case stats_paragraph_mean:
    case stats_paragraph_sd:
    case stats_heading_mean:
    case stats_heading_sd:
    case stats_section_mean:
    case stats_section_sd:
      return true;
    default:
      return false;
  }
}

bool DiskSignatureISOKForToolAndList(TStream& Stream, Byte list_type, int mode) {
  try {
    TCheckSignature check;
    // Mode 0 writes the check record and any other mode reads and compares one. Both sides use the
    // current tool, so a file saved under one tool is refused under a tool with another signature.
    if (mode == 0) {
      check.SetSignature(CurrentSignature(current_tool_var));
      check.SetListTypeName(list_signature32(list_type));
      Stream.WriteBytes(check.bytes);
      return true;
    }
    // Kept from before the read, so that the failure note points at the start of the check record
    // and not past it.
    const std::int64_t at = Stream.Position();
    if (!Stream.TryReadBuffer(check.data(), static_cast<std::int64_t>(check.size()), "check record")) return false;
    if (check.Signature() == CurrentSignature(current_tool_var) && check.ListTypeName() == list_signature32(list_type))
      return true;
    Stream.NoteFailure("not a list of this tool and type", at, "check record");
    return false;
  } catch (const std::exception&) {
    Stream.NoteCaughtFailure();
    return false;
  }
}

// ===========================================================================
// Folder list
// ===========================================================================

WideString TStatsFolderList::Strings(std::int32_t index) const {
  // An index of -1, which marks an entry without a folder, ends here too and gives an empty path.
  if (index < 0 || index >= Count()) return {};
  return items_[static_cast<std::size_t>(index)];
}

void TStatsFolderList::SetStrings(std::int32_t index, WideView path) {
  if (index < 0 || index >= Count()) return;
  items_[static_cast<std::size_t>(index)] = WideString(path);
  // Changing one path can uncover a duplicate further on, so the whole look-up is rebuilt. With
  // the items a, b, a, renaming item 0 to c moves the first index of a from 0 to 2.
  Reindex();
}

std::int32_t TStatsFolderList::IndexOf(WideView path) const {
  const auto it = first_index_.find(WideString(path));
  return it == first_index_.end() ? -1 : it->second;
}

std::int32_t TStatsFolderList::Add(WideView path) {
  const std::int32_t index = Count();
  items_.emplace_back(path);
  // emplace leaves an existing key alone: a repeated path becomes an item with its own index,
  // while IndexOf goes on answering the first.
  first_index_.emplace(items_.back(), index);
  return index;
}

void TStatsFolderList::Clear() {
  items_.clear();
  first_index_.clear();
}

void TStatsFolderList::Reindex() {
  first_index_.clear();
  for (std::size_t i = 0; i < items_.size(); ++i) first_index_.emplace(items_[i], static_cast<std::int32_t>(i));
}

// ===========================================================================
// Entries
// ===========================================================================

TStatsEntry::TStatsEntry(TCVBaseDataClass* parent, bool use_Unicode) : TCVBaseListObject(parent, use_Unicode) {}

TStatsEntry::TStatsEntry(const TOne_text_stats_rec& d, TCVStatsList* owned, bool clear_folderlist)
    : TCVBaseListObject(owned, owned ? owned->OperatingInUnicode() : true) {
  // The table has to be emptied before SetDataFormatted adds this entry's folder, or the new index
  // would point at nothing. Clearing also takes the folders away from entries already in the list,
  // so it belongs to a list that is starting afresh.
  if (owned && clear_folderlist) owned->folderlist.Clear();
  SetDataFormatted(d);
}

// Null without a parent and also when the parent is another kind of list, so callers test the
// result before using it.
TCVStatsList* TStatsEntry::StatsParent() const { return dynamic_cast<TCVStatsList*>(Parent); }

TCVBaseListObject* TStatsEntry::ResetData() {
  TCVBaseListObject::ResetData();
  fdata = TOne_text_stats_rec{};
  return this;
}

Single TStatsEntry::GetAValueAsSingle(std::int32_t RowNum, std::int32_t TrueCol) {
  return Parent ? static_cast<Single>(Parent->NumericalData(TrueCol, RowNum)) : 0;
}

WideString TStatsEntry::GetAWordAsString(std::int32_t RowNum, std::int32_t TrueCol, bool) {
  TCVStatsList* list = StatsParent();
  // Rows count as in StatsData: 0 is the overall record and 1 the first entry. Only the file name
  // column fills s, so a numeric column answers an empty string.
  return list ? list->StatsData(TrueCol, RowNum).s : WideString();
}

WideString TStatsEntry::MainWordOnly(bool) { return FullFileName(); }

WideString TStatsEntry::FolderName() const {
  const TCVStatsList* list = StatsParent();
  return list ? list->folderlist.Strings(fdata.folder_index) : WideString();
}

WideString TStatsEntry::FullFileName() const {
  WideString folder = FolderName();
  if (folder.empty()) return fdata.file_name;
  // The root folder already ends in the separator; adding another would turn "/a.txt" into
  // "//a.txt".
  if (folder.back() != u'/') folder += u'/';
  return folder + fdata.file_name;
}

TOne_text_stats_rec TStatsEntry::DataFormatted() const {
  // The copy carries the full path but still this list's folder index. To enter another list it
  // has to pass through SetDataFormatted, which drops that index and splits the path again.
  TOne_text_stats_rec copy = fdata;
  copy.file_name = FullFileName();
  return copy;
}

void TStatsEntry::SetDataFormatted(const TOne_text_stats_rec& d) {
  fdata = d;
  // The index that came with d may refer to another list's table, so it is discarded before the
  // folder is looked up here. Without a statistics list as parent it stays -1 and the name keeps
  // its whole path.
  fdata.folder_index = -1;
  TCVStatsList* list = StatsParent();
  const std::size_t slash = d.file_name.rfind(u'/');
  if (list && slash != WideString::npos) {
    // "/corpus/a.txt" splits at position 7 into "/corpus" and "a.txt". For "/a.txt" the part
    // before the slash is empty, which would read as no folder at all, so "/" is stored instead.
    const WideString folder = slash == 0 ? WideString(u"/") : d.file_name.substr(0, slash);
    fdata.file_name = d.file_name.substr(slash + 1);
    // Texts from the same folder share one table item, so renaming that item moves them all.
    std::int32_t index = list->folderlist.IndexOf(folder);
    if (index < 0) index = list->folderlist.Add(folder);
    fdata.folder_index = index;
  }
  // A date of 0 counts as unset and is replaced by today's.
  if (fdata.julian_date == 0) fdata.julian_date = DateTimeToJulianAddingConst(Date());
}

bool TStatsEntry::SaveToStream(TStream& Stream, bool) {
  try {
    WriteStatsRaw(Stream, fdata);
    // Only the bare name is written; the folder paths are written once, by the list's
    // SaveToStream.
    WriteAString(Stream, fdata.file_name);
    return true;
  } catch (const std::exception&) {
    Stream.NoteCaughtFailure();
    return false;
  }
}

bool TStatsEntry::ReadFromStream(TStream& Stream, bool) {
  try {
    fdata = TOne_text_stats_rec{};
    // An entry without a parent has no version to go by and assumes the full record layout.
    const std::int32_t version = Parent ? Parent->VersionNumber() : TCVStatsList::kFullRecordVersion;
    // Assigns only the raw part of the record. The name follows it in the stream and is read next;
    // if that fails, the entry keeps the numbers it has just read and the answer is false.
    static_cast<TOneTextStatsRaw&>(fdata) = ReadStatsRaw(Stream, version);
    fdata.file_name = ReadStatsName(Stream, version, Parent ? Parent->Codepage : SystemCodePage());
    return true;
  } catch (const std::exception&) {
    Stream.NoteCaughtFailure();
    return false;
  }
}

// ===========================================================================
// The list
// ===========================================================================

TCVStatsList::TCVStatsList(TCVBaseHolder* APatrao, TCVBaseListObjectClass TheEntriesClass, std::int32_t signature)
    : TOwningList(APatrao, TheEntriesClass, signature, true, OemCodePage(), ResolveLCID(LOCALE_SYSTEM_DEFAULT),
                  lt_statistics, kStatsGridKind) {
  Overall_stats.file_name = WideString(kStatsOverallLabel);
  // The function captures this, so it may be called only while the list exists at the same
  // address.
  OnNumericalData = [this](std::int32_t column, std::int32_t row) { return NumericalData(column, row); };
  FindWordPosFunct = FindWordPos(&TCVStatsList::PositionTestFileName);
  MerelyShowingFiles = false;
}

// Clearing happens here, while this class's own members and overrides are still in place; once the
// base destructor runs, calls no longer reach them.
TCVStatsList::~TCVStatsList() {
  // The list owns its entries: Remove frees each.
  ClearButNotGridHeadings();
}

std::unique_ptr<TCVStatsList> TCVStatsList::Create(TCVBaseHolder* APatrao, TCVBaseListObjectClass TheEntriesClass,
                                                   std::int32_t signature) {
  return CreateList<TCVStatsList>(APatrao, TheEntriesClass, signature);
}

void TCVStatsList::ComputeColumnTotals(std::int32_t) {}

Extended TCVStatsList::NumericalData(int, int) { return 0; }

std::int32_t TCVStatsList::OverallCount() {
  // An overall row is added only from two entries up, since with one it would show the same text
  // twice. GridRowRecord relies on the answer 1 to shift its rows by one.
  if (Count() >= 2 && !MerelyShowingFiles) return 1;
  return TCVBaseLemmaMatchCapableList::OverallCount();
}

// --- sorting and finding ------------------------------------------------------

void TCVStatsList::EnsureAlphabeticalAscendingSort() {
  SetSortToFNameSort();
  SetSortAscends(0, true);
}

void TCVStatsList::SetSort(std::int32_t to) {
  sort_system = to;
  Set1Sort(0, static_cast<std::int16_t>(to));
}

void TCVStatsList::Set1Sort(Byte index, std::int16_t Value) {
  TCVBaseLemmaMatchCapableList::Set1Sort(index, Value);
  // Comes after the base call so that this comparer is the one that stays. One method serves all
  // levels, because it reads the column from the settings each time it runs.
  if (index < kSortLevels) CVSortSettings.mainsorts[index] = SortCompare(&TCVStatsList::CompareStatsColumn);
}

void TCVStatsList::SetBase(TCVBaseListObject* entry, Byte SortStage) {
  auto* e = static_cast<TStatsEntry*>(entry);
  // Has to run before CompareStatsColumn for the same stage. It stores path, number and rounded
  // number together, and the comparer picks the one that suits the column.
  if (!e || SortStage >= kSortLevels) return;
  const std::int32_t col = CVSortSettings.true_column_sort_nums[SortStage];
  base_compare_string = e->FullFileName();
  // Columns outside the numeric range leave 0 here; the comparer uses the path for exactly those
  // columns.
  const Single v = (col > 0 && col < kStatsColumnCount) ? DataFromSort(col, e->fdata).n : Single{0};
  base_compare_float = v;
  base_compare_int = RoundedInt(v);
}

std::int32_t TCVStatsList::CompareStatsColumn(TCVBaseListObject* item) {
  auto* e = static_cast<TStatsEntry*>(item);
  // A stage beyond the last level falls back on level 0, which keeps the index inside the array.
  const std::int32_t col = CVSortSettings.true_column_sort_nums[FSortStage < kSortLevels ? FSortStage : 0];
  if (col <= 0 || col >= kStatsColumnCount) return CompareTextAscii(e->FullFileName(), base_compare_string);
  const Single v = DataFromSort(col, e->fdata).n;
  // Columns up to this one can hold fractions and are compared as floating-point numbers; those
  // after it are word-length counts and are compared as integers.
  if (col <= kStatsLastNonLetterColumn) return FloatComparison(v);
  return IntegerComparison(RoundedInt(v));
}

std::int32_t TCVStatsList::Find_Word(const void* w) {
  // Compares the full path exactly, case included, although sorting by name ignores ASCII case.
  // The scan is linear and so does not depend on the current sort.
  const WideString name = PointerToWideString(w);
  linguistic_match_found = false;
  for (std::int32_t i = 0; i < Count(); ++i) {
    MyYieldProcess();
    if (Entry(i)->FullFileName() == name) {
      linguistic_match_found = true;
      return i;
    }
  }
  return -1;
}

std::int32_t TCVStatsList::PositionTestFileName(TCVBaseListObject* item, bool at_start, bool at_end, bool is_number) {
  // The whole path is tested, so a search can also match inside the folder part.
  const WideString full = static_cast<TStatsEntry*>(item)->FullFileName();
  if (OperatingInUnicode()) return PosWordComparison(full.c_str(), at_start, at_end, is_number);
  const std::string bytes = WideToCodePage(Codepage, full);
  return PosWordComparison(bytes.c_str(), at_start, at_end, is_number);
}

std::int32_t TCVStatsList::Find_PosWord(const void* w, bool case_sensitive, bool at_start, bool at_end,
                                        bool is_number, std::int32_t from_row) {
  // Set again for each search, in case the member has been pointed at another test since
  // construction.
  FindWordPosFunct = FindWordPos(&TCVStatsList::PositionTestFileName);
  return TCVBaseLemmaMatchCapableList::Find_PosWord(w, case_sensitive, at_start, at_end, is_number, from_row);
}

// --- values ----------------------------------------------------------------------

void TCVStatsList::MeanAndSDWordLength(const TOneTextStatsRaw& rec, double& m, double& sd) {
  // Element k counts the words of k letters; element 0 is left out. Two words of 2 letters and two
  // of 4 give n = 4, s = 12 and a mean of 3. The 64-bit sums leave room for large counts.
  std::int64_t n = 0;
  std::int64_t s = 0;
  for (std::int64_t k = 1; k <= 50; ++k) {
    n += rec.word_lengths[k];
    s += k * rec.word_lengths[k];
  }
  m = n > 0 ? static_cast<double>(s) / static_cast<double>(n) : 0;
  double q = 0;
  for (int k = 1; k <= 50; ++k) {
    const double d = m - k;
    q += d * d * rec.word_lengths[k];
  }
  // A sample deviation, divided by n - 1: the same four words give q = 4 and sqrt(4 / 3), about
  // 1.15. Fewer than two words give 0, which avoids dividing by zero.
  sd = (n > 1 && q > 0) ? std::sqrt(q / static_cast<double>(n - 1)) : 0;
}

TStatsDataRec TCVStatsList::DataFromSort(std::int32_t aSort, const TOne_text_stats_rec& rec) {
  // The file name goes into s and every number into n. A column that is not known leaves the
  // record at its defaults, so callers need no range check of their own.
  TStatsDataRec out;
  const auto num = [&out](double v) { out.n = static_cast<Single>(v); };
  switch (aSort) {
    case stats_filename:
      out.data_type = 1;
      out.s = rec.file_name;
      break;
    case stats_textsize: num(rec.text_size); break;
    case stats_tokens: num(rec.tokens); break;
    case stats_tokens_used: num(rec.tokens_used); break;
    case stats_sum_of_running_words_used_in_list: num(rec.running_words_used); break;
    case stats_types: num(rec.types); break;
    case stats_type_token_ratio:
      // The cast comes before the multiplication, so types * 100 cannot overflow an integer. 500
      // types in 2000 tokens give 25, and a record without tokens gives 0.
      num(rec.tokens_used == 0 ? 0.0 : static_cast<double>(rec.types) * 100 / rec.tokens_used);
      break;
    case stats_standardised_ttr:
      // The mean is turned into a percentage of the basis: 420 on a basis of 1000 gives 42.
      // Without a positive basis there is nothing to divide by and the result is 0.
      num(rec.sttr_basis <= 0 ? 0.0 : static_cast<double>(rec.sttr_mean) * 100 / rec.sttr_basis);
      break;
    case stats_standardised_ttr_sd:
      num(rec.sttr_basis <= 0 ? 0.0 : static_cast<double>(rec.sttr_sd) * 100 / rec.sttr_basis);
      break;
    case stats_standardised_ttr_basis: num(rec.sttr_basis); break;
    case stats_word_length_mean:
    case stats_word_length_sd: {
      double m = 0;
      double sd = 0;
      MeanAndSDWordLength(rec, m, sd);
      num(aSort == stats_word_length_mean ? m : sd);
      break;
    }
    case stats_sentences: num(rec.sentences); break;
    case stats_sentence_mean: num(rec.sentence_mean); break;
    case stats_sentence_sd: num(rec.sentence_sd); break;
    case stats_paragraphs: num(rec.paragraphs); break;
    case stats_paragraph_mean: num(rec.paragraph_mean); break;
    case stats_paragraph_sd: num(rec.paragraph_sd); break;
    case stats_headings: num(rec.headings); break;
    case stats_heading_mean: num(rec.heading_mean); break;
    case stats_heading_sd: num(rec.heading_sd); break;
    case stats_sections: num(rec.sections); break;
    case stats_section_mean: num(rec.section_mean); break;
    case stats_section_sd: num(rec.section_sd); break;
    case stats_numbers_removed: num(rec.numbers_removed); break;
    case stats_stoplist_tokens_removed: num(rec.stop_tokens_removed); break;
    case stats_stoplist_types_removed: num(rec.stop_types_removed); break;
    default:
      // The first column after kStatsLastNonLetterColumn shows word_lengths[1], so element 0 has
      // no column.
      if (aSort > kStatsLastNonLetterColumn && aSort < kStatsColumnCount)
        num(rec.word_lengths[aSort - kStatsLastNonLetterColumn]);
      break;
  }
  return out;
}

TStatsDataRec TCVStatsList::StatsData(std::int32_t ACol, std::int32_t ARow) {
  // Row 0 is the overall record here whatever the grid shows; GridRowRecord, by contrast, shifts
  // its rows only when the overall row is visible.
  if (ARow == 0) return DataFromSort(ACol, Overall_stats);
  if (ARow < 1 || ARow > Count()) return {};
  return DataFromSort(ACol, Entry(ARow - 1)->DataFormatted());
}

// --- statistics ----------------------------------------------------------------------

void TCVStatsList::ComputeTotalWordStats() {
  std::int64_t sum = 0;
  for (std::int32_t i = 0; i < Count(); ++i) sum += Entry(i)->fdata.tokens_used;
  Overall_stats.tokens_used = Clamp32(sum);
}

void TCVStatsList::SetOverallEntries(std::int32_t n) { Overall_stats.types = n; }

void TCVStatsList::SetStopListInfo(std::int32_t types, std::int32_t tokens, std::span<const std::int32_t, 51> lengths) {
  // The setting governs only the subtraction. Each call subtracts again, so this must run once per
  // set of fresh totals, whereas the removed counts at the end are recorded in either case and
  // simply overwritten.
  if (GetStopListSubtractWordLengths(current_tool_var)) {
    Overall_stats.types = Clamp32(std::int64_t{Overall_stats.types} - types);
    Overall_stats.tokens_used = Clamp32(std::int64_t{Overall_stats.tokens_used} - tokens);
    for (std::size_t k = 0; k < 51; ++k)
      Overall_stats.word_lengths[k] = Clamp32(std::int64_t{Overall_stats.word_lengths[k]} - lengths[k]);
  }
  Overall_stats.stop_tokens_removed = tokens;
  Overall_stats.stop_types_removed = types;
}

bool TCVStatsList::MergeWith(TCVStatsList* Another, std::int32_t EntriesCount, std::int32_t tokenlimit,
                             std::int32_t another_tokenlimit) {
  // Merging a list with itself would double its totals.
  if (!Another || Another == this) return false;
  ReportShortMessage(kStatsMergeMessage);
  // The full names of this list's texts, so that each look-up is one hash
  // probe whatever the number of texts.
  std::unordered_set<WideString> present;
  present.reserve(static_cast<std::size_t>(Count() + Another->Count()));
  for (std::int32_t i = 0; i < Count(); ++i) present.insert(Entry(i)->FullFileName());
  const std::int32_t n = Another->Count();
  for (std::int32_t i = 0; i < n; ++i) {
    ReportPercent(PercentOf(i, n));
    MyYieldProcess();
    const TOne_text_stats_rec d = Another->Entry(i)->DataFormatted();
    // insert answers false for a name that is already there, which skips texts this list has as
    // well as repeats within Another.
    if (!present.insert(d.file_name).second) continue;
    // The record carries its full path, so the new entry files its folder in this list's table.
    // The false keeps that table; clearing it would strip the entries already here of their
    // folders.
    Add(std::make_unique<TStatsEntry>(d, this, false));
  }

  TOneTextStatsRaw& mine = Overall_stats;
  // A working copy, because MergeTriple takes its second record by non-const reference and Another
  // is to stay unchanged.
  TOneTextStatsRaw other = Another->Overall_stats;
  // Standardised ratios worked out over different numbers of tokens cannot be combined, so the
  // mean is set to 0 and its column then shows 0.
  if (tokenlimit == another_tokenlimit)
    MergeTriple(mine, other, kStatsTripleSttr);
  else
    mine.sttr_mean = 0;
  // The size is unsigned and stops at 4294967295, twice the range of AddSaturated, so it is added
  // separately in 64 bits.
  mine.text_size = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(std::uint64_t{mine.text_size} + other.text_size, std::numeric_limits<std::uint32_t>::max()));
  // Types cannot be added up, since a word found in both lists would count twice; the caller
  // supplies the figure.
  mine.types = EntriesCount;
  AddSaturated(mine.tokens, other.tokens);
  AddSaturated(mine.stop_tokens_removed, other.stop_tokens_removed);
  AddSaturated(mine.stop_types_removed, other.stop_types_removed);
  AddSaturated(mine.numbers_removed, other.numbers_removed);
  // Means and deviations cannot simply be summed, so these groups are merged as triples together
  // with their counts.
  for (const std::size_t offset : {kStatsTripleTokensUsed, kStatsTripleSentences, kStatsTripleParagraphs,
                                   kStatsTripleHeadings, kStatsTripleSections})
    MergeTriple(mine, other, offset);
  for (std::size_t k = 0; k < 51; ++k) AddSaturated(mine.word_lengths[k], other.word_lengths[k]);
  ReportPercent(0);
  return true;
}

// --- texts and folders --------------------------------------------------------------

std::int32_t TCVStatsList::DoAFilenameSearchAndReplace(WideView search, WideView replace, bool within_path_only) {
  // An empty text would be found at the start of every name, so it replaces nothing.
  if (search.empty()) return 0;
  const WideString upper_search = UpperCaseLocale(GetLCID(), search);
  std::int32_t replaced = 0;
  if (within_path_only) {
    const std::int32_t n = folderlist.Count();
    for (std::int32_t i = 0; i < n; ++i) {
      ReportPercent(PercentOf(i, n));
      MyYieldProcess();
      WideString folder = folderlist.Strings(i);
      if (ReplaceFirstIgnoringCase(GetLCID(), folder, search, upper_search, replace)) {
        // The folder keeps its place in the table, so every entry that refers to it moves along,
        // and the count returned is of folders, not texts. Two folders may end up with the same
        // path; both items stay and the entries' indexes remain valid.
        folderlist.SetStrings(i, folder);
        ++replaced;
      }
    }
  } else {
    const std::int32_t n = Count();
    for (std::int32_t i = 0; i < n; ++i) {
      ReportPercent(PercentOf(i, n));
      MyYieldProcess();
      // Edits the bare name in place; the folder part is not searched in this mode.
      if (ReplaceFirstIgnoringCase(GetLCID(), Entry(i)->fdata.file_name, search, upper_search, replace)) ++replaced;
    }
  }
  ReportPercent(0);
  return replaced;
}

std::int32_t TCVStatsList::FilesStillExisting() {
  // Only a folder that is itself gone lets later texts of it count as
  // missing without a look; a missing file says nothing about its
  // neighbours.
  std::unordered_set<WideString> missing_folders;
  std::int32_t found = 0;
  for (std::int32_t i = 0; i < Count(); ++i) {
    MyYieldProcess();
    TStatsEntry* e = Entry(i);
    const WideString folder = e->FolderName();
    bool exists = false;
    // A folder is tested only after one of its files was missing, and once known to be gone it
    // spares the look-up for its other texts: 1000 texts in one lost folder cost one file test and
    // one folder test. Texts without a folder are looked up each time.
    if (folder.empty() || !missing_folders.contains(folder)) {
      exists = DriveAndFileExist(e->FullFileName());
      if (!exists && !folder.empty() && !DriveAndFolderExist(folder)) missing_folders.insert(folder);
    }
    e->fdata.file_exists = exists ? 1 : 0;
    if (exists) ++found;
  }
  return found;
}

WideString TCVStatsList::GetStatsFilename(std::int32_t i) const {
  if (i < 0 || i >= Count()) return {};
  return Entry(i)->FullFileName();
}

TCentralityPair TCVStatsList::GetCentralityScore(std::int32_t i) const {
  // An index out of range gives the same pair as a cleared score, so a caller cannot tell the two
  // apart.
  if (i < 0 || i >= Count()) return {0, 0};
  const TOne_text_stats_rec& r = Entry(i)->fdata;
  return {r.centrality_mean, r.centrality_sd};
}

void TCVStatsList::SetCentralityScore(std::int32_t i, TCentralityPair pair) {
  if (i < 0 || i >= Count()) return;
  TOne_text_stats_rec& r = Entry(i)->fdata;
  r.centrality_mean = pair.first;
  r.centrality_sd = pair.second;
}

void TCVStatsList::ClearCentralityScores() {
  for (std::int32_t i = 0; i < Count(); ++i) SetCentralityScore(i, {0, 0});
}

// --- grid ------------------------------------------------------------------------------

bool TCVStatsList::IsEmptyDataColumn(std::int32_t ACol) {
  const bool result = TCVBaseLemmaMatchCapableList::IsEmptyDataColumn(ACol);
  // Grid columns run one ahead of the statistics columns, hence ACol - 1 below. A column with some
  // value above 0 keeps the base class's answer, not a plain false, so one the base calls empty
  // stays empty.
  if (ACol <= 1 || ACol > kStatsColumnCount) return result;
  // Every row counts: the overall record (row 0) and each entry.
  for (std::int32_t row = 0; row <= Count(); ++row)
    if (StatsData(ACol - 1, row).n > 0) return result;
  return true;
}

const TOne_text_stats_rec* TCVStatsList::GridRowRecord(std::int32_t row, TOne_text_stats_rec& scratch) {
  // The result points either at Overall_stats or into scratch, so scratch must outlive its use and
  // the next call overwrites it. With the overall row shown, grid row 3 is entry 2; without it,
  // row 3 is entry 3. Null means there is no such row.
  std::int32_t r = row;
  if (OverallCount() == 1) {
    if (r == 0) return &Overall_stats;
    --r;
  }
  if (r < 0 || r >= Count()) return nullptr;
  scratch = Entry(r)->DataFormatted();
  return &scratch;
}

void TCVStatsList::DrawgridDataRec(std::int32_t ACurrentCol, std::int32_t& aRow, Byte aGridKind,
                                   drawgrid_data_rec& d) {
  TCVBaseLemmaMatchCapableList::DrawgridDataRec(ACurrentCol, aRow, aGridKind, d);
  // The base call has filled in the row kind and true column that the rest depends on; other rows
  // are left as it drew them.
  if (!d.is_data_row) return;
  const std::int32_t data_col = d.true_column;
  TOne_text_stats_rec scratch;
  // The file list grid has its own columns: 0 numbers the rows from 1 and 1 holds the path.
  if (aGridKind == kFileListGridKind) {
    if (data_col == 0) {
      d.data_type = ddt_integer;
      d.value = static_cast<Single>(aRow + 1);
    } else if (data_col == 1) {
      if (const TOne_text_stats_rec* rec = GridRowRecord(aRow, scratch)) {
        d.data_type = ddt_text;
        d.text = rec->file_name;
      }
    }
    return;
  }
  if (data_col <= 0 || data_col > kStatsColumnCount) return;
  const TOne_text_stats_rec* rec = GridRowRecord(aRow, scratch);
  if (!rec) return;
  const std::int32_t col = data_col - 1;
  if (col == stats_filename) {
    d.data_type = ddt_text;
    d.text = rec->file_name;
    return;
  }
  const Single v = DataFromSort(col, *rec).n;
  // Written as a negation so that NaN is left blank along with zero and negative values.
  if (!(v > 0)) {
    // Not shown.
    d.data_type = ddt_text;
    d.text.clear();
    d.value = 0;
    return;
  }
  d.value = v;
  d.data_type = StatsColumnHasDecimals(col) ? ddt_decimal : ddt_integer;
}

// --- streams and files --------------------------------------------------------------

bool TCVStatsList::SaveToStream(TStream& Stream) {
  try {
    // WriteStatsRaw knows only the full layout, and a reader chooses by version, so the version
    // must be raised before the base list is written. A higher version is kept.
    SetVersionNumber(std::max(VersionNumber(), kFullRecordVersion));
    const bool ok = TCVBaseLemmaMatchCapableList::SaveToStream(Stream);
    WriteStatsRaw(Stream, Overall_stats);
    Stream.WriteInt32(folderlist.Count());
    // An empty folder is still written: leaving it out would shift the index of each later one.
    // The conversion is called with true here and false on reading, and the two calls must stay
    // paired.
    for (const WideString& folder : folderlist.Items())
      WriteAString(Stream, folder.empty() ? WideString() : ConvertedAppFolderInFilename(folder, true));
    WriteAString(Stream, Overall_stats.file_name);
    return ok;
  } catch (const std::exception&) {
    Stream.NoteCaughtFailure();
    return false;
  }
}

bool TCVStatsList::ReadFromStream(TStream& Stream) {
  try {
    // Old folders and totals go before anything is read, so a failed read cannot leave them mixed
    // with the new entries.
    folderlist.Clear();
    Overall_stats = TOne_text_stats_rec{};
    Overall_stats.file_name = WideString(kStatsOverallLabel);
    if (!TCVBaseLemmaMatchCapableList::ReadFromStream(Stream)) return false;
    return ReadOverallAndFolders(Stream);
  } catch (const std::exception&) {
    Stream.NoteCaughtFailure();
    return false;
  }
}

bool TCVStatsList::ReadOverallAndFolders(TStream& Stream) {
  const std::int32_t version = VersionNumber();
  static_cast<TOneTextStatsRaw&>(Overall_stats) = ReadStatsRaw(Stream, version);
  const std::int32_t n = Stream.ReadInt32();
  // Every folder takes at least its length field.
  if (!Stream.CountFits(n, version >= kAStringVersion ? 4 : 1, "count of folders")) return false;
  for (std::int32_t i = 0; i < n; ++i) {
    const WideString folder = ReadStatsName(Stream, version, Codepage);
    // Added without looking for an equal path, so each folder keeps the position it was saved at.
    folderlist.Add(folder.empty() ? folder : ConvertedAppFolderInFilename(folder, false));
  }
  Overall_stats.file_name = ReadStatsName(Stream, version, Codepage);
  return true;
}

bool TCVStatsList::SaveToFile(WideView filename) {
  try {
    return ReplaceFileWith(PathFromWide(filename), [this](TStream& s) {
      // The check record goes first, because ReadFromFile tests it before it reads the list; if it
      // cannot be written, the list is not tried.
      return DiskSignatureISOKForToolAndList(s, lt_statistics, 0) && SaveToStream(s);
    });
  } catch (const std::exception&) {
    LogCaughtFailure("TCVStatsList::SaveToFile: " + Utf16ToUtf8(filename));
    return false;
  }
}

bool TCVStatsList::ReadFromFile(WideView filename) {
  try {
    TFileStream file(PathFromWide(filename), TFileStream::Mode::OpenRead);
    // A refused check record and a failed list both fall through to the log line, which takes the
    // details noted in the stream. A file that cannot be opened raises and is logged below.
    if (DiskSignatureISOKForToolAndList(file, lt_statistics, 1) && ReadFromStream(file)) return true;
    LogStreamFailure("TCVStatsList::ReadFromFile", file);
    return false;
  } catch (const std::exception&) {
    LogCaughtFailure("TCVStatsList::ReadFromFile: " + Utf16ToUtf8(filename));
    return false;
  }
}

std::vector<WideString> TCVStatsList::TextExportLines(std::span<const WideString> headings) {
  std::vector<WideString> lines;
  const TFormatSettings& fs = DefaultFormatSettings();
  const auto label_of = [&headings](std::int32_t c) -> WideView {
    // The headings are numbered like the grid, one ahead: column 0 takes its label from
    // headings[1]. A column whose label is missing or empty is left out of the export.
    const std::size_t i = static_cast<std::size_t>(c) + 1;
    return i < headings.size() ? WideView(headings[i]) : WideView();
  };
  const auto export_record = [&](const TOne_text_stats_rec& rec, std::int32_t file_number) {
    for (std::int32_t c = 0; c < kStatsColumnCount; ++c) {
      const WideView label = label_of(c);
      if (label.empty()) continue;
      MyYieldProcess();
      const WideString head = Format(fs, u"\t%s:\t", {label});
      if (c == stats_filename) {
        lines.emplace_back(kStatsExportRule);
        // A number of 0 means the record gets no FILE line, as for the overall record and for a
        // single text.
        if (file_number > 0) {
          WideString file_line(1, u'\t');
          file_line += Format(fs, u"***** FILE %d", {file_number});
          lines.push_back(std::move(file_line));
        }
        lines.push_back(head + rec.file_name);
        lines.emplace_back(kStatsExportRule);
        continue;
      }
      const Single v = DataFromSort(c, rec).n;
      lines.push_back(head + Format(fs, StatsColumnHasDecimals(c) ? u"%3.2n" : u"%0.n", {v}));
    }
  };
  // With exactly one entry the overall record would repeat it and is left out; an empty list still
  // exports it.
  if (Count() != 1) export_record(Overall_stats, 0);
  for (std::int32_t i = 0; i < Count(); ++i) export_record(Entry(i)->DataFormatted(), Count() > 1 ? i + 1 : 0);
  return lines;
}

bool TCVStatsList::SaveToTextFile(WideView filename, std::span<const WideString> headings) {
  try {
    const std::vector<WideString> lines = TextExportLines(headings);
    // At least one record is always exported, so no lines means that no column had a label, and no
    // file is written.
    if (lines.empty()) return false;
    return SaveUtf16TextFile(PathFromWide(filename), lines);
  } catch (const std::exception&) {
    LogCaughtFailure("TCVStatsList::SaveToTextFile: " + Utf16ToUtf8(filename));
    return false;
  }
}

}  // namespace cv7
