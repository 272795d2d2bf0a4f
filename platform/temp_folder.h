// The private per-user folders for temporary and exchange files and for
// state such as crash reports. Both are real folders (never symbolic links)
// owned by the current user with mode 0700.
#pragma once

#include <filesystem>
#include <string>

namespace cv7 {

// The folder for temporary and exchange files, made on first use:
// $XDG_RUNTIME_DIR/cv7 when that variable names a usable folder of ours,
// otherwise ($TMPDIR or /tmp)/cv7-<uid>. An existing folder of that name is
// used only when it is a real folder owned by us; group and other access is
// removed from it. When it belongs to someone else or is a symbolic link, a
// fresh folder made by mkdtemp next to it is used instead. Raises
// EFOpenError when no private folder can be made at all.
const std::filesystem::path& PrivateTempFolder();

// Redirects PrivateTempFolder (and, while set, nothing else) to folder, made
// when missing; an empty path restores the normal choice on the next call.
void SetPrivateTempFolderForTesting(const std::filesystem::path& folder);

// A new, uniquely named folder (mode 0700) inside PrivateTempFolder, named
// prefix followed by six random characters. Raises EFOpenError on failure.
std::filesystem::path MakePrivateTempSubfolder(const std::string& prefix);

// The folder for state kept between runs (crash reports and similar):
// $XDG_STATE_HOME/cv7 or ~/.local/state/cv7, mode 0700, checked like the
// temporary folder. Falls back to a "state" folder inside PrivateTempFolder
// when the home folder cannot be used.
const std::filesystem::path& PrivateStateFolder();
void SetPrivateStateFolderForTesting(const std::filesystem::path& folder);

// True when folder is a real folder (not a link) owned by the current user
// and closed to group and others; when it is ours but too open, it is
// tightened to 0700 first.
bool MakeFolderPrivate(const std::filesystem::path& folder);

}  // namespace cv7
