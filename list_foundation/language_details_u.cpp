/*
 * Builds and keeps one process-wide list of languages drawn from the platform's known locales.
 * SystemLocales collects the id, English name and ICU availability of each locale; the
 * TAllInstalledLanguages constructor then shortens the names, merges locales whose names match and
 * sorts the result. The list sits behind a mutex in State and is created by the first call that
 * needs it. FinaliseInstalledLanguages ends the life of references handed out earlier, and a later
 * call builds a fresh list.
 */
#include "list_foundation/language_details_u.h"

#include <unicode/uloc.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <string>

#include "platform/collation.h"
#include "platform/locales.h"
#include "suite/general/logging_utilities.h"

namespace cv7 {

namespace {

// Names are matched and sorted by the system locale's collation, whereas the locale id given to a
// language follows the user's default locale.
const LocaleCollator& NameCollator() { return CollatorFor(ResolveLCID(LOCALE_SYSTEM_DEFAULT), NORM_IGNORECASE); }

bool SameNameIgnoringCase(WideView a, WideView b) { return NameCollator().Compare(a, b) == 0; }

// The locales ICU has data for ("en_US", "de", ...).
const std::set<std::string>& IcuAvailableLocales() {
  static const std::set<std::string> available = [] {
    std::set<std::string> s;
    const std::int32_t count = uloc_countAvailable();
    for (std::int32_t i = 0; i < count; ++i)
      if (const char* name = uloc_getAvailable(i)) s.insert(name);
    return s;
  }();
  return available;
}

bool IcuHasLocale(LCID lcid) {
  std::string name = IcuLocaleFromLCID(lcid);
  if (name.empty()) return false;
  // Keywords after "@" are no part of the names looked up, so "de_DE@collation=phonebook" is tried
  // as "de_DE". If that is not listed, the bare language "de" decides.
  name = name.substr(0, name.find('@'));
  const std::set<std::string>& available = IcuAvailableLocales();
  if (available.count(name) != 0) return true;
  return available.count(name.substr(0, name.find('_'))) != 0;
}

// Only blanks and tabs are cut: a name keeps any other control character.
WideView TrimmedOfBlanksAndTabs(WideView text) {
  while (!text.empty() && (text.front() == u' ' || text.front() == u'\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == u' ' || text.back() == u'\t')) text.remove_suffix(1);
  return text;
}

void LogLine(WideView text) { AddToLogFile(text, true); }

struct LanguagesState {
  std::mutex mutex;
  std::unique_ptr<TAllInstalledLanguages> list;
};

LanguagesState& State() {
  static LanguagesState* state = new LanguagesState();  // lives for the whole process
  return *state;
}

// Runs with the state's mutex held. That mutex is not recursive, so nothing called from here may
// ask for the list. After a failure the empty list is kept, and the next call does not try again.
std::unique_ptr<TAllInstalledLanguages> BuildList() {
  try {
    return std::make_unique<TAllInstalledLanguages>();
  } catch (...) {
    LogCaughtFailure("the installed languages");
    return std::make_unique<TAllInstalledLanguages>(std::vector<TSystemLocale>(), DefaultLCID());
  }
}

}  // namespace

std::vector<TSystemLocale> SystemLocales() {
  std::vector<TSystemLocale> locales;
  for (const LCID lcid : KnownLCIDs()) {
    TSystemLocale locale;
    locale.lcid = lcid;
    locale.english_language = LanguageNameFromLCID(lcid);
    locale.installed = IcuHasLocale(lcid);
    locales.push_back(std::move(locale));
  }
  return locales;
}

WideString ShortenedLanguageName(WideView english_language) {
  WideView name = english_language;
  const std::size_t bracket = name.find(u" (");
  const std::size_t comma = name.find(u',');
  // npos is the largest size value, so min gives the earlier mark that was found, or npos when
  // there is neither. "Chinese, Traditional" is cut at 7 to "Chinese".
  const std::size_t cut = std::min(bracket, comma);
  if (cut != WideView::npos) name = name.substr(0, cut);
  return WideString(TrimmedOfBlanksAndTabs(name));
}

TAllInstalledLanguages::TAllInstalledLanguages() : TAllInstalledLanguages(SystemLocales(), ResolveLCID(LOCALE_USER_DEFAULT)) {}

TAllInstalledLanguages::TAllInstalledLanguages(const std::vector<TSystemLocale>& locales, LCID user_default) {
  if (keeping_log) LogLine(u"system languages: ");
  for (const TSystemLocale& locale : locales) {
    const WideString name = ShortenedLanguageName(locale.english_language);
    // The first locale with a name decides the whole entry; later ones add only their id to
    // all_LCIDS. The list is still unsorted here, which the linear search of IndexOf allows.
    if (!name.empty() && IndexOf(name) < 0) {
      if (keeping_log) LogLine(u"\t" + name);
      auto holder = std::make_unique<TLanguageRecordHolder>();
      holder->details.SetLanguageName(name);
      // With en-GB as the user's default and en-US as the first English locale, both share the
      // primary language, so the entry gets the id of en-GB.
      holder->details.SetLocaleId(PrimaryLanguageOf(user_default) == PrimaryLanguageOf(locale.lcid) ? user_default
                                                                                                     : locale.lcid);
      holder->details.SetPreference(locale.installed ? 1 : 0);
      holder->installed = locale.installed;
      ListOfAllNames_.push_back(Entry{name, std::move(holder)});
    }
    all_LCIDS.push_back(locale.lcid);
  }
  const LocaleCollator& collator = NameCollator();
  std::stable_sort(ListOfAllNames_.begin(), ListOfAllNames_.end(), [&](const Entry& a, const Entry& b) {
    const int c = collator.Compare(a.name, b.name);
    return c != 0 ? c < 0 : a.name < b.name;
  });
  Modificado = false;
}

std::vector<WideString> TAllInstalledLanguages::Names() const {
  std::vector<WideString> names;
  names.reserve(ListOfAllNames_.size());
  for (const Entry& e : ListOfAllNames_) names.push_back(e.name);
  return names;
}

int TAllInstalledLanguages::IndexOf(WideView name) const {
  for (std::size_t i = 0; i < ListOfAllNames_.size(); ++i)
    if (SameNameIgnoringCase(ListOfAllNames_[i].name, name)) return static_cast<int>(i);
  return -1;
}

bool TAllInstalledLanguages::RemoveFromAvailable(const fixed_lang_details_rec32& fixed) {
  const int index = IndexOf(fixed.LanguageName());
  if (index < 0) return false;
  // Pointers to this record taken earlier end here, and the indexes of the entries after it move
  // down by one.
  ListOfAllNames_[static_cast<std::size_t>(index)].holder.reset();
  ListOfAllNames_.erase(ListOfAllNames_.begin() + index);
  return true;
}

void InitialiseInstalledLanguages() {
  LanguagesState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  if (!state.list) state.list = BuildList();
}

TAllInstalledLanguages& AllInstalledLanguages() {
  LanguagesState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  if (!state.list) state.list = BuildList();
  return *state.list;
}

void FinaliseInstalledLanguages() {
  LanguagesState& state = State();
  AddToLogFile(std::string_view("quit language_detailsU, "), false);
  std::lock_guard<std::mutex> lock(state.mutex);
  state.list.reset();
}

}  // namespace cv7
