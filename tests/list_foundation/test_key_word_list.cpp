// The key-word result list: rows, columns, grid cells, sorting, finding,
// trimming to the wanted number, the text export, and the row and list
// streams (round trips, golden bytes, older layouts, short streams).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "list_foundation/drawgrid_data.h"
#include "list_foundation/headings_u.h"
#include "list_foundation/key_word_list.h"
#include "platform/stream.h"
#include "platform/unicode.h"
#include "suite/general/my_types.h"
#include "suite/general/stream_forms.h"
#include "suite/settings/ravelbank.h"
#include "tests/support/test_folder.h"

namespace cv7 {
namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// A statistics list for the tests: a list of text sizes with the stream
// int32 count, then the sizes.
// ---------------------------------------------------------------------------

class TFakeStats : public IKeyWordStatsList {
 public:
  std::int32_t Count() const override { return static_cast<std::int32_t>(sizes.size()); }
  void Clear() override { sizes.clear(); }
  // The layout is a 4-byte count followed by 4 bytes per size, so one text of size 77 is written
  // as 01000000 4d000000. These are the last bytes of the golden list stream.
  bool SaveToStream(TStream& Stream) override {
    Stream.WriteInt32(Count());
    for (std::int32_t s : sizes) Stream.WriteInt32(s);
    return true;
  }
  // The old sizes go first, so a reused object doesn't mix two streams. On a short stream the
  // answer is false and the sizes read up to that point stay in the vector, so callers go by the
  // result and not by the contents.
  bool ReadFromStream(TStream& Stream) override {
    sizes.clear();
    std::int32_t n = 0;
    // The count comes from the stream itself, so it is checked with CountFits, at 4 bytes per
    // item, before the loop relies on it. A stream with fewer than 4 bytes left fails on the first
    // half of the condition, and n is then not used.
    if (!Stream.TryReadBuffer(&n, 4) || !Stream.CountFits(n, 4)) return false;
    for (std::int32_t i = 0; i < n; ++i) {
      std::int32_t v = 0;
      if (!Stream.TryReadBuffer(&v, 4)) return false;
      sizes.push_back(v);
    }
    return true;
  }
  std::vector<std::int32_t> sizes;
};

// Has the signature that SetKeyWordStatsMaker expects. Both arguments are ignored, because the
// fake needs neither a holder nor a number.
std::unique_ptr<IKeyWordStatsList> MakeFakeStats(TCVBaseHolder*, std::int32_t) {
  return std::make_unique<TFakeStats>();
}

// The cast is unchecked and holds only for lists made while MakeFakeStats is installed, as SetUp
// arranges. A list created with no maker has a null KWStats, so this helper must not be used on
// it.
TFakeStats& Stats(const TKeyWordList& list) { return *static_cast<TFakeStats*>(list.KWStats()); }

// Builds a row from its visible values. The extra list and the reserved bytes are left as the
// record creates them, and tests that need them fill them in afterwards.
TKeyword_entry_rec Rec(WideView w, std::int32_t freq, std::int32_t rc, float keyness, float bic = 0, float lr = 0,
                       std::int32_t n_texts = 1, WideView prefix = u"", WideView suffix = u"") {
  TKeyword_entry_rec r;
  r.w = WideString(w);
  r.prefix = WideString(prefix);
  r.suffix = WideString(suffix);
  r.freq = freq;
  r.rc_freq = rc;
  r.keyness = keyness;
  r.bic = bic;
  r.log_ratio = lr;
  r.n_texts = n_texts;
  // The flag is derived from the sign, so the two agree in rows built here: -12.5 gives 1, while 5
  // and 0 give 0. Tests that need a flag contradicting the sign write the row bytes by hand with
  // OldRow.
  r.negative = keyness < 0 ? 1 : 0;
  return r;
}

// Reads the words in the current row order, which makes the result a direct check of a sort, a
// trim or a merge. Prefixes and suffixes are not included.
std::vector<WideString> Words(const TKeyWordList& list) {
  std::vector<WideString> out;
  for (std::int32_t i = 0; i < list.Count(); ++i) {
    WideString s;
    list.KeywordAsString(i, s);
    out.push_back(s);
  }
  return out;
}

// Writes two lower-case digits per byte, high half first, so 0x4d becomes "4d". Comparing such
// strings makes a failed golden test show the differing bytes readably.
std::string Hex(const std::vector<std::uint8_t>& b) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (std::uint8_t c : b) {
    s += d[c >> 4];
    s += d[c & 15];
  }
  return s;
}

// The list stream of a one-row UTF-16 list whose statistics list holds one
// text of size 77.
const std::string kTinyListGolden = std::string("00")  // reserved
    + "00000000"                                          // no formulas
    + "0000000019faffffff00000000"                        // column headings (none)
    + "17000000" "00000000" "01" "00" "01" "00" "01000000" "00000000"  // version 23, one entry
    + "000000"                                            // three empty file names
    + std::string(2 * 212, '0')                           // overspill block
    + "851a0000"                                          // end marker 6789
    + "060000000000000000000000"                          // sort keys: signed keyness
    + "01000000" "00" "01" "00" "00" "00000000" + std::string(2 * 72, '0')
    + "000000" "00" "000000" "00"                         // descending, one level
    + "01" "00"                                           // UTF-16, spare
    + "03000000" "01000000" "00000040" "01000000" "0000803f" "00000000" "0000003f" "00"
    + std::string(2 * 15, '0')                            // the 44-byte record
    + "ffffffff" "00000000"                               // empty extra list
    + "00000000" "00000000" "01000000" "6100"             // prefix, suffix, word "a"
    + "00" "00"                                           // no private block, no joins
    + "01000000" "4d000000";                              // statistics: one text

class KeyWordList : public ::testing::Test {
 protected:
  // The maker has to be installed before a list is created, since a list made while there is none
  // has no statistics. The previous maker is kept so that TearDown can put it back.
  void SetUp() override {
    old_maker_ = SetKeyWordStatsMaker(&MakeFakeStats);
    SetCurrentTool(2);
  }
  // These settings are global and outlive a test. Tests here switch on words per million, head
  // word frequency only and omission of the head word; without the reset, later tests would see
  // other percentages and lemma figures.
  void TearDown() override {
    SetKeyWordStatsMaker(old_maker_);
    SetDisplayWordsPerMillion(0);
    SetLemmaHeadWordFreqOnly(false);
    SetLemmaOmitHeadWordInWordlist(false);
    SetShouldColourPercentages(false);
  }

  // A list from Make starts in single-byte mode, so the text mode is set here before a row is
  // added. Code page 1252 can hold the accented letter that the single-byte tests use.
  static std::unique_ptr<TKeyWordList> NewList(bool unicode = true) {
    auto list = TKeyWordList::Make(nullptr, 0);
    list->SetCodepageAndUnicode(unicode, 1252);
    return list;
  }
  // Five rows: two positive key words of equal keyness, a strongly negative
  // one, a weakly negative one and the most key word.
  static std::unique_ptr<TKeyWordList> Sample() {
    // Tests address these rows by index, so their order matters: dog is 0, the is 1, cat is 2, ant
    // is 3 and "and" is 4. The order is deliberately neither alphabetical nor by keyness, so a
    // sort that does nothing is noticed.
    auto list = NewList();
    list->AddKeyword(Rec(u"dog", 10, 2, 5.0f, 3.0f, 1.5f, 2));
    list->AddKeyword(Rec(u"the", 3, 900, -12.5f, 20.0f, -2.0f, 3));
    list->AddKeyword(Rec(u"cat", 40, 1, 30.0f, 25.0f, 4.0f, 1));
    list->AddKeyword(Rec(u"ant", 10, 2, 5.0f, 3.0f, 1.5f, 4));
    list->AddKeyword(Rec(u"and", 7, 70, -1.0f, 1.0f, -0.5f, 1));
    return list;
  }

  TKeyWordStatsMaker old_maker_ = nullptr;
  // Must stay declared before dir_, because members are initialised in declaration order and dir_
  // asks this object for its path.
  TestFolder folder_{"key_word_list"};
  fs::path dir_ = folder_.Path();
};

// ===========================================================================
// Rows and columns
// ===========================================================================

TEST_F(KeyWordList, CreationGivesTheKeyWordListKindsAndTheDefaultSort) {
  // Nothing is sorted or added here, so the values checked are those the list has right after
  // creation: first sort level signed keyness, descending, and hence not alphabetical.
  auto list = NewList();
  EXPECT_EQ(list->ListType(), 1);
  EXPECT_EQ(list->BaseGridKind, 11);
  EXPECT_EQ(list->PredefinedSetColumnNumber(), 12);
  EXPECT_EQ(list->LemmaWordColumn(), 11);
  ASSERT_NE(list->KWStats(), nullptr);
  EXPECT_EQ(list->CVSortSettings.true_column_sort_nums[0], kws_keyness);
  EXPECT_FALSE(list->GetSortAscends(0));
  EXPECT_FALSE(list->CVSortSettings.main_sort_is_alphabetical);
  // Lists begin in single-byte mode.
  EXPECT_FALSE(TKeyWordList::Make(nullptr, 0)->OperatingInUnicode());
}

TEST_F(KeyWordList, WithoutAStatisticsMakerTheListHasNoStatisticsAndCannotBeSaved) {
  // The maker is removed before NewList runs, because the list gets its statistics when it is
  // created. TearDown restores the maker later.
  SetKeyWordStatsMaker(nullptr);
  auto list = NewList();
  EXPECT_EQ(list->KWStats(), nullptr);
  list->AddKeyword(Rec(u"cat", 4, 1, 9.0f));
  TMemoryStream s;
  // The list has a valid row, so the refusal comes from the missing statistics, which are the
  // closing block of the list stream.
  EXPECT_FALSE(list->SaveToStream(s));
}

TEST_F(KeyWordList, NumericalDataGivesEveryStandardColumn) {
  auto list = NewList();
  // The token totals are the divisors of the two percentage columns. Column 3 is 10 / 1000 * 100 =
  // 1, and column 6 is 2 / 50000 * 100 = 0.004.
  list->Settings.SetStudyTokens(1000);
  list->Settings.SetRcTokens(50000);
  list->AddKeyword(Rec(u"dog", 10, 2, 3.84f, 1.25f, 0.75f, 4));
  // Column numbers are written as plain numbers here, so that a change in the numbering itself
  // would fail the test. Column 11, the lemma column, equals the frequency 10 because nothing is
  // joined to the row, and the unknown column -1 gives 0.
  struct Case {
    int col;
    long double want;
  } cases[] = {
      {0, 1},          {1, 1},    {2, 10},     {3, 1.0L},   {4, 4},     {5, 2},    {6, 0.004L},
      {7, 1.25L},      {8, 3.84L}, {9, 0.75L},  {11, 10},    {12, 1},    {-1, 0},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(static_cast<double>(list->NumericalData(c.col, 0)), static_cast<double>(c.want), 1e-5)
        << "column " << c.col;
  // 3.84 is the familiar chi-square value for p = 0.05 with one degree of freedom, which is why
  // the row was given that keyness.
  EXPECT_NEAR(static_cast<double>(list->NumericalData(kKWColP, 0)), 0.05, 1e-3);
  // With this setting the share is scaled to a million instead of a hundred: 10 / 1000 * 1000000 =
  // 10000. The same column gave 1 before.
  SetDisplayWordsPerMillion(2);
  EXPECT_NEAR(static_cast<double>(list->NumericalData(kKWColPc, 0)), 10000.0, 1e-2);
  // No token totals: the shares are -1 instead of a division by zero.
  list->Settings.SetStudyTokens(0);
  // A negative total is tried as well as zero, so the guard has to cover both and not just compare
  // with 0.
  list->Settings.SetRcTokens(-5);
  EXPECT_EQ(list->NumericalData(kKWColPc, 0), -1);
  EXPECT_EQ(list->NumericalData(kKWColRCPc, 0), -1);
}

TEST_F(KeyWordList, NumericDataOfAMissingRowIsAnIndexAssertion) {
  // The sample has rows 0 to 4, so index 5 is the first one outside and tests the upper bound
  // exactly. The message must carry both the index and the count.
  auto list = Sample();
  try {
    list->NumericalData(2, 5);
    FAIL() << "no assertion";
  } catch (const EAssertionFailed& e) {
    EXPECT_STREQ(e.what(), "trying to get data index 5 (Count = 5)");
  }
  TKeyword_entry_rec rec;
  // The lower bound is checked through KeywordData, which throws for a bad index. KeywordAsString,
  // by contrast, answers an empty string.
  EXPECT_THROW(list->KeywordData(-1, rec), EAssertionFailed);
}

TEST_F(KeyWordList, LemmaColumnAddsTheJoinedFrequenciesUnlessOnlyTheHeadWordCounts) {
  auto list = NewList();
  list->AddKeyword(Rec(u"go", 5, 1, 4.0f));
  list->AddKeyword(Rec(u"going", 3, 1, 2.0f));
  list->AddKeyword(Rec(u"goes", 2, 1, 1.0f));
  // The first index is the head and the second the row joined to it. Joined rows stay in the list
  // at their own index, which is why row 1 can still be queried below.
  ASSERT_TRUE(list->Join(0, 1, false));
  ASSERT_TRUE(list->Join(0, 2, false));
  // The head sums itself and its two members, 5 + 3 + 2 = 10. The member "going" has nothing
  // joined to it and keeps its own 3.
  EXPECT_EQ(list->NumericalData(kKWColLemmas, 0), 10);
  EXPECT_EQ(list->NumericalData(kKWColLemmas, 1), 3);
  // The switch affects how the column is calculated and not the joins, so the head falls back to
  // its own 5 while the lemma line below still names both members.
  SetLemmaHeadWordFreqOnly(true);
  EXPECT_EQ(list->NumericalData(kKWColLemmas, 0), 5);

  auto lines = list->LemmaListFromThisList();
  // Three rows give one line, since only the head has joined forms to list. The members follow in
  // the order in which they were joined.
  ASSERT_EQ(lines->Count(), 1);
  EXPECT_EQ((*lines)[0], u"go -> going,goes");

  TLemmaInfoList joined;
  list->AddJoinedWordData(0, joined);
  // The head itself is not part of the joined data, and the frequencies are those of the members
  // on their own.
  EXPECT_EQ(joined, (TLemmaInfoList{{u"going", 3}, {u"goes", 2}}));
  TMyStreamableStringlist texts;
  list->AddJoinedWordDataToStringlist(0, texts);
  EXPECT_EQ(texts.Items(), (std::vector<WideString>{u"going", u"goes"}));
}

TEST_F(KeyWordList, RowTextsByColumn) {
  auto list = NewList();
  // The prefix and suffix have different lengths, 3 and 4, so mixing them up would show.
  list->AddKeyword(Rec(u"dog", 10, 2, 5.0f, 3.0f, 1.5f, 4, u"<b>", u"</b>"));
  // The set column holds a category kept by the list and not a field of the row record, so it is
  // written through the list and then read back through the entry.
  list->SetACategoryString(0, kKWColSet, u"animals");
  TKeyWordEntry* e = list->Entry(0);
  EXPECT_EQ(e->GetAWordAsString(0, kKWColWord, true), u"dog");
  EXPECT_EQ(e->GetAWordAsString(0, kKWColFreq, true), u"10");
  EXPECT_EQ(e->GetAWordAsString(0, kKWColTexts, true), u"4");
  EXPECT_EQ(e->GetAWordAsString(0, kKWColRCFreq, true), u"2");
  EXPECT_EQ(e->GetAWordAsString(0, kKWColSet, true), u"animals");
  EXPECT_EQ(e->GetAPrefixAsString(kKWColWord), u"<b>");
  EXPECT_EQ(e->GetASuffixAsString(kKWColWord), u"</b>");
  // Affixes belong to the word column only; other columns answer an empty string.
  EXPECT_EQ(e->GetAPrefixAsString(kKWColFreq), u"");
  // The length covers prefix, word and suffix: 3 + 3 + 4 = 10.
  EXPECT_EQ(e->WordLength(true), 10);

  e->SetAWordAsString(0, kKWColFreq, u"12x", true);  // not an integer: kept
  // Text is accepted as a frequency only when the whole of it is a number. "12x" is not cut down
  // to 12, so the old 10 stays.
  EXPECT_EQ(e->data.freq, 10);
  e->SetAWordAsString(0, kKWColFreq, u"12", true);
  EXPECT_EQ(e->data.freq, 12);
  e->SetAWordAsString(0, kKWColWord, u"hound", true);
  // Only some columns can be edited. Changing the reference frequency through the text interface
  // has no effect, and neither does a suffix on a numeric column; both calls return without an
  // error.
  e->SetAWordAsString(0, kKWColRCFreq, u"99", true);  // ignored
  e->SetASuffixAsString(0, kKWColFreq, u"x", true);   // ignored
  EXPECT_EQ(e->data.rc_freq, 2);
  EXPECT_EQ(e->MainWordPlusPrefixAndSuffix(true), u"<b>hound</b>");

  TKeyword_entry_rec rec;
  // Checks that the copied record shows the edits made through the entry above, while the keyness,
  // which was not edited, is unchanged.
  list->KeywordData(0, rec);
  EXPECT_EQ(rec.w, u"hound");
  EXPECT_EQ(rec.prefix, u"<b>");
  EXPECT_EQ(rec.suffix, u"</b>");
  EXPECT_EQ(rec.freq, 12);
  EXPECT_FLOAT_EQ(rec.keyness, 5.0f);

  // Starts with leftover text, so the test proves that a bad index clears the output instead of
  // leaving it as it was.
  WideString s = u"stale";
  list->KeywordAsString(1, s);  // the row count
  EXPECT_EQ(s, u"");
  list->KeywordAsString(-1, s);
  EXPECT_EQ(s, u"");
  EXPECT_EQ(list->KWSAsStringList()->Items(), (std::vector<WideString>{u"hound"}));
  EXPECT_EQ(NewList()->KWSAsStringList()->Count(), 0);
}

TEST_F(KeyWordList, NegativeRowsAreReportedWithTheirValues) {
  auto list = Sample();
  bool negative = false;
  // The value keeps its sign and the flag comes back separately. The flag describes the row, not
  // the column asked for.
  EXPECT_FLOAT_EQ(list->NumericalDataAndNegative(kKWColLogL, 1, negative), -12.5f);
  EXPECT_TRUE(negative);
  // The same variable is still true from the call before, so this also proves that the function
  // resets the flag for a positive row.
  EXPECT_FLOAT_EQ(list->NumericalDataAndNegative(kKWColFreq, 2, negative), 40.0f);
  EXPECT_FALSE(negative);
}

// ===========================================================================
// Grid cells
// ===========================================================================

TEST_F(KeyWordList, GridCellsCarryValuesWordsCategoriesAndLemmas) {
  auto list = NewList();
  // The new headings are put in place before the column set numbers are recomputed from them. The
  // rows are added afterwards.
  list->GridHeadings()->CopyFrom(*NewStandardHeaderList(1, 0, false));
  list->RecomputeColumnSetnums();
  list->AddKeyword(Rec(u"the", 3, 900, -12.5f, 20.0f, -2.0f, 3, u"", u"s"));
  list->AddKeyword(Rec(u"go", 5, 1, 4.0f));
  list->AddKeyword(Rec(u"going", 3, 1, 2.0f));
  ASSERT_TRUE(list->Join(1, 2, false));
  list->SetACategoryString(0, kKWColSet, u"function");

  drawgrid_data_rec d;
  // The row is both input and output: it goes in as a grid row and comes back as an entry index,
  // here 1 to 0. It must therefore be set again before each call, or the next call would ask for
  // the row above.
  std::int32_t row = 1;  // grid row 1 is entry 0
  list->DrawgridDataRec(kKWColLogL, row, 11, d);
  EXPECT_EQ(row, 0);
  EXPECT_FLOAT_EQ(d.value, -12.5f);
  EXPECT_TRUE(d.negative);
  EXPECT_NE(d.data_type, ddt_text);

  row = 1;
  list->DrawgridDataRec(kKWColWord, row, 11, d);
  // The cell text holds the bare word and the affixes travel separately. CellDisplayText puts them
  // together, so "the" with suffix "s" is shown as "thes".
  EXPECT_EQ(d.text, u"the");
  EXPECT_EQ(CellDisplayText(d), u"thes");
  EXPECT_TRUE(d.negative);

  row = 1;
  list->DrawgridDataRec(kKWColSet, row, 11, d);
  EXPECT_EQ(d.text, u"function");

  // A lemma head shows its lemma frequency and its members.
  row = 2;
  // Grid row 2 is entry 1, the head "go". Its frequency cell shows 5 + 3 = 8, although the stored
  // frequency is still 5.
  list->DrawgridDataRec(kKWColFreq, row, 11, d);
  EXPECT_FLOAT_EQ(d.value, 8.0f);
  EXPECT_FALSE(d.negative);
  row = 2;
  list->DrawgridDataRec(kKWColLemmas, row, 11, d);
  // Each form is followed by its own frequency in square brackets, with the head first. Omitting
  // the head word removes only that first item.
  EXPECT_EQ(d.text, u"go[5] going[3]");
  SetLemmaOmitHeadWordInWordlist(true);
  row = 2;
  list->DrawgridDataRec(kKWColLemmas, row, 11, d);
  EXPECT_EQ(d.text, u"going[3]");

  // Heading row and row numbers are the base list's.
  row = 0;
  // Grid row 0 is the heading, not an entry, so the cell must be marked as fixed.
  list->DrawgridDataRec(kKWColFreq, row, 11, d);
  EXPECT_TRUE(d.is_fixed);
}

// ===========================================================================
// Word cloud
// ===========================================================================

TEST_F(KeyWordList, CloudDataRoundKeynessHalfToEvenAndEndZeroed) {
  auto empty = NewList();
  // With no rows the first call already gives the zeroed datum that marks the end.
  EXPECT_EQ(empty->GetNextCloudDatum(), TWordFreqAndSourceNum{});

  auto list = NewList();
  list->AddKeyword(Rec(u"a", 1, 1, 2.5f));
  list->AddKeyword(Rec(u"b", 1, 1, 3.5f));
  list->AddKeyword(Rec(u"c", 1, 1, -2.5f));
  list->AddKeyword(Rec(u"d", 1, 1, 3.0e38f));
  // Each datum holds the row index from 0, the rounded keyness and a number counting from 1.
  // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. 3.0e38 doesn't
  // fit in 32 bits and is held at 2147483647. The last item is the end mark after four rows.
  const TWordFreqAndSourceNum want[] = {{0, 2, 1}, {1, 4, 2}, {2, -2, 3}, {3, 2147483647, 4}, {0, 0, 0}};
  // Each call moves the list's cloud position on by one, so the order of the calls matters and a
  // datum can't be asked for twice.
  for (const auto& w : want) EXPECT_EQ(list->GetNextCloudDatum(), w);
  // The position is 5 after five calls on four rows, so the call that returned the end mark was
  // counted too.
  EXPECT_EQ(list->cloudData.nextWordCloudNum, 5);
}

// ===========================================================================
// Sorting and finding
// ===========================================================================

TEST_F(KeyWordList, SortKeysOrderTheRows) {
  // Most cases name a second level because dog and ant tie on nearly every number, and without it
  // their order would be open. For BIC, the stored 20 of "the" counts as -20 and the 1 of "and" as
  // -1, which puts them last. For the reversed word, the strings compared are dna, eht, god, tac
  // and tna.
  struct Case {
    const char* name;
    std::vector<std::pair<std::int16_t, bool>> levels;  // key, ascending
    std::vector<WideString> want;
  } cases[] = {
      {"default: signed keyness, ties by word", {{kws_keyness, false}, {kws_word, true}},
       {u"cat", u"ant", u"dog", u"and", u"the"}},
      {"absolute keyness", {{kws_abs_keyness, false}, {kws_word, true}}, {u"cat", u"the", u"ant", u"dog", u"and"}},
      {"BIC negated for negative key words", {{kws_bic, false}, {kws_word, true}},
       {u"cat", u"ant", u"dog", u"and", u"the"}},
      {"alphabetical", {{kws_word, true}}, {u"and", u"ant", u"cat", u"dog", u"the"}},
      {"frequency, ties by word", {{kws_freq, false}, {kws_word, true}}, {u"cat", u"ant", u"dog", u"and", u"the"}},
      {"reference frequency ascending", {{kws_rc_freq, true}, {kws_word, false}},
       {u"cat", u"dog", u"ant", u"and", u"the"}},
      {"texts, ties by word", {{kws_n_texts, false}, {kws_word, true}}, {u"ant", u"the", u"dog", u"and", u"cat"}},
      {"log ratio", {{kws_log_ratio, true}, {kws_word, true}}, {u"the", u"and", u"ant", u"dog", u"cat"}},
      {"reversed word", {{kws_reverse_word, true}}, {u"and", u"the", u"dog", u"cat", u"ant"}},
  };
  for (const Case& c : cases) {
    // A fresh list is made for each case, so the result doesn't depend on the order or the
    // settings left by the case before.
    auto list = Sample();
    for (std::size_t i = 0; i < c.levels.size(); ++i) {
      list->Set1Sort(static_cast<Byte>(i), c.levels[i].first);
      list->SetSortAscends(static_cast<Byte>(i), c.levels[i].second);
    }
    // The bounds are inclusive row indexes, hence Count() - 1.
    list->DoASort(-1, 0, list->Count() - 1, false);
    EXPECT_EQ(Words(*list), c.want) << c.name;
  }
}

TEST_F(KeyWordList, DefaultSortPutsNegativeKeyWordsLast) {
  auto list = Sample();
  list->SetSortSettingsToDefault(true);
  list->DoASort(-1, 0, list->Count() - 1, false);
  const auto words = Words(*list);
  // Only positions 0, 3 and 4 are checked. Positions 1 and 2 hold ant and dog, which tie at
  // keyness 5, and this test leaves their order open.
  EXPECT_EQ(words.front(), u"cat");
  EXPECT_EQ(words[3], u"and");
  EXPECT_EQ(words[4], u"the");
}

TEST_F(KeyWordList, EqualWordsSortByPrefixThenSuffix) {
  auto list = NewList();
  // The rows are added in reverse of the wanted order. The word is compared before the affixes:
  // "bat" comes first although the joined text "acaty" would sort before it. Among the three cats,
  // prefix a precedes b, and then suffix y precedes z.
  list->AddKeyword(Rec(u"cat", 1, 1, 1.0f, 0, 0, 1, u"b", u""));
  list->AddKeyword(Rec(u"cat", 1, 1, 1.0f, 0, 0, 1, u"a", u"z"));
  list->AddKeyword(Rec(u"cat", 1, 1, 1.0f, 0, 0, 1, u"a", u"y"));
  list->AddKeyword(Rec(u"bat", 1, 1, 1.0f));
  list->DoAlphabeticalAscendingSort();
  std::vector<WideString> got;
  for (std::int32_t i = 0; i < list->Count(); ++i) got.push_back(list->Entry(i)->MainWordPlusPrefixAndSuffix(true));
  EXPECT_EQ(got, (std::vector<WideString>{u"bat", u"acaty", u"acatz", u"bcat"}));
}

TEST_F(KeyWordList, FindingUsesTheWordPrefixAndSuffix) {
  auto list = Sample();
  // A second "dog" that differs only in its prefix, so that the word alone can't tell the two rows
  // apart.
  list->AddKeyword(Rec(u"dog", 1, 1, 1.0f, 0, 0, 1, u"<i>", u""));
  list->DoAlphabeticalAscendingSort();
  ASSERT_TRUE(list->CVSortSettings.sort_is_alph_ascending);
  // After the sort the rows are and, ant, cat, the two dogs and the, so cat is at index 2 and
  // "the" at index 5.
  EXPECT_EQ(list->Find_WordStr(u"cat", true), 2);
  EXPECT_EQ(list->Find_WordStr(u"CAT", false), 2);
  EXPECT_EQ(list->Find_WordStr(u"CAT", true), -1);
  EXPECT_EQ(list->Find_WordStr(u"emu", true), -1);
  // This overload takes the prefix and suffix into account and must pick the tagged dog. The test
  // checks the prefix of the row found and not a fixed index.
  const std::int32_t tagged = list->Find_WordStr(u"dog", u"<i>", u"", true);
  ASSERT_GE(tagged, 0);
  EXPECT_EQ(list->Entry(tagged)->MainWordPrefix(true), u"<i>");
  // This search finds a piece inside a word and ignores case here: "HE" is part of "the" in row 5.
  EXPECT_EQ(list->Find_PosWordStr(u"HE", false, false, true, false, 0), 5);
}

TEST_F(KeyWordList, CustomOrderReplacesTheAlphabeticalKey) {
  // Each non-empty line of the order gets the next number: b is 1, a is 2, and the line "ch c"
  // gives both forms 3. The blank line uses up no number. So c, a, b, hyphen, ch becomes 3, 2, 1,
  // hyphen, 3, where "ch" is taken as one unit and a character outside the order stays as it is.
  EXPECT_EQ(CustomSortNormalised({u"b", u"", u"a", u"ch c"}, u"cab-ch"),
            (WideString{char16_t(3), char16_t(2), char16_t(1), u'-', char16_t(3)}));
  auto list = NewList();
  for (const char16_t* w : {u"a", u"b", u"c", u"ba"}) list->AddKeyword(Rec(w, 1, 1, 1.0f));
  // With c = 1, b = 2 and a = 3, the word "ba" becomes 2, 3. It sorts after "b", which is 2 alone,
  // and before "a", which is 3.
  list->CustomSortStringList.SetText(u"c\nb\na");
  list->DoAlphabeticalAscendingSort();
  EXPECT_EQ(Words(*list), (std::vector<WideString>{u"c", u"b", u"ba", u"a"}));
  // An alphabetical sort was asked for, but the key recorded is the custom one, because a custom
  // order is present.
  EXPECT_EQ(list->CVSortSettings.true_column_sort_nums[0], kws_custom);
  // Not the locale's order: finding must not halve.
  EXPECT_FALSE(list->CVSortSettings.sort_is_alph_ascending);
  // The row is last here although "a" comes first in ordinary order, so a search by halving on
  // locale order would look in the wrong half.
  EXPECT_EQ(list->Find_WordStr(u"a", true), 3);
}

TEST_F(KeyWordList, CategorySortGroupsRowsByTheirSetThenWord) {
  auto list = Sample();
  // The indexes are those of Sample before sorting. "the" and "and" get no set, so the test also
  // covers rows without a category.
  list->SetACategoryString(0, kKWColSet, u"pets");     // dog
  list->SetACategoryString(2, kKWColSet, u"pets");     // cat
  list->SetACategoryString(3, kKWColSet, u"insects");  // ant
  list->SortOnCategory(true);
  // Rows without a set come first, then insects, then pets, with the words ascending inside each
  // group.
  EXPECT_EQ(Words(*list), (std::vector<WideString>{u"and", u"the", u"ant", u"cat", u"dog"}));
  EXPECT_TRUE(list->CanUnDo());
  list->SortOnCategory(false);
  // Only the groups are reversed: pets, insects, no set. Inside a group the words still ascend, so
  // cat stays before dog.
  EXPECT_EQ(Words(*list), (std::vector<WideString>{u"cat", u"dog", u"ant", u"and", u"the"}));
}

TEST_F(KeyWordList, EnsureAlphabeticalAscendingSortSetsWordKeyAscending) {
  auto list = Sample();
  // The list starts with keyness descending as its first sort, so the key, the direction and the
  // alphabetical mark all have to change.
  list->EnsureAlphabeticalAscendingSort();
  EXPECT_EQ(list->CVSortSettings.true_column_sort_nums[0], kws_word);
  EXPECT_TRUE(list->GetSortAscends(0));
  EXPECT_TRUE(list->CVSortSettings.main_sort_is_alphabetical);
}

// ===========================================================================
// Trimming to the wanted number
// ===========================================================================

TEST_F(KeyWordList, TrimKeepsTheMostKeyRowsInSignedOrder) {
  // The choice of rows and their final order are separate things. With 2 wanted by absolute
  // keyness, cat (30) and the (12.5) are kept and dog and ant (5) are freed, but the rows kept are
  // still listed by signed keyness.
  struct Case {
    std::int32_t max_wanted;
    bool by_signed;
    std::vector<WideString> want;
    std::size_t tie_from, tie_to;  // rows of equal keyness (either order), compared sorted
  } cases[] = {
      {3, true, {u"cat", u"ant", u"dog"}, 1, 3},  // cat, then the tie of dog and ant
      {2, false, {u"cat", u"the"}, 0, 0},         // absolute keyness keeps "the", listed after cat
      {10, true, {u"cat", u"ant", u"dog", u"and", u"the"}, 1, 3},
      {0, true, {u"cat"}, 0, 0},    // at least one row is kept
      {-7, false, {u"cat"}, 0, 0},  // a negative number never frees from a negative index
  };
  for (const Case& c : cases) {
    auto list = Sample();
    list->Settings.SetMaxWanted(c.max_wanted);
    const std::int32_t before = list->Count();
    const std::int32_t freed = list->TrimToMaxWanted(c.by_signed);
    auto words = Words(*list);
    // Dog and ant have the same keyness, so the trim may leave them either way round. Sorting just
    // that range, end excluded, makes the comparison independent of it. Cases with equal bounds
    // skip this.
    if (c.tie_to > c.tie_from) std::sort(words.begin() + c.tie_from, words.begin() + c.tie_to);
    EXPECT_EQ(words, c.want) << c.max_wanted;
    // The return value is the number of rows freed, for example 5 - 3 = 2 in the first case.
    EXPECT_EQ(freed, before - list->Count());
    // The limit counts as reached only when rows had to go. Of these cases, just the one wanting
    // 10 exceeds the five rows present.
    EXPECT_EQ(list->LimitReached(), c.max_wanted != 10);
  }
}

TEST_F(KeyWordList, RemoveFreesTheRowAndRejectsABadIndex) {
  auto list = Sample();
  list->Remove(1);
  EXPECT_EQ(Words(*list), (std::vector<WideString>{u"dog", u"cat", u"ant", u"and"}));
  // Four rows are left after the removal, so index 4, valid a moment ago, is now one past the end
  // and must throw.
  EXPECT_THROW(list->Remove(4), EListError);
  EXPECT_TRUE(list->SavedToFileByWordList(u"anything"));
}

// ===========================================================================
// Text export
// ===========================================================================

TEST_F(KeyWordList, TextExportIsUtf16WithByteOrderMark) {
  auto list = NewList();
  // The accented letter tests a character beyond ASCII, and 1234 is large enough to need a
  // thousands separator, written as 1,234 in the export.
  list->AddKeyword(Rec(u"caf\u00e9", 1234, 1, 9.0f));
  list->AddKeyword(Rec(u"a", 7, 1, 2.0f));
  const fs::path p = dir_ / "kw.txt";
  ASSERT_TRUE(list->SaveKeyWordsAsText(Utf8ToUtf16(p.string())));
  // Opened in binary mode so that the line ends and the byte order mark are compared exactly as
  // they are on disk.
  std::ifstream in(p, std::ios::binary);
  const std::vector<std::uint8_t> got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::uint8_t> want = {0xFF, 0xFE};
  for (char16_t c : WideView(u"caf\u00e9\t1,234\r\na\t7\r\n")) {
    // The low byte goes first, matching the mark FF FE: the accented e, U+00E9, is expected as E9
    // 00.
    want.push_back(static_cast<std::uint8_t>(c & 0xFF));
    want.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  EXPECT_EQ(Hex(got), Hex(want));

  const fs::path e = dir_ / "empty.txt";
  ASSERT_TRUE(NewList()->SaveKeyWordsAsText(Utf8ToUtf16(e.string())));
  // An empty list still produces a file, holding only the two bytes of the mark.
  EXPECT_EQ(fs::file_size(e), 2u);
}

TEST_F(KeyWordList, TextExportFailureAnswersFalseAndKeepsTheOldFile) {
  auto list = Sample();
  // Three ways to fail: the parent folder doesn't exist, the target is itself a folder, and the
  // name is empty. Each must answer false without throwing, and the folder used as a target must
  // still be there afterwards.
  EXPECT_FALSE(list->SaveKeyWordsAsText(Utf8ToUtf16((dir_ / "no" / "such" / "kw.txt").string())));
  EXPECT_FALSE(list->SaveKeyWordsAsText(Utf8ToUtf16(dir_.string())));  // a folder
  EXPECT_FALSE(list->SaveKeyWordsAsText(u""));
  EXPECT_TRUE(fs::is_directory(dir_));
}

// ===========================================================================
// Streams
// ===========================================================================

// One row written alone, as a list of version 23 writes it.
std::vector<std::uint8_t> SavedRow(TKeyWordList& list, std::int32_t row) {
  TMemoryStream s;
  // The text mode is taken from the list that owns the row. A reader has to be given the same
  // mode, because the row bytes themselves don't say which one was used.
  EXPECT_TRUE(list.Entry(row)->SaveToStream(s, list.OperatingInUnicode()));
  return s.Bytes();
}

TEST_F(KeyWordList, RowStreamGoldenBytes) {
  auto list = NewList();
  // The values are easy to recognise in the bytes: -3.5 as a 32-bit float is C0600000, stored low
  // byte first as 000060c0.
  TKeyword_entry_rec r = Rec(u"ab", 5, 2, -3.5f, 1.0f, 0.5f, 1, u"", u"s");
  r.extra_list.Add(u"x");
  list->AddKeyword(std::move(r));
  // The numbers take 44 bytes: seven 4-byte fields, the flag and 15 reserved bytes. The texts
  // follow in the order extra list, prefix, suffix, word. Their lengths count characters and not
  // bytes, so "ab" has length 2 and then 4 bytes.
  EXPECT_EQ(Hex(SavedRow(*list, 0)),
            "05000000"                          // freq
            "02000000"                          // rc_freq
            "000060c0"                          // keyness -3.5
            "01000000"                          // n_texts
            "0000803f"                          // bic 1.0
            "00000000"                          // reserved
            "0000003f"                          // log_ratio 0.5
            "01"                                // negative
            "000000000000000000000000000000"    // reserved
            "ffffffff" "01000000" "01000000" "7800"  // extra list: layout 1, one line "x"
            "00000000"                          // prefix
            "01000000" "7300"                   // suffix "s"
            "02000000" "61006200");             // word "ab"
}

TEST_F(KeyWordList, RowStreamRoundTripsInBothTextModes) {
  for (bool unicode : {true, false}) {
    auto list = NewList(unicode);
    // A row is read in the layout of its parent list's version, so the version has to be set
    // before ReadFromStream is called on an entry that stands alone.
    list->SetVersionNumber(kKeyWordListVersion);
    TKeyword_entry_rec r = Rec(u"caf\u00e9", 5, 2, 7.25f, 4.0f, 1.5f, 3, u"<b>", u"</b>");
    r.extra_list.Add(u"one");
    // A nonzero reserved byte shows that these bytes are carried through reading and writing
    // instead of being zeroed.
    r.reserved_29[3] = 9;  // carried
    list->AddKeyword(std::move(r));
    TMemoryStream s(SavedRow(*list, 0));
    TKeyWordEntry back(list.get(), unicode);
    ASSERT_TRUE(back.ReadFromStream(s, unicode)) << unicode;
    // Nothing may be left over: in a list stream other data follows directly after the row, so a
    // wrong length here would shift the rest.
    EXPECT_EQ(s.Remaining(), 0);
    // In single-byte mode the accented letter has to pass through code page 1252 and come back as
    // the same character.
    EXPECT_EQ(back.MainWordOnly(unicode), u"caf\u00e9");
    EXPECT_EQ(back.MainWordPrefix(unicode), u"<b>");
    EXPECT_EQ(back.MainWordSuffix(unicode), u"</b>");
    EXPECT_EQ(back.data.extra_list.Items(), std::vector<WideString>{u"one"});
    EXPECT_EQ(back.data.n_texts, 3);
    EXPECT_FLOAT_EQ(back.data.bic, 4.0f);
    EXPECT_EQ(back.data.reserved_29[3], 9);
    EXPECT_EQ(list->StoredListInfo.data.has_affixes, 1);
  }
}

TEST_F(KeyWordList, RowStreamCutAnywhereFailsCleanly) {
  auto list = NewList();
  list->SetVersionNumber(kKeyWordListVersion);
  TKeyword_entry_rec r = Rec(u"word", 5, 2, 7.25f, 4.0f, 1.5f, 3, u"p", u"s");
  r.extra_list.Add(u"line");
  list->AddKeyword(std::move(r));
  const auto full = SavedRow(*list, 0);
  // The loop stops before the full size, so each stream lacks at least one byte. The word is the
  // last field of the row, so even a cut of one byte must be noticed.
  for (std::size_t cut = 0; cut < full.size(); ++cut) {
    TMemoryStream s(std::vector<std::uint8_t>(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut)));
    TKeyWordEntry back(list.get(), true);
    EXPECT_FALSE(back.ReadFromStream(s, true)) << "cut at " << cut;
  }
}

// A row in the layout of an older list version (UTF-16 texts).
std::vector<std::uint8_t> OldRow(std::int32_t version, std::int32_t freq, float keyness, std::uint8_t negative,
                                 WideView prefix, WideView word) {
  // Version 10 has 12 bytes of numbers and then the word. Versions 11 to 22, as built here, have
  // 48 bytes of numbers, then prefix, suffix and word. There is no extra list in these layouts,
  // which is why the reader must yield an empty one.
  TMemoryStream s;
  s.WriteInt32(freq);
  s.WriteInt32(1);  // rc_freq
  s.WriteValue<float>(keyness);
  if (version > 10) {
    // The fixed 7 lets a test tell a count read from the row from one that the reader has filled
    // in itself.
    s.WriteInt32(7);  // n_texts
    s.WriteValue<float>(2.0f);
    s.WriteInt32(0);
    s.WriteValue<float>(0.25f);
    s.WriteByte(negative);
    s.WriteZeros(15 + 4);  // reserved, then the unused 4 bytes of these layouts
    WriteUnknownLengthWide(s, prefix);
    WriteUnknownLengthWide(s, u"");
  }
  WriteUnknownLengthWide(s, word);
  return s.Bytes();
}

TEST_F(KeyWordList, RowsOfOlderLayoutsAreRead) {
  // The negative flag has three sources by version. In 10 it stays 0 even with keyness -4, in 11
  // and 21 it follows the sign whatever byte is stored, and from 22 the stored byte wins even when
  // the keyness is 4.
  struct Case {
    std::int32_t version;
    float keyness;
    std::uint8_t stored_negative;
    WideView prefix;
    std::uint8_t want_negative;
    std::int32_t want_n_texts;
    WideView want_prefix;
    std::uint8_t want_has_affixes;
  } cases[] = {
      {10, -4.0f, 0, u"", 0, 0, u"", 0},        // keyness only; no affixes in this layout
      {11, -4.0f, 0, u"<p>", 1, 7, u"<p>", 1},  // negative from the sign
      {21, 4.0f, 1, u"", 0, 7, u"", 0},
      {22, 4.0f, 1, u"", 1, 7, u"", 0},         // the stored byte is kept
  };
  for (const Case& c : cases) {
    auto list = NewList();
    // Must come before the read, since the entry looks up the layout in its parent list.
    list->SetVersionNumber(c.version);
    TMemoryStream s(OldRow(c.version, 6, c.keyness, c.stored_negative, c.prefix, u"word"));
    TKeyWordEntry e(list.get(), true);
    ASSERT_TRUE(e.ReadFromStream(s, true)) << c.version;
    EXPECT_EQ(s.Remaining(), 0) << c.version;
    EXPECT_EQ(e.MainWordOnly(true), u"word");
    EXPECT_EQ(e.data.freq, 6);
    EXPECT_FLOAT_EQ(e.data.keyness, c.keyness);
    EXPECT_EQ(e.data.negative, c.want_negative) << c.version;
    EXPECT_EQ(e.data.n_texts, c.want_n_texts) << c.version;
    EXPECT_EQ(e.MainWordPrefix(true), c.want_prefix);
    EXPECT_EQ(e.data.extra_list.Count(), 0);
    // The list itself was given no rows, so the mark comes from reading the entry: it is set only
    // in the case where a prefix was actually present.
    EXPECT_EQ(list->StoredListInfo.data.has_affixes, c.want_has_affixes) << c.version;
  }
}

// A whole list stream in an older version, built from its blocks.
std::vector<std::uint8_t> OldListStream(std::int32_t version, const std::vector<std::vector<std::uint8_t>>& rows,
                                        const std::vector<std::int32_t>& stats) {
  // An empty list serves only as a source of the formula, heading and sort key blocks, so these
  // are written by the real code and just the version-dependent parts are put together by hand.
  auto model = TKeyWordList::Make(nullptr, 0);
  TMemoryStream s;
  s.WriteByte(0);
  model->ParseFormulaHandler()->SaveToStream(s);
  model->GridHeadings()->SaveToStream(s);
  TStoredListInfoHolder info;
  info.data.version_number = version;
  // The entry count tells the reader how many rows to expect, so it has to match the rows written
  // below.
  info.data.entries = static_cast<std::int32_t>(rows.size());
  info.SaveToStream(s);
  // The marker exists only from a certain version on. Writing it in an earlier one would shift the
  // blocks that follow by 4 bytes.
  if (version >= TStoredListInfo::kFirstVersionWithEndMarker) s.WriteInt32(6789);
  model->CVSortSettings.knows_whether_alph_ascending = true;
  model->CVSortSettings.Version_Num = 1;
  s.WriteBytes(model->CVSortSettings.ToBytes());
  s.WriteByte(1);  // UTF-16
  s.WriteByte(0);
  for (const auto& row : rows) {
    s.WriteBytes(row);
    s.WriteByte(0);  // no private block
    s.WriteByte(0);  // no joins
  }
  // The statistics come last in the stream, after the rows, in the same layout the fake reads
  // back.
  TFakeStats st;
  st.sizes = stats;
  st.SaveToStream(s);
  return s.Bytes();
}

TEST_F(KeyWordList, OldListsKnowTheirTextsOnlyForASingleText) {
  // The rows are written with 7 texts each. In version 11 a single text in the statistics lets the
  // reader put 1 in its place, while two texts leave the 7 and the list as not identified. In
  // version 12 the stored 7 is believed as soon as the statistics hold a text, and empty
  // statistics leave both versions unidentified.
  struct Case {
    std::int32_t version;
    std::vector<std::int32_t> stats;
    bool identified;
    std::int32_t n_texts;
  } cases[] = {
      {11, {500}, true, 1},        // one text: every row occurs in it
      {11, {500, 600}, false, 7},  // several: unknown, rows keep what they hold
      {11, {}, false, 7},
      {12, {500, 600}, true, 7},
      {12, {}, false, 7},
  };
  for (const Case& c : cases) {
    auto list = NewList();
    TMemoryStream s(OldListStream(c.version, {OldRow(c.version, 9, 3.0f, 0, u"", u"alpha"),
                                              OldRow(c.version, 4, 1.0f, 0, u"", u"beta")},
                                  c.stats));
    ASSERT_TRUE(list->ReadFromStream(s)) << c.version;
    ASSERT_EQ(list->Count(), 2);
    EXPECT_EQ(list->n_texts_identified, c.identified) << c.version << " " << c.stats.size();
    for (std::int32_t i = 0; i < 2; ++i) EXPECT_EQ(list->Entry(i)->data.n_texts, c.n_texts);
    // The two rows have frequencies 9 and 4, and reading the list must work out this range without
    // a separate call.
    EXPECT_EQ(list->cloudData.lowest_frequency, 4);
    EXPECT_EQ(list->cloudData.highest_frequency, 9);
  }
}

TEST_F(KeyWordList, ListStreamRoundTrip) {
  auto list = Sample();
  list->Settings.SetStudyTokens(1000);
  // Category, extra line and join are each set on a single row. Since the list is sorted before
  // saving, they also have to move with their rows.
  list->SetACategoryString(2, kKWColSet, u"pets");
  list->Entry(0)->data.extra_list.Add(u"extra");
  ASSERT_TRUE(list->Join(0, 3, false));  // ant into dog
  Stats(*list).sizes = {120, 340};
  list->DoASort(-1, 0, list->Count() - 1, false);
  TMemoryStream s;
  ASSERT_TRUE(list->SaveToStream(s));
  EXPECT_EQ(s.Bytes().front(), 0);  // reserved byte
  EXPECT_GE(list->VersionNumber(), kKeyWordListVersion);

  // Starts in single-byte mode on purpose, so that the UTF-16 mode checked below can only have
  // come from the stream.
  auto back = NewList(false);
  // Writing leaves the position at the end, so the stream must be rewound before it is read.
  s.SetPosition(0);
  ASSERT_TRUE(back->ReadFromStream(s));
  EXPECT_EQ(s.Remaining(), 0);
  EXPECT_TRUE(back->OperatingInUnicode());
  EXPECT_TRUE(back->n_texts_identified);
  EXPECT_EQ(Stats(*back).sizes, (std::vector<std::int32_t>{120, 340}));
  ASSERT_EQ(back->Count(), list->Count());
  for (std::int32_t i = 0; i < list->Count(); ++i) {
    TKeyword_entry_rec a;
    TKeyword_entry_rec b;
    list->KeywordData(i, a);
    back->KeywordData(i, b);
    EXPECT_EQ(a.w, b.w);
    EXPECT_EQ(a.freq, b.freq);
    EXPECT_EQ(a.rc_freq, b.rc_freq);
    // Floats are compared exactly here, which is right because the stream holds their bits and
    // nothing is recalculated.
    EXPECT_EQ(a.keyness, b.keyness);
    EXPECT_EQ(a.bic, b.bic);
    EXPECT_EQ(a.log_ratio, b.log_ratio);
    EXPECT_EQ(a.n_texts, b.n_texts);
    EXPECT_EQ(a.negative, b.negative);
    EXPECT_EQ(a.extra_list.Items(), b.extra_list.Items());
    EXPECT_EQ(list->GetACategoryString(i, kKWColSet), back->GetACategoryString(i, kKWColSet));
    EXPECT_EQ(list->GetJoinCount(i), back->GetJoinCount(i));
  }
  EXPECT_EQ(back->CVSortSettings.true_column_sort_nums[0], kws_keyness);
  EXPECT_FALSE(back->GetSortAscends(0));
  EXPECT_TRUE(back->OrderValid());
  // The statistics record is not part of the list stream.
  EXPECT_EQ(back->Settings.StudyTokens(), 0);
}

TEST_F(KeyWordList, ListStreamGoldenBytesOfATinyList) {
  auto list = NewList();
  list->AddKeyword(Rec(u"a", 3, 1, 2.0f, 1.0f, 0.5f, 1));
  // 77 is 4d in hex and easy to find at the end of the golden string.
  Stats(*list).sizes = {77};
  TMemoryStream s;
  ASSERT_TRUE(list->SaveToStream(s));
  // Compares the whole stream at once, so a change in the order, size or default of a block shows
  // up even when reading and writing still agree with each other.
  EXPECT_EQ(Hex(s.Bytes()), kTinyListGolden);
}

TEST_F(KeyWordList, ListStreamCutAnywhereFails) {
  auto list = Sample();
  // One text in the statistics gives the last block some content, so the final cuts fall inside
  // it.
  Stats(*list).sizes = {1};
  TMemoryStream s;
  ASSERT_TRUE(list->SaveToStream(s));
  const auto full = s.Bytes();
  for (std::size_t cut = 0; cut < full.size(); ++cut) {
    // A new list is used for each cut, so what one failed read leaves behind can't influence the
    // next.
    auto back = NewList();
    TMemoryStream part(std::vector<std::uint8_t>(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut)));
    EXPECT_FALSE(back->ReadFromStream(part)) << "cut at " << cut;
    // A failed read must not leave the list claiming that its text counts are known.
    EXPECT_FALSE(back->n_texts_identified);
  }
}

TEST_F(KeyWordList, SingleByteListConvertsToUtf16) {
  auto list = NewList(false);
  // The prefix is included so that the conversion is checked on the affixes too and not just on
  // the word.
  list->AddKeyword(Rec(u"caf\u00e9", 2, 1, 1.0f, 0, 0, 1, u"<b>", u""));
  list->ConvertToUnicode();
  EXPECT_TRUE(list->OperatingInUnicode());
  EXPECT_EQ(list->Entry(0)->MainWordPlusPrefixAndSuffix(true), u"<b>caf\u00e9");
}

TEST_F(KeyWordList, MergeMovesTheOtherListsRows) {
  // Both lists are put in alphabetical order first (their sorts differ);
  // then the other list's rows, a joined form included, follow this list's
  // own rows with all their data, belong to this list and outlive the other.
  auto a = Sample();
  // The alphabetical order of the sample, which still stands in insertion order at this point. The
  // words of the other list are appended to it further down.
  std::vector<WideString> want = {u"and", u"ant", u"cat", u"dog", u"the"};
  auto b = NewList();
  b->AddKeyword(Rec(u"emu", 2, 0, 8.0f, 1.5f, 3.0f, 2, u"<i>", u"</i>"));
  b->AddKeyword(Rec(u"go", 5, 1, 4.0f, 0.5f, 1.0f, 3));
  b->AddKeyword(Rec(u"going", 3, 1, 2.0f));
  ASSERT_TRUE(b->Join(1, 2, false));
  // Independent copies of the rows of the other list, needed because that list is emptied by the
  // merge and destroyed before the comparison.
  const std::vector<TKeyword_entry_rec> moved = {Rec(u"emu", 2, 0, 8.0f, 1.5f, 3.0f, 2, u"<i>", u"</i>"),
                                                 Rec(u"go", 5, 1, 4.0f, 0.5f, 1.0f, 3), Rec(u"going", 3, 1, 2.0f)};
  for (const TKeyword_entry_rec& r : moved) want.push_back(r.w);

  ASSERT_TRUE(a->MergeWith(b.get()));
  // The rows are moved and not copied, so the other list must end up empty; otherwise two lists
  // would own the same rows.
  EXPECT_EQ(b->Count(), 0);
  // Destroying the other list before the checks below makes them run on rows that must now belong
  // to the first list alone.
  b.reset();
  ASSERT_EQ(a->Count(), 8);
  EXPECT_EQ(Words(*a), want);
  // The first five rows belong to the list itself, so moved row i - 5 is expected at index i: emu
  // at 5, go at 6, going at 7.
  for (std::int32_t i = 5; i < a->Count(); ++i) {
    const TKeyword_entry_rec& w = moved[static_cast<std::size_t>(i - 5)];
    TKeyword_entry_rec got;
    a->KeywordData(i, got);
    EXPECT_EQ(got.w, w.w);
    EXPECT_EQ(got.prefix, w.prefix);
    EXPECT_EQ(got.suffix, w.suffix);
    EXPECT_EQ(got.freq, w.freq);
    EXPECT_EQ(got.rc_freq, w.rc_freq);
    EXPECT_EQ(got.keyness, w.keyness);
    EXPECT_EQ(got.bic, w.bic);
    EXPECT_EQ(got.log_ratio, w.log_ratio);
    EXPECT_EQ(got.n_texts, w.n_texts);
    EXPECT_EQ(got.negative, w.negative);
    // Each moved row must point to its new list. A row looks up the version through its parent,
    // and the old parent no longer exists.
    EXPECT_EQ(a->GetEntry(i)->Parent, a.get()) << i;
  }
  // The join came along: the head word counts its joined form.
  EXPECT_EQ(a->NumericalData(kKWColLemmas, 6), 8);
}

}  // namespace
}  // namespace cv7
