#include "platform/char_types.h"

#include <unicode/ucnv.h>

#include <vector>

#include "platform/code_pages.h"
#include "platform/icu_char_rules.h"
#include "platform/unicode.h"

namespace cv7 {

namespace {

// The classes of the BMP, worked out from ICU when the library was built.
#include "char_type_table.inc"

}  // namespace

const std::uint16_t* CharType1Table() { return kBmpCharTypes; }

std::uint16_t CharType1OfCodePoint(char32_t cp) {
  if (cp < 0x10000) return CharType1Table()[cp];
  if (cp > 0x10FFFF) return 0;
  return CharType1FromIcu(static_cast<UChar32>(cp));
}

void CharTypes1(const char16_t* text, std::size_t n, std::uint16_t* out) {
  const std::uint16_t* table = CharType1Table();
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t c = text[i];
    if (!IsSurrogate(c)) {
      out[i] = table[c];
    } else if (IsHighSurrogate(c) && i + 1 < n && IsLowSurrogate(text[i + 1])) {
      out[i] = out[i + 1] = CharType1FromIcu(static_cast<UChar32>(CombineSurrogates(c, text[i + 1])));
      ++i;
    } else {
      out[i] = 0;
    }
  }
}

void CharTypes1Ansi(std::uint16_t code_page, const char* bytes, std::size_t n, std::uint16_t* out) {
  if (n == 0) return;
  const std::uint16_t* table = CharType1Table();
  if (const char16_t* to_wide = SingleByteTable(code_page)) {
    for (std::size_t i = 0; i < n; ++i) out[i] = table[to_wide[static_cast<unsigned char>(bytes[i])]];
    return;
  }
  // Multi-byte: walk the characters and give each byte its character's class.
  UErrorCode status = U_ZERO_ERROR;
  const char* name = IcuConverterName(ResolveCodePage(code_page));
  UConverter* conv = name != nullptr ? ucnv_open(name, &status) : nullptr;
  if (conv == nullptr || U_FAILURE(status)) {
    if (conv != nullptr) ucnv_close(conv);
    for (std::size_t i = 0; i < n; ++i) out[i] = table[kReplacementChar];
    return;
  }
  // Ill-formed sequences stop with an error (and are skipped) instead of
  // reading as ICU's substitute character.
  ucnv_setToUCallBack(conv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  const char* source = bytes;
  const char* const end = bytes + n;
  while (source < end) {
    const char* start = source;
    status = U_ZERO_ERROR;
    const UChar32 cp = ucnv_getNextUChar(conv, &source, end, &status);
    if (source == start) ++source;  // never stall
    const std::uint16_t bits =
        U_FAILURE(status) ? table[kReplacementChar] : CharType1OfCodePoint(static_cast<char32_t>(cp));
    for (const char* p = start; p < source; ++p) out[p - bytes] = bits;
  }
  ucnv_close(conv);
}

}  // namespace cv7
