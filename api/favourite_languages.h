// The user's favourite text languages: custom language definitions plus the
// installed languages the user keeps, each a 1040-byte language record (code
// pages, font, word-character rules, preference, optional custom sort
// order), kept in an ini-format languages file, one section per language.
//
// Languages file
// - Custom languages live in sections "Custom Language 1", "Custom
//   Language 2", ... numbered in list order when saved; every other
//   language in a section named by its language name.
// - Keys, in the order written: "language name", "sort as in" (locale id),
//   "preference" (one of the four preference texts), "hyphen breaks word",
//   "Windows codepage", "Dos codepage", "font name", "font character set",
//   "font size", "extra ANSI symbols within a word" (readable form, see
//   ReadableSymbols), "allow extra symbols at end of word", "allow extra
//   symbols at start of word", and "custom sort string" (only when the
//   language has one).
// - Saving replaces the file safely (temporary file, then rename): a failed
//   save leaves the previous file as it was.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/base_types.h"
#include "suite/general/my_mem_ini_file.h"
#include "suite/settings/settings_records.h"

namespace cv7 {

// Preference byte of a language record (offset 43).
enum TLanguagePreference : Byte {
  lp_not_installed = 0,
  lp_available = 1,
  lp_alternative = 2,
  lp_main = 3,
};

// The four standard colours written into every language record read from
// the languages file (offsets 544-559): text, background, highlight text and
// highlight background, as 0x00BBGGRR values.
const std::array<std::uint32_t, 4>& BogStandardColours();

// The shared custom sort-string list: the custom sort orders of the loaded
// languages, referred to from a language record by 1-based index (offset
// 536, 0 for none). Lives for the whole process.
std::vector<WideString>& SharedCustomSortStrings();

// The readable form of word characters: a backslash is written "\\", tab,
// line feed and carriage return "\t", "\n", "\r", any other code unit below
// `below` "\xHH" (two upper-case hex digits), and a space at either end
// "\x20" (an ini value loses its outer spaces). Everything else unchanged.
WideString ReadableSymbols(WideView work, int below = 32);
// The inverse: "\\", "\t", "\n", "\r" and "\x" with two hex digits are
// decoded; any other backslash is kept as it is.
WideString WorkFormSymbols(WideView readable);

// One language of the list, owned by it.
class TCVDefinedLanguageHolder {
 public:
  explicit TCVDefinedLanguageHolder(const fixed_lang_details_rec32& details) : Details(details) {}
  fixed_lang_details_rec32 Details;
};

class TFavouriteLangs {
 public:
  static constexpr int kCustomSections = 21;  // "Custom Language 1" .. 21 are always tried

  TFavouriteLangs() = default;
  TFavouriteLangs(const TFavouriteLangs&) = delete;
  TFavouriteLangs& operator=(const TFavouriteLangs&) = delete;

  int Count() const { return static_cast<int>(items_.size()); }
  // The holder at index; null outside the list.
  const TCVDefinedLanguageHolder* Items(int index) const;

  // Appends a copy of the record; its index.
  int Add(const fixed_lang_details_rec32& details);
  // Empties the list and the shared custom sort-string list; no current language.
  void Clear();
  // Removes the entry and sets no current language; other indexes do nothing.
  void Delete(int index);
  // The record at index; a zeroed record outside the list.
  void GetLangDetails(int index, fixed_lang_details_rec32& details) const;
  // The preference byte at index; 0 outside the list.
  Byte GetPreference(int index) const;
  // The language names in list order, joined with tabs.
  WideString GetNamesOfAllLanguages() const;
  WideString NamesOfAllLanguages() const { return GetNamesOfAllLanguages(); }
  // Index of the first language name equal to name, case ignored; -1 when none.
  int IndexOf(WideView name) const;
  // Index of the first entry with that sort locale; -1 when none.
  int IndexOfLCID(LCID locale) const;
  // The current language becomes the entry of that locale when one exists.
  void MatchCurrentLangNumToLCID(LCID locale);

  std::int32_t CurrentLangNum() const { return fCurrentNum; }
  void SetCurrentLangNum(std::int32_t n) { fCurrentNum = n; }
  // The current language becomes the first main language (-1 when none).
  void SetCurrentNumToPreferred();

  static void SetStandardColours(fixed_lang_details_rec32& details);

  // Add unless a language of the same name (case ignored) is listed.
  void AddToFavourites(const fixed_lang_details_rec32& details);
  // Removes the language of that name, if listed (like Delete, leaving no
  // current language).
  void RemoveFromFavourites(const fixed_lang_details_rec32& details);

  // False when the section does not exist. Otherwise the record is zeroed
  // and filled from the section's keys (defaults for missing keys).
  bool ReadOneLanguage(WideView section, const TMemIniFile& ini, fixed_lang_details_rec32& details);
  bool WriteOneLanguage(WideView section, TMemIniFile& ini, const fixed_lang_details_rec32& details) const;

  // Replaces the list by the languages file's custom languages and the
  // sections of the given installed language names, sorted by name; the
  // current language becomes the main one (of several, the last in the
  // list). False, with the list unchanged, when the file does not exist or
  // cannot be read.
  bool ReadAllFavouritesFromFile(const std::filesystem::path& file_name,
                                 const std::vector<WideString>& all_language_names);
  // Writes every entry to a new languages file that replaces the old one;
  // true when everything was written.
  bool SaveAllFavouritesToFile(const std::filesystem::path& file_name) const;

  // Order of the list: language names, case ignored.
  static int CompareLanguageNames(const TCVDefinedLanguageHolder& a, const TCVDefinedLanguageHolder& b);

 private:
  std::vector<std::unique_ptr<TCVDefinedLanguageHolder>> items_;
  std::int32_t fCurrentNum = -1;
};

// The process-wide list: made empty by InitialiseFavouriteLangs (and on
// first use), freed by FinaliseFavouriteLangs.
void InitialiseFavouriteLangs();
TFavouriteLangs& FavouriteLangs();
void FinaliseFavouriteLangs();

}  // namespace cv7
