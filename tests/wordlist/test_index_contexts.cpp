// The contexts an open index gives for a word or a phrase, the lemma
// lookups of a saved index word list, and the export of text lengths,
// sentence lengths and a word's byte positions (golden text).
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "tests/wordlist/test_index_support.h"
#include "wordlist/index_handler.h"

namespace cv7::wlhtest {
namespace {

class IndexContextsTest : public HolderTest {
 protected:
  void SetUp() override {
    HolderTest::SetUp();
    // Positions: the 0, cat 4, sat 8, on 12, the 15, mat 19 | the 0, cat 4, ran 8.
    ASSERT_TRUE(BuildDirect(Base(), {Words({u"the", u"cat", u"sat", u"on", u"the", u"mat"}),
                                     Words({u"the", u"cat", u"ran"})},
                            ifom_new));
    index_ = std::make_unique<TIndexHandler>(nullptr, W(Base()), ifom_read_only, Settings());
    ASSERT_TRUE(index_->LoadedTheFiles());
  }
  fs::path Base() const { return dir_ / "corpus"; }
  static std::vector<std::pair<std::int32_t, std::uint32_t>> Places(const TConcordJumpToList& l) {
    std::vector<std::pair<std::int32_t, std::uint32_t>> out;
    for (std::int32_t i = 0; i < l.Count(); ++i) out.emplace_back(l.Items(i).file_number, l.Items(i).byte_position);
    return out;
  }
  // The export's UTF-16 file as UTF-8 lines joined by "\n".
  std::string Exported(TIndexExportStats stats, WideView word) {
    const fs::path out = dir_ / "export.txt";
    EXPECT_TRUE(index_->ExportData(W(out), stats, word));
    const Bytes b = FileBytes(out);
    EXPECT_GE(b.size(), 2u);
    WideString text;
    for (std::size_t i = 2; i + 1 < b.size(); i += 2) text.push_back(static_cast<char16_t>(b[i] | (b[i + 1] << 8)));
    std::string utf8 = Utf16ToUtf8(text);
    std::string lines;
    for (char c : utf8)
      if (c != '\r') lines.push_back(c);
    return lines;
  }
  std::unique_ptr<TIndexHandler> index_;
};

TEST_F(IndexContextsTest, EveryOccurrenceOfAWordWithItsTokenAndRecord) {
  TTokenRecAndPlaceList list;
  ASSERT_TRUE(index_->ListOfAllContextsToAWord(u"the", list));
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].place, 0);
  EXPECT_EQ(list[1].place, 4);
  EXPECT_EQ(list[2].place, 6);
  EXPECT_EQ(list[1].rec.file_byte_position, 15);
  EXPECT_EQ(list[2].rec.file_number, 2);
  EXPECT_EQ(list[0].rec.next_known_token, 4);
  ASSERT_TRUE(index_->ListOfAllContextsToAWord(u"dog", list));
  EXPECT_TRUE(list.empty());
}

TEST_F(IndexContextsTest, APhraseIsFoundWhereItsWordsFollowInOrder) {
  struct Case {
    const char16_t* phrase;
    std::vector<std::pair<std::int32_t, std::uint32_t>> places;
  };
  const Case cases[] = {
      {u"the cat", {{0, 0}, {1, 0}}},
      {u"the  mat", {{0, 15}}},  // repeated blanks separate as one
      {u"cat sat on", {{0, 4}}},
      {u"the", {{0, 0}, {0, 15}, {1, 0}}},
      {u"the dog", {}},  // a word the index lacks
      {u"cat the", {}},
      {u"ran the", {}},  // the phrase would run past the last token
      {u"", {}},
  };
  for (const Case& c : cases) {
    TConcordJumpToList found;
    ASSERT_TRUE(index_->AllContextsOf(c.phrase, found)) << Utf16ToUtf8(c.phrase);
    EXPECT_EQ(Places(found), c.places) << Utf16ToUtf8(c.phrase);
  }
}

TEST_F(IndexContextsTest, LemmaLookupsAnswerTypeNumbersAndPlacesInWordOrder) {
  EXPECT_EQ(index_->AddHeadWordToExtras(u"cat", 3), 1);
  EXPECT_EQ(index_->AddHeadWordToExtras(u"dog", 3), -1);
  // In word order: cat mat on ran sat the.
  EXPECT_EQ(index_->AddVariantToExtras(u"ran", 1, -1), 3);
  EXPECT_EQ(index_->AddVariantToExtras(u"the", 1, -1), 5);
  EXPECT_EQ(index_->AddVariantToExtras(u"dogs", 1, -1), -1);
}

TEST_F(IndexContextsTest, TheHolderHandsEachLemmaOfTheIndexWordListToTheIndex) {
  auto holder = NewHolder(lt_wordlist_index);
  ASSERT_TRUE(holder->OpenAnIndexAndLoadWords(W(Base())));
  TCVWordList& list = *holder->GetWordList(lt_wordlist_index);
  EXPECT_EQ(holder->CopyLemmasToIndex(), 0);  // no lemmas yet
  // The index word list shows the types of at least the minimum frequency;
  // the lemma's head is put there as a row of its own.
  const std::int32_t cat = list.AddRow(u"cat", 2, 2);
  ASSERT_GE(cat, 0);
  for (const char16_t* form : {u"ran", u"cats"}) {
    auto* e = new TWordlistEntry(&list, true);
    e->SetText(e->data.w, form, true);
    e->data.f = 1;
    e->data.n_files = 1;
    list.Item(cat)->AttachJoined(e, true);
  }
  // cat and ran are in the index, cats is not.
  EXPECT_EQ(holder->CopyLemmasToIndex(), 2);
  EXPECT_TRUE(holder->SaveToFile(W(dir_ / "copy"), 0, 0, 96));
}

TEST_F(IndexContextsTest, ExportGoldenText) {
  EXPECT_EQ(Exported(ies_texts_only, u""), "2 texts\nlengths in words:\n6,3\n");
  EXPECT_EQ(Exported(ies_sentences, u"The"),
            "2 texts\nlengths in words:\n6,3\n"
            "THE: 3 entries found\n\nbyte positions: 0,15\n\nbyte positions: 0\n"
            "1 sentences\nlengths in words:\n9\n");
}

TEST_F(IndexContextsTest, ExportStartsANewLineOfNumbersPastTwoHundredCharacters) {
  std::vector<std::vector<WideString>> texts(120, Words({u"w"}));
  ASSERT_TRUE(BuildDirect(dir_ / "many", texts, ifom_new));
  index_ = std::make_unique<TIndexHandler>(nullptr, W(dir_ / "many"), ifom_read_only, Settings());
  ASSERT_TRUE(index_->LoadedTheFiles());
  std::string ones;
  for (int i = 0; i < 101; ++i) ones += i == 0 ? "1" : ",1";
  std::string rest;
  for (int i = 0; i < 19; ++i) rest += i == 0 ? "1" : ",1";
  EXPECT_EQ(Exported(ies_texts_only, u""), "120 texts\nlengths in words:\n" + ones + "\n" + rest + "\n");
}

TEST_F(IndexContextsTest, ExportFailsWithoutLeavingAFileWhenAChainIsBroken) {
  Bytes tokens = FileBytes(Base().string() + ".tokens");
  const std::int32_t back = 0;  // the first "the" points to itself
  std::memcpy(tokens.data() + 61 + 4, &back, 4);
  std::ofstream(Base().string() + ".tokens", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(tokens.data()), static_cast<std::streamsize>(tokens.size()));
  TIndexHandler h(nullptr, W(Base()), ifom_read_only, Settings());
  ASSERT_TRUE(h.LoadedTheFiles());
  const fs::path out = dir_ / "cut.txt";
  EXPECT_TRUE(h.ExportData(W(out), ies_sentences, u""));  // the chains are not followed without a word
  fs::remove(out);
  EXPECT_FALSE(h.ExportData(W(out), ies_sentences, u"the"));
  EXPECT_FALSE(fs::exists(out));
  TIndexHandler nothing(nullptr, W(dir_ / "none"), ifom_read_only, Settings());
  EXPECT_FALSE(nothing.ExportData(W(out), ies_texts_only, u""));
}

}  // namespace
}  // namespace cv7::wlhtest
