// The user's word filter library for word lists.
//
// A user may name a shared library whose export "WordlistChangeWord"
// rewrites or drops each word before it becomes a row of a word list:
//
//   extern "C" const char16_t* WordlistChangeWord(const char16_t* word,
//                                                 uint32_t lcid,
//                                                 int16_t is_utf16);
//
// word is a NUL-terminated UTF-16 text (always UTF-16, whatever the text
// mode of the list), lcid the locale of the texts and is_utf16 -1 when the
// list is UTF-16, 0 when it is single-byte. The answer is NULL to drop the
// word, or a NUL-terminated UTF-16 text that the library owns and keeps
// valid until its next call (returning word itself keeps the word).
//
// The library is loaded only from a file that passes CheckTrustedFile
// (platform/trusted_file.h): an absolute name whose real file is a regular
// file owned by the user or root and closed to group and others, with every
// folder up to the root owned by the user or root and closed to group and
// others unless sticky. It is opened with dlopen of that real path,
// RTLD_NOW | RTLD_LOCAL. Any failure leaves the filter unbound and is
// written to the program log with its reason.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/base_types.h"

namespace cv7 {

extern "C" {
typedef const char16_t* (*TWordlistChangeWordFn)(const char16_t* word, std::uint32_t lcid, std::int16_t is_utf16);
}

inline constexpr const char* kWordlistChangeWordExport = "WordlistChangeWord";

class TUserWordFilter {
 public:
  TUserWordFilter() = default;
  ~TUserWordFilter();
  TUserWordFilter(const TUserWordFilter&) = delete;
  TUserWordFilter& operator=(const TUserWordFilter&) = delete;

  // Opens the library and binds its export; false (logged, nothing bound)
  // on any failure. A filter already bound is closed first.
  bool Load(const std::filesystem::path& file);
  // Binds a function directly (no library); a null function unbinds.
  void Bind(TWordlistChangeWordFn fn);
  // Releases the library (when one is open) and unbinds.
  void Close();
  bool Bound() const { return fn_ != nullptr; }

  // The filter's answer for one word: nothing to drop it, else the
  // (possibly unchanged) word. Unbound: the word unchanged.
  std::optional<WideString> Call(WideView word, std::uint32_t lcid, bool is_utf16) const;

 private:
  void* handle_ = nullptr;
  TWordlistChangeWordFn fn_ = nullptr;
};

}  // namespace cv7
