/*
 * Splits a small text file into entries and passes them one by one to AddIfFormatOK, which a
 * derived class supplies. LoadedFromFile opens the file and calls LoadedFromStream, which reads
 * the rest of the stream into memory, has DecodedText settle the encoding and HandEntriesOn cut
 * the text up. A failure leaves LoadedFromStream as an exception, which LoadedFromFile turns into
 * false.
 */
#include "text_input/simple_user_entry_file_u.h"

#include <string_view>
#include <vector>

#include "platform/code_pages.h"
#include "platform/format.h"
#include "platform/unicode.h"
#include "platform/wide_path.h"
#include "suite/general/file_routines.h"
#include "suite/general/logging_utilities.h"

namespace cv7 {

namespace {

bool IsLineBreak(char16_t c, bool unicode_breaks) {
  switch (c) {
    case 0x0000:
    case 0x000A:
    case 0x000C:
    case 0x000D:
      return true;
    case 0x000B:
    case 0x2028:
    case 0x2029:
      return unicode_breaks;
    default:
      return false;
  }
}

}  // namespace

WideString TSimpleUserTextFileReader::DecodedText(std::span<const std::uint8_t> b, bool& unicode_breaks) {
  unicode_breaks = true;
  if (b.size() >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF))) {
    const bool big_endian = b[0] == 0xFE;
    // An odd byte at the end is dropped: 7 bytes, mark included, give (7 - 2) / 2 = 2 characters.
    WideString text((b.size() - 2) / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
      std::uint8_t lo = b[2 + 2 * i], hi = b[3 + 2 * i];
      if (big_endian) std::swap(lo, hi);
      text[i] = static_cast<char16_t>(lo | (hi << 8));
    }
    return text;
  }
  std::string_view bytes(reinterpret_cast<const char*>(b.data()), b.size());
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") return Utf8ToUtf16(bytes.substr(3));
  if (IsValidUtf8(bytes)) return Utf8ToUtf16(bytes);
  unicode_breaks = false;
  return CodePageToWide(CP_ACP, bytes);
}

void TSimpleUserTextFileReader::HandEntriesOn(WideView text, bool unicode_breaks) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    // One line: entries between commas.
    std::size_t line_end = i;
    while (line_end < n && !IsLineBreak(text[line_end], unicode_breaks)) ++line_end;
    std::size_t start = i;
    while (start <= line_end) {
      std::size_t comma = text.find(u',', start);
      // The search for a comma may run on into later lines, so the result is cut back to this
      // line's end.
      if (comma == WideView::npos || comma > line_end) comma = line_end;
      WideView entry = TrimView(text.substr(start, comma - start));
      if (!entry.empty()) {
        if (entry.front() == u';') break;  // a comment runs to the end of its line
        AddIfFormatOK(entry);
      }
      start = comma + 1;
    }
    i = line_end + 1;
    // In "a,b", CR, LF, "c" the line ends at 3; i becomes 4, finds the LF and moves to 5, so no
    // empty line arises between them.
    if (line_end < n && text[line_end] == u'\r' && i < n && text[i] == u'\n') ++i;
  }
}

bool TSimpleUserTextFileReader::LoadedFromStream(TStream& stream) {
  try {
    const std::int64_t n = stream.Remaining();
    if (n <= 1) return false;
    if (n > kMaxFileBytes) throw EReadError("file too large");
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(n));
    stream.ReadBuffer(bytes.data(), n);
    bool unicode_breaks = false;
    WideString text = DecodedText(bytes, unicode_breaks);
    HandEntriesOn(text, unicode_breaks);
    return true;
  } catch (...) {
    // The message is the reader's name alone; the reason goes to the log.
    LogCaughtFailure("TSimpleUserTextFileReader.LoadedFromStream");
    // Exceptions thrown by AddIfFormatOK end up here as well, with the entries before them already
    // handed on.
    throw Exception("TSimpleUserTextFileReader.LoadedFromStream");
  }
}

bool TSimpleUserTextFileReader::LoadedFromFile(const std::filesystem::path& file_name) {
  if (!DriveAndFileExist(WideFromPath(file_name))) return false;
  try {
    TFileStream stream(file_name, TFileStream::Mode::OpenRead);
    return LoadedFromStream(stream);
  } catch (...) {
    LogCaughtFailure("reading a user's text file");
    return false;
  }
}

}  // namespace cv7
