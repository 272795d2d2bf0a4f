// The concordance sort against the collator itself: every line of a
// frequent word ("the") over four books of the King James Bible, sorted on
// a word around the node with and without case, must come out in exactly
// the order a stable sort gets by asking the collator to compare the words
// of each pair of lines. CV7_SORT_ORDER_CORPUS (a text file) runs every
// position from L5 to R5, with and without case, over a larger corpus, such
// as bench/make_kjv_corpus.sh's kjv20.txt.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "concordance/ascii_sort_keys.h"
#include "concordance/concord_holder.h"
#include "platform/collation.h"
#include "platform/unicode.h"
#include "suite/settings/ravelbank.h"
#include "tests/wordlist/test_wordlist_holder_support.h"

namespace cv7 {
namespace {

namespace fs = std::filesystem;

constexpr std::array<char16_t, 6> kSyntax = {u'*', u'?', u'^', u'/', u'#', u'~'};

std::vector<fs::path> KjvBooks() {
  const fs::path dir = fs::path(CV7_TEST_DATA) / "concordance" / "kjv";
  return {dir / "08_Ruth.txt", dir / "33_Micah.txt", dir / "49_Ephesians.txt", dir / "62_1_John.txt"};
}

// A line's word at a sort code's position as the collator is given it: the
// stretch the position names, cut to the line; absent when no word stands
// there (an absent word sorts before any other).
struct WordOfLine {
  bool present = false;
  WideString text;
};

WordOfLine WordAt(const TConcordEntryRec& d, concordance_sort_type code, std::uint16_t code_page) {
  const TSortInfoRec r = SortInfoAtPosition(d, SpanOfSortCode(code));
  if (r.coll_length <= 0) return {};
  const WideString line = d.conc_line.ToWide(code_page);
  const auto n = static_cast<std::int32_t>(line.size());
  const std::int32_t first = std::clamp(d.midpoint + r.start_position, 0, n);
  const std::int32_t last = std::clamp(d.midpoint + r.start_position + std::int32_t{r.coll_length}, first, n);
  return {true, line.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(last - first))};
}

class ConcordSortOrder : public wlhtest::HolderTest {
 protected:
  std::unique_ptr<T_WholeConcordHolder> Run(const std::vector<fs::path>& texts) {
    SetCurrentTool(tool_concordance);
    auto holder = std::make_unique<T_WholeConcordHolder>(nullptr, nullptr, nullptr, 10, false, false, nullptr, nullptr);
    TSharedChosenFilesClass chosen(false, tool_concordance);
    for (const fs::path& p : texts) EXPECT_TRUE(chosen.ToolAddAFile(wlhtest::W(p))) << p;
    TSearchWordItems words(kSyntax, 1033);
    EXPECT_TRUE(words.AddedSearchWords(u"the"));
    std::int32_t converted = -1;
    EXPECT_TRUE(holder->MakeConcordance(chosen, words, nullptr, nullptr, converted));
    return holder;
  }

  // Sorts the list on one position code (with or without case) and compares
  // its order with the collator's, from the order before.
  static void ExpectTheCollatorsOrder(T_WholeConcordHolder& holder, concordance_sort_type code, bool case_sensitive) {
    TConcordanceList& list = holder.ConcordanceList();
    holder.fSettings.SetSortCaseSensitive1(case_sensitive);
    std::vector<TConcordanceEntry*> before;
    for (std::int32_t i = 0; i < list.Count(); ++i) before.push_back(list.Entry(i));
    list.Set3Sorts(code, code, code);
    list.SetSortDirections();
    list.CompleteResort(1, false);
    ASSERT_EQ(list.fSpecialCmpFlags[0], case_sensitive ? 0u : NORM_IGNORECASE);
    const LocaleCollator& collator = CollatorFor(list.GetLCID(), list.fSpecialCmpFlags[0]);

    // Each line's word, taken once; the pairs are compared by the collator.
    struct Keyed {
      TConcordanceEntry* entry;
      WordOfLine word;
    };
    std::vector<Keyed> expected;
    for (TConcordanceEntry* e : before) expected.push_back({e, WordAt(e->fData, code, list.Codepage)});
    std::stable_sort(expected.begin(), expected.end(), [&](const Keyed& a, const Keyed& b) {
      if (!a.word.present || !b.word.present) return !a.word.present && b.word.present;
      return collator.Compare(a.word.text, b.word.text) < 0;
    });
    ASSERT_EQ(list.Count(), static_cast<std::int32_t>(expected.size()));
    std::int32_t first_wrong = -1;
    for (std::int32_t i = 0; i < list.Count() && first_wrong < 0; ++i)
      if (list.Entry(i) != expected[static_cast<std::size_t>(i)].entry) first_wrong = i;
    EXPECT_EQ(first_wrong, -1) << "code " << int{code} << (case_sensitive ? " with" : " without")
                               << " case: the first line out of the collator's order, of " << list.Count();
  }

  // The node with its case (the, The, THE), then the words beside it with
  // and without case, each sort starting from the order the one before left.
  static void ExpectEveryOrder(T_WholeConcordHolder& holder) {
    const std::vector<std::pair<concordance_sort_type, bool>> sorts = {
        {kSortNode, true},           {kSortNode - 1, false},    {kSortNode + 1, true}, {kSortNode + 2, false},
        {kSortFirstPosition, false}, {kSortLastPosition, true}, {kSortNode, false},    {kSortNode + 1, false},
    };
    for (const auto& [code, case_sensitive] : sorts) ExpectTheCollatorsOrder(holder, code, case_sensitive);
  }

  // Every position from L5 to R5, with case and then without.
  static void ExpectEveryPositionsOrder(T_WholeConcordHolder& holder) {
    for (const bool case_sensitive : {true, false})
      for (concordance_sort_type code = kSortFirstPosition; code <= kSortLastPosition; ++code)
        ExpectTheCollatorsOrder(holder, code, case_sensitive);
  }
};

TEST_F(ConcordSortOrder, EveryLineOfAFrequentWordSortsAsTheCollatorOrdersItsWords) {
  auto holder = Run(KjvBooks());
  ASSERT_GT(holder->ConcordanceList().Count(), 500);
  ExpectEveryOrder(*holder);
}

TEST_F(ConcordSortOrder, EveryLineOfAFrequentWordOfTheCorpusNamedOutside) {
  const char* corpus = std::getenv("CV7_SORT_ORDER_CORPUS");
  if (corpus == nullptr || *corpus == '\0') GTEST_SKIP() << "CV7_SORT_ORDER_CORPUS names no text";
  auto holder = Run({fs::path(corpus)});
  ASSERT_GT(holder->ConcordanceList().Count(), 0);
  std::printf("%d lines of \"the\" in %s\n", holder->ConcordanceList().Count(), corpus);
  // Its words are sorted on keys made without the collator wherever they
  // are ASCII, as an English text's words nearly all are.
  const LCID lcid = holder->ConcordanceList().GetLCID();
  ASSERT_NE(TAsciiSortKeys::For(lcid, 0), nullptr);
  ASSERT_NE(TAsciiSortKeys::For(lcid, NORM_IGNORECASE), nullptr);
  ExpectEveryPositionsOrder(*holder);
}

}  // namespace
}  // namespace cv7
