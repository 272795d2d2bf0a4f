/*
 * Looks up a topic name by its number in a help map file. NameFromNumber checks the file, reads
 * its bytes and has DecodeMapFile turn them into UTF-16; NameFromNumberInText then walks the
 * lines, where NumberAfterEquals parses the number and NameOfLine cuts out the name. A file check
 * that fails ends in an empty string, the same answer as for a number that no line holds.
 */
#include "stats_headings_dialogs/help_file_includes.h"

#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include "platform/format.h"

namespace cv7 {
namespace {

// Help map files are small; anything larger is not one.
constexpr std::uintmax_t kMaxMapFileBytes = 16u << 20;

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The number after the line's first "=", blanks skipped; false when there is
// no "=", no digit, or the digits exceed the 32-bit range.
bool NumberAfterEquals(WideView line, std::int32_t& value) {
  // value is written only on success. Digits end at the first other character, so "Intro = 12ab"
  // gives 12, while "Intro = -5" fails because the sign is not a digit.
  std::size_t i = line.find(u'=');
  if (i == WideView::npos) return false;
  ++i;
  while (i < line.size() && line[i] == u' ') ++i;
  std::int64_t v = 0;
  std::size_t digits = 0;
  for (; i < line.size() && IsDigit(line[i]); ++i, ++digits) {
    v = v * 10 + (line[i] - u'0');
    // Tested after each digit, so a long run of digits is given up before the 64-bit sum can
    // overflow.
    if (v > std::numeric_limits<std::int32_t>::max()) return false;
  }
  if (digits == 0) return false;
  value = static_cast<std::int32_t>(v);
  return true;
}

WideString NameOfLine(WideView line) {
  std::size_t n = 0;
  while (n < line.size() && line[n] > u' ' && line[n] != u'=') ++n;
  return WideString(line.substr(0, n));
}

bool DecodeUtf8(const std::string& bytes, WideString& out) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  // The first call only measures: without a buffer it reports the needed length and an overflow
  // status, which is expected here. Malformed UTF-8 gives a different failure, and that sends
  // DecodeMapFile on to code page 1252.
  u_strFromUTF8(nullptr, 0, &length, bytes.data(), static_cast<int32_t>(bytes.size()), &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return false;
  out.assign(static_cast<std::size_t>(length), u'\0');
  // ICU calls return at once when status already holds a failure, so the overflow from measuring
  // has to be cleared.
  status = U_ZERO_ERROR;
  u_strFromUTF8(out.data(), length, nullptr, bytes.data(), static_cast<int32_t>(bytes.size()), &status);
  return U_SUCCESS(status);
}

WideString DecodeCp1252(const std::string& bytes) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UConverter, decltype(&ucnv_close)> conv(ucnv_open("windows-1252", &status),
                                                          &ucnv_close);
  WideString out;
  if (U_FAILURE(status)) {  // Latin-1 as the last resort
    for (unsigned char c : bytes) out.push_back(static_cast<char16_t>(c));
    return out;
  }
  out.assign(bytes.size() * 2 + 1, u'\0');
  const int32_t n = ucnv_toUChars(conv.get(), out.data(), static_cast<int32_t>(out.size()), bytes.data(),
                                  static_cast<int32_t>(bytes.size()), &status);
  out.resize(U_SUCCESS(status) ? static_cast<std::size_t>(n) : 0);
  return out;
}

WideString DecodeMapFile(const std::string& bytes) {
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    WideString out;
    // Units are stored low byte first, so the bytes 41 00 give "A"; an odd last byte is dropped.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
      out.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    }
    return out;
  }
  std::string body = bytes;
  if (body.size() >= 3 && body.compare(0, 3, "\xEF\xBB\xBF") == 0) body.erase(0, 3);
  WideString out;
  if (DecodeUtf8(body, out)) return out;
  return DecodeCp1252(body);
}

}  // namespace

WideString NameFromNumberInText(std::int32_t number, WideView text) {
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = start;
    while (end < text.size() && text[end] != u'\n' && text[end] != u'\r') ++end;
    const WideView line = TrimView(text.substr(start, end - start));
    std::int32_t value = 0;
    if (NumberAfterEquals(line, value) && value == number) return NameOfLine(line);
    if (end >= text.size()) break;
    // A CR LF pair yields an empty line between its two characters, which has no "=" and so cannot
    // match.
    start = end + 1;
  }
  return {};
}

WideString NameFromNumber(std::int32_t number, const std::filesystem::path& file_name) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file_name, ec)) return {};
  const std::uintmax_t size = std::filesystem::file_size(file_name, ec);
  if (ec || size > kMaxMapFileBytes) return {};
  std::ifstream in(file_name, std::ios::binary);
  if (!in) return {};
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Measured again because the file can have grown since its size was asked.
  if (bytes.size() > kMaxMapFileBytes) return {};
  return NameFromNumberInText(number, DecodeMapFile(bytes));
}

}  // namespace cv7
