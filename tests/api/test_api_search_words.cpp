// The search-item sets of the library's working state, as the search-word
// exports fill them.
#include <gtest/gtest.h>

#include "api/api_state.h"
#include "api/include/cv7_api.h"
#include "suite/general/search_word_items.h"
#include "suite/settings/ravelbank.h"

namespace cv7 {
namespace {

TEST(ApiSearchItemSets, ExportsFillTheSetOfTheirKind) {
  SetAllDefaults();
  ClearSearchWords(0);
  EXPECT_EQ(AddASearchWord(u"early", 3), CV7_API_TRUE);
  EXPECT_EQ(SearchItemSet(3), nullptr);  // nothing made by adding

  EXPECT_EQ(SetupSearchWords(0), CV7_API_TRUE);
  TBaseSearchItems* words = SearchItemSet(0);
  ASSERT_NE(words, nullptr);
  EXPECT_EQ(words->Kind(), search_item_search_words);
  EXPECT_EQ(SetupSearchWords(0), CV7_API_TRUE);
  EXPECT_EQ(SearchItemSet(0), words);  // made once

  EXPECT_EQ(AddASearchWord(u"this/that", 0), CV7_API_TRUE);
  EXPECT_EQ(words->Count(), 2);
  EXPECT_EQ(AddASearchWord(u"l~", 0), CV7_API_FALSE);
  EXPECT_EQ(words->Count(), 2);  // unchanged
  EXPECT_EQ(ClearSearchWords(0), CV7_API_TRUE);
  EXPECT_EQ(words->Count(), 0);

  for (Byte kind : {1, 2, 3}) {
    EXPECT_EQ(SetupSearchWords(kind), CV7_API_TRUE);
    ASSERT_NE(SearchItemSet(kind), nullptr);
    EXPECT_EQ(SearchItemSet(kind)->Kind(), kind);
  }
  EXPECT_EQ(SearchItemSet(4), nullptr);
}

TEST(ApiSearchItemSets, SetsTakeTheTextSettingsSyntaxAndLocale) {
  // A set made after the text settings changed keeps them; the sets made
  // earlier are kept as they were.
  ApiState().search_items[3].reset();
  textsett_rec32 t;
  GetTextSettings(t);
  t.SetSearchSyntaxArray({u'%', u'_', u'^', u'|', u'#', u'\\'});
  t.SetLocaleId(1055);
  SetTextSettings(t);
  ASSERT_EQ(SetupSearchWords(3), CV7_API_TRUE);
  EXPECT_EQ(SearchItemSet(3)->Locale(), 1055u);
  EXPECT_EQ(AddASearchWord(u"a/b|c", 3), CV7_API_TRUE);
  EXPECT_EQ(SearchItemSet(3)->Count(), 2);
  SetAllDefaults();
  ApiState().search_items[3].reset();
}

}  // namespace
}  // namespace cv7
