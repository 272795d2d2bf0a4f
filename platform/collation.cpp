/*
 * Compares, sorts and case-maps text by Windows locale number with the help of ICU. Comparisons
 * and sort keys go through CollatorFor, which finds or builds one collator for each resolved
 * locale and set of flags and keeps it until the process ends. The code-page overloads first
 * convert their bytes to UTF-16. Case mapping has three routes: ICU's full mapping for wide text,
 * cached byte tables for code-page text, and a fixed table for single UTF-16 units that takes no
 * locale.
 */
#include "platform/collation.h"

#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <climits>
#include <map>
#include <memory>
#include <mutex>

#include "platform/code_pages.h"
#include "platform/locales.h"
#include "platform/unicode.h"

namespace cv7 {

namespace {

// Other flag bits are dropped, so they neither change the order nor lead to separate collators in
// CollatorFor.
constexpr std::uint32_t kKnownFlags =
    NORM_IGNORECASE | NORM_IGNORENONSPACE | NORM_IGNORESYMBOLS | SORT_DIGITSASNUMBERS | SORT_STRINGSORT;

// ICU counts in int32_t. Longer texts (far beyond any word or line) are
// compared on their first INT32_MAX units.
int32_t IcuLength(std::size_t n) { return n > std::size_t(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(n); }

const UChar* IcuText(WideView text) { return reinterpret_cast<const UChar*>(text.data()); }

bool IsTurkic(const std::string& icu_locale) {
  // A search backwards from position 0 can match only there, so this tests how the locale name
  // begins.
  return icu_locale.rfind("tr", 0) == 0 || icu_locale.rfind("az", 0) == 0;
}

}  // namespace

// --- LocaleCollator --------------------------------------------------------------

LocaleCollator::LocaleCollator(LCID lcid, std::uint32_t flags) : lcid_(lcid), flags_(flags & kKnownFlags) {
  const std::string locale = IcuLocaleFromLCID(lcid);
  turkic_ = IsTurkic(locale);
  fold_case_ = (flags_ & NORM_IGNORECASE) != 0;
  UErrorCode status = U_ZERO_ERROR;
  collator_ = ucol_open(locale.c_str(), &status);
  if (U_FAILURE(status) || collator_ == nullptr) {
    // Must be cleared, since ICU does nothing when handed a failure status.
    status = U_ZERO_ERROR;
    collator_ = ucol_open("", &status);  // the root order
  }
  // Without even the root collator the object stays usable: Compare and AppendKey both fall back
  // to code-unit order.
  if (collator_ == nullptr) return;
  const bool ignore_symbols = (flags_ & NORM_IGNORESYMBOLS) != 0;
  const bool string_sort = (flags_ & SORT_STRINGSORT) != 0;
  // Shifted means that spaces and punctuation do not count on the first three levels. That is the
  // default; SORT_STRINGSORT turns them into ordinary characters, unless NORM_IGNORESYMBOLS is
  // given too.
  const bool shifted = ignore_symbols || !string_sort;
  const bool ignore_accents = (flags_ & NORM_IGNORENONSPACE) != 0;

  // Each attribute gets its own status, so one that is refused does not block those after it.
  auto set = [&](UColAttribute attribute, UColAttributeValue value) {
    UErrorCode st = U_ZERO_ERROR;
    ucol_setAttribute(collator_, attribute, value, &st);
  };
  set(UCOL_NORMALIZATION_MODE, UCOL_ON);
  set(UCOL_CASE_FIRST, UCOL_LOWER_FIRST);
  set(UCOL_NUMERIC_COLLATION, (flags_ & SORT_DIGITSASNUMBERS) ? UCOL_ON : UCOL_OFF);
  set(UCOL_ALTERNATE_HANDLING, shifted ? UCOL_SHIFTED : UCOL_NON_IGNORABLE);
  // Raises the limit of what is shifted from punctuation to symbols and currency signs.
  if (ignore_symbols) {
    UErrorCode st = U_ZERO_ERROR;
    ucol_setMaxVariable(collator_, UCOL_REORDER_CODE_CURRENCY, &st);
  }
  // Primary strength drops accents but case along with them, so the case level brings case back
  // unless it is to be ignored. In the other branch the fourth level lets shifted characters break
  // ties: with flags 0 "co-op" and "coop" differ, with NORM_IGNORESYMBOLS they are equal.
  if (ignore_accents) {
    set(UCOL_STRENGTH, UCOL_PRIMARY);
    set(UCOL_CASE_LEVEL, fold_case_ ? UCOL_OFF : UCOL_ON);
  } else {
    set(UCOL_STRENGTH, shifted && !ignore_symbols ? UCOL_QUATERNARY : UCOL_TERTIARY);
    set(UCOL_CASE_LEVEL, UCOL_OFF);
  }
}

LocaleCollator::~LocaleCollator() {
  if (collator_ != nullptr) ucol_close(collator_);
}

// Folds case before ICU sees the text, because the strengths set above would still tell case
// apart. The result is a view of either text or buffer, so both must outlive it. Folding keeps the
// length, one unit for one unit.
WideView LocaleCollator::Prepared(WideView text, WideString& buffer) const {
  if (!fold_case_) return text;
  buffer.resize(text.size());
  const uint32_t options = turkic_ ? U_FOLD_CASE_EXCLUDE_SPECIAL_I : U_FOLD_CASE_DEFAULT;
  std::size_t i = 0;
  while (i < text.size()) {
    const char16_t c = text[i];
    if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      // Supplementary characters fold to supplementary characters.
      const UChar32 folded = u_foldCase(static_cast<UChar32>(CombineSurrogates(c, text[i + 1])), options);
      const bool same_width = folded >= 0x10000;
      buffer[i] = same_width ? U16_LEAD(folded) : c;
      buffer[i + 1] = same_width ? U16_TRAIL(folded) : text[i + 1];
      i += 2;
      continue;
    }
    // This is the simple folding, one character to one, so sharp s stays as it is. An unpaired
    // surrogate also comes here and is kept.
    const UChar32 folded = u_foldCase(c, options);
    buffer[i] = folded < 0x10000 ? static_cast<char16_t>(folded) : c;
    ++i;
  }
  return buffer;
}

int LocaleCollator::Compare(WideView a, WideView b) const {
  if (collator_ == nullptr) return a < b ? -1 : (b < a ? 1 : 0);
  // Two buffers, because both views are in use during the comparison. Being thread-local, they
  // keep their memory from call to call and let threads share one collator.
  thread_local WideString buffer_a, buffer_b;
  const WideView pa = Prepared(a, buffer_a);
  const WideView pb = Prepared(b, buffer_b);
  const UCollationResult r =
      ucol_strcoll(collator_, IcuText(pa), IcuLength(pa.size()), IcuText(pb), IcuLength(pb.size()));
  return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

void LocaleCollator::AppendKey(WideView text, std::string& out) const {
  // U+0102 becomes the bytes 01 02, so comparing bytes gives the same order as comparing units.
  if (collator_ == nullptr) {  // code-unit order, big-endian so bytes compare alike
    for (char16_t c : text) {
      out.push_back(static_cast<char>(c >> 8));
      out.push_back(static_cast<char>(c & 0xFF));
    }
    return;
  }
  thread_local WideString buffer;
  const WideView p = Prepared(text, buffer);
  const std::size_t start = out.size();
  // A first guess: 10 units get 104 bytes. If that is too small, ICU still reports the full size
  // and the next pass has enough room.
  std::size_t room = 64 + p.size() * 4;
  for (;;) {
    out.resize(start + room);
    const int32_t capacity = room > std::size_t(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(room);
    // The address is taken anew on each pass, since the resize may have moved the string.
    const int32_t needed = ucol_getSortKey(collator_, IcuText(p), IcuLength(p.size()),
                                           reinterpret_cast<uint8_t*>(out.data() + start), capacity);
    // On failure out gets its old length back, so whatever the caller had in it is kept.
    if (needed <= 0) {
      out.resize(start);
      return;
    }
    if (needed <= capacity) {
      // Drop the terminating zero byte: keys never contain zero otherwise,
      // so a key that is a prefix of another still sorts first.
      out.resize(start + static_cast<std::size_t>(needed) - 1);
      return;
    }
    room = static_cast<std::size_t>(needed);
  }
}

std::string LocaleCollator::Key(WideView text) const {
  std::string key;
  AppendKey(text, key);
  return key;
}

// --- the shared collators --------------------------------------------------------

const LocaleCollator& CollatorFor(LCID lcid, std::uint32_t flags) {
  // Resolved and masked before the key is formed, so requests that mean the same share one
  // collator.
  lcid = ResolveLCID(lcid);
  flags &= kKnownFlags;
  // Locale in the upper half, flags in the lower: locale 0x0409 with flags 1 gives
  // 0x0000040900000001.
  const std::uint64_t key = (std::uint64_t(lcid) << 32) | flags;
  // A few recently used collators per thread, to skip the lock in loops.
  struct Recent {
    std::uint64_t key;
    const LocaleCollator* collator;
  };
  // Plain pointers are enough, because registry entries are never erased. A null collator marks an
  // unused slot; the key alone could not, as it may be any value.
  thread_local Recent recent[4] = {};
  thread_local unsigned next_slot = 0;
  for (const Recent& r : recent)
    if (r.collator != nullptr && r.key == key) return *r.collator;

  // The collators live until the process ends (never destroyed, so that
  // code running during exit can still compare).
  struct Registry {
    std::mutex mutex;
    std::map<std::uint64_t, std::unique_ptr<LocaleCollator>> collators;
  };
  static Registry* const registry = new Registry();
  const LocaleCollator* found;
  {
    // Held while a missing collator is built, so two threads cannot build the same one; other
    // threads that miss their recent list wait.
    std::lock_guard<std::mutex> lock(registry->mutex);
    auto& collators = registry->collators;
    auto it = collators.find(key);
    if (it == collators.end()) it = collators.emplace(key, std::make_unique<LocaleCollator>(lcid, flags)).first;
    found = it->second.get();
  }
  recent[next_slot] = {key, found};
  next_slot = (next_slot + 1) % 4;
  return *found;
}

int CompareStringLocale(LCID lcid, WideView a, WideView b, std::uint32_t flags) {
  return CollatorFor(lcid, flags).Compare(a, b);
}

int CompareStringLocale(LCID lcid, std::uint16_t code_page, std::string_view a, std::string_view b,
                        std::uint32_t flags) {
  // Bytes that cannot be decoded become U+FFFD, so two different undefined bytes compare equal.
  return CollatorFor(lcid, flags).Compare(CodePageToWide(code_page, a), CodePageToWide(code_page, b));
}

std::string CollationKey(LCID lcid, WideView text, std::uint32_t flags) { return CollatorFor(lcid, flags).Key(text); }

std::string CollationKey(LCID lcid, std::uint16_t code_page, std::string_view text, std::uint32_t flags) {
  return CollatorFor(lcid, flags).Key(CodePageToWide(code_page, text));
}

// --- case mapping ----------------------------------------------------------------

namespace {

using IcuCaseMapper = int32_t (*)(UChar*, int32_t, const UChar*, int32_t, const char*, UErrorCode*);

// Runs ICU's full mapping, which can change the length. If ICU fails, the text comes back
// unchanged.
WideString MapCase(IcuCaseMapper mapper, LCID lcid, WideView text) {
  if (text.empty()) return WideString();
  const std::string locale = IcuLocaleFromLCID(lcid);
  if (text.size() > std::size_t(INT32_MAX) / 3) return WideString(text);  // beyond ICU's reach
  WideString out(text.size() + 16, u'\0');
  // On overflow ICU returns the length it needs, so the second attempt fits: 40 sharp s in upper
  // case need 80 units, the first buffer has 56, the second exactly 80. The missing terminator is
  // only a warning and counts as success.
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = mapper(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()), IcuText(text),
                             static_cast<int32_t>(text.size()), locale.c_str(), &status);
    if (U_SUCCESS(status)) {
      out.resize(static_cast<std::size_t>(n));
      return out;
    }
    if (status != U_BUFFER_OVERFLOW_ERROR) break;
    out.assign(static_cast<std::size_t>(n), u'\0');
  }
  return WideString(text);
}

// The simple cases of the BMP, worked out from ICU when the library was
// built (platform/icu_char_rules.h).
#include "case_table.inc"

// Byte -> byte case tables for one locale and code page, made once.
struct AnsiCaseTables {
  std::uint8_t upper[256];
  std::uint8_t lower[256];
};

// Keyed by ICU locale name and resolved code page, so 0 shares the table of the page it stands
// for, and a change of system page leads to another table. Entries are never erased, so the
// reference stays valid after the lock is released.
const AnsiCaseTables& AnsiTables(LCID lcid, std::uint16_t code_page) {
  const std::string locale = IcuLocaleFromLCID(lcid);
  code_page = ResolveCodePage(code_page);
  struct Cache {
    std::mutex mutex;
    std::map<std::pair<std::string, std::uint16_t>, std::unique_ptr<AnsiCaseTables>> tables;
  };
  static Cache* const cache = new Cache();  // never destroyed
  std::lock_guard<std::mutex> lock(cache->mutex);
  auto& slot = cache->tables[{locale, code_page}];
  // Looking up a new key creates an empty slot, which marks tables still to be built. The lock is
  // held until they are filled.
  if (!slot) {
    slot = std::make_unique<AnsiCaseTables>();
    const char16_t* to_wide = SingleByteTable(code_page);
    for (int b = 0; b < 256; ++b) {
      // Starts as the identity; each skipped case below leaves the byte as it is.
      slot->upper[b] = slot->lower[b] = static_cast<std::uint8_t>(b);
      if (to_wide == nullptr && b >= 0x80) continue;  // multi-byte: ASCII only
      const char16_t c = to_wide != nullptr ? to_wide[b] : static_cast<char16_t>(b);
      if (c == kReplacementChar) continue;
      const WideString one(1, c);
      const WideString mapped[2] = {MapCase(u_strToUpper, lcid, one), MapCase(u_strToLower, lcid, one)};
      std::uint8_t* targets[2] = {&slot->upper[b], &slot->lower[b]};
      for (int k = 0; k < 2; ++k) {
        // A result of several units has no single byte: sharp s, 0xDF in 1252, becomes SS and so
        // keeps its byte.
        if (mapped[k].size() != 1) continue;
        bool lossy = false;
        const std::string back = WideToCodePage(code_page, mapped[k], &lossy);
        // Taken only if the code page has the mapped character. Upper case of 0xFF is U+0178: 1252
        // has it at 0x9F, while 28591 lacks it and keeps 0xFF.
        if (!lossy && back.size() == 1) *targets[k] = static_cast<std::uint8_t>(back[0]);
      }
    }
  }
  return *slot;
}

// Maps byte for byte, so the result is as long as the input.
std::string MapAnsi(LCID lcid, std::uint16_t code_page, std::string_view text, bool upper) {
  std::string out(text);
  if (text.empty()) return out;
  const AnsiCaseTables& t = AnsiTables(lcid, code_page);
  const std::uint8_t* table = upper ? t.upper : t.lower;
  if (!IsSingleByteCodePage(code_page)) {
    // Multi-byte text: only characters of one ASCII byte are mapped; the
    // trail bytes of longer characters may look like ASCII and are kept.
    UErrorCode status = U_ZERO_ERROR;
    const char* name = IcuConverterName(ResolveCodePage(code_page));
    UConverter* conv = name != nullptr ? ucnv_open(name, &status) : nullptr;
    if (conv == nullptr || U_FAILURE(status)) {
      if (conv != nullptr) ucnv_close(conv);
      return out;
    }
    // Stops at bad input, so it comes back as an error and not as a substitute character that
    // could pass for real text.
    ucnv_setToUCallBack(conv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    const char* const begin = out.data();
    const char* source = begin;
    const char* const end = begin + out.size();
    while (source < end) {
      const char* start = source;
      status = U_ZERO_ERROR;
      const UChar32 cp = ucnv_getNextUChar(conv, &source, end, &status);
      // Steps over at least one byte even if ICU consumed none, or the loop would not end.
      if (source == start) ++source;
      // The character must have taken exactly one byte of its own value. In 932 the bytes 83 41
      // are one character, so the 41 is not taken for the letter A. Writing in place does not
      // disturb the decoder, which is already past this byte.
      if (U_SUCCESS(status) && source == start + 1 && cp < 0x80 && static_cast<unsigned char>(*start) == cp)
        out[static_cast<std::size_t>(start - begin)] = static_cast<char>(table[cp]);
    }
    ucnv_close(conv);
    return out;
  }
  for (char& ch : out) ch = static_cast<char>(table[static_cast<unsigned char>(ch)]);
  return out;
}

}  // namespace

WideString UpperCaseLocale(LCID lcid, WideView text) { return MapCase(u_strToUpper, lcid, text); }
WideString LowerCaseLocale(LCID lcid, WideView text) { return MapCase(u_strToLower, lcid, text); }

std::string UpperCaseLocaleAnsi(LCID lcid, std::uint16_t code_page, std::string_view text) {
  return MapAnsi(lcid, code_page, text, true);
}
std::string LowerCaseLocaleAnsi(LCID lcid, std::uint16_t code_page, std::string_view text) {
  return MapAnsi(lcid, code_page, text, false);
}

// Takes no locale and gives one unit for one unit, unlike UpperCaseLocale, which may lengthen the
// text.
char16_t UpperCaseChar(char16_t c) { return kBmpUpperCase[c]; }
char16_t LowerCaseChar(char16_t c) { return kBmpLowerCase[c]; }

// Here n counts UTF-16 units and no terminator is needed. Each unit is looked up alone, so a
// surrogate pair is not treated as one character.
void UpperCaseInPlace(char16_t* text, std::size_t n) {
  const char16_t* upper = kBmpUpperCase;
  for (std::size_t i = 0; i < n; ++i) text[i] = upper[text[i]];
}

void LowerCaseInPlace(char16_t* text, std::size_t n) {
  const char16_t* lower = kBmpLowerCase;
  for (std::size_t i = 0; i < n; ++i) text[i] = lower[text[i]];
}

}  // namespace cv7
