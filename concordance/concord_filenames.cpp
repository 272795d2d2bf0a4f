/*
 * Keeps the names and details of the texts that the lines of a concordance refer to, and turns a
 * text number into the row that now holds that text. An entry is saved as a fixed head, the name
 * and a fixed additional block, and the list's version decides which of these parts a read
 * expects. Name order rests on base_compare_string: SetBase stores one name there and
 * CompareFilenames measures other entries against it. Sorting moves rows but not text numbers, so
 * DoASort rebuilds OriginalFilenumbers, the table through which RowOf finds a text by number.
 * Statuses come from the disk: FilesStillExisting sets them, and a list read runs it too.
 */
#include "concordance/concord_filenames.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <set>
#include <system_error>

#include "components/richedit/bare_assemb2.h"
#include "concordance/concord_bytes.h"
#include "concordance/concord_tagging.h"
#include "list_foundation/drawgrid_data.h"
#include "platform/code_pages.h"
#include "platform/collation.h"
#include "platform/format.h"
#include "platform/wide_path.h"
#include "suite/general/file_routines.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/mykpsmall.h"
#include "suite/general/stream_forms.h"
#include "suite/general/wdef.h"
#include "suite/settings/ravelbank.h"
#include "text_input/chosen_files.h"

namespace cv7 {

using concord_bytes::Get;
using concord_bytes::Put;

namespace {

// Names before this list version are ShortStrings, from it on AStrings.
constexpr std::int32_t kFirstVersionWithWideNames = 11;
// The additional record follows the name from this version on.
constexpr std::int32_t kFirstVersionWithAdditional = 12;

// Folder part (with its trailing '/') and file part of a full name.
void SplitFullName(WideView full, WideString& folder, WideString& name) {
  // The slash stays with the folder, so folder + name gives the full name back exactly: "/a/b.txt"
  // splits into "/a/" and "b.txt". A name without a slash gets an empty folder. full must not be a
  // view into folder or name, because folder is changed before the name part is copied out.
  const std::size_t slash = full.find_last_of(u'/');
  if (slash == WideView::npos) {
    folder.clear();
    name = WideString(full);
    return;
  }
  folder = WideString(full.substr(0, slash + 1));
  name = WideString(full.substr(slash + 1));
}

}  // namespace

// ---------------------------------------------------------------------------
// The record's byte blocks
// ---------------------------------------------------------------------------

std::array<std::uint8_t, TConcordFilenameEntryRecPlus::kHeadBytes> TConcordFilenameEntryRecPlus::HeadBytes() const {
  // The three gap1 bytes go out as they came in, so a record that is read and saved again keeps
  // them unchanged.
  std::array<std::uint8_t, kHeadBytes> b{};
  b[0] = filestatus;
  std::copy(gap1.begin(), gap1.end(), b.begin() + 1);
  Put(&b[4], words_in_source_file);
  return b;
}

// The caller must supply kHeadBytes (8) readable bytes; nothing here checks the length.
void TConcordFilenameEntryRecPlus::SetHeadBytes(const std::uint8_t* at) {
  filestatus = at[0];
  std::copy(at + 1, at + 4, gap1.begin());
  words_in_source_file = Get<std::int32_t>(at + 4);
}

std::array<std::uint8_t, TConcordFilenameEntryRecPlus::kAdditionalBytes>
TConcordFilenameEntryRecPlus::AdditionalBytes() const {
  // Offsets of the 128-byte record, less the 16 bytes before the block.
  std::array<std::uint8_t, kAdditionalBytes> b{};
  // Shifts the base so that the record's own offsets can be used below: at + 16 is b[0] and the
  // last spare byte, at + 127, is b[111]. Nothing may be written through it at an offset under 16.
  std::uint8_t* at = b.data() - 16;
  Put(at + 16, version);
  at[20] = spare_IsUTF16;
  at[21] = StillInConcordance ? 1 : 0;
  at[22] = spare2;
  at[23] = spare3;
  std::copy(KindOfFile.begin(), KindOfFile.end(), at + 24);
  Put(at + 32, TextualDateAndTime);
  Put(at + 40, hits_this_file);
  std::copy(gap44.begin(), gap44.end(), at + 44);
  Put(at + 48, size_bytes);
  Put(at + 56, zero_based_filename_num);
  std::copy(spare.begin(), spare.end(), at + 60);
  return b;
}

// The mirror of AdditionalBytes: each offset here must match the one used there, and block must
// hold all 112 bytes.
void TConcordFilenameEntryRecPlus::SetAdditionalBytes(const std::uint8_t* block) {
  const std::uint8_t* at = block - 16;
  version = Get<std::int32_t>(at + 16);
  spare_IsUTF16 = at[20];
  // Any nonzero byte counts as true, but AdditionalBytes writes 1, so a stored 5 comes back as 1
  // after a save.
  StillInConcordance = at[21] != 0;
  spare2 = at[22];
  spare3 = at[23];
  std::copy(at + 24, at + 32, KindOfFile.begin());
  TextualDateAndTime = Get<double>(at + 32);
  hits_this_file = Get<std::int32_t>(at + 40);
  std::copy(at + 44, at + 48, gap44.begin());
  size_bytes = Get<std::int64_t>(at + 48);
  zero_based_filename_num = Get<std::int32_t>(at + 56);
  std::copy(at + 60, at + 128, spare.begin());
}

// ---------------------------------------------------------------------------
// TConcordFilenameEntry
// ---------------------------------------------------------------------------

TConcordFilenameEntry::TConcordFilenameEntry(TCVBaseDataClass* list, bool use_Unicode)
    : TCVBaseListObject(list, use_Unicode) {}

TConcordFilenameEntry::TConcordFilenameEntry(TCVBaseDataClass* list, std::int32_t number,
                                             const TChosenFileDetailsFullRec& d)
    : TConcordFilenameEntry(list, true) {
  fData.zero_based_filename_num = number;
  fData.size_bytes = d.size_bytes;
  // The slash is added only to a folder that is not empty; otherwise a bare "b.txt" would turn
  // into "/b.txt", a file in the root.
  WideString folder = d.folder_path;
  if (!folder.empty() && folder.back() != u'/') folder.push_back(u'/');
  fData.full_filename = folder + d.short_filename;
  fData.TextualDateAndTime = d.julian_date;
  // The text is taken to be present because it has just been chosen; the disk is not asked until
  // FilesStillExisting runs.
  fData.filestatus = kFilePresent;
  fData.words_in_source_file = -1;
  fData.version = d.rec_version;
  // Only the first of the eight KindOfFile bytes is used here; the other seven keep their zeros.
  fData.KindOfFile[0] = d.contents_kind;
}

std::unique_ptr<TConcordFilenameEntry> TConcordFilenameEntry::CreateCopy(TCVBaseDataClass* list,
                                                                        const TConcordFilenameEntryRecPlus& rec) {
  auto entry = std::make_unique<TConcordFilenameEntry>(list, true);
  entry->fData = rec;
  return entry;
}

TChosenFileDetailsFullRec TConcordFilenameEntry::DataAsChosenFileRec() const {
  TChosenFileDetailsFullRec d;
  SplitFullName(fData.full_filename, d.folder_path, d.short_filename);
  // Drops the slash that SplitFullName left on, so "/a/" becomes "/a", but a lone "/" stays, since
  // removing it would lose the root folder. The constructor that takes such a record adds the
  // slash again, so the full name survives the round trip.
  if (d.folder_path.size() > 1) d.folder_path.pop_back();
  d.size_bytes = fData.size_bytes;
  d.julian_date = fData.TextualDateAndTime;
  d.wanted = 1;
  d.jump_to_list = std::make_shared<TCVLongintList>();
  d.folder_number = -1;
  return d;
}

TCVBaseListObject* TConcordFilenameEntry::ResetData() {
  TCVBaseListObject::ResetData();
  fData = TConcordFilenameEntryRecPlus{};
  return this;
}

// NumericalData takes the column before the row, the reverse of the order here. An entry without a
// parent list has no row number to give and answers 0.
Single TConcordFilenameEntry::GetAValueAsSingle(std::int32_t RowNum, std::int32_t TrueCol) {
  return Parent ? static_cast<Single>(Parent->NumericalData(TrueCol, RowNum)) : Single{0};
}

WideString TConcordFilenameEntry::GetAWordAsString(std::int32_t RowNum, std::int32_t TrueCol, bool use_Unicode) {
  if (TrueCol == 1) return fData.full_filename;
  return TCVBaseListObject::GetAWordAsString(RowNum, TrueCol, use_Unicode);
}

// Replaces the name whatever row or column is passed. The file status and the text number stay as
// they were, so the status still describes the former name until the disk is checked again.
void TConcordFilenameEntry::SetAWordAsString(std::int32_t, std::int32_t, WideView Value, bool) {
  fData.full_filename = WideString(Value);
}

// ResetData runs first and the parts are gathered in a local record, which replaces fData only
// when the last of them has been read. A stream that ends early therefore leaves a cleared entry
// and not one that is half old and half new.
bool TConcordFilenameEntry::ReadFromStream(TStream& Stream, bool) {
  try {
    ResetData();
    // The entry carries no version of its own layout, so the parent list's version chooses it.
    // Without a parent the layout is taken to be the one SaveToStream writes.
    const std::int32_t v = Parent ? Parent->VersionNumber() : TConcordFilenamelist::kLowestVersionWritten;
    std::array<std::uint8_t, TConcordFilenameEntryRecPlus::kHeadBytes> head{};
    if (!Stream.TryReadBuffer(head.data(), static_cast<std::int64_t>(head.size()), "file name record")) return false;
    TConcordFilenameEntryRecPlus rec;
    rec.SetHeadBytes(head.data());
    if (v < kFirstVersionWithWideNames) {
      AnsiString name;
      if (!ReadShortString(Stream, name)) return false;
      rec.full_filename = CodePageToWide(0, name);
    } else {
      WideString name;
      if (!ReadAString(Stream, name)) return false;
      rec.full_filename = ConvertedAppFolderInFilename(name, false);
    }
    // A version 11 list has the wide name but no additional block. Its entries keep the defaults
    // for the rest: size, hits and text number 0, and StillInConcordance false.
    if (v >= kFirstVersionWithAdditional) {
      std::array<std::uint8_t, TConcordFilenameEntryRecPlus::kAdditionalBytes> more{};
      if (!Stream.TryReadBuffer(more.data(), static_cast<std::int64_t>(more.size()), "file name record")) return false;
      rec.SetAdditionalBytes(more.data());
    }
    fData = std::move(rec);
    return true;
  } catch (const std::exception&) {
    Stream.NoteCaughtFailure();
    return false;
  }
}

// Writes the wide name and the additional block whatever the list's version is, so the list must
// raise its version before saving. With version 10 in the header, a reader would take the name for
// a ShortString and lose its place. After a failure the bytes already written stay in the stream.
bool TConcordFilenameEntry::SaveToStream(TStream& Stream, bool) {
  try {
    const auto head = fData.HeadBytes();
    Stream.WriteBuffer(head.data(), static_cast<std::int64_t>(head.size()));
    WriteAString(Stream, ConvertedAppFolderInFilename(fData.full_filename, true));
    const auto more = fData.AdditionalBytes();
    Stream.WriteBuffer(more.data(), static_cast<std::int64_t>(more.size()));
    return true;
  } catch (const std::exception&) {
    Stream.NoteCaughtFailure();
    return false;
  }
}

// ---------------------------------------------------------------------------
// TConcordFilenamelist
// ---------------------------------------------------------------------------

TConcordFilenamelist::TConcordFilenamelist(TCVBaseHolder* holder, Byte list_type, LCID lcid, std::uint16_t code_page,
                                           bool in_unicode, std::int32_t signature,
                                           TCVBaseListObjectClass entries_class)
    : TOwningList(holder, entries_class ? entries_class : &NewEntryOf<TConcordFilenameEntry>, signature, in_unicode,
                  code_page, lcid, list_type, kGridKind) {
  // The callback keeps this object's address, so the list must stay where it was built for as long
  // as the callback can be called.
  OnNumericalData = [this](std::int32_t column, std::int32_t row) { return NumericalData(column, row); };
  CompareWordsFunct = SortCompare(&TConcordFilenamelist::CompareFilenames);
  FindWordPosFunct = FindWordPos(&TConcordFilenamelist::CompareForFindPos);
}

// The entries go while the object is still a TConcordFilenamelist; once this destructor has ended,
// virtual calls no longer reach the overrides of this class.
TConcordFilenamelist::~TConcordFilenamelist() { ClearButNotGridHeadings(); }

std::unique_ptr<TConcordFilenamelist> TConcordFilenamelist::Make(TCVBaseHolder* holder, LCID lcid,
                                                                 std::int32_t signature) {
  return CreateList<TConcordFilenamelist>(holder, kListType, lcid, std::uint16_t{0}, true, signature);
}

std::int32_t TConcordFilenamelist::Add(TCVBaseListObject* entry) { return TCVBaseDataClass::Add(entry); }

void TConcordFilenamelist::Set1Sort(Byte index, std::int16_t Value) {
  // The base goes first so that the name comparison set below has the last word. Whatever Value
  // asks for, each level ends up comparing full names.
  TCVBaseDataClass::Set1Sort(index, Value);
  // An index past the last sort level must not reach the mainsorts array.
  if (index >= kSortLevels) return;
  CVSortSettings.mainsorts[index] = SortCompare(&TConcordFilenamelist::CompareFilenames);
  if (index == 0) CVSortSettings.main_sort_is_alphabetical = true;
}

void TConcordFilenamelist::SetSortSettingsToDefault(bool clearing) {
  TCVBaseLemmaMatchCapableList::SetSortSettingsToDefault(clearing);
  // Set after the base call, so that the comparison by name stands whatever the base puts there.
  CompareWordsFunct = SortCompare(&TConcordFilenamelist::CompareFilenames);
  Set1Sort(0, 1);
  CVSortSettings.ascending_orders[0] = true;
}

void TConcordFilenamelist::SetBase(TCVBaseListObject* entry, Byte) {
  // A null entry gives an empty base name, which a later comparison can use without a check of its
  // own.
  base_compare_string = entry ? static_cast<TConcordFilenameEntry*>(entry)->fData.full_filename : WideString();
}

std::int32_t TConcordFilenamelist::CompareFilenames(TCVBaseListObject* entry) {
  const WideString& name = static_cast<TConcordFilenameEntry*>(entry)->fData.full_filename;
  // Case ignored, as file names are compared on the system the lists come
  // from; the sign says where the entry goes against the base.
  return CompareStringLocale(GetLCID(), name, base_compare_string, NORM_IGNORECASE);
}

std::int32_t TConcordFilenamelist::CompareForFindPos(TCVBaseListObject* entry, bool at_start, bool at_end,
                                                     bool is_number) {
  // Works on a copy, because the upper-casing is done in place and the entry must keep the
  // spelling of its name.
  WideString name = static_cast<TConcordFilenameEntry*>(entry)->fData.full_filename;
  if (!comparing_case_sensitively) UpperCaseInPlace(name.data(), name.size());
  // A list in Unicode compares UTF-16 units; otherwise the name is first turned into bytes of the
  // list's code page, so that it has the same form as the other text of such a list.
  if (OperatingInUnicode()) return PosWordComparison(name.c_str(), at_start, at_end, is_number);
  const std::string bytes = WideToCodePage(Codepage, name);
  return PosWordComparison(bytes.c_str(), at_start, at_end, is_number);
}

std::int32_t TConcordFilenamelist::Find_PosWord(const void* w, bool case_sensitive, bool at_start, bool at_end,
                                                bool is_number, std::int32_t from_row) {
  // Set again before each search, so that full names are compared even if the function was changed
  // since the constructor ran.
  FindWordPosFunct = FindWordPos(&TConcordFilenamelist::CompareForFindPos);
  return TCVBaseLemmaMatchCapableList::Find_PosWord(w, case_sensitive, at_start, at_end, is_number, from_row);
}

void TConcordFilenamelist::DoASort(std::int32_t ATrueCol, std::int32_t start, std::int32_t finish, bool with_undo) {
  TCVBaseLemmaMatchCapableList::DoASort(ATrueCol, start, finish, with_undo);
  // Must follow the sort: the table is read off the rows in their new order.
  EnsureOrderTableAllocated();
}

void TConcordFilenamelist::EnsureOrderTableAllocated() {
  // Slot i holds the text number of row i. If the rows hold texts 2, 0, 1, the table is {2, 0, 1}
  // and looking up text 0 gives row 1. Call this again after rows or numbers change, because
  // nothing else here updates the table.
  OriginalFilenumbers.assign(static_cast<std::size_t>(Count()), 0);
  for (std::int32_t i = 0; i < Count(); ++i)
    OriginalFilenumbers[static_cast<std::size_t>(i)] = Entry(i)->fData.zero_based_filename_num;
}

void TConcordFilenamelist::DrawgridDataRec(std::int32_t ACurrentCol, std::int32_t& aRow, Byte aGridKind,
                                           drawgrid_data_rec& d) {
  TCVBaseLemmaMatchCapableList::DrawgridDataRec(ACurrentCol, aRow, aGridKind, d);
  // Headings and rows outside the list keep what the base put into d.
  if (!d.is_data_row || aRow < 0 || aRow >= Count()) return;
  if (d.true_column == 1) {
    d.data_type = ddt_text;
    d.text = Entry(aRow)->fData.full_filename;
  } else {
    // Every column but the name shows the row number counted from 1, in step with NumericalData
    // for column 0.
    d.text = IntToStr(aRow + 1);
  }
}

Extended TConcordFilenamelist::NumericalData(int ACol, int aRow) {
  if (ACol == 0) return aRow + 1;
  return 0;
}

// The common check behind the accessors that use by_number: the row is tested after the mapping,
// so a failed lookup and a row past the end both come out as -1. Callers need to test only the
// sign.
std::int32_t TConcordFilenamelist::RowOf(std::int32_t i, bool by_number) const {
  const std::int32_t row = by_number ? IndexOfOriginalFilenumber(i) : i;
  return row >= 0 && row < Count() ? row : -1;
}

std::int32_t TConcordFilenamelist::IndexOfOriginalFilenumber(std::int32_t n) const {
  const auto length = static_cast<std::int32_t>(OriginalFilenumbers.size());
  // A number outside the table is handed back unchanged. Before the table is first filled, text n
  // is thus looked for in row n, which holds while the rows stand in the order they were numbered.
  if (n < 0 || n >= length) return n;
  return PositionInIntegerArray(n, OriginalFilenumbers, length);
}

TCVFilestatus TConcordFilenamelist::GetEntryStatus(std::int32_t i, bool by_number) {
  const std::int32_t row = RowOf(i, by_number);
  // A row outside the list answers "not checked" and not "missing", as nothing is known about it.
  return row < 0 ? kFileNotChecked : Entry(row)->fData.filestatus;
}

void TConcordFilenamelist::SetEntryStatus(std::int32_t i, bool by_number, TCVFilestatus status) {
  if (const std::int32_t row = RowOf(i, by_number); row >= 0) Entry(row)->fData.filestatus = status;
}

bool TConcordFilenamelist::GetStillInConcordance(std::int32_t i, bool by_number) const {
  const std::int32_t row = RowOf(i, by_number);
  return row >= 0 && Entry(row)->fData.StillInConcordance;
}

void TConcordFilenamelist::SetStillInConcordance(std::int32_t i, bool by_number, bool value) {
  if (const std::int32_t row = RowOf(i, by_number); row >= 0) Entry(row)->fData.StillInConcordance = value;
}

WideString TConcordFilenamelist::GetFullFilenameOf(std::int32_t i, bool by_number) const {
  const std::int32_t row = RowOf(i, by_number);
  return row < 0 ? WideString() : Entry(row)->fData.full_filename;
}

TConcordFilenameEntryRecPlus TConcordFilenamelist::GetFilenameRecord(std::int32_t i, bool by_number) const {
  const std::int32_t row = RowOf(i, by_number);
  return row < 0 ? TConcordFilenameEntryRecPlus{} : Entry(row)->fData;
}

void TConcordFilenamelist::SetWordsInSourceFile(std::int32_t i, bool by_number, std::int32_t n) {
  if (const std::int32_t row = RowOf(i, by_number); row >= 0) Entry(row)->fData.words_in_source_file = n;
}

void TConcordFilenamelist::SetHits(std::int32_t i, bool by_number, std::int32_t n) {
  if (const std::int32_t row = RowOf(i, by_number); row >= 0) Entry(row)->fData.hits_this_file = n;
}

void TConcordFilenamelist::SetOriginalFilenumber(std::int32_t n) {
  // Changes the entry alone; lookups by number see the new value only after
  // EnsureOrderTableAllocated has run.
  if (n >= 0 && n < Count()) Entry(n)->fData.zero_based_filename_num = n;
}

// The flag is ignored and the answer is a row, not a text number. When a name occurs twice the
// earlier row wins.
std::int32_t TConcordFilenamelist::IndexOfAFilename(WideView name, bool) const {
  for (std::int32_t i = 0; i < Count(); ++i)
    if (SameTextIgnoringCase(Entry(i)->fData.full_filename, name)) return i;
  return -1;
}

std::int32_t TConcordFilenamelist::FilesStillExisting() {
  // Starts at "no text found" and rises to 2 at the first text that is there, so an empty list
  // ends with 1 and not with "not checked".
  fTextFilesStillInPlace = 1;
  // Remembers each folder found missing, so that its other texts are marked without asking the
  // disk again: 500 texts in one vanished folder cost a single folder test.
  std::set<WideString> missing_folders;
  std::int32_t found = 0;
  for (std::int32_t i = 0; i < Count(); ++i) {
    MyYieldProcess();
    // The product is taken in 64 bits, because i * 100 no longer fits an int32 from i = 21474837
    // on. Count() cannot be zero inside the loop.
    ReportPercent(static_cast<std::int32_t>(std::int64_t{i} * 100 / Count()));
    MyYieldProcess();
    TConcordFilenameEntryRecPlus& rec = Entry(i)->fData;
    WideString folder;
    WideString name;
    SplitFullName(rec.full_filename, folder, name);
    if (missing_folders.count(folder) != 0) {
      rec.filestatus = kFileMissing;
    } else if (!folder.empty() && !DriveAndFolderExist(folder)) {
      rec.filestatus = kFileMissing;
      missing_folders.insert(folder);
    } else if (DriveAndFileExist(rec.full_filename)) {
      rec.filestatus = kFilePresent;
      ++found;
      fTextFilesStillInPlace = 2;
    } else {
      rec.filestatus = kFileMissing;
    }
  }
  return found;
}

std::int32_t TConcordFilenamelist::DoAFilenameSearchAndReplace(WideView search, WideView replace,
                                                               bool within_path_only) {
  // Unit by unit, so that positions in the upper-cased name are positions in
  // the name.
  WideString upper_key(search);
  UpperCaseInPlace(upper_key.data(), upper_key.size());
  // An empty key would be found at position 0 of each name and put the replacement in front of it.
  if (upper_key.empty()) return 0;
  std::int32_t changed = 0;
  for (std::int32_t i = 0; i < Count(); ++i) {
    MyYieldProcess();
    WideString& full = Entry(i)->fData.full_filename;
    WideString folder;
    WideString name;
    SplitFullName(full, folder, name);
    // A reference, so the edit below changes folder or name itself and the two can simply be
    // joined again.
    WideString& part = within_path_only ? folder : name;
    WideString upper_part = part;
    UpperCaseInPlace(upper_part.data(), upper_part.size());
    const std::size_t at = upper_part.find(upper_key);
    if (at == WideString::npos) continue;
    // Replaces the first match only. In the folder "/data/Old/", the search "old" is found at 6
    // and the three units there give way to "new", making "/data/new/"; the rest keeps its case.
    part = part.substr(0, at) + WideString(replace) + part.substr(at + upper_key.size());
    // A replacement may swallow the closing slash: "/old/" replaced by "/new" leaves "/data/new",
    // and the file name would run straight on from it. An emptied folder gets no slash, since that
    // would point to the root.
    if (within_path_only && !part.empty() && part.back() != u'/') part.push_back(u'/');
    full = folder + name;
    // Counts names with a match, even if the replacement equals what it replaced. File statuses
    // are not checked again here.
    ++changed;
  }
  return changed;
}

bool TConcordFilenamelist::SaveToStream(TStream& Stream) {
  // Entries are written in the newest layout, so the version must be raised before the header goes
  // out. A higher version already set is kept, and the raised one stays with the list after the
  // save.
  SetVersionNumber(std::max(VersionNumber(), kLowestVersionWritten));
  return GuardedCall("TConcordFilenamelist.SaveToStream", false,
                     [&] { return TCVBaseLemmaMatchCapableList::SaveToStream(Stream); });
}

bool TConcordFilenamelist::ReadFromStream(TStream& Stream) {
  const bool ok = GuardedCall("TConcordFilenamelist.ReadFromStream", false,
                              [&] { return TCVBaseLemmaMatchCapableList::ReadFromStream(Stream); });
  // Runs whether or not the read succeeded, so the statuses stored in the stream give way to what
  // the disk shows now.
  FilesStillExisting();
  // The concordance tool's choice of texts is now the one this list names.
  SetNewChoiceOfTextFiles(tool_concordance, 1);
  return ok;
}

}  // namespace cv7
