#include "grid/print_preview.h"

#include <algorithm>
#include <cmath>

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
  page_size_ = TSize{grid.PrintInfo().printable_width, grid.PrintInfo().printable_height};
  page_picture_ = std::move(picture);
  caption_ = grid.Model().ColCount() > 1 ? Format(CVPrinternameAndPortraitOrLandScape,
                                                  {u"PDF", grid.PrintInfo().landscape ? WideString(CVLandscape)
                                                                                      : WideString(CVPortrait)})
                                         : WideString(CVEmptyPrintPreview);
  grid.Invalidate();
  return true;
}

bool TPrintPreview::HandleCommand(TCVAdvStringGrid& grid, std::int32_t command) {
  if (busy_) return false;
  const auto settings_changed = [&] {
    if (grid.fOnSetPrinterInfo) grid.fOnSetPrinterInfo(grid, grid.PrintInfo());
  };
  switch (command) {
    case 256:
    case 257: {
      std::uint16_t key = command == 256 ? vk_NextPrintPage : vk_PreviousPrintPage;
      grid.ComputePages();
      grid.KeyDown(key, 0);
      break;
    }
    case 258:
      settings_changed();
      return BuildPage(grid);
    case 259:
      return grid.HandleCommand(5004);
    case 260:
    case 1340:
      settings_changed();
      break;
    default:
      break;
  }
  grid.ComputePages();
  if (grid.CurrentPage() + 1 < static_cast<std::int32_t>(grid.PageStarts().size())) {
    const std::int32_t first = std::max(1, grid.PageStarts()[static_cast<std::size_t>(grid.CurrentPage())]);
    grid.Model().SetTopRow(first);
    grid.Model().SetCurrent(TGridCoord{grid.Model().Col(), first});
  }
  return BuildPage(grid);
}

TPrintPreview::TShownPage TPrintPreview::PaintPage(TCanvas& target, TSize client) {
  TShownPage shown;
  if (busy_ || !page_picture_) return shown;
  const double zoom = SharedPreviewZoom() / 100.0;
  const std::int32_t w = static_cast<std::int32_t>(std::lround(page_size_.cx * zoom));
  const std::int32_t h = static_cast<std::int32_t>(std::lround(page_size_.cy * zoom));
  limit_ = Point(std::min(0, client.cx - w), std::min(0, client.cy - h));
  offset_ = Point(std::clamp(offset_.X, limit_.X, 0), std::clamp(offset_.Y, limit_.Y, 0));
  shown.image = Rect(offset_.X, offset_.Y, offset_.X + w, offset_.Y + h);
  shown.lx = client.cx - w;
  shown.ly = client.cy - h;
  page_picture_->ReplayOn(target, offset_.X, offset_.Y, zoom);
  return shown;
}

void TPrintPreview::Resize(TSize client) {
  if (page_size_.cy > 0) page_fits_percent = static_cast<std::int32_t>(std::lround(client.cy * 100.0 / page_size_.cy));
  offset_ = Point(0, 0);
}

void TPrintPreview::Drag(std::int32_t dx, std::int32_t dy) {
  offset_ = Point(std::clamp(offset_.X + dx, limit_.X, 0), std::clamp(offset_.Y + dy, limit_.Y, 0));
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
