// The set of chosen text files of one tool: the files (each a short name plus
// the index of its folder in a folder list), the folders, free-text notes, a
// few totals, and the per-file details the engines fill in while they work
// (running words, concordance hits, detected text kind, wanted state).
//
// A text inside a zip archive is named like any other text by its folder and
// short name, so that folder + '/' + short name is its zip full name
// ("/corpus/set.zip|texts/a.txt": folder "/corpus/set.zip|texts", short name
// "a.txt"); its zip_entry_number (1-based, archive order) is above 0.
//
// Stream form of the whole set (little-endian):
//   57 bytes   check record: int32 signature of the controller tool, 4 zero
//              bytes, int32 version, 4 zero bytes, byte n (<= 40), 40 bytes
//              of single-byte text "CORVANTIS_CHOSEN_TEXTS_(<signature>)",
//              zero-filled
//   40 bytes   extra statistics: int64 total bytes, int32 zip archives added,
//              int32 layout version (>= 2), 24 bytes carried as they are
//   int32 n    number of files, then n times:
//              64-byte record (see WriteChosenFileRec), AString short name,
//              jump-to list (int32 count + count int32 values)
//   folders    int32 L + L UTF-16 units: the folder paths, each followed by
//              CR LF (layout version 0: L single-byte characters)
//   notes      the same form as the folders
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "platform/base_types.h"
#include "platform/code_pages.h"
#include "platform/stream.h"
#include "stats_headings_dialogs/print_utilities.h"
#include "suite/general/string_lists.h"
#include "suite/general/useful_classes.h"

namespace cv7 {

// --- per-file values -----------------------------------------------------------

// Bits of the contents-kind set detected when a text is read.
enum : Byte {
  kind_single_byte = 0x01,  // "A"
  kind_utf8 = 0x02,         // "8"
  kind_utf16 = 0x04,        // "U"
  kind_d3 = 0x08,           // "D"
  kind_d4 = 0x10,           // "D"
  kind_zipped = 0x20,       // "Z"
  kind_utf16_be = 0x40,     // "UB"
};

// The wanted state of a text.
enum TFileWantedType : Byte {
  fw_not_checked = 0,  // shown "??"
  fw_ok = 1,           // found and used
  fw_not_found = 2,    // "not found"
};

// One chosen file. Bytes 0-63 of the record are streamed field by field (see
// WriteChosenFileRec); the bytes no field names are carried unchanged and are
// zero in a new record.
struct TChosenFile_BaseRec {
  std::int32_t folder_number = 0;     // 0   index into the folder list
  std::int32_t zip_entry_number = 0;  // 4   > 0: 1-based entry of a zip archive
  double file_datetime = 0;           // 8   last-write date and time
  std::int64_t size_bytes = 0;        // 16
  std::int32_t words = 0;             // 24  running words, -1 unknown
  bool encrypted = false;             // 28
  std::array<Byte, 3> unnamed_29{};   // 29
  Byte wanted = fw_not_checked;       // 32
  Byte contents_kind = 0;             // 33
  std::array<Byte, 2> unnamed_34{};   // 34
  std::int32_t rec_version = 0;       // 36
  double julian_date = 0;             // 40  the text's date (Julian day number)
  std::int32_t hits = 0;              // 48  concordance lines found
  std::array<Byte, 8> unnamed_52{};   // 52
  // 60: byte positions to jump to in this text; shared by copies of the
  // record, owned by the set's item.
  std::shared_ptr<TCVLongintList> jump_to_list;
  WideString short_filename;  // 64: file name without folder
};

// What callers receive for one file: the record and its folder path.
struct TChosenFileDetailsFullRec : TChosenFile_BaseRec {
  WideString folder_path;  // 72
};

// Sizes of the stored forms.
inline constexpr int kChosenFileRecStoredSize = 64;
inline constexpr int kExtraStatsSize = 40;
inline constexpr int kChosenCheckRecordSize = 57;
// Record layout version written at least.
inline constexpr std::int32_t kChosenFileRecVersion = 2;

// Writes bytes 0-63 of the record: folder_number stored as
// -(folder_number + 1), rec_version raised to at least 2, bytes 60-63 zero.
void WriteChosenFileRec(TStream& stream, const TChosenFile_BaseRec& rec);
// Reads those 64 bytes back (a negative stored folder number s gives
// -s - 1; a stored value of 0 or more is taken as it is). The jump-to list
// and the short name are left alone. Raises EReadError on a short stream.
void TChosenFileRecFromStream(TStream& stream, TChosenFile_BaseRec& rec);

// The 40-byte extra statistics of a set.
struct TExtraStats {
  std::int64_t total_bytes = 0;
  std::int32_t zips_added = 0;
  std::int32_t layout_version = 0;  // 0: folder names stored as single-byte text
  std::array<Byte, 24> unnamed_16{};
  void WriteToStream(TStream& stream) const;
  void ReadFromStream(TStream& stream);  // EReadError on a short stream
};

// --- sort keys -------------------------------------------------------------------

enum TChosenFileSort_type : Byte {
  chosen_caminho = 0,          // folder
  chosen_nome_arquivo = 1,     // short name (case ignored)
  chosen_tamanho = 2,          // size
  chosen_palavras = 3,         // running words
  chosen_tipo_de_arquivo = 4,  // contents kind
  chosen_randomico = 5,        // random order
  chosen_data_textual = 6,     // Julian date
  chosen_whether_unwanted = 7, // wanted state
};
using TChosenFileStage = std::array<TChosenFileSort_type, 3>;

// --- lists -------------------------------------------------------------------------

// One chosen file of the list; owns its record's jump-to list (made when the
// record comes without one).
class TChosenFileHolder {
 public:
  explicit TChosenFileHolder(TChosenFile_BaseRec rec);
  TChosenFile_BaseRec data;
};

class TChosenFilesList {
 public:
  std::int32_t Count() const { return static_cast<std::int32_t>(items_.size()); }
  // Index errors are assertions.
  const TChosenFileHolder& Items(std::int32_t index) const;
  // Sorts every file's jump-to list ascending.
  void SortTheJumps();

 private:
  friend class TSharedChosenFilesClass;
  std::vector<TChosenFileHolder> items_;
};

// Folder paths (no trailing separator) in the order they were first needed;
// looked up through a hash of the exact path.
class TChosenFoldersList {
 public:
  std::int32_t Count() const { return static_cast<std::int32_t>(items_.size()); }
  const WideString& Strings(std::int32_t index) const;  // assertion out of range
  const WideString& operator[](std::int32_t index) const { return Strings(index); }
  // First index of exactly this path, or -1.
  std::int32_t IndexOf(WideView path) const;
  std::int32_t Add(WideView path);
  void Clear();
  const std::vector<WideString>& Items() const { return items_; }

 private:
  std::vector<WideString> items_;
  std::unordered_map<WideString, std::int32_t> first_index_;
};

class TChosenNotesList : public TMyStreamableStringlist {};

// --- the set -------------------------------------------------------------------------

class TSharedChosenFilesClass;
using TChosenFilesEvent = std::function<void(TSharedChosenFilesClass& sender)>;
// OnFolder gets the folder being collected, OnZipRead the archive being read.
using TChosenNameEvent = std::function<void(WideView name)>;
using TChosenPercentEvent = std::function<void(int percent)>;

class TSharedChosenFilesClass {
 public:
  // Largest text read whole into memory to be rewritten as UTF-16. Zip
  // entries are never read whole here: they are streamed under the
  // process-wide cap of platform/zip_archive.h.
  static constexpr std::int64_t kMaxConvertedTextBytes = std::int64_t{1} << 31;
  // Bytes looked at when classifying a text (a thorough check looks further).
  static constexpr std::int64_t kQuickKindBytes = 64 * 1024;
  static constexpr std::int64_t kThoroughKindBytes = 64 * 1024 * 1024;

  TSharedChosenFilesClass(bool ARestrictTo3LetterExtensions, Byte ATool,
                          TChosenFilesEvent AOnError = {});
  virtual ~TSharedChosenFilesClass();
  TSharedChosenFilesClass(const TSharedChosenFilesClass&) = delete;
  TSharedChosenFilesClass& operator=(const TSharedChosenFilesClass&) = delete;

  // Empties files, folders and notes; the total bytes become 0.
  void ClearThem();

  // --- adding ---
  // Adds one file by its full path (or a zip full name "archive|entry"):
  // refused when it does not exist, holds no bytes, is already chosen or has
  // a refused extension.
  bool ToolAddAFile(WideView LongFilename);
  // Adds unless a file of the same size, folder and short name is chosen.
  bool AddIfNotInAlready(const TChosenFile_BaseRec& rec, WideView folder_path);
  // The one place where a file enters the set (no duplicate check). A
  // folder_number below 0 or past the folder list is replaced by the index
  // of folder_path, which is added when new.
  bool AddedAFile(TChosenFile_BaseRec rec, WideView folder_path);

  // --- lookups ---
  // First file with this size, exact folder path and exact short name; -1.
  std::int32_t FileIndex(std::int64_t size, WideView folder_path, WideView short_name) const;
  // Index of the folder (exact comparison); -1 when absent.
  std::int32_t FolderIndex(WideView path) const;
  // Index of the folder, added when absent (brand_new then true).
  std::int32_t GetFolderInfo(WideView path, bool& brand_new);

  // The record with its folder path. Out of range: a zeroed record, and
  // OnError is called. Sets starting_a_folder and finishing_a_folder.
  TChosenFileDetailsFullRec GetFullFileDetails(std::int32_t index);
  void GetFullFileDetails(std::int32_t index, TChosenFileDetailsFullRec& details);
  // Every file's record, in order, for work handed to other threads ahead
  // of the texts' turns; the folder flags stay as they were, for the
  // caller's own turn through GetFullFileDetails sets them again.
  std::vector<TChosenFileDetailsFullRec> AllFullFileDetails();
  // The folder path of the file (empty out of range).
  WideString FolderName(std::int32_t index) const;
  // Folder + '/' + short name (for a zipped text its zip full name).
  WideString FullFilename(std::int32_t index) const;
  void FullFilename(std::int32_t index, WideString& name) const { name = FullFilename(index); }

  // 0 out of range.
  double GetFileJulianDate(std::int32_t index) const;
  Byte GetFileKind(std::int32_t index) const;
  // Setters do nothing out of range.
  void SetFileWords(std::int32_t index, std::int32_t words);
  void SetFileWanted(std::int32_t index, Byte wanted);
  void SetFileKind(std::int32_t index, Byte kind);
  void SetFileHits(std::int32_t index, std::int32_t hits);

  // TotalBytes split into divs equal parts: the exclusive end of each.
  std::vector<std::int64_t> ComputedByteDivisions(int divs) const;
  // A name for results: the short name without extension when there is one
  // file, otherwise "texts in <folder names>".
  WideString SuggestedFilename() const;

  // Ignored out of range.
  void Delete(std::int32_t index);
  // Adds every file of another set, re-indexing the folders here.
  void CopyFrom(const TSharedChosenFilesClass& another);
  // For a zipped text: its entry copied into a new private temporary file,
  // whose path is answered; empty otherwise or on failure.
  WideString TempFilewithZipOpened(std::int32_t index) const;

  // --- sorting and duplicates ---
  // Byte 0 -> key 1, byte 1 -> key 2, byte 2 -> key 3.
  void SetSortTo(std::uint32_t value);
  void DoASort(bool main_sort_ascending);
  // Deletes every later file equal in size, date-time, zip entry, folder and
  // short name to an earlier one; the sort keys are then restored and the
  // list sorted again.
  void CheckDuplicates();
  // Deletes every later file equal in size, folder and short name to an
  // earlier one; the list stays sorted by size.
  void RemoveDuplicates();

  // --- folder collection ---
  // Adds the files of path (and of its subfolders when recurse) whose names
  // match mask ("*" and "?" wildcards, exact case, several patterns
  // separated by ';'; "*.*" matches every name). With look_in_zips, zip
  // archives met there contribute their matching entries instead of being
  // added themselves. Empty files are skipped. Answers the number added.
  std::int32_t AddedFolderContents(WideView path, WideView mask, bool look_in_zips, bool recurse);
  // Adds the entries of one zip archive (its full path) whose names match
  // mask, each as a text of its own named by its zip full name, as the
  // folder walk adds an archive it meets: folders and entries stated empty
  // are skipped, and each entry is dated by the archive. An entry already
  // chosen is not added again. Answers the number added, or -1 when the file
  // is not a zip archive that can be read; both that and an archive that
  // gives no text are logged.
  std::int32_t AddedZipArchiveContents(WideView archive, WideView mask);
  void StopCollecting();

  // --- whole-set checks ---
  // Deletes missing files; answers the number left.
  std::int32_t CheckFilesExist();
  void CheckForUnicode(bool thorough, bool& mixed_formats, bool& someUTF8);
  // Rewrites every existing single-byte or UTF-8 text as UTF-16 little-endian
  // with a byte-order mark (replacing each file safely). Text that is not
  // well-formed UTF-8 is read in code_page.
  void ConvertUTF8sToUnicode(std::uint16_t code_page = CP_ACP);

  // --- streams ---
  // Replaces the set with the one in the stream. False, set unchanged, on any
  // failure (wrong check record, bad count, short stream).
  bool ReadFromStream(TStream& stream);
  bool SaveToStream(TStream& stream);

  // --- properties ---
  std::int32_t FileCount() const { return files_.Count(); }
  std::int32_t GetFileCount() const { return FileCount(); }
  std::int32_t FolderCount() const { return folders_.Count(); }
  const TChosenFilesList& Files() const { return files_; }
  const TChosenFoldersList& Folders() const { return folders_; }
  TChosenNotesList& Notes() { return notes_; }
  const TChosenNotesList& Notes() const { return notes_; }
  Byte Tool() const { return tool_; }
  std::int64_t TotalBytes() const { return extra_.total_bytes; }
  void SetTotalBytes(std::int64_t v) { extra_.total_bytes = v; }
  std::int32_t ZipsAdded() const { return extra_.zips_added; }
  void SetZipsAdded(std::int32_t v) { extra_.zips_added = v; }
  bool ThoroughCheckOfFileType() const { return thorough_check_; }
  void SetThoroughCheckOfFileType(bool v) { thorough_check_ = v; }
  bool RestrictTo3LetterExtensions() const { return restrict_extensions_; }
  TChosenFileSort_type MainSort() const { return CurrentSort[0]; }
  void SetMainSort(TChosenFileSort_type v) { CurrentSort[0] = v; }
  TChosenFileSort_type Sort2() const { return CurrentSort[1]; }
  void SetSort2(TChosenFileSort_type v) { CurrentSort[1] = v; }
  const TChosenFilesEvent& OnError() const { return on_error_; }
  TChosenNameEvent OnZipRead;
  TChosenNameEvent OnFolder;
  TChosenPercentEvent OnFilesPercent;

  // --- state ---
  std::int32_t version = 1;
  TChosenFileStage CurrentSort{chosen_caminho, chosen_caminho, chosen_caminho};
  std::array<bool, 3> SortsAscending{true, true, true};
  std::array<bool, 3> SortsWanted{true, true, false};
  bool Has_Sorted = false;
  bool Processing_Files = false;
  bool Sorting = false;
  bool starting_a_folder = false;
  bool finishing_a_folder = false;

 protected:
  // The record of one file given by full path or zip full name (time, size,
  // Julian date of the last write, words -1, folder_number -1) and its
  // folder. False when it does not exist, is not a regular file or entry,
  // or holds no bytes.
  bool RecordForFile(WideView LongFilename, TChosenFile_BaseRec& rec, WideString& folder) const;

 private:
  struct FileKey {
    std::int64_t size;
    std::int32_t folder;  // first folder index holding the path; -1 none
    WideString name;
    bool operator==(const FileKey&) const = default;
  };
  struct FileKeyHash {
    std::size_t operator()(const FileKey& k) const;
  };

  FileKey KeyOf(const TChosenFile_BaseRec& rec) const;
  // The index of the files' keys is made when first asked for (a folder
  // walk of thousands of files asks nothing of it), then kept up to date.
  void IndexFile(const TChosenFile_BaseRec& rec);
  void UnindexFile(const TChosenFile_BaseRec& rec);
  void RebuildIndex();
  void MakeFileKeys() const;
  bool KeyPresent(std::int64_t size, WideView folder_path, WideView short_name) const;

  int Compare(const TChosenFile_BaseRec& item, const TChosenFile_BaseRec& pivot,
              TChosenFileSort_type key) const;
  void QuickSort(std::int32_t a, std::int32_t b, int level);
  void Shuffle();
  void DeleteWhere(const std::function<bool(const TChosenFile_BaseRec&)>& doomed);
  void CollectFolder(const WideString& folder, WideView mask, bool look_in_zips, bool recurse,
                     std::int32_t& added);
  // The entries of the archive at file matching mask, dated as dated;
  // in_walk: added as the folder walk adds (duplicates removed at its end),
  // else only when not chosen yet. Answers the number added.
  std::int32_t AddZipEntries(const std::filesystem::path& file, WideView mask, const TChosenFile_BaseRec& dated,
                             bool in_walk);
  bool ReadKindBytes(std::int32_t index, std::int64_t limit, std::vector<std::uint8_t>& out,
                     bool& truncated) const;

  bool restrict_extensions_;
  Byte tool_;
  TChosenFilesEvent on_error_;
  bool thorough_check_ = false;
  bool check_duplicates_needed_ = false;
  std::int32_t collect_folders_before_ = 0;  // folders known when a collection began

  TChosenFilesList files_;
  TChosenNotesList notes_;
  TChosenFoldersList folders_;
  TExtraStats extra_;
  mutable std::unordered_map<FileKey, std::int32_t, FileKeyHash> file_keys_;
  mutable bool file_keys_made_ = false;
};

// What reading a list of chosen texts gave.
enum TVLFileReadMode : Byte {
  tvl_failed = 0,
  tvl_CV_Format = 1,  // the binary exchange file
  tvl_txt = 2,        // a plain-text list that gave at least one file
};

// The set printed as a table: what would go to the printer, page by page,
// with positions in printer pixels. AsText gives the same as plain text.
struct TChosenPrintCell {
  WideString text;
  std::int32_t x = 0;          // left edge, or right edge when right_aligned
  bool right_aligned = false;
};
struct TChosenPrintLine {
  std::int32_t top = 0;
  bool bold = false;
  std::vector<TChosenPrintCell> cells;
};
struct TChosenPrintout {
  WideString font_name;
  std::int32_t font_size = 0;    // points, at least 8
  std::int32_t line_height = 0;  // printer pixels
  TPrintRect page;               // printer pixels
  TPrintRect margins;            // the area inside the margins
  std::vector<std::vector<TChosenPrintLine>> pages;
  // Lines end with CR LF, cells are separated by a tab, and a form feed
  // starts each page after the first.
  WideString AsText() const;
};

// The chosen set with its exchange file: the set saved as one file per tool
// in the private temporary folder, so that the controller can read the texts
// of a finished computation. Also the plain-text list of chosen files and
// the printed table.
//
// Plain-text list: one text per line. A line holds tab-separated fields; the
// last field that names an existing file (a full path, a path relative to
// the list's folder, or a zip full name "archive|entry") is the text, and
// any other field becomes the current date text, which stays in force for
// the following lines until another field replaces it. The text's Julian
// date comes from the current date text when it reads as a date (see
// DateTextToJulian), else from the file's last-write time. Lines naming no
// existing non-empty file are skipped. Written lists are UTF-16
// little-endian with a byte-order mark, one full file name per line, CR LF;
// read lists may also be UTF-8 or single-byte text.
class TCVFileDetails : public TSharedChosenFilesClass {
 public:
  using TSharedChosenFilesClass::TSharedChosenFilesClass;

  // Largest plain-text list read.
  static constexpr std::int64_t kMaxPlainListBytes = 64 * 1024 * 1024;

  // <private temporary folder>/<tool name>.chosen_texts
  WideString TempFilename() const;
  // Saves the set to TempFilename(); logs the outcome when a log is kept.
  bool SavedToTempFile();
  // Replaces the set with the one in TempFilename().
  bool LoadedChosenFromTempFile();
  // The file is replaced safely: a failure leaves an older file as it was.
  bool SaveAllChosenToFile(WideView file_name);
  // Replaces the set with the one in the file; false (set cleared) when the
  // file is missing or not such a file.
  bool ReadChosenFromExchangeFile(WideView file_name);

  // Clears the set, then reads a ".txt" file (any case) as a plain-text list
  // and any other file as an exchange file.
  TVLFileReadMode ReadChosenFromFile(WideView file_name);
  // Adds the texts of a plain-text list (the set is not cleared first), then
  // the note "<n> text files loaded from <list>". tvl_txt when the set then
  // holds a file; tvl_failed when it holds none or the list cannot be read.
  TVLFileReadMode ReadChosenFromPlainTextFile(WideView file_name);
  // Writes the full file names as a plain-text list (replacing the file
  // safely). False when the file could not be written.
  bool WriteAllChosenToFileAsPlainText(WideView file_name) const;

  // The table of the set as it would be printed on the page of printer
  // (without page geometry: A4 at 300 pixels per inch): the title
  // "<tool name> text files" and the column headings in bold, then one line
  // per file: full name, size, words, kind, date and wanted state.
  TChosenPrintout Print(WideView font_name, std::int32_t font_size, Byte tool,
                        const TCVPrinter_rec& printer) const;
  TChosenPrintout Print(WideView font_name, std::int32_t font_size, Byte tool) const;
};

// --- text forms of per-file values --------------------------------------------------

// "?" for no kind; otherwise the letters in the order A, 8, UB, U, D, Z.
WideString KindAsString(Byte kind);
// 0 "??", 1 "OK", 2 "not found"; any other value "??".
WideString WantedAsString(Byte wanted);
// "??" for 0 or less, else the number with the user's digit grouping.
WideString WordsAsString(std::int32_t words);
WideString SizeAsString(std::int64_t size);
// The date at the precision of the basis (empty for 0).
WideString FormatJulianDateAsString(double julian, Byte basis);

// Reads a date text: "yyyy", "yyyy-mm", "yyyy-mm-dd" (separators '-', '/',
// '.' or the settings' date separator), or three numbers in the order of the
// user's short date format ("3/9/2024" with "M/d/yyyy"; a year of one or two
// digits is 2000-2049 or 1950-1999). Midnight at the start of the day.
// False, julian unchanged, for anything else or an impossible date.
bool DateTextToJulian(WideView text, double& julian);

// --- helpers the set uses, open to the text readers ---------------------------------

// The contents kind of a text from its first bytes: a byte-order mark decides
// (FF FE UTF-16, FE FF UTF-16 big-endian, EF BB BF UTF-8); otherwise
// well-formed UTF-8 with a byte above 0x7F is UTF-8, text whose odd (even)
// bytes are mostly zero is UTF-16 (big-endian), and anything else is
// single-byte. truncated says the bytes are only the start of the text, so a
// UTF-8 sequence cut at the end does not count against it.
Byte DetectTextKind(std::span<const std::uint8_t> bytes, bool truncated);

// True when the name says zip archive: its extension is ".zip" in any case.
// The folder walk and the adding of one file take such a file, when it is
// one, for the texts inside it.
bool IsZipArchiveName(WideView name);

// True when name matches the mask ("*" any run, "?" one unit, exact case;
// patterns separated by ';'; "*.*" and "*" match every name).
bool FileNameMatchesMask(WideView name, WideView mask);

}  // namespace cv7
