/*
 * Cleans up source text and colours key words in a rich edit. The colouring turns the key words
 * into search items, gathers the hits of all items from the text and sorts them into one list
 * before it changes a single format. Only then are the hits coloured one by one, with screen
 * updating off. The long loops take their go-on flag by reference and poll it as they run, since a
 * handler run by a yield may clear it.
 */
#include "suite/general/rich_edit_routines.h"

#include <algorithm>

#include "platform/format.h"
#include "suite/general/mykpsmall.h"
#include "suite/general/search_engines.h"
#include "suite/general/search_word_items.h"

namespace cv7 {

namespace {

constexpr std::int32_t kColouredPerYield = 256;

bool Stopped(const bool& go_on) { return !go_on || panic_mode.load() >= 2; }

// The key words as one search-word set: every alternative an item of its
// own, each item knowing the key word it came from.
bool KeyWordSet(const TSimpleSearchlist& kws, TSearchWordItems& set, std::vector<std::int32_t>& kw_of_item) {
  // resize fills only the places it adds, so kw_of_item keeps one entry per item: a first word
  // with two alternatives and a second with one give 0, 0, 1.
  for (std::int32_t k = 0; k < kws.Count(); ++k) {
    // A word the syntax cannot read colours nothing.
    if (set.AddedSearchWords(kws.Get(k).word)) kw_of_item.resize(static_cast<std::size_t>(set.Count()), k);
  }
  return set.Count() > 0;
}

}  // namespace

WideString WithoutMarkup(WideView text, char16_t markup_on, char16_t markup_off, std::int32_t markup_span) {
  TNextClosingFinder next_close(text, markup_off);
  const auto n = static_cast<std::int32_t>(text.size());
  WideString out;
  out.reserve(text.size());
  for (std::int32_t i = 0; i < n; ++i) {
    if (text[static_cast<std::size_t>(i)] == markup_on) {
      // With "[" and "]" as markers, "a[b]c" has its opening at 1 and its closing at 3: span 2
      // removes the tag, span 1 keeps it as text.
      const std::int32_t close = next_close.After(i);
      if (close < n && close - i <= markup_span) {
        i = close;
        continue;
      }
    }
    // Of a failed tag only the opening character is passed here, so the next character may still
    // open one: "[[b]" with span 2 becomes "[".
    out.push_back(text[static_cast<std::size_t>(i)]);
  }
  return out;
}

void TrimAStringlist(std::vector<WideString>& lines, bool allow_single_blanks) {
  std::vector<WideString> kept;
  kept.reserve(lines.size());
  bool last_blank = false;
  for (const WideString& line : lines) {
    WideString trimmed = Trim(line);
    if (trimmed.empty()) {
      // Leading blanks go because kept is still empty, but one at the end stays: "", "a", "", "",
      // "b", "" becomes "a", "", "b", "".
      if (!allow_single_blanks || last_blank || kept.empty()) continue;
      last_blank = true;
    } else {
      last_blank = false;
    }
    kept.push_back(std::move(trimmed));
  }
  lines = std::move(kept);
}

void TrimAStringlist(std::vector<WideString>& lines, bool& go_on, const TProgressPercentFunct& progress) {
  go_on = true;
  std::vector<WideString> kept;
  kept.reserve(lines.size());
  std::size_t i = 0;
  std::int32_t last_percent = -1;
  for (; i < lines.size() && !Stopped(go_on); ++i) {
    WideString trimmed = Trim(lines[i]);
    if (!trimmed.empty()) kept.push_back(std::move(trimmed));
    if (progress) {
      const auto percent =
          static_cast<std::int32_t>(static_cast<std::int64_t>(i) * 100 / std::max<std::size_t>(lines.size(), 1));
      if (percent != last_percent) progress(last_percent = percent);
    }
    MyYieldProcess();
  }
  for (; i < lines.size(); ++i) kept.push_back(std::move(lines[i]));
  lines = std::move(kept);
}

void RichEdit_ColourASection(TRichEdit& edit, std::int32_t start, std::int32_t length, TColor text_colour,
                             TColor back_colour, TFontStyles style) {
  TCharFormat format;
  // Naming all four style bits clears those missing from style; link and face are not named and
  // stay as they are.
  format.mask = CFM_COLOR | CFM_BACKCOLOR | kStyleEffects;
  format.effects = style & kStyleEffects;
  format.text_colour = text_colour;
  format.back_colour = back_colour;
  edit.FormatRange(start, length, format);
}

// go_on is not set here, unlike in the trimming: the caller must set it to true first, or the
// first poll ends the colouring with no positions and the answer -1.
std::int32_t RichEdit_ColourAllTheseWords(TRichEdit& edit, WideView header_end, TColor kw_text, TColor kw_back,
                                          TColor neg_text, TColor neg_back, TFontStyles kw_style, TFontStyles neg_style,
                                          const TSimpleSearchlist& kws, T3LongintList& positions,
                                          const TProgressPercentFunct& progress, bool& go_on) {
  positions.Clear();
  TSearchWordItems set(kws.SyntaxChars(), kws.Locale());
  std::vector<std::int32_t> kw_of_item;
  if (!KeyWordSet(kws, set, kw_of_item)) return -1;

  const WideView text(edit.Text());
  std::size_t from = 0;
  if (!header_end.empty()) {
    const std::size_t found = text.find(header_end);
    if (found != WideView::npos) from = found + header_end.size();
  }
  TAdditionalSearchAndDoEngine engine(true, kws.Locale());
  engine.SetSearchItems(static_cast<const TBaseSearchItems*>(&set));
  std::vector<T3Longint>& found = positions.Items();
  // This scans the text once and stores the hits per item; the function given runs only from the
  // SearchAndDo calls below, which set CurrentSearchWord first.
  engine.PrepareFirst(text.data() + from, static_cast<std::int32_t>(text.size() - from),
                      [&](TSearchAndDoEngine& sender, const TSearchFound_Rec& hit) {
                        found.push_back({static_cast<std::int32_t>(from) + hit.char_index, hit.length,
                                         kw_of_item[static_cast<std::size_t>(sender.CurrentSearchWord)]});
                        return true;
                      });
  for (std::int32_t item = 0; item < set.Count(); ++item) engine.SearchAndDo(item);
  // Hits arrive item by item, not in text order. The length takes part in the comparison so that
  // equal triples become neighbours, as unique needs.
  std::sort(found.begin(), found.end(), [](const T3Longint& x, const T3Longint& y) {
    return x.a != y.a ? x.a < y.a : x.c != y.c ? x.c < y.c : x.b < y.b;
  });
  // Two alternatives of one key word may find the same stretch: one position.
  found.erase(std::unique(found.begin(), found.end()), found.end());

  edit.BeginUpdate();
  std::size_t coloured = 0;
  std::int32_t last_percent = -1;
  for (; coloured < found.size(); ++coloured) {
    if (coloured % kColouredPerYield == 0) {
      MyYieldProcess();
      if (Stopped(go_on)) break;
      if (progress) {
        const auto percent = static_cast<std::int32_t>(coloured * 100 / found.size());
        if (percent != last_percent) progress(last_percent = percent);
      }
    }
    // Where hits overlap, the later one in the list colours over the earlier; at the same start
    // the higher key-word number wins.
    const T3Longint& p = found[coloured];
    if (kws.Get(p.c).negative) {
      RichEdit_ColourASection(edit, p.a, p.b, neg_text, neg_back, neg_style);
    } else {
      RichEdit_ColourASection(edit, p.a, p.b, kw_text, kw_back, kw_style);
    }
  }
  // After a stop the positions not yet coloured are dropped, so the list matches what the edit
  // shows.
  found.resize(coloured);
  edit.EndUpdate();
  return found.empty() ? -1 : static_cast<std::int32_t>(found.size());
}

void CentreLineVerticallyInEdit(TRichEdit& edit, std::int32_t line) {
  edit.TopLine = std::max(0, line - edit.VisibleLineCount() / 2);
}

void RichEdit_ScrollToPOsition(TRichEdit& edit, std::int32_t pos) {
  edit.SetSel(pos, 0);
  edit.ScrollCaret();
}

}  // namespace cv7
