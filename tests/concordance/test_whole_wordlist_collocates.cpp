/*
 * Runs the collocate computation over whole word lists and looks at the tables left in a folder.
 * The fixture answers the run through callbacks: frequencies and lines of text come from two maps,
 * which a test may change before it calls Run. Each word that passes the limits has its collocates
 * computed into a list and, if there is something to save, written to a file of its own. Run
 * returns how many tables were put in place.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "concordance/collocate_counting.h"
#include "concordance/whole_wordlist_collocates.h"
#include "tests/concordance/analysis_fixture.h"
#include "tests/support/test_folder.h"

namespace cv7 {
namespace {

namespace fs = std::filesystem;
using analysis_test::AnalysisTest;
using analysis_test::Line;

class WholeWordList : public AnalysisTest {
 protected:
  WholeWordList() {
    run.output_folder = folder / "out";
    // Wide limits, so that a test narrows by name just the fields it is about.
    run.limits = {100, 1, 1000, 1, 100, 1, 1000, 1, 1000, 1};
    run.reference.corpus_size = 1000;
    run.reference.frequency_of = [this](WideView w, bool, std::int32_t& f) {
      const auto it = freq.find(WideString(w));
      // An unlisted word gives both a frequency of 0 and the answer false.
      f = it == freq.end() ? 0 : it->second;
      return it != freq.end();
    };
    run.new_list = [this] { return TCollocateList::Make(&owner, 1033, 1252, true, 0); };
    // A word's concordance: the lines given for it.
    run.collocates_of = [this](WideView word, TCollocateList& list) {
      // One concordance serves every word, so the previous word's lines must go first or they
      // would be counted again. Case is kept below because the keys of freq are in lower case.
      lines->Clear();
      for (const WideString& text : texts[WideString(word)]) lines->AddLine(Line(text, 1));
      owner.settings.SetKeepCase(true);
      TAnalysisContext c = Context();
      c.search_words = {WideString(word)};
      return ComputeCollocates(c, list);
    };
  }
  std::int32_t Run(const std::vector<TWordListWord>& words) {
    return ComputeAndSaveCollocatesForWholeWordList(run, words);
  }

  TestFolder scratch_{"wwl"};
  fs::path folder = scratch_.Path();
  TWholeWordListRun run;
  std::map<WideString, std::int32_t> freq{{u"cat", 10}, {u"the", 50}, {u"a/b", 5}, {u"a_b", 5}, {u"x", 20}};
  std::map<WideString, std::vector<WideString>> texts{{u"cat", {u"the cat x", u"the cat"}},
                                                      {u"alone", {u"alone alone"}},
                                                      {u"a/b", {u"x a/b x"}},
                                                      {u"a_b", {u"x a_b x"}}};
};

TEST_F(WholeWordList, OneTablePerWordWithAssociationValues) {
  EXPECT_EQ(Run({{u"cat", 10, 2}}), 1);
  std::ifstream in(run.output_folder / "cat.txt", std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  // The length is given because the literal holds zero bytes and would otherwise end at the first
  // of them: 7 characters of 2 bytes make 14.
  EXPECT_NE(bytes.find(std::string("L\0o\0g\0 \0l\0i\0k\0", 14)), std::string::npos);
}

TEST_F(WholeWordList, AWordWhoseOnlyCollocateIsItselfWritesNoFile) {
  freq[u"alone"] = 3;
  EXPECT_EQ(Run({{u"alone", 3, 1}}), 0);
  EXPECT_FALSE(fs::exists(run.output_folder / "alone.txt"));
}

TEST_F(WholeWordList, AMaximumOfNoCollocatesWritesNothing) {
  run.limits.most_collocates = 0;
  // With the lower limit at 0 as well, having no collocates is not too few, yet still no table may
  // be written.
  run.limits.fewest_collocates = 0;
  EXPECT_EQ(Run({{u"cat", 10, 2}}), 0);
}

TEST_F(WholeWordList, WordsOutsideTheLimitsAreSkipped) {
  run.limits.lowest_frequency = 11;
  EXPECT_EQ(Run({{u"cat", 10, 2}}), 0);
  // Limits are inclusive: the length 3, the frequency 10 and the 2 each equal both their upper and
  // lower limit. Four letters are one too many.
  EXPECT_TRUE(PassesWordLimits({u"cat", 10, 2}, {3, 3, 10, 10, 2, 2, 0, 0, 0, 0}));
  EXPECT_FALSE(PassesWordLimits({u"cats", 10, 2}, {3, 3, 10, 10, 2, 2, 0, 0, 0, 0}));
}

TEST_F(WholeWordList, TwoWordsWithTheSameSafeNameGetTwoFiles) {
  EXPECT_EQ(Run({{u"a/b", 5, 1}, {u"a_b", 5, 1}}), 2);
  EXPECT_TRUE(fs::exists(run.output_folder / "a_b.txt"));
  EXPECT_TRUE(fs::exists(run.output_folder / "a_b_2.txt"));
  // The set carries the names already given from one call to the next. Both words come down to a
  // single underscore, so the second has _2 added.
  std::set<WideString> names;
  EXPECT_EQ(TableFileName("/o", u"..", names), fs::path("/o/_.txt"));
  EXPECT_EQ(TableFileName("/o", u".", names), fs::path("/o/__2.txt"));
}

TEST_F(WholeWordList, OnlyTheTablesPutInPlaceAreCountedAndReported) {
  // A folder where the first "a_b" table would go: that table cannot be put
  // in place, the others still are, and nothing temporary stays behind.
  fs::create_directories(run.output_folder / "a_b.txt");
  std::vector<std::pair<std::int32_t, WideString>> reported;
  run.progress = [&](std::int32_t saved, std::int32_t words, WideView message) {
    EXPECT_EQ(words, 3);
    reported.emplace_back(saved, WideString(message));
  };
  // The name a_b.txt stays taken although its table could not be put in place, so the third word
  // still goes to a_b_2.txt.
  EXPECT_EQ(Run({{u"cat", 10, 2}, {u"a/b", 5, 1}, {u"a_b", 5, 1}}), 2);
  const std::vector<std::pair<std::int32_t, WideString>> expected{{1, u"Saved OK: cat.txt"},
                                                                  {2, u"Saved OK: a_b_2.txt"}};
  EXPECT_EQ(reported, expected);
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(run.output_folder)) names.insert(e.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"a_b.txt", "a_b_2.txt", "cat.txt"}));
  EXPECT_TRUE(fs::is_directory(run.output_folder / "a_b.txt"));
}

TEST(CollocateScriptLimits, FromTheRecordBytes) {
  std::array<std::uint8_t, 84> b{};
  // Sets just the first byte of each four-byte field; read lowest byte first, the ten fields hold
  // 1 to 10 in order.
  for (std::uint8_t i = 0; i < 10; ++i) b[4 * i] = static_cast<std::uint8_t>(i + 1);
  const TCollocateScriptLimits l = TCollocateScriptLimits::FromBytes(b.data());
  EXPECT_EQ(l.longest_word, 1);
  EXPECT_EQ(l.lowest_frequency, 4);
  EXPECT_EQ(l.fewest_collocates, 10);
}

}  // namespace
}  // namespace cv7
