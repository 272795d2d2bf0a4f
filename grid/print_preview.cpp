/*
 * Edits a printer record, holds one page as a recorded picture and replays it at a shared zoom. A
 * page is built in a fixed order: NewPageCanvas, PrepareBlankPage, the grid's own drawing, then
 * SaveToAStream, which makes it the page that PaintPage shows. Changes to the record end in
 * ApplySettings, which brings sizes up to date before telling the owner and then the cell handler.
 * PaintPage also sets the limits that Drag works within.
 */
#include "grid/print_preview.h"

#include <algorithm>
#include <cmath>

#include "components/styled_listbox/tool_imagelist_master.h"
#include "grid/cv_adv_string_grid.h"
#include "platform/format.h"
#include "platform/ui/ui_services.h"
#include "suite/general/resource_strings.h"

namespace cv7 {
namespace {

// The number an item shows ("80%" -> 80), or -1 for an item without digits.
std::int64_t ItemNumber(WideView item) {
  // Starting at -1 keeps "no digits" apart from a real 0; ZoomTextChanged takes -1 as the wish to
  // fit the page. Other characters are skipped wherever they stand.
  std::int64_t n = -1;
  for (char16_t c : item) {
    if (c < u'0' || c > u'9') continue;
    n = (n < 0 ? 0 : n) * 10 + (c - u'0');
    // Stopping here keeps a long run of digits from overflowing; ZoomTextChanged refuses anything
    // above 1000 anyway.
    if (n > 1000000) return n;
  }
  return n;
}

// Icon tags of the buttons' pictures.
constexpr std::int32_t kIcon100 = 325, kIconFit = 144, kIconPrint = 4, kIconPortrait = 261, kIconLandscape = 260,
                       kIconColour = 60, kIconMonochrome = 262, kIconBack = 204, kIconForward = 203, kIconHelp = 144;

bool WiderThanHigh(const TPrintRect& r) { return r.bottom < r.right; }

// Rounds to the nearest pixel rather than cutting off: 210 mm at 96 pixels per inch, with 25.4 mm
// to the inch, is 793.7 and gives 794.
std::int32_t MmToPixels(std::int32_t mm, std::int32_t ppi) {
  return static_cast<std::int32_t>(std::nearbyint(static_cast<long double>(mm) / kInchToMm * ppi));
}

}  // namespace

// Returned by reference to one static value, so a write through it changes the zoom of all
// previews at once.
std::int32_t& SharedPreviewZoom() {
  static std::int32_t zoom = 50;
  return zoom;
}

// Everything is first brought upright and only then turned for landscape, so the result does not
// depend on how the record came in. A printable size of 3000 x 2000 in landscape becomes 2000 x
// 3000 and then 3000 x 2000 again; without the first step a second call would turn it back
// upright.
void OrientPrinterRecord(TCVPrinter_rec& rec) {
  constexpr std::size_t kRects[] = {TCVPrinter_rec::kPageRectMMOffset, TCVPrinter_rec::kMarginRectMMOffset,
                                    TCVPrinter_rec::kPrintableRectPixelsOffset, TCVPrinter_rec::kPageRectPixelsOffset};
  const auto swap_sizes = [&] {
    const std::int32_t w = rec.PrintableWidth();
    rec.SetInt32(TCVPrinter_rec::kPrintableWidthOffset, rec.PrintableHeight());
    rec.SetInt32(TCVPrinter_rec::kPrintableHeightOffset, w);
  };
  for (std::size_t offset : kRects) {
    TPrintRect r = rec.GetRect(offset);
    if (WiderThanHigh(r)) {
      InvertTheRect(r);
      rec.SetRect(offset, r);
    }
  }
  if (rec.PrintableHeight() < rec.PrintableWidth()) swap_sizes();
  if (rec.Orientation() != po_landscape) return;
  swap_sizes();
  for (std::size_t offset : kRects) {
    TPrintRect r = rec.GetRect(offset);
    InvertTheRect(r);
    rec.SetRect(offset, r);
  }
}

// ===========================================================================
// The handler
// ===========================================================================

void TPreviewHandler::HandleCommand(std::int32_t command) {
  // A command that arrives while a page is being built is dropped, not kept for later.
  if (PrintPreviewBusy || !patrao) return;
  const TPrintPreview* form = patrao->PrintPreviewForm();
  // The grid obeys only the handler that its present preview form was made with, so a handler
  // belonging to another form has no effect.
  if (!form || form->CellHandler() != this) return;
  patrao->PreviewHandlerCommand(command);
}

// ===========================================================================
// The form
// ===========================================================================

TPrintPreview::TPrintPreview(TComponent* owner, TBaseHandler* cell_handler,
                             SettingsChangedEvent on_print_settings_changed, TCVPrinter_rec* print_info)
    : TTMSStylableForm(owner, u"CVFormPrintPreview"),
      cell_handler_(cell_handler),
      fPrintSettingsChanged(std::move(on_print_settings_changed)),
      print_info_(print_info ? print_info : &own_record_) {
  Caption = u"Print Preview";
  const auto button = [&](WideView name, std::int32_t icon) -> TGenericControl& {
    auto& b = Create<TGenericControl>(name, TComponentKind::GlowButton, true);
    b.Tag = icon;
    SetImagesAndNumberForButton(b, icon);
    return b;
  };
  button(u"AdvGlowButton100", kIcon100);
  button(u"AdvGlowButtonFitToPage", kIconFit);
  button(u"AdvGlowButtonPrint", kIconPrint);
  button(u"AdvGlowButtonPortrait", kIconPortrait);
  button(u"AdvGlowButtonLandscape", kIconLandscape);
  // The only button whose pointer is kept, because Show and ColourClicked change its picture
  // later.
  button_colour_ = &button(u"AdvGlowButtonColour", kIconColour);
  button(u"AdvGlowButtonBackOne", kIconBack);
  button(u"AdvGlowButtonForwardAPage", kIconForward);
  button(u"AdvGlowButtonHelp", kIconHelp);
  edit_header_ = &Create<TEdit>(u"EditHeader");
  edit_footer_ = &Create<TEdit>(u"EditFooter");
  check_header_ = &Create<TCheckBox>(u"CheckBoxHeaderVisible");
  check_footer_ = &Create<TCheckBox>(u"CheckBoxFooterVisible");
  check_header_->Caption = check_footer_->Caption = u"Show";
  page_fits_percent = SharedPreviewZoom();
  // This already calls the owner's event and the cell handler from inside the constructor, so both
  // must be ready for use before the form is created.
  ApplySettings();
  // Must stay the first item, since FitToPageClicked takes the front of the list.
  zoom_items_.emplace_back(CVFitToPage);
  for (int z = 20; z <= 150; z += 10) zoom_items_.push_back(IntToStr(z) + u"%");
}

// Defined here because the header only declares IGridPicture, and the unique_ptr member needs the
// complete type to delete it.
TPrintPreview::~TPrintPreview() = default;

WideString TPrintPreview::SelectedZoomItem() const {
  WideString chosen = u"100%";
  for (const WideString& item : zoom_items_) {
    const std::int64_t n = ItemNumber(item);
    // The items ascend, so the last one that passes is the nearest. Zoom 84 allows up to 89 and
    // picks "80%"; zoom 85 allows 90 and picks "90%". Zoom 12, set in another preview, may match
    // nothing here and leaves "100%".
    if (n >= 0 && n <= SharedPreviewZoom() + 5) chosen = item;
  }
  return chosen;
}

void TPrintPreview::ZoomTextChanged(WideView text) {
  if (Busy()) return;
  const std::int64_t n = ItemNumber(text);
  if (n < 0) {
    // Uses the percentage worked out by the last Resize that had a page; before that it is the
    // shared zoom this form was created with.
    SharedPreviewZoom() = page_fits_percent;
    return;
  }
  if (n < 10 || n > 1000) return;
  SharedPreviewZoom() = static_cast<std::int32_t>(n);
  const WideString item = IntToStr(n) + u"%";
  if (std::find(zoom_items_.begin(), zoom_items_.end(), item) != zoom_items_.end()) return;
  for (auto it = zoom_items_.begin(); it != zoom_items_.end(); ++it) {
    const std::int64_t m = ItemNumber(*it);
    if (m == n) return;
    // The new item goes before the first larger one, so 85 lands between "80%" and "90%". An item
    // without digits counts as -1 and is passed over, which keeps it in front.
    if (m > n) {
      zoom_items_.insert(it, item);
      return;
    }
  }
}

void TPrintPreview::ClearPage() {
  drawing_.reset();
  page_picture_.reset();
  page_svg_.clear();
  // A zero size also makes Resize leave page_fits_percent alone, so no division by a missing page
  // height takes place.
  page_size_ = TSize{};
}

// Drops a drawing that was not saved but leaves the page on show untouched until SaveToAStream.
// The canvas belongs to drawing_, so the pointer must not be used once that picture is gone.
TCanvas* TPrintPreview::NewPageCanvas(std::int32_t width, std::int32_t height) {
  drawing_.reset();
  if (!GridPictureMaker() || width < 1 || height < 1) return nullptr;
  drawing_ = GridPictureMaker()(width, height);
  drawing_size_ = TSize{width, height};
  return drawing_ ? &drawing_->Canvas() : nullptr;
}

void TPrintPreview::PrepareBlankPage(TCanvas& canvas) {
  TCVPrinter_rec& rec = *print_info_;
  canvas.Pen.Style = TPenStyle::psSolid;
  canvas.Brush.Style = TBrushStyle::bsSolid;
  canvas.Brush.Color = clWhite;
  const TPrintRect page_mm = rec.PageRectMM();
  if (rec.Filled() == 0 || page_mm.right <= page_mm.left || page_mm.bottom <= page_mm.top) {
    canvas.FillRect(Rect(0, 0, drawing_size_.cx, drawing_size_.cy));
    return;
  }
  // Must run before the rectangles are read for drawing; page_mm above was taken earlier and
  // serves only the test for an empty page.
  OrientPrinterRecord(rec);
  const std::int32_t ppi = rec.ScreenPixelsPerInch() > 0 ? rec.ScreenPixelsPerInch() : 96;
  const auto to_pixels = [&](const TPrintRect& r) {
    return Rect(MmToPixels(r.left, ppi), MmToPixels(r.top, ppi), MmToPixels(r.right, ppi), MmToPixels(r.bottom, ppi));
  };
  const TColor hatch = RGB(192, 220, 192);
  canvas.Pen.Color = hatch;
  canvas.Brush.Color = hatch;
  canvas.Brush.Style = TBrushStyle::bsCross;
  // The whole paper is hatched first and the inner area painted white over it, which leaves the
  // hatching in the margins alone.
  canvas.FillRect(to_pixels(rec.PageRectMM()));
  TRect inside = to_pixels(rec.MarginRectMM());
  inside = Rect(inside.left - 1, inside.top - 1, inside.right + 1, inside.bottom + 1);
  canvas.Brush.Style = TBrushStyle::bsSolid;
  canvas.Brush.Color = clWhite;
  canvas.FillRect(inside);
}

bool TPrintPreview::SaveToAStream() {
  if (!drawing_) return false;
  // The SVG and the size are taken before the move, which empties drawing_. A second call without
  // a new drawing therefore returns false and keeps the page shown.
  page_svg_ = drawing_->Svg();
  page_size_ = drawing_size_;
  page_picture_ = std::move(drawing_);
  return true;
}

WideString TPrintPreview::PrinterAndOrientation() const {
  const WideString orientation =
      print_info_->Orientation() == po_landscape ? WideString(CVLandscape) : WideString(CVPortrait);
  return Format(CVPrinternameAndPortraitOrLandScape, {PrintTargetName(DocumentTitle), orientation});
}

void TPrintPreview::Show() {
  Visible = true;
  ++Shows;
  FormShow();
  Caption = PrinterAndOrientation();
  // The edits and boxes are refilled from the record at each show, so text typed but never stored
  // is lost here.
  check_header_->Checked = print_info_->HeaderWanted();
  check_footer_->Checked = print_info_->FooterWanted();
  edit_header_->Text = print_info_->HeaderText();
  edit_footer_->Text = print_info_->FooterText();
  const std::int32_t colour_icon = print_info_->Monochrome() ? kIconMonochrome : kIconColour;
  button_colour_->Tag = colour_icon;
  SetImagesAndNumberForButton(*button_colour_, colour_icon);
  offset_ = Point(0, 0);
  Repaint();
}

void TPrintPreview::Close() { Visible = false; }

void TPrintPreview::SendToHandler(std::int32_t command) {
  if (cell_handler_) cell_handler_->HandleCommand(command);
}

// The order matters: the sizes are computed first, so the ratio and the owner's callback see the
// new ones, and the handler hears last. A page 2100 wide and 2970 high gives a ratio of about
// 0.707; one without height gives 0 instead of a division by zero.
void TPrintPreview::ApplySettings() {
  TCVPrinter_rec& rec = *print_info_;
  SetPrinterSizesToMargins(rec.LeftMargin(), rec.TopMargin(), rec.RightMargin(), rec.BottomMargin(), rec.Units(), rec);
  const TPrintRect page = rec.PageRectPixels();
  const std::int32_t h = page.bottom - page.top;
  printer_width_by_height_ratio = h > 0 ? static_cast<float>(page.right - page.left) / static_cast<float>(h) : 0.0f;
  if (fPrintSettingsChanged) fPrintSettingsChanged(*this, rec);
  SendToHandler(kPreviewSettingsApplied);
}

void TPrintPreview::HeaderEditEnter() {
  SetHeader(edit_header_->Text, *print_info_);
  // Here the text alone decides; the "Show" box is neither read nor changed, unlike in
  // ShowBoxesClicked.
  SetHeaderWanted(!edit_header_->Text.empty(), *print_info_);
  ApplySettings();
}

void TPrintPreview::FooterEditEnter() {
  SetFooter(edit_footer_->Text, *print_info_);
  SetFooterWanted(!edit_footer_->Text.empty(), *print_info_);
  ApplySettings();
}

void TPrintPreview::ShowBoxesClicked() {
  SetHeader(edit_header_->Text, *print_info_);
  SetFooter(edit_footer_->Text, *print_info_);
  SetHeaderWanted(check_header_->Checked && !edit_header_->Text.empty(), *print_info_);
  SetFooterWanted(check_footer_->Checked && !edit_footer_->Text.empty(), *print_info_);
  ApplySettings();
}

void TPrintPreview::SetOrientationAndApply(std::uint8_t orientation) {
  // Stored before ApplySettings, which passes this same record on to the owner.
  SetOrientation(orientation, *print_info_);
  ApplySettings();
  Repaint();
}

void TPrintPreview::PortraitClicked() { SetOrientationAndApply(po_portrait); }
void TPrintPreview::LandscapeClicked() { SetOrientationAndApply(po_landscape); }

void TPrintPreview::ColourClicked() {
  // Switched first, because the picture chosen next reflects the mode now in force.
  print_info_->SetMonochrome(!print_info_->Monochrome());
  const std::int32_t colour_icon = print_info_->Monochrome() ? kIconMonochrome : kIconColour;
  button_colour_->Tag = colour_icon;
  SetImagesAndNumberForButton(*button_colour_, colour_icon);
  ApplySettings();
  Repaint();
}

void TPrintPreview::Activate() {
  FormActivate();
  SendToHandler(kPreviewSettingsChanged);
}

TPrintPreview::TShownPage TPrintPreview::PaintPage(TCanvas& target, TSize client) {
  TShownPage shown;
  if (Busy() || !page_picture_) return shown;
  const double zoom = SharedPreviewZoom() / 100.0;
  const std::int32_t w = static_cast<std::int32_t>(std::lround(page_size_.cx * zoom));
  const std::int32_t h = static_cast<std::int32_t>(std::lround(page_size_.cy * zoom));
  // Capped at 0 so that the lower bound never exceeds the upper one, as std::clamp requires. A
  // page of 800 x 1000 at 50% is 400 x 500; in a client area of 300 x 600 the limits are -100 and
  // 0.
  limit_ = Point(std::min(0, client.cx - w), std::min(0, client.cy - h));
  // Clamped again at each paint, because a smaller zoom or a larger client area can leave the old
  // offset out of range.
  offset_ = Point(std::clamp(offset_.X, limit_.X, 0), std::clamp(offset_.Y, limit_.Y, 0));
  shown.image = Rect(offset_.X, offset_.Y, offset_.X + w, offset_.Y + h);
  // Unlike limit_, these are not capped at 0: they are positive when the page is smaller than the
  // client area.
  shown.lx = client.cx - w;
  shown.ly = client.cy - h;
  page_picture_->ReplayOn(target, offset_.X, offset_.Y, zoom);
  return shown;
}

void TPrintPreview::Resize(TSize client) {
  // Only the percentage is remembered; the shared zoom stays as it is until the fit item is
  // chosen. A client height of 600 with a page height of 1000 gives 60.
  if (page_size_.cy > 0) page_fits_percent = static_cast<std::int32_t>(std::lround(client.cy * 100.0 / page_size_.cy));
  offset_ = Point(0, 0);
}

void TPrintPreview::Drag(std::int32_t dx, std::int32_t dy) {
  offset_ = Point(std::clamp(offset_.X + dx, limit_.X, 0), std::clamp(offset_.Y + dy, limit_.Y, 0));
}

// Tries the side with more room, keeping the other form's top. In a work area 1920 wide, with the
// other form at 100 and 800 wide, a form 600 wide has 1020 free on the right against 100 on the
// left and goes to x = 900.
TPoint PlaceBeside(const TRect& other, bool other_visible, TSize own, const TRect& work) {
  if (!other_visible) return Point(other.left, other.top);
  const std::int32_t work_right = work.right, work_bottom = work.bottom;
  TPoint p;
  bool fits = false;
  const std::int32_t room_right = work_right - other.left - other.Width();
  const std::int32_t room_left = other.left;
  if (room_right < room_left) {
    const std::int32_t left = other.left - own.cx;
    fits = left >= 0;
    p.X = std::max(0, left);
  } else {
    const std::int32_t beside = other.left + other.Width();
    p.X = std::min(work_right - own.cx, beside);
    fits = beside <= work_right - own.cx;
  }
  if (fits) {
    p.Y = other.top;
    return p;
  }
  // Reached when the form is too wide for the better side: X is already held at the work area's
  // edge, and the form moves above or below, whichever has more room.
  const std::int32_t room_below = work_bottom - other.top - other.Height();
  const std::int32_t room_above = other.top;
  if (room_below < room_above)
    p.Y = std::max(0, other.top - own.cy);
  else
    p.Y = std::min(work_bottom - own.cy, other.top + other.Height());
  return p;
}

}  // namespace cv7
