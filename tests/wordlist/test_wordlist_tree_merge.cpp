// A text counted into a tree of its own and merged into the run's tree
// leaves the run's tree as counting the text there would have: every type's
// counts, text count, last text, running words and division counts, the
// overall record's running means bit for bit, the text's own record and
// counters. A merged text is taken back whole.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "suite/general/mykpsmall.h"
#include "suite/general/wdef.h"
#include "tests/wordlist/test_wordlist_tree_support.h"

namespace cv7 {
namespace {

using namespace wltest;

// A record as the walk sees it, with what only counting sets.
using Line = std::tuple<WideString, WideString, WideString, std::int32_t, std::int32_t, std::uint32_t, std::uint32_t,
                        std::vector<std::int32_t>>;

std::vector<Line> Lines(const TWordlistTree& tree) {
  std::vector<Line> out;
  for (const Wordlist_tree_rec* r : tree.InOrder()) {
    const auto d = tree.DivisionFreqs(*r);
    out.emplace_back(WideString(tree.W(*r)), WideString(tree.Prefix(*r)), WideString(tree.Suffix(*r)), r->f, r->n_files,
                     r->file_number, r->run_w, std::vector<std::int32_t>(d.begin(), d.end()));
  }
  return out;
}

bool SameRaw(const TOne_text_stats_rec& a, const TOne_text_stats_rec& b) {
  return std::memcmp(static_cast<const TOneTextStatsRaw*>(&a), static_cast<const TOneTextStatsRaw*>(&b),
                     sizeof(TOneTextStatsRaw)) == 0;
}

// A text of the case: UTF-16 with markers, or single-byte.
struct Text {
  WideString wide;
  std::int64_t Bytes(bool unicode) const { return static_cast<std::int64_t>(wide.size()) * (unicode ? 2 : 1); }
  // Fed as the pipeline hands a text over: in two buffers, the token at the
  // cut going on.
  void Feed(TWordlistTree& tree, bool unicode) const {
    const std::size_t cut = wide.size() / 2;
    if (unicode) {
      const Buffer b(wide);
      b.FeedPart(tree, 0, cut, true);
      b.FeedPart(tree, cut, wide.size(), false);
    } else {
      const BufferA b(std::string(wide.begin(), wide.end()));
      b.FeedPart(tree, 0, cut, true);
      b.FeedPart(tree, cut, wide.size(), false);
    }
  }
};

// Words of a made-up language with sentence and paragraph markers, so that
// units, type/token chunks and divisions all take part.
Text MadeText(std::uint32_t seed, std::size_t words) {
  static const char16_t* const kSyllables[] = {u"ka", u"lo", u"mi", u"ne", u"su", u"ta", u"ri", u"po"};
  Text t;
  std::uint32_t x = seed;
  for (std::size_t i = 0; i < words; ++i) {
    x = x * 1664525u + 1013904223u;
    const std::uint32_t r = x >> 8;
    for (std::uint32_t s = 0; s <= r % 3; ++s) t.wide += kSyllables[(r >> (3 * s + 2)) % (r % 5 == 0 ? 8 : 3)];
    if (r % 11 == 0) t.wide += u"7";  // a number now and then
    t.wide += u' ';
    if (i % 9 == 8) t.wide += Marker(kMarkSentenceEnd) + u" ";
    if (i % 40 == 39) t.wide += Marker(kMarkParagraphEnd) + u" ";
  }
  return t;
}

struct MergeCase {
  const char* name;
  bool unicode;       // the texts' buffers
  bool tree_unicode;  // the run's tree is in UTF-16 before the first text
  std::int32_t divisions;
  std::int32_t basis;  // type/token chunk
  std::int32_t min_len;
};

class WordlistTreeMergeTest : public testing::TestWithParam<MergeCase> {
 protected:
  void SetUp() override {
    SetAllDefaults();
    panic_mode = 0;
  }
  void TearDown() override { SetAllDefaults(); }
};

TEST_P(WordlistTreeMergeTest, MergingEachTextsOwnTreeGivesTheTreeOfOneRun) {
  const MergeCase& c = GetParam();
  const std::vector<Text> texts = {MadeText(1, 700), MadeText(2, 5), MadeText(3, 1300), {u""},
                                   MadeText(1, 300), MadeText(4, 90)};
  std::int64_t total = 0;
  for (const Text& t : texts) total += t.Bytes(c.unicode);
  std::vector<std::int64_t> divisions;
  for (std::int32_t k = 1; k <= c.divisions; ++k) divisions.push_back(total * k / c.divisions);

  auto settings = [&](FakeHost& h) {
    h.basis = c.basis;
    h.ws.SetTypeTokenBasis(c.basis);
    h.ws.SetMinWordLength(c.min_len);
  };
  FakeHost run_host, merged_host, text_host;
  for (FakeHost* h : {&run_host, &merged_host, &text_host}) settings(*h);
  TWordlistTree run(run_host, divisions, TOne_text_stats_rec{});
  TWordlistTree merged(merged_host, divisions, TOne_text_stats_rec{});
  // One tree for every text, started again each time, as a worker keeps it.
  TWordlistTree text_tree(text_host, divisions, TOne_text_stats_rec{});
  for (TWordlistTree* t : {&run, &merged}) {
    if (c.tree_unicode) t->SetUnicode(true);
    t->Seed_Tree();
  }

  std::int64_t bytes_before = 0;
  for (std::size_t k = 0; k < texts.size(); ++k) {
    SCOPED_TRACE(k);
    const auto file_number = static_cast<std::int32_t>(k + 1);
    // The run's own counting, as the holder starts and ends a text.
    auto start = [&](TWordlistTree& t) {
      t.Clearables = TWLTree_rec{};
      t.Clearables.file_number = file_number;
      t.ftemp_stats = TOne_text_stats_rec{};
      t.file_bytes_done = bytes_before;
      t.BeginText();
    };
    start(run);
    texts[k].Feed(run, c.unicode);
    run.KeepText();

    text_host.running = 0;
    text_tree.StartAgainForText();
    text_tree.keep_overall_steps = true;
    text_tree.Clearables.file_number = file_number;
    text_tree.file_bytes_done = bytes_before;
    if (merged.IsUnicode()) text_tree.SetUnicode(true);
    texts[k].Feed(text_tree, c.unicode);

    start(merged);
    // Merged, taken back, merged again: the take-back leaves the tree as it was.
    const std::vector<Line> before = Lines(merged);
    const TOne_text_stats_rec overall_before = merged.fOverall_Stats;
    merged.MergeText(text_tree, merged_host.running);
    ASSERT_TRUE(merged.UndoText());
    EXPECT_EQ(Lines(merged), before);
    EXPECT_TRUE(SameRaw(merged.fOverall_Stats, overall_before));
    start(merged);
    merged.MergeText(text_tree, merged_host.running);
    merged_host.running += text_host.running;
    merged.KeepText();

    EXPECT_EQ(merged_host.running, run_host.running);
    EXPECT_EQ(Lines(merged), Lines(run));
    EXPECT_EQ(merged.TypesCount(), run.TypesCount());
    EXPECT_TRUE(SameRaw(merged.fOverall_Stats, run.fOverall_Stats));
    EXPECT_TRUE(SameRaw(merged.ftemp_stats, run.ftemp_stats));
    EXPECT_EQ(merged.Clearables.this_files_entries, run.Clearables.this_files_entries);
    EXPECT_EQ(merged.Clearables.wd_contagems, run.Clearables.wd_contagems);
    EXPECT_EQ(merged.Clearables.numbers_removed_count, run.Clearables.numbers_removed_count);
    EXPECT_EQ(merged.Clearables.valid_type_token_ratio_types, run.Clearables.valid_type_token_ratio_types);
    EXPECT_EQ(merged.Clearables.token_counter, run.Clearables.token_counter);
    bytes_before += texts[k].Bytes(c.unicode);
  }
  // The case took part: several chunks closed, sentences were counted.
  EXPECT_GT(run.fOverall_Stats.sttr_chunks, 2);
  if (c.unicode) {
    EXPECT_GT(run.fOverall_Stats.sentences, 10);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, WordlistTreeMergeTest,
                         testing::Values(MergeCase{"Utf16OneDivision", true, false, 1, 100, 1},
                                         MergeCase{"Utf16DivisionsBesideTheRecord", true, false, 5, 37, 1},
                                         MergeCase{"Utf16DivisionsInTheStore", true, false, 23, 200, 3},
                                         MergeCase{"BytesSeveralDivisions", false, false, 7, 50, 1},
                                         MergeCase{"BytesIntoAUtf16Tree", false, true, 12, 64, 2}),
                         [](const testing::TestParamInfo<MergeCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cv7
