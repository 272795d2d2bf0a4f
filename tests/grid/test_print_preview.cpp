#include <gtest/gtest.h>

#include "grid/print_preview.h"

namespace cv7 {
namespace {

class ZoomTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = SharedPreviewZoom(); }
  void TearDown() override { SharedPreviewZoom() = saved_; }
  std::int32_t saved_ = 0;
};

TEST_F(ZoomTest, TheBoxHoldsFitAndTwentyToOneHundredFifty) {
  TPrintPreview preview;
  ASSERT_EQ(preview.ZoomItems().size(), 15u);
  EXPECT_EQ(preview.ZoomItems().front(), u"Fit to page");
  EXPECT_EQ(preview.ZoomItems()[1], u"20%");
  EXPECT_EQ(preview.ZoomItems().back(), u"150%");
  SharedPreviewZoom() = 50;
  EXPECT_EQ(preview.SelectedZoomItem(), u"50%");
  SharedPreviewZoom() = 64;
  EXPECT_EQ(preview.SelectedZoomItem(), u"60%");
  SharedPreviewZoom() = 65;
  EXPECT_EQ(preview.SelectedZoomItem(), u"70%");
}

TEST_F(ZoomTest, TypedZoomsAreBoundedAndInsertedInOrderOnce) {
  TPrintPreview preview;
  preview.ZoomTextChanged(u"85 %");
  EXPECT_EQ(SharedPreviewZoom(), 85);
  ASSERT_EQ(preview.ZoomItems().size(), 16u);
  EXPECT_EQ(preview.ZoomItems()[7], u"80%");
  EXPECT_EQ(preview.ZoomItems()[8], u"85%");
  EXPECT_EQ(preview.ZoomItems()[9], u"90%");
  preview.ZoomTextChanged(u"85%");
  EXPECT_EQ(preview.ZoomItems().size(), 16u);
  preview.ZoomTextChanged(u"400");  // larger than every item: the zoom, no new item
  EXPECT_EQ(SharedPreviewZoom(), 400);
  EXPECT_EQ(preview.ZoomItems().size(), 16u);
  for (const char16_t* bad : {u"5", u"1001", u"99999999999999999999", u"0"}) {
    preview.ZoomTextChanged(bad);
    EXPECT_EQ(SharedPreviewZoom(), 400) << std::u16string(bad).size();
  }
  preview.page_fits_percent = 37;
  preview.ZoomTextChanged(u"Fit to page");
  EXPECT_EQ(SharedPreviewZoom(), 37);
}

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
