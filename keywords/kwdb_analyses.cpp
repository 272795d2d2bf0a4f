// Analyses of a key-words database: associates, related clusters, the shown
// associate list and its follow-up words, text centrality and the text
// export.
//
// Associates are found through an inverted index from text number to rows
// rather than by testing every pair of rows: for each row, the later rows
// that share one of its texts are gathered, in increasing row order, with
// the shared texts in the row's own text order. Each row's associates are
// therefore appended in increasing row order (earlier rows added theirs
// when they were processed) and sorted by strength, highest first, with a
// stable sort, so ties keep that order.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "keywords/kwdb_list.h"
#include "platform/format.h"
#include "platform/safe_file.h"
#include "platform/scoped_value.h"
#include "platform/utf16_text.h"
#include "platform/wide_path.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/mykpsmall.h"
#include "suite/general/resource_strings.h"
#include "suite/general/wdef.h"

namespace cv7 {

// ===========================================================================
// Associates
// ===========================================================================

void TKWDBList::ComputeAssociates(std::int32_t total_texts) {
  UpdateSettingsFromTextbuf();
  // Each pair is later appended to both of its rows, so lists left from an earlier run would end
  // up holding their associates twice.
  for (std::int32_t i = 0; i < Count(); ++i) Entry(i)->data.associates.clear();
  // The index below stores row positions, so the order set here must hold until the closing
  // SortOnKey. Associates are kept by base_word_entry_number, not by row, which is why that last
  // sort cannot break them.
  SortOnKey(kwdb_word, true);

  const std::int32_t rows = Count();
  std::int32_t largest_text = 0;
  for (std::int32_t i = 0; i < rows; ++i)
    for (std::int32_t t : Entry(i)->data.KWDB_file_numbers_1Based) largest_text = std::max(largest_text, t);
  // The text number itself is the subscript, hence the extra slot: a largest text of 12 gives 13
  // slots, 0 to 12. An empty list still gets one slot, and negative numbers are skipped both here
  // and on lookup.
  std::vector<std::vector<std::int32_t>> rows_of_text(static_cast<std::size_t>(largest_text) + 1);
  for (std::int32_t i = 0; i < rows; ++i)
    for (std::int32_t t : Entry(i)->data.KWDB_file_numbers_1Based)
      if (t >= 0) rows_of_text[static_cast<std::size_t>(t)].push_back(i);

  const std::uint8_t statistic = fSettings.AssociationStatistic();
  // Scratch space reused by every pass of the loop: shared[j] gathers the texts that row j has in
  // common with the current row. It must be empty again when a pass ends, because an empty vector
  // is how a partner is recognised as new.
  std::vector<std::vector<std::int32_t>> shared(static_cast<std::size_t>(rows));
  std::vector<std::int32_t> partners;
  // When panic_mode reaches 2 the loop stops early; rows not yet reached then hold just what
  // earlier rows gave them, unsorted.
  for (std::int32_t i = 0; i < rows && panic_mode < 2; ++i) {
    MyYieldProcess();
    TKWDB_entry_rec& a = Entry(i)->data;
    partners.clear();
    for (std::int32_t t : a.KWDB_file_numbers_1Based) {
      if (t < 0) continue;
      // Searching past i leaves out the row itself and the pairs already made from the other side.
      // With holders 2, 5, 9 and i = 5, row 9 alone is taken; the pair 2 and 5 was made when i was
      // 2.
      const auto& holders = rows_of_text[static_cast<std::size_t>(t)];
      // Rows are listed ascending: the later ones are at the end.
      for (auto it = std::upper_bound(holders.begin(), holders.end(), i); it != holders.end(); ++it) {
        auto& texts = shared[static_cast<std::size_t>(*it)];
        if (texts.empty()) partners.push_back(*it);
        // A text listed twice in a row counts once per listing, as a search
        // of each of the row's texts in the other row finds it.
        if (texts.empty() || texts.back() != t) texts.push_back(t);
      }
    }
    // Partners were met in the order of the row's texts, so they are sorted to give the increasing
    // row order that ties rely on.
    std::sort(partners.begin(), partners.end());
    for (std::int32_t j : partners) {
      TKWDB_entry_rec& b = Entry(j)->data;
      auto& texts = shared[static_cast<std::size_t>(j)];
      const auto n = static_cast<std::int32_t>(texts.size());
      const float strength = KWDBAssociationStrength(statistic, a.n_files, b.n_files, n, total_texts);
      // The row's own record copies the texts and must come first, since the next line moves them
      // away into the partner's record. The clear that follows puts the moved-from vector into a
      // known empty state for the next pass.
      a.associates.push_back({b.base_word_entry_number, n, strength, texts});
      b.associates.push_back({a.base_word_entry_number, n, strength, std::move(texts)});
      texts.clear();
    }
    // The list is complete at this point: earlier rows have added their share, this pass added the
    // later rows, and no later pass touches row i.
    std::stable_sort(a.associates.begin(), a.associates.end(),
                     [](const TKWDBAssociate_rec& x, const TKWDBAssociate_rec& y) {
                       return x.association_strength > y.association_strength;
                     });
    a.associates.shrink_to_fit();
  }
  SortOnKey(kwdb_texts, false);
}

std::int32_t TKWDBList::FillAListOfAssociatesOf_KKWDnumber(TKWDBAssociateList& aList, std::int32_t n) {
  // A row outside the list returns -1 and leaves aList as it was, whereas 0 means that the row
  // exists but none of its associates passed the display test.
  if (n < 0 || n >= Count()) return -1;
  aList.ClearButNotGridHeadings();
  aList.SetCodepageAndUnicode(OperatingInUnicode(), Codepage);
  aList.order_in_ParentList = n;
  const TKWDB_entry_rec& row = Entry(n)->data;
  aList.base_word_entry_number = row.base_word_entry_number;
  aList.base_n_files = row.n_files;
  for (const TKWDBAssociate_rec& a : row.associates) {
    MyYieldProcess();
    if (KWDBAssociateWorthyOfDisplay(a, fSettings)) aList.AddAssociate(a);
  }
  return aList.Count();
}

std::int32_t TKWDBList::FillAListOfAssociatesOf_KKWDnumber(std::int32_t n) {
  return fShowingAssociatesList ? FillAListOfAssociatesOf_KKWDnumber(*fShowingAssociatesList, n) : -1;
}

// ===========================================================================
// Follow-up words
// ===========================================================================

void TKWDBList::GenerateAssocFollowupWords(TIntegerAndSingleList& out) {
  // Works in two stages: the shown associates that reach the minimum strength, then weaker shown
  // ones that are strong associates of those. Results are added to out, which is left untouched if
  // no list is shown or it was never filled from a row.
  const TKWDBAssociateList* shown = fShowingAssociatesList.get();
  if (!shown || shown->Count() == 0 || shown->order_in_ParentList < 0) return;
  const Single minimum = fSettings.MinAssociateStrength();
  TIntegerAndSingleList first;
  for (std::int32_t i = 0; i < shown->Count(); ++i) {
    MyYieldProcess();
    const TKWDBAssociate_rec& a = shown->Entry(i)->data;
    if (a.association_strength >= minimum) first.emplace_back(a.parent_base_word_entry_number, a.association_strength);
  }
  auto in_first = [&first](std::int32_t word) {
    return std::any_of(first.begin(), first.end(), [word](const auto& p) { return p.first == word; });
  };
  TIntegerAndSingleList second;
  // Filling a list clears it first, so the associates of each first-stage word go into a separate
  // list and the shown one stays intact.
  auto temp = TKWDBAssociateList::Make(Patrao, this);
  for (const auto& [word, strength] : first) {
    if (panic_mode != 0) break;
    MyYieldProcess();
    const std::int32_t row = IndexOfWordNumber(word);
    if (row < 0 || FillAListOfAssociatesOf_KKWDnumber(*temp, row) <= 0) continue;
    std::int32_t matching = 0;
    for (std::int32_t k = 0; k < temp->Count(); ++k)
      if (in_first(temp->Entry(k)->data.parent_base_word_entry_number)) ++matching;
    // A word contributes when enough of its own associates are first-stage words. The percentage
    // is cut to a whole number: 3 of 8 gives 37, which fails a minimum of 38. The count cannot be
    // zero here, as empty fills were skipped above, and the 64-bit product cannot overflow.
    if (std::int64_t{matching} * 100 / temp->Count() < fSettings.MinClumpMatchPercent()) continue;
    for (std::int32_t k = 0; k < temp->Count(); ++k) {
      const TKWDBAssociate_rec& a = temp->Entry(k)->data;
      const std::int32_t w = a.parent_base_word_entry_number;
      // A candidate that is shown but not in the first stage is one whose shown strength missed
      // the minimum. It must reach the minimum with the first-stage word and at least half of it
      // in the shown list: with a minimum of 3, a shown strength of 2 is enough.
      if (a.association_strength < minimum || in_first(w) || shown->IndexOfWord(w) < 0) continue;
      if (shown->StrengthOfWord(w) < minimum / 2) continue;
      // A word reached through several first-stage words keeps the strength of the first one that
      // brought it in.
      if (std::none_of(second.begin(), second.end(), [w](const auto& p) { return p.first == w; }))
        second.emplace_back(w, a.association_strength);
    }
  }
  out.insert(out.end(), first.begin(), first.end());
  out.insert(out.end(), second.begin(), second.end());
  std::stable_sort(out.begin(), out.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  // Sorting upwards and then reversing gives descending word numbers, with equal numbers in the
  // reverse of their insertion order. Entries that out already held are reordered too.
  std::reverse(out.begin(), out.end());
}

void TKWDBList::ComputeFilenumbersOfAssocClump(TIntegerAndSingleList& words, TIntegerAndSingleList& texts) {
  {
    // The flag is held for the inner block alone; its previous value returns before the texts are
    // gathered.
    const TScopedValue<bool> busy(Global_Busy_Dont_Show_Data, true);
    GenerateAssocFollowupWords(words);
  }
  std::vector<std::int32_t> numbers;
  for (const auto& [word, strength] : words) {
    FileNumbersOfABaseWordNumber(word, numbers);
    for (std::int32_t t : numbers)
      if (std::none_of(texts.begin(), texts.end(), [t](const auto& p) { return p.first == t; }))
        texts.emplace_back(t, strength);
  }
}

// ===========================================================================
// Related clusters
// ===========================================================================

void TKWDBList::ComputeRelatedClusters() {
  const std::int32_t rows = Count();
  // Rows are looked up by word, so each shorter phrase inside a word costs one lookup instead of a
  // comparison with all rows. Several rows may share a word, hence the vector.
  std::unordered_map<WideString, std::vector<std::int32_t>> rows_of_word;
  for (std::int32_t i = 0; i < rows; ++i) {
    Entry(i)->data.related_clusters.Clear();
    rows_of_word[WordOfRow(i)].push_back(i);
  }
  // (row, later row whose word holds the row's word as whole words)
  std::vector<std::pair<std::int32_t, std::int32_t>> related;
  for (std::int32_t j = 0; j < rows; ++j) {
    MyYieldProcess();
    const WideString w = WordOfRow(j);
    // Word boundaries in w: "a b c" gives starts 0, 2, 4 and ends 1, 3, 5. Pairing them yields
    // "a", "a b", "b", "b c" and "c".
    std::vector<std::size_t> starts{0};
    std::vector<std::size_t> ends;
    for (std::size_t k = 0; k < w.size(); ++k)
      if (w[k] == u' ') {
        ends.push_back(k);
        starts.push_back(k + 1);
      }
    if (ends.empty()) continue;
    ends.push_back(w.size());
    for (std::size_t s : starts)
      for (std::size_t e : ends) {
        // Drops reversed spans, the empty ones that doubled or outer spaces produce, and the full
        // span, which is the word itself.
        if (e <= s || (s == 0 && e == w.size())) continue;
        auto found = rows_of_word.find(w.substr(s, e - s));
        if (found == rows_of_word.end()) continue;
        for (std::int32_t i : found->second)
          if (i < j) related.emplace_back(i, j);
      }
  }
  // A phrase that occurs twice in one word, such as "a" in "a b a", yields the same pair twice.
  // Sorting brings duplicates together for unique and also makes each row's clusters follow row
  // order.
  std::sort(related.begin(), related.end());
  related.erase(std::unique(related.begin(), related.end()), related.end());
  for (auto [i, j] : related) Entry(i)->data.related_clusters.Add(WordOfRow(j));
  // This counts pairs, not rows: one row with three related clusters adds 3.
  const auto count = static_cast<std::int32_t>(related.size());
  fSettings.SetRelatedClusters(count);
  fSettings.SetRelatedClustersPresent(count > 0);
}

// ===========================================================================
// Text centrality
// ===========================================================================

void TKWDBList::GenerateTextCentralityScores(std::vector<TTextFileCentralityRec>& out) {
  out.clear();
  const std::int32_t texts = TextsInStatistics();
  if (fStatsFileList) fStatsFileList->ClearCentralityScores();
  out.resize(static_cast<std::size_t>(texts));
  for (std::int32_t t = 0; t < texts; ++t) out[static_cast<std::size_t>(t)].file_number_0based = t;
  for (std::int32_t i = 0; i < Count(); ++i) {
    const TKWDB_entry_rec& r = Entry(i)->data;
    // The limit itself is excluded: with a minimum of 5, a row needs at least 6 texts to count.
    if (r.n_files <= fSettings.MinAssociateTexts()) continue;
    for (std::int32_t t : r.KWDB_file_numbers_1Based) {
      if (t < 1 || t > texts) continue;
      TTextFileCentralityRec& c = out[static_cast<std::size_t>(t - 1)];
      // The two vectors run in parallel, so a word number and its frequency must be pushed
      // together.
      c.KW_Numbers.push_back(r.base_word_entry_number);
      c.KWDB_importance.push_back(static_cast<Single>(r.overall_freq));
    }
  }
  for (TTextFileCentralityRec& c : out) {
    const std::size_t n = c.KWDB_importance.size();
    // A text without qualifying key words gets no new score; the earlier clearing keeps an old one
    // from surviving.
    if (n == 0) continue;
    // Values 2, 4 and 9 give a mean of 5, squares of 9 + 1 + 16 = 26 and a deviation of the square
    // root of 26 / 2, about 3.61.
    double sum = 0;
    for (Single v : c.KWDB_importance) sum += v;
    const double mean = sum / static_cast<double>(n);
    double squares = 0;
    for (Single v : c.KWDB_importance) squares += (v - mean) * (v - mean);
    // The sample deviation of a single value has nothing to divide by.
    const double sd = n > 1 ? std::sqrt(squares / static_cast<double>(n - 1)) : 0.0;
    c.mean = static_cast<Single>(mean);
    c.sd = static_cast<Single>(sd);
    if (fStatsFileList) fStatsFileList->SetCentralityScore(c.file_number_0based, {c.mean, c.sd});
  }
}

std::vector<TTextCentralityLine> TKWDBList::TextCentralityScoresAsStringlist() const {
  std::vector<TTextCentralityLine> lines;
  for (std::int32_t t = 0; t < TextsInStatistics(); ++t) {
    const TCentralityPair score = fStatsFileList->GetCentralityScore(t);
    // The first value of the pair is the mean; a mean of exactly 10 is left out.
    if (score.first > 10) lines.push_back({fStatsFileList->Entry(t)->FullFileName(), score.first, score.second});
  }
  std::stable_sort(lines.begin(), lines.end(),
                   [](const TTextCentralityLine& a, const TTextCentralityLine& b) { return a.mean < b.mean; });
  return lines;
}

// ===========================================================================
// Text export
// ===========================================================================

bool TKWDBList::ExportAsText(WideView file_name) {
  try {
    if (file_name.empty()) return false;
    UpdateSettingsFromTextbuf();
    // This reorders the list itself, and the word numbers written below are positions in that
    // order.
    EnsureAlphabeticalAscendingSort();
    std::vector<WideString> lines;
    lines.emplace_back(CVKWDBTextsHeading);
    for (std::int32_t t = 0; t < TextsInStatistics(); ++t)
      lines.push_back(u"\t" + Format(CVKWDBTextX, {t + 1, fStatsFileList->Entry(t)->FullFileName()}));
    lines.emplace_back();
    lines.emplace_back(CVKWDBHeading);
    const WideString n_words = Format(CVKWDBNWords, {Count()});
    lines.push_back(n_words);
    for (std::int32_t i = 0; i < Count(); ++i) lines.push_back(u"\t" + Format(CVKWDBWordNIs, {i + 1, WordOfRow(i)}));
    lines.emplace_back();
    lines.push_back(Format(u"%s: %s (%s)", {n_words, CVKWDBTextFile, CVFrequency}));
    // A panic stop ends the listing but not the export: the lines gathered so far are still saved.
    for (std::int32_t i = 0; i < Count() && panic_mode < 2; ++i) {
      MyYieldProcess();
      const TKWDB_entry_rec& r = Entry(i)->data;
      lines.push_back(WordOfRow(i));
      // The two vectors are read by the same subscript, so a row whose sizes differ gets its word
      // line but no frequency line.
      if (r.KWDB_file_numbers_1Based.size() != r.KW_freqs_0Based.size()) continue;
      WideString line;
      for (std::size_t k = 0; k < r.KW_freqs_0Based.size(); ++k) {
        line += u'\t';
        line += Format(u"%d (%d)", {r.KWDB_file_numbers_1Based[k], r.KW_freqs_0Based[k]});
      }
      lines.push_back(line);
    }
    return SaveUtf16TextFile(PathFromWide(file_name), lines);
  } catch (...) {
    LogCaughtFailure("TKWDBList::ExportAsText");
    return false;
  }
}

}  // namespace cv7
