/*
 * Turns command-line input into library calls for the tasks: it parses options, loads settings,
 * gathers texts, makes a concordance or a word list, and reports the outcome. MakeConcordance and
 * SaveWordList take the same path: they set the current tool first, fill a chosen-files object
 * through ChooseTexts, then hand it to a new holder that does the work. ChooseTexts passes its
 * reason back for the caller to print, while the other failing steps print their own message, so a
 * caller that gets false or null from them only has to stop.
 */
#include "tool_common.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "api/ini_file_u.h"
#include "components/styled_listbox/user_and_system_utils.h"
#include "concordance/concord_holder.h"
#include "platform/unicode.h"
#include "platform/wide_path.h"
#include "suite/general/my_types.h"
#include "suite/settings/ravelbank.h"
#include "text_input/chosen_files.h"
#include "wordlist/wordlist_holder.h"

namespace cv7tool {

// With limits 2 to 8, "5" gives 5, while "5x", "9" and an empty value are refused. On a refusal
// out may already hold the rejected number, so use it only after true.
bool Args::Number(const std::string& name, long fallback, long low, long high, long& out) const {
  const auto it = options.find(name);
  if (it == options.end()) {
    out = fallback;
    return true;
  }
  // strtol leaves end at the first character it did not take, so anything but the terminator there
  // means trailing text. An empty value also ends at the terminator, hence its separate test
  // below.
  char* end = nullptr;
  out = std::strtol(it->second.c_str(), &end, 10);
  if (it->second.empty() || *end != '\0' || out < low || out > high) {
    std::fprintf(stderr, "error: --%s wants a whole number from %ld to %ld, not \"%s\"\n", name.c_str(), low, high,
                 it->second.c_str());
    return false;
  }
  return true;
}

bool ReadSettings(const std::string& file) {
  std::error_code ec;
  fs::path path = file;
  if (path.empty()) {
    // The user's general settings file, where every caller of the library
    // finds it: none there leaves the defaults.
    cv7::WideString folder = cv7::Get_Ini_Folder();
    if (folder.empty()) folder = cv7::GetMyDocumentsCorvanFolder();
    cv7::WideString name = cv7::GetShortToolFilename(cv7::tool_controller);
    // Only the part after the last dot is dropped, so a name like "a.b.exe" leads to "a.b.ini".
    if (const std::size_t dot = name.rfind(u'.'); dot != cv7::WideString::npos) name.resize(dot);
    path = cv7::PathFromWide(folder) / cv7::PathFromWide(name + u".ini");
    // With no folder the path would be a bare file name, looked up in the working directory; the
    // empty test keeps such a file from being read as the user's settings.
    if (folder.empty() || !fs::is_regular_file(path, ec)) return true;
  } else if (!fs::is_regular_file(path, ec)) {
    return Failed("the settings file " + file + " does not exist");
  }
  cv7::WideString name = Wide(fs::absolute(path, ec));
  if (!cv7::ReadWriteGeneralIni(name, cv7::kIniRead))
    return Failed("the settings file " + path.string() + " could not be read");
  return true;
}

int Fail(const std::string& message) {
  // Buffered progress lines go out first, so they stand before the error when both streams share a
  // terminal or log.
  std::fflush(stdout);
  std::fprintf(stderr, "error: %s\n", message.c_str());
  return 1;
}

bool Failed(const std::string& message) {
  Fail(message);
  return false;
}

std::string Utf8(cv7::WideView text) { return cv7::Utf16ToUtf8(text); }

cv7::WideString Wide(const fs::path& path) { return cv7::WideFromPath(path); }

// Inputs are taken in order and the first bad one stops the loop, leaving the earlier ones in
// chosen. Callers drop the object on false.
bool ChooseTexts(cv7::TSharedChosenFilesClass& chosen, const std::vector<std::string>& inputs, std::string& why) {
  for (const std::string& input : inputs) {
    std::error_code ec;
    // Made absolute and normalised, so "texts/../a.txt" reaches the library as a full path without
    // the dot steps.
    const fs::path path = fs::absolute(input, ec).lexically_normal();
    if (fs::is_directory(path, ec)) {
      chosen.AddedFolderContents(Wide(path), u"*.*", false, false);
    } else if (fs::is_regular_file(path, ec)) {
      if (!chosen.ToolAddAFile(Wide(path))) {
        why = "the text " + input + " could not be chosen";
        return false;
      }
    } else {
      why = "the text or folder " + input + " does not exist";
      return false;
    }
  }
  // Checked after the loop because a folder that yields no files is not an error by itself: it
  // passes when another input supplied texts.
  if (chosen.FileCount() > 0) return true;
  why = "no texts were chosen";
  return false;
}

bool MadeFolder(const fs::path& folder) {
  std::error_code ec;
  // The result is not used, since create_directories also answers false for a folder that already
  // exists. The is_directory test below decides, and also catches a plain file of that name.
  fs::create_directories(folder, ec);
  if (fs::is_directory(folder, ec)) return true;
  return Failed("the folder " + folder.string() + " could not be made");
}

bool Finished(cv7tools::TsvTable& table, const fs::path& file) {
  std::string why;
  if (!table.Finish(why)) {
    Fail("the table " + file.string() + " could not be written: " + why);
    return false;
  }
  std::printf("table written: %s\n", file.c_str());
  return true;
}

std::unique_ptr<cv7::T_WholeConcordHolder> MakeConcordance(const std::string& search_words,
                                                           const std::vector<std::string>& inputs) {
  cv7::SetCurrentTool(cv7::tool_concordance);
  // The analyses are what the tool is for: never the lines alone.
  cv7::SetFastMinimalProcessing(cv7::tool_concordance, false);
  cv7::TSearchWordItems words({u'*', u'?', u'^', u'/', u'#', u'~'});
  // The empty test comes first, so an empty search never reaches the parser.
  if (search_words.empty() || !words.AddedSearchWords(cv7::Utf8ToUtf16(search_words))) {
    Fail("the search words \"" + search_words + "\" could not be read");
    return nullptr;
  }
  cv7::TSharedChosenFilesClass chosen(false, cv7::tool_concordance);
  std::string why;
  if (!ChooseTexts(chosen, inputs, why)) {
    Fail(why);
    return nullptr;
  }
  auto holder = std::make_unique<cv7::T_WholeConcordHolder>(nullptr, nullptr, nullptr, cv7::lt_concordance, false,
                                                            false, nullptr, nullptr);
  std::int32_t converted = 0;
  if (!holder->MakeConcordance(chosen, words, nullptr, nullptr, converted)) {
    Fail("no concordance could be made of \"" + search_words + "\"");
    return nullptr;
  }
  std::printf("concordance lines: %d\n", holder->ConcordanceList().Count());
  return holder;
}

bool SaveWordList(const std::vector<std::string>& inputs, const fs::path& file, const fs::path& table_file) {
  cv7::SetCurrentTool(cv7::tool_wordlist);
  cv7::TSharedChosenFilesClass chosen(false, cv7::tool_wordlist);
  std::string why;
  // Nothing is written before this point, so a missing input leaves an existing list file as it
  // was.
  if (!ChooseTexts(chosen, inputs, why)) return Failed(why);
  cv7::T_WholeWordlistHolder holder(cv7::lt_word_list, nullptr, nullptr, false, false);
  std::int32_t converted = 0;
  if (!holder.MakeWordlist(chosen, 0, converted)) return Failed("no word list could be made of the texts");
  if (!holder.SaveToFile(Wide(file), 0, 0, 0)) return Failed("the word list could not be saved as " + file.string());
  std::printf("word list saved: %s\n", file.c_str());
  // An empty table path asks for the list file alone. The list is saved before the table, so a
  // failure from here on answers false although the list file is already there.
  if (table_file.empty()) return true;
  cv7::TCVWordList* list = holder.GetWordList(cv7::lt_word_list);
  if (list == nullptr) return Failed("the word list has no rows");
  cv7tools::TsvTable table(table_file.string());
  if (!table.Opened(why)) return Failed(why);
  table.Row({"word", "frequency", "texts"});
  for (std::int32_t r = 0; r < list->Count(); ++r) {
    // The call gets a copy, so the loop counter keeps its value whatever is done to the argument.
    std::int32_t row = r;
    const cv7::TWordlist_entry_rec d = list->WordlistData(false, row);
    table.Row({Utf8(list->GetWordAsString(r, 1)), std::to_string(d.f), std::to_string(d.n_files)});
  }
  return Finished(table, table_file);
}

}  // namespace cv7tool
