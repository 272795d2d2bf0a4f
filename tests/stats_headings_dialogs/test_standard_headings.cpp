/*
 * Checks the built-in column headings of the 43 list types: how many each has, their fixed
 * records, and the texts found by heading number. A heading number is 100 x (list + 1) + column,
 * which ties the tables, the counts and the text lookup together, so a change to one has to be
 * carried through to the others. The raw bytes of some records are pinned, as is the byte position
 * of each field written by the setters. The last test covers a list that owns one info record per
 * heading text and answers a zeroed record for an index outside it.
 */
#include "stats_headings_dialogs/standard_headings.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>

namespace cv7 {
namespace {

// Lists bytes in memory order, so the int 103 in a little-endian field reads "67000000". The
// caller must make sure that n bytes are there.
std::string Hex(const std::uint8_t* p, std::size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    s.push_back(digits[p[i] >> 4]);
    s.push_back(digits[p[i] & 15]);
  }
  return s;
}

TEST(WideHStringFromN, CaptionsAndDescriptionsByHeadingNumber) {
  struct Case {
    std::int32_t n;
    const char16_t* text;
  };
  // 102 is list 0, column 2; adding 32768 asks for the description instead of the caption. 2077 is
  // list 19, column 77. Numbers without a text, from negative ones to a bare 32768, give an empty
  // string and no error.
  const Case cases[] = {
      {102, u"Freq."},
      {102 + 32768, u"frequency"},
      {100, u"N"},
      {100 + 32768, u""},             // column 0 has no description
      {700, u""},                     // list 6 has no texts of its own
      {0, u""},
      {-1, u""},
      {-32768, u""},
      {32768, u""},
      {2077, u"50-letter words"},
      {2028, u"1-letter words"},
      {2077 + 32768, u""},            // statistics columns have captions only
      {1101 + 32768, u"click to sort"},
      {1101, u"Concordance"},
      {106, u"Dispersion"},
      {109, u""},                     // one past the word list's last column
      {1206 + 32768, u"plot of distribution in the text"},
      {1304, u"per 1,000"},
      {2106 + 32768, u"text times & dates"},
      {2902 + 32768, u"frequency word 1"},
      {2904 + 32768, u"frequency word 2"},
      {3408, u"Set"},
      {3408 + 32768, u"user-defined class"},
      {3409, u""},
      {4400, u""},                    // list 43 does not exist
      {99, u""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WideHStringFromN(c.n), WideString(c.text)) << "n = " << c.n;
  }
}

TEST(OfficialStandardNOfHeaders, CountPerListType) {
  const std::int32_t expected[kListTypeCount] = {
      9, 13, 8, 8, 6, 15, 9, 9, 9, 9,   // 0..9
      16, 7, 7, 6, 12, 6, 1, 2, 5, 78,  // 10..19
      7, 3, 2, 9, 3, 1, 1, 1, 16, 1,    // 20..29
      1, 1, 1, 9, 1, 1, 1, 1, 1, 1,     // 30..39
      1, 1, 1};                         // 40..42
  for (int list = 0; list < kListTypeCount; ++list) {
    EXPECT_EQ(OfficialStandardNOfHeaders[list], expected[list]) << "list " << list;
    EXPECT_EQ(StandardNOfHeaders(list), expected[list]) << "list " << list;
  }
  // The sum catches a count that was changed both in the array and in the table above without
  // thought for the total.
  EXPECT_EQ(std::accumulate(OfficialStandardNOfHeaders.begin(), OfficialStandardNOfHeaders.end(), 0), 300);
  // The function accepts a list number outside 0 to 42 and answers 1, the same as for a list with
  // a single column. The array itself has no such guard.
  for (int outside : {-1, 43, 255, -1000000}) EXPECT_EQ(StandardNOfHeaders(outside), 1) << outside;
}

TEST(StandardHeadingTables, SizesMatchCountsAndOnlyOwnListsHaveTables) {
  struct Case {
    int list;
    std::span<const grid_head_type32> table;
  };
  const Case cases[] = {
      {0, CVBH_WORD_LIST}, {1, CVBH_KEY_WORD_LIST}, {2, CVBH_KEYWORDS_DATABASE},
      {3, CVBH_DETAILED_CONSISTENCY_RELATIONS_LIST}, {4, CVBH_DETAILED_CONSISTENCY_LIST},
      {5, CVBH_COLLOCATE_LIST}, {10, CVBH_CONCORDANCE_LIST}, {11, CVBH_KEYWORDS_PLOT_LIST},
      {12, CVBH_CONCORDANCE_PLOT_LIST}, {13, CVBH_CONCORDANCE_CLUSTER_LIST},
      {14, CVBH_CONCORDANCE_PATTERN_LIST}, {15, CVBH_ASSOCIATE_LIST}, {17, CVBH_FILENAME_LIST},
      {18, CVBH_LINK_LIST}, {19, CVBH_STATISTICS_LIST}, {20, CVBH_TIMELINE_LIST},
      {21, CVBH_ALIGNER_LIST}, {22, CVBH_TEXT_LIST}, {24, CVBH_KEYWORDS_CLUSTER_LIST},
      {28, CVBH_RELATIONSHIPS_LIST}, {33, CVBH_CHARGRAM_LIST},
  };
  std::size_t total = 0;
  for (const auto& c : cases) {
    // A table has to hold exactly as many records as its count says, since the count is kept
    // separately from it.
    EXPECT_EQ(c.table.size(), static_cast<std::size_t>(OfficialStandardNOfHeaders[c.list])) << c.list;
    // Comparing addresses shows that the lookup hands out the shared table itself and not a copy.
    EXPECT_EQ(StandardHeadingTable(c.list).data(), c.table.data()) << c.list;
    total += c.table.size();
  }
  // This is less than the 300 headings counted above: the other 62 belong to lists that have a
  // count but no table.
  EXPECT_EQ(total, 238u);
  // A count does not imply a table: list 6 counts 9 headings and still gives an empty span, as do
  // numbers outside the range.
  for (int list : {6, 7, 8, 9, 16, 23, 25, 42, -1, 43}) EXPECT_TRUE(StandardHeadingTable(list).empty()) << list;
}

TEST(StandardHeadingTables, EveryRecordFollowsTheCommonRules) {
  for (int list = 0; list < kListTypeCount; ++list) {
    const auto table = StandardHeadingTable(list);
    for (std::size_t i = 0; i < table.size(); ++i) {
      const auto& h = table[i];
      const int col = static_cast<int>(i);
      SCOPED_TRACE("list " + std::to_string(list) + " column " + std::to_string(i));
      // Number and original column both follow from the position in the table, so inserting a
      // record in the middle means renumbering the ones after it.
      EXPECT_EQ(h.HeadingNumber(), HeadingNumberOf(list, col));
      EXPECT_EQ(h.OriginalColumn(), col);
      EXPECT_TRUE(h.Visible());
      // Exactly one of the two flags is set: a numeric column has no letter case to consider.
      EXPECT_NE(h.Numeric(), h.CaseAllowed());
      // The records carry no text of their own; the caption comes from the heading number, which
      // therefore must lead to a non-empty one.
      EXPECT_TRUE(h.hint.empty() && h.caption.empty());
      EXPECT_FALSE(WideHStringFromN(h.HeadingNumber()).empty());
      // Nothing is preset after the heading number, which ends at byte 43. ASSERT stops at the
      // first wrong byte, so a bad record does not produce a long run of failures.
      for (std::size_t b = 44; b < grid_head_type32::kRawSize; ++b) ASSERT_EQ(h.raw[b], 0) << "byte " << b;
    }
  }
}

// Example, the "word list %" record: bytes 4 to 7 are the threshold 0.01 (0ad7233c), bytes 8 to 11
// the 2 decimal places, bytes 24 and 25 column 3, bytes 26 and 27 width 48 (3000), and bytes 40 to
// 43 heading number 103 (67000000).
TEST(StandardHeadingTables, GoldenRawBytes) {
  // Bytes 0..47 of a few records; every later byte of the raw part is 0.
  struct Case {
    const char* what;
    const grid_head_type32& rec;
    const char* hex;
  };
  const Case cases[] = {
      {"word list %", CVBH_WORD_LIST[3],
       "020000000ad7233c02000000000000000000000000000101030030000300000000000100d01100006700000000000000"},
      {"word list N", CVBH_WORD_LIST[0],
       "020000000000000000000000000000000000000000000101000030000300000000000000000000006400000000000000"},
      {"word list Set", CVBH_WORD_LIST[8],
       "0200030000000000000000000000000000000000010000010800180003000000000000009e0700006c00000000000000"},
      {"key words P", CVBH_KEY_WORD_LIST[10],
       "020000007f9618cb0a0000000000000000000000000001010a009000030000000000000074090000d200000000000000"},
      {"concordance line", CVBH_CONCORDANCE_LIST[1],
       "0600000000000000000000000000000000000000010000010100e0010300000000000000f80700004d04000000000000"},
      {"concordance plot file", CVBH_CONCORDANCE_PLOT_LIST[1],
       "020000000000000000000000000000000000000001000001010060000300000001000000da0700001505000000000000"},
      {"key-word plot", CVBH_KEYWORDS_PLOT_LIST[6],
       "0400000000000000000000000000000000000000010000010600e001000000000000000056090000b604000000000000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Hex(c.rec.raw.data(), 48), c.hex) << c.what;
  }
}

// The values are zero-based positions in the heading tables, so 12 and 77 are the last places in
// tables of 13 and 78 headings. Reordering a table without its enumeration would make code read
// the wrong column.
TEST(StandardHeadingEnumerations, MembersAreColumnIndexes) {
  EXPECT_EQ(W_hn_Freq02, 2);
  EXPECT_EQ(K_hn_N10, 0);
  EXPECT_EQ(K_hn_LogL18, 8);
  EXPECT_EQ(K_hn_Set112, 12);
  EXPECT_EQ(C_hn_SentPos106, 6);
  EXPECT_EQ(SL_hn_letterwords1977, 77);
  EXPECT_EQ(CL_hn_Set338, 8);
  EXPECT_EQ(MIL_hn_Set2815, 15);
  EXPECT_EQ(KWWL_hn_Set68, 8);
  EXPECT_EQ(WIL_hn_Freq232, 2);
}

TEST(GridHeadType32, FieldsAreLittleEndianAndUnnamedBytesSurvive) {
  grid_head_type32 h;
  // Two marks outside the fields set below; they must still be there at the end, which shows that
  // no setter writes beyond its own bytes.
  h.raw[30] = 0xAB;  // bytes nobody names
  h.raw[150] = 0xCD;
  h.SetEditable(0x0103);
  h.SetThreshold(1.0f);
  h.SetDecimalPlaces(-2);
  h.SetBackgroundColour(536870911);
  h.SetOriginalColumn(-1);
  h.SetWidth(0x1234);
  h.SetHeadingNumber(0x01020304);
  h.SetColumnStat(16, -1.0f);
  h.SetCollocatePosition(50);
  h.SetExtraColumnType(1);
  // Editable 0x0103 is stored as 03 01, and -2 as two's complement feffffff.
  EXPECT_EQ(Hex(h.raw.data() + 2, 10), "0301" "0000803f" "feffffff");
  EXPECT_EQ(Hex(h.raw.data() + 16, 4), "ffffff1f");
  // Column and width are neighbouring 16-bit fields: -1 fills its two bytes with ffff and must not
  // spill into the width.
  EXPECT_EQ(Hex(h.raw.data() + 24, 4), "ffff3412");
  EXPECT_EQ(Hex(h.raw.data() + 40, 4), "04030201");
  EXPECT_EQ(Hex(h.raw.data() + 108, 4), "000080bf");
  EXPECT_EQ(h.raw[116], 50);
  EXPECT_EQ(h.raw[120], 1);
  EXPECT_EQ(h.raw[30], 0xAB);
  EXPECT_EQ(h.raw[150], 0xCD);
  EXPECT_EQ(h.OriginalColumn(), -1);
  EXPECT_EQ(h.DecimalPlaces(), -2);
  EXPECT_FLOAT_EQ(h.ColumnStat(16), -1.0f);

  // Statistic 16 is the last one. A four-byte read at 192 just fits, while one at 193 would run
  // past the end, so both bad calls throw instead of reading on.
  EXPECT_THROW(h.ColumnStat(17), EAssertionFailed);
  EXPECT_THROW(h.GetInt32(193), EAssertionFailed);
  EXPECT_EQ(h.GetInt32(192), 0);
}

// Adding returns the index of the new entry, and the text and its record stay paired under that
// index.
TEST(THeaderInfoList, AddsOwnsAndAnswersZeroOutsideTheList) {
  THeaderInfoList list;
  EXPECT_EQ(list.AddOne(u"Freq.", THeaderInfoRec{true, {}, 2}), 0);
  EXPECT_EQ(list.AddOne(u"Word", THeaderInfoRec{false, {}, 1}), 1);
  EXPECT_EQ(list.Strings(1), u"Word");
  EXPECT_TRUE(list.GetAHeaderInfo(0).is_numerical);
  EXPECT_EQ(list.GetAHeaderInfo(0).original_Col_num, 2);
  // ASSERT is needed here because the next line dereferences the pointer.
  ASSERT_NE(list.Objects(1), nullptr);
  EXPECT_EQ(list.Objects(1)->data.original_Col_num, 1);
  // 2 is the first index past the end. The record comes back as a zeroed value, whereas the object
  // lookup gives a null pointer that callers have to check.
  for (int outside : {-1, 2, 100}) {
    const THeaderInfoRec r = list.GetAHeaderInfo(outside);
    EXPECT_FALSE(r.is_numerical);
    EXPECT_EQ(r.original_Col_num, 0);
    EXPECT_EQ(list.Objects(outside), nullptr);
  }
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  // After clearing, index 0 is outside the list too and gets the zeroed record.
  EXPECT_EQ(list.GetAHeaderInfo(0).original_Col_num, 0);
}

}  // namespace
}  // namespace cv7
