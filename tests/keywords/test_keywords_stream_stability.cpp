// Reading a saved key-word list or ".kws" file and saving it again must give
// the very same bytes: a file may not grow or change on a load/save cycle.
// Each case saves, reads the bytes into a fresh object, saves that, and
// compares; the bytes read a second time must again save the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "keywords/keywords_holder.h"
#include "list_foundation/headings_u.h"
#include "list_foundation/stats_unit.h"
#include "platform/stream.h"
#include "suite/general/my_types.h"
#include "suite/general/stream_forms.h"
#include "suite/general/wdef.h"
#include "tests/keywords/carried_rows.h"
#include "tests/support/stream_stability.h"

namespace cv7 {
namespace {

using stability::Bytes;

using stability::ExpectStable;
using stability::ExpectListStable;

// Makes a key-word row from a word, a frequency and a keyness, with fixed figures in the other
// fields so that they take part in the byte comparison with values of their own. Two fields follow
// the keyness: 120.5 gives a bic of 60.25 and negative 0, while -33.25 gives -16.625 and negative
// 1.
TKeyword_entry_rec Rec(WideView w, std::int32_t freq, float keyness, WideView prefix = u"") {
  TKeyword_entry_rec r;
  r.w = WideString(w);
  r.prefix = WideString(prefix);
  r.freq = freq;
  r.rc_freq = 3;
  r.keyness = keyness;
  r.bic = keyness / 2;
  r.log_ratio = 1.5f;
  r.negative = keyness < 0 ? 1 : 0;
  r.n_texts = 1;
  return r;
}

// Derives the other counts from tokens: 2000 tokens give 666 types, as the division drops the
// remainder, and a text_size of 12000. The basis is 1000 and not 0, because a record with basis 0
// would be changed on reading and the second save would differ.
TOne_text_stats_rec Text(std::u16string_view full_name, std::int32_t tokens) {
  TOne_text_stats_rec r;
  r.file_name = WideString(full_name);
  r.tokens = tokens;
  r.tokens_used = tokens;
  r.types = tokens / 3;
  r.julian_date = 2451545.0;
  r.sttr_basis = 1000;
  r.text_size = static_cast<std::uint32_t>(tokens) * 6;
  return r;
}

// One text in the key-word list's statistics list, with a counted overall
// record (a basis of 0 stands for "not known" and is filled in on reading).
void AddStudyText(TKeyWordList& list) {
  TCVStatsList* stats = KeyWordStatsList(list);
  // A failed ASSERT leaves only this helper, which must therefore return void; the case that
  // called it runs on.
  ASSERT_NE(stats, nullptr);
  stats->Add(std::make_unique<TStatsEntry>(Text(u"/corpus/moby.txt", 2000), stats, false));
  // Replaces the whole overall record, including the basis set when the list was made, so the new
  // record has to carry a basis other than 0 as well.
  stats->Overall_stats = Text(u"Overall", 2000);
}

class KeyWordsStreamStability : public ::testing::Test {
 protected:
  void SetUp() override {
    SetCurrentTool(2);
    SetAppFolder(u"");
  }
};

// --- the key-word list ------------------------------------------------------------

std::unique_ptr<TKeyWordList> NewList(bool unicode = true) {
  auto list = TKeyWordList::Make(nullptr, 0);
  list->SetCodepageAndUnicode(unicode, 1252);
  // With a basis of 0 the reader would fill one in, and even the empty list would not save the
  // same bytes again.
  KeyWordStatsList(*list)->Overall_stats.sttr_basis = 1000;
  return list;
}

TEST_F(KeyWordsStreamStability, KeyWordListSavesTheSameBytesAfterReading) {
  struct Case {
    const char* name;
    bool unicode;
    std::function<void(TKeyWordList&)> fill;
  };
  // Each fill function gets a fresh list, so no case depends on the rows of another.
  const std::vector<Case> cases = {
      {"empty", true, [](TKeyWordList&) {}},
      {"rows, no headings", true,
       [](TKeyWordList& l) {
         l.AddKeyword(Rec(u"whale", 40, 120.5f));
         l.AddKeyword(Rec(u"the", 2, -33.25f));
         AddStudyText(l);
       }},
      {"standard key-word headings", true,
       [](TKeyWordList& l) {
         l.AddKeyword(Rec(u"whale", 40, 120.5f));
         l.GridHeadings()->CopyFrom(*NewStandardHeaderList(lt_key_word_list, 0, false));
       }},
      {"joins, categories, affixes and extra words", true,
       [](TKeyWordList& l) {
         l.AddKeyword(Rec(u"whale", 40, 120.5f));
         l.AddKeyword(Rec(u"whales", 9, 20.0f));
         l.AddKeyword(Rec(u"sea", 12, 50.0f, u"<b>"));
         // Rows are addressed by index from here to the join. DoASort comes after these steps
         // because it may move rows, and the indexes 0, 1 and 2 could then reach other words.
         l.Entry(0)->data.extra_list.Add(u"cetacean");
         l.SetACategoryString(2, 12, u"nature");
         EXPECT_TRUE(l.Join(0, 1, false));
         // The sort range names its last row and not the count, hence Count() - 1.
         l.DoASort(-1, 0, l.Count() - 1, false);
         AddStudyText(l);
       }},
      {"single-byte rows", false, [](TKeyWordList& l) { l.AddKeyword(Rec(u"caf\u00e9", 3, 7.0f)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto list = NewList(c.unicode);
    c.fill(*list);
    // A lambda cannot capture the member c.unicode by name, so it is copied first. The list read
    // into starts in the opposite mode: a reader that ignored the mode in the stream would save
    // different bytes.
    const bool unicode = c.unicode;
    // The stream decides the text mode of the list it is read into.
    ExpectListStable<TKeyWordList>(*list, [unicode] { return NewList(!unicode); });
  }
}

// --- the ".kws" file ------------------------------------------------------------

using kwtest::ClusterRow;
using kwtest::LinkRow;
using kwtest::PlotRow;

// Used both for the holder that is saved and for the one read into, so the two start alike. The
// overall basis is set for the same reason as in NewList.
std::unique_ptr<T_WholeKeywordsHolder> NewHolder() {
  auto h = T_WholeKeywordsHolder::Create({}, {}, {}, 1, TKeywordsHolderFlags{});
  KeyWordStatsList(*h->KWs())->Overall_stats.sttr_basis = 1000;
  return h;
}

// EXPECT is used because ASSERT cannot stand in a function that returns a value. After a failed
// save the caller still gets whatever bytes were written.
Bytes SaveHolder(T_WholeKeywordsHolder& h) {
  Bytes out;
  EXPECT_TRUE(h.SaveWholeToBytes(out));
  return out;
}

TEST_F(KeyWordsStreamStability, KeyWordsFileSavesTheSameBytesAfterReading) {
  struct Case {
    const char* name;
    std::function<void(T_WholeKeywordsHolder&)> fill;
  };
  const std::vector<Case> cases = {
      {"new holder", [](T_WholeKeywordsHolder&) {}},
      {"key words, a study text, clusters, plots, links and notes",
       [](T_WholeKeywordsHolder& h) {
         h.KWs()->SetCodepageAndUnicode(true, 1252);
         h.KWs()->AddKeyword(Rec(u"whale", 40, 120.5f));
         h.KWs()->AddKeyword(Rec(u"the", 2, -33.25f));
         AddStudyText(*h.KWs());
         h.KWs()->Settings.SetMaxWanted(500);
         EXPECT_TRUE(kwtest::AddRowFromBytes(*h.ClusterList(), ClusterRow(u"white whale", 7)));
         kwtest::AddRowFromBytes(*h.KWPlots(), PlotRow(u"whale", 40));
         EXPECT_TRUE(kwtest::AddRowFromBytes(*h.KWLinks(), LinkRow(40, u"whale", {{2, 5}})));
         // The rows above are put in directly and no computation runs, so the text length and the
         // two computed flags have to be set by hand.
         h.KWPlots()->words_in_file = 1234;
         h.KWs()->Settings.SetPlotsComputed(true);
         h.KWs()->Settings.SetLinksComputed(true);
         h.MainNotes().Add(u"a note");
       }},
      {"every list with its standard headings",
       [](T_WholeKeywordsHolder& h) {
         h.KWs()->AddKeyword(Rec(u"whale", 40, 120.5f));
         h.KWs()->GridHeadings()->CopyFrom(*NewStandardHeaderList(lt_key_word_list, 0, false));
         KeyWordStatsList(*h.KWs())->GridHeadings()->CopyFrom(*NewStandardHeaderList(lt_statistics, 0, false));
         h.ClusterList()->GridHeadings()->CopyFrom(*NewStandardHeaderList(24, 0, false));
         h.KWPlots()->GridHeadings()->CopyFrom(*NewStandardHeaderList(11, 0, false));
         h.KWLinks()->GridHeadings()->CopyFrom(*NewStandardHeaderList(18, 0, false));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto holder = NewHolder();
    c.fill(*holder);
    // The function passed here is one load and save cycle: bytes go into a new holder and that
    // holder's own bytes come back for comparison.
    ExpectStable(SaveHolder(*holder), [](const Bytes& bytes) {
      auto back = NewHolder();
      TMemoryStream in(bytes);
      // StartReadFromStream has to succeed before ReadWholeFromStream is tried on the same stream;
      // the && keeps that order.
      EXPECT_TRUE(back->StartReadFromStream(in) && back->ReadWholeFromStream(in));
      // Bytes left over would mean that the reader stopped short of what the writer wrote.
      EXPECT_EQ(in.Remaining(), 0);
      return SaveHolder(*back);
    });
  }
}

// The lists of a key-word file the holder never gave headings to read back
// without headings (they used to come back with a blank one each, about
// 1 KB more per file).
TEST_F(KeyWordsStreamStability, ListsWithoutHeadingsReadBackWithoutHeadings) {
  auto holder = NewHolder();
  holder->KWs()->AddKeyword(Rec(u"whale", 40, 120.5f));
  const Bytes bytes = SaveHolder(*holder);
  auto back = NewHolder();
  TMemoryStream in(bytes);
  // ASSERT, because heading counts taken from a holder that was not fully read would prove
  // nothing.
  ASSERT_TRUE(back->StartReadFromStream(in) && back->ReadWholeFromStream(in));
  // The casts give all five pointers one type, without which the braced list could not be deduced.
  for (TCVBaseDataClass* list : {static_cast<TCVBaseDataClass*>(back->KWs()),
                                 static_cast<TCVBaseDataClass*>(KeyWordStatsList(*back->KWs())),
                                 static_cast<TCVBaseDataClass*>(back->ClusterList()),
                                 static_cast<TCVBaseDataClass*>(back->KWPlots()),
                                 static_cast<TCVBaseDataClass*>(back->KWLinks())})
    EXPECT_EQ(list->GridHeadings()->Count(), 0);
}

}  // namespace
}  // namespace cv7
