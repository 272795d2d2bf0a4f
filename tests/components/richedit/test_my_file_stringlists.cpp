/*
 * Writes small byte files to a test folder, loads them into a TCVSourceTextFileStringList and
 * compares lines, paragraph starts and the mapping from file byte to shown character with values
 * worked out by hand. For text not ending in a break, the starts hold the byte offset after each
 * break and then the end of the text. A CR LF pair is two characters in the file but one in the
 * text shown, so the mapping takes one off per pair passed. Tests reuse one list for several
 * loads, so a load must replace what the previous one left.
 */
#include <algorithm>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "components/richedit/bare_assemb2.h"
#include "components/richedit/my_file_stringlists.h"
#include "suite/general/enciphered_texts.h"
#include "suite/general/mykpsmall.h"
#include "tests/support/test_folder.h"

namespace cv7 {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<WideString>;

constexpr LCID kEnglishUS = 0x0409;
constexpr LCID kJapanese = 0x0411;

// Puts the byte order mark first, so unit k of the text lies at byte 2 + 2k. The offsets expected
// in the tests below rest on that.
Bytes Utf16File(std::u16string_view text, bool big_endian = false) {
  Bytes out = big_endian ? Bytes{0xFE, 0xFF} : Bytes{0xFF, 0xFE};
  for (char16_t c : text) {
    const auto lo = static_cast<std::uint8_t>(c & 0xFF), hi = static_cast<std::uint8_t>(c >> 8);
    out.push_back(big_endian ? hi : lo);
    out.push_back(big_endian ? lo : hi);
  }
  return out;
}

Bytes BytesOf(std::string_view s) { return Bytes(s.begin(), s.end()); }

class SourceTextLoader : public ::testing::Test {
 protected:
  bool Load(const Bytes& bytes, std::string_view name = "text.txt") {
    const auto path = folder_ / std::string(name);
    WriteTestFile(path, bytes);
    return list_.LoadFromFile(path);
  }
  std::vector<std::int32_t> Starts() const {
    auto s = list_.source_text_para_starts();
    return {s.begin(), s.end()};
  }
  TestFolder folder_{"source-text"};
  TCVSourceTextFileStringList list_{kEnglishUS};
};

// The file holds the mark at 0, "a" at 2, CR at 4, LF at 6 and "b" at 8, and ends at 10, hence the
// starts 8 and 10. Byte 8 is unit 8 / 2 - 1 = 3, less one for the break passed, which gives 2.
TEST_F(SourceTextLoader, Utf16WithCrLfRecordsFileOffsetsAndCountsABreakAsOneCharacter) {
  ASSERT_TRUE(Load(Utf16File(u"a\r\nb")));
  EXPECT_EQ(list_.Lines(), (Lines{u"a", u"b"}));
  EXPECT_TRUE(list_.windows_format);
  EXPECT_TRUE(list_.SaveUnicode);
  EXPECT_EQ(Starts(), (std::vector<std::int32_t>{8, 10}));
  EXPECT_EQ(list_.RichedCharacterPosition(2), 0);
  EXPECT_EQ(list_.RichedCharacterPosition(8), 2);  // "b" after "a" and one break
  EXPECT_EQ(list_.Text(), u"a\nb");
}

// With a lone LF, file and shown text have the same number of characters: byte 6 is unit 6 / 2 - 1
// = 2 and nothing is taken off.
TEST_F(SourceTextLoader, LineFeedsOnlyLeaveThePositionsUncorrected) {
  ASSERT_TRUE(Load(Utf16File(u"a\nb")));
  EXPECT_FALSE(list_.windows_format);
  EXPECT_EQ(list_.RichedCharacterPosition(6), 2);
}

TEST_F(SourceTextLoader, GroupsOfBreaksLeaveEmptyLines) {
  struct Case {
    std::u16string text;
    Lines lines;
  };
  // A break at the very end opens no further line, while n breaks in a row between two texts leave
  // n - 1 empty ones. A zero unit ends the text, so the "b" behind it is dropped.
  const Case cases[] = {
      {u"a\r\n\r\nb", {u"a", u"", u"b"}},
      {u"a\n\n\nb", {u"a", u"", u"", u"b"}},
      {u"a\rb", {u"a", u"b"}},
      {u"a\r\n", {u"a"}},
      {u"", {}},
      {u"x\ty\x01z", {u"x\ty\x01z"}},  // other control characters belong to the line
      {std::u16string(u"a\0b", 3), {u"a"}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Load(Utf16File(c.text)));
    EXPECT_EQ(list_.Lines(), c.lines);
  }
  // Loaded again because the loop leaves its last case in the list. Byte 12 is unit 5, and two
  // breaks lie before it, so the position is 3.
  ASSERT_TRUE(Load(Utf16File(u"a\r\n\r\nb")));
  EXPECT_EQ(Starts(), (std::vector<std::int32_t>{8, 12, 14}));
  EXPECT_EQ(list_.RichedCharacterPosition(12), 3);  // "a", two breaks, then "b"
}

// Both byte orders put each unit at the same offset, so the starts must agree as well as the
// lines.
TEST_F(SourceTextLoader, BigEndianLoadsAsItsLittleEndianTwin) {
  const std::u16string text = u"caf\u00E9\r\n\u65E5\u672C\r\n";
  ASSERT_TRUE(Load(Utf16File(text)));
  const Lines lines = list_.Lines();
  const auto starts = Starts();
  ASSERT_TRUE(Load(Utf16File(text, true)));
  EXPECT_EQ(list_.Lines(), lines);
  EXPECT_EQ(Starts(), starts);
}

TEST_F(SourceTextLoader, AnOddLastByteIsNoUnit) {
  Bytes bytes = Utf16File(u"ab");
  bytes.push_back(0x41);
  ASSERT_TRUE(Load(bytes));
  EXPECT_EQ(list_.Lines(), (Lines{u"ab"}));
}

// One byte is one character here and there is no mark, so "b" lies at byte 6 and the text ends at
// 7. Position 5 is byte 6 less one for the CR LF.
TEST_F(SourceTextLoader, SingleByteTextsUseTheLanguagesCodePage) {
  ASSERT_TRUE(Load(BytesOf("caf\xE9\r\nb")));
  EXPECT_FALSE(list_.SaveUnicode);
  EXPECT_EQ(list_.Lines(), (Lines{u"caf\u00E9", u"b"}));
  EXPECT_EQ(Starts(), (std::vector<std::int32_t>{6, 7}));
  EXPECT_EQ(list_.RichedCharacterPosition(3), 3);
  EXPECT_EQ(list_.RichedCharacterPosition(6), 5);
}

// The signature takes three bytes, so the first character is at byte 3. In the second text the
// two-byte letters make offsets and positions drift apart: byte 7 is the third character shown,
// after one letter and one break.
TEST_F(SourceTextLoader, Utf8SignatureIsDecodedAsUtf8WithEveryCharacterAtItsPosition) {
  ASSERT_TRUE(
      Load(BytesOf("\xEF\xBB\xBF"
                   "caf\xC3\xA9")));
  EXPECT_EQ(list_.Lines(), (Lines{u"caf\u00E9"}));
  const std::int64_t byte_of_char[] = {3, 4, 5, 6};
  for (std::int32_t k = 0; k < 4; ++k) EXPECT_EQ(list_.RichedCharacterPosition(byte_of_char[k]), k) << k;

  ASSERT_TRUE(Load(BytesOf("\xEF\xBB\xBF\xC3\xA9\r\n\xC3\xBCx")));
  EXPECT_EQ(list_.Lines(), (Lines{u"\u00E9", u"\u00FCx"}));
  EXPECT_EQ(Starts(), (std::vector<std::int32_t>{7, 10}));
  EXPECT_EQ(list_.RichedCharacterPosition(7), 2);  // after the break
  EXPECT_EQ(list_.RichedCharacterPosition(9), 3);
}

TEST_F(SourceTextLoader, DoubleByteCodePageMapsEveryCharactersByteOffsetToItsPosition) {
  list_.SetLanguage(kJapanese);
  EXPECT_EQ(list_.CodePage(), 932);
  // Shift-JIS: 日 93 FA, 本 96 7B, CR LF, a, カ 83 4A.
  ASSERT_TRUE(Load(BytesOf("\x93\xFA\x96\x7B\r\na\x83\x4A")));
  EXPECT_EQ(list_.Lines(), (Lines{u"\u65E5\u672C", u"a\u30AB"}));
  EXPECT_EQ(Starts(), (std::vector<std::int32_t>{6, 9}));
  // Each kanji takes two bytes but one position, so byte 2 maps to 1. The break is position 2,
  // which puts "a" (byte 6) at 3 and the last character (byte 7) at 4.
  const std::pair<std::int64_t, std::int32_t> cases[] = {{0, 0}, {2, 1}, {6, 3}, {7, 4}};
  for (auto [byte, position] : cases) EXPECT_EQ(list_.RichedCharacterPosition(byte), position) << byte;
}

TEST_F(SourceTextLoader, BreakCorrectionGivesScanForIntBiggersAnswers) {
  ASSERT_TRUE(Load(Utf16File(u"one\r\n\r\ntwo three\r\nfour\r\n\r\n\r\nfive")));
  const auto starts = Starts();
  // Past the text's end the correction gives nothing back: those bytes are
  // the end of the text shown, not that end plus every break.
  const auto shown = static_cast<std::int32_t>(list_.Text().size());
  // Runs beyond the file's 66 bytes on purpose. From byte 66 on no start is bigger, so
  // ScanForIntBigger answers 0 and the uncorrected 32 has to be cut to the 26 characters shown.
  for (std::int64_t byte = 0; byte < 80; ++byte) {
    const std::int32_t corrected =
        static_cast<std::int32_t>(byte / 2 - 1) - ScanForIntBigger(static_cast<std::uint32_t>(byte),
                                                                   std::span<const std::int32_t>(starts),
                                                                   static_cast<std::int32_t>(starts.size()));
    const std::int32_t expected = std::min(corrected, shown);
    EXPECT_EQ(list_.RichedCharacterPosition(byte), expected) << byte;
  }
}

// A good load comes first, so that an empty list afterwards proves the failed load cleared the old
// lines and starts.
TEST_F(SourceTextLoader, UnreadableFilesAnswerFalseAndLeaveTheListEmpty) {
  ASSERT_TRUE(Load(Utf16File(u"a\r\nb")));
  EXPECT_FALSE(list_.LoadFromFile(folder_ / "missing.txt"));
  EXPECT_EQ(list_.Count(), 0);
  EXPECT_TRUE(list_.source_text_para_starts().empty());
  EXPECT_FALSE(list_.LoadFromFile(folder_.Path()));  // a folder
  EXPECT_EQ(list_.Count(), 0);
}

TEST_F(SourceTextLoader, EmptyFileGivesAnEmptyList) {
  EXPECT_TRUE(Load({}));
  EXPECT_EQ(list_.Count(), 0);
}

// The key is set before each test and cleared after it, because it is kept outside the list and
// would otherwise still be there for later tests.
class EncipheredSourceText : public SourceTextLoader {
 protected:
  void SetUp() override {
    std::array<std::uint8_t, kTextDecipherKeyBytes> key{};
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i * 7 + 1);
    SetTextDecipherKey(key);
  }
  void TearDown() override { ClearTextDecipherKey(); }
  Bytes Enciphered(const Bytes& plain) {
    const std::array<std::uint8_t, kEncipheredNonceBytes> nonce{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    Bytes file;
    EXPECT_TRUE(EncipherTextBytes(plain, nonce, file));
    return file;
  }
};

// The line feed is unit 14 and "line two" starts at unit 15, so one break is taken off and the
// position is 14. An offset inside the header, such as 0, maps to the start of the text.
TEST_F(EncipheredSourceText, DecipheredWithTheCallersKeyAndMappedPastTheHeader) {
  const Bytes file = Enciphered(Utf16File(u"0123456789abc\r\nline two"));
  ASSERT_TRUE(Load(file, "t.CVencrypted"));
  EXPECT_TRUE(list_.encrypted);
  EXPECT_EQ(list_.Lines(), (Lines{u"0123456789abc", u"line two"}));
  // The text's own mark sits at 104; unit k at 106 + 2k.
  EXPECT_EQ(list_.RichedCharacterPosition(106 + 2 * 9), 9);
  EXPECT_EQ(list_.RichedCharacterPosition(106 + 2 * 15), 14);  // after the break
  EXPECT_EQ(list_.RichedCharacterPosition(0), 0);
}

TEST_F(EncipheredSourceText, WithoutTheKeyNothingIsShown) {
  const Bytes file = Enciphered(Utf16File(u"secret"));
  ClearTextDecipherKey();
  EXPECT_FALSE(Load(file, "t.CVencrypted"));
  EXPECT_EQ(list_.Count(), 0);
}

// With the extension in lower case the load still succeeds, but the bytes are taken as ordinary
// text and the lines come out different.
TEST_F(EncipheredSourceText, TheExtensionIsComparedExactly) {
  const Bytes file = Enciphered(Utf16File(u"secret"));
  ASSERT_TRUE(Load(file, "t.cvencrypted"));
  EXPECT_FALSE(list_.encrypted);
  EXPECT_NE(list_.Lines(), (Lines{u"secret"}));
}

TEST_F(SourceTextLoader, YieldsOncePer64KiBOfTextNotPerLine) {
  // Static, so that the lambda can count without a capture and still convert to a plain function
  // pointer. It is reset below because its value outlives a single run of the test.
  static int yields = 0;
  yields = 0;
  const AYieldProcessProc previous = SetYieldProcessProc({[](void*) { ++yields; }, nullptr, 0});
  std::u16string text;
  for (int i = 0; i < 40000; ++i) text += u"line\r\n";  // 240,000 units
  ASSERT_TRUE(Load(Utf16File(text)));
  SetYieldProcessProc(previous);
  EXPECT_EQ(list_.Count(), 40000);
  // 240,000 / 65,536 is about 3.7, so three or four yields fit one per 64 Ki units; a yield per
  // line would give 40,000.
  EXPECT_GE(yields, 3);
  EXPECT_LE(yields, 4);
}

}  // namespace
}  // namespace cv7
