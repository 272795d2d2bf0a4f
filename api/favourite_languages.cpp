#include "api/favourite_languages.h"

#include <algorithm>
#include <string>

#include "api/ini_file_u.h"
#include "platform/collation.h"
#include "platform/format.h"
#include "platform/locales.h"
#include "platform/unicode.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/mykpsmall.h"
#include "suite/general/wdef.h"

namespace cv7 {

namespace {

constexpr WideView kCustomSectionPrefix = u"Custom Language ";

constexpr WideView kKeyLanguageName = u"language name";
constexpr WideView kKeySortAsIn = u"sort as in";
constexpr WideView kKeyPreference = u"preference";
constexpr WideView kKeyHyphenBreaks = u"hyphen breaks word";
constexpr WideView kKeyWindowsCodepage = u"Windows codepage";
constexpr WideView kKeyDosCodepage = u"Dos codepage";
constexpr WideView kKeyFontName = u"font name";
constexpr WideView kKeyFontCharset = u"font character set";
constexpr WideView kKeyFontSize = u"font size";
constexpr WideView kKeyExtraSymbols = u"extra ANSI symbols within a word";
constexpr WideView kKeyAllowAtEnd = u"allow extra symbols at end of word";
constexpr WideView kKeyAllowAtStart = u"allow extra symbols at start of word";
constexpr WideView kKeyCustomSort = u"custom sort string";

constexpr WideView kPreferenceTexts[4] = {
    u"language not installed in system",
    u"available language",
    u"alternative language",
    u"main language",
};

WideString CustomSectionName(int n) { return WideString(kCustomSectionPrefix) + WideFromAscii(std::to_string(n)); }

Byte PreferenceFromText(WideView text) {
  for (int i = 0; i < 4; ++i)
    if (text == kPreferenceTexts[i]) return static_cast<Byte>(i);
  return lp_available;
}

// An integer key that must fit the field: anything outside lo..hi reads as
// the default instead of wrapping into a different value.
std::int32_t ReadRanged(const TMemIniFile& ini, WideView section, WideView key, std::int32_t def,
                        std::int32_t lo, std::int32_t hi) {
  const std::int32_t v = ini.ReadInteger(section, key, def);
  return (v < lo || v > hi) ? def : v;
}

// A text value up to its first NUL and without the outer blanks an ini
// value loses when it is written and read again.
WideString KeptText(WideView value) { return KeptIniText(value.substr(0, std::min(value.find(u'\0'), value.size()))); }

// Sets a text field of the record as it will read back once saved.
void SetKeptField(fixed_lang_details_rec32& d, WideString (fixed_lang_details_rec32::*get)() const,
                  void (fixed_lang_details_rec32::*set)(WideView), WideView value) {
  SetKeptText([&] { return (d.*get)(); }, [&](WideView t) { (d.*set)(t); }, KeptText(value));
}

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

}  // namespace

const std::array<std::uint32_t, 4>& BogStandardColours() {
  // Black text on white; highlighted entries white on navy.
  static const std::array<std::uint32_t, 4> colours = {0x00000000u, 0x00FFFFFFu, 0x00FFFFFFu, 0x00800000u};
  return colours;
}

std::vector<WideString>& SharedCustomSortStrings() {
  static std::vector<WideString> list;
  return list;
}

WideString ReadableSymbols(WideView work, int below) {
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  WideString out;
  for (std::size_t i = 0; i < work.size(); ++i) {
    const char16_t c = work[i];
    const bool at_edge = i == 0 || i + 1 == work.size();
    if (c == u'\\') {
      out += u"\\\\";
    } else if (c == u'\t') {
      out += u"\\t";
    } else if (c == u'\n') {
      out += u"\\n";
    } else if (c == u'\r') {
      out += u"\\r";
    } else if (static_cast<int>(c) < below || (c == u' ' && at_edge)) {
      out += u"\\x";
      out += kHex[(c >> 4) & 0xF];
      out += kHex[c & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

WideString WorkFormSymbols(WideView readable) {
  WideString out;
  for (std::size_t i = 0; i < readable.size(); ++i) {
    const char16_t c = readable[i];
    if (c != u'\\' || i + 1 >= readable.size()) {
      out += c;
      continue;
    }
    const char16_t n = readable[i + 1];
    if (n == u'\\') {
      out += u'\\';
      ++i;
    } else if (n == u't') {
      out += u'\t';
      ++i;
    } else if (n == u'n') {
      out += u'\n';
      ++i;
    } else if (n == u'r') {
      out += u'\r';
      ++i;
    } else if (n == u'x' && i + 3 < readable.size() && HexValue(readable[i + 2]) >= 0 &&
               HexValue(readable[i + 3]) >= 0) {
      out += static_cast<char16_t>(HexValue(readable[i + 2]) * 16 + HexValue(readable[i + 3]));
      i += 3;
    } else {
      out += c;  // not an escape: the backslash is an ordinary character
    }
  }
  return out;
}

// --- TFavouriteLangs ---------------------------------------------------------------

const TCVDefinedLanguageHolder* TFavouriteLangs::Items(int index) const {
  return (index >= 0 && index < Count()) ? items_[static_cast<std::size_t>(index)].get() : nullptr;
}

int TFavouriteLangs::Add(const fixed_lang_details_rec32& details) {
  items_.push_back(std::make_unique<TCVDefinedLanguageHolder>(details));
  return Count() - 1;
}

void TFavouriteLangs::Clear() {
  items_.clear();
  SharedCustomSortStrings().clear();
  fCurrentNum = -1;
}

void TFavouriteLangs::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  items_.erase(items_.begin() + index);
  fCurrentNum = -1;
}

void TFavouriteLangs::GetLangDetails(int index, fixed_lang_details_rec32& details) const {
  if (const TCVDefinedLanguageHolder* h = Items(index))
    details = h->Details;
  else
    details.Clear();
}

Byte TFavouriteLangs::GetPreference(int index) const {
  const TCVDefinedLanguageHolder* h = Items(index);
  return h ? h->Details.Preference() : 0;
}

WideString TFavouriteLangs::GetNamesOfAllLanguages() const {
  WideString out;
  for (const auto& h : items_) AddToListWithSeparatorIfNeeded(out, h->Details.LanguageName(), u"\t");
  return out;
}

int TFavouriteLangs::IndexOf(WideView name) const {
  for (int i = 0; i < Count(); ++i)
    if (CompareStringLocale(LOCALE_USER_DEFAULT, items_[i]->Details.LanguageName(), name, NORM_IGNORECASE) == 0)
      return i;
  return -1;
}

int TFavouriteLangs::IndexOfLCID(LCID locale) const {
  for (int i = 0; i < Count(); ++i)
    if (items_[i]->Details.LocaleId() == locale) return i;
  return -1;
}

void TFavouriteLangs::MatchCurrentLangNumToLCID(LCID locale) {
  const int i = IndexOfLCID(locale);
  if (i >= 0) fCurrentNum = i;
}

void TFavouriteLangs::SetCurrentNumToPreferred() {
  fCurrentNum = -1;
  for (int i = 0; i < Count(); ++i)
    if (items_[i]->Details.Preference() == lp_main) {
      fCurrentNum = i;
      break;
    }
}

void TFavouriteLangs::SetStandardColours(fixed_lang_details_rec32& details) {
  for (int i = 0; i < 4; ++i) details.SetStandardColour(i, BogStandardColours()[i]);
}

void TFavouriteLangs::AddToFavourites(const fixed_lang_details_rec32& details) {
  if (IndexOf(details.LanguageName()) < 0) Add(details);
}

void TFavouriteLangs::RemoveFromFavourites(const fixed_lang_details_rec32& details) {
  const int i = IndexOf(details.LanguageName());
  if (i < 0) return;
  Delete(i);
  if (fCurrentNum >= Count()) fCurrentNum = 0;
}

bool TFavouriteLangs::ReadOneLanguage(WideView section, const TMemIniFile& ini, fixed_lang_details_rec32& d) {
  if (!ini.SectionExists(section)) return false;
  d.Clear();
  SetKeptField(d, &fixed_lang_details_rec32::LanguageName, &fixed_lang_details_rec32::SetLanguageName,
               ini.ReadString(section, kKeyLanguageName, u""));
  const WideString name = d.LanguageName();
  d.SetLocaleId(static_cast<LCID>(ini.ReadInteger(section, kKeySortAsIn, 0)));
  d.SetPreference(PreferenceFromText(ini.ReadString(section, kKeyPreference, kPreferenceTexts[lp_available])));
  d.SetHyphenBreaksWord(ini.ReadBool(section, kKeyHyphenBreaks, false));
  d.SetCodePage(static_cast<std::uint16_t>(ReadRanged(ini, section, kKeyWindowsCodepage, 1252, 0, 0xFFFF)));
  d.SetDosCodePage(static_cast<std::uint16_t>(ReadRanged(ini, section, kKeyDosCodepage, 850, 0, 0xFFFF)));
  SetKeptField(d, &fixed_lang_details_rec32::FontName, &fixed_lang_details_rec32::SetFontName,
               ini.ReadString(section, kKeyFontName, u"Tahoma"));
  d.SetFontCharset(static_cast<Byte>(ReadRanged(ini, section, kKeyFontCharset, 0, 0, 0xFF)));
  d.SetFontSize(static_cast<Byte>(ReadRanged(ini, section, kKeyFontSize, 10, 0, 0xFF)));
  d.SetWordCharacters(WorkFormSymbols(ini.ReadString(section, kKeyExtraSymbols, u"")));
  d.SetExtraSymbolsAtEnd(ini.ReadBool(section, kKeyAllowAtEnd, false));
  d.SetExtraSymbolsAtStart(ini.ReadBool(section, kKeyAllowAtStart, false));
  // An installed language's section may differ from its stored name in
  // case only; that does not make it a custom language. Anything else does,
  // even what a comparison of texts would ignore (a control character, a
  // decomposed accent): a language that is not custom is saved under its
  // name, and must be found again under the section name it was read from.
  // The name compared is the one the record keeps (cut at a NUL or at the
  // field's length).
  d.SetCustomLanguage(!TMemIniFile::SameName(section, name));
  SetStandardColours(d);
  const WideString sort = KeptText(ini.ReadString(section, kKeyCustomSort, u""));
  if (!sort.empty()) {
    auto& shared = SharedCustomSortStrings();
    shared.push_back(sort);
    d.SetCustomSortString(static_cast<std::int32_t>(shared.size()));
  }
  if (keeping_log) AddToLogFile(u"loading language " + name);
  return true;
}

bool TFavouriteLangs::WriteOneLanguage(WideView section, TMemIniFile& ini, const fixed_lang_details_rec32& d) const {
  ini.WriteString(section, kKeyLanguageName, d.LanguageName());
  ini.WriteInteger(section, kKeySortAsIn, static_cast<std::int32_t>(d.LocaleId()));
  const Byte pref = d.Preference();
  ini.WriteString(section, kKeyPreference, kPreferenceTexts[pref <= lp_main ? pref : Byte{lp_available}]);
  ini.WriteBool(section, kKeyHyphenBreaks, d.HyphenBreaksWord());
  ini.WriteInteger(section, kKeyWindowsCodepage, d.CodePage());
  ini.WriteInteger(section, kKeyDosCodepage, d.DosCodePage());
  ini.WriteString(section, kKeyFontName, d.FontName());
  ini.WriteInteger(section, kKeyFontCharset, d.FontCharset());
  ini.WriteInteger(section, kKeyFontSize, d.FontSize());
  ini.WriteString(section, kKeyExtraSymbols, ReadableSymbols(d.WordCharacters(), 32));
  ini.WriteBool(section, kKeyAllowAtEnd, d.ExtraSymbolsAtEnd());
  ini.WriteBool(section, kKeyAllowAtStart, d.ExtraSymbolsAtStart());
  const std::int32_t sort = d.CustomSortString();
  const auto& shared = SharedCustomSortStrings();
  if (sort >= 1 && static_cast<std::size_t>(sort) <= shared.size())
    ini.WriteString(section, kKeyCustomSort, shared[static_cast<std::size_t>(sort) - 1]);
  return true;
}

bool TFavouriteLangs::ReadAllFavouritesFromFile(const std::filesystem::path& file_name,
                                                const std::vector<WideString>& all_language_names) {
  if (keeping_log) AddToLogFile("attempting to read languages file " + file_name.string());
  std::error_code ec;
  if (!std::filesystem::exists(file_name, ec)) return false;
  // The file is read before the list is touched, so an unreadable file
  // leaves the list as it was.
  std::unique_ptr<TMyMemIniFile> ini;
  try {
    ini = std::make_unique<TMyMemIniFile>(file_name);
  } catch (const Exception&) {
    if (keeping_log) AddToLogFile("could not read languages file " + file_name.string());
    return false;
  }
  Clear();
  fixed_lang_details_rec32 rec;
  const auto take = [&](WideView section) {
    if (!ReadOneLanguage(section, *ini, rec)) return false;
    AddToFavourites(rec);
    return true;
  };
  // Numbers 1..21 are always tried; a longer run of custom languages (as a
  // save of more than 21 writes) is followed while its sections exist.
  for (int n = 1;; ++n) {
    const bool found = take(CustomSectionName(n));
    if (n >= kCustomSections && !found) break;
  }
  for (const WideString& name : all_language_names) {
    MyYieldProcess();
    take(name);
  }
  std::stable_sort(items_.begin(), items_.end(), [](const auto& a, const auto& b) {
    return CompareLanguageNames(*a, *b) < 0;
  });
  // The current language is the main one; of several, the last in the
  // list's order, which a save keeps (the order the sections were read in
  // is not kept: a save writes them in the list's order). A dropped
  // duplicate section's preference counts for nothing.
  fCurrentNum = -1;
  for (int i = Count() - 1; i >= 0 && fCurrentNum < 0; --i)
    if (items_[static_cast<std::size_t>(i)]->Details.Preference() == lp_main) fCurrentNum = i;
  return true;
}

bool TFavouriteLangs::SaveAllFavouritesToFile(const std::filesystem::path& file_name) const {
  // The new content replaces the old file only once it is completely
  // written (UpdateFile writes a temporary file and renames it).
  TMyMemIniFile ini;
  ini.Rename(file_name, false);
  bool ok = true;
  int custom = 0;
  for (const auto& h : items_) {
    if (!ok) break;
    const fixed_lang_details_rec32& d = h->Details;
    const WideString section = d.CustomLanguage() ? CustomSectionName(++custom) : d.LanguageName();
    ok = WriteOneLanguage(section, ini, d);
  }
  return ok && ini.UpdateFile();
}

int TFavouriteLangs::CompareLanguageNames(const TCVDefinedLanguageHolder& a, const TCVDefinedLanguageHolder& b) {
  return CompareStringLocale(LOCALE_USER_DEFAULT, a.Details.LanguageName(), b.Details.LanguageName(),
                             NORM_IGNORECASE);
}

// --- the process-wide list ----------------------------------------------------------

namespace {
std::unique_ptr<TFavouriteLangs>& GlobalLangs() {
  static std::unique_ptr<TFavouriteLangs> langs;
  return langs;
}
}  // namespace

void InitialiseFavouriteLangs() {
  if (!GlobalLangs()) GlobalLangs() = std::make_unique<TFavouriteLangs>();
}

TFavouriteLangs& FavouriteLangs() {
  InitialiseFavouriteLangs();
  return *GlobalLangs();
}

void FinaliseFavouriteLangs() { GlobalLangs().reset(); }

}  // namespace cv7
