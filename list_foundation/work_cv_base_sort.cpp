// Sorting and finding of TCVBaseDataClass.
//
// A list sorts itself on up to three levels. Level 0 sorts the whole range
// with one quicksort; levels 1 and 2 sort each run of entries that are equal
// at every level above. The comparers compare one entry with a base value
// the list stored beforehand (SetBase), so no entry data is copied per
// comparison. The quicksort is the classic one that picks the middle entry
// as pivot; the order of equal entries depends on it, so it is kept exactly
// (only its recursion goes into the smaller side, so the stack stays small).
// A range already strictly in order is left as it is without the quicksort,
// which could only give it the same order.
//
// Find_Word searches by halving when the list is known to be in ascending
// alphabetical order, otherwise it scans. Sort and search compare texts with
// the same collator and flags.
#include <algorithm>
#include <cmath>

#include "list_foundation/headings_u.h"
#include "list_foundation/work_cv_base.h"
#include "platform/code_pages.h"
#include "platform/collation.h"
#include "platform/format.h"
#include "suite/general/mykpsmall.h"
#include "suite/general/resource_strings.h"

namespace cv7 {

namespace {

// The shared empty texts passed as prefix and suffix when there are none.
const char16_t kEmptyWide[1] = {0};
const char kEmptyAnsi[1] = {0};

// A search word in the list's text mode, kept alive for the search.
struct ModeText {
  WideString wide;
  AnsiString ansi;
  const void* Pointer(bool unicode) const {
    return unicode ? static_cast<const void*>(wide.c_str()) : static_cast<const void*>(ansi.c_str());
  }
};

ModeText FromWide(WideView w, bool unicode, std::uint16_t code_page) {
  ModeText t;
  if (unicode)
    t.wide = WideString(w);
  else
    t.ansi = WideToCodePage(code_page, w);
  return t;
}

ModeText FromAnsi(std::string_view a, bool unicode, std::uint16_t code_page) {
  ModeText t;
  if (unicode)
    t.wide = CodePageToWide(code_page, a);
  else
    t.ansi = AnsiString(a);
  return t;
}

}  // namespace

// ---------------------------------------------------------------------------
// Sort requests
// ---------------------------------------------------------------------------

void TCVBaseDataClass::DoASort(std::int32_t ATrueCol, std::int32_t start, std::int32_t finish, bool with_undo) {
  if (ATrueCol >= 0) true_current_sort_column = ATrueCol;
  BeforeSorting();
  CVSortSettings.sort_is_alph_ascending = CVSortSettings.main_sort_is_alphabetical && start <= 0 &&
                                          finish >= fCount - 1 && CVSortSettings.ascending_orders[0];
  TWorkBaseSortInfoRec rec;
  rec.oldsettings = LastCVSortSettings;
  rec.newsettings = CVSortSettings;
  rec.start = start;
  rec.finish = finish;
  MultiLevelSort(start, finish);
  LastCVSortSettings = CVSortSettings;
  if (with_undo) PushSortingUndo(rec);
  if (ATrueCol >= 0 && fGridHeadings) {
    const std::int32_t col = fGridHeadings->CurrentColumnNumber(ATrueCol);
    if (col >= 0) fGridHeadings->SetMainSortColumn(col, CVSortSettings.ascending_orders[0]);
  }
  AfterSorting();
}

void TCVBaseDataClass::DoAlphabeticalAscendingSort() {
  EnsureAlphabeticalAscendingSort();
  DoASort(-1, 0, fCount - 1, false);
  // DoASort ended with AfterSorting: running it again at once can only
  // repeat the same work where the list says it is repeatable.
  if (!AfterSortingIsRepeatable()) AfterSorting();
}

void TCVBaseDataClass::MultiLevelSort(std::int32_t start, std::int32_t finish) {
  if (fListBusy) return;
  fListBusy = true;
  fSort_start = start;
  fSort_Finish = finish;
  start = std::max(start, 0);
  finish = std::min(finish, fCount - 1);
  const bool whole_list = start == 0 && finish >= fCount - 1;
  bool level0_sorted = false;
  if (start < finish) {
    ListModified |= lm_sorted;
    bool stopped = false;
    for (Byte i = 0; i < kSortLevels; ++i) {
      compare_ID_base = start;
      FSortStage = i;
      if (stopped || CVSortSettings.SortLevelsAvailable < i) continue;
      if (finish - start > 5000) ReportShortMessage(Format(u"%s : %d", {CVSort, i + 1}));
      if (i == 0) {
        const TCVBaseListSortCompare c =
            CVSortSettings.SortIsPrivate[0] ? CVSortSettings.privatesorts[0] : CVSortSettings.mainsorts[0];
        level0_sorted = c != nullptr;
        stopped = !SortOneRange(0, start, finish);
      } else {
        stopped = !SortGroups(i, start, finish);
      }
    }
    RowsChanged();
  }
  if (whole_list && (level0_sorted || fCount <= 1)) fOrderValid = true;
  fListBusy = false;
}

bool TCVBaseDataClass::SortOneRange(Byte level, std::int32_t L, std::int32_t R) {
  const TSortSettings& s = CVSortSettings;
  // Whether every entry of the range comes strictly after the one before it
  // (before it, for a descending level). Such a range has no two equal
  // entries, so any sort leaves it as it is: one comparison an entry proves
  // it where the quicksort makes about log2(n) times as many. Lists often
  // come in order already (a word list is made in its own order).
  auto strictly_in_order = [&](TCVBaseListSortCompare c) {
    const Byte stage = FSortStage;
    const bool asc = s.ascending_orders[stage];
    for (std::int32_t i = L + 1; i <= R; ++i) {
      if ((i & 4095) == 0) MyYieldProcess();
      compare_ID_base = i - 1;
      SetBase(CurrentList[static_cast<std::size_t>(i) - 1], stage);
      const std::int32_t r = CallCompare(c, i);
      if (asc ? r <= 0 : r >= 0) return false;
    }
    return true;
  };
  if (s.SortIsPrivate[level]) {
    const TCVBaseListSortCompare c = s.privatesorts[level];
    if (!c) return false;
    QuickSort(L, R, c);
    return c != static_cast<TCVBaseListSortCompare>(&TCVBaseDataClass::DefaultPrivateComparison);
  }
  const TCVBaseListSortCompare c = s.mainsorts[level];
  if (!c) return false;
  if (!strictly_in_order(c)) QuickSort(L, R, c);
  return true;
}

bool TCVBaseDataClass::SortGroups(Byte level, std::int32_t start, std::int32_t finish) {
  const TSortSettings& s = CVSortSettings;
  if (s.true_column_sort_nums[level] == s.true_column_sort_nums[level - 1]) return true;
  for (Byte k = 0; k < level; ++k)
    if (!s.mainsorts[k]) return false;
  bool go_on = true;
  std::int32_t base = start;
  do {
    // The run of entries equal to the entry at base at every level above
    // this one, ending at finish at the latest.
    compare_ID_base = base;
    std::int32_t with = base + 1;
    if (level == 1) {
      FSortStage = 0;
      SetBase(CurrentList[static_cast<std::size_t>(base)], 0);
      while (with <= finish && CallCompare(s.mainsorts[0], with) == 0) ++with;
    } else {
      while (with <= finish) {
        bool equal = true;
        for (Byte k = 0; k < level && equal; ++k) {
          FSortStage = k;
          compare_ID_base = base;
          SetBase(CurrentList[static_cast<std::size_t>(base)], k);
          equal = CallCompare(s.mainsorts[k], with) == 0;
        }
        if (!equal) break;
        ++with;
      }
    }
    const std::int32_t last = with - 1;
    FSortStage = level;
    if (last > base) {
      if (level == 2 && last - base >= fCount - 1) return go_on;
      if (!SortOneRange(level, base, last)) go_on = false;
      base = last;
    } else {
      base = base + 1;
    }
    compare_ID_base = base;
  } while (base < finish);
  return go_on;
}

std::int32_t TCVBaseDataClass::CallCompare(TCVBaseListSortCompare c, std::int32_t index) {
  compare_ID_with = index;
  return (this->*c)(CurrentList[static_cast<std::size_t>(index)]);
}

void TCVBaseDataClass::QuickSort(std::int32_t L, std::int32_t R, TCVBaseListSortCompare c) {
  const Byte stage = FSortStage;
  const bool asc = CVSortSettings.ascending_orders[stage];
  const bool is_private = CVSortSettings.SortIsPrivate[stage];
  for (;;) {
    MyYieldProcess();
    std::int32_t I = L;
    std::int32_t J = R;
    const std::int32_t P =
        static_cast<std::int32_t>((static_cast<std::uint32_t>(L) + static_cast<std::uint32_t>(R)) >> 1);
    compare_ID_base = P;
    TCVBaseListObject* pivot = CurrentList[static_cast<std::size_t>(P)];
    if (is_private)
      fPrivateSortData[stage] = pivot ? pivot->PrivateObj() : nullptr;
    else
      SetBase(pivot, stage);
    do {
      MyYieldProcess();
      if (asc) {
        while (I <= R && CallCompare(c, I) < 0) ++I;
        while (J >= L && CallCompare(c, J) > 0) --J;
      } else {
        while (I <= R && CallCompare(c, I) > 0) ++I;
        while (J >= L && CallCompare(c, J) < 0) --J;
      }
      // A comparer that does not find the pivot equal to itself (the
      // default private comparer answers -1 to everything) would run off the
      // range: the range is left as it is.
      if (I > R || J < L) return;
      if (I <= J) {
        std::swap(CurrentList[static_cast<std::size_t>(I)], CurrentList[static_cast<std::size_t>(J)]);
        ++I;
        --J;
      }
    } while (I <= J);
    if (I % 1024 == 0 && fCount > 0) ReportPercent(static_cast<std::int32_t>(std::int64_t{I} * 100 / fCount));
    // Sort the smaller side by recursion and go on with the larger.
    if (J - L < R - I) {
      if (L < J) QuickSort(L, J, c);
      if (I >= R) return;
      L = I;
    } else {
      if (I < R) QuickSort(I, R, c);
      if (L >= J) return;
      R = J;
    }
  }
}

void TCVBaseDataClass::PushSortingUndo(const TWorkBaseSortInfoRec& rec) { RecordSortForUndo(rec); }

// ---------------------------------------------------------------------------
// Sort settings
// ---------------------------------------------------------------------------

void TCVBaseDataClass::Set1Sort(Byte index, std::int16_t Value) {
  if (index >= kSortLevels) return;
  CVSortSettings.SortLevelsAvailable = index;
  CVSortSettings.true_column_sort_nums[index] = Value;
  if (index == 0) {
    CVSortSettings.main_sort_is_alphabetical = false;
    CVSortSettings.mainsorts = {};
  }
}

void TCVBaseDataClass::SetMainSortAlphabetical(bool Value) {
  CVSortSettings.knows_whether_alph_ascending = true;
  CVSortSettings.main_sort_is_alphabetical = Value;
}

bool TCVBaseDataClass::GetSortAscends(Byte level) const {
  return level < kSortLevels && CVSortSettings.ascending_orders[level];
}

void TCVBaseDataClass::SetSortAscends(Byte level, bool value) {
  if (level < kSortLevels) CVSortSettings.ascending_orders[level] = value;
}

void TCVBaseDataClass::ToggleASortAscends(Byte level) {
  if (level < kSortLevels) CVSortSettings.ascending_orders[level] = !CVSortSettings.ascending_orders[level];
}

void TCVBaseDataClass::ToggleMainSortAscends() { ToggleASortAscends(0); }

void TCVBaseDataClass::ToggleMainSortAscendsUntilAscending() {
  if (!CVSortSettings.ascending_orders[0]) ToggleASortAscends(0);
}

std::int32_t TCVBaseDataClass::TopIdenticallySorted(Byte t) {
  if (t >= kSortLevels || !CVSortSettings.mainsorts[t]) return -1;
  compare_ID_base = 0;
  FSortStage = t;
  SetBase(GetEntry(0), t);
  std::int32_t with = 1;
  while (with < fCount && CallCompare(CVSortSettings.mainsorts[t], with) == 0) ++with;
  return with - 1;
}

// ---------------------------------------------------------------------------
// Comparers offered to descendants
// ---------------------------------------------------------------------------

std::int32_t TCVBaseDataClass::IntegerComparison(std::int32_t x) {
  return x == base_compare_int ? 0 : (x > base_compare_int ? 1 : -1);
}

std::int32_t TCVBaseDataClass::FloatComparison(Single x) {
  const bool x_nan = std::isnan(x);
  const bool b_nan = std::isnan(base_compare_float);
  if (x_nan || b_nan) return x_nan == b_nan ? 0 : (x_nan ? -1 : 1);
  return x == base_compare_float ? 0 : (x > base_compare_float ? 1 : -1);
}

std::int32_t TCVBaseDataClass::BaseStringComparison(WideView text) { return Compare2Strings(text, base_compare_string); }

std::int32_t TCVBaseDataClass::BaseStringComparisonReversed(WideView text) {
  if (text == base_compare_string) return 0;
  return Compare2Strings(base_compare_string, text);
}

std::int32_t TCVBaseDataClass::CompareCategory(TCVBaseListObject*) {
  return BaseStringComparisonReversed(CategoryAndColourString(compare_ID_with, true_current_sort_column));
}

std::int32_t TCVBaseDataClass::CompareJoinCount(TCVBaseListObject*) {
  return IntegerComparison(GetJoinCount(compare_ID_with));
}

std::int32_t TCVBaseDataClass::DefaultPrivateComparison(TCVBaseListObject*) { return -1; }

std::int32_t TCVBaseDataClass::CompareDispersion(TCVBaseListObject* entry) {
  return FloatComparison(entry ? entry->GetDispersion() : 0);
}

std::int32_t TCVBaseDataClass::CompareWordLength(TCVBaseListObject* entry) {
  return IntegerComparison(entry ? entry->WordLength(fOperatingInUnicode) : 0);
}

std::int32_t TCVBaseDataClass::CompareReverseWord(const void* text) {
  void* copy = newfunct(text);
  ReverseInPlace(copy);
  const std::int32_t r = comparefunct(fLCID, Codepage, copy, freverse_word, fCompareFlags);
  deletefunct(copy);
  return r;
}

void TCVBaseDataClass::ComputeReverseWord(const void* text) {
  if (freverse_word) deletefunct(freverse_word);
  freverse_word = newfunct(text);
  ReverseInPlace(freverse_word);
}

std::int32_t TCVBaseDataClass::DefaultFindWordPos(TCVBaseListObject*, bool, bool, bool) { return -1; }
std::int32_t TCVBaseDataClass::DefaultCompareWords(TCVBaseListObject*) { return -1; }

std::int32_t TCVBaseDataClass::CompareWithFindBase(const void* text, const void* base) {
  std::int32_t r = comparefunct(fLCID, Codepage, text, base, fCompareFlags);
  // Texts equal but for case lie next to each other in the sorted order, so
  // answering 0 for them keeps the halving search sound.
  if (r != 0 && fFindIgnoresCase && comparefunct(fLCID, Codepage, text, base, fCompareFlags | NORM_IGNORECASE) == 0)
    r = 0;
  return r;
}

std::int32_t TCVBaseDataClass::PosWordComparison(const void* text, bool at_start, bool at_end, bool is_number) {
  if (comparing_case_sensitively || !text) return ComparePosFunct(text, base_compare_pointer, at_start, at_end, is_number);
  if (fOperatingInUnicode) {
    WideString upper(static_cast<const char16_t*>(text));
    UpperCaseInPlace(upper.data(), upper.size());
    return ComparePosFunct(upper.c_str(), base_compare_pointer, at_start, at_end, is_number);
  }
  const AnsiString upper = UpperCaseLocaleAnsi(fLCID, Codepage, static_cast<const char*>(text));
  return ComparePosFunct(upper.c_str(), base_compare_pointer, at_start, at_end, is_number);
}

// ---------------------------------------------------------------------------
// Finding
// ---------------------------------------------------------------------------

std::int32_t TCVBaseDataClass::Find_Word(const void* w) {
  const void* empty = fOperatingInUnicode ? static_cast<const void*>(kEmptyWide) : static_cast<const void*>(kEmptyAnsi);
  return Find_Word(w, empty, empty, fCount);
}

std::int32_t TCVBaseDataClass::Find_Word(const void* w, const void* prefix, const void* suffix) {
  return Find_Word(w, prefix, suffix, fCount);
}

std::int32_t TCVBaseDataClass::Find_Word(const void* w, const void* prefix, const void* suffix, std::int32_t upto) {
  base_compare_pointer = w;
  base_compare_prefix_Pointer = prefix;
  base_compare_suffix_Pointer = suffix;
  linguistic_match_found = false;
  if (upto <= 0 || fCount == 0) return -1;
  if (CVSortSettings.sort_is_alph_ascending && fOrderValid) {
    const std::int32_t end = std::min(upto, fCount);
    std::int32_t lo = 0;
    std::int32_t hi = end;
    std::int32_t mid = 0;
    std::int32_t rc = 0;
    std::int32_t step = 0;
    do {
      mid = (hi + lo) / 2;
      rc = CallCompare(CompareWordsFunct, mid);
      step = (hi - lo) / 2;
      if (rc < 0)
        lo += step;
      else
        hi -= step;
    } while (rc != 0 && step >= 1);
    fnearest_word_num = mid;
    if (rc == 0) {
      linguistic_match_found = true;
      return mid;
    }
    return -1;
  }
  for (std::int32_t i = 0; i < fCount; ++i) {
    MyYieldProcess();
    if (CallCompare(CompareWordsFunct, i) == 0) {
      linguistic_match_found = true;
      return i;
    }
  }
  return -1;
}

std::int32_t TCVBaseDataClass::Find_WordWithCase(const void* w, const void* prefix, const void* suffix,
                                                 bool case_sensitive) {
  struct RestoreCase {
    bool& flag;
    bool saved;
    ~RestoreCase() { flag = saved; }
  } restore{fFindIgnoresCase, fFindIgnoresCase};
  fFindIgnoresCase = !case_sensitive;
  return Find_Word(w, prefix, suffix, fCount);
}

std::int32_t TCVBaseDataClass::Find_WordInListMode(WideView w, WideView prefix, WideView suffix,
                                                   bool case_sensitive) {
  const ModeText word = FromWide(w, fOperatingInUnicode, Codepage);
  const ModeText pre = FromWide(prefix, fOperatingInUnicode, Codepage);
  const ModeText suf = FromWide(suffix, fOperatingInUnicode, Codepage);
  return Find_WordWithCase(word.Pointer(fOperatingInUnicode), pre.Pointer(fOperatingInUnicode),
                           suf.Pointer(fOperatingInUnicode), case_sensitive);
}

std::int32_t TCVBaseDataClass::Find_WordStr(WideView w, bool case_sensitive) {
  if (w.empty()) return -1;
  base_compare_string = WideString(w);
  return Find_WordInListMode(w, WideView(), WideView(), case_sensitive);
}

std::int32_t TCVBaseDataClass::Find_WordStr(std::string_view a, bool case_sensitive) {
  if (a.empty()) return -1;
  const ModeText word = FromAnsi(a, fOperatingInUnicode, Codepage);
  const void* empty = fOperatingInUnicode ? static_cast<const void*>(kEmptyWide) : static_cast<const void*>(kEmptyAnsi);
  return Find_WordWithCase(word.Pointer(fOperatingInUnicode), empty, empty, case_sensitive);
}

std::int32_t TCVBaseDataClass::Find_WordStr(WideView w, WideView prefix, WideView suffix, bool case_sensitive) {
  if (w.empty()) return -1;
  base_compare_string = WideString(w);
  base_compare_prefix_string = WideString(prefix);
  base_compare_suffix_string = WideString(suffix);
  return Find_WordInListMode(w, prefix, suffix, case_sensitive);
}

std::int32_t TCVBaseDataClass::Find_WordStr(std::string_view a, std::string_view prefix, std::string_view suffix,
                                            bool case_sensitive) {
  if (a.empty()) return -1;
  const ModeText word = FromAnsi(a, fOperatingInUnicode, Codepage);
  const ModeText pre = FromAnsi(prefix, fOperatingInUnicode, Codepage);
  const ModeText suf = FromAnsi(suffix, fOperatingInUnicode, Codepage);
  return Find_WordWithCase(word.Pointer(fOperatingInUnicode), pre.Pointer(fOperatingInUnicode),
                           suf.Pointer(fOperatingInUnicode), case_sensitive);
}

std::int32_t TCVBaseDataClass::Find_PosWord(const void* w, bool, bool at_start, bool at_end, bool is_number,
                                            std::int32_t from_row) {
  base_compare_pointer = w;
  for (std::int32_t i = std::max(0, from_row); i < fCount; ++i) {
    MyYieldProcess();
    compare_ID_with = i;
    if ((this->*FindWordPosFunct)(CurrentList[static_cast<std::size_t>(i)], at_start, at_end, is_number) == 0)
      return i;
  }
  return -1;
}

std::int32_t TCVBaseDataClass::Find_PosWordStr(WideView w, bool case_sensitive, bool at_start, bool at_end,
                                               bool is_number, std::int32_t from_row) {
  comparing_case_sensitively = case_sensitive;
  if (w.empty()) return -1;
  if (fOperatingInUnicode) {
    WideString pattern(w);
    if (!case_sensitive) UpperCaseInPlace(pattern.data(), pattern.size());
    return Find_PosWord(pattern.c_str(), case_sensitive, at_start, at_end, is_number, from_row);
  }
  AnsiString pattern = WideToCodePage(Codepage, w);
  if (!case_sensitive) pattern = UpperCaseLocaleAnsi(fLCID, Codepage, pattern);
  return Find_PosWord(pattern.c_str(), case_sensitive, at_start, at_end, is_number, from_row);
}

std::int32_t TCVBaseDataClass::Find_PosWordStr(std::string_view a, bool case_sensitive, bool at_start, bool at_end,
                                               bool is_number, std::int32_t from_row) {
  comparing_case_sensitively = case_sensitive;
  if (a.empty()) return -1;
  if (fOperatingInUnicode)
    return Find_PosWordStr(WideView(CodePageToWide(Codepage, a)), case_sensitive, at_start, at_end, is_number,
                           from_row);
  AnsiString pattern(a);
  if (!case_sensitive) pattern = UpperCaseLocaleAnsi(fLCID, Codepage, pattern);
  return Find_PosWord(pattern.c_str(), case_sensitive, at_start, at_end, is_number, from_row);
}

}  // namespace cv7
