// The languages of the locales the platform knows, one entry per distinct
// short English language name, built once, on first use (the library's load
// does not build it: asking ICU for every locale's name is slow).
//
// The locales are those of the platform's locale table (locales.h), in its
// order. For each, the English language name comes from ICU and is shortened
// (a bracketed or comma-separated qualifier is dropped: "Norwegian (Bokmål)"
// gives "Norwegian"). A locale counts as installed when ICU has locale data
// for it or for its language.
#pragma once

#include <memory>
#include <vector>

#include "platform/base_types.h"
#include "suite/settings/settings_records.h"

namespace cv7 {

// One locale as the platform reports it.
struct TSystemLocale {
  LCID lcid = 0;
  WideString english_language;  // "Norwegian Bokmål"
  bool installed = false;
};

// The locales of the platform's table with their ICU names, in table order.
std::vector<TSystemLocale> SystemLocales();

// The language name without qualifier: cut at the first " (" or ",", blanks
// trimmed.
WideString ShortenedLanguageName(WideView english_language);

// The language record of one entry: the language name (offset 936), the
// locale id (offset 4) and the preference (offset 43: 1 available when the
// locale is installed, 0 not installed).
struct TLanguageRecordHolder {
  fixed_lang_details_rec32 details;
  bool installed = false;
};

class TAllInstalledLanguages {
 public:
  struct Entry {
    WideString name;
    std::unique_ptr<TLanguageRecordHolder> holder;
  };

  // From the platform's locales, with the user's default locale.
  TAllInstalledLanguages();
  // From the given locales. A language gets the user's locale id when that
  // has the same primary language as the first locale of the language,
  // otherwise that locale's id. Names are logged ("system languages: ", then
  // a tab and each new name) when logging is on.
  TAllInstalledLanguages(const std::vector<TSystemLocale>& locales, LCID user_default);

  // Every locale's id, in the order given.
  std::vector<LCID> all_LCIDS;
  // Set by whoever changes the list after it was built.
  bool Modificado = false;

  // Number of distinct languages.
  int AllLanguagesCount() const { return static_cast<int>(ListOfAllNames_.size()); }
  // The entries, sorted by name (system locale collation ignoring case, ties
  // by code units).
  const std::vector<Entry>& ListOfAllNames() const { return ListOfAllNames_; }
  std::vector<WideString> Names() const;
  // Index of the name, ignoring case; -1 when absent.
  int IndexOf(WideView name) const;
  // Removes the language named in the record (its language name, offset
  // 936), freeing its holder. False when no such language is listed.
  bool RemoveFromAvailable(const fixed_lang_details_rec32& fixed);

 private:
  std::vector<Entry> ListOfAllNames_;
};

// --- the process-wide list ---------------------------------------------------
// Builds the list unless it exists. Never throws; a failure leaves an empty
// list.
void InitialiseInstalledLanguages();
// The list (built on first use). Valid until FinaliseInstalledLanguages.
TAllInstalledLanguages& AllInstalledLanguages();
// Frees the list after logging "quit language_detailsU, " when logging is on.
void FinaliseInstalledLanguages();

}  // namespace cv7
