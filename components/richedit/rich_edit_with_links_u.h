// The rich edit of the suite's help-like panes, notes and result
// explanations: it recognises web addresses as its text changes, lets the
// program make any text a link, tells the program when a link is
// double-clicked, marks the e-mail addresses of its text as links, formats
// the word at the caret or the selection, adds bulleted lines, and prints
// itself with a header on the first page.
//
// Safety rules of this unit:
//  1. Link text only reaches the owner's OnHyperlinkClicked event, and only
//     on a double click; the control never opens or runs anything.
//  2. Print always ends: a page that takes no character ends the job
//     instead of starting another page.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/ui/canvas.h"
#include "stats_headings_dialogs/print_utilities.h"
#include "suite/general/rich_edit_base.h"

namespace cv7 {

class TRichEditWithLinks;
using TLinkClicked =
    std::function<void(TRichEditWithLinks& sender, std::int32_t cpMin, std::int32_t cpMax, const WideString& text)>;

// The link colour: pure blue.
inline constexpr TColor kLinkColour = 0xFF0000;

class TRichEditWithLinks : public TRichEdit {
 public:
  TRichEditWithLinks(TComponent* owner, WideView name);

  TLinkClicked FLinkClicked;  // published as OnHyperlinkClicked
  WideString fPrintHeader;    // published as PrintHeader
  TCVPrinter_rec printer_info;

  void SetSelectionHyperlink(bool is_link);
  void SetWordOrSelHyper(bool is_link);
  void SetBackgroundColour(TColor colour);
  void SetWordOrSelBold(bool on) { SetWordOrSelFontStyle(on, CFE_BOLD); }
  void SetWordOrSelItalics(bool on) { SetWordOrSelFontStyle(on, CFE_ITALIC); }
  void SetWordOrSelUnderlined(bool on) { SetWordOrSelFontStyle(on, CFE_UNDERLINE); }
  void SetWordOrSelTextColour(TColor colour);
  void SetWordOrSelBackgroundColour(TColor colour);
  void SetWordOrSelFontname(WideView name);
  void FindAndSelectMailtos();
  void AddAndSetHyperlink(WideView s);
  void AddBulleted(WideView s);
  void ScrollToTop();
  // Prints the whole text through the installed print target, the job
  // titled caption. False when there is no print target, the printer
  // record holds no page, or the document cannot be written.
  bool Print(WideView caption);
  std::int32_t PagesPrinted() const { return pages_printed_; }

 private:
  TCharFormat LinkFormat(bool is_link) const;
  void SetWordOrSelFontStyle(bool on, std::uint32_t style);
  void OnLinkNotice(std::int32_t cp_min, std::int32_t cp_max, bool double_click);
  std::int32_t pages_printed_ = 0;
};

}  // namespace cv7
