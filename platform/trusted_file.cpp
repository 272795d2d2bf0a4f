/*
 * Decides whether a file or folder may be relied on, from its owner and mode bits and those of the
 * folders above it, and loads a library only after that check. Both public checks run
 * CheckTrustedPath with their own refusal function; it resolves links first, then judges the
 * target, then walks up to the root. The first objection becomes the refusal text, and an empty
 * refusal means the path passed.
 */
#include "platform/trusted_file.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <system_error>

namespace cv7 {

namespace {

bool OwnedByUserOrRoot(const struct stat& st) { return st.st_uid == ::geteuid() || st.st_uid == 0; }

bool OpenToOthers(const struct stat& st) { return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0; }

// Why the file itself may not be trusted; empty when it may.
std::string FileRefusal(const std::filesystem::path& real) {
  // lstat does not follow links. The path was already resolved, so a link found here was put in
  // place since then and is refused as not a regular file.
  struct stat st {};
  if (::lstat(real.c_str(), &st) != 0) return real.string() + " cannot be examined: " + std::strerror(errno);
  if (!S_ISREG(st.st_mode)) return real.string() + " is not a regular file";
  if (!OwnedByUserOrRoot(st)) return real.string() + " is not owned by the user or root";
  if (OpenToOthers(st)) return real.string() + " is writable by group or others";
  return {};
}

// Why one folder of the chain may not be trusted; empty when it may.
std::string FolderRefusal(const std::filesystem::path& folder) {
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0)
    return "the folder " + folder.string() + " cannot be examined: " + std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return folder.string() + " is not a folder";
  if (!OwnedByUserOrRoot(st)) return "the folder " + folder.string() + " is not owned by the user or root";
  // Mode 1777 passes here, while 0777 is refused.
  if (OpenToOthers(st) && (st.st_mode & S_ISVTX) == 0)
    return "the folder " + folder.string() + " is writable by group or others and not sticky";
  return {};
}

// For /usr/lib/x.so this judges /usr/lib, /usr and /, in that order, and stops at the first
// refusal. The root is judged before the loop ends.
std::string ChainRefusal(const std::filesystem::path& real) {
  for (std::filesystem::path folder = real.parent_path();; folder = folder.parent_path()) {
    std::string why = FolderRefusal(folder);
    if (!why.empty()) return why;
    if (folder == folder.root_path() || folder.parent_path() == folder) return {};
  }
}

// What a file check and a folder check do differently; the rest of the two
// is the same walk.
struct TTrustedKind {
  const char* no_name;  // the refusal of an empty name
  std::string (*own_refusal)(const std::filesystem::path& real);
};

TTrustedFileCheck CheckTrustedPath(const std::filesystem::path& given, const TTrustedKind& kind) {
  TTrustedFileCheck check;
  if (given.empty()) {
    check.refusal = kind.no_name;
    return check;
  }
  const std::string name = given.string();
  if (!given.is_absolute()) {
    check.refusal = name + " is not an absolute path";
    return check;
  }
  std::error_code ec;
  const std::filesystem::path real = std::filesystem::canonical(given, ec);
  if (ec) {
    check.refusal = name + " cannot be examined: " + ec.message();
    return check;
  }
  check.refusal = kind.own_refusal(real);
  // Only the root folder has no folder above it: a regular file never is it.
  if (check.refusal.empty() && real.has_relative_path()) check.refusal = ChainRefusal(real);
  if (!check.refusal.empty()) {
    // The refusal names the resolved path, which the user may never have typed, so the given name
    // is added when the two differ.
    if (real != given) check.refusal += " (reached from " + name + ")";
    return check;
  }
  check.real_path = real;
  return check;
}

}  // namespace

TTrustedFileCheck CheckTrustedFile(const std::filesystem::path& file) {
  return CheckTrustedPath(file, TTrustedKind{"no file name", &FileRefusal});
}

TTrustedFileCheck CheckTrustedFolder(const std::filesystem::path& folder) {
  return CheckTrustedPath(folder, TTrustedKind{"no folder name", &FolderRefusal});
}

TTrustedLibrary OpenTrustedLibrary(const std::filesystem::path& file, const char* export_name) {
  TTrustedLibrary lib;
  const TTrustedFileCheck check = CheckTrustedFile(file);
  if (!check.Trusted()) {
    lib.failure = check.refusal;
    return lib;
  }
  ::dlerror();
  // Opening a library already runs its initialisers, so the check has to come first. RTLD_NOW
  // makes unresolved functions fail here rather than at their first call, and RTLD_LOCAL keeps the
  // library's symbols from resolving those of libraries loaded later.
  void* handle = ::dlopen(check.real_path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* err = ::dlerror();
    lib.failure = file.string() + " cannot be opened: " + (err != nullptr ? err : "unknown error");
    return lib;
  }
  void* symbol = ::dlsym(handle, export_name);
  if (symbol == nullptr) {
    lib.failure = file.string() + " has no export " + export_name;
    ::dlclose(handle);
    return lib;
  }
  lib.handle = handle;
  lib.symbol = symbol;
  return lib;
}

}  // namespace cv7
