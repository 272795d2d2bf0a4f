#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/ui/cairo/cairo_canvas.h"
#include "tests/support/cairo_caches.h"
#include "tests/support/test_folder.h"

namespace cv7 {
namespace {

TEST(CairoCanvas, FillsExactPixelsAndReadsThemBack) {
  auto canvas = TCairoCanvas::ForImage(20, 10);
  ASSERT_TRUE(canvas);
  canvas->Brush.Color = RGB(10, 20, 30);
  canvas->FillRect(Rect(2, 3, 5, 6));
  const TBitmap b = canvas->CopyToBitmap(Rect(0, 0, 20, 10));
  EXPECT_EQ(b.PixelColour(2, 3), RGB(10, 20, 30));
  EXPECT_EQ(b.PixelColour(4, 5), RGB(10, 20, 30));
  EXPECT_EQ(b.PixelColour(5, 5), clWhite);
  EXPECT_EQ(b.PixelColour(4, 6), clWhite);
}

TEST(CairoCanvas, BitmapsCopyPixelForPixel) {
  auto canvas = TCairoCanvas::ForImage(8, 8);
  TBitmap bitmap(3, 3, clRed);
  bitmap.SetPixelColour(1, 1, clBlue);
  canvas->DrawBitmap(Rect(4, 4, 8, 8), bitmap);
  const TBitmap back = canvas->CopyToBitmap(Rect(4, 4, 7, 7));
  EXPECT_EQ(back, bitmap);
  EXPECT_EQ(canvas->CopyToBitmap(Rect(7, 7, 8, 8)).PixelColour(0, 0), clWhite);
}

TEST(CairoCanvas, TextIsMeasuredAndClearBrushLeavesTheBackground) {
  auto canvas = TCairoCanvas::ForImage(200, 40);
  const TSize size = canvas->TextExtent(u"Wide text");
  EXPECT_GT(size.cx, 30);
  EXPECT_GT(size.cy, 8);
  canvas->Brush.Style = TBrushStyle::bsClear;
  canvas->Font.Color = clBlack;
  canvas->TextOut(0, 0, u"Wide text");
  const TBitmap b = canvas->CopyToBitmap(Rect(0, 0, size.cx, size.cy));
  int dark = 0;
  for (std::uint32_t p : b.Pixels()) dark += (p & 0xFF) < 128;
  EXPECT_GT(dark, 10);
}

TEST(CairoCanvas, ARecordingReplaysScaled) {
  auto recording = TCairoCanvas::ForRecording(10, 10);
  recording->Brush.Color = clRed;
  recording->FillRect(Rect(0, 0, 5, 5));
  auto image = TCairoCanvas::ForImage(20, 20);
  image->Replay(*recording, 0, 0, 2.0);
  const TBitmap b = image->CopyToBitmap(Rect(0, 0, 20, 20));
  EXPECT_EQ(b.PixelColour(9, 9), clRed);
  EXPECT_EQ(b.PixelColour(11, 11), clWhite);
  TestFolder folder("ui");
  const auto svg = folder.Path() / "picture.svg";
  ASSERT_TRUE(recording->SaveRecordingAsSvg(svg, 3.0));
  std::ifstream in(svg);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("<svg"), std::string::npos);
  EXPECT_NE(text.str().find("width=\"30"), std::string::npos);
}

TEST(CairoCanvas, APdfThatCannotBeMadeGivesNoCanvasOrFailsToFinish) {
  auto pdf = TCairoCanvas::ForPdf("/nonexistent-folder/x.pdf", 100, 100);
  if (pdf) {
    EXPECT_FALSE(pdf->Finish());
  }
}

}  // namespace
}  // namespace cv7
