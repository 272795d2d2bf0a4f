// The moving window over a word-list index: window bounds and staggered
// runs, the Dice overlaps and their edge rules, the files it writes and
// the plot data read back.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/unicode.h"
#include "suite/general/index_backup.h"
#include "tests/wordlist/test_index_support.h"
#include "wordlist/moving_window.h"

namespace cv7::wlhtest {
namespace {

// Checks the moving window over a word-list index by building small one-text indexes whose windows
// can be worked out by hand. A test writes the index, opens it read-only and has it compute
// staggered runs of windows, then compares window bounds, word types and the overlaps between
// neighbouring windows with known values. Later tests take the same results through text output,
// the plot data stream and the report files written by the holder. An index has to be built before
// it is opened, and the opened one stays in the fixture so that tests can look up word numbers.
class MovingWindowTest : public HolderTest {
 protected:
  fs::path Base() const { return dir_ / "mw"; }
  // An index of one text of the given words.
  void Index(const std::vector<WideString>& words) {
    // A test may index twice on the same base name, so the files of the earlier index go first;
    // removing one that is absent does no harm.
    for (const char16_t* ext : kIndexExtensions) fs::remove(Base().string() + Utf16ToUtf8(ext));
    ASSERT_TRUE(BuildDirect(Base(), {words}, ifom_new));
  }
  // Replaces the handler of an earlier call, so word numbers asked for afterwards come from the
  // newest one.
  std::unique_ptr<TMovingWindow> Compute(std::int32_t size, std::int32_t runs,
                                         const std::vector<WideString>& excluded = {}) {
    handler_ = std::make_unique<TIndexHandler>(nullptr, W(Base()), ifom_read_only, Settings());
    EXPECT_TRUE(handler_->LoadedTheFiles());
    return handler_->ComputeMovingWindow(size, runs, excluded);
  }
  // n counts words, not cycles: {a, b} with n = 99 gives 50 a and 49 b, ending on a.
  static std::vector<WideString> Repeat(std::initializer_list<const char16_t*> cycle, std::size_t n) {
    std::vector<WideString> out;
    const std::vector<WideString> c(cycle.begin(), cycle.end());
    for (std::size_t i = 0; i < n; ++i) out.push_back(c[i % c.size()]);
    return out;
  }
  static std::vector<WideString> Cat(std::vector<WideString> a, const std::vector<WideString>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }
  std::unique_ptr<TIndexHandler> handler_;
};

TEST_F(MovingWindowTest, RunsStartStaggeredAndTheCompletingTokenOpensTheNextWindow) {
  std::vector<WideString> words = Repeat({u"a"}, 400);
  // Position 99 is the hundredth token, the one that completes the first window of run 0. It
  // counts as that window's end, yet its type goes into the second window, whose declared start is
  // 100.
  words[99] = WideString(1, u'x');
  Index(words);
  auto w = Compute(100, 4);
  ASSERT_TRUE(w);
  const auto& runs = w->Data().Windows;
  ASSERT_EQ(runs.size(), 4u);
  // The stagger is size / runs = 100 / 4, so the runs start at 0, 25, 50 and 75.
  for (std::size_t j = 0; j < 4; ++j) EXPECT_EQ(runs[j][0].Window_started, static_cast<std::int32_t>(25 * j)) << j;
  const auto& run0 = runs[0];
  EXPECT_EQ(run0[0].window_ended, 99);
  EXPECT_EQ(run0[1].Window_started, 100);
  const std::uint32_t x = handler_->WordNumberFromWord(u"x");
  EXPECT_FALSE(run0[0].wordnums.Contains(x));
  EXPECT_TRUE(run0[1].wordnums.Contains(x));
  EXPECT_EQ(w->Data().Total_Tokens, 400);
}

TEST_F(MovingWindowTest, IdenticalWindowsGiveOneAndARunEndingOnAWindowEndAddsNoEmptyWindow) {
  Index(Repeat({u"a", u"b", u"c"}, 300));
  auto w = Compute(100, 1);
  ASSERT_TRUE(w);
  // Three windows closed; the one the last token would open is dropped.
  EXPECT_EQ(w->Data().Windows[0].size(), 3u);
  // Three windows make two neighbouring pairs, each sharing all its types: 2*3 / (3+3) = 1.
  EXPECT_EQ(w->Data().OverlapValues[0], (std::vector<float>{1.0f, 1.0f}));
  EXPECT_EQ(w->Data().OverlapMean[0], 1.0f);
  EXPECT_EQ(w->Data().OverlapMax[0], 1.0f);
  EXPECT_EQ(w->Data().OverlapMin[0], 1.0f);
}

TEST_F(MovingWindowTest, ALastWindowSharingNothingTakesTheValueBeforeThePreviousOne) {
  // Windows: {a,b}, {a,b,c}, {c}, then a last partial window {z}.
  std::vector<WideString> words = Cat(Repeat({u"a", u"b"}, 99), Repeat({u"a", u"b", u"c"}, 100));
  // The first block has 99 words, not 100, because the completing token belongs to the next
  // window. The types thus change exactly at positions 99, 199 and 299.
  words = Cat(words, Repeat({u"c"}, 100));
  words = Cat(words, Repeat({u"z"}, 51));
  Index(words);
  auto w = Compute(100, 1);
  ASSERT_TRUE(w);
  const std::vector<float>& v = w->Data().OverlapValues[0];
  ASSERT_EQ(v.size(), 3u);
  EXPECT_FLOAT_EQ(v[0], 0.8f);  // 2*2 / (2+3)
  EXPECT_FLOAT_EQ(v[1], 0.5f);  // 2*1 / (1+3)
  EXPECT_FLOAT_EQ(v[2], 0.5f);  // shares nothing: the value before
  // The unshared last window does not pull the minimum down to 0, since its replaced value is the
  // one counted.
  EXPECT_EQ(w->Data().OverlapMin[0], 0.5f);
  // The last window's end is declared one before the last token.
  EXPECT_EQ(w->Data().Windows[0].back().window_ended, static_cast<std::int32_t>(words.size()) - 2);
}

TEST_F(MovingWindowTest, ExcludedAndRareTypesAreLeftOut) {
  Index(Repeat({u"the", u"x", u"the", u"y"}, 200));
  // The exclusion is given in capitals although the text has "the", so matching must not depend on
  // case.
  auto w = Compute(100, 1, {u"THE"});
  ASSERT_TRUE(w);
  const std::uint32_t the = handler_->WordNumberFromWord(u"the");
  for (const TMovingWindowRec& win : w->Data().Windows[0]) EXPECT_FALSE(win.wordnums.Contains(the));
  TMovingWindowSettingsRec settings;
  GetMovingWindowSettings(settings);
  // With a minimum of 30 per window only "the" is frequent enough. The settings must be stored
  // before the next Compute to take effect.
  settings.SetMinFrequency(30);
  SetMovingWindowSettings(settings);
  auto rare = Compute(100, 1);
  ASSERT_TRUE(rare);
  // Each window holds "the" 50 times and x and y 25 times each.
  EXPECT_EQ(rare->Data().Windows[0][0].wordnums.Count(), 1);
}

TEST_F(MovingWindowTest, SizeOrRunsBelowOneAreRefused) {
  Index(Repeat({u"a"}, 10));
  EXPECT_FALSE(Compute(0, 1));
  EXPECT_FALSE(Compute(10, 0));
  // A corpus of one token: no read before the first token.
  Index(Repeat({u"a"}, 1));
  auto w = Compute(100, 2);
  ASSERT_TRUE(w);
  // A window that never fills is still kept if it holds a token; with no neighbour it gives no
  // overlap value.
  EXPECT_EQ(w->Data().Windows[0].size(), 1u);
  EXPECT_TRUE(w->Data().OverlapValues[0].empty());
}

TEST_F(MovingWindowTest, FirstWindowOfARunShowsNoOverlap) {
  Index(Repeat({u"a", u"b"}, 250));
  auto w = Compute(100, 2);
  ASSERT_TRUE(w);
  const WideString first = w->WindowResultsAsText(0, 0, 2, -1);
  EXPECT_NE(first.find(u"Dice coefficient of overlap: 0.000"), WideString::npos) << Utf16ToUtf8(first);
  // Positions 0 to 99 are shown to the reader counted from 1.
  EXPECT_NE(first.find(u"words 1-100"), WideString::npos) << Utf16ToUtf8(first);
  const WideString second = w->WindowResultsAsText(0, 1, 2, 2);
  // Both windows hold a and b, so the value is 2*2 / (2+2) = 1.
  EXPECT_NE(second.find(u"Dice coefficient of overlap: 1.000"), WideString::npos) << Utf16ToUtf8(second);
}

TEST_F(MovingWindowTest, PlotDataRoundTripAndEveryCutFailsCleanly) {
  Index(Repeat({u"a", u"b", u"c", u"d"}, 450));
  auto w = Compute(100, 3);
  ASSERT_TRUE(w);
  // Adds a section so that the round trip also covers a non-empty section list.
  w->Data().Sections_Info.push_back({u"Chapter 1", 0});
  TMemoryStream s;
  w->Data().SavePlotDataToStream(s);
  const Bytes bytes = s.Bytes();
  // Built with other values than the stored 3 and 100, so a match below shows that they were read
  // from the stream.
  TMovingWindowPlotDataHolder back(1, 1);
  TMemoryStream in(bytes);
  ASSERT_TRUE(back.ReadPlotDataFromStream(in));
  EXPECT_EQ(back.PlannedRuns, 3);
  EXPECT_EQ(back.window_size, 100);
  EXPECT_EQ(back.Total_Tokens, 450);
  EXPECT_EQ(back.OverlapValues, w->Data().OverlapValues);
  EXPECT_EQ(back.OverlapMax, w->Data().OverlapMax);
  ASSERT_EQ(back.Sections_Info.size(), 1u);
  EXPECT_EQ(back.Sections_Info[0].name, u"Chapter 1");
  TMemoryStream again;
  back.SavePlotDataToStream(again);
  // Writing the copy again must give identical bytes, which also covers fields not compared one by
  // one above.
  EXPECT_EQ(again.Bytes(), bytes);
  // Tries each proper prefix, from the empty stream to one byte short; only the full data may be
  // accepted.
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    TMemoryStream part(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)));
    TMovingWindowPlotDataHolder h(1, 1);
    EXPECT_FALSE(h.ReadPlotDataFromStream(part)) << cut;
  }
  Bytes huge = bytes;
  // Read as a little-endian 32-bit number, the first four bytes now exceed two billion, which the
  // reader has to refuse.
  huge[0] = 0xFF;
  huge[3] = 0x7F;
  TMemoryStream bad(huge);
  TMovingWindowPlotDataHolder h(1, 1);
  EXPECT_FALSE(h.ReadPlotDataFromStream(bad));
}

TEST_F(MovingWindowTest, TheHolderWritesBothFilesOnlyForMoreThanOneRun) {
  Index(Repeat({u"a", u"b", u"c"}, 350));
  const fs::path txt = Base().string() + "_moving_window.txt";
  const fs::path plot = Base().string() + "_moving_window.plotdata";
  {
    auto holder = NewHolder(lt_wordlist_index);
    ASSERT_TRUE(holder->OpenAnIndexAndLoadWords(W(Base())));
    EXPECT_EQ(holder->GetWordList(lt_wordlist_index)->Count(), 3);
    bool written = false;
    const TMovingWindowFNamesRec names = holder->MakeAndSaveMovingWindow(100, 1, &written);
    // Success is reported even though a single run yields no report, so a caller must look at the
    // name to know whether there is one.
    EXPECT_TRUE(written);
    EXPECT_TRUE(names.TXTFName.empty());
    EXPECT_FALSE(fs::exists(txt));
  }
  auto holder = NewHolder(lt_wordlist_index);
  ASSERT_TRUE(holder->OpenAnIndexAndLoadWords(W(Base())));
  bool written = false;
  const TMovingWindowFNamesRec names = holder->MakeAndSaveMovingWindow(100, 2, &written);
  ASSERT_TRUE(written);
  EXPECT_EQ(names.TXTFName, W(txt));
  EXPECT_EQ(names.PlotFName, W(plot));
  const Bytes report = FileBytes(txt);
  ASSERT_GE(report.size(), 2u);
  // FF FE is the UTF-16 little-endian byte order mark; decoding therefore starts at byte 2 and
  // takes the low byte first.
  EXPECT_EQ(report[0], 0xFF);
  EXPECT_EQ(report[1], 0xFE);
  WideString text;
  for (std::size_t i = 2; i + 1 < report.size(); i += 2)
    text.push_back(static_cast<char16_t>(report[i] | (report[i + 1] << 8)));
  // Searching backwards from position 0 can match only at the very start, so the table must
  // directly follow the mark. All windows share a, b and c, hence 1.000.
  EXPECT_EQ(text.rfind(u"FOR EXCEL\r\n1\t1.000\t1.000\r\n", 0), 0u) << Utf16ToUtf8(text.substr(0, 80));
  EXPECT_NE(text.find(u"********** Run 2 *****************"), WideString::npos);
  EXPECT_NE(text.find(u"OVERLAPS: "), WideString::npos);
  TMemoryStream plot_in(FileBytes(plot));
  TMovingWindowPlotDataHolder back(1, 1);
  EXPECT_TRUE(back.ReadPlotDataFromStream(plot_in));
  EXPECT_EQ(back.PlannedRuns, 2);
}

}  // namespace
}  // namespace cv7::wlhtest
