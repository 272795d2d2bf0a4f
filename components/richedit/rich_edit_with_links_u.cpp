/*
 * Formats, links and prints rich text. The formatting setters fill a character format whose mask
 * names the attributes to change and hand it to FormatSelection. Double clicks on links reach the
 * owner through the LinkNotice handler that the constructor installs. Print works in two stages:
 * TPrintLayout measures the text on the first page's canvas and breaks it into lines, then
 * RenderPage draws those lines page after page. Both stages choose fonts through UseFont with the
 * same scale, so the measured widths still hold when the pieces are drawn.
 */
#include "components/richedit/rich_edit_with_links_u.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/ui/ui_services.h"
#include "suite/general/logging_utilities.h"

namespace cv7 {

namespace {

constexpr std::int32_t kBulletIndentPoints = 12;

// One stretch of alike characters placed on a printed line.
struct TPrintPiece {
  // Pixels from the left edge of the print rectangle. PlaceWord first counts it from the start of
  // the word, then shifts it by the word's place on the line.
  std::int32_t x = 0;
  WideString text;
  TCharAttributes attributes;
};

// A printed line: a paragraph, or the part of one that fits the width.
struct TPrintLine {
  // Position in the whole text, not in the paragraph. Print compares these to see whether a page
  // moved forward.
  std::int32_t first_char = 0;
  bool bullet = false;
  std::vector<TPrintPiece> pieces;
};

void UseFont(TCanvas& canvas, const TFont& base, const TCharAttributes& a, double scale) {
  canvas.Font = base;
  canvas.Font.Name = a.face.empty() ? base.Name : a.face;
  canvas.Font.Size = std::max(1, static_cast<std::int32_t>(std::nearbyint(base.Size * scale)));
  canvas.Font.Color = a.text_colour;
  canvas.Font.Bold = (a.effects & CFE_BOLD) != 0;
  canvas.Font.Italic = (a.effects & CFE_ITALIC) != 0;
  canvas.Font.Underline = (a.effects & (CFE_UNDERLINE | CFE_LINK)) != 0;
}

// Lays the text out in lines of at most width pixels, breaking after
// blanks; a word wider than the line stands alone on its line.
class TPrintLayout {
 public:
  // Keeps references to the edit and the canvas, so both must outlive the layout.
  TPrintLayout(const TRichEdit& edit, TCanvas& canvas, std::int32_t width, double scale)
      : edit_(edit), canvas_(canvas), width_(width), scale_(scale) {}

  // Moves the finished lines out, so call it once per layout object.
  std::vector<TPrintLine> Lines() {
    for (std::int32_t k = 0; k < edit_.LineCount(); ++k) LayOutParagraph(k);
    return std::move(lines_);
  }

 private:
  // Cuts the paragraph into words that carry their trailing blanks: "ab  cd" gives "ab  " and
  // "cd". The line is started before the loop, so an empty paragraph still takes up one printed
  // line.
  void LayOutParagraph(std::int32_t k) {
    const std::int32_t start = edit_.LineIndex(k);
    const WideString text = edit_.Line(k);
    // Points to pixels: at 300 pixels per inch scale_ is 3.125, so 12 * 3.125 * 96 / 72 gives 50.
    indent_ = edit_.IsBulleted(k) ? static_cast<std::int32_t>(kBulletIndentPoints * scale_ * 96 / 72) : 0;
    StartLine(start, edit_.IsBulleted(k));
    std::size_t i = 0;
    while (i < text.size()) {
      std::size_t end = i;
      while (end < text.size() && text[end] != u' ') ++end;
      while (end < text.size() && text[end] == u' ') ++end;
      PlaceWord(start, text, i, end);
      i = end;
    }
  }

  void StartLine(std::int32_t first_char, bool bullet) {
    lines_.push_back({first_char, bullet, {}});
    x_ = indent_;
  }

  // Measures the whole word before placing any of it, so a word that changes format halfway is not
  // split between two lines.
  void PlaceWord(std::int32_t paragraph_start, const WideString& text, std::size_t from, std::size_t to) {
    // The word's pieces, one per run it crosses.
    std::vector<TPrintPiece> pieces;
    std::int32_t width = 0;
    for (std::size_t at = from; at < to;) {
      const auto pos = paragraph_start + static_cast<std::int32_t>(at);
      const TCharAttributes a = edit_.AttributesAt(pos);
      std::size_t end = at + 1;
      while (end < to && edit_.AttributesAt(paragraph_start + static_cast<std::int32_t>(end)) == a) ++end;
      TPrintPiece piece{width, text.substr(at, end - at), a};
      UseFont(canvas_, edit_.Font, a, scale_);
      width += canvas_.TextWidth(piece.text);
      pieces.push_back(std::move(piece));
      at = end;
    }
    // With width_ 500, x_ 450 and a word of 80 the sum is 530, so a new line starts. The test on
    // x_ keeps an overlong word from leaving an empty line before it. A continuation line has no
    // bullet but keeps the indent.
    if (x_ > indent_ && x_ + width > width_) StartLine(paragraph_start + static_cast<std::int32_t>(from), false);
    for (TPrintPiece& piece : pieces) {
      // Done after the possible line break, when x_ is final.
      piece.x += x_;
      lines_.back().pieces.push_back(std::move(piece));
    }
    x_ += width;
  }

  const TRichEdit& edit_;
  TCanvas& canvas_;
  std::int32_t width_;
  double scale_;
  std::int32_t x_ = 0;
  std::int32_t indent_ = 0;
  std::vector<TPrintLine> lines_;
};

// Draws lines from first on while they fit the rectangle; answers the
// first line that did not fit (first itself when none did).
std::size_t RenderPage(TCanvas& canvas, const TFont& base, const std::vector<TPrintLine>& lines, std::size_t first,
                       const TRect& rect, std::int32_t line_height, double scale) {
  std::int32_t y = rect.top;
  std::size_t k = first;
  // Only whole lines are drawn: with a top of 0, a bottom of 100 and a line height of 30, lines go
  // at 0, 30 and 60, and the one at 90 is left for the next page.
  for (; k < lines.size() && y + line_height <= rect.bottom; ++k, y += line_height) {
    if (lines[k].bullet) {
      UseFont(canvas, base, TCharAttributes{0, clBlack, clWhite, base.Name}, scale);
      canvas.Brush.Style = TBrushStyle::bsClear;
      canvas.TextOut(rect.left, y, u"\u2022");
    }
    for (const TPrintPiece& piece : lines[k].pieces) {
      UseFont(canvas, base, piece.attributes, scale);
      // Sets the solid style again for each piece, because drawing a bullet or the header leaves
      // the brush clear.
      canvas.Brush = TBrush{piece.attributes.back_colour, TBrushStyle::bsSolid};
      canvas.TextOut(rect.left + piece.x, y, piece.text);
    }
  }
  return k;
}

}  // namespace

TRichEditWithLinks::TRichEditWithLinks(TComponent* owner, WideView name) : TRichEdit(owner, name) {
  SetMargins(1.0f, 1.5f, 1.0f, 1.0f, 0, printer_info);
  AutoUrlDetect = true;
  Publish(u"PrintHeader", {[this] { return TPropValue(fPrintHeader); },
                           [this](const TPropValue& v) {
                             // A value of another type is refused and the header keeps its old
                             // text.
                             if (!std::holds_alternative<WideString>(v)) return false;
                             fPrintHeader = std::get<WideString>(v);
                             return true;
                           }});
  LinkNotice = [this](std::int32_t cp_min, std::int32_t cp_max, bool double_click) {
    OnLinkNotice(cp_min, cp_max, double_click);
  };
}

void TRichEditWithLinks::OnLinkNotice(std::int32_t cp_min, std::int32_t cp_max, bool double_click) {
  if (!double_click || !FLinkClicked) return;
  // cp_max is exclusive: 10 and 25 give the 15 characters from 10 to 24.
  const WideString text = Text().substr(static_cast<std::size_t>(cp_min), static_cast<std::size_t>(cp_max - cp_min));
  FLinkClicked(*this, cp_min, cp_max, text);
}

// The mask names colour, link and underline in both cases, so removing a link touches the same
// attributes that setting it did, while bold, italic and face stay as they are.
TCharFormat TRichEditWithLinks::LinkFormat(bool is_link) const {
  TCharFormat f;
  f.mask = CFM_COLOR | CFM_LINK | CFM_UNDERLINE;
  if (is_link) {
    f.effects = CFE_LINK | CFE_UNDERLINE;
    f.text_colour = kLinkColour;
  } else {
    f.text_colour = Font.Color;
  }
  return f;
}

void TRichEditWithLinks::SetSelectionHyperlink(bool is_link) { FormatSelection(LinkFormat(is_link)); }

// The second argument extends the change to the word at the caret, which SetSelectionHyperlink
// does not ask for.
void TRichEditWithLinks::SetWordOrSelHyper(bool is_link) { FormatSelection(LinkFormat(is_link), true); }

void TRichEditWithLinks::SetBackgroundColour(TColor colour) {
  Color = colour;
  Invalidate();
}

// One value serves as mask and effect because the CFE_ bits for bold, italic and underline equal
// their CFM_ mask bits. Switching off keeps the mask and clears the effect.
void TRichEditWithLinks::SetWordOrSelFontStyle(bool on, std::uint32_t style) {
  TCharFormat f;
  f.mask = style;
  f.effects = on ? style : 0;
  FormatSelection(f, true);
}

void TRichEditWithLinks::SetWordOrSelTextColour(TColor colour) {
  TCharFormat f;
  f.mask = CFM_COLOR;
  f.text_colour = ColorToRGB(colour);
  FormatSelection(f, true);
}

void TRichEditWithLinks::SetWordOrSelBackgroundColour(TColor colour) {
  TCharFormat f;
  f.mask = CFM_BACKCOLOR;
  f.back_colour = ColorToRGB(colour);
  FormatSelection(f, true);
}

void TRichEditWithLinks::SetWordOrSelFontname(WideView name) {
  TCharFormat f;
  f.mask = CFM_FACE;
  // Longer names are cut to kMaxFaceNameChars.
  f.face = WideString(name.substr(0, kMaxFaceNameChars));
  FormatSelection(f, true);
}

// Widens each @ both ways up to a blank, a control character or an angle bracket. In "<ab@cd>" the
// @ is at 3, begin becomes 1 and end 6, so five characters are linked and the search resumes at 7.
// Only formatting changes, so positions in the copied text stay valid throughout.
void TRichEditWithLinks::FindAndSelectMailtos() {
  BeginUpdate();
  const WideString text = Text();
  const auto length = static_cast<std::int32_t>(text.size());
  std::size_t start = 0;
  for (std::size_t at; (at = text.find(u'@', start)) != WideString::npos;) {
    auto begin = static_cast<std::int32_t>(at);
    while (begin > 0 && text[static_cast<std::size_t>(begin - 1)] > u' ' &&
           text[static_cast<std::size_t>(begin - 1)] != u'<')
      --begin;
    auto end = static_cast<std::int32_t>(at) + 1;
    while (end < length && text[static_cast<std::size_t>(end)] > u' ' && text[static_cast<std::size_t>(end)] != u'>')
      ++end;
    SetSel(begin, end - begin);
    SetSelectionHyperlink(true);
    // Skips the character that ended the address. At the end of the text this lies past the last
    // position, where find answers npos.
    start = static_cast<std::size_t>(end) + 1;
  }
  EndUpdate();
  Invalidate();
}

void TRichEditWithLinks::AddAndSetHyperlink(WideView s) {
  const std::int32_t at = GetTextLen();
  SetSel(at, 1);
  ReplaceSel(s);
  // The added text itself becomes the link.
  FormatRange(at, static_cast<std::int32_t>(s.size()), LinkFormat(true));
  SetSel(GetTextLen(), 0);
  ReplaceSel(u"\n");
  // The line break is expressly made plain, so that the link format stops at the added text.
  FormatRange(GetTextLen() - 1, 1, LinkFormat(false));
}

void TRichEditWithLinks::AddBulleted(WideView s) {
  SetSel(GetTextLen(), 0);
  // The break goes before the new line, not after it, so the first bullet in an empty control has
  // no blank line above it.
  WideString line = GetTextLen() > 0 ? WideString(u"\n") : WideString();
  line += s;
  ReplaceSel(line);
  // Selecting the last character finds the line just added: adding "abc" to 20 characters gives
  // 24, and position 23 lies on the new line.
  SetSel(GetTextLen() - 1, 1);
  SetBulleted(LineFromChar(SelStart()), true);
}

void TRichEditWithLinks::ScrollToTop() {
  // A hidden control cannot take the focus, so nothing is done for it.
  if (!Visible) return;
  SetFocus();
  SetSel(0, 0);
  ScrollCaret();
}

bool TRichEditWithLinks::Print(WideView caption) {
  pages_printed_ = 0;
  SetPrinterSizesToMargins(printer_info.LeftMargin(), printer_info.TopMargin(), printer_info.RightMargin(),
                           printer_info.BottomMargin(), printer_info.Units(), printer_info);
  const TPrintRect page = printer_info.PageRectPixels();
  const TPrintRect r = printer_info.PrintableRectPixels();
  const std::int32_t ppi = printer_info.PrinterPixelsPerInch();
  const TRect rect = Rect(r.left, r.top, r.right, r.bottom);
  if (ppi < 1 || page.right - page.left < 1 || page.bottom - page.top < 1 || rect.IsEmpty()) {
    AddToLogFile(std::string_view("rich edit: nothing printed, the printer record holds no page"));
    return false;
  }
  std::unique_ptr<IPrintTarget> target = NewPrintTarget();
  if (!target || !target->BeginDoc(caption, page.right - page.left, page.bottom - page.top, ppi)) return false;
  TCanvas* canvas = target->NewPage();
  if (canvas == nullptr) return false;
  // Screen sizes count as 96 pixels per inch, so a 600 ppi printer gives 6.25.
  const double scale = ppi / 96.0;
  // Laid out once, on the first page's canvas, and used for every page.
  const std::vector<TPrintLine> lines = TPrintLayout(*this, *canvas, rect.Width(), scale).Lines();
  UseFont(*canvas, Font, DefaultAttributes(), scale);
  // One height, taken from the default font, serves all lines.
  const std::int32_t line_height = canvas->TextHeight(u"Ag");
  if (!fPrintHeader.empty()) {
    canvas->Font = TFont{u"Arial", std::max(1, static_cast<std::int32_t>(std::nearbyint(10 * scale))), clBlack};
    canvas->Brush.Style = TBrushStyle::bsClear;
    // The header stands above the text rectangle by twice its own height: top 300 and height 42
    // put it at 216. It is drawn before the page loop, hence on the first page only.
    canvas->TextOut(rect.left, rect.top - 2 * canvas->TextHeight(fPrintHeader), fPrintHeader);
  }
  // Past the last line it answers the text length, which ends the loop below. An empty last
  // paragraph also starts there, so it never gets a page to itself.
  const auto first_char = [&](std::size_t k) { return k < lines.size() ? lines[k].first_char : GetTextLen(); };
  for (std::size_t at = 0;;) {
    const std::size_t next = RenderPage(*canvas, Font, lines, at, rect, line_height, scale);
    ++pages_printed_;
    // A page that took nothing would be followed by the same page for ever.
    if (next >= lines.size() || first_char(next) >= GetTextLen() || next == at || first_char(next) <= first_char(at))
      break;
    canvas = target->NewPage();
    if (canvas == nullptr) break;
    // With 100 lines and 40 to a page, at takes the values 0, 40 and 80, and three pages are
    // counted.
    at = next;
  }
  return target->EndDoc();
}

}  // namespace cv7
