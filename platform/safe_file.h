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
#include <string_view>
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

// What ReplaceFileFromNamedFile did.
enum class TNamedFileReplacement : std::uint8_t {
  Replaced,
  NoWorkFolder,   // no private folder could be made beside the target
  WriteFailed,    // the writer failed or threw, made no regular file, or it could not be synced
  NotPutInPlace,  // the rename over the target failed
};

// For writers that can only make a named file of their own (an archiver):
// write is given a name inside a fresh private folder (mkdtemp, mode 0700,
// named ".cv7tmp-" and six random characters) beside path and makes the new
// content there. When it answers true, that file is synced, given the mode
// bits of the regular file it replaces (a new file keeps the bits its writer
// gave it), renamed over path, and the folder is synced. On any failure path
// is untouched. The private folder is removed in every case. Never throws.
TNamedFileReplacement ReplaceFileFromNamedFile(const std::filesystem::path& path,
                                               const std::function<bool(const std::filesystem::path& file)>& write);
inline constexpr std::string_view kNamedFileWorkFolderPrefix = ".cv7tmp-";

// --- the steps the writers above are made of ---------------------------------

// Writes all of bytes to the descriptor at its current offset. A short write
// goes on with the rest and a write interrupted by a signal (EINTR) is
// repeated. False on any other error, or when the system takes no byte.
bool WriteAll(int fd, std::span<const std::uint8_t> bytes);
// The same at offset (pwrite); the descriptor's own offset does not move.
bool WriteAllAt(int fd, std::span<const std::uint8_t> bytes, std::int64_t offset);
// fsync, repeated after EINTR; false when the data may not be on disk.
bool SyncDescriptor(int fd);
// Syncs the folder itself, so that a rename or a new name in it survives a
// crash. Best effort, as some file systems cannot sync a folder: a folder
// that cannot be opened or synced is passed over. An empty path is ".".
void SyncFolder(const std::filesystem::path& folder);

// Reads a whole regular file into out. False when the file cannot be opened,
// is not a regular file or holds more than max_bytes (checked before any
// allocation and again while reading, in case the file grows).
bool ReadWholeFile(const std::filesystem::path& path, std::vector<std::uint8_t>& out,
                   std::int64_t max_bytes);

// True when path itself (not what a symbolic link points to) is a regular file.
bool IsRegularFileNoFollow(const std::filesystem::path& path);

}  // namespace cv7
