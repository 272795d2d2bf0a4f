/*
 * Derives a word's search flags with the parser of the search-word sets, stores words beside their
 * flags, and guards indexed reads of the position list with an assertion.
 */
#include "suite/general/simple_searchlist.h"

#include <string>

#include "suite/general/search_word_items.h"

namespace cv7 {

std::uint8_t FlagsFromSW(WideView word) {
  const TSearchSyntax syntax;
  const TSearchCaseFold fold;
  std::vector<WideString> alternatives;
  if (!SplitSearchAlternatives(word, syntax, alternatives)) return 0;
  std::uint8_t flags = 0;
  for (const WideString& alternative : alternatives) {
    TSearchPattern pattern;
    if (!ParseSearchPattern(alternative, syntax, fold, pattern)) return 0;
    if (pattern.has_wildcards) flags |= kSWFlagWildcards;
    if (pattern.has_tags) flags |= kSWFlagTags;
    if (!pattern.own_context.empty()) flags |= kSWFlagOwnContext;
  }
  return flags;
}

std::int32_t TSimpleSearchlist::Add(WideView word, std::uint8_t flags, bool negative) {
  entries_.push_back({WideString(word), flags, negative});
  return Count() - 1;
}

const T3Longint& T3LongintList::Get(std::int32_t index) const {
  Assert(index >= 0 && index < Count(), "List index out of bounds (" + std::to_string(index) + ")");
  return items_[static_cast<std::size_t>(index)];
}

}  // namespace cv7
