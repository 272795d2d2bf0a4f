/*
 * Builds, edits, loads and saves the column headings of a list, chosen by its list type.
 * LoadStandardSet first tries the user's customised file through ReadCustomised and
 * ReadFromStream, and otherwise fills the list from the built-in tables through
 * GetStandardHeaderArray. NewStandardHeaderList then adds columns that depend on the file count
 * and the collocate span held in shared variables, so these must be set before it is called. Each
 * heading carries its original column number, which ties it to its data after columns move.
 * Reading and writing must agree on field order, and a version number in the stream selects the
 * older layouts.
 */
#include "list_foundation/headings_u.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <string>

#include "platform/code_pages.h"
#include "platform/dialog_service.h"
#include "platform/format.h"
#include "platform/safe_file.h"
#include "platform/wide_path.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/my_types.h"
#include "suite/general/resource_strings.h"
#include "suite/general/stream_forms.h"
#include "suite/general/wdef.h"
#include "suite/settings/ravelbank.h"

namespace cv7 {

// The position of a label is the index ColumnTotalData passes to ColumnStat, so the labels can't
// be reordered without the stored statistics. The entries after the first five share one label.
const std::array<WideView, grid_head_type32::kColumnStatsCount> TBaseDescriptivesStrings = {
    u"total", u"maximum", u"minimum", u"mean", u"standard deviation",
    CVSegmentN, CVSegmentN, CVSegmentN, CVSegmentN, CVSegmentN, CVSegmentN,
    CVSegmentN, CVSegmentN, CVSegmentN, CVSegmentN, CVSegmentN, CVSegmentN};

// NewStandardHeaderList reads this once per call and adds one numbered column per file; zero or
// less adds none.
int global_DetailedConsistency_files = 0;

namespace {

// Set by each concordance list as it is made, and concordance workers make
// theirs on their own threads: atomic, so that those writes do not race.
std::atomic<Byte> g_colloc_leftmost{45};
// Around 50, the centre ReadOneHeading uses for old layouts, 45 and 55 give five columns on each
// side.
std::atomic<Byte> g_colloc_rightmost{55};

// Old layouts use this heading number and the next for a whole run of columns, so the number alone
// can't give a caption; ReadOneHeading works it out from the column's place.
constexpr std::int32_t kOldPerTextHeading = 505;
constexpr std::int32_t kOldPositionHeading = 606;
constexpr int kClusterListType = 13;
// Zero-based, so this is the fifth heading of a cluster list.
constexpr int kClusterNonNumericColumn = 4;
constexpr int kDetailedConsistencyType = 4;
constexpr int kCollocateType = 5;
constexpr int kWordListType = 0;
// The word-list views take just this many headings from the start of the word-list table, which
// must hold at least that many.
constexpr int kWordListColumns = 9;

// Must pass before a list type is used as an index into OfficialStandardNOfHeaders or handed to
// StandardHeadingTable.
bool ValidListType(int list_type) { return list_type >= 0 && list_type < kListTypeCount; }

// List types shown with the word-list columns: the word list, the views of
// other lists as a word list, and the word-list index.
bool IsLikeWordList(int list_type) {
  switch (list_type) {
    case 0: case 6: case 7: case 8: case 9: case 23:
      return true;
    default:
      return false;
  }
}

// List types with a heading table: their own, or the word-list table for the
// word-list views. The others have only blank placeholder records.
bool HasOwnStandardSet(int list_type) {
  return ValidListType(list_type) && (IsLikeWordList(list_type) || !StandardHeadingTable(list_type).empty());
}

// Reads the caption and the numeric flag, so call it after both are set. The match is exact: a
// caption that merely contains a percent sign does not count.
void ApplyPercentRule(grid_head_type32& h) {
  if (h.Numeric() && h.caption == u"%") h.SetPercent(true);
}

void ShowFaultyFileWarning(const std::filesystem::path& file) {
  DialogRequest request;
  request.text = WideString(CVWarning);
  request.caption = WideFromPath(file) + WideString(CVIsFaulty);
  request.kind = TMsgDlgType::mtWarning;
  request.buttons = TMsgDlgButtons{mbOK};
  request.default_button = mbOK;
  request.owner = 0;
  CurrentDialogService().Show(request);
}

}  // namespace

// The two bounds are separate relaxed atomics: each is read whole, but nothing orders one against
// the other or against other memory.
void SetCollocateHeadingsSpan(Byte leftmost, Byte rightmost) {
  g_colloc_leftmost.store(leftmost, std::memory_order_relaxed);
  g_colloc_rightmost.store(rightmost, std::memory_order_relaxed);
}
Byte CollocateHeadingsLeftmost() { return g_colloc_leftmost.load(std::memory_order_relaxed); }
Byte CollocateHeadingsRightmost() { return g_colloc_rightmost.load(std::memory_order_relaxed); }

// Fills the raw record only; hint and caption stay empty until ReadOneHeading supplies them.
grid_head_type32 ReadOldGridHeadings(TStream& stream, std::int32_t /*version*/) {
  grid_head_type32 h;
  stream.ReadBuffer(h.raw.data(), grid_head_type32::kRawSize);
  return h;
}

// --- standard sets --------------------------------------------------------

TGrid_header_array GetStandardHeaderArray(int list_type) {
  // An unknown type gives an empty array, a type without a table gives blank placeholders, and the
  // others give a copy of their table with texts filled in.
  TGrid_header_array out;
  if (!ValidListType(list_type)) return out;
  std::span<const grid_head_type32> table;
  if (IsLikeWordList(list_type)) {
    table = StandardHeadingTable(kWordListType).first(kWordListColumns);
  } else {
    table = StandardHeadingTable(list_type);
  }
  if (table.empty()) {
    // The lower bound of 0 matters because a negative count cast to size_t would ask for an
    // enormous array.
    out.resize(static_cast<std::size_t>(std::max(0, OfficialStandardNOfHeaders[list_type])));
    return out;
  }
  out.assign(table.begin(), table.end());
  for (auto& h : out) {
    const std::int32_t n = h.HeadingNumber();
    // One heading number yields both texts: the caption is string n, and the hint is string n plus
    // kHeadingDescriptionBase.
    h.hint = WideHStringFromN(n + kHeadingDescriptionBase);
    h.caption = WideHStringFromN(n);
    ApplyPercentRule(h);
  }
  return out;
}

std::unique_ptr<TGridHeaderList> NewStandardHeaderList(int list_type, Byte basis, bool rounded) {
  // An unknown type makes a list of type 0, which LoadStandardSet then leaves empty; n is 0 and no
  // columns are added.
  auto list = std::make_unique<TGridHeaderList>(
      static_cast<Byte>(ValidListType(list_type) ? list_type : 0));
  list->LoadStandardSet(list_type);
  const int n = list->Count();
  if (list_type == kDetailedConsistencyType && n > 0) {
    // The last loaded heading serves as the pattern for the added columns. It is taken as a copy
    // because adding to the list may move its elements.
    grid_head_type32 model = list->GetHeading(n - 1);
    model.SetHelpContext(kConsistencyTextColumnHelp);
    model.SetNumeric(true);
    model.SetVisible(true);
    model.SetWidth(72);
    // With 3 files, columns captioned 1, 2 and 3 follow the n loaded headings.
    for (int k = 1; k <= global_DetailedConsistency_files; ++k) {
      grid_head_type32 h = model;
      h.caption = IntToStr(k);
      list->AddOne(h);
    }
    // The added columns are copies and share the pattern's original column number; numbering from
    // n - 1 on makes each equal to its place.
    for (int i = n - 1; i < list->Count(); ++i)
      list->HeadingAt(i)->SetOriginalColumn(static_cast<std::int16_t>(i));
  } else if (list_type == kCollocateType && n > 0) {
    grid_head_type32 model = list->GetHeading(n - 1);
    model.SetHelpContext(kCollocatePositionColumnHelp);
    model.hint = WideString(CVClickToSort);
    model.SetCaseAllowed(true);
    const int centre = kCollocateCentrePosition;
    const int leftmost = CollocateHeadingsLeftmost();
    const int rightmost = CollocateHeadingsRightmost();
    // Every left column goes in at the same index n and pushes the earlier ones right. With centre
    // 50 and leftmost 45, the inserts run from 1 to 5 left of centre, and the finished order reads
    // 5, 4, 3, 2, 1. The bounds are ints, so a leftmost of 0 still ends the loop.
    for (int pos = centre - 1; pos >= leftmost; --pos) {
      grid_head_type32 h = model;
      h.SetCollocatePosition(static_cast<std::uint8_t>(pos));
      h.caption = WideString(CVL) + IntToStr(centre - pos);
      list->Insert(n, h);
    }
    grid_head_type32 c = model;
    c.SetCollocatePosition(kCollocateCentrePosition);
    c.caption = WideString(CVCentre);
    // Appending is right here because the left columns already stand between n and the end; the
    // right columns then follow in rising order.
    list->AddOne(c);
    for (int pos = centre + 1; pos <= rightmost; ++pos) {
      grid_head_type32 h = model;
      h.SetCollocatePosition(static_cast<std::uint8_t>(pos));
      h.caption = WideString(CVR) + IntToStr(pos - centre);
      list->AddOne(h);
    }
    for (int i = n - 1; i < list->Count(); ++i)
      list->HeadingAt(i)->SetOriginalColumn(static_cast<std::int16_t>(i));
  }
  // Comes last so that the added columns get the date settings too.
  list->SetDateHeadingsBasis(basis, rounded);
  return list;
}

std::unique_ptr<TGridHeaderList> NewDefaultHeaderList(int list_type) {
  return NewStandardHeaderList(list_type, 0, false);
}

// --- the list ----------------------------------------------------------------

TGridHeaderList::TGridHeaderList(Byte list_type) : flist_type_(list_type) {}

// Drops the headings only; the list type, the customised mark and the stream version stay as they
// were.
void TGridHeaderList::Clear() { items_.clear(); }

int TGridHeaderList::AddOne(const grid_head_type32& heading) {
  items_.emplace_back(heading);
  return Count() - 1;
}

void TGridHeaderList::Insert(int index, const grid_head_type32& heading) {
  // An index below 0 inserts at the front, and one past the end appends.
  index = std::clamp(index, 0, Count());
  items_.insert(items_.begin() + index, TGridHeaderHolder(heading));
}

void TGridHeaderList::Delete(int index) {
  if (index >= 0 && index < Count()) items_.erase(items_.begin() + index);
}

void TGridHeaderList::Exchange(int a, int b) {
  // If either index is outside the list, nothing moves. The original column numbers travel with
  // their headings.
  if (a >= 0 && a < Count() && b >= 0 && b < Count()) std::swap(items_[a], items_[b]);
}

// The stream version is not taken over; this list keeps its own.
void TGridHeaderList::CopyFrom(const TGridHeaderList& another) {
  if (&another == this) return;
  items_ = another.items_;
  flist_type_ = another.flist_type_;
  // Whoever takes a customised set must know it, not lay defaults over it.
  custom_list_read = another.custom_list_read;
}

// The bounds check that the getters and setters by index rely on. The pointer leads into the
// list's own storage, so don't hold it across an insertion, deletion or Clear.
const grid_head_type32* TGridHeaderList::HeadingAt(int index) const {
  return index >= 0 && index < Count() ? &items_[index].data : nullptr;
}

grid_head_type32* TGridHeaderList::HeadingAt(int index) {
  return index >= 0 && index < Count() ? &items_[index].data : nullptr;
}

grid_head_type32 TGridHeaderList::GetHeading(int index) const {
  const grid_head_type32* h = HeadingAt(index);
  // An index outside the list gives a default heading, which the caller can't tell from a stored
  // blank one.
  return h ? *h : grid_head_type32{};
}

void TGridHeaderList::SetHeading(int index, const grid_head_type32& heading) {
  if (grid_head_type32* h = HeadingAt(index)) *h = heading;
}

WideString TGridHeaderList::GetCaption(int index) const {
  const grid_head_type32* h = HeadingAt(index);
  return h ? h->caption : WideString();
}

void TGridHeaderList::SetCaption(int index, WideView caption) {
  if (grid_head_type32* h = HeadingAt(index)) h->caption = WideString(caption);
}

// A negative index is outside the list as much as one past the end.
WideString TGridHeaderList::GetHeadingCaption(int index) const { return GetCaption(index); }
void TGridHeaderList::SetHeadingCaption(int index, WideView caption) { SetCaption(index, caption); }

WideString TGridHeaderList::GetHint(int index) const {
  const grid_head_type32* h = HeadingAt(index);
  return h ? h->hint : WideString();
}

Byte TGridHeaderList::GetAlignment(int index) const {
  const grid_head_type32* h = HeadingAt(index);
  return h ? h->Alignment() : Byte{2};
}

void TGridHeaderList::SetColumnWidth(int index, std::int16_t width) {
  if (grid_head_type32* h = HeadingAt(index)) h->SetWidth(width);
}

void TGridHeaderList::SetHeadingVisible(int index, bool visible) {
  if (grid_head_type32* h = HeadingAt(index)) h->SetVisible(visible);
}

void TGridHeaderList::SetDecimalPlaces(int index, std::int32_t places) {
  if (grid_head_type32* h = HeadingAt(index)) h->SetDecimalPlaces(places);
}

TColumnTotals TGridHeaderList::GetColumnTotals(int index) const {
  // Starts at zero, so an index outside the list gives zero totals.
  TColumnTotals totals{};
  if (const grid_head_type32* h = HeadingAt(index))
    for (std::size_t i = 0; i < totals.size(); ++i) totals[i] = h->ColumnStat(i);
  return totals;
}

void TGridHeaderList::SetColumnTotals(int index, const TColumnTotals& totals) {
  if (grid_head_type32* h = HeadingAt(index))
    for (std::size_t i = 0; i < totals.size(); ++i) h->SetColumnStat(i, totals[i]);
}

// Maps an original column to its present place. If two headings share a number the first wins; -1
// means none has it.
std::int32_t TGridHeaderList::CurrentColumnNumber(int original) const {
  for (int i = 0; i < Count(); ++i)
    if (items_[i].data.OriginalColumn() == original) return i;
  return -1;
}

std::int32_t TGridHeaderList::OriginalColumnNumber(int current) const {
  const grid_head_type32* h = HeadingAt(current);
  return h ? h->OriginalColumn() : -1;
}

// Declares the present order to be the original one. The previous mapping is lost, so call it only
// when the data columns follow the present order.
void TGridHeaderList::ForceSequentialOriginalColumns() {
  for (int i = 0; i < Count(); ++i) items_[i].data.SetOriginalColumn(static_cast<std::int16_t>(i));
}

std::int32_t TGridHeaderList::LastVisibleColumn() const {
  for (int i = Count() - 1; i >= 0; --i)
    if (items_[i].data.Visible()) return i;
  // Also the answer when no column is visible or the list is empty, so 0 does not prove that
  // column 0 shows.
  return 0;
}

std::int32_t TGridHeaderList::VisibleColumnCount() const {
  return static_cast<std::int32_t>(
      std::count_if(items_.begin(), items_.end(), [](const auto& h) { return h.data.Visible(); }));
}

// The mark is 2 for ascending, 1 for descending and 0 elsewhere, so at most one column is marked.
// A number outside the list, such as -1, clears every mark.
void TGridHeaderList::SetMainSortColumn(int colnumber, bool ascending) {
  for (int i = 0; i < Count(); ++i)
    items_[i].data.SetSortMark(i == colnumber ? (ascending ? 2 : 1) : 0);
}

void TGridHeaderList::SetDateHeadingsBasis(Byte basis, bool rounded) {
  for (auto& h : items_) {
    h.data.SetDateBasis(basis);
    h.data.SetDatesRounded(rounded);
  }
}

void TGridHeaderList::SetListType(Byte list_type) {
  // Headings of one type make no sense under another; setting the same type again keeps them.
  if (list_type != flist_type_) Clear();
  flist_type_ = list_type;
}

// Takes the built-in set without looking for a customised file, and leaves flist_type_ alone.
void TGridHeaderList::LoadStandardArray(int list_type) {
  Clear();
  TGrid_header_array standard = GetStandardHeaderArray(list_type);
  items_.reserve(standard.size());
  for (auto& h : standard) items_.emplace_back(std::move(h));
}

bool TGridHeaderList::LoadStandardSet(int list_type) {
  Clear();
  // Reset first, so that it ends up true only if ReadCustomised succeeds below.
  custom_list_read = false;
  if (!ValidListType(list_type)) return false;
  flist_type_ = static_cast<Byte>(list_type);
  // While a customised file is being read, looking for that file again would recurse, so the
  // built-in set is used.
  if (!reading_customised_) {
    // With an error code, is_regular_file reports a failed check as false instead of throwing, and
    // the built-in set is loaded.
    std::error_code ec;
    const std::filesystem::path file = CustomisedFileName(list_type);
    if (!file.empty() && std::filesystem::is_regular_file(file, ec) && ReadCustomised(list_type))
      return true;
  }
  LoadStandardArray(list_type);
  // Set again because a rejected customised file may have left its own list type here:
  // ReadFromStream takes the type from the stream before it judges the set too short.
  flist_type_ = static_cast<Byte>(list_type);
  return true;
}

// An empty path means there is no usable name, because the type is unknown or no user folder is
// set; callers must test for it.
std::filesystem::path TGridHeaderList::CustomisedFileName(int list_type) {
  if (!ValidListType(list_type)) return {};
  WideString folder = Global_user_ReadWrite_folder;
  if (folder.empty()) folder = GetUserReadWriteFolder();
  if (folder.empty()) return {};
  return PathFromWide(folder) / PathFromWide(list_type_as_string(list_type) + u" customised.dat");
}

bool TGridHeaderList::ReadCustomised(int list_type) {
  const std::filesystem::path file = CustomisedFileName(list_type);
  if (file.empty()) return false;
  bool ok = false;
  // Tells ReadFromStream to answer false for a short set instead of loading the standard one. It
  // must be reset on both ways out, or later reads would go on behaving this way.
  reading_customised_ = true;
  try {
    TFileStream stream(file, TFileStream::Mode::OpenRead);
    ok = ReadFromStream(stream);
    // A file saved for another list type is not this type's layout.
    if (ok && flist_type_ != list_type) throw EReadError("customised headings of another list type");
  } catch (const std::exception&) {
    LogCaughtFailure("TGridHeaderList::ReadCustomised: " + file.string());
    reading_customised_ = false;
    ShowFaultyFileWarning(file);
    // The failure may come after some headings were added, so the partial set is dropped and the
    // requested type restored.
    Clear();
    flist_type_ = static_cast<Byte>(list_type);
    return false;
  }
  reading_customised_ = false;
  if (ok) {
    custom_list_read = true;
  } else {
    // A set that is merely too short is dropped without a warning, unlike a file that raises an
    // error.
    Clear();
  }
  return ok;
}

bool TGridHeaderList::SaveAsCustomised(int list_type) {
  const std::filesystem::path file = CustomisedFileName(list_type);
  // With no file name nothing is written, and the result is the same warning as for a failed
  // write.
  bool ok = !file.empty() &&
            ReplaceFileWith(file, [this](TStream& stream) { return SaveToStream(stream); });
  if (!ok) ShowFaultyFileWarning(file);
  return ok;
}

// --- streams -------------------------------------------------------------------

grid_head_type32 TGridHeaderList::ReadOneHeading(TStream& stream, std::int32_t version) {
  // The place of the heading being read is taken from Count(), so the caller must add each heading
  // before reading the next.
  grid_head_type32 h;
  h.SetVisible(true);
  if (version > 3) {
    stream.ReadBuffer(h.raw.data(), grid_head_type32::kRawSize);
  } else {
    h = ReadOldGridHeadings(stream, version);
  }
  const int so_far = Count();
  const std::int32_t number = h.HeadingNumber();
  if (version < 2 && number > 0) {
    // The oldest layouts kept no texts: they come from the heading number.
    if (number != kOldPerTextHeading && number != kOldPositionHeading) {
      h.hint = WideHStringFromN(number);
      h.caption = WideHStringFromN(number);
      ApplyPercentRule(h);
    } else if (number == kOldPerTextHeading && so_far > 5) {
      h.hint = WideString(CVClickToSort);
      // The seventh heading (so_far 6) gets caption 5. Up to so_far 5, a heading with this number
      // keeps empty texts.
      h.caption = IntToStr(so_far - 1);
    } else if (number == kOldPositionHeading && so_far > 7) {
      h.hint = WideString(CVClickToSort);
      // e columns left of the centre (negative: right of it); the position
      // agrees with the caption.
      const int e = 58 - CollocateHeadingsLeftmost() - so_far;
      // With leftmost 45, e is 13 - so_far. The heading at index 8 gives e = 5 and position 45,
      // index 13 gives the centre at 50, and index 14 gives e = -1 and position 51. The clamp
      // keeps the result within one byte.
      h.SetCollocatePosition(static_cast<std::uint8_t>(std::clamp(50 - e, 0, 255)));
      if (e == 0) {
        h.caption = WideString(CVCentre);
      } else if (e < 0) {
        h.caption = WideString(CVR) + IntToStr(-e);
      } else {
        h.caption = WideString(CVL) + IntToStr(e);
      }
    }
  } else {
    if (version >= 2) {
      // The hint precedes the caption in the stream, as SaveToStream writes them; swapping the two
      // reads would swap the texts.
      h.hint = ReadAString(stream);
      h.caption = ReadAString(stream);
    } else {
      h.SetBackgroundColour(kNoBackgroundColour);
      // Layouts before version 2 hold these texts as single-byte strings, decoded with this
      // system's code page.
      h.hint = CodePageToWide(SystemCodePage(), ReadShortString(stream));
      h.caption = CodePageToWide(SystemCodePage(), ReadShortString(stream));
    }
    ApplyPercentRule(h);
  }
  // Overrides whatever numeric flag the stream held; the test on so_far picks the column by its
  // place in the file.
  if (flist_type_ == kClusterListType && so_far == kClusterNonNumericColumn) h.SetNumeric(false);
  return h;
}

bool TGridHeaderList::ReadFromStream(TStream& stream) {
  Clear();
  stream.ReadInt32();  // the count is repeated below
  const Byte list_type = stream.ReadByte();
  if (!ValidListType(list_type))
    throw EReadError("heading list: list type " + std::to_string(list_type) + " is unknown");
  // Set before the loop, because ReadOneHeading consults it for the cluster rule.
  flist_type_ = list_type;
  // A negative value is a version with the sign turned and the count follows; otherwise it is the
  // count itself and the version is 0. So -4 then 12 means version 4 with 12 headings, while a
  // plain 12 means 12 headings of version 0.
  const std::int32_t x = stream.ReadInt32();
  std::int32_t version = 0;
  std::int32_t count = x;
  if (x < 0) {
    // The smallest 32-bit integer has no positive counterpart, so negating it would overflow.
    if (x == std::numeric_limits<std::int32_t>::min())
      throw EReadError("heading list: bad version");
    version = -x;
    count = stream.ReadInt32();
  }
  // Every heading holds at least its raw record.
  stream.CheckCount(count, static_cast<std::int64_t>(grid_head_type32::kRawSize), "count of headings");
  fCVVersion_ = version;
  for (std::int32_t i = 0; i < count; ++i) {
    grid_head_type32 h = ReadOneHeading(stream, version);
    AddOne(h);
  }
  // A set shorter than the type's standard set is an older layout of it: the
  // standard set replaces it. A list type without headings of its own has no
  // standard set to give (only blank placeholders): its headings stay as
  // read, so a list whose owner never gave it headings reads back exactly as
  // it was saved instead of gaining a blank heading.
  if (Count() < OfficialStandardNOfHeaders[list_type] && HasOwnStandardSet(list_type)) {
    if (reading_customised_) {
      // A short customised set: the caller falls back to the standard set.
      Clear();
      return false;
    }
    // This may read the customised file and so enter ReadFromStream a second time. The nested call
    // runs with reading_customised_ set and returns false on a short set, so it goes no deeper.
    LoadStandardSet(list_type);
    // The replacing set follows the rule read headings follow, or the next
    // read would change it (and a second save would differ from the first).
    if (list_type == kClusterListType && kClusterNonNumericColumn < Count())
      items_[static_cast<std::size_t>(kClusterNonNumericColumn)].data.SetNumeric(false);
  }
  return true;
}

bool TGridHeaderList::SaveToStream(TStream& stream) {
  // Saving may raise the list's version but never lowers it, so this method changes the list as
  // well as the stream.
  fCVVersion_ = std::max<std::int32_t>(fCVVersion_, kStreamHeadingVersion);
  stream.WriteInt32(Count());
  stream.WriteByte(flist_type_);
  // Written negative so that the reader can tell a version from the bare count of the oldest
  // layout. With the count before it and the count after it, 13 bytes precede the first heading.
  stream.WriteInt32(-fCVVersion_);
  stream.WriteInt32(Count());
  for (auto& item : items_) {
    // The version goes into the raw record, so it has to be set before that record is written.
    item.data.SetVersion(static_cast<std::uint8_t>(fCVVersion_));
    stream.WriteBuffer(item.data.raw.data(), grid_head_type32::kRawSize);
    WriteAString(stream, item.data.hint);
    WriteAString(stream, item.data.caption);
  }
  return true;
}

// --- lists with association statistics -----------------------------------------

void TGridHeaderList::EnsureMIHeadingsIncludeAllStats() {
  // A heading captioned CVDice is taken as proof that the statistics are already there, so a
  // second call changes nothing.
  for (const auto& h : items_)
    if (h.data.caption == CVDice) return;
  // Removes at most one CVRelation heading, the one nearest the end, before the new columns go in.
  for (int i = Count() - 1; i >= 0; --i) {
    if (items_[i].data.caption == CVRelation) {
      Delete(i);
      break;
    }
  }
  const TGrid_header_array collocates = GetStandardHeaderArray(kCollocateType);
  int at = 2;
  // Collocate headings 3 to 9 land at indexes 2 to 8 in the same order, since the target advances
  // with each insert. A shorter collocate set just gives fewer.
  for (int col = 3; col <= 9 && col < static_cast<int>(collocates.size()); ++col)
    Insert(at++, collocates[col]);
  // The inserted headings still carry the column numbers of the collocate list, which would clash
  // with those already here.
  ForceSequentialOriginalColumns();
}

void TGridHeaderList::EnsureMIHeadingsIncludeWith() {
  if (Count() <= 3) return;
  const grid_head_type32* dice = nullptr;
  // Runs through the whole list even after finding CVDice, because a CVWith heading further on
  // must still stop the insertion.
  for (const auto& h : items_) {
    if (h.data.caption == CVWith) return;
    if (!dice && h.data.caption == CVDice) dice = &h.data;
  }
  if (!dice) return;
  // A copy is needed: dice points into items_, and Insert may move those elements.
  grid_head_type32 with = *dice;
  with.SetNumeric(false);
  with.caption = WideString(CVWith);
  with.hint = WideString(CVSearchWord);
  with.SetInt32(4, 0);
  with.SetInt32(8, 0);
  Insert(2, with);
  ForceSequentialOriginalColumns();
}

// --- helpers for the grid ---------------------------------------------------------

void TGridHeaderList::GetHeaderArray(TGrid_header_array& out, int min_width) const {
  out.clear();
  out.reserve(items_.size());
  for (const auto& item : items_) {
    out.push_back(item.data);
    grid_head_type32& h = out.back();
    // Widens the output copy of original column 1 wherever it now stands; the list keeps its
    // stored width. A minimum of 100 turns 60 into 100, and one of 40000 is cut to 32767, the most
    // a 16-bit width can hold. Zero or less switches this off.
    if (min_width > 0 && h.OriginalColumn() == 1 && h.Width() < min_width)
      h.SetWidth(static_cast<std::int16_t>(std::min(min_width, 32767)));
  }
}

WideString TGridHeaderList::ColumnTotalData(int col) const {
  const grid_head_type32* h = HeadingAt(col);
  if (!h) return {};
  if (!h->Numeric()) return WideString(CVNonNumerical);
  WideString line;
  // Joins label and value pairs with two decimals; a first statistic of 12 starts the line as
  // "total = 12.00; maximum = ".
  for (std::size_t i = 0; i < grid_head_type32::kColumnStatsCount; ++i) {
    if (i > 0) line += u"; ";
    line += TBaseDescriptivesStrings[i];
    line += u" = ";
    line += FloatToStrF(h->ColumnStat(i), TFloatFormat::ffFixed, 7, 2);
  }
  return line;
}

std::unique_ptr<THeaderInfoList> TGridHeaderList::ComputedHeadersList() const {
  auto list = std::make_unique<THeaderInfoList>();
  // Starts at 1, so the first column is never offered, whether visible or not.
  for (int i = 1; i < Count(); ++i) {
    const grid_head_type32& h = items_[i].data;
    if (!h.Visible()) continue;
    THeaderInfoRec rec;
    rec.is_numerical = h.Numeric();
    // Keeps the original number rather than i, so an entry still identifies its column after a
    // reorder; CurrentColumnNumber turns it back into a place.
    rec.original_Col_num = h.OriginalColumn();
    list->AddOne(h.caption, rec);
  }
  return list;
}

}  // namespace cv7
