/*
 * Answers questions about paths through error codes, and joins or splits the names of zip entries.
 * Splitting looks at the disk, so its result depends on which files exist at that moment.
 */
#include "suite/general/file_routines.h"

#include <filesystem>
#include <system_error>

#include "platform/wide_path.h"
#include "platform/zip_archive.h"

namespace cv7 {

bool DriveAndFileExist(WideView path) {
  if (path.empty()) return false;
  std::error_code ec;
  auto status = std::filesystem::status(PathFromWide(path), ec);
  return !ec && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

bool DriveAndFolderExist(WideView path) {
  if (path.empty()) return false;
  std::error_code ec;
  return std::filesystem::is_directory(PathFromWide(path), ec);
}

bool IsAZipFile(WideView path) { return !path.empty() && IsZipFile(PathFromWide(path)); }

WideString ZipFileFullFileName(WideView archive, WideView entry) {
  WideString out(archive);
  out += kZipSeparator;
  out += entry;
  return out;
}

bool SplitZipFileFullFileName(WideView full_name, WideString& archive, WideString& entry) {
  archive.clear();
  entry.clear();
  std::size_t first = full_name.find(kZipSeparator);
  if (first == WideView::npos) return false;
  std::size_t chosen = first;
  // A path may itself contain the separator. For "a|b.zip|c.txt" with only "a|b.zip" on disk, "a"
  // fails and the split falls at 7; with neither there, chosen stays at 1.
  for (std::size_t p = first; p != WideView::npos; p = full_name.find(kZipSeparator, p + 1)) {
    if (DriveAndFileExist(full_name.substr(0, p))) {
      chosen = p;
      break;
    }
  }
  archive = WideString(full_name.substr(0, chosen));
  entry = WideString(full_name.substr(chosen + 1));
  return true;
}

}  // namespace cv7
