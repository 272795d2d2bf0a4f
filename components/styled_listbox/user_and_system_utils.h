// The user's folders and the rule that finds the suite's settings folder.
//
// The settings folder is named by a small pointer file, "settings_folder.txt":
// an ini file with section "Settings" and key "folder", whose value is a
// folder path (used exactly as written) or the word "self" (the folder of
// the running program). Where the pointer file lies depends on the
// installation: a program started from a USB device keeps it beside the
// program (a portable installation); otherwise it lies in the suite's folder
// among the user's documents ("<documents>/corvan7").
//
// The documents folder follows the XDG user-dirs rules: XDG_DOCUMENTS_DIR
// from $XDG_CONFIG_HOME/user-dirs.dirs (default ~/.config), else
// ~/Documents when it exists, else the home folder.
//
// Nothing is remembered between calls; every answer is worked out afresh.
#pragma once

#include "platform/base_types.h"

namespace cv7 {

inline constexpr std::u16string_view kSettingsFolderInfoName = u"settings_folder.txt";
inline constexpr std::u16string_view kSettingsFolderSection = u"Settings";
inline constexpr std::u16string_view kSettingsFolderKey = u"folder";
inline constexpr std::u16string_view kSettingsFolderSelf = u"self";

// The user's documents folder, without a trailing '/'. Raises Exception
// "Couldn't find My Documents folder location." when no home folder is
// known.
WideString GetMyDocumentsFolder();
// The documents folder + "/corvan7" (no trailing '/'). Passes on the
// exception of GetMyDocumentsFolder.
WideString GetMyDocumentsCorvanFolder();
// The folder for application data shared by all users: the first folder of
// $XDG_DATA_DIRS, else /usr/local/share (no trailing '/').
WideString GetUsersAppDataFolder();

// The full file name of the running program (/proc/self/exe resolved).
WideString RunningProgramFileName();
// The folder of the running program, without a trailing '/'.
WideString RunningProgramFolder();
// Replaces the running program's file name (tests); empty restores it.
void SetRunningProgramFileNameForTesting(WideView file_name);

// True when the running program lies on a USB drive. A program on a network
// file system is never on a USB stick, whatever the share's hardware.
bool RunningFromUSBStick();

// The full path of the pointer file: beside the program when running from a
// USB stick, else in GetMyDocumentsCorvanFolder().
WideString FilenameForSettingsFolderInfo();

// The settings folder named by the pointer file: "self" (exactly, lower
// case) gives the program's folder with a trailing '/'; any other value is
// returned as written (no '/' added or removed, the folder need not
// exist). A missing pointer file, section or key gives "": the caller falls
// back (the library's set-up falls back to GetMyDocumentsCorvanFolder).
WideString Get_Ini_Folder();

}  // namespace cv7
