// The four files of a word-list index and their backups.
//
// An index named by its base name B (the index file name without its
// extension) is the files B.tokens, B.types, B.stats and B.markup. Its
// backup is B.tokens.bak, B.types.bak, B.stats.bak and B.markup.bak: the
// previous content of each file that existed when the backup was taken.
// Only these eight names are ever made, replaced or removed here.
#pragma once

#include <array>
#include <filesystem>

#include "platform/base_types.h"

namespace cv7 {

inline constexpr std::array<const char16_t*, 4> kIndexExtensions = {u".tokens", u".types", u".stats", u".markup"};
inline constexpr char16_t kIndexBackupExtension[] = u".bak";

// The base name: the index name without the extension of its last component.
WideString IndexBaseName(WideView index_name);
// B + ext.
std::filesystem::path IndexFilePath(WideView base, WideView ext);

// Each existing file of the index gets a backup holding its present content
// (the previous backup of that file is replaced; a file that does not exist
// leaves its old backup alone). The backup is a second name for the same
// content where the file system allows it, else a copy. True when every
// existing file was backed up; nothing of the index itself is changed.
bool TryToBackupIndexFiles(WideView index_name);
// Removes the four files of the index (not the backups). True when none of
// them is left.
bool TryToDeleteIndexFiles(WideView index_name);

}  // namespace cv7
