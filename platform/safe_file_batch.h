// Many replacements of users' files made safe together (see safe_file.h
// for one replacement).
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace cv7 {

// Many replacements made safe together, for a program that writes a folder
// of files: each file's new bytes go to a temporary file beside its target
// at once (not synced), and Commit syncs each temporary file and renames it
// over its target, then syncs each folder once. (A flush of the
// whole file system, syncfs, cost the same here but would also wait for
// other programs' unwritten data.) The guarantee is that of ReplaceFileContents, file by file: after a
// crash a target holds its old bytes or all of its new ones, and a file that
// could not be written or put in place keeps its old bytes, leaves no
// temporary file behind and is reported, without holding the others back.
// Files are put in place in the order they were added. Never throws.
class TSafeFileBatch {
 public:
  TSafeFileBatch() = default;
  ~TSafeFileBatch();  // removes the temporary files not committed
  TSafeFileBatch(const TSafeFileBatch&) = delete;
  TSafeFileBatch& operator=(const TSafeFileBatch&) = delete;

  // Writes bytes to a temporary file beside path; false (and nothing left
  // behind) when it cannot be made or written. path's old content is
  // untouched until Commit.
  bool Add(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
  // Files added and not yet committed.
  std::size_t Pending() const { return entries_.size(); }
  // Puts the added files in place; answers, in the order they were added,
  // whether each one is. The batch is then empty and can be used again.
  std::vector<bool> Commit();

 private:
  struct TEntry {
    std::filesystem::path target;
    std::filesystem::path temp;
    std::size_t folder = 0;  // index into folders_
  };
  struct TFolder {
    std::filesystem::path path;
    int fd = -1;  // opened before the first file is written in it
  };
  std::size_t FolderOf(const std::filesystem::path& target);
  void Clear();
  std::vector<TEntry> entries_;
  std::vector<TFolder> folders_;
};

}  // namespace cv7
