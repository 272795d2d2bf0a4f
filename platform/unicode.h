// UTF-8 / UTF-16 conversion, surrogate helpers, composition to precomposed
// form and a few small helpers for wide text.
//
// Conversions never throw: every ill-formed piece of input becomes one
// U+FFFD REPLACEMENT CHARACTER. For UTF-8 the "maximal subpart" rule is
// used (the longest prefix of a valid sequence is replaced by one U+FFFD;
// a byte that can never start a sequence is replaced on its own), which is
// the practice Unicode recommends and what ICU and web browsers do. In UTF-16
// an unpaired surrogate is ill-formed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base_types.h"

namespace cv7 {

constexpr char16_t kReplacementChar = 0xFFFD;

// --- surrogates --------------------------------------------------------------
constexpr bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
constexpr bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
constexpr bool IsSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }
// The code point of a well-formed pair (high first).
constexpr char32_t CombineSurrogates(char16_t high, char16_t low) {
  return 0x10000 + ((char32_t(high) - 0xD800) << 10) + (char32_t(low) - 0xDC00);
}

// --- UTF-8 <-> UTF-16 --------------------------------------------------------
WideString Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(WideView text);
// True when the bytes are well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF). Empty input is valid.
bool IsValidUtf8(std::string_view bytes);
// True when every surrogate is part of a well-formed pair.
bool IsValidUtf16(WideView text);

// Widens 7-bit text (literals, fixed names). A byte above 0x7F is not ASCII
// and becomes U+FFFD.
WideString WideFromAscii(std::string_view ascii);

// --- normalisation -------------------------------------------------------------
// Canonical composition (NFC): decomposed sequences such as "e" + U+0301
// become their precomposed character. Text already in NFC is returned
// unchanged. Unpaired surrogates are kept as they are.
WideString NormalizeNFC(WideView text);
// True when the text holds a combining mark (general category Mn, Mc or Me).
bool HasCombiningMarks(WideView text);

// --- lengths and cutting ----------------------------------------------------
// Length of a zero-terminated text; 0 for a null pointer.
std::size_t WideLength(const char16_t* text);
// The longest prefix of at most max_units code units that does not end
// between the two halves of a surrogate pair.
WideView CutAtCodePointBoundary(WideView text, std::size_t max_units);

// --- byte order --------------------------------------------------------------
// Swaps the two bytes of each code unit in place (UTF-16BE <-> UTF-16LE).
void SwapUtf16Bytes(char16_t* text, std::size_t count);
WideString SwapUtf16Bytes(WideView text);

// The lines of a text, split at CR LF, LF or CR; a final line break adds no
// empty line.
std::vector<WideString> SplitLines(WideView text);

}  // namespace cv7
