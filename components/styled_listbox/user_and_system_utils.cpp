/*
 * Works out where the suite keeps its settings, starting from the environment, the password
 * database, the mount table and the running program's own path. Get_Ini_Folder sits at the top: it
 * asks for the pointer file's path, which depends on whether the program runs from a USB drive,
 * then reads the folder name out of that file. Paths are handled as UTF-8 on the system side and
 * turned into UTF-16 on the way out. The only state shared between calls is the program-name
 * override, guarded by a mutex.
 */
#include "components/styled_listbox/user_and_system_utils.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "components/styled_listbox/drive_utils.h"
#include "platform/ini_file.h"
#include "platform/unicode.h"
#include "platform/wide_path.h"
#include "suite/general/logging_utilities.h"

namespace cv7 {

namespace fs = std::filesystem;

namespace {

std::mutex g_program_mutex;

WideString& ProgramOverride() {
  static WideString name;
  return name;
}

// Strips repeated slashes too, so "/home/ann//" gives "/home/ann", but keeps a lone "/" so that
// the root does not turn into an empty path.
std::string WithoutTrailingSlash(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

// An unset variable and an empty one look the same to callers, and both lead to their fallbacks.
std::string EnvOrEmpty(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

// HOME wins over the password database; an empty result means that neither names a home folder.
std::string HomeFolder() {
  std::string home = EnvOrEmpty("HOME");
  if (!home.empty()) return WithoutTrailingSlash(home);
  if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr && *pw->pw_dir)
    return WithoutTrailingSlash(pw->pw_dir);
  return {};
}

// The error_code overload makes a missing or unreadable path answer false instead of throwing.
bool IsFolder(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(path, ec);
}

// XDG_DOCUMENTS_DIR from user-dirs.dirs: a quoted value that is either
// "$HOME/..." or an absolute path ("$HOME" alone names the home folder).
// Empty when the file or the entry is missing or unusable.
std::string DocumentsFromUserDirs(const std::string& home) {
  std::string config = EnvOrEmpty("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is treated as if it were unset.
  if (config.empty() || config[0] != '/') config = home + "/.config";
  std::ifstream in(WithoutTrailingSlash(config) + "/user-dirs.dirs");
  if (!in) return {};
  std::string line;
  std::string found;
  while (std::getline(in, line)) {
    std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    static const std::string kKey = "XDG_DOCUMENTS_DIR";
    if (line.compare(start, kKey.size(), kKey) != 0) continue;
    // The first character after the key, blanks aside, must be '=', which rejects longer names
    // that merely begin with the key.
    std::size_t eq = line.find_first_not_of(" \t", start + kKey.size());
    if (eq == std::string::npos || line[eq] != '=') continue;
    std::size_t open = line.find('"', eq);
    std::size_t close = open == std::string::npos ? open : line.find('"', open + 1);
    if (close == std::string::npos) continue;
    std::string value = line.substr(open + 1, close - open - 1);
    std::string path;
    // The length test keeps "$HOMEwork" from passing as "$HOME"; such a value is neither form and
    // the line is skipped.
    if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/')) {
      std::string rest = WithoutTrailingSlash(value.substr(5));
      // For "$HOME/" the rest is "/", so the path briefly ends in a slash, which the trimming
      // below removes.
      path = home + rest;  // "$HOME" alone: the home folder itself
    } else if (!value.empty() && value[0] == '/') {
      path = value;
    } else {
      continue;
    }
    found = WithoutTrailingSlash(path);  // the last entry of the file wins
  }
  return found;
}

}  // namespace

WideString GetMyDocumentsFolder() {
  const std::string home = HomeFolder();
  if (home.empty()) throw Exception("Couldn't find My Documents folder location.");
  std::string documents = DocumentsFromUserDirs(home);
  if (documents.empty()) documents = IsFolder(home + "/Documents") ? home + "/Documents" : home;
  return Utf8ToUtf16(documents);
}

WideString GetMyDocumentsCorvanFolder() {
  WideString folder = GetMyDocumentsFolder();
  if (folder.empty() || folder.back() != u'/') folder.push_back(u'/');
  folder += u"corvan7";
  return folder;
}

WideString GetUsersAppDataFolder() {
  std::string dirs = EnvOrEmpty("XDG_DATA_DIRS");
  // Only the first entry counts: with "share:/usr/share" the relative "share" is replaced by the
  // default, and "/usr/share" is not tried.
  std::string first = dirs.substr(0, dirs.find(':'));
  if (first.empty() || first[0] != '/') first = "/usr/local/share";
  return Utf8ToUtf16(WithoutTrailingSlash(first));
}

WideString RunningProgramFileName() {
  {
    // The lock covers only the override and is released before the link is read.
    std::lock_guard<std::mutex> lock(g_program_mutex);
    if (!ProgramOverride().empty()) return ProgramOverride();
  }
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? WideString() : WideFromPath(exe);
}

WideString RunningProgramFolder() {
  const WideString name = RunningProgramFileName();
  const std::size_t slash = name.rfind(u'/');
  if (slash == WideString::npos) return {};
  // A program directly in the root, such as "/prog", would otherwise give an empty folder, which
  // here means unknown.
  if (slash == 0) return u"/";
  return name.substr(0, slash);
}

void SetRunningProgramFileNameForTesting(WideView file_name) {
  std::lock_guard<std::mutex> lock(g_program_mutex);
  ProgramOverride() = WideString(file_name);
}

bool RunningFromUSBStick() {
  const WideString program = RunningProgramFileName();
  if (program.empty()) return false;
  TMountEntry entry;
  // Must come before the bus test, which could otherwise report USB for a network share. When no
  // mount is found, the bus type alone decides.
  if (FindMountOf(program, entry) && IsNetworkFileSystem(entry.fs_type)) return false;
  return GetBusType(program) == kBusTypeUsb;
}

WideString FilenameForSettingsFolderInfo() {
  WideString folder = RunningFromUSBStick() ? RunningProgramFolder() : GetMyDocumentsCorvanFolder();
  if (folder.empty() || folder.back() != u'/') folder.push_back(u'/');
  folder += kSettingsFolderInfoName;
  return folder;
}

WideString Get_Ini_Folder() {
  WideString result;
  // Stays outside the try block, so the exception for an unknown home folder reaches the caller.
  const WideString info = FilenameForSettingsFolderInfo();
  std::error_code ec;
  // A missing pointer file is an ordinary case: it gives an empty result without a log entry.
  if (fs::is_regular_file(PathFromWide(info), ec)) {
    try {
      TMemIniFile ini(PathFromWide(info));
      result = ini.ReadString(kSettingsFolderSection, kSettingsFolderKey, u"");
    } catch (const EFOpenError&) {
      LogCaughtFailure("reading the file that names the settings folder");
      result.clear();  // an unreadable pointer file names no folder
    }
  }
  if (result == kSettingsFolderSelf) {
    result = RunningProgramFolder();
    if (result.empty() || result.back() != u'/') result.push_back(u'/');
  }
  return result;
}

}  // namespace cv7
