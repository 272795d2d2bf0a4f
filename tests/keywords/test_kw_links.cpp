// Key-word links and link clusters: the cluster texts, the computation from
// plot rows (spans, limits, the linked words of a row, cluster counts, link
// tokens) and the link rows in the key-word file.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "keywords/keywords_holder.h"
#include "list_foundation/general_plot_list_unit.h"
#include "platform/stream.h"
#include "platform/unicode.h"
#include "suite/general/my_types.h"
#include "suite/general/stream_forms.h"
#include "suite/settings/ravelbank.h"
#include "tests/keywords/carried_rows.h"

namespace cv7 {
namespace {

// A stored plot row: the word's hits and key-word number in the fixed part,
// then the word and its positions.
std::vector<std::uint8_t> Plot(WideView word, const std::vector<std::int32_t>& positions, std::int32_t number = 0) {
  TMemoryStream m;
  std::uint8_t fixed[60] = {};
  const auto hits = static_cast<std::int32_t>(positions.size());
  std::memcpy(fixed + 20, &hits, 4);
  std::memcpy(fixed + 28, &number, 4);
  m.WriteBuffer(fixed, 60);
  WriteUnknownLengthWide(m, word);
  TGeneralPlotDataList list(1000, 8);
  for (std::int32_t p : positions) list.Add(TV2GeneralPlotDataRec{p, u""});
  list.SaveToStream(m);
  return m.TakeBytes();
}

class KeyWordLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    SetCurrentTool(2);
    GetKeywordsSettings(saved_);
    Settings([](CV_keywords_settings_type32& s) {
      s.SetMinClusterFreq(1);
      s.SetMinLinkTypeFreq(1);
      s.SetMaxComputeLinkFreq(100);
      s.SetMinLinkStrength(1);
      s.SetMinLinkDistance(1);
      s.SetMaxLinkDistance(5);
    });
  }
  void TearDown() override { SetKeywordsSettings(saved_); }
  static void Settings(const std::function<void(CV_keywords_settings_type32&)>& change) {
    CV_keywords_settings_type32 s;
    GetKeywordsSettings(s);
    change(s);
    SetKeywordsSettings(s);
  }
  // A holder whose plot list holds these rows, plots marked computed.
  static std::unique_ptr<T_WholeKeywordsHolder> Holder(
      const std::vector<std::pair<WideString, std::vector<std::int32_t>>>& rows) {
    auto h = T_WholeKeywordsHolder::Create({}, {}, {}, 1, TKeywordsHolderFlags{});
    for (const auto& [word, positions] : rows) EXPECT_TRUE(kwtest::AddRowFromBytes(*h->KWPlots(), Plot(word, positions)));
    h->KWs()->Settings.SetPlotsComputed(true);
    return h;
  }
  static std::vector<WideString> Clusters(const T_WholeKeywordsHolder& h) {
    std::vector<WideString> out;
    for (std::int32_t i = 0; i < h.ClusterList()->Count(); ++i) {
      TKWLinkClusterRec r;
      h.ClusterList()->ClusterData(i, r);
      out.push_back(r.cluster + u"=" + Utf8ToUtf16(std::to_string(r.freq)));
    }
    return out;
  }
  static const TKWLink_entry_rec* LinkOf(const T_WholeKeywordsHolder& h, WideView word) {
    for (std::int32_t i = 0; i < h.KWLinks()->Count(); ++i)
      if (h.KWLinks()->Entry(i)->data.w == word) return &h.KWLinks()->Entry(i)->data;
    return nullptr;
  }

  CV_keywords_settings_type32 saved_;
};

TEST_F(KeyWordLinks, ClusterTexts) {
  EXPECT_EQ(TKWClusterList::ClusterFormattedByDistance(u"a", u"b", 1), u"a b");
  EXPECT_EQ(TKWClusterList::ClusterFormattedByDistance(u"a", u"b", 3), u"a [..] b");
  EXPECT_EQ(TKWClusterList::ClusterAsConcordanceSW(u"a [..] b"), u"a * * b");
  EXPECT_EQ(TKWClusterList::ClusterAsConcordanceSW(u"a [....] b"), u"a * * * * b");
  EXPECT_EQ(TKWClusterList::ClusterAsConcordanceSW(u"a b"), u"a b");
  EXPECT_EQ(TKWClusterList::ClusterAsConcordanceSW(u"a [.. b"), u"a [.. b");
}

TEST_F(KeyWordLinks, OneCooccurrenceWithinTheSpan) {
  auto h = Holder({{u"whale", {10}}, {u"sea", {14}}, {u"far", {30}}});
  ASSERT_TRUE(h->ComputeAllLinks());
  EXPECT_EQ(Clusters(*h), std::vector<WideString>{u"whale [...] sea=1"});
  ASSERT_EQ(h->KWLinks()->Count(), 2);
  const TKWLink_entry_rec* whale = LinkOf(*h, u"whale");
  const TKWLink_entry_rec* sea = LinkOf(*h, u"sea");
  ASSERT_NE(whale, nullptr);
  ASSERT_NE(sea, nullptr);
  // The linked words are the others' 1-based key-word numbers.
  EXPECT_EQ(whale->linked_words_info, (std::vector<TKWLinkEntryLinkedInfoRec>{{2, 1}}));
  EXPECT_EQ(sea->linked_words_info, (std::vector<TKWLinkEntryLinkedInfoRec>{{1, 1}}));
  // Rows in word order; the linked words shown by their plot rows' words.
  EXPECT_EQ(h->KWLinks()->Entry(0)->data.w, u"sea");
  EXPECT_EQ(h->KWLinks()->LinkedWordsText(0), u"whale");
  // Each of the two gains one link token; the far word none.
  EXPECT_EQ(h->KWPlots()->Entry(0)->data.link_tokens, 1);
  EXPECT_EQ(h->KWPlots()->Entry(1)->data.link_tokens, 1);
  EXPECT_EQ(h->KWPlots()->Entry(2)->data.link_tokens, 0);
  // Rows without a number got theirs: their place + 1.
  EXPECT_EQ(h->KWPlots()->Entry(2)->data.wd_entry_number, 3);
  EXPECT_TRUE(h->KWs()->Settings.LinksComputed());
}

TEST_F(KeyWordLinks, TheSpanLimitsAndTheOrderOfTheWords) {
  // Distances 1 (adjacent, "b" first), 5 (the largest span) and 6 (too far).
  auto h = Holder({{u"a", {20, 40}}, {u"b", {19, 45}}, {u"c", {46}}});
  ASSERT_TRUE(h->ComputeAllLinks());
  EXPECT_EQ(Clusters(*h), (std::vector<WideString>{u"a [....] b=1", u"b a=1", u"b c=1"}));
  // A smallest span of 2 drops the adjacent pairs.
  Settings([](CV_keywords_settings_type32& s) { s.SetMinLinkDistance(2); });
  auto h2 = Holder({{u"a", {20, 40}}, {u"b", {19, 45}}, {u"c", {46}}});
  ASSERT_TRUE(h2->ComputeAllLinks());
  EXPECT_EQ(Clusters(*h2), std::vector<WideString>{u"a [....] b=1"});
}

TEST_F(KeyWordLinks, LinkedWordsMostFrequentFirstAndTheMinimums) {
  // "hub" meets "x" three times, "y" once, "z" twice.
  auto rows = std::vector<std::pair<WideString, std::vector<std::int32_t>>>{
      {u"hub", {100, 200, 300}}, {u"z", {102, 202}}, {u"x", {101, 201, 301}}, {u"y", {303}}};
  auto h = Holder(rows);
  ASSERT_TRUE(h->ComputeAllLinks());
  const TKWLink_entry_rec* hub = LinkOf(*h, u"hub");
  ASSERT_NE(hub, nullptr);
  EXPECT_EQ(hub->linked_words_info,
            (std::vector<TKWLinkEntryLinkedInfoRec>{{3, 3}, {2, 2}, {4, 1}}));  // x, z, y by number
  // "x" meets "z" too (101-102, 201-202 and 301 with nothing): counted both ways.
  const TKWLink_entry_rec* x = LinkOf(*h, u"x");
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->linked_words_info, (std::vector<TKWLinkEntryLinkedInfoRec>{{1, 3}, {2, 2}, {4, 1}}));

  // A minimum link frequency of 2 drops the single meetings; a minimum of 3
  // linked words then removes every row; a minimum cluster frequency of 2
  // drops the clusters seen once.
  Settings([](CV_keywords_settings_type32& s) {
    s.SetMinLinkStrength(2);
    s.SetMinClusterFreq(2);
  });
  auto h2 = Holder(rows);
  ASSERT_TRUE(h2->ComputeAllLinks());
  EXPECT_EQ(LinkOf(*h2, u"hub")->linked_words_info, (std::vector<TKWLinkEntryLinkedInfoRec>{{3, 3}, {2, 2}}));
  EXPECT_EQ(LinkOf(*h2, u"y"), nullptr);
  for (const WideString& c : Clusters(*h2)) EXPECT_NE(c.substr(c.size() - 2), u"=1") << Utf16ToUtf8(c);
  Settings([](CV_keywords_settings_type32& s) { s.SetMinLinkTypeFreq(3); });
  auto h3 = Holder(rows);
  ASSERT_TRUE(h3->ComputeAllLinks());
  EXPECT_EQ(h3->KWLinks()->Count(), 0);
}

TEST_F(KeyWordLinks, AWordWithTooManyPositionsTakesNoPart) {
  Settings([](CV_keywords_settings_type32& s) { s.SetMaxComputeLinkFreq(2); });
  auto h = Holder({{u"often", {10, 20, 30}}, {u"once", {11}}, {u"twice", {12, 50}}});
  ASSERT_TRUE(h->ComputeAllLinks());
  EXPECT_TRUE(h->KWLinks()->links_limit_reached);
  EXPECT_EQ(LinkOf(*h, u"often"), nullptr);
  EXPECT_EQ(Clusters(*h), std::vector<WideString>{u"once twice=1"});
  EXPECT_EQ(h->KWPlots()->Entry(0)->data.link_tokens, 0);
}

TEST_F(KeyWordLinks, WithoutPlotsBothListsAreEmpty) {
  auto h = Holder({{u"a", {1}}, {u"b", {2}}});
  ASSERT_TRUE(h->ComputeAllLinks());
  ASSERT_EQ(h->KWLinks()->Count(), 2);
  h->KWs()->Settings.SetPlotsComputed(false);
  EXPECT_TRUE(h->ComputeAllLinks());
  EXPECT_EQ(h->KWLinks()->Count(), 0);
  EXPECT_EQ(h->ClusterList()->Count(), 0);
}

TEST_F(KeyWordLinks, LinkRowsInTheFile) {
  auto h = Holder({{u"whale", {10}}, {u"sea", {14}}});
  ASSERT_TRUE(h->ComputeAllLinks());
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(h->SaveWholeToBytes(bytes));
  const std::int32_t row = h->KWLinks()->Entry(0)->data.w == u"whale" ? 0 : 1;
  // On disk the hits are negative.
  EXPECT_EQ(kwtest::RowBytes(*h->KWLinks(), row), kwtest::LinkRow(1, u"whale", {{2, 1}}));
  auto back = T_WholeKeywordsHolder::Create({}, {}, {}, 1, TKeywordsHolderFlags{});
  TMemoryStream m(bytes);
  ASSERT_TRUE(back->StartReadFromStream(m) && back->ReadWholeFromStream(m));
  ASSERT_EQ(back->KWLinks()->Count(), 2);
  EXPECT_EQ(back->KWLinks()->Entry(row)->data.hits, 1);
  EXPECT_EQ(back->KWLinks()->Entry(row)->data.linked_words_info, (std::vector<TKWLinkEntryLinkedInfoRec>{{2, 1}}));
  EXPECT_EQ(back->ClusterList()->Count(), 1);
  EXPECT_TRUE(back->KWs()->Settings.LinksComputed());
}

TEST_F(KeyWordLinks, OlderLinkRowsAndNumbersNotTrusted) {
  // A link list read after a plot list older than version 22: the older row
  // layout (numbers, then frequencies when the hits are negative), and the
  // linked words dropped afterwards.
  auto h = T_WholeKeywordsHolder::Create({}, {}, {}, 1, TKeywordsHolderFlags{});
  h->KWPlots()->reliable_Kwlink_numbers = false;
  TMemoryStream older;
  older.WriteInt32(-7);
  WriteUnknownLengthWide(older, u"whale");
  older.WriteInt32(2);
  for (std::int32_t v : {3, 4, 9, 8}) older.WriteInt32(v);
  TKWLinkList& links = *h->KWLinks();
  std::unique_ptr<TCVBaseListObject> row(links.EntriesClass()(&links, true));
  older.SetPosition(0);
  ASSERT_TRUE(row->ReadFromStream(older, true));
  EXPECT_EQ(older.Position(), older.Size());
  auto* link = static_cast<TKWLinkEntry*>(row.get());
  EXPECT_EQ(link->data.hits, 7);
  EXPECT_EQ(link->data.linked_words_info, (std::vector<TKWLinkEntryLinkedInfoRec>{{3, 9}, {4, 8}}));
  // Positive hits: numbers only.
  TMemoryStream plain;
  plain.WriteInt32(7);
  WriteUnknownLengthWide(plain, u"whale");
  plain.WriteInt32(2);
  for (std::int32_t v : {3, 4}) plain.WriteInt32(v);
  plain.SetPosition(0);
  ASSERT_TRUE(row->ReadFromStream(plain, true));
  EXPECT_EQ(plain.Position(), plain.Size());

  // The whole list: rows kept, linked words gone.
  links.AddLink({5, u"sea", {{1, 2}}});
  TMemoryStream list;
  ASSERT_TRUE(links.SaveToStream(list));
  list.SetPosition(0);
  ASSERT_TRUE(links.ReadFromStream(list));
  ASSERT_EQ(links.Count(), 1);
  EXPECT_TRUE(links.Entry(0)->data.linked_words_info.empty());

  // Every cut of a row fails cleanly.
  const std::vector<std::uint8_t> whole = kwtest::LinkRow(40, u"whale", {{2, 5}, {3, 1}});
  h->KWPlots()->reliable_Kwlink_numbers = true;
  for (std::size_t n = 0; n < whole.size(); ++n) {
    TMemoryStream cut(std::vector<std::uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n)));
    EXPECT_FALSE(row->ReadFromStream(cut, true)) << n;
  }
}

}  // namespace
}  // namespace cv7
