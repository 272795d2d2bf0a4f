// The per-tool results holder (TCorvantisholder, on TCVBaseHolder of
// list_foundation/holder_base.h) and the header that starts every list file
// of the suite.
//
// Every computation runs inside one holder of its tool (word list,
// concordance, key words). The holder keeps what every tool needs: the text
// settings in force, the plot settings, the notes that record how a list was
// made, the list of the holder's result lists, the tag handlers it was
// given, what is known about the text files handled, and the saving and
// reading of the list-file header. Each tool's holder writes its own body
// behind the header.
//
// The holder sits on text input: it is given the tag handlers and reports
// about the chosen texts. The result lists below it know it only as a
// TCVBaseHolder; a batch run knows it as an IBatchResultsHolder
// (list_foundation/batch_procs.h), a text reader as an ITextReaderHost
// (text_input/text_reader_host.h).
//
// List-file header (little-endian; bytes 0..56 are the check record of
// list_foundation/list_file_check.h):
//
// | offset | size | field                                                  |
// |--------|------|--------------------------------------------------------|
// | 0      | 4    | tool signature (of the tool of the list type)          |
// | 4      | 4    | minus the caller's pixels per inch (0 when not given)  |
// | 8      | 4    | client height of the caller's window                   |
// | 12     | 4    | client width                                           |
// | 16     | 1    | length of the list-type name (0..40)                   |
// | 17     | 40   | list-type name (list_signature32), zero-filled         |
// | 56     | -    | last byte of the name area: 9 = extra-stuff follows    |
// | 57     | 4    | extra-stuff version (at least 18 when written)         |
// | 61     | 52   | spare truth values (zero)                              |
// | 113    | 4    | main_list_count                                        |
// | 117    | 4    | Saved_RelativeEntropyBasis                             |
// | 121    | 96   | spare integers (zero)                                  |
// | 217    | 104  | spare singles (zero)                                   |
// | 321    | 200  | spare doubles (zero)                                   |
// | 521    | var  | parent_filename as an AString (version 18 and later)   |
//
// Version 17 or lower: the 464 bytes from 57 are followed by 20 bytes that
// are skipped, and no parent file name. Marker byte 56 other than 9: no
// extra-stuff record at all; the body starts at 57.
//
// The signature is the one of the tool the holder's list type belongs to
// (ListFileSignature), whatever tool is current at the save: the readers of
// a kind of list want that tool's signature, so a word list saved while
// another tool is current is still a word list. Files written before carry
// the tool that was current when they were saved and read as they always
// did.
#pragma once

#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "list_foundation/batch_procs.h"
#include "list_foundation/holder_base.h"
#include "list_foundation/list_file_check.h"
#include "list_foundation/work_cv_base.h"
#include "platform/base_types.h"
#include "platform/stream.h"
#include "suite/general/string_lists.h"
#include "suite/general/text_stats_rec.h"
#include "suite/settings/raw_record.h"
#include "suite/settings/settings_records.h"
#include "text_input/text_reader_host.h"

namespace cv7 {

class TComponent;
class TTextTagHandler;
class TTagsToTranslateList;
class TSharedChosenFilesClass;
class TXLSFile;
struct TChosenFileDetailsFullRec;

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

// The extra-stuff record that follows the check record: 464 raw bytes
// (offsets below are from its own start, i.e. file offset - 57), then
// parent_filename as an AString. spare_extra is never written.
struct TCorvantisHolderExtraStuff : RawRecord<464> {
  CV7_FIELD(CorvantisHolderVersion, I32, std::int32_t, 0)
  CV7_FIELD(main_list_count, I32, std::int32_t, 56)
  CV7_FIELD(Saved_RelativeEntropyBasis, I32, std::int32_t, 60)
  static constexpr std::size_t kSpareBools = 4;       // 52 bytes
  static constexpr std::size_t kSpareIntegers = 64;   // 96 bytes
  static constexpr std::size_t kSpareSingles = 160;   // 104 bytes
  static constexpr std::size_t kSpareDoubles = 264;   // 200 bytes
  static constexpr std::size_t kRawSize = 464;
  // Bytes that follow the raw part in files of version 17 or lower.
  static constexpr std::int64_t kOldTrailerSize = 20;
  // The first version that stores parent_filename (and the least written).
  static constexpr std::int32_t kParentFilenameVersion = 18;

  WideString parent_filename;
  std::int32_t spare_extra = 0;

  // Zeroes the raw part and empties parent_filename.
  void Reset() {
    Clear();
    parent_filename.clear();
    spare_extra = 0;
  }
};

class TCorvantisHolderExtraStuffHolder {
 public:
  // Zeroes the record, then reads the 464 bytes; version 18 or later also
  // reads parent_filename, older versions skip their 20 trailing bytes. False
  // when any of it is missing or malformed (never raises).
  bool ReadFromStream(TStream& Stream);
  // Writes the 464 bytes, then parent_filename. False on a failed write
  // (never raises).
  bool SaveToStream(TStream& Stream);

  TCorvantisHolderExtraStuff data;
};

// The stored main file of a holder (16 bytes); byte 12 is its list type.
struct TCVStored_File_rec : RawRecord<16> {
  CV7_FIELD(ListType, U8, std::uint8_t, 12)
};
static_assert(sizeof(TCVStored_File_rec) == 16);

// The colour block of list files (192 bytes, carried raw).
struct TVestigialColours : RawRecord<192> {};

// The list types modified (list types 0..47; six bytes on disk).
using list_type_set = std::bitset<48>;

// ---------------------------------------------------------------------------
// Events
// ---------------------------------------------------------------------------

// A text file cannot be read.
using TOnFileInformation = std::function<void(const TChosenFileDetailsFullRec& details)>;
// The number of entries of the main list is known.
using TOnMainListEntriesKnown = std::function<void(std::int32_t entries)>;
using TGetCentreOfMainFormEvent = TCVBaseDataClass::TGetCentreOfMainFormEvent;

// The caller's progress callback: n out of out_of, with a message of at most
// 100 UTF-16 characters (zero-terminated, 101 units). A code pointer and
// the caller's data pointer.
struct TShowProgressNOutOfandMessageProc {
  void (*code)(void* data, std::int32_t n, std::int32_t out_of, const char16_t* msg) = nullptr;
  void* data = nullptr;
  explicit operator bool() const { return code != nullptr; }
  static constexpr std::size_t kMessageUnits = 101;
  // Calls the callback (when set) with msg cut to 100 characters.
  void operator()(std::int32_t n, std::int32_t out_of, WideView msg) const;
};

// ---------------------------------------------------------------------------
// The list of a holder's result lists
// ---------------------------------------------------------------------------

// References to the holder's result lists. The lists are not owned: each
// tool holder frees its own.
class TCVBaseListList {
 public:
  // Gives the list the holder's centre event and appends it; answers its
  // index.
  std::int32_t Add(TCVBaseDataClass* p, const TGetCentreOfMainFormEvent& aOnGetFormCentre);
  // Null outside 0..Count()-1.
  TCVBaseDataClass* Items(std::int32_t index) const;
  TCVBaseDataClass* operator[](std::int32_t index) const { return Items(index); }
  std::int32_t Count() const { return static_cast<std::int32_t>(items_.size()); }
  std::int32_t IndexOf(const TCVBaseDataClass* p) const;
  // Forgets every reference (frees nothing).
  void Clear() { items_.clear(); }
  // Forgets one reference (frees nothing); false when it is not there.
  bool Remove(const TCVBaseDataClass* p);

 private:
  std::vector<TCVBaseDataClass*> items_;
};

// ---------------------------------------------------------------------------
// Holders
// ---------------------------------------------------------------------------

class TCorvantisholder : public TCVBaseHolder, public IBatchResultsHolder, public ITextReaderHost {
 public:
  static constexpr std::int32_t kMinWrittenVersion = TCorvantisHolderExtraStuff::kParentFilenameVersion;
  static constexpr std::size_t kTextSettingsSize = 3028;
  static constexpr std::size_t kKWSettingsSize = 2664;
  // Menu items whose check marks follow the tag-display value.
  static constexpr std::int32_t kTagDisplayMenuItems[4] = {219, 220, 221, 223};

  // Clears the shared busy flag and takes the plot settings from the settings
  // buffer and the given text settings. The shared stop level is not reset:
  // the computation that makes a holder resets it once, before any work.
  TCorvantisholder(TGetCentreOfMainFormEvent AOnCentreOfMainForm, TOnMainListEntriesKnown AOnMainEntriesKnown,
                   TOnFileInformation AOnDudFile, const textsett_rec32& ATextSettings, bool AUsingStoplist,
                   bool AUsingLemmaList, TTextTagHandler* ATextTagHandler,
                   TTagsToTranslateList* aTextTranslateTagHandler);
  // Sets the shared busy flag again. The result lists are not freed here:
  // each tool holder frees its own.
  ~TCorvantisholder() override;

  // --- virtual operations (the tool holders override them) -----------------
  std::int32_t GetRelativeEntropyBasis() override;
  const textsett_rec32* HolderTextSettings() const override { return &ftextsettings; }
  // Writes the text settings in force into the notes.
  virtual void AddSettingsNotes();
  virtual void PairListsWith(TCorvantisholder* another);
  virtual void ModifiedListTypes(list_type_set& out);
  virtual void SetStandardGridHeadings();
  // Empties ListModified of every list of CVBaseLists.
  virtual void MarkAllListsUnmodified();
  virtual void RebuildCVBaseLists();
  // Sets the check marks of menu items 219, 220, 221 and 223 from the
  // tag-display value of the text settings.
  virtual void CheckMenuItemsAfterLoadFromFile();
  virtual void ChangeAllToUnicode();
  // PairListsWith, then a merge note and the other holder's notes; true.
  virtual bool MergeWith(TCorvantisholder* Another, WideView AnothersFilename);
  // The list type from the check record; the extra-stuff record when marker
  // byte 56 is 9 (then OnMainListEntriesKnown with a positive count).
  // Never raises.
  virtual bool ReadWholeFromStream(TStream& Stream);
  // With the stream just behind the 57 bytes: rewrites them at 0 with the
  // marker set and the version at least 18, then writes the extra-stuff
  // record behind them. Never raises.
  virtual bool SaveToStream(TStream& Stream);
  // Reads a list file of tool as_tool. False for a short header or another
  // tool's signature (the reason logged with the file's name); a file that
  // cannot be opened raises EFOpenError.
  virtual bool ReadWholeFromFile(WideView fname, std::int32_t as_tool);
  virtual bool SaveWholeListAsText(WideView fname);
  // Saves the holder as a list file (the list type's default extension added
  // when fname has none). The file is written to a temporary file beside it
  // and renamed over the old one only when everything was written: a failed
  // save answers false and leaves any old file exactly as it was.
  bool SaveToFile(WideView fname, std::int32_t cheight, std::int32_t cwidth, std::int32_t pixels) override;
  virtual bool AddToZipFile(void* AZip, WideView fname);
  virtual void UpdateSearchReplaceFilenames(WideView original, WideView replacement);
  // Logging and plot and text settings from the settings buffer; tag 233
  // also re-checks the tags.
  virtual void UpdateSettingsFromTextbuf(std::int32_t ATag);
  virtual void WriteSettingsToLog(bool AResult, WideView aProcedure);

  // --- header ----------------------------------------------------------------
  // Zeroes fCheck, fills it for this holder (signature of the tool of the
  // holder's list type - of the current tool for a list type out of range -,
  // -pixels, height, width, list-type name) and writes the 57 bytes; sets
  // byte 2 of the text settings, SourceTextFilename and the version. False
  // when the 57 bytes could not be written (never raises).
  bool StartSaveToFile(TStream& s, WideView fname, std::int32_t cheight, std::int32_t cwidth,
                       std::int32_t pixels);
  // Reads 57 bytes into fCheck; true when all came and the signature is the
  // current tool's (never raises).
  bool StartReadFromStream(TStream& s);
  // The same check against the signature of tool as_tool.
  bool StartReadFromStreamAs(TStream& s, std::int32_t as_tool);
  void SaveAParentFilenameInExtraStuff(WideView aFname);
  WideString ExtraStuffParentFilename() const;

  // --- raw blocks the tool bodies write through the holder -----------------
  // Text settings: 3028 bytes (byte 2 set to 1 before writing). On reading,
  // a record whose locale equals the settings buffer's current one takes
  // its 204-byte font block from the settings buffer.
  bool ReadTextSettings(TStream& Stream);
  bool SavedTextSettings(TStream& Stream);
  // Colour block: 192 bytes.
  bool ReadColours(TStream& Stream, std::int32_t aVersionNumber);
  bool SavedColours(TStream& Stream);
  // Key-words settings: 2664 bytes, older layouts by the holder's version.
  bool KWSettingsRead(TStream& Stream, CV_keywords_settings_type32& ASett);
  // Raises the record's version to at least 7, stores its largest number of
  // key words as -max(1, |n|) and sets byte 2 (in ASett, which keeps the
  // changes), then writes the 2664 bytes.
  bool KWSettingsSaved(TStream& Stream, CV_keywords_settings_type32& ASett);

  // --- notes -------------------------------------------------------------
  // A tab and the message (nothing for an empty message).
  void AddOneDuringMainComputationNote(WideView aMessage);
  // A date-and-user line, then the tab-indented message (nothing for an
  // empty message).
  void AddOneLaterNote(WideView aMessage);
  // Every non-empty line of Details, tab-indented.
  void AddNoteDetails(WideView Details);
  void AddATimingNote(std::int32_t list);
  void StartStandardNotes(WideView aBatchNumber, WideView aProcedure, WideView aMessage);

  // --- text settings -------------------------------------------------------
  const textsett_rec32& TextSettings() const override { return ftextsettings; }
  // Copies the record; a maximum number of texts of 0 or less becomes the
  // largest int32.
  void SetTextSettings(const textsett_rec32& value);
  fixed_lang_details_rec32 TextSettings_Language() const { return ftextsettings.Language(); }
  // Copies the first 1040 bytes and gives every list their locale.
  void SetTextSettings_Language(const fixed_lang_details_rec32& value);
  void SetCVBaseListsLCIDToTextSettingsLCID();
  void SetTextSettingsMustUseUnicode(bool Value) override;
  void SetTextSettingsTagDisplay(Byte how);

  // --- files handled -----------------------------------------------------------
  void UpdateAllFileHandledInfo(const TFileHandledRec& thisfile, bool first_file);
  // Each zip archive among the names adds its number of files - 1 to
  // TotalTextsToProcess.
  void CheckAllFnamesForZippedEntries(const TMyStreamableStringlist& fnames);
  void CheckAllFnamesForZippedEntries(TSharedChosenFilesClass& fnames);
  // The suite's failed-to-read dialog for the text's folder and name.
  void DudTextFile(const TChosenFileDetailsFullRec& D);
  void ClearMainFile() { MainFile.Clear(); }

  // --- tags and logging -------------------------------------------------------
  void StartProcessUsingTextTagHandler();
  void CheckWhetherLogging();
  void ReCheckTags();

  // Capitalises the zero-terminated text in place by the text settings'
  // language; answers its length in characters (0 for null).
  std::int32_t Capitalised(void* p, bool in_UNicode);
  bool SetProgressShowProc(TShowProgressNOutOfandMessageProc AShowProgressNOutOfandMessageProc);

  // File information for the user.
  WideString SuggestedFileInfoFilename();
  bool CopyFilenamesInfoToNotepad(const TMyStreamableStringlist& TextFiles,
                                  const std::vector<bool>& found);
  // Headings 2..min(20, count-1) visible as the current tool's default
  // columns say.
  void SetDefaultColumnVisibility(TGridHeaderList& headings);

  // --- operations kept for callers outside the library ------------------------
  // The stored client height or width (scaled for the stored pixels per
  // inch), at most (aScreenMax div 4) * 3; -1 when either stored value is
  // not positive.
  std::int32_t TryToGetClientHeightOrWidth(std::int32_t aScreenMax, bool is_height) const;
  // One line summing up the text-selection settings.
  WideString SelectingOrCuttingTextFiles() const;
  // Re-sorts the lines of a column list box (TStyledColumnListbox), each a
  // file name, a tab and an integer: column 0 by the file name (ASCII case
  // ignored, then exactly), other columns by the integer (text that is no
  // integer counts as 0); ascending or descending, stable. Answers whether
  // Sender was such a list box (anything else is left alone).
  bool SortLemmaListShowing(TComponent* Sender, std::int32_t column, bool ascending);
  void WarnTooManyFilesInZipfile(std::int32_t n);

  // --- properties ---------------------------------------------------------------
  TCVBaseDataClass* CVBaseFilenames() const { return fCVBaseFilenames; }
  void SetCVBaseFilenames(TCVBaseDataClass* value) { fCVBaseFilenames = value; }
  TCVBaseListList& CVBaseLists() { return fCVBaseLists; }
  const TCheckSignature& Check() const { return fCheck; }
  std::int32_t CheckDPI() const { return fCheck.DPI(); }
  std::int32_t CheckHeight() const { return fCheck.Height(); }
  std::int32_t CheckWidth() const { return fCheck.Width(); }
  list_type_set ModifiedLists() {
    list_type_set s;
    ModifiedListTypes(s);
    return s;
  }
  TMyStreamableStringlist& MainNotes() { return fNotes; }
  const TGetCentreOfMainFormEvent& OnGetCentreOfMainForm() const { return fOnGetCentreOfMainForm; }
  void SetOnGetCentreOfMainForm(TGetCentreOfMainFormEvent e) { fOnGetCentreOfMainForm = std::move(e); }
  const TOnFileInformation& OnDudFile() const { return fOnDudFile; }
  void SetOnDudFile(TOnFileInformation e) { fOnDudFile = std::move(e); }
  const TOnMainListEntriesKnown& OnMainListEntriesKnown() const { return fOnMainListEntriesKnown; }
  void SetOnMainListEntriesKnown(TOnMainListEntriesKnown e) { fOnMainListEntriesKnown = std::move(e); }
  Byte AtLeastOneTextFileInPlace() const { return fAtLeastOneTextFileInPlace; }
  void SetAtLeastOneTextFileInPlace(Byte v) { fAtLeastOneTextFileInPlace = v; }
  std::int32_t RelativeEntropyBasis() { return GetRelativeEntropyBasis(); }
  void SetRelativeEntropyBasis(std::int32_t v) {
    CorvantisExtraStuff->data.SetSaved_RelativeEntropyBasis(v);
  }
  std::int32_t TotalTextsToProcess() const { return fTotalTextsToProcess; }
  void SetTotalTextsToProcess(std::int32_t v) { fTotalTextsToProcess = v; }
  std::int32_t CorvantisHolderMainListCount() const { return CorvantisExtraStuff->data.main_list_count(); }
  void SetCorvantisHolderMainListCount(std::int32_t n) { CorvantisExtraStuff->data.Setmain_list_count(n); }
  std::int32_t CorvantisHolderVersionNumber() const {
    return CorvantisExtraStuff->data.CorvantisHolderVersion();
  }
  // Only grows: keeps the larger of the old and the new value.
  void SetCorvantisHolderVersionNumber(std::int32_t v);
  std::int32_t ZipsAdded() const override { return fzips_added; }
  void SetZipsAdded(std::int32_t v) override { fzips_added = v; }
  void SetOneBatchFname(WideView name) override { OneBatchFname = WideString(name); }
  void SetLastBatchZipFullname(WideView name) override { last_batch_zip_Fullname = WideString(name); }
  Byte HolderListType() const override { return MainFile.ListType(); }
  void SetHolderListType(Byte lt) { MainFile.SetListType(lt); }

  // --- fields -------------------------------------------------------------------
  TCheckSignature fCheck;
  TVestigialColours vestigial_spare;
  // 0 not checked, 1 no text found, 2 at least one text found.
  Byte fAtLeastOneTextFileInPlace = 0;
  TCVBaseDataClass* fCVBaseFilenames = nullptr;  // not owned
  TFileHandledRec AllFileHandledInfo;
  std::int32_t fzips_added = 0;
  std::int32_t fTotalTextsToProcess = 0;
  textsett_rec32 ftextsettings;
  TMyStreamableStringlist fNotes;
  std::unique_ptr<TCorvantisHolderExtraStuffHolder> CorvantisExtraStuff;
  TOnFileInformation fOnDudFile;
  TCVBaseListList fCVBaseLists;
  TOnMainListEntriesKnown fOnMainListEntriesKnown;
  TGetCentreOfMainFormEvent fOnGetCentreOfMainForm;
  TTagsToTranslateList* TextTranslateTagHandler = nullptr;  // not owned
  TShowProgressNOutOfandMessageProc ShowProgressNOutOfandMessageProc;
  WideString SavedFilename;
  WideString SuggestedFilename;
  TPlotSettingsRec plot_settings;
  TTextTagHandler* TextTagHandler = nullptr;  // not owned
  TMyStreamableStringlist dudfiles;
  WideString OneBatchFname;
  // The spreadsheet of a key-words summary (nothing in the library sets it:
  // a caller attaches one to the key-words holder); released with the
  // holder.
  std::shared_ptr<TXLSFile> ExcelFile;
  TCVStored_File_rec MainFile;
  WideString error_filename;
  WideString SourceTextFilename;
  WideString ResultsToExcelFilename;
  WideString last_batch_zip_Fullname;
  bool mixed_text_formats = false;
  bool NewTabsheetMade = false;
  bool Using_Stoplist = false;
  bool Using_Lemmalist = false;

 protected:
  // The number of files in a zip archive (0 when it does not exist or
  // cannot be read). The lemma-capable list unit may take this over.
  virtual std::int32_t ZipArchiveFileCount(WideView fname);
  // Writes the header and the body through SaveToStream (header checks
  // included); used by SaveToFile on the temporary file.
  bool WriteWholeFile(TStream& s, WideView fname, std::int32_t cheight, std::int32_t cwidth, std::int32_t pixels);
  // A list's headings replaced by the standard set of list_type (or the
  // customised layout saved for it); answers whether the set was customised.
  // Nothing (false) for a list without headings.
  static bool ReplaceWithStandardHeadings(TCVBaseDataClass* list, int list_type);
  // Column column of the list as wide as the tool's print measure at screen
  // resolution (limited to what a heading width holds).
  static void SetColumnToPrintMeasure(TCVBaseDataClass& list, int column, int tool);
};

// Stores text for the progress context of the unit (released at unloading).
void SetIndividualProgressContext(std::int32_t n, WideView text);
WideString IndividualProgressContext();

// The note line of a timing of ms milliseconds for list type list_type (empty
// when no note is due): exposed for the tool holders' own notes.
WideString TimingNoteText(std::int32_t list_type, std::int64_t ms);

// Finishes a text statistics record: the third value of the sentence,
// paragraph, heading, section and standardised type/token triples holds the
// sum of squared deviations while counting; it becomes the sample standard
// deviation sqrt(sum / (count - 1)) when count > 1, else 0. A sum below 0
// (left by rounding) gives 0.
void ComputeTextStatsSDs(TOneTextStatsRaw& rec);

}  // namespace cv7
