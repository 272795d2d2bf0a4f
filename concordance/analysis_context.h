// What the concordance analyses (collocates, clusters, patterns, plot,
// timeline) take from the concordance they work on: the lines, a copy of
// the concordance settings, the few text settings they read, the search
// words by number, the stop list and a way to ask whether to stop. The
// holder fills one and hands it over; the analyses never see the holder.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "concordance/concord_list.h"
#include "suite/settings/settings_records.h"

namespace cv7 {

// A text of the concordance: its full name, its running words and its date
// (a Julian date, 0 for none).
struct TAnalysisText {
  WideString name;
  std::int32_t words = 0;
  double date = 0;
};

struct TAnalysisContext {
  const TConcordanceList* lines = nullptr;
  TConcSettingsRec32 settings;
  // Text settings: numbers count as words (otherwise a word holding a digit
  // counts as "#"), and the locale capitalising follows.
  bool numbers_included = true;
  LCID lcid = 1033;
  // The typed search words by number; a line whose number has no typed
  // word takes the characters of its hit.
  std::vector<WideString> search_words;
  // Whether a word is in the current tool's stop list; empty: no stop list.
  std::function<bool(WideView word)> in_stop_list;
  // The texts that contain a search word, by a line's file number - 1, and
  // the chosen texts without hits (the timeline's overall words).
  std::vector<TAnalysisText> texts;
  std::vector<TAnalysisText> texts_without_hits;
  // Plot: the stored context with each hit, the segments of a row's
  // dispersion (2 at least), and whether rows run text by text.
  TPlotSettingsRec plot_settings;
  std::int32_t plot_divisions = 8;
  bool rows_text_by_text = true;
  // Timeline: wanted at all, and its period unit (TTimeBasis).
  bool timeline_wanted = true;
  Byte time_basis = 3;
  // Asked once per line; true ends the walk (rows found so far stay).
  std::function<bool()> stop_requested;

  std::int32_t LineCount() const { return lines ? lines->Count() : 0; }
  // The search-word text of a line.
  WideString SearchWordOf(const TConcordEntryRec& line) const;
  // The word at a position of a line, taken from the line capitalised unless
  // case is kept (keep_case), with lemma forms (looked up as capitalised)
  // replaced by their heads except at the node; lemmatised reports that the
  // word was found in the lemma list.
  WideString WordAt(const TConcordEntryRec& line, std::int32_t position, bool keep_case, bool& lemmatised) const;
  bool StopRequested() const { return stop_requested && stop_requested(); }
};

// The words of one line, any position's word as WordAt gives it. A line
// thousands of characters wide has only a few words around the node asked
// for: its characters are converted (and ASCII words capitalised unless case
// is kept) a word's stretch at a time, where the units of the line and of
// its UTF-16 text are the same (wide lines, single-byte code pages). A word
// with other characters, or a line of another code page, has the whole line
// converted and capitalised once, as the locale cases it.
class TLineWords {
 public:
  TLineWords(const TAnalysisContext& context, const TConcordEntryRec& line, bool keep_case);
  WideString At(std::int32_t position, bool& lemmatised) const;

 private:
  // Converts the whole line, capitalised unless case is kept.
  void ConvertWhole() const;

  const TAnalysisContext& context_;
  const TConcordEntryRec& line_;
  // The whole line's UTF-16 text (by stretch, the words are in a buffer of
  // the thread's instead).
  mutable WideString text_;
  // The byte -> UTF-16 table of a narrow line's single-byte code page.
  const char16_t* table_ = nullptr;
  bool keep_case_ = false;
  mutable bool by_stretch_ = false;
  mutable bool capitalise_each_word_ = false;
};

// A copy of the word upper-cased in the locale (length kept).
WideString CapitalisedWord(WideView word, LCID lcid);

// Whether the locale capitalises ASCII letters as a..z to A..Z whatever
// stands around them (every locale but the Turkic ones): an ASCII line's
// words are then cased alike however far the line reaches.
bool CapitalisesAsciiPlainly(LCID lcid);

}  // namespace cv7
