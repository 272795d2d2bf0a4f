// The print preview of a result grid: the form that shows one rendered page
// at a zoom shared by all previews, with its header and footer edits, the
// portrait, landscape and colour buttons, and the page buttons that send
// commands back to the grid through a cell handler; and the placement of a
// form beside another.
//
// The form keeps the page as a picture from the host's picture maker
// (GridPictureMaker, a cairo recording where a host renders): the grid draws
// the page once (PrepareBlankPage, then the page's cells) and the form
// replays it at any zoom. The form edits the printer record it is given (the
// grid's; not owned) and tells its owner through the settings-changed event.
//
// While the grid builds a page its handler is busy: the form then ignores
// zoom changes and paint requests, and the handler ignores commands.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "components/styled_listbox/tms_styleable_f.h"
#include "platform/base_types.h"
#include "platform/ui/controls.h"
#include "platform/ui/ui_types.h"
#include "stats_headings_dialogs/print_utilities.h"

namespace cv7 {

class TCVAdvStringGrid;
class TCanvas;
class IGridPicture;

// The zoom every preview shows at (per cent), 50 at start.
std::int32_t& SharedPreviewZoom();

// Commands the preview's buttons send to its cell handler.
inline constexpr std::int32_t kPreviewNextPage = 256;
inline constexpr std::int32_t kPreviewPreviousPage = 257;
inline constexpr std::int32_t kPreviewSettingsChanged = 258;
inline constexpr std::int32_t kPreviewPrint = 259;
inline constexpr std::int32_t kPreviewSettingsApplied = 260;
inline constexpr std::int32_t kPreviewHelp = 1340;

// Whoever answers a preview's commands.
class TBaseHandler {
 public:
  virtual ~TBaseHandler() = default;
  // Set while a page is being built: commands, zoom and painting wait.
  bool PrintPreviewBusy = false;
  virtual void HandleCommand(std::int32_t command) = 0;
};

// The grid's own handler: hands commands to the grid (patrao) while the
// grid's preview form is served by this handler and no page is being built.
class TPreviewHandler : public TBaseHandler {
 public:
  explicit TPreviewHandler(TCVAdvStringGrid* a_patrao) : patrao(a_patrao) {}
  void HandleCommand(std::int32_t command) override;
  TCVAdvStringGrid* patrao;
};

// The record's rectangles turned to the record's orientation: each turned
// upright when wider than high, the printable width and height likewise,
// then, in landscape, all turned on their side. Running it twice changes
// nothing more.
void OrientPrinterRecord(TCVPrinter_rec& rec);

class TPrintPreview : public TTMSStylableForm {
 public:
  using SettingsChangedEvent = std::function<void(TPrintPreview&, TCVPrinter_rec&)>;

  // The handler and the record are not owned and must outlive the form; a
  // null record gives the form one of its own.
  TPrintPreview(TComponent* owner, TBaseHandler* cell_handler, SettingsChangedEvent on_print_settings_changed,
                TCVPrinter_rec* print_info);
  ~TPrintPreview() override;

  TBaseHandler* CellHandler() const { return cell_handler_; }
  TCVPrinter_rec& PrintInfo() { return *print_info_; }
  bool Busy() const { return cell_handler_ && cell_handler_->PrintPreviewBusy; }

  // --- zoom --------------------------------------------------------------------
  const std::vector<WideString>& ZoomItems() const { return zoom_items_; }
  // The item the box shows for the shared zoom: the last numeric item at
  // most 5 above it, else "100%".
  WideString SelectedZoomItem() const;
  // The box's text changed: no digits fit the page; a whole number of 10 to
  // 1000 becomes the zoom (added to the items in order when new); any other
  // text keeps the zoom. Ignored while busy.
  void ZoomTextChanged(WideView text);
  std::int32_t page_fits_percent = 100;
  float printer_width_by_height_ratio = 0;
  // The fit-to-page and 100% buttons: their item chosen in the box.
  void FitToPageClicked() { ZoomTextChanged(zoom_items_.front()); }
  void HundredPercentClicked() { ZoomTextChanged(u"100%"); }

  // --- the page (the grid draws it) ----------------------------------------------
  // Forgets the page shown.
  void ClearPage();
  // A new picture of width x height pixels to draw the page on; null
  // without a picture maker.
  TCanvas* NewPageCanvas(std::int32_t width, std::int32_t height);
  // The record turned to its orientation (OrientPrinterRecord), then the
  // paper (in the canvas's pixels, at the record's screen resolution)
  // cross-hatched in pale green with the area inside the margins, one
  // pixel larger each way, white. A record that holds no page gives a
  // white page of the canvas's size.
  void PrepareBlankPage(TCanvas& canvas);
  // Keeps the picture drawn as the page shown; false when there is none.
  bool SaveToAStream();
  const std::string& PageSvg() const { return page_svg_; }
  bool HasPage() const { return page_picture_ != nullptr; }

  // --- showing -------------------------------------------------------------------
  // The document title the printer's name is asked for.
  WideString DocumentTitle;
  // "<printer> (<orientation>)": the print target's name for the document
  // ("" without one) and the record's orientation.
  WideString PrinterAndOrientation() const;
  // Shows the form: the styled form's show, the caption, the edits and
  // boxes from the record, the colour button's picture, a resize pass.
  void Show();
  void Close();
  std::int32_t Shows = 0;

  // --- the header and footer page, the buttons -------------------------------------
  TEdit& EditHeader() { return *edit_header_; }
  TEdit& EditFooter() { return *edit_footer_; }
  TCheckBox& CheckBoxHeaderVisible() { return *check_header_; }
  TCheckBox& CheckBoxFooterVisible() { return *check_footer_; }
  TGenericControl& ColourButton() { return *button_colour_; }
  // Enter in an edit: its text is stored, wanted when not empty.
  void HeaderEditEnter();
  void FooterEditEnter();
  // A "Show" box clicked (or the page left): both texts stored, each wanted
  // when its box is ticked and its text not empty.
  void ShowBoxesClicked();
  void PortraitClicked();
  void LandscapeClicked();
  void ColourClicked();
  void BackClicked() { SendToHandler(kPreviewPreviousPage); }
  void ForwardClicked() { SendToHandler(kPreviewNextPage); }
  void PrintClicked() { SendToHandler(kPreviewPrint); }
  void HelpClicked() { SendToHandler(kPreviewHelp); }
  // Activation tells the handler that the settings may have changed.
  void Activate();
  // The margins and units of the record made its printable sizes, the
  // page's proportions kept, the owner told, and the handler sent 260.
  void ApplySettings();

  // --- painting, resizing, dragging ----------------------------------------------
  // The page shown at the shared zoom in a client area: the image is the
  // page's size in pixels at the zoom, placed at the dragged offset; the
  // page is replayed into it. Nothing while busy or without a page.
  struct TShownPage {
    TRect image;          // where the page went
    std::int32_t lx = 0;  // the most negative left and top the image takes
    std::int32_t ly = 0;
  };
  TShownPage PaintPage(TCanvas& target, TSize client);
  // The client area changed: the zoom that fits the page's height, and
  // the image back at 0,0.
  void Resize(TSize client);
  // A drag by (dx, dy): the image moves, never right of or below 0,0 nor
  // past the most negative place the last paint allowed.
  void Drag(std::int32_t dx, std::int32_t dy);
  TPoint ImageOffset() const { return offset_; }

 private:
  void SendToHandler(std::int32_t command);
  void SetOrientationAndApply(std::uint8_t orientation);

  TBaseHandler* cell_handler_;
  SettingsChangedEvent fPrintSettingsChanged;
  TCVPrinter_rec own_record_;
  TCVPrinter_rec* print_info_;
  TEdit* edit_header_ = nullptr;
  TEdit* edit_footer_ = nullptr;
  TCheckBox* check_header_ = nullptr;
  TCheckBox* check_footer_ = nullptr;
  TGenericControl* button_colour_ = nullptr;
  std::vector<WideString> zoom_items_;
  std::unique_ptr<IGridPicture> drawing_;
  std::string page_svg_;
  std::shared_ptr<IGridPicture> page_picture_;
  TSize drawing_size_;
  TSize page_size_;
  TPoint offset_;
  TPoint limit_;
};

// Where a form of the given size goes beside another form (its bounds) in a
// work area; the other form's place when it is not visible.
TPoint PlaceBeside(const TRect& other, bool other_visible, TSize own, const TRect& work_area);

}  // namespace cv7
