/*
 * Checks the print preview: its zoom box, page buttons, commands, painting and dragging, and the
 * placing of one form beside another. The zoom is a single shared value that the fixtures save and
 * restore. In the command tests PrintPreview on the grid makes the form and its page through
 * GridPictureMaker, which is replaced so that the page lands on a recording canvas and a replay
 * merely notes its target, position and scale. Form may be used only after PrintPreview has run.
 */
#include <gtest/gtest.h>

#include "grid/cv_adv_string_grid.h"
#include "grid/print_preview.h"
#include "grid_test_list.h"
#include "platform/dialog_service.h"
#include "platform/ui/recording_canvas.h"
#include "suite/general/my_types.h"

namespace cv7 {
namespace {

class ZoomTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = SharedPreviewZoom(); }
  void TearDown() override { SharedPreviewZoom() = saved_; }
  std::int32_t saved_ = 0;
};

TEST_F(ZoomTest, TheBoxHoldsFitAndTwentyToOneHundredFifty) {
  TPrintPreview preview(nullptr, nullptr, {}, nullptr);
  // Fit to page plus the 14 steps of ten from 20 to 150.
  ASSERT_EQ(preview.ZoomItems().size(), 15u);
  EXPECT_EQ(preview.ZoomItems().front(), u"Fit to page");
  EXPECT_EQ(preview.ZoomItems()[1], u"20%");
  EXPECT_EQ(preview.ZoomItems().back(), u"150%");
  SharedPreviewZoom() = 50;
  EXPECT_EQ(preview.SelectedZoomItem(), u"50%");
  SharedPreviewZoom() = 64;
  // A zoom between two steps selects the nearer one, and a half goes up: 64 shows 60%, 65 shows
  // 70%.
  EXPECT_EQ(preview.SelectedZoomItem(), u"60%");
  SharedPreviewZoom() = 65;
  EXPECT_EQ(preview.SelectedZoomItem(), u"70%");
}

TEST_F(ZoomTest, TypedZoomsAreBoundedAndInsertedInOrderOnce) {
  TPrintPreview preview(nullptr, nullptr, {}, nullptr);
  preview.ZoomTextChanged(u"85 %");
  EXPECT_EQ(SharedPreviewZoom(), 85);
  ASSERT_EQ(preview.ZoomItems().size(), 16u);
  EXPECT_EQ(preview.ZoomItems()[7], u"80%");
  // 80% sits at index 7, as 1 + (80 - 20) / 10, so 85% goes in at 8 and pushes 90% to 9. Typing it
  // again finds it there and adds nothing.
  EXPECT_EQ(preview.ZoomItems()[8], u"85%");
  EXPECT_EQ(preview.ZoomItems()[9], u"90%");
  preview.ZoomTextChanged(u"85%");
  EXPECT_EQ(preview.ZoomItems().size(), 16u);
  preview.ZoomTextChanged(u"400");  // larger than every item: the zoom, no new item
  EXPECT_EQ(SharedPreviewZoom(), 400);
  EXPECT_EQ(preview.ZoomItems().size(), 16u);
  // Numbers too small, too large or too long for a 64-bit integer are ignored, and the earlier 400
  // stays.
  for (const char16_t* bad : {u"5", u"1001", u"99999999999999999999", u"0"}) {
    preview.ZoomTextChanged(bad);
    EXPECT_EQ(SharedPreviewZoom(), 400) << std::u16string(bad).size();
  }
  preview.page_fits_percent = 37;
  preview.ZoomTextChanged(u"Fit to page");
  EXPECT_EQ(SharedPreviewZoom(), 37);
  preview.HundredPercentClicked();
  EXPECT_EQ(SharedPreviewZoom(), 100);
  preview.page_fits_percent = 41;
  preview.FitToPageClicked();
  EXPECT_EQ(SharedPreviewZoom(), 41);
}

// A page kept on a recording canvas; a replay notes where and at what scale.
struct TRecordedPage : IGridPicture {
  TRecordingCanvas canvas;
  TCanvas& Canvas() override { return canvas; }
  std::string Svg() override { return "<svg/>"; }
  bool ReplayOn(TCanvas& target, double x, double y, double scale) override {
    replays.push_back({&target, x, y, scale});
    return true;
  }
  struct TReplay {
    TCanvas* target;
    double x, y, scale;
  };
  // Static because the pages are made by the factory and handed over, out of the test's reach. The
  // list outlives them, so SetUp clears it for each test.
  static inline std::vector<TReplay> replays;
};

class PreviewCommandTest : public ZoomTest {
 protected:
  void SetUp() override {
    // Runs first so that the shared zoom is saved before a preview can change it.
    ZoomTest::SetUp();
    before_ = GridPictureMaker();
    GridPictureMaker() = [](std::int32_t, std::int32_t) -> std::unique_ptr<IGridPicture> {
      return std::make_unique<TRecordedPage>();
    };
    TRecordedPage::replays.clear();
    for (int i = 0; i < 10; ++i) list_->AddWord(u"w" + IntToStr(i), i);
    grid_.MatchGridToListType(lt_word_list, 0, list_.get());
    grid_.Model().SetRowHeightLimits(4, 2000);
    grid_.Model().SetDefaultRowHeight(20);
    grid_.Model().ClearOddRowHeights();
    grid_.PrintInfo().printable_height = 100;  // pages start at rows 0, 4, 8
    grid_.PrintInfo().printable_width = 600;
  }
  void TearDown() override {
    GridPictureMaker() = before_;
    ZoomTest::TearDown();
  }
  // The grid's own preview form, made by the first preview.
  TPrintPreview& Form() { return *grid_.PrintPreviewForm(); }
  GridPictureFactory before_;
  std::unique_ptr<test::TGridTestList> list_ = test::TGridTestList::Make();
  TCVAdvStringGrid grid_{nullptr, u"Grid"};
};

TEST_F(PreviewCommandTest, PageButtonsStepThePagesAndMoveTheGrid) {
  grid_.PrintPreview();
  ASSERT_TRUE(Form().HasPage());
  EXPECT_EQ(grid_.CurrentPage(), 0);
  Form().ForwardClicked();
  EXPECT_EQ(grid_.CurrentPage(), 1);
  EXPECT_EQ(grid_.Model().TopRow(), 4);
  EXPECT_EQ(grid_.Model().Row(), 4);
  Form().ForwardClicked();
  Form().ForwardClicked();  // on the last page: stays
  EXPECT_EQ(grid_.CurrentPage(), 2);
  EXPECT_EQ(grid_.Model().TopRow(), 8);
  Form().BackClicked();
  Form().BackClicked();
  EXPECT_EQ(grid_.CurrentPage(), 0);
  EXPECT_EQ(grid_.Model().TopRow(), 1);  // the heading row's page starts the grid at row 1
  EXPECT_EQ(grid_.Model().Row(), 1);
}

TEST_F(PreviewCommandTest, SettingsCommandsTellTheOwnerAndPrintAsksForPages) {
  grid_.PrintPreview();
  int told = 0;
  grid_.fOnSetPrinterInfo = [&](TCVAdvStringGrid& g, TCVPrinter_rec&) {
    ++told;
    g.PrintInfo().footer_wanted = true;
    g.PrintInfo().footer = u"Page <page number>";
  };
  for (std::int32_t command : {258, 260, 1340}) grid_.PreviewHandler().HandleCommand(command);
  EXPECT_EQ(told, 3);
  EXPECT_TRUE(grid_.PrintInfo().footer_wanted);  // the page was rebuilt with the footer's room
  // With the footer's room taken from 100 only three rows of 21 fit, so the 11 rows make four
  // pages instead of three. The print dialog's highest page is that count.
  EXPECT_EQ(grid_.PageStarts(), (std::vector<std::int32_t>{0, 3, 6, 9, 11}));
  ScriptedDialogService dialogs;
  // Queued before the click, because PrintClicked asks for the pages and needs an answer waiting.
  dialogs.QueueAnswer(mrCancel);
  Form().PrintClicked();
  ASSERT_EQ(dialogs.Requests().size(), 1u);
  ASSERT_TRUE(dialogs.Requests()[0].print_setup.has_value());
  EXPECT_EQ(dialogs.Requests()[0].print_setup->max_page, 4);
}

TEST_F(PreviewCommandTest, TheHandlerRefusesCommandsWhileBusyOrForAnotherForm) {
  grid_.PrintPreview();
  int told = 0;
  grid_.fOnSetPrinterInfo = [&](TCVAdvStringGrid&, TCVPrinter_rec&) { ++told; };
  grid_.PreviewHandler().PrintPreviewBusy = true;
  grid_.PreviewHandler().HandleCommand(258);
  Form().ZoomTextChanged(u"120%");  // nor does the zoom change while a page is built
  grid_.PreviewHandler().PrintPreviewBusy = false;
  EXPECT_EQ(told, 0);
  EXPECT_NE(SharedPreviewZoom(), 120);
  TCVAdvStringGrid other(nullptr, u"Other");  // a handler whose grid has no preview form
  // No preview was made for this grid, so the command must neither act nor create a form.
  other.PreviewHandler().HandleCommand(258);
  EXPECT_EQ(other.PrintPreviewForm(), nullptr);
}

TEST_F(PreviewCommandTest, ThePageIsReplayedAtTheZoomAndDraggedWithinItsBounds) {
  TRecordingCanvas screen;
  TPrintPreview empty(nullptr, nullptr, {}, nullptr);
  EXPECT_EQ(empty.PaintPage(screen, TSize{300, 200}).image, TRect{});  // no page yet
  EXPECT_TRUE(TRecordedPage::replays.empty());
  grid_.PrintPreview();
  TPrintPreview& preview = Form();
  SharedPreviewZoom() = 50;
  const auto shown = preview.PaintPage(screen, TSize{200, 40});
  // The page is 600 by 100, so half size gives 300 by 50. In a 200 by 40 view the lowest offsets
  // are 200 - 300 = -100 and 40 - 50 = -10.
  EXPECT_EQ(shown.image, Rect(0, 0, 300, 50));
  EXPECT_EQ(shown.lx, -100);
  EXPECT_EQ(shown.ly, -10);
  ASSERT_EQ(TRecordedPage::replays.size(), 1u);
  EXPECT_EQ(TRecordedPage::replays[0].target, &screen);
  EXPECT_DOUBLE_EQ(TRecordedPage::replays[0].scale, 0.5);
  preview.Drag(-30, 25);  // right of or below 0 never
  EXPECT_EQ(preview.ImageOffset(), Point(-30, 0));
  preview.Drag(-500, -500);  // nor past the image's far edge
  EXPECT_EQ(preview.ImageOffset(), Point(-100, -10));
  preview.PaintPage(screen, TSize{200, 40});
  EXPECT_DOUBLE_EQ(TRecordedPage::replays.back().x, -100);
  EXPECT_DOUBLE_EQ(TRecordedPage::replays.back().y, -10);
  preview.Resize(TSize{200, 50});
  // The height decides the fit: 50 of 100 gives 50 percent, though the width of 600 would need 33
  // to fit in 200. Resizing also moves the image back to the corner.
  EXPECT_EQ(preview.page_fits_percent, 50);
  EXPECT_EQ(preview.ImageOffset(), Point(0, 0));
  preview.ZoomTextChanged(u"Fit to page");
  EXPECT_EQ(SharedPreviewZoom(), 50);
}

// In the first case 400 + 300 stays within 1000, so the form goes at the right edge. In the second
// 900 + 300 does not, so it goes left, at 600 - 300 = 300. In the third 700 + 500 is too far right
// and 300 - 500 is below 0, so the top moves to the other form's bottom, 450, and x is pulled back
// to 1000 - 500 = 500. With the flag false the result is the rectangle's own left and top.
TEST(PlaceBesideTest, RightWhenThereIsRoomElseLeftElseBelow) {
  const TRect work = Rect(0, 0, 1000, 800);
  // Room to the right.
  EXPECT_EQ(PlaceBeside(Rect(100, 50, 400, 450), true, TSize{300, 200}, work), Point(400, 50));
  // More room to the left, and it fits there.
  EXPECT_EQ(PlaceBeside(Rect(600, 50, 900, 450), true, TSize{300, 200}, work), Point(300, 50));
  // Fits on neither side: the top goes below the other form.
  EXPECT_EQ(PlaceBeside(Rect(300, 50, 700, 450), true, TSize{500, 200}, work), Point(500, 450));
  // Nothing to place by.
  EXPECT_EQ(PlaceBeside(Rect(300, 50, 700, 450), false, TSize{500, 200}, work), Point(300, 50));
}

}  // namespace
}  // namespace cv7
