// Owned zero-terminated text copies. Every copy is made with new[] and freed
// with the matching Delete routine (which accepts nullptr).
#pragma once

#include <cstdint>

#include "platform/base_types.h"

namespace cv7 {

// A new copy of the zero-terminated text; a null text gives a new empty one.
char16_t* MyNewPChar(const char16_t* text);
char* MyNewPAnsichar(const char* text);
// A new zero-terminated copy of a string (it ends at its first zero, if any).
char16_t* MyNewPChar(WideView text);
char* MyNewPAnsichar(std::string_view text);

// Frees a copy and sets the pointer to nullptr.
void DeletePWideChar(char16_t*& text);
void DeletePAnsichar(char*& text);

// A new copy of at most n characters of text, ending early at a zero; always
// zero-terminated. n below 0 counts as 0; a null text gives an empty copy.
char16_t* CheckedNewLenPchar(const char16_t* text, std::int32_t n);
char* CheckedNewLenPAnsichar(const char* text, std::int32_t n);

}  // namespace cv7
