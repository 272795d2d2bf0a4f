// The key-words database: building from key-word lists, associates, related
// clusters, centrality, the database kind of the key-word file (round trip,
// golden bytes, damaged files), merging, the computation from files and the
// text export.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "keywords/keywords_holder.h"
#include "keywords/kwdb_list.h"
#include "platform/dialog_service.h"
#include "platform/stream.h"
#include "platform/unicode.h"
#include "platform/zip_archive.h"
#include "stats_headings_dialogs/association_stats.h"
#include "suite/general/my_types.h"
#include "suite/settings/ravelbank.h"
#include "tests/support/dialog_globals.h"
#include "tests/support/stream_stability.h"
#include "tests/support/test_folder.h"

namespace cv7 {
namespace {

namespace fs = std::filesystem;

// Each test builds a small key-words database from lists made in memory or from key-word files,
// then checks the rows, associates, clusters, scores, saved bytes or exported text that come out.
// A build runs in a fixed order: begin, add the texts one by one, finish; the checks on rows and
// associates follow the finish. The thresholds that decide what is kept live in global settings,
// which the first fixture lowers before a test and puts back after it. The two later fixtures
// derive from it and add whole holders, reading from bytes and key-word files on disk. Rows move
// when the database is sorted, so they are mostly looked up by word.
TKeyword_entry_rec Rec(WideView w, std::int32_t freq, bool negative = false) {
  TKeyword_entry_rec r;
  r.w = WideString(w);
  r.freq = freq;
  r.keyness = negative ? -5.0f : 50.0f;
  r.negative = negative ? 1 : 0;
  r.n_texts = 1;
  return r;
}

// The file name is the part the tests read back, from the statistics entries, the centrality lines
// and the export. The token figures are the same for all texts.
TOne_text_stats_rec Text(WideView name) {
  TOne_text_stats_rec d;
  d.file_name = WideString(name);
  d.tokens_used = 1000;
  d.sttr_basis = 1000;
  return d;
}

// The database settings are global, so each test changes shared state. The copy in saved_ is taken
// before the first change and written back in TearDown, which keeps one test's thresholds from
// reaching the next.
class KeyWordsDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    SetCurrentTool(2);
    GetKeywordsDatabaseSettings(saved_);
    TKWDBSettingsRec s = saved_;
    // Thresholds of 1 let a word or a link that occurs in a single text survive, as the tiny sets
    // of texts here need. Tests of a threshold raise it themselves.
    s.SetMinTexts(1);
    s.SetMinAssociateTexts(1);
    s.SetMinKeyWordsPerFile(1);
    // Statistic 1 is specific mutual information. It goes below zero when two words share fewer
    // texts than chance predicts, so the strength minimum is set far below zero to keep such pairs
    // too.
    s.SetAssociationStatistic(1);
    s.SetMinAssociateStrength(-1000.0f);
    SetKeywordsDatabaseSettings(s);
  }
  void TearDown() override { SetKeywordsDatabaseSettings(saved_); }

  // Reads the current settings, lets the caller change some and writes all of them back, so the
  // other thresholds stay as SetUp left them. Call it before building; a database that is already
  // built takes up the change through UpdateSettingsFromTextbuf, as the centrality test does.
  static void SetSetting(const std::function<void(TKWDBSettingsRec&)>& change) {
    TKWDBSettingsRec s;
    GetKeywordsDatabaseSettings(s);
    change(s);
    SetKeywordsDatabaseSettings(s);
  }

  // A key-word list of one text with these rows.
  static std::unique_ptr<TKeyWordList> List(std::initializer_list<TKeyword_entry_rec> rows) {
    auto list = TKeyWordList::Make(nullptr, 0);
    list->SetCodepageAndUnicode(true, 1252);
    // Rows keep the order in which they are added, and a test may rely on it: Entry(1) is the
    // second record given.
    for (const auto& r : rows) list->AddKeyword(r);
    return list;
  }

  // A database of texts, text k (1-based) holding the words given for it;
  // each word's frequency there is 10 * k.
  struct Db {
    // The database holds a bare pointer to this statistics list. Members are destroyed in reverse
    // order, so stats must stay declared before db in order to outlive it.
    std::unique_ptr<TCVStatsList> stats = TCVStatsList::Create();
    std::unique_ptr<TKWDBList> db = TKWDBList::Make(nullptr, stats.get());
  };
  // Runs the whole build: begin, one AddToDatabase for each text, finish. The result is sorted on
  // number of texts, so a row index says nothing about the order in which words were given.
  static Db Build(const std::vector<std::vector<WideString>>& texts) {
    Db d;
    EXPECT_TRUE(d.db->BeganTheDatabase());
    for (std::size_t k = 0; k < texts.size(); ++k) {
      auto list = TKeyWordList::Make(nullptr, 0);
      list->SetCodepageAndUnicode(true, 1252);
      // The frequency tells which text it came from: a word in texts 1 and 3 has frequencies 10
      // and 30 and a total of 40.
      for (const WideString& w : texts[k]) list->AddKeyword(Rec(w, static_cast<std::int32_t>(10 * (k + 1))));
      const WideString name = u"/corpus/t" + Utf8ToUtf16(std::to_string(k + 1)) + u".txt";
      d.db->AddToDatabase(*list, Text(name), name);
    }
    // The total passed on is the database's own count, raised while texts were added. It can be
    // lower than the number of lists given, since a text without usable key words is not counted.
    d.db->FinishedTheDatabase(d.db->database_total_text_files);
    return d;
  }
  // Searches all rows in turn and gives -1 for a word that was not kept. Look the row up again
  // after any sort.
  static std::int32_t RowOf(const TKWDBList& db, WideView word) {
    for (std::int32_t i = 0; i < db.Count(); ++i)
      if (db.WordOfRow(i) == word) return i;
    return -1;
  }
  // An associate names its partner by word number, not by row, so WordOfNumber is needed to
  // compare it with a word. The pointer leads into the row's own associates: use it before the
  // database is changed or destroyed. Null means that either the word or the link is absent.
  static const TKWDBAssociate_rec* AssociateOf(const TKWDBList& db, WideView word, WideView partner) {
    const std::int32_t row = RowOf(db, word);
    if (row < 0) return nullptr;
    for (const auto& a : db.KWDBData(row).associates)
      if (db.WordOfNumber(a.parent_base_word_entry_number) == partner) return &a;
    return nullptr;
  }

  TKWDBSettingsRec saved_;
  // Must stay declared before dir_, whose initialiser asks it for the path.
  TestFolder folder_{"kwdb"};
  fs::path dir_ = folder_.Path();
};

// ---------------------------------------------------------------------------
// Building
// ---------------------------------------------------------------------------

TEST_F(KeyWordsDatabase, AWordIsKeptFromTheMinimumNumberOfTexts) {
  // With a minimum of 5, a word in exactly 5 texts stays and one in 4 goes, so the limit itself
  // counts as enough.
  SetSetting([](TKWDBSettingsRec& s) { s.SetMinTexts(5); });
  std::vector<std::vector<WideString>> texts(6);
  for (std::size_t k = 0; k < 5; ++k) texts[k].push_back(u"five");
  for (std::size_t k = 0; k < 4; ++k) texts[k].push_back(u"four");
  // Text 6 holds nothing that reaches the minimum, yet it has a usable key word and so still
  // counts: the total below is 6, not 5.
  texts[5].push_back(u"once");
  Db d = Build(texts);
  ASSERT_EQ(d.db->Count(), 1);
  const TKWDB_entry_rec& r = d.db->KWDBData(0);
  EXPECT_EQ(d.db->WordOfRow(0), u"five");
  EXPECT_EQ(r.n_files, 5);
  EXPECT_EQ(r.overall_freq, 10 + 20 + 30 + 40 + 50);
  EXPECT_EQ(r.KWDB_file_numbers_1Based, (std::vector<std::int32_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(r.KW_freqs_0Based, (std::vector<std::int32_t>{10, 20, 30, 40, 50}));
  EXPECT_EQ(d.db->database_total_text_files, 6);
  EXPECT_EQ(d.stats->Count(), 6);
}

TEST_F(KeyWordsDatabase, ATextWithoutUsableKeyWordsIsListedAndNotCounted) {
  // Built by hand, not with Build, because the file name given to AddToDatabase must differ from
  // the text name in the statistics record to show which of them is kept where.
  auto db_stats = TCVStatsList::Create();
  auto db = TKWDBList::Make(nullptr, db_stats.get());
  ASSERT_TRUE(db->BeganTheDatabase());
  auto useless = List({Rec(u"gone", 3, true), Rec(u"head", 4), Rec(u"joined", 2)});
  // Entry 2, "joined", goes under entry 1, "head". With "gone" negative and "joined" merged away,
  // one usable row is left until the next step.
  useless->Entry(1)->JoinFrom(useless->Entry(2));
  // Only "head" is usable: make it negative too.
  useless->Entry(1)->data.negative = 1;
  // A text with nothing usable is no failure: the call still returns true and the build goes on.
  ASSERT_TRUE(db->AddToDatabase(*useless, Text(u"/c/useless.txt"), u"/c/useless.kws"));
  auto good = List({Rec(u"whale", 7)});
  ASSERT_TRUE(db->AddToDatabase(*good, Text(u"/c/moby.txt"), u"/c/moby.kws"));
  ASSERT_TRUE(db->FinishedTheDatabase(db->database_total_text_files));
  EXPECT_EQ(db->database_total_text_files, 1);
  ASSERT_EQ(db->fComputeKWDBFiles.Count(), 1);
  // The list of left-out files holds the key-word file's name, the third argument, not the name of
  // the text.
  EXPECT_EQ(db->fComputeKWDBFiles.Strings(0), u"/c/useless.kws");
  ASSERT_EQ(db->Count(), 1);
  // The left-out text uses up no number, so the second text added becomes text 1 and has the first
  // statistics entry. Text numbers and statistics entries must stay in step.
  EXPECT_EQ(db->KWDBData(0).KWDB_file_numbers_1Based, std::vector<std::int32_t>{1});
  EXPECT_EQ(db_stats->Entry(0)->FullFileName(), u"/c/moby.txt");
}

TEST_F(KeyWordsDatabase, AnyWordMayBeAKeyWordAndRowsComeInCodeUnitOrder) {
  // Words that look like internal keys of a seeded tree are plain words.
  Db d = Build({{u"M_8z", u"b", u"\u00C0_8z"}, {u"M_8z", u"a"}});
  // Five mentions make four words, as "M_8z" is in both texts.
  ASSERT_EQ(d.db->Count(), 4);
  const std::int32_t m = RowOf(*d.db, u"M_8z");
  ASSERT_GE(m, 0);
  const TKWDB_entry_rec& r = d.db->KWDBData(m);
  EXPECT_EQ(r.n_files, 2);
  EXPECT_EQ(r.KWDB_file_numbers_1Based, (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(r.KW_freqs_0Based, (std::vector<std::int32_t>{10, 20}));
  // Word numbers follow code-unit order: "M_8z" < "a" < "b" < "À_8z".
  EXPECT_EQ(d.db->BaseWords.Items(), (std::vector<WideString>{u"M_8z", u"a", u"b", u"\u00C0_8z"}));
}

// ---------------------------------------------------------------------------
// Associates
// ---------------------------------------------------------------------------

TEST_F(KeyWordsDatabase, WordsSharingTextsAreAssociatesBothWays) {
  // Texts 1..10: "alpha" in 1, 4, 7; "beta" in 4, 7, 9; "gamma" in 1, 2;
  // "delta" in 2; "omega" in 10 only; "every" in all (a text without key
  // words would not count).
  std::vector<std::vector<WideString>> texts(10, std::vector<WideString>{u"every"});
  // The word lists are indexed from 0 and text numbers from 1, hence t - 1.
  for (int t : {1, 4, 7}) texts[t - 1].push_back(u"alpha");
  for (int t : {4, 7, 9}) texts[t - 1].push_back(u"beta");
  for (int t : {1, 2}) texts[t - 1].push_back(u"gamma");
  texts[1].push_back(u"delta");
  texts[9].push_back(u"omega");
  Db d = Build(texts);
  ASSERT_EQ(d.db->Count(), 6);
  // All ten texts count because "every" gives each of them a key word. The strength worked out
  // below depends on this total.
  ASSERT_EQ(d.db->database_total_text_files, 10);

  const TKWDBAssociate_rec* ab = AssociateOf(*d.db, u"alpha", u"beta");
  const TKWDBAssociate_rec* ba = AssociateOf(*d.db, u"beta", u"alpha");
  ASSERT_NE(ab, nullptr);
  ASSERT_NE(ba, nullptr);
  EXPECT_EQ(ab->n_text_files, 2);
  EXPECT_EQ(ab->linked_file_numbers, (std::vector<std::int32_t>{4, 7}));
  EXPECT_EQ(ba->linked_file_numbers, (std::vector<std::int32_t>{4, 7}));
  // The strength is the chosen statistic of (texts of A, texts of B,
  // shared, total texts): specific mutual information here.
  EXPECT_FLOAT_EQ(ab->association_strength, std::log2((2.0 / 10) / ((3.0 / 10) * (3.0 / 10))));
  // The statistic treats both words alike, so the link has the same strength from either side.
  EXPECT_FLOAT_EQ(ab->association_strength, ba->association_strength);
  // The shared text is found at the last place of the other's texts
  // ("delta" in {2}, "gamma" in {1, 2}).
  const TKWDBAssociate_rec* gd = AssociateOf(*d.db, u"gamma", u"delta");
  ASSERT_NE(gd, nullptr);
  EXPECT_EQ(gd->linked_file_numbers, std::vector<std::int32_t>{2});
  // No shared text, no associate.
  EXPECT_EQ(AssociateOf(*d.db, u"omega", u"alpha"), nullptr);
  EXPECT_EQ(AssociateOf(*d.db, u"alpha", u"omega"), nullptr);
  // The database ends sorted on texts, most first.
  for (std::int32_t i = 1; i < d.db->Count(); ++i) EXPECT_GE(d.db->KWDBData(i - 1).n_files, d.db->KWDBData(i).n_files);
}

TEST_F(KeyWordsDatabase, StatisticsWithoutAStrengthGiveZero) {
  // These statistic numbers yield a strength of 0. The pair still becomes an associate, because 0
  // is above the minimum of -1000 and the two words share texts.
  for (std::uint8_t statistic : {0, 3, 7}) {
    SetSetting([statistic](TKWDBSettingsRec& s) { s.SetAssociationStatistic(statistic); });
    Db d = Build({{u"a", u"b"}, {u"a", u"b"}, {u"a"}});
    const TKWDBAssociate_rec* ab = AssociateOf(*d.db, u"a", u"b");
    ASSERT_NE(ab, nullptr);
    EXPECT_EQ(ab->association_strength, 0.0f) << int{statistic};
  }
  // The table of the others against the routines themselves.
  EXPECT_EQ(KWDBAssociationStrength(2, 3, 4, 2, 10), MI3(3, 4, 2, 10));
  EXPECT_EQ(KWDBAssociationStrength(4, 3, 4, 2, 10), Log_Likelihood_FromEntropies(3, 4, 2, 10));
  EXPECT_EQ(KWDBAssociationStrength(5, 3, 4, 2, 10), T_Score(3, 4, 2, 10));
}

TEST_F(KeyWordsDatabase, AssociatesAreSortedByStrengthWithTiesInWordOrder) {
  // "hub" shares one text with each of "c", "a", "b" (equal strength) and
  // two with "d" (stronger under t-score).
  SetSetting([](TKWDBSettingsRec& s) { s.SetAssociationStatistic(5); });
  // "hub" is in 3 of 5 texts. By the usual t-score, (shared - expected) / sqrt(shared), "d" gets
  // (2 - 1.2) / 1.41, about 0.57, and the others 1 - 0.6 = 0.4. Without the texts of "x" and "y"
  // the total would be 3, every expected count would equal the shared one, and all four would tie
  // at 0. "c" comes before "a" in the texts so that the tie order cannot come from the order of
  // adding.
  Db d = Build({{u"hub", u"c", u"d"}, {u"hub", u"a", u"d"}, {u"hub", u"b"}, {u"x"}, {u"y"}});
  const TKWDB_entry_rec& hub = d.db->KWDBData(RowOf(*d.db, u"hub"));
  std::vector<WideString> order;
  for (const auto& a : hub.associates) order.push_back(d.db->WordOfNumber(a.parent_base_word_entry_number));
  EXPECT_EQ(order, (std::vector<WideString>{u"d", u"a", u"b", u"c"}));
}

TEST_F(KeyWordsDatabase, TheShownAssociateListAndItsColumns) {
  SetSetting([](TKWDBSettingsRec& s) {
    s.SetMinAssociateTexts(2);
    s.SetMinAssociateStrength(-1000.0f);
  });
  // "w" in texts 1..4; "v" shares 3 of them; "u" shares only 1.
  Db d = Build({{u"w", u"v", u"u"}, {u"w", u"v"}, {u"w", u"v"}, {u"w"}});
  const std::int32_t w = RowOf(*d.db, u"w");
  // The result is the number of associates shown. The call also fills fShowingAssociatesList and
  // records there which row it belongs to.
  ASSERT_EQ(d.db->FillAListOfAssociatesOf_KKWDnumber(w), 1);  // "u" shares too few texts
  TKWDBAssociateList& shown = *d.db->fShowingAssociatesList;
  EXPECT_EQ(shown.order_in_ParentList, w);
  EXPECT_EQ(shown.WordOf(0), u"v");
  // The display string is in capitals, while WordOf gives the word as stored.
  EXPECT_EQ(shown.Entry(0)->GetAWordAsString(0, 1, false), u"V");
  EXPECT_EQ(shown.NumericalData(3, 0), 3);
  // The percentage is taken from the parent row's text count: 3 * 100 / 4 = 75. That is why the
  // list has to know its row.
  EXPECT_EQ(shown.NumericalData(4, 0), 75);  // 3 of the shown row's 4 texts
  // Rows run from 0 to Count() - 1, so Count() is the first invalid one and gives -1, which
  // differs from 0 for a row without associates to show.
  EXPECT_EQ(d.db->FillAListOfAssociatesOf_KKWDnumber(d.db->Count()), -1);

  // An associate list that shows no row: column 4 is 0.
  auto own = TKWDBAssociateList::Make(nullptr, d.db.get());
  own->AddAssociate(d.db->KWDBData(w).associates.front());
  EXPECT_EQ(own->NumericalData(4, 0), 0);
  // The lookup goes by word number, not by the position of the row in the database.
  EXPECT_EQ(own->IndexOfWord(own->Entry(0)->data.parent_base_word_entry_number), 0);
  // A word number that is not in the list gives -1.0. A real strength can also be negative, so
  // this value alone does not prove that the word is absent.
  EXPECT_EQ(own->StrengthOfWord(-5), -1.0f);
}

TEST_F(KeyWordsDatabase, FollowUpWordsAndTheTextsOfAClump) {
  SetSetting([](TKWDBSettingsRec& s) { s.SetMinClumpMatchPercent(0); });
  // Word numbers in code-unit order: t 0, u 1, v 2, w 3.
  Db d = Build({{u"w", u"v", u"u"}, {u"w", u"v"}, {u"w", u"t"}});
  TIntegerAndSingleList none;
  d.db->GenerateAssocFollowupWords(none);
  EXPECT_TRUE(none.empty());  // no row shown

  // The clump is worked out from the associates being shown, so this call has to come before
  // ComputeFilenumbersOfAssocClump.
  ASSERT_EQ(d.db->FillAListOfAssociatesOf_KKWDnumber(RowOf(*d.db, u"w")), 3);
  TIntegerAndSingleList words, texts;
  d.db->ComputeFilenumbersOfAssocClump(words, texts);
  std::vector<std::int32_t> word_numbers, text_numbers;
  for (const auto& [n, strength] : words) word_numbers.push_back(n);
  for (const auto& [n, strength] : texts) text_numbers.push_back(n);
  EXPECT_EQ(word_numbers, (std::vector<std::int32_t>{2, 1, 0}));
  // v's texts 1 and 2, then u's (1, already there), then t's 3.
  EXPECT_EQ(text_numbers, (std::vector<std::int32_t>{1, 2, 3}));
  // A text carries the strength of the word that first brought it in: text 1 comes from "v", the
  // first word, and text 3 from "t", the third. Meeting text 1 again under "u" adds no second
  // entry.
  EXPECT_EQ(texts[0].second, words[0].second);
  EXPECT_EQ(texts[2].second, words[2].second);
}

// ---------------------------------------------------------------------------
// Related clusters and centrality
// ---------------------------------------------------------------------------

TEST_F(KeyWordsDatabase, RelatedClustersHoldTheWordAsWholeWords) {
  Db d = Build({{u"new", u"new york", u"renew", u"the newest", u"in new york city", u"york"}});
  // Finishing leaves the rows sorted on number of texts, while the cluster search looks at later
  // rows and expects alphabetical order. Sort first, or clusters that follow their word in the
  // alphabet can be missed.
  d.db->EnsureAlphabeticalAscendingSort();
  d.db->ComputeRelatedClusters();
  auto related = [&](WideView w) { return d.db->KWDBData(RowOf(*d.db, w)).related_clusters.Items(); };
  // Alphabetical rows: "in new york city", "new", "new york", "renew",
  // "the newest", "york"; only later rows count.
  EXPECT_EQ(related(u"new"), (std::vector<WideString>{u"new york"}));
  EXPECT_EQ(related(u"new york"), std::vector<WideString>{});
  EXPECT_EQ(related(u"york"), std::vector<WideString>{});
  EXPECT_EQ(related(u"in new york city"), std::vector<WideString>{});
  // The setting holds the number of clusters found over all rows, here just "new york" under
  // "new".
  EXPECT_EQ(d.db->fSettings.RelatedClusters(), 1);
  EXPECT_TRUE(d.db->fSettings.RelatedClustersPresent());
}

TEST_F(KeyWordsDatabase, TextCentralityUsesTheSampleDeviationAndListsMeansAboveTen) {
  SetSetting([](TKWDBSettingsRec& s) { s.SetMinAssociateTexts(0); });
  // Text 1 holds "a" (frequencies 10 + 20 = 30) and "b" (10 + 20 + 30 =
  // 60); text 3 holds "b" only; text 4 holds nothing of the database.
  Db d = Build({{u"a", u"b"}, {u"a", u"b"}, {u"b"}, {u"z"}});
  // Now a word has to be in more than one text to count towards centrality, which takes "z" out of
  // text 4. The database is already built, so it must be told to read the settings again.
  SetSetting([](TKWDBSettingsRec& s) { s.SetMinAssociateTexts(1); });
  d.db->UpdateSettingsFromTextbuf();
  std::vector<TTextFileCentralityRec> scores;
  d.db->GenerateTextCentralityScores(scores);
  ASSERT_EQ(scores.size(), 4u);
  EXPECT_FLOAT_EQ(scores[0].mean, 45.0f);
  // The values are 30 and 60 around a mean of 45: (225 + 225) / (2 - 1) = 450, root about 21.2.
  // Dividing by 2 instead would give 15.
  EXPECT_FLOAT_EQ(scores[0].sd, static_cast<float>(std::sqrt(450.0)));
  EXPECT_FLOAT_EQ(scores[2].mean, 60.0f);
  EXPECT_EQ(scores[2].sd, 0.0f);                   // a single value
  EXPECT_TRUE(scores[3].KWDB_importance.empty());  // "z" is in one text only
  const auto lines = d.db->TextCentralityScoresAsStringlist();
  // Texts 1, 2 and 3 have means above 10; text 4 has no scored word and so no line.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].file_name, u"/corpus/t1.txt");
  EXPECT_EQ(lines[2].file_name, u"/corpus/t3.txt");
  // A mean of 10 or less leaves the text out.
  Db small = Build({{u"a"}, {u"z"}});
  // A minimum of 0 lets words found in a single text count, which both words here are.
  SetSetting([](TKWDBSettingsRec& s) { s.SetMinAssociateTexts(0); });
  small.db->UpdateSettingsFromTextbuf();
  small.db->GenerateTextCentralityScores(scores);
  // The same vector is used again and must be refilled, not added to; otherwise the first mean
  // would still be 45. A mean of exactly 10 falls outside the list, while text 2 with 20 is in.
  EXPECT_FLOAT_EQ(scores[0].mean, 10.0f);
  const auto small_lines = small.db->TextCentralityScoresAsStringlist();
  ASSERT_EQ(small_lines.size(), 1u);
  EXPECT_EQ(small_lines[0].file_name, u"/corpus/t2.txt");
}

// ---------------------------------------------------------------------------
// The database kind of the key-word file
// ---------------------------------------------------------------------------

class KeyWordsDatabaseFile : public KeyWordsDatabase {
 protected:
  // The 2 is the list type that makes this a database holder; HolderListType reports it again
  // after reading. Key-word files of one text are made with 1.
  static std::unique_ptr<T_WholeKeywordsHolder> NewHolder() {
    return T_WholeKeywordsHolder::Create({}, {}, {}, 2, TKeywordsHolderFlags{});
  }
  // A database holder of three texts with related clusters and associates.
  static std::unique_ptr<T_WholeKeywordsHolder> Filled() {
    auto h = NewHolder();
    TKWDBList& db = *h->KWDBList();
    EXPECT_TRUE(db.BeganTheDatabase());
    const std::vector<std::vector<WideString>> texts = {
        {u"new", u"new york", u"whale"}, {u"new", u"whale"}, {u"new york", u"sea"}};
    for (std::size_t k = 0; k < texts.size(); ++k) {
      auto list = List({});
      // Frequencies are 2, 3 and 4 for texts 1 to 3. The export test relies on them.
      for (const WideString& w : texts[k]) list->AddKeyword(Rec(w, static_cast<std::int32_t>(k + 2)));
      const WideString name = u"/corpus/b" + Utf8ToUtf16(std::to_string(k + 1)) + u".txt";
      db.AddToDatabase(*list, Text(name), name);
    }
    EXPECT_TRUE(db.FinishedTheDatabase(db.database_total_text_files));
    // Related clusters are looked for in later rows only.
    db.EnsureAlphabeticalAscendingSort();
    // Has to follow the alphabetical sort. It finds one cluster, "new york" under "new", and other
    // tests check that count.
    db.ComputeRelatedClusters();
    return h;
  }
  // The start step has to succeed before the rest is read, and a failure in either gives false.
  // The bytes are taken by value because the stream takes them over.
  static bool ReadBytes(T_WholeKeywordsHolder& h, std::vector<std::uint8_t> bytes) {
    TMemoryStream m(std::move(bytes));
    return h.StartReadFromStream(m) && h.ReadWholeFromStream(m);
  }
  // Where the database stream starts in a saved file: the file ends with
  // it.
  static std::size_t DatabaseStart(T_WholeKeywordsHolder& h, const std::vector<std::uint8_t>& file) {
    TMemoryStream m;
    EXPECT_TRUE(h.KWDBList()->SaveToStream(m));
    const auto& stream = m.Bytes();
    EXPECT_GE(file.size(), stream.size());
    const std::size_t start = file.size() - stream.size();
    EXPECT_TRUE(std::equal(stream.begin(), stream.end(), file.begin() + static_cast<std::ptrdiff_t>(start)));
    return start;
  }
  static void ExpectSameDatabase(const TKWDBList& a, const TKWDBList& b) {
    // Stops here when the counts differ, as the loop below would otherwise index past the shorter
    // database. An ASSERT leaves just this helper, and the calling test runs on.
    ASSERT_EQ(a.Count(), b.Count());
    EXPECT_EQ(a.BaseWords.Items(), b.BaseWords.Items());
    EXPECT_EQ(a.database_total_text_files, b.database_total_text_files);
    for (std::int32_t i = 0; i < a.Count(); ++i) {
      const TKWDB_entry_rec& x = a.KWDBData(i);
      const TKWDB_entry_rec& y = b.KWDBData(i);
      EXPECT_EQ(x.base_word_entry_number, y.base_word_entry_number);
      EXPECT_EQ(x.n_files, y.n_files);
      EXPECT_EQ(x.overall_freq, y.overall_freq);
      EXPECT_EQ(x.KWDB_file_numbers_1Based, y.KWDB_file_numbers_1Based);
      EXPECT_EQ(x.KW_freqs_0Based, y.KW_freqs_0Based);
      EXPECT_EQ(x.related_clusters.Items(), y.related_clusters.Items());
      // Compares partners, shared texts and strengths in one go; the strengths must survive saving
      // unchanged.
      EXPECT_EQ(x.associates, y.associates);
    }
  }
};

TEST_F(KeyWordsDatabaseFile, RoundTripKeepsEverythingAndSavesTheSameBytes) {
  auto h = Filled();
  const TKWDBList& db = *h->KWDBList();
  ASSERT_EQ(db.Count(), 4);
  ASSERT_EQ(db.fSettings.RelatedClusters(), 1);
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(h->SaveWholeToBytes(bytes));
  const std::size_t start = DatabaseStart(*h, bytes);
  EXPECT_EQ(bytes[start], 0);  // the byte before the settings
  std::int32_t total = 0;
  // Copied byte by byte because the number starts one byte into the stream and need not be aligned
  // for a 32-bit read.
  std::memcpy(&total, &bytes[start + 1], 4);
  EXPECT_EQ(total, 3);

  auto back = NewHolder();
  ASSERT_TRUE(ReadBytes(*back, bytes));
  EXPECT_EQ(back->HolderListType(), 2);
  ExpectSameDatabase(db, *back->KWDBList());
  EXPECT_EQ(back->KWDBList()->TextsInStatistics(), 3);
  EXPECT_EQ(back->KWDBList()->fSettings.RelatedClusters(), 1);
  EXPECT_TRUE(back->KWDBList()->fSettings.RelatedClustersPresent());

  std::vector<std::uint8_t> again;
  ASSERT_TRUE(back->SaveWholeToBytes(again));
  EXPECT_EQ(again.size(), bytes.size());
  // -1 means that no byte differs. Saving what was read must give the same file, which also
  // catches fields that the comparison above does not look at.
  EXPECT_EQ(stability::FirstDifference(again, bytes), -1) << "the database stream starts at " << start;
  // Reading twice does not add the related clusters up.
  auto third = NewHolder();
  ASSERT_TRUE(ReadBytes(*third, again));
  // The second read goes into a holder that is already filled, so the cluster count has to start
  // afresh: 1, not 2.
  ASSERT_TRUE(ReadBytes(*third, again));
  EXPECT_EQ(third->KWDBList()->fSettings.RelatedClusters(), 1);
}

TEST_F(KeyWordsDatabaseFile, RowGoldenBytes) {
  auto stats = TCVStatsList::Create();
  auto db = TKWDBList::Make(nullptr, stats.get());
  db->SetVersionNumber(kKWDBListVersion);
  TKWDB_entry_rec r;
  r.base_word_entry_number = 2;
  r.n_files = 2;
  r.overall_freq = 9;
  // The text numbers and frequencies are saved without a count of their own; n_files gives their
  // length. It must therefore match the size of both vectors, here 2.
  r.KWDB_file_numbers_1Based = {1, 3};
  r.KW_freqs_0Based = {4, 5};
  r.related_clusters.Add(u"ab");
  db->AddRow(std::move(r));
  TMemoryStream m;
  ASSERT_TRUE(db->Entry(0)->SaveToStream(m, true));
  const std::vector<std::uint8_t> expected = {
      2,    0,    0,    0,    2, 0, 0, 0, 9, 0, 0, 0,  // word number, texts, frequency
      1,    0,    0,    0,    3, 0, 0, 0,              // text numbers
      0xff, 0xff, 0xff, 0xff, 1, 0, 0, 0, 2, 0, 0, 0,  // related clusters: version, count, length
      'a',  0,    'b',  0,                             //
      4,    0,    0,    0,    5, 0, 0, 0,              // frequencies
  };
  const auto& b = m.Bytes();
  // The row's record goes on after these bytes; the comparison covers its beginning.
  ASSERT_GT(b.size(), expected.size());
  EXPECT_EQ(std::vector<std::uint8_t>(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(expected.size())), expected);

  // An associate record: 12 bytes, the count, the texts.
  auto list = TKWDBAssociateList::Make(nullptr, db.get());
  // Word number 7, 2 texts, strength 1.5, whose 32-bit float bytes are 00 00 c0 3f with the low
  // byte first. Unlike the row's vectors, the linked texts have a count of their own in front.
  list->AddAssociate({7, 2, 1.5f, {1, 3}});
  TMemoryStream a;
  ASSERT_TRUE(list->Entry(0)->SaveToStream(a, false));
  const std::vector<std::uint8_t> assoc = {7, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0xc0, 0x3f,
                                           2, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0,    0};
  EXPECT_EQ(a.Bytes(), assoc);
}

TEST_F(KeyWordsDatabaseFile, DamagedFilesFailCleanly) {
  auto h = Filled();
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(h->SaveWholeToBytes(bytes));
  const std::size_t start = DatabaseStart(*h, bytes);
  // Cuts the file at every seventh byte from the start of the database stream. The first cut
  // leaves no database at all, and each shorter file must be refused, not read as a smaller
  // database.
  for (std::size_t n = start; n < bytes.size(); n += 7) {
    auto cut = NewHolder();
    EXPECT_FALSE(ReadBytes(*cut, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + n))) << n;
  }
  // A text number beyond the statistics list: the read fails.
  auto bad = Filled();
  // Row 0 is "new", in texts 1 and 2; its last text becomes 4 while the statistics hold 3. Saving
  // does not object, so it is up to the read to refuse the number.
  bad->KWDBList()->Entry(0)->data.KWDB_file_numbers_1Based.back() = 4;
  std::vector<std::uint8_t> beyond;
  ASSERT_TRUE(bad->SaveWholeToBytes(beyond));
  auto reader = NewHolder();
  EXPECT_FALSE(ReadBytes(*reader, beyond));
  // After the failed read no rows are left behind.
  EXPECT_EQ(reader->KWDBList()->Count(), 0);
  // So does a word number beyond the words.
  auto bad_word = Filled();
  // There are four words, so number 40 points at none of them.
  bad_word->KWDBList()->Entry(0)->data.base_word_entry_number = 40;
  ASSERT_TRUE(bad_word->SaveWholeToBytes(beyond));
  auto reader2 = NewHolder();
  EXPECT_FALSE(ReadBytes(*reader2, beyond));
}

TEST_F(KeyWordsDatabaseFile, MergingNumbersTheOthersTextsAfterOwnAndSumsCounts) {
  auto mine = NewHolder();
  auto theirs = NewHolder();
  // Frequencies are the text's position within its own database, 1, 2, 3, so the merged row shows
  // which side each value came from. An ASSERT that fails in here leaves the lambda, not the test.
  auto fill = [](T_WholeKeywordsHolder& h, const std::vector<std::vector<WideString>>& texts, WideView prefix) {
    TKWDBList& db = *h.KWDBList();
    ASSERT_TRUE(db.BeganTheDatabase());
    for (std::size_t k = 0; k < texts.size(); ++k) {
      auto list = List({});
      for (const WideString& w : texts[k]) list->AddKeyword(Rec(w, static_cast<std::int32_t>(k + 1)));
      const WideString name = WideString(prefix) + Utf8ToUtf16(std::to_string(k + 1));
      db.AddToDatabase(*list, Text(name), name);
    }
    ASSERT_TRUE(db.FinishedTheDatabase(db.database_total_text_files));
  };
  fill(*mine, {{u"shared", u"a"}, {u"a"}, {u"shared"}}, u"/one/t");
  fill(*theirs, {{u"shared", u"b"}, {u"shared"}}, u"/two/t");
  // The first database has 3 texts, so 3 is added to the other's numbers: its texts 1 and 2 become
  // 4 and 5. "shared" goes from {1, 3} and {1, 2} to {1, 3, 4, 5}, with the frequencies in the
  // same order.
  ASSERT_TRUE(mine->MergeWith(theirs.get(), u"/two.kws"));
  const TKWDBList& db = *mine->KWDBList();
  EXPECT_EQ(db.TextsInStatistics(), 5);
  EXPECT_EQ(db.database_total_text_files, 5);
  const TKWDB_entry_rec& shared = db.KWDBData(RowOf(db, u"shared"));
  EXPECT_EQ(shared.n_files, 4);
  EXPECT_EQ(shared.KWDB_file_numbers_1Based, (std::vector<std::int32_t>{1, 3, 4, 5}));
  EXPECT_EQ(shared.KW_freqs_0Based, (std::vector<std::int32_t>{1, 3, 1, 2}));
  EXPECT_EQ(shared.overall_freq, 1 + 3 + 1 + 2);
  const TKWDB_entry_rec& b = db.KWDBData(RowOf(db, u"b"));
  EXPECT_EQ(b.KWDB_file_numbers_1Based, std::vector<std::int32_t>{4});
  // The associates were computed afresh over the merged texts.
  const TKWDBAssociate_rec* sb = AssociateOf(db, u"shared", u"b");
  ASSERT_NE(sb, nullptr);
  EXPECT_EQ(sb->linked_file_numbers, std::vector<std::int32_t>{4});
}

// ---------------------------------------------------------------------------
// Computing from files
// ---------------------------------------------------------------------------

class KeyWordsDatabaseCompute : public KeyWordsDatabaseFile {
 protected:
  // A key-word file of one text holding these key words.
  fs::path KeyWordFile(const std::string& name, std::initializer_list<TKeyword_entry_rec> rows) {
    auto h = T_WholeKeywordsHolder::Create({}, {}, {}, 1, TKeywordsHolderFlags{});
    h->KWs()->SetCodepageAndUnicode(true, 1252);
    for (const auto& r : rows) h->KWs()->AddKeyword(r);
    // The file needs a statistics entry for its text besides the key words, since the computation
    // takes the text's record from the key-word file.
    TCVStatsList* stats = KeyWordStatsList(*h->KWs());
    stats->Add(std::make_unique<TStatsEntry>(Text(Utf8ToUtf16("/corpus/" + name + ".txt")), stats, false));
    const fs::path path = dir_ / (name + ".kws");
    EXPECT_TRUE(h->SaveToFile(Utf8ToUtf16(path.string()), 0, 0, 0));
    return path;
  }
  static WideString W(const fs::path& p) { return Utf8ToUtf16(p.string()); }
};

TEST_F(KeyWordsDatabaseCompute, FilesAndMissingFiles) {
  const fs::path a = KeyWordFile("a", {Rec(u"whale", 5), Rec(u"sea", 2)});
  const fs::path b = KeyWordFile("b", {Rec(u"whale", 3)});
  const fs::path none = KeyWordFile("none", {Rec(u"whale", 3, true)});
  auto h = NewHolder();
  // A missing file is passed over and does not fail the run. It is not listed with the files that
  // had no usable key words either; that list holds just the one with a single negative row.
  ASSERT_TRUE(h->ComputeKWDatabase({W(a), W(dir_ / "missing.kws"), W(none), W(b)}));
  const TKWDBList& db = *h->KWDBList();
  EXPECT_EQ(db.database_total_text_files, 2);
  EXPECT_EQ(db.fComputeKWDBFiles.Items(), std::vector<WideString>{W(none)});
  const TKWDB_entry_rec& whale = db.KWDBData(RowOf(db, u"whale"));
  // File b is fourth in the list but becomes text 2, as neither the missing nor the unusable file
  // takes a number.
  EXPECT_EQ(whale.KWDB_file_numbers_1Based, (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(whale.overall_freq, 8);
  EXPECT_EQ(KeyWordStatsList(*h->KWs())->Count(), 2);
  // Saved as a database and read back.
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(h->SaveWholeToBytes(bytes));
  auto back = NewHolder();
  ASSERT_TRUE(ReadBytes(*back, bytes));
  ExpectSameDatabase(db, *back->KWDBList());
  // With no files at all there is nothing to compute, and the result is false.
  EXPECT_FALSE(NewHolder()->ComputeKWDatabase({}));
}

TEST_F(KeyWordsDatabaseCompute, AZipEntryThatIsNoKeyWordFileStopsTheRun) {
  DialogGlobals globals{fs::path()};
  // Takes the messages that would otherwise be shown, so the test can count them and read their
  // text.
  ScriptedDialogService dialogs;
  const fs::path a = KeyWordFile("a", {Rec(u"whale", 5)});
  const fs::path zip = dir_ / "mixed.zip";
  std::ifstream in(a, std::ios::binary);
  const std::vector<std::uint8_t> kws{std::istreambuf_iterator<char>(in), {}};
  ASSERT_TRUE(AddZipEntryFromMemory(zip, u"a.kws", kws));
  std::vector<std::uint8_t> junk(80, 'x');
  ASSERT_TRUE(AddZipEntryFromMemory(zip, u"junk.txt", junk));
  auto h = NewHolder();
  // One bad entry fails the whole run, even though the good entry was put into the archive first.
  // The user gets a single message that names the entry.
  EXPECT_FALSE(h->ComputeKWDatabase({W(zip)}));
  ASSERT_EQ(dialogs.Requests().size(), 1u);
  EXPECT_NE(dialogs.Requests()[0].text.find(u"junk.txt"), WideString::npos);

  // The good entry alone is read.
  const fs::path good = dir_ / "good.zip";
  ASSERT_TRUE(AddZipEntryFromMemory(good, u"a.kws", kws));
  auto h2 = NewHolder();
  ASSERT_TRUE(h2->ComputeKWDatabase({W(good)}));
  EXPECT_EQ(h2->KWDBList()->database_total_text_files, 1);
}

TEST_F(KeyWordsDatabaseCompute, TextExportAndItsFailure) {
  auto h = Filled();
  const fs::path out = dir_ / "db.txt";
  ASSERT_TRUE(h->KWDBList()->ExportAsText(W(out)));
  std::ifstream in(out, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  ASSERT_GE(bytes.size(), 2u);
  // FF FE is the byte order mark of little-endian UTF-16, so the loop below starts at byte 2 and
  // puts the low byte of each pair first.
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[1], 0xFE);
  WideString text;
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
    text.push_back(static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8));
  EXPECT_NE(text.find(u"\t (1) /corpus/b1.txt\r\n"), WideString::npos);
  // Each text is written as its number with the frequency in brackets: "new" has frequency 2 in
  // text 1 and 3 in text 2, as Filled gave them.
  EXPECT_NE(text.find(u"new\r\n\t1 (2)\t2 (3)\r\n"), WideString::npos);

  // A file that cannot be written: false, and what was in its place stays.
  const fs::path busy = dir_ / "busy";
  // A directory at the target path makes the write fail. The file inside it shows that the failed
  // export did not clear the path away.
  fs::create_directory(busy);
  std::ofstream(busy / "keep.txt") << "keep";
  EXPECT_FALSE(h->KWDBList()->ExportAsText(W(busy)));
  EXPECT_TRUE(fs::exists(busy / "keep.txt"));
}

}  // namespace
}  // namespace cv7
