/*
 * Draws on image, recording, SVG and PDF canvases and checks the outcome either as pixels copied
 * back into a TBitmap or as marks in the text of a saved SVG. The document tests write into a
 * TestFolder and call Finish before judging the file. RedBands is the callback handed to
 * DrawRepeated; it counts its own runs through the context pointer, which shows when a canvas
 * reuses an earlier drawing instead of calling it again.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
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
  // Right and bottom edges are left out: columns 2 to 4 and rows 3 to 5 are filled, so (4, 5) is
  // the last red-green-blue pixel and its neighbours keep the white a new image starts with.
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
  // The target is 4 by 4 but the bitmap 3 by 3; it must not be stretched, so (7, 7) stays white.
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
  // Glyph shapes and smoothing depend on the font, so the test only asks for more than ten pixels
  // whose low byte is under 128.
  for (std::uint32_t p : b.Pixels()) dark += (p & 0xFF) < 128;
  EXPECT_GT(dark, 10);
}

TEST(CairoCanvas, ARecordingReplaysScaled) {
  auto recording = TCairoCanvas::ForRecording(10, 10);
  recording->Brush.Color = clRed;
  recording->FillRect(Rect(0, 0, 5, 5));
  auto image = TCairoCanvas::ForImage(20, 20);
  // At scale 2 the 5 by 5 square covers pixels 0 to 9 both ways, so (9, 9) is inside and (11, 11)
  // outside.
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
  // Ten units at scale 3 give 30; the closing quote is left out so that a unit or decimals may
  // follow the number.
  EXPECT_NE(text.str().find("width=\"30"), std::string::npos);
}

std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::size_t CountOf(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  // The search resumes one character after each match, so overlapping matches count too: "aa" is
  // found twice in "aaa".
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

void RedBands(TCanvas& canvas, const TRect& rect, const void* context) {
  // The cast is allowed because the counter behind the const pointer, drawn in the test below, is
  // not itself const.
  ++*static_cast<int*>(const_cast<void*>(context));
  canvas.Brush.Color = clRed;
  canvas.FillRect(Rect(rect.left, rect.top, rect.right, rect.top + 2));
  canvas.Pen.Color = clBlue;
}

TEST(CairoCanvas, ADocumentDrawsARepeatedPictureOnceAndAnImageEveryTime) {
  TestFolder folder("ui");
  int drawn = 0;
  auto svg = TCairoCanvas::ForSvg(folder.Path() / "repeated.svg", 40, 40);
  ASSERT_TRUE(svg);
  svg->DrawRepeated(Rect(0, 0, 10, 10), 7, &RedBands, &drawn);
  svg->Pen.Color = clBlack;
  // Same key and same 10 by 10 size, so the callback does not run; the pen must still turn blue,
  // as if it had.
  svg->DrawRepeated(Rect(20, 20, 30, 30), 7, &RedBands, &drawn);
  EXPECT_EQ(drawn, 1);
  EXPECT_EQ(svg->Pen.Color, clBlue);  // as the drawing left it
  svg->DrawRepeated(Rect(0, 20, 10, 25), 7, &RedBands, &drawn);  // another size
  EXPECT_EQ(drawn, 2);
  ASSERT_TRUE(svg->Finish());

  auto image = TCairoCanvas::ForImage(40, 40);
  image->DrawRepeated(Rect(0, 0, 10, 10), 7, &RedBands, &drawn);
  image->DrawRepeated(Rect(20, 20, 30, 30), 7, &RedBands, &drawn);
  EXPECT_EQ(drawn, 4);
  const TBitmap b = image->CopyToBitmap(Rect(0, 0, 40, 40));
  // The second picture starts at row 20 and its band is two rows high: row 21 is red, row 22
  // white.
  EXPECT_EQ(b.PixelColour(25, 21), clRed);
  EXPECT_EQ(b.PixelColour(25, 22), clWhite);
}

TEST(CairoCanvas, ADocumentStrokesLinesOfOnePenTogetherInDrawingOrder) {
  TestFolder folder("ui");
  const auto file = folder.Path() / "lines.svg";
  auto svg = TCairoCanvas::ForSvg(file, 40, 40);
  ASSERT_TRUE(svg);
  svg->Pen.Color = clSilver;
  for (int x : {5, 10, 15}) {
    svg->MoveTo(x, 0);
    svg->LineTo(x, 30);
  }
  svg->Brush.Color = clRed;
  svg->FillRect(Rect(0, 32, 4, 36));  // draws the lines first
  svg->MoveTo(0, 38);
  svg->LineTo(30, 38);
  svg->Pen.Color = clBlue;  // another pen: a stroke of its own
  svg->MoveTo(0, 39);
  svg->LineTo(30, 39);
  ASSERT_TRUE(svg->Finish());
  const std::string text = ReadAll(file);
  // Five lines make three strokes: the three silver ones together, the silver one after the fill,
  // and the blue one.
  EXPECT_EQ(CountOf(text, "stroke-width"), 3u);
  // MoveTo(5, 0) is written at the pixel's centre, 5.5 0.5. The waiting lines must come out before
  // the fill, or the fill would end up beneath lines drawn earlier.
  EXPECT_LT(text.find("M 5.5 0.5"), text.find("rgb(100%,0%,0%)"));
}

TEST(CairoCanvas, APdfThatCannotBeMadeGivesNoCanvasOrFailsToFinish) {
  auto pdf = TCairoCanvas::ForPdf("/nonexistent-folder/x.pdf", 100, 100);
  // Either outcome is accepted: no canvas at all, or one whose Finish reports the failure.
  if (pdf) {
    EXPECT_FALSE(pdf->Finish());
  }
}

}  // namespace
}  // namespace cv7
