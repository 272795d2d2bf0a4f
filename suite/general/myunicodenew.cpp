/*
 * The copy routines each work out a length that stops at the first zero and pass it to NewCopy,
 * the one place that allocates; the Delete routines use delete[] to match its new[].
 */
#include "suite/general/myunicodenew.h"

#include <algorithm>
#include <cstring>

#include "platform/unicode.h"

namespace cv7 {

namespace {
template <typename Ch>
Ch* NewCopy(const Ch* text, std::size_t n) {
  Ch* p = new Ch[n + 1];
  // A null source arrives here with length 0, and memcpy must not be given a null pointer even for
  // 0 bytes.
  if (n > 0) std::memcpy(p, text, n * sizeof(Ch));
  p[n] = 0;
  return p;
}

template <typename Ch>
std::size_t BoundedLength(const Ch* text, std::size_t max) {
  std::size_t n = 0;
  // The bound is tested before the unit is read, so the source needs no zero within its first max
  // units.
  if (text) while (n < max && text[n] != 0) ++n;
  return n;
}
}  // namespace

char16_t* MyNewPChar(const char16_t* text) { return NewCopy(text, WideLength(text)); }

char* MyNewPAnsichar(const char* text) { return NewCopy(text, text ? std::strlen(text) : 0); }

char16_t* MyNewPChar(WideView text) {
  // Without a zero, find gives npos, the largest size_t, so min picks the full size.
  return NewCopy(text.data(), std::min(text.size(), text.find(u'\0')));
}

char* MyNewPAnsichar(std::string_view text) {
  return NewCopy(text.data(), std::min(text.size(), text.find('\0')));
}

void DeletePWideChar(char16_t*& text) {
  delete[] text;
  text = nullptr;
}

void DeletePAnsichar(char*& text) {
  delete[] text;
  text = nullptr;
}

char16_t* CheckedNewLenPchar(const char16_t* text, std::int32_t n) {
  return NewCopy(text, BoundedLength(text, n > 0 ? static_cast<std::size_t>(n) : 0));
}

char* CheckedNewLenPAnsichar(const char* text, std::int32_t n) {
  return NewCopy(text, BoundedLength(text, n > 0 ? static_cast<std::size_t>(n) : 0));
}

}  // namespace cv7
