// The list stream of TCVBaseDataClass: the formula block, the column
// headings, the stored-list information and the end marker, then (for the
// lists that carry entries) the sort settings, the text mode and one record
// group per entry with its private block and joined entries.
//
// Readers never trust a count: each is checked against the bytes left and
// the entries are read one by one, so a damaged stream fails without a large
// allocation, and an entry read halfway is freed. Sort comparers are code,
// not data: they are written as zeros and bound again after reading.
#include <algorithm>
#include <exception>

#include "list_foundation/corvan_minimal_progress.h"
#include "list_foundation/headings_u.h"
#include "list_foundation/parser.h"
#include "list_foundation/undo_list.h"
#include "list_foundation/work_cv_base.h"
#include "suite/general/mykpsmall.h"
#include "suite/general/stream_forms.h"
#include "suite/general/wdef.h"

namespace cv7 {

namespace {

// Written straight after the stored-list information. A reader that finds another value there has
// lost step with the blocks before it and fails.
constexpr std::int32_t kEndMarker = 6789;
// Tells the private layouts apart. A smaller value is itself the category character of the oldest
// layout, 254 announces a version number, and a larger value is read as version 0 with its
// category as text.
constexpr std::uint16_t kPrivateMarker = 254;
// The layout version of a private block written now.
constexpr std::int32_t kPrivateVersionWritten = 4;

// Smallest stream forms, for checking counts before reading.
constexpr std::int64_t kFontMinBytes = 4 + 4 + 4 + 1 + 1;
// True column, colour and the least a text can take. With 120 bytes left, a count above 10 cannot
// be right.
constexpr std::int64_t kAnnotationMinBytes = 4 + 4 + 4;
// A record group holds at least its private byte and its join byte.
constexpr std::int64_t kRecordGroupMinBytes = 2;

// Lays the value out low byte first whatever the machine's own order: 6789 is 0x1A85 and becomes
// 85 1A 00 00. The shift is done unsigned, so negative values keep their bit pattern.
void PutInt32(std::uint8_t* at, std::int32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i));
}

// The inverse of PutInt32. Each byte is widened to unsigned before the shift, because a top byte
// of 0x80 or more would not fit a signed int.
std::int32_t GetInt32(const std::uint8_t* at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(at[i]) << (8 * i);
  return static_cast<std::int32_t>(v);
}

// The fixed-size head: whole numbers at 0, 4, 12 and 16, single bytes at 8 to 11. ReadFromStream
// picks the fields out by the same offsets, so both must change together. The size does not depend
// on the values, which lets ResaveEntries overwrite a head in place.
std::array<std::uint8_t, TStoredListInfo::kHeadSize> HeadBytes(const TStoredListInfo& d) {
  std::array<std::uint8_t, TStoredListInfo::kHeadSize> b{};
  PutInt32(&b[0], d.version_number);
  PutInt32(&b[4], d.not_for_saving_entries);
  b[8] = d.can_save_deleted;
  b[9] = d.has_affixes;
  b[10] = d.has_overspill_data;
  b[11] = d.spareB3;
  PutInt32(&b[12], d.entries);
  PutInt32(&b[16], d.lifetimezaps);
  return b;
}

// A category of an old private layout: the text (and colour) of the list's
// predefined set column.
void AddOldCategory(TPrivateObj& p, TCVBaseDataClass* parent, WideString text) {
  // With neither text nor colour there was no category, and no annotation is made. The colour
  // comes from fdetails, so the details must be filled in before this is called.
  if (text.empty() && p.fdetails.to_v3_category_colour == 0) return;
  const std::int32_t column = parent ? parent->PredefinedSetColumnNumber() : 0;
  TStringTrueColumnAndColourRec rec{column, p.fdetails.to_v3_category_colour, std::move(text)};
  // An annotation already held for the column is overwritten, which keeps the list at one
  // annotation per true column.
  if (auto* r = p.annotations.Find(column))
    *r = rec;
  else
    p.annotations.items.push_back(std::move(rec));
}

}  // namespace

struct TListStreaming {
  // Whether the order at level 0 holds over the whole list.
  static bool Level0OrderHolds(TCVBaseDataClass& list) {
    // An empty list or a single entry has no neighbours to be out of order.
    if (list.fCount <= 1) return true;
    const TSortSettings& s = list.CVSortSettings;
    // A private sort or an unbound comparer leaves nothing to test the order with, so the answer
    // is no rather than a guess.
    if (s.SortIsPrivate[0] || !s.mainsorts[0]) return false;
    const TCVBaseListSortCompare c = s.mainsorts[0];
    const bool ascending = s.ascending_orders[0];
    list.FSortStage = 0;
    // Only neighbours are compared: for A, B, C that is A with B, then B with C. This is enough
    // for the whole list as long as the comparer is consistent.
    for (std::int32_t i = 1; i < list.fCount; ++i) {
      TCVBaseListObject* base = list.CurrentList[static_cast<std::size_t>(i - 1)];
      TCVBaseListObject* next = list.CurrentList[static_cast<std::size_t>(i)];
      if (!base || !next) return false;
      // The comparer works against a base held in the list, so the earlier entry of the pair is
      // set as base before the later one is compared with it.
      list.compare_ID_base = i - 1;
      list.SetBase(base, 0);
      const std::int32_t r = list.CallCompare(c, i);
      // Equal neighbours give 0 and pass in both directions; only a result of the wrong sign
      // breaks the order.
      if (ascending ? r < 0 : r > 0) return false;
    }
    return true;
  }
};

// ===========================================================================
// Stored-list information
// ===========================================================================

std::int32_t TStoredListInfo::NodeSearchWordsCount() const { return GetInt32(OverSpillData.data()); }
// The count has no field of its own but sits in the first four bytes of the overspill data, and is
// saved and read with it.
void TStoredListInfo::SetNodeSearchWordsCount(std::int32_t value) { PutInt32(OverSpillData.data(), value); }

// Everything is read into a local record and moved into data only at the end, so a failure partway
// never leaves a mix of old and new fields.
bool TStoredListInfoHolder::ReadFromStream(TStream& Stream) {
  Clear();
  try {
    std::array<std::uint8_t, TStoredListInfo::kHeadSize> b{};
    // Kept so that an impossible count can be reported at its own place, 12 bytes into the head,
    // although the names have been read by then.
    const std::int64_t head_at = Stream.Position();
    if (!Stream.TryReadBuffer(b.data(), static_cast<std::int64_t>(b.size()), "stored-list information")) return false;
    TStoredListInfo d;
    d.version_number = GetInt32(&b[0]);
    d.not_for_saving_entries = GetInt32(&b[4]);
    d.can_save_deleted = b[8];
    d.has_affixes = b[9];
    d.has_overspill_data = b[10];
    d.spareB3 = b[11];
    d.entries = GetInt32(&b[12]);
    d.lifetimezaps = GetInt32(&b[16]);
    if (!ReadShortString(Stream, d.info_derives_from_filename) || !ReadShortString(Stream, d.matchlist_filename) ||
        !ReadShortString(Stream, d.stoplist_filename))
      return false;
    // Without the flag the stream holds no overspill bytes. Reading them anyway would eat into the
    // block that follows.
    if (d.has_overspill_data &&
        !Stream.TryReadBuffer(d.OverSpillData.data(), static_cast<std::int64_t>(d.OverSpillData.size()),
                              "overspill data"))
      return false;
    // Entry counts that cannot be.
    if (d.entries < 0 || d.not_for_saving_entries < 0 || d.not_for_saving_entries > d.entries) {
      // For example, 5 entries with 7 not for saving would leave -2 records to read.
      Stream.NoteFailure("count of entries " + std::to_string(d.entries) + " with " +
                             std::to_string(d.not_for_saving_entries) + " not for saving cannot be",
                         head_at + 12, "stored-list information");
      return false;
    }
    data = std::move(d);
    return true;
  } catch (const std::exception&) {
    Stream.NoteCaughtFailure();
    Clear();
    return false;
  }
}

bool TStoredListInfoHolder::SaveToStream(TStream& Stream) {
  try {
    // ResaveEntries returns to this position, so it must be taken before the first byte of the
    // head goes out.
    SavedPosition = Stream.Position();
    // This changes the held record as well as the stream: private blocks saved later look at the
    // same flag to decide whether to write their deleted byte.
    data.can_save_deleted = 1;
    data.has_overspill_data = 1;
    const auto head = HeadBytes(data);
    Stream.WriteBuffer(head.data(), static_cast<std::int64_t>(head.size()));
    WriteShortString(Stream, data.info_derives_from_filename);
    WriteShortString(Stream, data.matchlist_filename);
    WriteShortString(Stream, data.stoplist_filename);
    const auto n = static_cast<std::int64_t>(data.OverSpillData.size());
    return Stream.Write(data.OverSpillData.data(), n) == n;
  } catch (const std::exception&) {
    Stream.NoteCaughtFailure();
    return false;
  }
}

// Corrects the counts once the entries have been written. It needs an earlier SaveToStream on the
// same stream, because it overwrites the head at SavedPosition. The names and overspill data
// behind the head stay untouched, and the stream is put back where it was so that writing can go
// on.
bool TStoredListInfoHolder::ResaveEntries(TStream& Stream) {
  try {
    const std::int64_t back = Stream.Position();
    Stream.Seek(SavedPosition, SeekOrigin::Begin);
    // The overspill data already lies in the stream, so the rewritten head has to go on announcing
    // it.
    data.has_overspill_data = 1;
    const auto head = HeadBytes(data);
    Stream.WriteBuffer(head.data(), static_cast<std::int64_t>(head.size()));
    Stream.Seek(back, SeekOrigin::Begin);
    return true;
  } catch (const std::exception&) {
    Stream.NoteCaughtFailure();
    return false;
  }
}

// ===========================================================================
// Extra fonts and category annotations
// ===========================================================================

void XSaveToStream(const TExtraFontList& list, TStream& Stream, std::int32_t) {
  // The version argument is not used: the fonts have one layout for every list version.
  Stream.WriteInt32(list.Count());
  for (const TExtraFontRec& f : list.items) {
    WriteAString(Stream, f.name);
    Stream.WriteInt32(f.size);
    Stream.WriteInt32(f.colour);
    Stream.WriteByte(f.style);
    Stream.WriteByte(f.charset);
  }
}

// The list ends up holding all the fonts or none: they are gathered aside and moved in only after
// the last one has been read.
bool XReadFromStream(TExtraFontList& list, TStream& Stream, std::int32_t) {
  list.Clear();
  try {
    const std::int32_t n = Stream.ReadCount("count of extra fonts", kFontMinBytes);
    std::vector<TExtraFontRec> fonts;
    for (std::int32_t i = 0; i < n; ++i) {
      TExtraFontRec f;
      f.name = ReadAString(Stream);
      f.size = Stream.ReadInt32();
      f.colour = Stream.ReadInt32();
      f.style = Stream.ReadByte();
      f.charset = Stream.ReadByte();
      fonts.push_back(std::move(f));
    }
    list.items = std::move(fonts);
    return true;
  } catch (const std::exception&) {
    Stream.NoteCaughtFailure();
    list.Clear();
    return false;
  }
}

// Column, colour, text: ReadAnnotationsFromStream takes them in this order.
void SaveAnnotationsToStream(const TStringColumnAndColourList& list, TStream& Stream) {
  Stream.WriteInt32(list.Count());
  for (const TStringTrueColumnAndColourRec& r : list.items) {
    Stream.WriteInt32(r.true_column);
    Stream.WriteInt32(r.colour);
    WriteAString(Stream, r.text);
  }
}

// Like the fonts, the annotations are gathered aside, so the list is left empty when any of them
// fails to read.
bool ReadAnnotationsFromStream(TStringColumnAndColourList& list, TStream& Stream) {
  list.Clear();
  try {
    const std::int32_t n = Stream.ReadCount("count of annotations", kAnnotationMinBytes);
    TStringColumnAndColourList read;
    for (std::int32_t i = 0; i < n; ++i) {
      TStringTrueColumnAndColourRec r;
      r.true_column = Stream.ReadInt32();
      r.colour = Stream.ReadInt32();
      r.text = ReadAString(Stream);
      // One annotation per true column: a later one replaces an earlier.
      if (auto* old = read.Find(r.true_column))
        *old = std::move(r);
      else
        read.items.push_back(std::move(r));
    }
    list = std::move(read);
    return true;
  } catch (const std::exception&) {
    Stream.NoteCaughtFailure();
    list.Clear();
    return false;
  }
}

// ===========================================================================
// Private block
// ===========================================================================

bool TPrivateObj::SaveToStream(TStream& Stream, const TStoredListInfo& info) {
  try {
    // The version is only ever raised. A block read in an old layout goes out in the current one,
    // and its version must say so, or the reader would expect a text instead of the annotations.
    fdetails.version = std::max(fdetails.version, kPrivateVersionWritten);
    XSaveToStream(ExtraFontList, Stream, info.version_number);
    // The byte is present only when the list's head says so, and the reader goes by the same flag.
    // It comes before the marker, which every layout shares.
    if (info.can_save_deleted) Stream.WriteByte(fdetails.deleted);
    Stream.WriteValue<std::uint16_t>(kPrivateMarker);
    Stream.WriteInt32(fdetails.version);
    // Whether the head owns its joined entries is a fact of this run, not of
    // the stream: a reader makes every joined entry it reads belong to its
    // head. The byte is written as a reader will find it (set exactly when
    // joined entries follow in the record group), so that a list saves the
    // same bytes whether its joins were made by hand or read.
    TPrivateDetailsRec3 written = fdetails;
    // Empty slots do not count as joins, just as SaveEntryRecordGroup leaves them out when it
    // writes the joined entries.
    written.join_created_in_load =
        std::any_of(joinlist.items.begin(), joinlist.items.end(), [](const TCVBaseListObject* e) { return e; })
            ? 1
            : 0;
    const TPrivateDetailsRec3::Bytes b = written.ToBytes();
    const auto n = static_cast<std::int64_t>(b.size());
    // A short write is remembered and reported at the end; the annotations are still written.
    const bool all = Stream.Write(b.data(), n) == n;
    SaveAnnotationsToStream(annotations, Stream);
    return all;
  } catch (const std::exception&) {
    Stream.NoteCaughtFailure();
    return false;
  }
}

// Reads any of the layouts. The fonts, the optional deleted byte and the marker are common to all;
// after them the marker, and then the version, decide what follows. Versions below 2 hold one
// details byte, a category text and a matched byte; 2 and 3 hold a details record and a category
// text; from 4 on annotations replace the text.
bool TPrivateObj::ReadFromStream(TStream& Stream, const TStoredListInfo& info, TCVBaseDataClass* parent) {
  try {
    bool ok = true;
    fdetails = TPrivateDetailsRec3{};
    if (!XReadFromStream(ExtraFontList, Stream, info.version_number)) return false;
    const std::uint8_t deleted = info.can_save_deleted ? Stream.ReadByte() : 0;
    const std::uint16_t marker = Stream.ReadValue<std::uint16_t>();
    std::int32_t version = 0;
    if (marker == kPrivateMarker) {
      version = Stream.ReadInt32();
      fdetails.version = version;
      if (version < 2) {
        fdetails.joined_elsewhere = Stream.ReadByte();
      } else {
        // Version 2 stored only the first 8 bytes of the record. The span is cut to the bytes
        // really read, so FromBytes is given no more than the stream held.
        const std::size_t n = version == 2 ? 8 : TPrivateDetailsRec3::kByteSize;
        TPrivateDetailsRec3::Bytes b{};
        if (Stream.TryReadBuffer(b.data(), static_cast<std::int64_t>(n), "private details")) {
          fdetails = TPrivateDetailsRec3::FromBytes(std::span(b).first(n));
          // Counts the mark on the list at once, although the rest of the block may still fail.
          // ReadEntryRecordGroup takes it off again in that case.
          if (fdetails.marcacao != 0 && parent) ++parent->MarcacoesExistentes;
        } else {
          ok = false;
        }
      }
    }
    // Set only now because FromBytes replaces the whole details record and would wipe out a value
    // stored earlier.
    fdetails.deleted = deleted;
    if (!ok) return false;
    if (marker < kPrivateMarker) {
      // The oldest layout: the marker is the category, one character.
      if (marker != 0) AddOldCategory(*this, parent, WideString(1, static_cast<char16_t>(marker)));
      fdetails.matched = Stream.ReadByte();
    } else {
      if (version < 4) {
        // The details come first in the stream, so the colour AddOldCategory needs is already in
        // place.
        AddOldCategory(*this, parent, ReadAString(Stream));
      } else if (!ReadAnnotationsFromStream(annotations, Stream)) {
        return false;
      }
      // Only the layouts before version 2 carry this separate byte; reading it for later ones
      // would shift everything after it.
      if (version <= 1) fdetails.matched = Stream.ReadByte();
    }
    // The joins read with the entry decide what it owns.
    fdetails.join_created_in_load = joinlist.OwnsAny() ? 1 : 0;
    return true;
  } catch (const std::exception&) {
    Stream.NoteCaughtFailure();
    return false;
  }
}

// An entry without a private object reports failure, so callers ask PrivateObjExists first.
bool TCVBaseListObject::SavePrivateToStream(TCVBaseDataClass*, TStream& Stream, const TStoredListInfo& info) {
  return privateobj ? privateobj->SaveToStream(Stream, info) : false;
}

// Creates the private object when the entry has none, so an entry needs no preparation before its
// block is read.
bool TCVBaseListObject::ReadPrivateFromStream(TCVBaseDataClass* parent, TStream& Stream,
                                              const TStoredListInfo& info) {
  return EnsurePrivateObjExists().ReadFromStream(Stream, info, parent);
}

// ===========================================================================
// Blocks 1 to 4
// ===========================================================================

bool TCVBaseDataClass::SaveToStream(TStream& Stream) {
  fParseFormulaHandler->SaveToStream(Stream);
  bool ok = fGridHeadings->SaveToStream(Stream);
  TStoredListInfo& d = StoredListInfo.data;
  d.can_save_deleted = 1;
  // Entries left out are not counted in `entries`, so nothing is to be taken
  // off it when reading (should the entry writer write another number, it
  // puts that in).
  d.entries = WrittenCount();
  d.not_for_saving_entries = 0;
  // A higher version read from a stream is kept; only lower ones are lifted.
  d.version_number = std::max(d.version_number, TStoredListInfo::kLowestVersionWritten);
  // The call stands before the && so that the block is written even when the headings failed.
  ok = StoredListInfo.SaveToStream(Stream) && ok;
  Stream.WriteInt32(kEndMarker);
  return ok;
}

bool TCVBaseDataClass::ReadFromStream(TStream& Stream) {
  Clear();
  // Reading private blocks adds to this counter, so it has to start from zero for each list.
  MarcacoesExistentes = 0;
  ReplaceUndoList();
  fParseFormulaHandler->ReadFromStream(Stream);
  fGridHeadings->ReadFromStream(Stream);
  // The set numbers depend on the headings just read, so they are worked out again before any
  // entry arrives.
  RecomputeColumnSetnums();
  StoredListInfo = TStoredListInfoHolder::CreateBlank();
  if (!StoredListInfo.ReadFromStream(Stream)) return false;
  // Older lists end without a marker, and four bytes taken here would belong to what comes next.
  if (StoredListInfo.data.version_number >= TStoredListInfo::kFirstVersionWithEndMarker) {
    std::uint8_t b[4];
    if (!Stream.TryReadBuffer(b, 4, "entry sentinel")) return false;
    return GetInt32(b) == kEndMarker;
  }
  return true;
}

// ===========================================================================
// Block 5: sort settings, text mode and entries
// ===========================================================================

bool TCVBaseDataClass::SaveEntryRecordGroup(TStream& Stream, TCVBaseListObject* entry) {
  // The joined entries use the same text mode as their head. SaveEntriesBlock has written that
  // mode ahead of the entries, and the reader applies it to all of them.
  const bool u = fOperatingInUnicode;
  bool ok = entry->SaveToStream(Stream, u);
  const bool has_private = entry->PrivateObjExists();
  // An entry with no private block and no joins adds just two zero bytes to its own record, the
  // smallest group the reader allows for.
  Stream.WriteByte(has_private ? 1 : 0);
  if (has_private) ok = entry->SavePrivateToStream(this, Stream, StoredListInfo.data) && ok;
  std::vector<TCVBaseListObject*> joins;
  // Empty slots are dropped before counting, so the count matches the records that follow: A,
  // empty, B is written as 2 and two records.
  if (const TJoinlist* j = entry->OwnJoinlist())
    for (TCVBaseListObject* e : j->items)
      if (e) joins.push_back(e);
  Stream.WriteByte(joins.empty() ? 0 : 1);
  if (!joins.empty()) {
    Stream.WriteInt32(static_cast<std::int32_t>(joins.size()));
    // A joined entry is saved as its plain record only, without a private block or joins of its
    // own.
    for (TCVBaseListObject* e : joins) ok = e->SaveToStream(Stream, u) && ok;
  }
  return ok;
}

// Returns a new entry that the caller owns, or null. Until the last step a unique_ptr holds it, so
// every early exit frees the entry together with the joins it has taken over.
TCVBaseListObject* TCVBaseDataClass::ReadEntryRecordGroup(TStream& Stream) {
  if (!fEntriesClass) return nullptr;
  const bool u = fOperatingInUnicode;
  std::unique_ptr<TCVBaseListObject> entry(fEntriesClass(this, u));
  bool counted_mark = false;
  try {
    if (!entry->ReadFromStream(Stream, u)) return nullptr;
    const std::uint8_t has_private = Stream.ReadByte();
    if (has_private > 1) return nullptr;
    if (has_private == 1) {
      const bool read = entry->ReadPrivateFromStream(this, Stream, StoredListInfo.data);
      // Asked before the result is checked: a block that fails late may already have added its
      // mark to the list's counter, and the handler below must know.
      counted_mark = entry->IsMarked();
      if (!read) throw EReadError("private block");
    }
    const std::uint8_t has_joins = Stream.ReadByte();
    if (has_joins > 1) throw EReadError("join flag");
    if (has_joins == 1) {
      // Every joined record takes at least one byte.
      const std::int32_t n = Stream.ReadCount("count of joined entries", 1);
      for (std::int32_t k = 0; k < n; ++k) {
        std::unique_ptr<TCVBaseListObject> joined(fEntriesClass(this, u));
        if (!joined->ReadFromStream(Stream, u)) throw EReadError("joined entry");
        // From here the head entry owns the joined one; release keeps it from being freed twice.
        entry->AddPrivateJoinInstance(joined.release());
      }
    }
    return entry.release();
  } catch (const std::exception&) {
    Stream.NoteCaughtFailure();
    // The entry is being dropped, so its mark must not stay in the count, which is kept from
    // falling below zero.
    if (counted_mark && MarcacoesExistentes > 0) --MarcacoesExistentes;
    return nullptr;
  }
}

bool TCVBaseDataClass::SaveEntriesBlock(TStream& Stream) {
  bool ok = true;
  try {
    // Tells the reader that the stored order can be relied on as a statement of direction, so it
    // checks the order instead of sorting the list again.
    CVSortSettings.knows_whether_alph_ascending = true;
    // Version 0 makes the reader throw the settings away and take the defaults.
    CVSortSettings.Version_Num = std::max(CVSortSettings.Version_Num, 1);
    Stream.WriteBytes(CVSortSettings.ToBytes());
    Stream.WriteByte(fOperatingInUnicode ? 1 : 0);
    Stream.WriteByte(0);
    std::int32_t written = 0;
    for (std::int32_t i = 0; i < fCount && ok; ++i) {
      MyYieldProcess();
      TCVBaseListObject* e = CurrentList[static_cast<std::size_t>(i)];
      if (!IsWrittenRow(e)) continue;
      // Row 2048 of 4096 reports 50. The product is taken in 64 bits because i * 100 would
      // overflow 32 bits above row 21,474,836.
      if (i % 1024 == 0) ReportPercent(static_cast<std::int32_t>(std::int64_t{i} * 100 / fCount));
      ok = SaveEntryRecordGroup(Stream, e);
      ++written;
    }
    TStoredListInfo& d = StoredListInfo.data;
    // The head went out before the entries with a count worked out in advance. If it said 10 and 9
    // were written, it is corrected to 9, or the reader would look for a tenth group.
    if (std::int64_t{d.entries} - d.not_for_saving_entries != written) {
      d.entries = written;
      d.not_for_saving_entries = 0;
      ok = StoredListInfo.ResaveEntries(Stream) && ok;
    }
    ReportPercent(0);
    // The list counts as unmodified only once everything, including a corrected head, has been
    // written.
    if (ok) ListModified = 0;
  } catch (const std::exception&) {
    Stream.NoteCaughtFailure();
    ok = false;
  }
  return ok;
}

// Uses the same row test as the loop in SaveEntriesBlock, so that the count in the head agrees
// with the groups that follow.
std::int32_t TCVBaseDataClass::WrittenCount() const {
  std::int32_t written = 0;
  for (std::int32_t i = 0; i < fCount; ++i)
    if (IsWrittenRow(CurrentList[static_cast<std::size_t>(i)])) ++written;
  return written;
}

bool TCVBaseDataClass::ReadEntriesBlock(TStream& Stream) {
  bool ok = true;
  try {
    TSortSettings::Bytes b{};
    if (!Stream.TryReadBuffer(b.data(), static_cast<std::int64_t>(b.size()), "sort settings"))
      throw EReadError("sort settings");
    CVSortSettings = TSortSettings::FromBytes(b);
    // Defaults go in before the comparers are bound, because binding works from the sort numbers
    // in these settings.
    if (CVSortSettings.Version_Num == 0) SetSortSettingsToDefault(false);
    RebindSortComparers();
    // Must come before the first entry: ReadEntryRecordGroup creates and reads each one in the
    // mode set here.
    SetUnicode(Stream.ReadByte() != 0);
    Stream.ReadByte();  // spare
    const TStoredListInfo& d = StoredListInfo.data;
    RecentreProgressForLongRead(d.entries);
    const std::int64_t n = std::int64_t{d.entries} - d.not_for_saving_entries;
    // Each group takes at least 2 bytes, so 1000 entries need 2000 bytes left; anything less is
    // refused before the first entry is created.
    if (!Stream.CountFits(n, kRecordGroupMinBytes, "count of entries")) throw EReadError("entry count");
    for (std::int64_t i = 0; i < n && ok; ++i) {
      if (n > 1023 && i % 1024 == 0) ReportPercent(static_cast<std::int32_t>(i * 100 / n));
      MyYieldProcess();
      // A group that fails ends the loop, but the entries added before it stay in the list and the
      // result is false.
      TCVBaseListObject* e = ReadEntryRecordGroup(Stream);
      if (e)
        Add(e);
      else
        ok = false;
    }
    // Settings that do not know their direction give no order to check against, so the list is
    // sorted afresh. List types 2 and 19 are left in their stored order and only checked.
    if (!CVSortSettings.knows_whether_alph_ascending && fList_type != 2 && fList_type != 19)
      DoAlphabeticalAscendingSort();
    else
      CheckOrderAfterRead();
  } catch (const std::exception&) {
    Stream.NoteCaughtFailure();
    ok = false;
    // An interrupted read proves nothing about the order, so later code must not rely on it.
    fOrderValid = false;
  }
  ListModified = 0;
  return ok;
}

void TCVBaseDataClass::RecentreProgressForLongRead(std::int32_t entries) {
  TProgressClass* progress = ProgressObject();
  if (progress == nullptr || progress->Hidden() || !OnGetCentreOfMainForm) return;
  // The size is tested first, since the list type serves as index into the thresholds. Lists
  // shorter than their type's threshold leave the progress display where it is.
  if (fList_type >= progress_show_in_Shell_thresholds.size() ||
      entries < progress_show_in_Shell_thresholds[fList_type])
    return;
  const TCentrePoint centre = OnGetCentreOfMainForm();
  progress->ClearAllAndShow(TPoint{centre.x, centre.y}, progress->AtShellOrTool());
}

// Set1Sort finds the comparers from the stored column numbers but works on CVSortSettings itself.
// So the settings as read are kept aside, the comparers are bound level by level, and then only
// the two comparer arrays are taken over into the kept copy.
void TCVBaseDataClass::RebindSortComparers() {
  const TSortSettings read = CVSortSettings;
  for (Byte i = 0; i < kSortLevels; ++i) Set1Sort(i, static_cast<std::int16_t>(read.true_column_sort_nums[i]));
  TSortSettings bound = read;
  bound.mainsorts = CVSortSettings.mainsorts;
  bound.privatesorts = CVSortSettings.privatesorts;
  CVSortSettings = bound;
  // The last-used settings start out equal to the ones just read.
  LastCVSortSettings = CVSortSettings;
}

// Stores the verdict in fOrderValid as well as returning it. It needs bound comparers, so
// RebindSortComparers has to run first.
bool TCVBaseDataClass::CheckOrderAfterRead() {
  fOrderValid = TListStreaming::Level0OrderHolds(*this);
  return fOrderValid;
}

}  // namespace cv7
