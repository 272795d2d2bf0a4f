/*
 * Turns the table in standard_headings_table.inc into heading records, counts and texts. The table
 * is included several times, with its macros redefined for each pass, to make the rows, the list
 * entries and the CVBH_ spans. Row counts and first-row indexes are worked out at compile time,
 * while the records are built from the rows when the library loads. Lookups use those arrays to
 * find a row as first row plus column. THeaderInfoList stands apart: it pairs names with held
 * header records.
 */
#include "stats_headings_dialogs/standard_headings.h"

#include <string_view>

namespace cv7 {
namespace {

// Column attributes that differ between standard headings. The rows of the
// heading table name only what differs from these defaults.
struct THeadingAttrs {
  // The table's trailing macro arguments initialise this struct, and C++ takes positional and
  // designated initialisers in declaration order, so the fields must not be reordered.
  std::uint8_t align = 2;
  std::uint16_t edit = 0;
  float threshold = 0.0f;
  std::int32_t dp = 0;
  bool text = false;
  std::int16_t width = 48;
  std::uint16_t outcase = 3;
  std::uint8_t flag32 = 0;
  bool percent = false;
  std::int32_t help = -1;  // -1: the list's help context (0 on column 0)
};

struct HeadingRow {
  int list;
  int column;
  // Views, so that a heading's length is known when the library is built:
  // a list's set of headings is made afresh for every list.
  std::u16string_view caption;
  std::u16string_view description;
  THeadingAttrs attrs;
};

struct ListRow {
  int list;
  std::int32_t help;
};

constexpr HeadingRow kRows[] = {
#define CV7_HEADING_LIST(L, TABLE, Enum, HELP)
#define CV7_HEADING(L, C, P, S, CAPTION, DESCRIPTION, ...) \
  HeadingRow{L, C, CAPTION, DESCRIPTION, THeadingAttrs{__VA_ARGS__}},
#define CV7_HEADING_LIST_END(L)
#include "stats_headings_dialogs/standard_headings_table.inc"
#undef CV7_HEADING_LIST
#undef CV7_HEADING
#undef CV7_HEADING_LIST_END
};

constexpr ListRow kLists[] = {
#define CV7_HEADING_LIST(L, TABLE, Enum, HELP) ListRow{L, HELP},
#define CV7_HEADING(L, C, P, S, CAPTION, DESCRIPTION, ...)
#define CV7_HEADING_LIST_END(L)
#include "stats_headings_dialogs/standard_headings_table.inc"
#undef CV7_HEADING_LIST
#undef CV7_HEADING
#undef CV7_HEADING_LIST_END
};

constexpr std::size_t kRowCount = std::size(kRows);

// List types shown with the word list's columns but without a table.
constexpr bool IsWordListView(int list) {
  return list == 6 || list == 7 || list == 8 || list == 9 || list == 23;
}

constexpr int RowsOfList(int list) {
  int n = 0;
  for (const auto& r : kRows) n += (r.list == list) ? 1 : 0;
  return n;
}

// Index of the first row of a list, -1 when it has none.
constexpr int FirstRowOfList(int list) {
  for (std::size_t i = 0; i < kRowCount; ++i)
    if (kRows[i].list == list) return static_cast<int>(i);
  return -1;
}

constexpr std::int32_t ListHelp(int list) {
  for (const auto& l : kLists)
    if (l.list == list) return l.help;
  return 0;
}

// The rows of every list are contiguous, in column order from 0, and each list
// is declared once.
constexpr bool TableIsWellFormed() {
  for (std::size_t i = 0; i < kRowCount; ++i) {
    const int first = FirstRowOfList(kRows[i].list);
    // The distance from the list's first row must equal the column, because RowOfHeadingNumber
    // reaches a row as first + column without searching.
    if (kRows[i].column != static_cast<int>(i) - first) return false;
    if (kRows[i].list < 0 || kRows[i].list >= kListTypeCount) return false;
  }
  for (std::size_t a = 0; a < std::size(kLists); ++a) {
    if (RowsOfList(kLists[a].list) == 0) return false;
    for (std::size_t b = a + 1; b < std::size(kLists); ++b)
      if (kLists[a].list == kLists[b].list) return false;
  }
  return true;
}
static_assert(TableIsWellFormed());
// Fixed totals stop the build when the number of rows or lists in the table changes, until they
// are updated as well.
static_assert(kRowCount == 238);
static_assert(std::size(kLists) == 21);

constexpr std::array<std::int32_t, kListTypeCount> ComputeStandardCounts() {
  std::array<std::int32_t, kListTypeCount> counts{};
  for (int list = 0; list < kListTypeCount; ++list) {
    const int own = RowsOfList(list);
    // A list's own rows decide first. A word list view without rows takes the count of list 0, and
    // other lists without rows count 1.
    counts[list] = own > 0 ? own : IsWordListView(list) ? RowsOfList(0) : 1;
  }
  return counts;
}

constexpr std::array<std::int32_t, kListTypeCount> kStandardCounts = ComputeStandardCounts();

constexpr std::int32_t SumOfCounts() {
  std::int32_t sum = 0;
  for (auto c : kStandardCounts) sum += c;
  return sum;
}
static_assert(SumOfCounts() == 300);

constexpr std::array<int, kListTypeCount> ComputeFirstRows() {
  std::array<int, kListTypeCount> first{};
  for (int list = 0; list < kListTypeCount; ++list) first[list] = FirstRowOfList(list);
  return first;
}
constexpr std::array<int, kListTypeCount> kFirstRow = ComputeFirstRows();

// Each list's own rows, counted when the library is built: counting walks
// the whole table, and a list's headings look a row up per column.
constexpr std::array<int, kListTypeCount> ComputeOwnRows() {
  std::array<int, kListTypeCount> rows{};
  for (int list = 0; list < kListTypeCount; ++list) rows[list] = RowsOfList(list);
  return rows;
}
constexpr std::array<int, kListTypeCount> kOwnRows = ComputeOwnRows();

grid_head_type32 RecordOf(const HeadingRow& row) {
  const THeadingAttrs& a = row.attrs;
  grid_head_type32 h;
  h.SetAlignment(a.align);
  h.SetEditable(a.edit);
  h.SetThreshold(a.threshold);
  h.SetDecimalPlaces(a.dp);
  h.SetCaseAllowed(a.text);
  h.SetNumeric(!a.text);
  h.SetVisible(true);
  h.SetOriginalColumn(static_cast<std::int16_t>(row.column));
  h.SetWidth(a.width);
  h.SetOutputCase(a.outcase);
  h.SetFileColumnFlag(a.flag32);
  h.SetPercent(a.percent);
  // An explicit help context wins, 0 included. With -1, column 0 gets 0 and the other columns get
  // their list's help context.
  h.SetHelpContext(a.help >= 0 ? a.help : row.column == 0 ? 0 : ListHelp(row.list));
  h.SetHeadingNumber(HeadingNumberOf(row.list, row.column));
  return h;
}

std::array<grid_head_type32, kRowCount> BuildAllHeadings() {
  std::array<grid_head_type32, kRowCount> all;
  for (std::size_t i = 0; i < kRowCount; ++i) all[i] = RecordOf(kRows[i]);
  return all;
}

// Every standard heading record, list after list. Filled when the library is
// loaded; the CVBH_ tables are views into it.
const std::array<grid_head_type32, kRowCount> kAllHeadings = BuildAllHeadings();

// Splits a number into list and column: 305 means list 3 - 1 = 2 and column 5. Numbers under 100
// would give a list below 0 and are turned away first. Two digits for the column mean that at most
// 100 columns of a list can be addressed.
const HeadingRow* RowOfHeadingNumber(std::int32_t number) {
  if (number < 100) return nullptr;
  const std::int32_t list = number / 100 - 1;
  const std::int32_t column = number % 100;
  if (list >= kListTypeCount) return nullptr;
  const int first = kFirstRow[list];
  if (first < 0 || column >= kOwnRows[list]) return nullptr;
  return &kRows[first + column];
}

}  // namespace

constinit const std::array<std::int32_t, kListTypeCount> OfficialStandardNOfHeaders =
    kStandardCounts;

// The spans are fixed at compile time, since they need only the address of kAllHeadings, but the
// records behind them are filled during dynamic initialisation. A static initialiser in another
// source file therefore must not read them. The assertion ties the span's length to the list's own
// rows, so it cannot run into the next list.
#define CV7_HEADING_LIST(L, TABLE, Enum, HELP)                             \
  constinit const std::span<const grid_head_type32> CVBH_##TABLE{          \
      &kAllHeadings[kFirstRow[L]], static_cast<std::size_t>(kStandardCounts[L])}; \
  static_assert(RowsOfList(L) == kStandardCounts[L]);
#define CV7_HEADING(L, C, P, S, CAPTION, DESCRIPTION, ...)
#define CV7_HEADING_LIST_END(L)
#include "stats_headings_dialogs/standard_headings_table.inc"
#undef CV7_HEADING_LIST
#undef CV7_HEADING
#undef CV7_HEADING_LIST_END

std::int32_t StandardNOfHeaders(int list_type) {
  // A list type out of range counts 1, like a list without a table.
  if (list_type < 0 || list_type >= kListTypeCount) return 1;
  return OfficialStandardNOfHeaders[static_cast<std::size_t>(list_type)];
}

// The length is the list's own row count, so a word list view without rows gives an empty span
// although StandardNOfHeaders reports columns for it. Callers have to take the length from the
// span.
std::span<const grid_head_type32> StandardHeadingTable(int list_type) {
  if (list_type < 0 || list_type >= kListTypeCount) return {};
  const int first = kFirstRow[static_cast<std::size_t>(list_type)];
  if (first < 0) return {};
  return std::span<const grid_head_type32>(&kAllHeadings[static_cast<std::size_t>(first)],
                                           static_cast<std::size_t>(kOwnRows[list_type]));
}

WideString WideHStringFromN(std::int32_t n) {
  if (n <= 0) return {};
  // Numbers from kHeadingDescriptionBase up ask for the description; taking the base off leaves
  // the caption number of the same row.
  const bool description = n >= kHeadingDescriptionBase;
  const HeadingRow* row = RowOfHeadingNumber(description ? n - kHeadingDescriptionBase : n);
  if (row == nullptr) return {};
  return WideString(description ? row->description : row->caption);
}

// Appends without looking for an equal name, so duplicates keep separate entries, and returns the
// new entry's index.
int THeaderInfoList::AddOne(const WideString& name, const THeaderInfoRec& rec) {
  items_.push_back(Item{name, THeaderInfoHolder::Create(rec)});
  return Count() - 1;
}

THeaderInfoRec THeaderInfoList::GetAHeaderInfo(int i) const {
  // An index out of range gives a default record rather than an error.
  if (i < 0 || i >= Count()) return THeaderInfoRec{};
  return items_[static_cast<std::size_t>(i)].holder->data;
}

void THeaderInfoList::Clear() {
  for (auto& item : items_) item.holder.reset();
  items_.clear();
}

WideString THeaderInfoList::Strings(int i) const {
  if (i < 0 || i >= Count()) return {};
  return items_[static_cast<std::size_t>(i)].name;
}

// The pointer is lent: the list's item keeps the holder and Clear lets go of it, so callers must
// not use the pointer after that.
const THeaderInfoHolder* THeaderInfoList::Objects(int i) const {
  if (i < 0 || i >= Count()) return nullptr;
  return items_[static_cast<std::size_t>(i)].holder.get();
}

}  // namespace cv7
