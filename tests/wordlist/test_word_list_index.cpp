// The word-list index: its two file layouts (golden bytes), building and
// adding through the word-list holder and directly through the handler,
// the no-loss rule of a save that fails at any byte, and the refusal of
// damaged or foreign files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>

#include "platform/dialog_service.h"
#include "platform/safe_file.h"
#include "suite/general/index_backup.h"
#include "suite/general/worker_effects.h"
#include "tests/support/list_file_damage.h"
#include "tests/wordlist/test_index_support.h"
#include "text_input/tag_handling_general.h"
#include "wordlist/index_files.h"
#include "wordlist/index_handler.h"

namespace cv7::wlhtest {
namespace {

// Builds small word-list indexes in a test directory and checks the bytes of their files, both
// after a good run and after a failed or damaged one. A test makes an index with
// BuildThroughHolder, which goes from text files through the word-list holder, or with
// BuildDirect, which hands ready words to the index handler. It then reads the files raw or
// through ReadTypesFile. The fixed offsets used throughout rest on one layout: 57 head bytes, a
// 32-bit count at 57, and the body from 61.
class IndexTest : public HolderTest {
 protected:
  fs::path Base() const { return dir_ / "corpus"; }
  Bytes Tokens() const { return FileBytes(Base().string() + ".tokens"); }
  Bytes TypesBytes() const { return FileBytes(Base().string() + ".types"); }
  // Uses EXPECT rather than ASSERT because it returns a value, so after a failed read the caller
  // goes on with whatever was filled in. The 1 << 30 stands in the place of the token count, a
  // bound high enough for the small indexes here; tests that check the bound pass the real count.
  TIndexTypes ReadTypes(bool unicode = false) {
    TIndexTypes types;
    WideString reason;
    EXPECT_TRUE(ReadTypesFile(Base().string() + ".types", unicode, 1 << 30, types, reason)) << Utf16ToUtf8(reason);
    return types;
  }
  // The four files' bytes (empty for a missing one).
  std::vector<Bytes> AllFour() const {
    // The order is that of kIndexExtensions, and callers index into it: 0 is .tokens, 1 .types, 2
    // .stats and 3 .markup.
    std::vector<Bytes> out;
    for (const char16_t* ext : kIndexExtensions) out.push_back(FileBytes(Base().string() + Utf16ToUtf8(ext)));
    return out;
  }
  // A build of the chosen texts through the holder, as the export runs it.
  bool BuildThroughHolder(const std::vector<fs::path>& files, Byte mode = ifom_new, bool section_tags = false) {
    // Returns false at the first step that refuses, so a test can ASSERT on the whole run. The
    // order matters: the handler must have loaded its files before words are made, and
    // ProcessAfterWordHandling has to close the run after the last word.
    TSharedChosenFilesClass chosen(false, tool_wordlist);
    for (const fs::path& p : files) EXPECT_TRUE(chosen.ToolAddAFile(W(p)));
    // The tag handler finds the sentence ends by itself.
    textsett_rec32 ts = Settings();
    ts.SetMarkerAuto(15, true);
    SetTextSettings(ts);
    TTextTagHandler tags(1033, 1252);
    tags.LoadCurrentTextMarkers();
    // Without this record the <div> marks in a text are not known as section starts, so tests that
    // count sections pass section_tags as true.
    if (section_tags) {
      TStoredTagRec section;
      section.tag = u"<div>";
      section.description = u"section";
      tags.AddRecord(section);
      tags.PrepareTags(0);
    }
    auto holder = std::make_unique<T_WholeWordlistHolder>(lt_wordlist_index, nullptr, &tags, false, false);
    holder->StartAnIndexHandler(W(Base()), mode);
    // The handler belongs to the holder and exists after StartAnIndexHandler, so this reference
    // must not outlive the holder.
    TIndexHandler& index = *holder->IndexHandler();
    if (!index.LoadedTheFiles()) return false;
    std::int32_t converted = 0;
    if (!holder->MakeWordlist(chosen, 0, converted, lt_wordlist_index)) return false;
    return index.ProcessAfterWordHandling(1, u"notes");
  }
};

// --- golden bytes -------------------------------------------------------------------------

TEST_F(IndexTest, NewIndexOfOneTextGoldenBytes) {
  ASSERT_TRUE(BuildThroughHolder({Write("t.txt", "a b a")}));
  const Bytes tokens = Tokens();
  // The file is 61 bytes of head and count, three records of 16 bytes and a settings block of
  // 3352, 3461 bytes together, with nothing after the block.
  ASSERT_EQ(tokens.size(), 61u + 48u + 3352u);
  EXPECT_EQ(I32(tokens, 0), CurrentSignature(tool_wordlist));
  EXPECT_EQ(I32(tokens, 4), 0);
  EXPECT_EQ(I32(tokens, 8), 1);
  EXPECT_EQ(I32(tokens, 12), -1);
  // The signature text is stored with its length in byte 16 and its characters from 17. The count
  // stays at 57 whatever that length is.
  EXPECT_EQ(tokens[16], list_signature32(23).size());
  EXPECT_EQ(std::string(tokens.begin() + 17, tokens.begin() + 17 + tokens[16]), list_signature32(23));
  EXPECT_EQ(I32(tokens, 57), 3);
  // Records: type, next of the same type, text from 1, position.
  const Bytes records(tokens.begin() + 61, tokens.begin() + 61 + 48);
  // The tokens of "a b a" lie at bytes 0, 2 and 4. Token 0 is type 0 and links to token 2, the
  // next "a"; tokens 1 and 2 end their chains with -1. Token 2 is type 0 as well, but as the last
  // token it has the top bit set, giving 0x80000000.
  const Bytes golden_records{0, 0, 0, 0,    2,    0,    0,    0,    1, 0, 0, 0, 0, 0, 0, 0,  //
                             1, 0, 0, 0,    0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 2, 0, 0, 0,  //
                             0, 0, 0, 0x80, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 4, 0, 0, 0};
  EXPECT_EQ(records, golden_records);
  // The settings block starts with the running-word offset 0 stored as -1.
  EXPECT_EQ(I32(tokens, 61 + 48), -1);
  TWordlistIndexSettingsRec32 block;
  // The block starts at byte 109, which is not a multiple of four, so it is copied out rather than
  // read in place through a cast pointer.
  std::memcpy(block.data(), tokens.data() + 61 + 48, 3352);
  EXPECT_EQ(block.Association().Version(), 7);
  EXPECT_GE(block.IndexVersion(), 1u);

  const Bytes types = TypesBytes();
  ASSERT_GT(types.size(), 61u + 8u + 2 * 36u + 4u);
  // Both files open with the same 57 bytes; what follows differs, a token count in one and a type
  // count in the other.
  EXPECT_EQ(Bytes(types.begin(), types.begin() + 57), Bytes(tokens.begin(), tokens.begin() + 57));
  EXPECT_EQ(I32(types, 57), 2);
  EXPECT_EQ(I32(types, 61), 69);           // type 0 right after the table
  EXPECT_EQ(I32(types, 65), 69 + 36 + 2);  // type 1 after type 0's record and "A\0"
  // Each record is nine 32-bit values followed by the word and a zero byte. For A they are 0, 2,
  // 0, 3, 1, 2 and three times -1, where the first three are first token, last token and type
  // number. The rows break after 19 bytes, in the middle of the fifth value, so count bytes and
  // not rows when changing a field.
  const Bytes golden_types{
      0, 0, 0, 0, 2, 0,    0,    0,    0,    0,    0,    0,    3,    0,    0,    0,    1,    0,   0,
      0, 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'A', 0,
      1, 0, 0, 0, 1, 0,    0,    0,    1,    0,    0,    0,    2,    0,    0,    0,    1,    0,   0,
      0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'B', 0};
  EXPECT_EQ(Bytes(types.begin() + 69, types.begin() + 69 + static_cast<std::ptrdiff_t>(golden_types.size())),
            golden_types);
  const TIndexTypes read = ReadTypes();
  // Words that come through the holder are stored in upper case, while those given to BuildDirect
  // keep the form they were handed in.
  ASSERT_EQ(read.words, (std::vector<WideString>{u"A", u"B"}));
  EXPECT_EQ(read.notes.Count(), 1);
  EXPECT_TRUE(fs::exists(Base().string() + ".stats"));
  EXPECT_TRUE(fs::exists(Base().string() + ".markup"));
}

TEST_F(IndexTest, AFullStopEndingASentenceMarksItsToken) {
  ASSERT_TRUE(BuildThroughHolder({Write("s.txt", "dog. The cat")}));
  const Bytes tokens = Tokens();
  ASSERT_EQ(I32(tokens, 57), 3);
  // The upper four bits of the type number are flags, so they are masked off before comparing.
  // "dog" carries 0x3 there for its full stop, "The" has none, and "cat" has 0x8 as the last token
  // over type number 2.
  EXPECT_EQ(TokenAt(tokens, 0).word_type_number & 0xF0000000u, 0x30000000u);
  EXPECT_EQ(TokenAt(tokens, 1).word_type_number & 0xF0000000u, 0u);
  EXPECT_EQ(TokenAt(tokens, 2).word_type_number, 0x80000002u);
}

TEST_F(IndexTest, ASingleByteRunThatMeetsAUtf16TextTurnsTheIndexToUtf16) {
  ASSERT_TRUE(BuildThroughHolder({Write("1.txt", "cafe tea"), Write("2.txt", Utf16LE(u"caf\u00e9 cafe"))}));
  TIndexTypes types;
  WideString why;
  // The second argument asks for UTF-16 words and the 4 is the real token count, two from each
  // text.
  ASSERT_TRUE(ReadTypesFile(Base().string() + ".types", true, 4, types, why)) << Utf16ToUtf8(why);
  ASSERT_EQ(types.words.size(), 3u);
  EXPECT_EQ(types.words[0], u"CAFE");
  EXPECT_EQ(types.words[1], u"TEA");
  EXPECT_EQ(types.words[2], u"CAF\u00c9");
  // "cafe" was first met as single-byte text and again as UTF-16. Both must fall on type 0, giving
  // a frequency of 2 over two texts, while the accented form becomes a type of its own.
  EXPECT_EQ(types.recs[0].freq, 2);
  EXPECT_EQ(types.recs[0].n_texts, 2);
  TWordlistIndexSettingsRec32 block;
  const Bytes tokens = Tokens();
  // Four tokens put the settings block at 61 + 64 = 125.
  std::memcpy(block.data(), tokens.data() + 61 + 4 * 16, 3352);
  EXPECT_TRUE(block.IsUnicode());
}

// Texts read on worker threads hand their tokens, type/token chunks and
// section starts to the index at their turn: the four files are those of
// one thread, a UTF-16 text after single-byte ones among the texts (the
// index turns to UTF-16 before its tokens).
TEST_F(IndexTest, TextsReadOnWorkersGiveTheFilesOfOneThread) {
  std::vector<fs::path> files;
  for (int i = 0; i < 7; ++i) {
    std::string text;
    // Text i has 400 + 300 * i words drawn from 37 + i different ones, so most types recur from
    // text to text and their chains cross text borders. A section starts at each 90th word and a
    // full stop follows each eleventh.
    for (int w = 0; w < 400 + 300 * i; ++w) {
      if (w % 90 == 0) text += "<div>";
      text += "w" + std::to_string((w * 7 + i) % (37 + i)) + (w % 11 == 10 ? ". " : " ");
    }
    files.push_back(Write("t" + std::to_string(i) + ".txt", text));
    // The UTF-16 text goes in fifth, after four single-byte texts and before three more, so the
    // change of encoding falls in the middle of the run.
    if (i == 3) files.push_back(Write("u.txt", Utf16LE(u"caf\u00e9 <div>w1 w2. w3 na\u00efve")));
  }
  std::vector<std::vector<Bytes>> built;
  // The one-thread run comes first, so built[0] is the reference that the four-thread run in
  // built[1] is held against.
  for (std::int32_t workers : {1, 4}) {
    SCOPED_TRACE(workers);
    SetWorkerThreadsSetting(workers);
    ASSERT_TRUE(BuildThroughHolder(files, ifom_new, true));
    built.push_back(AllFour());
    // The next build makes a new index (an index there would be added to).
    for (const char16_t* ext : kIndexExtensions) fs::remove(Base().string() + Utf16ToUtf8(ext));
  }
  SetWorkerThreadsSetting(0);
  ASSERT_EQ(built[0].size(), 4u);
  for (std::size_t f = 0; f < 4; ++f) EXPECT_EQ(built[1][f], built[0][f]) << Utf16ToUtf8(kIndexExtensions[f]);
  // The sections were kept.
  EXPECT_EQ(I32(built[0][3], 8), 106);
}

// --- adding ------------------------------------------------------------------------------------

TEST_F(IndexTest, AddingATextExtendsChainsAndCounts) {
  ASSERT_TRUE(BuildThroughHolder({Write("1.txt", "the cat the")}));
  ASSERT_TRUE(BuildThroughHolder({Write("2.txt", "cat dog")}, ifom_add));
  const Bytes tokens = Tokens();
  ASSERT_EQ(I32(tokens, 57), 5);
  // Token 1 was the end of the "cat" chain in the first build. The add has to rewrite that old
  // record so it links to token 3, the "cat" of the new text, and not merely append records.
  EXPECT_EQ(TokenAt(tokens, 1).next_known_token, 3);
  // A word already in the index keeps its type number, here 1, and a new word takes the next free
  // one, so "dog" becomes 2.
  EXPECT_EQ(TokenAt(tokens, 3).word_type_number, 1u);
  EXPECT_EQ(TokenAt(tokens, 4).word_type_number, 0x80000002u);
  // The added text is the index's second text.
  EXPECT_EQ(TokenAt(tokens, 3).file_number, 2);
  const TIndexTypes types = ReadTypes();
  ASSERT_EQ(types.words, (std::vector<WideString>{u"THE", u"CAT", u"DOG"}));
  EXPECT_EQ(types.recs[1].freq, 2);
  EXPECT_EQ(types.recs[1].n_texts, 2);
  EXPECT_EQ(types.recs[1].first_token_place, 1);
  EXPECT_EQ(types.recs[1].last_token_place, 3);
  EXPECT_EQ(types.recs[0].n_texts, 1);
  EXPECT_EQ(types.recs[2].n_texts, 1);
  // The old set is kept as the backup.
  EXPECT_EQ(I32(FileBytes(Base().string() + ".tokens.bak"), 57), 3);
}

TEST_F(IndexTest, AddingGivesTheSameFilesAsBuildingAtOnce) {
  const auto first = Words({u"x", u"y", u"x"});
  const auto second = Words({u"y", u"z", u"x", u"z"});
  ASSERT_TRUE(BuildDirect(Base(), {first, second}, ifom_new));
  const std::vector<Bytes> at_once = AllFour();
  for (const char16_t* ext : kIndexExtensions) fs::remove(Base().string() + Utf16ToUtf8(ext));
  ASSERT_TRUE(BuildDirect(Base(), {first}, ifom_new));
  ASSERT_TRUE(BuildDirect(Base(), {second}, ifom_add));
  const std::vector<Bytes> added = AllFour();
  // The comparison stops after the seventh record, at byte 61 + 112 = 173, where the settings
  // block begins.
  const Bytes a = at_once[0], b = added[0];
  // Tokens, chains and types alike; the notes differ by the add note.
  EXPECT_EQ(Bytes(a.begin(), a.begin() + 61 + 7 * 16), Bytes(b.begin(), b.begin() + 61 + 7 * 16));
  TIndexTypes ta, tb;
  WideString why;
  ASSERT_TRUE(ReadTypesFile(Base().string() + ".types", false, 7, tb, why));
  // x occurs in both texts and z twice in the second alone, so the text count must grow once per
  // text and not once per token.
  EXPECT_EQ(tb.recs[0].n_texts, 2);
  EXPECT_EQ(tb.recs[2].n_texts, 1);
}

TEST_F(IndexTest, CollatorEqualFormsAreOneTypeAndTheFirstFormIsKept) {
  // The first two words are the same letter shapes coded differently, one with a single accented
  // character and one with e followed by a combining accent. They share type 0, while plain "cafe"
  // is a second type.
  ASSERT_TRUE(BuildDirect(Base(), {{u"caf\u00e9", u"cafe\u0301", u"cafe"}}, ifom_new, {}, true));
  const TIndexTypes types = ReadTypes(true);
  ASSERT_EQ(types.words.size(), 2u);
  EXPECT_EQ(types.words[0], u"caf\u00e9");
  EXPECT_EQ(types.recs[0].freq, 2);
  // A word equal to a seed key of the word-list tree is an ordinary type.
  ASSERT_TRUE(BuildDirect(Base(), {{u"M_8z"}}, ifom_new, {}, true, nullptr, true));
  EXPECT_EQ(ReadTypes(true).words, (std::vector<WideString>{u"M_8z"}));
}

TEST_F(IndexTest, AnOpenIndexSavedUnderAnotherNameIsACompleteCopyWithTheHoldersNotes) {
  TCVStatsList stats(nullptr, &NewEntryOf<TStatsEntry>, CurrentSignature(tool_wordlist));
  // The statistics list is handed in so that the index has a .stats file for the copy to take
  // along.
  ASSERT_TRUE(BuildDirect(Base(), {Words({u"a", u"b", u"a"})}, ifom_new, {}, false, &stats));
  const std::vector<Bytes> before = AllFour();
  auto holder = NewHolder(lt_wordlist_index);
  ASSERT_TRUE(holder->OpenAnIndexAndLoadWords(W(Base())));
  holder->MainNotes().Clear();
  holder->MainNotes().Add(u"a note of the copy");
  const fs::path copy = dir_ / "copy.tokens";
  ASSERT_TRUE(holder->SaveToFile(W(copy), 0, 0, 0));
  // Notes are stored in the .types file, so changing them leaves the tokens file of the copy equal
  // to the source byte for byte.
  EXPECT_EQ(FileBytes(copy), before[0]);
  TIndexTypes types;
  WideString why;
  ASSERT_TRUE(ReadTypesFile(dir_ / "copy.types", false, 3, types, why));
  ASSERT_EQ(types.notes.Count(), 1);
  EXPECT_EQ(types.notes.Strings(0), u"a note of the copy");
  EXPECT_TRUE(fs::exists(dir_ / "copy.stats"));
  EXPECT_TRUE(fs::exists(dir_ / "copy.markup"));
  EXPECT_EQ(AllFour(), before) << "the source index is untouched";
  // The same name again: the copy is replaced whole, its old files kept as backups.
  ASSERT_TRUE(holder->SaveToFile(W(copy), 0, 0, 0));
  // The first copy had the same tokens as the source, so its backup is compared with before[0]
  // too.
  EXPECT_EQ(FileBytes(dir_ / "copy.tokens.bak"), before[0]);
}

TEST_F(IndexTest, TheRelationshipsListOfAnOpenIndexIsSavedAndReadBack) {
  ASSERT_TRUE(BuildDirect(Base(), {Words({u"a", u"b", u"a"})}, ifom_new));
  const fs::path file = dir_ / "pairs.rel";
  {
    // The first holder lives in its own block and is gone before the file is read, so the pair
    // found later can have come from the file alone.
    auto holder = NewHolder(lt_wordlist_index);
    // Without an index there is no relationships list to save.
    holder->SetHolderListType(lt_relationships);
    EXPECT_FALSE(holder->SaveToFile(W(file), 0, 0, 0));
    ASSERT_TRUE(holder->OpenAnIndexAndLoadWords(W(Base())));
    TMutualInfoList& pairs = *holder->IndexHandler()->fMutualInfoList;
    TMutual_info_recFeb2016 r;
    r.joint = 2;
    // 1.5 has an exact binary form, which is why the value read back can be compared with plain
    // equality.
    r.scores[mi_mi] = 1.5f;
    r.type1 = 0;
    r.type2 = 1;
    pairs.AddPair(r, u"A", u"B");
    // The list type decides what SaveToFile writes: with lt_wordlist_index it copies the index,
    // with lt_relationships it writes the pairs.
    holder->SetHolderListType(lt_relationships);
    ASSERT_TRUE(holder->SaveToFile(W(file), 0, 0, 0));
  }
  auto holder = NewHolder(lt_wordlist_index);
  // The pairs are read into a list held by the index handler, so the index is opened before the
  // relationships file.
  ASSERT_TRUE(holder->OpenAnIndexAndLoadWords(W(Base())));
  ASSERT_TRUE(holder->ReadWholeFromFile(W(file), tool_wordlist));
  EXPECT_EQ(holder->HolderListType(), lt_relationships);
  EXPECT_EQ(holder->ExtraStuffParentFilename(), W(Base()) + u".tokens");
  const TMutualInfoList& pairs = *holder->IndexHandler()->fMutualInfoList;
  ASSERT_EQ(pairs.Count(), 1);
  EXPECT_EQ(pairs.Entry(0)->word2, u"B");
  EXPECT_EQ(pairs.MIData(0).type2, 1u);
  EXPECT_EQ(pairs.MIData(0).scores[mi_mi], 1.5f);
}

// --- no loss ---------------------------------------------------------------------------------------

TEST_F(IndexTest, AnAddThatFailsAtAnyByteLeavesTheFourFilesAsTheyWere) {
  TCVStatsList stats(nullptr, &NewEntryOf<TStatsEntry>, CurrentSignature(tool_wordlist));
  ASSERT_TRUE(BuildDirect(Base(), {Words({u"a", u"b", u"a"})}, ifom_new, {}, false, &stats));
  const std::vector<Bytes> before = AllFour();
  // AllFour gives empty bytes for a missing file, so two missing files would compare as equal.
  // These checks make sure there is something to lose.
  ASSERT_FALSE(before[0].empty());
  ASSERT_FALSE(before[2].empty());
  // The sizes the add writes: the two index files.
  const std::int64_t total = static_cast<std::int64_t>(before[0].size() + before[1].size()) + 200;
  // Budgets 0 to 255 are tried one by one, which covers the head, the records and the start of the
  // settings block in the tokens file. After that, steps of 97 keep the number of builds down.
  for (std::int64_t budget = 0; budget < total; budget += (budget < 256 ? 1 : 97)) {
    // Each file opened gets a failing stream with the full budget of its own, so the budget counts
    // bytes per file and not over the whole save.
    auto factory = [budget](const fs::path& p) -> std::unique_ptr<TStream> {
      return std::make_unique<TFailingStream>(std::make_unique<TFileStream>(p, TFileStream::Mode::Create), budget);
    };
    const bool ok = BuildDirect(Base(), {Words({u"c", u"a"})}, ifom_add, factory, false, &stats);
    // A build that succeeds has changed the index, so the bytes in before no longer apply and the
    // loop has to end here.
    if (ok) break;  // enough bytes: the rest of the loop would succeed too
    EXPECT_EQ(AllFour(), before) << "budget " << budget;
    // New content is written beside the old under the .cv7new ending, and a failed save must not
    // leave such a file behind.
    for (const char16_t* ext : kIndexExtensions)
      EXPECT_FALSE(fs::exists(Base().string() + Utf16ToUtf8(ext) + ".cv7new")) << budget;
  }
}

TEST_F(IndexTest, TokensPastThirtyTwoBitPositionsAreRefused) {
  TIndexHandler h(nullptr, W(Base()), ifom_new, Settings());
  ASSERT_TRUE(h.LoadedTheFiles());
  std::int32_t types = 0;
  TIndexTokenArgs a;
  a.text = u"w";
  a.text_number = 1;
  a.running_words = 1;
  // The position is widened to 64 bits before the 1 is added, since the sum 2147483648 would
  // overflow a 32-bit integer. It is the first value the signed 32-bit position of a record cannot
  // hold.
  a.byte_position = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  EXPECT_FALSE(h.HandleAWord(types, a));
  a.byte_position = 0;
  // The position is in range again, so this refusal comes from the earlier one: a lost token
  // cannot be skipped, as the index would then lack a word without saying so.
  EXPECT_FALSE(h.HandleAWord(types, a)) << "the run has failed";
  EXPECT_FALSE(h.ProcessAfterWordHandling(1, u""));
  EXPECT_FALSE(fs::exists(Base().string() + ".tokens"));
}

// --- damaged and foreign files ----------------------------------------------------------------

class IndexDamageTest : public IndexTest {
 protected:
  void SetUp() override {
    IndexTest::SetUp();
    ASSERT_TRUE(BuildDirect(Base(), {Words({u"a", u"b", u"a"}), Words({u"b", u"c"})}, ifom_new));
    tokens_ = Tokens();
    types_ = TypesBytes();
  }
  // The handler is local, so it is gone when the answer is returned and does not outlast the call
  // into the next Put.
  bool OpensReadOnly() {
    TIndexHandler h(nullptr, W(Base()), ifom_read_only, Settings());
    return h.LoadedTheFiles();
  }
  // Opening the stream empties an existing file first, so a shorter content leaves no old tail.
  // The temporary closes it at the end of the statement, before the index is opened again.
  void Put(const std::string& ext, const Bytes& b) {
    std::ofstream(Base().string() + ext, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  Bytes tokens_, types_;
  ScriptedDialogService dialogs_;
};

TEST_F(IndexDamageTest, OneOfTheTwoFilesMissingWarnsAndFails) {
  ASSERT_TRUE(OpensReadOnly());
  fs::remove(Base().string() + ".types");
  EXPECT_FALSE(OpensReadOnly());
  // One request in total also shows that the good open before it asked nothing.
  EXPECT_EQ(dialogs_.Requests().size(), 1u);
  Put(".types", types_);
  fs::remove(Base().string() + ".tokens");
  EXPECT_FALSE(OpensReadOnly());
  // Adding to such a pair is refused too, and nothing is made.
  EXPECT_FALSE(BuildDirect(Base(), {Words({u"d"})}, ifom_add));
  EXPECT_FALSE(fs::exists(Base().string() + ".tokens"));
}

TEST_F(IndexDamageTest, AnotherToolsFilesAreNeverOverwrittenByAnAdd) {
  Bytes foreign = tokens_;
  // An exclusive or with a value other than zero changes the byte whatever it was, so the
  // signature is certain to differ.
  foreign[0] ^= 0x55;  // another signature
  Put(".tokens", foreign);
  Bytes foreign_types = types_;
  foreign_types[0] ^= 0x55;
  Put(".types", foreign_types);
  EXPECT_FALSE(BuildDirect(Base(), {Words({u"d"})}, ifom_add));
  EXPECT_EQ(Tokens(), foreign);
  EXPECT_EQ(TypesBytes(), foreign_types);
}

TEST_F(IndexDamageTest, EveryCutOfEitherFileFailsCleanly) {
  // The first 200 cuts are tried singly, as they cross the head, the count, the five records and
  // the start of the settings at 141. The cut at 0 leaves an empty file, which is a different case
  // from a missing one.
  for (std::size_t cut = 0; cut < tokens_.size(); cut += (cut < 200 ? 1 : 53)) {
    Put(".tokens", Bytes(tokens_.begin(), tokens_.begin() + static_cast<std::ptrdiff_t>(cut)));
    EXPECT_FALSE(OpensReadOnly()) << cut;
  }
  Put(".tokens", tokens_);
  for (std::size_t cut = 0; cut < types_.size(); ++cut) {
    Put(".types", Bytes(types_.begin(), types_.begin() + static_cast<std::ptrdiff_t>(cut)));
    EXPECT_FALSE(OpensReadOnly()) << cut;
  }
  Put(".types", types_);
  // With both files whole again the index opens, so the refusals above were due to the cuts.
  EXPECT_TRUE(OpensReadOnly());
}

// A damaged count in the headings after the records made the heading list
// raise out of the reader, which promises an answer.
TEST_F(IndexDamageTest, EveryByteOfTheTypesFileDamagedGivesAnAnswer) {
  for (std::size_t at = 0; at < types_.size(); ++at) {
    Bytes damaged = types_;
    damaged[at] = 0xFF;
    Put(".types", damaged);
    TIndexTypes types;
    WideString reason;
    // The answer itself is not checked: some bytes are 0xFF already, and others can change without
    // making the file unreadable. What counts is that nothing is thrown.
    EXPECT_NO_THROW(ReadTypesFile(Base().string() + ".types", false, 1 << 20, types, reason)) << at;
  }
}

TEST_F(IndexDamageTest, OutOfRangeFieldsAreRefused) {
  struct Damage {
    const char* what;
    const char* file;
    std::size_t at;
    std::int32_t value;
  };
  const std::size_t settings = 61 + 16 * 5;
  // The values sit just outside what this index allows. The valid tokens are 0 to 4, so a last
  // token of 5 is one too far; slot 0 must hold type number 0, not 2; and the first table entry
  // should be 73, where 12 points back into the head.
  const Damage cases[] = {
      {"token count beyond the file", ".tokens", 57, 1000},
      {"negative token count", ".tokens", 57, -1},
      {"type count beyond the file", ".types", 57, 100000},
      {"offset table pointing elsewhere", ".types", 61, 12},
      {"type number not its slot", ".types", 61 + 12 + 8, 2},
      {"last token past the tokens", ".types", 61 + 12 + 4, 5},
      {"span of 200", ".tokens", settings + TWordlistIndexSettingsRec32::kAssociation + 16, 200},
      {"largest cluster 103", ".tokens", settings + TWordlistIndexSettingsRec32::kOwn + 48, 103},
      {"smallest cluster 0", ".tokens", settings + TWordlistIndexSettingsRec32::kOwn + 32, 0},
  };
  for (const Damage& d : cases) {
    Bytes b = std::string(d.file) == ".tokens" ? tokens_ : types_;
    // The span is a 16-bit field, so two bytes are set; copying four would damage its neighbour as
    // well and blur which field was refused.
    if (std::string(d.what) == "span of 200") {
      b[d.at] = 200;
      b[d.at + 1] = 0;
    } else {
      std::memcpy(b.data() + d.at, &d.value, 4);
    }
    Put(d.file, b);
    EXPECT_FALSE(OpensReadOnly()) << d.what;
    Put(".tokens", tokens_);
    Put(".types", types_);
  }
  EXPECT_TRUE(OpensReadOnly());
}

// A damaged index is refused with its reason in the log: the file, the
// field and where it lies.
TEST_F(IndexDamageTest, ADamagedFileLogsItsFieldAndOffset) {
  struct Damage {
    const char* name;
    const char* file;
    std::size_t at;  // where a 32-bit value is put, or npos
    std::int32_t value;
    std::size_t cut;  // bytes cut from the end
    const char* field;
    std::int64_t offset;
    std::string what;
  };
  constexpr std::size_t npos = std::string::npos;
  // The file ends with the notes: their layout mark -1, then their count.
  const Bytes mark = {0xFF, 0xFF, 0xFF, 0xFF};
  // The search is for the last mark, because type records end in runs of 0xFF that would match
  // earlier. When nothing is found the result equals the file size, which the check below catches.
  const auto notes =
      static_cast<std::int64_t>(std::find_end(types_.begin(), types_.end(), mark.begin(), mark.end()) - types_.begin());
  ASSERT_LT(notes, static_cast<std::int64_t>(types_.size()));
  // Cutting this many bytes leaves notes + 6: the four bytes of the mark and two of the four count
  // bytes. The reader therefore reports a short read at notes + 4 that got 2.
  const auto cut_notes = static_cast<std::size_t>(static_cast<std::int64_t>(types_.size()) - notes - 6);
  const Damage cases[] = {
      {"token count huge", ".tokens", 57, 1000, 0, "count of tokens", 57,
       "token count out of range: 1000 in " + std::to_string(tokens_.size()) + " bytes"},
      {"type count huge", ".types", 57, 100000, 0, "count of types", 57,
       "type count out of range: 100000 in " + std::to_string(types_.size()) + " bytes"},
      {"type record out of range", ".types", 61 + 12 + 8, 2, 0, "type record", 61 + 12,
       "type record out of range (type 0)"},
      {"notes count cut", ".types", npos, 0, cut_notes, "notes", notes + 4,
       "short read: wanted 4 bytes at offset " + std::to_string(notes + 4) + ", got 2"},
  };
  const fs::path log = dir_ / "program.log";
  SetLogFilename(log);
  keeping_log = true;
  for (const Damage& d : cases) {
    Bytes b = std::string(d.file) == ".tokens" ? tokens_ : types_;
    if (d.at != npos) std::memcpy(b.data() + d.at, &d.value, 4);
    b.resize(b.size() - d.cut);
    Put(d.file, b);
    // The log is removed before each case, so a message found in it belongs to this damage and not
    // to an earlier one.
    fs::remove(log);
    EXPECT_FALSE(OpensReadOnly()) << d.name;
    // The offset in the message is where the reader began the item. For the type record that is
    // 73, the start of the record, though the damaged value lies at 81.
    const std::string expected =
        Base().string() + d.file + ": field \"" + d.field + "\" at offset " + std::to_string(d.offset) + ": " + d.what;
    const std::string text = damage::FileText(log);
    EXPECT_NE(text.find(expected), std::string::npos) << d.name << "\n" << text;
    Put(".tokens", tokens_);
    Put(".types", types_);
  }
  // Both settings live outside this test, so they are undone here and not left on for whatever
  // runs next.
  keeping_log = false;
  SetLogFilename(fs::path());
  EXPECT_TRUE(OpensReadOnly());
}

TEST_F(IndexDamageTest, AVersionZeroTypesFileHasShortRecords) {
  // Rewrite the types file in the older layout: 24-byte records.
  const TIndexTypes types = ReadTypes();
  Bytes old(types_.begin(), types_.begin() + 61);
  old[8] = 0;  // version 0
  const std::size_t n = types.recs.size();
  // Record offsets are counted from the start of the file, so the first is 61 + 4 * n, or 73 for
  // three types. A short record with a one-letter word and its zero takes 26 bytes, which puts the
  // next ones at 99 and 125.
  std::size_t pos = 61 + 4 * n;
  Bytes table(4 * n), body;
  for (std::size_t k = 0; k < n; ++k) {
    const auto p = static_cast<std::int32_t>(pos + body.size());
    std::memcpy(table.data() + 4 * k, &p, 4);
    Bytes rec(36);
    PutTypeRec(rec.data(), types.recs[k]);
    // The record is built in full and its last 12 bytes are dropped, the three values the older
    // layout does not have.
    body.insert(body.end(), rec.begin(), rec.begin() + 24);
    for (char16_t c : types.words[k]) body.push_back(static_cast<std::uint8_t>(c));
    body.push_back(0);
  }
  old.insert(old.end(), table.begin(), table.end());
  old.insert(old.end(), body.begin(), body.end());
  TMemoryStream tail;
  TIndexTypes copy = types;
  // Headings come before notes, the order in which the file holds them after the last type.
  copy.headings.SaveToStream(tail);
  copy.notes.SaveToStream(tail);
  old.insert(old.end(), tail.Bytes().begin(), tail.Bytes().end());
  Put(".types", old);
  ASSERT_TRUE(OpensReadOnly());
  const TIndexTypes back = ReadTypes();
  EXPECT_EQ(back.words, types.words);
  EXPECT_EQ(back.recs[0].freq, types.recs[0].freq);
  EXPECT_EQ(back.version, 0);
}

TEST_F(IndexDamageTest, ChainsThatRunBackwardsOrTooLongFailTheContextsRead) {
  TIndexHandler h(nullptr, W(Base()), ifom_read_only, Settings());
  ASSERT_TRUE(h.LoadedTheFiles());
  TConcordJumpToList places;
  ASSERT_TRUE(h.AddListOfAllContextsTo(u"a", places));
  ASSERT_EQ(places.Count(), 2);
  // File numbers in this list count from 0, while token records count texts from 1.
  EXPECT_EQ(places.Items(0).file_number, 0);
  EXPECT_EQ(places.Items(1).byte_position, 4u);
  Bytes loop = tokens_;
  const std::int32_t back = 0;  // token 2 ("a") points back to token 0
  // The link is the second value of a record, so for token 2 it lies at 61 + 32 + 4 = 97. Followed
  // blindly, the chain would run 0, 2, 0, 2 without end.
  std::memcpy(loop.data() + 61 + 16 * 2 + 4, &back, 4);
  Put(".tokens", loop);
  TIndexHandler h2(nullptr, W(Base()), ifom_read_only, Settings());
  // The index still opens, because links are not followed at that point; the bad one is found when
  // the contexts are read.
  ASSERT_TRUE(h2.LoadedTheFiles());
  TConcordJumpToList none;
  EXPECT_FALSE(h2.AddListOfAllContextsTo(u"a", none));
}

// Blocks of token records are read into the records' own memory: what a
// block holds is each stored record field by field, and a block the file
// can no longer give (here cut while open) is answered false with default
// records, no stale or half-read bytes. The blocks are large enough to be
// read from the file, not from the stream's buffer.
TEST_F(IndexTest, BlockReadsDecodeEachRecordAndAFailedOneLeavesDefaults) {
  std::vector<WideString> words;
  for (int i = 0; i < 10000; ++i) words.push_back(i % 3 == 0 ? u"a" : i % 3 == 1 ? u"b" : u"c");
  ASSERT_TRUE(BuildDirect(Base(), {words}, ifom_new));
  const Bytes tokens = Tokens();
  const fs::path file = Base().string() + ".tokens";
  TTokenFileReader reader, cut;
  WideString why;
  ASSERT_TRUE(reader.Open(file, why)) << Utf16ToUtf8(why);
  // The second reader is opened while the file is whole, so its failure later comes from the block
  // read and not from Open.
  ASSERT_TRUE(cut.Open(file, why));
  ASSERT_EQ(reader.Count(), 10000);
  std::vector<TTokensFileRec> block(8000);
  ASSERT_TRUE(reader.ReadBlock(1000, block));
  for (std::size_t i = 0; i < block.size(); ++i) {
    const TTokensFileRec stored = TokenAt(tokens, i + 1000);
    ASSERT_EQ(block[i].word_type_number, stored.word_type_number) << i;
    ASSERT_EQ(block[i].next_known_token, stored.next_known_token) << i;
    ASSERT_EQ(block[i].file_number, stored.file_number) << i;
    ASSERT_EQ(block[i].file_byte_position, stored.file_byte_position) << i;
  }
  // Tokens 2001 to 10000 would be needed, and the last one is 9999.
  EXPECT_FALSE(reader.ReadBlock(2001, block)) << "past the last token";
  // This leaves 5000 whole records and half of the next. Tokens 1000 to 4999 could still be read,
  // yet the whole block of 8000 must come back as defaults, so a caller cannot take a part for an
  // answer.
  fs::resize_file(file, 61 + 5000 * 16 + 8);
  EXPECT_FALSE(cut.ReadBlock(1000, block));
  for (const TTokensFileRec& r : block) {
    ASSERT_EQ(r.word_type_number, 0xFFFFFFFFu);
    ASSERT_EQ(r.next_known_token, -1);
    ASSERT_EQ(r.file_number, -1);
    ASSERT_EQ(r.file_byte_position, -1);
  }
}

TEST(ConcordJumpToList, RoundTripAndCuts) {
  TConcordJumpToList list;
  list.Add({0, 7});
  list.Add({2, 0xFFFFFFFF});
  list.Add({0, 9});
  // File 0 was added twice but is listed once.
  EXPECT_EQ(list.Filenumbers(), (std::vector<std::int32_t>{0, 2}));
  TMemoryStream s;
  list.SaveToStream(s);
  // A 32-bit count is followed by eight bytes for each entry, 28 bytes for three.
  ASSERT_EQ(s.Size(), 4 + 3 * 8);
  for (std::size_t cut = 0; cut < s.Bytes().size(); ++cut) {
    TMemoryStream part(Bytes(s.Bytes().begin(), s.Bytes().begin() + static_cast<std::ptrdiff_t>(cut)));
    TConcordJumpToList l;
    EXPECT_FALSE(l.ReadFromStream(part)) << cut;
  }
  // Saving left the stream at its end, so it is set back to the start before reading.
  s.SetPosition(0);
  TConcordJumpToList back;
  ASSERT_TRUE(back.ReadFromStream(s));
  // The largest unsigned position has to survive; taken as signed it would turn into -1.
  EXPECT_EQ(back.Items(1).byte_position, 0xFFFFFFFFu);
}

}  // namespace
}  // namespace cv7::wlhtest
