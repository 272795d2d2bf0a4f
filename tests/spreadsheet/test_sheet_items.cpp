/*
 * Exercises the cell, row and column handles of a sheet together with the store behind them.
 * GetItem hands out a handle for a position whether or not something is stored there, and a setter
 * creates the record only when there is something to keep. Cells share the workbook's font and
 * format tables and a counted table of texts, so many tests check those tables as well as the
 * cell. The larger tests drive the store with repeatable random operations and compare it with a
 * plain scan or map, and the last ones compare combined setters with the single steps they
 * replace.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "spreadsheet/sheet_items.h"
#include "spreadsheet/xls_errors.h"
#include "tests/spreadsheet/xls_test_support.h"

namespace cv7 {
namespace {

class SheetItems : public test::XlsSettingsTest {
 protected:
  // Cells are constructed before the rows and columns, which take them as an argument, so the link
  // back can only be made once all the members exist.
  SheetItems() { cells.SetRowsColumns(&rows, &columns); }
  TCommonWorkbookCellData data;
  TCells cells{data};
  TCustomRowCols rows{data, cells, true};
  TCustomRowCols columns{data, cells, false};
};

TEST_F(SheetItems, ReadingAMissingCellStoresNothing) {
  // The handle remembers its position and reads as an empty cell with format 0; the first SetValue
  // makes the record.
  TCell c = cells.GetItem(3, 4);
  EXPECT_TRUE(c.Value().IsEmpty());
  EXPECT_EQ(c.FormatStringIndex(), 0);
  EXPECT_EQ(cells.Count(), 0);
  c.SetValue(1.5);
  EXPECT_EQ(cells.Count(), 1);
  EXPECT_EQ(cells.Find(3, 4)->Value(), TCellValue(1.5));
}

TEST_F(SheetItems, PendingCellsStayValid) {
  // Both handles are taken before either cell is stored, so storing the first must not disturb
  // what the second refers to.
  TCell a = cells.GetItem(0, 0);
  TCell b = cells.GetItem(0, 1);
  a.SetValue(u"A");
  b.SetValue(2);
  ASSERT_EQ(cells.Count(), 2);
  EXPECT_EQ(cells.Find(0, 0)->Value(), TCellValue(u"A"));
  EXPECT_EQ(cells.Find(0, 1)->Value(), TCellValue(2));
}

TEST_F(SheetItems, NullIsNotStoredButTheEmptyStringIs) {
  // A null leaves a missing cell missing, whereas an empty string is a value and creates the cell.
  cells.GetItem(1, 1).SetValue(TCellValue::Null());
  EXPECT_EQ(cells.Count(), 0);
  cells.GetItem(1, 1).SetValue(u"");
  EXPECT_EQ(cells.Count(), 1);
  // The kind of a string survives.
  cells.GetItem(2, 1).SetValue("8-bit");
  EXPECT_TRUE(cells.Find(2, 1)->Value().IsAnsi());
  EXPECT_TRUE(cells.Find(1, 1)->Value().IsWide());
}

TEST_F(SheetItems, DatesTakeTheDateFormatOnlyFromGeneral) {
  TCell general = cells.GetItem(0, 0);
  general.SetValue(TDateValue{45000});
  // 13 is an index into the format string table, not an ifmt. The switch happens only from
  // General, so the second cell keeps its format 2.
  EXPECT_EQ(general.FormatStringIndex(), 13);
  TCell fixed = cells.GetItem(0, 1);
  fixed.SetFormatStringIndex(2);
  fixed.SetValue(TDateValue{45000});
  EXPECT_EQ(fixed.FormatStringIndex(), 2);
}

TEST_F(SheetItems, OverlongStringsAreRefused) {
  TCell c = cells.GetItem(0, 0);
  c.SetValue(u"old");
  // 65535 units is the longest text accepted. The length is checked before anything changes, so
  // the refused call leaves the old value readable.
  EXPECT_THROW(c.SetValue(WideString(65536, u'x')), EXLSError);
  EXPECT_EQ(c.Value(), TCellValue(u"old"));
  EXPECT_NO_THROW(c.SetValue(WideString(65535, u'x')));
  // Columns run from 0 to 255, so 256 is the first one refused.
  EXPECT_THROW(cells.GetItem(0, 256), EXLSError);
}

// A text held by a caller goes into cells by its entry: the cells read it
// as if SetValue had stored it, and the entry lives exactly as long as its
// caller's hold or its last cell.
TEST_F(SheetItems, HeldTextsCountTheirCellsAndTheirHolder) {
  // The same characters make two entries, one for wide and one for 8-bit text, so the kind is part
  // of what identifies a text.
  const std::uint32_t wide = cells.HoldText(TCellValue(u"shared"));
  const std::uint32_t ansi = cells.HoldText(TCellValue(AnsiString("shared")));
  EXPECT_NE(wide, ansi);
  // Holding an equal text again returns the same entry and adds a second hold. The release that
  // follows takes back one of the two, so the entry survives without any cell using it.
  EXPECT_EQ(cells.HoldText(TCellValue(u"shared")), wide);
  cells.ReleaseText(wide);
  cells.GetItem(0, 0).SetHeldText(wide);
  // Setting the same entry again must not count the cell twice; otherwise the wide entry would
  // still be there after its last cell has gone.
  cells.GetItem(0, 0).SetHeldText(wide);
  // A text stored through SetValue joins the existing entry, which is why three text cells need
  // only two entries below.
  cells.GetItem(1, 0).SetValue(u"shared");
  cells.GetItem(2, 0).SetValue(7.0);
  cells.GetItem(2, 0).SetHeldText(ansi);
  cells.ReleaseText(wide);
  cells.ReleaseText(ansi);
  EXPECT_EQ(cells.GetItem(0, 0).Value(), TCellValue(u"shared"));
  EXPECT_EQ(cells.GetItem(2, 0).Value(), TCellValue(AnsiString("shared")));
  EXPECT_EQ(cells.Texts().Count(), 2u);
  // The first cell moves from the wide entry to the 8-bit one, leaving the cell in row 1 as the
  // last user of the wide text. Clearing that cell removes the entry.
  cells.GetItem(0, 0).SetHeldText(ansi);
  cells.GetItem(1, 0).Clear();
  EXPECT_EQ(cells.Texts().Count(), 1u);
  cells.GetItem(0, 0).Clear();
  // Overwriting a text with another kind of value gives up its entry just as Clear does.
  cells.GetItem(2, 0).SetValue(false);
  EXPECT_EQ(cells.Texts().Count(), 0u);
  // Numbers and overlong texts can't be held, and a refused call must not leave an entry behind.
  EXPECT_THROW(cells.HoldText(TCellValue(1.0)), EXLSError);
  EXPECT_THROW(cells.HoldText(TCellValue(WideString(65536, u'x'))), EXLSError);
  EXPECT_EQ(cells.Texts().Count(), 0u);
}

// Room made ahead, before any cell or among stored ones, keeps every cell
// found by position and in storage order.
TEST_F(SheetItems, ReservedRoomKeepsCellsFoundAndInOrder) {
  for (const std::size_t reserve : {std::size_t{0}, std::size_t{10}, std::size_t{5000}, std::size_t{300000}}) {
    cells.Clear();
    for (int i = 0; i < 3000; ++i) {
      // Room is asked for once on an empty store and once halfway, when cells already exist and
      // have to stay findable. The 3000 cells fill rows 0 to 699 in columns 0 to 4; cell 1500 is
      // row 100, column 2. The amounts lie both below and far above what is needed.
      if (i == 0 || i == 1500) cells.ReserveCells(reserve);
      cells.GetItem(i % 700, i / 700).SetValue(i);
    }
    ASSERT_EQ(cells.Count(), 3000) << reserve;
    for (int i = 0; i < 3000; ++i) {
      ASSERT_EQ(cells.GetItem(i % 700, i / 700).Value(), TCellValue(std::int32_t{i})) << reserve;
      ASSERT_EQ(cells.RecordAt(i).Row, i % 700) << reserve;
    }
  }
}

TEST_F(SheetItems, StoreRuleFollowsTheResultingFormat) {
  TCell c = cells.GetItem(5, 5);
  // A setter whose result is still the default format creates no record, so setting a default on a
  // missing cell costs nothing.
  c.SetFillPattern(xlPatternNone);  // already so: nothing
  EXPECT_FALSE(c.Stored());
  c.SetVAlign(xlVAlignBottom);
  EXPECT_FALSE(c.Stored());
  // Top alignment is not the default format, whatever its ordinal: stored.
  c.SetVAlign(xlVAlignTop);
  ASSERT_TRUE(c.Stored());
  EXPECT_EQ(c.VAlign(), xlVAlignTop);
  TCell d = cells.GetItem(6, 6);
  // The indent is capped at 15, so 20 is stored as 15 rather than refused.
  d.SetIndent(20);
  EXPECT_EQ(d.Indent(), 15);
  EXPECT_TRUE(d.Stored());
  // Back to the default format: still stored.
  d.SetIndent(0);
  // The rule applies only to creating the record: a stored cell stays stored even when its format
  // returns to the default entry.
  EXPECT_TRUE(d.Stored());
  EXPECT_EQ(d.XFTableIndex(), data.XFTable.DefaultIndex());
}

TEST_F(SheetItems, FormatStringIndexIsRangeChecked) {
  TCell c = cells.GetItem(0, 0);
  // The count is the first index past the table. The check comes before the store, so the failed
  // call leaves no cell behind.
  EXPECT_THROW(c.SetFormatStringIndex(data.FormatStringsTable.FormatsCount()), EListError);
  EXPECT_FALSE(c.Stored());
}

TEST_F(SheetItems, BordersOneEdgeOrAll) {
  TCell c = cells.GetItem(0, 0);
  // xlBorderAll is a target for writing all four edges. Reading with it gives no combined answer
  // but bsNone, and for colours 58, the same as an edge whose colour was not set.
  c.SetBorderStyle(xlBorderAll, bsThin);
  for (TCellBorderIndex e : {xlBorderLeft, xlBorderRight, xlBorderTop, xlBorderBottom})
    EXPECT_EQ(c.GetBorderStyle(e), bsThin);
  EXPECT_EQ(c.GetBorderStyle(xlBorderAll), bsNone);
  c.SetBorderColorIndex(xlBorderTop, 10);
  EXPECT_EQ(c.GetBorderColorIndex(xlBorderTop), 10);
  EXPECT_EQ(c.GetBorderColorIndex(xlBorderLeft), 58);
  EXPECT_EQ(c.GetBorderColorIndex(xlBorderAll), 58);
}

TEST_F(SheetItems, SystemColourIndexesHaveTheirColours) {
  TCell c = cells.GetItem(0, 0);
  EXPECT_EQ(c.FontColorRGB(), 0x000000u);           // 57: window text
  EXPECT_EQ(c.FillPatternBGColorRGB(), 0xFFFFFFu);  // 58: window
  EXPECT_EQ(c.FillPatternFGColorRGB(), 0x000000u);
  // Indexes 57 and 58 above resolve to window text and window colours; an index such as 3 is
  // looked up in the workbook's palette.
  c.SetFillPatternFGColorIndex(3);
  EXPECT_EQ(c.FillPatternFGColorRGB(), data.Palette.XLSColorIndexToColorRGB(3));
}

TEST_F(SheetItems, FontsAreSharedAndNamed) {
  TCell a = cells.GetItem(0, 0);
  TCell b = cells.GetItem(0, 1);
  // The same change made to two cells ends at one shared font entry and one shared format entry,
  // not at a copy for each cell.
  a.SetFontBold(true);
  b.SetFontBold(true);
  EXPECT_EQ(a.FontTableIndex(), b.FontTableIndex());
  EXPECT_EQ(a.XFTableIndex(), b.XFTableIndex());
  // As the font entry is shared, a rename has to move this cell to another entry and leave the old
  // one alone; the other cell still reads Arial, and this one keeps its bold.
  a.SetFontName(u"Tahoma");
  EXPECT_EQ(a.FontName(), u"Tahoma");
  EXPECT_TRUE(a.FontBold());
  EXPECT_EQ(b.FontName(), u"Arial");
  a.SetFontHeight(14);
  EXPECT_EQ(a.FontHeight(), 14);
}

TEST_F(SheetItems, RowFormatsPassToStoredCellsAndNewCellsInheritThem) {
  cells.GetItem(2, 0).SetValue(1);
  cells.GetItem(3, 0).SetValue(1);
  // A row's format change is pushed into the cells already stored in that row; row 3 is there to
  // show that it goes no further.
  rows.GetItem(2).SetFontBold(true);
  EXPECT_TRUE(cells.Find(2, 0)->FontBold());
  EXPECT_FALSE(cells.Find(3, 0)->FontBold());
  // Merged changes the row alone.
  rows.GetItem(2).SetMerged(true);
  EXPECT_FALSE(cells.Find(2, 0)->Merged());
  columns.GetItem(3).SetFontItalic(true);
  // This cell is not stored yet, so it takes its format from both sides: bold from row 2 and
  // italic from column 3. Merged is not passed on.
  TCell both = cells.GetItem(2, 3);
  EXPECT_TRUE(both.FontBold());
  EXPECT_TRUE(both.FontItalic());
  EXPECT_FALSE(both.Merged());
  EXPECT_TRUE(cells.GetItem(9, 3).FontItalic());
  EXPECT_TRUE(cells.GetItem(2, 9).FontBold());
  // Storing the value must keep the inherited format in the record, so the cell is looked up
  // afresh to check it.
  both.SetValue(u"x");
  EXPECT_TRUE(cells.Find(2, 3)->FontBold());
  EXPECT_TRUE(cells.Find(2, 3)->FontItalic());
}

TEST_F(SheetItems, NoInheritanceWhileReading) {
  rows.GetItem(1).SetFontBold(true);
  // In the reading state a new cell takes nothing from its row, although the row is already bold.
  data.ProcessingState = psReading;
  EXPECT_FALSE(cells.GetItem(1, 1).FontBold());
}

TEST_F(SheetItems, HyperlinkGivesValueColourAndUnderline) {
  TCell c = cells.GetItem(0, 0);
  // On an empty cell the link also supplies the value, colour index 5 and the underline; a cell
  // that already has a value keeps that value.
  c.SetHyperlink(u"https://example.org/");
  EXPECT_EQ(c.Value(), TCellValue(u"https://example.org/"));
  EXPECT_EQ(c.FontColorIndex(), 5);
  EXPECT_TRUE(c.FontUnderline());
  c.SetHyperlinkType(hltURL);
  EXPECT_EQ(c.HyperlinkType(), hltURL);
  // A cell with a value keeps it.
  TCell d = cells.GetItem(1, 0);
  d.SetValue(7);
  d.SetHyperlink(u"x.xls");
  EXPECT_EQ(d.Value(), TCellValue(7));
}

TEST_F(SheetItems, PropertiesThatHoldMarkersSurvive) {
  // Formula, hyperlink and runs are fields of their own: a value holding
  // the old tag marker bytes breaks nothing.
  TCell c = cells.GetItem(0, 0);
  // The length is given because the second byte is zero: built from the literal alone, the string
  // would end after one byte.
  const std::string marker("\xFF\x00\xFF\x63", 4);
  c.SetFormula("=A1&\"" + marker + "\"");
  c.SetRichFormat("1-2(font:" + marker + ";);");
  EXPECT_EQ(c.Formula(), "=A1&\"" + marker + "\"");
  EXPECT_EQ(c.RichFormat(), "1-2(font:" + marker + ";);");
  // Removing the formula does not remove the cell.
  c.SetFormula("");
  EXPECT_EQ(c.Formula(), "");
  EXPECT_TRUE(c.Stored());
}

TEST_F(SheetItems, ValueAsStringUsesTheNumberFormat) {
  TCell c = cells.GetItem(0, 0);
  c.SetValue(1234.5);
  EXPECT_EQ(c.ValueAsString(), u"1234.5");
  // AddFormat returns a table index, which is what SetFormatStringIndex takes, so the two can be
  // chained without going through the ifmt.
  const int custom = data.FormatStringsTable.AddFormat(u"0.00");
  c.SetFormatStringIndex(custom);
  EXPECT_EQ(c.ValueAsString(), u"1234.50");
}

TEST_F(SheetItems, ClearAndAssign) {
  TCell a = cells.GetItem(0, 0);
  a.SetValue(u"a");
  a.SetFontBold(true);
  TCell b = cells.GetItem(5, 5);
  b.AssignFrom(a);
  EXPECT_EQ(b.Value(), TCellValue(u"a"));
  EXPECT_TRUE(b.FontBold());
  // The handle outlives its record and reads as an empty cell again. With that record gone, the
  // remaining cell is found at storage index 0.
  a.Clear();
  EXPECT_FALSE(a.Stored());
  EXPECT_TRUE(a.Value().IsEmpty());
  EXPECT_EQ(cells.Count(), 1);
  EXPECT_EQ(cells.ItemAt(0).Row(), 5);
  // A pending source into a pending cell leaves nothing behind.
  cells.GetItem(7, 7).AssignFrom(cells.GetItem(8, 8));
  EXPECT_EQ(cells.Count(), 1);
}

TEST_F(SheetItems, RowSizesAndFlags) {
  TRow r = rows.GetItem(4);
  // A pixel is three quarters of a point here: 17 pixels are 12.75 points, and the 15 points set
  // below become 20 pixels.
  EXPECT_EQ(r.SizePx(), 17);
  EXPECT_DOUBLE_EQ(r.Size(), 12.75);
  EXPECT_FALSE(r.Stored());
  r.SetSize(15);
  EXPECT_EQ(r.SizePx(), 20);
  EXPECT_TRUE(r.SizeChanged());
  TColumn c = columns.GetItem(2);
  EXPECT_EQ(c.SizePx(), 64);
  c.SetSizePx(100);
  EXPECT_TRUE(c.Changed());
  EXPECT_EQ(columns.Count(), 1);
  // AutoFit withdraws the mark of a chosen size but keeps the row marked as changed.
  r.AutoFit();
  EXPECT_FALSE(r.SizeChanged());
  EXPECT_TRUE(r.Changed());
}

TEST_F(SheetItems, HiddenFalseUnhides) {
  TRow never = rows.GetItem(1);
  // Showing a row that was never hidden changes nothing, so no record is made for it.
  never.SetHidden(false);
  EXPECT_FALSE(never.Stored());
  TRow r = rows.GetItem(2);
  r.SetHidden(true);
  // Hiding affects only the visible size. The row's own 17 pixels are kept and come back when it
  // is shown.
  EXPECT_EQ(r.VisibleSizePx(), 0);
  r.SetHidden(false);
  EXPECT_FALSE(r.Hidden());
  EXPECT_EQ(r.VisibleSizePx(), 17);
  EXPECT_TRUE(r.Changed());
}

TEST_F(SheetItems, OutlineLevelsStayWithin0To7) {
  TRow r = rows.GetItem(0);
  // Level 0 is the floor, and a decrease there stores nothing. Nine increases stop at 7.
  r.DecOutlineLevel();
  EXPECT_FALSE(r.Stored());
  for (int i = 0; i < 9; ++i) r.IncOutlineLevel();
  EXPECT_EQ(r.OutlineLevel(), 7);
  // Reset leaves the outline level alone, so the next decrease starts from 7 and gives 6.
  r.Reset();
  EXPECT_EQ(r.OutlineLevel(), 7);
  r.DecOutlineLevel();
  EXPECT_EQ(r.OutlineLevel(), 6);
}

// The per-row and per-column indexes against a scan of every stored cell,
// through stores, removals and position changes (moves onto a position
// held by a cell that moves on later, as block moves do).
TEST_F(SheetItems, RowAndColumnVisitsMatchAScanInStorageOrder) {
  using Cells = std::vector<std::pair<int, int>>;
  // The reference answer: it walks the records by storage index, so the visits must agree in order
  // as well as in content.
  auto scan = [&](bool row, int line) {
    Cells out;
    for (int i = 0; i < cells.Count(); ++i) {
      const TCellRecord& r = cells.RecordAt(i);
      if ((row ? r.Row : r.Col) == line) out.emplace_back(r.Row, r.Col);
    }
    return out;
  };
  auto visit = [&](bool row, int line) {
    Cells out;
    auto take = [&](TCell& c) { out.emplace_back(c.Row(), c.Col()); };
    if (row)
      cells.ForEachInRow(static_cast<std::uint16_t>(line), take);
    else
      cells.ForEachInColumn(static_cast<std::uint16_t>(line), take);
    return out;
  };
  // The fixed seed makes each run perform the same operations, so a failing step can be reached
  // again.
  std::mt19937 random(7);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  for (int step = 0; step < 4000; ++step) {
    const int op = pick(10);
    // Of ten draws, six store, two remove, one moves and one swaps. With only 72 positions, stores
    // often land on a cell that already exists.
    if (op < 6) {
      cells.GetItem(pick(12), pick(6)).SetValue(step);
    } else if (op < 8 && cells.Count() > 0) {
      const TCellRecord& r = cells.RecordAt(pick(cells.Count()));
      cells.RemoveCell(r.Row, r.Col);
    } else if (cells.Count() > 0) {
      // A move to a free position; now and then a swap of two cells
      // through a moment where both hold one key.
      const int a = pick(cells.Count()), b = pick(cells.Count());
      // The positions are copied because the first ChangeCellPosition rewrites record a, and the
      // second call still needs the place that a came from.
      const TCellRecord ra = {cells.RecordAt(a).Row, cells.RecordAt(a).Col, 0, {}, nullptr};
      const TCellRecord rb = {cells.RecordAt(b).Row, cells.RecordAt(b).Col, 0, {}, nullptr};
      if (op == 9) {
        cells.ChangeCellPosition(a, rb.Row, rb.Col);
        cells.ChangeCellPosition(b, ra.Row, ra.Col);
      } else {
        const auto row = static_cast<std::uint16_t>(pick(12)), col = static_cast<std::uint16_t>(pick(6));
        // A plain move goes only to a free position; otherwise two cells would be left sharing one
        // key.
        if (!cells.Find(row, col)) cells.ChangeCellPosition(a, row, col);
      }
    }
    // Comparing all lines is a full scan for each, so it is done on every 97th step, 42 times in
    // all.
    if (step % 97 != 0) continue;
    for (int line = 0; line < 12; ++line) ASSERT_EQ(visit(true, line), scan(true, line)) << step;
    for (int line = 0; line < 6; ++line) ASSERT_EQ(visit(false, line), scan(false, line)) << step;
    for (int i = 0; i < cells.Count(); ++i) {
      const TCellRecord& r = cells.RecordAt(i);
      // Besides the row and column visits, a lookup by position must lead to the same record that
      // the storage index gives.
      const std::optional<TCell> found = cells.Find(r.Row, r.Col);
      ASSERT_TRUE(found);
      ASSERT_EQ(found->Value(), cells.ValueOf(r));
    }
  }
}

// Every kind of value comes back from the store as it went in, and equal
// values leave a cell as it was.
TEST_F(SheetItems, EveryKindOfValueReadsBackAsStored) {
  // The limits of the integer kinds are here, along with both signs, empty texts and the longest
  // text. The lowest 32-bit and 64-bit values are written as a subtraction because their magnitude
  // does not fit the signed type before the minus is applied.
  const std::vector<TCellValue> values = {
      TCellValue(),
      TCellValue::Null(),
      TCellValue(std::int8_t{-128}),
      TCellValue(std::uint8_t{255}),
      TCellValue(std::int16_t{-32768}),
      TCellValue(std::uint16_t{65535}),
      TCellValue(std::int32_t{-2147483647 - 1}),
      TCellValue(std::uint32_t{4294967295u}),
      TCellValue(std::int64_t{-9223372036854775807 - 1}),
      TCellValue(-1.5f),
      TCellValue(-0.0),
      TCellValue(1e308),
      TCellValue(TCurrencyValue{-123456789}),
      TCellValue(TDateValue{45000.25}),
      TCellValue(true),
      TCellValue(false),
      TCellValue(AnsiString()),
      TCellValue(AnsiString("8-bit text of some length")),
      TCellValue(WideString()),
      TCellValue(WideString(u"wide \u0101 text")),
      TCellValue(WideString(65535, u'w')),
  };
  for (std::size_t i = 0; i < values.size(); ++i) {
    // The row is the value's place in the list, which is how the check after the loop finds -0.0
    // in row 10.
    TCell cell = cells.GetItem(static_cast<int>(i), 2);
    cell.SetValue(values[i]);
    const bool stored = !values[i].IsNull();
    ASSERT_EQ(cell.Stored(), stored) << i;
    if (!stored) continue;
    EXPECT_EQ(cell.Value(), values[i]) << i;
    // Equality is not enough here: the index shows that the value came back as the same
    // alternative it went in as.
    EXPECT_EQ(cell.Value().Data().index(), values[i].Data().index()) << i;
    // A new cell goes to the end of the storage order, so the last record is the one just stored.
    EXPECT_EQ(cells.ValueOf(cells.RecordAt(cells.Count() - 1)), values[i]) << i;
  }
  // 0.0 equals the -0.0 of row 10: the cell keeps the value it has.
  TCell zero = cells.GetItem(10, 2);
  // The two zeros compare equal, so only the sign bit can tell whether the old value was kept.
  zero.SetValue(0.0);
  EXPECT_TRUE(std::signbit(zero.Value().AsDouble()));
}

// The store against a plain map through random stores of every kind,
// removals, moves and copies over enough cells to fill several chunks; the
// sheet's texts hold exactly the distinct texts of the stored cells.
TEST_F(SheetItems, StoredValuesAndTextsMatchAPlainModel) {
  const std::vector<TCellValue> kinds = {TCellValue(1.25), TCellValue(std::int32_t{7}), TCellValue(TDateValue{2}),
                                         TCellValue(true), TCellValue(AnsiString()),    TCellValue(WideString())};
  std::map<std::pair<int, int>, TCellValue> model;
  std::mt19937 random(11);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  // Fifty numbers in two kinds give at most 100 different texts, so entries are shared by many
  // cells and their counts rise and fall all the time.
  auto text = [&](bool wide) {
    const std::string a = "text " + std::to_string(pick(50));
    return wide ? TCellValue(WideString(a.begin(), a.end())) : TCellValue(AnsiString(a));
  };
  // The kind is part of the key, because 8-bit and wide texts with the same characters have
  // separate entries; comparing the wide form alone would count them once.
  auto distinct_texts = [&] {
    std::set<std::pair<bool, WideString>> seen;
    for (const auto& [at, v] : model)
      if (v.IsString()) seen.emplace(v.IsWide(), v.AsWide());
    return seen.size();
  };
  for (int step = 0; step < 30000; ++step) {
    // There are 6000 positions for 30000 steps. Of twenty draws, 0 to 5 store a text, 6 to 11
    // another kind of value, 12 to 15 clear, 16 and 17 copy, and 18 and 19 move a cell to a free
    // position.
    const int row = pick(150), col = pick(40), op = pick(20);
    TCell cell = cells.GetItem(row, col);
    if (op < 12) {
      const TCellValue v = op < 6 ? text(op % 2 == 0) : kinds[static_cast<std::size_t>(pick(6))];
      cell.SetValue(v);
      model[{row, col}] = v;
    } else if (op < 16) {
      cell.Clear();
      model.erase({row, col});
    } else if (op < 18) {
      const int from_row = pick(150), from_col = pick(40);
      TCell source = cells.GetItem(from_row, from_col);
      // There are three outcomes: a stored source is copied, a missing source empties a stored
      // target but leaves it stored, and with both missing nothing is created.
      cell.AssignFrom(source);
      // An unstored source empties a stored cell.
      if (model.contains({from_row, from_col}))
        model[{row, col}] = model[{from_row, from_col}];
      else if (model.contains({row, col}))
        model[{row, col}] = TCellValue();
    } else if (cells.Count() > 0 && !model.contains({row, col})) {
      const int index = pick(cells.Count());
      const TCellRecord& r = cells.RecordAt(index);
      // The model is updated before the store because r refers to the live record: after
      // ChangeCellPosition its row and column would already be the new ones.
      model[{row, col}] = model[{r.Row, r.Col}];
      model.erase({r.Row, r.Col});
      cells.ChangeCellPosition(index, static_cast<std::uint16_t>(row), static_cast<std::uint16_t>(col));
    }
    if (step % 1000 != 999) continue;
    // Equal counts together with every model cell being found rule out extra cells in the store.
    // Looking up with GetItem is harmless, as reading stores nothing.
    ASSERT_EQ(cells.Count(), static_cast<int>(model.size())) << step;
    for (const auto& [at, v] : model) ASSERT_EQ(cells.GetItem(at.first, at.second).Value(), v) << step;
    ASSERT_EQ(cells.Texts().Count(), distinct_texts()) << step;
  }
  // The row lists, first made now, hold each row's cells in storage order.
  for (int row = 0; row < 150; ++row) {
    std::vector<int> visited, scanned;
    cells.ForEachInRow(static_cast<std::uint16_t>(row), [&](TCell& c) { visited.push_back(c.Col()); });
    for (int i = 0; i < cells.Count(); ++i)
      if (cells.RecordAt(i).Row == row) scanned.push_back(cells.RecordAt(i).Col);
    ASSERT_EQ(visited, scanned) << row;
  }
  // Clearing the sheet must give up the text entries together with the cells.
  cells.Clear();
  EXPECT_EQ(cells.Texts().Count(), 0u);
}

TEST_F(SheetItems, ClearForgetsCellsAndTheirIndexes) {
  // This fills rows 0 to 299 in columns 0 to 9; the cell at row 5, column 3 checked below is
  // number 905.
  for (int i = 0; i < 3000; ++i) cells.GetItem(i % 300, i / 300).SetValue(i);
  rows.GetItem(5).SetFontBold(true);
  EXPECT_TRUE(cells.Find(5, 3)->FontBold());
  cells.Clear();
  EXPECT_EQ(cells.Count(), 0);
  EXPECT_FALSE(cells.Find(5, 3));
  // A leftover index entry would show up here as a visit to a cell that no longer exists, or as a
  // second visit once one new cell is stored.
  int visited = 0;
  cells.ForEachInRow(5, [&](TCell&) { ++visited; });
  EXPECT_EQ(visited, 0);
  cells.GetItem(5, 3).SetValue(1);
  cells.ForEachInRow(5, [&](TCell&) { ++visited; });
  EXPECT_EQ(visited, 1);
}

// One sheet's cells, rows and columns with a workbook's tables of their own,
// so that two ways of reaching a state can be compared whole.
struct TModel {
  TCommonWorkbookCellData data;
  TCells cells{data};
  TCustomRowCols rows{data, cells, true};
  TCustomRowCols columns{data, cells, false};
  TModel() { cells.SetRowsColumns(&rows, &columns); }
};

// Lists the keys in table order, so two workbooks match only if their formats were added in the
// same sequence.
std::vector<std::string> XFKeys(TCommonWorkbookCellData& data) {
  std::vector<std::string> keys;
  for (int i = 0; i < data.XFTable.Count(); ++i) keys.push_back(XFDataKey(data.XFTable.Entry(i)));
  return keys;
}

// A row read from a file takes its record, then its height or an auto-fit,
// in one step: the row ends exactly as after the three steps one by one,
// whatever it held before.
TEST_F(SheetItems, RowAssignedWithItsSizeInOneStepMatchesTheSteps) {
  struct Case {
    const char* name;
    std::function<void(TRow)> before;  // the row's state before the read
    bool hidden;
    int xf;
    std::optional<double> size;
  };
  const std::vector<Case> cases = {
      {"new, auto-fit", [](TRow) {}, false, 0, std::nullopt},
      {"new, custom height", [](TRow) {}, false, 0, 20.0},
      {"new, the default height", [](TRow) {}, true, 1, 12.75},
      {"sized, auto-fit", [](TRow r) { r.SetSize(30); }, false, 0, std::nullopt},
      {"sized, the same height", [](TRow r) { r.SetSize(30); }, false, 0, 30.0},
      {"auto-fit after a size, the same height",
       [](TRow r) {
         r.SetSize(30);
         r.AutoFit();
       },
       false, 0, 30.0},
      {"hidden, shown", [](TRow r) { r.SetHidden(true); }, false, 0, 15.0},
      {"hidden, stays hidden", [](TRow r) { r.SetHidden(true); }, true, 0, std::nullopt},
      {"outlined", [](TRow r) { r.IncOutlineLevel(); }, false, 1, 9.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TModel steps, one;
    for (TModel* m : {&steps, &one}) {
      // Both workbooks get a second format entry, made from entry 0 with one field changed, so
      // that the cases with format 1 have something to refer to.
      m->data.XFTable.LoadXFToBuffer(0).FormatIndex = 3;
      m->data.XFTable.SaveChangedBuffer();
      c.before(m->rows.GetItem(7));
    }
    // One record serves both models, so any difference afterwards comes from the way it was
    // applied and not from the input.
    TRowColRecord record = steps.rows.NewRecord(7);
    record.Hidden = c.hidden;
    record.XF = c.xf;
    record.Changed = true;
    TRow row = steps.rows.GetItem(7);
    row.AssignFromRecord(record);
    if (c.size)
      row.SetSize(*c.size);
    else
      row.AutoFit();
    one.rows.GetItem(7).AssignFromRecordSized(record, c.size);

    // Only row 7 is touched in either model, so it is record 0; the counts are compared first
    // because the records are read by index.
    ASSERT_EQ(one.rows.Count(), steps.rows.Count());
    const TRowColRecord& a = steps.rows.RecordAt(0);
    const TRowColRecord& b = one.rows.RecordAt(0);
    EXPECT_EQ(b.Index, a.Index);
    EXPECT_EQ(b.XF, a.XF);
    EXPECT_EQ(b.OutlineLevel, a.OutlineLevel);
    EXPECT_EQ(b.Size, a.Size);
    EXPECT_EQ(b.SizePx, a.SizePx);
    EXPECT_EQ(b.Hidden, a.Hidden);
    EXPECT_EQ(b.Changed, a.Changed);
    EXPECT_EQ(b.SizeChanged, a.SizeChanged);
  }
}

// A cell read from a file takes its value and its format in one step: the
// cell, the sheet's texts and the workbook's formats end as after SetValue
// (or SetHeldText) and SetXFTableIndex, dates into "General" included.
TEST_F(SheetItems, ValueAndFormatInOneStepMatchTheSteps) {
  struct Case {
    const char* name;
    std::function<void(TCell)> before;
    TCellValue value;
    bool held;  // the value goes in as a held text
    int xf;
  };
  const std::vector<Case> cases = {
      {"new number", [](TCell) {}, TCellValue(2.5), false, 1},
      {"new date into General", [](TCell) {}, TCellValue(TDateValue{45000}), false, 1},
      {"date over a date", [](TCell c) { c.SetValue(TDateValue{1}); }, TCellValue(TDateValue{45000}), false, 0},
      {"date into a fixed format", [](TCell c) { c.SetFormatStringIndex(2); }, TCellValue(TDateValue{45000}), false, 1},
      {"the same number again", [](TCell c) { c.SetValue(2.5); }, TCellValue(2.5), false, 1},
      {"empty into no cell", [](TCell) {}, TCellValue(), false, 1},
      {"null into no cell", [](TCell) {}, TCellValue::Null(), false, 1},
      {"null over a number", [](TCell c) { c.SetValue(7.0); }, TCellValue::Null(), false, 0},
      {"text over a text", [](TCell c) { c.SetValue(u"old"); }, TCellValue(u"new"), false, 1},
      {"held text into no cell", [](TCell) {}, TCellValue(u"shared"), true, 1},
      {"held text over the same text", [](TCell c) { c.SetValue(u"shared"); }, TCellValue(u"shared"), true, 0},
  };
  for (const bool reading : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (reading ? ", reading" : ""));
      TModel steps, one;
      // Each model has its own text table, so each needs its own hold: the first number belongs to
      // the stepwise model, the second to the combined one.
      std::uint32_t held[2] = {0, 0};
      int n = 0;
      for (TModel* m : {&steps, &one}) {
        m->data.XFTable.LoadXFToBuffer(0).FormatIndex = 2;
        m->data.XFTable.SaveChangedBuffer();
        c.before(m->cells.GetItem(3, 4));
        if (c.held) held[n] = m->cells.HoldText(c.value);
        // The state is switched only after the earlier cell state and the hold are in place, so
        // both passes start from the same preparation.
        m->data.ProcessingState = reading ? psReading : psNothing;
        ++n;
      }
      TCell cell = steps.cells.GetItem(3, 4);
      if (c.held)
        cell.SetHeldText(held[0]);
      else
        cell.SetValue(c.value);
      cell.SetXFTableIndex(c.xf);
      if (c.held)
        one.cells.GetItem(3, 4).SetHeldTextAndXF(held[1], c.xf);
      else
        one.cells.GetItem(3, 4).SetValueAndXF(c.value, c.xf);

      // In single steps, a date first turns a General cell to the date format, and only then is
      // the final format set. Comparing the whole table shows whether the combined call leaves the
      // same entries, which the cell's final format alone would not reveal.
      EXPECT_EQ(XFKeys(one.data), XFKeys(steps.data));
      ASSERT_EQ(one.cells.Count(), steps.cells.Count());
      for (int i = 0; i < steps.cells.Count(); ++i) {
        const TCellRecord& a = steps.cells.RecordAt(i);
        const TCellRecord& b = one.cells.RecordAt(i);
        EXPECT_EQ(b.Row, a.Row);
        EXPECT_EQ(b.Col, a.Col);
        EXPECT_EQ(b.XF, a.XF);
        EXPECT_EQ(one.cells.ValueOf(b), steps.cells.ValueOf(a));
      }
      EXPECT_EQ(one.cells.Texts().Count(), steps.cells.Texts().Count());
    }
  }
  TModel m;
  // The count is the first index past the table and must be refused. Only some standard exception
  // is required, not a particular type.
  EXPECT_THROW(m.cells.GetItem(0, 0).SetValueAndXF(1.0, m.data.XFTable.Count()), std::exception);
}

}  // namespace
}  // namespace cv7
