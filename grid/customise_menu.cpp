/*
 * Turns the stored shortcut and right-click choices into live menu state and back.
 * SetPopupMenuTagsFromCaptions and SetMenuShortcutUnlessInUse write the choices;
 * ApplyMenuShortcutsAndRefreshMenuLists then copies them onto the menu items and rebuilds the
 * module's two lists. The caption lookups search customisable_items, so that refresh has to run
 * before captions can be matched to tags, and again after a change before the menus show it. An
 * item's Tag is the key that ties items, shortcuts and flags together.
 */
#include "grid/customise_menu.h"

#include <algorithm>

#include "platform/format.h"
#include "stats_headings_dialogs/corvan_error_dlgs_1.h"
#include "suite/general/menu_list_sets.h"
#include "suite/settings/ravelbank.h"

namespace cv7 {
namespace {

// One mark makes the next character the hotkey and is dropped; a doubled mark stands for a real
// one. "&Copy" gives "Copy", "Save && Exit" gives "Save & Exit", and a mark at the very end
// vanishes.
WideString StripHotkey(WideView caption) {
  WideString out;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == u'&') {
      if (i + 1 < caption.size() && caption[i + 1] == u'&') out += u'&';
      ++i;
      if (i < caption.size() && caption[i] != u'&') out += caption[i];
      continue;
    }
    out += caption[i];
  }
  return out;
}

void ForOneMenuItemDo(TMenuItem& item, const std::function<void(TMenuItem&)>& action) {
  action(item);
  for (std::size_t i = 0; i < item.Count(); ++i) ForOneMenuItemDo(*item.Items(i), action);
}

}  // namespace

bool IsCustomisableMenuTag(std::int64_t t) {
  static const TMenuTagSet set = [] {
    TMenuTagSet s;
    const std::pair<int, int> ranges[] = {{0, 26},    {28, 55},   {59, 66},   {69, 70},   {72, 72},   {77, 87},
                                          {89, 91},   {95, 101},  {103, 104}, {110, 112}, {114, 121}, {126, 127},
                                          {130, 131}, {141, 145}, {150, 150}, {164, 167}, {175, 184}, {186, 186},
                                          {194, 194}, {196, 201}};
    for (auto [a, b] : ranges)
      for (int i = a; i <= b; ++i) s.set(static_cast<std::size_t>(i));
    return s;
  }();
  // The range test runs first: a negative tag cast to size_t would be a huge index.
  return t >= 0 && t < static_cast<std::int64_t>(kMenuTagCount) && set.test(static_cast<std::size_t>(t));
}

void ForEachMenuItemDo(TComponent& owner, const std::function<void(TMenuItem&)>& action) {
  for (std::size_t i = 0; i < owner.ComponentCount(); ++i)
    if (auto* item = dynamic_cast<TMenuItem*>(owner.Components(i))) ForOneMenuItemDo(*item, action);
}

std::int32_t IndexOfMenuItemCaption(const std::vector<TMenuItem*>& list, WideView caption) {
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i] && list[i]->Caption == caption) return static_cast<std::int32_t>(i);
  return -1;
}

std::int64_t CustomisableMenuTagOfCaption(const TMenuModule& module, WideView caption) {
  const std::int32_t i = IndexOfMenuItemCaption(module.customisable_items, caption);
  return i < 0 ? -1 : module.customisable_items[static_cast<std::size_t>(i)]->Tag;
}

WideString GetMenuCaptionOfTag(const TMenuModule& module, std::int64_t tag) {
  if (!module.main_menu) return {};
  // Looks at the top items and their direct sub-items; a tag held deeper down gives an empty text.
  for (std::size_t i = 0; i < module.main_menu->Count(); ++i) {
    const TMenuItem* top = module.main_menu->Items(i);
    if (top->Tag == tag) return top->Caption;
    for (std::size_t j = 0; j < top->Count(); ++j)
      if (top->Items(j)->Tag == tag) return top->Items(j)->Caption;
  }
  return {};
}

WideString GetCustomisableMenuCaptionOfTag(const TMenuModule& module, std::int64_t tag) {
  for (const TMenuItem* item : module.customisable_items)
    if (item && item->Tag == tag) return item->Caption;
  return {};
}

void SetPopupMenuTagsFromCaptions(const TMenuModule& module, const std::vector<WideString>* captions) {
  // No list at all leaves the flags alone, whereas an empty list clears them.
  if (!captions) return;
  for (int t = 0; t < kMenuTags; ++t) SetPopupMenuTagInUse(t, false);
  const std::size_t n = std::min<std::size_t>(captions->size(), 10);
  for (std::size_t i = 0; i < n; ++i) {
    const WideString& text = (*captions)[i];
    // Without a colon find gives npos and substr keeps the whole text.
    const WideString before = text.substr(0, text.find(u':'));
    const std::int64_t tag = CustomisableMenuTagOfCaption(module, TrimView(before));
    if (tag >= 0 && tag < kMenuTags) SetPopupMenuTagInUse(static_cast<int>(tag), true);
  }
}

void ApplyMenuShortcutsAndRefreshMenuLists(TMenuModule& module) {
  for (TMenuItem* item : module.all_items)
    if (item && item->Tag > 0 && item->Tag < kMenuTags)
      item->ShortCut = ShortCutToText(GetMenuShortcut(static_cast<int>(item->Tag), 0));
  module.right_click_items.clear();
  module.customisable_items.clear();
  for (TMenuItem* item : module.all_items) {
    // Separators, parent items and tags outside the customisable set stay out of both lists; the
    // tag test also makes the cast to int below lossless.
    if (!item || item->Caption == u"-" || item->Caption == u"o" || item->Count() > 0 || !IsCustomisableMenuTag(item->Tag))
      continue;
    const int tag = static_cast<int>(item->Tag);
    item->Checked = CheckableMenuItems().test(static_cast<std::size_t>(tag)) && GetMenuItemChecked(tag);
    item->Caption = StripHotkey(item->Caption);
    if (GetPopupMenuTagInUse(tag)) module.right_click_items.push_back(item);
    module.customisable_items.push_back(item);
  }
  // right_click_items keeps the order of all_items; this list alone is sorted, and the stable sort
  // leaves captions that differ just in case in menu order.
  if (module.customisable_items.size() > 1)
    std::stable_sort(module.customisable_items.begin(), module.customisable_items.end(),
                     [](const TMenuItem* a, const TMenuItem* b) {
                       return LowerCaseAscii(a->Caption) < LowerCaseAscii(b->Caption);
                     });
}

WideString ShortCutToText(std::uint16_t shortcut) {
  if (shortcut == 0) return {};
  WideString out;
  if (shortcut & 0x2000) out += u"Shift+";
  if (shortcut & 0x4000) out += u"Ctrl+";
  if (shortcut & 0x8000) out += u"Alt+";
  // The low byte is the key code: 0x4000 + 45 gives "Ctrl+Ins", 0x2000 + 112 gives "Shift+F1" (112
  // - 111), and 0x4000 + 13 falls through to "Ctrl+#13".
  const std::uint16_t key = shortcut & 0xFF;
  if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
    out += static_cast<char16_t>(key);
  else if (key >= 112 && key <= 123)
    out += u"F" + IntToStr(key - 111);
  else if (key == 45)
    out += u"Ins";
  else if (key == 46)
    out += u"Del";
  else
    out += u"#" + IntToStr(key);
  return out;
}

// Stops at the first other holder. A holder without a menu caption still counts as a clash, but no
// message is shown.
bool MenuShortcutInUse(const TMenuModule& module, std::int64_t tag, WideView caption, std::uint16_t shortcut) {
  if (caption.empty() || shortcut == 0) return false;
  const auto current = GetMenuCurrentShortcuts();
  for (int t = 0; t < kMenuTags; ++t) {
    if (t == tag || current[static_cast<std::size_t>(t)] != shortcut) continue;
    const WideString holder = GetMenuCaptionOfTag(module, t);
    if (!holder.empty()) MenuShortcutAlreadyInUse(0, ShortCutToText(shortcut), caption, holder);
    return true;
  }
  return false;
}

bool SetMenuShortcutUnlessInUse(const TMenuModule& module, std::int64_t tag, WideView caption,
                                std::uint16_t shortcut) {
  // The tag range is tested before the clash, so a bad tag fails without a message. Shortcut 0
  // never clashes and is stored like any other.
  if (tag < 0 || tag >= kMenuTags || MenuShortcutInUse(module, tag, caption, shortcut)) return false;
  SetMenuShortcut(static_cast<int>(tag), 0, shortcut);
  return true;
}

}  // namespace cv7
