// The print preview of a result grid: the zoom box and its shared zoom, the
// page recorded as SVG bytes through the host's picture maker, the caption,
// and the placement of a form beside another.
//
// The preview keeps the page as the SVG text of a recording (drawn once by
// the grid's page rendering), so a host replays it at any zoom into an
// image; the zoom is shared by all previews.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base_types.h"
#include "platform/ui/ui_types.h"

namespace cv7 {

class TCVAdvStringGrid;
class TCanvas;
class IGridPicture;

// The zoom every preview shows at (per cent), 50 at start.
std::int32_t& SharedPreviewZoom();

class TPrintPreview {
 public:
  TPrintPreview();

  const std::vector<WideString>& ZoomItems() const { return zoom_items_; }
  // The item the box shows for the shared zoom: the last numeric item at
  // most 5 above it, else "100%".
  WideString SelectedZoomItem() const;
  // The box's text changed: no digits fit the page; a whole number of 10 to
  // 1000 becomes the zoom (added to the items in order when new); any other
  // text keeps the zoom. Ignored while the preview is being built.
  void ZoomTextChanged(WideView text);
  std::int32_t page_fits_percent = 100;

  // Renders the grid's current page (paging first) through the host's
  // picture maker and keeps it; false without a maker or a list.
  bool BuildPage(TCVAdvStringGrid& grid);
  const std::string& PageSvg() const { return page_svg_; }
  const WideString& Caption() const { return caption_; }
  bool Busy() const { return busy_; }

  // A command of the preview's buttons: 256 next page, 257 previous page
  // (each only when there is one), 258 the printer settings changed (the
  // owner hears it, the page is rebuilt), 259 print, 260 and 1340 as 258.
  // After any but 258 and 259 the grid's top and current row become the
  // first row of the current page (at least 1) and the page is rebuilt.
  // Ignored while the page is being built; false then.
  bool HandleCommand(TCVAdvStringGrid& grid, std::int32_t command);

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
  TSize PageSize() const { return page_size_; }

  std::vector<WideString> zoom_items_;
  std::string page_svg_;
  std::shared_ptr<IGridPicture> page_picture_;
  TSize page_size_;
  TPoint offset_;
  TPoint limit_;
  WideString caption_;
  bool busy_ = false;
};

// Where a form of the given size goes beside another form (its bounds) in a
// work area; the other form's place when it is not visible.
TPoint PlaceBeside(const TRect& other, bool other_visible, TSize own, const TRect& work_area);

}  // namespace cv7
