/*
 * Checks which collocate rows receive association values, what those values are, and which error
 * comes back when the reference lacks the search word. Each test adds rows through AddRow, runs
 * Compute against a small in-memory frequency table, and reads the rows back with Row. The list
 * and the reference live in the fixture, so a second Compute within one test works on rows the
 * first has already written.
 */
#include <gtest/gtest.h>

#include <map>

#include "concordance/collocate_association.h"
#include "tests/concordance/analysis_fixture.h"

namespace cv7 {
namespace {

using analysis_test::Owner;

class Association : public ::testing::Test {
 protected:
  Association() : list(TCollocateList::Make(&owner, 1033, 1252, true, 0)) {
    reference.corpus_size = 100000;
    // The match is exact and case-sensitive, so test words must be spelled as in the map. A miss
    // sets f to 0 as well as returning false.
    reference.frequency_of = [this](WideView w, bool, std::int32_t& f) {
      const auto it = frequencies.find(WideString(w));
      f = it == frequencies.end() ? 0 : it->second;
      return it != frequencies.end();
    };
    owner.line_count = 200;
  }
  void AddRow(WideView word, WideView sw, std::int32_t total) {
    TCollocateEntryRec32 d;
    d.word = WideString(word);
    d.sw_string = WideString(sw);
    d.total = total;
    // 9 marks a row as untouched: a test that still finds it knows the computation passed that row
    // by.
    d.association_values.fill(9);
    list->AddCollocate(d);
  }
  TAssociationResult Compute(std::int32_t search_words, TGetUserSpecifiedFrequencyEvent event = nullptr) {
    return ComputeCollocateAssociationValues(reference, *list, event, false, 12, {5, 5}, search_words);
  }
  const TCollocateEntryRec32& Row(std::int32_t i) { return list->Entry(i)->Data(); }

  // Declared before the list, which is made with its address, so the owner is constructed first
  // and destroyed last.
  Owner owner;
  std::unique_ptr<TCollocateList> list;
  TAssociationReference reference;
  std::map<WideString, std::int32_t> frequencies{{u"cat", 50}, {u"sat", 80}, {u"the", 6000}};
};

TEST_F(Association, ValuesFromRawCountsWithPercentagesShown) {
  owner.settings.SetShowPercentages(true);
  AddRow(u"sat", u"cat", 10);
  const TAssociationResult r = Compute(1);
  EXPECT_EQ(r, (TAssociationResult{0, true, 1}));
  for (int k = 0; k < 7; ++k) {
    EXPECT_FLOAT_EQ(Row(0).association_values[static_cast<std::size_t>(k)],
                    RelationshipComputation(static_cast<TMutualInfoStats>(k), 10, 50, 80, 100000, {5, 5}))
        << k;
  }
  // 10 of the owner's 200 lines is 5 percent, while the values checked above come from the raw
  // count of 10.
  EXPECT_FLOAT_EQ(list->NumericalData(12, 0), 5) << "the list still shows percentages";
}

TEST_F(Association, ASecondSearchWordAbsentIsSkippedWithoutError) {
  AddRow(u"sat", u"cat", 10);
  AddRow(u"the", u"dog", 10);
  AddRow(u"the", u"cat", 3);
  const TAssociationResult r = Compute(2);
  EXPECT_EQ(r, (TAssociationResult{0, true, 2}));
  EXPECT_NE(Row(0).association_values[0], 9);
  EXPECT_EQ(Row(1).association_values[0], 9) << "rows of the absent search word are left alone";
  EXPECT_NE(Row(2).association_values[0], 9);
}

TEST_F(Association, TheOnlySearchWordAbsentGives4700) {
  AddRow(u"sat", u"dog", 10);
  EXPECT_EQ(Compute(1), (TAssociationResult{kAssociationNodeMissing, false}));
  EXPECT_EQ(Row(0).association_values[0], 9);
}

TEST_F(Association, APhraseTakesItsFrequencyFromTheEvent) {
  AddRow(u"sat", u"the cat", 10);
  std::int32_t asked = 0;
  const TAssociationResult r = Compute(1, [&](WideView phrase) {
    ++asked;
    return phrase == u"the cat" ? 20 : 0;
  });
  EXPECT_EQ(r, (TAssociationResult{0, true, 1}));
  EXPECT_EQ(asked, 1);
  EXPECT_FLOAT_EQ(Row(0).association_values[1],
                  RelationshipComputation(TMutualInfoStats::MI, 10, 20, 80, 100000, {5, 5}));
  EXPECT_EQ(Compute(1, [](WideView) { return 0; }).error, kAssociationNodeMissing) << "an answer of 0 is not found";
}

TEST_F(Association, ACollocateAbsentFromTheReferenceGetsZeroValues) {
  AddRow(u"zebra", u"cat", 10);
  AddRow(u"sat", u"cat", 0);  // no joint count: skipped
  // The count of 1 is the zebra row: a row filled with zeros counts as computed, a skipped row
  // does not.
  EXPECT_EQ(Compute(1), (TAssociationResult{0, true, 1}));
  for (const Single v : Row(0).association_values) EXPECT_EQ(v, 0) << "no value of an earlier reference survives";
  EXPECT_EQ(Row(1).association_values[0], 9);
}

}  // namespace
}  // namespace cv7
