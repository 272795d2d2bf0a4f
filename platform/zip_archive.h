// Zip archives: counting and listing entries, reading an entry piece by
// piece or whole into memory, both under a cap on the inflated size, adding
// an entry from memory and zipping a folder. Entries are never extracted
// under their stored names: callers get bytes. Entry names are UTF-8 in the
// archive and UTF-16 here.
//
// The sizes an archive states are never trusted: nothing is reserved from
// them, and the bytes an entry actually inflates to are counted as they are
// produced. An entry that inflates past the cap is refused once it passes
// it, so a small archive that claims or holds a huge entry (a "zip bomb")
// costs at most the cap in time and a piece in memory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "platform/base_types.h"
#include "platform/stream.h"

namespace cv7 {

// The cap on the inflated size of one entry, for every reader of entries in
// the process: 1 GiB unless a setting raised (or lowered) it. A text of a
// billion bytes is far beyond any one text of a corpus, and entries are
// streamed, so the cap bounds the time a damaged or hostile archive can take,
// not the memory.
inline constexpr std::int64_t kDefaultZipEntryInflateCap = std::int64_t{1} << 30;
std::int64_t ZipEntryInflateCap();
// Values below 0 are taken as 0 (no entry with bytes is read).
void SetZipEntryInflateCap(std::int64_t bytes);

struct TZipEntryInfo {
  std::int64_t index = 0;
  WideString name;                  // as stored, '/' separated
  std::uint64_t size = 0;           // uncompressed size as stored (not trusted)
  std::uint64_t compressed_size = 0;
  bool is_directory = false;        // the name ends with '/'
};

// True when the file starts with a zip signature: a local file header
// "PK\x03\x04" or, for an empty archive, the end record "PK\x05\x06".
bool IsZipFile(const std::filesystem::path& path);

// The number of entries (directories included); -1 when the file cannot be
// opened as a zip archive.
std::int64_t ZipEntryCount(const std::filesystem::path& zip);
// The entries in archive order; empty when the file is not a zip archive.
std::vector<TZipEntryInfo> ZipEntries(const std::filesystem::path& zip);
std::vector<WideString> ZipEntryNames(const std::filesystem::path& zip);
// The index of the entry with exactly this name (the first of several);
// -1 when there is none.
std::int64_t FindZipEntry(const std::filesystem::path& zip, WideView entry_name);

// The entry at index as ZipEntries lists it; false when there is none.
bool ZipEntryAt(const std::filesystem::path& zip, std::int64_t index, TZipEntryInfo& out);

// Every reader above keeps the archive it read last open, one a thread, with
// its list of entries, and uses it again while the file at that path is the
// same file (device, inode, size and change times are checked on every
// use; a child process opens its own): reading the entries of an archive
// one by one costs one open of it.
// The writers below drop it first. This closes it now, e.g. once a caller
// is done with a set of zipped texts.
void ForgetOpenZipArchives();

// Reads one entry in order, inflating only as far as the caller asks, so
// that an entry of any size is read in pieces of the caller's choosing.
// The archive stays open while the reader lives.
class TZipEntryReader {
 public:
  // Opens entry index of zip; max_bytes caps the inflated size (a stored
  // size above it refuses the entry at once).
  TZipEntryReader(const std::filesystem::path& zip, std::int64_t index, std::int64_t max_bytes = ZipEntryInflateCap());
  ~TZipEntryReader();
  TZipEntryReader(const TZipEntryReader&) = delete;
  TZipEntryReader& operator=(const TZipEntryReader&) = delete;

  // The entry is open and no read has failed.
  bool Ok() const;
  // Reads up to n bytes into out, fewer only at the end of the entry;
  // answers the count (0 at the end), or -1 when the entry cannot be read,
  // is damaged (a checksum mismatch included) or would pass the cap. After
  // -1 every call answers -1.
  std::int64_t Read(void* out, std::int64_t n);
  // Skips n bytes as Read would read them; false on a failure or an early end.
  bool Skip(std::int64_t n);
  // True when no byte follows what was read (looks one byte ahead); false
  // too after a failure, which Ok() then tells.
  bool AtEnd();
  // Bytes handed out so far.
  std::int64_t Position() const;
  // The size the archive states for the entry (not trusted: Read fails when
  // the entry holds more than the cap); -1 when none is stated or the entry
  // is not open.
  std::int64_t StatedSize() const;

 private:
  struct State;
  std::unique_ptr<State> s_;
};

// A read-only stream on one entry, for readers of list files that take a
// TStream: the entry is inflated as it is read, a buffer at a time, so a
// reader that stops early (a check record it refuses) inflates no more
// than it read, and memory never follows the entry's size. The entry may
// hold no more than it states (nor than the cap), so Size() bounds the
// counts a reader checks against the bytes left. Forward only: a seek
// ahead skips, a seek back beyond the buffer raises EReadError; writing
// raises EWriteError.
class TZipEntryStream : public TStream {
 public:
  TZipEntryStream(const std::filesystem::path& zip, std::int64_t index, std::int64_t max_bytes = ZipEntryInflateCap());
  ~TZipEntryStream() override;

  // The entry is open and no read has failed (damage, a checksum mismatch,
  // more bytes than stated or than the cap).
  bool Ok() const { return reader_.Ok() && !failed_; }

  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
  // The stated size (the cap when none is stated).
  std::int64_t Size() override { return size_; }

 private:
  bool Refill();

  TZipEntryReader reader_;
  std::int64_t size_ = 0;
  std::vector<std::uint8_t> buffer_;
  std::int64_t buffer_start_ = 0;  // the entry offset of buffer_[0]
  std::size_t used_ = 0;           // of buffer_, handed out
  bool failed_ = false;
};

// Reads entry index whole into out. False (out empty) when the archive or
// entry cannot be read, the entry is encrypted or damaged, or it holds more
// than max_bytes: the bytes actually produced are counted while reading and
// memory grows with them, never from the stored size.
bool ReadZipEntry(const std::filesystem::path& zip, std::int64_t index, std::vector<std::uint8_t>& out,
                  std::int64_t max_bytes = ZipEntryInflateCap());

// Stores data under entry_name (deflated), making the archive when it is
// missing and replacing an entry of the same name. The archive is rewritten
// through a temporary file in its folder, so a failure leaves it as it was.
// Refuses an empty name, a name ending with '/', and a file that exists but
// is not a zip archive.
bool AddZipEntryFromMemory(const std::filesystem::path& zip, WideView entry_name,
                           std::span<const std::uint8_t> data);

// Makes (or replaces) zip holding every regular file below folder, found
// recursively without following symbolic links, under its relative name
// with '/' separators, in sorted order. The archive itself is skipped when
// it lies inside folder. A folder without files gives an empty archive.
bool ZipFolder(const std::filesystem::path& folder, const std::filesystem::path& zip);

// For anyone who maps entry names to files: false for names that are empty,
// absolute, contain a backslash, a NUL, or a ".." component.
bool IsSafeZipEntryName(WideView entry_name);

}  // namespace cv7
