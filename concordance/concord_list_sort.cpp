// Sorting and finding of the concordance list. Every key is computed once
// per line and level before a sort (collation keys for words and texts), and
// the lines are ordered by a stable sort over the levels in use.
#include <algorithm>
#include <bit>
#include <string_view>
#include <unordered_map>
#include <utility>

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

std::string TConcordanceList::CollationKeyOf(const TConcordText& text, std::int32_t from, std::int32_t length,
                                             LCID lcid, std::uint32_t flags) const {
  // A stretch from a file may lie partly outside the line: only what exists
  // is taken.
  const std::int32_t first = std::clamp(from, 0, text.Length());
  const std::int32_t last = std::clamp(from + std::max(length, 0), first, text.Length());
  const auto f = static_cast<std::size_t>(first);
  const auto n = static_cast<std::size_t>(last - first);
  if (text.Unicode()) return CollationKey(lcid, WideView(text.Wide()).substr(f, n), flags);
  return CollationKey(lcid, Codepage, std::string_view(text.Narrow()).substr(f, n), flags);
}

TConcordanceList::TSortKey TConcordanceList::KeyOf(std::int32_t row, TConcordanceEntry& e, Byte level) {
  const TConcordEntryRec& d = e.fData;
  const concordance_sort_type code = sort_codes_[level];
  const std::uint32_t flags = fSpecialCmpFlags[level];
  TSortKey key;
  if (code <= kSortLastPosition) {
    const TSortInfoRec r = SortInfoAtPosition(d, SpanOfSortCode(code));
    if (r.coll_length > 0) key.bytes = CollationKeyOf(d.conc_line, d.midpoint + r.start_position, r.coll_length,
                                                      GetLCID(), flags);
    return key;
  }
  switch (code) {
    case kSortContextWord: {
      const TSortInfoRec r = GetSortInfo(d.other_context_words, 0);
      if (r.coll_length > 0) key.bytes = CollationKeyOf(d.conc_line, d.midpoint + r.start_position, r.coll_length,
                                                        LOCALE_USER_DEFAULT, 0);
      break;
    }
    case kSortSet:
      key.bytes = CollationKey(LOCALE_USER_DEFAULT, CategoryAndColourString(row, kSetColumn), flags);
      break;
    case kSortFileName: {
      const std::int32_t text_row = TextRowOf(d);
      if (text_row >= 0) key.bytes = CollationKey(LOCALE_USER_DEFAULT, FilenameList()->GetFullFilenameOf(text_row, false));
      break;
    }
    case kSortDate:
      key.real = d.textfile_date;
      break;
    case kSortTagContext:
      key.bytes = CollationKeyOf(d.tag_context, 0, d.tag_context.Length(), GetLCID(), CompareFlags());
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
      key.bytes = CollationKeyOf(d.conc_line, 0, d.conc_line.Length(), GetLCID(), CompareFlags());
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
  // The keys are held packed: a key object per line and level cost a few
  // hundred bytes a line, the bulk of a large concordance's peak. Per line
  // and level one 8-byte value (the number, the real's bits, or where the
  // collation key starts in one shared buffer) and the key's length.
  const auto rows = static_cast<std::size_t>(finish - start + 1);
  const std::size_t width = levels.size();
  std::vector<std::uint64_t> values(rows * width);
  std::vector<std::uint32_t> lengths(rows * width);
  std::string key_bytes;
  // The keys of the words around the node repeat (a vocabulary's worth of
  // them): each is kept once.
  std::vector<bool> of_words;
  for (Byte level : levels) of_words.push_back(sort_codes_[level] <= kSortLastPosition);
  std::unordered_map<std::string, std::uint64_t> word_keys;
  for (std::size_t r = 0; r < rows; ++r) {
    MyYieldProcess();
    const auto row = static_cast<std::int32_t>(static_cast<std::size_t>(start) + r);
    TConcordanceEntry& entry = *AsLine(CurrentList[static_cast<std::size_t>(row)]);
    for (std::size_t k = 0; k < width; ++k) {
      const TSortKey key = KeyOf(row, entry, levels[k]);
      std::uint64_t& value = values[r * width + k];
      switch (kinds[k]) {
        case TKeyKind::bytes: {
          lengths[r * width + k] = static_cast<std::uint32_t>(key.bytes.size());
          const auto kept =
              of_words[k] ? word_keys.emplace(key.bytes, key_bytes.size()) : std::pair{word_keys.end(), true};
          if (!kept.second) {
            value = kept.first->second;
            break;
          }
          value = key_bytes.size();
          key_bytes += key.bytes;
          break;
        }
        case TKeyKind::number:
          value = std::bit_cast<std::uint64_t>(key.number);
          break;
        case TKeyKind::real:
        case TKeyKind::date:
          value = std::bit_cast<std::uint64_t>(key.real);
          break;
      }
    }
  }
  const auto compare = [&](std::size_t k, std::size_t a, std::size_t b) -> std::int32_t {
    const std::uint64_t x = values[a * width + k];
    const std::uint64_t y = values[b * width + k];
    switch (kinds[k]) {
      case TKeyKind::bytes:
        return Sign(std::string_view(key_bytes).substr(x, lengths[a * width + k]),
                    std::string_view(key_bytes).substr(y, lengths[b * width + k]));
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
  return comparefunct(GetLCID(), Codepage, AsLine(entry)->fData.conc_line.Data(), base_compare_pointer,
                      CompareFlags());
}

std::int32_t TConcordanceList::PositionTest(TCVBaseListObject* entry, bool at_start, bool at_end, bool is_number) {
  const TConcordText& line = AsLine(entry)->fData.conc_line;
  if (comparing_case_sensitively) return PosWordComparison(line.Data(), at_start, at_end, is_number);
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
