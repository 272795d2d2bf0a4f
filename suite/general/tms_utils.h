// The suite's visual styles: the current style and the colours of each of
// the 13 office styles (our own choice of colours, listed in
// docs/ARCHITECTURE.md). Styles are numbered as the settings name them
// (suite/settings/setting_names: 0 blue ... 7 silver and yellow, the
// default ... 12 office 2010 black); a number outside 0..12 takes style 7.
#pragma once

#include <cstdint>

#include "platform/ui/ui_types.h"

namespace cv7 {

inline constexpr int kTMSStyleCount = 13;
inline constexpr int kDefaultTMSStyle = 7;

// The current style of every form and control (7 at load). Interface thread only.
extern int GlobalTMSStyle;

struct TTMSStyleColours {
  TColor base_background;
  TColor base_text;
  TColor highlight_background;
  TColor highlighted_text;
  TColor dark_gradient;
  TColor light_gradient;
  TColor dark_scroll_background;
};

const TTMSStyleColours& TMSStyleColours(int style);
TColor GetABaseTMSBackgroundColour(int style);
TColor GetABaseTMSTextColour(int style);
TColor GetAHighlightTMSBackgroundColour(int style);
TColor GetAHighlightedTMSTextColour(int style);
TColor GetADarkGradientTMSColour(int style);
TColor GetALightGradientTMSColour(int style);
TColor GetADarkScrollTMSBackgroundColour(int style);
// Black or white, whichever reads better on the colour (by its luma
// 0.299 R + 0.587 G + 0.114 B against 128).
TColor GetContrastingBackgroundColour(TColor colour);

}  // namespace cv7
