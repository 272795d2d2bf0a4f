/*
 * Checks lists of grid column headings: the built-in set for a list type, edits to it, stream
 * layouts 1 and 6, and files holding a user's customised sets. Small helpers build streams byte by
 * byte, so reading is tested against fixed bytes and not just against what the writer produced. A
 * new default list looks in the global user folder for a customised file before it settles for the
 * standard set, so the fixture points that folder at an empty private one. The collocate span and
 * the number of consistency files are globals too, read when a list is built, and are put back
 * after a test.
 */
#include "list_foundation/headings_u.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <utility>
#include <vector>

#include "platform/dialog_service.h"
#include "platform/format.h"
#include "platform/scoped_value.h"
#include "platform/stream.h"
#include "platform/unicode.h"
#include "suite/general/wdef.h"
#include "tests/support/test_folder.h"

namespace cv7 {

namespace {

using Bytes = std::vector<std::uint8_t>;

void Append(Bytes& b, std::initializer_list<std::uint8_t> bytes) { b.insert(b.end(), bytes); }
// Writes the lowest byte first. The cast to unsigned keeps the shift well defined for negative
// values; -6 becomes FA FF FF FF.
void AppendInt32(Bytes& b, std::int32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
}
// 196 raw record bytes, zero but for the given (offset, byte) pairs.
void AppendRaw(Bytes& b, std::initializer_list<std::pair<int, std::uint8_t>> set) {
  // The offsets are not checked here, so they must stay below kRawSize.
  Bytes raw(grid_head_type32::kRawSize, 0);
  for (auto [offset, value] : set) raw[static_cast<std::size_t>(offset)] = value;
  b.insert(b.end(), raw.begin(), raw.end());
}
// A ShortString or AString of ASCII text.
void AppendShort(Bytes& b, const std::string& s) {
  // The length has a single byte, so a text must not exceed 255 characters.
  b.push_back(static_cast<std::uint8_t>(s.size()));
  b.insert(b.end(), s.begin(), s.end());
}
// The length counts characters, not bytes, and each ASCII character then takes two bytes: "hi"
// becomes 2, 0, 0, 0, 'h', 0, 'i', 0.
void AppendWide(Bytes& b, const std::string& s) {
  AppendInt32(b, static_cast<std::int32_t>(s.size()));
  for (char c : s) Append(b, {static_cast<std::uint8_t>(c), 0});
}
// Stream head: count, list type, -version, count.
Bytes Head(std::int32_t count, std::uint8_t type, std::int32_t version) {
  // Head(2, 17, 6) gives the 13 bytes that open the golden stream below. The count appears twice,
  // and the negated version sits between the type and the second count.
  Bytes b;
  AppendInt32(b, count);
  b.push_back(type);
  AppendInt32(b, -version);
  AppendInt32(b, count);
  return b;
}

// Every test gets an empty private user folder for customised files.
class HeadingsTest : public ::testing::Test {
 protected:
  // Without this, a test that changes the span or the file count would alter the columns of lists
  // built by later tests.
  void TearDown() override {
    SetCollocateHeadingsSpan(45, 55);
    global_DetailedConsistency_files = 0;
  }
  // The order of these members matters: the other two are built from the folder, and they are
  // destroyed in reverse, so the global is let go before the folder object.
  TestFolder scratch_{"headings"};
  std::filesystem::path folder_ = scratch_.Path();
  TScopedValue<WideString> user_folder_{Global_user_ReadWrite_folder, Utf8ToUtf16(folder_.string())};
};

TEST_F(HeadingsTest, StandardSetsPerListType) {
  struct Case {
    int type, count, index;
    const char16_t* caption;
    const char16_t* hint;
    std::int32_t number;
  } cases[] = {
      {0, 9, 2, u"Freq.", u"frequency", 102},
      {6, 9, 1, u"Word", u"", 101},  // word-list views take the word-list set
      {23, 9, 8, u"Set", u"user-defined class", 108},
      {5, 15, 14, u"Total Right", u"total to the right", 614},
      {10, 16, 1, u"Concordance", u"click to sort", 1101},
      {19, 78, 77, u"50-letter words", u"", 2077},
      {16, 1, 0, u"", u"", 0},  // no table: a zeroed record
      {42, 1, 0, u"", u"", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    // The list starts with an unrelated type, so the type check below proves that loading a set
    // also changes the type.
    TGridHeaderList list(25);
    ASSERT_TRUE(list.LoadStandardSet(c.type));
    EXPECT_EQ(list.Count(), c.count);
    EXPECT_EQ(list.ListType(), c.type);
    EXPECT_FALSE(list.custom_list_read);
    EXPECT_EQ(list.GetCaption(c.index), c.caption);
    EXPECT_EQ(list.GetHint(c.index), c.hint);
    EXPECT_EQ(list.GetHeading(c.index).HeadingNumber(), c.number);
  }
  // 42 loads above and 43 is refused, so list types run from 0 to 42. A refused type leaves the
  // list as empty as it was.
  TGridHeaderList list;
  EXPECT_FALSE(list.LoadStandardSet(43));
  EXPECT_FALSE(list.LoadStandardSet(-1));
  EXPECT_EQ(list.Count(), 0);
  // Numeric "%" columns are percentages.
  EXPECT_TRUE(GetStandardHeaderArray(10)[15].Percent());
  EXPECT_FALSE(GetStandardHeaderArray(10)[4].Percent());
}

TEST_F(HeadingsTest, AccessOutsideTheListIsHarmless) {
  auto list = NewDefaultHeaderList(0);
  ASSERT_EQ(list->Count(), 9);
  // The list has indexes 0 to 8, so 9 is the first one past the end. Reads give defaults and
  // writes are ignored.
  for (int bad : {-1, 9, 1000}) {
    EXPECT_EQ(list->GetAlignment(bad), 2);
    EXPECT_EQ(list->GetCaption(bad), u"");
    EXPECT_EQ(list->GetHeadingCaption(bad), u"");
    EXPECT_EQ(list->GetHeading(bad), grid_head_type32{});
    EXPECT_EQ(list->OriginalColumnNumber(bad), -1);
    EXPECT_EQ(list->GetColumnTotals(bad), TColumnTotals{});
    EXPECT_EQ(list->ColumnTotalData(bad), u"");
    list->SetHeadingCaption(bad, u"x");
    list->SetCaption(bad, u"x");
    list->SetColumnWidth(bad, 1);
    list->SetHeadingVisible(bad, false);
    list->SetDecimalPlaces(bad, 3);
    list->SetColumnTotals(bad, TColumnTotals{1});
    list->Delete(bad);
  }
  EXPECT_EQ(list->Count(), 9);
  EXPECT_EQ(list->VisibleColumnCount(), 9);
  // The argument is an original column number, not an index; -1 means that no heading carries it.
  EXPECT_EQ(list->CurrentColumnNumber(99), -1);
  EXPECT_EQ(list->GetHeadingCaption(0), u"N");
}

TEST_F(HeadingsTest, VisibilitySortMarksAndColumns) {
  auto list = NewDefaultHeaderList(0);
  list->SetHeadingVisible(7, false);
  list->SetHeadingVisible(8, false);
  EXPECT_EQ(list->LastVisibleColumn(), 6);
  EXPECT_EQ(list->VisibleColumnCount(), 7);
  for (int i = 0; i < 7; ++i) list->SetHeadingVisible(i, false);
  // With nothing visible the result is 0, the same as when just the first heading is visible.
  // VisibleColumnCount tells the two apart.
  EXPECT_EQ(list->LastVisibleColumn(), 0);
  EXPECT_EQ(list->VisibleColumnCount(), 0);

  list->SetMainSortColumn(5, true);
  // Moving the sort to column 3 also clears the mark on column 5, so at most one heading is
  // marked.
  list->SetMainSortColumn(3, false);
  for (int i = 0; i < list->Count(); ++i) EXPECT_EQ(list->GetHeading(i).SortMark(), i == 3 ? 1 : 0);

  // The original numbers travel with the headings: original column 1 now sits at index 2, and
  // index 1 holds original column 2.
  list->Exchange(1, 2);
  EXPECT_EQ(list->CurrentColumnNumber(1), 2);
  EXPECT_EQ(list->OriginalColumnNumber(1), 2);
  // Makes the present order the original one, after which the number and the index agree again.
  list->ForceSequentialOriginalColumns();
  EXPECT_EQ(list->CurrentColumnNumber(1), 1);

  list->SetDateHeadingsBasis(3, true);
  EXPECT_EQ(list->GetHeading(8).DateBasis(), 3);
  EXPECT_TRUE(list->GetHeading(8).DatesRounded());
}

TEST_F(HeadingsTest, GridHelpers) {
  auto list = NewDefaultHeaderList(0);
  list->SetHeadingVisible(2, false);
  TGrid_header_array array;
  // The array is indexed by original column and keeps a slot for the hidden heading. The second
  // argument widens column 1 from 144 to 200; 0 leaves it alone.
  list->GetHeaderArray(array, 200);
  ASSERT_EQ(array.size(), 9u);
  EXPECT_EQ(array[1].Width(), 200);  // original column 1, widened
  EXPECT_EQ(array[3].Width(), 48);
  list->GetHeaderArray(array, 0);
  EXPECT_EQ(array[1].Width(), 144);

  auto info = list->ComputedHeadersList();
  // Nine headings, less the first and the hidden one, leave seven.
  ASSERT_EQ(info->Count(), 7);  // visible headings from index 1 on
  EXPECT_EQ(info->Strings(0), u"Word");
  EXPECT_FALSE(info->GetAHeaderInfo(0).is_numerical);
  EXPECT_EQ(info->Strings(1), u"%");
  EXPECT_TRUE(info->GetAHeaderInfo(1).is_numerical);
  // Position 1 holds heading 3, since heading 2 is hidden and heading 0 is skipped. The original
  // number is what leads back to the column.
  EXPECT_EQ(info->GetAHeaderInfo(1).original_Col_num, 3);

  TColumnTotals totals{};
  totals[0] = 12.5f;
  // The first and the last slot printed are set, so the two ends of the text show that values and
  // labels stay in step.
  totals[16] = -1;
  list->SetColumnTotals(2, totals);
  EXPECT_EQ(list->GetColumnTotals(2), totals);
  const WideString line = list->ColumnTotalData(2);
  EXPECT_EQ(line.substr(0, 39), u"total = 12.50; maximum = 0.00; minimum ");
  EXPECT_EQ(line.substr(line.size() - 19), u"; segment N = -1.00");
  // A text column has no figures, so a fixed phrase takes the place of the totals.
  EXPECT_EQ(list->ColumnTotalData(1), u"non-numerical");
}

TEST_F(HeadingsTest, CollocatePositionColumns) {
  // Eleven positions from 45 to 55, with 50 as the centre: 45 is labelled L5 and 55 is R5.
  SetCollocateHeadingsSpan(45, 55);
  auto list = NewStandardHeaderList(5, 2, true);
  ASSERT_EQ(list->Count(), 15 + 11);
  const char16_t* expected[] = {u"L5", u"L4", u"L3", u"L2", u"L1", u"Centre",
                                u"R1", u"R2", u"R3", u"R4", u"R5"};
  for (int k = 0; k < 11; ++k) {
    const grid_head_type32 h = list->GetHeading(15 + k);
    EXPECT_EQ(h.caption, expected[k]);
    EXPECT_EQ(h.CollocatePosition(), 45 + k);
    EXPECT_EQ(h.OriginalColumn(), 15 + k);
    EXPECT_EQ(h.HelpContext(), 2150);
    EXPECT_EQ(h.hint, u"click to sort");
    EXPECT_EQ(h.DateBasis(), 2);
  }
  EXPECT_EQ(list->GetCaption(14), u"Total Right");
  // 0 marks a heading that is not a position column; the standard ones before index 15 have no
  // place in the span.
  EXPECT_EQ(list->GetHeading(14).CollocatePosition(), 0);
}

TEST_F(HeadingsTest, DetailedConsistencyTextColumns) {
  // Has to be set before the list is built, since the text columns are added at that point, one
  // for each file, after the six standard ones.
  global_DetailedConsistency_files = 3;
  auto list = NewDefaultHeaderList(4);
  ASSERT_EQ(list->Count(), 6 + 3);
  EXPECT_EQ(list->GetCaption(5), u"Set");
  for (int k = 0; k < 3; ++k) {
    const grid_head_type32 h = list->GetHeading(6 + k);
    EXPECT_EQ(h.caption, IntToStr(k + 1));
    EXPECT_EQ(h.HelpContext(), 2760);
    EXPECT_TRUE(h.Numeric());
    EXPECT_EQ(h.Width(), 72);
    EXPECT_EQ(h.OriginalColumn(), 6 + k);
  }
}

TEST_F(HeadingsTest, MutualInformationHeadings) {
  // Three headings: nothing changes, Dice or not.
  TGridHeaderList small(28);
  for (const char16_t* c : {u"N", u"Dice", u"Set"}) {
    grid_head_type32 h;
    h.caption = c;
    small.AddOne(h);
  }
  small.EnsureMIHeadingsIncludeWith();
  EXPECT_EQ(small.Count(), 3);

  auto rel = NewDefaultHeaderList(28);
  // A "With" heading is put in at index 2, made from the Dice heading with its own caption and
  // hint, and the original numbers are then renumbered to match the new order.
  rel->EnsureMIHeadingsIncludeWith();
  ASSERT_EQ(rel->Count(), 17);
  const grid_head_type32 with = rel->GetHeading(2);
  EXPECT_EQ(with.caption, u"With");
  EXPECT_EQ(with.hint, u"search word");
  EXPECT_FALSE(with.Numeric());
  EXPECT_EQ(with.GetInt32(4), 0);
  EXPECT_EQ(with.GetInt32(8), 0);
  EXPECT_EQ(with.Width(), 72);  // the rest is the Dice heading's
  for (int i = 0; i < rel->Count(); ++i) EXPECT_EQ(rel->OriginalColumnNumber(i), i);
  // A second call finds the heading in place and must not add another.
  rel->EnsureMIHeadingsIncludeWith();
  EXPECT_EQ(rel->Count(), 17);

  // An older list has a single "Relation" column. Seven statistics take its place, so four
  // headings become 4 - 1 + 7 = 10, with "Set" moved to the end.
  TGridHeaderList old(28);
  for (const char16_t* c : {u"N", u"Word", u"Relation", u"Set"}) {
    grid_head_type32 h;
    h.caption = c;
    old.AddOne(h);
  }
  old.EnsureMIHeadingsIncludeAllStats();
  const char16_t* expected[] = {u"N", u"Word", u"Dice", u"MI", u"MI3", u"Z",
                                u"Log_L", u"T", u"Log_R", u"Set"};
  ASSERT_EQ(old.Count(), 10);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(old.GetCaption(i), expected[i]);
    EXPECT_EQ(old.OriginalColumnNumber(i), i);
  }
  // With the statistics already there, the call changes nothing, so it can be repeated on a list
  // of either age.
  old.EnsureMIHeadingsIncludeAllStats();
  EXPECT_EQ(old.Count(), 10);
}

// --- streams ---------------------------------------------------------------------

TEST_F(HeadingsTest, StreamGoldenBytes) {
  TGridHeaderList list(17);
  grid_head_type32 n;
  n.caption = u"N";
  n.SetVisible(true);
  n.SetWidth(48);
  n.SetHeadingNumber(1800);
  list.AddOne(n);
  grid_head_type32 file;
  file.hint = u"name";
  file.caption = u"File";
  file.SetAlignment(1);
  file.SetVisible(true);
  file.SetOriginalColumn(1);
  file.SetWidth(200);
  file.raw[150] = 0xAB;  // a byte nobody names travels unchanged
  list.AddOne(file);
  // A new list reports version 1 until it is saved; saving writes version 6 and the list then
  // reports that.
  EXPECT_EQ(list.CVVersion(), 1);

  TMemoryStream stream;
  EXPECT_TRUE(list.SaveToStream(stream));
  EXPECT_EQ(list.CVVersion(), 6);

  // Count 2, type 0x11 = 17, version -6 and the count again.
  Bytes golden = {0x02, 0x00, 0x00, 0x00, 0x11, 0xFA, 0xFF, 0xFF, 0xFF, 0x02, 0x00, 0x00, 0x00};
  // 0x30 is the width of 48, and bytes 40 and 41 hold the heading number, low byte first: 0x0708 =
  // 1800.
  AppendRaw(golden, {{23, 1}, {26, 0x30}, {35, 6}, {40, 0x08}, {41, 0x07}});
  // The hint comes before the caption. An empty text is just its zero length.
  Append(golden, {0, 0, 0, 0, 1, 0, 0, 0, 'N', 0});
  // Byte 0 holds the alignment, byte 24 the original column and byte 26 the width, 0xC8 = 200.
  AppendRaw(golden, {{0, 1}, {23, 1}, {24, 1}, {26, 0xC8}, {35, 6}, {150, 0xAB}});
  Append(golden, {4, 0, 0, 0, 'n', 0, 'a', 0, 'm', 0, 'e', 0});
  Append(golden, {4, 0, 0, 0, 'F', 0, 'i', 0, 'l', 0, 'e', 0});
  EXPECT_EQ(stream.Bytes(), golden);

  TGridHeaderList read(0);
  // Saving leaves the position at the end of the stream, so it has to be rewound before reading.
  stream.SetPosition(0);
  ASSERT_TRUE(read.ReadFromStream(stream));
  EXPECT_EQ(read.ListType(), 17);
  EXPECT_EQ(read.CVVersion(), 6);
  ASSERT_EQ(read.Count(), 2);
  EXPECT_EQ(read.GetHeading(0), list.GetHeading(0));
  EXPECT_EQ(read.GetHeading(1), list.GetHeading(1));
}

TEST_F(HeadingsTest, StandardListsRoundTrip) {
  for (int type : {0, 5, 10, 13, 19, 28}) {
    SCOPED_TRACE(type);
    auto list = NewDefaultHeaderList(type);
    TMemoryStream stream;
    ASSERT_TRUE(list->SaveToStream(stream));
    TGridHeaderList read;
    stream.SetPosition(0);
    ASSERT_TRUE(read.ReadFromStream(stream));
    // Nothing may be left over, or whatever followed the list in a larger stream would be read
    // from the wrong place.
    EXPECT_EQ(stream.Remaining(), 0);
    ASSERT_EQ(read.Count(), list->Count());
    for (int i = 0; i < read.Count(); ++i) {
      grid_head_type32 expected = list->GetHeading(i);
      if (type == 13 && i == 4) expected.SetNumeric(false);  // cluster length reads as text
      EXPECT_EQ(read.GetHeading(i), expected) << i;
    }
  }
}

TEST_F(HeadingsTest, BadStreamsAreRefused) {
  // Builds a stream that is well formed apart from its type, so a refusal can come from nothing
  // else. 43 is the first type past the range, and 255 would be -1 if the byte were taken as
  // signed.
  auto with_type = [](std::uint8_t type) {
    Bytes b = Head(1, type, 6);
    AppendRaw(b, {});
    AppendWide(b, "");
    AppendWide(b, "");
    return b;
  };
  Bytes negative = Head(-1, 0, 6);
  // Promises 1000 headings but brings a single record.
  Bytes oversized = Head(1000, 0, 6);
  AppendRaw(oversized, {});
  Bytes short_text = Head(1, 0, 6);
  AppendRaw(short_text, {});
  AppendInt32(short_text, 50);  // a hint of 50 characters that is not there
  // Count 1, type 0 and a version of 0x80000000. That is INT32_MIN, which cannot be negated in 32
  // bits, so it must be refused before its sign is turned.
  Bytes min_version = {1, 0, 0, 0, 0, 0, 0, 0, 0x80};
  for (const Bytes& bytes : {with_type(43), with_type(200), with_type(255), negative, oversized,
                             short_text, min_version}) {
    TMemoryStream stream(bytes);
    TGridHeaderList list;
    EXPECT_THROW(list.ReadFromStream(stream), EReadError);
  }
}

TEST_F(HeadingsTest, FewerHeadingsThanStandardLoadTheStandardSet) {
  // One heading where the standard set of type 10 has 16. The stored one is dropped rather than
  // mixed with the others, so "Only" does not survive.
  Bytes b = Head(1, 10, 6);
  AppendRaw(b, {{23, 1}});
  AppendWide(b, "");
  AppendWide(b, "Only");
  TMemoryStream stream(b);
  TGridHeaderList list;
  ASSERT_TRUE(list.ReadFromStream(stream));
  EXPECT_EQ(list.Count(), 16);
  EXPECT_EQ(list.GetCaption(1), u"Concordance");
}

TEST_F(HeadingsTest, LayoutOneTextsFromNumbersOrShortStrings) {
  // In layout 1 the heading number decides whether texts follow the record: a known number
  // supplies them itself, while 0 means that two short strings come next.
  Bytes b = Head(2, 17, 1);
  AppendRaw(b, {{23, 1}, {40, 0x08}, {41, 0x07}});  // heading 1800: no texts stored
  AppendRaw(b, {{22, 1}, {23, 1}});                 // number 0: short-string texts
  AppendShort(b, "hi");
  AppendShort(b, "%");
  TMemoryStream stream(b);
  TGridHeaderList list;
  ASSERT_TRUE(list.ReadFromStream(stream));
  // Shows that no text bytes were looked for after the first record; otherwise the reader would
  // have taken the second record for text.
  EXPECT_EQ(stream.Remaining(), 0);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.GetCaption(0), u"N");
  EXPECT_EQ(list.GetHint(0), u"N");
  EXPECT_EQ(list.GetHeading(0).BackgroundColour(), 0);
  EXPECT_EQ(list.GetHint(1), u"hi");
  EXPECT_EQ(list.GetCaption(1), u"%");
  EXPECT_TRUE(list.GetHeading(1).Percent());
  EXPECT_EQ(list.GetHeading(1).BackgroundColour(), 536870911);
}

TEST_F(HeadingsTest, OldCollocatePositionsAgreeWithTheirCaptions) {
  SetCollocateHeadingsSpan(45, 55);
  // Sixteen headings are enough to pass the standard count of 15, so the stored list is kept and
  // not replaced by the standard set.
  Bytes b = Head(16, 5, 1);
  for (int k = 0; k < 8; ++k) AppendRaw(b, {{23, 1}, {40, 0x58}, {41, 0x02}});  // 600
  // These records carry no position of their own. The reader numbers them from the start of the
  // span, so the first one gets 45 and the caption L5, and the eighth gets 52 and R2.
  for (int k = 0; k < 8; ++k) AppendRaw(b, {{23, 1}, {40, 0x5E}, {41, 0x02}});  // 606
  TMemoryStream stream(b);
  TGridHeaderList list;
  ASSERT_TRUE(list.ReadFromStream(stream));
  ASSERT_EQ(list.Count(), 16);
  const char16_t* captions[] = {u"L5", u"L4", u"L3", u"L2", u"L1", u"Centre", u"R1", u"R2"};
  for (int k = 0; k < 8; ++k) {
    const grid_head_type32 h = list.GetHeading(8 + k);
    EXPECT_EQ(h.caption, captions[k]);
    EXPECT_EQ(h.hint, u"click to sort");
    EXPECT_EQ(h.CollocatePosition(), 45 + k);
  }
}

TEST_F(HeadingsTest, CopyFromTakesHeadingsAndType) {
  auto source = NewDefaultHeaderList(10);
  TGridHeaderList copy(0);
  copy.CopyFrom(*source);
  EXPECT_EQ(copy.ListType(), 10);
  EXPECT_EQ(copy.Count(), 16);
  // Copying a list onto itself must not empty it before the headings are read.
  copy.CopyFrom(copy);
  EXPECT_EQ(copy.Count(), 16);
  // Setting the same type keeps the headings. A different type drops them, because they belong to
  // the old one.
  copy.SetListType(10);
  EXPECT_EQ(copy.Count(), 16);
  copy.SetListType(0);
  EXPECT_EQ(copy.Count(), 0);
}

// --- customised sets ------------------------------------------------------------

TEST_F(HeadingsTest, CustomisedSetSavedAndReadBack) {
  auto list = NewDefaultHeaderList(0);
  list->SetCaption(1, u"Token");
  list->SetHeadingVisible(6, false);
  // The argument selects the file by list type, so a saved set affects just the lists of that
  // type.
  ASSERT_TRUE(list->SaveAsCustomised(0));
  const auto file = folder_ / "word list customised.dat";
  ASSERT_TRUE(std::filesystem::is_regular_file(file));
  EXPECT_EQ(TGridHeaderList::CustomisedFileName(0), file);

  // The new list picks up the saved file by itself, as the folder is searched when a default list
  // is built.
  auto again = NewDefaultHeaderList(0);
  EXPECT_TRUE(again->custom_list_read);
  ASSERT_EQ(again->Count(), 9);
  EXPECT_EQ(again->GetCaption(1), u"Token");
  EXPECT_FALSE(again->GetHeading(6).Visible());

  auto other = NewDefaultHeaderList(1);  // another list type keeps its standard set
  EXPECT_FALSE(other->custom_list_read);
  EXPECT_EQ(other->GetCaption(1), u"Key word");

  // A list given the customised set by a copy knows it is customised (and
  // so keeps its hidden columns), and loses that with a standard set.
  TGridHeaderList copy(0);
  copy.CopyFrom(*again);
  EXPECT_TRUE(copy.custom_list_read);
  EXPECT_FALSE(copy.GetHeading(6).Visible());
  copy.CopyFrom(*other);
  EXPECT_FALSE(copy.custom_list_read);
}

TEST_F(HeadingsTest, DamagedOrShortCustomisedFilesGiveTheStandardSet) {
  {
    // The inner block closes the file before the list tries to read it; otherwise the text might
    // still sit in the buffer.
    std::ofstream bad(folder_ / "key words customised.dat", std::ios::binary);
    bad << "not a heading list";
  }
  // Must exist before the list is built, because the warning is raised while the damaged file is
  // being read.
  ScriptedDialogService dialogs;
  auto list = NewDefaultHeaderList(1);
  EXPECT_FALSE(list->custom_list_read);
  EXPECT_EQ(list->Count(), 13);
  const auto requests = dialogs.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].kind, TMsgDlgType::mtWarning);
  EXPECT_EQ(requests[0].text, u"Warning");
  EXPECT_EQ(requests[0].caption,
            Utf8ToUtf16((folder_ / "key words customised.dat").string()) + u" is faulty");

  // A customised concordance set of two headings is too short: the standard
  // set is used, without reading the file again and again.
  TGridHeaderList two(10);
  two.AddOne(grid_head_type32{});
  two.AddOne(grid_head_type32{});
  ASSERT_TRUE(two.SaveAsCustomised(10));
  auto conc = NewDefaultHeaderList(10);
  EXPECT_FALSE(conc->custom_list_read);
  EXPECT_EQ(conc->Count(), 16);
  // Still the one warning from the damaged file: a customised set that is merely too short is
  // passed over without a message.
  EXPECT_EQ(dialogs.Requests().size(), 1u);
}

}  // namespace
}  // namespace cv7
