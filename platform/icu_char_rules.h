// What ICU's character database answers for one code point: its CT_CTYPE1
// class (the rules are listed in platform/char_types.h) and its simple
// upper and lower case in the BMP. The answers for the whole BMP are worked
// out once, when the library is built, into tables in its read-only data
// (platform/generate/bmp_tables.cpp), so no process asks ICU 65,536 times on
// its first classification or case mapping; at run time ICU is asked only
// about supplementary code points. Tests hold the tables against these
// functions for every BMP unit.
#pragma once

#include <unicode/uchar.h>

#include <cstdint>

#include "platform/char_types.h"

namespace cv7 {

inline std::uint16_t CharType1FromIcu(UChar32 cp) {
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

// The simple (one unit to one unit) case of a BMP unit: itself for a
// surrogate and where the case lies outside the BMP.
inline char16_t UpperCaseFromIcu(UChar32 c) {
  const UChar32 u = u_toupper(c);
  return (c >= 0xD800 && c <= 0xDFFF) || u > 0xFFFF ? static_cast<char16_t>(c) : static_cast<char16_t>(u);
}
inline char16_t LowerCaseFromIcu(UChar32 c) {
  const UChar32 l = u_tolower(c);
  return (c >= 0xD800 && c <= 0xDFFF) || l > 0xFFFF ? static_cast<char16_t>(c) : static_cast<char16_t>(l);
}

}  // namespace cv7
