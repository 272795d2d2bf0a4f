/*
 * Tests pictures on two levels: the functions that detect and save raw picture bytes, and the
 * TXLSImages collection that holds pictures taken from files or streams. Kinds are told by the
 * leading bytes, so short file heads suffice as samples. Saved pictures are read back from a
 * temporary folder, and metafiles are inflated again with zlib to compare their content.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "spreadsheet/blip_images.h"
#include "spreadsheet/xls_errors.h"
#include "spreadsheet/xls_images.h"
#include "tests/support/test_folder.h"

namespace cv7 {
namespace {

// The explicit length is needed because the literal holds zero bytes, at which a plain conversion
// would stop.
const std::string kPng("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16);
const std::string kJfif("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11);
// The letter E is written as \x45 because a plain E after \x34 would be read as another hex digit.
const std::string kExif("\xFF\xD8\xFF\xE1\x12\x34\x45xif\0", 11);
// Metafile samples of both kinds start with these eight bytes; the two bytes appended to them tell
// WMF from EMF.
const std::string kFF8("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8);

// A gzip member inflated, or "<bad>".
std::string Gunzip(const std::string& member) {
  z_stream z{};
  // 15 selects the largest window and 16 accepts a gzip wrapper only, so a bare zlib stream is
  // rejected.
  inflateInit2(&z, 15 + 16);
  std::string out(1 << 20, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(member.data()));
  z.avail_in = static_cast<uInt>(member.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = inflate(&z, Z_FINISH);
  out.resize(z.total_out);
  // Bytes left after the member count as bad too, as does output over 1 MiB, which cannot reach
  // the stream end in this buffer.
  const bool whole = rc == Z_STREAM_END && z.avail_in == 0;
  inflateEnd(&z);
  return whole ? out : "<bad>";
}

std::string Zlib(const std::string& bytes) {
  // Sized for the worst case first; compress then puts the real length into size and the string is
  // cut to it.
  std::string out(compressBound(static_cast<uLong>(bytes.size())), '\0');
  uLongf size = static_cast<uLongf>(out.size());
  compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
           static_cast<uLong>(bytes.size()));
  out.resize(size);
  return out;
}

TEST(BlipImages, TypesFromTheFirstBytes) {
  // A literal given without a length ends at its first zero byte, so the bitmap case is just three
  // bytes. The last two cases are shorter than a signature and have to be unknown.
  struct Case {
    std::string bytes;
    int type;
  } cases[] = {
      {"BM\x36\0\0\0", kBlipDIB},
      {kJfif, kBlipJPEG},
      {kExif, kBlipJPEG},  // camera files carry Exif, not JFIF
      {std::string("\xFF\xD8\xFF\xDB", 4), kBlipJPEG},
      {kPng, kBlipPNG},
      {kFF8 + "\x03\xFF", kBlipWMF},
      {kFF8 + "\x02\xFF", kBlipEMF},
      {"GIF89a", kBlipUnknown},
      {"", kBlipUnknown},
      {"B", kBlipUnknown},
  };
  for (const Case& c : cases) EXPECT_EQ(DetectBLIPType(c.bytes), c.type) << c.bytes;
}

TEST(BlipImages, MetafilesBecomeRealGzipMembers) {
  TestFolder folder("blip");
  const std::string metafile(3000, 'w');
  const std::string header(52, 'h');
  // Stored compressed (a zlib stream) or plain: the file holds the metafile.
  for (const std::string& stored : {Zlib(metafile), metafile}) {
    for (int type : {kBlipWMF, kBlipEMF}) {
      SaveBLIPImageAs(header + stored, folder / "pic", type);
      const std::string file = ReadTestFileText(folder / "pic");
      ASSERT_GE(file.size(), 10u);
      // The gzip magic 1F 8B, followed by 8 for the deflate method.
      EXPECT_EQ(file.substr(0, 3), std::string("\x1F\x8B\x08", 3));
      EXPECT_EQ(Gunzip(file), metafile);
    }
  }
  // One byte less than the 52-byte header that precedes the metafile. It has to be refused before
  // the target file is created.
  EXPECT_THROW(SaveBLIPImageAs(std::string(51, 'x'), folder / "short", kBlipEMF), EXLSError);
  EXPECT_FALSE(std::filesystem::exists(folder / "short"));
}

TEST(BlipImages, BitmapHeaderIsFilledIn) {
  TestFolder folder("blip");
  std::string dib = "BM" + std::string(60, '\0');
  SaveBLIPImageAs(dib, folder / "b.bmp", kBlipDIB);
  const std::string file = ReadTestFileText(folder / "b.bmp");
  ASSERT_EQ(file.size(), 62u);
  // The total size, 62 or 0x3E, is stored at offset 2. The pixel offset at 10 is 0x36, 54, which
  // is the 14-byte file header plus a 40-byte info header.
  EXPECT_EQ(file.substr(2, 4), std::string("\x3E\0\0\0", 4));
  EXPECT_EQ(file.substr(10, 4), std::string("\x36\0\0\0", 4));
  EXPECT_THROW(SaveBLIPImageAs("BM", folder / "c.bmp", kBlipDIB), EXLSError);
}

TEST(XlsImages, FilePicturesAndTheirTypes) {
  TestFolder folder("img");
  WriteTestFile(folder / "p.png", kPng);
  TXLSImages images;
  TXLSImage& png = images.Add((folder / "p.png").string(), 2, 3);
  EXPECT_EQ(png.LeftColumn(), 2);
  EXPECT_EQ(png.TopRow(), 3);
  // No second corner was given, which is shown as -1.
  EXPECT_EQ(png.RightColumn(), -1);
  EXPECT_EQ(png.BottomRow(), -1);
  EXPECT_EQ(png.ImageType(), xlimgPNG);
  EXPECT_EQ(png.BLIPType(), kBlipPNG);
  // Adding a path does not need the file to exist; the error comes when the type is asked for.
  TXLSImage& missing = images.Add((folder / "none.png").string(), 0, 0);
  EXPECT_THROW(missing.ImageType(), EFOpenError);
  // A folder is not a picture file.
  EXPECT_THROW(images.Add(folder.Path().string(), 0, 0).ImageType(), EFOpenError);
  // Three pictures were added, including the two whose type could not be read, so two remain and
  // index 2 is past the end.
  images.Delete(1);
  EXPECT_EQ(images.Count(), 2);
  EXPECT_THROW(images.GetItem(2), EListError);
}

TEST(XlsImages, SaveAsAddsTheExtensionByType) {
  TestFolder folder("img");
  TEasyStream jpeg(kExif + "rest");
  TXLSImages images;
  images.AddFromStream(jpeg, 0, 0, 0, 0).SaveAs((folder / "x").string(), true);
  EXPECT_EQ(ReadTestFileText(folder / "x.jpg"), kExif + "rest");
  TEasyStream unknown(std::string("??unknown"));
  TXLSImage& u = images.AddFromStream(unknown, 0, 0, 0, 0);
  u.SaveAs((folder / "y").string(), true);
  // An unknown kind is still saved, with its bytes unchanged and no extension added.
  EXPECT_EQ(u.ImageType(), xlimgNone);
  EXPECT_EQ(ReadTestFileText(folder / "y"), "??unknown");
}

TEST(XlsImages, StreamFormsCopyTheAskedBytes) {
  TEasyStream source(std::string("0123456789"));
  // Moved away from the start to show that the copy ignores the current position; with count 0 the
  // given offset 3 is ignored as well.
  source.SetPosition(7);
  TXLSImages images;
  EXPECT_EQ(images.AddFromStream(source, 3, 0, 0, 0).Bytes(), "0123456789");  // count 0: everything
  EXPECT_EQ(images.AddFromStreamPx(source, 2, 4, 1, 1, 5, 6).Bytes(), "2345");
  EXPECT_EQ(images.GetItem(1).LeftColumnOffsetPx(), 5);
  EXPECT_EQ(images.GetItem(1).RightColumn(), -1);
  // Offset 8 plus 5 bytes runs past the ten available. The failed call must not leave a picture
  // behind, so the count stays at 2.
  EXPECT_THROW(images.AddFromStream(source, 8, 5, 0, 0), EReadError);
  EXPECT_EQ(images.Count(), 2);
}

}  // namespace
}  // namespace cv7
