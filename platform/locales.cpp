/*
 * Translates between 32-bit locale identifiers, BCP-47 tags, ICU locale ids, code pages and
 * English display names, with one constant table as the source. Most queries go through Find,
 * which turns an identifier into a table row plus a flag telling whether the row matches the
 * identifier or only its language. Code that produces names must heed that flag, because a
 * language-only row carries some other region's tag. Names meant for ICU pass on through
 * ToIcuLocale, whose memo is shared between threads and guarded by its own mutex. An unknown
 * language comes out as an empty string, 0 or false, not as an error.
 */
#include "platform/locales.h"

#include <unicode/uloc.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <mutex>
#include <string>
#include <unordered_map>

namespace cv7 {

namespace {

// The order of the rows carries meaning: FindPrimary and LCIDFromLocaleName both take the first
// row that fits, so moving a row can change what a bare language or an unlisted sublanguage
// resolves to.
struct LocaleEntry {
  LCID id;
  const char* name;     // BCP-47 tag
  // Kept apart from name so that the sort variant reaches ICU's collation but not the locale's
  // public name: 0x10407 is named "de-DE" yet sorts by "de-DE-u-co-phonebk".
  const char* sorting;  // BCP-47 tag with the sort variant, or nullptr
  std::uint16_t ansi;   // single-byte code page, 0 for Unicode-only
};

// The main locale of each language comes before its other variants.
constexpr LocaleEntry kLocales[] = {
    {0x0409, "en-US", nullptr, 1252},
    {0x0809, "en-GB", nullptr, 1252},
    {0x0C09, "en-AU", nullptr, 1252},
    {0x1009, "en-CA", nullptr, 1252},
    {0x1409, "en-NZ", nullptr, 1252},
    {0x1809, "en-IE", nullptr, 1252},
    {0x1C09, "en-ZA", nullptr, 1252},
    {0x2009, "en-JM", nullptr, 1252},
    {0x2809, "en-BZ", nullptr, 1252},
    {0x2C09, "en-TT", nullptr, 1252},
    {0x3009, "en-ZW", nullptr, 1252},
    {0x3409, "en-PH", nullptr, 1252},
    {0x4009, "en-IN", nullptr, 1252},
    {0x4409, "en-MY", nullptr, 1252},
    {0x4809, "en-SG", nullptr, 1252},
    {0x0407, "de-DE", nullptr, 1252},
    {0x10407, "de-DE", "de-DE-u-co-phonebk", 1252},
    {0x0807, "de-CH", nullptr, 1252},
    {0x0C07, "de-AT", nullptr, 1252},
    {0x1007, "de-LU", nullptr, 1252},
    {0x1407, "de-LI", nullptr, 1252},
    {0x040C, "fr-FR", nullptr, 1252},
    {0x080C, "fr-BE", nullptr, 1252},
    {0x0C0C, "fr-CA", nullptr, 1252},
    {0x100C, "fr-CH", nullptr, 1252},
    {0x140C, "fr-LU", nullptr, 1252},
    {0x180C, "fr-MC", nullptr, 1252},
    {0x0C0A, "es-ES", nullptr, 1252},
    {0x040A, "es-ES", "es-ES-u-co-trad", 1252},
    {0x080A, "es-MX", nullptr, 1252},
    {0x100A, "es-GT", nullptr, 1252},
    {0x140A, "es-CR", nullptr, 1252},
    {0x180A, "es-PA", nullptr, 1252},
    {0x1C0A, "es-DO", nullptr, 1252},
    {0x200A, "es-VE", nullptr, 1252},
    {0x240A, "es-CO", nullptr, 1252},
    {0x280A, "es-PE", nullptr, 1252},
    {0x2C0A, "es-AR", nullptr, 1252},
    {0x300A, "es-EC", nullptr, 1252},
    {0x340A, "es-CL", nullptr, 1252},
    {0x380A, "es-UY", nullptr, 1252},
    {0x3C0A, "es-PY", nullptr, 1252},
    {0x400A, "es-BO", nullptr, 1252},
    {0x440A, "es-SV", nullptr, 1252},
    {0x480A, "es-HN", nullptr, 1252},
    {0x4C0A, "es-NI", nullptr, 1252},
    {0x500A, "es-PR", nullptr, 1252},
    {0x540A, "es-US", nullptr, 1252},
    {0x0410, "it-IT", nullptr, 1252},
    {0x0810, "it-CH", nullptr, 1252},
    {0x0413, "nl-NL", nullptr, 1252},
    {0x0813, "nl-BE", nullptr, 1252},
    {0x0416, "pt-BR", nullptr, 1252},
    {0x0816, "pt-PT", nullptr, 1252},
    {0x0419, "ru-RU", nullptr, 1251},
    {0x041D, "sv-SE", nullptr, 1252},
    {0x081D, "sv-FI", nullptr, 1252},
    {0x0406, "da-DK", nullptr, 1252},
    {0x0414, "nb-NO", nullptr, 1252},
    {0x0814, "nn-NO", nullptr, 1252},
    {0x040B, "fi-FI", nullptr, 1252},
    {0x0415, "pl-PL", nullptr, 1250},
    {0x0405, "cs-CZ", nullptr, 1250},
    {0x040E, "hu-HU", nullptr, 1250},
    {0x041F, "tr-TR", nullptr, 1254},
    {0x0408, "el-GR", nullptr, 1253},
    {0x040D, "he-IL", nullptr, 1255},
    {0x0401, "ar-SA", nullptr, 1256},
    {0x0801, "ar-IQ", nullptr, 1256},
    {0x0C01, "ar-EG", nullptr, 1256},
    {0x1001, "ar-LY", nullptr, 1256},
    {0x1401, "ar-DZ", nullptr, 1256},
    {0x1801, "ar-MA", nullptr, 1256},
    {0x1C01, "ar-TN", nullptr, 1256},
    {0x2001, "ar-OM", nullptr, 1256},
    {0x2401, "ar-YE", nullptr, 1256},
    {0x2801, "ar-SY", nullptr, 1256},
    {0x2C01, "ar-JO", nullptr, 1256},
    {0x3001, "ar-LB", nullptr, 1256},
    {0x3401, "ar-KW", nullptr, 1256},
    {0x3801, "ar-AE", nullptr, 1256},
    {0x3C01, "ar-BH", nullptr, 1256},
    {0x4001, "ar-QA", nullptr, 1256},
    {0x0411, "ja-JP", nullptr, 932},
    {0x0412, "ko-KR", nullptr, 949},
    {0x0804, "zh-CN", nullptr, 936},
    {0x0404, "zh-TW", nullptr, 950},
    {0x0C04, "zh-HK", nullptr, 950},
    {0x1004, "zh-SG", nullptr, 936},
    {0x1404, "zh-MO", nullptr, 950},
    {0x041E, "th-TH", nullptr, 874},
    {0x0439, "hi-IN", nullptr, 0},
    {0x0418, "ro-RO", nullptr, 1250},
    {0x041A, "hr-HR", nullptr, 1250},
    {0x101A, "hr-BA", nullptr, 1250},
    {0x081A, "sr-Latn-CS", nullptr, 1250},
    {0x0C1A, "sr-Cyrl-CS", nullptr, 1251},
    {0x141A, "bs-Latn-BA", nullptr, 1250},
    {0x181A, "sr-Latn-BA", nullptr, 1250},
    {0x1C1A, "sr-Cyrl-BA", nullptr, 1251},
    {0x201A, "bs-Cyrl-BA", nullptr, 1251},
    {0x241A, "sr-Latn-RS", nullptr, 1250},
    {0x281A, "sr-Cyrl-RS", nullptr, 1251},
    {0x2C1A, "sr-Latn-ME", nullptr, 1250},
    {0x301A, "sr-Cyrl-ME", nullptr, 1251},
    {0x0422, "uk-UA", nullptr, 1251},
    {0x0402, "bg-BG", nullptr, 1251},
    {0x041B, "sk-SK", nullptr, 1250},
    {0x0424, "sl-SI", nullptr, 1250},
    {0x0425, "et-EE", nullptr, 1257},
    {0x0426, "lv-LV", nullptr, 1257},
    {0x0427, "lt-LT", nullptr, 1257},
    {0x0421, "id-ID", nullptr, 1252},
    {0x042A, "vi-VN", nullptr, 1258},
    {0x043E, "ms-MY", nullptr, 1252},
    {0x083E, "ms-BN", nullptr, 1252},
    {0x0403, "ca-ES", nullptr, 1252},
    {0x042D, "eu-ES", nullptr, 1252},
    {0x0456, "gl-ES", nullptr, 1252},
    {0x0452, "cy-GB", nullptr, 1252},
    {0x083C, "ga-IE", nullptr, 1252},
    {0x040F, "is-IS", nullptr, 1252},
    {0x041C, "sq-AL", nullptr, 1250},
    {0x0417, "rm-CH", nullptr, 1252},
    {0x0420, "ur-PK", nullptr, 1256},
    {0x0423, "be-BY", nullptr, 1251},
    {0x0428, "tg-Cyrl-TJ", nullptr, 1251},
    {0x0429, "fa-IR", nullptr, 1256},
    {0x042B, "hy-AM", nullptr, 0},
    {0x042C, "az-Latn-AZ", nullptr, 1254},
    {0x082C, "az-Cyrl-AZ", nullptr, 1251},
    {0x042E, "hsb-DE", nullptr, 1252},
    {0x082E, "dsb-DE", nullptr, 1252},
    {0x042F, "mk-MK", nullptr, 1251},
    {0x0432, "tn-ZA", nullptr, 1252},
    {0x0434, "xh-ZA", nullptr, 1252},
    {0x0435, "zu-ZA", nullptr, 1252},
    {0x0436, "af-ZA", nullptr, 1252},
    {0x0437, "ka-GE", nullptr, 0},
    {0x0438, "fo-FO", nullptr, 1252},
    {0x043A, "mt-MT", nullptr, 0},
    {0x043B, "se-NO", nullptr, 1252},
    {0x043F, "kk-KZ", nullptr, 1251},
    {0x0440, "ky-KG", nullptr, 1251},
    {0x0441, "sw-KE", nullptr, 1252},
    {0x0442, "tk-TM", nullptr, 1250},
    {0x0443, "uz-Latn-UZ", nullptr, 1254},
    {0x0843, "uz-Cyrl-UZ", nullptr, 1251},
    {0x0444, "tt-RU", nullptr, 1251},
    {0x0445, "bn-IN", nullptr, 0},
    {0x0845, "bn-BD", nullptr, 0},
    {0x0446, "pa-IN", nullptr, 0},
    {0x0447, "gu-IN", nullptr, 0},
    {0x0448, "or-IN", nullptr, 0},
    {0x0449, "ta-IN", nullptr, 0},
    {0x044A, "te-IN", nullptr, 0},
    {0x044B, "kn-IN", nullptr, 0},
    {0x044C, "ml-IN", nullptr, 0},
    {0x044D, "as-IN", nullptr, 0},
    {0x044E, "mr-IN", nullptr, 0},
    {0x044F, "sa-IN", nullptr, 0},
    {0x0450, "mn-MN", nullptr, 1251},
    {0x0451, "bo-CN", nullptr, 0},
    {0x0453, "km-KH", nullptr, 0},
    {0x0454, "lo-LA", nullptr, 0},
    {0x0457, "kok-IN", nullptr, 0},
    {0x045A, "syr-SY", nullptr, 0},
    {0x045B, "si-LK", nullptr, 0},
    {0x045D, "iu-Cans-CA", nullptr, 0},
    {0x045E, "am-ET", nullptr, 0},
    {0x0461, "ne-NP", nullptr, 0},
    {0x0462, "fy-NL", nullptr, 1252},
    {0x0463, "ps-AF", nullptr, 0},
    {0x0464, "fil-PH", nullptr, 1252},
    {0x0465, "dv-MV", nullptr, 0},
    {0x0468, "ha-Latn-NG", nullptr, 1252},
    {0x046A, "yo-NG", nullptr, 1252},
    {0x046B, "quz-BO", nullptr, 1252},
    {0x046C, "nso-ZA", nullptr, 1252},
    {0x046D, "ba-RU", nullptr, 1251},
    {0x046E, "lb-LU", nullptr, 1252},
    {0x046F, "kl-GL", nullptr, 1252},
    {0x0470, "ig-NG", nullptr, 1252},
    {0x0478, "ii-CN", nullptr, 0},
    {0x047A, "arn-CL", nullptr, 1252},
    {0x047C, "moh-CA", nullptr, 1252},
    {0x047E, "br-FR", nullptr, 1252},
    {0x0480, "ug-CN", nullptr, 1256},
    {0x0481, "mi-NZ", nullptr, 0},
    {0x0482, "oc-FR", nullptr, 1252},
    {0x0483, "co-FR", nullptr, 1252},
    {0x0484, "gsw-FR", nullptr, 1252},
    {0x0485, "sah-RU", nullptr, 1251},
    {0x0487, "rw-RW", nullptr, 1252},
    {0x0488, "wo-SN", nullptr, 1252},
    {0x048C, "prs-AF", nullptr, 1256},
    {0x0491, "gd-GB", nullptr, 1252},
};

// Compares all 32 bits, sort variant included, so 0x0407 and 0x10407 find different rows.
const LocaleEntry* FindExact(LCID lcid) {
  for (const LocaleEntry& e : kLocales)
    if (e.id == lcid) return &e;
  return nullptr;
}

// The first row of the language wins, whatever its sublanguage. For primary language 0x09 that is
// en-US; for 0x1A, which Croatian, Serbian and Bosnian share, it is hr-HR.
const LocaleEntry* FindPrimary(std::uint16_t primary) {
  // An identifier such as 0x0C00 has no language bits and is not one of the defaults that
  // ResolveLCID replaces, so it can arrive here with 0.
  if (primary == 0) return nullptr;
  for (const LocaleEntry& e : kLocales)
    if (PrimaryLanguageOf(e.id) == primary) return &e;
  return nullptr;
}

// A null entry means that the language is unknown; exact is then false, so test entry before
// anything else.
struct Lookup {
  const LocaleEntry* entry = nullptr;
  bool exact = false;  // entry matches the identifier, not just its language
};

// Tries the narrowest match first. 0x20409 has no row of its own, but its low 16 bits, 0x0409,
// find en-US, still counted as exact. 0x5009 has no row either way; its low ten bits are 0x09, so
// it gets the en-US row with exact false.
Lookup Find(LCID lcid) {
  lcid = ResolveLCID(lcid);
  if (const LocaleEntry* e = FindExact(lcid)) return {e, true};
  // Dropping the sort variant leaves the region intact, so the row's full name still holds and the
  // match is reported as exact.
  if (const LocaleEntry* e = FindExact(lcid & 0xFFFF)) return {e, true};
  return {FindPrimary(PrimaryLanguageOf(lcid)), false};
}

// Cuts at the first dash, so a script goes along with the region: "sr-Latn-RS" gives "sr". A tag
// without a dash is returned whole.
std::string LanguageTag(const char* name) {
  const char* dash = name;
  while (*dash != '\0' && *dash != '-') ++dash;
  return std::string(name, static_cast<std::size_t>(dash - name));
}

// Brings both sides of a name comparison to one form: "EN_us" and "en-US" both become "en-us".
std::string NormalisedName(std::string_view name) {
  std::string out(name);
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which a plain char holding a non-ASCII byte may have.
  for (char& c : out) c = c == '_' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Any failure gives the empty string, which ICU reads as its root locale, so callers can pass the
// result on for sorting or case mapping without a separate error path.
std::string ParsedIcuLocale(const std::string& tag) {
  char buffer[ULOC_FULLNAME_CAPACITY];
  UErrorCode status = U_ZERO_ERROR;
  int32_t parsed = 0;
  const int32_t n = uloc_forLanguageTag(tag.c_str(), buffer, sizeof buffer, &parsed, &status);
  // ICU reports a result that fills the buffer exactly, leaving no room for the terminator, as a
  // warning and not a failure; the length test catches that case as well.
  if (U_FAILURE(status) || n <= 0 || n >= static_cast<int32_t>(sizeof buffer)) return std::string();
  return std::string(buffer, static_cast<std::size_t>(n));
}

// Remembered per tag: ICU's parse of a language tag costs more than the
// case mapping of a character it is asked for (a code page's case tables
// ask 512 times), and the tags come only from the table above, so the
// memory stays bounded.
std::string ToIcuLocale(const std::string& tag) {
  struct Memo {
    std::mutex mutex;
    std::unordered_map<std::string, std::string> locales;
  };
  static Memo* const memo = new Memo();  // never destroyed: a static destructor may still ask
  // Held during the parse too, so two threads that ask for the same new tag parse it once and the
  // map is not changed under a reader.
  std::lock_guard<std::mutex> lock(memo->mutex);
  auto found = memo->locales.find(tag);
  // A tag that ICU rejects is stored as an empty string, so the failed parse is not repeated
  // either.
  if (found == memo->locales.end()) found = memo->locales.emplace(tag, ParsedIcuLocale(tag)).first;
  // Returned by value: the copy is made before the lock is released, so the caller holds no
  // reference into the shared map.
  return found->second;
}

// getter is an ICU function taking the locale, the language to answer in, a buffer, its capacity
// and a status. The locale is built from LocaleNameFromLCID, not IcuLocaleFromLCID, so a sort
// variant does not show up in the name displayed.
template <typename Getter>
WideString DisplayName(LCID lcid, Getter getter) {
  const std::string locale = ToIcuLocale(LocaleNameFromLCID(lcid));
  // An unknown language is answered here, before ICU could be asked to name the root locale.
  if (locale.empty()) return WideString();
  UChar buffer[256];
  UErrorCode status = U_ZERO_ERROR;
  const int32_t n = getter(locale.c_str(), "en", buffer, 256, &status);
  // A length of exactly 256 is accepted: the text then lacks a terminator, but the string below is
  // built from the length. Anything longer makes ICU set a failure status.
  if (U_FAILURE(status) || n <= 0 || n > 256) return WideString();
  return WideString(reinterpret_cast<const char16_t*>(buffer), static_cast<std::size_t>(n));
}

}  // namespace

// Only these three whole values are replaced. LOCALE_INVARIANT passes through unchanged, and since
// no row has primary language 0x7F, later look-ups treat it as unknown.
LCID ResolveLCID(LCID lcid) {
  if (lcid == LOCALE_NEUTRAL || lcid == LOCALE_USER_DEFAULT || lcid == LOCALE_SYSTEM_DEFAULT) return DefaultLCID();
  return lcid;
}

// A language-only match must not claim the row's region: 0x5009 gives "en", although the row found
// is en-US.
std::string LocaleNameFromLCID(LCID lcid) {
  const Lookup found = Find(lcid);
  if (found.entry == nullptr) return std::string();
  return found.exact ? std::string(found.entry->name) : LanguageTag(found.entry->name);
}

std::string IcuLocaleFromLCID(LCID lcid) {
  const Lookup found = Find(lcid);
  if (found.entry == nullptr) return std::string();
  // The bare language is taken from name, so the row's sort variant is left out as well as its
  // region.
  if (!found.exact) return ToIcuLocale(LanguageTag(found.entry->name));
  // For 0x040A this passes "es-ES-u-co-trad", for 0x0C0A plain "es-ES".
  return ToIcuLocale(found.entry->sorting != nullptr ? found.entry->sorting : found.entry->name);
}

// Sort variants are not compared, and where two rows share a name the first is answered: "es-ES"
// gives 0x0C0A, not 0x040A, and "de-DE" gives 0x0407. An identifier turned into a name and back
// can therefore lose its sort order.
LCID LCIDFromLocaleName(std::string_view name) {
  const std::string wanted = NormalisedName(name);
  if (wanted.empty()) return 0;
  for (const LocaleEntry& e : kLocales)
    if (NormalisedName(e.name) == wanted) return e.id;
  // "sr" stops at sr-Latn-CS and gives 0x081A. A full tag with an unlisted region, such as
  // "en-XX", equals no bare language and falls through to 0; it is not shortened to "en".
  for (const LocaleEntry& e : kLocales)  // a bare language
    if (NormalisedName(LanguageTag(e.name)) == wanted) return e.id;
  return 0;
}

WideString LanguageNameFromLCID(LCID lcid) { return DisplayName(lcid, uloc_getDisplayLanguage); }

// When only the language matched, the tag has no region, so 0x5009 shows just the language's name.
WideString LocaleDisplayNameFromLCID(LCID lcid) { return DisplayName(lcid, uloc_getDisplayName); }

// The exact flag is ignored on purpose of coverage: an unlisted sublanguage takes the code page of
// its language's first row. 0x0C2C, for example, has primary language 0x2C and gets 1254 from
// az-Latn-AZ, not the Cyrillic 1251.
std::uint16_t AnsiCodePageFromLCID(LCID lcid) {
  const Lookup found = Find(lcid);
  return found.entry != nullptr ? found.entry->ansi : 0;
}

// ICU decides from the locale's script, or from the language's likely script where the tag names
// none, as in "ur-PK". An unknown language counts as left to right.
bool IsRightToLeftLCID(LCID lcid) {
  const std::string locale = IcuLocaleFromLCID(lcid);
  return !locale.empty() && uloc_isRightToLeft(locale.c_str());
}

// Works from the identifier's bits without consulting the locale table, so a language without a
// row is answered too: 0x0455 has primary language 0x55 and gives true.
bool LanguageHasCombiningCharacters(LCID lcid) {
  // Primary language identifiers.
  static constexpr std::uint16_t kCombining[] = {
      0x01,  // Arabic
      0x0D,  // Hebrew
      0x12,  // Korean
      0x1E,  // Thai
      0x20,  // Urdu
      0x29,  // Persian
      0x2A,  // Vietnamese
      0x39,  // Hindi
      0x3D,  // Yiddish
      0x45,  // Bengali
      0x46,  // Punjabi (Gurmukhi and Arabic)
      0x47,  // Gujarati
      0x48,  // Odia
      0x49,  // Tamil
      0x4A,  // Telugu
      0x4B,  // Kannada
      0x4C,  // Malayalam
      0x4D,  // Assamese
      0x4E,  // Marathi
      0x4F,  // Sanskrit
      0x51,  // Tibetan (and Dzongkha)
      0x53,  // Khmer
      0x54,  // Lao
      0x55,  // Burmese
      0x57,  // Konkani
      0x58,  // Manipuri (Bengali script)
      0x59,  // Sindhi
      0x5A,  // Syriac
      0x5B,  // Sinhala
      0x60,  // Kashmiri
      0x61,  // Nepali
      0x63,  // Pashto
      0x65,  // Divehi (Thaana)
      0x6A,  // Yoruba
      0x80,  // Uyghur
      0x8C,  // Dari
      0x92,  // Central Kurdish (Arabic script)
  };
  // Defaults are resolved first: 0 becomes 1033 (0x0409), whose primary language 0x09 is not
  // listed, so the answer is false.
  const std::uint16_t primary = PrimaryLanguageOf(ResolveLCID(lcid));
  return std::find(std::begin(kCombining), std::end(kCombining), primary) != std::end(kCombining);
}

// The list is built once, on the first call, and the language makes that initialisation
// thread-safe. Callers share the one vector by reference. Rows with a sort variant are included,
// so two identifiers in it can have the same locale name.
const std::vector<LCID>& KnownLCIDs() {
  static const std::vector<LCID> ids = [] {
    std::vector<LCID> v;
    for (const LocaleEntry& e : kLocales) v.push_back(e.id);
    return v;
  }();
  return ids;
}

}  // namespace cv7
