// Code-page text: bytes in a numbered code page <-> UTF-16.
//
// Code pages carry their usual numbers (1252 Western European, 1251
// Cyrillic, 850 DOS Latin 1, 932 Japanese, ...). Special numbers:
//   0      the system code page (SystemCodePage())
//   1      the OEM code page that goes with the system code page (OemCodePage())
//   65001  UTF-8
//   1200   UTF-16 little-endian, 1201 UTF-16 big-endian
// A code page this layer does not know is treated as the system code page.
//
// Single-byte code pages are converted through a 256-entry table in both
// directions, without best-fit guesses: a character the code page cannot
// hold becomes '?' and the conversion reports itself lossy. Bytes a
// single-byte code page leaves undefined read as U+FFFD (1252 has none: its
// bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D are the C1 controls of the same
// value, so every 1252 byte round-trips). In the DOS (OEM)
// code pages the bytes 0x00-0x7F are plain ASCII, control characters
// included. Multi-byte code pages go through ICU converters; ill-formed
// input becomes U+FFFD there as well.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base_types.h"

namespace cv7 {

constexpr std::uint16_t CP_ACP = 0;
constexpr std::uint16_t CP_OEMCP = 1;
constexpr std::uint16_t CP_UTF16LE = 1200;
constexpr std::uint16_t CP_UTF16BE = 1201;
constexpr std::uint16_t CP_UTF8 = 65001;
constexpr std::uint16_t kDefaultSystemCodePage = 1252;

// The one process-wide system code page, 1252 until changed. Setting a code
// page this layer cannot convert is refused (false) and changes nothing.
std::uint16_t SystemCodePage();
bool SetSystemCodePage(std::uint16_t code_page);
// The DOS code page that goes with the system code page (437 for 1252, 852
// for 1250, 866 for 1251, ...; the system code page itself when it has none).
std::uint16_t OemCodePage();

// 0 and 1 resolved to the system / OEM code page; unknown numbers resolved
// to the system code page.
std::uint16_t ResolveCodePage(std::uint16_t code_page);
// True when the number names a code page this layer can convert (0 and 1
// included).
bool IsCodePageSupported(std::uint16_t code_page);
// The ICU converter name of a code page, or nullptr when unknown. 0 and 1
// are not resolved here.
const char* IcuConverterName(std::uint16_t code_page);

// True when every character of the code page is one byte.
bool IsSingleByteCodePage(std::uint16_t code_page);
// The byte -> UTF-16 table of a single-byte code page (256 entries, made once
// and kept for the life of the process; safe to call from any thread), or
// nullptr when the code page is not single-byte.
const char16_t* SingleByteTable(std::uint16_t code_page);

WideString CodePageToWide(std::uint16_t code_page, std::string_view bytes);
// Characters the code page cannot hold become '?' and set *lossy (which is
// cleared first when given).
std::string WideToCodePage(std::uint16_t code_page, WideView text, bool* lossy = nullptr);

}  // namespace cv7
