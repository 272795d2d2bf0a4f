/*
 * Exercises the page list of a tool window together with the menus fitted to it: load progress and
 * cancelling, finding the current grid from a page number, showing the menu items that suit a list
 * type, and customising right-click tags and shortcuts. The menu tests share a small hand-built
 * menu whose items are looked up by tag. The current tool, panic mode, ruler features and checked
 * items belong to the whole process, so the tests that change them read the old values first and
 * put them back at the end.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "../support/test_folder.h"
#include "grid/customise_menu.h"
#include "grid/cv_adv_string_grid.h"
#include "grid/menu_tags.h"
#include "grid/tool_pages.h"
#include "list_foundation/corvan_minimal_progress.h"
#include "platform/dialog_service.h"
#include "platform/wide_path.h"
#include "suite/general/my_types.h"
#include "suite/general/mykpsmall.h"
#include "suite/settings/ravelbank.h"

namespace cv7 {
namespace {

TEST(ToolPages, LoadProgressCountsLinesAndCancelsWhenStopped) {
  TOneToolWindowList pages;
  std::vector<std::pair<Byte, Byte>> cancels;
  pages.cancel_load = [&](Byte tool, Byte kind) { cancels.emplace_back(tool, kind); };
  pages.SetNLines(0, u"none");
  EXPECT_EQ(pages.DLLN_Lines, 1);
  // A count of zero or below is stored as 1, so the percentage has a usable divisor; a null
  // message is accepted as well.
  pages.SetNLines(-7, nullptr);
  EXPECT_EQ(pages.DLLN_Lines, 1);

  // The message is three times longer than what is shown: 100 characters of it survive after the
  // "Loading " prefix.
  const WideString long_message(300, u'x');
  pages.SetNLines(200, long_message.c_str());
  ASSERT_NE(ProgressObject(), nullptr);
  EXPECT_EQ(ProgressObject()->LongMessage(), u"Loading " + WideString(100, u'x'));
  // 50 of 200 lines gives 25 per cent.
  pages.ShowDLLProgress(50);
  EXPECT_EQ(ProgressObject()->ThisPercentValue(), 25);

  // n x 100 beyond 32 bits.
  pages.SetNLines(40000000, u"big");
  // 30,000,000 x 100 is 3,000,000,000, above the signed 32-bit limit of 2,147,483,647, so the
  // product needs a wider type to come out as 75.
  pages.ShowDLLProgress(30000000);
  EXPECT_EQ(ProgressObject()->ThisPercentValue(), 75);

  const std::uint8_t saved = panic_mode.load();
  // With panic mode set, the progress call asks for a cancel and passes on the stop option (2) as
  // the kind. Its 40,000,000 lines would otherwise show 100 per cent. The old mode is restored
  // before the ASSERT, which may leave the test early.
  panic_mode = 1;
  pages.LemmaMatchStopOptions = 2;
  pages.ShowDLLProgress(40000000);
  panic_mode = saved;
  ASSERT_EQ(cancels.size(), 1u);
  EXPECT_EQ(cancels[0].second, 2);
  EXPECT_EQ(ProgressObject()->ThisPercentValue(), 75);  // no percentage shown
}

TEST(ToolPages, CurrentGridAndHolders) {
  TOneToolWindowList pages;
  TCVAdvStringGrid grid(nullptr, u"G");
  TControl other(nullptr, u"Other");
  // The last field is the page number that SetCurrentPageTab looks for: 0 and 3 are found here,
  // while 9 matches neither holder.
  pages.holders.push_back(std::make_unique<TToolPageHolder>(TToolPageHolder{1, &other, nullptr, 0}));
  pages.holders.push_back(std::make_unique<TToolPageHolder>(TToolPageHolder{1, &grid, nullptr, 3}));
  EXPECT_EQ(pages.CurrentGrid(), nullptr);
  pages.SetCurrentPageTab(0);
  EXPECT_EQ(pages.CurrentGrid(), &grid);  // the first grid from place 1 on
  pages.SetCurrentPageTab(3);
  EXPECT_EQ(pages.CurrentGrid(), &grid);
  pages.SetCurrentPageTab(9);
  EXPECT_EQ(pages.CurrentToolWindowHolder, nullptr);
  // This pointer is a marker to compare, not a real list, so the test relies on ClearBaseList(0)
  // leaving place 0 alone without following it.
  TCVBaseDataClass* fake = reinterpret_cast<TCVBaseDataClass*>(&other);
  pages.holders[0]->list = fake;
  pages.ClearBaseList(0);
  EXPECT_EQ(pages.holders[0]->list, fake);
}

// A data module with a File menu (Save 1, Print 4, Copy 22, the "o" item 79)
// and an Edit menu (Mark 18, Ruler 46).
struct TTestModule {
  TTestModule() {
    TMenuItem& file = menu.Add(u"&File");
    file.Tag = kSubMenuTag;
    add(file, u"&Save", 1);
    add(file, u"&Print...", 4);
    add(file, u"&Copy", 22);
    add(file, u"o", 79);
    TMenuItem& edit = menu.Add(u"&Edit");
    edit.Tag = kSubMenuTag;
    add(edit, u"Mark", 18);
    add(edit, u"Ruler", 46);
    module.main_menu = &menu;
    // The headings go in front of the items that add() has already listed, so all_items[0] is File
    // and all_items[1] is Edit; the tests use these two places by index.
    module.all_items.insert(module.all_items.begin(), {&file, &edit});
  }
  TMenuItem& add(TMenuItem& parent, WideView caption, std::int64_t tag) {
    TMenuItem& item = parent.Add(caption);
    item.Tag = tag;
    // An item must be listed here as well as in its parent, since Item() searches all_items and
    // not the menu tree.
    module.all_items.push_back(&item);
    return item;
  }
  TMenuItem* Item(std::int64_t tag) {
    for (TMenuItem* i : module.all_items)
      if (i->Tag == tag) return i;
    // Tests use the result without a check, so they may ask only for tags that were added.
    return nullptr;
  }
  // Declared before module and so destroyed after it, because module keeps raw pointers to this
  // menu and its items.
  TMenu menu{nullptr, u"Main"};
  TMenuModule module;
};

TEST(ToolPages, FittingTheMenuShowsTheListTypesTags) {
  const Byte saved_tool = current_tool_var;
  current_tool_var = tool_concordance;
  TTestModule m;
  TOneToolWindowList pages;
  int clicks = 0;
  pages.FitMenuToListType(m.module, [&](TMenuItem&) { ++clicks; }, lt_no_list, 29);
  EXPECT_FALSE(m.Item(1)->Visible);  // an empty page cannot be saved
  EXPECT_FALSE(m.Item(22)->Visible);
  EXPECT_FALSE(m.module.all_items[1]->Visible);  // Edit: none of its items
  // Fitting attaches the click handler to hidden items too, so Copy still reports a click when
  // called directly.
  m.Item(22)->OnClick(*m.Item(22));
  EXPECT_EQ(clicks, 1);

  TCVAdvStringGrid grid(nullptr, u"G");
  grid.MatchGridToListType(lt_concordance_plot, 0, nullptr);
  pages.FitMenuToListType(m.module, nullptr, &grid, Byte{10});  // the grid's list type, the kind given
  EXPECT_TRUE(m.Item(1)->Visible);
  EXPECT_TRUE(m.Item(46)->Visible);
  EXPECT_TRUE(pages.fitted.test(46));
  EXPECT_EQ(pages.last_menu_fit.for_list, lt_concordance_plot);
  EXPECT_EQ(pages.last_menu_fit.for_grid, 10);
  // The same fit again leaves the menu alone.
  m.Item(1)->Visible = false;
  // Save was hidden by hand just before. List type and kind equal those in last_menu_fit, so the
  // call does no work; a real fit would show Save again.
  pages.FitMenuToListType(m.module, nullptr, &grid, Byte{10});
  EXPECT_FALSE(m.Item(1)->Visible);
  current_tool_var = saved_tool;
}

TEST(ToolPages, FittingCaptionsTheLastFileAndLendsTheRulerColours) {
  const Byte saved_tool = current_tool_var;
  current_tool_var = tool_concordance;
  TestFolder scratch("tool_pages_fit");
  const auto last = scratch.Path() / "last text.txt";
  std::ofstream(last) << "text";
  TTestModule m;
  TMenuItem& recent = m.add(*m.module.all_items[0], u"Last file", 161);
  TOneToolWindowList pages;
  std::vector<Byte> asked;
  WideString last_name = u"/no/such/file.txt";
  // The callback reads last_name by reference, so the test can change the answer between two fits.
  pages.last_file_name = [&](Byte tool) {
    asked.push_back(tool);
    return last_name;
  };
  pages.FitMenuToListType(m.module, nullptr, lt_word_list, 0);
  EXPECT_EQ(recent.Caption, u"Last file");  // a file that is not there names nothing
  EXPECT_EQ(asked, std::vector<Byte>{tool_concordance});
  last_name = WideFromPath(last);
  // Both list type and kind differ from the previous fit, which keeps this one from being skipped
  // as a repeat. The caption becomes the file name without its folder.
  pages.FitMenuToListType(m.module, nullptr, lt_concordance, 10);
  EXPECT_EQ(recent.Caption, u"last text.txt");

  const TRulerPlotWordCloudFeatures saved_features = [] {
    TRulerPlotWordCloudFeatures f;
    GetRulerPlotWordCloudFeatures(f);
    return f;
  }();
  const bool saved_check = GetMenuItemChecked(46);
  TRulerPlotWordCloudFeatures f = saved_features;
  // Each colour carries its own index, so a mix-up shows in the values: index 2 is RGB(2, 4, 6).
  for (int i = 0; i < TRulerPlotWordCloudFeatures::kColours; ++i)
    f.SetColour(i, static_cast<std::uint32_t>(RGB(i, 2 * i, 3 * i)));
  f.SetPlotDivisions(5);
  SetRulerPlotWordCloudFeatures(f);
  TCVAdvStringGrid grid(nullptr, u"G");
  grid.MatchGridToListType(lt_concordance_plot, 0, nullptr);
  SetMenuItemChecked(46, false);
  pages.FitMenuToListType(m.module, nullptr, &grid, Byte{10});
  EXPECT_FALSE(grid.Model().VertLines);
  EXPECT_EQ(grid.picture_style.divisions, TPictureCellStyle{}.divisions);  // unchecked: the grid's own
  SetMenuItemChecked(46, true);
  // The kind changes from 10 to 16 because a repeat with 10 would be skipped, and the newly
  // checked Ruler item would have no effect.
  pages.FitMenuToListType(m.module, nullptr, &grid, Byte{16});
  EXPECT_TRUE(grid.Model().VertLines);
  EXPECT_EQ(grid.picture_style.hit_colour, RGB(0, 0, 0));
  EXPECT_EQ(grid.picture_style.cluster_colour, RGB(1, 2, 3));
  EXPECT_EQ(grid.picture_style.division_colour, RGB(2, 4, 6));
  EXPECT_EQ(grid.picture_style.frame_colour, RGB(3, 6, 9));
  EXPECT_EQ(grid.picture_style.divisions, 5);
  // The row states take colours 6 to 9; index 8, for example, is RGB(8, 16, 24).
  EXPECT_EQ(grid.row_state_colours,
            (std::array<TColor, 4>{RGB(6, 12, 18), RGB(7, 14, 21), RGB(8, 16, 24), RGB(9, 18, 27)}));
  SetMenuItemChecked(46, saved_check);
  SetRulerPlotWordCloudFeatures(saved_features);
  current_tool_var = saved_tool;
}

TEST(MenuCustomising, RightClickTextsNameCustomisableItems) {
  TTestModule m;
  ApplyMenuShortcutsAndRefreshMenuLists(m.module);
  ASSERT_EQ(m.module.customisable_items.size(), 5u);  // not "o", not the sub-menu headings
  EXPECT_EQ(m.module.customisable_items[0]->Caption, u"Copy");  // sorted, hot keys gone
  // Matching has to disregard the shortcut after the colon, the surrounding spaces and the hot-key
  // mark in the menu's own caption "&Print...".
  std::vector<WideString> texts{u"Copy: Ctrl+Ins", u"  Print...  "};
  // Two captions that match and ten that don't make 12 entries, which puts Save in thirteenth
  // place.
  for (int i = 0; i < 10; ++i) texts.push_back(u"Nothing");
  texts.push_back(u"Save");  // the eleventh and later are ignored
  SetPopupMenuTagsFromCaptions(m.module, &texts);
  EXPECT_TRUE(GetPopupMenuTagInUse(22));
  EXPECT_TRUE(GetPopupMenuTagInUse(4));
  EXPECT_FALSE(GetPopupMenuTagInUse(1));
  ApplyMenuShortcutsAndRefreshMenuLists(m.module);
  EXPECT_EQ(m.module.right_click_items.size(), 2u);
  SetPopupMenuTagsFromCaptions(m.module, nullptr);  // no list: nothing changes
  EXPECT_TRUE(GetPopupMenuTagInUse(22));
}

TEST(MenuCustomising, AShortcutHeldByAnotherTagIsRefused) {
  TTestModule m;
  ScriptedDialogService dialogs;
  // The shortcut table outlives a single test, so it is emptied before and after.
  for (int t = 0; t < kMenuTags; ++t) SetMenuShortcut(t, 0, 0);
  // 0x4000 is the Ctrl flag and 45 the Insert key, which the refusal spells as Ctrl+Ins.
  const std::uint16_t ctrl_ins = 0x4000 | 45;
  EXPECT_TRUE(SetMenuShortcutUnlessInUse(m.module, 22, u"Copy", ctrl_ins));
  EXPECT_TRUE(SetMenuShortcutUnlessInUse(m.module, 22, u"Copy", ctrl_ins));  // its own again
  EXPECT_TRUE(dialogs.Requests().empty());
  // A refusal leaves tag 4 without a shortcut and raises one dialog that names both the keys and
  // the item holding them.
  EXPECT_FALSE(SetMenuShortcutUnlessInUse(m.module, 4, u"Print...", ctrl_ins));
  EXPECT_EQ(GetMenuShortcut(4, 0), 0);
  ASSERT_EQ(dialogs.Requests().size(), 1u);
  EXPECT_NE(dialogs.Requests()[0].text.find(u"Ctrl+Ins"), WideString::npos);
  EXPECT_NE(dialogs.Requests()[0].text.find(u"&Copy"), WideString::npos);
  EXPECT_TRUE(SetMenuShortcutUnlessInUse(m.module, 4, u"Print...", 0));  // none is always taken
  for (int t = 0; t < kMenuTags; ++t) SetMenuShortcut(t, 0, 0);
}

}  // namespace
}  // namespace cv7
