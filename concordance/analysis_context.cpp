#include "concordance/analysis_context.h"

#include "platform/collation.h"

namespace cv7 {

WideString CapitalisedWord(WideView word, LCID lcid) {
  WideString upper = UpperCaseLocale(lcid, word);
  // A mapping that changes the length (German sharp s) falls back to the
  // one-unit mapping, as the line's own capitalising does.
  if (upper.size() != word.size()) {
    upper = WideString(word);
    UpperCaseInPlace(upper.data(), upper.size());
  }
  return upper;
}

WideString TAnalysisContext::SearchWordOf(const TConcordEntryRec& line) const {
  const std::int32_t n = line.sw_number;
  if (n >= 0 && n < static_cast<std::int32_t>(search_words.size()) &&
      !search_words[static_cast<std::size_t>(n)].empty())
    return search_words[static_cast<std::size_t>(n)];
  return lines ? lines->NodeText(line) : WideString();
}

WideString TAnalysisContext::WordAt(const TConcordEntryRec& line, std::int32_t position, bool keep_case,
                                    bool& lemmatised) const {
  return TLineWords(*this, line, keep_case).At(position, lemmatised);
}

TLineWords::TLineWords(const TAnalysisContext& context, const TConcordEntryRec& line, bool keep_case)
    : context_(context), line_(line) {
  if (!context.lines) return;
  text_ = line.conc_line.ToWide(context.lines->Codepage);
  if (!keep_case) text_ = CapitalisedWord(text_, context.lcid);
}

WideString TLineWords::At(std::int32_t position, bool& lemmatised) const {
  lemmatised = false;
  return context_.lines ? context_.lines->WordAtPosition(line_, text_, position, lemmatised) : WideString();
}

}  // namespace cv7
