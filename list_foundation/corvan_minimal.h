// Messages to the controller window, the temporary hiding of progress while
// the user is asked something, the record of the current activity for
// failure reports, the display texts of context limits and display units,
// and copying the suite's settings files between folders.
//
// Posting a command (NotifyShell) sends two messages on the platform message
// bus to the controller window registered in the settings buffer:
//   1252 (WM_USER + 228): wParam = current tool, lParam = own-window marker
//   1025 (WM_USER + 1):   wParam = command | tool << 16, lParam = marker
// and only when the own-window marker is not 0, a controller is registered
// and the marker is not the controller itself.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base_types.h"
#include "platform/date_time.h"
#include "platform/message_bus.h"

namespace cv7 {

constexpr std::uint32_t kMsgAnnounceTool = WM_USER + 228;  // 1252
constexpr std::uint32_t kMsgShellCommand = WM_USER + 1;    // 1025

// Command: the chosen files of a finished computation were saved to a
// temporary file.
constexpr std::uint16_t kCmdChosenFilesSaved = 561;

// The first parameter of a command message: the command in bits 0-15, the
// tool in bits 16-23, bits 24-31 zero.
constexpr WPARAM ShellCommandWParam(std::uint16_t code, Byte tool) {
  return static_cast<WPARAM>(code) | (static_cast<WPARAM>(tool) << 16);
}

// Posts one command to the controller window (see above). Answers true when
// the two messages were posted (a failed post is ignored), false when
// nothing was posted.
bool NotifyShell(std::uint16_t code);
// Posts message 1252 alone to the controller window (nothing without one);
// answers whether it was posted.
bool AnnounceToolToShell();

// Hides progress while a question is asked: tells the controller to hide
// (6107), remembers where progress was shown and hides the progress object.
// False when there is no progress object.
bool TemporarilyHideProgress();
// Shows progress again where it was shown before TemporarilyHideProgress.
// False when there is no progress object.
bool RestoreTemporarilyHiddenProgress();

// --- the current activity, for failure reports ----------------------------
struct TBugRec {
  WideString caption;
  WideString routine;
};
// Remembers what is being done (logged as "caption: routine" when logging).
void SetBugRec(WideView caption, WideView routine);
const TBugRec& CurrentBugRec();
// The failure-report text for the current activity.
inline constexpr WideView kFailureReportText = u"A problem occurred while %s (in %s).";
void BugRecMessage(WideString& text);
WideString BugRecMessage();

// --- display texts of the settings notes -----------------------------------
// Context limits 0..6 and display units 0..2; out of range gives "".
constexpr int kContextLimitNames = 7;
constexpr int kDisplayUnitNames = 3;
WideView ContextLimitName(int level);
WideView DisplayUnitName(int unit);

// --- the suite's settings files ----------------------------------------------
// Kinds of installable files, in this order; the extension of each is
// ExeTypeExtension.
enum Texetype : Byte {
  et_exe, et_dll, et_bpl, et_dat, et_zip, et_hlp, et_cnt, et_pdf, et_ini,
  et_txt, et_stp, et_xml, et_tag, et_rtf, et_chm, et_els, et_res,
};
constexpr int kExeTypeCount = 17;
WideView ExeTypeExtension(Texetype kind);  // ".exe" .. ".res"; "" out of range
// Whether files of this kind are settings files (copied between settings
// folders): everything but programs, libraries, packages, archives and
// resources.
bool IsSettingsFileKind(Texetype kind);

struct download_rec {
  WideString nome;        // name without extension, may hold a sub-folder ("x/y")
  WideString collection;
  Texetype exetype = et_dat;
  std::int32_t size = -1;
  TDateTime filedate = 0;
};
// The suite's table of installable files. It starts empty: a host installs
// the table of its installation (every size is set to -1 and every date to 0
// on installation).
const std::vector<download_rec>& InstallableFiles();
void SetInstallableFiles(std::vector<download_rec> table);

// The settings files of a folder, relative to it: for each settings-kind row
// of the installable-files table, in table order, its name plus extension;
// then "interfaces/" + the name of every regular file matching
// "interfaces/*.lng" in folder, in name order.
std::vector<WideString> SettingsFilesList(WideView folder);

// Copies one settings file. The result starts at 1 (OK); nothing happens
// unless source exists. The target's folder is created when missing. When
// the target exists and ask is still true, the replace-with-backup question
// is asked and its answer becomes the result: No (7) and No to all (9)
// return at once, Yes to all (10) sets ask to false. An existing target is
// first kept as target + ".bak"; then the source replaces the target safely
// (temporary file and rename). Nothing is written into the source folder.
// A failed copy raises EWriteError.
std::int16_t CopyOneSettingsFile(WideView source, WideView target, bool& ask, std::int32_t n);

// Copies every settings file of from_folder that exists into to_folder.
// False when the two names are equal ignoring case, when there is too little
// space and the user does not want to proceed, or when a copy failed (the
// failed-to-save message names that target; files copied before it stay).
bool CopiedSettingsFromTo(WideView from_folder, WideView to_folder);

// The space check before copying: true when the folder's file system has
// at least need_bytes free, or when the user chooses to proceed anyway.
bool ProceedIfLittleDiskSpace(WideView folder, std::int64_t need_bytes);

// The library's farewell to the settings buffer at unloading: when the
// own-window marker is set and the current tool is not the controller, the
// tool's window registration is removed (if it is still the marker); the
// marker becomes 0.
void CorvanMinimalFarewell();

}  // namespace cv7
