#include "wordlist/user_word_filter.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include "suite/general/logging_utilities.h"

namespace cv7 {

namespace {

bool OwnedByUserOrRoot(const struct stat& st) { return st.st_uid == ::geteuid() || st.st_uid == 0; }

void LogFailure(const std::string& text) { AddToLogFile(std::string_view("User word filter not used: " + text)); }

}  // namespace

std::string UnsafeLibraryReason(const std::filesystem::path& file) {
  if (file.empty()) return "no file name";
  const std::string name = file.string();
  if (!file.is_absolute()) return name + " is not an absolute path";
  struct stat st {};
  if (::lstat(file.c_str(), &st) != 0) return name + " cannot be examined";
  if (S_ISLNK(st.st_mode)) return name + " is a symbolic link";
  if (!S_ISREG(st.st_mode)) return name + " is not a regular file";
  if (!OwnedByUserOrRoot(st)) return name + " is not owned by the user or root";
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    return name + " is writable by group or others";
  const std::filesystem::path folder = file.parent_path();
  struct stat dir {};
  if (::stat(folder.c_str(), &dir) != 0 || !S_ISDIR(dir.st_mode))
    return "the folder of " + name + " cannot be examined";
  if (!OwnedByUserOrRoot(dir)) return "the folder of " + name + " is not owned by the user or root";
  if ((dir.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (dir.st_mode & S_ISVTX) == 0)
    return "the folder of " + name + " is writable by group or others";
  return {};
}

TUserWordFilter::~TUserWordFilter() { Close(); }

bool TUserWordFilter::Load(const std::filesystem::path& file) {
  Close();
  const std::string why = UnsafeLibraryReason(file);
  if (!why.empty()) {
    LogFailure(why);
    return false;
  }
  ::dlerror();
  void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* err = ::dlerror();
    LogFailure(file.string() + " cannot be opened: " + (err != nullptr ? err : "unknown error"));
    return false;
  }
  void* sym = ::dlsym(handle, kWordlistChangeWordExport);
  if (sym == nullptr) {
    LogFailure(file.string() + " has no export " + kWordlistChangeWordExport);
    ::dlclose(handle);
    return false;
  }
  handle_ = handle;
  fn_ = reinterpret_cast<TWordlistChangeWordFn>(sym);
  return true;
}

void TUserWordFilter::Bind(TWordlistChangeWordFn fn) {
  Close();
  fn_ = fn;
}

void TUserWordFilter::Close() {
  fn_ = nullptr;
  if (handle_ != nullptr) {
    ::dlclose(handle_);
    handle_ = nullptr;
  }
}

std::optional<WideString> TUserWordFilter::Call(WideView word, std::uint32_t lcid, bool is_utf16) const {
  if (fn_ == nullptr) return WideString(word);
  const WideString arg(word);  // NUL-terminated copy: the library may not read past it
  const char16_t* answer = fn_(arg.c_str(), lcid, is_utf16 ? std::int16_t{-1} : std::int16_t{0});
  if (answer == nullptr) return std::nullopt;
  return WideString(answer);
}

}  // namespace cv7
