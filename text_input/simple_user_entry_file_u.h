// Reading a user's small text file of entries (one entry per line or between
// commas) and handing each entry to a virtual operation.
//
// The text form is decided by its first bytes:
//   FF FE        UTF-16 little-endian (the mark is skipped)
//   FE FF        UTF-16 big-endian
//   EF BB BF     UTF-8 (the mark is skipped)
//   otherwise    UTF-8 when the bytes are well-formed UTF-8, else single-byte
//                text in the system code page
// Entries end at line breaks, at NUL and at ','. Line breaks are LF, FF and CR
// (CR LF counts as one), and in UTF-16 and UTF-8 text also VT, U+2028 and
// U+2029. Entries are trimmed (characters up to the space are removed at both
// ends); empty entries are skipped; an entry beginning with ';' is a comment
// and the rest of its line is skipped, commas included.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "platform/base_types.h"
#include "platform/stream.h"

namespace cv7 {

class TSimpleUserTextFileReader {
 public:
  // Files larger than this are refused.
  static constexpr std::int64_t kMaxFileBytes = 64 * 1024 * 1024;

  virtual ~TSimpleUserTextFileReader() = default;

  // False when the file does not exist or cannot be read; otherwise
  // LoadedFromStream's answer (a read failure also answers false).
  bool LoadedFromFile(const std::filesystem::path& file_name);
  // Hands every entry of the rest of the stream to AddIfFormatOK. False when
  // the stream holds 1 byte or none. Any failure while reading raises
  // Exception("TSimpleUserTextFileReader.LoadedFromStream").
  bool LoadedFromStream(TStream& stream);

  // The text of a file's bytes as described above; unicode_breaks tells
  // whether VT, U+2028 and U+2029 end lines too.
  static WideString DecodedText(std::span<const std::uint8_t> bytes, bool& unicode_breaks);

 protected:
  virtual void AddIfFormatOK(WideView entry) = 0;

 private:
  void HandEntriesOn(WideView text, bool unicode_breaks);
};

}  // namespace cv7
