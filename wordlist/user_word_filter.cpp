/*
 * Passes words through one bound function, taken from a library or given directly; Load and Bind
 * both close the previous binding first, so at most one is active.
 */
#include "wordlist/user_word_filter.h"

#include <dlfcn.h>

#include "platform/trusted_file.h"
#include "suite/general/logging_utilities.h"

namespace cv7 {

namespace {

void LogFailure(const std::string& text) { AddToLogFile(std::string_view("User word filter not used: " + text)); }

}  // namespace

TUserWordFilter::~TUserWordFilter() { Close(); }

bool TUserWordFilter::Load(const std::filesystem::path& file) {
  Close();
  TTrustedLibrary lib = OpenTrustedLibrary(file, kWordlistChangeWordExport);
  if (lib.handle == nullptr) {
    LogFailure(lib.failure);
    return false;
  }
  handle_ = lib.handle;
  fn_ = reinterpret_cast<TWordlistChangeWordFn>(lib.symbol);
  return true;
}

void TUserWordFilter::Bind(TWordlistChangeWordFn fn) {
  Close();
  fn_ = fn;
}

void TUserWordFilter::Close() {
  fn_ = nullptr;
  // The handle is null after Bind, so there is nothing to unload; clearing it makes a repeated
  // Close harmless.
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
  // Copied at once, since the library may reuse its text at the next call.
  return WideString(answer);
}

}  // namespace cv7
