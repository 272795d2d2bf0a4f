// Routines the source-text viewer hands its text to: removing markup tags,
// trimming blank lines, colouring every occurrence of a key-word list or
// one section, and scrolling a rich edit to a line or position.
//
// A tag is an opening character, the first closing character after it,
// and what lies between, when the closing character is at most span
// characters after the opening one; a lone opening character is text.
//
// The long loops (trimming, colouring) yield to the host through
// MyYieldProcess and end early when their go-on flag is cleared (a stop
// button's handler may clear it from the yield) or the shared stop level
// reaches 2; what they did so far stays done.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/base_types.h"
#include "suite/general/rich_edit_base.h"
#include "suite/general/simple_searchlist.h"

namespace cv7 {

using TProgressPercentFunct = std::function<void(std::int32_t percent)>;
// A viewer tells its owner which marked word it shows: (the viewer, the
// word's index, the number of words, its line, the number of lines).
using TLineShowMessageEvent = std::function<void(TRichEdit& sender, std::int32_t index, std::int32_t count,
                                                 std::int32_t line, std::int32_t lines)>;

// Where the first closing character after a position is, for positions
// asked in ascending order (text.size() when there is none). The answer
// only moves forward, so a walk over all opening characters reads each
// character once however many of them lack a closing one, and nothing is
// allocated.
class TNextClosingFinder {
 public:
  TNextClosingFinder(WideView text, char16_t markup_off) : text_(text), off_(markup_off) {}
  std::int32_t After(std::int32_t pos) {
    if (at_ <= pos) {
      const std::size_t found = text_.find(off_, static_cast<std::size_t>(pos) + 1);
      at_ = found == WideView::npos ? static_cast<std::int32_t>(text_.size()) : static_cast<std::int32_t>(found);
    }
    return at_;
  }

 private:
  WideView text_;
  char16_t off_;
  std::int32_t at_ = -1;
};

// text with every tag removed.
WideString WithoutMarkup(WideView text, char16_t markup_on, char16_t markup_off, std::int32_t markup_span);

// Trims each line (characters up to ' ' at either end) and removes the
// blank lines; with allow_single_blanks a run of blank lines becomes one
// blank line instead.
void TrimAStringlist(std::vector<WideString>& lines, bool allow_single_blanks);
// The same without blank lines, as a long loop: go_on is set on entry and
// polled once per line; progress hears the percentage done. Lines not
// reached when it stops stay as they were.
void TrimAStringlist(std::vector<WideString>& lines, bool& go_on, const TProgressPercentFunct& progress);

// Colours [start, start + length) in the colours and style given (the
// other style bits cleared).
void RichEdit_ColourASection(TRichEdit& edit, std::int32_t start, std::int32_t length, TColor text_colour,
                             TColor back_colour, TFontStyles style);

// Colours every occurrence of the key words in the text after header_end
// (after the first occurrence of header_end when it is not empty and
// found; else the whole text): ordinary key words in (kw_text, kw_back,
// kw_style), negative ones in (neg_text, neg_back, neg_style). positions is
// refilled with one triple per coloured occurrence, in text order (start
// ascending, then key-word number). Answers the number of positions, or -1
// when none was found; a stop leaves the occurrences coloured so far.
std::int32_t RichEdit_ColourAllTheseWords(TRichEdit& edit, WideView header_end, TColor kw_text, TColor kw_back,
                                          TColor neg_text, TColor neg_back, TFontStyles kw_style, TFontStyles neg_style,
                                          const TSimpleSearchlist& kws, T3LongintList& positions,
                                          const TProgressPercentFunct& progress, bool& go_on);

// Scrolls so that line is in the middle of the lines shown (or as near as
// the top allows).
void CentreLineVerticallyInEdit(TRichEdit& edit, std::int32_t line);
// Puts the caret at pos and scrolls it into view.
void RichEdit_ScrollToPOsition(TRichEdit& edit, std::int32_t pos);

}  // namespace cv7
