// The exports that prepare a run: registering the caller, reading the
// settings, stopping, the progress and yield callbacks, the current tool,
// the current tool's chosen texts, and the counts of the last computations.
#include <filesystem>
#include <system_error>

#include "api/api_state.h"
#include "api/include/cv7_api.h"
#include "api/ini_file_u.h"
#include "components/styled_listbox/user_and_system_utils.h"
#include "platform/date_time.h"
#include "platform/unicode.h"
#include "platform/wide_path.h"
#include "platform/zip_archive.h"
#include "suite/filestuff/file_and_dir_iterator.h"
#include "suite/general/file_routines.h"
#include "suite/general/julian_date_routines.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/my_types.h"
#include "suite/general/mykpsmall.h"
#include "suite/general/wdef.h"
#include "suite/settings/ravelbank.h"

namespace cv7 {
namespace {

namespace fs = std::filesystem;

// Adds one existing regular file to the current tool's chosen texts; true
// when the number of chosen texts grew. Only regular files (symbolic links
// followed) are taken: a fifo or a device would block or never end when
// read as a text.
bool AddOneFileToProcess(WideView file_name) {
  if (!ValidApiTool(CurrentApiTool())) return false;
  if (file_name.empty() || !DriveAndFileExist(file_name)) return false;
  std::error_code ec;
  fs::path path = fs::absolute(PathFromWide(file_name), ec);
  if (ec) return false;
  path = path.lexically_normal();
  if (!fs::is_regular_file(path, ec) || ec) return false;
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec) return false;
  const fs::file_time_type written = fs::last_write_time(path, ec);
  if (ec) return false;

  // Folder (no trailing '/') and short name, the chosen set's own form.
  const WideString full = WideFromPath(path);
  const std::size_t cut = full.rfind(u'/');
  const WideString folder = cut == WideString::npos ? WideString() : full.substr(0, cut);
  const WideString short_name = cut == WideString::npos ? full : full.substr(cut + 1);
  if (short_name.empty()) return false;

  TCVFileDetails* files = MakeCurrentChosenFiles();
  if (!files) return false;
  // A zip archive stands for the texts inside it, as in the folder walk; one
  // that cannot be read is refused (and logged there).
  if (IsZipArchiveName(short_name)) return files->AddedZipArchiveContents(full, u"*") > 0;
  TChosenFile_BaseRec rec;
  rec.folder_number = files->FolderIndex(folder);  // -1 for a folder not chosen yet
  rec.zip_entry_number = 0;                        // a plain file
  rec.file_datetime = FileTimeToDateTime(written);
  rec.julian_date = DateTimeToJulianAddingConst(rec.file_datetime);
  rec.size_bytes = static_cast<std::int64_t>(size);
  rec.words = -1;  // not counted yet
  rec.contents_kind = 0;
  rec.short_filename = short_name;
  const std::int32_t before = files->GetFileCount();
  files->AddIfNotInAlready(rec, folder);
  return files->GetFileCount() > before;
}

// The controller program's settings file name: its program name with the
// extension ".ini".
WideString GeneralSettingsFileName() {
  WideString name = GetShortToolFilename(tool_controller);
  const std::size_t dot = name.rfind(u'.');
  if (dot != WideString::npos) name.resize(dot);
  return name + u".ini";
}

}  // namespace
}  // namespace cv7

// --- stopping, counts ---------------------------------------------------------------

extern "C" CV7_API void StopProcessing(void) { cv7::StopProcessing(); }

extern "C" CV7_API int32_t GetConcordanceCount(void) { return cv7::ApiState().APIRec.concordance_count; }

extern "C" CV7_API int32_t GetWordlistCount(void) { return cv7::ApiState().APIRec.wordlist_count; }

extern "C" CV7_API int32_t GetKeyWordlistCount(void) { return cv7::ApiState().APIRec.keywordlist_count; }

extern "C" CV7_API int32_t GetCollocateCount(void) { return cv7::ApiState().APIRec.collocate_count; }

extern "C" CV7_API void SetConcordanceCount(int32_t n) { cv7::ApiState().APIRec.concordance_count = n; }

// --- callbacks ---------------------------------------------------------------------------

extern "C" CV7_API void SetProgressShowProc(TShowProgressNOutOfandMessageProc code, void* data) {
  cv7::StoreProgressShowProc(code, data);
}

extern "C" CV7_API void SetProgressBarPositionProc(TProgressBarPositionProc code, void* data) {
  cv7::StoreProgressBarProc(code, data);
}

extern "C" CV7_API void SetProcessMessages(TYieldProcessProc code, void* data) {
  cv7::SetYieldProcessProc(cv7::AYieldProcessProc{code, data, cv7::kCallerYieldIntervalMs});
}

// --- set-up --------------------------------------------------------------------------------

extern "C" CV7_API void ReadSettingsAndSetupWindowMessaging(uintptr_t controller_window, TYieldProcessProc yield_code,
                                                            void* yield_data) {
  cv7::GuardedExport("ReadSettingsAndSetupWindowMessaging", [&] {
    if (cv7::RefusedWhileComputing("ReadSettingsAndSetupWindowMessaging")) return;
    // The library's own window, as every message it sends names it.
    cv7::global_own_HWnd = 1;
    cv7::SetShellWnd(static_cast<cv7::HWND>(controller_window));
    cv7::SetYieldProcessProc(cv7::AYieldProcessProc{yield_code, yield_data, cv7::kCallerYieldIntervalMs});
    cv7::WideString folder = cv7::Get_Ini_Folder();
    if (folder.empty()) folder = cv7::GetMyDocumentsCorvanFolder();
    if (!folder.empty() && folder.back() != u'/') folder += u'/';
    cv7::WideString file_name = folder + cv7::GeneralSettingsFileName();
    cv7::ReadWriteGeneralIni(file_name, cv7::kIniRead);
  });
}

extern "C" CV7_API void SetCurrentTool(int32_t tool) {
  cv7::GuardedExport("SetCurrentTool", [&] {
    if (!cv7::RefusedWhileComputing("SetCurrentTool")) cv7::SetCurrentTool(cv7::ApiArgByte(tool));
  });
}

// --- chosen texts ------------------------------------------------------------------------------

extern "C" CV7_API int16_t AddAFileToProcess(const char16_t* file_name) {
  return cv7::GuardedExport("AddAFileToProcess", CV7_API_FALSE, [&] {
    cv7::WideString name;
    if (cv7::RefusedWhileComputing("AddAFileToProcess") || !cv7::ApiArgName("AddAFileToProcess", file_name, name))
      return CV7_API_FALSE;
    return cv7::ApiBool(cv7::AddOneFileToProcess(name));
  });
}

extern "C" CV7_API void AddAllFiles(const char16_t* folder_and_mask, int32_t recurse) {
  cv7::GuardedExport("AddAllFiles", [&] {
    namespace fs = std::filesystem;
    cv7::WideString argument;
    if (cv7::RefusedWhileComputing("AddAllFiles") || !cv7::ApiArgName("AddAllFiles", folder_and_mask, argument)) return;
    if (argument.empty() || !cv7::ValidApiTool(cv7::CurrentApiTool())) return;
    // "folder/mask": the folder is everything before the last '/' ("/" for
    // a mask right under the root); the name is absolute, so there is one.
    const std::size_t cut = argument.rfind(u'/');
    const cv7::WideString folder = cut == 0 ? cv7::WideString(u"/") : argument.substr(0, cut);
    const cv7::WideString mask = argument.substr(cut + 1);
    cv7::TFileAndDirIterator iterator;
    iterator.SetRecurseSubfolders(cv7::ApiArgBool(recurse));
    iterator.SetStartFolder(fs::path(cv7::Utf16ToUtf8(folder)));
    iterator.SetIncludeEmptyFolders(false);
    iterator.SetFileMask(mask);
    iterator.IterateFindingFiles();
    for (const cv7::TFoundFolder& found : iterator.Folders()) {
      for (const fs::path& file : found.files) {
        // Each file is a text the caller hears of (and may stop at).
        cv7::MyYieldProcessNow();
        cv7::AddOneFileToProcess(cv7::Utf8ToUtf16((found.folder / file).string()));
      }
    }
  });
}

extern "C" CV7_API int32_t GetFilesToProcessCount(void) {
  return cv7::GuardedExport("GetFilesToProcessCount", int32_t{0}, [] { return cv7::CurrentChosenFileCount(); });
}

extern "C" CV7_API char16_t* GetAFileToProcess(int32_t index) {
  return cv7::GuardedExport("GetAFileToProcess", static_cast<char16_t*>(nullptr), [&]() -> char16_t* {
    cv7::TCVFileDetails* files = cv7::CurrentChosenFiles();
    if (!files || index < 0 || index >= files->GetFileCount()) return nullptr;
    cv7::TAPITextNameField& field = cv7::ApiState().APIRec.temp_filename;
    cv7::StoreFileName(field, files->FullFilename(index));
    return field.data();
  });
}

extern "C" CV7_API int16_t FreeFilesToProcess(void) {
  return cv7::GuardedExport("FreeFilesToProcess", CV7_API_FALSE, [] {
    if (cv7::RefusedWhileComputing("FreeFilesToProcess")) return CV7_API_FALSE;
    const bool freed = cv7::FreeFilesToProcessNow();
    // Done with these texts: the archive read last is closed too.
    cv7::ForgetOpenZipArchives();
    return cv7::ApiBool(freed);
  });
}

// --- the program log -------------------------------------------------------------------------

extern "C" CV7_API const char16_t* GetProgramLogFilename(void) {
  cv7::WideString& name = cv7::ApiState().program_log_name;
  cv7::GuardedExport("GetProgramLogFilename", [&] {
    name = cv7::keeping_log ? cv7::WideFromPath(cv7::CurrentLogFilename()) : cv7::WideString();
  });
  return name.c_str();
}
