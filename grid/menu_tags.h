// The tags of the tool programs' shared main menu and the rule that says
// which of them a result list offers.
//
// Every menu item carries a small integer tag; its command reaches a result
// grid as 5000 + tag. Negative tags head sub-menus (-999 the top-level
// menus). MenuTagsForListType gives the tags a list type offers in a kind of
// display, for the current tool (current_tool_var), with the logging switch
// (keeping_log) and the next-version switch as they stand.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base_types.h"
#include "suite/general/menu_list_sets.h"

namespace cv7 {

inline constexpr std::int32_t kMenuCommandBase = 5000;
inline constexpr std::int32_t kSubMenuTag = -999;

// The English caption of a tag ("Copy" for 22); empty for a tag the menu
// does not have.
WideView MenuTagCaption(std::int32_t tag);
// The tags that have a caption, ascending.
const std::vector<std::int32_t>& MenuTagsWithCaptions();

// The tags offered for a list type in a kind of display.
TMenuTagSet MenuTagsForListType(std::int32_t list_type, Byte kind_of_display);

}  // namespace cv7
