// The search-word exports: the four search-item sets of concordancing made,
// filled from typed text or a file, and emptied.
#include "api/api_state.h"
#include "api/include/cv7_api.h"
#include "platform/wide_path.h"
#include "suite/general/search_word_items.h"
#include "suite/settings/ravelbank.h"

namespace cv7 {

// An existing set is kept with its words, and it keeps the search syntax and locale read when it
// was made. A kind above the last one makes nothing and still returns true.
bool MakeSearchItemSet(Byte kind) {
  if (kind > search_item_context_words) return true;
  auto& slot = ApiState().search_items[kind];
  if (slot == nullptr) {
    textsett_rec32 text_settings;
    GetTextSettings(text_settings);
    slot = NewSearchItems(kind, text_settings.SearchSyntaxArray(), text_settings.LocaleId());
  }
  return true;
}

// Never makes a set: null means either a kind out of range or one that MakeSearchItemSet has not
// made yet.
TBaseSearchItems* SearchItemSet(Byte kind) {
  if (kind > search_item_context_words) return nullptr;
  return ApiState().search_items[kind].get();
}

}  // namespace cv7

extern "C" CV7_API int16_t SetupSearchWords(int32_t kind) {
  return cv7::GuardedExport("SetupSearchWords", CV7_API_FALSE,
                            [&] { return cv7::ApiBool(cv7::MakeSearchItemSet(cv7::ApiArgByte(kind))); });
}

extern "C" CV7_API int16_t AddASearchWord(const char16_t* word, int32_t kind) {
  return cv7::GuardedExport("AddASearchWord", CV7_API_FALSE, [&] {
    if (cv7::RefusedWhileComputing("AddASearchWord")) return CV7_API_FALSE;
    cv7::TBaseSearchItems* set = cv7::SearchItemSet(cv7::ApiArgByte(kind));
    // True here does not show that the word was stored: without a set it is dropped, so
    // SetupSearchWords has to come first.
    if (set == nullptr) return CV7_API_TRUE;
    return cv7::ApiBool(set->AddedSearchWords(cv7::ApiArgString(word)));
  });
}

extern "C" CV7_API int16_t ClearSearchWords(int32_t kind) {
  return cv7::GuardedExport("ClearSearchWords", CV7_API_FALSE, [&] {
    if (cv7::RefusedWhileComputing("ClearSearchWords")) return CV7_API_FALSE;
    // Only the contents go; the set stays in its slot and can be filled again without another
    // SetupSearchWords.
    if (cv7::TBaseSearchItems* set = cv7::SearchItemSet(cv7::ApiArgByte(kind))) set->Clear();
    return CV7_API_TRUE;
  });
}

extern "C" CV7_API int16_t LoadSearchWordsFromFile(const char16_t* file_name, int32_t n) {
  return cv7::GuardedExport("LoadSearchWordsFromFile", CV7_API_FALSE, [&] {
    if (cv7::RefusedWhileComputing("LoadSearchWordsFromFile")) return CV7_API_FALSE;
    cv7::TBaseSearchItems* set = cv7::SearchItemSet(cv7::search_item_search_words);
    cv7::WideString name;
    // ApiArgName accepts an empty name, so that case is tested separately. Unlike AddASearchWord,
    // a set not yet made is a failure here.
    if (!cv7::ApiArgName("LoadSearchWordsFromFile", file_name, name) || set == nullptr || name.empty())
      return CV7_API_FALSE;
    return cv7::ApiBool(set->LoadFromFile(cv7::PathFromWide(name), n));
  });
}
