/*
 * Keeps the tool pages and which of them is current, reports the progress of a list load, and fits
 * the main menu to the list on show. The FitMenuToListType overloads meet in Fit, which fetches
 * the permitted tags once and lets FitOneItem apply the exceptions to each item. For a load,
 * SetNLines must come before the ShowDLLProgress calls, which measure against its total.
 */
#include "grid/tool_pages.h"

#include <algorithm>
#include <filesystem>

#include "grid/cv_adv_string_grid.h"
#include "grid/menu_tags.h"
#include "list_foundation/corvan_minimal_progress.h"
#include "list_foundation/work_cv_base.h"
#include "platform/format.h"
#include "platform/wide_path.h"
#include "suite/general/my_types.h"
#include "suite/general/mykpsmall.h"
#include "suite/general/resource_strings.h"
#include "suite/general/tms_utils.h"
#include "suite/general/wdef.h"
#include "suite/lemmatiser/corvantis_lemmatiser.h"
#include "suite/settings/ravelbank.h"

namespace cv7 {

TOneToolWindowList::TOneToolWindowList()
    : cancel_load([](Byte tool, Byte kind) { CancelOne(tool, kind); }) {}

TOneToolWindowList& ToolWindowList() {
  static TOneToolWindowList list;
  return list;
}

void TOneToolWindowList::Clear() {
  holders.clear();
  // The current holder points into holders, so it would dangle if it were kept after the clear.
  CurrentToolWindowHolder = nullptr;
}

void TOneToolWindowList::ClearBaseList(std::int32_t n) {
  // Entry 0 is left alone, as it is in the search of CurrentGrid, and an index out of range is
  // ignored.
  if (n > 0 && n < static_cast<std::int32_t>(holders.size())) holders[static_cast<std::size_t>(n)]->list = nullptr;
}

void TOneToolWindowList::SetCurrentPageTab(std::int32_t tab) {
  // Reset first, so a tab that no holder has leaves no current page rather than the previous one.
  CurrentToolWindowHolder = nullptr;
  for (auto& h : holders)
    if (h->tab == tab) {
      CurrentToolWindowHolder = h.get();
      return;
    }
}

TCVAdvStringGrid* TOneToolWindowList::CurrentGrid() const {
  if (!CurrentToolWindowHolder) return nullptr;
  if (auto* g = dynamic_cast<TCVAdvStringGrid*>(CurrentToolWindowHolder->control)) return g;
  // When the current page holds no grid, the first grid found from entry 1 on stands in for it.
  // Without a current page there is no search and the answer is null.
  for (std::size_t i = 1; i < holders.size(); ++i)
    if (auto* g = dynamic_cast<TCVAdvStringGrid*>(holders[i]->control)) return g;
  return nullptr;
}

void TOneToolWindowList::SetAllGridsToStyle(int style) {
  for (auto& h : holders) {
    if (h->kind != 1) continue;
    auto* g = dynamic_cast<TCVAdvStringGrid*>(h->control);
    if (!g) continue;
    const int office_style = GetTMSOfficeStyle();
    // Grids that already show the style's colours are skipped, which also leaves their
    // word-handling colours unread and unset.
    if (g->AllColoursMatchStyle(office_style, GetABaseTMSBackgroundColour(office_style))) continue;
    GlobalTMSStyle = office_style;
    g->SetStyleAndAppColor(style);
    const auto records = GetAllWordHandlingColourRecsOfStyle(office_style);
    for (std::size_t slot = 0; slot < records.size(); ++slot)
      g->SetWordHandlingColourRec(slot, ColourRecFromSettings(records[slot]));
  }
}

void TOneToolWindowList::TellAllGrids(std::int32_t) {
  for (auto& h : holders)
    if (auto* g = dynamic_cast<TCVAdvStringGrid*>(h->control); g && g->Visible) g->Invalidate();
}

// ===========================================================================
// Progress of a list load
// ===========================================================================

void TOneToolWindowList::SetNLines(std::int32_t n, const char16_t* mess) {
  // Never below 1, because ShowDLLProgress divides by it.
  DLLN_Lines = std::max(n, 1);
  WideString text;
  // At most 100 units of the message are read, whatever follows them.
  for (std::size_t i = 0; mess && i < 100 && mess[i] != 0; ++i) text += mess[i];
  if (TProgressClass* progress = ProgressObject()) {
    progress->ClearBarsOnly();
    progress->ProgressLongMessage(Format(CVLoadingX, {text}));
  }
  MyYieldProcess();
}

void TOneToolWindowList::ShowDLLProgress(std::int32_t n) {
  MyYieldProcess();
  // Read after the yield, so a stop raised during it takes effect in this same call. The load is
  // then cancelled for the current tool and no percentage is shown.
  if (panic_mode.load() != 0) {
    if (cancel_load) cancel_load(current_tool_var, LemmaMatchStopOptions);
    return;
  }
  const std::int64_t percent = static_cast<std::int64_t>(n) * 100 / std::max(1, DLLN_Lines);
  if (TProgressClass* progress = ProgressObject())
    progress->ThisPercent(static_cast<std::int32_t>(std::clamp<std::int64_t>(percent, INT32_MIN, INT32_MAX)));
}

// ===========================================================================
// Fitting the menu
// ===========================================================================

void TOneToolWindowList::FitMenuToListType(TMenuModule& module, const ClickHandler& on_click, TCVAdvStringGrid* grid,
                                           bool has_media_tags) {
  // Without a grid the menu is fitted as for no list, in display kind 29, and the media flag is
  // dropped.
  if (grid)
    Fit(module, on_click, grid->CurrentListType(), grid->KindOfDisplay(), grid, has_media_tags);
  else
    Fit(module, on_click, lt_no_list, 29, nullptr, false);
}

void TOneToolWindowList::FitMenuToListType(TMenuModule& module, const ClickHandler& on_click,
                                           std::int32_t list_type, Byte kind) {
  Fit(module, on_click, list_type, kind, nullptr, false);
}

// Takes the list type from the grid but the display kind from the caller. Media tags count as
// absent, so item 75 is hidden.
void TOneToolWindowList::FitMenuToListType(TMenuModule& module, const ClickHandler& on_click, TCVAdvStringGrid* grid,
                                           Byte kind) {
  if (!grid) {
    Fit(module, on_click, lt_no_list, kind, nullptr, false);
    return;
  }
  Fit(module, on_click, grid->CurrentListType(), kind, grid, false);
}

void TOneToolWindowList::Fit(TMenuModule& module, const ClickHandler& on_click, std::int32_t list_type, Byte kind,
                             TCVAdvStringGrid* grid, bool has_media_tags) {
  // List type and kind are the whole key: a call that differs only in tool, grid or media flag
  // leaves the items as they were.
  if (last_menu_fit.for_list == list_type && last_menu_fit.for_grid == kind) {
    Yikes();
    return;
  }
  last_menu_fit = TMenuFittingRec{list_type, kind};
  fitted.reset();
  const TMenuTagSet available = MenuTagsForListType(list_type, kind);
  for (TMenuItem* item : module.all_items)
    if (item) FitOneItem(*item, available, list_type, grid, has_media_tags, on_click);
  // Must follow the loop, since FitOneItem sets bit 46 when that item ends up visible. The grid
  // then takes over the item's check mark as its vertical lines.
  if (fitted.test(46) && (kind == 2 || kind == 10 || kind == 16) && grid) {
    grid->Model().VertLines = GetMenuItemChecked(46);
    if (grid->Model().VertLines) TakeRulerPlotFeatures(*grid);
  }
}

void TakeRulerPlotFeatures(TCVAdvStringGrid& grid) {
  TRulerPlotWordCloudFeatures f;
  GetRulerPlotWordCloudFeatures(f);
  const auto colour = [&f](int i) { return static_cast<TColor>(f.Colour(i)); };
  grid.picture_style.hit_colour = colour(0);
  grid.picture_style.cluster_colour = colour(1);
  grid.picture_style.division_colour = colour(2);
  grid.picture_style.frame_colour = colour(3);
  grid.picture_style.divisions = f.PlotDivisions();
  // The row states use colours 6 to 9 of the settings; 0 to 3 went to the picture style above.
  for (int i = 0; i < 4; ++i) grid.row_state_colours[static_cast<std::size_t>(i)] = colour(6 + i);
  grid.Invalidate();
}

// The position in the settings record fixes the meaning: colours 0 to 3 are font, second,
// background and selected background. The typeface goes over unchanged as the bits that
// ApplyTypeface reads.
TMyCanvasColourRecAndTypeface ColourRecFromSettings(const TWordHandlingColourRec& rec) {
  TMyCanvasColourRecAndTypeface c;
  c.font_colour = static_cast<TColor>(rec.Colour(0));
  c.second_colour = static_cast<TColor>(rec.Colour(1));
  c.background = static_cast<TColor>(rec.Colour(2));
  c.selected_background = static_cast<TColor>(rec.Colour(3));
  c.typeface = rec.Typeface(0);
  return c;
}

namespace {

bool Available(const TMenuTagSet& available, std::int64_t tag) {
  // The range is checked before the cast, since a sub-menu tag such as -999 would otherwise turn
  // into a huge index.
  return tag >= 0 && tag < static_cast<std::int64_t>(kMenuTagCount) && available.test(static_cast<std::size_t>(tag));
}

WideString FileKindCaption(std::int32_t list_type) { return list_type_as_string(ListTypeToFileDataType(list_type)); }

}  // namespace

void TOneToolWindowList::FitOneItem(TMenuItem& item, const TMenuTagSet& available, std::int32_t list_type,
                                    TCVAdvStringGrid* grid, bool has_media_tags, const ClickHandler& on_click) {
  const std::int64_t t = item.Tag;
  bool visible = Available(available, t);
  // A sub-menu shows when at least one of its direct children is available. The tag set is asked
  // rather than the child's Visible, so the order in which items are fitted does not matter.
  if (t < 0)
    for (std::size_t i = 0; i < item.Count() && !visible; ++i) visible = Available(available, item.Items(i)->Tag);
  item.Visible = visible;
  item.OnClick = on_click;
  const Byte tool = current_tool_var;
  switch (t) {
    // This and most cases below only narrow the result: a tag missing from the set stays hidden
    // whatever the tool.
    case 42: case 53: item.Visible = item.Visible && (tool != 0 || list_type == lt_wordlist_index); break;
    case 46: if (item.Visible) fitted.set(46); break;
    case 66: if (item.Visible) item.Caption = Format(CVXToolMainControllerSettings, {Tool_Name(tool)}); break;
    case 75: item.Visible = item.Visible && has_media_tags && grid && tool == tool_concordance; break;
    case 79:
      if (!item.Visible) break;
      if (tool == tool_wordlist)
        item.Caption = list_type == lt_key_word_list ? list_type_as_string(0) : FileKindCaption(list_type);
      else if (tool == tool_aligner)
        item.Caption = list_type == lt_text ? list_type_as_string(29) : FileKindCaption(list_type);
      else if (tool != 7) {
        // For the remaining tools the item shows only for list types that map to file data type 0;
        // tool 7 keeps the caption it has.
        item.Visible = ListTypeToFileDataType(list_type) == 0;
        item.Caption = FileKindCaption(list_type);
      }
      break;
    case 151: if (item.Visible) item.Visible = Global_Reserved_For_Next_version; break;
    case 161: {
      const WideString last = last_file_name ? last_file_name(tool) : WideString();
      std::error_code ec;
      // The caption changes only while the last file still exists. Passing ec makes a failed
      // lookup answer false instead of throwing.
      if (!last.empty() && std::filesystem::is_regular_file(PathFromWide(last), ec))
        item.Caption = WideFromPath(PathFromWide(last).filename());
      break;
    }
    case 175:
      item.Visible = item.Visible && (tool != 0 || list_type == lt_keywords_database || list_type == lt_wordlist_index);
      break;
    case 207: {
      const bool has_set = grid && grid->CurrentCVList() && grid->CurrentCVList()->PredefinedSetColumnNumber() > 0;
      if (!has_set) {
        item.Visible = false;
        break;
      }
      const TCVBaseDataClass::TSetColumnInfo set = grid->CurrentCVList()->Current_Set_Column_info();
      // The column is counted from 0 inside and from 1 in the caption, so current_column 4 reads
      // as 5.
      item.Caption = Format(CVActiveColumnNumberAndHeading, {set.current_column + 1, set.caption});
      break;
    }
    case -4:
      if (tool == tool_aligner && list_type != lt_aligner) item.Visible = false;
      return;
    default: break;
  }
  // The check mark is refreshed only for visible, checkable items. A tag at or above kMenuTags is
  // unchecked without asking for a stored state.
  if (item.Visible && t >= 0 && t < static_cast<std::int64_t>(kMenuTagCount) &&
      CheckableMenuItems().test(static_cast<std::size_t>(t)))
    item.Checked = t < kMenuTags && GetMenuItemChecked(static_cast<int>(t));
}

}  // namespace cv7
