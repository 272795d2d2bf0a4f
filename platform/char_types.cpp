#include "platform/char_types.h"

#include <unicode/uchar.h>
#include <unicode/ucnv.h>

#include <vector>

#include "platform/code_pages.h"
#include "platform/unicode.h"

namespace cv7 {

namespace {

std::uint16_t Classify(UChar32 cp) {
  const auto mask = static_cast<std::uint32_t>(U_GET_GC_MASK(cp));
  if (mask & (U_GC_CN_MASK | U_GC_CS_MASK)) return 0;
  std::uint16_t bits = C1_DEFINED;
  if (mask & (U_GC_LU_MASK | U_GC_LT_MASK)) bits |= C1_UPPER | C1_ALPHA;
  if (mask & U_GC_LL_MASK) bits |= C1_LOWER | C1_ALPHA;
  if (mask & (U_GC_LM_MASK | U_GC_LO_MASK | U_GC_M_MASK | U_GC_NL_MASK)) bits |= C1_ALPHA;
  if (mask & U_GC_ND_MASK) bits |= C1_DIGIT;
  if (mask & (U_GC_NO_MASK | U_GC_P_MASK | U_GC_S_MASK)) bits |= C1_PUNCT;
  if (mask & (U_GC_CC_MASK | U_GC_CF_MASK)) bits |= C1_CNTRL;
  if ((mask & U_GC_ZS_MASK) || cp == 0x09) bits |= C1_BLANK;
  if (u_isUWhiteSpace(cp)) bits |= C1_SPACE;
  if ((cp >= '0' && cp <= '9') || (cp >= 'A' && cp <= 'F') || (cp >= 'a' && cp <= 'f')) bits |= C1_XDIGIT;
  return bits;
}

struct BmpTable {
  std::uint16_t bits[65536];
  BmpTable() {
    for (UChar32 c = 0; c < 65536; ++c) bits[c] = Classify(c);
  }
};

}  // namespace

const std::uint16_t* CharType1Table() {
  // Never destroyed: code running during process exit may still classify.
  static const BmpTable* const table = new BmpTable();
  return table->bits;
}

std::uint16_t CharType1OfCodePoint(char32_t cp) {
  if (cp < 0x10000) return CharType1Table()[cp];
  if (cp > 0x10FFFF) return 0;
  return Classify(static_cast<UChar32>(cp));
}

void CharTypes1(const char16_t* text, std::size_t n, std::uint16_t* out) {
  const std::uint16_t* table = CharType1Table();
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t c = text[i];
    if (!IsSurrogate(c)) {
      out[i] = table[c];
    } else if (IsHighSurrogate(c) && i + 1 < n && IsLowSurrogate(text[i + 1])) {
      out[i] = out[i + 1] = Classify(static_cast<UChar32>(CombineSurrogates(c, text[i + 1])));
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
