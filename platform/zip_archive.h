// Zip archives: counting and listing entries, reading an entry whole into
// memory with a size cap, adding an entry from memory and zipping a folder.
// Entries are never extracted under their stored names: callers get bytes.
// Entry names are UTF-8 in the archive and UTF-16 here.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "platform/base_types.h"

namespace cv7 {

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
// The index of the entry with exactly this name; -1 when there is none.
std::int64_t FindZipEntry(const std::filesystem::path& zip, WideView entry_name);

// Reads entry index whole into out. False (out empty) when the archive or
// entry cannot be read, the entry is encrypted or damaged, or it holds more
// than max_bytes: the stored size is checked before anything is allocated
// and the bytes actually produced are counted while reading.
bool ReadZipEntry(const std::filesystem::path& zip, std::int64_t index,
                  std::vector<std::uint8_t>& out, std::int64_t max_bytes);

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
