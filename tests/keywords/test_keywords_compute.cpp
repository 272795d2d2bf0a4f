// The key-word computation over word lists in memory: the keyness table
// against independent formulas, the thresholds (minimum frequency, texts,
// p value, log ratio and BIC), negative key words, trimming, the
// reference-corpus mismatch and lists of different languages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "keywords/keywords_compute.h"
#include "keywords/keywords_holder.h"
#include "list_foundation/headings_u.h"
#include "platform/dialog_service.h"
#include "platform/format.h"
#include "platform/scoped_value.h"
#include "platform/unicode.h"
#include "stats_headings_dialogs/print_utilities.h"
#include "suite/general/my_types.h"
#include "suite/general/resource_strings.h"
#include "suite/general/wdef.h"
#include "suite/settings/ravelbank.h"

namespace cv7 {
namespace {

// A row that gives no number of texts counts as occurring in one text.
struct Row {
  const char16_t* word;
  std::int32_t f;
  std::int32_t texts = 1;
};

std::unique_ptr<TCVWordList> MakeList(std::initializer_list<Row> rows) {
  auto list = CreateList<TCVWordList>(nullptr, Byte{0}, 0);
  list->SetCodepageAndUnicode(true, 1252);
  for (const Row& r : rows) list->AddRow(r.word, r.f, r.texts);
  return list;
}

// The computed values of one key word; the word itself is the key of the map that Rows() returns.
struct KWRow {
  std::int32_t freq, rc;
  float keyness, bic, log_ratio;
  bool negative;
  std::int32_t texts;
};

// Keyed by word, so list order is lost and a duplicate row would overwrite the first. Tests that
// care about either look at the list itself or its Count().
std::map<WideString, KWRow> Rows(const TKeyWordList& kw) {
  std::map<WideString, KWRow> out;
  for (std::int32_t i = 0; i < kw.Count(); ++i) {
    TKeyword_entry_rec r;
    kw.KeywordData(i, r);
    out[r.w] = KWRow{r.freq, r.rc_freq, r.keyness, r.bic, r.log_ratio, r.negative != 0, r.n_texts};
  }
  return out;
}

// Textbook G2 of the two-corpus table.
double G2(double a, double b, double c, double d) {
  // a and b are the word's frequencies, c and d the token totals of the two corpora; e1 and e2 are
  // the frequencies expected if both used the word at the same rate. For 50 in 1000 against 100 in
  // 100000, e1 is about 1.49 and e2 about 148.5, which gives a G2 of about 273.
  const double e1 = c * (a + b) / (c + d), e2 = d * (a + b) / (c + d);
  double g = 0;
  // A zero frequency contributes nothing and must be skipped, since 0 x log(0) would give NaN.
  if (a > 0) g += a * std::log(a / e1);
  if (b > 0) g += b * std::log(b / e2);
  return 2 * g;
}

class KeyWordsCompute : public ::testing::Test {
 protected:
  void SetUp() override {
    // The trimming test switches tools, so both setup and teardown go back to tool 2.
    SetCurrentTool(2);
    GetKeywordsSettings(saved_);
    // These are changes to the fixture's own copy. They reach the computation only when Run()
    // stores them, so a test has to adjust settings_ before it calls Run().
    settings_ = DefaultKeywordsSettings();
    settings_.SetMaxPValue(0.05f);
    settings_.SetMinFreq(1);
    settings_.SetMinLogRatio(0.0f);
    settings_.SetMinBIC(-1000.0f);
    settings_.SetMinPcTexts(0.0f);
    settings_.SetMaxWanted(1000);
    Global_run_without_error_messages = false;
  }
  void TearDown() override {
    SetKeywordsSettings(saved_);
    Global_run_without_error_messages = false;
    SetCurrentTool(2);
  }

  // Runs one comparison with the settings of the fixture.
  bool Run(TCVWordList& study, std::int32_t study_tokens, TCVWordList& ref, std::int32_t ref_tokens,
           Byte handle_amount = 0, std::unique_ptr<TCVStatsList> stats = nullptr, bool can_warn = true) {
    // Overwrites the shared key-word settings; TearDown() puts back the ones saved in SetUp().
    SetKeywordsSettings(settings_);
    // Each run gets a new holder and destroys the previous one, so pointers and references into
    // earlier results end here.
    holder_ = T_WholeKeywordsHolder::Create({}, {}, {}, 1, TKeywordsHolderFlags{});
    TKWStudyInput in;
    in.list = &study;
    in.stats = std::move(stats);
    in.tokens = study_tokens;
    // Both sides are given the same language, 1033, so the language check does not interfere with
    // tests of other rules.
    in.language.SetLocaleId(1033);
    in.own_filename = u"study.lst";
    TKWReferenceInput r;
    r.list = &ref;
    r.tokens = ref_tokens;
    r.lcid = 1033;
    r.filename = u"ref.lst";
    // Cleared before each run, so a stop from an earlier run in the same test cannot be mistaken
    // for a new one.
    stop_ = false;
    return ComputeKWsForLists(*holder_, in, r, handle_amount, can_warn, stop_);
  }

  CV_keywords_settings_type32 saved_;
  CV_keywords_settings_type32 settings_;
  std::unique_ptr<T_WholeKeywordsHolder> holder_;
  bool stop_ = false;
};

TEST_F(KeyWordsCompute, KeynessTableMatchesIndependentFormulas) {
  // These must equal the token totals passed to Run() below, because the expected values are
  // worked out from them.
  const double c = 1000, d = 100000;
  // The rows cover the separate cases: alpha and eta are more frequent than in the reference, beta
  // less (2 per cent against 20), delta equal (0.5 per cent in both) and gamma absent from it.
  auto study = MakeList({{u"alpha", 50, 1}, {u"beta", 20, 1}, {u"gamma", 30, 1}, {u"delta", 5, 1}, {u"eta", 12, 1}});
  auto ref = MakeList({{u"alpha", 100}, {u"beta", 20000}, {u"delta", 500}, {u"eta", 500}, {u"omega", 5000}});
  ASSERT_TRUE(Run(*study, 1000, *ref, 100000));
  const auto rows = Rows(*holder_->KWs());
  // delta is used at the same rate in both: not key at p 0.05.
  EXPECT_EQ(rows.count(u"delta"), 0u);
  EXPECT_EQ(rows.count(u"omega"), 0u);  // one pass: the reference list is not walked

  struct Want {
    const char16_t* w;
    double a, b;
  } wants[] = {{u"alpha", 50, 100}, {u"beta", 20, 20000}, {u"eta", 12, 500}};
  for (const Want& x : wants) {
    ASSERT_EQ(rows.count(x.w), 1u);
    const KWRow& r = rows.at(x.w);
    const double g = G2(x.a, x.b, c, d);
    // A word is negative when it occurs less often than expected: beta occurs 20 times where about
    // 198 would be expected.
    const bool negative = x.a < c * (x.a + x.b) / (c + d);
    EXPECT_EQ(r.freq, x.a);
    EXPECT_EQ(r.rc, x.b);
    EXPECT_EQ(r.negative, negative);
    // Keyness is stored as a float, so the tolerance grows with the value.
    EXPECT_NEAR(std::fabs(r.keyness), g, g * 1e-5);
    // Negative key words carry a minus sign on their keyness; its size is still the G2 value.
    EXPECT_EQ(r.keyness < 0, negative);
    // BIC is G2 less the natural logarithm of all tokens together, here ln(101000), about 11.52.
    // It uses the unsigned G2 for negative words too.
    EXPECT_NEAR(r.bic, g - std::log(c + d), g * 1e-5);
    // The logarithm to base 2 of the ratio of the two rates: for alpha 0.05 / 0.001 is 50, which
    // gives about 5.64.
    EXPECT_NEAR(r.log_ratio, std::log2((x.a / c) / (x.b / d)), 1e-5);
    // For one degree of freedom the chi-square tail probability is erfc(sqrt(G2 / 2)). The
    // function under test receives keyness with its sign, so it has to work from the size alone.
    const double p = std::erfc(std::sqrt(g / 2));
    // eta, with p near 0.0085, is compared relatively. alpha and beta have values too small for
    // that, so only their smallness is checked.
    if (p > 1e-12)
      EXPECT_NEAR(ChiSquare_PValue_1DF(r.keyness), p, p * 1e-4);
    else
      EXPECT_LT(ChiSquare_PValue_1DF(r.keyness), 1e-12);
  }
  // A word absent from the reference list: reference frequency 0, a finite
  // keyness equal to the textbook value.
  ASSERT_EQ(rows.count(u"gamma"), 1u);
  EXPECT_EQ(rows.at(u"gamma").rc, 0);
  EXPECT_TRUE(std::isfinite(rows.at(u"gamma").keyness));
  // With b at 0 only the first term remains: 2 x 30 x ln(101), about 277.
  EXPECT_NEAR(rows.at(u"gamma").keyness, G2(30, 0, c, d), 1e-3);
  EXPECT_FALSE(rows.at(u"gamma").negative);

  // Final order: signed keyness, highest first.
  const TKeyWordList& kw = *holder_->KWs();
  // Because the sign counts, beta comes last although its G2 of about 266 is far larger than eta's
  // 6.9.
  for (std::int32_t i = 1; i < kw.Count(); ++i) EXPECT_GE(kw.Entry(i - 1)->data.keyness, kw.Entry(i)->data.keyness);
  // delta counts as found although it is not key, so the percentage describes the study list and
  // not the result.
  EXPECT_EQ(kw.Settings.PercentFound(), 80);  // 4 of the 5 study words are in the reference list
}

TEST_F(KeyWordsCompute, SecondPassAddsNegativeKeyWordsOnceUnlessExcluded) {
  struct Case {
    bool exclude;
    std::vector<WideString> want;
  } cases[] = {{false, {u"alpha", u"beta", u"gamma", u"omega"}}, {true, {u"alpha", u"gamma"}}};
  for (const Case& k : cases) {
    settings_.SetExcludeNegatives(k.exclude);
    auto study = MakeList({{u"alpha", 50}, {u"beta", 20}, {u"gamma", 30}});
    auto ref = MakeList({{u"alpha", 100}, {u"beta", 20000}, {u"omega", 5000}});
    // The final 1 asks for the second pass, over the reference list, which is how omega can appear
    // with a study frequency of 0.
    ASSERT_TRUE(Run(*study, 1000, *ref, 100000, 1));
    const auto rows = Rows(*holder_->KWs());
    std::vector<WideString> got;
    for (const auto& [w, r] : rows) got.push_back(w);
    EXPECT_EQ(got, k.want);
    // The map would hide a duplicate, so the row count is compared too: beta is in both lists and
    // could be met in each pass.
    EXPECT_EQ(holder_->KWs()->Count(), static_cast<std::int32_t>(k.want.size()));  // beta only once
    if (!k.exclude) {
      EXPECT_TRUE(rows.at(u"omega").negative);
      EXPECT_EQ(rows.at(u"omega").freq, 0);
      EXPECT_EQ(rows.at(u"omega").rc, 5000);
    }
  }
}

TEST_F(KeyWordsCompute, NegativeKeyWordsIgnoreTheLogRatioAndBICMinimums) {
  // alpha's log ratio is about 5.64 and its BIC about 261, so these minimums remove it, while beta
  // passes because it is negative.
  settings_.SetMinLogRatio(100.0f);
  settings_.SetMinBIC(1e6f);
  auto study = MakeList({{u"alpha", 50}, {u"beta", 20}});
  auto ref = MakeList({{u"alpha", 100}, {u"beta", 20000}});
  ASSERT_TRUE(Run(*study, 1000, *ref, 100000));
  const auto rows = Rows(*holder_->KWs());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_TRUE(rows.at(u"beta").negative);
}

TEST_F(KeyWordsCompute, MinimumFrequencyIsLoweredForSmallStudyLists) {
  settings_.SetMinFreq(3);
  // "rare" has a G2 of about 20 in these cases, far beyond what p 0.001 requires, so the frequency
  // minimum alone decides whether it stays.
  settings_.SetMaxPValue(0.001f);
  // The boundary lies at 600 tokens: at 599 the minimum of 3 drops to 2 and "rare", with frequency
  // 2, stays; at 600 it remains 3 and the word goes. The settings kept with the list record the
  // minimum actually used.
  struct Case {
    std::int32_t tokens;
    bool rare_kept;
    std::int16_t min_freq;
  } cases[] = {{500, true, 2}, {599, true, 2}, {600, false, 3}};
  for (const Case& k : cases) {
    auto study = MakeList({{u"rare", 2}, {u"the", 40}});
    auto ref = MakeList({{u"the", 4000}});
    ASSERT_TRUE(Run(*study, k.tokens, *ref, 100000));
    EXPECT_EQ(Rows(*holder_->KWs()).count(u"rare"), k.rare_kept ? 1u : 0u) << k.tokens;
    EXPECT_EQ(holder_->KWs()->Settings.MinFreq(), k.min_freq);
  }
}

// The limits lie on both sides of 0.0085: 0.01 keeps the word and 0.005 drops it.
TEST_F(KeyWordsCompute, MaximumPValueDecides) {
  // alpha: G2 about 6.9 (p about 0.0085).
  struct Case {
    float max_p;
    bool kept;
  } cases[] = {{0.05f, true}, {0.01f, true}, {0.005f, false}, {1e-7f, false}};
  for (const Case& k : cases) {
    settings_.SetMaxPValue(k.max_p);
    auto study = MakeList({{u"alpha", 12}});
    auto ref = MakeList({{u"alpha", 500}});
    ASSERT_TRUE(Run(*study, 1000, *ref, 100000));
    EXPECT_EQ(holder_->KWs()->Count(), k.kept ? 1 : 0) << k.max_p;
  }
}

TEST_F(KeyWordsCompute, PercentOfTextsThresholdAndItsWarning) {
  // "solo" is in 1 of 3 texts. 70 per cent of 3 is 2.1, which one text does not reach; 50 per cent
  // is 1.5, and one text is still enough. Both of these settings bring a warning, while 5 per cent
  // brings none.
  struct Case {
    float min_pc;
    bool solo_kept;
    std::size_t warnings;
    std::int32_t ignored;
  } cases[] = {{70.0f, false, 1, 1}, {50.0f, true, 1, 0}, {5.0f, true, 0, 0}};
  for (const Case& k : cases) {
    settings_.SetMinPcTexts(k.min_pc);
    auto stats = TCVStatsList::Create();
    for (const char16_t* name : {u"/t/a.txt", u"/t/b.txt", u"/t/c.txt"}) {
      TOne_text_stats_rec d;
      d.file_name = name;
      d.tokens_used = 1000;
      stats->Add(std::make_unique<TStatsEntry>(d, stats.get(), false));
    }
    auto study = MakeList({{u"solo", 30, 1}, {u"all", 30, 3}, {u"the", 100, 3}});
    auto ref = MakeList({{u"the", 10000}});
    ScriptedDialogService dialogs;
    // The statistics are moved into the run, so stats is null afterwards and the three entries are
    // checked through the holder.
    ASSERT_TRUE(Run(*study, 3000, *ref, 100000, 0, std::move(stats)));
    const auto rows = Rows(*holder_->KWs());
    EXPECT_EQ(rows.count(u"solo"), k.solo_kept ? 1u : 0u) << k.min_pc;
    EXPECT_EQ(rows.count(u"all"), 1u);
    EXPECT_EQ(dialogs.Requests().size(), k.warnings) << k.min_pc;
    // Only "solo" can be counted here, and only at 70 per cent.
    EXPECT_EQ(holder_->temp_words_ignored_by_consistency, k.ignored);
    const CV_keywords_settings_type32& s = holder_->KWs()->Settings;
    EXPECT_TRUE(s.SeveralTexts());
    // With several texts the source is named after the first file, without its extension, followed
    // by "etc.".
    EXPECT_EQ(s.SourceTextName(), WideString(u"/t/a etc."));
    EXPECT_EQ(holder_->KWs()->KWStats()->Count(), 3);
  }
}

TEST_F(KeyWordsCompute, TrimmingKeepsTheWantedRowsBySignedOrAbsoluteKeyness) {
  settings_.SetMaxWanted(250);
  settings_.SetMaxPValue(0.05f);
  // 300 rows compete for 250 places. By signed keyness all 200 positive rows stay with the 50
  // least negative. Tool 1 goes by absolute size, where the negative rows (G2 from about 385) beat
  // the positive ones (about 185), so all 100 stay with 150 positive.
  struct Case {
    Byte tool;
    std::int32_t negatives;
  } cases[] = {{2, 50}, {0, 50}, {1, 100}};
  for (const Case& k : cases) {
    SetCurrentTool(k.tool);
    auto study = CreateList<TCVWordList>(nullptr, Byte{0}, 0);
    auto ref = CreateList<TCVWordList>(nullptr, Byte{0}, 0);
    study->SetCodepageAndUnicode(true, 1252);
    ref->SetCodepageAndUnicode(true, 1252);
    for (int i = 0; i < 200; ++i) study->AddRow(u"p" + Utf8ToUtf16(std::to_string(1000 + i)), 20, 1);
    for (int j = 0; j < 100; ++j) {
      const WideString w = u"n" + Utf8ToUtf16(std::to_string(1000 + j));
      study->AddRow(w, 1, 1);
      // The reference frequency grows with j, so keyness becomes steadily more negative and n1000
      // is the mildest of the negative words.
      ref->AddRow(w, 20000 + 100 * j, 1);
    }
    ASSERT_TRUE(Run(*study, 100000, *ref, 10000000));
    const TKeyWordList& kw = *holder_->KWs();
    // This count is taken before trimming, so it shows how many rows there were to choose from.
    EXPECT_EQ(kw.n_actually_obtained, 300);
    ASSERT_EQ(kw.Count(), 250);
    std::int32_t negatives = 0;
    for (std::int32_t i = 0; i < kw.Count(); ++i) {
      negatives += kw.Entry(i)->data.negative;
      if (i > 0) {
        // The rows left are in signed order for tool 1 too, although it chose them by absolute
        // size.
        EXPECT_GE(kw.Entry(i - 1)->data.keyness, kw.Entry(i)->data.keyness);
      }
    }
    EXPECT_EQ(negatives, k.negatives) << int(k.tool);
    if (k.tool != 1) {
      // The least negative ones stay: n1000 .. n1049.
      const auto rows = Rows(kw);
      EXPECT_EQ(rows.count(u"n1049"), 1u);
      EXPECT_EQ(rows.count(u"n1050"), 0u);
    }
  }
}

TEST_F(KeyWordsCompute, NegativeMaxWantedKeepsAtLeastOneRow) {
  // A negative limit neither empties the list nor lifts the limit: one row remains, and it is b,
  // whose frequency of 40 gives it the higher keyness.
  settings_.SetMaxWanted(-5);
  auto study = MakeList({{u"a", 30}, {u"b", 40}});
  auto ref = MakeList({{u"z", 40}});
  ASSERT_TRUE(Run(*study, 1000, *ref, 100000));
  ASSERT_EQ(holder_->KWs()->Count(), 1);
  WideString w;
  holder_->KWs()->KeywordAsString(0, w);
  EXPECT_EQ(w, u"b");
}

TEST_F(KeyWordsCompute, StudyListWithNothingInTheReferenceStopsInSilentMode) {
  auto study = CreateList<TCVWordList>(nullptr, Byte{0}, 0);
  study->SetCodepageAndUnicode(true, 1252);
  // 100 rows is the smallest list for which finding no word in the reference counts as a mismatch;
  // the second half uses 99 to show the other side.
  for (int i = 0; i < 100; ++i) study->AddRow(u"w" + Utf8ToUtf16(std::to_string(i)), 5, 1);
  auto ref = MakeList({{u"other", 100}});
  Global_run_without_error_messages = true;
  EXPECT_FALSE(Run(*study, 500, *ref, 100000));
  EXPECT_TRUE(stop_);
  EXPECT_EQ(holder_->ref_corpus_and_KW_mismatch, 1);
  EXPECT_EQ(holder_->KWs()->Count(), 0);

  // 99 rows: no mismatch is counted.
  auto small = CreateList<TCVWordList>(nullptr, Byte{0}, 0);
  small->SetCodepageAndUnicode(true, 1252);
  for (int i = 0; i < 99; ++i) small->AddRow(u"w" + Utf8ToUtf16(std::to_string(i)), 5, 1);
  EXPECT_TRUE(Run(*small, 500, *ref, 100000));
  EXPECT_FALSE(stop_);
}

TEST_F(KeyWordsCompute, OnlyTheSamePrimaryLanguageIsCompared) {
  // English (US) against English (UK) is one language; German against
  // English (UK) fails the text with the languages-differ message, silently
  // or as one error dialog, and leaves no rows, no statistics and no stop.
  const WideString message = Format(CVCannotComputeXIfLangsDiffer, {CVKeywords});
  // The low ten bits of a locale identifier give the primary language: 1033 (0x409) and 2057
  // (0x809) both give 9, while 1031 (0x407) gives 7. The failure text points into message, which
  // therefore has to outlive the table.
  struct Case {
    std::uint32_t study_lcid;
    bool silent;
    bool ok;
    const char16_t* failure_message;
    std::size_t dialogs;
  } cases[] = {{1033, false, true, u"", 0}, {1031, true, false, message.c_str(), 0}, {1031, false, false, u"", 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.study_lcid << (k.silent ? " silent" : " with dialogs"));
    auto study = MakeList({{u"alpha", 50}, {u"beta", 20}});
    auto ref = MakeList({{u"alpha", 100}, {u"beta", 20000}});
    // The inputs are set up here and not through Run(), which would give both lists the same
    // language.
    SetKeywordsSettings(settings_);
    holder_ = T_WholeKeywordsHolder::Create({}, {}, {}, 1, TKeywordsHolderFlags{});
    TKWStudyInput in;
    in.list = study.get();
    in.tokens = 1000;
    in.language.SetLocaleId(k.study_lcid);
    TKWReferenceInput r;
    r.list = ref.get();
    r.tokens = 100000;
    r.lcid = 2057;  // English (UK)
    Global_run_without_error_messages = k.silent;
    // Emptied for each case, so a message left by the case before cannot satisfy the check.
    Global_FailureMessage.clear();
    ScriptedDialogService dialogs;
    bool stop = false;
    EXPECT_EQ(ComputeKWsForLists(*holder_, in, r, 0, false, stop), k.ok);
    EXPECT_FALSE(stop);
    EXPECT_EQ(holder_->ref_corpus_and_KW_mismatch, 0);
    EXPECT_EQ(Global_FailureMessage, WideString(k.failure_message));
    const auto requests = dialogs.Requests();
    ASSERT_EQ(requests.size(), k.dialogs);
    if (k.dialogs == 1) {
      EXPECT_EQ(requests[0].text, message);
      EXPECT_EQ(requests[0].kind, TMsgDlgType::mtError);
    }
    EXPECT_EQ(holder_->KWs()->Count(), k.ok ? 2 : 0);
    EXPECT_EQ(holder_->KWs()->KWStats()->Count(), 0);
  }
}

// The comparison of lists in memory gives its lists the headings a
// computation from files gives: the standard set of each list's type, the
// word column at the tool's print measure and the tool's hidden columns.
TEST_F(KeyWordsCompute, ListsInMemoryGetTheComputationsHeadings) {
  TPrinterSettingsBlock saved_printer;
  GetPrinterInfo(saved_printer);
  const bool saved_visible = GetDefaultColumns(tool_keywords, 3);
  const std::int32_t saved_width = GetBaseHeadingsWidth(tool_keywords);
  // The hidden column, base width and printer units are stored before Run(), because the headings
  // take them up when the lists are computed.
  SetDefaultColumns(tool_keywords, 3, false);
  SetBaseHeadingsWidth(tool_keywords, 3);
  TPrinterSettingsBlock p = saved_printer;
  p.SetUnits(0);
  SetPrinterInfo(p);
  // The expected width converts the base width of 3, in the chosen print units, to pixels at 96
  // per inch.
  const std::int32_t pixels = PixelWidth(p.Units(), 96, 3.0f);
  ASSERT_GT(pixels, 0);

  auto study = MakeList({{u"alpha", 50}, {u"beta", 20}});
  auto ref = MakeList({{u"alpha", 100}, {u"beta", 20000}});
  ASSERT_TRUE(Run(*study, 1000, *ref, 100000));
  ASSERT_GT(holder_->KWs()->Count(), 0);
  // The four lists of the holder, each with the list type whose standard headings it should carry.
  const struct {
    const TCVBaseDataClass* list;
    int type;
  } lists[] = {{holder_->KWs(), 1}, {holder_->KWPlots(), 11}, {holder_->KWLinks(), 18}, {holder_->ClusterList(), 24}};
  for (const auto& l : lists) {
    SCOPED_TRACE(l.type);
    const TGridHeaderList* headings = l.list->GridHeadings();
    ASSERT_NE(headings, nullptr);
    EXPECT_EQ(headings->ListType(), l.type);
    EXPECT_EQ(headings->Count(), static_cast<int>(GetStandardHeaderArray(l.type).size()));
  }
  const TGridHeaderList& kw = *holder_->KWs()->GridHeadings();
  EXPECT_EQ(kw.GetHeading(1).Width(), pixels);
  EXPECT_FALSE(kw.GetHeading(3).Visible());
  // Column 2 was not touched, which shows that hiding applies to the chosen column and not to its
  // neighbours.
  EXPECT_TRUE(kw.GetHeading(2).Visible());
  SetDefaultColumns(tool_keywords, 3, saved_visible);
  SetBaseHeadingsWidth(tool_keywords, saved_width);
  SetPrinterInfo(saved_printer);
}

}  // namespace
}  // namespace cv7
