// Colours by name, and the interface style's colours for tags.
//
// Colours are 0x00BBGGRR. The names are the web colour names and a few of
// the suite's own; tag lists, list boxes and viewers take colours by them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/base_types.h"

namespace cv7 {

// The interface style's colours for tags: new keep
// tags take the tag text and tag background colours; a tag given only a
// foreground colour takes the base background.
struct TTagStyleColours {
  std::int32_t tag_text = 0x00800000;         // navy
  std::int32_t tag_background = 0x00FFFFFF;   // white
  std::int32_t base_background = 0x00FFFFFF;  // white
};
TTagStyleColours GetTagStyleColours();
void SetTagStyleColours(const TTagStyleColours& colours);

// The 140 web colours in alphabetical order, their names as written
// ("AliceBlue"): the one table of web colours of the code base.
struct TWebColour {
  std::u16string_view name;
  std::int32_t colour;  // 0x00BBGGRR
};
std::span<const TWebColour> WebColours();

// A web colour name (case-insensitive, spaces ignored) as 0x00BBGGRR, after
// the suite's own names: "Cream" (Ivory), "Dollar Green" (0xC0DCC0),
// "Grey-Green" (DarkSeaGreen), "Light Purple" (Orchid), and "Grey" spelt
// "Gray". Nothing for an unknown name.
std::optional<std::int32_t> ColourFromName(WideView name);

}  // namespace cv7
