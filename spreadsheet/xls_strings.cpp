/*
 * Converts text between the conversion code page, UTF-16 units and little-endian UTF-16 bytes, and
 * edits tagged property strings. The ANSI conversions read the code page from the shared settings
 * at the time of each call, so changing it affects later calls but not strings already converted.
 * AnsiToWide and WideBufferToAnsi carry the code page work for most of the other routines, while
 * WideToBytes and BytesToWide handle the byte order.
 */
#include "spreadsheet/xls_strings.h"

#include <algorithm>

#include "platform/code_pages.h"
#include "platform/collation.h"
#include "spreadsheet/xls_settings.h"

namespace cv7 {

namespace {

std::uint16_t ConversionCodePage() { return XLSSettings().ConversionCodePage; }

void AppendUnitBytes(std::string& out, char16_t unit) {
  out.push_back(static_cast<char>(unit & 0xFF));
  out.push_back(static_cast<char>(unit >> 8));
}

}  // namespace

void AnsiToWideBuffer(std::string_view ansi, char16_t* buffer, std::size_t size) {
  if (size == 0 || buffer == nullptr) return;
  const WideString wide = AnsiToWide(ansi);
  // One unit is kept back for the terminator: with size 4, a text of five characters is cut to
  // three.
  const std::size_t n = std::min(wide.size(), size - 1);
  std::copy_n(wide.data(), n, buffer);
  buffer[n] = 0;
}

AnsiString WideBufferToAnsi(const char16_t* text, std::size_t count) {
  if (count == 0 || text == nullptr) return {};
  return WideToCodePage(ConversionCodePage(), WideView(text, count));
}

std::string WidenBytes(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char c : bytes) {
    out.push_back(c);
    out.push_back('\0');
  }
  return out;
}

bool HighBytesAllZero(std::string_view bytes) {
  // Starts at the second byte, so an empty or one-byte string gives true.
  for (std::size_t i = 1; i < bytes.size(); i += 2)
    if (bytes[i] != '\0') return false;
  return true;
}

std::string AnsiToBiffString(std::string_view ansi) {
  // Calls CodePageToWide directly because AnsiToWide would cut the text at its first zero byte.
  const WideString wide = CodePageToWide(ConversionCodePage(), ansi);
  // The choice is made for the whole text, since one flag byte covers it: a single unit of 256 or
  // more makes all of them two bytes wide. An empty text counts as narrow and gives just the byte
  // 0.
  const bool narrow = std::all_of(wide.begin(), wide.end(), [](char16_t c) { return c < 256; });
  std::string out(1, narrow ? '\0' : '\1');
  for (char16_t c : wide) {
    if (narrow)
      out.push_back(static_cast<char>(c));
    else
      AppendUnitBytes(out, c);
  }
  return out;
}

std::string WideToBytes(WideView text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (char16_t c : text) AppendUnitBytes(out, c);
  return out;
}

WideString FlaggedBytesToWide(std::string_view body) {
  if (body.empty() || body[0] != '\1') return {};
  return BytesToWide(body.substr(1));
}

std::string AnsiToUnicodeBytes(std::string_view ansi) { return WideToBytes(AnsiToWide(ansi)); }

AnsiString UnicodeBytesToAnsi(std::string_view bytes) {
  const WideString wide = BytesToWide(bytes);
  return WideBufferToAnsi(wide.data(), wide.size());
}

WideString BytesToWide(std::string_view bytes) {
  // The division drops an odd last byte: five bytes give two units.
  WideString out(bytes.size() / 2, u'\0');
  // The bytes go through unsigned char because a plain char may be signed, and 0xE9 would then
  // extend into the high half; E9 00 has to give 0x00E9.
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                   (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  return out;
}

WideString AnsiToWide(std::string_view ansi) {
  const std::size_t end = ansi.find('\0');
  if (end != std::string_view::npos) ansi = ansi.substr(0, end);
  if (ansi.empty()) return {};
  return CodePageToWide(ConversionCodePage(), ansi);
}

AnsiString WideToAnsi(WideView text) { return WideBufferToAnsi(text.data(), text.size()); }

WideString WideReplaceAll(WideView source, WideView pattern, WideView replacement) {
  if (source.empty()) return {};
  // An empty pattern would match at the same place again and again without moving from forward, so
  // the loop would not end.
  if (pattern.empty()) return WideString(source);
  WideString out;
  std::size_t from = 0;
  for (std::size_t at = source.find(pattern); at != WideView::npos; at = source.find(pattern, from)) {
    out.append(source.substr(from, at - from));
    out.append(replacement);
    // The search goes on behind the match in the source and never looks into replaced text:
    // replacing "aa" by "a" in "aaa" gives "aa".
    from = at + pattern.size();
  }
  out.append(source.substr(from));
  return out;
}

WideString WideLowerCase(WideView text) {
  WideString out(text);
  LowerCaseInPlace(out.data(), out.size());
  return out;
}

AnsiString AnsiUpperCaseChars(std::string_view ansi) {
  // English (United States) case rules; the code page decides which bytes
  // have an upper-case form.
  return UpperCaseLocaleAnsi(0x0409, 0, ansi);
}

std::string GetTaggedValue(std::string_view props, std::string_view name) {
  std::string opening(kTagMarker);
  opening.append(name).append(kTagMarker);
  // The name is searched with a marker on both sides, so asking for "Col" does not stop at an
  // entry named "Color".
  const std::size_t at = props.find(opening);
  if (at == std::string_view::npos) return {};
  const std::size_t value_start = at + opening.size();
  const std::size_t close = props.find(kTagMarker, value_start);
  // An entry without its closing marker reads the same as a missing one, and so does an entry with
  // an empty value.
  if (close == std::string_view::npos) return {};
  return std::string(props.substr(value_start, close - value_start));
}

std::string SetTaggedValue(std::string_view props, std::string_view name, std::string_view value) {
  std::string opening(kTagMarker);
  opening.append(name).append(kTagMarker);
  std::string entry;
  // With an empty value the entry stays empty, so an existing entry is removed below and a missing
  // one adds nothing.
  if (!value.empty()) entry.append(opening).append(value).append(kTagMarker);
  const std::size_t at = props.find(opening);
  if (at == std::string_view::npos) return std::string(props) + entry;
  const std::size_t close = props.find(kTagMarker, at + opening.size());
  if (close == std::string_view::npos) return {};
  std::string out(props.substr(0, at));
  // The new entry takes the place of the old one, from its opening marker through its closing
  // marker, so the order of the other entries is kept.
  out.append(entry).append(props.substr(close + kTagMarker.size()));
  return out;
}

}  // namespace cv7
