/*
 * Backs up and deletes the files of a word-list index. Both operations reduce the given name to
 * its base and then walk kIndexExtensions, joining base and extension into each path. A failure on
 * one file does not stop the loop; it only turns the final answer to false.
 */
#include "suite/general/index_backup.h"

#include <system_error>

#include "platform/wide_path.h"
#include "suite/general/logging_utilities.h"

namespace cv7 {

namespace fs = std::filesystem;

WideString IndexBaseName(WideView index_name) {
  const std::size_t slash = index_name.find_last_of(u'/');
  const std::size_t component = slash == WideView::npos ? 0 : slash + 1;
  // A dot counts only inside the last component and not as its first character, so "a.b/list" and
  // "a/.list" come back whole.
  const std::size_t dot = index_name.find_last_of(u'.');
  if (dot == WideView::npos || dot <= component) return WideString(index_name);
  return WideString(index_name.substr(0, dot));
}

fs::path IndexFilePath(WideView base, WideView ext) {
  WideString name(base);
  name.append(ext);
  return PathFromWide(name);
}

bool TryToBackupIndexFiles(WideView index_name) {
  const WideString base = IndexBaseName(index_name);
  bool ok = true;
  for (const char16_t* ext : kIndexExtensions) {
    const fs::path file = IndexFilePath(base, ext);
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) continue;
    fs::path backup = file;
    backup += PathFromWide(kIndexBackupExtension);
    // The new backup is made under a passing name and renamed over the old
    // one, so an old backup is lost only once the new one is complete.
    fs::path passing = backup;
    passing += ".new";
    // create_hard_link fails on a name that exists, so a leftover of an interrupted run goes
    // first.
    fs::remove(passing, ec);
    ec.clear();
    fs::create_hard_link(file, passing, ec);
    if (ec) {
      ec.clear();
      fs::copy_file(file, passing, fs::copy_options::overwrite_existing, ec);
    }
    if (!ec) fs::rename(passing, backup, ec);
    if (ec) {
      fs::remove(passing, ec);
      AddToLogFile(u"TryToBackupIndexFiles: no backup of " + WideFromPath(file), true);
      ok = false;
    }
  }
  return ok;
}

bool TryToDeleteIndexFiles(WideView index_name) {
  const WideString base = IndexBaseName(index_name);
  bool ok = true;
  for (const char16_t* ext : kIndexExtensions) {
    std::error_code ec;
    const fs::path file = IndexFilePath(base, ext);
    fs::remove(file, ec);
    // symlink_status looks at the name itself, so even a dangling link still there counts as left.
    if (ec || fs::exists(fs::symlink_status(file, ec))) ok = false;
  }
  return ok;
}

}  // namespace cv7
