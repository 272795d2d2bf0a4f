/*
 * Checks the drawing and measuring helpers: font size conversion, triangles, gradients, positions
 * on a ring, icon file directories, the characters of a font and pictures wrapped as SVG. Drawing
 * goes to a recording canvas, so shapes and colours are compared as numbers. Most of the expected
 * values depend on how a half or a fraction is rounded, which is what a change is likeliest to
 * upset. The icon tests build their files byte by byte in a test folder.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "components/styled_listbox/graphics_utilities.h"
#include "platform/ui/recording_canvas.h"
#include "tests/support/test_folder.h"

namespace cv7 {
namespace {

TEST(GraphicsUtilities, FontSizesMapToTenthsOfAMillimetreAndBack) {
  // A point is 1/72 inch and an inch 254 tenths of a millimetre: 10 * 254 / 72 = 35.3, cut to 35
  // and made negative, as a height.
  EXPECT_EQ(MapFontHeight(10), -35);
  // The way back also cuts: 35 * 72 / 254 = 9.9 gives 9, so a size of 10 does not survive the
  // round trip. The sign is kept, as -35 shows.
  EXPECT_EQ(MapFontSize(35), 9);
  EXPECT_EQ(MapFontHeight(0), 0);
  EXPECT_EQ(MapFontSize(-35), -9);
}

TEST(GraphicsUtilities, TriangleFillsItsBoxPointingEitherWay) {
  TRecordingCanvas canvas;
  DrawATriangle(canvas, clRed, Point(10, 20), true, 7, 4);
  DrawATriangle(canvas, clRed, Point(10, 20), false, 7, 4);
  DrawATriangle(canvas, clRed, Point(10, 20), true, 1, 4);
  const auto polys = canvas.OpsOf(TCanvasOpKind::Polygon);
  ASSERT_EQ(polys.size(), 3u);
  // Half of the width 7 is cut to 3, so the base runs from 7 to 13 around x = 10. With true the
  // base is at the given y and the tip 4 below; with false the two change places.
  EXPECT_EQ(polys[0].points, (std::vector<TPoint>{{7, 20}, {13, 20}, {10, 24}}));
  EXPECT_EQ(polys[0].pen.Color, clRed);
  EXPECT_EQ(polys[1].points, (std::vector<TPoint>{{7, 24}, {13, 24}, {10, 20}}));
  EXPECT_EQ(polys[2].points, (std::vector<TPoint>{{10, 20}, {10, 20}, {10, 24}}));  // a vertical line
}

TEST(GraphicsUtilities, GradientBandsRoundHalvesToEvenAndOverlap) {
  TRecordingCanvas two;
  MyDrawGradient(two, clBlack, clWhite, 2, Rect(0, 0, 10, 20), false);
  const auto bands = two.OpsOf(TCanvasOpKind::FillRect);
  // A count of 2 means two steps and so three bands, with both end colours included.
  ASSERT_EQ(bands.size(), 3u);
  EXPECT_EQ(bands[0].brush.Color, RGB(0, 0, 0));
  EXPECT_EQ(bands[1].brush.Color, RGB(128, 128, 128));  // 127.5 to even
  EXPECT_EQ(bands[2].brush.Color, RGB(255, 255, 255));

  TRecordingCanvas many;
  MyDrawGradient(many, clBlack, clWhite, 128, Rect(0, 0, 10, 20), false);
  const auto fine = many.OpsOf(TCanvasOpKind::FillRect);
  // There are never more bands than pixels along the gradient: 128 are asked for, but the height
  // of 20 allows 20. Each starts one pixel further on and reaches one pixel into the next, which
  // leaves no gaps.
  ASSERT_EQ(fine.size(), 20u);
  EXPECT_EQ(fine[0].rect, Rect(0, 0, 10, 2));
  EXPECT_EQ(fine[1].rect, Rect(0, 1, 10, 3));
  EXPECT_EQ(fine[19].rect, Rect(0, 19, 10, 20));  // cut at the far edge
}

TEST(GraphicsUtilities, GradientWithTheDefaultColourFillsPlainlyAndAFlatRectDrawsNothing) {
  TRecordingCanvas canvas;
  // With clNone at either end there is nothing to blend, so one fill is made in the other colour.
  // The third call has top and bottom both at 4 and adds no fill, hence the two below.
  MyDrawGradient(canvas, clNone, clRed, 5, Rect(0, 0, 10, 10), true);
  MyDrawGradient(canvas, clBlue, clNone, 5, Rect(0, 0, 10, 10), true);
  MyDrawGradient(canvas, clBlue, clRed, 5, Rect(0, 4, 10, 4), true);
  const auto fills = canvas.OpsOf(TCanvasOpKind::FillRect);
  ASSERT_EQ(fills.size(), 2u);
  EXPECT_EQ(fills[0].brush.Color, clRed);
  EXPECT_EQ(fills[1].brush.Color, clBlue);
}

TEST(GraphicsUtilities, CrownPositionsAlternateRingsAndACountOfNoneGivesTheCentre) {
  // With a count of 4 the positions are a quarter turn apart, starting straight below the centre.
  // Index 0 lies on the ring of radius 10 and index 1 on an outer one of 12, which gives y = 60
  // and then x = 62.
  EXPECT_EQ(CrownPos(0, 4, 10, Point(50, 50)), Point(50, 60));
  EXPECT_EQ(CrownPos(1, 4, 10, Point(50, 50)), Point(62, 50));
  EXPECT_EQ(CrownPos(3, 0, 10, Point(50, 50)), Point(50, 50));
  EXPECT_EQ(CrownPos(3, -2, 10, Point(50, 50)), Point(50, 50));
}

TEST(GraphicsUtilities, RectanglesAboutPointsAndShrunk) {
  // The two sizes act as half extents, each enlarged by a twentieth. Across, 10 becomes 10.5 and
  // rounds to the even 10; down, 20 becomes 21, so y runs from 10 - 21 = -11 to 10 + 21 = 31.
  EXPECT_EQ(RectCentredOnPoint(Point(10, 10), 10, 20), Rect(0, -11, 20, 31));  // 10.5 -> 10, 21
  EXPECT_EQ(ShrinkRect(Rect(0, 0, 10, 10), 2), Rect(2, 2, 8, 8));
}

// Builds an icon file from pairs of width and bit count: a 6 byte header, 16 bytes for each entry,
// then 4 filler bytes as each picture. With two entries the pictures start at 6 + 32 = 38 and 42.
// A width of 0 stands for 256, as a byte cannot hold that number.
std::vector<std::uint8_t> IconFile(const std::vector<std::pair<std::uint8_t, std::uint16_t>>& entries) {
  std::vector<std::uint8_t> b = {0, 0, 1, 0, static_cast<std::uint8_t>(entries.size()), 0};
  const std::size_t data_at = 6 + entries.size() * 16;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto [width, bits] = entries[i];
    const std::uint32_t offset = static_cast<std::uint32_t>(data_at + i * 4);
    const std::uint8_t e[16] = {width,
                                width,
                                0,
                                0,
                                1,
                                0,
                                static_cast<std::uint8_t>(bits),
                                0,
                                4,
                                0,
                                0,
                                0,
                                static_cast<std::uint8_t>(offset),
                                static_cast<std::uint8_t>(offset >> 8),
                                0,
                                0};
    b.insert(b.end(), e, e + 16);
  }
  b.resize(data_at + entries.size() * 4, 0xAA);
  return b;
}

TEST(GraphicsUtilities, IconSizesComeFromEntriesOfTheBitCountWhollyInsideTheFile) {
  TestFolder folder("icons");
  const auto path = folder.Path() / "a.ico";
  const auto write = [&](const std::vector<std::uint8_t>& bytes) {
    // The stream is a temporary, so the file is closed and complete when the statement ends,
    // before it is read.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  };
  const std::int32_t wanted[] = {16, 32, 256};
  write(IconFile({{0, 32}, {48, 32}, {16, 8}, {16, 32}}));
  // 48 is not among the wanted sizes and the 8-bit 16 has the wrong bit count. The other two come
  // back in file order, not in the order of the wanted list.
  EXPECT_EQ(IconsizesInAnIconfile(path, 32, wanted), (std::vector<std::int32_t>{256, 16}));
  const std::vector<std::uint8_t> whole = IconFile({{0, 32}, {16, 32}});
  for (std::size_t cut = 0; cut < whole.size(); ++cut) {
    write(std::vector<std::uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)));
    // The file is 46 bytes long and the second picture ends at the last of them, so with even one
    // byte gone that entry no longer counts; the first can still be whole from a cut of 42 on.
    EXPECT_LE(IconsizesInAnIconfile(path, 32, wanted).size(), 1u) << cut;
  }
  EXPECT_TRUE(IconsizesInAnIconfile(folder.Path() / "missing.ico", 32, wanted).empty());
  EXPECT_TRUE(DimensionIsInArrayOfValidIconSizes(32, wanted));
  EXPECT_FALSE(DimensionIsInArrayOfValidIconSizes(24, wanted));
}

TEST(GraphicsUtilities, AFontShowsItsCharactersInOrder) {
  TRecordingCanvas canvas;
  canvas.Font.Name = u"DejaVu Sans";
  const std::vector<std::uint32_t> chars = CharNums16BitViewableInFont(canvas);
  ASSERT_FALSE(chars.empty());
  // The order matters to callers too: the binary search in the next line works only on a sorted
  // list.
  EXPECT_TRUE(std::is_sorted(chars.begin(), chars.end()));
  EXPECT_TRUE(std::binary_search(chars.begin(), chars.end(), u'A'));
  EXPECT_LE(chars.back(), 0xFFFFu);
}

}  // namespace
}  // namespace cv7

namespace cv7 {
namespace {

TEST(GraphicsUtilities, AMetafileIsAnSvgHoldingThePictureAsPng) {
  TBitmap bitmap(3, 2, clRed);
  const auto metafile = ConvertBitmapToWindowsMetafile(bitmap);
  EXPECT_EQ(metafile->Width, 3);
  EXPECT_EQ(metafile->Height, 2);
  const std::string svg = MetafileSvg(*metafile);
  EXPECT_NE(svg.find("width=\"3\" height=\"2\" viewBox=\"0 0 3 2\""), std::string::npos);
  EXPECT_NE(svg.find("href=\"data:image/png;base64,iVBORw0KGgo"), std::string::npos);  // the PNG signature
  TestFolder folder("metafile");
  ASSERT_TRUE(ConvertBitmapToWindowsMetafileAndSave(bitmap, folder.Path() / "picture.svg"));
  std::ifstream in(folder.Path() / "picture.svg");
  const std::string written{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(written, svg);
  // The folder "missing" does not exist and is not created, so saving answers false.
  EXPECT_FALSE(ConvertBitmapToWindowsMetafileAndSave(bitmap, folder.Path() / "missing" / "x.svg"));
}

}  // namespace
}  // namespace cv7
