/*
 * Checks the image lists kept in one file per size, from building them out of icon files to using
 * them in menus. A list is saved as a PNG strip with an extra chunk that tells how to cut it up;
 * loading either takes the whole file or leaves the target list as it was. Which list is current
 * depends on the globals GlobalImageHeight and GlobalImageDimension, so tests that set them use
 * scoped values, which put them back. ImageLists is global as well and is cleared by the test that
 * fills it.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "components/styled_listbox/graphics_utilities.h"
#include "components/styled_listbox/image_list_files.h"
#include "components/styled_listbox/tool_imagelist_master.h"
#include "platform/scoped_value.h"
#include "stats_headings_dialogs/tool_image_lists.h"
#include "tests/support/test_folder.h"

namespace cv7 {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ReadBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteBytes(const std::filesystem::path& p, const Bytes& b) {
  // The temporary stream closes at the end of the statement, so a load straight after it sees all
  // the bytes.
  std::ofstream(p, std::ios::binary)
      .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

TImageList TwoFrames(std::int32_t s) {
  TImageList list;
  list.Width = list.Height = s;
  list.Images = {TBitmap(s, s, clRed), TBitmap(s, s, clBlue)};
  // One pixel differs in the second frame, so a test can tell the frames apart and also notice a
  // shifted cut.
  list.Images[1].SetPixelColour(0, 0, clLime);
  return list;
}

TEST(ImageSizes, NearestDimensionsAndTheCurrentList) {
  // A number midway between two sizes goes up: 18 lies between 16 and 20 and gives 20, 112 between
  // 96 and 128 gives 128, while 17 and 111 go down. Zero gives 16, but the negative -3 gives 20.
  const std::pair<std::int32_t, std::int32_t> cases[] = {{19, 20}, {29, 32}, {38, 40}, {120, 128}, {-3, 20},
                                                         {0, 16},  {17, 16}, {18, 20}, {111, 96},  {112, 128}};
  for (const auto& [n, height] : cases) EXPECT_EQ(IntegerToNearestImageHeight(n), height) << n;
  TScopedValue<std::int32_t> height(GlobalImageHeight, 28);
  TScopedValue<TImageDimensions> dimension(GlobalImageDimension, dim20);
  // A global height of 28 selects the 16 list and not the nearest one, and the call also writes
  // that choice to GlobalImageDimension.
  EXPECT_EQ(&ImageListMain(), &ImageLists[dim16]);
  EXPECT_EQ(GlobalImageDimension, dim16);
  GlobalImageHeight = 20;
  // The scaled height is rounded to a list size, 30 to 32, but unlike the call above this one
  // leaves GlobalImageDimension alone.
  EXPECT_EQ(&ImageListMain_Times(1.5f), &ImageLists[dim32]);  // 30
  EXPECT_EQ(GlobalImageDimension, dim16);
}

TEST(ImageListFiles, TheFileIsAPngStripWithItsIndexChunk) {
  TestFolder folder("images");
  const auto file = folder.Path() / "ImageListMain16.res";
  ASSERT_TRUE(SaveImageListFile(TwoFrames(16), file));
  const Bytes bytes = ReadBytes(file);
  // Two 16 by 16 frames side by side make a picture 32 wide and 16 high, with 8 bits a channel and
  // colour type 6, which is RGB with alpha.
  const Bytes head = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n',  // signature
                      0,    0,   0,   13,  'I',  'H',  'D',  'R',  0, 0, 0, 32, 0, 0, 0, 16, 8, 6, 0, 0, 0};
  ASSERT_GT(bytes.size(), head.size() + 4 + 20);
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(head.size())), head);
  // The chunk follows the header chunk at 8 + 4 + 4 + 13 + 4 = 33. Its length, 8, is big-endian as
  // PNG requires, but the frame size 16 and the count 2 inside are little-endian.
  const Bytes index = {0, 0, 0, 8, 'c', 'v', 'I', 'x', 16, 0, 0, 0, 2, 0, 0, 0};
  EXPECT_EQ(Bytes(bytes.begin() + 33, bytes.begin() + 33 + 16), index);
  TImageList back;
  ASSERT_TRUE(LoadImageListFile(file, back));
  EXPECT_EQ(back.Images, TwoFrames(16).Images);
  EXPECT_EQ(back.Width, 16);
}

TEST(ImageListFiles, ADamagedOrCutFileIsRefusedWhole) {
  TestFolder folder("images");
  const auto file = folder.Path() / "list.res";
  ASSERT_TRUE(SaveImageListFile(TwoFrames(4), file));
  const Bytes whole = ReadBytes(file);
  TImageList kept = TwoFrames(4);
  // The target starts with one frame and the file holds two, so a load that failed halfway but had
  // already changed the list would show in the count.
  kept.Images.pop_back();
  for (std::size_t cut = 0; cut < whole.size(); ++cut) {
    WriteBytes(file, Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)));
    TImageList list = kept;
    EXPECT_FALSE(LoadImageListFile(file, list)) << cut;
    EXPECT_EQ(list.Images.size(), 1u);
  }
  // Starts after the 8 byte signature and samples every seventh byte.
  for (std::size_t at = 8; at < whole.size(); at += 7) {
    Bytes bad = whole;
    // Exclusive or with a value other than zero always changes the byte, so each round really
    // writes a damaged file.
    bad[at] ^= 0x5A;
    WriteBytes(file, bad);
    TImageList list;
    EXPECT_FALSE(LoadImageListFile(file, list)) << at;
  }
  TImageList empty;
  EXPECT_FALSE(SaveImageListFile(empty, file));
}

TEST(ImageListFiles, LoadingTakesTheFilesBesideTheProgramAndKeepsListsWithout) {
  TestFolder folder("images");
  ASSERT_TRUE(SaveImageListFile(TwoFrames(20), folder.Path() / ImageListFileName(dim20)));
  // There is no file for this size in the folder, so the one picture put here must still be there
  // after loading.
  ImageLists[dim24].Images = {TBitmap(24, 24)};
  LoadupAllTheImageLists(folder.Path());
  EXPECT_EQ(ImageLists[dim20].Count(), 2);
  EXPECT_EQ(ImageLists[dim20].Name, u"ImageList20");
  EXPECT_EQ(ImageLists[dim24].Count(), 1);
  TScopedValue<std::int32_t> height(GlobalImageHeight, 20);
  TBitmap b;
  // With a global height of 20 the pictures come from the list just loaded. It has two, so 1 is
  // the last valid index and 2 is refused.
  EXPECT_TRUE(GetABitmap(1, b));
  EXPECT_EQ(b.PixelColour(0, 0), clLime);
  EXPECT_FALSE(GetABitmap(2, b));
  for (TImageList& l : ImageLists) l.Images.clear();
}

// An icon file of one 32-bit bitmap entry of side s, every pixel colour.
Bytes BitmapIcon(std::uint8_t s, TColor colour) {
  Bytes b = {0, 0, 1, 0, 1, 0};
  // The size covers a 40 byte header, 4 bytes a pixel and 4 bytes of mask a row. For a side of 16
  // that is 40 + 1024 + 64 = 1128. The mask figure holds for sides up to 32, as mask rows are one
  // bit a pixel padded to 4 bytes.
  const std::uint32_t size = 40 + s * s * 4 + s * 4;
  const Bytes entry = {s,
                       s,
                       0,
                       0,
                       1,
                       0,
                       32,
                       0,
                       static_cast<std::uint8_t>(size),
                       static_cast<std::uint8_t>(size >> 8),
                       static_cast<std::uint8_t>(size >> 16),
                       0,
                       22,
                       0,
                       0,
                       0};
  b.insert(b.end(), entry.begin(), entry.end());
  Bytes header(40, 0);
  header[0] = 40;
  header[4] = s;
  // An icon's bitmap header gives twice the height, because it counts the colour rows and the mask
  // rows together.
  header[8] = static_cast<std::uint8_t>(2 * s);
  header[12] = 1;
  header[14] = 32;
  b.insert(b.end(), header.begin(), header.end());
  // Pixels are stored blue, green, red, alpha. Rows run from the bottom up in this format, which
  // makes no difference with a single colour.
  for (int i = 0; i < s * s; ++i) b.insert(b.end(), {GetBValue(colour), GetGValue(colour), GetRValue(colour), 0xFF});
  b.resize(b.size() + s * 4, 0);  // the mask
  return b;
}

TEST(IconFiles, PicturesOfASizeBecomeAnImageList) {
  TestFolder folder("icons");
  WriteBytes(folder.Path() / "red.ico", BitmapIcon(16, clRed));
  TRgbaImage png{16, 16, std::vector<std::uint32_t>(256, 0xFF0000FF)};
  const Bytes png_bytes = EncodePng(png);
  // An icon entry may hold a whole PNG instead of a bitmap, and both kinds must load. The picture
  // starts at 6 + 16 = 22.
  Bytes png_icon = {0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 32, 0};
  const auto n = static_cast<std::uint32_t>(png_bytes.size());
  png_icon.insert(png_icon.end(), {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8), 0, 0, 22, 0, 0, 0});
  png_icon.insert(png_icon.end(), png_bytes.begin(), png_bytes.end());
  WriteBytes(folder.Path() / "blue.ico", png_icon);
  TBitmap picture;
  ASSERT_TRUE(LoadIconFromFile(folder.Path() / "red.ico", 16, picture));
  EXPECT_EQ(picture.PixelColour(3, 3), clRed);
  // The file has only a 16 entry; it is not scaled to serve a request for 32.
  EXPECT_FALSE(LoadIconFromFile(folder.Path() / "red.ico", 32, picture));
  const std::vector<T2StringAndIntArray> items = {
      {folder.Path() / "red.ico", u"red", {16, 32}},
      {folder.Path() / "missing.ico", u"none", {16}},
      {folder.Path() / "blue.ico", u"blue", {32}},
      {folder.Path() / "blue.ico", u"blue", {16}},
  };
  const auto out = folder.Path() / "ImageListMain16.res";
  // The result names the items that gave a picture, and their order is the order in the list:
  // picture 1 comes from item 3. Item 1 has no file, and item 2 is meant for 32 only.
  EXPECT_EQ(SaveImageListFromListOfIconFiles(items, 16, out), (std::vector<std::int32_t>{0, 3}));
  TImageList list;
  ASSERT_TRUE(LoadImageListFile(out, list));
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Images[1].PixelColour(0, 0), clBlue);
  // When no item gives a picture, no file is written at all.
  EXPECT_TRUE(SaveImageListFromListOfIconFiles(items, 48, folder.Path() / "none.res").empty());
  EXPECT_FALSE(std::filesystem::exists(folder.Path() / "none.res"));
}

TEST(MenuImages, ItemsDepthFirstWithoutLinesTakeTheirTagsPictures) {
  TForm form(nullptr, u"F");
  TMenu& menu = form.Create<TMenu>(u"Menu");
  TMenuItem& file = menu.Add(u"File");
  TMenuItem& open = file.Add(u"Open");
  // The sign of a tag is ignored when its picture is chosen: -3 takes picture 3.
  open.Tag = -3;
  file.Add(u"-");
  TMenuItem& save = file.Add(u"Save");
  save.Tag = 4;
  TMenuItem& help = menu.Add(u"Help");
  EXPECT_EQ(AllMenuItemsAsList(menu), (std::vector<TMenuItem*>{&file, &open, &save, &help}));
  TScopedValue<std::int32_t> height(GlobalImageHeight, 16);
  GetImagesListOfMenuItems(menu);
  EXPECT_EQ(open.ImageIndex, ImageListMainNum(3, 16));
  EXPECT_EQ(save.ImageIndex, ImageListMainNum(4, 16));
  // The menu itself is also given the list for the current global height, which the item indexes
  // refer to.
  EXPECT_EQ(menu.Images(), &ImageLists[dim16]);
}

TEST(IconConstants, NamesAndNumbersComeFromTheMarkedPart) {
  TestFolder folder("consts");
  const auto file = folder.Path() / "consts.pas";
  // The lines try one rule each. The line right after the start marker is skipped, names that
  // share a number become separate pairs, and the prefix matches in either case with the spelling
  // kept. Other prefixes, values that are not numbers and negative values are left out.
  std::ofstream(file) << "unit x;\n{ Master_ImageListNumbers start }\n  cm_Ignored : 1\n"
                         "cm_CorvantisTag , cm_Other : 3\n  cm_A,cm_B:4\nCM_upper : 5\nnot_cm : 6\ncm_Bad : x\n"
                         "cm_Neg : -2\ncm_Last : 7\n// *** assumes this routine placed just after\ncm_After : 9\n";
  const auto found = ComputeMASTER_16_ConstsForIcons(file);
  const std::vector<std::pair<WideString, std::int32_t>> expected = {
      {u"cm_CorvantisTag", 3}, {u"cm_Other", 3}, {u"cm_A", 4}, {u"cm_B", 4}, {u"CM_upper", 5}};
  EXPECT_EQ(found, expected);  // cm_Last is the line before the end marker, dropped with it
}

}  // namespace
}  // namespace cv7
