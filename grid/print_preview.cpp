#include "grid/print_preview.h"

#include <algorithm>

#include "grid/cv_adv_string_grid.h"
#include "platform/format.h"
#include "platform/scoped_value.h"
#include "suite/general/resource_strings.h"

namespace cv7 {
namespace {

// The number an item shows ("80%" -> 80), or -1 for an item without digits.
std::int64_t ItemNumber(WideView item) {
  std::int64_t n = -1;
  for (char16_t c : item) {
    if (c < u'0' || c > u'9') continue;
    n = (n < 0 ? 0 : n) * 10 + (c - u'0');
    if (n > 1000000) return n;
  }
  return n;
}

}  // namespace

std::int32_t& SharedPreviewZoom() {
  static std::int32_t zoom = 50;
  return zoom;
}

TPrintPreview::TPrintPreview() {
  zoom_items_.emplace_back(CVFitToPage);
  for (int z = 20; z <= 150; z += 10) zoom_items_.push_back(IntToStr(z) + u"%");
}

WideString TPrintPreview::SelectedZoomItem() const {
  WideString chosen = u"100%";
  for (const WideString& item : zoom_items_) {
    const std::int64_t n = ItemNumber(item);
    if (n >= 0 && n <= SharedPreviewZoom() + 5) chosen = item;
  }
  return chosen;
}

void TPrintPreview::ZoomTextChanged(WideView text) {
  if (busy_) return;
  const std::int64_t n = ItemNumber(text);
  if (n < 0) {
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
    if (m > n) {
      zoom_items_.insert(it, item);
      return;
    }
  }
}

bool TPrintPreview::BuildPage(TCVAdvStringGrid& grid) {
  if (!GridPictureMaker() || !grid.CurrentCVList()) return false;
  TScopedValue<bool> busy(busy_, true);
  if (grid.fOnGetPrinterInfo) grid.PrintInfo() = grid.fOnGetPrinterInfo(grid);
  grid.ComputePages();
  auto picture = GridPictureMaker()(grid.PrintInfo().printable_width, grid.PrintInfo().printable_height);
  if (!picture) return false;
  picture->Canvas().Brush.Color = clWhite;
  picture->Canvas().FillRect(Rect(0, 0, grid.PrintInfo().printable_width, grid.PrintInfo().printable_height));
  grid.RenderPage(picture->Canvas(), grid.CurrentPage(), co_preview);
  page_svg_ = picture->Svg();
  caption_ = grid.Model().ColCount() > 1 ? Format(CVPrinternameAndPortraitOrLandScape,
                                                  {u"PDF", grid.PrintInfo().landscape ? WideString(CVLandscape)
                                                                                      : WideString(CVPortrait)})
                                         : WideString(CVEmptyPrintPreview);
  grid.Invalidate();
  return true;
}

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
  const std::int32_t room_below = work_bottom - other.top - other.Height();
  const std::int32_t room_above = other.top;
  if (room_below < room_above)
    p.Y = std::max(0, other.top - own.cy);
  else
    p.Y = std::min(work_bottom - own.cy, other.top + other.Height());
  return p;
}

}  // namespace cv7
