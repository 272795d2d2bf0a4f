/*
 * Pins the byte layout of the settings records, which are fixed-size blocks read and written
 * through accessors at set offsets, low byte first. The golden cases run setters on a fresh record
 * and compare the whole block with a short list of expected bytes, so a write to a wrong place
 * fails as surely as a missing one. The remaining tests cover what setters must leave alone, how
 * text is cut to its field, and which offsets are refused. Moving a field means changing its
 * expected offsets here.
 */
#include <gtest/gtest.h>

#include <functional>
#include <span>
#include <vector>

#include "suite/settings/settings_records.h"

namespace cv7 {
namespace {

struct ExpectedByte {
  std::size_t offset;
  std::uint8_t value;
};

// Every byte of the block is zero except the listed ones.
void ExpectOnly(std::span<const std::uint8_t> bytes, const std::vector<ExpectedByte>& expected,
                const char* label) {
  // Starts from zeros, so a case lists only its non-zero bytes. Each listed offset must be smaller
  // than the block.
  std::vector<std::uint8_t> want(bytes.size(), 0);
  for (const auto& e : expected) want[e.offset] = e.value;
  // A failed ASSERT returns from this helper only, so RunGolden goes on with the next case.
  for (std::size_t i = 0; i < bytes.size(); ++i)
    ASSERT_EQ(bytes[i], want[i]) << label << ": byte " << i;
}

template <typename Rec>
struct GoldenCase {
  const char* label;
  std::function<void(Rec&)> set;
  std::vector<ExpectedByte> bytes;
};

// Callers name Rec themselves, because it cannot be deduced from a braced list. That also gives
// the auto& parameter of the lambdas its type.
template <typename Rec>
void RunGolden(const std::vector<GoldenCase<Rec>>& cases) {
  for (const auto& c : cases) {
    // Each case gets a new record, and the comparison relies on its starting out all zero.
    Rec r;
    c.set(r);
    ExpectOnly(r.bytes, c.bytes, c.label);
  }
}

TEST(SettingsRecords, TextSettingsFieldsLandAtTheirOffsets) {
  // Locale 1033 is 0x0409, so byte 4 holds 0x09 and byte 5 holds 0x04. Marker numbers start at 14:
  // marker 21 is seven steps of 202 bytes past 1080, at byte 2494. Markers 13 and 22 are ignored
  // without an error.
  RunGolden<textsett_rec32>({
      {"locale", [](auto& r) { r.SetLocaleId(1033); }, {{4, 0x09}, {5, 0x04}}},
      {"code page", [](auto& r) { r.SetCodePage(1252); }, {{46, 0xE4}, {47, 0x04}}},
      {"hyphen", [](auto& r) { r.SetHyphenBreaksWord(true); }, {{45, 1}}},
      {"word chars", [](auto& r) { r.SetWordCharacters(u"'-"); }, {{50, 0x27}, {52, 0x2D}}},
      {"font size", [](auto& r) { r.SetFontSize(10); }, {{331, 10}}},
      {"font name", [](auto& r) { r.SetFontName(u"A"); }, {{332, 0x41}}},
      {"language", [](auto& r) { r.SetLanguageName(u"E\u00e9"); }, {{936, 0x45}, {938, 0xE9}}},
      {"numbers", [](auto& r) { r.SetNumbersIncluded(true); }, {{1047, 1}}},
      {"unicode", [](auto& r) { r.SetMustUseUnicode(true); }, {{1041, 1}}},
      {"tags", [](auto& r) {
         // The elements are two bytes wide, so index 6 lands 12 bytes after the start of the
         // array: 1048 + 12 = 1060.
         std::array<char16_t, 12> t{};
         t[0] = u'<';
         t[6] = u'>';
         r.SetUnwantedTagArray(t);
       }, {{1048, 0x3C}, {1060, 0x3E}}},
      {"max texts", [](auto& r) { r.SetMaxTexts(0x01020304); },
       {{2704, 4}, {2705, 3}, {2706, 2}, {2707, 1}}},
      {"tag display", [](auto& r) { r.SetTagDisplay(3); }, {{2708, 3}}},
      {"marker 14 auto", [](auto& r) { r.SetMarkerAuto(14, true); }, {{1072, 1}}},
      {"marker 21 text", [](auto& r) { r.SetMarkerText(21, u"."); }, {{1080 + 7 * 202, 0x2E}}},
      {"marker 22 ignored", [](auto& r) { r.SetMarkerText(22, u"x"); r.SetMarkerAuto(13, true); }, {}},
  });
}

TEST(SettingsRecords, OtherRecordsFieldsLandAtTheirOffsets) {
  RunGolden<wordlist_settings_rec>({
      {"basis", [](auto& r) { r.SetTypeTokenBasis(1000); }, {{0, 0xE8}, {1, 0x03}}},
      {"max freq", [](auto& r) { r.SetMaxFrequency(-2); }, {{16, 0xFE}, {17, 0xFF}, {18, 0xFF}, {19, 0xFF}}},
      {"case/min/len", [](auto& r) { r.SetCaseSensitive(true); r.SetMinFrequency(2); r.SetMaxWordLength(50); },
       {{20, 1}, {21, 2}, {23, 50}}},
  });
  // 256 is 0x0100, so its low byte at 648 stays zero and only byte 649 is listed. A horizon takes
  // two bytes, so -1 fills 1706 and 1707, whereas the allowed gap fills four.
  RunGolden<TConcSettingsRec32>({
      {"search word", [](auto& r) { r.SetSearchWords(u"a"); }, {{0, 0x61}}},
      {"context word", [](auto& r) { r.SetContextWords(u"b"); }, {{486, 0x62}}},
      {"lines wanted", [](auto& r) { r.SetMaxLinesPerSearchWord(256); }, {{649, 1}}},
      {"horizons", [](auto& r) { r.SetCollocateHorizonLeft(5); r.SetCollocateHorizonRight(-1); },
       {{1704, 5}, {1706, 0xFF}, {1707, 0xFF}}},
      {"chars per line", [](auto& r) { r.SetCharactersPerLine(3000); }, {{1740, 0xB8}, {1741, 0x0B}}},
      {"sort", [](auto& r) { r.SetSortCode1(5); r.SetSortCaseSensitive3(true); }, {{1745, 5}, {1750, 1}}},
      {"allowed gap", [](auto& r) { r.SetAllowedWordGap(-1); }, {{1784, 0xFF}, {1785, 0xFF}, {1786, 0xFF}, {1787, 0xFF}}},
  });
  RunGolden<TWordlistIndexSettingsRec32>({
      {"locale inside", [](auto& r) {
         // The locale sits at byte 4 of the text record and shows up at byte 8 here, so the
         // embedded record begins at byte 4.
         textsett_rec32 t;
         t.SetLocaleId(1);
         r.SetTextSettings(t);
       }, {{8, 1}}},
      {"recompute tokens", [](auto& r) {
         TMutual_info_settings32 a;
         a.SetRecomputeTokenCount(true);
         r.SetAssociation(a);
       }, {{3037, 1}}},
      {"index version", [](auto& r) { r.SetIndexVersion(1); }, {{3212 + 76, 1}}},
      {"largest cluster", [](auto& r) { r.SetMaxClusterSize(102); }, {{3212 + 48, 102}}},
  });
  // 2.5f has the bit pattern 0x40200000; its two low bytes are zero, which leaves 0x20 at 1610 and
  // 0x40 at 1611.
  RunGolden<CV_keywords_settings_type32>({
      {"max wanted", [](auto& r) { r.SetMaxWanted(500); }, {{1048, 0xF4}, {1049, 0x01}}},
      {"max link distance", [](auto& r) { r.SetMaxLinkDistance(5); }, {{1080, 5}}},
      {"ref corpus", [](auto& r) { r.SetRefCorpusName(u"r"); }, {{2142, 0x72}}},
      {"min BIC 2.5", [](auto& r) { r.SetMinBIC(2.5f); }, {{1610, 0x20}, {1611, 0x40}}},
  });
  // Colours take four bytes each, so colour 9 starts at 36, and its zero top byte at 39 is not
  // listed.
  RunGolden<TRulerPlotWordCloudFeatures>({
      {"divisions", [](auto& r) { r.SetPlotDivisions(8); }, {{40, 8}}},
      {"colour 9", [](auto& r) { r.SetColour(9, 0xAABBCC); }, {{36, 0xCC}, {37, 0xBB}, {38, 0xAA}}},
  });
  RunGolden<TPrinterSettingsBlock>({
      {"orientation", [](auto& r) { r.SetOrientation(1); }, {{918, 1}}},
      {"footer", [](auto& r) { r.SetFooter(u"F"); }, {{736, 0x46}}},
  });
  RunGolden<TKWDBSettingsRec>({
      {"clump percent", [](auto& r) { r.SetMinClumpMatchPercent(30); }, {{28, 30}}},
  });
}

TEST(SettingsRecords, NamedSettersCarryOtherBytes) {
  TConcSettingsRec32 r;
  // Neighbouring bytes get different values (3, 10, 17 and so on), so a stray or shifted write
  // shows up.
  for (std::size_t i = 0; i < r.size(); ++i) r.bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  const auto before = r.bytes;
  r.SetSkipPunctuation(false);
  r.SetSearchWords(u"x");
  for (std::size_t i = 0; i < r.size(); ++i) {
    // The search words field takes the first 162 bytes, and storing a short text may change any of
    // them.
    const bool in_search_words = i < 162;
    if (i == TConcSettingsRec32::kSkipPunctuation || in_search_words) continue;
    ASSERT_EQ(r.bytes[i], before[i]) << "byte " << i;
  }
  EXPECT_EQ(r.SearchWords(), u"x");
}

TEST(SettingsRecords, LanguagePartCopiesOnlyItsBytes) {
  textsett_rec32 t;
  t.SetMaxTexts(77);
  fixed_lang_details_rec32 lang;
  lang.bytes.fill(0xAB);
  t.SetLanguage(lang);
  // 1039 is the last byte of the language part; the next byte must keep its zero.
  EXPECT_EQ(t.U8(1039), 0xAB);
  EXPECT_EQ(t.U8(1040), 0);
  EXPECT_EQ(t.MaxTexts(), 77);
  EXPECT_EQ(t.Language(), lang);
}

TEST(SettingsRecords, WideFieldsStopAtTheirSize) {
  struct Case {
    WideString text;
    WideString stored;
  };
  const WideString pair = u"\U0001F600";  // two code units
  const std::vector<Case> cases = {
      {u"", u""},
      {u"abcde", u"abcde"},
      {u"abcdef", u"abcde"},              // 6 units: 5 characters and the terminator
      {u"abcd" + pair, u"abcd"},          // a pair that would be cut in half is dropped whole
      {u"abc" + pair, u"abc" + pair},
  };
  for (const auto& c : cases) {
    RawRecord<16> r;
    r.bytes.fill(0xEE);
    // Six units from offset 2 cover bytes 2 to 13, with the last unit at 12. The 0xEE bytes on
    // either side, at 0 and 14, must survive.
    r.SetWideChars(2, 6, c.text);
    EXPECT_EQ(r.WideChars(2, 6), c.stored);
    EXPECT_EQ(r.U16(12), 0) << "the last unit is always the terminator";
    EXPECT_EQ(r.U8(0), 0xEE);
    EXPECT_EQ(r.U8(14), 0xEE);
  }
}

TEST(SettingsRecords, ShortStringHasLengthByte) {
  RawRecord<8> r;
  // Byte 1 holds the length and bytes 2 to 5 the characters, so six characters are cut to four and
  // the length is stored as 4.
  r.SetShortString(1, 4, "abcdef");
  EXPECT_EQ(r.U8(1), 4);
  EXPECT_EQ(r.ShortString(1, 4), "abcd");
  r.SetU8(1, 200);  // a corrupt length reads no further than the field
  EXPECT_EQ(r.ShortString(1, 4), "abcd");
}

TEST(SettingsRecords, OffsetsOutsideTheRecordFail) {
  // The record has 60 bytes: four bytes from 56 end exactly at its edge, while the same read from
  // 57 needs one more.
  TPlotSettingsRec p;
  EXPECT_THROW(p.I32(57), EAssertionFailed);
  EXPECT_THROW(p.SetU8(60, 1), EAssertionFailed);
  EXPECT_THROW(p.WideChars(50, 6), EAssertionFailed);
  // Offset plus length would wrap round to 1 here, so a check on the bare sum would let this
  // through.
  EXPECT_THROW(p.Span(SIZE_MAX, 2), EAssertionFailed);
  EXPECT_NO_THROW(p.I32(56));
  TRulerPlotWordCloudFeatures f;
  // Colour 10 would start at byte 40, inside the record but on top of the plot divisions, so the
  // index itself has to be checked.
  EXPECT_THROW(f.SetColour(10, 0), EAssertionFailed);
}

TEST(SettingsRecords, FloatsAndDoublesAreLittleEndianIeee) {
  RawRecord<12> r;
  r.SetF32(0, 1.0f);
  r.SetF64(4, -2.0);
  EXPECT_EQ(r.U32(0), 0x3F800000u);
  // -2.0 is 0xC000000000000000 as a double, so its top byte comes last, at 4 + 7 = 11.
  EXPECT_EQ(r.U8(11), 0xC0);
  EXPECT_EQ(r.F64(4), -2.0);
}

}  // namespace
}  // namespace cv7
