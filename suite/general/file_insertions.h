// Small edits of users' files and the names of files made from words.
//
// InsertIntoFileW / InsertIntoFileA put text into a file at a position
// without touching any other byte: the new content is written to a
// temporary file beside the original and renamed over it only once it is
// complete (platform/safe_file.h), so a failure leaves the original as it
// was; the permission bits are kept. Only regular files (not symbolic
// links) are edited.
//
// AcceptableFilename makes a word safe as a file name inside one folder: no
// separators, no characters file systems refuse, never "." or "..", at most
// 255 bytes in UTF-8.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "platform/base_types.h"

namespace cv7 {

// Inserts UTF-16 (little-endian) units at unit position (byte 2 x
// position). False when the file is no regular file, the position lies
// beyond its end or the replacement fails; the file is unchanged then.
bool InsertIntoFileW(const std::filesystem::path& file, WideView text, std::int64_t position);
// The same with bytes at a byte position.
bool InsertIntoFileA(const std::filesystem::path& file, std::string_view bytes, std::int64_t position);

// "/", "\", ":", "*", "?", """, "<", ">", "|" and control characters become
// "_"; an empty name, "." and ".." become "_"; a name longer than 255 UTF-8
// bytes is cut at a character boundary.
WideString AcceptableFilename(WideView word);

}  // namespace cv7
