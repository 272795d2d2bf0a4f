// The user's concordance-line library.
//
// A user may name a shared library (the same setting and the same rule as
// the word list's user filter, wordlist/user_word_filter.h) whose export
// "HandleConcordanceLine" is asked about every line before it is stored:
//
//   extern "C" int32_t HandleConcordanceLine(const void* line,
//                                            uint16_t midpoint,
//                                            uint16_t hit_length,
//                                            uint32_t byte_position,
//                                            uint32_t lcid,
//                                            int16_t text_mode,
//                                            const char16_t* file_name);
//
// line is the line's NUL-terminated characters in the list's mode (UTF-16
// when text_mode is -1, single bytes of the list's code page when it is 0),
// midpoint the index of the hit's first character in line, hit_length its
// characters, byte_position the hit's offset in the file as stored, lcid
// the list's locale and file_name the text's full name (NUL-terminated
// UTF-16). The answer 0 drops the line; any other keeps it. The arguments
// are valid only during the call.
//
// The library is loaded only from a file that passes CheckTrustedFile
// (platform/trusted_file.h), opened with dlopen of its real path,
// RTLD_NOW | RTLD_LOCAL. Any failure leaves nothing bound and is written to
// the program log with its reason; a call that raises counts as 0.
#pragma once

#include <cstdint>
#include <filesystem>

#include "platform/base_types.h"

namespace cv7 {

extern "C" {
typedef std::int32_t (*THandleConcordanceLineFn)(const void* line, std::uint16_t midpoint, std::uint16_t hit_length,
                                                 std::uint32_t byte_position, std::uint32_t lcid,
                                                 std::int16_t text_mode, const char16_t* file_name);
}

inline constexpr const char* kHandleConcordanceLineExport = "HandleConcordanceLine";

class TConcordUserLine {
 public:
  TConcordUserLine() = default;
  ~TConcordUserLine();
  TConcordUserLine(const TConcordUserLine&) = delete;
  TConcordUserLine& operator=(const TConcordUserLine&) = delete;

  // Opens the library and binds its export; false (logged, nothing bound)
  // on any failure. A library already bound is closed first.
  bool Load(const std::filesystem::path& file);
  // Loads the library the settings name when the concordance's user filter
  // is switched on; false when it is off or cannot be loaded.
  bool LoadFromSettings();
  // Binds a function directly (no library); null unbinds.
  void Bind(THandleConcordanceLineFn fn);
  void Close();
  bool Bound() const { return fn_ != nullptr; }

  // Whether the line is kept (true when nothing is bound).
  bool Keeps(const void* line, std::int32_t midpoint, std::int32_t hit_length, std::int64_t byte_position,
             std::uint32_t lcid, bool is_unicode, const WideString& file_name) const;

 private:
  void* handle_ = nullptr;
  THandleConcordanceLineFn fn_ = nullptr;
};

}  // namespace cv7
