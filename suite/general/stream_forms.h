// The package's stream forms for texts. Every form is length-prefixed and
// little-endian; a reader checks a length against the bytes left before it
// allocates anything.
//
//   AString              int32 n (UTF-16 units), then n units (2n bytes)
//   ShortString          byte n, then n single-byte characters
//   unknown-length word  int32 n, then n UTF-16 units (2n bytes) or n bytes,
//                        by the list's text mode; no terminator is stored;
//                        a missing or empty word is n = 0
#pragma once

#include <cstdint>

#include "platform/base_types.h"
#include "platform/stream.h"

namespace cv7 {

// --- AString -----------------------------------------------------------
void WriteAString(TStream& stream, WideView text);
// Raises EReadError on a negative or oversized count or a short stream.
WideString ReadAString(TStream& stream);
// The same, answering false instead of raising (text untouched then).
bool ReadAString(TStream& stream, WideString& text);

// --- ShortString -------------------------------------------------------
// Texts longer than 255 bytes are cut to their first 255.
void WriteShortString(TStream& stream, std::string_view text);
// Raises EReadError on a short stream.
AnsiString ReadShortString(TStream& stream);
bool ReadShortString(TStream& stream, AnsiString& text);

// --- unknown-length words ------------------------------------------------
// Writes the zero-terminated word in the given text mode: char16_t units when
// unicode, bytes otherwise. A null word is written as an empty one.
void WriteUnknownLengthPointer(TStream& stream, const void* word, bool unicode);
void WriteUnknownLengthPointer(TStream& stream, const char16_t* word);
void WriteUnknownLengthPointer(TStream& stream, const char* word);
// The same form from a string (the word ends at its first zero, if any).
void WriteUnknownLengthWide(TStream& stream, WideView word);
void WriteUnknownLengthAnsi(TStream& stream, std::string_view word);

// Reads a word and answers a new zero-terminated copy (char16_t[] when
// unicode, char[] otherwise; free it with DeletePWideChar / DeletePAnsichar),
// or nullptr for an empty word. chars receives the number of characters read.
// Raises EReadError on a negative or oversized count or a short stream.
void* ReadUnknownLengthPointer(TStream& stream, bool unicode, std::int32_t* chars = nullptr);
// The same as strings (an empty word gives an empty string).
WideString ReadUnknownLengthWide(TStream& stream);
AnsiString ReadUnknownLengthAnsi(TStream& stream);

}  // namespace cv7
