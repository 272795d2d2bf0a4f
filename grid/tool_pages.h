// The result pages of the current tool window, the fitting of the tool
// programs' shared main menu to a grid's list, and the two progress
// routines a list load reports to.
//
// The tool programs own the menu: TMenuModule stands for their data module
// with the main menu and its three item lists (all items, right-click items,
// customisable items). The library never builds one.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/base_types.h"
#include "platform/ui/controls.h"
#include "suite/general/menu_list_sets.h"

namespace cv7 {

class TCVAdvStringGrid;
class TCVBaseDataClass;

struct TMenuModule {
  TMenu* main_menu = nullptr;
  std::vector<TMenuItem*> all_items;
  std::vector<TMenuItem*> right_click_items;
  std::vector<TMenuItem*> customisable_items;
};

// One result page: its kind (1 a grid page), its control, its list, its tab.
struct TToolPageHolder {
  Byte kind = 1;
  TControl* control = nullptr;
  TCVBaseDataClass* list = nullptr;
  std::int32_t tab = 0;
};

struct TMenuFittingRec {
  std::int32_t for_list = -1;
  Byte for_grid = 0;
};

class TOneToolWindowList {
 public:
  std::vector<std::unique_ptr<TToolPageHolder>> holders;
  TToolPageHolder* CurrentToolWindowHolder = nullptr;
  std::int32_t DLLN_Lines = 1;
  Byte LemmaMatchStopOptions = 0;
  TMenuFittingRec last_menu_fit;
  // The lemmatiser's cancel (CancelOne unless a test puts its own).
  std::function<void(Byte tool, Byte kind)> cancel_load;
  // The tags fitted during the last fit that later steps look at (46).
  TMenuTagSet fitted;
  // The last file the tool had open (its full name; empty for none): item
  // 161 is captioned with its name when it exists. The host keeps it.
  std::function<WideString(Byte tool)> last_file_name;

  TOneToolWindowList();
  void Clear();
  // For 0 < n < count the holder forgets its list.
  void ClearBaseList(std::int32_t n);
  void SetCurrentPageTab(std::int32_t tab);
  TCVAdvStringGrid* CurrentGrid() const;
  void TellAllGrids(std::int32_t tag);
  // Every grid page whose colours are not those of the settings' office
  // style takes that style (the shared style becomes it), the style given
  // for its own colours, and the style's 21 word-handling colour records.
  void SetAllGridsToStyle(int style);

  // The list load's progress: the line count (at least 1) and a message of
  // at most 100 code units; then lines read, as a percentage computed in 64
  // bits, or the load cancelled when the stop level is raised.
  void SetNLines(std::int32_t n, const char16_t* mess);
  void ShowDLLProgress(std::int32_t n);

  using ClickHandler = std::function<void(TMenuItem&)>;
  void FitMenuToListType(TMenuModule& module, const ClickHandler& on_click, TCVAdvStringGrid* grid,
                         bool has_media_tags = false);
  void FitMenuToListType(TMenuModule& module, const ClickHandler& on_click, std::int32_t list_type, Byte kind);
  // The grid's list type with the kind given.
  void FitMenuToListType(TMenuModule& module, const ClickHandler& on_click, TCVAdvStringGrid* grid, Byte kind);

 private:
  void Fit(TMenuModule& module, const ClickHandler& on_click, std::int32_t list_type, Byte kind,
           TCVAdvStringGrid* grid, bool has_media_tags);
  void FitOneItem(TMenuItem& item, const TMenuTagSet& available, std::int32_t list_type, TCVAdvStringGrid* grid,
                  bool has_media_tags, const ClickHandler& on_click);
};

// A grid's plot cells and row-state strips take the settings' ruler, plot
// and word-cloud colours: hit, clustered hit, division and frame colours
// (colours 0-3), the four strip colours (6-9) and the plot divisions.
void TakeRulerPlotFeatures(TCVAdvStringGrid& grid);

// A grid's colour record from the settings' record of a word-handling
// kind: its four colours in order, and the first typeface style.
struct TMyCanvasColourRecAndTypeface;
struct TWordHandlingColourRec;
TMyCanvasColourRecAndTypeface ColourRecFromSettings(const TWordHandlingColourRec& rec);

// The one page list of the process.
TOneToolWindowList& ToolWindowList();

}  // namespace cv7
