#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "../support/test_folder.h"
#include "platform/stream.h"
#include "platform/utf16_text.h"

namespace cv7 {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(Utf16Text, FileBytesAreSignatureThenEachLineWithCrLf) {
  struct Case {
    std::vector<WideString> lines;
    Bytes bytes;
  };
  const Case cases[] = {
      {{}, {0xFF, 0xFE}},
      {{u""}, {0xFF, 0xFE, 0x0D, 0x00, 0x0A, 0x00}},
      {{u"a", u""}, {0xFF, 0xFE, 'a', 0, 0x0D, 0, 0x0A, 0, 0x0D, 0, 0x0A, 0}},
      // Above Latin-1, a surrogate pair and a tab: every unit low byte first.
      {{u"\u00e9\u4e2d\t\U0001D11E"},
       {0xFF, 0xFE, 0xE9, 0x00, 0x2D, 0x4E, 0x09, 0x00, 0x34, 0xD8, 0x1E, 0xDD, 0x0D, 0x00, 0x0A, 0x00}},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf16TextFileBytes(c.lines), c.bytes);
}

TEST(Utf16Text, BuilderPartsGiveTheSameBytesAsWholeLines) {
  TUtf16TextBytes text;
  text.Add(u"word").Add(u"\t").AddAscii("1234").EndLine().AddLine(u"x");
  EXPECT_EQ(text.Bytes(), Utf16TextFileBytes(std::vector<WideString>{u"word\t1234", u"x"}));
}

TEST(Utf16Text, FlushingAtAnyPointGivesTheSameStream) {
  const std::vector<WideString> lines = {u"first", u"", u"\u00fcber", u"last"};
  const Bytes whole = Utf16TextFileBytes(lines);
  for (std::size_t flush_after = 0; flush_after <= lines.size(); ++flush_after) {
    TMemoryStream out;
    TUtf16TextBytes text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (i == flush_after) text.FlushTo(out);
      text.AddLine(lines[i]);
    }
    text.FlushTo(out);
    EXPECT_EQ(out.Bytes(), whole) << "flushed before line " << flush_after;
    EXPECT_EQ(text.Size(), 0u);
  }
}

// A long file is built of many short lines: the builder's room must grow by
// doubling, not to the exact size each line needs (which copied everything
// built so far for every line: minutes for a concordance of a frequent
// word saved as text).
TEST(Utf16Text, ManyShortLinesMoveTheBytesOnlyAFewTimes) {
  TUtf16TextBytes b;
  const std::uint8_t* where = b.Bytes().data();
  int moves = 0;
  for (int i = 0; i < 5000; ++i) {
    b.AddLine(u"and the light shineth in darkness");
    if (b.Bytes().data() != where) {
      ++moves;
      where = b.Bytes().data();
    }
  }
  EXPECT_EQ(b.Size(), 2u + 5000u * 2u * 35u);
  EXPECT_LT(moves, 30);
}

TEST(Utf16Text, SignatureAloneOnAStream) {
  TMemoryStream out;
  WriteUtf16LESignature(out);
  EXPECT_EQ(out.Bytes(), (Bytes{0xFF, 0xFE}));
}

TEST(Utf16Text, SavedFileHoldsTheBytesAndAFailedSaveKeepsTheOldFile) {
  TestFolder folder("utf16-text");
  const std::vector<WideString> lines = {u"one", u"two"};
  ASSERT_TRUE(SaveUtf16TextFile(folder / "a.txt", lines));
  EXPECT_EQ(ReadTestFileBytes(folder / "a.txt"), Utf16TextFileBytes(lines));
  EXPECT_FALSE(SaveUtf16TextFile(folder / "missing" / "a.txt", lines));
  EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
}

}  // namespace
}  // namespace cv7
