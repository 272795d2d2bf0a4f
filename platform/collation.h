// Locale-aware comparison, collation keys and case mapping.
//
// One ICU collator per (locale id, flags) is made on first use and kept for
// the life of the process; it is shared by every thread (ICU collators may be
// used concurrently for comparing and making keys once configured).
//
// Fixed configuration, whatever the locale:
//   - tertiary strength: base letters, then accents, then case;
//   - lower case before upper case ("apple" < "Apple"), in every locale;
//   - canonically equivalent texts are equal ("e" + U+0301 == U+00E9);
//   - digits compare one by one ("10" < "9"), unless SORT_DIGITSASNUMBERS;
//   - word sort (no SORT_STRINGSORT): spaces and punctuation do not decide
//     the order unless the texts are otherwise equal, so "co-op" sorts next
//     to "coop" and "can't" next to "cant" (the punctuation then decides, as
//     a fourth level, and the texts are not equal);
//   - SORT_STRINGSORT: spaces and punctuation are ordinary characters that
//     sort before digits and letters ("co-op" < "coin").
// Flags:
//   NORM_IGNORECASE      case is ignored (texts are compared in their simple
//                        case-folded form; Turkish and Azeri fold dotted and
//                        dotless i their own way);
//   NORM_IGNORENONSPACE  accents are ignored: only base letters and case
//                        count; with word sort, punctuation is then ignored
//                        entirely;
//   NORM_IGNORESYMBOLS   spaces, punctuation and symbols (currency signs
//                        included) are ignored entirely;
//   SORT_STRINGSORT      see above;
//   SORT_DIGITSASNUMBERS digit runs compare by numeric value.
// Other bits are ignored.
//
// "Equal" means equal under the locale and flags: when the collator finds
// two texts equal they are reported equal (0) even if their code units
// differ; no tie is broken by code-unit order. Collation keys follow the
// same rule: byte-wise comparison of two keys (memcmp order, which is
// std::string's operator<) gives exactly the result of the comparison.
//
// Locale ids are looked up as in locales.h; an unknown one sorts and maps
// case by the ICU root locale, which is the English behaviour.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base_types.h"

struct UCollator;

namespace cv7 {

constexpr std::uint32_t NORM_IGNORECASE = 0x00000001;
constexpr std::uint32_t NORM_IGNORENONSPACE = 0x00000002;
constexpr std::uint32_t NORM_IGNORESYMBOLS = 0x00000004;
constexpr std::uint32_t SORT_DIGITSASNUMBERS = 0x00000008;
constexpr std::uint32_t SORT_STRINGSORT = 0x00001000;

// A configured collator; obtained from CollatorFor and never destroyed.
class LocaleCollator {
 public:
  LocaleCollator(LCID lcid, std::uint32_t flags);
  ~LocaleCollator();
  LocaleCollator(const LocaleCollator&) = delete;
  LocaleCollator& operator=(const LocaleCollator&) = delete;

  // -1, 0 or 1.
  int Compare(WideView a, WideView b) const;
  std::string Key(WideView text) const;
  // Appends the key of text to out (for building many keys in one buffer).
  void AppendKey(WideView text, std::string& out) const;

  LCID lcid() const { return lcid_; }
  std::uint32_t flags() const { return flags_; }

 private:
  WideView Prepared(WideView text, WideString& buffer) const;

  LCID lcid_;
  std::uint32_t flags_;
  UCollator* collator_ = nullptr;
  bool fold_case_ = false;
  bool turkic_ = false;
};

// The shared collator for a locale id and flags (only the flag bits listed
// above are kept).
const LocaleCollator& CollatorFor(LCID lcid, std::uint32_t flags = 0);

int CompareStringLocale(LCID lcid, WideView a, WideView b, std::uint32_t flags = 0);
// Single-byte texts in a code page (0: the system code page).
int CompareStringLocale(LCID lcid, std::uint16_t code_page, std::string_view a, std::string_view b,
                        std::uint32_t flags = 0);

std::string CollationKey(LCID lcid, WideView text, std::uint32_t flags = 0);
std::string CollationKey(LCID lcid, std::uint16_t code_page, std::string_view text, std::uint32_t flags = 0);

// Full case mapping for the locale (German "ß" upper-cases to "SS"; Turkish
// "i" to "İ" and "ı" to "I"). The result may be longer than the text.
WideString UpperCaseLocale(LCID lcid, WideView text);
WideString LowerCaseLocale(LCID lcid, WideView text);
// Single-byte text: each byte is mapped to the byte of its upper (lower)
// case form for the locale when the code page holds that form as one
// character, and kept otherwise; the length never changes.
std::string UpperCaseLocaleAnsi(LCID lcid, std::uint16_t code_page, std::string_view text);
std::string LowerCaseLocaleAnsi(LCID lcid, std::uint16_t code_page, std::string_view text);

// Simple one-unit case mapping without locale (one table read); units with
// no single-unit mapping, and surrogates, are returned unchanged.
char16_t UpperCaseChar(char16_t c);
char16_t LowerCaseChar(char16_t c);
void UpperCaseInPlace(char16_t* text, std::size_t n);
void LowerCaseInPlace(char16_t* text, std::size_t n);

}  // namespace cv7
