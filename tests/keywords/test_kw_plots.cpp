// Key-word plots: the plot list (rows, overall row, columns, word cloud, its
// stream in old and new layouts) and ComputePlots over a source text,
// end to end with the key-word computation, the key-word file and the links
// computed from the plots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "keywords/keywords_holder.h"
#include "list_foundation/batch_procs.h"
#include "list_foundation/stats_unit.h"
#include "platform/dialog_service.h"
#include "platform/stream.h"
#include "platform/unicode.h"
#include "suite/general/my_types.h"
#include "suite/general/mykpsmall.h"
#include "suite/general/stream_forms.h"
#include "suite/general/wdef.h"
#include "suite/settings/ravelbank.h"
#include "tests/keywords/carried_rows.h"
#include "tests/keywords/saved_word_lists.h"
#include "tests/support/test_folder.h"
#include "text_input/chosen_files.h"
#include "wordlist/wordlist_holder.h"

namespace cv7 {
namespace {

namespace fs = std::filesystem;

WideString W(const fs::path& p) { return Utf8ToUtf16(p.string()); }

std::unique_ptr<T_WholeKeywordsHolder> NewHolder() {
  return T_WholeKeywordsHolder::Create({}, {}, {}, 1, TKeywordsHolderFlags{});
}

TKeyword_entry_rec Rec(WideView w, float keyness, float bic = 0) {
  TKeyword_entry_rec r;
  r.w = WideString(w);
  r.freq = 3;
  r.rc_freq = 3;
  r.keyness = keyness;
  r.bic = bic;
  r.negative = keyness < 0;
  r.n_texts = 1;
  return r;
}

TKWPlot_entry_rec PlotRec(WideView w, const std::vector<std::int32_t>& positions, std::int32_t words = 100) {
  TKWPlot_entry_rec r;
  r.w = WideString(w);
  r.hits = static_cast<std::int32_t>(positions.size());
  r.words_in_file = words;
  r.divisions = 8;
  r.plot_positions = TGeneralPlotDataList(words, 8);
  for (std::int32_t p : positions) r.plot_positions.Add(TV2GeneralPlotDataRec{p, u""});
  return r;
}

std::vector<std::int32_t> PositionsOf(const TGeneralPlotDataList& list) {
  std::vector<std::int32_t> out;
  for (std::int32_t i = 0; i < list.Count(); ++i) out.push_back(list.Position(i));
  return out;
}

std::vector<std::uint8_t> ListBytes(TCVBaseDataClass& list) {
  TMemoryStream m;
  EXPECT_TRUE(list.SaveToStream(m));
  return m.TakeBytes();
}

// Finds needle in hay; hay.size() when absent.
std::size_t Find(const std::vector<std::uint8_t>& hay, const std::vector<std::uint8_t>& needle) {
  return static_cast<std::size_t>(std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) - hay.begin());
}

// ===========================================================================
// The list
// ===========================================================================

class KeyWordPlotList : public ::testing::Test {
 protected:
  void SetUp() override { SetCurrentTool(2); }
};

TEST_F(KeyWordPlotList, EntryGoldenBytesAndRoundTrip) {
  auto h = NewHolder();
  TKWPlotList& plots = *h->KWPlots();
  TKWPlot_entry_rec r = PlotRec(u"whale", {3, 17});
  r.plot_keyness = 12.5f;
  r.dispersion = 0.25f;
  r.link_tokens = 4;
  r.wd_entry_number = 2;
  r.spareB = {7, 8, 9};
  r.spare[27] = 0x55;
  plots.AddPlot(std::move(r));

  TMemoryStream want;
  const float keyness = 12.5f, dispersion = 0.25f;
  want.WriteBuffer(&keyness, 4);
  want.WriteBuffer(&dispersion, 4);
  for (std::int32_t v : {8, 4, 100, 2}) want.WriteInt32(v);  // divisions, link tokens, words, hits
  for (std::uint8_t b : {0, 7, 8, 9}) want.WriteByte(b);      // not overall, spare bytes carried
  want.WriteInt32(2);                                         // key-word number
  std::uint8_t spare[28] = {};
  spare[27] = 0x55;
  want.WriteBuffer(spare, 28);
  WriteUnknownLengthWide(want, u"whale");
  for (std::int32_t v : {-2, 2, 3}) want.WriteInt32(v);  // two positions, version 2
  WriteAString(want, u"");
  want.WriteInt32(17);
  WriteAString(want, u"");
  EXPECT_EQ(kwtest::RowBytes(plots, 0), want.TakeBytes());

  // The row read back writes the same bytes.
  auto other = NewHolder();
  ASSERT_TRUE(kwtest::AddRowFromBytes(*other->KWPlots(), kwtest::RowBytes(plots, 0)));
  EXPECT_EQ(kwtest::RowBytes(*other->KWPlots(), 0), kwtest::RowBytes(plots, 0));
  const TKWPlot_entry_rec& back = other->KWPlots()->Entry(0)->data;
  EXPECT_EQ(back.plot_positions.range_of_words, 100);
  EXPECT_EQ(back.plot_positions.plot_divisions, 8);

  // Every cut of the row fails cleanly.
  const std::vector<std::uint8_t> whole = kwtest::RowBytes(plots, 0);
  for (std::size_t n = 0; n < whole.size(); ++n) {
    auto cut = NewHolder();
    EXPECT_FALSE(kwtest::AddRowFromBytes(
        *cut->KWPlots(), std::vector<std::uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n))))
        << n;
  }
}

TEST_F(KeyWordPlotList, ListRoundTripKeepsRowsOverallRowAndPlotSettings) {
  auto h = NewHolder();
  TKWPlotList& plots = *h->KWPlots();
  plots.AddPlot(PlotRec(u"whale", {3, 17}));
  plots.AddPlot(PlotRec(u"sea", {5}));
  plots.OverallPlotEntry->data = PlotRec(u"Overall", {3, 5, 17});
  plots.OverallPlotEntry->data.IsOverallEntry = true;
  h->plot_settings.data()[5] = 0x42;
  const std::vector<std::uint8_t> bytes = ListBytes(plots);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.end() - 60, bytes.end()),
            std::vector<std::uint8_t>(h->plot_settings.data(), h->plot_settings.data() + 60));

  auto back = NewHolder();
  TMemoryStream m(bytes);
  ASSERT_TRUE(back->KWPlots()->ReadFromStream(m));
  EXPECT_EQ(m.Position(), m.Size());
  TKWPlotList& read = *back->KWPlots();
  ASSERT_EQ(read.Count(), 2);
  EXPECT_TRUE(read.reliable_Kwlink_numbers);
  EXPECT_EQ(read.PlotWordAsString(1), u"sea");
  EXPECT_EQ(PositionsOf(*read.GetPlotPositions(0)), (std::vector<std::int32_t>{3, 5, 17}));
  EXPECT_TRUE(read.OverallPlotEntry->data.IsOverallEntry);
  EXPECT_EQ(back->plot_settings.data()[5], 0x42);
  EXPECT_EQ(ListBytes(read), bytes);
}

TEST_F(KeyWordPlotList, OlderListsAndRows) {
  // A row of a list below version 15: 20 bytes (keyness, dispersion, link
  // tokens, words, hits) and 8 divisions.
  auto h = NewHolder();
  TKWPlotList& plots = *h->KWPlots();
  plots.SetVersionNumber(14);
  TMemoryStream old;
  const float keyness = 9.5f, dispersion = 0.5f;
  old.WriteBuffer(&keyness, 4);
  old.WriteBuffer(&dispersion, 4);
  for (std::int32_t v : {6, 250, 2}) old.WriteInt32(v);
  WriteUnknownLengthWide(old, u"whale");
  for (std::int32_t v : {2, 40, 90}) old.WriteInt32(v);  // older position form: a count, then the positions
  ASSERT_TRUE(kwtest::AddRowFromBytes(plots, old.TakeBytes()));
  const TKWPlot_entry_rec& r = plots.Entry(0)->data;
  EXPECT_FLOAT_EQ(r.plot_keyness, 9.5f);
  EXPECT_FLOAT_EQ(r.dispersion, 0.5f);
  EXPECT_EQ(r.link_tokens, 6);
  EXPECT_EQ(r.words_in_file, 250);
  EXPECT_EQ(r.hits, 2);
  EXPECT_EQ(r.divisions, 8);
  EXPECT_EQ(PositionsOf(r.plot_positions), (std::vector<std::int32_t>{40, 90}));

  // A whole list of version 21: key-word numbers renumbered 1..n, not
  // trusted, and the link rows read after it lose their linked words.
  auto src = NewHolder();
  TKWPlot_entry_rec a = PlotRec(u"a", {1});
  a.wd_entry_number = 7;
  TKWPlot_entry_rec b = PlotRec(u"b", {2});
  b.wd_entry_number = 9;
  src->KWPlots()->AddPlot(std::move(a));
  src->KWPlots()->AddPlot(std::move(b));
  std::vector<std::uint8_t> bytes = ListBytes(*src->KWPlots());
  // The stored list information starts with the version (22), then
  // not_for_saving_entries 0 and can_save_deleted 1.
  const std::size_t at = Find(bytes, {22, 0, 0, 0, 0, 0, 0, 0, 1});
  ASSERT_LT(at, bytes.size());
  bytes[at] = 21;
  auto back = NewHolder();
  TMemoryStream m(bytes);
  ASSERT_TRUE(back->KWPlots()->ReadFromStream(m));
  EXPECT_FALSE(back->KWPlots()->reliable_Kwlink_numbers);
  EXPECT_EQ(back->KWPlots()->Entry(0)->data.wd_entry_number, 1);
  EXPECT_EQ(back->KWPlots()->Entry(1)->data.wd_entry_number, 2);
  // Saved again it is version 22 and trusted when read.
  const std::vector<std::uint8_t> again = ListBytes(*back->KWPlots());
  auto third = NewHolder();
  TMemoryStream m3(again);
  ASSERT_TRUE(third->KWPlots()->ReadFromStream(m3));
  EXPECT_TRUE(third->KWPlots()->reliable_Kwlink_numbers);
}

TEST_F(KeyWordPlotList, RowsColumnsAndCloud) {
  auto h = NewHolder();
  TKWPlotList& plots = *h->KWPlots();
  TKWPlot_entry_rec a = PlotRec(u"whale", {3, 17});
  a.dispersion = 0.456f;
  a.plot_keyness = 30;
  a.link_tokens = 2;
  plots.AddPlot(std::move(a));
  TKWPlot_entry_rec b = PlotRec(u"sea", {5});
  b.dispersion = 0.1f;
  b.plot_keyness = 50;
  plots.AddPlot(std::move(b));
  plots.OverallPlotEntry->data.plot_positions = TGeneralPlotDataList(100, 8);
  plots.OverallPlotEntry->data.plot_positions.Add(TV2GeneralPlotDataRec{99, u""});

  // Grid row 0 is the overall row; row = count is the last entry.
  EXPECT_EQ(PositionsOf(*plots.GetPlotPositions(0)), std::vector<std::int32_t>{99});
  EXPECT_EQ(PositionsOf(*plots.GetPlotPositions(2)), std::vector<std::int32_t>{5});
  EXPECT_EQ(plots.GetPlotPositions(3), nullptr);
  EXPECT_EQ(plots.GetPlotPositions(-1), nullptr);
  EXPECT_EQ(plots.PlotWordAsString(0), u"whale");
  EXPECT_EQ(plots.PlotWordAsString(2), u"");

  EXPECT_EQ(plots.NumericalData(0, 0), 1);
  EXPECT_FLOAT_EQ(static_cast<float>(plots.NumericalData(2, 1)), 0.456f);
  EXPECT_EQ(plots.NumericalData(3, 1), 30);
  EXPECT_EQ(plots.NumericalData(4, 1), 2);
  EXPECT_EQ(plots.NumericalData(5, 1), 2);
  EXPECT_EQ(plots.NumericalData(6, 1), 1);

  // Word cloud of the dispersion column: the entry's own value x 100,
  // rounded; zeroed past the end.
  plots.cloudData.frequency_column = 2;
  plots.cloudData.nextWordCloudNum = 0;
  EXPECT_EQ(plots.GetNextCloudDatum(), (TWordFreqAndSourceNum{0, 46, 1}));
  EXPECT_EQ(plots.GetNextCloudDatum(), (TWordFreqAndSourceNum{1, 10, 2}));
  EXPECT_EQ(plots.GetNextCloudDatum(), (TWordFreqAndSourceNum{}));

  // Default sort on keyness; the alphabetical one on the word.
  plots.DoASort(-1, 0, plots.Count() - 1, false);
  const WideString first_by_keyness = plots.PlotWordAsString(0);
  plots.EnsureAlphabeticalAscendingSort();
  EXPECT_EQ(plots.PlotWordAsString(0), u"sea");
  EXPECT_EQ(plots.PlotWordAsString(1), u"whale");
  EXPECT_NE(first_by_keyness, WideString());
}

// ===========================================================================
// ComputePlots
// ===========================================================================

class KeyWordPlotsCompute : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAllDefaults();
    panic_mode = 0;
    SetCurrentTool(2);
    GetConcSaveRec(conc_before_);
  }
  void TearDown() override {
    panic_mode = 0;
    Global_run_without_error_messages = false;
    Global_FailureMessage.clear();
    SetAllDefaults();
  }
  fs::path Text(const std::string& name, const std::string& text) {
    const fs::path p = dir_ / name;
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  // A holder whose key-word list holds these rows and names source.
  static std::unique_ptr<T_WholeKeywordsHolder> With(const std::vector<TKeyword_entry_rec>& rows,
                                                     const fs::path& source) {
    auto h = NewHolder();
    for (const TKeyword_entry_rec& r : rows) h->KWs()->AddKeyword(r);
    h->KWs()->Settings.SetSourceTextName(W(source));
    return h;
  }

  TestFolder folder_{"kwplots"};
  fs::path dir_ = folder_.Path();
  TConcSettingsRec32 conc_before_;
};

TEST_F(KeyWordPlotsCompute, RowsForFoundPositiveKeyWordsAndTheOverallRow) {
  // Words: 1 whale, 2 sea, 3 whale, 4 ship, 5 the, 6 sea, 7 whale, 8 end.
  const fs::path text = Text("moby.txt", "whale sea whale, ship the sea whale end");
  auto h = With({Rec(u"whale", 40, 11), Rec(u"sea", 30, 22), Rec(u"the", -20), Rec(u"ship", 15),
                 Rec(u"unicorn", 10)},
                text);
  h->KWs()->SetDeleted(3, true);  // ship
  h->KWs()->Settings.SetUseBICForPlotKeyness(false);
  ASSERT_TRUE(h->ComputePlots());
  EXPECT_TRUE(h->KWs()->Settings.PlotsComputed());

  const TKWPlotList& plots = *h->KWPlots();
  // Negative (the), deleted (ship) and unfound (unicorn) key words give no row.
  ASSERT_EQ(plots.Count(), 2);
  const TKWPlot_entry_rec& whale = plots.Entry(0)->data;
  const TKWPlot_entry_rec& sea = plots.Entry(1)->data;
  EXPECT_EQ(whale.w, u"whale");
  EXPECT_EQ(sea.w, u"sea");
  EXPECT_EQ(whale.hits, 3);
  EXPECT_EQ(sea.hits, 2);
  EXPECT_FLOAT_EQ(whale.plot_keyness, 40);
  EXPECT_EQ(whale.wd_entry_number, 1);
  EXPECT_EQ(sea.wd_entry_number, 2);
  EXPECT_EQ(whale.link_tokens, 0);
  EXPECT_EQ(whale.words_in_file, 8);
  EXPECT_EQ(plots.words_in_file, 8);
  const std::vector<std::int32_t> whale_at = PositionsOf(whale.plot_positions);
  const std::vector<std::int32_t> sea_at = PositionsOf(sea.plot_positions);
  ASSERT_EQ(whale_at.size(), 3u);
  ASSERT_EQ(sea_at.size(), 2u);
  EXPECT_EQ(whale_at[1] - whale_at[0], 2);
  EXPECT_EQ(whale_at[2] - whale_at[0], 6);
  EXPECT_EQ(sea_at[0] - whale_at[0], 1);
  EXPECT_EQ(sea_at[1] - whale_at[0], 5);

  // The overall row: the overall text, hits summed, the largest words,
  // keyness 0, every position in order and the dispersion over them.
  const TKWPlot_entry_rec& overall = plots.OverallPlotEntry->data;
  EXPECT_TRUE(overall.IsOverallEntry);
  EXPECT_EQ(overall.w, WideString(kStatsOverallLabel));
  EXPECT_EQ(overall.hits, 5);
  EXPECT_EQ(overall.words_in_file, 8);
  EXPECT_EQ(overall.plot_keyness, 0);
  std::vector<std::int32_t> all = whale_at;
  all.insert(all.end(), sea_at.begin(), sea_at.end());
  std::sort(all.begin(), all.end());
  EXPECT_EQ(PositionsOf(overall.plot_positions), all);
  TGeneralPlotDataList expected(8, overall.divisions);
  for (std::int32_t p : all) expected.Add(TV2GeneralPlotDataRec{p, u""});
  EXPECT_FLOAT_EQ(overall.dispersion, expected.ComputedDispersion());
  EXPECT_TRUE(plots.reliable_Kwlink_numbers);

  // The plot keyness can be the BIC score.
  h->KWs()->Settings.SetUseBICForPlotKeyness(true);
  ASSERT_TRUE(h->ComputePlots());
  EXPECT_FLOAT_EQ(h->KWPlots()->Entry(0)->data.plot_keyness, 11);
}

TEST_F(KeyWordPlotsCompute, TheConcordanceSettingsInTheBufferAreLeftAsTheyWere) {
  TConcSettingsRec32 conc = conc_before_;
  conc.SetMaxLinesPerSearchWord(2);
  conc.SetSkipPunctuation(false);
  SetConcSaveRec(conc);
  const fs::path text = Text("t.txt", "whale whale whale whale sea");
  auto h = With({Rec(u"whale", 40)}, text);
  ASSERT_TRUE(h->ComputePlots());
  // Every hit is plotted, whatever the concordance's own limit.
  EXPECT_EQ(h->KWPlots()->Entry(0)->data.hits, 4);
  TConcSettingsRec32 after;
  GetConcSaveRec(after);
  EXPECT_EQ(after.MaxLinesPerSearchWord(), 2);
  EXPECT_FALSE(after.SkipPunctuation());
}

TEST_F(KeyWordPlotsCompute, SeveralTextsBusyAndNoSearchWords) {
  const fs::path text = Text("t.txt", "whale sea");
  auto h = With({Rec(u"whale", 40)}, text);
  h->KWPlots()->AddPlot(PlotRec(u"kept", {1}));
  h->KWs()->Settings.SetSeveralTexts(true);
  EXPECT_FALSE(h->ComputePlots());
  ASSERT_EQ(h->KWPlots()->Count(), 1);
  EXPECT_EQ(h->KWPlots()->PlotWordAsString(0), u"kept");

  h->KWs()->Settings.SetSeveralTexts(false);
  h->KWPlots()->SetListBusy(true);
  EXPECT_FALSE(h->ComputePlots());
  EXPECT_EQ(h->KWPlots()->Count(), 1);
  h->KWPlots()->SetListBusy(false);

  // Only negative key words: nothing to search for.
  auto none = With({Rec(u"whale", -40)}, text);
  EXPECT_FALSE(none->ComputePlots());
  EXPECT_EQ(none->KWPlots()->Count(), 0);
  EXPECT_FALSE(none->KWs()->Settings.PlotsComputed());
  EXPECT_FALSE(none->KWPlots()->ListBusy());
}

TEST_F(KeyWordPlotsCompute, AMissingSourceTextIsReportedOncePerHolder) {
  ScriptedDialogService dialogs;
  auto h = With({Rec(u"whale", 40)}, dir_ / "gone.txt");
  EXPECT_FALSE(h->ComputePlots());
  EXPECT_FALSE(h->ComputePlots());
  EXPECT_EQ(dialogs.Requests().size(), 1u);
  auto other = With({Rec(u"whale", 40)}, dir_ / "gone.txt");
  EXPECT_FALSE(other->ComputePlots());
  EXPECT_EQ(dialogs.Requests().size(), 2u);

  // A folder is no source text either.
  auto folder = With({Rec(u"whale", 40)}, dir_);
  EXPECT_FALSE(folder->ComputePlots());

  // Silent: the failure message names the text, no dialog.
  Global_run_without_error_messages = true;
  auto silent = With({Rec(u"whale", 40)}, dir_ / "gone.txt");
  EXPECT_FALSE(silent->ComputePlots());
  EXPECT_EQ(dialogs.Requests().size(), 3u);
  EXPECT_NE(Global_FailureMessage.find(W(dir_ / "gone.txt")), WideString::npos);
}

// ===========================================================================
// End to end: key words of a text, their plots, the file, the links
// ===========================================================================

class KeyWordPlotsEndToEnd : public KeyWordPlotsCompute {
 protected:
  fs::path MakeList(const fs::path& txt, const std::string& text) {
    fs::path lst = txt;
    lst.replace_extension(".lst");
    kwtest::SaveWordListOfText(txt, text, lst);
    SetCurrentTool(2);
    return lst;
  }
  void KeySettings() {
    CV_keywords_settings_type32 s = DefaultKeywordsSettings();
    s.SetMaxPValue(0.05f);
    s.SetMinFreq(1);
    s.SetMinLogRatio(-1000.0f);
    s.SetMinBIC(-1000.0f);
    s.SetMinPcTexts(0.0f);
    s.SetMaxWanted(1000);
    s.SetMinClusterFreq(1);
    s.SetMinLinkTypeFreq(1);
    s.SetMaxComputeLinkFreq(1000);
    s.SetMinLinkStrength(1);
    s.SetMinLinkDistance(1);
    s.SetMaxLinkDistance(5);
    SetKeywordsSettings(s);
  }
};

// The co-occurrences within 1..5 words of two key words, by brute force.
std::int32_t Cooccurrences(const std::vector<std::int32_t>& a, const std::vector<std::int32_t>& b) {
  std::int32_t n = 0;
  for (std::int32_t p : a)
    for (std::int32_t q : b) n += std::abs(p - q) >= 1 && std::abs(p - q) <= 5;
  return n;
}

TEST_F(KeyWordPlotsEndToEnd, KeyWordsPlotsFileAndLinks) {
  std::string reference_text, study_text;
  for (int i = 0; i < 200; ++i) reference_text += "the dog and the cat sat on a mat with a hat ";
  for (int i = 0; i < 30; ++i)
    study_text += i % 3 == 0 ? "the whale and the sea and a ship " : "the whale swam far from the harpoon ";
  const fs::path reference = MakeList(dir_ / "reference.txt", reference_text);
  const fs::path study = MakeList(dir_ / "study.txt", study_text);
  KeySettings();
  auto h = NewHolder();
  bool zip_failure = false;
  Global_run_without_error_messages = true;
  ASSERT_TRUE(h->ComputeKWs({W(study)}, W(reference), u"", 0, 0, 1, false, zip_failure));
  ASSERT_GT(h->KWs()->Count(), 3);

  // The plots were made with the key words: one row per positive key word,
  // its hits its frequency in the text.
  EXPECT_TRUE(h->KWs()->Settings.PlotsComputed());
  TKWPlotList& plots = *h->KWPlots();
  std::map<WideString, std::int32_t> freq;
  std::int32_t positive = 0;
  for (std::int32_t i = 0; i < h->KWs()->Count(); ++i) {
    TKeyword_entry_rec r;
    h->KWs()->KeywordData(i, r);
    if (r.negative == 0) {
      freq[r.w] = r.freq;
      ++positive;
    }
  }
  ASSERT_EQ(plots.Count(), positive);
  std::int32_t hits = 0;
  for (std::int32_t i = 0; i < plots.Count(); ++i) {
    const TKWPlot_entry_rec& r = plots.Entry(i)->data;
    EXPECT_EQ(r.hits, freq[r.w]) << Utf16ToUtf8(r.w);
    EXPECT_EQ(r.plot_positions.Count(), r.hits);
    hits += r.hits;
  }
  EXPECT_EQ(plots.OverallPlotEntry->data.hits, hits);
  EXPECT_EQ(plots.words_in_file, 30 * 7 + 10);

  // Links from the live plots: each linked pair's frequency is the brute
  // force count of its co-occurrences within the span.
  ASSERT_TRUE(h->ComputeAllLinks());
  ASSERT_GT(h->KWLinks()->Count(), 0);
  std::map<std::int32_t, std::vector<std::int32_t>> positions;
  for (std::int32_t i = 0; i < plots.Count(); ++i)
    positions[plots.Entry(i)->data.wd_entry_number] = PositionsOf(plots.Entry(i)->data.plot_positions);
  std::int32_t tokens = 0;
  for (std::int32_t i = 0; i < h->KWLinks()->Count(); ++i) {
    const TKWLink_entry_rec& link = h->KWLinks()->Entry(i)->data;
    std::int32_t own = 0;
    for (std::int32_t k = 0; k < plots.Count(); ++k)
      if (plots.Entry(k)->data.w == link.w) own = plots.Entry(k)->data.wd_entry_number;
    ASSERT_GT(own, 0);
    for (const TKWLinkEntryLinkedInfoRec& l : link.linked_words_info)
      EXPECT_EQ(l.freq, Cooccurrences(positions[own], positions[l.link_wordtype_nums_1based]))
          << Utf16ToUtf8(link.w) << " " << l.link_wordtype_nums_1based;
  }
  for (std::int32_t i = 0; i < plots.Count(); ++i) tokens += plots.Entry(i)->data.link_tokens;
  EXPECT_GT(tokens, 0);
  ASSERT_GT(h->ClusterList()->Count(), 0);

  // The file keeps plots and links; read back it saves the same bytes.
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(h->SaveWholeToBytes(bytes));
  auto back = NewHolder();
  TMemoryStream m(bytes);
  ASSERT_TRUE(back->StartReadFromStream(m) && back->ReadWholeFromStream(m));
  ASSERT_EQ(back->KWPlots()->Count(), plots.Count());
  for (std::int32_t i = 0; i < plots.Count(); ++i)
    EXPECT_EQ(kwtest::RowBytes(*back->KWPlots(), i), kwtest::RowBytes(plots, i)) << i;
  EXPECT_EQ(back->KWPlots()->words_in_file, plots.words_in_file);
  EXPECT_EQ(back->KWLinks()->Count(), h->KWLinks()->Count());
  EXPECT_TRUE(back->KWs()->Settings.PlotsComputed());
  std::vector<std::uint8_t> again;
  ASSERT_TRUE(back->SaveWholeToBytes(again));
  EXPECT_EQ(again.size(), bytes.size());

  // The same holder, a text whose source text is gone: the plots, links
  // and clusters of the earlier run do not stay with the new key words.
  fs::remove(dir_ / "study.txt");
  ASSERT_TRUE(h->ComputeKWs({W(study)}, W(reference), u"", 0, 0, 1, false, zip_failure));
  EXPECT_GT(h->KWs()->Count(), 3);
  EXPECT_FALSE(h->KWs()->Settings.PlotsComputed());
  EXPECT_EQ(h->KWPlots()->Count(), 0);
  EXPECT_EQ(h->KWPlots()->OverallPlotEntry->data.hits, 0);
  EXPECT_EQ(h->KWLinks()->Count(), 0);
  EXPECT_EQ(h->ClusterList()->Count(), 0);
}

}  // namespace
}  // namespace cv7
