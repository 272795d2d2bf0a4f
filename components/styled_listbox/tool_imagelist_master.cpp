/*
 * Holds one image list per image dimension and gives controls and menus the list and icon number
 * that fit the current GlobalImageHeight. LoadupAllTheImageLists fills the shared array in place,
 * and the setters hand out pointers into it. Both the list and the icon number are worked out at
 * the moment of the call, so a setter has to run again for its control to follow a later change of
 * height. Apart from this, ComputeMASTER_16_ConstsForIcons reads icon names and numbers out of a
 * source text.
 */
#include "components/styled_listbox/tool_imagelist_master.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "components/styled_listbox/image_list_files.h"
#include "components/styled_listbox/user_and_system_utils.h"
#include "platform/format.h"
#include "platform/ini_file.h"
#include "platform/safe_file.h"
#include "platform/wide_path.h"
#include "stats_headings_dialogs/tool_image_lists.h"

namespace cv7 {

// Indexed by TImageDimensions. Controls keep pointers to these elements, so a list may be refilled
// but must stay where it is.
std::array<TImageList, kImageDimensionCount> ImageLists;

namespace {

constexpr std::int64_t kMaxSourceBytes = std::int64_t{16} << 20;

struct TNearest {
  std::int32_t upto;
  TImageDimensions dimension;
};
// Rows must stay in ascending order, since the first one whose upto is not below the number wins:
// 21 gives dim20, 22 gives dim24.
constexpr TNearest kNearest[] = {{17, dim16}, {21, dim20}, {26, dim24}, {35, dim32},
                                 {43, dim40}, {55, dim48}, {79, dim64}, {111, dim96}};

std::int32_t IconNumber(std::int32_t tag) { return ImageListMainNum(tag, GlobalImageHeight); }

// Adds a parent before its children. A separator is left out but its sub-items are still visited,
// and an item already in the list is not added twice.
void AddItems(TMenuItem& item, std::vector<TMenuItem*>& out) {
  if (!item.IsLine() && std::find(out.begin(), out.end(), &item) == out.end()) out.push_back(&item);
  for (std::size_t i = 0; i < item.Count(); ++i) AddItems(*item.Items(i), out);
}

bool StartsWith(WideView text, WideView prefix) { return text.substr(0, prefix.size()) == prefix; }

// Each search starts again from the front, so a match formed by a replacement is found too: two
// spaces before a comma both go. The new text must not contain the old one, or the loop would not
// end.
void ReplaceAll(WideString& text, WideView what, WideView with) {
  for (std::size_t at = text.find(what); at != WideString::npos; at = text.find(what))
    text.replace(at, what.size(), with);
}

}  // namespace

std::filesystem::path ImageListFileName(TImageDimensions dimension) {
  return "ImageListMain" + std::to_string(ImageDimensionToInteger(dimension)) + ".res";
}

void LoadupAllTheImageLists(const std::filesystem::path& folder) {
  const std::filesystem::path where = folder.empty() ? PathFromWide(RunningProgramFolder()) : folder;
  for (int d = 0; d < kImageDimensionCount; ++d) {
    const auto dimension = static_cast<TImageDimensions>(d);
    TImageList& list = ImageLists[static_cast<std::size_t>(d)];
    // A file that fails to load does not stop the loop, and its list is not given a new name.
    if (LoadImageListFile(where / ImageListFileName(dimension), list))
      list.Name = u"ImageList" + IntToStr(ImageDimensionToInteger(dimension));
  }
}

TImageList& ImageListMain() {
  // Every call also refreshes GlobalImageDimension from the height.
  GlobalImageDimension = IntegerToImageDimension(GlobalImageHeight);
  return ImageLists[GlobalImageDimension];
}

TImageList& ImageListMain_Times(float factor) {
  // A height of 20 with factor 1.5 gives 30 and so the dim32 list; GlobalImageDimension is left as
  // it is.
  const auto n = static_cast<std::int32_t>(std::nearbyint(static_cast<double>(GlobalImageHeight) * factor));
  return ImageLists[IntegerToNearestImageDimension(n)];
}

TImageDimensions IntegerToNearestImageDimension(std::int32_t n) {
  // Negative numbers get dim20, while 0 to 17 get dim16 from the table; above 111 the result is
  // dim128.
  if (n < 0) return dim20;
  for (const TNearest& row : kNearest)
    if (n <= row.upto) return row.dimension;
  return dim128;
}

std::int32_t IntegerToNearestImageHeight(std::int32_t n) {
  return ImageDimensionToInteger(IntegerToNearestImageDimension(n));
}

bool GetABitmap(std::int32_t index, TBitmap& bitmap) {
  const TImageList& list = ImageListMain();
  if (index < 0 || index >= list.Count()) return false;
  bitmap = list.Images[static_cast<std::size_t>(index)];
  return true;
}

void SetImagesAndNumberForToolbarButton(TComponent& toolbar, TComponent& control, std::int32_t icon_tag) {
  auto* button = dynamic_cast<TGenericControl*>(&control);
  if (!button || button->Kind() != TComponentKind::ToolButton) return;
  // The toolbar carries the list and the button just the index, whereas
  // SetImagesAndNumberForButton puts both on the control.
  toolbar.SetImages(&ImageListMain());
  button->ImageIndex = IconNumber(icon_tag);
}

void SetImagesAndNumberForButton(TComponent& control, std::int32_t icon_tag) {
  auto* button = dynamic_cast<TGenericControl*>(&control);
  if (!button) return;
  const TComponentKind k = button->Kind();
  if (k != TComponentKind::Button && k != TComponentKind::GlowButton && k != TComponentKind::ToolButton) return;
  button->SetImages(&ImageListMain());
  button->ImageIndex = IconNumber(icon_tag);
}

void SetImagesAndNumberForStatusBarPanel(TComponent& status_bar, std::int32_t panel_index, std::int32_t icon_tag) {
  // The bar gets the list even when the panel index turns out to be out of range; then no panel
  // number changes.
  status_bar.SetImages(&ImageListMain());
  auto* bar = dynamic_cast<TGenericControl*>(&status_bar);
  if (bar && panel_index >= 0 && static_cast<std::size_t>(panel_index) < bar->PanelImageIndexes.size())
    bar->PanelImageIndexes[static_cast<std::size_t>(panel_index)] = IconNumber(icon_tag);
}

void SetImagesAndNumberForAdvOfficePager(TComponent& pager, std::int32_t page, std::int32_t icon_tag) {
  pager.SetImages(&ImageListMain());
  auto* p = dynamic_cast<TGenericControl*>(&pager);
  if (p && page >= 0 && static_cast<std::size_t>(page) < p->PanelImageIndexes.size())
    p->PanelImageIndexes[static_cast<std::size_t>(page)] = IconNumber(icon_tag);
}

std::vector<TMenuItem*> AllMenuItemsAsList(TMenu& menu) {
  std::vector<TMenuItem*> out;
  for (std::size_t i = 0; i < menu.Count(); ++i) AddItems(*menu.Items(i), out);
  return out;
}

std::vector<TMenuItem*> GetImagesListOfMenuItems(TMenu& menu) {
  menu.SetImages(&ImageListMain());
  std::vector<TMenuItem*> items = AllMenuItemsAsList(menu);
  // The sign of a tag is dropped, so -12 and 12 show the same icon.
  for (TMenuItem* item : items) item->ImageIndex = IconNumber(static_cast<std::int32_t>(std::llabs(item->Tag)));
  return items;
}

void SetImagesForListOfMenuItems(TMenu& menu) { GetImagesListOfMenuItems(menu); }

// Gives one pair per name, in file order; an unreadable file gives an empty result. The line "cm_A
// , cm_B : 12" yields cm_A and cm_B, both with 12.
std::vector<std::pair<WideString, std::int32_t>> ComputeMASTER_16_ConstsForIcons(const std::filesystem::path& file) {
  std::vector<std::pair<WideString, std::int32_t>> out;
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(file, bytes, kMaxSourceBytes)) return out;
  std::vector<WideString> lines = TMemIniFile::DecodeLines(bytes);
  for (WideString& line : lines) line = Trim(line);
  const auto first = [&lines](WideView prefix) {
    return std::find_if(lines.begin(), lines.end(), [&](const WideString& l) { return StartsWith(l, prefix); });
  };
  // The line just before the marker goes as well, unless the marker comes first. This must precede
  // the removal of empty lines, which could change which line that is.
  if (auto end = first(u"// *** assumes this routine placed just after"); end != lines.end())
    lines.erase(end == lines.begin() ? end : end - 1, lines.end());
  // Everything up to and including this heading is blanked here and removed with the other empty
  // lines below.
  if (auto start = first(u"{ Master_ImageListNumbers"); start != lines.end())
    for (auto it = lines.begin(); it <= start; ++it) it->clear();
  std::erase_if(lines, [](const WideString& l) { return l.empty(); });
  for (WideString& line : lines) {
    ReplaceAll(line, u" ,", u",");
    ReplaceAll(line, u" :", u":");
  }
  // Without this starting line the whole remaining text is scanned.
  auto from = first(u"cm_CorvantisTag");
  if (from == lines.end()) from = lines.begin();
  for (auto it = from; it != lines.end(); ++it) {
    const std::size_t colon = it->find(u':');
    if (colon == WideString::npos) continue;
    std::int32_t number = 0;
    if (!TryStrToInt(Trim(WideView(*it).substr(colon + 1)), number) || number < 0) continue;
    const WideView names = WideView(*it).substr(0, colon);
    std::size_t start = 0;
    // Runs one step past the end so that the last name, which has no comma after it, is also
    // taken.
    for (std::size_t i = 0; i <= names.size(); ++i)
      if (i == names.size() || names[i] == u',') {
        const WideString piece = Trim(names.substr(start, i - start));
        // The prefix is compared without regard to case, but the name is stored as written.
        if (UpperCaseAscii(WideView(piece).substr(0, 3)) == u"CM_") out.emplace_back(piece, number);
        start = i + 1;
      }
  }
  return out;
}

}  // namespace cv7
