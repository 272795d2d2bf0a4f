// The check a file must pass before the process runs code from it (a
// user-named processing library, such as the word-list filter or the
// concordance line handler). The rule is the one ssh applies to the files it
// trusts, with the usual exception for sticky folders:
//
//   1. The name is absolute. Symbolic links in it are followed: what is
//      judged is the file they lead to and the folders of that file's real
//      path, and the caller opens that real path, so a link changed after
//      the check cannot redirect the load.
//   2. The file is a regular file owned by root or the effective user, and
//      neither group nor others may write to it.
//   3. Every folder from the file's own up to the root is owned by root or
//      the effective user, and neither group nor others may write to it
//      unless it has the sticky bit (as /tmp has).
//
// Why every folder: whoever may write to a folder may rename any entry in it
// and put one of their own in its place, so a folder open to others anywhere
// above the file hands the whole chain below it to them. The sticky bit
// takes that power away (only an entry's owner, the folder's owner or root
// may then rename or remove it), which is why a sticky folder owned by root
// or the user is as safe as a closed one.
//
// The check reads metadata only and never throws.
#pragma once

#include <filesystem>
#include <string>

namespace cv7 {

struct TTrustedFileCheck {
  // The file the name leads to (symbolic links resolved); empty when the
  // file is refused. Open this path, not the name given.
  std::filesystem::path real_path;
  // Why the file may not be trusted, naming the file or folder at fault;
  // empty when it may.
  std::string refusal;

  bool Trusted() const { return refusal.empty(); }
};

// Judges file by the rule above.
TTrustedFileCheck CheckTrustedFile(const std::filesystem::path& file);

// Judges a folder the process reads its settings from by rules 1 and 3:
// the folder itself (links resolved) and every folder above it. real_path
// is the folder's real path when it passes.
TTrustedFileCheck CheckTrustedFolder(const std::filesystem::path& folder);

// A user's library opened after the check, with the one export the caller
// runs looked up. On success handle and symbol are set and the caller owns
// handle (dlclose); otherwise both are null and failure says why.
struct TTrustedLibrary {
  void* handle = nullptr;
  void* symbol = nullptr;
  std::string failure;
};
TTrustedLibrary OpenTrustedLibrary(const std::filesystem::path& file, const char* export_name);

}  // namespace cv7
