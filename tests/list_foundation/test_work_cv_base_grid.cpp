/*
 * Checks what a list hands to the grid that draws it: cell records, entry marks, column
 * statistics, entry text, set columns, row selection and percentage colours. The list tests start
 * from a fresh TGridList, whose columns are fixed by Make, add entries, and compare the results
 * with tables of cases. Cell data takes one path: the base class fills the record and turns the
 * grid row into an entry index, then TGridList's override adds the value or text of the column.
 * Grid row 0 is the heading row and row 1 the first entry, while entries, share and date count
 * from 0. The percentage test works on bare records and changes process-wide colour settings.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "list_foundation/drawgrid_data.h"
#include "list_foundation/headings_u.h"
#include "list_foundation/work_cv_base.h"
#include "suite/settings/ravelbank.h"
#include "test_entry.h"

namespace cv7 {
namespace {

using test::TTestEntry;
using test::TTestList;

// Columns of the grid list below (heading index = original column).
enum : std::int16_t {
  // These values serve both as original column numbers and as positions for HeadingAt, so they
  // must stay equal to the order of the AddOne calls in Make.
  kN = 0,
  kWord = 1,
  kFreq = 2,
  kShare = 3,  // numeric, 2 decimals, a percentage column
  kDate = 4,
  kSet = 5,    // the predefined set column
  kPlot = 6,
  kHidden = 7,
  kNarrow = 8,
  kExtraSet = 9,  // an extra column of type 1 (a user's set column)
};

// Alignment 1 is deliberate input: the fixed-cell test tells a kept heading copy (1) from the
// changed heading of column 0 (2) by it.
grid_head_type32 Heading(std::int16_t original, WideView caption, bool numeric = false, std::int32_t decimals = 0) {
  grid_head_type32 h;
  h.caption = WideString(caption);
  h.SetOriginalColumn(original);
  h.SetVisible(true);
  h.SetWidth(60);
  h.SetNumeric(numeric);
  h.SetDecimalPlaces(decimals);
  h.SetAlignment(1);
  return h;
}

// An entry whose prefix can be set.
class TPrefixEntry : public TTestEntry {
 public:
  using TTestEntry::TTestEntry;
  // The column argument is ignored, so an entry gives the same prefix whichever column asks.
  WideString GetAPrefixAsString(std::int32_t) override { return prefix; }
  WideString prefix;
};

// A list as a descendant would be: the base cell first, then the entry's
// data; numbers from NumericalData.
class TGridList : public TTestList {
 public:
  // Headings must be added in the order of the enum above. Hidden and Narrow exist to be left out:
  // the expected entry text further down contains neither of them.
  static std::unique_ptr<TGridList> Make() {
    auto list = CreateList<TGridList>();
    TGridHeaderList& g = *list->GridHeadings();
    g.AddOne(Heading(kN, u"N", true));
    g.AddOne(Heading(kWord, u"Word"));
    g.AddOne(Heading(kFreq, u"Freq", true));
    g.AddOne(Heading(kShare, u"Share", true, 2));
    g.AddOne(Heading(kDate, u"Date"));
    g.AddOne(Heading(kSet, u"Set"));
    g.AddOne(Heading(kPlot, u"Plot"));
    grid_head_type32 hidden = Heading(kHidden, u"Hidden");
    hidden.SetVisible(false);
    g.AddOne(hidden);
    grid_head_type32 narrow = Heading(kNarrow, u"Narrow");
    // Width 2 with the visible flag still set separates "too narrow to show" from "hidden"; the
    // entry text skips both.
    narrow.SetWidth(2);
    g.AddOne(narrow);
    grid_head_type32 extra = Heading(kExtraSet, u"Mine");
    // The computed flag and extra type 1 mark this as a user's set column, which
    // RecomputeColumnSetnums is expected to list after kSet.
    extra.SetComputedColumn(true);
    extra.SetExtraColumnType(1);
    g.AddOne(extra);
    return list;
  }

  // The Set heading carries no extra column type, so this number is what ties it to the set
  // columns.
  std::int32_t PredefinedSetColumnNumber() override { return kSet; }

  // The row here is an entry index. Because share is read with at(), a test that computes totals
  // or reads a Share cell must first give share a value for each entry, or std::out_of_range is
  // thrown.
  Extended NumericalData(int ACol, int aRow) override {
    if (ACol == kFreq) return Item(aRow)->freq;
    if (ACol == kShare) return share.at(static_cast<std::size_t>(aRow));
    return 0;
  }

  // The order matters: the base call fills the heading, true_column and the flags, and lowers aRow
  // from grid row to entry index. Everything after it relies on that, for example grid row 2 reads
  // share[1].
  void DrawgridDataRec(std::int32_t ACurrentCol, std::int32_t& aRow, Byte aGridKind, drawgrid_data_rec& d) override {
    TTestList::DrawgridDataRec(ACurrentCol, aRow, aGridKind, d);
    // Row numbers, headings and rows past the last entry stop here; going on would index share or
    // date outside their range.
    if (d.is_fixed || !d.is_data_row) return;
    if (d.heading.Numeric()) {
      d.value = static_cast<Single>(NumericalData(d.true_column, aRow));
      SetDDT_Type(d);
    } else if (d.true_column == kWord) {
      // Treatment 0 shows a plain prefix before the word but holds back one that is a tag.
      FormatDrawGridDataRecPrefixEtcForTagTreatment(d, aRow, 0);
    } else if (d.true_column == kDate) {
      d.data_type = ddt_date;
      d.date_value = date.at(static_cast<std::size_t>(aRow));
    } else if (d.true_column == kPlot) {
      d.data_type = ddt_plot;
    }
  }

  // Adds an entry with its own prefix and frequency 0. The list takes ownership, so the returned
  // pointer must not be deleted and is good only while the entry stays in the list.
  TPrefixEntry* AddPrefixed(WideView word, WideView prefix) {
    auto owned = std::make_unique<TPrefixEntry>(this, true);
    TPrefixEntry* e = owned.get();
    Add(std::move(owned));
    // The word is set after Add because only then is Count() - 1 the index of the new entry.
    e->SetAWordAsString(Count() - 1, kWord, word, true);
    e->prefix = WideString(prefix);
    return e;
  }

  // Indexed by entry, not by grid row.
  std::vector<Extended> share;
  // Day numbers by entry: 2451545.0 is shown as 2000-01-01, and 0 as an unknown date.
  std::vector<double> date;
};

// The row is taken by value, so the entry index written back by DrawgridDataRec is lost here. A
// test that needs it calls the method directly.
drawgrid_data_rec Cell(TCVBaseDataClass& list, std::int32_t col, std::int32_t row) {
  drawgrid_data_rec d;
  list.DrawgridDataRec(col, row, 0, d);
  return d;
}

// --- the fixed cells -------------------------------------------------------------

TEST(GridCells, FixedCellsOfTheCornerHeadingsAndRowNumbers) {
  auto list = TGridList::Make();
  for (int i = 0; i < 6; ++i) list->AddWord(u"w", i);
  // Typeface 1 and three decimals are set so that the later checks can see them replaced by 0 in a
  // row-number cell.
  list->GridHeadings()->HeadingAt(kN)->SetTypeface(1);
  list->GridHeadings()->HeadingAt(kN)->SetDecimalPlaces(3);

  // With six entries, rows 3 and 5 are data rows and row -2 is not, yet -2 still carries its
  // number. Numbers travel in value with an empty text, captions in text with value 0.
  const struct {
    std::int32_t col, row;
    Byte kind;
    WideString text;
    Single value;
    bool data_row;
  } cases[] = {
      {kN, 0, ddt_text, u"N", 0, false},        // the corner
      {kFreq, 0, ddt_text, u"Freq", 0, false},  // heading row: the caption
      {kN, 5, ddt_integer, u"", 5, true},       // row numbers carry the row
      {kN, -2, ddt_integer, u"", -2, false},
      {99, 0, ddt_text, u"N", 0, false},        // outside the headings: a zeroed heading (column 0)
      {99, 3, ddt_integer, u"", 3, true},
  };
  for (const auto& c : cases) {
    // A copy, because the call changes its row argument and the case's own row is still needed for
    // the comparison.
    std::int32_t row = c.row;
    drawgrid_data_rec d;
    list->DrawgridDataRec(c.col, row, 0, d);
    SCOPED_TRACE(testing::Message() << "col " << c.col << " row " << c.row);
    EXPECT_EQ(row, c.row - 1);  // the caller's row is now the entry index
    EXPECT_TRUE(d.is_fixed);
    EXPECT_EQ(d.data_type, c.kind);
    EXPECT_EQ(d.text, c.text);
    EXPECT_EQ(d.value, c.value);
    EXPECT_EQ(d.is_data_row, c.data_row);
  }

  const drawgrid_data_rec numbers = Cell(*list, kN, 5);
  // Column 0 was set up with typeface 1, alignment 1 and three decimals; its row-number cell must
  // come back with 0, 2 and 0 whatever the heading holds.
  EXPECT_EQ(numbers.heading.Typeface(), 0);
  EXPECT_EQ(numbers.heading.Alignment(), 2);
  EXPECT_EQ(numbers.heading.DecimalPlaces(), 0);
  EXPECT_EQ(numbers.true_column, 0);
  EXPECT_EQ(Cell(*list, kN, 0).heading.Alignment(), 2);
  const drawgrid_data_rec heading = Cell(*list, kFreq, 0);
  EXPECT_EQ(heading.heading.Alignment(), 1);  // the heading copy is kept
  EXPECT_EQ(heading.true_column, kFreq);
}

TEST(GridCells, DataCellsCarryTheHeadingCopyAndTheirPlace) {
  auto list = TGridList::Make();
  list->AddWord(u"alpha", 7);
  list->AddWord(u"beta", 3);
  // Grid row 2 is entry 1, "beta", hence the value 3. Freq has no decimals, so the cell is an
  // integer one.
  const drawgrid_data_rec freq = Cell(*list, kFreq, 2);
  EXPECT_FALSE(freq.is_fixed);
  EXPECT_TRUE(freq.is_data_row);
  EXPECT_EQ(freq.heading.caption, u"Freq");
  EXPECT_EQ(freq.data_type, ddt_integer);
  EXPECT_EQ(freq.value, 3);
  EXPECT_FALSE(freq.is_main_word_column);
  const drawgrid_data_rec word = Cell(*list, kWord, 1);
  EXPECT_TRUE(word.is_main_word_column);
  EXPECT_EQ(word.text, u"alpha");
  EXPECT_FALSE(Cell(*list, kWord, 3).is_data_row);  // past the last entry
}

TEST(GridCells, NumericCellKindFollowsDecimals) {
  auto list = TGridList::Make();
  const struct {
    bool numeric;
    std::int32_t decimals;
    Byte kind;
  } cases[] = {{true, 0, ddt_integer}, {true, 2, ddt_decimal}, {false, 2, ddt_date}};
  for (const auto& c : cases) {
    drawgrid_data_rec d;
    // Starting from ddt_date shows that a non-numeric record is left as it was, even when its
    // heading has decimals.
    d.data_type = ddt_date;
    d.heading.SetNumeric(c.numeric);
    d.heading.SetDecimalPlaces(c.decimals);
    list->SetDDT_Type(d);
    EXPECT_EQ(d.data_type, c.kind) << c.numeric << " " << c.decimals;
  }
}

// --- an entry's marks -------------------------------------------------------------

TEST(GridCells, EntryMarksReachEveryCellOfItsRow) {
  auto list = TGridList::Make();
  for (int i = 0; i < 7; ++i) list->AddWord(u"w", i);
  list->RecomputeColumnSetnums();
  list->SetDeleted(0, true);
  // The flag is set by hand on entry 1, and entry 2 gets the join list. The two marks are
  // separate: holding a join does not set joined_elsewhere on the holder, nor the reverse.
  list->Item(1)->EnsurePrivateObjExists().fdetails.joined_elsewhere = 1;
  list->Item(2)->EnsurePrivateObjExists().joinlist.Add(list->Item(1));
  list->SetMatched(3, true);
  list->SetMarcacao(4, 1);
  list->SetMarcacao(5, 2);
  list->Item(6)->SetCategoryColour(0x00FF00, kSet);
  // Entries 1 and 2 also have a private object but expect no extra fonts, so it is the font item,
  // not the object, that makes extra_fonts non-null.
  list->Item(6)->EnsurePrivateObjExists().ExtraFontList.items.push_back({u"Serif", 12, 0, 0, 0});

  struct Marks {
    bool deleted, joined_elsewhere, has_joins, matched;
    Byte mark;
    bool fonts;
  };
  // One row per entry, in entry order, with a single mark set in each; a mark leaking into a
  // neighbouring entry would fail here.
  const Marks expected[] = {
      {true, false, false, false, 0, false}, {false, true, false, false, 0, false},
      {false, false, true, false, 0, false}, {false, false, false, true, 0, false},
      {false, false, false, false, 1, false}, {false, false, false, false, 2, false},
      {false, false, false, false, 0, true},
  };
  // Column kN is a fixed cell, so this also proves that the marks are filled in for row numbers
  // and not only for data cells.
  for (std::int32_t e = 0; e < 7; ++e)
    for (std::int32_t col : {kN, kWord, kSet}) {
      const drawgrid_data_rec d = Cell(*list, col, e + 1);
      const Marks& m = expected[e];
      SCOPED_TRACE(testing::Message() << "entry " << e << " col " << col);
      EXPECT_EQ(d.deleted, m.deleted);
      EXPECT_EQ(d.joined_elsewhere, m.joined_elsewhere);
      EXPECT_EQ(d.has_joins, m.has_joins);
      EXPECT_EQ(d.matched, m.matched);
      EXPECT_EQ(d.mark, m.mark);
      EXPECT_EQ(d.extra_fonts != nullptr, m.fonts);
    }
}

TEST(GridCells, CategoryColourColoursOnlyItsSetColumn) {
  auto list = TGridList::Make();
  list->AddWord(u"w");
  list->AddWord(u"v");
  list->RecomputeColumnSetnums();
  // The column gets a background of its own, to show that an entry without a category colour there
  // leaves it alone.
  list->GridHeadings()->HeadingAt(kExtraSet)->SetBackgroundColour(0x123456);
  list->Item(0)->SetCategoryColour(0xFF, kSet);
  list->Item(1)->SetCategoryColour(0xFF, kSet);
  list->Item(1)->SetCategoryColour(0xEE, kFreq);  // not a set column

  // OwnColour is expected only where the colour came from the entry. A colour stored under kFreq
  // is ignored when that cell is drawn, as it is not a set column.
  const struct {
    std::int32_t col, row;
    std::int32_t colour;
    bool own;
  } cases[] = {
      {kSet, 1, 0xFF, true},
      {kSet, 2, 0xFF, true},
      {kFreq, 2, 0, false},
      {kWord, 1, 0, false},
      // The entry has no colour in this set column: the column keeps its own.
      {kExtraSet, 1, 0x123456, false},
  };
  for (const auto& c : cases) {
    const drawgrid_data_rec d = Cell(*list, c.col, c.row);
    EXPECT_EQ(d.heading.BackgroundColour(), c.colour) << c.col << "/" << c.row;
    EXPECT_EQ(d.heading.OwnColour(), c.own) << c.col << "/" << c.row;
  }
}

TEST(GridCells, SpecialFeaturesOutsideTheListIsAnAssertion) {
  auto list = TGridList::Make();
  list->AddWord(u"w");
  drawgrid_data_rec d;
  // The nearest invalid indexes on both sides of the single entry 0. The message is compared word
  // for word, so rewording the assertion breaks this test.
  for (std::int32_t index : {-1, 1}) {
    try {
      list->FillSpecialFeatures(index, d);
      // Records the failure without leaving the loop, so the other index is still tried.
      ADD_FAILURE() << "no assertion for " << index;
    } catch (const EAssertionFailed& e) {
      EXPECT_EQ(std::string(e.what()),
                "trying to get Special Features index " + std::to_string(index) + " (Count = 1)");
    }
  }
}

// --- prefixes and suffixes by tag treatment ------------------------------------------

TEST(GridCells, TagTreatmentPlacesPrefixAndSuffix) {
  auto list = TGridList::Make();
  list->AddPrefixed(u"word", u"<b>");
  list->AddPrefixed(u"word", u"un");
  // Here row is an entry index: 0 has the tag prefix, 1 the plain one. Treatment 0 shows plain
  // prefixes only and 1 shows tags only; 2 moves the prefix into the suffix and shows it only if
  // it is a tag; 3 leaves both empty.
  const struct {
    std::int32_t row;
    Byte treatment;
    WideString prefix;
    bool show_prefix;
    WideString suffix;
    bool show_suffix;
  } cases[] = {
      {0, 0, u"<b>", false, u"", false},   // a tag is not shown before the word
      {1, 0, u"un", true, u"", false},
      {0, 1, u"<b>", true, u"old", true},  // the record's own suffix stays
      {1, 1, u"un", false, u"old", true},
      {0, 2, u"", false, u"<b>", true},    // the tag goes after the word
      {1, 2, u"", false, u"un", false},
      {0, 3, u"", false, u"", false},
  };
  for (const auto& c : cases) {
    drawgrid_data_rec d;
    d.true_column = kWord;
    // A suffix set beforehand shows which treatments replace it: only treatment 1 keeps "old".
    d.suffix = u"old";
    list->FormatDrawGridDataRecPrefixEtcForTagTreatment(d, c.row, c.treatment);
    SCOPED_TRACE(testing::Message() << "row " << c.row << " treatment " << int{c.treatment});
    EXPECT_EQ(d.text, u"word");
    EXPECT_EQ(d.prefix, c.prefix);
    EXPECT_EQ(d.show_prefix, c.show_prefix);
    EXPECT_EQ(d.suffix, c.suffix);
    EXPECT_EQ(d.show_suffix, c.show_suffix);
  }
  drawgrid_data_rec d;
  d.true_column = kWord;
  list->FormatDrawGridDataRecPrefixEtcForTagTreatment(d, 0, 2);
  // The display text joins the word with the parts flagged as shown, so the moved tag comes out
  // behind it.
  EXPECT_EQ(CellDisplayText(d), u"word<b>");
}

// --- column statistics --------------------------------------------------------------

struct Stats {
  // Same order as slots 0 to 4 of ColumnStat; the blocks follow in slots 5 to 16.
  Single total, maximum, minimum, mean, sd;
  std::vector<Single> blocks;  // the 12 block statistics, missing ones 0
};

TEST(ColumnTotals, StatisticsOfNumericColumns) {
  // Blocks are percentages of the total: 1, 2, 3, 4 in two divisions sum to 3 and 7 out of 10, so
  // 30 and 70. The deviation divides by n - 1: sqrt(5 / 3) = 1.29. For -1, -2, -3 it is 1, taken
  // around the true mean -2, not the 0 that is shown. Rows to show are the divisions, at most 12,
  // plus 5.
  const struct {
    std::vector<Extended> values;
    std::int32_t divisions;
    std::int32_t rows_to_show;
    Stats stats;
  } cases[] = {
      {{1, 2, 3, 4}, 2, 7, {10, 4, 1, 2.5f, 1.2909944f, {30, 70}}},
      {{4, 3, 2, 1}, 4, 9, {10, 4, 1, 2.5f, 1.2909944f, {40, 30, 20, 10}}},
      // All negative: the maximum, the minimum, the total and the mean show
      // 0; the blocks keep their totals, as the column total is not above 0.
      {{-1, -2, -3}, 1, 6, {0, 0, 0, 0, 1, {-6}}},
      {{5}, 3, 8, {5, 5, 5, 5, 0, {100}}},
      // More than 12 divisions are taken as 12.
      {std::vector<Extended>(12, 1), 13, 17, {12, 1, 1, 1, 0, std::vector<Single>(12, 100.0f / 12)}},
      {{}, 2, 7, {0, 0, 0, 0, 0, {}}},
  };
  for (const auto& c : cases) {
    auto list = TGridList::Make();
    for (std::size_t i = 0; i < c.values.size(); ++i) list->AddWord(u"w");
    // Must be filled before the totals are computed, since NumericalData reads one share value for
    // each entry.
    list->share = c.values;
    // Slot 16 is the twelfth block, which a run with fewer divisions has no block for. The loop at
    // the end expects 0 there, so old slots must be cleared first.
    list->GridHeadings()->HeadingAt(kFreq)->SetColumnStat(16, 99);  // stale values go
    list->ComputeColumnTotals(c.divisions);
    SCOPED_TRACE(testing::Message() << c.values.size() << " values, " << c.divisions << " divisions");
    EXPECT_TRUE(list->ColumnTotalsComputed());
    EXPECT_EQ(list->ColumnTotalRowsToShow, c.rows_to_show);
    const grid_head_type32* h = list->GridHeadings()->HeadingAt(kShare);
    EXPECT_FLOAT_EQ(h->ColumnStat(0), c.stats.total);
    EXPECT_FLOAT_EQ(h->ColumnStat(1), c.stats.maximum);
    EXPECT_FLOAT_EQ(h->ColumnStat(2), c.stats.minimum);
    EXPECT_FLOAT_EQ(h->ColumnStat(3), c.stats.mean);
    EXPECT_NEAR(h->ColumnStat(4), c.stats.sd, 1e-6);
    // All 12 slots are checked, so blocks beyond the division count must be 0 and not merely
    // unused.
    for (std::size_t b = 0; b < 12; ++b)
      EXPECT_NEAR(h->ColumnStat(5 + b), b < c.stats.blocks.size() ? c.stats.blocks[b] : 0, 1e-4) << "block " << b;
    // The frequency column (all 0) and the text and row-number columns hold zeros.
    for (std::int32_t col : {kN, kWord, kFreq})
      for (std::size_t s = 0; s < grid_head_type32::kColumnStatsCount; ++s)
        EXPECT_EQ(list->GridHeadings()->HeadingAt(col)->ColumnStat(s), 0) << col << "/" << s;
  }
}

TEST(ColumnTotals, NoDivisionsTurnTheTotalsOff) {
  auto list = TGridList::Make();
  list->AddWord(u"w", 4);
  list->share = {1};
  // Totals are switched on first (2 + 5 = 7 rows), so that the calls below prove a change and not
  // just the starting state.
  list->ComputeColumnTotals(2);
  EXPECT_EQ(list->ColumnTotalRowsToShow, 7);
  for (std::int32_t divisions : {0, -3}) {
    list->ComputeColumnTotals(divisions);
    EXPECT_FALSE(list->ColumnTotalsComputed());
    EXPECT_EQ(list->ColumnTotalRowsToShow, 0);
  }
}

// --- the text of an entry ------------------------------------------------------------

TEST(EntryDetails, OnePartPerVisibleColumnJoinedWithTabs) {
  auto list = TGridList::Make();
  list->AddWord(u"the", 1234);
  list->AddPrefixed(u"cat", u"un");
  // Both vectors need two values, one for each entry, as building the text reads them through
  // DrawgridDataRec.
  list->share = {12.5, 3};
  list->date = {2451545.0, 0};
  // Index is the grid row: row 1 is the first entry.
  EXPECT_EQ(list->EntryDetailsAsString(1),
            u"Word: the\tFreq: 1,234\tShare: 12.50\tDate: 2000-01-01\tSet: \tPlot\tMine: ");
  EXPECT_EQ(list->EntryDetailsAsString(2), u"Word: uncat\tFreq: 0\tShare: 3.00\tDate: ??\tSet: \tPlot\tMine: ");
  // Hiding columns drops their captions and their tabs as well; the single column left must have
  // no separator after it.
  list->SetHeaderColumnVisible(kFreq, false);
  list->SetHeaderColumnVisible(kShare, false);
  list->SetHeaderColumnVisible(kDate, false);
  list->SetHeaderColumnVisible(kSet, false);
  list->SetHeaderColumnVisible(kPlot, false);
  list->SetHeaderColumnVisible(kExtraSet, false);
  EXPECT_EQ(list->EntryDetailsAsString(1), u"Word: the");
}

// --- set columns, headings and selections ----------------------------------------------

TEST(SetColumns, PredefinedAndUserSetColumnsInHeadingOrder) {
  auto list = TGridList::Make();
  // Made current at creation.
  EXPECT_EQ(list->Current_Set_Column_info(), (TCVBaseDataClass::TSetColumnInfo{u"Set", kSet}));
  // With no active index the result is an empty record, not an error.
  list->ColumnSetnums().SetActiveIndex(-1);
  EXPECT_EQ(list->Current_Set_Column_info(), TCVBaseDataClass::TSetColumnInfo{});
  // Collects the set columns in heading order; from the inactive state, the last of them, Mine,
  // becomes the current one.
  list->RecomputeColumnSetnums();
  EXPECT_EQ(list->ColumnSetnums().Values(), (std::vector<std::int32_t>{kSet, kExtraSet}));
  EXPECT_EQ(list->Current_Set_Column_info(), (TCVBaseDataClass::TSetColumnInfo{u"Mine", kExtraSet}));
  list->ColumnSetnums().SetActiveIndex(0);
  EXPECT_EQ(list->Current_Set_Column_info(), (TCVBaseDataClass::TSetColumnInfo{u"Set", kSet}));
  EXPECT_TRUE(list->IsASetColumnColumn(kSet));
  EXPECT_FALSE(list->IsASetColumnColumn(kN));
  EXPECT_FALSE(list->IsASetColumnColumn(kFreq));

  // Type 3 is the answer for a column without an extra type, for the predefined set column and for
  // numbers outside the headings.
  const struct {
    std::int32_t col;
    Byte type;
  } types[] = {{kExtraSet, 1}, {kSet, 3}, {kFreq, 3}, {-1, 3}, {50, 3}};
  for (const auto& t : types) EXPECT_EQ(list->ExtraColumnType(t.col), t.type) << t.col;
}

TEST(GridHeadings, QueriesAndVisibility) {
  auto list = TGridList::Make();
  EXPECT_EQ(list->AllCurrentHeadings().size(), 10u);
  EXPECT_EQ(list->AllCurrentHeadings()[kShare], u"Share");
  EXPECT_EQ(list->OneGridHeading(kDate).caption, u"Date");
  // One past the last heading gives a default heading, and -1 as original column, so callers get a
  // value instead of a failure.
  EXPECT_EQ(list->OneGridHeading(10), grid_head_type32{});
  EXPECT_EQ(list->Original_Column(kPlot), kPlot);
  EXPECT_EQ(list->Original_Column(10), -1);

  // Column 0 refuses to be hidden and a number outside the headings is ignored; only the Word call
  // has an effect.
  list->SetHeaderColumnVisible(kN, false);
  list->SetHeaderColumnVisible(kWord, false);
  list->SetHeaderColumnVisible(10, false);
  EXPECT_TRUE(list->OneGridHeading(kN).Visible());
  EXPECT_FALSE(list->OneGridHeading(kWord).Visible());

  list->GridHeadings()->SetMainSortColumn(kFreq, true);
  EXPECT_EQ(list->GetColumnSortDirection(kFreq), 2);
  EXPECT_EQ(list->GetColumnSortDirection(kWord), 0);
  EXPECT_EQ(list->GetColumnSortDirection(-1), 0);
  // While the list is busy no sort direction is reported, though the sort column itself is kept.
  list->SetListBusy(true);
  EXPECT_EQ(list->GetColumnSortDirection(kFreq), 0);
  list->SetListBusy(false);

  EXPECT_FALSE(list->ColumnBeingEditedIsNumerical());
  list->GridHeadings()->HeadingAt(kFreq)->SetEditable(1);
  // The answer turns true only after Freq is made editable and CanEdit has been asked about it. A
  // refusal ends the test here, as the last check would then mean nothing.
  ASSERT_TRUE(list->CanEdit(kFreq));
  EXPECT_TRUE(list->ColumnBeingEditedIsNumerical());
}

TEST(GridSelection, RowsBecomeEntryIndexes) {
  auto list = TGridList::Make();
  for (int i = 0; i < 4; ++i) list->AddWord(u"w");
  // Needed because the cases with divisions compute totals, which read a share for each entry.
  list->share = {1, 2, 3, 4};
  // Without totals, entry = row - 1, so rows 0, 5 and 6 fall away with four entries. Two divisions
  // put 7 total rows above the entries, so row 8 is entry 8 - 1 - 7 = 0 and row 3 lies among the
  // totals and is dropped. Selected rows keep their order: 4, 2 gives 3, 1.
  const struct {
    std::vector<std::int32_t> selected;
    std::int32_t top, bottom, divisions;
    std::vector<std::int32_t> entries;
  } cases[] = {
      {{}, 1, 3, 0, {0, 1, 2}},
      {{4, 2}, 1, 1, 0, {3, 1}},           // the grid's selected rows win
      {{}, 0, 6, 0, {0, 1, 2, 3}},         // heading row and rows past the list left out
      {{}, 8, 9, 2, {0, 1}},               // below 7 column-total rows
      {{3, 8}, 0, 0, 2, {0}},
  };
  for (const auto& c : cases) {
    // Runs for every case, since 0 switches the total rows off and so sets the row offset the case
    // expects.
    list->ComputeColumnTotals(c.divisions);
    const auto rows = list->CopyOfTheSelectedRows(c.selected, c.top, c.bottom, 0);
    EXPECT_EQ(rows->Values(), c.entries) << c.top << ".." << c.bottom << " totals " << c.divisions;
  }
}

// --- percentage colours -------------------------------------------------------------

TEST(PercentageColours, ColourFollowsTheRoundedValue) {
  SetPercentColourRanges({10, 20, 30, 40});
  // The switch outlives the test, so its value is kept here and put back at the end for whatever
  // runs next.
  const bool was = GetShouldColourPercentages();
  SetShouldColourPercentages(true);
  const Single nan = std::numeric_limits<Single>::quiet_NaN();
  // 33.4 rounds to 33 and takes the first colour, 33.5 rounds to 34 and takes the second. Values
  // far outside 0 to 100 end in the first or last range. NaN has no range, so the cell keeps its
  // background.
  const struct {
    Single value;
    std::int32_t colour;
    bool own;
  } cases[] = {{33.4f, 10, true}, {33.5f, 20, true}, {85.5f, 40, true}, {1e30f, 40, true},
               {-1e30f, 10, true}, {nan, 7, false}};
  for (const auto& c : cases) {
    drawgrid_data_rec d;
    d.is_data_row = true;
    d.heading.SetNumeric(true);
    d.heading.SetPercent(true);
    // 7 is none of the four range colours, so an untouched background can be recognised.
    d.heading.SetBackgroundColour(7);
    d.value = c.value;
    ColourCellByPercentage(d);
    EXPECT_EQ(d.heading.BackgroundColour(), c.colour) << c.value;
    EXPECT_EQ(d.heading.OwnColour(), c.own) << c.value;
  }
  // The conditions are met one at a time: a numeric data cell is not enough, the percent flag
  // makes it qualify, and the global switch overrides both.
  drawgrid_data_rec plain;
  plain.is_data_row = true;
  plain.heading.SetNumeric(true);
  plain.value = 50;
  EXPECT_FALSE(ShouldColourPercentageCell(plain));  // not a percentage column
  plain.heading.SetPercent(true);
  EXPECT_TRUE(ShouldColourPercentageCell(plain));
  SetShouldColourPercentages(false);
  EXPECT_FALSE(ShouldColourPercentageCell(plain));
  SetShouldColourPercentages(was);
}

}  // namespace
}  // namespace cv7
