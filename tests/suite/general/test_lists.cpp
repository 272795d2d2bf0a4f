/*
 * Tests the lists that are saved to streams and files: strings, integers, integers with an active
 * entry, and section starts with a position and a text. Exact bytes fix the stored form, and round
 * trips show that several lists can follow one another in a single stream. Damaged input must be
 * refused with the list left as it was. The remaining tests cover lookups, index checks, moving
 * entries between lists and the marked file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <unistd.h>
#include <vector>

#include "platform/stream.h"
#include "suite/general/section_starts.h"
#include "suite/general/string_lists.h"
#include "suite/general/useful_classes.h"
#include "tests/support/test_folder.h"

namespace cv7 {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Works for any list with a SaveToStream and returns the bytes from the start of a fresh stream.
template <typename T>
Bytes Saved(const T& list) {
  TMemoryStream s;
  list.SaveToStream(s);
  return s.Bytes();
}

TEST(Lists, GoldenBytes) {
  TMyStreamableStringlist strings;
  strings.Add(u"ab");
  strings.Add(u"");
  // A layout value of -1 comes first, then the count, then for each string its length in units,
  // not bytes, and its units. The empty string is a length of 0 with nothing after it.
  EXPECT_EQ(Saved(strings), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0,  //
                                   2, 0, 0, 0, 'a', 0, 'b', 0,         //
                                   0, 0, 0, 0}));

  TCVLongintList ints;
  ints.AddOne(1);
  ints.AddOne(-2);
  // Plain integers have no layout value: the count comes first, then the values, with -2 stored as
  // FE FF FF FF.
  EXPECT_EQ(Saved(ints), (Bytes{2, 0, 0, 0, 1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}));

  TCVActiveLongintList active;
  active.AddOne(7);
  active.SetActiveIndex(0);
  // The active index precedes the list, and -1 stands for no active entry, as the empty list below
  // shows.
  EXPECT_EQ(Saved(active), (Bytes{0, 0, 0, 0, 1, 0, 0, 0, 7, 0, 0, 0}));
  TCVActiveLongintList none;
  EXPECT_EQ(Saved(none), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}));

  TSectionStartsList sections;
  sections.Add(u"<h>", 0x0102030405);
  // The position takes 8 bytes; this one needs more than 32 bits, so a narrower field would lose
  // its top byte.
  EXPECT_EQ(Saved(sections), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0,       //
                                    0x05, 0x04, 0x03, 0x02, 0x01, 0, 0, 0,    //
                                    3, 0, 0, 0, '<', 0, 'h', 0, '>', 0}));
}

TEST(Lists, RoundTrips) {
  TMySaveStringList strings;
  // Both kinds of line end split the text, an empty line is kept as an item, and the last line
  // needs no line end.
  strings.SetText(u"one\r\ntwo\n\nfour\u00e9");
  ASSERT_EQ(strings.Count(), 4);
  EXPECT_EQ(strings[2], u"");
  TMemoryStream s;
  strings.SaveToStream(s);
  TCVActiveLongintList active;
  for (int v : {5, 9, -1}) active.AddOne(v);
  active.SetActiveValue(9);
  active.SaveToStream(s);
  TSectionStartsList sections;
  sections.Add(u"chapter 2", 900);
  sections.Add(u"chapter 1", 10);
  sections.SaveToStream(s);

  // The three lists are read in the order they were written. None of them records its size in
  // bytes, so each load must stop exactly where its list ends, or the next one would start in the
  // wrong place.
  s.SetPosition(0);
  TMyStreamableStringlist strings2;
  ASSERT_TRUE(strings2.LoadFromStream(s));
  EXPECT_EQ(strings2.Items(), strings.Items());
  // Text() ends each item with a single line feed, so the original mix of line ends does not come
  // back.
  EXPECT_EQ(strings2.Text(), u"one\ntwo\n\nfour\u00e9\n");
  TCVActiveLongintList active2;
  ASSERT_TRUE(active2.LoadFromStream(s));
  EXPECT_EQ(active2.Values(), active.Values());
  EXPECT_EQ(active2.ActiveValue(), 9);
  TSectionStartsList sections2;
  ASSERT_TRUE(sections2.LoadFromStream(s));
  ASSERT_EQ(sections2.Count(), 2);
  // The order of adding is kept, even though 900 comes before 10; sorting is a separate call.
  EXPECT_EQ(sections2.Items(0).text, u"chapter 2");
  EXPECT_EQ(sections2.Items(1).position, 10);
  EXPECT_EQ(s.Remaining(), 0);
}

// Bad layouts and counts are refused before allocating, and the list keeps
// what it held.
TEST(Lists, BadStreamsAreRefused) {
  struct Case {
    const char* name;
    Bytes bytes;
  };
  // The same bytes are tried on both kinds of list because they share the layout value and the
  // count. In "string cut" the length claims 5 units, or 10 bytes, but 2 are left; for sections
  // the 8 bytes of the position are already incomplete.
  const Case string_cases[] = {
      {"unknown layout", {0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}},
      {"count past the end", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
      {"negative count", {0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF}},
      {"string cut", {0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 5, 0, 0, 0, 'a', 0}},
      {"empty", {}},
  };
  for (const auto& c : string_cases) {
    TMyStreamableStringlist list;
    list.Add(u"kept");
    TMemoryStream s(c.bytes);
    EXPECT_FALSE(list.LoadFromStream(s)) << c.name;
    EXPECT_EQ(list.Count(), 1) << c.name;

    TSectionStartsList sections;
    sections.Add(u"kept", 1);
    TMemoryStream s2(c.bytes);
    EXPECT_FALSE(sections.LoadFromStream(s2)) << c.name;
    EXPECT_EQ(sections.Count(), 1) << c.name;
  }
  // The first case claims 3 values, which need 12 bytes, and has 4.
  const Case int_cases[] = {
      {"count past the end", {3, 0, 0, 0, 1, 0, 0, 0}},
      {"negative count", {0xFF, 0xFF, 0xFF, 0xFF}},
      {"huge count", {0xFF, 0xFF, 0xFF, 0x7F}},
      {"prefix cut", {1, 0}},
  };
  for (const auto& c : int_cases) {
    TCVLongintList list;
    list.AddOne(42);
    TMemoryStream s(c.bytes);
    EXPECT_FALSE(list.LoadFromStream(s)) << c.name;
    EXPECT_EQ(list.Values(), std::vector<std::int32_t>{42}) << c.name;
  }
  // An active index outside the list read back is refused.
  TCVActiveLongintList active;
  // The active index is 1 but the list holds one value, so 0 would be the highest index allowed.
  TMemoryStream s(Bytes{1, 0, 0, 0, 1, 0, 0, 0, 7, 0, 0, 0});
  EXPECT_FALSE(active.LoadFromStream(s));
}

TEST(Lists, IntegerListOperations) {
  TCVLongintList list;
  EXPECT_EQ(list.AddOne(10), 0);
  EXPECT_EQ(list.AddOne(20), 1);
  // Inserting at the front moves the others up, so 20 goes from index 1 to 2.
  list.Insert(0, 5);
  EXPECT_EQ(list.IndexOf(20), 2);
  EXPECT_EQ(list.IndexOf(99), -1);
  EXPECT_EQ(list.GetAValue(0), 5);
  try {
    // With 3 values the last index is 2, so 3 is the first one refused, and the message states
    // both numbers.
    list.GetAValue(3);
    FAIL() << "no assertion";
  } catch (const EAssertionFailed& e) {
    EXPECT_STREQ(e.what(), "trying to get data index 3 (Count = 3)");
  }
  EXPECT_THROW(list.GetAValue(-1), EAssertionFailed);
  TCVActiveLongintList active;
  EXPECT_THROW(active.ActiveValue(), EAssertionFailed);
  EXPECT_THROW(active.SetActiveIndex(0), EAssertionFailed);
}

TEST(Lists, SectionStartsLookupAndTakeOver) {
  TSectionStartsList a;
  a.Add(u"third", 300);
  a.Add(u"first", 100);
  a.Add(u"second", 200);
  // The lookup relies on order by position, and the entries were added out of order.
  a.SortByPosition();
  struct Case {
    std::int64_t position;
    std::int32_t index;
  };
  // The result is the last section that starts at or before the position: 199 is still in the one
  // from 100, 200 starts the next, and 99 lies before the first and gives -1.
  for (auto c : {Case{99, -1}, Case{100, 0}, Case{199, 0}, Case{200, 1}, Case{5000, 2}})
    EXPECT_EQ(a.IndexAtOrBefore(c.position), c.index) << c.position;

  TSectionStartsList all;
  all.Add(u"zero", 0);
  // The entries are appended in their order and the source is left empty: 1 + 3 = 4.
  all.TakeOver(a);
  EXPECT_EQ(a.Count(), 0);
  ASSERT_EQ(all.Count(), 4);
  EXPECT_EQ(all.Items(1).text, u"first");
}

TEST(Lists, SectionStartsFile) {
  const TestFolder dir("sections");
  auto name = dir / "index.markup";
  TSectionStartsList a;
  a.Add(u"<section one>", 12);
  ASSERT_TRUE(a.SaveToFile(name));
  TMemoryStream raw;
  ASSERT_TRUE(raw.LoadFromFile(name));
  ASSERT_GE(raw.Bytes().size(), 4u);
  // A file starts with this marker, which a list saved to a stream does not have.
  EXPECT_EQ(std::string(raw.Bytes().begin(), raw.Bytes().begin() + 4), "CVSS");
  TSectionStartsList b;
  ASSERT_TRUE(b.ReadFromFile(name));
  EXPECT_EQ(b.Items(0).text, u"<section one>");
  // A file without the marker is not ours.
  TMemoryStream other(Bytes{'X', 'V', 'S', 'S', 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0});
  ASSERT_TRUE(other.SaveToFile(name));
  // Behind the wrong first letter comes a valid empty list, so the marker alone causes the
  // refusal.
  EXPECT_FALSE(b.ReadFromFile(name));
  EXPECT_FALSE(b.ReadFromFile(dir / "missing.markup"));
}

}  // namespace
}  // namespace cv7
