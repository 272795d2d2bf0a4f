// Sorting and finding of the key-word list: the comparers of the sort keys,
// the base values they compare with, the default and alphabetical sorts,
// the category sort and the custom sort order.
#include <algorithm>
#include <cmath>

#include "list_foundation/holder_base.h"
#include "list_foundation/key_word_list.h"
#include "platform/format.h"

namespace cv7 {

namespace {

// The cast is unchecked, so SetBase and the comparers below may only be handed rows of a key-word
// list.
TKeyWordEntry* AsRow(TCVBaseListObject* item) { return static_cast<TKeyWordEntry*>(item); }

// BIC as its key compares it: negated for a negative key word.
Single SignedBIC(const TKeyword_entry_rec& r) { return r.negative ? -r.bic : r.bic; }

// The spellings of a custom sort order, longest first, each with the code
// unit that stands for its place.
using TCustomTokens = std::vector<std::pair<WideString, char16_t>>;

// The spellings on one line, split at blanks and tabs, share one place and so sort as equals. A
// line without a spelling uses up no place: the lines "a á", "" and "b" give a and á code 1 and b
// code 2.
TCustomTokens CompileOrder(const std::vector<WideString>& order) {
  TCustomTokens tokens;
  std::size_t place = 0;
  for (const WideString& line : order) {
    bool any = false;
    std::size_t i = 0;
    while (i < line.size()) {
      while (i < line.size() && (line[i] == u' ' || line[i] == u'\t')) ++i;
      std::size_t j = i;
      while (j < line.size() && line[j] != u' ' && line[j] != u'\t') ++j;
      // An empty spelling must stay out, as NormaliseWith would match it everywhere without moving
      // on. Places stop at 0xFFFD, so the highest code is 0xFFFE and the addition cannot wrap;
      // lines beyond that are ignored.
      if (j > i && place < 0xFFFE) {
        tokens.emplace_back(line.substr(i, j - i), static_cast<char16_t>(1 + place));
        any = true;
      }
      i = j;
    }
    if (any) ++place;
  }
  // NormaliseWith takes the first token that fits, so with both "c" and "ch" listed, "ch" has to
  // come before "c". The stable sort lets the earlier line win when a spelling is listed twice.
  std::stable_sort(tokens.begin(), tokens.end(),
                   [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
  return tokens;
}

// Builds the sort key of a word from left to right, trading the longest spelling that fits for its
// code. With c as code 1 and ch as code 2, "chc" becomes the two units 2, 1. A character that no
// spelling fits goes into the key unchanged.
WideString NormaliseWith(const TCustomTokens& tokens, WideView word) {
  WideString out;
  out.reserve(word.size());
  std::size_t pos = 0;
  while (pos < word.size()) {
    const WideView rest = word.substr(pos);
    auto hit = std::find_if(tokens.begin(), tokens.end(), [rest](const auto& t) { return rest.starts_with(t.first); });
    if (hit != tokens.end()) {
      out.push_back(hit->second);
      pos += hit->first.size();
    } else {
      out.push_back(word[pos]);
      ++pos;
    }
  }
  return out;
}

}  // namespace

// Compiles the order on each call; the sort uses custom_tokens_ instead, so as not to repeat that
// for each row.
WideString CustomSortNormalised(const std::vector<WideString>& order, WideView word) {
  return NormaliseWith(CompileOrder(order), word);
}

// ---------------------------------------------------------------------------
// Keys and comparers
// ---------------------------------------------------------------------------

TCVBaseListSortCompare TKeyWordList::ComparerOfKey(std::int16_t key) {
  // Each comparer reads the base value that SetBase stores for the same key, so a new key needs a
  // case in both switches. An unknown key gives a null comparer.
  switch (key) {
    case kws_word:
      return SortCompare(&TKeyWordList::CompareWords);
    case kws_upper_case:
      return SortCompare(&TKeyWordList::CompareUpperCase);
    case kws_reverse_word:
      return SortCompare(&TKeyWordList::CompareReversed);
    case kws_length:
      return SortCompare(&TKeyWordList::CompareLength);
    case kws_freq:
      return SortCompare(&TKeyWordList::CompareFreq);
    case kws_rc_freq:
      return SortCompare(&TKeyWordList::CompareRCFreq);
    case kws_keyness:
      return SortCompare(&TKeyWordList::CompareKeyness);
    case kws_abs_keyness:
      return SortCompare(&TKeyWordList::CompareAbsKeyness);
    case kws_bic:
      return SortCompare(&TKeyWordList::CompareBIC);
    case kws_log_ratio:
      return SortCompare(&TKeyWordList::CompareLogRatio);
    case kws_prefix:
      return SortCompare(&TKeyWordList::ComparePrefix);
    case kws_suffix:
      return SortCompare(&TKeyWordList::CompareSuffix);
    case kws_n_texts:
      return SortCompare(&TKeyWordList::CompareNTexts);
    case kws_category:
      return SortCompare(&TKeyWordList::CompareCategoryText);
    case kws_join_count:
      return SortCompare(&TKeyWordList::CompareJoins);
    case kws_custom:
      return SortCompare(&TKeyWordList::CompareCustom);
    case kws_lemma_entropy:
      return SortCompare(&TKeyWordList::CompareLemmaEntropy);
    default:
      return nullptr;
  }
}

void TKeyWordList::Set1Sort(Byte index, std::int16_t Value) {
  TCVBaseLemmaMatchCapableList::Set1Sort(index, Value);
  // The base class has been told of the change by now, whatever the index; this check keeps the
  // writes below inside the level arrays.
  if (index >= kSortLevels) return;
  CVSortSettings.mainsorts[index] = ComparerOfKey(Value);
  CVSortSettings.SortIsPrivate[index] = false;
  if (index == 0 && Value == kws_word) SetMainSortAlphabetical(true);
}

// Stores the value of one row that the comparer of this level measures other rows against. Keys of
// one type share a field: length and frequency both use base_compare_int, so the base must be set
// again before comparing on another level. A null entry or a level out of range leaves the earlier
// base in place.
void TKeyWordList::SetBase(TCVBaseListObject* entry, Byte SortStage) {
  if (!entry || SortStage >= kSortLevels) return;
  TKeyWordEntry* e = AsRow(entry);
  const TKeyword_entry_rec& r = e->data;
  const bool u = OperatingInUnicode();
  switch (CVSortSettings.true_column_sort_nums[SortStage]) {
    case kws_word:
      // Three values are kept because CompareWords goes on to the prefix, and then to the suffix,
      // when the words are equal.
      base_compare_pointer = e->Word();
      base_compare_prefix_Pointer = e->Prefix();
      base_compare_suffix_Pointer = e->Suffix();
      break;
    case kws_upper_case:
      base_compare_int = FirstCharIsUpperCase(e->Word()) ? 1 : 0;
      break;
    case kws_reverse_word:
      ComputeReverseWord(e->Word());
      break;
    case kws_length:
      base_compare_int = e->WordLength(u);
      break;
    case kws_freq:
      base_compare_int = r.freq;
      break;
    case kws_rc_freq:
      base_compare_int = r.rc_freq;
      break;
    case kws_keyness:
      base_compare_float = r.keyness;
      break;
    case kws_abs_keyness:
      base_compare_float = std::fabs(r.keyness);
      break;
    case kws_bic:
      base_compare_float = SignedBIC(r);
      break;
    case kws_log_ratio:
      base_compare_float = r.log_ratio;
      break;
    case kws_prefix:
      base_compare_string = e->MainWordPrefix(u);
      break;
    case kws_suffix:
      base_compare_string = e->MainWordSuffix(u);
      break;
    case kws_n_texts:
      base_compare_int = r.n_texts;
      break;
    case kws_category:
      base_compare_string = e->GetCategory(CategorySortColumn()).text;
      break;
    case kws_join_count:
      base_compare_int = e->JoinCount();
      break;
    case kws_custom:
      // Called for its side effect of recompiling custom_tokens_ when the order has changed. It
      // must come before the key is built, so that this key and those of CompareCustom come from
      // the same tokens.
      CustomOrder();
      base_compare_string = NormaliseWith(custom_tokens_, e->MainWordOnly(u));
      break;
    case kws_lemma_entropy:
      base_compare_float = static_cast<Single>(LemmasRelativeEntropy(compare_ID_base, RelativeEntropyBasis()));
      break;
    default:
      break;
  }
}

std::int32_t TKeyWordList::CompareWords(TCVBaseListObject* item) {
  TKeyWordEntry* e = AsRow(item);
  std::int32_t r = CompareWithFindBase(e->Word(), base_compare_pointer);
  if (r != 0) {
    // A typed search walks a descending list from its top.
    if (typed_search && !CVSortSettings.ascending_orders[0]) r = -r;
    return r;
  }
  r = CompareWithFindBase(e->Prefix(), base_compare_prefix_Pointer);
  if (r != 0) return r;
  return CompareWithFindBase(e->Suffix(), base_compare_suffix_Pointer);
}

std::int32_t TKeyWordList::CompareUpperCase(TCVBaseListObject* item) {
  return IntegerComparison(FirstCharIsUpperCase(AsRow(item)->Word()) ? 1 : 0);
}
std::int32_t TKeyWordList::CompareReversed(TCVBaseListObject* item) { return CompareReverseWord(AsRow(item)->Word()); }
std::int32_t TKeyWordList::CompareLength(TCVBaseListObject* item) {
  return IntegerComparison(AsRow(item)->WordLength(OperatingInUnicode()));
}
std::int32_t TKeyWordList::CompareFreq(TCVBaseListObject* item) { return IntegerComparison(AsRow(item)->data.freq); }
std::int32_t TKeyWordList::CompareRCFreq(TCVBaseListObject* item) {
  return IntegerComparison(AsRow(item)->data.rc_freq);
}
std::int32_t TKeyWordList::CompareKeyness(TCVBaseListObject* item) { return FloatComparison(AsRow(item)->data.keyness); }
std::int32_t TKeyWordList::CompareAbsKeyness(TCVBaseListObject* item) {
  // The base went through fabs too, so a keyness of -30 ties with one of 30 here, while
  // CompareKeyness tells them apart.
  return FloatComparison(std::fabs(AsRow(item)->data.keyness));
}
// SetBase applies the same sign: a BIC of 12 on a negative key word counts as -12 and ranks below
// a positive key word with a BIC of 2.
std::int32_t TKeyWordList::CompareBIC(TCVBaseListObject* item) { return FloatComparison(SignedBIC(AsRow(item)->data)); }
std::int32_t TKeyWordList::CompareLogRatio(TCVBaseListObject* item) {
  return FloatComparison(AsRow(item)->data.log_ratio);
}
std::int32_t TKeyWordList::ComparePrefix(TCVBaseListObject* item) {
  return BaseStringComparison(AsRow(item)->MainWordPrefix(OperatingInUnicode()));
}
std::int32_t TKeyWordList::CompareSuffix(TCVBaseListObject* item) {
  return BaseStringComparison(AsRow(item)->MainWordSuffix(OperatingInUnicode()));
}
std::int32_t TKeyWordList::CompareNTexts(TCVBaseListObject* item) { return IntegerComparison(AsRow(item)->data.n_texts); }
std::int32_t TKeyWordList::CompareCategoryText(TCVBaseListObject* item) {
  return BaseStringComparison(AsRow(item)->GetCategory(CategorySortColumn()).text);
}
std::int32_t TKeyWordList::CompareJoins(TCVBaseListObject* item) { return IntegerComparison(AsRow(item)->JoinCount()); }

std::int32_t TKeyWordList::CompareCustom(TCVBaseListObject* item) {
  // SetBase has brought the compiled order up to date.
  const WideString key = NormaliseWith(custom_tokens_, AsRow(item)->MainWordOnly(OperatingInUnicode()));
  // CustomCompareFunct takes precedence when it is set. Either way it gets two normalised keys,
  // the row's first and the base second, not the words themselves.
  return CustomCompareFunct ? CustomCompareFunct(key, base_compare_string) : CrudeStringComparison(key, base_compare_string);
}

// The row argument is not used: the value comes from compare_ID_with, as the base value comes from
// compare_ID_base, so both ids must be set before the comparison.
std::int32_t TKeyWordList::CompareLemmaEntropy(TCVBaseListObject*) {
  return FloatComparison(static_cast<Single>(LemmasRelativeEntropy(compare_ID_with, RelativeEntropyBasis())));
}

std::int32_t TKeyWordList::PositionTest(TCVBaseListObject* item, bool at_start, bool at_end, bool is_number) {
  return PosWordComparison(AsRow(item)->Word(), at_start, at_end, is_number);
}

// SetBase and CompareCategoryText both ask here, so the two sides of a comparison read the same
// column. When the current sort column is not a set column, kKWColSet stands in.
std::int32_t TKeyWordList::CategorySortColumn() const {
  return IsASetColumnColumn(true_current_sort_column) ? true_current_sort_column : kKWColSet;
}

std::int32_t TKeyWordList::RelativeEntropyBasis() const { return Patrao ? Patrao->GetRelativeEntropyBasis() : 0; }

const std::vector<WideString>& TKeyWordList::CustomOrder() {
  // Comparing the whole list finds any edit, and the tokens are recompiled only then. The two
  // members must change together. An emptied order gives no tokens, and NormaliseWith then returns
  // words unchanged.
  if (custom_order_ != CustomSortStringList.Items()) {
    custom_order_ = CustomSortStringList.Items();
    custom_tokens_ = CompileOrder(custom_order_);
  }
  return custom_order_;
}

// ---------------------------------------------------------------------------
// Sort settings
// ---------------------------------------------------------------------------

void TKeyWordList::BeforeSorting() {
  TCVBaseLemmaMatchCapableList::BeforeSorting();
  if (CustomSortStringList.Count() == 0) return;
  CustomOrder();
  // Only the key and comparer of the level change: Set1Sort would also drop
  // the levels below and the other comparers.
  for (Byte level = 0; level < kSortLevels; ++level) {
    if (CVSortSettings.true_column_sort_nums[level] != kws_word) continue;
    // The key number and the comparer must change together: SetBase chooses the base value by the
    // number, and CompareCustom needs the normalised string stored under kws_custom.
    CVSortSettings.true_column_sort_nums[level] = kws_custom;
    CVSortSettings.mainsorts[level] = ComparerOfKey(kws_custom);
    // The custom order is not the locale's: no halving search on it.
    if (level == 0) CVSortSettings.main_sort_is_alphabetical = false;
  }
}

void TKeyWordList::SetSortSettingsToDefault(bool clearing) {
  TCVBaseLemmaMatchCapableList::SetSortSettingsToDefault(clearing);
  Set1Sort(0, kws_keyness);
  SetSortAscends(0, false);
}

void TKeyWordList::EnsureAlphabeticalAscendingSort() {
  // The defaults put keyness in descending order on level 0, so the word key and the ascending
  // direction can only be set after them.
  SetSortSettingsToDefault(false);
  SetMainSortAlphabetical(true);
  Set1Sort(0, kws_word);
  ToggleMainSortAscendsUntilAscending();
}

void TKeyWordList::SortOnCategory(bool ascending) {
  TCVBaseLemmaMatchCapableList::SortOnCategory(ascending);
  // Level 0 has to be set before level 1, because Set1Sort on a level drops the levels below it.
  Set1Sort(0, kws_category);
  SetSortAscends(0, ascending);
  // Rows of one category in ascending word order.
  Set1Sort(1, kws_word);
  SetSortAscends(1, true);
  DoASort(kKWColSet, 0, Count() - 1, true);
}

// ---------------------------------------------------------------------------
// Finding
// ---------------------------------------------------------------------------

std::int32_t TKeyWordList::Find_Word(const void* w) {
  // The base class searches through CompareWordsFunct, so this list's own comparer is put there
  // before each search.
  CompareWordsFunct = SortCompare(&TKeyWordList::CompareWords);
  return TCVBaseLemmaMatchCapableList::Find_Word(w);
}

std::int32_t TKeyWordList::Find_Word(const void* w, const void* prefix, const void* suffix) {
  CompareWordsFunct = SortCompare(&TKeyWordList::CompareWords);
  return TCVBaseLemmaMatchCapableList::Find_Word(w, prefix, suffix);
}

std::int32_t TKeyWordList::Find_PosWord(const void* w, bool case_sensitive, bool at_start, bool at_end,
                                        bool is_number, std::int32_t from_row) {
  // PositionTest looks at the word alone, without its prefix and suffix, and has to be in place
  // before the base class starts its search.
  FindWordPosFunct = FindWordPos(&TKeyWordList::PositionTest);
  return TCVBaseLemmaMatchCapableList::Find_PosWord(w, case_sensitive, at_start, at_end, is_number, from_row);
}

}  // namespace cv7
