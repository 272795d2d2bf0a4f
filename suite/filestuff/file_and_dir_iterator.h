// Finding the files of a folder, and optionally of all its subfolders, whose
// names match a wildcard mask.
//
// Order: folders depth first, each folder before its subfolders; inside a
// folder, files and subfolders sorted by the bytes of their names (for UTF-8
// names that is code-point order), so the result never depends on the
// locale or on the order the file system lists its entries in.
//
// What is found:
// - regular files, and symbolic links that lead to a regular file;
// - never the target of a symbolic link to a folder: links to folders are
//   not entered, so a link loop cannot make the walk run forever, and a
//   folder reached twice (a bind mount of an ancestor) is walked once;
// - no fifos, sockets, devices or broken links;
// - no names that are not valid UTF-8 (they cannot be handed on as text);
//   each one is logged.
// A folder that cannot be read is skipped, logged and listed in
// SkippedFolders(); the walk goes on with the next one.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <vector>

#include "platform/base_types.h"

namespace cv7 {

// The wildcard match of file masks: '*' matches any run of characters
// (also none), '?' exactly one character (a surrogate pair counts as one).
// Case is respected. A mask ending in ".*" also matches a name without that
// extension ("*.*" matches every name, "a.*" matches "a"); an empty mask
// matches every name.
bool MatchesFileMask(WideView mask, WideView name);

struct TFoundFolder {
  // The folder as reached from the start folder (start folder / sub / ...).
  std::filesystem::path folder;
  // Short names of the matching files, in order.
  std::vector<std::filesystem::path> files;
};

class TFileAndDirIterator {
 public:
  TFileAndDirIterator() = default;

  // An empty start folder means the current folder; names then come out
  // relative to it.
  void SetStartFolder(const std::filesystem::path& folder) { start_folder_ = folder; }
  const std::filesystem::path& StartFolder() const { return start_folder_; }
  void SetFileMask(WideView mask) { file_mask_ = WideString(mask); }
  const WideString& FileMask() const { return file_mask_; }
  void SetRecurseSubfolders(bool recurse) { recurse_ = recurse; }
  bool RecurseSubfolders() const { return recurse_; }
  // When set, folders without a matching file are listed too (with no
  // files); when clear (the default) only folders holding a match appear.
  void SetIncludeEmptyFolders(bool include) { include_empty_folders_ = include; }
  bool IncludeEmptyFolders() const { return include_empty_folders_; }

  // Walks the folders; replaces the result of any earlier walk.
  void IterateFindingFiles();

  const std::vector<TFoundFolder>& Folders() const { return folders_; }
  const std::vector<std::filesystem::path>& SkippedFolders() const { return skipped_; }
  std::size_t FileCount() const;
  // Every file found, folder joined to short name, in order.
  std::vector<std::filesystem::path> FullNames() const;
  void ForEachFile(const std::function<void(const std::filesystem::path& full_name)>& action) const;

 private:
  std::filesystem::path start_folder_;
  WideString file_mask_;
  bool recurse_ = false;
  bool include_empty_folders_ = false;
  std::vector<TFoundFolder> folders_;
  std::vector<std::filesystem::path> skipped_;
};

}  // namespace cv7
