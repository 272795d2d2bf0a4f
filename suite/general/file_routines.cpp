#include "suite/general/file_routines.h"

#include <filesystem>
#include <system_error>

#include "platform/unicode.h"
#include "platform/zip_archive.h"

namespace cv7 {

namespace {
std::filesystem::path ToPath(WideView path) { return std::filesystem::path(Utf16ToUtf8(path)); }
}  // namespace

bool DriveAndFileExist(WideView path) {
  if (path.empty()) return false;
  std::error_code ec;
  auto status = std::filesystem::status(ToPath(path), ec);
  return !ec && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

bool DriveAndFolderExist(WideView path) {
  if (path.empty()) return false;
  std::error_code ec;
  return std::filesystem::is_directory(ToPath(path), ec);
}

bool IsAZipFile(WideView path) { return !path.empty() && IsZipFile(ToPath(path)); }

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
