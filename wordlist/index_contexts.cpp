// The index handler's readings of places: the contexts of a word or a
// phrase along the token chains, the lemma lookups of a saved index word
// list, and the export of text lengths, sentence lengths and a word's byte
// positions.
#include <algorithm>

#include "list_foundation/stats_unit.h"
#include "platform/collation.h"
#include "platform/format.h"
#include "platform/safe_file.h"
#include "platform/unicode.h"
#include "platform/utf16_text.h"
#include "platform/wide_path.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/mykpsmall.h"
#include "wordlist/index_handler.h"

namespace cv7 {

namespace {

constexpr char16_t kNTexts[] = u"%d texts";
constexpr char16_t kNItems[] = u"%d %s";
constexpr char16_t kSentencesWord[] = u"sentences";
constexpr char16_t kLengthsHeading[] = u"lengths in words";
constexpr char16_t kBytePositionsHeading[] = u"byte positions: ";
constexpr char16_t kEntriesFound[] = u"%d entries found";
constexpr char16_t kHasContexts[] = u"%s has %d contexts: ";
constexpr std::size_t kLongestNumberLine = 200;
// Tokens read at a time by the export, 65536 of them.
constexpr std::int64_t kExportBlock = 1 << 16;

// Lines of numbers: a number joins the last line (after "," when it ends in
// a digit) until that line passes 200 characters.
class TNumberLines {
 public:
  void Add(std::int64_t n) {
    const WideString digits = Utf8ToUtf16(std::to_string(n));
    // The limit is tested before a number is added, so a line can end longer: at exactly 200
    // characters it still takes "," and 65536, growing to 206, and the next number opens a new
    // line.
    if (lines_.empty() || lines_.back().size() > kLongestNumberLine) {
      lines_.push_back(digits);
    } else {
      WideString& last = lines_.back();
      // A line put in by AddLine that ends in a space, such as the byte positions heading, takes
      // its first number without a comma.
      if (!last.empty() && last.back() >= u'0' && last.back() <= u'9') last += u',';
      last += digits;
    }
    ++items_;
  }
  // Text lines are left out of items_, so Items() counts numbers alone; the next number joins this
  // line unless it is over the limit.
  void AddLine(WideView line) { lines_.emplace_back(line); }
  const std::vector<WideString>& Lines() const { return lines_; }
  std::int32_t Items() const { return items_; }

 private:
  std::vector<WideString> lines_;
  std::int32_t items_ = 0;
};

}  // namespace

// Calls visit(place, record) for the tokens of type k in chain order. Visits happen as the links
// are followed, so a false answer may come after some of them; a caller that wants all or nothing
// must collect first.
template <typename Visit>
bool TIndexHandler::WalkChain(std::uint32_t k, Visit&& visit) {
  if (k >= types_.recs.size()) return false;
  const TIndexTypeRec& r = types_.recs[k];
  std::int64_t at = r.first_token_place;
  // A negative place ends the chain. With freq 2 and places 5, 9, -1, both are visited and the
  // answer is true; were 9 linked to 12, seen would be 2 there and the walk would fail.
  for (std::int32_t seen = 0; at >= 0; ++seen) {
    MyYieldProcess();
    TTokensFileRec t;
    // A chain moves forward, stays among the tokens, and has as many links
    // as the type's frequency.
    if (seen >= r.freq || !reader_.ReadTokenRec(at, t)) return false;
    // The stored number carries boundary marks, which must come off before it is compared with k.
    if (TypeRecWithoutTextMarker(t.word_type_number) != k) return false;
    visit(at, t);
    // Without this test a link back to an earlier place would have the same tokens visited again
    // until freq ran out.
    if (t.next_known_token >= 0 && t.next_known_token <= at) return false;
    at = t.next_known_token;
  }
  return true;
}

bool TIndexHandler::AddListOfAllContextsTo(WideView w, TConcordJumpToList& list) {
  const std::uint32_t k = WordNumberFromWord(w);
  // A word the index lacks is no failure: the list simply gains nothing.
  if (k == 0xFFFFFFFF) return true;
  return WalkChain(k, [&list](std::int64_t, const TTokensFileRec& t) {
    // Records number texts from 1, jumps from 0. Each jump goes straight into the list, so those
    // added before a broken link stay there.
    list.Add(TConcordJumpTo{t.file_number - 1, static_cast<std::uint32_t>(t.file_byte_position)});
  });
}

bool TIndexHandler::ListOfAllContextsToAWord(WideView w, TTokenRecAndPlaceList& out) {
  out.clear();
  const std::uint32_t k = WordNumberFromWord(w);
  if (k == 0xFFFFFFFF) return true;
  const bool ok = WalkChain(k, [&out](std::int64_t at, const TTokensFileRec& t) { out.push_back({at, t}); });
  // Drops the contexts gathered before the chain broke, so false comes with an empty list.
  if (!ok) out.clear();
  return ok;
}

bool TIndexHandler::AllContextsOf(WideView w, TConcordJumpToList& out) {
  std::vector<std::uint32_t> numbers;
  // Runs of spaces give empty pieces, which are skipped: in "a  b" from goes 0, 2, 3, then 5, past
  // the size of 4, yielding just the two words.
  for (std::size_t from = 0; from <= w.size();) {
    std::size_t to = w.find(u' ', from);
    if (to == WideView::npos) to = w.size();
    if (to > from) {
      const std::uint32_t n = WordNumberFromWord(w.substr(from, to - from));
      // A phrase with a word the index lacks occurs nowhere.
      if (n == 0xFFFFFFFF) return true;
      numbers.push_back(n);
    }
    from = to + 1;
  }
  if (numbers.empty()) return true;
  if (numbers.size() > static_cast<std::size_t>(kMaxTokensAtOnce)) return false;
  const auto n = static_cast<std::int32_t>(numbers.size());
  std::vector<TConcordJumpTo> found;
  TTokensFileRecArray block;
  bool read_failed = false;
  // Walks the first word's chain and compares the n - 1 tokens after each place, so the cost
  // follows the first word's frequency. Matches may overlap: "a a" is found twice in "a a a".
  const bool ok = WalkChain(numbers[0], [&](std::int64_t at, const TTokensFileRec& t) {
    if (n > 1) {
      // A phrase running past the last token reads filler that matches nothing.
      block.fill(TTokensFileRec{});
      // A read that fails near the end is expected and not an error. With 100 tokens and n = 3,
      // place 98 would need token 100 and is excused, while a failure at 97 is real. The visitor
      // cannot stop the walk, so the flag is looked at afterwards.
      if (!reader_.ReadSeveralTextOrderRecs(at, n, block) && at + n <= reader_.Count()) read_failed = true;
      for (std::int32_t i = 1; i < n; ++i)
        if (TypeRecWithoutTextMarker(block[static_cast<std::size_t>(i)].word_type_number) !=
            numbers[static_cast<std::size_t>(i)])
          return;
    }
    found.push_back(TConcordJumpTo{t.file_number - 1, static_cast<std::uint32_t>(t.file_byte_position)});
  });
  // Jumps wait in found until here, so out is untouched when anything failed.
  if (!ok || read_failed) return false;
  if (keeping_log) {
    WideString line = Format(kHasContexts, {w, static_cast<std::int32_t>(found.size())});
    for (const TConcordJumpTo& j : found) line += Format(u"%.6x,", {j.byte_position});
    AddToLogFile(line, false);
  }
  for (const TConcordJumpTo& j : found) out.Add(j);
  return true;
}

// ---------------------------------------------------------------------------
// Lemma lookups
// ---------------------------------------------------------------------------

void TIndexHandler::SetupSortedWords() {
  sorted_words_.resize(types_.words.size());
  for (std::size_t k = 0; k < sorted_words_.size(); ++k) sorted_words_[k] = static_cast<std::uint32_t>(k);
  std::vector<std::string> keys(types_.words.size());
  // Keys are made once per word, since the sort compares each of them many times.
  for (std::size_t k = 0; k < keys.size(); ++k) keys[k] = KeyOf(types_.words[k]);
  // Words b, a, c give 1, 0, 2. Equal keys stay in type-number order because the sort is stable.
  std::stable_sort(sorted_words_.begin(), sorted_words_.end(),
                   [&keys](std::uint32_t a, std::uint32_t b) { return keys[a] < keys[b]; });
}

// Answers the type number itself, -1 when the word is unknown.
std::int32_t TIndexHandler::AddHeadWordToExtras(WideView head_word, std::int32_t /*total*/) {
  const std::uint32_t k = WordNumberFromWord(head_word);
  return k == 0xFFFFFFFF ? -1 : static_cast<std::int32_t>(k);
}

std::int32_t TIndexHandler::AddVariantToExtras(WideView variant, std::int32_t /*head_word_number*/,
                                               std::int32_t /*freq*/) {
  const std::uint32_t k = WordNumberFromWord(variant);
  if (k == 0xFFFFFFFF) return -1;
  // The order is built on first need and judged by its size alone; code that changes words but not
  // their number must call SetupSortedWords itself.
  if (sorted_words_.size() != types_.words.size()) SetupSortedWords();
  // Answers the place in key order, not the type number: with 1, 0, 2 type 0 gives 1. The entries
  // are not ordered by number, hence the linear search.
  const auto at = std::find(sorted_words_.begin(), sorted_words_.end(), k);
  return at == sorted_words_.end() ? -1 : static_cast<std::int32_t>(at - sorted_words_.begin());
}

// ---------------------------------------------------------------------------
// Export
// ---------------------------------------------------------------------------

bool TIndexHandler::ExportData(WideView filename, TIndexExportStats stats, WideView word) {
  // Nothing to export from a handler whose index was never read.
  if (!fOk || fIndexMode < ifom_read_only || filename.empty() || (reader_.Count() == 0 && TypeCount() == 0))
    return false;
  // All lines are gathered in memory and saved last, so a broken chain or unreadable block returns
  // false before anything is written.
  return GuardedCall("TIndexHandler::ExportData", false, [&] {
    TNumberLines positions;
    if (!word.empty()) {
      const LCID lcid = text_settings_.LocaleId();
      std::uint32_t k = 0xFFFFFFFF;
      // The first type equal under the locale, case ignored, wins. When none is, positions stays
      // empty and its section is left out.
      for (std::int32_t n = 0; n < TypeCount() && k == 0xFFFFFFFF; ++n)
        if (CompareStringLocale(lcid, WordFromWordType(static_cast<std::uint32_t>(n)), word, NORM_IGNORECASE) == 0)
          k = static_cast<std::uint32_t>(n);
      std::int32_t text = -1;
      if (k != 0xFFFFFFFF && !WalkChain(k, [&](std::int64_t, const TTokensFileRec& t) {
            // A new text number opens a file name line and a heading, which the numbers then join;
            // -1 makes the first token do so.
            if (t.file_number != text) {
              text = t.file_number;
              positions.AddLine(fStats != nullptr && t.file_number >= 1 && t.file_number <= fStats->Count()
                                    ? fStats->GetStatsFilename(t.file_number - 1)
                                    : WideString());
              positions.AddLine(kBytePositionsHeading);
            }
            positions.Add(t.file_byte_position);
          }))
        return false;
    }
    TNumberLines text_lengths, sentence_lengths;
    // Both counts live outside the block loop, so a text that crosses from one block to the next
    // is still counted whole.
    std::int64_t in_text = 0, in_sentence = 0;
    std::vector<TTokensFileRec> block(kExportBlock);
    for (std::int64_t from = 0; from < reader_.Count(); from += kExportBlock) {
      MyYieldProcess();
      // The last block is cut to what remains: 70000 tokens are read as 65536 and 4464.
      const auto n = static_cast<std::size_t>(std::min(kExportBlock, reader_.Count() - from));
      if (!reader_.ReadBlock(from, std::span<TTokensFileRec>(block.data(), n))) return false;
      for (std::size_t i = 0; i < n; ++i) {
        ++in_text;
        ++in_sentence;
        // The marked token is counted before this test, so it belongs to the text it ends: marks
        // on the third and seventh tokens give 3 and 4.
        if (HasTextEndMarker(block[i].word_type_number)) {
          text_lengths.Add(in_text);
          in_text = 0;
        }
        // Only this test resets in_sentence; a text end by itself does not.
        if (stats == ies_sentences && HasSentenceMarker(block[i].word_type_number)) {
          sentence_lengths.Add(in_sentence);
          in_sentence = 0;
        }
      }
    }
    // Tokens after the last mark form a final entry; a count of 0 means the mark closed
    // everything, and no empty entry is added.
    if (in_text > 0) text_lengths.Add(in_text);
    if (stats == ies_sentences && in_sentence > 0) sentence_lengths.Add(in_sentence);

    std::vector<WideString> lines;
    const auto append = [&lines](const TNumberLines& l) { lines.insert(lines.end(), l.Lines().begin(), l.Lines().end()); };
    lines.push_back(Format(kNTexts, {text_lengths.Items()}));
    lines.push_back(WideString(kLengthsHeading) + u":");
    append(text_lengths);
    if (!positions.Lines().empty()) {
      // The count is of positions, without the file name and heading lines among them.
      lines.push_back(UpperCaseLocale(text_settings_.LocaleId(), word) + u": " +
                      Format(kEntriesFound, {positions.Items()}));
      append(positions);
    }
    if (stats == ies_sentences) {
      lines.push_back(Format(kNItems, {sentence_lengths.Items(), WideView(kSentencesWord)}));
      lines.push_back(WideString(kLengthsHeading) + u":");
      append(sentence_lengths);
    }
    return SaveUtf16TextFile(PathFromWide(filename), lines);
  });
}

}  // namespace cv7
