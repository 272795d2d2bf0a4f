/*
 * Keeps the set of chosen texts: adding, removing, sorting and checking them, and storing them in
 * streams. A record holds its folder as a number into a list of paths. Records are made from a
 * single name, a folder walk or the entries of a zip archive, and AddedAFile appends them. Two
 * derived values have to follow the records: the byte total in extra_, and a counted index of file
 * keys, built when a duplicate is first asked for. Long loops test Processing_Files, so
 * StopCollecting can end them. A stream is read into local variables first and replaces the set
 * once it has been read to its end.
 */
#include "text_input/chosen_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <system_error>
#include <tuple>

#include "platform/collation.h"
#include "platform/date_time.h"
#include "platform/format.h"
#include "platform/large_arrays.h"
#include "platform/locales.h"
#include "platform/safe_file.h"
#include "platform/temp_folder.h"
#include "platform/unicode.h"
#include "platform/utf16_text.h"
#include "platform/wide_path.h"
#include "platform/zip_archive.h"
#include "suite/general/file_routines.h"
#include "suite/general/julian_date_routines.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/my_types.h"
#include "suite/general/mykpsmall.h"
#include "suite/general/resource_strings.h"
#include "suite/general/stream_forms.h"
#include "suite/general/wdef.h"

namespace cv7 {

namespace fs = std::filesystem;

namespace {

constexpr char16_t kSep = u'/';
// The check text is stored after a length byte at offset 16, so with this limit it takes up bytes
// 17 to 56 of the check record at most.
constexpr int kCheckTextMax = 40;

// Splits a full name at its last '/': the folder (no trailing separator) and
// the name part.
void SplitFolderAndName(WideView full, WideString& folder, WideString& name) {
  // "/data/a.txt" gives "/data" and "a.txt". "/a.txt" gives an empty folder, and FullFilename
  // makes "/a.txt" of it again by putting the separator between the two parts.
  std::size_t p = full.rfind(kSep);
  if (p == WideView::npos) {
    folder.clear();
    name = WideString(full);
  } else {
    folder = WideString(full.substr(0, p));
    name = WideString(full.substr(p + 1));
  }
}

// The extension with its dot: from the last '.' of the name; empty without one.
WideView ExtensionOf(WideView name) {
  // "a.tar.gz" gives ".gz", and a name such as ".profile" is an extension as a whole. The result
  // is a view into the name, so the name has to outlive it.
  std::size_t p = name.rfind(u'.');
  return p == WideView::npos ? WideView() : name.substr(p);
}

WideString Lowered(WideView s) {
  WideString out(s);
  LowerCaseInPlace(out.data(), out.size());
  return out;
}

// Compares instead of subtracting: a difference of 64-bit sizes could overflow or lose its sign
// when cut down to int.
template <typename T>
int Sign(T a, T b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

// The list's lines, each followed by CR LF.
WideString JoinedLines(const std::vector<WideString>& lines) {
  WideString text;
  for (const auto& l : lines) {
    text += l;
    text += u"\r\n";
  }
  return text;
}

// Stores the number of UTF-16 units, then each unit in 16 bits. The lines are told apart by their
// breaks alone, which is why AddedAFile refuses a folder path that holds one.
void WriteListText(TStream& stream, const std::vector<WideString>& lines) {
  WideString text = JoinedLines(lines);
  stream.WriteInt32(static_cast<std::int32_t>(text.size()));
  for (char16_t c : text) stream.WriteValue<std::uint16_t>(c);
}

WideString ReadListText(TStream& stream, bool single_byte) {
  std::int32_t n = stream.ReadInt32();
  // The count comes from the file, so it is checked against the size of a unit before a text of
  // that length is made.
  stream.CheckCount(n, single_byte ? 1 : 2);
  if (single_byte) {
    std::string bytes(static_cast<std::size_t>(n), '\0');
    stream.ReadBuffer(bytes.data(), n);
    // The single-byte form, which ReadFromStream asks for when the layout version is 0, is taken
    // to be in the system's ANSI code page.
    return CodePageToWide(CP_ACP, bytes);
  }
  WideString text(static_cast<std::size_t>(n), u'\0');
  for (auto& c : text) c = stream.ReadValue<std::uint16_t>();
  return text;
}

// Puts the bytes together in unsigned arithmetic, least significant first, whatever the machine's
// own order is: 01 02 00 00 gives 1 + 2 * 256 = 513. A top bit that is set gives a negative
// number.
std::int32_t Le32(const Byte* p) {
  return static_cast<std::int32_t>(std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) |
                                   (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24));
}

// Saving and reading both build this text from the signature, and a stream is refused unless the
// two agree. The fixed part before the number has 24 characters; an int32 adds up to 11 and the
// bracket one, 36 in all, so kCheckTextMax cuts nothing off.
std::string CheckText(std::int32_t signature) {
  return Utf16ToUtf8(Format(u"CORVANTIS_CHOSEN_TEXTS_(%d)", {signature}));
}

// Matches '*' and '?' without recursion: on a mismatch it goes back to the last '*' and lets it
// take one character more. Going back to an earlier star is not needed, since the last one can
// take up whatever an earlier one would. Case counts, so "*.txt" does not take "A.TXT".
bool GlobMatch(WideView name, WideView pat) {
  std::size_t n = 0, p = 0, star = WideView::npos, mark = 0;
  while (n < name.size()) {
    if (p < pat.size() && (pat[p] == u'?' || pat[p] == name[n])) {
      ++n;
      ++p;
    } else if (p < pat.size() && pat[p] == u'*') {
      // The star takes nothing at first; its place and the place in the name are kept for coming
      // back.
      star = p++;
      mark = n;
    } else if (star != WideView::npos) {
      // For "a.b.txt" and "*.txt" the star first grows to "a"; ".b" then fails against ".t", so it
      // grows on to "a.b" and the rest fits.
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pat.size() && pat[p] == u'*') ++p;
  // The name is used up here; the pattern fits only if nothing but stars was left of it.
  return p == pat.size();
}

// Reads at most limit bytes from the start of a file. A file that cannot be opened or read is
// logged and answered with false and no bytes, so one bad file does not end a check of the whole
// set.
bool ReadFilePrefix(const fs::path& path, std::int64_t limit, std::vector<std::uint8_t>& out,
                    bool& truncated) {
  out.clear();
  truncated = false;
  try {
    TFileStream f(path, TFileStream::Mode::OpenRead);
    std::int64_t size = f.Size();
    std::int64_t n = std::min(size, limit);
    // A file of exactly limit bytes is not truncated. DetectTextKind needs this to know whether a
    // character may be cut off at the end.
    truncated = size > limit;
    out.resize(static_cast<std::size_t>(n));
    f.ReadBuffer(out.data(), n);
    return true;
  } catch (...) {
    LogCaughtFailure("reading the start of a text for its kind");
    out.clear();
    return false;
  }
}

}  // namespace

// --- records -------------------------------------------------------------------

void WriteChosenFileRec(TStream& stream, const TChosenFile_BaseRec& rec) {
  // Stored as -(folder + 1), which marks the layout; worked out in 64 bits,
  // so that the largest folder number an old record can hold is stored as
  // the smallest int32 rather than overflowing.
  stream.WriteInt32(static_cast<std::int32_t>(-(std::int64_t{rec.folder_number} + 1)));
  // The order and widths of these writes are the stored layout, 64 bytes in all, and must match
  // TChosenFileRecFromStream field by field. The short name and the jump list are not part of it:
  // SaveToStream writes them after the record.
  stream.WriteInt32(rec.zip_entry_number);
  stream.WriteValue<double>(rec.file_datetime);
  stream.WriteValue<std::int64_t>(rec.size_bytes);
  stream.WriteInt32(rec.words);
  stream.WriteByte(rec.encrypted ? 1 : 0);
  stream.WriteBytes(rec.unnamed_29);
  stream.WriteByte(rec.wanted);
  stream.WriteByte(rec.contents_kind);
  stream.WriteBytes(rec.unnamed_34);
  // Raises an old record to the current version but keeps a higher number that was read from a
  // file.
  stream.WriteInt32(std::max(rec.rec_version, kChosenFileRecVersion));
  stream.WriteValue<double>(rec.julian_date);
  stream.WriteInt32(rec.hits);
  stream.WriteBytes(rec.unnamed_52);
  stream.WriteZeros(4);  // the in-memory jump-list reference
}

void TChosenFileRecFromStream(TStream& stream, TChosenFile_BaseRec& rec) {
  std::int32_t stored = stream.ReadInt32();
  // Takes both layouts: folder 3 is stored as -4 and read as -(-4 + 1) = 3, while a number that is
  // not negative is the folder itself. Adding before negating keeps the smallest int32 within
  // range.
  rec.folder_number = stored < 0 ? -(stored + 1) : stored;
  rec.zip_entry_number = stream.ReadInt32();
  rec.file_datetime = stream.ReadValue<double>();
  rec.size_bytes = stream.ReadValue<std::int64_t>();
  rec.words = stream.ReadInt32();
  rec.encrypted = stream.ReadByte() != 0;
  stream.ReadBuffer(rec.unnamed_29.data(), 3);
  rec.wanted = stream.ReadByte();
  rec.contents_kind = stream.ReadByte();
  stream.ReadBuffer(rec.unnamed_34.data(), 2);
  rec.rec_version = stream.ReadInt32();
  rec.julian_date = stream.ReadValue<double>();
  rec.hits = stream.ReadInt32();
  stream.ReadBuffer(rec.unnamed_52.data(), 8);
  stream.ReadInt32();  // a reference that meant something only in memory
}

// The named fields take 16 bytes. The unnamed bytes after them are carried along as they were
// read, so that saving a set again does not lose them.
void TExtraStats::WriteToStream(TStream& stream) const {
  stream.WriteValue<std::int64_t>(total_bytes);
  stream.WriteInt32(zips_added);
  stream.WriteInt32(layout_version);
  stream.WriteBytes(unnamed_16);
}

void TExtraStats::ReadFromStream(TStream& stream) {
  total_bytes = stream.ReadValue<std::int64_t>();
  zips_added = stream.ReadInt32();
  layout_version = stream.ReadInt32();
  stream.ReadBuffer(unnamed_16.data(), static_cast<std::int64_t>(unnamed_16.size()));
}

// --- lists -----------------------------------------------------------------------

TChosenFileHolder::TChosenFileHolder(TChosenFile_BaseRec rec) : data(std::move(rec)) {
  // Gives a record without a jump list an empty one of its own. The list is held by a shared
  // pointer, so a copied record goes on sharing it with the original unless the pointer is reset,
  // as CopyFrom does.
  if (!data.jump_to_list) data.jump_to_list = std::make_shared<TCVLongintList>();
}

const TChosenFileHolder& TChosenFilesList::Items(std::int32_t index) const {
  if (index < 0 || index >= Count()) IndexOutOfRange(index, Count());
  return items_[static_cast<std::size_t>(index)];
}

void TChosenFilesList::SortTheJumps() {
  for (auto& item : items_)
    if (item.data.jump_to_list) item.data.jump_to_list->Sort();
}

const WideString& TChosenFoldersList::Strings(std::int32_t index) const {
  if (index < 0 || index >= Count()) IndexOutOfRange(index, Count());
  return items_[static_cast<std::size_t>(index)];
}

std::int32_t TChosenFoldersList::IndexOf(WideView path) const {
  auto it = first_index_.find(WideString(path));
  return it == first_index_.end() ? -1 : it->second;
}

// Appends even if the path is in the list already; GetFolderInfo is the call that looks first.
// Reading a stream relies on this, since the stored folder numbers count the lines, repeated ones
// too.
std::int32_t TChosenFoldersList::Add(WideView path) {
  auto index = Count();
  items_.emplace_back(path);
  // emplace leaves an existing entry alone: with "/a" at 0 and again at 2, IndexOf answers 0.
  // KeyOf needs this to bring both numbers down to one.
  first_index_.emplace(WideString(path), index);  // keeps an earlier index
  return index;
}

void TChosenFoldersList::Clear() {
  items_.clear();
  first_index_.clear();
}

// --- the set -----------------------------------------------------------------------

std::size_t TSharedChosenFilesClass::FileKeyHash::operator()(const FileKey& k) const {
  // Mixes the three fields in a fixed order. Whatever takes part in the equality of a FileKey may
  // take part here, and nothing else, or equal keys could land in different buckets.
  std::size_t h = std::hash<WideString>()(k.name);
  h ^= std::hash<std::int64_t>()(k.size) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  h ^= std::hash<std::int32_t>()(k.folder) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  return h;
}

TSharedChosenFilesClass::TSharedChosenFilesClass(bool ARestrictTo3LetterExtensions, Byte ATool,
                                                 TChosenFilesEvent AOnError)
    : restrict_extensions_(ARestrictTo3LetterExtensions),
      tool_(ATool),
      on_error_(std::move(AOnError)) {}

TSharedChosenFilesClass::~TSharedChosenFilesClass() { ClearThem(); }

// Starts an empty set but leaves the layout version, the unnamed bytes of extra_ and the sort keys
// as they are. The key index is marked as not made, so the next question about a duplicate builds
// it anew.
void TSharedChosenFilesClass::ClearThem() {
  notes_.Clear();
  files_.items_.clear();
  folders_.Clear();
  file_keys_.clear();
  file_keys_made_ = false;
  extra_.total_bytes = 0;
  extra_.zips_added = 0;
}

TSharedChosenFilesClass::FileKey TSharedChosenFilesClass::KeyOf(const TChosenFile_BaseRec& rec) const {
  std::int32_t folder = -1;
  // Turns the folder number into the first number of the same path, so that files filed under a
  // repeated path get equal keys. A number outside the list gives -1, which KeyPresent looks up
  // for an empty path.
  if (rec.folder_number >= 0 && rec.folder_number < folders_.Count())
    folder = folders_.IndexOf(folders_[rec.folder_number]);
  return FileKey{rec.size_bytes, folder, rec.short_filename};
}

void TSharedChosenFilesClass::IndexFile(const TChosenFile_BaseRec& rec) {
  // Until the index is made there is nothing to keep up, as MakeFileKeys will count this file with
  // the others. A count is kept, not a mere mark, because the set can hold equal records for a
  // time, for example during a folder walk.
  if (file_keys_made_) ++file_keys_[KeyOf(rec)];
}

// Has to be called while the record still has the size, folder and name it was indexed under; once
// one of these has changed, the old key can no longer be found from it.
void TSharedChosenFilesClass::UnindexFile(const TChosenFile_BaseRec& rec) {
  if (!file_keys_made_) return;
  auto it = file_keys_.find(KeyOf(rec));
  // A key whose count falls to zero is erased, since KeyPresent asks just whether the key is
  // there.
  if (it != file_keys_.end() && --it->second <= 0) file_keys_.erase(it);
}

// Merely drops the index; MakeFileKeys does the work when a duplicate is next looked for, so a set
// that is read and not added to does not pay for it.
void TSharedChosenFilesClass::RebuildIndex() {
  file_keys_.clear();
  file_keys_made_ = false;
}

void TSharedChosenFilesClass::MakeFileKeys() const {
  if (file_keys_made_) return;
  file_keys_.clear();
  file_keys_.reserve(files_.items_.size());
  for (const auto& item : files_.items_) ++file_keys_[KeyOf(item.data)];
  file_keys_made_ = true;
}

bool TSharedChosenFilesClass::KeyPresent(std::int64_t size, WideView folder_path,
                                         WideView short_name) const {
  MakeFileKeys();
  // The folder is looked up by its path, as KeyOf does, so both sides use the same number. An
  // unknown path gives -1, and no file can be in a folder the list does not hold.
  FileKey key{size, folders_.IndexOf(folder_path), WideString(short_name)};
  if (key.folder >= 0 && file_keys_.count(key)) return true;
  // Files whose folder number points nowhere have an empty folder path.
  if (folder_path.empty()) {
    key.folder = -1;
    return file_keys_.count(key) > 0;
  }
  return false;
}

// False means either that no record could be made, as for a missing or empty file, or that the
// file is in the set already.
bool TSharedChosenFilesClass::ToolAddAFile(WideView LongFilename) {
  MyYieldProcess();
  TChosenFile_BaseRec rec;
  WideString folder;
  if (!RecordForFile(LongFilename, rec, folder)) return false;
  return AddIfNotInAlready(rec, folder);
}

// Fills a record and its folder path from a name without changing the set. The path is made
// absolute and normal first, so that one file reached by two spellings gets one key.
bool TSharedChosenFilesClass::RecordForFile(WideView LongFilename, TChosenFile_BaseRec& rec,
                                            WideString& folder) const {
  rec = TChosenFile_BaseRec{};
  // -1 makes AddedAFile find the number by the folder's path.
  rec.folder_number = -1;
  rec.zip_entry_number = 0;
  WideString full;
  fs::file_time_type time;
  std::error_code ec;
  WideString archive, entry;
  // The name is taken as a zip entry only if it can be split and the archive exists. Otherwise it
  // is tried as an ordinary path, so a plain file with the separator in its name can still be
  // added.
  if (LongFilename.find(kZipSeparator) != WideView::npos &&
      SplitZipFileFullFileName(LongFilename, archive, entry) && DriveAndFileExist(archive)) {
    fs::path apath = fs::absolute(PathFromWide(archive), ec).lexically_normal();
    if (ec) return false;
    TZipEntryInfo e;
    if (!ZipEntryAt(apath, FindZipEntry(apath, entry), e) || e.is_directory) return false;
    const std::int64_t found = e.index;
    const std::uint64_t size = e.size;
    // An entry gets the date of its archive.
    time = fs::last_write_time(apath, ec);
    if (ec) return false;
    // Stored as the index plus one, so that 0 can mean "not in an archive": the first entry has
    // number 1.
    rec.zip_entry_number = static_cast<std::int32_t>(found + 1);
    rec.size_bytes = static_cast<std::int64_t>(size);
    full = ZipFileFullFileName(WideFromPath(apath), entry);
  } else {
    fs::path path = fs::absolute(PathFromWide(LongFilename), ec).lexically_normal();
    if (ec || !fs::is_regular_file(path, ec)) return false;
    auto size = fs::file_size(path, ec);
    if (ec) return false;
    time = fs::last_write_time(path, ec);
    if (ec) return false;
    rec.size_bytes = static_cast<std::int64_t>(size);
    full = WideFromPath(path);
  }
  // An empty text is not taken, the same rule as in the folder walk and for zip entries.
  if (rec.size_bytes <= 0) return false;
  rec.file_datetime = FileTimeToDateTime(time);
  rec.julian_date = DateTimeToJulianAddingConst(rec.file_datetime);
  rec.words = -1;
  rec.contents_kind = 0;
  SplitFolderAndName(full, folder, rec.short_filename);
  return true;
}

bool TSharedChosenFilesClass::AddIfNotInAlready(const TChosenFile_BaseRec& rec, WideView folder_path) {
  // Size, folder and name decide, not the date. A file that has changed its size since it was
  // added therefore counts as a new one.
  if (KeyPresent(rec.size_bytes, folder_path, rec.short_filename)) return false;
  return AddedAFile(rec, folder_path);
}

// Appends a record without looking for duplicates: AddIfNotInAlready checks before the call, and
// the folder walk removes them afterwards. It refuses some long extensions and folder paths that
// cannot be stored.
bool TSharedChosenFilesClass::AddedAFile(TChosenFile_BaseRec rec, WideView folder_path) {
  MyYieldProcess();
  WideView ext = ExtensionOf(rec.short_filename);
  // The dot is counted, so ".txt" has 4 and passes untested while ".html" has 5. Under the
  // restriction two longer extensions are let through, in upper or lower case.
  if (ext.size() > 4) {
    if (ext == u".CVpreparsed") return false;
    WideString lower = Lowered(ext);
    if (restrict_extensions_ && lower != u".html" && lower != u".cvencrypted") return false;
    rec.encrypted = lower == u".cvencrypted";
  }
  // A number within the list is used as it is, without comparing it with folder_path; this spares
  // the walk a lookup for each file. A caller whose number belongs to another list must pass -1.
  if (rec.folder_number < 0 || rec.folder_number >= folders_.Count()) {
    // The folder list is stored one path per line.
    if (folder_path.find_first_of(u"\r\n") != WideView::npos) return false;
    bool brand_new = false;
    rec.folder_number = GetFolderInfo(folder_path, brand_new);
  }
  // Counted after the last refusal, so that a file that was turned away leaves no trace in the
  // total.
  extra_.total_bytes += rec.size_bytes;
  files_.items_.emplace_back(std::move(rec));
  // Indexed from its place in the list, because rec has been moved from by now.
  IndexFile(files_.items_.back().data);
  return true;
}

std::int32_t TSharedChosenFilesClass::FileIndex(std::int64_t size, WideView folder_path,
                                                WideView short_name) const {
  // A file that is not there is answered from the key index; one that is there costs a scan of the
  // list. The scan compares paths, not folder numbers, as one path can have several.
  if (!KeyPresent(size, folder_path, short_name)) return -1;
  for (std::int32_t i = 0; i < FileCount(); ++i) {
    const auto& d = files_.items_[static_cast<std::size_t>(i)].data;
    if (d.size_bytes == size && d.short_filename == short_name && FolderName(i) == folder_path)
      return i;
  }
  return -1;
}

std::int32_t TSharedChosenFilesClass::FolderIndex(WideView path) const { return folders_.IndexOf(path); }

std::int32_t TSharedChosenFilesClass::GetFolderInfo(WideView path, bool& brand_new) {
  std::int32_t index = folders_.IndexOf(path);
  brand_new = index < 0;
  if (brand_new) index = folders_.Add(path);
  return index;
}

TChosenFileDetailsFullRec TSharedChosenFilesClass::GetFullFileDetails(std::int32_t index) {
  TChosenFileDetailsFullRec d;
  GetFullFileDetails(index, d);
  return d;
}

std::vector<TChosenFileDetailsFullRec> TSharedChosenFilesClass::AllFullFileDetails() {
  // GetFullFileDetails sets these two flags as it goes. They are put back at the end, so that a
  // caller in the middle of its own loop still finds the flags of its current file.
  const bool starting = starting_a_folder;
  const bool finishing = finishing_a_folder;
  std::vector<TChosenFileDetailsFullRec> all;
  // Its fresh pages are committed together, not a fault every 4 KiB.
  ReserveReadied(all, static_cast<std::size_t>(std::max(FileCount(), 0)));
  for (std::int32_t i = 0; i < FileCount(); ++i) all.push_back(GetFullFileDetails(i));
  starting_a_folder = starting;
  finishing_a_folder = finishing;
  return all;
}

void TSharedChosenFilesClass::GetFullFileDetails(std::int32_t index, TChosenFileDetailsFullRec& details) {
  const auto count = FileCount();
  // A bad index gives blank details and calls the error event; the two folder flags keep their
  // last values.
  if (index < 0 || index >= count) {
    details = TChosenFileDetailsFullRec{};
    if (on_error_) on_error_(*this);
    return;
  }
  const auto& items = files_.items_;
  const auto& d = items[static_cast<std::size_t>(index)].data;
  // Copies the base part of the record alone; the folder path is added next.
  static_cast<TChosenFile_BaseRec&>(details) = d;
  details.folder_path = FolderName(index);
  // Both flags compare neighbours in the present order. Folder numbers 0, 0, 1 start a folder at
  // files 0 and 2 and finish one at 1 and 2. After a sort by another key, one folder can start
  // several times.
  starting_a_folder =
      index == 0 || items[static_cast<std::size_t>(index - 1)].data.folder_number != d.folder_number;
  finishing_a_folder = index == count - 1 ||
                       items[static_cast<std::size_t>(index + 1)].data.folder_number != d.folder_number;
}

WideString TSharedChosenFilesClass::FolderName(std::int32_t index) const {
  if (index < 0 || index >= FileCount()) return {};
  std::int32_t f = files_.items_[static_cast<std::size_t>(index)].data.folder_number;
  // A folder number that points nowhere gives an empty path, the case KeyPresent handles with
  // folder -1.
  return f >= 0 && f < folders_.Count() ? folders_[f] : WideString();
}

WideString TSharedChosenFilesClass::FullFilename(std::int32_t index) const {
  if (index < 0 || index >= FileCount()) return {};
  WideString name = FolderName(index);
  name += kSep;
  name += files_.items_[static_cast<std::size_t>(index)].data.short_filename;
  return name;
}

double TSharedChosenFilesClass::GetFileJulianDate(std::int32_t index) const {
  return index >= 0 && index < FileCount() ? files_.items_[static_cast<std::size_t>(index)].data.julian_date
                                           : 0.0;
}

Byte TSharedChosenFilesClass::GetFileKind(std::int32_t index) const {
  return index >= 0 && index < FileCount() ? files_.items_[static_cast<std::size_t>(index)].data.contents_kind
                                           : Byte{0};
}

// This setter and the three after it ignore an index out of range. The fields they set are not
// part of a FileKey and do not count towards the total, so nothing else has to follow.
void TSharedChosenFilesClass::SetFileWords(std::int32_t index, std::int32_t words) {
  if (index >= 0 && index < FileCount()) files_.items_[static_cast<std::size_t>(index)].data.words = words;
}
void TSharedChosenFilesClass::SetFileWanted(std::int32_t index, Byte wanted) {
  if (index >= 0 && index < FileCount()) files_.items_[static_cast<std::size_t>(index)].data.wanted = wanted;
}
void TSharedChosenFilesClass::SetFileKind(std::int32_t index, Byte kind) {
  if (index >= 0 && index < FileCount())
    files_.items_[static_cast<std::size_t>(index)].data.contents_kind = kind;
}
void TSharedChosenFilesClass::SetFileHits(std::int32_t index, std::int32_t hits) {
  if (index >= 0 && index < FileCount()) files_.items_[static_cast<std::size_t>(index)].data.hits = hits;
}

std::vector<std::int64_t> TSharedChosenFilesClass::ComputedByteDivisions(int divs) const {
  // The namespace is needed: inside the class the member of the same name hides the free function.
  return cv7::ComputedByteDivisions(divs, TotalBytes());
}

WideString TSharedChosenFilesClass::SuggestedFilename() const {
  if (FileCount() == 1) {
    // A single text lends its own name without the extension: "moby.txt" gives "moby".
    const WideString& name = files_.items_[0].data.short_filename;
    WideView ext = ExtensionOf(name);
    return name.substr(0, name.size() - ext.size());
  }
  // The last parts of the first four folders, joined by '+'.
  WideString names;
  // "/data/a" and "/data/b/" give the parts "a" and "b". The folders are those in the list,
  // including one whose files have since been deleted.
  for (std::int32_t i = 0; i < std::min<std::int32_t>(4, folders_.Count()); ++i) {
    WideView f = folders_[i];
    while (!f.empty() && f.back() == kSep) f.remove_suffix(1);
    std::size_t p = f.rfind(kSep);
    AddToListWithSeparatorIfNeeded(names, p == WideView::npos ? f : f.substr(p + 1), u"+");
  }
  // Cuts at 60 units at most, without splitting a character that takes two.
  WideView cut = CutAtCodePointBoundary(names, 60);
  while (!cut.empty() && cut.back() == kSep) cut.remove_suffix(1);
  return Format(_CVTheseFiles, {cut});
}

// Removes the file but leaves its folder in the list, since taking a folder out would shift the
// numbers the other records hold.
void TSharedChosenFilesClass::Delete(std::int32_t index) {
  if (index < 0 || index >= FileCount()) return;
  auto& items = files_.items_;
  const auto& d = items[static_cast<std::size_t>(index)].data;
  // The index and the total are brought up to date before the erase, because d refers to the item
  // that is about to go.
  UnindexFile(d);
  extra_.total_bytes -= d.size_bytes;
  items.erase(items.begin() + index);
}

// Closes the gaps in a single pass, where erasing one by one would move the rest of the list each
// time. With A B C D and B doomed, C moves to slot 1, D to slot 2, and the last slot is erased.
// The predicate is asked once for each file, in list order, and the duplicate checks depend on
// that: it remembers what it has seen.
void TSharedChosenFilesClass::DeleteWhere(const std::function<bool(const TChosenFile_BaseRec&)>& doomed) {
  auto& items = files_.items_;
  std::size_t w = 0;
  for (std::size_t r = 0; r < items.size(); ++r) {
    if (doomed(items[r].data)) {
      UnindexFile(items[r].data);
      extra_.total_bytes -= items[r].data.size_bytes;
    } else {
      // The test avoids moving an item onto itself.
      if (w != r) items[w] = std::move(items[r]);
      ++w;
    }
  }
  items.erase(items.begin() + static_cast<std::ptrdiff_t>(w), items.end());
}

void TSharedChosenFilesClass::CopyFrom(const TSharedChosenFilesClass& another) {
  const std::int32_t n = another.FileCount();
  for (std::int32_t i = 0; i < n; ++i) {
    TChosenFile_BaseRec d = another.files_.items_[static_cast<std::size_t>(i)].data;
    // The number means something only in the other set's list, so the folder is found again by its
    // path. The jump list is let go as well, and the new holder makes one of its own, so the two
    // sets do not share it.
    d.folder_number = -1;
    d.jump_to_list.reset();
    // No duplicate check is made here, and the refusals of AddedAFile still apply, so fewer files
    // may be copied than the other set holds.
    AddedAFile(std::move(d), another.FolderName(i));
  }
}

// Copies a zipped text into a new temporary folder and returns the copy's name. The result is
// empty for a file that is not in an archive and for a failure. A finished copy stays where it is:
// nothing here removes it.
WideString TSharedChosenFilesClass::TempFilewithZipOpened(std::int32_t index) const {
  if (index < 0 || index >= FileCount()) return {};
  if (files_.items_[static_cast<std::size_t>(index)].data.zip_entry_number <= 0) return {};
  // Declared outside the try block so that the handler can remove the folder, with a half-written
  // copy in it.
  fs::path folder;
  try {
    WideString archive, entry;
    if (!SplitZipFileFullFileName(FullFilename(index), archive, entry)) return {};
    fs::path apath = PathFromWide(archive);
    const std::int64_t e = FindZipEntry(apath, entry);
    if (e < 0) return {};
    TZipEntryReader reader(apath, e);
    if (!reader.Ok()) return {};
    // Never the stored name: a fixed name keeping only a plain extension.
    std::string ext;
    // Skips the dot and keeps ASCII letters and digits: an extension ".T-x" gives "text.Tx", and
    // one with nothing left gives plain "text".
    for (char16_t c : ExtensionOf(entry).substr(ExtensionOf(entry).empty() ? 0 : 1))
      if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
        ext += static_cast<char>(c);
    folder = MakePrivateTempSubfolder("zip");
    const fs::path out = folder / (ext.empty() ? "text" : "text." + ext);
    TFileStream f(out, TFileStream::Mode::CreateNew);
    // The entry is copied as it inflates, so an entry of any size costs a
    // piece of memory; the cap bounds what reaches the disk.
    std::vector<std::uint8_t> piece(1 << 20);
    for (;;) {
      const std::int64_t n = reader.Read(piece.data(), static_cast<std::int64_t>(piece.size()));
      // Leaves through the handler, which removes the folder, so that a partial copy is not
      // returned as the text.
      if (n < 0) throw EReadError("the zip entry is damaged or larger than the cap");
      if (n == 0) break;
      f.WriteBuffer(piece.data(), n);
    }
    // Flushed and checked before the name is handed out, so that a write that fails late still
    // counts as a failure.
    if (!f.Flush()) throw EWriteError("the copy of the zip entry could not be written");
    return WideFromPath(out);
  } catch (...) {
    LogCaughtFailure("copying a zipped text to a temporary file");
    std::error_code ec;
    if (!folder.empty()) fs::remove_all(folder, ec);
    return {};
  }
}

// --- sorting ---------------------------------------------------------------------------

void TSharedChosenFilesClass::SetSortTo(std::uint32_t value) {
  // Three keys packed a byte each, the first in the lowest: 0x00020103 gives the keys 3, 1 and 2.
  CurrentSort[0] = static_cast<TChosenFileSort_type>(value & 0xFF);
  CurrentSort[1] = static_cast<TChosenFileSort_type>((value >> 8) & 0xFF);
  CurrentSort[2] = static_cast<TChosenFileSort_type>((value >> 16) & 0xFF);
}

int TSharedChosenFilesClass::Compare(const TChosenFile_BaseRec& item, const TChosenFile_BaseRec& pivot,
                                     TChosenFileSort_type key) const {
  switch (key) {
    case chosen_caminho:
      // Orders by number, which is the order in which the folders were added, not by their paths.
      return Sign<std::int64_t>(item.folder_number, pivot.folder_number);
    case chosen_nome_arquivo:
      return CompareStringLocale(DefaultLCID(), item.short_filename, pivot.short_filename,
                                 NORM_IGNORECASE);
    case chosen_tamanho:
      return Sign(item.size_bytes, pivot.size_bytes);
    case chosen_palavras:
      return Sign<std::int64_t>(item.words, pivot.words);
    case chosen_tipo_de_arquivo:
      return Sign(item.contents_kind, pivot.contents_kind);
    case chosen_data_textual:
      return CompareJulianDates(item.julian_date, pivot.julian_date);
    case chosen_whether_unwanted:
    // Both keys order by the wanted mark. As first key the random one does not come here, as
    // DoASort shuffles instead.
    case chosen_randomico:
      return Sign(item.wanted, pivot.wanted);
  }
  return 0;  // an unknown key orders nothing
}

// Quicksort of items a..b on one key level, pivot at the middle. The smaller
// part is sorted by recursion and the larger one by the loop, which keeps the
// depth logarithmic; every part is partitioned exactly as it would be in any
// other processing order, so the result does not depend on it.
void TSharedChosenFilesClass::QuickSort(std::int32_t a, std::int32_t b, int level) {
  auto& items = files_.items_;
  const TChosenFileSort_type key = CurrentSort[static_cast<std::size_t>(level)];
  const bool ascending = SortsAscending[static_cast<std::size_t>(level)];
  while (a < b) {
    // A copy, since the swaps below may move the pivot's item while it is still being compared
    // with.
    const TChosenFile_BaseRec pivot = items[static_cast<std::size_t>((a + b) / 2)].data;
    std::int32_t i = a, j = b;
    do {
      // The comparisons are strict, so the scans stop at an item equal to the pivot and cannot run
      // out of the part. Sizes 5 1 4 2 with pivot 1: i stops at the 5 and j at the 1, the swap
      // gives 1 5 4 2, and the loop goes on with items 1 to 3. Equal items may change places, so
      // the sort is not stable.
      if (ascending) {
        while (Compare(items[static_cast<std::size_t>(i)].data, pivot, key) < 0) ++i;
        while (Compare(items[static_cast<std::size_t>(j)].data, pivot, key) > 0) --j;
      } else {
        while (Compare(items[static_cast<std::size_t>(i)].data, pivot, key) > 0) ++i;
        while (Compare(items[static_cast<std::size_t>(j)].data, pivot, key) < 0) --j;
      }
      // Both indexes step on even when they meet, which makes sure that the parts left over are
      // smaller than the whole.
      if (i <= j) {
        if (i != j) std::swap(items[static_cast<std::size_t>(i)], items[static_cast<std::size_t>(j)]);
        ++i;
        --j;
      }
    } while (i <= j);
    if (j - a < b - i) {
      if (a < j) QuickSort(a, j, level);
      a = i;
    } else {
      if (i < b) QuickSort(i, b, level);
      b = j;
    }
  }
}

void TSharedChosenFilesClass::Shuffle() {
  auto& items = files_.items_;
  std::mt19937_64 gen(static_cast<std::uint64_t>(
      std::chrono::system_clock::now().time_since_epoch().count()));
  // Needs at least one item, as size() - 1 would wrap round on an empty list; DoASort calls it
  // with two or more.
  std::uniform_int_distribution<std::size_t> pick(0, items.size() - 1);
  for (std::size_t p = 0; p < items.size(); ++p) {
    MyYieldProcess();
    std::size_t r = pick(gen);
    if (r != p) std::swap(items[p], items[r]);
  }
}

void TSharedChosenFilesClass::DoASort(bool main_sort_ascending) {
  Sorting = true;
  // The argument sets the direction of the first key; the second key is sorted upwards whatever it
  // says.
  SortsAscending = {main_sort_ascending, true, true};
  SortsWanted = {true, true, false};
  const std::int32_t count = FileCount();
  if (count >= 2) {
    Has_Sorted = true;
    if (CurrentSort[0] == chosen_randomico) {
      Shuffle();
    } else {
      // The list is sorted on the first key alone. The loop after it finds runs of items equal on
      // that key and sorts each run on the second: with sizes 10, 10, 20 the run 0 to 1 is sorted
      // again and the single 20 is left alone.
      QuickSort(0, count - 1, 0);
      if (SortsWanted[1]) {
        auto& items = files_.items_;
        std::int32_t i = 0;
        while (i < count) {
          std::int32_t j = i + 1;
          while (j < count && Compare(items[static_cast<std::size_t>(j)].data,
                                      items[static_cast<std::size_t>(i)].data, CurrentSort[0]) == 0)
            ++j;
          if (j - i >= 2) QuickSort(i, j - 1, 1);
          i = j;
        }
      }
    }
  }
  Sorting = false;
}

// Removes records that agree in size, date, entry number, folder number and name, keeping the
// first of them. Two records of a file that differ in date both stay, where RemoveDuplicates would
// drop one.
void TSharedChosenFilesClass::CheckDuplicates() {
  const TChosenFileStage remembered = CurrentSort;
  CurrentSort[0] = chosen_tamanho;
  DoASort(true);
  std::set<std::tuple<std::int64_t, double, std::int32_t, std::int32_t, WideString>> seen;
  DeleteWhere([&](const TChosenFile_BaseRec& d) {
    // emplace answers false in second when the same values are there already, which dooms this
    // record.
    return !seen.emplace(d.size_bytes, d.file_datetime, d.zip_entry_number, d.folder_number,
                         d.short_filename)
                .second;
  });
  // Puts the caller's keys back and sorts by them, upwards; the order the list had before the call
  // is not kept.
  CurrentSort = remembered;
  DoASort(true);
}

// Compares size, folder number and name, without the date. Unlike CheckDuplicates it leaves the
// list sorted by size and the first sort key set to size.
void TSharedChosenFilesClass::RemoveDuplicates() {
  CurrentSort[0] = chosen_tamanho;
  DoASort(true);
  std::set<std::tuple<std::int64_t, std::int32_t, WideString>> seen;
  DeleteWhere([&](const TChosenFile_BaseRec& d) {
    return !seen.emplace(d.size_bytes, d.folder_number, d.short_filename).second;
  });
}

// --- folder collection -----------------------------------------------------------------

bool FileNameMatchesMask(WideView name, WideView mask) {
  std::size_t start = 0;
  bool any_pattern = false;
  // start may equal the mask's size, which lets an empty mask and an empty last piece through the
  // loop once; end + 1 then lies past the size and ends it.
  while (start <= mask.size()) {
    std::size_t end = mask.find(u';', start);
    if (end == WideView::npos) end = mask.size();
    // "*.txt; *.html" gives two patterns, the blank after the semicolon trimmed. Empty pieces are
    // skipped, so ";" holds no pattern and takes every name, as an empty mask does.
    WideView pat = TrimView(mask.substr(start, end - start));
    if (!pat.empty()) {
      any_pattern = true;
      // "*.*" is a case of its own because GlobMatch would ask for a dot, while here it takes
      // names without one too.
      if (pat == u"*.*" || GlobMatch(name, pat)) return true;
    }
    start = end + 1;
  }
  return !any_pattern;  // an empty mask takes every name
}

std::int32_t TSharedChosenFilesClass::AddedFolderContents(WideView path, WideView mask, bool look_in_zips,
                                                          bool recurse) {
  // The walk adds files without looking for duplicates and raises this flag when it meets a folder
  // that was known before; the costly check at the end is then made only if it can find something.
  check_duplicates_needed_ = false;
  Processing_Files = true;
  std::int32_t added = 0;
  std::error_code ec;
  WideString folder = WideFromPath(fs::absolute(PathFromWide(path), ec).lexically_normal());
  while (folder.size() > 1 && folder.back() == kSep) folder.pop_back();
  if (!ec) {
    // Folder numbers below this were in the list before the walk. Numbers from here on belong to
    // folders the walk itself has brought in.
    collect_folders_before_ = folders_.Count();
    CollectFolder(folder, mask, look_in_zips, recurse, added);
  }
  Processing_Files = false;
  // Runs after the walk is over, and also after one that was stopped. It sorts the set, so the
  // order of the files may change here. The count returned is that of the files put in, before
  // this removal.
  if (check_duplicates_needed_) CheckDuplicates();
  return added;
}

// The loops of the walk and of the two whole-set checks test this flag before each file and stop
// there. What has been added or changed up to then stays.
void TSharedChosenFilesClass::StopCollecting() { Processing_Files = false; }

void TSharedChosenFilesClass::CollectFolder(const WideString& folder, WideView mask, bool look_in_zips,
                                            bool recurse, std::int32_t& added) {
  if (!Processing_Files) return;
  auto known_before = [this](WideView f) {
    std::int32_t i = folders_.IndexOf(f);
    return i >= 0 && i < collect_folders_before_;
  };
  // Files of this folder may be in the set already, so the check at the end is asked for.
  if (known_before(folder)) check_duplicates_needed_ = true;
  if (OnFolder) OnFolder(folder);

  // The folder is opened once: its entries are read from it, and its files
  // are looked at by name inside it (a path's every folder looked up again
  // for each file is felt over thousands of texts before the first is
  // read). It is closed before the walk goes down into its subfolders.
  const std::string folder_native = PathFromWide(folder).native();
  // Closes the folder on an early return as well. Close clears the pointer, so that the destructor
  // after an explicit Close does not close it a second time.
  struct TFolderHandle {
    DIR* dir;
    ~TFolderHandle() { Close(); }
    void Close() {
      if (dir != nullptr) ::closedir(dir);
      dir = nullptr;
    }
  };
  TFolderHandle handle{::opendir(folder_native.c_str())};
  // A folder that cannot be opened gives -1: both lists stay empty, and the walk goes on with its
  // neighbours.
  const int dir_fd = handle.dir != nullptr ? ::dirfd(handle.dir) : -1;
  // The names of the folder's regular files and of its subfolders (not
  // those reached through a link), each entry's kind taken from the folder
  // where it says it, else from the entry (links followed).
  std::vector<std::string> files, subfolders;
  if (dir_fd >= 0) {
    auto kind_of = [dir_fd](const char* name, int flags) {
      struct stat st {};
      // A failed look gives 0, which is neither a folder nor a regular file, so the entry is left
      // out.
      return ::fstatat(dir_fd, name, &st, flags) == 0 ? st.st_mode & S_IFMT : 0;
    };
    while (const dirent* entry = ::readdir(handle.dir)) {
      const char* name = entry->d_name;
      if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
      // The kind in the directory entry saves a look at the file; some file systems do not give it
      // and answer DT_UNKNOWN.
      if (entry->d_type == DT_DIR) {
        subfolders.emplace_back(name);
      } else if (entry->d_type == DT_REG) {
        files.emplace_back(name);
      } else if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
        const auto kind = kind_of(name, 0);
        if (kind == S_IFDIR) {
          // The first look followed links, so an entry of unknown kind needs a second one to tell
          // a real folder from a link to one. Links to folders are left out, which also keeps a
          // link to a parent from sending the walk round in circles; links to files are taken.
          if (entry->d_type == DT_UNKNOWN && kind_of(name, AT_SYMLINK_NOFOLLOW) != S_IFLNK)
            subfolders.emplace_back(name);
        } else if (kind == S_IFREG) {
          files.emplace_back(name);
        }
      }
    }
  }
  // Every entry is the folder's path and a name: the names sort as the
  // paths do.
  std::sort(files.begin(), files.end());
  std::sort(subfolders.begin(), subfolders.end());
  auto full_path = [&folder_native](const std::string& name) {
    std::string full = folder_native;
    // The root already ends in '/', so no second one is added.
    if (full.empty() || full.back() != '/') full.push_back('/');
    full += name;
    return full;
  };

  // Room for the folder's files at once, growing as a vector grows (a walk
  // may meet many folders).
  std::vector<TChosenFileHolder>& items = files_.items_;
  // Grows to what is needed or to twice the old capacity, whichever is more: with room for 100, 90
  // held and 20 to come, it becomes max(110, 200) = 200. Reserving the exact number in each folder
  // would copy the list again and again.
  if (items.capacity() < items.size() + files.size()) {
    // Its fresh pages are committed together, not a fault every 4 KiB.
    ReserveReadied(items, std::max(items.size() + files.size(), 2 * items.capacity()));
    if (file_keys_made_) file_keys_.reserve(items.capacity());
  }
  // The folder's number in the list of folders, once a file of it is in.
  std::int32_t folder_number = -1;
  for (const std::string& leaf : files) {
    if (!Processing_Files) return;
    MyYieldProcess();
    WideString name = Utf8ToUtf16(leaf);
    // One look at the file for its time and size.
    struct stat st {};
    // Flag 0 follows a link, so size and date are those of the file it leads to. A file that has
    // gone since the folder was read is passed over.
    if (::fstatat(dir_fd, leaf.c_str(), &st, 0) != 0) continue;
    TChosenFile_BaseRec rec;
    rec.file_datetime = FileTimeToDateTime(st.st_mtim);
    rec.julian_date = DateTimeToJulianAddingConst(rec.file_datetime);
    rec.words = -1;
    // Name and contents must both say zip. A file that merely has the name goes on as an ordinary
    // text. The mask is applied to the entries, not to the archive's own name.
    if (look_in_zips && IsZipArchiveName(name)) {
      const fs::path file(full_path(leaf));
      if (IsZipFile(file)) {
        const std::int32_t n = AddZipEntries(file, mask, rec, true);
        if (n > 0) {
          added += n;
          ++extra_.zips_added;
        }
        // The archive itself is not added as a text, even if none of its entries was taken.
        continue;
      }
    }
    // The name is tested again although it may end in ".zip": such a file gets here when zips are
    // not looked into or when it is not one.
    if (!FileNameMatchesMask(name, mask)) continue;
    if (!S_ISREG(st.st_mode) || st.st_size <= 0) continue;
    rec.folder_number = folder_number;  // -1: looked up by the folder's path
    rec.size_bytes = static_cast<std::int64_t>(st.st_size);
    rec.short_filename = std::move(name);
    if (AddedAFile(std::move(rec), folder)) {
      ++added;
      // The first file added looks up or creates the folder; the files after it take the number
      // from here.
      folder_number = items.back().data.folder_number;
    }
  }
  // Closed before the recursion, so the walk holds one folder open at a time however deep the tree
  // goes.
  handle.Close();
  if (!recurse) return;
  for (const std::string& sub : subfolders) {
    if (!Processing_Files) return;
    CollectFolder(Utf8ToUtf16(full_path(sub)), mask, look_in_zips, recurse, added);
  }
}

std::int32_t TSharedChosenFilesClass::AddZipEntries(const fs::path& file, WideView mask,
                                                    const TChosenFile_BaseRec& dated, bool in_walk) {
  const WideString archive = WideFromPath(file);
  if (OnZipRead) OnZipRead(archive);
  MyYieldProcess();
  std::int32_t added = 0;
  for (const auto& e : ZipEntries(file)) {
    if (e.is_directory || e.size == 0) continue;
    std::size_t p = e.name.rfind(u'/');
    // The mask is matched against the last part of the entry's name: for "a/b.txt" it sees
    // "b.txt".
    if (!FileNameMatchesMask(p == WideString::npos ? WideView(e.name) : WideView(e.name).substr(p + 1), mask)) continue;
    WideString zfolder;
    // Takes the date and the other preset fields of the archive's record; name, folder, number and
    // size are the entry's own.
    TChosenFile_BaseRec zrec = dated;
    SplitFolderAndName(ZipFileFullFileName(archive, e.name), zfolder, zrec.short_filename);
    // The folder is made of the archive's path and the entry's inner folder, so it has to be
    // looked up by its path.
    zrec.folder_number = -1;
    zrec.zip_entry_number = static_cast<std::int32_t>(e.index + 1);
    zrec.size_bytes = static_cast<std::int64_t>(e.size);
    bool ok;
    if (in_walk) {
      // A folder known before the walk may hold the same entries already:
      // the walk removes duplicates at its end.
      const std::int32_t before = folders_.IndexOf(zfolder);
      if (before >= 0 && before < collect_folders_before_) check_duplicates_needed_ = true;
      ok = AddedAFile(std::move(zrec), zfolder);
    } else {
      // Outside a walk no removal follows, so each entry is checked before it is added.
      ok = AddIfNotInAlready(zrec, zfolder);
    }
    if (ok) ++added;
  }
  return added;
}

// Answers -1 for an archive that cannot be read and 0 for one that can be but gave nothing new,
// for example because the mask fits no entry or the entries are in the set already.
std::int32_t TSharedChosenFilesClass::AddedZipArchiveContents(WideView archive, WideView mask) {
  std::error_code ec;
  const fs::path file = fs::absolute(PathFromWide(archive), ec).lexically_normal();
  if (ec || !IsZipFile(file) || ZipEntryCount(file) < 0) {
    if (keeping_log) AddToLogFile(Format(u"%s: not a zip archive that can be read; nothing added", {archive}));
    return -1;
  }
  const fs::file_time_type time = fs::last_write_time(file, ec);
  if (ec) return -1;
  TChosenFile_BaseRec dated;
  dated.file_datetime = FileTimeToDateTime(time);
  dated.julian_date = DateTimeToJulianAddingConst(dated.file_datetime);
  dated.words = -1;
  const std::int32_t added = AddZipEntries(file, mask, dated, false);
  if (added > 0)
    ++extra_.zips_added;
  else if (keeping_log)
    AddToLogFile(Format(u"%s: the zip archive holds no text to add", {archive}));
  return added;
}

// Goes by the extension alone, in upper or lower case; the callers that open the file ask
// IsZipFile about its contents.
bool IsZipArchiveName(WideView name) { return Lowered(ExtensionOf(name)) == u".zip"; }

// --- whole-set checks ------------------------------------------------------------------

std::int32_t TSharedChosenFilesClass::CheckFilesExist() {
  Processing_Files = true;
  const std::int32_t total = FileCount();
  std::int32_t visited = 0;
  std::int32_t i = 0;
  // FileCount is asked for again each time because the loop deletes as it goes. After a deletion
  // the next file has moved to index i, so i does not advance.
  while (Processing_Files && i < FileCount()) {
    MyYieldProcess();
    // Uses the files visited and the number at the start, not i, which falls behind after
    // deletions. Four files report 0, 25, 50 and 75 whether or not some are removed. The product
    // is formed in 64 bits, so large sets do not overflow.
    if (OnFilesPercent) OnFilesPercent(total > 0 ? static_cast<int>(std::int64_t{visited} * 100 / total) : 0);
    ++visited;
    bool exists;
    WideString full = FullFilename(i);
    if (files_.items_[static_cast<std::size_t>(i)].data.zip_entry_number > 0) {
      WideString archive, entry;
      // For a zipped text both the archive and the entry must still be there; the entry is found
      // by its name, not by the stored number.
      exists = SplitZipFileFullFileName(full, archive, entry) && DriveAndFileExist(archive) &&
               FindZipEntry(PathFromWide(archive), entry) >= 0;
    } else {
      exists = DriveAndFileExist(full);
    }
    if (exists)
      ++i;
    else
      Delete(i);
  }
  Processing_Files = false;
  return FileCount();
}

bool TSharedChosenFilesClass::ReadKindBytes(std::int32_t index, std::int64_t limit,
                                            std::vector<std::uint8_t>& out, bool& truncated) const {
  out.clear();
  truncated = false;
  // The index is not checked here; the caller has to pass one within the list.
  const auto& d = files_.items_[static_cast<std::size_t>(index)].data;
  WideString full = FullFilename(index);
  if (d.zip_entry_number > 0) {
    WideString archive, entry;
    if (!SplitZipFileFullFileName(full, archive, entry)) return false;
    const fs::path apath = PathFromWide(archive);
    const std::int64_t e = FindZipEntry(apath, entry);
    if (e < 0) return false;
    // Only the bytes the check needs are inflated.
    TZipEntryReader reader(apath, e);
    constexpr std::int64_t kPiece = 64 * 1024;
    while (static_cast<std::int64_t>(out.size()) < limit) {
      const std::size_t at = out.size();
      // The last piece is cut to what is left: a limit of 100 KiB is read as 64 and 36.
      const std::int64_t want = std::min(kPiece, limit - static_cast<std::int64_t>(at));
      out.resize(at + static_cast<std::size_t>(want));
      const std::int64_t n = reader.Read(out.data() + at, want);
      if (n < 0) {
        out.clear();
        return false;
      }
      out.resize(at + static_cast<std::size_t>(n));
      // A short piece means the entry ended before the limit, so truncated stays false.
      if (n < want) return true;
    }
    // The limit was reached. If the entry ends exactly there, nothing was cut off.
    truncated = !reader.AtEnd();
  } else if (!ReadFilePrefix(PathFromWide(full), limit, out, truncated)) {
    return false;
  }
  return true;
}

void TSharedChosenFilesClass::CheckForUnicode(bool thorough, bool& mixed_formats, bool& someUTF8) {
  mixed_formats = false;
  someUTF8 = false;
  Processing_Files = true;
  const std::int32_t count = FileCount();
  Byte previous = 0;
  std::vector<std::uint8_t> bytes;
  for (std::int32_t i = 0; Processing_Files && i < count; ++i) {
    MyYieldProcess();
    if (OnFilesPercent) OnFilesPercent(static_cast<int>(std::int64_t{i} * 100 / count));
    Byte kind = 0;
    bool truncated = false;
    // A text that cannot be read gets kind 0 and still takes part in the comparison with its
    // neighbours.
    if (ReadKindBytes(i, thorough ? kThoroughKindBytes : kQuickKindBytes, bytes, truncated)) {
      kind = DetectTextKind(bytes, truncated);
      // Added to the kind as a flag, so a zipped and an unzipped text in the same encoding count
      // as mixed formats.
      if (files_.items_[static_cast<std::size_t>(i)].data.zip_entry_number > 0) kind |= kind_zipped;
    }
    SetFileKind(i, kind);
    // Comparing neighbours is enough: if no two neighbours differ, the whole set is of one kind.
    if (i > 0 && kind != previous) mixed_formats = true;
    if (kind & kind_utf8) someUTF8 = true;
    previous = kind;
  }
  // Reported after an early stop too.
  if (OnFilesPercent) OnFilesPercent(100);
  Processing_Files = false;
}

void TSharedChosenFilesClass::ConvertUTF8sToUnicode(std::uint16_t code_page) {
  for (std::int32_t i = 0; i < FileCount(); ++i) {
    MyYieldProcess();
    auto& d = files_.items_[static_cast<std::size_t>(i)].data;
    // Compares the whole value, so a kind that carries the zip flag, UTF-16 in either byte order
    // and a text that has not been checked (kind 0, if that is neither of the two) are left alone.
    if (d.contents_kind != kind_single_byte && d.contents_kind != kind_utf8) continue;
    if (d.zip_entry_number > 0) continue;
    WideString full = FullFilename(i);
    if (!DriveAndFileExist(full)) continue;
    fs::path path = PathFromWide(full);
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(path, bytes, kMaxConvertedTextBytes)) {
      AddToLogFile(Format(u"Could not read %s to convert it to UTF-16", {full}));
      continue;
    }
    std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // The UTF-8 mark is taken off, or it would be decoded into a character at the start of the
    // text.
    if (view.size() >= 3 && view.substr(0, 3) == "\xEF\xBB\xBF") view.remove_prefix(3);
    // The bytes decide, not the stored kind: valid UTF-8, which plain ASCII is too, is decoded as
    // such, and anything else through the given code page.
    WideString text = IsValidUtf8(view) ? Utf8ToUtf16(view) : CodePageToWide(code_page, view);
    TUtf16TextBytes out;
    out.Add(text);
    // On a failure the record is left untouched, so its size and kind still describe the old
    // contents.
    if (!ReplaceFileContents(path, out.Bytes())) {
      AddToLogFile(Format(u"Could not convert %s to UTF-16", {full}));
      continue;
    }
    // The file is now another size: keep the totals and the duplicate index
    // true to it.
    UnindexFile(d);
    extra_.total_bytes += static_cast<std::int64_t>(out.Size()) - d.size_bytes;
    d.size_bytes = static_cast<std::int64_t>(out.Size());
    d.contents_kind = kind_utf16;
    // Entered again under the new size. The old key had to be taken out before the size was
    // changed, since the size is part of it.
    IndexFile(d);
  }
}

// Tries the sure signs first: a byte order mark, then valid UTF-8 with at least one byte above 7F,
// then the places of zero bytes. What fits none of these, plain ASCII included, is single-byte.
Byte DetectTextKind(std::span<const std::uint8_t> b, bool truncated) {
  const std::size_t n = b.size();
  if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE) return kind_utf16;
  if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) return kind_utf16_be;
  if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) return kind_utf8;
  // Pure ASCII is not reported as UTF-8. It goes on to the zero-byte test, because English text in
  // UTF-16 without a mark also has no byte above 7F.
  if (std::any_of(b.begin(), b.end(), [](std::uint8_t c) { return c >= 0x80; })) {
    std::size_t end = n;
    if (truncated && n > 0) {
      // Leave out a sequence cut off by the end of the bytes looked at.
      std::size_t i = n - 1;
      while (i > 0 && n - i < 4 && (b[i] & 0xC0) == 0x80) --i;
      // The loop has stepped back over up to three continuation bytes. With E2 82 at the end, b[i]
      // is E2, which needs 3 bytes; only 2 are there, so end leaves both out. Without this a good
      // UTF-8 text would fail for being cut.
      if (b[i] >= 0xC0) {
        std::size_t need = b[i] >= 0xF0 ? 4 : (b[i] >= 0xE0 ? 3 : 2);
        if (n - i < need) end = i;
      }
    }
    if (IsValidUtf8(std::string_view(reinterpret_cast<const char*>(b.data()), end))) return kind_utf8;
  }
  if (n >= 4) {
    std::size_t even_zero = 0, odd_zero = 0;
    // Counts zeros at even and odd places, pair by pair; an odd last byte is left out.
    for (std::size_t i = 0; i + 1 < n; i += 2) {
      even_zero += b[i] == 0;
      odd_zero += b[i + 1] == 0;
    }
    const std::size_t pairs = n / 2;
    // Latin text in little-endian UTF-16 has its zeros at the odd places. 61 00 62 00 has 2 pairs,
    // 2 odd zeros and no even one: 4 > 2 and 0 < 2, so it is UTF-16. The second condition keeps
    // out data that is full of zeros at both places.
    if (odd_zero * 2 > pairs && even_zero * 4 < odd_zero) return kind_utf16;
    if (even_zero * 2 > pairs && odd_zero * 4 < even_zero) return kind_utf16_be;
  }
  return kind_single_byte;
}

// --- streams ------------------------------------------------------------------------------

bool TSharedChosenFilesClass::SaveToStream(TStream& stream) {
  try {
    const std::int32_t signature = CurrentSignature(tool_controller);
    // Layout of the check record: the signature at 0, the version at 8, the text's length at 16
    // and the text from 17 on; the rest stays zero. ReadFromStream uses the same offsets.
    std::array<Byte, kChosenCheckRecordSize> check{};
    for (int i = 0; i < 4; ++i) check[static_cast<std::size_t>(i)] = Byte(std::uint32_t(signature) >> (8 * i));
    for (int i = 0; i < 4; ++i) check[static_cast<std::size_t>(8 + i)] = Byte(std::uint32_t(version) >> (8 * i));
    std::string text = CheckText(signature).substr(0, kCheckTextMax);
    check[16] = static_cast<Byte>(text.size());
    std::memcpy(check.data() + 17, text.data(), text.size());
    stream.WriteBytes(check);

    // ReadFromStream takes version 0 to mean a single-byte folder list. The list is written in
    // 16-bit units below, so the version must not stay 0.
    extra_.layout_version = std::max(extra_.layout_version, 2);
    extra_.WriteToStream(stream);

    // The order from here on is the count, then for each file its record, name and jump list, then
    // folders and notes. The stream has no marks between them, so the reader must follow the same
    // order.
    stream.WriteInt32(FileCount());
    for (const auto& item : files_.items_) {
      MyYieldProcess();
      WriteChosenFileRec(stream, item.data);
      WriteAString(stream, item.data.short_filename);
      if (item.data.jump_to_list)
        item.data.jump_to_list->SaveToStream(stream);
      else
        stream.WriteInt32(0);
    }
    WriteListText(stream, folders_.Items());
    WriteListText(stream, notes_.Items());
    return true;
  } catch (...) {
    // What was written before the failure is still in the stream; the false result tells the
    // caller not to keep it.
    LogCaughtFailure("writing the chosen texts");
    return false;
  }
}

bool TSharedChosenFilesClass::ReadFromStream(TStream& stream) {
  try {
    std::array<Byte, kChosenCheckRecordSize> check{};
    if (!stream.TryReadBuffer(check.data(), kChosenCheckRecordSize)) return false;
    const std::int32_t signature = Le32(check.data());
    // A stream with another signature is refused before anything else in it is used.
    if (signature != CurrentSignature(tool_controller)) return false;
    const int len = check[16];
    // The length is a byte from the file and could be up to 255, so it is checked before that many
    // characters are taken out of the record.
    if (len > kCheckTextMax) return false;
    if (std::string(reinterpret_cast<const char*>(check.data() + 17), static_cast<std::size_t>(len)) !=
        CheckText(signature).substr(0, kCheckTextMax))
      return false;
    const std::int32_t stored_version = Le32(check.data() + 8);

    // Everything is read into locals, so a damaged stream leaves the present set as it was.
    TExtraStats extra;
    extra.ReadFromStream(stream);
    const std::int32_t n = stream.ReadInt32();
    // Each file takes at least its record, an empty name and an empty list.
    stream.CheckCount(n, kChosenFileRecStoredSize + 4 + 4);
    std::vector<TChosenFileHolder> items;
    items.reserve(static_cast<std::size_t>(n));
    // Added up anew from the sizes; it replaces the stored total at the end, so the total agrees
    // with the records.
    std::int64_t total_bytes = 0;
    for (std::int32_t i = 0; i < n; ++i) {
      MyYieldProcess();
      TChosenFile_BaseRec rec;
      TChosenFileRecFromStream(stream, rec);
      if (rec.size_bytes < 0) throw EReadError("a chosen text has a negative size");
      rec.short_filename = ReadAString(stream);
      rec.jump_to_list = std::make_shared<TCVLongintList>();
      // A jump list that does not load makes the rest unreadable, as there is no telling where the
      // next record would begin.
      if (!rec.jump_to_list->LoadFromStream(stream)) return false;
      // A size no file has, or sizes whose total no corpus has, are damage.
      if (rec.size_bytes < 0 || __builtin_add_overflow(total_bytes, rec.size_bytes, &total_bytes)) return false;
      items.emplace_back(std::move(rec));
    }
    std::vector<WideString> folders = SplitLines(ReadListText(stream, extra.layout_version == 0));
    WideString notes(TrimView(ReadListText(stream, false)));

    // The stream has been read to the end of the notes; the set is replaced from here on.
    version = stored_version;
    extra_ = extra;
    files_.items_ = std::move(items);
    folders_.Clear();
    // Add and not GetFolderInfo: a path that comes twice must keep both places, or the folder
    // numbers after it would point to the wrong lines.
    for (const auto& f : folders) folders_.Add(f);
    notes_.SetText(notes);
    RebuildIndex();
    extra_.total_bytes = total_bytes;
    return true;
  } catch (...) {
    LogCaughtFailure("reading the chosen texts");
    return false;
  }
}

// --- the exchange file ------------------------------------------------------------------

WideString TCVFileDetails::TempFilename() const {
  // The name is made from the tool's own, so saving and loading by the same tool meet in one file
  // of the private temporary folder.
  return WideFromPath(PrivateTempFolder() / PathFromWide(Tool_Name(Tool()) + u".chosen_texts"));
}

bool TCVFileDetails::SavedToTempFile() {
  WideString name;
  bool ok = false;
  // TempFilename is inside the try block too, so trouble with the temporary folder also ends in
  // false and not in an exception.
  try {
    name = TempFilename();
    ok = SaveAllChosenToFile(name);
  } catch (...) {
    LogCaughtFailure("saving the chosen texts to the exchange file");
    ok = false;
  }
  if (keeping_log && ok) AddToLogFile(Format(u"%s saved %s", {name, WideView(u"YES")}));
  return ok;
}

bool TCVFileDetails::LoadedChosenFromTempFile() {
  try {
    return ReadChosenFromExchangeFile(TempFilename());
  } catch (...) {
    LogCaughtFailure("loading the chosen texts from the exchange file");
    return false;
  }
}

bool TCVFileDetails::SaveAllChosenToFile(WideView file_name) {
  // The result of SaveToStream goes on to ReplaceFileWith, which thereby learns of a write that
  // failed part way.
  return ReplaceFileWith(PathFromWide(file_name), [this](TStream& s) { return SaveToStream(s); });
}

bool TCVFileDetails::ReadChosenFromExchangeFile(WideView file_name) {
  // Cleared before the file is looked for, so a missing or damaged file leaves an empty set.
  // ReadFromStream called on its own keeps the old set when it fails.
  ClearThem();
  if (!DriveAndFileExist(file_name)) return false;
  try {
    TFileStream s(PathFromWide(file_name), TFileStream::Mode::OpenRead);
    return ReadFromStream(s);
  } catch (...) {
    LogCaughtFailure("opening an exchange file of chosen texts");
    return false;
  }
}

}  // namespace cv7
