// Reading a saved list and saving it again must give the very same bytes: a
// list file may not grow or change on a load/save cycle. Each case saves a
// list, reads the bytes into a fresh list, saves that, and compares; the
// bytes read a second time must again save the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "list_foundation/headings_u.h"
#include "list_foundation/parser.h"
#include "list_foundation/stats_unit.h"
#include "list_foundation/work_cv_base.h"
#include "platform/stream.h"
#include "suite/general/my_types.h"
#include "suite/general/text_stats_rec.h"
#include "suite/general/wdef.h"
#include "suite/settings/ravelbank.h"
#include "test_entry.h"
#include "tests/support/stream_stability.h"

namespace cv7 {
namespace {

using test::kFreqColumn;
using test::kWordColumn;
using test::TTestList;
using stability::ExpectListStable;

grid_head_type32 Heading(std::u16string_view caption, std::int16_t original) {
  grid_head_type32 h;
  h.caption = WideString(caption);
  h.hint = WideString(caption) + u" hint";
  h.SetOriginalColumn(original);
  h.SetVisible(true);
  h.SetWidth(static_cast<std::int16_t>(40 + original));
  return h;
}

// --- the base list ------------------------------------------------------------------

struct BaseCase {
  const char* name;
  std::function<void(TTestList&)> fill;
  bool unicode = true;
};

TEST(StreamStability, BaseListSavesTheSameBytesAfterReading) {
  const std::vector<BaseCase> cases = {
      {"empty, no headings", [](TTestList&) {}},
      {"rows, no headings (an owner never gave it any)",
       [](TTestList& l) {
         l.AddWord(u"whale", 4);
         l.AddWord(u"sea", 2);
       }},
      {"standard word-list headings",
       [](TTestList& l) {
         l.AddWord(u"whale", 4);
         l.GridHeadings()->CopyFrom(*NewStandardHeaderList(lt_word_list, 0, false));
       }},
      {"standard collocate headings with positions",
       [](TTestList& l) { l.GridHeadings()->CopyFrom(*NewStandardHeaderList(5, 0, false)); }},
      {"own headings of the blank type",
       [](TTestList& l) {
         l.GridHeadings()->AddOne(Heading(u"N", 0));
         l.GridHeadings()->AddOne(Heading(u"Word", 1));
       }},
      {"a bit of everything",
       [](TTestList& l) {
         for (auto w : {u"caf\u00e9", u"b", u"c", u"d", u"skip"}) l.AddWord(w, 3);
         l.SetDeleted(1, true);
         l.SetMatched(2, true);
         l.SetMarcacao(3, 1);
         l.SetACategoryAndColour(0, {4, 255, u"noun"});
         l.GetEntry(4)->SetNotForSaving(true);
         EXPECT_TRUE(l.Join(0, 2, false));
         l.ParseFormulaHandler()->Translated_Strings = {u"2*3"};
         l.ParseFormulaHandler()->Original_Strings = {u"\"Freq\"*3"};
         l.GridHeadings()->CopyFrom(*NewStandardHeaderList(lt_word_list, 0, false));
         l.StoredListInfo.data.info_derives_from_filename = "source.txt";
         l.StoredListInfo.data.lifetimezaps = 3;
         l.SortOn({{kFreqColumn, false}, {kWordColumn, true}});
       }},
      {"single-byte rows", [](TTestList& l) { l.AddWord(u"caf\u00e9", 2); }, false},
  };
  for (const BaseCase& c : cases) {
    SCOPED_TRACE(c.name);
    const bool unicode = c.unicode;
    const std::function<std::unique_ptr<TTestList>()> fresh = [unicode] { return TTestList::Make(unicode); };
    auto list = fresh();
    c.fill(*list);
    ExpectListStable(*list, fresh);
  }
}

// A list saved without headings reads back without headings: no blank
// heading is made up for it.
TEST(StreamStability, AListWithoutHeadingsReadsBackWithoutHeadings) {
  auto list = TTestList::Make();
  list->AddWord(u"whale", 4);
  TMemoryStream s;
  ASSERT_TRUE(list->SaveToStream(s));
  auto back = TTestList::Make();
  s.SetPosition(0);
  ASSERT_TRUE(back->ReadFromStream(s));
  EXPECT_EQ(back->GridHeadings()->Count(), 0);
  EXPECT_EQ(back->GridHeadings()->ListType(), 25);
}

// A heading set shorter than the standard set of its list type is an older
// layout and is replaced by the standard set; a list type without headings of
// its own keeps what was read.
TEST(StreamStability, ShortHeadingSetsGetTheStandardSetOnlyWhereThereIsOne) {
  struct Case {
    Byte type;
    int written;
    int read;
  };
  const std::vector<Case> cases = {
      {25, 0, 0},                                   // no headings given
      {16, 0, 0},                                   // another type without a table
      {lt_key_word_list, 0, 13},                    // the key-word standard set
      {lt_key_word_list, 2, 13},
      {lt_key_word_list, 13, 13},
      {6, 3, 9},                                    // a word-list view: the word-list set
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << int{c.type} << ", " << c.written << " written");
    TGridHeaderList list(c.type);
    for (int i = 0; i < c.written; ++i) list.AddOne(Heading(u"h", static_cast<std::int16_t>(i)));
    TMemoryStream s;
    ASSERT_TRUE(list.SaveToStream(s));
    TGridHeaderList back(0);
    s.SetPosition(0);
    ASSERT_TRUE(back.ReadFromStream(s));
    EXPECT_EQ(back.Count(), c.read);
    EXPECT_EQ(back.ListType(), c.type);
  }
}

// --- the per-text statistics list ----------------------------------------------------

TOne_text_stats_rec Text(std::u16string_view full_name, std::int32_t tokens) {
  TOne_text_stats_rec r;
  r.file_name = WideString(full_name);
  r.tokens = tokens;
  r.tokens_used = tokens;
  r.types = tokens / 3;
  r.julian_date = 2451545.0;
  r.sttr_basis = 1000;
  r.text_size = static_cast<std::uint32_t>(tokens) * 6;
  r.word_lengths[3] = 7;
  return r;
}

class StatsStability : public ::testing::Test {
 protected:
  void SetUp() override {
    SetCurrentTool(tool_wordlist);
    SetAppFolder(u"");
  }
  void TearDown() override { SetAppFolder(u""); }
};

TEST_F(StatsStability, StatisticsListSavesTheSameBytesAfterReading) {
  struct StatsCase {
    const char* name;
    std::function<void(TCVStatsList&)> fill;
  };
  const std::vector<StatsCase> cases = {
      {"empty", [](TCVStatsList&) {}},
      {"texts in two folders with the overall record",
       [](TCVStatsList& l) {
         l.Add(std::make_unique<TStatsEntry>(Text(u"/corpus/news/a.txt", 1200), &l, false));
         l.Add(std::make_unique<TStatsEntry>(Text(u"/corpus/fiction/b.txt", 800), &l, false));
         l.Overall_stats = Text(u"All texts", 2000);
       }},
      {"texts with the standard statistics headings",
       [](TCVStatsList& l) {
         l.Add(std::make_unique<TStatsEntry>(Text(u"/corpus/a.txt", 10), &l, false));
         l.GridHeadings()->CopyFrom(*NewStandardHeaderList(lt_statistics, 0, false));
       }},
  };
  for (const StatsCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::function<std::unique_ptr<TCVStatsList>()> fresh = [] { return TCVStatsList::Create(); };
    auto list = fresh();
    // A type/token basis of 0 stands for "not known" and is filled in from
    // the settings when read; a counted list always has one.
    list->Overall_stats.sttr_basis = 1000;
    c.fill(*list);
    ExpectListStable(*list, fresh);
  }
}

}  // namespace
}  // namespace cv7
