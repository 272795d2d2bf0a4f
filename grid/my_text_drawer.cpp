/*
 * Cuts text at search words, measures and draws the pieces, and centres concordance lines on their
 * middle word. DrawChunked and DrawConcText both end in DrawChunk, which colours one piece and
 * then puts the canvas font and brush back. Measuring uses the canvas that draws, so the caller
 * must set the font before calling; plain pieces outside monochrome keep that font's colour.
 */
#include "grid/my_text_drawer.h"

#include <algorithm>

#include "platform/collation.h"

namespace cv7 {
namespace {

bool SameIgnoringCase(WideView text, std::size_t at, WideView word) {
  // Tested first so the loop cannot read past the end: a 4-unit word at 8 in a 10-unit text needs
  // 12 units and fails here.
  if (at + word.size() > text.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (LowerCaseChar(text[at + i]) != LowerCaseChar(word[i])) return false;
  return true;
}

}  // namespace

TMyCanvasColourRecAndTypeface StandardNormalColours() { return {}; }

TMyCanvasColourRecAndTypeface StandardSearchColours() {
  TMyCanvasColourRecAndTypeface r;
  r.font_colour = clRed;
  r.second_colour = clMaroon;
  r.background = RGB(255, 255, 192);
  return r;
}

void ApplyTypeface(TFont& font, std::int32_t typeface) {
  font.Bold = (typeface & 1) != 0;
  font.Italic = (typeface & 2) != 0;
  font.Underline = (typeface & 4) != 0;
}

TMyTextDrawer::TMyTextDrawer() : colours(StandardNormalColours()), search_colours(StandardSearchColours()) {}

void TMyTextDrawer::AddSearchWord(WideView word) {
  // An empty word could never win in Chunks, yet it would make the list non-empty and cost
  // DrawChunked its single-chunk path.
  if (!word.empty()) search_words_.emplace_back(word);
}

bool TMyTextDrawer::RemoveSearchWord(WideView word) {
  // Compared exactly, unlike the drawing: removing "The" leaves a stored "the", which still picks
  // out both spellings.
  return std::erase_if(search_words_, [word](const WideString& w) { return w == word; }) > 0;
}

std::int32_t TMyTextDrawer::GetPlaceXForLineWidth(Byte alignment, const TRect& rect, std::int32_t text_width,
                                                  std::int32_t margin) const {
  switch (alignment) {
    case 1: return rect.left + margin;
    // In a cell from 10 to 110 with margin 4, a text 30 wide starts at 76. There is no lower
    // limit, so a text too wide for the cell starts left of it and keeps its end in place.
    case 2:
    case 3: return rect.right - margin - text_width;
    default: return rect.left + std::max(margin, (rect.Width() - text_width) / 2);
  }
}

// With the words "cat" and "catalog", "a catalog" gives (0, 2, plain) and (2, 7, found): the
// longer word wins at 2 and nothing remains for a tail.
std::vector<TMyTextDrawer::TChunk> TMyTextDrawer::Chunks(WideView text) const {
  std::vector<TChunk> out;
  std::size_t plain_from = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t best = 0;
    for (const WideString& w : search_words_)
      if (w.size() > best && SameIgnoringCase(text, i, w)) best = w.size();
    if (best == 0) {
      ++i;
      continue;
    }
    if (i > plain_from) out.push_back({plain_from, i - plain_from, false});
    out.push_back({i, best, true});
    i += best;
    plain_from = i;
  }
  // The second test gives an empty text one chunk of length 0, so the result is never empty.
  if (plain_from < text.size() || out.empty()) out.push_back({plain_from, text.size() - plain_from, false});
  return out;
}

void TMyTextDrawer::DrawChunk(TCanvas& canvas, const TRect& clip, std::int32_t x, std::int32_t y, WideView part,
                              bool found, bool inside) const {
  const TFont saved = canvas.Font;
  const TBrush saved_brush = canvas.Brush;
  if (monochrome) {
    canvas.Font.Color = clBlack;
    if (found) canvas.Font.Underline = true;
    canvas.Brush.Style = TBrushStyle::bsClear;
  } else if (found) {
    canvas.Font.Color = search_colours.font_colour;
    canvas.Brush.Color = search_colours.background;
    canvas.Brush.Style = TBrushStyle::bsSolid;
  } else {
    canvas.Brush.Style = TBrushStyle::bsClear;
  }
  if (inside)
    canvas.TextOut(x, y, part);
  else
    canvas.TextRect(clip, x, y, part);
  canvas.Font = saved;
  canvas.Brush = saved_brush;
}

void TMyTextDrawer::DrawChunked(TCanvas& canvas, const TRect& clip, std::int32_t x, std::int32_t y, WideView text,
                                std::int32_t known_width) const {
  if (search_words_.empty()) {
    // One plain chunk: nothing more to measure.
    const bool inside = known_width >= 0 && x >= clip.left && x + known_width <= clip.right;
    DrawChunk(canvas, clip, x, y, text, false, inside);
    return;
  }
  for (const TChunk& c : Chunks(text)) {
    // Widths only add to x, so once a chunk starts at the right edge the later ones lie outside
    // too.
    if (x >= clip.right) break;
    const WideView part = text.substr(c.start, c.length);
    const std::int32_t w = canvas.TextWidth(part);
    // A chunk wholly left of the clip is not drawn, but its width must still be added to place the
    // next one.
    if (x + w > clip.left) DrawChunk(canvas, clip, x, y, part, c.found);
    x += w;
  }
}

namespace {

struct TConcPlace {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool cut = false;
};

// In a cell 200 wide at left 0, with displacement 2, "a" 8 wide and 60 pixels of text before the
// centre, the anchor is 100 + 16 = 116 and the text starts at 56. If it is 150 wide it ends at
// 206, so it counts as cut.
TConcPlace PlaceConcText(TCanvas& canvas, const TRect& rect, WideView text, std::int32_t displacement) {
  const std::size_t centre = text.size() / 2;
  const std::int32_t left_width = canvas.TextWidth(text.substr(0, centre));
  const std::int32_t total_width = canvas.TextWidth(text);
  const std::int32_t anchor = rect.left + rect.Width() / 2 + displacement * canvas.TextWidth(u"a");
  TConcPlace p;
  p.x = anchor - left_width;
  p.y = rect.top + std::max(0, (rect.Height() - canvas.TextHeight(text)) / 2);
  p.cut = p.x < rect.left || p.x + total_width > rect.right;
  return p;
}

}  // namespace

bool TMyTextDrawer::DrawConcText(TCanvas& canvas, const TRect& rect, WideView text) const {
  if (text.empty()) return false;
  const TConcPlace p = PlaceConcText(canvas, rect, text, displacement_);
  DrawChunked(canvas, rect, p.x, p.y, text);
  return p.cut;
}

bool TMyTextDrawer::ConcTextCut(TCanvas& canvas, const TRect& rect, WideView text) const {
  return !text.empty() && PlaceConcText(canvas, rect, text, displacement_).cut;
}

}  // namespace cv7
