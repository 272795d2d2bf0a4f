// String conversions of the spreadsheet library and the tagged property
// string.
//
// An ANSI string is bytes in the conversion code page (XLSSettings()); a
// "byte string" is an 8-bit string used as a byte buffer; UTF-16 bytes are
// the little-endian bytes of UTF-16 code units, two a character, with no
// terminator. A flagged string body is the option byte of a BIFF8 string
// (0: one byte a character, 1: UTF-16) followed by the characters.
//
// A tagged property string is a sequence of entries, each the marker, the
// property name, the marker, the value and the marker again; the marker is
// the bytes FF 00 FF 63. A value that itself holds the marker cannot be kept
// in such a string, which is why cells keep their properties in fields of
// their own; the routines remain for the texts that still use the form.
//
// None of these routines raises; conversion failures give shorter or empty
// results.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/base_types.h"

namespace cv7 {

// Writes at most size - 1 characters and a zero; size 0 writes nothing.
void AnsiToWideBuffer(std::string_view ansi, char16_t* buffer, std::size_t size);
// count 0 gives the empty string; any length converts whole.
AnsiString WideBufferToAnsi(const char16_t* text, std::size_t count);
// A zero byte after every byte.
std::string WidenBytes(std::string_view bytes);
// Every byte at an odd position is zero.
bool HighBytesAllZero(std::string_view bytes);
// The byte 0 and one byte a character when every UTF-16 unit of the text is
// below 256, else the byte 1 and the UTF-16 bytes.
std::string AnsiToBiffString(std::string_view ansi);
std::string WideToBytes(WideView text);
// A body starting with the byte 1 gives its UTF-16 units; any other body
// gives the empty string.
WideString FlaggedBytesToWide(std::string_view body);
std::string AnsiToUnicodeBytes(std::string_view ansi);
AnsiString UnicodeBytesToAnsi(std::string_view bytes);
WideString BytesToWide(std::string_view bytes);
// Converts up to the first zero byte.
WideString AnsiToWide(std::string_view ansi);
AnsiString WideToAnsi(WideView text);
// Left to right, without overlapping; an empty pattern replaces nothing.
WideString WideReplaceAll(WideView source, WideView pattern, WideView replacement);
// Only for comparing with ASCII keywords.
WideString WideLowerCase(WideView text);
// Every nonzero character upper-cased on its own in the system code page.
AnsiString AnsiUpperCaseChars(std::string_view ansi);

// The marker that opens, separates and closes tagged entries.
inline constexpr std::string_view kTagMarker{"\xFF\x00\xFF\x63", 4};
std::string GetTaggedValue(std::string_view props, std::string_view name);
// An existing entry for name whose closing marker is missing gives the
// empty string (the whole text is unreadable from there).
std::string SetTaggedValue(std::string_view props, std::string_view name, std::string_view value);

}  // namespace cv7
