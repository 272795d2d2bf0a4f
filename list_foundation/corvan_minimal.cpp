/*
 * Links a tool to its controller window, records the current activity for failure reports,
 * supplies display names and copies settings files between folders. Commands to the controller are
 * posted messages that carry the tool number and global_own_HWnd, the handle that marks this
 * program as registered. CopiedSettingsFromTo drives the copy: it lists the files, checks the disk
 * space and hands each file to CopyOneSettingsFile, whose answers steer the loop. A static object
 * clears the handle at load and runs the farewell at unload.
 */
#include "list_foundation/corvan_minimal.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "list_foundation/corvan_minimal_progress.h"
#include "platform/collation.h"
#include "platform/format.h"
#include "platform/safe_file.h"
#include "platform/unicode.h"
#include "platform/wide_path.h"
#include "stats_headings_dialogs/corvan_error_dlgs_1.h"
#include "suite/general/file_routines.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/my_types.h"
#include "suite/general/wdef.h"
#include "suite/general/worker_effects.h"
#include "suite/settings/ravelbank.h"

namespace cv7 {

namespace fs = std::filesystem;

// --- commands to the controller -------------------------------------------

bool AnnounceToolToShell() {
  // Gives false when there is no controller window or when the post itself fails; NotifyShell
  // ignores this result.
  const HWND shell = GetShellWnd();
  if (shell == 0) return false;
  return PostMessage(shell, kMsgAnnounceTool, static_cast<WPARAM>(current_tool_var),
                     static_cast<LPARAM>(global_own_HWnd));
}

bool NotifyShell(std::uint16_t code) {
  const HWND shell = GetShellWnd();
  const HWND marker = global_own_HWnd;
  // When the own window is the controller's window, this program would be posting to itself, so
  // nothing is sent.
  if (marker == 0 || shell == 0 || marker == shell) return false;
  const Byte tool = current_tool_var;
  // Posts are fire-and-forget: a failed post changes nothing.
  AnnounceToolToShell();
  // Posted after the announcement, so the controller takes the tool's window from its queue before
  // the command that refers to it.
  PostMessage(shell, kMsgShellCommand, ShellCommandWParam(code, tool),
              static_cast<LPARAM>(marker));
  return true;
}

// --- hiding progress while a question is asked -------------------------------

namespace {
// One slot for the whole program: a second hide before a restore overwrites the place remembered
// by the first.
TShellOrTool remembered_shell_or_tool = sotShell;
}  // namespace

bool TemporarilyHideProgress() {
  TProgressClass* progress = ProgressObject();
  if (progress == nullptr) return false;
  NotifyShell(kCmdHideProgress);
  // Read before SetHidden, so that the place kept for the restore is the one in use while the
  // progress was still showing.
  remembered_shell_or_tool = progress->AtShellOrTool();
  progress->SetHidden(true);
  BringToFront(0);
  return true;
}

bool RestoreTemporarilyHiddenProgress() {
  TProgressClass* progress = ProgressObject();
  if (progress == nullptr) return false;
  // Without an earlier hide this uses the initial value, sotShell.
  progress->ShowWhere(remembered_shell_or_tool);
  BringToFront(0);
  return true;
}

// --- the current activity ------------------------------------------------------

namespace {
// Never destroyed: a computation that outlasts the process's end on another
// thread still names its activity while the static objects go.
TBugRec& BugRec() {
  // A worker thread names its own activity; the caller's thread sees it when
  // the worker's text has its turn.
  if (ThreadDeferredEffects() != nullptr) {
    // One record per worker thread, so workers do not overwrite each other's activity and need no
    // lock.
    thread_local TBugRec worker_rec;
    return worker_rec;
  }
  static TBugRec& rec = *new TBugRec;
  return rec;
}
}  // namespace

// On a worker thread the activity is set at once in the worker's own record, and a second call is
// handed to RunOrDefer. When that call runs on a thread without deferred effects, it takes the
// lower path, which writes the log line and sets the shared record.
void SetBugRec(WideView caption, WideView routine) {
  if (ThreadDeferredEffects() != nullptr) {
    BugRec().caption = WideString(caption);
    BugRec().routine = WideString(routine);
    // The closure owns copies of both texts, because the views may no longer be valid when it
    // runs.
    RunOrDefer([c = WideString(caption), r = WideString(routine)] { SetBugRec(c, r); });
    return;
  }
  if (keeping_log) AddToLogFile(Format(u"%s: %s", {caption, routine}));
  BugRec().caption = WideString(caption);
  BugRec().routine = WideString(routine);
}

// The reference is to the calling thread's record, and a later SetBugRec on that thread changes
// what it shows.
const TBugRec& CurrentBugRec() { return BugRec(); }

void BugRecMessage(WideString& text) {
  text = Format(kFailureReportText, {BugRec().caption, BugRec().routine});
}

WideString BugRecMessage() {
  WideString text;
  BugRecMessage(text);
  return text;
}

// --- display texts ----------------------------------------------------------------

namespace {
// The position in the list is the level number, so entries must not be reordered. The views point
// at literals and stay valid after ContextLimitName returns them.
constexpr std::array<WideView, kContextLimitNames> kContextLimits = {
    u"no limits",           u"stop at punctuation",   u"stop at sentence break",
    u"stop at paragraph break", u"stop at heading break", u"stop at section break",
    u"stop at end of text",
};
constexpr std::array<WideView, kDisplayUnitNames> kDisplayUnits = {
    u"show what fits", u"show sentences", u"show paragraphs"};
}  // namespace

WideView ContextLimitName(int level) {
  if (level < 0 || level >= kContextLimitNames) return {};
  return kContextLimits[static_cast<std::size_t>(level)];
}

WideView DisplayUnitName(int unit) {
  if (unit < 0 || unit >= kDisplayUnitNames) return {};
  return kDisplayUnits[static_cast<std::size_t>(unit)];
}

// --- settings files ----------------------------------------------------------------

namespace {
// Indexed by the numeric value of Texetype, so the order must follow that enumeration. A value
// past the end gets an empty extension from ExeTypeExtension.
constexpr std::array<WideView, kExeTypeCount> kExeTypeExtensions = {
    u".exe", u".dll", u".bpl", u".dat", u".zip", u".hlp", u".cnt", u".pdf", u".ini",
    u".txt", u".stp", u".xml", u".tag", u".rtf", u".chm", u".els", u".res",
};

std::mutex& TableMutex() {
  // Created on first use, so the mutex is ready even when another static object's constructor
  // needs the table.
  static std::mutex m;
  return m;
}
std::vector<download_rec>& Table() {
  static std::vector<download_rec> table;
  return table;
}

WideString JoinPath(WideView folder, WideView name) {
  WideString out(folder);
  // An empty folder gives the bare name, so no path from the root arises by accident: "" and
  // "a.ini" give "a.ini", "x" and "a.ini" give "x/a.ini".
  if (!out.empty() && out.back() != u'/') out.push_back(u'/');
  out.append(name);
  return out;
}

bool SameTextIgnoringCase(WideView a, WideView b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpperCaseChar(a[i]) != UpperCaseChar(b[i])) return false;
  }
  return true;
}

// Settings files are small; anything bigger than this is not copied.
constexpr std::int64_t kMaxSettingsFileBytes = std::int64_t{1} << 30;

// The source is read completely before the target is touched, so an unreadable source leaves the
// target as it was. Both failures are thrown, and CopiedSettingsFromTo turns them into a message.
void CopyWholeFile(const fs::path& from, const fs::path& to) {
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(from, bytes, kMaxSettingsFileBytes)) {
    throw EWriteError("cannot read " + from.string());
  }
  if (!ReplaceFileContents(to, bytes)) throw EWriteError("cannot write " + to.string());
}
}  // namespace

WideView ExeTypeExtension(Texetype kind) {
  const auto index = static_cast<std::size_t>(kind);
  return index < kExeTypeExtensions.size() ? kExeTypeExtensions[index] : WideView();
}

bool IsSettingsFileKind(Texetype kind) {
  switch (kind) {
    case et_dat: case et_hlp: case et_cnt: case et_pdf: case et_ini: case et_txt:
    case et_stp: case et_xml: case et_tag: case et_rtf: case et_chm: case et_els:
      return true;
    default:
      return false;
  }
}

const std::vector<download_rec>& InstallableFiles() {
  std::lock_guard lock(TableMutex());
  return Table();
}

void SetInstallableFiles(std::vector<download_rec> table) {
  // Whatever size and date the caller supplied are discarded. This works on the caller's own copy,
  // so the lock is needed only for the move below.
  for (download_rec& row : table) {
    row.size = -1;
    row.filedate = 0;
  }
  std::lock_guard lock(TableMutex());
  Table() = std::move(table);
}

std::vector<WideString> SettingsFilesList(WideView folder) {
  std::vector<WideString> list;
  {
    // The inner block releases the lock before the folder is walked, so slow disk access does not
    // hold up other users of the table.
    std::lock_guard lock(TableMutex());
    for (const download_rec& row : Table()) {
      if (IsSettingsFileKind(row.exetype)) list.push_back(row.nome + WideString(ExeTypeExtension(row.exetype)));
    }
  }
  std::vector<WideString> languages;
  std::error_code ec;
  // A missing interfaces folder sets ec, which ends the loop at once and leaves the list without
  // language files; it is not treated as an error.
  for (fs::directory_iterator it(PathFromWide(folder) / "interfaces", ec), end; !ec && it != end;
       it.increment(ec)) {
    // Kept apart from ec, which is the loop's condition: an entry whose type cannot be read is
    // skipped without ending the walk.
    std::error_code type_ec;
    if (!it->is_regular_file(type_ec)) continue;
    const fs::path& name = it->path().filename();
    if (name.extension() == ".lng") languages.push_back(WideFromPath(name));
  }
  // Directory order is unspecified; sorting gives each file a steady place in the list and thus a
  // steady number in the overwrite question.
  std::sort(languages.begin(), languages.end());
  for (const WideString& name : languages) list.push_back(u"interfaces/" + name);
  return list;
}

bool ProceedIfLittleDiskSpace(WideView folder, std::int64_t need_bytes) {
  // The nearest folder that exists tells which file system the copy goes to.
  fs::path probe = PathFromWide(folder);
  std::error_code ec;
  // Climbs one level at a time: for /a/b/c with only /a present, the probe ends at /a.
  while (!probe.empty() && !fs::exists(probe, ec)) {
    const fs::path parent = probe.parent_path();
    // The root is its own parent, so without this test the loop would never end when the root
    // cannot be found.
    if (parent == probe) break;
    probe = parent;
  }
  // A relative folder of which no part exists climbs to an empty path, which stands for the
  // current folder.
  if (probe.empty()) probe = fs::current_path(ec);
  const fs::space_info info = fs::space(probe, ec);
  if (ec) return true;  // the space cannot be told: let the copy itself report
  if (info.available >= static_cast<std::uintmax_t>(need_bytes)) return true;
  // Whole mebibytes, rounded down, and capped because the dialog takes 32 bits: 5767168 bytes free
  // are shown as 5.
  const auto megabytes = static_cast<std::uint32_t>(
      std::min<std::uintmax_t>(info.available / (1024 * 1024), UINT32_MAX));
  return LimitedRoomOnDProceed(0, megabytes, WideFromPath(probe)) == mrYes;
}

// Returns mrOk when no question was asked, which covers both a missing source and a copy made
// without asking; otherwise it returns the user's answer. The flag ask belongs to the caller and
// lasts over a whole series of files.
std::int16_t CopyOneSettingsFile(WideView source, WideView target, bool& ask, std::int32_t n) {
  std::int16_t result = mrOk;
  if (!DriveAndFileExist(source)) return result;
  const fs::path source_path = PathFromWide(source);
  const fs::path target_path = PathFromWide(target);
  std::error_code ec;
  const fs::path target_folder = target_path.parent_path();
  if (!target_folder.empty() && !fs::is_directory(target_folder, ec)) {
    fs::create_directories(target_folder, ec);
    if (ec) throw EWriteError("cannot create " + target_folder.string());
  }
  const bool target_exists = fs::exists(target_path, ec);
  if (target_exists && ask) {
    result = static_cast<std::int16_t>(OKtoOverwriteWithBackupQ(0, target, n));
    if (result == mrYesToAll) {
      // Clearing the caller's flag makes the following files overwrite without a question; they
      // still get their backups.
      ask = false;
    } else if (result != mrYes) {
      return result;  // No, No to all, Cancel or a closed dialog: not copied
    }
  }
  if (target_exists) {
    // The file being replaced is kept beside itself; the source folder is
    // never written to.
    fs::path backup = target_path;
    backup += ".bak";
    // Must come before the target is overwritten. If the backup fails, the exception leaves the
    // target untouched. The suffix is appended, so a.ini goes to a.ini.bak, replacing an earlier
    // backup.
    CopyWholeFile(target_path, backup);
  }
  CopyWholeFile(source_path, target_path);
  return result;
}

bool CopiedSettingsFromTo(WideView from_folder, WideView to_folder) {
  if (keeping_log) AddToLogFile(Format(u"copying settings from %s to %s", {from_folder, to_folder}));
  if (SameTextIgnoringCase(from_folder, to_folder)) {
    if (keeping_log) AddToLogFile(std::string_view("they match, so quit this"));
    return false;
  }
  const std::vector<WideString> files = SettingsFilesList(from_folder);
  // Asks for 10 MiB of room as a fixed amount, not the sum of the file sizes. A refusal returns
  // before anything is copied.
  if (!ProceedIfLittleDiskSpace(to_folder, 10485760)) return false;
  bool ask = true;
  // Declared outside the try block so that the handler can name the file being copied when the
  // failure came.
  WideString target;
  try {
    for (std::size_t n = 0; n < files.size(); ++n) {
      const WideString source = JoinPath(from_folder, files[n]);
      if (!DriveAndFileExist(source)) continue;
      target = JoinPath(to_folder, files[n]);
      // The number is the file's place in the full list, so it has gaps where a source file is
      // missing.
      const std::int16_t answer =
          CopyOneSettingsFile(source, target, ask, static_cast<std::int32_t>(n + 1));
      // A plain No skips just this file. No to all and Cancel end the loop, but the function still
      // returns true and files already copied stay.
      if (answer == mrNoToAll || answer == mrCancel) break;
    }
  } catch (const std::exception&) {
    LogCaughtFailure("CopiedSettingsFromTo: copying to " + Utf16ToUtf8(target));
    // Files copied before the failure are not rolled back.
    FailedToSave(0, target);
    return false;
  }
  return true;
}

// --- loading and unloading ------------------------------------------------------------

void CorvanMinimalFarewell() {
  if (keeping_log) {
    AddToLogFile(Format(u"unset %s main window and quit Corvan_minimal",
                        {GetShortToolFilename(current_tool_var)}));
  }
  // The controller does not unregister here. Clearing the handle afterwards keeps a second call
  // from unregistering the same window twice.
  if (global_own_HWnd != 0 && current_tool_var != tool_controller) {
    UnSetWnd(current_tool_var, global_own_HWnd);
  }
  global_own_HWnd = 0;
}

namespace {
struct CorvanMinimalUnit {
  CorvanMinimalUnit() { global_own_HWnd = 0; }
  ~CorvanMinimalUnit() {
    // A destructor is noexcept by default, so an exception leaving it would terminate the process.
    try {
      CorvanMinimalFarewell();
    } catch (...) {
      // Unloading goes on whatever the settings buffer or the log answer.
    }
  }
};
// Its constructor and destructor are the load and unload steps, so no other code has to call them.
CorvanMinimalUnit corvan_minimal_unit;
}  // namespace

}  // namespace cv7
