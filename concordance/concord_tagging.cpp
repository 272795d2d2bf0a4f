/*
 * Turns the lists' records into fixed byte layouts and back, and gives the lists their stream
 * reading and writing, lookups, sorting and bounds-checked access. Each record has a pair of
 * functions, one writing and one reading the same offsets, and the stream methods build on these
 * pairs. A reader checks the count against the bytes left, decodes into local storage and changes
 * its list after its last read from the stream has succeeded. The sort and tag readers add to what
 * is held, while the unused-file reader replaces it. Exceptions in the stream methods are noted on
 * the stream and become a false answer.
 */
#include "concordance/concord_tagging.h"

#include <algorithm>
#include <cstdlib>
#include <exception>

#include "concordance/concord_bytes.h"
#include "platform/collation.h"
#include "suite/general/useful_classes.h"
#include "text_input/tag_handling_general.h"

namespace cv7 {

using concord_bytes::Get;
using concord_bytes::Put;

// ---------------------------------------------------------------------------
// Byte forms
// ---------------------------------------------------------------------------

void SortInfoToBytes(const TSortInfoRec& rec, std::uint8_t* at) {
  // Offsets are spelled out here and again in SortInfoFromBytes; a change to one must be made in
  // the other, or stored records no longer read back.
  Put(at, rec.start_position);
  Put(at + 2, rec.coll_length);
  at[4] = rec.barrier;
  at[5] = rec.spare;
}

TSortInfoRec SortInfoFromBytes(const std::uint8_t* at) {
  TSortInfoRec rec;
  rec.start_position = Get<std::int16_t>(at);
  rec.coll_length = Get<std::int16_t>(at + 2);
  rec.barrier = at[4];
  rec.spare = at[5];
  return rec;
}

void TagPositionToBytes(const TTagPositionRec& rec, std::uint8_t* at) {
  // The fields fill the record exactly: 2 + 2 + 4 + 4 + 2 + 2 = 16 bytes.
  Put(at, rec.used_length);
  Put(at + 2, rec.tag_position);
  Put(at + 4, rec.tag_colours[0]);
  Put(at + 8, rec.tag_colours[1]);
  Put(at + 12, rec.tag_number);
  at[14] = rec.spare[0];
  at[15] = rec.spare[1];
}

TTagPositionRec TagPositionFromBytes(const std::uint8_t* at) {
  TTagPositionRec rec;
  rec.used_length = Get<std::int16_t>(at);
  rec.tag_position = Get<std::int16_t>(at + 2);
  rec.tag_colours = {Get<std::int32_t>(at + 4), Get<std::int32_t>(at + 8)};
  rec.tag_number = Get<std::int16_t>(at + 12);
  rec.spare = {at[14], at[15]};
  return rec;
}

void TagExtraToBytes(const TTagPositionsExtraRec& rec, std::uint8_t* at) {
  Put(at, rec.version);
  Put(at + 4, rec.centre_sw_position);
  at[8] = rec.search_word_started_with_Tag ? 1 : 0;
  // The two integers and the flag take 4 + 4 + 1 = 9 bytes, so the carried bytes begin at 9 and
  // run to 63.
  rec.carried.Write(at + TTagPositionsExtraRec::kFirstCarried);
}

TTagPositionsExtraRec TagExtraFromBytes(const std::uint8_t* at) {
  TTagPositionsExtraRec rec;
  rec.version = Get<std::int32_t>(at);
  rec.centre_sw_position = Get<std::int32_t>(at + 4);
  // Nonzero values all read as true but are written back as 1, so a stored 2 does not survive a
  // round trip.
  rec.search_word_started_with_Tag = at[8] != 0;
  rec.carried.Read(at + TTagPositionsExtraRec::kFirstCarried);
  return rec;
}

bool SameTextIgnoringCase(WideView a, WideView b) {
  // Case is mapped one UTF-16 unit at a time, so texts of different lengths can never match and
  // are turned away first.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (UpperCaseChar(a[i]) != UpperCaseChar(b[i])) return false;
  return true;
}

// ---------------------------------------------------------------------------
// TSortInfoRecList
// ---------------------------------------------------------------------------

bool TSortInfoRecList::ReadFromStream(std::int32_t n, std::int32_t, TStream& Stream) {
  try {
    if (!Stream.CountFits(n, TSortInfoRec::kByteSize, "count of sort records")) return false;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(n) * TSortInfoRec::kByteSize);
    if (!bytes.empty() && !Stream.TryReadBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()), "sort records"))
      return false;
    // Reserving first means that running out of memory shows here, before the list has changed;
    // the appends below then need no reallocation.
    items.reserve(items.size() + static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < bytes.size(); i += TSortInfoRec::kByteSize) items.push_back(SortInfoFromBytes(&bytes[i]));
    return true;
  } catch (const std::exception&) {
    Stream.NoteCaughtFailure();
    return false;
  }
}

bool TSortInfoRecList::SaveToStream(TStream& Stream) const {
  try {
    std::vector<std::uint8_t> bytes(items.size() * TSortInfoRec::kByteSize);
    // Record i starts at byte 6 * i, with no count in front, so a reader must get the count from
    // elsewhere.
    for (std::size_t i = 0; i < items.size(); ++i) SortInfoToBytes(items[i], &bytes[i * TSortInfoRec::kByteSize]);
    Stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    return true;
  } catch (const std::exception&) {
    Stream.NoteCaughtFailure();
    return false;
  }
}

TSortInfoRec GetSortInfo(const TSortInfoRecList& list, std::int32_t i) {
  if (i < 0 || i >= list.Count()) return {};
  return list.items[static_cast<std::size_t>(i)];
}

// ---------------------------------------------------------------------------
// TTagPositionsList
// ---------------------------------------------------------------------------

void TTagPositionsList::Clear() {
  // Resetting the header puts its version back to 0, which matters to a later read with n > 0:
  // that read starts from the header held here.
  extrainfo = TTagPositionsExtraRec{};
  items.clear();
}

bool TTagPositionsList::ReadFromStream(std::int32_t n, TStream& Stream) {
  try {
    // Widening to 64 bits before taking the absolute value keeps n = -2147483648 valid; its
    // absolute value does not fit in 32 bits.
    const std::int64_t count = std::abs(static_cast<std::int64_t>(n));
    const std::int64_t head = n < 0 ? static_cast<std::int64_t>(TTagPositionsExtraRec::kByteSize) : 0;
    // For n = -3 the stream must still hold 3 * 16 + 64 = 112 bytes; for n = 3, 48 are enough.
    if (count * static_cast<std::int64_t>(TTagPositionRec::kByteSize) + head > Stream.Remaining()) return false;
    // Without a header in the stream (n >= 0), the header already held supplies the version and
    // the centre position for the test below.
    TTagPositionsExtraRec extra = extrainfo;
    if (n < 0) {
      std::array<std::uint8_t, TTagPositionsExtraRec::kByteSize> b{};
      if (!Stream.TryReadBuffer(b.data(), static_cast<std::int64_t>(b.size()), "tag position")) return false;
      extra = TagExtraFromBytes(b.data());
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count) * TTagPositionRec::kByteSize);
    if (!bytes.empty() && !Stream.TryReadBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()), "tag positions"))
      return false;
    std::vector<TTagPositionRec> read;
    read.reserve(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < bytes.size(); i += TTagPositionRec::kByteSize) {
      read.push_back(TagPositionFromBytes(&bytes[i]));
      // At version 0 the flag is worked out from the items: a tag at the centre position sets it.
      // From version 1 on, the flag stays as the header has it. The test sets the flag but never
      // clears it.
      if (extra.version == 0 && read.back().tag_position == extra.centre_sw_position)
        extra.search_word_started_with_Tag = true;
    }
    extrainfo = extra;
    items.insert(items.end(), read.begin(), read.end());
    return true;
  } catch (const std::exception&) {
    Stream.NoteCaughtFailure();
    return false;
  }
}

bool TTagPositionsList::SaveToStream(TStream& Stream) {
  try {
    // The raised version makes a later read take the flag from the header instead of working it
    // out from the items. It also changes the list itself, which is why this method is not const.
    extrainfo.version = std::max(extrainfo.version, std::int32_t{1});
    std::vector<std::uint8_t> bytes(TTagPositionsExtraRec::kByteSize + items.size() * TTagPositionRec::kByteSize);
    TagExtraToBytes(extrainfo, bytes.data());
    // Items follow the 64-byte header directly, so item 2 starts at byte 64 + 2 * 16 = 96.
    for (std::size_t i = 0; i < items.size(); ++i)
      TagPositionToBytes(items[i], &bytes[TTagPositionsExtraRec::kByteSize + i * TTagPositionRec::kByteSize]);
    Stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    return true;
  } catch (const std::exception&) {
    Stream.NoteCaughtFailure();
    return false;
  }
}

TTagPositionRec TTagPositionsList::GetTagPosition(std::int32_t i) const {
  if (i < 0 || i >= Count()) {
    TTagPositionRec none;
    // The -1 tells a missing item from a stored one whose fields are all zero.
    none.tag_number = -1;
    return none;
  }
  return items[static_cast<std::size_t>(i)];
}

void TTagPositionsList::SetToZeroLength(std::int32_t i) {
  // The item stays in the list, so the indexes of the items after it do not shift.
  if (i >= 0 && i < Count()) items[static_cast<std::size_t>(i)].used_length = 0;
}

void TTagPositionsList::ChangeColoursTo(const std::vector<TextTagRec>& tags) {
  for (TTagPositionRec& item : items) {
    // Tag number 1 takes tags[0]; number 0 gives -1 and is skipped by the range test, as is a
    // number beyond the end of tags.
    const std::int32_t t = item.tag_number - 1;
    if (t < 0 || t >= static_cast<std::int32_t>(tags.size())) continue;
    const TStoredTagRec& tag = tags[static_cast<std::size_t>(t)].FromSwapFile;
    item.tag_colours = {tag.foreground_colour, tag.background_colour};
  }
}

// ---------------------------------------------------------------------------
// TSortAndTagMergedList
// ---------------------------------------------------------------------------

TSortAndTagMergedRec TSortAndTagMergedList::GetMergedItem(std::int32_t i) const {
  if (i < 0 || i >= Count()) return {};
  return items[static_cast<std::size_t>(i)];
}

void TSortAndTagMergedList::SetMergedItem(std::int32_t i, const TSortAndTagMergedRec& rec) {
  if (i >= 0 && i < Count()) items[static_cast<std::size_t>(i)] = rec;
}

void TSortAndTagMergedList::SetMergedStringPosition(std::int32_t i, std::int32_t value) {
  if (i >= 0 && i < Count()) items[static_cast<std::size_t>(i)].string_position = value;
}

void TSortAndTagMergedList::SetMergedWordsLength(std::int32_t i, std::int32_t value) {
  if (i >= 0 && i < Count()) items[static_cast<std::size_t>(i)].words_length = value;
}

std::int32_t TSortAndTagMergedList::IndexOfNonTagCentreSpan() const {
  // Tags can stand at the node position too, hence the second test. The scan goes in list order,
  // so an index found before SortEm may point to another piece afterwards.
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i].span_lugar == kNodeSpan && !items[i].isATag) return static_cast<std::int32_t>(i);
  return -1;
}

void TSortAndTagMergedList::SortEm() {
  // Pieces added at 12, 5 and 12 come out as 5, 12, 12, with the earlier of the two 12s still
  // ahead; a plain sort would not promise that.
  std::stable_sort(items.begin(), items.end(), [](const TSortAndTagMergedRec& a, const TSortAndTagMergedRec& b) {
    return a.string_position < b.string_position;
  });
}

TExtraFontCategory SortLevelFontCategory(std::int32_t level) {
  if (level == 1) return 5;
  if (level == 2) return 6;
  return 4;
}

// ---------------------------------------------------------------------------
// TUnusedFileList
// ---------------------------------------------------------------------------

namespace {

void UnusedToBytes(const TUnusedFileRecOLd& rec, std::uint8_t* at) {
  Put(at, rec.Juliandate);
  Put(at + 8, rec.wordcount);
  // The date takes bytes 0 to 7, the word count 8 to 11 and the spare bytes 12 to 55. They are
  // kept so that a record read and saved again does not lose them.
  std::copy(rec.spare.begin(), rec.spare.end(), at + 12);
}

TUnusedFileRecOLd UnusedFromBytes(const std::uint8_t* at) {
  TUnusedFileRecOLd rec;
  rec.Juliandate = Get<double>(at);
  rec.wordcount = Get<std::int32_t>(at + 8);
  std::copy(at + 12, at + 56, rec.spare.begin());
  return rec;
}

// A zero-terminated UTF-16 text; false when the stream ends before the zero.
bool ReadZeroEndedWide(TStream& Stream, WideString& text) {
  text.clear();
  for (;;) {
    // Each unit is stored low byte first: 41 00 in hex gives 0x0041. When the stream ends early,
    // text keeps the units read so far and the caller must drop it.
    std::uint8_t b[2];
    if (!Stream.TryReadBuffer(b, 2, "unused file name length")) return false;
    const auto unit = static_cast<char16_t>(b[0] | (b[1] << 8));
    if (unit == 0) return true;
    text.push_back(unit);
  }
}

void WriteZeroEndedWide(TStream& Stream, WideView text) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(2 * text.size() + 2);
  for (char16_t c : text) {
    // A zero inside the name has to end it here, since the reader stops at the first zero and
    // would take the remaining units for the next record.
    if (c == 0) break;
    bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  bytes.push_back(0);
  bytes.push_back(0);
  Stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
}

}  // namespace

void TUnusedFileList::Clear() {
  fversion_num = std::max(fversion_num, std::int32_t{1});
  items.clear();
}

TUnusedFileRec TUnusedFileList::GetUnusedFile(std::int32_t i) const {
  if (i < 0 || i >= Count()) return {};
  return items[static_cast<std::size_t>(i)];
}

std::int32_t TUnusedFileList::IndexOfAFilename(WideView name) const {
  // Records read from a version 0 stream have empty names, so looking up an empty name finds the
  // first of them.
  for (std::size_t i = 0; i < items.size(); ++i)
    if (SameTextIgnoringCase(items[i].filename, name)) return static_cast<std::int32_t>(i);
  return -1;
}

void TUnusedFileList::SortAlphabetically() {
  std::stable_sort(items.begin(), items.end(), [](const TUnusedFileRec& a, const TUnusedFileRec& b) {
    return Compare2Strings(a.filename, b.filename) < 0;
  });
}

bool TUnusedFileList::ReadFromStream(TStream& Stream, bool) {
  try {
    std::uint8_t head[4];
    if (!Stream.TryReadBuffer(head, 4, "count of unused files")) return false;
    const auto c = Get<std::int32_t>(head);
    std::int32_t version = 0;
    std::int64_t count = 0;
    // Three forms share this first number. The empty mark is tested first because it is positive
    // and would otherwise pass for a count. A negative number, such as -3, means 3 records with a
    // version after it; 3 means 3 records with neither version nor names.
    if (c == kEmptyMark || c < 0) {
      std::uint8_t b[4];
      if (!Stream.TryReadBuffer(b, 4, "unused files version")) return false;
      // For an empty list the version is read, to move the stream past it, and then dropped.
      version = c == kEmptyMark ? 0 : Get<std::int32_t>(b);
      count = c == kEmptyMark ? 0 : -static_cast<std::int64_t>(c);
    } else {
      count = c;
    }
    // Each item takes its 56 bytes, and 2 more for the name's end when names
    // follow.
    const std::int64_t least = TUnusedFileRecOLd::kByteSize + (version > 0 ? 2 : 0);
    // The check comes before the vector is sized, so a damaged count cannot ask for far more
    // memory than the stream could fill. Three named records need at least 3 * 58 = 174 bytes.
    if (!Stream.CountFits(count, least, "count of unused files")) return false;
    std::vector<TUnusedFileRec> read(static_cast<std::size_t>(count));
    for (TUnusedFileRec& rec : read) {
      std::array<std::uint8_t, TUnusedFileRecOLd::kByteSize> b{};
      if (!Stream.TryReadBuffer(b.data(), static_cast<std::int64_t>(b.size()), "unused file record")) return false;
      rec.old = UnusedFromBytes(b.data());
      if (version > 0 && !ReadZeroEndedWide(Stream, rec.filename)) return false;
    }
    fversion_num = version;
    // Records are swapped in whole once the last one has been read, so a short read leaves the old
    // list and its version standing.
    items = std::move(read);
    return true;
  } catch (const std::exception&) {
    Stream.NoteCaughtFailure();
    return false;
  }
}

bool TUnusedFileList::SaveToStream(TStream& Stream, bool) {
  try {
    fversion_num = std::max(fversion_num, std::int32_t{1});
    // An empty list needs the mark because minus zero is plain 0, which the reader takes for the
    // form without a version, leaving the version number unread in the stream.
    Stream.WriteInt32(items.empty() ? kEmptyMark : -Count());
    // Names are written for each record, and the reader looks for them only when the version is
    // above 0, so the version must be at least 1 here.
    Stream.WriteInt32(fversion_num);
    for (const TUnusedFileRec& rec : items) {
      std::array<std::uint8_t, TUnusedFileRecOLd::kByteSize> b{};
      UnusedToBytes(rec.old, b.data());
      Stream.WriteBuffer(b.data(), static_cast<std::int64_t>(b.size()));
      WriteZeroEndedWide(Stream, rec.filename);
    }
    return true;
  } catch (const std::exception&) {
    Stream.NoteCaughtFailure();
    return false;
  }
}

std::int32_t TConcEntryMergeRecList::IndexOfN(std::int32_t n) const {
  // Merge numbers are matched by value and need not follow list order: with 7, 3, 7 held, looking
  // for 3 gives index 1 and for 7 gives 0.
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i].merge_num == n) return static_cast<std::int32_t>(i);
  return -1;
}

}  // namespace cv7
