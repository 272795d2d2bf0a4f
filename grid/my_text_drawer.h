// The text drawer of the result grid: where a cell's text goes, how search
// words are picked out, how a concordance line is laid out, and the colours
// of monochrome output.
//
// The drawer's rules:
//  1. Placement (GetPlaceXForLineWidth): alignment 1 (left) puts the text at
//     the cell's left plus the margin; 2 (right) and 3 (decimal) end it at
//     the right less the margin; 0 (centre) and anything else centre it
//     ((width - text width) div 2 from the left, never left of the margin).
//  2. Chunked drawing (DrawChunked): the text is cut into chunks at every
//     occurrence of a search word (compared ignoring case, ASCII and the
//     simple case mapping of the other letters); at one place the longest
//     search word wins, and the search resumes after it. Plain chunks are
//     drawn in the current colour record's font colour, found chunks in the
//     search colour record's font colour on its background. Chunks follow
//     one another by their measured widths; nothing is drawn outside the
//     clip rectangle.
//  3. Concordance lines (DrawConcText): the line's centre is the first code
//     unit of the search word, at index size div 2 (the list centres the
//     word that way). That unit's left edge stands at the cell's horizontal
//     centre plus the displacement times the width of "a"; the text is
//     drawn from there leftwards and rightwards, clipped to the cell, with
//     search words picked out as in rule 2. The answer says whether any of
//     it fell outside the cell (the text was cut).
//  4. Monochrome: black text on white, picked-out chunks underlined in
//     black rather than coloured, whatever the colour records say.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base_types.h"
#include "platform/ui/canvas.h"

namespace cv7 {

// Five 32-bit words: font colour, second colour, background, selected
// background, typeface (bit 0 bold, bit 1 italic, bit 2 underline).
struct TMyCanvasColourRecAndTypeface {
  TColor font_colour = clBlack;
  TColor second_colour = clNavy;
  TColor background = clWhite;
  TColor selected_background = RGB(204, 232, 255);
  std::int32_t typeface = 0;
  friend bool operator==(const TMyCanvasColourRecAndTypeface&, const TMyCanvasColourRecAndTypeface&) = default;
};

// The standard colours: black on white, search words red on light yellow.
TMyCanvasColourRecAndTypeface StandardNormalColours();
TMyCanvasColourRecAndTypeface StandardSearchColours();

// Applies a colour record's typeface bits to a font.
void ApplyTypeface(TFont& font, std::int32_t typeface);

class TMyTextDrawer {
 public:
  TMyTextDrawer();

  TMyCanvasColourRecAndTypeface colours;
  TMyCanvasColourRecAndTypeface search_colours;
  bool right_to_left = false;
  bool monochrome = false;

  std::int32_t HorizontalDisplacement() const { return displacement_; }
  // Stores the value as given (the grid's move limits it).
  void SetHorizontalDisplacement(std::int32_t n) { displacement_ = n; }

  void AddSearchWord(WideView word);
  // Removes one search word (every copy of it); false when it was not there.
  bool RemoveSearchWord(WideView word);
  void ClearSearchWords() { search_words_.clear(); }
  const std::vector<WideString>& SearchWords() const { return search_words_; }

  std::int32_t GetPlaceXForLineWidth(Byte alignment, const TRect& rect, std::int32_t text_width,
                                     std::int32_t margin) const;

  // The text in chunks (rule 2) from (x, y), clipped to clip. A caller that
  // measured the text passes its width, so a text inside the clip is drawn
  // without clipping (clipping costs most on PDF pages).
  void DrawChunked(TCanvas& canvas, const TRect& clip, std::int32_t x, std::int32_t y, WideView text,
                   std::int32_t known_width = -1) const;
  // A concordance line in rect (rule 3); true when some of it was cut.
  bool DrawConcText(TCanvas& canvas, const TRect& rect, WideView text) const;
  // Whether DrawConcText would cut the line (measured, nothing drawn).
  bool ConcTextCut(TCanvas& canvas, const TRect& rect, WideView text) const;

  // A text's chunks: (start, length, found) in order, covering the text.
  struct TChunk {
    std::size_t start = 0;
    std::size_t length = 0;
    bool found = false;
    friend bool operator==(const TChunk&, const TChunk&) = default;
  };
  std::vector<TChunk> Chunks(WideView text) const;

 private:
  void DrawChunk(TCanvas& canvas, const TRect& clip, std::int32_t x, std::int32_t y, WideView part, bool found,
                 bool inside = false) const;

  std::vector<WideString> search_words_;
  std::int32_t displacement_ = 0;
};

}  // namespace cv7
