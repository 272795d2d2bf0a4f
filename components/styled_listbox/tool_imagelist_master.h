// The nine master image lists (16 to 128 pixels), read from the image list
// files beside the program, and the routines that hand them to controls:
// controls name an icon by its tag and get its number in the list of the
// current size.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "platform/ui/controls.h"
#include "stats_headings_dialogs/tool_image_basics.h"

namespace cv7 {

// The master lists by dimension; empty until LoadupAllTheImageLists.
extern std::array<TImageList, kImageDimensionCount> ImageLists;

// "ImageListMain<size>.res" for a dimension.
std::filesystem::path ImageListFileName(TImageDimensions dimension);
// Reads each dimension's file from folder (the program's folder when
// empty); a missing or bad file leaves that list as it was.
void LoadupAllTheImageLists(const std::filesystem::path& folder = {});
// The list of the exact dimension of GlobalImageHeight (16 pixels for a
// height that is none of the nine), made the current dimension.
TImageList& ImageListMain();
// The list of the dimension nearest GlobalImageHeight x factor; the globals
// stay as they are.
TImageList& ImageListMain_Times(float factor);
TImageDimensions IntegerToNearestImageDimension(std::int32_t n);
std::int32_t IntegerToNearestImageHeight(std::int32_t n);
// Picture index of ImageListMain into bitmap; false when there is none.
bool GetABitmap(std::int32_t index, TBitmap& bitmap);

// Tool buttons (on a tool bar), buttons, status-bar panels and pager pages
// take the current master list and the picture of an icon tag.
void SetImagesAndNumberForToolbarButton(TComponent& toolbar, TComponent& control, std::int32_t icon_tag);
void SetImagesAndNumberForButton(TComponent& control, std::int32_t icon_tag);
void SetImagesAndNumberForStatusBarPanel(TComponent& status_bar, std::int32_t panel_index, std::int32_t icon_tag);
void SetImagesAndNumberForAdvOfficePager(TComponent& pager, std::int32_t page, std::int32_t icon_tag);

// Every item of a menu at every depth, each before its sub-items, without
// separator lines or repeats.
std::vector<TMenuItem*> AllMenuItemsAsList(TMenu& menu);
// The menu takes the current master list and each item the picture of its
// tag's absolute value; answers the items.
std::vector<TMenuItem*> GetImagesListOfMenuItems(TMenu& menu);
void SetImagesForListOfMenuItems(TMenu& menu);

// The icon names ("cm_...") of a source text of icon constants, each with
// its number. Lines whose number is no integer are skipped.
std::vector<std::pair<WideString, std::int32_t>> ComputeMASTER_16_ConstsForIcons(const std::filesystem::path& file);

}  // namespace cv7
