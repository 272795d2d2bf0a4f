/*
 * Sorts the installed font families into one list per character set and keeps the result for the
 * process. A source, either a caller's function or FontconfigFontFaces, reports faces with their
 * languages; BuildFontLists matches these against kCharsets, then sorts and removes duplicates.
 * The table is built under a mutex on first need and kept until the source is replaced or the
 * lists are finalised; a query after that builds it again.
 */
#include "suite/general/font_basics_u.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "platform/collation.h"
#include "platform/lazy_library.h"
#include "platform/locales.h"
#include "platform/unicode.h"
#include "suite/general/logging_utilities.h"

namespace cv7 {

namespace {

// fontconfig (with freetype and the rest it brings) is opened when the
// installed fonts are first listed, not at every start.
constinit TLazyLibrary g_fontconfig(CV7_FONTCONFIG_SONAME);
// These twelve names are the ones FontconfigFontFaces checks before its first call; a function
// added here must be added to that check too.
CV7_LAZY_FUNCTION(g_fontconfig, FcConfigDestroy);
CV7_LAZY_FUNCTION(g_fontconfig, FcFontList);
CV7_LAZY_FUNCTION(g_fontconfig, FcFontSetDestroy);
CV7_LAZY_FUNCTION(g_fontconfig, FcInitLoadConfigAndFonts);
CV7_LAZY_FUNCTION(g_fontconfig, FcLangSetHasLang);
CV7_LAZY_FUNCTION(g_fontconfig, FcObjectSetAdd);
CV7_LAZY_FUNCTION(g_fontconfig, FcObjectSetCreate);
CV7_LAZY_FUNCTION(g_fontconfig, FcObjectSetDestroy);
CV7_LAZY_FUNCTION(g_fontconfig, FcPatternCreate);
CV7_LAZY_FUNCTION(g_fontconfig, FcPatternDestroy);
CV7_LAZY_FUNCTION(g_fontconfig, FcPatternGetLangSet);
CV7_LAZY_FUNCTION(g_fontconfig, FcPatternGetString);

struct CharsetDefinition {
  const char16_t* nome;
  Byte number;
  std::span<const char* const> languages;
};

constexpr const char* kVietnamese[] = {"vi"};
constexpr const char* kKorean[] = {"ko"};
constexpr const char* kChineseTraditional[] = {"zh-tw"};
constexpr const char* kChineseSimplified[] = {"zh-cn"};
constexpr const char* kJapanese[] = {"ja"};
constexpr const char* kArabic[] = {"ar"};
constexpr const char* kGreek[] = {"el"};
constexpr const char* kCyrillic[] = {"ru", "uk", "bg"};
constexpr const char* kEasternEuropean[] = {"pl", "cs", "hu"};
constexpr const char* kBaltic[] = {"lt", "lv", "et"};
constexpr const char* kTurkish[] = {"tr"};
constexpr const char* kHebrew[] = {"he"};
constexpr const char* kThai[] = {"th"};
constexpr const char* kWesternEuropean[] = {"fr", "de"};

// A row's position is its index in TCharsetTable, so the order matters: Western European must stay
// at kWesternEuropeanCharsetIndex, where unmatched fonts and unknown numbers go.
constexpr CharsetDefinition kCharsets[kCharsetCount] = {
    {u"Vietnamese symbols", 163, kVietnamese},
    {u"Korean Johab symbols", 130, kKorean},
    {u"Korean Hangeul symbols", 129, kKorean},
    {u"Chinese Big 5 symbols", 136, kChineseTraditional},
    {u"Chinese GB 2312 symbols", 134, kChineseSimplified},
    {u"Japanese Shift-JIS symbols", 128, kJapanese},
    {u"Arabic symbols", 178, kArabic},
    {u"Greek symbols", 161, kGreek},
    {u"Cyrillic symbols", 204, kCyrillic},
    {u"Eastern European symbols", 238, kEasternEuropean},
    {u"Baltic symbols", 186, kBaltic},
    {u"Turkish symbols", 162, kTurkish},
    {u"Hebrew symbols", 177, kHebrew},
    {u"Thai symbols", 222, kThai},
    {u"Western European symbols", 0, kWesternEuropean},
};

// Every language is required: a face with "ru" and "uk" but no "bg" is not Cyrillic. The tags are
// compared as text, not as pointers.
bool Covers(const TInstalledFontFace& face, std::span<const char* const> languages) {
  return std::all_of(languages.begin(), languages.end(), [&](const char* lang) {
    return std::find(face.languages.begin(), face.languages.end(), lang) != face.languages.end();
  });
}

// Each collation key is computed once, before its name is moved into the pair. Equal keys are
// ordered by the name itself, so identical names end up adjacent and the check against back()
// finds them, while names that differ only in case both stay.
void SortAndUnique(std::vector<WideString>& names, const LocaleCollator& collator) {
  std::vector<std::pair<std::string, WideString>> keyed;
  keyed.reserve(names.size());
  for (WideString& name : names) keyed.emplace_back(collator.Key(name), std::move(name));
  std::sort(keyed.begin(), keyed.end());
  names.clear();
  for (auto& [key, name] : keyed)
    if (names.empty() || names.back() != name) names.push_back(std::move(name));
}

// The mutex guards both other fields. A null table means not built yet.
struct FontListState {
  std::mutex mutex;
  TFontFaceSource source;
  std::unique_ptr<TCharsetTable> table;
};

FontListState& State() {
  static FontListState* state = new FontListState();  // lives for the whole process
  return *state;
}

// A failure also returns a table, an empty one, so TableLocked keeps it and does not try again
// until the table is reset.
std::unique_ptr<TCharsetTable> BuildFrom(const TFontFaceSource& source) {
  try {
    return std::make_unique<TCharsetTable>(BuildFontLists(source ? source() : FontconfigFontFaces()));
  } catch (...) {
    // The lists are a convenience: without them the fonts stay unlisted, and
    // the reason goes to the log.
    LogCaughtFailure("listing the installed fonts");
    return std::make_unique<TCharsetTable>(EmptyCharsetTable());
  }
}

// The caller must hold state.mutex. The font source runs under that lock, so it must not call back
// into the functions that take it, or it would block on itself.
const TCharsetTable& TableLocked(FontListState& state) {
  if (!state.table) state.table = BuildFrom(state.source);
  return *state.table;
}

}  // namespace

TCharsetTable EmptyCharsetTable() {
  TCharsetTable table;
  for (int i = 0; i < kCharsetCount; ++i) {
    table[i].nome = kCharsets[i].nome;
    table[i].n = kCharsets[i].number;
  }
  return table;
}

// For example, 204 gives 8, while 1 is in no row and gives 14.
int CharsetIndex(int charset_number) {
  for (int i = 0; i < kCharsetCount; ++i)
    if (kCharsets[i].number == charset_number) return i;
  return kWesternEuropeanCharsetIndex;
}

std::span<const char* const> CharsetLanguages(int index) {
  if (index < 0 || index >= kCharsetCount) return {};
  return kCharsets[index].languages;
}

TCharsetTable BuildFontLists(const std::vector<TInstalledFontFace>& faces) {
  TCharsetTable table = EmptyCharsetTable();
  for (const TInstalledFontFace& face : faces) {
    // The empty test must come first, as front() needs at least one character.
    if (face.family.empty() || face.family.front() == u'@') continue;
    bool placed = false;
    // There is no break because a face can belong to several sets: "ko" alone places it in both
    // Korean lists.
    for (int i = 0; i < kCharsetCount; ++i) {
      if (Covers(face, kCharsets[i].languages)) {
        table[i].fonts.push_back(face.family);
        placed = true;
      }
    }
    if (!placed) table[kWesternEuropeanCharsetIndex].fonts.push_back(face.family);
  }
  const LocaleCollator& collator = CollatorFor(ResolveLCID(LOCALE_SYSTEM_DEFAULT), NORM_IGNORECASE);
  for (charset_info& info : table) {
    // A family reported by several faces was added once for each, so duplicates are removed only
    // now.
    SortAndUnique(info.fonts, collator);
    info.installed = !info.fonts.empty();
  }
  return table;
}

std::vector<TInstalledFontFace> FontconfigFontFaces() {
  std::vector<TInstalledFontFace> faces;
  // Without fontconfig no font is installed as far as we can tell.
  if (!LazyFunctionsFound(FcConfigDestroy, FcFontList, FcFontSetDestroy, FcInitLoadConfigAndFonts, FcLangSetHasLang,
                          FcObjectSetAdd, FcObjectSetCreate, FcObjectSetDestroy, FcPatternCreate, FcPatternDestroy,
                          FcPatternGetLangSet, FcPatternGetString))
    return faces;
  // A configuration of our own, freed afterwards: the process-wide one is
  // left to the other fontconfig users of the process.
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (config == nullptr) return faces;
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetCreate();
  // The patterns FcFontList returns carry only the properties named here, so both must be added;
  // if either fails, objects becomes null and the listing is skipped. The pattern itself is left
  // empty and so matches every font.
  if (objects != nullptr && (!FcObjectSetAdd(objects, FC_FAMILY) || !FcObjectSetAdd(objects, FC_LANG))) {
    FcObjectSetDestroy(objects);
    objects = nullptr;
  }
  FcFontSet* set = (pattern != nullptr && objects != nullptr) ? FcFontList(config, pattern, objects) : nullptr;
  if (set != nullptr) {
    faces.reserve(static_cast<std::size_t>(set->nfont));
    for (int f = 0; f < set->nfont; ++f) {
      FcChar8* family = nullptr;
      // The string belongs to the font set, so it is converted before FcFontSetDestroy. Index 0
      // asks for the first family name only.
      if (FcPatternGetString(set->fonts[f], FC_FAMILY, 0, &family) != FcResultMatch || family == nullptr) continue;
      TInstalledFontFace face;
      face.family = Utf8ToUtf16(reinterpret_cast<const char*>(family));
      FcLangSet* langs = nullptr;
      if (FcPatternGetLangSet(set->fonts[f], FC_LANG, 0, &langs) == FcResultMatch && langs != nullptr) {
        // Only an exact match counts: a font for one Chinese territory is not taken for the other.
        // "ko" stands in two rows, and the search in face.languages keeps it from being added
        // twice.
        for (const CharsetDefinition& charset : kCharsets)
          for (const char* lang : charset.languages)
            if (FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>(lang)) == FcLangEqual &&
                std::find(face.languages.begin(), face.languages.end(), lang) == face.languages.end())
              face.languages.emplace_back(lang);
      }
      faces.push_back(std::move(face));
    }
    FcFontSetDestroy(set);
  }
  if (objects != nullptr) FcObjectSetDestroy(objects);
  if (pattern != nullptr) FcPatternDestroy(pattern);
  FcConfigDestroy(config);
  return faces;
}

void InitialiseFontLists() {
  FontListState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  TableLocked(state);
}

// The new source is only stored here; it first runs when the lists are next needed.
void SetFontFaceSource(TFontFaceSource source) {
  FontListState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.source = std::move(source);
  state.table.reset();
}

// The lock covers the building, not the caller's later use of the reference, so nothing may reset
// the table while it is being read.
const TCharsetTable& InstalledFontLists() {
  FontListState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  return TableLocked(state);
}

const std::vector<WideString>& FontsOfCharset(int charset_number) {
  return InstalledFontLists()[static_cast<std::size_t>(CharsetIndex(charset_number))].fonts;
}

void FinaliseFontLists() {
  FontListState& state = State();
  {
    // The inner block releases the mutex before the log is written. The source is kept, so a later
    // query would build from it again.
    std::lock_guard<std::mutex> lock(state.mutex);
    state.table.reset();
  }
  AddToLogFile(std::string_view("quit font_stuff, "), false);
}

}  // namespace cv7
