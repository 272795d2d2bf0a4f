/*
 * Counts a concordance's hits and running words per time period, then serves the result to the
 * grid, the sorter and the stream. ComputeTimeline finds the date span, sizes one record per
 * search word plus an overall one, has CountWordsAndHits fill them, and moves them into the list.
 * From then on grid code asks for rows through TimeLineData, which hides the fact that the overall
 * record lives outside the list's own entries. Sorting works in two steps: SetBase stores the
 * entry to compare with, then a comparator measures the other entries against it. The period
 * vectors of all records share one length and one start date, so an index means the same period
 * everywhere.
 */
#include "concordance/concord_timeline.h"

#include <algorithm>
#include <climits>
#include <exception>

#include "concordance/concord_bytes.h"
#include "concordance/line_word_ids.h"
#include "list_foundation/parser.h"
#include "list_foundation/stats_unit.h"
#include "platform/format.h"
#include "stats_headings_dialogs/dispersion_stats.h"
#include "suite/general/julian_date_routines.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/resource_strings.h"
#include "suite/general/stream_forms.h"

namespace cv7 {

namespace {

// Packs the record field by field at fixed offsets, so padding in the struct never reaches the
// stream. The offsets leave no gaps: the flag sits at 45 and the 63 spare bytes fill 46 to 108,
// which gives 109. A changed offset here must be changed in TakeFixedBytes too, or saved lists
// read back wrongly.
std::array<std::uint8_t, TTimeLineDataRec::kFixedBytes> FixedBytes(const TTimeLineDataRec& d) {
  std::array<std::uint8_t, TTimeLineDataRec::kFixedBytes> b{};
  using concord_bytes::Put;
  b[0] = d.time_basis;
  Put(&b[1], d.start_date);
  Put(&b[9], d.end_date);
  Put(&b[17], d.words);
  Put(&b[21], d.hits);
  Put(&b[25], d.periods);
  Put(&b[29], d.max_period_hits);
  Put(&b[33], d.max_period_words);
  Put(&b[37], d.per_thousand);
  Put(&b[41], d.dispersion);
  b[45] = d.is_overall ? 1 : 0;
  std::copy(d.spare.begin(), d.spare.end(), b.begin() + 46);
  return b;
}

// Mirrors FixedBytes offset for offset. The caption and the period counts are not part of these
// bytes; ReadFromStream fetches them separately.
void TakeFixedBytes(const std::array<std::uint8_t, TTimeLineDataRec::kFixedBytes>& b, TTimeLineDataRec& d) {
  using concord_bytes::Get;
  d.time_basis = b[0];
  d.start_date = Get<double>(&b[1]);
  d.end_date = Get<double>(&b[9]);
  d.words = Get<std::int32_t>(&b[17]);
  d.hits = Get<std::int32_t>(&b[21]);
  d.periods = Get<std::int32_t>(&b[25]);
  d.max_period_hits = Get<std::int32_t>(&b[29]);
  d.max_period_words = Get<std::int32_t>(&b[33]);
  d.per_thousand = Get<Single>(&b[37]);
  d.dispersion = Get<Single>(&b[41]);
  // Any nonzero byte reads as true, though saving writes only 0 or 1.
  d.is_overall = b[45] != 0;
  // The spare bytes are kept, not dropped, so a record that is read and saved again writes the
  // same ones.
  std::copy_n(b.begin() + 46, d.spare.size(), d.spare.begin());
}

// The name of a period unit (TTimeBasis); the default unit is the day.
WideView TimeUnitName(Byte basis) {
  switch (basis) {
    case tb_century:
      return _CVTimeUnitCenturies;
    case tb_decade:
      return _CVTimeUnitDecades;
    case tb_year:
      return _CVTimeUnitYears;
    case tb_quarter:
      return _CVTimeUnitQuarters;
    case tb_month:
      return _CVTimeUnitMonths;
    case tb_week:
      return _CVTimeUnitWeeks;
    default:
      return _CVTimeUnitDays;
  }
}

Single PerThousand(std::int32_t hits, std::int32_t words) {
  return words > 0 ? static_cast<Single>(static_cast<double>(hits) * 1000 / words) : Single{-1};
}

}  // namespace

// ---------------------------------------------------------------------------
// TTimeLineEntry
// ---------------------------------------------------------------------------

TTimeLineEntry::TTimeLineEntry(TCVBaseDataClass* list, bool use_Unicode) : TCVBaseListObject(list, use_Unicode) {}

TTimeLineEntry::TTimeLineEntry(TCVBaseDataClass* list, bool use_Unicode, TTimeLineDataRec rec)
    : TCVBaseListObject(list, use_Unicode), data(std::move(rec)) {}

TCVBaseListObject* TTimeLineEntry::ResetData() {
  TCVBaseListObject::ResetData();
  Clear();
  return this;
}

// Dispersion is worked out from the hits per period alone; the words of each period play no part.
// Hits are capped at INT32_MAX before narrowing so that a huge count cannot turn negative. Without
// periods the result is 0 and DispersionValue is not called.
void TTimeLineEntry::ComputeDispersion() {
  std::vector<std::int32_t> hits;
  hits.reserve(data.period_counts.size());
  for (const TTimelinePeriod& p : data.period_counts)
    hits.push_back(static_cast<std::int32_t>(std::min<std::uint32_t>(p.hits, INT32_MAX)));
  data.dispersion = hits.empty() ? Single{0} : DispersionValue(hits);
}

// NumericalData takes the column first and the row second, the reverse of this method's
// parameters. An entry without a parent list gives 0.
Single TTimeLineEntry::GetAValueAsSingle(std::int32_t RowNum, std::int32_t TrueCol) {
  return Parent ? static_cast<Single>(Parent->NumericalData(TrueCol, RowNum)) : Single{0};
}

// Reads in exactly the order SaveToStream writes: count, fixed bytes, caption, periods. On an
// exception the entry is cleared, so a half-read record does not stay behind, and the caller gets
// false.
bool TTimeLineEntry::ReadFromStream(TStream& Stream, bool) {
  try {
    Clear();
    const std::int32_t n = Stream.ReadInt32();
    std::array<std::uint8_t, TTimeLineDataRec::kFixedBytes> b{};
    Stream.ReadBuffer(b.data(), static_cast<std::int64_t>(b.size()));
    TakeFixedBytes(b, data);
    data.row_caption = ReadAString(Stream);
    // The count is checked against 8 bytes per period, two 32-bit values, before the vector is
    // sized by it.
    Stream.CheckCount(n, 8, "count of timeline points");
    data.period_counts.resize(static_cast<std::size_t>(n));
    for (TTimelinePeriod& p : data.period_counts) {
      p.hits = Stream.ReadValue<std::uint32_t>();
      p.words = Stream.ReadValue<std::uint32_t>();
    }
    return true;
  } catch (const std::exception&) {
    Stream.NoteCaughtFailure();
    LogCaughtFailure("TTimeLineEntry.ReadFromStream");
    Clear();
    return false;
  }
}

bool TTimeLineEntry::SaveToStream(TStream& Stream, bool) {
  return GuardedCall("TTimeLineEntry.SaveToStream", false, [&] {
    // The count written is the vector's real length, not data.periods, because it tells the reader
    // how many pairs follow.
    Stream.WriteInt32(static_cast<std::int32_t>(data.period_counts.size()));
    const auto b = FixedBytes(data);
    Stream.WriteBytes(b);
    WriteAString(Stream, data.row_caption);
    for (const TTimelinePeriod& p : data.period_counts) {
      Stream.WriteValue(p.hits);
      Stream.WriteValue(p.words);
    }
    return true;
  });
}

// ---------------------------------------------------------------------------
// TTimelineList
// ---------------------------------------------------------------------------

TTimelineList::TTimelineList(TCVBaseHolder* holder, Byte grid_kind, Byte list_type, LCID lcid, std::uint16_t code_page,
                             bool in_unicode, std::int32_t signature, TCVBaseListObjectClass entries_class)
    : TOwningRecordList(holder, entries_class ? entries_class : &NewEntryOf<TTimeLineEntry>, signature, in_unicode,
                        code_page, lcid, list_type, grid_kind),
      OverallTimeLineEntry(std::make_unique<TTimeLineEntry>(this, in_unicode)) {
  // The handler holds a plain pointer to this list, so it must not be called once the list is
  // gone.
  OnNumericalData = [this](std::int32_t column, std::int32_t row) { return NumericalData(column, row); };
}

// Clearing here happens while OverallTimeLineEntry and the sort keys still exist; members are
// destroyed only after this body ends.
TTimelineList::~TTimelineList() { ClearButNotGridHeadings(); }

std::unique_ptr<TTimelineList> TTimelineList::Make(LCID lcid, std::uint16_t code_page, bool in_unicode,
                                                   std::int32_t signature) {
  return CreateList<TTimelineList>(nullptr, kGridKind, kListType, lcid, code_page, in_unicode, signature);
}

// The defaults are set first and copied afterwards, so the current and the last sort settings
// start out equal.
void TTimelineList::AfterConstruction() {
  TCVBaseLemmaMatchCapableList::AfterConstruction();
  SetSortSettingsToDefault(true);
  LastCVSortSettings = CVSortSettings;
}

std::int32_t TTimelineList::AddTimeline(TTimeLineDataRec rec) { return AddRecord(std::move(rec)); }

// Returns a copy with is_overall set to suit the row, so callers may change it without touching
// the list. With three entries, row 0 is the overall record, rows 1 to 3 are entries 0 to 2, and
// row 4 or a negative row gives an empty record. With a single entry, row 0 is that entry and row
// 1 is already outside.
TTimeLineDataRec TTimelineList::TimeLineData(std::int32_t row) const {
  if (Count() < 2) {
    if (row != 0 || Count() == 0) return {};
    TTimeLineDataRec d = Entry(0)->data;
    d.is_overall = true;
    return d;
  }
  if (row == 0) {
    TTimeLineDataRec d = OverallTimeLineEntry->data;
    d.is_overall = true;
    return d;
  }
  if (row < 0 || row > Count()) return {};
  TTimeLineDataRec d = Entry(row - 1)->data;
  d.is_overall = false;
  return d;
}

// With two or more entries, row 2 becomes entry 1 and row 1 becomes entry 0. The overall row has
// no entry of its own and is held at 0 rather than going to -1. With a single entry the row stays
// unchanged.
std::int32_t TTimelineList::ConvertedForFrequency(std::int32_t i, Byte) { return std::max(0, i - OverallCount()); }

TTimelineDrawData TTimelineList::DrawDataOf(const TTimeLineDataRec& d) const {
  TTimelineDrawData t;
  t.kind = d.time_basis;
  // The record keeps the first period's midnight; the drawing its day.
  const double day = d.start_date + 0.5;
  // A date that gives no day from 1 up to the 32-bit limit becomes 0, which the label methods
  // below take as "no start date". A stored 2451544.5 becomes day 2451545.
  t.start_day = day >= 1 && day < INT32_MAX ? static_cast<std::int32_t>(day) : 0;
  // Row 0 supplies the scale. In a list of one entry that is the entry itself, which is why each
  // search-word record keeps its own maxima as well.
  const TTimeLineDataRec overall = TimeLineData(0);
  t.largest_first = overall.max_period_hits;
  t.largest_second = overall.max_period_words;
  t.periods.reserve(d.period_counts.size());
  for (const TTimelinePeriod& p : d.period_counts)
    t.periods.push_back({static_cast<std::int32_t>(std::min<std::uint32_t>(p.hits, INT32_MAX)),
                         static_cast<std::int32_t>(std::min<std::uint32_t>(p.words, INT32_MAX))});
  return t;
}

std::vector<WideString> TTimelineList::TimeLineDataDateHeaders(std::int32_t row) {
  const TTimelineDrawData t = DrawDataOf(TimeLineData(row));
  std::vector<WideString> out;
  if (t.start_day == 0) return out;
  out.reserve(t.periods.size());
  // Periods are numbered from 1 for the label routine, while the vector holding them starts at 0.
  for (std::int32_t u = 1; u <= t.PeriodCount(); ++u) out.push_back(JulianDateStrFromTimelineData(u, t, 0));
  return out;
}

WideString TTimelineList::TimeLineDataStringForLemmaShower(std::int32_t column, std::int32_t row) const {
  if (column != kTimelineColumn) return {};
  const TTimeLineDataRec d = TimeLineData(row);
  const TTimelineDrawData t = DrawDataOf(d);
  WideString out = d.row_caption;
  // Without a start day the loop never runs and the text is the caption alone.
  for (std::int32_t u = 1; u <= t.PeriodCount() && t.start_day != 0; ++u) {
    const TTimeLinePeriod& p = t.periods[static_cast<std::size_t>(u - 1)];
    out += u'\t';
    out += Format(_CVTimelineDateSegment, {WideView(JulianDateStrFromTimelineData(u, t, 0)), static_cast<double>(p.c1),
                                           static_cast<double>(p.c2)});
  }
  return out;
}

// The base class must run first: it settles the true column, the heading and whether this is a
// data cell, and everything below depends on these. Numeric cells are finished in their own
// branch, coloured only after their value is set.
void TTimelineList::DrawgridDataRec(std::int32_t ACurrentCol, std::int32_t& aRow, Byte aGridKind,
                                    drawgrid_data_rec& d) {
  TCVBaseLemmaMatchCapableList::DrawgridDataRec(ACurrentCol, aRow, aGridKind, d);
  if (!d.is_data_row || d.is_fixed) return;
  const TTimeLineDataRec rec = TimeLineData(aRow);
  const std::int32_t c = d.true_column;
  if (c == kTimelineColumn) d.heading.hint = rec.row_caption;
  if (d.heading.Numeric()) {
    SetDDT_Type(d);
    d.value = static_cast<Single>(NumericalData(c, aRow));
    ColourCellByPercentage(d);
    return;
  }
  if (c == kCaptionColumn) {
    d.text = rec.row_caption;
  } else if (c == kTimelineColumn) {
    d.data_type = ddt_timeline;
    d.timeline = std::make_shared<const TTimelineDrawData>(DrawDataOf(rec));
  } else if (IsASetColumnColumn(c) && aRow >= OverallCount()) {
    d.text = GetACategoryString(aRow - OverallCount(), c);
  }
}

void TTimelineList::TopRowDataRec(std::int32_t ACol, drawgrid_data_rec& d) {
  TCVBaseLemmaMatchCapableList::TopRowDataRec(ACol, d);
  if (d.true_column != kTimelineColumn) return;
  const TTimeLineDataRec overall = TimeLineData(0);
  const WideView unit = TimeUnitName(overall.time_basis);
  // A span of a year or more shows only the unit after the caption. A shorter one also shows the
  // year, taken from the end date.
  if (overall.end_date - overall.start_date >= kApproxDaysPerYear)
    d.text = Format(u"%s (%s)", {WideView(d.heading.caption), unit});
  else
    d.text = Format(u"%s (%d) (%s)", {WideView(d.heading.caption),
                                     JulianDateToYearMonthDayRemovingConst(overall.end_date).year, unit});
}

void TTimelineList::ComputeDispersion() {
  for (std::int32_t i = 0; i < Count(); ++i) Entry(i)->ComputeDispersion();
  OverallTimeLineEntry->ComputeDispersion();
}

// Changes only the unit stored in the records. Dates, period counts and dispersion stay as they
// were computed, so regrouping into another unit takes a new ComputeTimeline.
void TTimelineList::SetTimeBasis(Byte basis) {
  OverallTimeLineEntry->data.time_basis = basis;
  for (std::int32_t i = 0; i < Count(); ++i) Entry(i)->data.time_basis = basis;
}

// Rows are grid rows, overall row included: three entries allow rows 0 to 3, and the overall row
// is numbered 1 in column 0. Columns without a number of their own, such as the caption and the
// timeline, give 1.
Extended TTimelineList::NumericalData(int ACol, int aRow) {
  if (aRow < 0 || aRow >= Count() + OverallCount()) return 0;
  const TTimeLineDataRec d = TimeLineData(aRow);
  switch (ACol) {
    case 0:
      return aRow + 1;
    case 2:
      return d.words;
    case 3:
      return d.hits;
    case 4:
      return d.per_thousand;
    case 5:
      return d.dispersion;
    default:
      if (ACol < kStandardColumns || !ParseFormulaHandler()) return 1.0;
      try {
        return ParseFormulaHandler()->GetParsedValue(ACol - kStandardColumns, *this, aRow, ACol);
      } catch (const std::exception&) {
        // A formula that cannot be worked out for this row shows 0: cells are
        // asked for again at every drawing, so a log line would repeat per cell.
        return 0;
      }
  }
}

// Keys 1 to 4 stand for grid columns 2 to 5. Key 0 is the caption, which CompareCaption handles as
// text, so it has no number here.
Single TTimelineList::KeyValue(const TTimeLineDataRec& d, std::int16_t key) {
  switch (key) {
    case 1:
      return static_cast<Single>(d.words);
    case 2:
      return static_cast<Single>(d.hits);
    case 3:
      return d.per_thousand;
    case 4:
      return d.dispersion;
    default:
      return 0;
  }
}

// The base class acts first, and a level or value out of range leaves its result in place. Four
// keys share CompareValue, so the key is remembered per level: Set1Sort(1, 3) makes level 1
// compare hits per thousand.
void TTimelineList::Set1Sort(Byte index, std::int16_t Value) {
  TCVBaseLemmaMatchCapableList::Set1Sort(index, Value);
  if (index >= kSortLevels || Value < 0 || Value > 4) return;
  level_keys_[index] = Value;
  CVSortSettings.mainsorts[index] =
      Value == 0 ? SortCompare(&TTimelineList::CompareCaption) : SortCompare(&TTimelineList::CompareValue);
  CVSortSettings.SortIsPrivate[index] = false;
}

// Must run before the comparators for each stage, because base_key_ tells CompareValue which
// number to take from the other entry. With a key left from another stage, two different measures
// would be compared.
void TTimelineList::SetBase(TCVBaseListObject* entry, Byte SortStage) {
  const TTimeLineDataRec& d = EntryOf(entry)->data;
  base_key_ = SortStage < kSortLevels ? level_keys_[SortStage] : 0;
  base_compare_string = d.row_caption;
  base_compare_float = KeyValue(d, base_key_);
}

std::int32_t TTimelineList::CompareCaption(TCVBaseListObject* entry) {
  return BaseStringComparison(EntryOf(entry)->data.row_caption);
}

std::int32_t TTimelineList::CompareValue(TCVBaseListObject* entry) {
  return FloatComparison(KeyValue(EntryOf(entry)->data, base_key_));
}

void TTimelineList::SetSortSettingsToDefault(bool clearing) {
  TCVBaseLemmaMatchCapableList::SetSortSettingsToDefault(clearing);
  Set1Sort(0, 0);
  CVSortSettings.ascending_orders[0] = true;
}

// Touches level 0 only; keys already set for deeper levels stay.
void TTimelineList::EnsureAlphabeticalAscendingSort() {
  CVSortSettings.main_sort_is_alphabetical = true;
  Set1Sort(0, 0);
  CVSortSettings.ascending_orders[0] = true;
}

bool TTimelineList::SaveToStream(TStream& Stream) {
  return GuardedCall("TTimelineList.SaveToStream", false, [&] {
    return TCVBaseLemmaMatchCapableList::SaveToStream(Stream) &&
           OverallTimeLineEntry->SaveToStream(Stream, OperatingInUnicode());
  });
}

// The overall entry is read only if the list itself was read, since its bytes follow directly
// after the list's.
bool TTimelineList::ReadFromStream(TStream& Stream) {
  return GuardedCall("TTimelineList.ReadFromStream", false, [&] {
    return TCVBaseLemmaMatchCapableList::ReadFromStream(Stream) &&
           OverallTimeLineEntry->ReadFromStream(Stream, OperatingInUnicode());
  });
}

// ---------------------------------------------------------------------------
// Computing the timeline
// ---------------------------------------------------------------------------

namespace {

// The period of a text's date in the rows' span; -1 outside it.
std::int64_t PeriodOf(double date, const TTimeLineDataRec& overall) {
  // Date 0 marks an undated text. With 12 periods, the numbers 0 to 11 are accepted and anything
  // else becomes -1, so a result of 0 or more can index period_counts directly.
  if (date == 0) return -1;
  const std::int64_t p = PeriodNumberFor(overall.start_date, date, overall.time_basis);
  return p >= 0 && p < overall.periods ? p : -1;
}

const TAnalysisText* TextOfLine(const TAnalysisContext& context, const TConcordEntryRec& line) {
  // Text numbers in the lines start at 1, so number 1 is texts[0] and number 0 gives no text.
  // Widening before the subtraction keeps the lowest 32-bit value from overflowing.
  const std::int64_t t = std::int64_t{line.filename_num_original} - 1;
  return t >= 0 && t < static_cast<std::int64_t>(context.texts.size()) ? &context.texts[static_cast<std::size_t>(t)]
                                                                       : nullptr;
}

// Visits every line that counts: not deleted, of a known text and with a
// search-word number of 0 or more. Only sums are taken: in memory order.
template <class Visit>
void ForEachLine(const TAnalysisContext& context, Visit&& visit) {
  for (const std::int32_t i : LinesInMemoryOrder(*context.lines)) {
    // A stop request ends the visit without an error, so the caller goes on with what has been
    // gathered so far.
    if (context.StopRequested()) return;
    const TConcordanceEntry* e = context.lines->Entry(i);
    if (e->IsDeleted() || e->fData.sw_number < 0) continue;
    if (const TAnalysisText* text = TextOfLine(context, e->fData)) visit(e->fData, *text);
  }
}

// Adds in 64 bits and stops at the 32-bit limits instead of wrapping: 2,147,483,000 plus 1,000
// stays at 2,147,483,647.
void AddWords(std::int32_t& to, std::int64_t words) {
  to = static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{to} + words, INT32_MIN, INT32_MAX));
}

// A text's words go to every search-word row, but a hit goes only to the row of its own search
// word. With three search words, a dated text of 2,000 words with 4 hits of the second adds 2,000
// words to all three rows and 4 hits to rows[1]. Each row's maxima are kept up during the count;
// the overall ones are left to ComputeTimeline.
void CountWordsAndHits(const TAnalysisContext& context, TTimeLineDataRec& overall,
                       std::vector<TTimeLineDataRec>& rows) {
  for (const TAnalysisText& text : context.texts) {
    const std::int32_t words = std::max(0, text.words);
    // Added before the period test, so undated texts still count towards the overall words.
    AddWords(overall.words, words);
    const std::int64_t p = PeriodOf(text.date, overall);
    if (p < 0) continue;
    overall.period_counts[static_cast<std::size_t>(p)].words += static_cast<std::uint32_t>(words);
    for (TTimeLineDataRec& r : rows) {
      AddWords(r.words, words);
      TTimelinePeriod& period = r.period_counts[static_cast<std::size_t>(p)];
      period.words += static_cast<std::uint32_t>(words);
      r.max_period_words = std::max(r.max_period_words, static_cast<std::int32_t>(period.words));
    }
  }
  ForEachLine(context, [&](const TConcordEntryRec& line, const TAnalysisText& text) {
    // The number indexes rows directly, from 0, so one beyond the search words is skipped.
    // ForEachLine has already dropped negative ones.
    if (line.sw_number >= static_cast<std::int32_t>(rows.size())) return;
    const std::int64_t p = PeriodOf(text.date, overall);
    if (p < 0) return;
    TTimeLineDataRec& r = rows[static_cast<std::size_t>(line.sw_number)];
    TTimelinePeriod& period = r.period_counts[static_cast<std::size_t>(p)];
    ++period.hits;
    ++overall.hits;
    ++overall.period_counts[static_cast<std::size_t>(p)].hits;
    ++r.hits;
    r.max_period_hits = static_cast<std::int32_t>(std::max<std::uint32_t>(r.max_period_hits, period.hits));
  });
  // These texts raise only the overall words. If texts with hits hold 10,000 words and these hold
  // 5,000, each row's rate is based on 10,000 and the overall rate on 15,000, given that all are
  // dated within the span.
  for (const TAnalysisText& text : context.texts_without_hits) {
    const std::int32_t words = std::max(0, text.words);
    AddWords(overall.words, words);
    const std::int64_t p = PeriodOf(text.date, overall);
    if (p >= 0) overall.period_counts[static_cast<std::size_t>(p)].words += static_cast<std::uint32_t>(words);
  }
}

}  // namespace

bool ComputeTimeline(const TAnalysisContext& context, TTimelineList& list) {
  // Returns before anything is cleared, so an unwanted timeline leaves the list as it was. Past
  // this point the old rows are gone, whatever the result.
  if (!context.timeline_wanted) return false;
  list.ClearButNotGridHeadings();
  list.OverallTimeLineEntry->Clear();
  if (context.LineCount() == 0) return true;
  // The bounds start the wrong way round, at the years 4000 and -4000, so that the first ordinary
  // date replaces both. A single dated text then gives start equal to end.
  double start = YearMonthDayToJulianAddingConst({4000, 1, 1});
  double end = YearMonthDayToJulianAddingConst({-4000, 1, 1});
  bool dated = false;
  ForEachLine(context, [&](const TConcordEntryRec&, const TAnalysisText& text) {
    if (text.date == 0) return;
    if (text.date < start && JulianDateToYearMonthDayRemovingConst(text.date).year >= -4000) start = text.date;
    if (text.date > end) end = text.date;
    dated = true;
  });
  // Without a dated text there is no span: no periods, no rows.
  if (!dated || end < start) return false;
  TTimeLineDataRec overall;
  overall.time_basis = context.time_basis;
  overall.is_overall = true;
  // Both ends are moved to period boundaries before the periods are counted. The rows below copy
  // these dates, so PeriodOf needs only the overall record to place a text for every row.
  overall.start_date = StartOfPeriod(start, context.time_basis);
  overall.end_date = EndOfPeriod(end, context.time_basis);
  overall.periods = static_cast<std::int32_t>(
      std::clamp<std::int64_t>(PeriodsBetween(overall.start_date, overall.end_date, context.time_basis), 0, INT32_MAX));
  // The vectors must have their full length before counting, because CountWordsAndHits writes by
  // period number and never grows them.
  overall.period_counts.resize(static_cast<std::size_t>(overall.periods));
  overall.row_caption = WideString(kStatsOverallLabel);
  std::vector<TTimeLineDataRec> rows;
  // Rows are made in the order of the search words because sw_number is used as their index. A
  // search word without hits still gets its row.
  for (const WideString& sw : context.search_words) {
    TTimeLineDataRec r;
    r.time_basis = overall.time_basis;
    r.start_date = overall.start_date;
    r.end_date = overall.end_date;
    r.periods = overall.periods;
    r.period_counts.resize(overall.period_counts.size());
    r.row_caption = sw;
    rows.push_back(std::move(r));
  }
  GuardedCall("ComputeTimeline", false, [&] {
    CountWordsAndHits(context, overall, rows);
    return true;
  });
  for (TTimeLineDataRec& r : rows) {
    r.per_thousand = PerThousand(r.hits, r.words);
    // The record is moved away here, so its rate has to be worked out first.
    list.AddTimeline(std::move(r));
  }
  overall.per_thousand = PerThousand(overall.hits, overall.words);
  for (const TTimelinePeriod& p : overall.period_counts) {
    // The overall maxima are taken once all periods are complete; DrawDataOf uses them as the
    // common scale of the timeline cells.
    overall.max_period_hits = std::max(overall.max_period_hits, static_cast<std::int32_t>(p.hits));
    overall.max_period_words = std::max(overall.max_period_words, static_cast<std::int32_t>(p.words));
  }
  list.OverallTimeLineEntry->data = std::move(overall);
  // Has to come after the move above, since it reads the overall periods from OverallTimeLineEntry
  // and not from the local record.
  list.ComputeDispersion();
  return list.Count() > 0;
}

}  // namespace cv7
