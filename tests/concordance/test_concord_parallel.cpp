// What decides whether a concordance's texts may be searched on workers,
// and whether a worker's text may join the run as it is. The byte-for-byte
// comparison of whole runs lives in tests/api_c/test_api_concordance_parallel.cpp.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "concordance/concord_parallel.h"
#include "suite/general/wdef.h"
#include "suite/settings/ravelbank.h"
#include "text_input/tag_handling_general.h"

namespace cv7 {
namespace {

class ConcordParallelTest : public ::testing::Test {
 protected:
  void SetUp() override { SetAllDefaults(); }
  void TearDown() override {
    SetAllDefaults();
    Global_run_without_error_messages = false;
  }
};

// Each of these keeps the whole run on the caller's thread.
TEST_F(ConcordParallelTest, WhatOnlyTheCallersThreadMayDoKeepsTheRunThere) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    bool user_line = false;
    bool handler_parts = false;
    bool possible = false;
  };
  const std::vector<Case> cases = {
      {"nothing", [] {}, false, false, true},
      {"a line library", [] {}, true, false, false},
      {"hits sampled", [] { SetRandomising(true), SetRandomRange(5); }, false, false, false},
      {"sampling on, every hit kept", [] { SetRandomising(true), SetRandomRange(1); }, false, false, true},
      {"a question whether to save UTF-8 as UTF-16", [] { SetConvertTextFileOptions(0x0C); }, false, false, false},
      {"the same question never asked",
       [] {
         SetConvertTextFileOptions(0x0C);
         Global_run_without_error_messages = true;
       },
       false, false, true},
      {"a tag handler counting parts of texts", [] {}, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetAllDefaults();
    Global_run_without_error_messages = false;
    c.arrange();
    TConcordTextTagHandler handler(DefaultLCID(), 1252);
    handler.HandlingOnlyPartsOfText = c.handler_parts;
    EXPECT_EQ(TConcordTextWorkers::Possible(&handler, c.user_line), c.possible);
    if (!c.handler_parts) {
      EXPECT_EQ(TConcordTextWorkers::Possible(nullptr, c.user_line), c.possible);
    }
  }
}

// The concordance's own handler goes to a worker as its own kind.
TEST_F(ConcordParallelTest, TheConcordancesTagHandlerIsClonedAsItsOwnKind) {
  TConcordTextTagHandler handler(DefaultLCID(), 1252);
  const std::unique_ptr<TTextTagHandler> clone = handler.CloneForWorker();
  ASSERT_NE(clone, nullptr);
  EXPECT_NE(dynamic_cast<TConcordTextTagHandler*>(clone.get()), nullptr);
  EXPECT_TRUE(clone->FindsKeptTagsInMarkedText());
}

// A worker counts its text's lines from none: the text joins the run only
// when every count it checked, added to the run's, stays under its limit.
// One below a limit joins; at the limit the caller searches it again.
TEST_F(ConcordParallelTest, AWorkersTextJoinsOnlyWhenNoLimitIsReachedWithTheRunsCounts) {
  std::unique_ptr<TConcordanceList> run = TConcordanceList::Make(nullptr, false, 1252, DefaultLCID(), 0);
  TSearchWordItems words({u'*', u'?', u'^', u'/', u'#', u'~'});
  ASSERT_TRUE(words.AddedSearchWords(u"light"));
  ASSERT_TRUE(words.AddedSearchWords(u"dark", 10));
  struct Case {
    const char* name;
    std::int32_t run_lines;
    std::int32_t seek;
    std::vector<std::int32_t> run_counters;
    std::vector<std::int32_t> run_hits;
    std::int32_t max_per_word;
    std::int32_t peak_lines;
    std::vector<std::int32_t> peak_per_word;
    std::vector<std::int32_t> text_hits;
    bool fits;
  };
  const std::vector<Case> cases = {
      {"no limits", 100, 2, {60, 40}, {0, 0}, 0, 5000, {4000, 9}, {4000, 0}, true},
      {"per word, one below", 3, 2, {3, 0}, {0, 0}, 10, 6, {6, 0}, {0, 0}, true},
      {"per word, reached", 3, 2, {4, 0}, {0, 0}, 10, 6, {6, 0}, {0, 0}, false},
      {"per word, reached by a word with no lines in the text", 10, 2, {0, 10}, {0, 0}, 10, 0, {0, 0}, {0, 0}, false},
      {"all told, one below", 15, 2, {5, 5}, {0, 0}, 10, 4, {4, 0}, {0, 0}, true},
      {"all told, reached", 16, 2, {5, 5}, {0, 0}, 10, 4, {4, 0}, {0, 0}, false},
      {"a word's own limit, one below", 0, 2, {0, 0}, {0, 5}, 0, 4, {0, 4}, {0, 4}, true},
      {"a word's own limit, reached", 0, 2, {0, 0}, {0, 6}, 0, 4, {0, 4}, {0, 4}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run->Clear();
    for (std::int32_t i = 0; i < c.run_lines; ++i) run->AddLine(TConcordEntryRec{});
    run->fsearch_words_to_seek = c.seek;
    run->sws_found_counter = c.run_counters;
    words.SetHits(c.run_hits);
    TConcordTextResult text;
    text.peak_lines = c.peak_lines;
    text.peak_per_word = c.peak_per_word;
    text.hits_found = c.text_hits;
    EXPECT_EQ(TConcordTextWorkers::FitsTheRun(text, *run, words, c.max_per_word), c.fits);
  }
}

}  // namespace
}  // namespace cv7
