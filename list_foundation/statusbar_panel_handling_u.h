// A tool window's status bar as plain state, and the two routines that set
// a panel's text or progress position.
//
// No window exists here: the bar is a list of panels whose text, style and
// progress position a host may read and draw as it likes.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base_types.h"

namespace cv7 {

// Panel styles the progress display switches between.
constexpr Byte kPanelStyleProgress = 8;  // the panel shows a progress bar
constexpr Byte kPanelStyleText = 12;     // the panel shows its text

struct TAdvOfficeStatusPanel {
  WideString Text;
  Byte Style = kPanelStyleText;
  std::int32_t Position = 0;  // progress position, 0..100
};

// A status bar of the office kind: its panels, in order.
class TAdvOfficeStatusBar {
 public:
  explicit TAdvOfficeStatusBar(int panel_count = 0)
      : panels_(panel_count > 0 ? static_cast<std::size_t>(panel_count) : 0) {}

  int PanelCount() const { return static_cast<int>(panels_.size()); }
  void SetPanelCount(int count) { panels_.resize(count > 0 ? static_cast<std::size_t>(count) : 0); }
  // Index errors are assertions.
  TAdvOfficeStatusPanel& Panel(int index);
  const TAdvOfficeStatusPanel& Panel(int index) const;

 private:
  std::vector<TAdvOfficeStatusPanel> panels_;
};

// Sets the text of panel `index` when 0 <= index < the panel count;
// otherwise does nothing. Stops with the assertion "status bar not assigned"
// when bar is null.
void SetStatusPanelText(TAdvOfficeStatusBar* bar, WideView text, int index);

// Sets the progress position of panel `index` to value when 0 <= index < the
// panel count and the position differs; answers whether it did. Stops with
// the assertion "status bar not assigned" when bar is null.
bool SetStatusPanelProgress(TAdvOfficeStatusBar* bar, std::int32_t value, int index);

}  // namespace cv7
