// The user's choices for the shared main menu: keyboard shortcuts and up to
// ten items of the grids' right-click menu, kept in the settings buffer.
// These routines read and write them for the general settings code and
// rebuild the data module's lists of customisable and right-click items.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "grid/tool_pages.h"
#include "platform/base_types.h"

namespace cv7 {

// Whether a tag may be customised (given a shortcut or a right-click place).
bool IsCustomisableMenuTag(std::int64_t tag);

// Every menu item owned by the owner, then (recursively) its sub-items; an
// item reached both ways is visited twice.
void ForEachMenuItemDo(TComponent& owner, const std::function<void(TMenuItem&)>& action);

std::int32_t IndexOfMenuItemCaption(const std::vector<TMenuItem*>& list, WideView caption);
std::int64_t CustomisableMenuTagOfCaption(const TMenuModule& module, WideView caption);
WideString GetMenuCaptionOfTag(const TMenuModule& module, std::int64_t tag);
WideString GetCustomisableMenuCaptionOfTag(const TMenuModule& module, std::int64_t tag);

// The right-click flags from up to ten texts ("Copy: Ctrl+Ins" names the
// item captioned "Copy").
void SetPopupMenuTagsFromCaptions(const TMenuModule& module, const std::vector<WideString>* captions);
void ApplyMenuShortcutsAndRefreshMenuLists(TMenuModule& module);

// The text of a shortcut (Ctrl 0x4000, Shift 0x2000, Alt 0x8000 with a key
// code): "Ctrl+Ins".
WideString ShortCutToText(std::uint16_t shortcut);
// True when another tag holds the shortcut (the user is told which, when
// that tag has a caption).
bool MenuShortcutInUse(const TMenuModule& module, std::int64_t tag, WideView caption, std::uint16_t shortcut);
bool SetMenuShortcutUnlessInUse(const TMenuModule& module, std::int64_t tag, WideView caption, std::uint16_t shortcut);

}  // namespace cv7
