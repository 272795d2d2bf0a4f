// The grid-facing operations of the base list: cell records, set columns,
// column statistics, the one-line text of an entry and the mapping of grid
// selections to entries.
#include <algorithm>
#include <array>
#include <cmath>

#include "list_foundation/drawgrid_data.h"
#include "list_foundation/headings_u.h"
#include "list_foundation/work_cv_base.h"
#include "platform/format.h"
#include "platform/unicode.h"
#include "suite/general/julian_date_routines.h"
#include "suite/general/mykpsmall.h"
#include "suite/general/resource_strings.h"
#include "suite/general/wdef.h"

namespace cv7 {

namespace {

// Right alignment of a heading (0 centre, 1 left, 2 right, 3 decimal).
constexpr Byte kAlignRight = 2;

// The running bounds the column statistics start from, and the open range
// a descriptive statistic must fall in to be shown (anything else shows 0).
constexpr long double kStatFloor = 1.5e-45L;
// Just under the largest single-precision value, so a statistic below this bound can be narrowed
// to Single without overflowing.
constexpr long double kStatCeiling = 3.4e38L;

// Decimal places a number is written with in an entry's text; a heading
// asking for more (or fewer) is taken at this bound.
constexpr std::int32_t kMaxTextDecimals = 18;

// An affix counts as a tag as soon as it holds a '<' anywhere; no closing '>' is looked for.
bool ContainsTagStart(const WideString& s) { return s.find(u'<') != WideString::npos; }

// Both bounds are exclusive, so zero, negative values and NaN come out as 0, and so do a maximum
// or minimum still at its starting value because no entry replaced it.
Single StoredStatistic(long double v) {
  return (v > kStatFloor && v < kStatCeiling) ? static_cast<Single>(v) : Single{0};
}

}  // namespace

// ===========================================================================
// Cell records
// ===========================================================================

void TCVBaseDataClass::DrawgridDataRec(std::int32_t ACurrentCol, std::int32_t& aRow, Byte aGridKind,
                                       drawgrid_data_rec& d) {
  // The record is emptied first because the steps below fill in just the fields their kind of cell
  // needs. The heading is fetched by the column's current position, and everything after works
  // with its original number, which stays the same when columns are moved.
  d.Clear();
  if (fGridHeadings) d.heading = fGridHeadings->GetHeading(ACurrentCol);
  const std::int32_t c = d.heading.OriginalColumn();
  d.true_column = c;

  const std::int32_t r = aRow;
  if (r == 0 && c == 0) {
    d.is_fixed = true;
    d.heading.SetAlignment(kAlignRight);
    d.data_type = ddt_text;
    d.text = WideString(CVN);
  } else if (r <= 0 || c <= 0) {
    // Row 0 with a column above 0 is the one case that gets a caption. A negative row is treated
    // like the leftmost column whatever its column is.
    if (r != 0 || c <= 0)
      LeftmostColumnDataRec(r, d);
    else
      TopRowDataRec(c, d);
  }

  // Compares original column numbers, so the answer doesn't depend on where the column now stands
  // in the grid.
  d.is_main_word_column = MainWordColumn() == c;
  // aRow belongs to the caller: it comes in as a grid row and goes out one lower, so grid row 1
  // becomes row 0 of the data. The fixed cells above had to be filled from r, the value before
  // this step.
  --aRow;
  d.is_data_row = aRow >= 0 && aRow < OverallCount() + fCount;
  // Rows from fCount up to OverallCount() + fCount still count as data rows but have no entry to
  // read flags from. The row is converted to an entry index first, since FillSpecialFeatures
  // refuses an index outside the list.
  if (d.is_data_row && aRow < fCount) FillSpecialFeatures(ConvertedForFrequency(aRow, aGridKind), d);
}

// Relies on DrawgridDataRec having already loaded the heading of this column into d; the column
// number itself isn't needed.
void TCVBaseDataClass::TopRowDataRec(std::int32_t, drawgrid_data_rec& d) {
  d.is_fixed = true;
  d.data_type = ddt_text;
  d.text = d.heading.caption;
}

// Shows the row number as a right-aligned whole number. It gets the grid row before
// DrawgridDataRec lowers it, so the first row under the headings shows 1. The heading settings are
// changed in the record's own heading, which the next Clear and fetch replace.
void TCVBaseDataClass::LeftmostColumnDataRec(std::int32_t aRow, drawgrid_data_rec& d) {
  d.is_fixed = true;
  d.data_type = ddt_integer;
  d.heading.SetTypeface(0);
  d.heading.SetAlignment(kAlignRight);
  d.heading.SetDecimalPlaces(0);
  d.value = static_cast<Single>(aRow);
}

// A heading with 2 decimal places gives ddt_decimal, one with 0 gives ddt_integer. For a heading
// that isn't numeric the type already in d is kept.
void TCVBaseDataClass::SetDDT_Type(drawgrid_data_rec& d) const {
  if (!d.heading.Numeric()) return;
  d.data_type = d.heading.DecimalPlaces() > 0 ? ddt_decimal : ddt_integer;
}

// Treatment 0 shows ordinary affixes and holds back a prefix with a tag, 1 shows a prefix just
// when it has a tag, 2 moves such a prefix behind the word, and 3 leaves the bare word. An unknown
// treatment changes the text and leaves the affix fields as they were.
void TCVBaseDataClass::FormatDrawGridDataRecPrefixEtcForTagTreatment(drawgrid_data_rec& ddr, std::int32_t aRow,
                                                                      Byte treatment) {
  ddr.text = GetWordAsString(aRow, ddr.true_column);
  switch (treatment) {
    case 0:
      ddr.suffix = GetSuffix(aRow, ddr.true_column);
      ddr.show_suffix = !ddr.suffix.empty();
      ddr.prefix = GetPrefix(aRow, ddr.true_column);
      // A prefix such as "<b>" stays in ddr.prefix but isn't shown; drawing code has to go by the
      // show flags rather than by whether the text is empty.
      ddr.show_prefix = !ddr.prefix.empty() && !ContainsTagStart(ddr.prefix);
      break;
    case 1:
      ddr.prefix = GetPrefix(aRow, ddr.true_column);
      ddr.show_prefix = ContainsTagStart(ddr.prefix);
      ddr.show_suffix = !ddr.suffix.empty();
      break;
    case 2:
      // The tag goes after the word.
      ddr.prefix.clear();
      ddr.show_prefix = false;
      // The prefix takes the suffix's place here, so the word's own suffix isn't fetched under
      // this treatment.
      ddr.suffix = GetPrefix(aRow, ddr.true_column);
      ddr.show_suffix = ContainsTagStart(ddr.suffix);
      break;
    case 3:
      ddr.prefix.clear();
      ddr.suffix.clear();
      ddr.show_prefix = false;
      ddr.show_suffix = false;
      break;
    default:
      break;
  }
}

void TCVBaseDataClass::FillSpecialFeatures(std::int32_t index, drawgrid_data_rec& d) {
  if (index < 0 || index >= fCount)
    AssertionFailure(Utf16ToUtf8(Format(u"trying to get Special Features index %d (Count = %d)", {index, fCount})));
  const std::uint16_t flags = GetSpecialFeatures(index);
  // Without flags, the fields keep the values they had on entry, which DrawgridDataRec cleared
  // beforehand.
  if (flags == 0) return;
  // d.true_column has to be set before this call, as it decides whether the colour applies:
  // elsewhere than in a set column the flag has no effect.
  if ((flags & sf_coloured) != 0 && IsASetColumnColumn(d.true_column)) {
    // Only a colour the entry has in this column replaces the column's own
    // background.
    const std::int32_t colour = GetEntry(index)->GetCategory(d.true_column).colour;
    if (colour != 0) {
      d.heading.SetBackgroundColour(colour);
      d.heading.SetOwnColour(true);
    }
  }
  d.deleted = (flags & sf_deleted) != 0;
  d.joined_elsewhere = (flags & sf_joined_elsewhere) != 0;
  d.has_joins = (flags & sf_has_joins) != 0;
  d.matched = (flags & sf_matched) != 0;
  // The first mark wins if both mark bits are set.
  if ((flags & sf_first_mark) != 0)
    d.mark = kCellMarkFirst;
  else if ((flags & sf_later_mark) != 0)
    d.mark = kCellMarkLater;
  if ((flags & sf_extra_fonts) != 0) d.extra_fonts = GetExtraFontList(index);
}

// ===========================================================================
// The one-line text of an entry
// ===========================================================================

WideString TCVBaseDataClass::EntryDetailsAsString(std::int32_t index) {
  WideString out;
  if (!fGridHeadings) return out;
  const std::int32_t columns = fGridHeadings->Count();
  // Starts at 1 to leave out the row numbers in column 0. Columns that are hidden or at most 2
  // wide add nothing to the text.
  for (std::int32_t col = 1; col < columns; ++col) {
    const grid_head_type32* h = fGridHeadings->HeadingAt(col);
    if (!h || !h->Visible() || h->Width() <= 2) continue;
    drawgrid_data_rec d;
    // A fresh copy for each column, because DrawgridDataRec lowers the row it is handed; sharing
    // one variable would slip a row per column.
    std::int32_t row = index;
    DrawgridDataRec(col, row, BaseGridKind, d);
    WideString part = d.heading.caption;
    switch (d.data_type) {
      case ddt_text:
        part += u": ";
        part += d.prefix + d.text + d.suffix;
        break;
      case ddt_integer:
      case ddt_decimal: {
        // Clamping also keeps a negative count from turning into an enormous string length in the
        // cast on the next line. With 2 places the pattern is "###0,.00".
        const std::int32_t places = std::clamp(d.heading.DecimalPlaces(), 0, kMaxTextDecimals);
        const WideString pattern = u"###0,." + WideString(static_cast<std::size_t>(places), u'0');
        part += u": ";
        part += FormatFloat(pattern, d.value, DefaultFormatSettings());
        break;
      }
      case ddt_date:
        part += u": ";
        // A date value of 0 stands for an undated entry.
        part += d.date_value != 0 ? JulianToStringRemovingConst(d.date_value, d.heading.DateBasis()) : u"??";
        break;
      default:
        break;
    }
    // The caption goes in even if the data type adds no value after it.
    AddToListWithSeparatorIfNeeded(out, part, u"\t");
  }
  return out;
}

// ===========================================================================
// Column statistics
// ===========================================================================

void TCVBaseDataClass::ComputeColumnTotals(std::int32_t divisions) {
  fColumnTotalsComputed = divisions > 0;
  if (divisions <= 0) {
    ColumnTotalRowsToShow = 0;
    return;
  }
  // A heading holds 5 descriptive statistics and 12 block shares.
  divisions = std::min(divisions, kMaxColumnTotalDivisions);
  // The grid shows these rows between the headings and the entries: 4 divisions make 9 rows.
  // CopyOfTheSelectedRows subtracts the same number, so the two must stay in step.
  ColumnTotalRowsToShow = divisions + 5;
  if (!fGridHeadings) return;

  struct Running {
    std::int32_t heading = 0;
    std::int32_t column = 0;
    // The maximum starts at the low bound and the minimum at the high one, so that ordinary values
    // replace them at once. In a column of zeros the maximum stays at the low bound, which
    // StoredStatistic turns into 0.
    long double maximum = kStatFloor;
    long double minimum = kStatCeiling;
    long double total = 0;
    long double mean = 0;
    long double m2 = 0;
    std::array<long double, kMaxColumnTotalDivisions> blocks{};
  };
  std::vector<Running> numeric;
  const std::int32_t columns = fGridHeadings->Count();
  for (std::int32_t k = 0; k < columns; ++k) {
    grid_head_type32* h = fGridHeadings->HeadingAt(k);
    // Old figures are wiped from all headings, including those that aren't numeric and get no new
    // ones.
    for (std::size_t s = 0; s < grid_head_type32::kColumnStatsCount; ++s) h->SetColumnStat(s, 0);
    if (k >= 1 && h->Numeric()) {
      Running run;
      run.heading = k;
      run.column = h->OriginalColumn();
      numeric.push_back(run);
    }
  }

  // Fractional on purpose: 10 entries in 4 divisions give 2.5, so the blocks take 3, 2, 3 and 2
  // entries. In an empty list this is 0, but then the loop that divides by it doesn't run.
  const long double block_length = static_cast<long double>(fCount) / divisions;
  for (std::int32_t i = 0; i < fCount; ++i) {
    MyYieldProcess();
    // The upper limit keeps rounding in the division from pushing a last entry past the final
    // block.
    const std::int32_t block =
        std::min(static_cast<std::int32_t>(std::trunc(i / block_length)), divisions - 1);
    for (Running& run : numeric) {
      const long double v = NumericalData(run.column, i);
      if (v < run.minimum) run.minimum = v;
      if (v > run.maximum) run.maximum = v;
      run.blocks[static_cast<std::size_t>(block)] += v;
      run.total += v;
      // Welford's running mean and sum of squared deviations.
      const long double delta = v - run.mean;
      // Needs the mean from before this entry, so it must come ahead of the next line. For the
      // values 2 and 4, m2 goes from 0 to 2 and the mean from 2 to 3, which makes the deviation
      // the square root of 2.
      run.m2 += delta * delta * i / (i + 1.0L);
      run.mean = (i * run.mean + v) / (i + 1.0L);
    }
  }

  for (const Running& run : numeric) {
    grid_head_type32* h = fGridHeadings->HeadingAt(run.heading);
    // Divides by one less than the count (the sample deviation), hence the separate answer for
    // fewer than two entries.
    const long double sd = fCount >= 2 ? std::sqrt(run.m2 / (fCount - 1)) : 0.0L;
    h->SetColumnStat(0, StoredStatistic(run.total));
    h->SetColumnStat(1, StoredStatistic(run.maximum));
    h->SetColumnStat(2, StoredStatistic(run.minimum));
    h->SetColumnStat(3, StoredStatistic(run.mean));
    h->SetColumnStat(4, StoredStatistic(sd));
    // Runs over all the slots, so those beyond the divisions in use are written as 0. A block
    // summing to 50 in a total of 200 is stored as 25; if the total isn't positive the plain sum
    // is stored.
    for (std::int32_t b = 0; b < kMaxColumnTotalDivisions; ++b) {
      long double share = run.blocks[static_cast<std::size_t>(b)];
      if (run.total > 0) share = share * 100 / run.total;
      h->SetColumnStat(static_cast<std::size_t>(5 + b), static_cast<Single>(share));
    }
  }
}

// ===========================================================================
// Set columns
// ===========================================================================

void TCVBaseDataClass::RecomputeColumnSetnums() {
  // Rebuilt from nothing as original column numbers. Each addition becomes the active one, so the
  // last set column in heading order ends up active.
  fColumnSetnums.Clear();
  if (!fGridHeadings) return;
  const std::int32_t predefined = PredefinedSetColumnNumber();
  for (std::int32_t k = 0; k < fGridHeadings->Count(); ++k) {
    const grid_head_type32* h = fGridHeadings->HeadingAt(k);
    // A predefined set column is above 0: column 0 holds the row numbers.
    if (predefined > 0 && h->OriginalColumn() == predefined)
      fColumnSetnums.SetActiveIndex(fColumnSetnums.AddOne(h->OriginalColumn()));
    if (h->ComputedColumn() && h->ExtraColumnType() == 1)
      fColumnSetnums.SetActiveIndex(fColumnSetnums.AddOne(h->OriginalColumn()));
  }
}

TCVBaseDataClass::TSetColumnInfo TCVBaseDataClass::Current_Set_Column_info() const {
  TSetColumnInfo info;
  if (fColumnSetnums.ActiveIndex() < 0 || !fGridHeadings) return info;
  // The list holds original numbers while callers want the present position, so the number is
  // translated back. A column no longer among the headings leaves the default info.
  const std::int32_t k = fGridHeadings->CurrentColumnNumber(fColumnSetnums.ActiveValue());
  if (k < 0) return info;
  info.caption = fGridHeadings->GetCaption(k);
  info.current_column = k;
  return info;
}

bool TCVBaseDataClass::IsASetColumnColumn(std::int32_t original) const {
  return fColumnSetnums.IndexOf(original) >= 0;
}

// Answers 3 for a missing heading and for a column that isn't computed. RecomputeColumnSetnums
// takes type 1 as a set column.
Byte TCVBaseDataClass::ExtraColumnType(std::int32_t col) const {
  const grid_head_type32* h = fGridHeadings ? fGridHeadings->HeadingAt(col) : nullptr;
  return (h && h->ComputedColumn()) ? h->ExtraColumnType() : Byte{3};
}

// ===========================================================================
// Selections and headings
// ===========================================================================

std::unique_ptr<TCVLongintList> TCVBaseDataClass::CopyOfTheSelectedRows(std::span<const std::int32_t> selected_rows,
                                                                        std::int32_t selection_top,
                                                                        std::int32_t selection_bottom,
                                                                        Byte grid_type) {
  auto out = std::make_unique<TCVLongintList>();
  const std::int32_t rows = OverallCount() + fCount;
  auto add_row = [&](std::int32_t grid_row) {
    // Grid rows: the heading row, the column-total rows, then the entries.
    const std::int64_t entry = std::int64_t{grid_row} - 1 - ColumnTotalRowsToShow;
    // With 9 total rows, grid row 10 is entry 0, while row 3 gives -7 and is skipped. Clicks on
    // headings or totals therefore add nothing.
    if (entry < 0 || entry >= rows) return;
    out->AddOne(ConvertedForFrequency(static_cast<std::int32_t>(entry), grid_type));
  };
  // An explicit selection takes precedence; the top and bottom rows count just when it is empty.
  if (!selected_rows.empty()) {
    for (const std::int32_t r : selected_rows) add_row(r);
  } else {
    // The 64-bit counter lets the loop end even when the bottom row is the largest 32-bit number.
    // A top below the bottom row yields an empty list.
    for (std::int64_t r = selection_top; r <= selection_bottom; ++r) add_row(static_cast<std::int32_t>(r));
  }
  return out;
}

bool TCVBaseDataClass::ColumnBeingEditedIsNumerical() const {
  const grid_head_type32* h = fGridHeadings ? fGridHeadings->HeadingAt(fColumnBeingEdited) : nullptr;
  return h && h->Numeric();
}

Byte TCVBaseDataClass::GetColumnSortDirection(std::int32_t col) const {
  // No sort direction is reported while the list is busy.
  if (fListBusy || !fGridHeadings) return 0;
  const grid_head_type32* h = fGridHeadings->HeadingAt(col);
  return h ? h->SortMark() : Byte{0};
}

std::vector<WideString> TCVBaseDataClass::AllCurrentHeadings() const {
  std::vector<WideString> out;
  if (!fGridHeadings) return out;
  // Hidden columns are included, so an index in the result equals the column's current position.
  for (std::int32_t k = 0; k < fGridHeadings->Count(); ++k) out.push_back(fGridHeadings->GetCaption(k));
  return out;
}

grid_head_type32 TCVBaseDataClass::OneGridHeading(std::int32_t index) const {
  return fGridHeadings ? fGridHeadings->GetHeading(index) : grid_head_type32{};
}

std::int32_t TCVBaseDataClass::Original_Column(std::int32_t ACol) const {
  return fGridHeadings ? fGridHeadings->OriginalColumnNumber(ACol) : -1;
}

void TCVBaseDataClass::SetHeaderColumnVisible(std::int32_t n, bool mostrando) {
  // Column 0, the row numbers, can't be hidden or shown through here.
  if (!fGridHeadings || n <= 0 || n >= fGridHeadings->Count()) return;
  fGridHeadings->SetHeadingVisible(n, mostrando);
}

}  // namespace cv7
