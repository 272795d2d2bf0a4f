// The general pieces a word-list index and its moving window use: zero-
// terminated word streams, the number-and-count list, the file-name and
// chunking forms, the index backup and the older relationship records.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/stream.h"
#include "platform/unicode.h"
#include "suite/general/cardinal_freq_list.h"
#include "suite/general/index_backup.h"
#include "suite/general/mutual_info_rec.h"
#include "suite/general/name_and_text_forms.h"
#include "suite/general/pchar_streams.h"
#include "tests/support/test_folder.h"

namespace cv7 {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes Of(TMemoryStream& s) { return s.Bytes(); }

// --- zero-terminated words -------------------------------------------------------------

TEST(PcharStreams, GoldenBytesOfBothModes) {
  TMemoryStream s;
  WriteWidePchar(s, u"ab\u00e9");
  WriteAnsiPchar(s, "xy");
  WriteWidePchar(s, u"");
  // A wide word ends with two zero bytes and a narrow one with a single zero. The empty wide word
  // is just its terminator, which gives 8 + 3 + 2 = 13 bytes.
  EXPECT_EQ(Of(s), (Bytes{'a', 0, 'b', 0, 0xE9, 0, 0, 0, 'x', 'y', 0, 0, 0}));
}

TEST(PcharStreams, AWordIsCutAtItsFirstZeroSoWhatIsReadIsWhatWasWritten) {
  TMemoryStream s;
  // The view is 5 units long with a zero in the middle. Writing all of it would leave "cd" in the
  // stream to be read as the next word, so "ab" and one terminator are written.
  WriteWidePchar(s, WideView(u"ab\0cd", 5));
  s.SetPosition(0);
  WideString w;
  ASSERT_TRUE(ReadWidePchar(s, w));
  EXPECT_EQ(w, u"ab");
  EXPECT_EQ(s.Remaining(), 0);
}

TEST(PcharStreams, EveryCutOfTheBytesFailsCleanly) {
  TMemoryStream full;
  WriteWidePchar(full, u"word");
  WriteAnsiPchar(full, "more");
  const Bytes bytes = full.Bytes();
  // The wide word takes 10 bytes and the narrow one 5. Cuts 0 to 9 must fail in the first word and
  // cuts 10 to 14 in the second, where the terminator is gone even if the four letters are there.
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    const Bytes part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
    std::size_t pos = 0;
    WideString w;
    AnsiString a;
    const bool wide_ok = ParseWidePchar(part, pos, w);
    // The second parse starts at the position left by the first, so it is tried only after the
    // first has succeeded.
    const bool both_ok = wide_ok && ParseAnsiPchar(part, pos, a);
    EXPECT_FALSE(both_ok) << cut;
    TMemoryStream s(part);
    EXPECT_FALSE(ReadWidePchar(s, w) && ReadAnsiPchar(s, a)) << cut;
  }
  std::size_t pos = 0;
  WideString w;
  AnsiString a;
  ASSERT_TRUE(ParseWidePchar(bytes, pos, w));
  ASSERT_TRUE(ParseAnsiPchar(bytes, pos, a));
  EXPECT_EQ(w, u"word");
  EXPECT_EQ(a, "more");
  // The position ends past the last terminator, at 15, ready for whatever follows.
  EXPECT_EQ(pos, bytes.size());
}

TEST(PcharStreams, AWordPastTheLimitIsRefused) {
  TMemoryStream s;
  WriteAnsiPchar(s, "abcdef");
  std::size_t pos = 0;
  AnsiString a;
  // The limit counts characters without the terminator: 6 letters are too many for 5 and fit 6. A
  // refusal leaves the position alone, so the same call can be repeated with a larger limit.
  EXPECT_FALSE(ParseAnsiPchar(s.Bytes(), pos, a, 5));
  EXPECT_EQ(pos, 0u);
  EXPECT_TRUE(ParseAnsiPchar(s.Bytes(), pos, a, 6));
}

// --- numbers with counts ----------------------------------------------------------------

TEST(CardinalAndFreqList, KeepsNumberOrderAndCounts) {
  TCardinalAndFreqList list;
  // Repeats raise a count and add no entry: 7 comes three times, 3 twice and 0xFFFFFFF0 once.
  for (std::uint32_t n : {7u, 3u, 7u, 0xFFFFFFF0u, 3u, 7u}) list.AddANumber(n);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Items(0).number, 3u);
  EXPECT_EQ(list.Items(0).freq, 2);
  EXPECT_EQ(list.Items(1).number, 7u);
  EXPECT_EQ(list.Items(1).freq, 3);
  // Numbers are compared unsigned, which puts 0xFFFFFFF0 last; as a signed value it would be -16
  // and come first.
  EXPECT_EQ(list.IndexOf(0xFFFFFFF0u), 2);
  EXPECT_EQ(list.IndexOf(4), -1);
  // The entry with the highest count moves to the front: 7 with 3 comes first, and 0xFFFFFFF0 with
  // 1 comes last.
  list.SortOnFrequencies(1);
  EXPECT_EQ(list.Items(0).number, 7u);
  EXPECT_EQ(list.Items(2).number, 0xFFFFFFF0u);  // equal counts: number order
  EXPECT_THROW(list.Items(3), std::exception);
}

TEST(CardinalAndFreqList, GoldenBytesRoundTripAndCuts) {
  TCardinalAndFreqList list;
  list.AddANumber(2);
  list.AddANumber(0x01020304);
  list.AddANumber(2);
  TMemoryStream s;
  list.SaveToStream(s);
  // The count comes first, then number and frequency for each entry, as 32-bit values with the low
  // byte first: 4 + 2 * 8 = 20 bytes.
  const Bytes golden{2, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 4, 3, 2, 1, 1, 0, 0, 0};
  ASSERT_EQ(s.Bytes(), golden);
  TMemoryStream in(golden);
  TCardinalAndFreqList back;
  ASSERT_TRUE(back.LoadFromStream(in));
  ASSERT_EQ(back.Count(), 2);
  EXPECT_EQ(back.Items(1).number, 0x01020304u);
  for (std::size_t cut = 0; cut < golden.size(); ++cut) {
    TMemoryStream part(Bytes(golden.begin(), golden.begin() + static_cast<std::ptrdiff_t>(cut)));
    TCardinalAndFreqList l;
    // An entry from before the read, to show that a failed load does not clear the list or leave
    // it half filled.
    l.AddANumber(9);
    EXPECT_FALSE(l.LoadFromStream(part)) << cut;
    EXPECT_EQ(l.Count(), 1) << "unchanged after a failed read";
  }
  // A count beyond the bytes left is refused before anything is allocated.
  TMemoryStream huge(Bytes{0xFF, 0xFF, 0xFF, 0x7F});
  // The count reads as 0x7FFFFFFF; at 8 bytes an entry that would ask for about 16 GiB.
  TCardinalAndFreqList l;
  EXPECT_FALSE(l.LoadFromStream(huge));
}

// --- names and chunks ---------------------------------------------------------------------

TEST(NameAndTextForms, FilenameWithInsertion) {
  // The insertion goes before the last dot of the file name. A dot in a folder name, as in /c.d/x,
  // does not count, nor does one that starts the name, as in .profile; without an extension the
  // text goes at the end.
  const struct {
    const char16_t* name;
    const char16_t* expected;
  } cases[] = {
      {u"/c/x.txt", u"/c/x_mw.txt"},       {u"/c/x", u"/c/x_mw"},         {u"/c.d/x", u"/c.d/x_mw"},
      {u"/c/.profile", u"/c/.profile_mw"}, {u"x.tar.gz", u"x.tar_mw.gz"}, {u"", u"_mw"},
  };
  for (const auto& c : cases) EXPECT_EQ(FilenameWithInsertion(c.name, u"_mw"), c.expected) << Utf16ToUtf8(c.expected);
}

// The separator stays at the end of its chunk. With n = 7 the first 7 characters are "ab,cd,e", so
// the break falls after the second comma. A stretch without a separator is cut at n characters,
// and n = 0 is treated as 1, so that the loop moves on. The indent is not counted: "def" still
// gets its full 3 characters after the tab.
TEST(NameAndTextForms, StringInNCharacterChunksBreaksAfterTheLastSeparator) {
  const struct {
    const char16_t* text;
    int n;
    const char16_t* expected;
  } cases[] = {
      {u"ab,cd,ef", 8, u"ab,cd,ef"},
      {u"ab,cd,ef", 7, u"ab,cd,\r\n\tef"},
      {u"ab,cd,ef", 4, u"ab,\r\n\tcd,\r\n\tef"},
      {u"abcdefgh", 3, u"abc\r\n\tdef\r\n\tgh"},
      {u"", 3, u""},
      {u"abc", 0, u"a\r\n\tb\r\n\tc"},
  };
  for (const auto& c : cases) EXPECT_EQ(StringInNCharacterChunks(c.text, c.n, u"\t", u','), c.expected) << c.n;
}

// --- the index backup ------------------------------------------------------------------------

std::string Content(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(IndexBackup, BacksUpTheFilesThereAndTouchesNothingElse) {
  TestFolder folder("ixbak");
  const fs::path base = folder.Path() / "corpus";
  std::ofstream(base.string() + ".tokens") << "T1";
  std::ofstream(base.string() + ".types") << "Y1";
  std::ofstream(base.string() + ".other") << "O";
  std::ofstream(base.string() + ".stats.bak") << "old stats backup";
  // One file of the index is enough to name it: the extension is dropped and the others are found
  // from the base.
  const WideString name = Utf8ToUtf16(base.string() + ".tokens");
  ASSERT_TRUE(TryToBackupIndexFiles(name));
  EXPECT_EQ(Content(base.string() + ".tokens.bak"), "T1");
  EXPECT_EQ(Content(base.string() + ".types.bak"), "Y1");
  EXPECT_EQ(Content(base.string() + ".stats.bak"), "old stats backup");  // no .stats: its backup stays
  EXPECT_FALSE(fs::exists(base.string() + ".markup.bak"));
  // A file replaced by rename later leaves its backup with the old bytes.
  std::ofstream(base.string() + ".new") << "T2";
  // A rename swaps what the name points to and leaves the old file's bytes alone, so the backup
  // would hold T1 whether it is a copy or a second link to the old file.
  fs::rename(base.string() + ".new", base.string() + ".tokens");
  EXPECT_EQ(Content(base.string() + ".tokens.bak"), "T1");
  // The second run has to replace backups that already exist.
  ASSERT_TRUE(TryToBackupIndexFiles(name));
  EXPECT_EQ(Content(base.string() + ".tokens.bak"), "T2");

  // Deleting covers the files of the index but neither the unrelated .other nor the backups, which
  // are needed to go back.
  ASSERT_TRUE(TryToDeleteIndexFiles(name));
  EXPECT_FALSE(fs::exists(base.string() + ".tokens"));
  EXPECT_FALSE(fs::exists(base.string() + ".types"));
  EXPECT_TRUE(fs::exists(base.string() + ".other"));
  EXPECT_TRUE(fs::exists(base.string() + ".tokens.bak"));
}

// The extension is looked for after the last slash, so the dot in the folder a.b is left alone and
// a name without an extension comes back unchanged.
TEST(IndexBackup, BaseName) {
  EXPECT_EQ(IndexBaseName(u"/a.b/c.tokens"), u"/a.b/c");
  EXPECT_EQ(IndexBaseName(u"/a.b/c"), u"/a.b/c");
}

// --- relationship records --------------------------------------------------------------------

TEST(MutualInfoRec, StoredGoldenBytesAndTheOlderRecordConverted) {
  TMutual_info_recFeb2016 r;
  r.n_texts = 1;
  r.freq1 = 2;
  r.freq2 = 3;
  r.joint = 4;
  r.distance = -1;
  for (int i = 0; i < 7; ++i) r.scores[static_cast<std::size_t>(i)] = static_cast<float>(i) + 0.5f;
  const auto stored = r.Stored();
  // The distance is stored in bytes 16 to 19 as a signed value, so -1 gives FF throughout.
  EXPECT_EQ(stored[16], 0xFF);
  EXPECT_EQ(stored[19], 0xFF);
  float mi = 0;
  // The scores start at byte 20 with 4 bytes each, so scores[1], which is 1.5, is at 24. They are
  // copied out with memcpy because a byte array may not be read through a float pointer.
  std::memcpy(&mi, stored.data() + 24, 4);
  EXPECT_EQ(mi, 1.5f);
  // The bytes behind the seven scores are written as zeros, so equal records give equal bytes.
  for (std::size_t i = 48; i < 84; ++i) EXPECT_EQ(stored[i], 0) << i;
  const TMutual_info_recFeb2016 back = TMutual_info_recFeb2016::FromStored(stored);
  EXPECT_EQ(back.distance, -1);
  EXPECT_EQ(back.scores, r.scores);

  std::array<std::uint8_t, 56> old{};
  old[0] = 7;  // texts
  const float in_old[7] = {0.25f /*Dice*/, 3.0f /*MI3*/, 4.0f /*Z*/, 5.0f /*LL*/, 1.0f /*MI*/, 6.0f /*LR*/, 2.0f /*T*/};
  // The older record also keeps its scores from byte 20, but in another order.
  for (int i = 0; i < 7; ++i) std::memcpy(old.data() + 20 + 4 * i, &in_old[i], 4);
  const TMutual_info_recFeb2016 c = TMutual_info_Rec32FromOld(old);
  EXPECT_EQ(c.n_texts, 7);
  // The values show where each score moves: MI goes from fifth place to second, and T from last to
  // just before LR. Copying them in order would swap their meanings without any error.
  EXPECT_EQ(c.scores, (std::array<float, 7>{0.25f, 1.0f, 3.0f, 4.0f, 5.0f, 2.0f, 6.0f}));
}

}  // namespace
}  // namespace cv7
