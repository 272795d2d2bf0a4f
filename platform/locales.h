// Locale identifiers (32-bit LCIDs) and their locale names.
//
// An LCID holds the language in its low 16 bits (primary language in bits
// 0-9, sublanguage in bits 10-15) and a sort variant in bits 16-19. Names
// are BCP-47 tags ("en-US", "sr-Latn-RS").
//
// Looking an LCID up: the exact identifier first; then the identifier
// without its sort variant; then the primary language alone, which gives the
// bare language tag ("en" for an English sublanguage the table lacks). The
// defaults 0 (neutral), 0x0400 (user default) and 0x0800 (system default)
// stand for DefaultLCID(). An LCID whose primary language is unknown (the
// invariant locale 0x007F included) has no name: everything locale-dependent
// then uses the ICU root locale, whose sorting and case mapping are the
// English ones.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base_types.h"

namespace cv7 {

constexpr LCID LOCALE_NEUTRAL = 0x0000;
constexpr LCID LOCALE_INVARIANT = 0x007F;
constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;

constexpr LCID DefaultLCID() { return 1033; }  // English (United States)

constexpr std::uint16_t PrimaryLanguageOf(LCID lcid) { return static_cast<std::uint16_t>(lcid & 0x3FF); }
constexpr std::uint16_t SubLanguageOf(LCID lcid) { return static_cast<std::uint16_t>((lcid & 0xFFFF) >> 10); }
constexpr std::uint16_t SortIdOf(LCID lcid) { return static_cast<std::uint16_t>((lcid >> 16) & 0xF); }

// The defaults resolved to DefaultLCID(); anything else unchanged.
LCID ResolveLCID(LCID lcid);

// "en-US" for 1033; "" when the language is unknown.
std::string LocaleNameFromLCID(LCID lcid);
// The ICU locale id used for sorting and case mapping: the locale name with
// any sort variant ("es_ES@collation=traditional" for 1034, German phone
// book order for 0x10407); "" (the root locale) when unknown.
std::string IcuLocaleFromLCID(LCID lcid);
// The LCID of a locale name (case-insensitive, '-' or '_'); a bare language
// ("sv") gives its main locale. 0 when unknown.
LCID LCIDFromLocaleName(std::string_view name);

// English name of the language: "English", "Swedish". "" when unknown.
WideString LanguageNameFromLCID(LCID lcid);
// English name of the locale: "English (United States)". "" when unknown.
WideString LocaleDisplayNameFromLCID(LCID lcid);

// The single-byte ("ANSI") code page of the locale's script: 1252 for
// Western European languages, 1250 Central European, 1251 Cyrillic, 932
// Japanese, ... 0 for languages written only in Unicode (Hindi, Georgian,
// ...) and for unknown languages: code page 0 converts with the system code
// page.
std::uint16_t AnsiCodePageFromLCID(LCID lcid);
// True for languages written right to left (Arabic, Hebrew, Persian, Urdu...).
bool IsRightToLeftLCID(LCID lcid);
// True for languages whose text is commonly written with combining marks,
// so that the same word may come decomposed or precomposed: those written
// in the Arabic, Hebrew, Syriac or Thaana scripts (vowel points), in the
// Indic scripts and in Sinhala, Thai, Lao, Khmer, Burmese and Tibetan
// (vowel signs), Korean (Hangul may come as conjoining jamo), and
// Vietnamese and Yoruba (stacked diacritics on Latin letters). Decided by
// the primary language; the defaults resolve first.
bool LanguageHasCombiningCharacters(LCID lcid);
// Every locale of the table, in table order (main locale of each language
// before its other variants).
const std::vector<LCID>& KnownLCIDs();

}  // namespace cv7
