// Sorting and finding of the concordance list. Every key is computed once
// per line and level before a sort (collation keys for words and texts, one
// per distinct word; made without the collator for ASCII texts), and the
// lines are ordered by a stable sort over the levels in use.
#include <algorithm>
#include <bit>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "concordance/ascii_sort_keys.h"
#include "concordance/concord_filenames.h"
#include "concordance/concord_list.h"
#include "platform/code_pages.h"
#include "platform/collation.h"
#include "platform/locales.h"
#include "suite/general/julian_date_routines.h"
#include "suite/general/mykpsmall.h"

namespace cv7 {

namespace {

// Codes above this keep the base list's column sort.
constexpr concordance_sort_type kLastLineKey = 30;
constexpr std::int32_t kSetColumn = 2;

TConcordanceEntry* AsLine(TCVBaseListObject* e) { return static_cast<TConcordanceEntry*>(e); }

template <class T>
std::int32_t Sign(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// What the key of a word level depends on besides the level: the word's
// code units as stored, led by 1; 0 alone when no word stands at the
// position (an empty key, told apart from a word whose stretch lies
// outside the line: the key of an empty text). False for the levels whose
// key is made line by line.
bool WordKeyTextOf(const TConcordEntryRec& d, concordance_sort_type code, std::string& text) {
  TSortInfoRec r;
  if (code <= kSortLastPosition)
    r = SortInfoAtPosition(d, SpanOfSortCode(code));
  else if (code == kSortContextWord)
    r = GetSortInfo(d.other_context_words, 0);
  else
    return false;
  if (r.coll_length <= 0) {
    text.assign(1, '\0');
    return true;
  }
  // The stretch CollationKeyOf takes.
  const TConcordText& line = d.conc_line;
  const std::int32_t from = d.midpoint + r.start_position;
  const std::int32_t first = std::clamp(from, 0, line.Length());
  const std::int32_t last = std::clamp(from + std::int32_t{r.coll_length}, first, line.Length());
  const auto f = static_cast<std::size_t>(first);
  const auto n = static_cast<std::size_t>(last - first);
  text.assign(1, '\1');
  if (line.Unicode())
    text.append(reinterpret_cast<const char*>(line.Wide().data() + f), n * sizeof(char16_t));
  else
    text.append(line.Narrow().data() + f, n);
  return true;
}

// The same for a file-name level: the row of the line's text, led by 2.
void TextRowKeyText(std::int32_t text_row, std::string& text) {
  text.assign(1, '\2');
  text.append(reinterpret_cast<const char*>(&text_row), sizeof text_row);
}

// The first byte of a distinct key of a sort level: what follows is a key
// of ascii_sort_keys.h, or the collator's own key.
constexpr char kAsciiKey = 'a';
constexpr char kCollatorKey = 'c';

// The rank of each distinct led key in the collator's order (equal keys,
// equal ranks). Two ASCII keys compare as they are; a pair with a
// collator's key compares the collator's keys of both, that of an ASCII
// text made (once) by collator_key_of when first needed. A key of nothing
// (no word at the position) sorts first under either kind.
template <class CollatorKeyOf>
std::vector<std::uint32_t> RanksOfKeys(const std::vector<std::string>& distinct, CollatorKeyOf&& collator_key_of) {
  std::vector<std::string> collator_keys(distinct.size());
  std::vector<bool> made(distinct.size());
  const auto collator_key = [&](std::uint32_t id) -> std::string_view {
    const std::string& led = distinct[id];
    if (led[0] == kCollatorKey) return std::string_view(led).substr(1);
    if (!made[id]) {
      collator_keys[id] = collator_key_of(id);
      made[id] = true;
    }
    return collator_keys[id];
  };
  const auto less = [&](std::uint32_t a, std::uint32_t b) {
    const std::string& x = distinct[a];
    const std::string& y = distinct[b];
    if (x.size() == 1 || y.size() == 1) return x.size() == 1 && y.size() != 1;
    if (x[0] == kAsciiKey && y[0] == kAsciiKey) return x < y;
    return collator_key(a) < collator_key(b);
  };
  std::vector<std::uint32_t> by_key(distinct.size());
  for (std::size_t i = 0; i < by_key.size(); ++i) by_key[i] = static_cast<std::uint32_t>(i);
  std::sort(by_key.begin(), by_key.end(), less);
  std::vector<std::uint32_t> rank(distinct.size());
  std::uint32_t next = 0;
  for (std::size_t i = 0; i < by_key.size(); ++i) {
    if (i > 0 && less(by_key[i - 1], by_key[i])) ++next;
    rank[by_key[i]] = next;
  }
  return rank;
}

}  // namespace

// ---------------------------------------------------------------------------
// Sort settings
// ---------------------------------------------------------------------------

void TConcordanceList::Set1Sort(Byte index, std::int16_t Value) {
  TCVBaseLemmaMatchCapableList::Set1Sort(index, Value);
  if (index >= kSortLevels) return;
  const auto code = static_cast<concordance_sort_type>(std::clamp<std::int16_t>(Value, 0, 255));
  sort_codes_[index] = code;
  if (code > kLastLineKey) return;
  CVSortSettings.mainsorts[index] = SortCompare(&TConcordanceList::CompareByKey);
  CVSortSettings.SortIsPrivate[index] = false;
  if (code <= kSortLastPosition || code == kSortSet || code == kSortHighlights) TryToSetCaseSensitivity(index);
  if (index == 0 && code <= kSortLastPosition) fcurrentsort_span = SpanOfSortCode(code);
}

void TConcordanceList::Set2Sorts(concordance_sort_type one, concordance_sort_type two) {
  Set1Sort(0, one);
  Set1Sort(1, two);
  CVSortSettings.knows_whether_alph_ascending = true;
}

void TConcordanceList::Set3Sorts(concordance_sort_type one, concordance_sort_type two, concordance_sort_type three) {
  Set1Sort(0, one);
  Set1Sort(1, two);
  Set1Sort(2, three);
  CVSortSettings.knows_whether_alph_ascending = true;
}

void TConcordanceList::TryToSetCaseSensitivity(Byte index) {
  if (index >= kSortLevels) return;
  const TConcSettingsRec32& s = Settings();
  const bool case_sensitive =
      index == 0 ? s.SortCaseSensitive1() : (index == 1 ? s.SortCaseSensitive2() : s.SortCaseSensitive3());
  fSpecialCmpFlags[index] = case_sensitive ? 0 : NORM_IGNORECASE;
}

void TConcordanceList::SetSortDirections() {
  for (Byte i = 0; i < kSortLevels; ++i) {
    const concordance_sort_type code = sort_codes_[i];
    SetSortAscends(i, code < kSortSet || code == kSortHighlights || code == kSortWholeLine);
  }
}

void TConcordanceList::SetSortSettingsToDefault(bool clearing) {
  TCVBaseLemmaMatchCapableList::SetSortSettingsToDefault(clearing);
  Set1Sort(0, kSortNode);
  Set1Sort(1, kSortFileName);
  SetSortAscends(0, true);
  SetSortAscends(1, true);
}

void TConcordanceList::EnsureAlphabeticalAscendingSort() { Set2Sorts(kSortFileName, kSortWordNum); }

void TConcordanceList::SortAlphabeticallyAscending() {
  TCVBaseLemmaMatchCapableList::SortAlphabeticallyAscending();
  Set2Sorts(kSortNode, kSortNode - 1);
  SetSortAscends(0, true);
  CompleteResort(1, false);
}

void TConcordanceList::CompleteResort(std::int32_t TrueCol, bool with_undo) {
  DoASort(TrueCol, 0, Count() - 1, with_undo);
}

// ---------------------------------------------------------------------------
// Keys
// ---------------------------------------------------------------------------

TConcordanceList::TKeyKind TConcordanceList::KeyKindOf(concordance_sort_type code) {
  if (code <= kSortLastPosition) return TKeyKind::bytes;
  switch (code) {
    case kSortContextWord:
    case kSortSet:
    case kSortFileName:
    case kSortTagContext:
    case kSortWholeLine:
      return TKeyKind::bytes;
    case kSortDate:
      return TKeyKind::date;
    case kSortPercent:
    case 20:
    case 22:
    case 24:
    case kSortPosInSection:
      return TKeyKind::real;
    default:
      return TKeyKind::number;
  }
}

std::int32_t TConcordanceList::CompareKeys(TKeyKind kind, const TSortKey& a, const TSortKey& b) {
  switch (kind) {
    case TKeyKind::bytes:
      return Sign(a.bytes, b.bytes);
    case TKeyKind::number:
      return Sign(a.number, b.number);
    case TKeyKind::date:
      return CompareJulianDates(a.real, b.real);
    case TKeyKind::real:
      break;
  }
  return Sign(a.real, b.real);
}

void TConcordanceList::CollationKeyOf(const TConcordText& text, std::int32_t from, std::int32_t length, LCID lcid,
                                      std::uint32_t flags, bool ascii_keys, TSortKey& key) const {
  // A stretch from a file may lie partly outside the line: only what exists
  // is taken.
  const std::int32_t first = std::clamp(from, 0, text.Length());
  const std::int32_t last = std::clamp(from + std::max(length, 0), first, text.Length());
  const auto f = static_cast<std::size_t>(first);
  const auto n = static_cast<std::size_t>(last - first);
  if (text.Unicode()) {
    CollationKeyOf(WideView(text.Wide()).substr(f, n), lcid, flags, ascii_keys, key);
    return;
  }
  const std::string_view bytes = std::string_view(text.Narrow()).substr(f, n);
  const TAsciiSortKeys* table = ascii_keys ? TAsciiSortKeys::For(lcid, flags) : nullptr;
  key.bytes.clear();
  key.ascii = table != nullptr && TAsciiSortKeys::CodePageKeepsAscii(Codepage) && table->AppendKey(bytes, key.bytes);
  if (!key.ascii) key.bytes = CollationKey(lcid, Codepage, bytes, flags);
}

void TConcordanceList::CollationKeyOf(WideView text, LCID lcid, std::uint32_t flags, bool ascii_keys,
                                      TSortKey& key) const {
  const TAsciiSortKeys* table = ascii_keys ? TAsciiSortKeys::For(lcid, flags) : nullptr;
  key.bytes.clear();
  key.ascii = table != nullptr && table->AppendKey(text, key.bytes);
  if (!key.ascii) key.bytes = CollationKey(lcid, text, flags);
}

TConcordanceList::TSortKey TConcordanceList::KeyOf(std::int32_t row, TConcordanceEntry& e, Byte level,
                                                   bool ascii_keys) {
  const TConcordEntryRec& d = e.fData;
  const concordance_sort_type code = sort_codes_[level];
  const std::uint32_t flags = fSpecialCmpFlags[level];
  TSortKey key;
  if (code <= kSortLastPosition) {
    const TSortInfoRec r = SortInfoAtPosition(d, SpanOfSortCode(code));
    if (r.coll_length > 0)
      CollationKeyOf(d.conc_line, d.midpoint + r.start_position, r.coll_length, GetLCID(), flags, ascii_keys, key);
    return key;
  }
  switch (code) {
    case kSortContextWord: {
      const TSortInfoRec r = GetSortInfo(d.other_context_words, 0);
      if (r.coll_length > 0)
        CollationKeyOf(d.conc_line, d.midpoint + r.start_position, r.coll_length, LOCALE_USER_DEFAULT, 0, ascii_keys,
                       key);
      break;
    }
    case kSortSet:
      CollationKeyOf(CategoryAndColourString(row, kSetColumn), LOCALE_USER_DEFAULT, flags, ascii_keys, key);
      break;
    case kSortFileName: {
      const std::int32_t text_row = TextRowOf(d);
      if (text_row >= 0)
        CollationKeyOf(FilenameList()->GetFullFilenameOf(text_row, false), LOCALE_USER_DEFAULT, 0, ascii_keys, key);
      break;
    }
    case kSortDate:
      key.real = d.textfile_date;
      break;
    case kSortTagContext:
      CollationKeyOf(d.tag_context, 0, d.tag_context.Length(), GetLCID(), CompareFlags(), ascii_keys, key);
      break;
    case kSortTagDistance:
      key.number = d.tag_context_distance_from_SW;
      break;
    case kSortPercent:
      key.real = d.percent_of_file;
      break;
    case kSortWordNum:
      key.number = d.word_num;
      break;
    case kSortMeanWordRank:
      key.number = MeanWordRankOfLine(e);
      break;
    case kSortHighlights:
      key.number = HighlightedCollocateCount(row);
      break;
    case kSortWholeLine:
      CollationKeyOf(d.conc_line, 0, d.conc_line.Length(), GetLCID(), CompareFlags(), ascii_keys, key);
      break;
    case kSortBytePosition:
      key.number = d.byte_position;
      break;
    default: {
      // 19..26: sentence, paragraph, heading, section number, and the
      // position in each.
      const auto unit = static_cast<std::size_t>((code - kSortSentence) / 2);
      if ((code - kSortSentence) % 2 == 0) {
        key.number = d.Extra(kExtrasSentence + 4 * unit);
      } else {
        const std::int32_t position = d.Extra(kExtrasPosInSentence + 4 * unit);
        const std::int32_t size = d.Extra(kExtrasSentenceSize + 4 * unit);
        key.real = Settings().ShowPercentages() && size > 0 ? static_cast<double>(position) * 100 / size : position;
      }
      break;
    }
  }
  return key;
}

// ---------------------------------------------------------------------------
// Sorting
// ---------------------------------------------------------------------------

void TConcordanceList::SetBase(TCVBaseListObject* entry, Byte SortStage) {
  if (!entry || SortStage >= kSortLevels) return;
  base_key_ = KeyOf(compare_ID_base, *AsLine(entry), SortStage);
}

std::int32_t TConcordanceList::CompareByKey(TCVBaseListObject* entry) {
  const Byte level = std::min<Byte>(FSortStage, kSortLevels - 1);
  return CompareKeys(KeyKindOf(sort_codes_[level]), KeyOf(compare_ID_with, *AsLine(entry), level), base_key_);
}

void TConcordanceList::DoASort(std::int32_t ATrueCol, std::int32_t start, std::int32_t finish, bool with_undo) {
  ClearHighlightCollocFreqs();
  for (Byte i = 0; i <= std::min<Byte>(CVSortSettings.SortLevelsAvailable, kSortLevels - 1); ++i) {
    if (sort_codes_[i] > kLastLineKey) {
      TCVBaseLemmaMatchCapableList::DoASort(ATrueCol, start, finish, with_undo);
      return;
    }
  }
  if (ATrueCol >= 0) true_current_sort_column = ATrueCol;
  BeforeSorting();
  CVSortSettings.sort_is_alph_ascending = false;
  TWorkBaseSortInfoRec rec;
  rec.oldsettings = LastCVSortSettings;
  rec.newsettings = CVSortSettings;
  rec.start = start;
  rec.finish = finish;
  StableSortRange(std::max(start, 0), std::min(finish, Count() - 1));
  LastCVSortSettings = CVSortSettings;
  if (with_undo) PushSortingUndo(rec);
  AfterSorting();
}

void TConcordanceList::StableSortRange(std::int32_t start, std::int32_t finish) {
  if (start >= finish || fListBusy) return;
  fListBusy = true;
  // The levels in use; a level on the same column as the one above adds
  // nothing.
  std::vector<Byte> levels;
  for (Byte i = 0; i <= std::min<Byte>(CVSortSettings.SortLevelsAvailable, kSortLevels - 1); ++i)
    if (i == 0 || CVSortSettings.true_column_sort_nums[i] != CVSortSettings.true_column_sort_nums[i - 1])
      levels.push_back(i);
  std::vector<TKeyKind> kinds;
  std::vector<bool> ascending;
  for (Byte level : levels) {
    kinds.push_back(KeyKindOf(sort_codes_[level]));
    ascending.push_back(CVSortSettings.ascending_orders[level]);
  }
  // Per line and level one 8-byte value: the number, the real's bits, or
  // for a text key its rank among the level's distinct keys (equal keys,
  // equal ranks), so that the sort itself compares integers only.
  const auto rows = static_cast<std::size_t>(finish - start + 1);
  const std::size_t width = levels.size();
  std::vector<std::uint64_t> values(rows * width);
  // A text key's collation key is made once per distinct text: the words
  // around the node repeat (a vocabulary's worth of them across hundreds of
  // thousands of lines), and a file-name key once per text. Each level
  // keeps its distinct keys, each led by its kind (kAsciiKey: made from
  // ASCII characters without the collator); a word's own characters (its
  // code units as they are stored) find the key made for it before.
  struct TLevelKeys {
    std::vector<std::string> distinct;
    std::vector<std::int32_t> first_row;
    std::unordered_map<std::string, std::uint32_t> of_key;
    std::unordered_map<std::string, std::uint32_t> of_text;
  };
  std::vector<TLevelKeys> text_keys(width);
  std::string probe;
  const auto id_of_key = [](TLevelKeys& keys, TSortKey&& key, std::int32_t row) {
    std::string led;
    led.reserve(key.bytes.size() + 1);
    led.push_back(key.ascii ? kAsciiKey : kCollatorKey);
    led.append(key.bytes);
    const auto [it, added] = keys.of_key.emplace(std::move(led), static_cast<std::uint32_t>(keys.distinct.size()));
    if (added) {
      keys.distinct.push_back(it->first);
      keys.first_row.push_back(row);
    }
    return it->second;
  };
  for (std::size_t r = 0; r < rows; ++r) {
    MyYieldProcess();
    const auto row = static_cast<std::int32_t>(static_cast<std::size_t>(start) + r);
    TConcordanceEntry& entry = *AsLine(CurrentList[static_cast<std::size_t>(row)]);
    for (std::size_t k = 0; k < width; ++k) {
      std::uint64_t& value = values[r * width + k];
      if (kinds[k] == TKeyKind::bytes) {
        TLevelKeys& keys = text_keys[k];
        const concordance_sort_type code = sort_codes_[levels[k]];
        if (code == kSortFileName)
          TextRowKeyText(TextRowOf(entry.fData), probe);
        else if (!WordKeyTextOf(entry.fData, code, probe)) {
          value = id_of_key(keys, KeyOf(row, entry, levels[k], true), row);
          continue;
        }
        const auto found = keys.of_text.find(probe);
        if (found != keys.of_text.end()) {
          value = found->second;
          continue;
        }
        value = id_of_key(keys, KeyOf(row, entry, levels[k], true), row);
        keys.of_text.emplace(probe, static_cast<std::uint32_t>(value));
        continue;
      }
      const TSortKey key = KeyOf(row, entry, levels[k]);
      value = kinds[k] == TKeyKind::number ? std::bit_cast<std::uint64_t>(key.number)
                                           : std::bit_cast<std::uint64_t>(key.real);
    }
  }
  // Each distinct key's rank in the collator's order.
  for (std::size_t k = 0; k < width; ++k) {
    if (kinds[k] != TKeyKind::bytes) continue;
    const std::vector<std::uint32_t> rank = RanksOfKeys(text_keys[k].distinct, [&](std::uint32_t id) {
      const std::int32_t row = text_keys[k].first_row[id];
      return KeyOf(row, *AsLine(CurrentList[static_cast<std::size_t>(row)]), levels[k]).bytes;
    });
    for (std::size_t r = 0; r < rows; ++r) values[r * width + k] = rank[values[r * width + k]];
    text_keys[k] = TLevelKeys{};
  }
  const auto compare = [&](std::size_t k, std::size_t a, std::size_t b) -> std::int32_t {
    const std::uint64_t x = values[a * width + k];
    const std::uint64_t y = values[b * width + k];
    switch (kinds[k]) {
      case TKeyKind::bytes:
        return Sign(x, y);
      case TKeyKind::number:
        return Sign(std::bit_cast<std::int64_t>(x), std::bit_cast<std::int64_t>(y));
      case TKeyKind::date:
        return CompareJulianDates(std::bit_cast<double>(x), std::bit_cast<double>(y));
      case TKeyKind::real:
        break;
    }
    return Sign(std::bit_cast<double>(x), std::bit_cast<double>(y));
  };
  std::vector<std::uint32_t> order(rows);
  for (std::size_t r = 0; r < rows; ++r) order[r] = static_cast<std::uint32_t>(r);
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    for (std::size_t k = 0; k < width; ++k) {
      const std::int32_t c = compare(k, a, b);
      if (c != 0) return ascending[k] ? c < 0 : c > 0;
    }
    return false;
  });
  std::vector<TCVBaseListObject*> sorted(rows);
  for (std::size_t r = 0; r < rows; ++r) sorted[r] = CurrentList[static_cast<std::size_t>(start) + order[r]];
  std::copy(sorted.begin(), sorted.end(), CurrentList.begin() + start);
  ListModified |= lm_sorted;
  RowsChanged();
  fOrderValid = start == 0 && finish >= Count() - 1;
  fListBusy = false;
}

// ---------------------------------------------------------------------------
// Finding
// ---------------------------------------------------------------------------

std::int32_t TConcordanceList::CompareLineText(TCVBaseListObject* entry) {
  // The comparison reads up to a zero: a shared line's characters do not
  // end in one.
  const TConcordText& line = AsLine(entry)->fData.conc_line;
  if (line.Unicode())
    return comparefunct(GetLCID(), Codepage, WideString(line.Wide()).c_str(), base_compare_pointer, CompareFlags());
  return comparefunct(GetLCID(), Codepage, std::string(line.Narrow()).c_str(), base_compare_pointer, CompareFlags());
}

std::int32_t TConcordanceList::PositionTest(TCVBaseListObject* entry, bool at_start, bool at_end, bool is_number) {
  const TConcordText& line = AsLine(entry)->fData.conc_line;
  if (comparing_case_sensitively) {
    // Read up to a zero, as above.
    if (line.Unicode()) return PosWordComparison(WideString(line.Wide()).c_str(), at_start, at_end, is_number);
    return PosWordComparison(std::string(line.Narrow()).c_str(), at_start, at_end, is_number);
  }
  if (line.Unicode()) {
    const WideString upper = UpperCaseLocale(GetLCID(), line.Wide());
    return PosWordComparison(upper.c_str(), at_start, at_end, is_number);
  }
  const std::string upper = UpperCaseLocaleAnsi(GetLCID(), Codepage, line.Narrow());
  return PosWordComparison(upper.c_str(), at_start, at_end, is_number);
}

std::int32_t TConcordanceList::Find_Word(const void* w) {
  CompareWordsFunct = SortCompare(&TConcordanceList::CompareLineText);
  return TCVBaseLemmaMatchCapableList::Find_Word(w);
}

std::int32_t TConcordanceList::Find_PosWord(const void* w, bool case_sensitive, bool at_start, bool at_end,
                                            bool is_number, std::int32_t from_row) {
  FindWordPosFunct = FindWordPos(&TConcordanceList::PositionTest);
  return TCVBaseLemmaMatchCapableList::Find_PosWord(w, case_sensitive, at_start, at_end, is_number, from_row);
}

}  // namespace cv7
