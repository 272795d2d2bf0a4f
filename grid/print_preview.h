// The print preview of a result grid: the zoom box and its shared zoom, the
// page recorded as SVG bytes through the host's picture maker, the caption,
// and the placement of a form beside another.
//
// The preview keeps the page as the SVG text of a recording (drawn once by
// the grid's page rendering), so a host replays it at any zoom into an
// image; the zoom is shared by all previews.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base_types.h"
#include "platform/ui/ui_types.h"

namespace cv7 {

class TCVAdvStringGrid;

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

 private:
  std::vector<WideString> zoom_items_;
  std::string page_svg_;
  WideString caption_;
  bool busy_ = false;
};

// Where a form of the given size goes beside another form (its bounds) in a
// work area; the other form's place when it is not visible.
TPoint PlaceBeside(const TRect& other, bool other_visible, TSize own, const TRect& work_area);

}  // namespace cv7
