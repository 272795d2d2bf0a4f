/*
 * Checks how the grid looks and answers the user: fonts and row heights, column widths, language
 * direction, styles, search highlighting, status reports, and typing into a search or edit box.
 * The tests replace shared services such as the measuring canvas, the screen and the style
 * settings with known ones, so that pixel values can be worked out by hand, and then put the
 * earlier ones back. Widths and headings live both in the list and in the grid, so several tests
 * change one side and check that the other follows. Typed keys pass through the grid to a combo
 * box, whose change event plays the owner's part.
 */
#include <gtest/gtest.h>

#include <memory>

#include "grid/column_dialog.h"
#include "grid/cv_adv_string_grid.h"
#include "grid/print_preview.h"
#include "grid/tool_pages.h"
#include "grid_test_list.h"
#include "platform/dialog_service.h"
#include "platform/format.h"
#include "platform/ui/recording_canvas.h"
#include "platform/ui/ui_services.h"
#include "stats_headings_dialogs/tool_image_basics.h"
#include "suite/general/my_types.h"
#include "suite/general/resource_strings.h"
#include "suite/general/tms_utils.h"
#include "suite/general/useful_classes.h"
#include "suite/settings/ravelbank.h"

namespace cv7 {
namespace {

using namespace test;

// Text twice its point size high, so that a font's size shows in the rows.
class TFontSizedCanvas : public TRecordingCanvas {
 public:
  TSize TextExtent(WideView text) override {
    return TSize{static_cast<std::int32_t>(text.size()) * Font.Size, 2 * Font.Size};
  }
};

// Installs a measuring canvas for one test and puts the earlier one back.
class MeasuringCanvasScope {
 public:
  // SetMeasuringCanvas hands back the canvas it replaces. Keeping that one here lets the
  // destructor restore it, even when an ASSERT leaves the test early.
  explicit MeasuringCanvasScope(std::unique_ptr<TCanvas> canvas) : old_(SetMeasuringCanvas(std::move(canvas))) {}
  ~MeasuringCanvasScope() { SetMeasuringCanvas(std::move(old_)); }

 private:
  std::unique_ptr<TCanvas> old_;
};

// As the list is declared first, it outlives the grid that holds a plain pointer to it.
class GridDisplayTest : public ::testing::Test {
 protected:
  void Fill(std::int32_t n) {
    for (std::int32_t i = 0; i < n; ++i) list_->AddWord(u"w" + IntToStr(i), 10 * (i + 1));
  }
  void Bind(Byte kind = 0) { grid_.MatchGridToListType(lt_word_list, kind, list_.get()); }

  std::unique_ptr<TGridTestList> list_ = TGridTestList::Make();
  TCVAdvStringGrid grid_{nullptr, u"Grid"};
};

// Entry rows follow the main font and fixed rows a second font three quarters its size: 12 gives
// 9, and 16 gives 12. With 12 points an entry row is 24 + 3 = 27 high, and the two-line heading is
// 2 x (18 + 2) = 40.
TEST_F(GridDisplayTest, TheFontSetsRowHeightsThroughTheCanvasMetrics) {
  MeasuringCanvasScope scope(std::make_unique<TFontSizedCanvas>());
  // A monitor scale other than 1 would change the sizes worked out below.
  ASSERT_EQ(GlobalMonitorFontScale, 1.0f);
  Fill(3);
  Bind();
  // h(size) = the height of "gh" (2 x size) and an eighth of it.
  const auto h = [](std::int32_t size) { return 2 * size + (2 * size) / 8; };
  grid_.SetTheFont({u"Liberation Serif", 12});
  EXPECT_EQ(grid_.Font.Name, u"Liberation Serif");
  EXPECT_EQ(grid_.Font.Size, 12);
  EXPECT_EQ(grid_.ActiveCellFont.Size, 12);
  EXPECT_EQ(grid_.FixedFont.Size, 9);
  EXPECT_EQ(grid_.SingleLineHeight(), h(12));
  EXPECT_EQ(grid_.Model().RowHeight(2), h(12));
  EXPECT_EQ(grid_.Model().RowHeight(0), 2 * h(9));
  grid_.Set_PreferredLinesPerRow(3);
  EXPECT_EQ(grid_.Model().RowHeight(2), 3 * h(12));

  // A small font keeps a fixed font of at least 8 points.
  grid_.SetTheFont({u"Liberation Serif", 8});
  // Three quarters of 8 would be 6, which is raised to the minimum.
  EXPECT_EQ(grid_.FixedFont.Size, 8);
  EXPECT_EQ(grid_.Model().RowHeight(2), 3 * h(8));
  EXPECT_EQ(grid_.Model().RowHeight(0), 2 * h(8));

  // The same font again recalculates nothing.
  grid_.Model().SetDefaultRowHeight(5);
  grid_.SetTheFont({u"Liberation Serif", 8});
  EXPECT_EQ(grid_.Model().RowHeight(2), 5);

  // The transposed display has fixed rows three lines high.
  grid_.MatchGridToListType(lt_word_list, kKindTransposed, list_.get());
  grid_.SetTheFont({u"Liberation Serif", 16});
  EXPECT_EQ(grid_.Model().RowHeight(0), 3 * h(12));
}

// The font is applied when the language record differs from the one last set. The displayer turns
// right to left with the language, the grid itself only once fGridCanBeRTL is set.
TEST_F(GridDisplayTest, ALanguageBringsItsFontOnceAndItsReadingDirection) {
  MeasuringCanvasScope scope(std::make_unique<TFontSizedCanvas>());
  Fill(2);
  Bind();
  fixed_lang_details_rec32 arabic{};
  // The Windows locale identifier for Arabic (Saudi Arabia); 0x0409 below is English (United
  // States).
  arabic.SetLocaleId(0x0401);
  arabic.SetFontName(u"DejaVu Sans Mono");
  arabic.SetFontSize(14);
  grid_.SetLanguage(arabic);
  EXPECT_EQ(grid_.Font.Name, u"DejaVu Sans Mono");
  EXPECT_EQ(grid_.Font.Size, 14);
  EXPECT_TRUE(grid_.Displayer().right_to_left);
  EXPECT_FALSE(grid_.RightToLeft);  // the grid itself follows only when allowed

  // A size set by hand shows whether the record's 14 points are applied. They are not for the same
  // record, but they are for the English one, which differs in nothing but its locale.
  grid_.Font.Size = 30;  // the unchanged record is not applied again
  grid_.SetLanguage(arabic);
  EXPECT_EQ(grid_.Font.Size, 30);

  fixed_lang_details_rec32 english = arabic;
  english.SetLocaleId(0x0409);
  grid_.fGridCanBeRTL = true;
  grid_.SetLanguage(english);
  EXPECT_FALSE(grid_.Displayer().right_to_left);
  EXPECT_EQ(grid_.Font.Size, 14);
  grid_.SetLanguage(arabic);
  EXPECT_TRUE(grid_.RightToLeft);
}

// The second argument is added to the text height of a row, and the first decides whether fixed
// rows are fitted too. A line feed and a carriage return with line feed each count as one break,
// so the middle word has three lines and needs 3 x 16 + 4 = 52.
TEST_F(GridDisplayTest, AutoSizeRowsFitsEachRowToItsTallestCell) {
  MeasuringCanvasScope scope(std::make_unique<TRecordingCanvas>());  // 16 pixels a line
  list_->AddWord(u"one", 1);
  list_->AddWord(u"first\nsecond\r\nthird", 2);
  list_->AddWord(u"last", 3);
  Bind();
  grid_.AutoSizeRows(false, 4);
  EXPECT_EQ(grid_.Model().RowHeight(1), 16 + 4);
  EXPECT_EQ(grid_.Model().RowHeight(2), 3 * 16 + 4);
  EXPECT_EQ(grid_.Model().RowHeight(3), 16 + 4);
  EXPECT_NE(grid_.Model().RowHeight(0), 16 + 4);  // fixed rows left alone
  EXPECT_FALSE(grid_.AutoResizing());
  grid_.AutoSizeRows(true, 0);
  EXPECT_EQ(grid_.Model().RowHeight(0), 16);
}

TEST_F(GridDisplayTest, SelectedRowsGiveTheirEntriesOrTheMarkedOnes) {
  TCVAdvStringGrid unbound(nullptr, u"Unbound");
  // A grid without a list returns an empty result and not a null pointer, so callers can count it
  // straight away.
  EXPECT_EQ(unbound.GetSelectedRowsAsList()->Count(), 0);
  Fill(6);
  Bind();
  // Grid rows 2 to 4 under one heading row are entries 1 to 3.
  grid_.Model().SetSelection(TGridRect{1, 2, 3, 4});
  auto rows = grid_.GetSelectedRowsAsList();
  ASSERT_EQ(rows->Count(), 3);
  EXPECT_EQ(rows->GetAValue(0), 1);
  EXPECT_EQ(rows->GetAValue(2), 3);

  // Once entries are marked, the marks decide and the selection, still on rows 2 to 4, is ignored.
  list_->SetMarcacao(4, 2);
  list_->SetMarcacao(0, 1);
  rows = grid_.GetSelectedRowsAsList();
  ASSERT_EQ(rows->Count(), 2);
  EXPECT_EQ(rows->GetAValue(0), 0);  // the first mark leads
  EXPECT_EQ(rows->GetAValue(1), 4);
  EXPECT_FALSE(grid_.GridDataHasIndex());
}

// One call of the status bar event. The text is held as a string of its own because the event
// receives a view, which does not own its characters.
struct TStatusReport {
  std::int32_t row, total;
  WideString info;
  std::int32_t type;
};

TEST_F(GridDisplayTest, SelectingACellReportsItWithoutMovingTheCurrentCell) {
  Fill(5);
  Bind();
  std::vector<TStatusReport> reports;
  grid_.fOnStatusbarMessage = [&](TCVAdvStringGrid&, std::int32_t row, std::int32_t total, WideView info,
                                  std::int32_t type) { reports.push_back({row, total, WideString(info), type}); };
  grid_.Model().SetCurrent(TGridCoord{1, 1});
  // The report carries the row counted from 1, the number of entries and the text of the cell:
  // entry 2 has the frequency 30.
  grid_.SelectACell(gFreq, 3);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].row, 3);
  EXPECT_EQ(reports[0].total, 5);
  EXPECT_EQ(reports[0].info, u"30");
  EXPECT_EQ(reports[0].type, 9);
  EXPECT_EQ(grid_.Model().Current(), (TGridCoord{1, 1}));
  grid_.SelectACell(gFreq, 99);  // outside: no test, no report
  EXPECT_EQ(reports.size(), 1u);

  reports.clear();
  // Goes to the first entry's word and reports it. For a hidden grid no report is sent.
  grid_.ShowTotalEntriesandSetRowAndColTo1();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].row, 1);
  EXPECT_EQ(reports[0].total, 5);
  EXPECT_EQ(reports[0].info, u"w0");
  grid_.Visible = false;
  grid_.ShowTotalEntriesandSetRowAndColTo1();
  EXPECT_EQ(reports.size(), 1u);
}

TEST_F(GridDisplayTest, ASearchDisplayPicksTheSearchWordOutOfCells) {
  Fill(3);
  Bind();
  // Marks the cells of the word column as open to highlighting. The cell is split up only when a
  // search word has been set as well.
  grid_.fOnDataTweak = [](TCVAdvStringGrid&, std::int32_t, std::int32_t, std::int32_t, Byte,
                          drawgrid_data_rec& d) { d.highlight = d.true_column == gWord; };
  // Draws the cell of w1 on a fresh canvas and returns its pieces of text with their colours, so a
  // cell drawn in one piece can be told from one split around the search word.
  const auto draw = [&] {
    TRecordingCanvas canvas;
    grid_.DrawCell(canvas, gWord, 2, Rect(0, 0, 200, 20), false);
    std::vector<std::pair<WideString, TColor>> texts;
    for (const TCanvasOp& op : canvas.Ops())
      if (op.kind == TCanvasOpKind::TextOut || op.kind == TCanvasOpKind::TextRect)
        texts.emplace_back(WideString(op.text), op.font.Color);
    return texts;
  };
  const TColor plain = draw().at(0).second;
  grid_.SetDrawForGridSearchDisplay({u"1"});
  // The search word in the current style's highlighted text colour.
  const TColor found = GetAHighlightedTMSTextColour(GlobalTMSStyle);
  EXPECT_EQ(draw(), (std::vector<std::pair<WideString, TColor>>{{u"w", plain}, {u"1", found}}));
  grid_.ClearSearchDisplay(u"1");
  EXPECT_EQ(draw(), (std::vector<std::pair<WideString, TColor>>{{u"w1", plain}}));
}

// Setting a style already in force calls no event. A colour passed with the style replaces the
// style's own background for the grid.
TEST_F(GridDisplayTest, OnlyAChangeOfStyleIsAnnounced) {
  int changes = 0;
  grid_.fOnStyleChanged = [&](TCVAdvStringGrid&) { ++changes; };
  grid_.SetStyleAndAppColor(3);
  grid_.SetStyleAndAppColor(3);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(grid_.StyleInForce(), 3);
  EXPECT_EQ(grid_.Color, GetABaseTMSBackgroundColour(3));
  EXPECT_EQ(grid_.fixed_colour_to, GetADarkGradientTMSColour(3));
  grid_.SetStyleAndAppColor(4, clRed);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(grid_.Color, clRed);

  TMyCanvasColourRecAndTypeface normal;
  normal.background = GetABaseTMSBackgroundColour(4);
  normal.font_colour = clBlack;
  grid_.SetWordHandlingColourRec(0, normal);
  // The match asks for three things, each broken in turn below: the style must be the one in
  // force, the background must be the one given, and the text must stand out from it.
  EXPECT_TRUE(grid_.AllColoursMatchStyle(4, normal.background));
  EXPECT_FALSE(grid_.AllColoursMatchStyle(3, normal.background));  // not the style in force
  EXPECT_FALSE(grid_.AllColoursMatchStyle(4, clLime));
  normal.font_colour = normal.background;  // text that cannot be read
  grid_.SetWordHandlingColourRec(0, normal);
  EXPECT_FALSE(grid_.AllColoursMatchStyle(4, normal.background));
}

TEST_F(GridDisplayTest, AllGridsThatDoNotMatchTakeTheSettingsStyleAndItsColours) {
  // Style, office style and colour records belong to the whole program and are put back at the
  // end, after the grids have been checked.
  const int saved_style = GlobalTMSStyle;
  const std::uint8_t saved_office = GetTMSOfficeStyle();
  const auto saved_records = GetAllWordHandlingColourRecsOfStyle(2);
  SetTMSOfficeStyle(2);
  // Style 2's records in the settings: readable slot 0 on the style's
  // background, and a slot of its own.
  TWordHandlingColourRec rec = saved_records[0];
  // Colour 0 is the text and colour 2 the background, as the names of the values stored show.
  rec.SetColour(0, GetABaseTMSTextColour(2));
  rec.SetColour(2, GetABaseTMSBackgroundColour(2));
  SetWordHandlingColourRec(2, 0, rec);
  TWordHandlingColourRec odd = saved_records[11];
  odd.SetColour(0, RGB(255, 0, 255));
  odd.SetTypeface(0, 3);
  SetWordHandlingColourRec(2, 11, odd);

  TCVAdvStringGrid matching(nullptr, u"Matching"), other(nullptr, u"Other"), not_a_page(nullptr, u"NotAPage");
  matching.SetStyleAndAppColor(2);
  // Gets slot 0 alone from the settings. That is enough to count as matching, so the grid must
  // later be left as it is, its other slots included.
  matching.SetWordHandlingColourRec(0, ColourRecFromSettings(rec));
  const auto matching_colours = matching.WordHandlingColourDetails;
  int other_changes = 0;
  other.fOnStyleChanged = [&](TCVAdvStringGrid&) { ++other_changes; };
  TOneToolWindowList pages;
  pages.holders.push_back(std::make_unique<TToolPageHolder>(TToolPageHolder{1, &matching, nullptr, 0}));
  pages.holders.push_back(std::make_unique<TToolPageHolder>(TToolPageHolder{1, &other, nullptr, 1}));
  // The first field is 2 here and 1 for the pages above. This page must be passed over, so its
  // grid still reports -1, no style in force.
  pages.holders.push_back(std::make_unique<TToolPageHolder>(TToolPageHolder{2, &not_a_page, nullptr, 2}));
  // A style different from the target, so that the 2 found afterwards was set by the call.
  GlobalTMSStyle = 5;
  pages.SetAllGridsToStyle(2);

  EXPECT_EQ(GlobalTMSStyle, 2);
  EXPECT_EQ(other_changes, 1);
  EXPECT_EQ(other.StyleInForce(), 2);
  const auto records = GetAllWordHandlingColourRecsOfStyle(2);
  ASSERT_EQ(other.WordHandlingColourDetails.size(), records.size());
  for (std::size_t i = 0; i < records.size(); ++i)
    EXPECT_EQ(other.WordHandlingColourDetails[i], ColourRecFromSettings(records[i])) << i;
  EXPECT_EQ(other.WordHandlingColourDetails[11].font_colour, RGB(255, 0, 255));
  EXPECT_EQ(other.WordHandlingColourDetails[11].typeface, 3);
  EXPECT_TRUE(other.AllColoursMatchStyle(2, GetABaseTMSBackgroundColour(2)));
  EXPECT_EQ(matching.WordHandlingColourDetails, matching_colours);  // already the style's: untouched
  EXPECT_EQ(not_a_page.StyleInForce(), -1);

  for (int kind = 0; kind < kWordHandlingKinds; ++kind)
    SetWordHandlingColourRec(2, kind, saved_records[static_cast<std::size_t>(kind)]);
  SetTMSOfficeStyle(saved_office);
  GlobalTMSStyle = saved_style;
}

// A width set by the user has to reach three places: the grid's model, its own copy of the
// headings and the list's heading. The last one is what survives a new binding.
TEST_F(GridDisplayTest, AColumnTheUserResizesKeepsItsWidthInTheListHeading) {
  Fill(2);
  Bind();
  grid_.ColumnResizedByUser(gFreq, 123);
  EXPECT_EQ(grid_.Model().ColWidth(gFreq), 123);
  EXPECT_EQ(grid_.GridHeaders()[gFreq].Width(), 123);
  EXPECT_EQ(list_->GridHeadings()->GetHeading(gFreq).Width(), 123);
  // Binding again takes the width back from the list.
  Bind();
  EXPECT_EQ(grid_.Model().ColWidth(gFreq), 123);
  // A heading holds at most 32767, so 40000 is cut to that in both copies and does not wrap round
  // to a negative width.
  grid_.ColumnResizedByUser(gFreq, 40000);  // wider than a heading holds
  EXPECT_EQ(grid_.GridHeaders()[gFreq].Width(), 32767);
  EXPECT_EQ(list_->GridHeadings()->GetHeading(gFreq).Width(), 32767);
  grid_.ColumnResizedByUser(99, 50);  // no such column
  EXPECT_EQ(list_->GridHeadings()->Count(), 7);
  // A preview on show is built again for the new widths; a hidden one is not.
  grid_.PrintPreview();
  ASSERT_NE(grid_.PrintPreviewForm(), nullptr);
  // The counter goes up each time the preview is shown, so one more after a resize means it was
  // built again.
  const auto shows = grid_.PrintPreviewForm()->Shows;
  grid_.ColumnResizedByUser(gFreq, 90);
  EXPECT_EQ(grid_.PrintPreviewForm()->Shows, shows + 1);
  grid_.PrintPreviewForm()->Visible = false;
  grid_.ColumnResizedByUser(gFreq, 91);
  EXPECT_EQ(grid_.PrintPreviewForm()->Shows, shows + 1);
}

// Widths are kept for 96 dots an inch and scaled to the screen: 80 x 120 / 96 = 100, and the word
// column's minimum 192 becomes 240. A hidden column gets width 0.
TEST_F(GridDisplayTest, ColumnWidthsFollowTheHeadingsAtTheScreensResolution) {
  // Put in place before the list is bound, because binding already works out widths from the
  // screen's resolution.
  auto old_screen = SetScreenInfo(std::make_unique<TFixedScreen>(120));
  Fill(2);
  Bind();
  list_->GridHeadings()->HeadingAt(gShare)->SetVisible(false);
  grid_.SetupHeaderOriginalColumns();
  EXPECT_EQ(grid_.Model().ColWidth(gFreq), 100);  // 80 at 120 / 96
  EXPECT_EQ(grid_.Model().ColWidth(gShare), 0);
  EXPECT_EQ(grid_.Model().ColWidth(gWord), 240);  // the minimum 192, scaled too
  // An odd width as a marker: if the next call did any work, it would be back at 100.
  grid_.Model().SetColWidth(gFreq, 7);
  grid_.SetColumn1Width(false);  // asked not to: nothing
  EXPECT_EQ(grid_.Model().ColWidth(gFreq), 7);
  SetScreenInfo(std::move(old_screen));
}

TEST_F(GridDisplayTest, TheColumnDialogSelectsTheHeadingOfTheCurrentColumnWhenShown) {
  Fill(2);
  Bind();
  grid_.Model().SetCurrent(TGridCoord{gShare, 1});
  ASSERT_TRUE(grid_.HandleCommand(5029));
  ASSERT_NE(ColumnDialog(), nullptr);
  EXPECT_EQ(ColumnDialog()->Editor().selected, (std::set<std::int32_t>{gShare}));
  // The dialog is held globally and outlives the grid's command, so the test has to free it.
  FreeColumnDialog();
}

// A list with a set column, the current one being the frequency column.
class TSetColumnList : public TGridTestList {
 public:
  // Made adjustable so that one test can show the list both with and without a set column.
  std::int32_t PredefinedSetColumnNumber() override { return set_columns; }
  std::int32_t set_columns = 1;
};

// The caption counts columns from 1, so the frequency column, index 2, appears as 3 together with
// its heading.
TEST(GridMenuFit, TheActiveColumnItemNamesTheCurrentSetColumn) {
  auto list = CreateList<TSetColumnList>();
  TGridHeaderList& headings = *list->GridHeadings();
  headings.AddOne(GridHeading(gN, u"N", true, 0, 40));
  headings.AddOne(GridHeading(gWord, u"Word"));
  headings.AddOne(GridHeading(gFreq, u"Freq", true));
  list->ColumnSetnums().AddOne(gFreq);
  ASSERT_TRUE(list->ColumnSetnums().SetActiveValue(gFreq));
  list->AddWord(u"w", 1);
  TCVAdvStringGrid grid(nullptr, u"Grid");
  grid.MatchGridToListType(lt_word_list, 0, list.get());

  TMenu menu(nullptr, u"Main");
  TMenuItem& item = menu.Add(u"active column");
  item.Tag = 207;
  TMenuModule module;
  module.main_menu = &menu;
  module.all_items = {&item};
  TOneToolWindowList pages;
  pages.FitMenuToListType(module, nullptr, &grid);
  EXPECT_TRUE(item.Visible);
  EXPECT_EQ(item.Caption, Format(CVActiveColumnNumberAndHeading, {3, u"Freq"}));
  EXPECT_EQ(item.Caption, u"Active column 3: Freq");

  list->set_columns = 0;  // no set column: not offered
  // The last fit is remembered. Clearing it makes the next call fit the menu afresh, although the
  // grid and its list type are the same as before.
  pages.last_menu_fit = {};
  pages.FitMenuToListType(module, nullptr, &grid);
  EXPECT_FALSE(item.Visible);
}

class GridTypingTest : public GridDisplayTest {
 protected:
  // The first-keypress flag is global, so it is set here to give each test the same start. The
  // toolbar's state lives in this fixture and the grid learns of it through the two events, which
  // also count the requests to show or hide it.
  void SetUp() override {
    Fill(3);
    Bind();
    Global_FirstKeypress = false;
    grid_.fOnIsToolbarShowing = [this](TCVAdvStringGrid&) { return toolbar_; };
    grid_.fOnShowOrHideToolbar = [this](TCVAdvStringGrid&, bool show) {
      toolbar_ = show;
      ++toolbar_calls_;
    };
    grid_.fOnGetKeypressMode = [this](TCVAdvStringGrid&) { return mode_; };
    grid_.fTypeInCombo = &box_;
    box_.OnChange = [this](TComboBox& b) { changed_.push_back(b.Text); };
  }
  void Type(std::uint16_t key) { ASSERT_TRUE(grid_.KeyDown(key, 0)); }

  bool toolbar_ = false;
  int toolbar_calls_ = 0;
  // Mode 0 sends typed characters to the search box; the editing test sets 2.
  std::int32_t mode_ = 0;
  TComboBox box_{nullptr, u"Search"};
  std::vector<WideString> changed_;
};

TEST_F(GridTypingTest, TheFirstKeyShowsTheToolbarAndTypedLettersGoToTheSearchBox) {
  // Text from before, to see whether typing adds to it or starts again.
  box_.Text = u"old";
  Type('C');
  EXPECT_TRUE(Global_FirstKeypress);
  EXPECT_TRUE(toolbar_);
  Type('A');
  Type('T');
  // The first key showed the toolbar before typing, so the box kept its text.
  EXPECT_EQ(box_.Text, u"oldCAT");
  EXPECT_EQ(changed_, (std::vector<WideString>{u"oldC", u"oldCA", u"oldCAT"}));
  EXPECT_EQ(toolbar_calls_, 4);  // shown by the first key, then once a key
}

TEST_F(GridTypingTest, EnterHidesTheToolbarAndTypesNothing) {
  // Skips the first-key step, so this key finds the toolbar hidden, shows it and starts with an
  // empty box.
  Global_FirstKeypress = true;
  Type('W');
  ASSERT_TRUE(toolbar_);
  Type(vk_Return);
  EXPECT_FALSE(toolbar_);
  EXPECT_EQ(box_.Text, u"W");
  // The toolbar hidden, the next key starts a new search text.
  Type('X');
  EXPECT_EQ(box_.Text, u"X");
}

// With mode 2 a key starts an edit of the current cell if the owner agrees. For the word column it
// refuses, so a message names the columns that can be edited and nothing else changes.
TEST_F(GridTypingTest, EditingAnEditableColumnChangesTheEntryAndOthersAreRefused) {
  mode_ = 2;
  Global_FirstKeypress = true;
  list_->GridHeadings()->HeadingAt(gFreq)->SetEditable(1);
  list_->GridHeadings()->HeadingAt(gDate)->SetEditable(1);
  // The owner's answer below reads the grid's own headings, so the editable marks set in the list
  // must be brought over first.
  grid_.SetupHeaderOriginalColumns();
  grid_.fOnTryStartingNewEdit = [](TCVAdvStringGrid& g, std::int32_t col, std::int32_t) {
    return g.GridHeaders()[static_cast<std::size_t>(col)].Editable() != 0;
  };
  // The owner writes what the box holds into the entry being edited.
  box_.OnChange = [this](TComboBox& b) {
    // Writes to the entry of the current row, which is why the grid's cell shows the new number at
    // once. Text that is not a number would be stored as -1.
    list_->Item(grid_.RowToCVBaseListRow())->freq = static_cast<std::int32_t>(StrToIntDef(b.Text, -1));
  };
  box_.Visible = true;

  ScriptedDialogService dialogs;
  grid_.Model().SetCurrent(TGridCoord{gWord, 2});
  Type('5');
  ASSERT_EQ(dialogs.Requests().size(), 1u);
  EXPECT_NE(dialogs.Requests()[0].text.find(u"3,6"), WideString::npos);  // the editable columns, from 1
  EXPECT_TRUE(box_.Text.empty());
  EXPECT_EQ(grid_.CellText(gWord, 2), u"w1");

  grid_.Model().SetCurrent(TGridCoord{gFreq, 2});
  // The key that opens the edit is not typed into the box: the box shows the cell's present text
  // 20, and typing begins with the next character.
  Type('5');
  EXPECT_EQ(box_.Text, u"20");  // the cell's text, to edit
  EXPECT_TRUE(box_.HasFocus());
  EXPECT_EQ(box_.Items.at(0).text, u"20");
  // Selecting both characters makes the 7 replace them; otherwise it would be added to the 20.
  box_.SelStart = 0;
  box_.SelLength = 2;
  box_.TypeCharacter(u'7');
  EXPECT_EQ(grid_.CellText(gFreq, 2), u"7");
  EXPECT_EQ(dialogs.Requests().size(), 1u);
}

}  // namespace
}  // namespace cv7
