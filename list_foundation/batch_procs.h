// Batch output: in batch mode a tool saves one result list per text into a
// batch folder and finally packs the saved files into zip archives.
//
// The state of a batch run lives in the one global record BatchProcs. The
// tool holders call BatchSaveToTempDir after each text and
// BatchZipFromTempDir when the run ends.
//
// Layout on disk:
//   - fewer than 512 texts (or a batch mode above 1): every result is saved
//     straight into BatchRootFolder;
//   - 512 texts or more in batch mode 0 or 1: text n goes into the section
//     folder BatchRootFolder/<n div 512>gFg7guj/; when zipping, each
//     section's files are copied into BatchRootCopyTo and the sections that
//     share an archive are written into it together;
//   - archives are written into BatchRootFolder. Runs of more than 65435
//     texts write one archive per section, the section number following the
//     ".zip" (batch.zip0, batch.zip1, ...).
//
// Safety rules of this unit:
//   - an archive is always written whole to a temporary file next to it and
//     renamed into place; an existing archive is extended by rewriting it
//     the same way, so a failure leaves it exactly as it was; an existing
//     entry larger than the process's cap on zip entries
//     (ZipEntryInflateCap) makes the step fail;
//   - results are deleted (move mode, Delete_Results_After_Zipping) only
//     after the archive that holds them was written successfully;
//   - an existing file of the archive's name that is not a zip archive (or
//     anything that is not a regular file) is never replaced: the step fails;
//   - archive names keep only their name part: no folder, no "." or "..";
//   - work folders this unit makes for itself are private folders made with
//     mkdtemp inside the private temporary folder;
//   - the run's bookkeeping (sections used, saved names) is reset when a
//     run is zipped; a caller starting a run may also call ResetRun.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/base_types.h"

namespace cv7 {

// What a batch run needs of the results holder whose list files it saves
// and packs; the tool holders (TCorvantisholder) implement it.
class IBatchResultsHolder {
 public:
  virtual ~IBatchResultsHolder() = default;
  // The list type whose default extension the saved files take.
  virtual Byte HolderListType() const = 0;
  // Saves the holder's list file (see TCorvantisholder::SaveToFile).
  virtual bool SaveToFile(WideView fname, std::int32_t cheight, std::int32_t cwidth, std::int32_t pixels) = 0;
  // The archive entries added so far in the run.
  virtual std::int32_t ZipsAdded() const = 0;
  virtual void SetZipsAdded(std::int32_t n) = 0;
  // The list file saved last, and the archive written last.
  virtual void SetOneBatchFname(WideView name) = 0;
  virtual void SetLastBatchZipFullname(WideView name) = 0;
};

// The kind of batch run (one byte): 0 none, 1 and 2 one result per text,
// 3 one result per folder. Section folders are used only in modes 0 and 1.
using TBatchMode = Byte;

// Told once when zipping starts: the suggested archive name, what is being
// done (the zipping text) and the number of files.
using TNotifyFilenameAndMaxN =
    std::function<void(WideView aBatchFName, WideView aProcess, std::int32_t MaxToDo)>;
// Told before each archive is written: the number of the first entry it adds
// (entries added so far + 1), the number of files of the run, and whether
// this is the last archive of the run.
using TZippingNotifySection =
    std::function<void(std::int32_t upto, std::int32_t end_of_section, bool is_last_of_all)>;
// Told after text n's result was saved.
using TNotifyBatchProgress = std::function<void(std::int32_t n)>;
// Told for every file about to be stored in an archive (its full name).
using TBatchStoreFileEvent = std::function<void(WideView FileName)>;
// Told as an archive's files are gathered: the file, the percentage of the
// archive's files gathered so far. Setting Cancel abandons the archive: it
// is not written and nothing is deleted.
using TBatchFileProgressEvent =
    std::function<void(WideView FileName, double Progress, bool& Cancel)>;

// The state of a batch run. One global instance: BatchProcs.
struct TBatchProceduresRec {
  TBatchMode mode = 0;
  std::array<Byte, 104> spare{};  // not used
  std::int32_t ExtraFoldersUsed = 0;  // section folders used so far
  std::int32_t Files_to_Process = 0;  // set by the callers
  std::int32_t files_saved = 0;       // set by the callers
  TBatchStoreFileEvent OnAddingToZip;        // starts unset
  TBatchFileProgressEvent OnZipProgress;     // starts unset
  TNotifyFilenameAndMaxN OnBatchFileNameAndMaxN;
  TZippingNotifySection OnZippingASection;
  TNotifyBatchProgress OnProgressing;
  // Full names of the results saved into section folders.
  std::vector<WideString> BatchTempFileNames;
  // The name parts of BatchTempFileNames: a run's section results all get
  // different names, as they end up side by side in one archive.
  std::unordered_set<WideString> BatchTempNameParts;
  WideString BatchFullFilename;  // set by the callers
  // Results are saved here (or in its section folders); archives are
  // written here.
  WideString BatchRootFolder;
  // Work folder a section's files are copied into before they are zipped.
  // When empty, zipping in sections makes a private one and removes it.
  WideString BatchRootCopyTo;
  // The name (name part only) of the archive being written.
  WideString ZipShortFilename;
  bool ZipToStream = false;
  bool Computations_In_Place_Not_temp_dir = false;
  bool UseExtraFolders = false;
  // Delete a section's saved results once its archive is written.
  bool Delete_Results_After_Zipping = false;
  bool Zip_Too = false;

  // Forgets what the current run accumulated: sections used, the saved
  // names and the section flag. Settings and events are kept.
  void ResetRun();
};

extern TBatchProceduresRec BatchProcs;

// The handlers the notification events of BatchProcs are bound to when the
// library loads (OnBatchFileNameAndMaxN to Fred, OnProgressing to Jim,
// OnZippingASection to Wally); they do nothing. Mary, a store-file handler,
// is bound to nothing.
class TDummy {
 public:
  void Fred(WideView /*aBatchFName*/, WideView /*aProcess*/, std::int32_t /*MaxToDo*/) {}
  void Jim(std::int32_t /*n*/) {}
  void Wally(std::int32_t /*upto*/, std::int32_t /*end_of_section*/, bool /*is_last_of_all*/) {}
  void Mary(WideView /*FileName*/) {}
};

// The handler object made at load time (null after unloading).
TDummy* BatchDummy();
// Binds the three notification events to the handler object and unsets the
// two archiver events, as at load time.
void BindBatchDummyHandlers(TBatchProceduresRec& rec);

// --- constants and texts ------------------------------------------------------
inline constexpr std::int32_t kBatchSectionSize = 512;
// Runs with more files than this write one archive per section.
inline constexpr std::int32_t kMaxFilesInOneBatchArchive = 65435;
inline constexpr std::u16string_view kBatchSubfolderSuffix = u"gFg7guj";
// What the run is doing, told to OnBatchFileNameAndMaxN.
inline constexpr std::u16string_view kBatchZippingText = u"Zipping";
// The archive name used when the callers suggest none; "%s" stands for the
// data extension without its dots.
inline constexpr std::u16string_view kBatchZipNameText = u"batch_%s";
// The archive comment: this text followed by the default extension of the
// holder's list type (single-byte text).
inline constexpr std::string_view kBatchArchiveComment = "Corvan Batch file ";

// --- names ----------------------------------------------------------------------
// The section of text n (n div 512).
constexpr std::int32_t BatchSectionOf(std::int32_t n) { return n / kBatchSectionSize; }
// "<k>gFg7guj".
WideString BatchSubfolderName(std::int32_t k);
// "/<k>gFg7guj/": a saved name belongs to section k when it contains this.
WideString BatchSectionText(std::int32_t k);
// The archive name of a run: Suggested (or kBatchZipNameText when empty),
// every "%s" replaced by TheseDataFileExts stripped of its dots, cut to its
// name part (after the last '/' or '\'), and given ".zip" when it has no
// extension. A name part that is empty, "." or ".." (or holds a NUL) falls
// back to the default text. "../x" gives "x.zip".
WideString BatchArchiveShortName(WideView Suggested, WideView TheseDataFileExts);
// The archive name of section k: base_name, followed by k in decimal when
// UseExtraFolders is set and NumberofFiles > 65435.
WideString BatchSectionArchiveName(WideView base_name, std::int32_t k, std::int32_t NumberofFiles,
                                   bool UseExtraFolders);

// --- general file helpers ----------------------------------------------------------
// Every occurrence of c removed.
WideString StrippedOfChar(WideView s, char16_t c);
// The part after the last '/', '\' or zip separator '|'.
WideString BatchNamePart(WideView name);
// name with ext appended when its name part has no '.'.
WideString EnsureFileHasExtension(WideView name, WideView ext);
// name when nothing exists under it; otherwise the first of
// "<stem>_1<ext>", "<stem>_2<ext>", ... under which nothing exists.
WideString ForcedToBeNewFile(WideView name);
// Removes folder when it exists and is empty; true when it was removed.
bool RemovedEmptyFolder(WideView folder);

// --- the routines of a run --------------------------------------------------------------
// Copies every name of names that contains section_text, overwriting, to
// target_folder + "/" + its name part (yielding once per name); answers the
// names copied successfully. A failed copy calls Yikes and is left out.
std::vector<WideString> CopySectionFiles(const std::vector<WideString>& names, WideView section_text,
                                         WideView target_folder);

// Saves the holder's list file for text n (from 0) of out_of. See the
// layout above; the name is the source's name part with its extension
// replaced by the default extension of the holder's list type, made unique
// when taken (in section runs: unique across the whole run). False (nothing recorded) when BatchRootFolder is empty, n is
// negative, the folder cannot be made or the save fails. On success the
// holder is given the saved name (SetOneBatchFname) and OnProgressing(n) is told.
bool BatchSaveToTempDir(IBatchResultsHolder& holder, WideView OriginalSourceFilename, std::int32_t n,
                        std::int32_t out_of);

// Packs the saved results into archives: in sections when the run used
// section folders, otherwise all at once (the results in BatchRootFolder
// matching "*" + TheseDataFileExts are moved into the archive). The holder's
// ZipsAdded counts the entries added, and SetLastBatchZipFullname is given
// the archive written last. Answers false when an archive could not be
// written (the results of that archive stay where they were) or
// BatchRootFolder is empty. The run's bookkeeping is reset in every case.
bool BatchZipFromTempDir(IBatchResultsHolder& holder, WideView TheseDataFileExts,
                         WideView SuggestedShortZipname, std::int32_t NumberofFiles);

// The two ways of zipping (BatchZipFromTempDir chooses).
bool ZipAllAtOnce(IBatchResultsHolder& holder, WideView TheseDataFileExts, WideView SuggestedShortZipname,
                  std::int32_t NumberofFiles);
bool ZipInSections(IBatchResultsHolder& holder, WideView TheseDataFileExts, WideView SuggestedShortZipname,
                   std::int32_t NumberofFiles);

}  // namespace cv7
