// Icon tags and their places in the master image lists.
//
// Controls name an icon by its tag; the picture is looked up in the master
// image list of the current size. The small sizes (16 to 48 pixels) share one
// list of 149 pictures; 64 pixels has its own list, 96 and 128 share a third.
#pragma once

#include <array>
#include <cstdint>

#include "stats_headings_dialogs/tool_image_basics.h"

namespace cv7 {

inline constexpr int kSmallIconPictureCount = 149;

// Per picture of the small lists, whether it exists at each image size (in
// TImageDimensions order).
extern const std::array<std::array<bool, kImageDimensionCount>, kSmallIconPictureCount> CVicon_table;

// The icon tag of a tool; -1 when the tool has none.
std::int32_t ToolTypeToTagNumber(int tool);
// The settings-icon tag of a tool; ToolTypeToTagNumber for tools without one.
std::int32_t ToolTypeGearToTagNumber(int tool);

// Index of the icon in the master image list of that size in pixels; -1 when
// the size has no list or the icon has no picture in it. Tag 161 stands for
// the current tool's icon and tag 66 for its settings icon.
std::int32_t ImageListMainNum(std::int32_t tag, std::int32_t size, int current_tool);
// The same with the current tool from the installed query.
std::int32_t ImageListMainNum(std::int32_t tag, std::int32_t size);
std::int32_t ImageListMainNum(std::int32_t tag, TImageDimensions dimension);

// Where the two-argument forms learn the current tool; null (the default)
// means tool 0. The general package installs its current-tool reader here.
using TCurrentToolQuery = int (*)();
void SetCurrentToolQuery(TCurrentToolQuery query);

}  // namespace cv7
