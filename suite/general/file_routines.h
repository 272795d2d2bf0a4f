// File and folder checks, and the names of texts inside zip archives.
#pragma once

#include "platform/base_types.h"

namespace cv7 {

// The path names an existing file (anything but a folder) / an existing
// folder. Symbolic links are followed. Empty paths give false.
bool DriveAndFileExist(WideView path);
bool DriveAndFolderExist(WideView path);

// The path names an existing zip archive (judged by its content).
bool IsAZipFile(WideView path);

// A text inside a zip archive is named by the archive's path, the zip
// separator and the entry's name: "/corpus/set.zip|texts/a.txt".
inline constexpr char16_t kZipSeparator = u'|';
WideString ZipFileFullFileName(WideView archive, WideView entry);
// Splits such a name. When the separator occurs more than once, the first
// split whose archive part names an existing file wins, else the first
// separator. False (both parts empty) when there is no separator.
bool SplitZipFileFullFileName(WideView full_name, WideString& archive, WideString& entry);

}  // namespace cv7
