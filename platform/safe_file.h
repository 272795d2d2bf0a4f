// Replacing a user's file without ever losing it, and reading whole files
// with a size cap.
//
// A replacement is written to a uniquely named temporary file in the same
// folder as the target, flushed and synced, then renamed over the target in
// one step, and the folder is synced. Until the rename the old file is never
// touched; a failed or abandoned replacement leaves it exactly as it was and
// removes the temporary file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "platform/stream.h"

namespace cv7 {

class TSafeFileWriter {
 public:
  // Creates the temporary file next to target (mode 0600 while it is being
  // written, then the old file's permission bits, or 0644 less the umask for
  // a new file). Never throws: when the temporary file cannot be made, Ok()
  // answers false, writes to Stream() raise EWriteError and Commit() fails.
  explicit TSafeFileWriter(const std::filesystem::path& target);
  ~TSafeFileWriter();  // removes the temporary file unless committed
  TSafeFileWriter(const TSafeFileWriter&) = delete;
  TSafeFileWriter& operator=(const TSafeFileWriter&) = delete;

  bool Ok() const { return ok_; }
  // The stream the new content is written to (positioned at 0, empty).
  TStream& Stream();
  // Flushes and syncs the temporary file, renames it over the target and
  // syncs the folder. Answers false on any failure before the rename, in
  // which case the target is untouched. Only the first call does anything.
  bool Commit();

  const std::filesystem::path& Target() const { return target_; }
  const std::filesystem::path& TempPath() const { return temp_; }

 private:
  std::filesystem::path target_;
  std::filesystem::path temp_;
  std::unique_ptr<TFileStream> file_;
  std::unique_ptr<TStream> failing_;
  bool ok_ = false;
  bool committed_ = false;
  bool commit_tried_ = false;
};

// The whole content of path replaced by bytes; false on failure (old file kept).
bool ReplaceFileContents(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
// The content written by writer replaces path when writer answers true and
// the replacement succeeds. An exception from writer counts as false.
bool ReplaceFileWith(const std::filesystem::path& path,
                     const std::function<bool(TStream&)>& writer);

// Reads a whole regular file into out. False when the file cannot be opened,
// is not a regular file or holds more than max_bytes (checked before any
// allocation and again while reading, in case the file grows).
bool ReadWholeFile(const std::filesystem::path& path, std::vector<std::uint8_t>& out,
                   std::int64_t max_bytes);

// True when path itself (not what a symbolic link points to) is a regular file.
bool IsRegularFileNoFollow(const std::filesystem::path& path);

}  // namespace cv7
