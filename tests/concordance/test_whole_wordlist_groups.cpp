// Collocates for a whole word list made from one concordance per group of
// words must give the very files one concordance per word gives: the
// oracle below makes a new holder and a concordance for every word, as a
// run without groups does; each case compares every file byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "concordance/collocate_counting.h"
#include "concordance/concord_holder.h"
#include "concordance/whole_wordlist_collocates.h"
#include "suite/lemmatiser/corvantis_lemmatiser.h"
#include "suite/settings/ravelbank.h"
#include "tests/wordlist/test_wordlist_holder_support.h"

namespace cv7 {
namespace {

namespace fs = std::filesystem;

constexpr std::array<char16_t, 6> kSyntax = {u'*', u'?', u'^', u'/', u'#', u'~'};

std::map<std::string, std::string> FilesIn(const fs::path& folder) {
  std::map<std::string, std::string> out;
  if (!fs::is_directory(folder)) return out;
  for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
    std::ifstream in(e.path(), std::ios::binary);
    out[e.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return out;
}

// Texts of words drawn from a small vocabulary (a fixed generator), with
// sentence ends, numbers, capitals, one word that differs from another
// only by case, a word with a letter beyond ASCII and a word long enough
// to reach past a narrow cut of a line around a hit nearby.
std::string MadeUpText(std::uint32_t seed, int words) {
  static const char* const kWords[] = {"the",  "cat",   "sat", "on",    "a",    "mat",  "and",  "dog",   "ran",
                                       "to",   "house", "of",  "light", "dark", "The",  "MAT",  "1999", "42nd",
                                       "it's", "over",  "under", "in",  "river", "tree", "green", "old",
                                       "caf\xC3\xA9", "antidisestablishmentarianismwithoutendandwithoutpauseatall"};
  std::string out;
  std::uint32_t x = seed;
  for (int i = 0; i < words; ++i) {
    x = x * 1103515245u + 12345u;
    const std::uint32_t r = (x >> 8) % 1000;
    out += kWords[(r * 7 + i) % std::size(kWords)];
    out += r % 13 == 0 ? ". " : r % 29 == 0 ? ",\n" : " ";
  }
  return out;
}

class WholeWordListGroups : public wlhtest::HolderTest {
 protected:
  void SetUp() override {
    wlhtest::HolderTest::SetUp();
    texts_ = {Write("a.txt", MadeUpText(1, 400)), Write("b.txt", MadeUpText(2, 250)),
              Write("c.txt", MadeUpText(3, 60)), Write("d.txt", "nothing here but words once")};
    words_holder_ = ComputeFiles(texts_);
    ASSERT_TRUE(words_holder_);
    list_ = words_holder_->GetWordList(lt_word_list);
    ASSERT_NE(list_, nullptr);
    SetCurrentTool(tool_concordance);
    GetConcSaveRec(conc_);
  }
  void TearDown() override {
    SetRemoveDuplicatesAutomatically(tool_concordance, false);
    SetRandomising(false);
    wlhtest::HolderTest::TearDown();
  }

  std::unique_ptr<T_WholeConcordHolder> NewConcordHolder() const {
    return std::make_unique<T_WholeConcordHolder>(nullptr, nullptr, nullptr, 10, false, false, nullptr, nullptr);
  }
  std::unique_ptr<TSharedChosenFilesClass> Chosen() const {
    auto chosen = std::make_unique<TSharedChosenFilesClass>(false, tool_concordance);
    for (const fs::path& p : texts_) EXPECT_TRUE(chosen->ToolAddAFile(wlhtest::W(p)));
    return chosen;
  }

  TWholeWordListRun BaseRun(const fs::path& out) {
    TWholeWordListRun r;
    r.output_folder = out;
    r.limits = {100, 1, 1000000, 1, 100, 1, 1000000, 1, 1000000, 1};
    r.reference = ReferenceFromWordList(*list_, words_holder_->Stats(), false, false);
    r.horizons = {conc_.CollocateHorizonLeft(), conc_.CollocateHorizonRight()};
    return r;
  }
  std::vector<TWordListWord> Words() {
    std::vector<TWordListWord> words;
    for (std::int32_t r = 0; r < list_->Count(); ++r) {
      std::int32_t row = r;
      const TWordlist_entry_rec d = list_->WordlistData(false, row);
      words.push_back({list_->GetWordAsString(r, 1), d.f, d.n_files});
    }
    return words;
  }

  // A new holder and a concordance for every word.
  std::int32_t OneConcordancePerWord(const fs::path& out) {
    SetConcSaveRec(conc_);
    TWholeWordListRun r = BaseRun(out);
    const std::unique_ptr<TSharedChosenFilesClass> chosen = Chosen();
    std::unique_ptr<T_WholeConcordHolder> holder;
    r.new_list = [&] {
      holder = NewConcordHolder();
      const TConcordanceList& lines = holder->ConcordanceList();
      return TCollocateList::Make(holder.get(), 1033, lines.Codepage, lines.OperatingInUnicode(), 0);
    };
    r.collocates_of = [&](WideView word, TCollocateList& list) {
      TSearchWordItems set(kSyntax, 1033);
      std::int32_t converted = 0;
      return set.AddedSearchWords(word) && holder->MakeConcordance(*chosen, set, nullptr, nullptr, converted) &&
             ComputeCollocates(holder->AnalysisContext(), list);
    };
    return ComputeAndSaveCollocatesForWholeWordList(r, Words());
  }

  // One holder for the run, words in groups of at most budget lines.
  std::int32_t InGroups(const fs::path& out, std::int64_t budget, std::int32_t* groups_searched = nullptr) {
    SetConcSaveRec(conc_);
    TWholeWordListRun r = BaseRun(out);
    r.group_line_budget = budget;
    const std::unique_ptr<TSharedChosenFilesClass> chosen = Chosen();
    const std::unique_ptr<T_WholeConcordHolder> holder = NewConcordHolder();
    r.concordance_of_group = [&](const std::vector<WideString>& words) {
      if (groups_searched) ++*groups_searched;
      return TWordGroupConcordance::Make(*holder, *chosen, words, kSyntax, 1033);
    };
    return ComputeAndSaveCollocatesForWholeWordList(r, Words());
  }

  std::vector<fs::path> texts_;
  std::unique_ptr<T_WholeWordlistHolder> words_holder_;
  TCVWordList* list_ = nullptr;
  TConcSettingsRec32 conc_;
};

TEST_F(WholeWordListGroups, EveryFileEqualsTheOnesOfAConcordancePerWord) {
  struct Case {
    const char* name;
    std::int64_t budget;
    bool percentages;
    bool keep_case;
    std::int16_t left, right;
    std::int32_t min_frequency;
  };
  const Case cases[] = {
      {"one word per group", 1, false, false, 5, 5, 1},
      {"small groups", 40, false, false, 5, 5, 1},
      {"one group", 1000000, false, false, 5, 5, 1},
      {"percentages", 60, true, false, 5, 5, 1},
      {"case kept", 60, false, true, 5, 5, 1},
      {"narrow horizons, frequency 2", 100000, false, false, 2, 1, 2},
      {"wide horizons", 60, false, false, 25, 25, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetConcSaveRec(conc_);
    conc_.SetCollocateHorizonLeft(c.left);
    conc_.SetCollocateHorizonRight(c.right);
    conc_.SetMinCollocateFrequency(c.min_frequency);
    conc_.SetKeepCase(c.keep_case);
    conc_.SetShowPercentages(c.percentages);
    const fs::path apart = dir_ / (std::string(c.name) + "_apart");
    const fs::path grouped = dir_ / (std::string(c.name) + "_grouped");
    std::int32_t searches = 0;
    const std::int32_t n = OneConcordancePerWord(apart);
    EXPECT_GT(n, 5);
    EXPECT_EQ(InGroups(grouped, c.budget, &searches), n);
    const auto a = FilesIn(apart), g = FilesIn(grouped);
    EXPECT_EQ(a.size(), static_cast<std::size_t>(n));
    ASSERT_EQ(a.size(), g.size());
    for (const auto& [name, bytes] : a) {
      const auto it = g.find(name);
      ASSERT_NE(it, g.end()) << name;
      EXPECT_EQ(it->second, bytes) << name;
    }
    // Words that read their texts apart do so once each.
    if (c.budget >= 1000000) {
      EXPECT_LE(searches, 3) << "the one group and the words it could not take";
    }
  }
}

// The word list as reference answers every word as a search of the list
// does, asked once or again, with case or without, present or absent.
TEST_F(WholeWordListGroups, TheReferenceAnswersAsTheWordListDoes) {
  const TAssociationReference reference = ReferenceFromWordList(*list_, words_holder_->Stats(), false, false);
  std::vector<WideString> asked;
  for (const TWordListWord& w : Words()) asked.push_back(w.word);
  for (const WideString w : {u"the", u"The", u"absent", u"CAT", u"cat", u""}) asked.push_back(w);
  for (int round = 0; round < 2; ++round) {
    for (const WideString& word : asked) {
      for (const bool case_sensitive : {false, true}) {
        const std::int32_t row = list_->Find_WordStr(word, case_sensitive);
        std::int32_t frequency = -1;
        EXPECT_EQ(reference.frequency_of(word, case_sensitive, frequency), row >= 0) << round;
        EXPECT_EQ(frequency, row >= 0 ? list_->CorrectFreq(row, false) : 0) << round;
      }
    }
  }
}

// Settings under which a word's lines depend on the other words' make every
// word search on its own; the files stay the same.
TEST_F(WholeWordListGroups, SettingsThatTieTheWordsTogetherKeepThemApart) {
  struct Case {
    const char* name;
    void (*set)(TConcSettingsRec32&);
  };
  const Case cases[] = {
      {"gap between hits", [](TConcSettingsRec32& s) { s.SetAllowedWordGap(3); }},
      {"lines per search word", [](TConcSettingsRec32& s) { s.SetMaxLinesPerSearchWord(4); }},
      {"duplicates removed", [](TConcSettingsRec32&) { SetRemoveDuplicatesAutomatically(tool_concordance, true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GetConcSaveRec(conc_);
    c.set(conc_);
    SetConcSaveRec(conc_);
    const auto holder = NewConcordHolder();
    EXPECT_FALSE(TWordGroupConcordance::SettingsLetWordsShare(*holder));
    const fs::path apart = dir_ / (std::string(c.name) + "_apart");
    const fs::path grouped = dir_ / (std::string(c.name) + "_grouped");
    std::int32_t searches = 0;
    const std::int32_t n = OneConcordancePerWord(apart);
    EXPECT_EQ(InGroups(grouped, 1000000, &searches), n);
    EXPECT_EQ(FilesIn(apart), FilesIn(grouped));
    SetRemoveDuplicatesAutomatically(tool_concordance, false);
    SetConcSortToDefault(conc_);
    GetConcSaveRec(conc_);
  }
}

// Words the search cannot tell apart, or that hold search syntax, are not
// taken into a group; a single word keeps its alternatives.
TEST_F(WholeWordListGroups, WordsAGroupCannotTake) {
  SetConcSaveRec(conc_);
  const auto holder = NewConcordHolder();
  const auto chosen = Chosen();
  const auto group = TWordGroupConcordance::Make(*holder, *chosen, {u"cat", u"CAT", u"d*g", u"on", u""}, kSyntax, 1033);
  EXPECT_TRUE(group->Took(0));
  EXPECT_FALSE(group->Took(1));
  EXPECT_FALSE(group->Took(2));
  EXPECT_TRUE(group->Took(3));
  EXPECT_FALSE(group->Took(4));
  TWordCollocates c;
  ASSERT_TRUE(group->Collocates(3, c));
  EXPECT_EQ(c.owner->SearchWordText(0), u"on");
  EXPECT_EQ(c.list->Entry(0)->Data().sw_number, 0);
  EXPECT_FALSE(group->Collocates(3, c)) << "a word's lines are handed on once";
  const auto alone = TWordGroupConcordance::Make(*holder, *chosen, {u"cat/dog"}, kSyntax, 1033);
  ASSERT_TRUE(alone->Took(0));
  ASSERT_TRUE(alone->Collocates(0, c));
  EXPECT_EQ(holder->SearchWords().Count(), 2);
}

}  // namespace
}  // namespace cv7
