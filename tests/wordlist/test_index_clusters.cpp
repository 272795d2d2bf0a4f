// Clusters and relationships over a word-list index, and the phrase-frame
// pieces they feed: boundaries by level, the restricted word set, the
// pair distances and thresholds, gapped variants, pattern order, shared
// frames and cluster dispersion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <tuple>

#include "stats_headings_dialogs/dispersion_stats.h"
#include "suite/general/mykpsmall.h"
#include "suite/general/worker_effects.h"
#include "suite/lemmatiser/corvantis_lemmatiser.h"
#include "tests/wordlist/test_index_support.h"
#include "wordlist/index_handler.h"
#include "wordlist/phrase_frames.h"

namespace cv7::wlhtest {
namespace {

// --- phrase frames ---------------------------------------------------------------------------

constexpr std::uint32_t X = kWildcardType;

TEST(PhraseFrames, GappedVariantsInTheirOrder) {
  TGappedComb comb;
  comb.Generate({1, 2, 3});
  EXPECT_EQ(comb.combis, (std::vector<TTypeRecArray>{{1, X, 3}, {1, 2, X}}));
  comb.Generate({1, 2, 3, 4});
  EXPECT_EQ(comb.combis, (std::vector<TTypeRecArray>{
                             {1, X, 3, 4}, {1, 2, X, 4}, {1, 2, 3, X}, {1, X, 3}, {2, X, 4}, {1, 2, X}, {2, 3, X}}));
  comb.Generate({1, 2});
  EXPECT_TRUE(comb.combis.empty());
}

TEST(PhraseFrames, PatternOrder) {
  EXPECT_LT(CompareTypeArrays({5}, {1, 2}), 0);
  EXPECT_LT(CompareTypeArrays({1, 2}, {1, 3}), 0);
  EXPECT_GT(CompareTypeArrays({1, 3}, {1, 2}), 0);
  EXPECT_GT(CompareTypeArrays({0x80000000u}, {1}), 0);  // unsigned
  EXPECT_EQ(CompareTypeArrays({1, 2}, {1, 2}), 0);
}

TEST(PhraseFrames, ClustersDifferingInOneInnerWordShareAFrame) {
  TPhraseFramesList list;
  TNeighbourRec a, b, c;
  a.neighbours = {1, 2, 3};
  a.freq = 2;
  b.neighbours = {1, 4, 3};
  b.freq = 3;
  c.neighbours = {7, 8};
  auto* entry_a = reinterpret_cast<TCVBaseListObject*>(0x10);
  auto* entry_b = reinterpret_cast<TCVBaseListObject*>(0x20);
  list.AddANeighbourRec(entry_a, a);
  list.AddANeighbourRec(entry_b, b);
  list.AddANeighbourRec(nullptr, c);
  EXPECT_EQ(list.shortest_inserted, 2);
  EXPECT_EQ(list.longest_inserted, 3);
  EXPECT_EQ(list.lowest_inserted, 1u);
  EXPECT_EQ(list.highest_inserted, 7u);
  std::vector<TPhraseFrame_Rec> reported;
  auto tree = list.PhraseFrames([&](const TPhraseFrame_Rec& f) { reported.push_back(f); });
  EXPECT_EQ(tree->Walk(), 1);
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].neighbour_pattern, (TTypeRecArray{1, X, 3}));
  EXPECT_EQ(reported[0].frequency, 5);
  EXPECT_EQ(reported[0].linked_WL_entries, (std::vector<TCVBaseListObject*>{entry_a, entry_b}));
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.shortest_inserted, 2147483647);
}

TEST(NeighbourTree, CountsOccurrencesTextsAndHitsAndKeepsTheFrequentInOrder) {
  TNeighbourTree tree(true, 2, 2, 3);
  const std::uint32_t ab[] = {1, 2}, b9[] = {0, 9}, abc[] = {1, 2, 3};
  tree.Add(ab, 1, 0);
  tree.Add(ab, 1, 10);
  tree.Add(ab, 2, 5);
  tree.Add(abc, 2, 5);
  tree.Add(b9, 1, 3);
  tree.Add(b9, 1, 7);
  const auto kept = tree.Walk();
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(tree.Record(kept[0]).neighbours, (TTypeRecArray{0, 9}));
  EXPECT_EQ(tree.Record(kept[0]).neighbour_n_files, 1);
  EXPECT_EQ(tree.Record(kept[1]).freq, 3);
  EXPECT_EQ(tree.Record(kept[1]).neighbour_n_files, 2);
  ASSERT_EQ(tree.Record(kept[1]).hits_info.size(), 3u);
  EXPECT_EQ(tree.Record(kept[1]).hits_info[2].file_number, 2);
  EXPECT_EQ(tree.MostFrequentCluster(), 3);
}

// Many clusters (the table grows several times), then a reset and a second
// round: every count is kept apart and nothing of the first round is left.
TEST(NeighbourTree, GrowsAndResetsWithoutMixingPatterns) {
  TNeighbourTree tree(true, 1, 1, 3);
  for (int round = 0; round < 2; ++round) {
    std::map<TTypeRecArray, std::int32_t> expected;
    for (std::uint32_t i = 0; i < 5000; ++i) {
      const std::uint32_t a = (i * 7919u + static_cast<std::uint32_t>(round)) % 997u, b = i % 13u;
      const std::uint32_t pattern[] = {a, b, a ^ b};
      const std::size_t length = 1 + i % 3;
      tree.Add(std::span<const std::uint32_t>(pattern, length), 1, static_cast<std::int32_t>(i));
      ++expected[TTypeRecArray(pattern, pattern + length)];
    }
    // Many patterns under one prefix as well as a few under each.
    for (std::uint32_t j = 0; j < 200; ++j) {
      const std::uint32_t pattern[] = {1000u, (j * 37u) % 50u, j % 3u};
      const std::size_t length = 2 + j % 2;
      tree.Add(std::span<const std::uint32_t>(pattern, length), 1, static_cast<std::int32_t>(j));
      ++expected[TTypeRecArray(pattern, pattern + length)];
    }
    std::map<TTypeRecArray, std::int32_t> got;
    TTypeRecArray previous;
    for (std::int32_t c : tree.Walk()) {
      const TNeighbourRec& r = tree.Record(c);
      EXPECT_LT(CompareTypeArrays(previous, r.neighbours), 0);
      previous = r.neighbours;
      got[r.neighbours] = r.freq;
      EXPECT_EQ(r.hits_info.size(), static_cast<std::size_t>(r.freq));
    }
    EXPECT_EQ(got, expected);
    tree.Reset();
    EXPECT_EQ(tree.Count(), 0);
    EXPECT_EQ(tree.MostFrequentCluster(), 0);
  }
}

// One walk down the tree counts nested sizes; a prefix only walked past is
// no cluster until it is counted, and then counts as new.
TEST(NeighbourTree, APrefixWalkedPastIsNoClusterUntilCounted) {
  TNeighbourTree tree(true, 1, 2, 4);
  const std::uint32_t words[] = {7, 3, 5, 3};
  for (std::int32_t text : {1, 2}) {
    TNeighbourTree::TPlace place;
    std::uint64_t hash = TNeighbourTree::kFirstHash;
    for (std::int32_t n = 1; n <= 4; ++n) {
      hash = TNeighbourTree::NextHash(hash, words[n - 1]);
      place = tree.Step(place, words[n - 1], hash);
      if (n >= 3) tree.CountAt(place, text, 10 * n);
    }
  }
  EXPECT_EQ(tree.Count(), 2);
  auto kept = tree.Walk();
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(tree.Record(kept[0]).neighbours, (TTypeRecArray{7, 3, 5}));
  EXPECT_EQ(tree.Record(kept[0]).neighbour_n_files, 2);
  EXPECT_EQ(tree.Record(kept[1]).neighbours, (TTypeRecArray{7, 3, 5, 3}));
  EXPECT_EQ(tree.Record(kept[1]).hits_info.size(), 2u);
  EXPECT_EQ(tree.Record(kept[1]).hits_info[1].byte_position, 40);
  const std::uint32_t prefix[] = {7, 3};
  tree.Add(prefix, 2, 0);
  kept = tree.Walk();
  ASSERT_EQ(kept.size(), 3u);
  const TNeighbourRec& r = tree.Record(kept[0]);
  EXPECT_EQ(r.neighbours, (TTypeRecArray{7, 3}));
  EXPECT_EQ(r.freq, 1);
  EXPECT_EQ(r.neighbour_n_files, 1);
  EXPECT_EQ(r.file_number, 2);
  EXPECT_EQ(r.hits_info.size(), 1u);
}

TEST(NeighbourTree, DispersionOverTwoTextsIsAHandCountOfDivisions) {
  SetAllDefaults();
  auto stats = TCVStatsList::Create();
  for (const char16_t* name : {u"/c/one.txt", u"/c/two.txt"}) {
    TOne_text_stats_rec d;
    d.file_name = name;
    d.text_size = 100;
    stats->Add(std::make_unique<TStatsEntry>(d, stats.get(), false));
  }
  stats->Overall_stats.text_size = 200;
  TNeighbourRec e;
  // Eight divisions of 25 bytes: 10 -> 0, 60 -> 2, 100 + 10 -> 4, 100 + 90 -> 7.
  e.hits_info = {{1, 10}, {1, 60}, {2, 10}, {2, 90}};
  EXPECT_FLOAT_EQ(ClusterDispersion(*stats, e), DispersionValue(std::vector<std::int32_t>{1, 0, 1, 0, 1, 0, 0, 1}));
  e.hits_info = {{1, 10}, {1, 11}, {1, 12}, {1, 13}};
  EXPECT_NEAR(ClusterDispersion(*stats, e), 0.0f, 1e-6);
  e.hits_info.clear();
  EXPECT_EQ(ClusterDispersion(*stats, e), 0.0f);
}

// --- index clusters and relationships ------------------------------------------------------------

// Words with a trailing "." end a sentence, "," carry a punctuation mark,
// "/" end a paragraph.
bool BuildMarked(const fs::path& base, const std::vector<std::vector<WideString>>& texts) {
  TIndexHandler h(nullptr, W(base), ifom_new, Settings());
  if (!h.LoadedTheFiles() || !h.ReadyToStartComputing()) return false;
  std::int32_t running = 0, types = 0;
  for (std::size_t t = 0; t < texts.size(); ++t) {
    h.SetRunningWordsAtFileStart(running);
    std::int64_t pos = 0;
    for (const WideString& marked : texts[t]) {
      WideString w = marked;
      std::int32_t flags = 0;
      if (!w.empty() && w.back() == u'.') flags = 2;
      if (!w.empty() && w.back() == u',') flags = 1;
      if (!w.empty() && w.back() == u'/') flags = 4;
      if (flags != 0) w.pop_back();
      TIndexTokenArgs a;
      a.text = w;
      a.text_number = static_cast<std::int32_t>(t) + 1;
      a.byte_position = pos;
      a.running_words = ++running;
      a.boundary_flags = flags;
      pos += static_cast<std::int64_t>(w.size()) + 1;
      if (!h.HandleAWord(types, a)) return false;
    }
    if (!h.MakeLastEntryEOT()) return false;
  }
  return h.ProcessAfterWordHandling(static_cast<float>(texts.size()), u"test");
}

using Clusters = std::map<std::string, std::pair<std::int32_t, std::int32_t>>;  // words -> freq, texts

class IndexClustersTest : public HolderTest {
 protected:
  std::unique_ptr<TIndexHandler> Open(const std::vector<std::vector<WideString>>& texts) {
    const fs::path base = dir_ / ("corpus" + std::to_string(++n_));
    EXPECT_TRUE(BuildMarked(base, texts));
    auto h = OpenBuilt(base);
    h->IndexSettings.SetIncludeDispersion(false);
    return h;
  }
  // An index already built at base, every type taken, one list for all
  // texts, no time limit.
  static std::unique_ptr<TIndexHandler> OpenBuilt(const fs::path& base) {
    auto h = std::make_unique<TIndexHandler>(nullptr, W(base), ifom_read_only, Settings());
    EXPECT_TRUE(h->LoadedTheFiles());
    h->IndexSettings.SetMinFrequency(1);
    h->IndexSettings.SetClusterMaxPercent(100);
    h->IndexSettings.SetProcessAll(true);
    h->IndexSettings.SetClustersPerText(false);
    h->IndexSettings.SetTimeLimitSeconds(0);
    return h;
  }
  static Clusters ClustersOf(TIndexHandler& h, std::int32_t min, std::int32_t max, Byte level, bool* ok = nullptr) {
    h.IndexSettings.SetMinClusterSize(min);
    h.IndexSettings.SetMaxClusterSize(max);
    h.IndexSettings.SetClusterBoundaryLevel(level);
    Clusters out;
    h.fOnClusterAddToWordlist = [&out](TIndexHandler& index, const TIndexTypeRec&, std::int32_t, std::int32_t,
                                       std::int32_t, std::int32_t, const TNeighbourRec& c, float) {
      const auto words = index.TypeRecArrayToString(c.neighbours);
      EXPECT_TRUE(words.found);
      auto& slot = out[Utf16ToUtf8(words.text)];
      slot.first += c.freq;
      slot.second += c.neighbour_n_files;
    };
    const bool done = h.ComputeClusters();
    if (ok != nullptr) *ok = done;
    else EXPECT_TRUE(done);
    return out;
  }
  // The pairs of base word `base`: other word -> (joint, texts, distance of most meetings).
  static std::map<std::string, std::tuple<std::int32_t, std::int32_t, std::int32_t>> PairsOf(TIndexHandler& h,
                                                                                             WideView base) {
    std::map<std::string, std::tuple<std::int32_t, std::int32_t, std::int32_t>> out;
    const std::uint32_t b = h.WordNumberFromWord(base);
    EXPECT_TRUE(h.ComputeMIAssociation([&](TIndexHandler& index, std::uint32_t k, const TPairRec& p, std::int32_t) {
      if (k != b) return;
      std::int32_t best = 0, at = 0;
      for (std::size_t d = 1; d < p.gaps.size(); ++d)
        if (p.gaps[d] > best) best = p.gaps[d], at = static_cast<std::int32_t>(d);
      out[Utf16ToUtf8(index.WordFromWordType(p.word_type_number))] = {p.joint_freq_over_span, p.n_files, at};
    }));
    return out;
  }
  static void Association(TIndexHandler& h, std::uint16_t span, Byte stop_level, bool look_left) {
    TMutual_info_settings32 a = h.IndexSettings.Association();
    a.SetSpan(span);
    a.SetStopLevel(stop_level);
    a.SetLookLeftAndRight(look_left);
    a.SetOmitSelfPairs(false);
    a.SetOmitNumbers(false);
    a.SetMaxPercent(100);
    a.SetMinTexts(1);
    h.IndexSettings.SetAssociation(a);
  }
  int n_ = 0;
};

TEST_F(IndexClustersTest, ASentenceEndStopsClustersStartingBeforeItButMayEndOne) {
  auto h = Open({Words({u"a.", u"b", u"c.", u"d"})});
  EXPECT_EQ(ClustersOf(*h, 2, 3, 2), (Clusters{{"b c", {1, 1}}}));
  // Level 1 stops at punctuation too; levels 0 and 6 only at the text end.
  auto p = Open({Words({u"a,", u"b", u"c"})});
  EXPECT_EQ(ClustersOf(*p, 2, 3, 1), (Clusters{{"b c", {1, 1}}}));
  EXPECT_EQ(ClustersOf(*p, 2, 3, 6), (Clusters{{"a b", {1, 1}}, {"a b c", {1, 1}}, {"b c", {1, 1}}}));
}

TEST_F(IndexClustersTest, ClustersNeverCrossATextEnd) {
  auto h = Open({Words({u"a", u"b"}), Words({u"a", u"b"})});
  EXPECT_EQ(ClustersOf(*h, 2, 4, 0), (Clusters{{"a b", {2, 2}}}));
}

TEST_F(IndexClustersTest, ARestrictedWordSetCountsEachClusterOnceAndOnlyWhereItCoversTheWord) {
  auto h = Open({Words({u"a", u"b", u"a", u"b"})});
  h->IndexSettings.SetProcessAll(false);
  h->AddToItemsToProcess(u"b");
  EXPECT_EQ(ClustersOf(*h, 2, 3, 6),
            (Clusters{{"a b", {2, 1}}, {"b a", {1, 1}}, {"a b a", {1, 1}}, {"b a b", {1, 1}}}));
  auto x = Open({Words({u"x", u"y", u"b"})});
  x->IndexSettings.SetProcessAll(false);
  x->AddToItemsToProcess(u"B");
  EXPECT_EQ(ClustersOf(*x, 2, 3, 6), (Clusters{{"y b", {1, 1}}, {"x y b", {1, 1}}}));
}

TEST_F(IndexClustersTest, AllTypesCountEachClusterUnderItsFirstWord) {
  auto h = Open({Words({u"a", u"b", u"a", u"b"})});
  EXPECT_EQ(ClustersOf(*h, 2, 2, 0), (Clusters{{"a b", {2, 1}}, {"b a", {1, 1}}}));
  EXPECT_EQ(h->fMost_frequent_cluster, 2);
  EXPECT_TRUE(h->ClustersComputed);
}

// The places gathered in one pass stand in for a type's chain only where
// the chain links exactly them: a broken chain still fails the run.
TEST_F(IndexClustersTest, ABrokenChainStillFailsTheClusters) {
  const fs::path base = dir_ / "broken";
  ASSERT_TRUE(BuildMarked(base, {Words({u"a", u"b", u"a", u"b"})}));
  {
    // Token 0 ("a") links to token 1, a "b".
    std::fstream f(base.string() + ".tokens", std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(61 + 4);
    const std::int32_t next = 1;
    f.write(reinterpret_cast<const char*>(&next), 4);
  }
  auto opened = OpenBuilt(base);
  TIndexHandler& h = *opened;
  bool ok = true;
  ClustersOf(h, 2, 2, 0, &ok);
  EXPECT_FALSE(ok);
  EXPECT_FALSE(h.ClustersComputed);
}

// Token records of an index file changed in place: (token, byte in the
// record, value).
void PatchTokens(const fs::path& base, std::initializer_list<std::tuple<int, int, std::uint32_t>> patches) {
  std::fstream f(base.string() + ".tokens", std::ios::in | std::ios::out | std::ios::binary);
  for (const auto& [token, field, value] : patches) {
    f.seekp(61 + 16 * token + field);
    f.write(reinterpret_cast<const char*>(&value), 4);
  }
}

TEST_F(IndexClustersTest, AChainLinkingFewerPlacesIsFollowedInTheFile) {
  const fs::path base = dir_ / "short_chain";
  ASSERT_TRUE(BuildMarked(base, {Words({u"a", u"b", u"a", u"b"})}));
  // Token 0 ("a") ends the chain of "a": its second place is left out.
  PatchTokens(base, {{0, 4, 0xFFFFFFFF}});
  auto opened = OpenBuilt(base);
  TIndexHandler& h = *opened;
  EXPECT_EQ(ClustersOf(h, 2, 3, 0), (Clusters{{"a b", {1, 1}}, {"a b a", {1, 1}}, {"b a", {1, 1}}, {"b a b", {1, 1}}}));
}

TEST_F(IndexClustersTest, TextsChangingWithoutATextEndMarkStillBoundClusters) {
  const fs::path base = dir_ / "no_end_mark";
  ASSERT_TRUE(BuildMarked(base, {Words({u"a", u"b"}), Words({u"a", u"b"})}));
  {
    // The first text's last token loses its text-end mark.
    std::fstream f(base.string() + ".tokens", std::ios::in | std::ios::out | std::ios::binary);
    std::uint32_t type = 0;
    f.seekg(61 + 16);
    f.read(reinterpret_cast<char*>(&type), 4);
    ASSERT_NE(type & 0x80000000u, 0u);
    type &= 0x0FFFFFFFu;
    f.seekp(61 + 16);
    f.write(reinterpret_cast<const char*>(&type), 4);
  }
  auto opened = OpenBuilt(base);
  TIndexHandler& h = *opened;
  EXPECT_EQ(ClustersOf(h, 2, 4, 0), (Clusters{{"a b", {2, 2}}}));
}

TEST_F(IndexClustersTest, ClusterSizesOutsideTheBufferAreRefused) {
  auto h = Open({Words({u"a", u"b"})});
  for (auto [min, max] : {std::pair{0, 2}, {3, 2}, {1, 103}, {-1, -1}}) {
    bool ok = true;
    EXPECT_TRUE(ClustersOf(*h, min, max, 0, &ok).empty());
    EXPECT_FALSE(ok) << min << ".." << max;
    EXPECT_FALSE(h->ClustersComputed);
  }
  bool ok = false;
  EXPECT_FALSE(ClustersOf(*h, 102, 102, 0, &ok).size());
  EXPECT_TRUE(ok);
}

TEST_F(IndexClustersTest, PhraseFramesFromIndexClusters) {
  auto h = Open({Words({u"in", u"the", u"end", u"in", u"an", u"end"})});
  TPhraseFramesList frames;
  h->fOnClusterAddToWordlist = [&](TIndexHandler&, const TIndexTypeRec&, std::int32_t, std::int32_t, std::int32_t,
                                   std::int32_t, const TNeighbourRec& c, float) {
    frames.AddANeighbourRec(nullptr, c);
  };
  h->IndexSettings.SetMinClusterSize(3);
  h->IndexSettings.SetMaxClusterSize(3);
  ASSERT_TRUE(h->ComputeClusters());
  std::vector<std::string> shared;
  frames.PhraseFrames([&](const TPhraseFrame_Rec& f) {
    shared.push_back(Utf16ToUtf8(h->TypeRecArrayToString(f.neighbour_pattern).text));
  })->Walk();
  EXPECT_EQ(shared, std::vector<std::string>{"in * end"});
}

TEST_F(IndexClustersTest, TheHoldersClusterWordListsOnePerTextAndTheirFiles) {
  const fs::path base = dir_ / "held";
  ASSERT_TRUE(BuildMarked(base, {Words({u"a", u"b", u"a", u"b"}), Words({u"a", u"b", u"#"})}));
  auto holder = NewHolder(lt_wordlist_index);
  holder->StartAnIndexHandler(W(base), ifom_read_only);
  TIndexHandler& h = *holder->IndexHandler();
  ASSERT_TRUE(h.LoadedTheFiles());
  for (const char16_t* name : {u"/c/one.txt", u"/c/two.txt"}) {
    TOne_text_stats_rec d;
    d.file_name = name;
    holder->Stats().Add(std::make_unique<TStatsEntry>(d, &holder->Stats(), false));
  }
  h.IndexSettings.SetMinFrequency(1);
  h.IndexSettings.SetClusterMaxPercent(100);
  h.IndexSettings.SetProcessAll(true);
  h.IndexSettings.SetIncludeDispersion(false);
  h.IndexSettings.SetOmitPhraseFrames(true);
  h.IndexSettings.SetMinClusterSize(2);
  h.IndexSettings.SetMaxClusterSize(2);
  h.IndexSettings.SetClusterBoundaryLevel(0);
  TMutual_info_settings32 a = h.IndexSettings.Association();
  a.SetOmitNumbers(true);
  h.IndexSettings.SetAssociation(a);
  const auto rows = [](TCVWordList& list) {
    Clusters out;
    for (std::int32_t i = 0; i < list.Count(); ++i)
      out[Utf16ToUtf8(list.GetMainWord(i))] = {list.Item(i)->data.f, list.Item(i)->data.n_files};
    return out;
  };

  h.IndexSettings.SetClustersPerText(false);
  holder->SetupIndexClusterProcess(0);
  ASSERT_TRUE(h.ComputeClusters());
  ASSERT_EQ(holder->ClusterWordlistCount(), 1);
  // "b #" is left out: numbers are omitted.
  EXPECT_EQ(rows(holder->ClusterWordlist(0)), (Clusters{{"a b", {3, 2}}, {"b a", {1, 1}}}));

  h.IndexSettings.SetClustersPerText(true);
  holder->SetupIndexClusterProcess(0);
  ASSERT_TRUE(h.ComputeClusters());
  ASSERT_EQ(holder->ClusterWordlistCount(), 2);
  EXPECT_EQ(rows(holder->ClusterWordlist(0)), (Clusters{{"a b", {2, 1}}, {"b a", {1, 1}}}));
  EXPECT_EQ(rows(holder->ClusterWordlist(1)), (Clusters{{"a b", {1, 1}}}));
  std::vector<WideString> saved;
  ASSERT_TRUE(holder->SaveTempClusterWordlists(W(dir_), &saved));
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_TRUE(fs::exists(dir_ / "one_clusters.lst"));
  EXPECT_TRUE(fs::exists(dir_ / "two_clusters.lst"));
  // The lists lent for saving are back.
  EXPECT_EQ(holder->ClusterWordlist(1).Count(), 1);
}

// The clusters of an index opened through a holder, gathered into its
// cluster word lists over one text.
class HeldClustersTest : public IndexClustersTest {
 protected:
  TIndexHandler& OpenHeld(const std::vector<WideString>& words) { return OpenHeldTexts({words}); }
  TIndexHandler& OpenHeldTexts(const std::vector<std::vector<WideString>>& texts) {
    const fs::path base = dir_ / ("held" + std::to_string(++n_));
    EXPECT_TRUE(BuildMarked(base, texts));
    holder_ = NewHolder(lt_wordlist_index);
    holder_->StartAnIndexHandler(W(base), ifom_read_only);
    TIndexHandler& h = *holder_->IndexHandler();
    EXPECT_TRUE(h.LoadedTheFiles());
    for (std::size_t t = 0; t < texts.size(); ++t) {
      TOne_text_stats_rec d;
      d.file_name = u"/c/text" + Utf8ToUtf16(std::to_string(t)) + u".txt";
      holder_->Stats().Add(std::make_unique<TStatsEntry>(d, &holder_->Stats(), false));
    }
    h.IndexSettings.SetMinFrequency(1);
    h.IndexSettings.SetClusterMaxPercent(100);
    h.IndexSettings.SetProcessAll(true);
    h.IndexSettings.SetIncludeDispersion(false);
    h.IndexSettings.SetClustersPerText(false);
    h.IndexSettings.SetClusterBoundaryLevel(0);
    h.IndexSettings.SetTimeLimitSeconds(0);
    return h;
  }
  // Row word -> frequency, texts, number of rows joined into it.
  using Rows = std::map<std::string, std::tuple<std::int32_t, std::int32_t, std::int32_t>>;
  Rows ClusterRows() {
    Rows out;
    TCVWordList& list = holder_->ClusterWordlist(0);
    for (std::int32_t i = 0; i < list.Count(); ++i)
      out[Utf16ToUtf8(list.GetMainWord(i))] = {list.Item(i)->data.f, list.Item(i)->data.n_files,
                                               list.GetJoinCount(i)};
    return out;
  }
  void LoadStopList(const std::string& lines) {
    const fs::path file = Write("stop.txt", lines);
    ASSERT_TRUE(LoadedOne(current_tool_var, W(file), kStopListKind, {}, {}, 1033, 0, 0));
  }
  void TearDown() override {
    UnloadOne(current_tool_var, kStopListKind);
    holder_.reset();
    IndexClustersTest::TearDown();
  }
  std::unique_ptr<T_WholeWordlistHolder> holder_;
};

TEST_F(HeldClustersTest, PhraseFrameRowsHaveTheirClusterRowsJoinedIntoThem) {
  TIndexHandler& h = OpenHeld(Words({u"in", u"the", u"end", u"in", u"an", u"end", u"in", u"the", u"end"}));
  h.IndexSettings.SetOmitPhraseFrames(false);
  h.IndexSettings.SetMinClusterSize(3);
  h.IndexSettings.SetMaxClusterSize(3);
  holder_->SetupIndexClusterProcess(0);
  ASSERT_TRUE(h.ComputeClusters());
  const Rows rows = ClusterRows();
  // The frame sums its clusters' frequencies; its texts are its clusters.
  ASSERT_TRUE(rows.contains("in * end"));
  EXPECT_EQ(rows.at("in * end"), std::make_tuple(3, 2, 2));
  TCVWordList& list = holder_->ClusterWordlist(0);
  const std::int32_t frame = list.Find_WordStr(WideView(u"in * end"), true);
  ASSERT_GE(frame, 0);
  std::set<WideString> joined;
  for (const TWord_entry_String_rec& j : list.JoinedWordData(frame)) joined.insert(j.word);
  EXPECT_EQ(joined, (std::set<WideString>{u"in the end", u"in an end"}));
  for (const char16_t* cluster : {u"in the end", u"in an end"})
    EXPECT_TRUE(list.GetJoinedElsewhere(list.Find_WordStr(WideView(cluster), true)));
  // Clusters sharing no frame stay on their own.
  EXPECT_EQ(std::get<2>(rows.at("the end in")), 0);
  EXPECT_FALSE(list.GetJoinedElsewhere(list.Find_WordStr(WideView(u"the end in"), true)));
}

// Row texts are copied from the run's table of words a step of characters
// at a time: words shorter than, as long as and longer than a step, and
// words not in ASCII (in the index's code page), each make exactly their
// own row text. Against an
// independent count over the word sequence; and a run that also counts
// one-word clusters (its first word then walked from the root every time)
// holds the same longer ones.
TEST_F(HeldClustersTest, RowTextsAreTheirWordsWhateverTheirLengths) {
  const std::vector<WideString> words = Words({u"a", u"abcdefg", u"abcdefgh", u"abcdefghi", u"abcdefghijklmnop",
                                               u"abcdefghijklmnopq", u"\u00fcber", u"\u00e9t\u00e9", u"a", u"abcdefgh",
                                               u"abcdefghijklmnopq", u"a", u"abcdefg", u"abcdefgh"});
  Rows expected;
  for (std::size_t i = 0; i < words.size(); ++i) {
    WideString text = words[i];
    for (std::size_t n = 2; n <= 3 && i + n <= words.size(); ++n) {
      text += u" " + words[i + n - 1];
      ++std::get<0>(expected[Utf16ToUtf8(text)]);
    }
  }
  for (auto& [text, row] : expected) row = {std::get<0>(row), 1, 0};
  TIndexHandler& h = OpenHeld(words);
  h.IndexSettings.SetMinClusterSize(2);
  h.IndexSettings.SetMaxClusterSize(3);
  holder_->SetupIndexClusterProcess(0);
  ASSERT_TRUE(h.ComputeClusters());
  EXPECT_EQ(ClusterRows(), expected);
  h.IndexSettings.SetMinClusterSize(1);
  holder_->SetupIndexClusterProcess(0);
  ASSERT_TRUE(h.ComputeClusters());
  Rows longer;
  for (const auto& [text, row] : ClusterRows())
    if (text.find(' ') != std::string::npos) longer[text] = row;
  EXPECT_EQ(longer, expected);
}

TEST_F(HeldClustersTest, PerTextClusterRowsJoinIntoTheFrameOfTheFirstListAndAreSaved) {
  TIndexHandler& h = OpenHeldTexts({Words({u"in", u"the", u"end"}), Words({u"in", u"an", u"end"})});
  h.IndexSettings.SetOmitPhraseFrames(false);
  h.IndexSettings.SetClustersPerText(true);
  h.IndexSettings.SetMinClusterSize(3);
  h.IndexSettings.SetMaxClusterSize(3);
  holder_->SetupIndexClusterProcess(0);
  ASSERT_TRUE(h.ComputeClusters());
  ASSERT_EQ(holder_->ClusterWordlistCount(), 2);
  EXPECT_EQ(ClusterRows(), (Rows{{"in * end", {2, 2, 2}}, {"in the end", {1, 1, 0}}}));
  TCVWordList& second = holder_->ClusterWordlist(1);
  ASSERT_EQ(second.Count(), 1);
  EXPECT_TRUE(second.GetJoinedElsewhere(0));
  std::vector<WideString> saved;
  ASSERT_TRUE(holder_->SaveTempClusterWordlists(W(dir_), &saved));
  EXPECT_EQ(saved.size(), 2u);
  // The lists go in their order; the joins across them leave no freed entry behind.
  holder_.reset();
}

TEST_F(HeldClustersTest, TheStopListLeavesOutBaseWordsAndOnRequestClustersHoldingThem) {
  const auto words = Words({u"the", u"cat", u"sat", u"the", u"cat"});
  TIndexHandler& plain = OpenHeld(words);
  plain.IndexSettings.SetMinClusterSize(2);
  plain.IndexSettings.SetMaxClusterSize(2);
  holder_->SetupIndexClusterProcess(0);
  ASSERT_TRUE(plain.ComputeClusters());
  EXPECT_FALSE(plain.UsingStopList);
  EXPECT_EQ(ClusterRows(), (Rows{{"cat sat", {1, 1, 0}}, {"sat the", {1, 1, 0}}, {"the cat", {2, 1, 0}}}));

  LoadStopList("the\n");
  // Stop-listed base words start no cluster.
  TIndexHandler& h = OpenHeld(words);
  h.IndexSettings.SetMinClusterSize(2);
  h.IndexSettings.SetMaxClusterSize(2);
  holder_->SetupIndexClusterProcess(0);
  ASSERT_TRUE(h.ComputeClusters());
  EXPECT_TRUE(h.UsingStopList);
  EXPECT_EQ(ClusterRows(), (Rows{{"cat sat", {1, 1, 0}}, {"sat the", {1, 1, 0}}}));
  // Asked for, clusters holding a stop-listed word anywhere are left out too.
  holder_->Cut_out_StoplistWordsInClusters = true;
  holder_->SetupIndexClusterProcess(0);
  ASSERT_TRUE(h.ComputeClusters());
  EXPECT_EQ(ClusterRows(), (Rows{{"cat sat", {1, 1, 0}}}));
}

TEST_F(HeldClustersTest, TheStopListTestOfPairsTakesOutTheTestedWords) {
  LoadStopList("the\n");
  struct Case {
    Byte test;
    std::set<std::pair<std::string, std::string>> pairs;
    std::int32_t taken_out;
  };
  const Case cases[] = {
      {0, {{"the", "x"}, {"x", "the"}}, 0},
      {1, {{"x", "the"}}, 1},
      {2, {{"the", "x"}}, 1},
      {3, {}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.test));
    TIndexHandler& h = OpenHeld(Words({u"the", u"x", u"the"}));
    Association(h, 1, 0, false);
    TMutual_info_settings32 a = h.IndexSettings.Association();
    a.SetStopListTest(c.test);
    a.SetThresholdMode(1);
    for (int s = 0; s < 7; ++s) a.SetThreshold(s, -1e30f);
    h.IndexSettings.SetAssociation(a);
    ASSERT_TRUE(h.ComputeMIAssociation());
    std::set<std::pair<std::string, std::string>> pairs;
    for (std::int32_t i = 0; i < h.fMutualInfoList->Count(); ++i)
      pairs.emplace(Utf16ToUtf8(h.fMutualInfoList->Entry(i)->word1), Utf16ToUtf8(h.fMutualInfoList->Entry(i)->word2));
    EXPECT_EQ(pairs, c.pairs);
    EXPECT_EQ(h.stoplist_MI_words_found, c.taken_out);
  }
}

TEST_F(IndexClustersTest, RelationshipsStopAtTheStopLevel) {
  // A sentence end right after the base: nothing on the right.
  auto h = Open({Words({u"x.", u"y", u"z"})});
  Association(*h, 5, 2, false);
  EXPECT_TRUE(PairsOf(*h, u"x").empty());
  // After the second token to the right: tokens 1 and 2 only.
  auto g = Open({Words({u"x", u"y", u"z.", u"w"})});
  Association(*g, 5, 2, false);
  const auto pairs = PairsOf(*g, u"x");
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(std::get<2>(pairs.at("y")), 1);
  EXPECT_EQ(std::get<2>(pairs.at("z")), 2);
  // A text end stops level 0 as well.
  auto t = Open({Words({u"x", u"y"}), Words({u"z"})});
  Association(*t, 5, 0, false);
  EXPECT_EQ(PairsOf(*t, u"x").size(), 1u);
  EXPECT_TRUE(PairsOf(*t, u"y").empty());
}

// Without "process all" only the words put in the items to process are base
// words: none put there, no pair at all (what a caller that forgets the flag
// sees); one put there, that word's pairs only, in any case.
TEST_F(IndexClustersTest, RelationshipsOfARestrictedWordSetTakeOnlyItsWordsAsBases) {
  auto h = Open({Words({u"x", u"y", u"z", u"x", u"y"})});
  Association(*h, 2, 0, false);
  h->IndexSettings.SetProcessAll(false);
  std::set<std::string> bases;
  const auto bases_of = [&] {
    bases.clear();
    EXPECT_TRUE(h->ComputeMIAssociation([&](TIndexHandler& index, std::uint32_t k, const TPairRec&, std::int32_t) {
      bases.insert(Utf16ToUtf8(index.WordFromWordType(k)));
    }));
    return bases;
  };
  EXPECT_TRUE(bases_of().empty());
  h->AddToItemsToProcess(u"Y");
  EXPECT_EQ(bases_of(), (std::set<std::string>{"y"}));
  EXPECT_EQ(PairsOf(*h, u"y").size(), 2u);  // z at 1, x at 2
  h->IndexSettings.SetProcessAll(true);
  EXPECT_EQ(bases_of(), (std::set<std::string>{"x", "y", "z"}));
}

TEST_F(IndexClustersTest, LookingLeftFromTheSecondTokenExaminesOnlyTheFirst) {
  auto h = Open({Words({u"a", u"x", u"b", u"c", u"d", u"e"})});
  Association(*h, 3, 0, true);
  const auto pairs = PairsOf(*h, u"x");
  EXPECT_EQ(pairs.size(), 4u);  // a on the left; b, c, d within 3 on the right
  EXPECT_EQ(std::get<2>(pairs.at("a")), 1);
  EXPECT_FALSE(pairs.contains("e"));
  // A mark on the token left of the base stops the left side there.
  auto m = Open({Words({u"a.", u"x", u"b"})});
  Association(*m, 3, 2, true);
  EXPECT_FALSE(PairsOf(*m, u"x").contains("a"));
}

TEST_F(IndexClustersTest, TwoWordsMeetingOnlyAtDistanceTwoTwiceInOneText) {
  auto h = Open({Words({u"p", u"q", u"r", u"p", u"q", u"r"})});
  Association(*h, 2, 0, false);
  TMutual_info_settings32 a = h->IndexSettings.Association();
  a.SetThresholdMode(1);
  for (int s = 0; s < 7; ++s) a.SetThreshold(s, -1e30f);
  h->IndexSettings.SetAssociation(a);
  ASSERT_TRUE(h->ComputeMIAssociation());
  TMutualInfoList& list = *h->fMutualInfoList;
  bool seen = false;
  for (std::int32_t i = 0; i < list.Count(); ++i) {
    if (list.Entry(i)->word1 != u"p" || list.Entry(i)->word2 != u"r") continue;
    seen = true;
    EXPECT_EQ(list.MIData(i).joint, 2);
    EXPECT_EQ(list.MIData(i).n_texts, 1);
    EXPECT_EQ(list.MIData(i).distance, 2);
    EXPECT_EQ(list.MIData(i).freq1, 2);
  }
  EXPECT_TRUE(seen);
  EXPECT_TRUE(h->RelationshipsComputed);
  // "Any" mode with no score reaching its threshold leaves every pair out.
  for (int s = 0; s < 7; ++s) a.SetThreshold(s, 1e30f);
  h->IndexSettings.SetAssociation(a);
  ASSERT_TRUE(h->ComputeMIAssociation());
  EXPECT_EQ(list.Count(), 0);
  EXPECT_FALSE(h->RelationshipsComputed);
}

TEST_F(IndexClustersTest, ASpanPastTheBufferIsRefused) {
  auto h = Open({Words({u"a", u"b"})});
  Association(*h, 102, 0, false);
  EXPECT_FALSE(h->ComputeMIAssociation());
  Association(*h, 101, 0, false);
  EXPECT_TRUE(h->ComputeMIAssociation());
}

TEST_F(IndexClustersTest, PatternWordsWithWildcardAndUnknownNumbers) {
  auto h = Open({Words({u"a", u"b"})});
  EXPECT_EQ(h->TypeRecArrayToString({0, X, 1}).text, u"a * b");
  const auto missing = h->TypeRecArrayToString({0, 99, 1});
  EXPECT_FALSE(missing.found);
  EXPECT_EQ(missing.text, u"a");
  EXPECT_TRUE(h->TypeRecArrayToString({}).found);
}

TEST_F(IndexClustersTest, ClusterTextsInOneBufferStandAloneWhateverCameBefore) {
  auto h = Open({Words({u"alpha", u"be", u"gamma"})});
  // Longer before shorter and shorter before longer: each text is exactly
  // the one made afresh, none keeps a tail of the one before it.
  const std::vector<TTypeRecArray> patterns = {{0, 1, 2}, {1}, {2, X, 0}, {0, 99, 1}, {}, {2, 2}, {1, 0}};
  for (const TTypeRecArray& p : patterns) {
    const auto fresh = h->TypeRecArrayToString(p);
    EXPECT_EQ(h->ClusterText(p), fresh.text) << testing::PrintToString(p);
    WideString reused = u"left over from before";
    EXPECT_EQ(h->TypeRecArrayToText(p, reused), fresh.found);
    EXPECT_EQ(reused, fresh.text);
  }
}

TEST(ClusterWords, TextsAreTheWordsJoinedWhateverTheirLengthsAndRoomLeftBefore) {
  const std::vector<WideString> words = {u"", u"x", u"abcdefg", u"abcdefgh", u"abcdefghi", u"abcdefghijklmnopq",
                                         u"\u00fcber"};
  TClusterWords table;
  table.Build(words.size(), [&words](std::uint32_t k) -> const WideString& { return words[k]; });
  ASSERT_EQ(table.Count(), words.size());
  const auto joined = [&words](const std::vector<std::uint32_t>& p) {
    WideString out;
    for (std::size_t i = 0; i < p.size(); ++i) out += (i > 0 ? u" " : u"") + (p[i] == X ? u"*" : words[p[i]]);
    return out;
  };
  std::vector<char16_t> room;
  // Long before short: a text is exactly its length, whatever the room held.
  const std::vector<std::vector<std::uint32_t>> patterns = {
      {5, 5, 5, 4}, {1}, {3, X, 6}, {}, {0, 2}, {6, 0, 1}, {4, 3, 2, 1, 5}};
  for (const auto& p : patterns) {
    const std::size_t length = table.Text(p, room);
    ASSERT_NE(length, TClusterWords::kNotInTable);
    EXPECT_EQ(WideString(room.data(), length), joined(p)) << testing::PrintToString(p);
  }
  const std::vector<char16_t> before = room;
  EXPECT_EQ(table.Text(std::vector<std::uint32_t>{1, 7}, room), TClusterWords::kNotInTable);
  EXPECT_EQ(room, before);
  table.Clear();
  EXPECT_EQ(table.Count(), 0u);
}

TEST(PairTally, CountsEachOtherByDistanceAndTextAndForgetsItForTheNextBaseWord) {
  struct Meeting {
    std::uint32_t other;
    std::int32_t text, distance;
  };
  struct Expected {
    std::uint32_t other;
    std::vector<std::int32_t> by_distance;
    std::int32_t n_files, last_text;
  };
  struct Case {
    std::vector<Meeting> meetings;
    std::vector<Expected> pairs;  // in type-number order
  };
  // Four types and a width of three; 7 lies past the types, as in a damaged
  // index. The second base word meets none of the first one's others but 2.
  const std::vector<Case> cases = {
      {{{3, 1, 1}, {0, 1, 2}, {3, 1, 1}, {7, 1, 2}, {3, 2, 2}, {0, 2, 1}, {3, 1, 1}},
       {{0, {0, 1, 1}, 2, 2}, {3, {0, 3, 1}, 3, 1}, {7, {0, 0, 1}, 1, 1}}},
      {{{2, 5, 2}, {2, 5, 2}}, {{2, {0, 0, 2}, 1, 5}}},
      {{}, {}},
  };
  TPairTally tally;
  for (const Case& c : cases) {
    tally.Start(4, 3);
    for (const Meeting& m : c.meetings) tally.Add(m.other, m.text, m.distance);
    std::vector<std::uint32_t> others;
    for (const Expected& e : c.pairs) others.push_back(e.other);
    ASSERT_EQ(tally.SortedOthers(), others);
    for (const Expected& e : c.pairs) {
      std::int32_t joint = 0;
      for (std::int32_t f : e.by_distance) joint += f;
      EXPECT_EQ(tally.Joint(e.other), joint) << e.other;
      const TPairRec& r = tally.Record(e.other);
      EXPECT_EQ(r.word_type_number, e.other);
      EXPECT_EQ(r.joint_freqs, e.by_distance) << e.other;
      EXPECT_EQ(r.gaps, e.by_distance) << e.other;
      EXPECT_EQ(r.joint_freq_over_span, joint) << e.other;
      EXPECT_EQ(r.n_files, e.n_files) << e.other;
      EXPECT_EQ(r.file_number, e.last_text) << e.other;
    }
    for (std::uint32_t gone : {1u, 3u, 7u})
      if (std::find(others.begin(), others.end(), gone) == others.end()) {
        EXPECT_EQ(tally.Joint(gone), 0) << gone;
      }
  }
}

TEST_F(IndexClustersTest, RelationshipsMatchAHandCountOverSeveralTexts) {
  // Words drawn from a small vocabulary, so that pairs meet often, at
  // several distances and in several texts.
  const std::vector<WideString> vocabulary = {u"a", u"b", u"c", u"d", u"e"};
  std::vector<std::vector<WideString>> texts(4);
  std::uint32_t seed = 12345;
  for (std::size_t t = 0; t < texts.size(); ++t)
    for (std::size_t i = 0; i < 30 + 7 * t; ++i) {
      seed = seed * 1103515245u + 12345u;
      texts[t].push_back(vocabulary[(seed >> 16) % vocabulary.size()]);
    }
  auto h = Open(texts);
  constexpr std::int32_t kSpan = 3;
  Association(*h, kSpan, 0, false);
  for (const WideString& base : vocabulary) {
    // The hand count: every token within the span to the right of each
    // occurrence, within its text.
    std::map<std::string, std::vector<std::int32_t>> by_distance;
    std::map<std::string, std::set<std::size_t>> met_in;
    for (std::size_t t = 0; t < texts.size(); ++t)
      for (std::size_t p = 0; p < texts[t].size(); ++p) {
        if (texts[t][p] != base) continue;
        for (std::size_t d = 1; d <= static_cast<std::size_t>(kSpan) && p + d < texts[t].size(); ++d) {
          const std::string other = Utf16ToUtf8(texts[t][p + d]);
          auto& counts = by_distance[other];
          counts.resize(static_cast<std::size_t>(kSpan) + 1, 0);
          ++counts[d];
          met_in[other].insert(t);
        }
      }
    std::map<std::string, std::tuple<std::int32_t, std::int32_t, std::int32_t>> expected;
    for (const auto& [other, counts] : by_distance) {
      std::int32_t joint = 0, best = 0, at = 0;
      for (std::size_t d = 1; d < counts.size(); ++d) {
        joint += counts[d];
        if (counts[d] > best) best = counts[d], at = static_cast<std::int32_t>(d);
      }
      expected[other] = {joint, static_cast<std::int32_t>(met_in[other].size()), at};
    }
    EXPECT_EQ(PairsOf(*h, base), expected) << Utf16ToUtf8(base);
  }
}


// With numbers omitted, a cluster is left out wherever its "#" lies: at
// the start, inside or at the end of the first eight characters, of the
// next eight, or in the characters after them, and in texts of three to
// seven characters; clusters of long or short words without one are kept.
// Against an independent count over the words.
TEST_F(HeldClustersTest, NumbersAreOmittedWhereverTheMarkLies) {
  const std::vector<WideString> words =
      Words({u"#", u"abcdef", u"#", u"abcdefghijklmn", u"#", u"abcdefghijklmnopq", u"#", u"x", u"abcdefghijklmnopq",
             u"abcdefgh", u"#", u"abcdefghijklmnopqrstuvw", u"abcdefghijklmnopqrstuvwxy", u"#", u"ab", u"#", u"c",
             u"ab", u"cd", u"#", u"y", u"e", u"f"});
  HeldClustersTest::Rows expected;
  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    for (std::size_t n = 2; n <= 3 && i + n <= words.size(); ++n) {
      WideString text = words[i];
      for (std::size_t k = 1; k < n; ++k) text += u" " + words[i + k];
      if (text.find(u'#') == WideString::npos) ++std::get<0>(expected[Utf16ToUtf8(text)]);
    }
  }
  for (auto& [text, row] : expected) row = {std::get<0>(row), 1, 0};
  ASSERT_FALSE(expected.empty());
  TIndexHandler& h = OpenHeld(words);
  h.IndexSettings.SetOmitPhraseFrames(true);
  h.IndexSettings.SetMinClusterSize(2);
  h.IndexSettings.SetMaxClusterSize(3);
  TMutual_info_settings32 a = h.IndexSettings.Association();
  a.SetOmitNumbers(true);
  h.IndexSettings.SetAssociation(a);
  holder_->SetupIndexClusterProcess(0);
  ASSERT_TRUE(h.ComputeClusters());
  EXPECT_EQ(ClusterRows(), expected);
}

// Every call the clusters make, in order, with everything the record holds.
struct TClusterCall {
  std::uint32_t type = 0;
  std::int32_t n_trees = 0, tree = 0, selected = 0, walk_position = 0;
  std::int32_t freq = 0, n_files = 0, file_number = 0;
  TTypeRecArray words;
  std::vector<std::pair<std::int32_t, std::int32_t>> hits;
  float share = 0;
  friend bool operator==(const TClusterCall&, const TClusterCall&) = default;
};

// Every call of h's cluster hook, with its hits, into calls.
void RecordClusterCalls(TIndexHandler& h, std::vector<TClusterCall>& calls) {
  h.fOnClusterAddToWordlist = [&calls](TIndexHandler&, const TIndexTypeRec& t, std::int32_t n_trees, std::int32_t tree,
                                       std::int32_t selected, std::int32_t walk_position, const TNeighbourRec& r,
                                       float share) {
    TClusterCall call{static_cast<std::uint32_t>(t.first_token_place),
                      n_trees,
                      tree,
                      selected,
                      walk_position,
                      r.freq,
                      r.neighbour_n_files,
                      r.file_number,
                      r.neighbours,
                      {},
                      share};
    for (const T2_longint_rec& hit : r.hits_info) call.hits.emplace_back(hit.file_number, hit.byte_position);
    calls.push_back(std::move(call));
  };
}

// Threads counting the types side by side hand every type's clusters on in
// the order of one thread, with the same records: across the settings that
// change what a type's walk counts, and with more threads than types.
TEST_F(HeldClustersTest, AnyNumberOfWorkersGivesTheCallsOfOneThread) {
  const char* env = std::getenv("CV7_WORKERS");
  const std::string saved_env = env != nullptr ? env : "";
  ::unsetenv("CV7_WORKERS");
  const std::int32_t saved_setting = WorkerThreadsSetting();
  // Six texts of a small vocabulary and many rare words, so that types recur
  // within and across texts, with sentence ends and punctuation here and
  // there.
  const char16_t* vocabulary[] = {u"the",  u"of",   u"and", u"lord", u"light", u"day", u"night", u"god",
                                  u"made", u"said", u"let", u"be",   u"there", u"was", u"it",    u"good"};
  std::vector<std::vector<WideString>> texts;
  std::uint32_t seed = 7;
  for (int t = 0; t < 6; ++t) {
    std::vector<WideString> words;
    for (int w = 0; w < 400 + 100 * t; ++w) {
      seed = seed * 1103515245u + 12345u;
      WideString word = vocabulary[(seed >> 16) % 16 % (seed >> 28 == 0 ? 3 : 16)];
      // A third of the words rare ones, so that there are types enough for
      // the threads to take them in several blocks.
      if ((seed >> 4) % 3 == 0) word = u"r" + Utf8ToUtf16(std::to_string((seed >> 12) % 3000));
      if ((seed >> 8) % 23 == 0)
        word += u".";
      else if ((seed >> 8) % 17 == 0)
        word += u",";
      words.push_back(word);
    }
    texts.push_back(words);
  }

  struct TCase {
    const char* name;
    bool process_all, per_text, dispersion;
    std::int32_t min, max, min_freq;
    Byte level;
  };
  const TCase cases[] = {
      {"all types, sizes 2 to 5", true, false, false, 2, 5, 1, 0},
      {"all types, one word to three, sentence ends", true, false, true, 1, 3, 2, 2},
      {"a restricted word set", false, false, true, 2, 4, 1, 1},
      {"one list per text", true, true, true, 2, 3, 1, 6},
      {"one list per text, restricted", false, true, false, 3, 5, 2, 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TClusterCall> one_thread;
    std::int32_t one_thread_most = 0;
    for (std::int32_t workers : {1, 2, 3, 8, 40}) {
      SCOPED_TRACE(workers);
      SetWorkerThreadsSetting(workers);
      TIndexHandler* h = &OpenHeldTexts(texts);
      h->IndexSettings.SetProcessAll(c.process_all);
      if (!c.process_all)
        for (const char16_t* w : {u"lord", u"light", u"the", u"good"}) h->AddToItemsToProcess(w);
      h->IndexSettings.SetClustersPerText(c.per_text);
      h->IndexSettings.SetIncludeDispersion(c.dispersion);
      h->IndexSettings.SetMinClusterSize(c.min);
      h->IndexSettings.SetMaxClusterSize(c.max);
      h->IndexSettings.SetMinFrequency(c.min_freq);
      h->IndexSettings.SetClusterBoundaryLevel(c.level);
      std::vector<TClusterCall> calls;
      RecordClusterCalls(*h, calls);
      ASSERT_TRUE(h->ComputeClusters());
      if (workers == 1) {
        one_thread = calls;
        one_thread_most = h->fMost_frequent_cluster;
        ASSERT_GT(one_thread.size(), 10u);
        // Over 512 types: the threads take them in more than one block.
        ASSERT_GT(h->TypeCount(), 1024);
        continue;
      }
      EXPECT_EQ(h->fMost_frequent_cluster, one_thread_most);
      ASSERT_EQ(calls.size(), one_thread.size());
      for (std::size_t i = 0; i < calls.size(); ++i) ASSERT_EQ(calls[i], one_thread[i]) << "call " << i;
      // With no rows to hand on, as many threads count as the setting asks:
      // the largest frequency is still the one thread's.
      h->fOnClusterAddToWordlist = nullptr;
      ASSERT_TRUE(h->ComputeClusters());
      EXPECT_EQ(h->fMost_frequent_cluster, one_thread_most);
    }
  }
  SetWorkerThreadsSetting(saved_setting);
  if (!saved_env.empty()) ::setenv("CV7_WORKERS", saved_env.c_str(), 1);
}

// Types of many full blocks' places (each a block of its own, counted by
// one thread and started early) among a few thousand rare ones: their
// clusters still come in word order, as one thread gives them.
TEST_F(HeldClustersTest, FrequentTypesCountedAheadComeInTheirTurn) {
  const char* env = std::getenv("CV7_WORKERS");
  const std::string saved_env = env != nullptr ? env : "";
  ::unsetenv("CV7_WORKERS");
  const std::int32_t saved_setting = WorkerThreadsSetting();
  std::vector<WideString> words;
  std::uint32_t seed = 11;
  for (int w = 0; w < 120000; ++w) {
    seed = seed * 1103515245u + 12345u;
    const std::uint32_t r = (seed >> 8) % 8;
    // "mid" and "zed" take some 45,000 and 30,000 places, between and after
    // the rare words; "ant" some 15,000 before them.
    if (r < 3)
      words.push_back(u"mid");
    else if (r < 5)
      words.push_back(u"zed");
    else if (r == 5)
      words.push_back(u"ant");
    else
      words.push_back((r == 6 ? u"b" : u"q") + Utf8ToUtf16(std::to_string((seed >> 12) % 2500)));
  }
  std::vector<TClusterCall> one_thread;
  for (std::int32_t workers : {1, 2, 3, 8}) {
    SCOPED_TRACE(workers);
    SetWorkerThreadsSetting(workers);
    TIndexHandler* h = &OpenHeld(words);
    h->IndexSettings.SetMinClusterSize(2);
    h->IndexSettings.SetMaxClusterSize(3);
    std::vector<TClusterCall> calls;
    RecordClusterCalls(*h, calls);
    ASSERT_TRUE(h->ComputeClusters());
    if (workers == 1) {
      one_thread = calls;
      ASSERT_GT(h->TypeCount(), 4000);
      continue;
    }
    ASSERT_EQ(calls.size(), one_thread.size());
    for (std::size_t i = 0; i < calls.size(); ++i) ASSERT_EQ(calls[i], one_thread[i]) << "call " << i;
  }
  SetWorkerThreadsSetting(saved_setting);
  if (!saved_env.empty()) ::setenv("CV7_WORKERS", saved_env.c_str(), 1);
}

// A stop asked for while the threads count ends the walk at once: no type
// after it is handed on, and every thread is joined before the call returns.
TEST_F(IndexClustersTest, AStopWhileWorkersCountEndsTheWalk) {
  const std::int32_t saved_setting = WorkerThreadsSetting();
  ::unsetenv("CV7_WORKERS");
  SetWorkerThreadsSetting(4);
  std::vector<WideString> words;
  for (int w = 0; w < 400; ++w) words.push_back(u"w" + Utf8ToUtf16(std::to_string(w % 97)));
  auto h = Open({words});
  std::int32_t calls = 0;
  h->IndexSettings.SetMinClusterSize(2);
  h->IndexSettings.SetMaxClusterSize(3);
  h->fOnClusterAddToWordlist = [&calls](TIndexHandler&, const TIndexTypeRec&, std::int32_t, std::int32_t, std::int32_t,
                                        std::int32_t, const TNeighbourRec&, float) {
    if (++calls == 5) panic_mode = 2;
  };
  EXPECT_TRUE(h->ComputeClusters());
  const std::int32_t after_stop = calls;
  panic_mode = 0;
  // The type that was being handed on when the stop came is finished, no
  // other follows.
  EXPECT_GE(after_stop, 5);
  EXPECT_LT(after_stop, 40);
  SetWorkerThreadsSetting(saved_setting);
}

}  // namespace
}  // namespace cv7::wlhtest
