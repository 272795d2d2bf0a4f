#include "concordance/analysis_context.h"

#include <algorithm>
#include <string>

#include "platform/code_pages.h"
#include "platform/collation.h"
#include "platform/locales.h"
#include "platform/unicode.h"

namespace cv7 {

namespace {

// Whether the locale's upper case of ASCII letters is not plain A..Z: ICU
// maps "i" to a dotted capital in Turkish and Azeri only.
bool TurkicCasing(LCID lcid) {
  thread_local LCID last = 0;
  thread_local bool turkic = false;
  thread_local bool known = false;
  if (!known || lcid != last) {
    const std::string locale = IcuLocaleFromLCID(lcid);
    const std::string language = locale.substr(0, locale.find_first_of("_-"));
    turkic = language == "tr" || language == "az" || language == "tur" || language == "aze";
    last = lcid;
    known = true;
  }
  return turkic;
}

bool IsAscii(WideView text) {
  // No early exit: a whole line is checked, and the plain loop vectorises.
  char16_t any = 0;
  for (const char16_t c : text) any |= c;
  return any < 0x80;
}

// ASCII letters as every other locale upper-cases them: mapping one
// character never depends on its neighbours, so any stretch may be done
// alone, and more than once.
void AsciiUpperCase(char16_t* text, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (text[i] >= u'a' && text[i] <= u'z') text[i] = static_cast<char16_t>(text[i] - (u'a' - u'A'));
}

bool AsciiCasingApplies(WideView text, LCID lcid) { return IsAscii(text) && !TurkicCasing(lcid); }

// Whether some character of text, capitalised alone in the locale, takes
// another number of UTF-16 units.
bool SomeCapitalHasAnotherLength(WideView text, LCID lcid) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = i + 1 < text.size() && IsHighSurrogate(text[i]) && IsLowSurrogate(text[i + 1]) ? 2 : 1;
    if (text[i] >= 0x80 && UpperCaseLocale(lcid, text.substr(i, n)).size() != n) return true;
    i += n;
  }
  return false;
}

}  // namespace

bool CapitalisesAsciiPlainly(LCID lcid) { return !TurkicCasing(lcid); }

WideString CapitalisedWord(WideView word, LCID lcid) {
  // ASCII text, by far the most common, is mapped here as the locale would
  // map it, without ICU.
  if (AsciiCasingApplies(word, lcid)) {
    WideString upper(word);
    AsciiUpperCase(upper.data(), upper.size());
    return upper;
  }
  WideString one_unit(word);
  UpperCaseInPlace(one_unit.data(), one_unit.size());
  WideString upper = UpperCaseLocale(lcid, word);
  if (upper == one_unit) return upper;
  // Word positions are offsets into the line: a character whose capital
  // has another length (German sharp s grows; a Lithuanian dot above after
  // i vanishes) would shift the words after it, even where a growth and a
  // later loss leave the total length as it was. Such text takes the
  // one-unit mapping, as the line's own capitalising does.
  if (upper.size() != word.size() || SomeCapitalHasAnotherLength(word, lcid)) return one_unit;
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

namespace {

// The characters of the words asked for, a word's stretch at a time, shared
// by the lines one thread reads: a word is cut only from the stretch its own
// call has just filled (and what cutting it may look at beyond that stretch
// only ends the look), so characters other lines left never count.
WideString& StretchBuffer(std::size_t length) {
  thread_local WideString buffer;
  if (buffer.size() < length) buffer.resize(length);
  return buffer;
}

}  // namespace

TLineWords::TLineWords(const TAnalysisContext& context, const TConcordEntryRec& line, bool keep_case)
    : context_(context), line_(line), keep_case_(keep_case) {
  if (!context.lines) return;
  const TConcordText& t = line.conc_line;
  if (!t.Unicode()) table_ = SingleByteTable(context.lines->Codepage);
  by_stretch_ = t.Unicode() || table_ != nullptr;
  if (!by_stretch_) ConvertWhole();
}

void TLineWords::ConvertWhole() const {
  by_stretch_ = false;
  text_ = line_.conc_line.ToWide(context_.lines->Codepage);
  if (keep_case_) return;
  // An ASCII line has only the words asked for capitalised.
  if (AsciiCasingApplies(text_, context_.lcid))
    capitalise_each_word_ = true;
  else
    text_ = CapitalisedWord(text_, context_.lcid);
}

WideString TLineWords::At(std::int32_t position, bool& lemmatised) const {
  lemmatised = false;
  if (!context_.lines) return WideString();
  const auto length = static_cast<std::size_t>(line_.conc_line.Length());
  char16_t* stretch_text = nullptr;
  if (by_stretch_ || capitalise_each_word_) {
    if (by_stretch_) stretch_text = StretchBuffer(length).data();
    char16_t* text = by_stretch_ ? stretch_text : text_.data();
    // The stretch the position's word is cut from (see WordAtPosition),
    // which also looks at the character just before the node.
    const TSortInfoRec r = SortInfoAtPosition(line_, position);
    const auto size = static_cast<std::int64_t>(by_stretch_ ? length : text_.size());
    const std::int64_t start = std::clamp<std::int64_t>(std::int64_t{line_.midpoint} + r.start_position, 0, size);
    const std::int64_t end = std::clamp<std::int64_t>(start + std::max<std::int64_t>(r.coll_length, 0), start, size);
    const std::size_t from = static_cast<std::size_t>(start > 0 ? start - 1 : start);
    const std::size_t to = static_cast<std::size_t>(end);
    const std::size_t n = static_cast<std::size_t>(end - start);
    char16_t* word = text + start;
    if (by_stretch_) {
      const TConcordText& t = line_.conc_line;
      if (table_ != nullptr) {
        const char* bytes = t.Narrow().data();
        for (std::size_t i = from; i < to; ++i) text[i] = table_[static_cast<unsigned char>(bytes[i])];
      } else {
        std::copy(t.Wide().data() + from, t.Wide().data() + to, text + from);
      }
      if (!keep_case_) {
        if (CapitalisesAsciiPlainly(context_.lcid) && IsAscii(WideView(word, n)))
          AsciiUpperCase(word, n);
        else
          ConvertWhole();
      }
    } else {
      AsciiUpperCase(word, n);
    }
  }
  const WideView text = by_stretch_ ? WideView(stretch_text, length) : WideView(text_);
  return context_.lines->WordAtPosition(line_, text, position, lemmatised);
}

}  // namespace cv7
