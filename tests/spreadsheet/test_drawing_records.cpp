/*
 * Checks how pictures and cell comments become the drawing records of an .xls workbook and how
 * those records are read back. The writing tests fill a TWorkbook, pass it to
 * TMSOData::BuildFromWorkbook and compare the group bytes and the records of a sheet with expected
 * hex. ReadBack feeds written records into a second TMSOData, drops the shapes that were not
 * confirmed and stores the rest in another workbook. The last tests hand over cut or contradictory
 * bodies, where the one error allowed is EXLS_INVALIDDRAWING.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "spreadsheet/blip_images.h"
#include "spreadsheet/drawing_records.h"
#include "spreadsheet/rich_text_runs.h"
#include "spreadsheet/xls_errors.h"
#include "spreadsheet/xls_workbook.h"
#include "tests/spreadsheet/xls_test_support.h"

namespace cv7 {
namespace {

using test::Hex;
using test::Unhex;

class DrawingRecords : public test::XlsSettingsTest {};

std::string AsString(const std::vector<std::uint8_t>& v) { return std::string(v.begin(), v.end()); }
// The view points into s and owns nothing. Span(Unhex(...)) is good only inside the call it is
// passed to, because the temporary string dies at the end of that full expression.
std::span<const std::uint8_t> Span(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// n zero bytes as hex text.
std::string Zeros(std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += " 00 ";
  return out;
}

// Gives EXLS_NOERROR when the call returns normally. Only EXLSError is caught, so an exception of
// another type escapes and fails the test.
TXLSErrorCode CodeOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const EXLSError& e) {
    return e.ErrorCode();
  }
  return TXLSErrorCode::EXLS_NOERROR;
}

// A PNG head of 24 bytes: IHDR width 0x0102, height 0x0304.
const std::string kPng = Unhex("89 50 4E 47 0D 0A 1A 0A 00 00 00 0D 49 48 44 52 00 00 01 02 00 00 03 04");

// Builds the first 26 bytes of a BMP file, with the width at offset 18 and the height at offset
// 22, both little-endian. Going through unsigned keeps the sign bits of a negative size: -30 is
// stored as E2 FF FF FF.
std::string Bitmap(std::int32_t width, std::int32_t height) {
  std::string b = "BM" + std::string(24, '\0');
  for (int i = 0; i < 4; ++i) {
    b[18 + static_cast<std::size_t>(i)] = static_cast<char>(static_cast<std::uint32_t>(width) >> (8 * i));
    b[22 + static_cast<std::size_t>(i)] = static_cast<char>(static_cast<std::uint32_t>(height) >> (8 * i));
  }
  return b;
}

// ---- picture sizes

TEST_F(DrawingRecords, PictureSizesByKind) {
  const TBLIPPicture png = PictureToBLIP(kPng);
  EXPECT_EQ(png.BLIPType, kBlipPNG);
  EXPECT_EQ(png.WidthPx, 0x0102);
  EXPECT_EQ(png.HeightPx, 0x0304);
  EXPECT_EQ(png.StoredData, kPng);

  const TBLIPPicture bottom_up = PictureToBLIP(Bitmap(40, 30));
  EXPECT_EQ(bottom_up.BLIPType, kBlipDIB);
  EXPECT_EQ(bottom_up.WidthPx, 40);
  EXPECT_EQ(bottom_up.HeightPx, 30);
  // A bitmap is stored without its 14-byte file header, so the data begins at the info header.
  EXPECT_EQ(bottom_up.StoredData, Bitmap(40, 30).substr(14));
  // Rows stored top down: the height field is negative, the picture is not.
  EXPECT_EQ(PictureToBLIP(Bitmap(40, -30)).HeightPx, 30);

  const std::string wmf = std::string(8, '\xFF') + "\x03\xFF" + "metafile";
  const TBLIPPicture meta = PictureToBLIP(wmf);
  EXPECT_EQ(meta.BLIPType, kBlipWMF);
  EXPECT_EQ(meta.StoredData, "metafile");
  EXPECT_EQ(meta.WidthPx, 1);
}

// The size has to be found by stepping over segments by their length fields. APP0 has length
// 0x0010, so its data ends just before FF C4. A plain byte search would stop at the FF C0 inside
// it and read height 0x3344 and width 0x5566.
TEST_F(DrawingRecords, JpegSizeComesFromTheFrameHeaderOnly) {
  // SOI, APP0 whose data holds FF C0 (not a marker there), DHT (C4), DAC
  // (CC), then SOF2 (C2) with height 0x0010 and width 0x0020.
  const std::string jpeg = Unhex(
      "FF D8 FF E0 00 10 4A 46 49 46 00 FF C0 00 11 22 33 44 55 66 "
      "FF C4 00 06 00 11 22 33 FF CC 00 04 01 02 "
      "FF C2 00 0B 08 00 10 00 20 01 01 11 00 FF DA");
  const TBLIPPicture p = PictureToBLIP(jpeg);
  EXPECT_EQ(p.BLIPType, kBlipJPEG);
  EXPECT_EQ(p.HeightPx, 0x10);
  EXPECT_EQ(p.WidthPx, 0x20);
  EXPECT_EQ(p.StoredData, jpeg);
}

TEST_F(DrawingRecords, UnreadablePicturesAreRefused) {
  struct Case {
    std::string bytes;
    const char* message;
  };
  // The short PNG ends before its height field at offset 20, the short bitmap inside its width
  // field at 18. INT32_MIN has no positive counterpart in 32 bits, so that height cannot be turned
  // around like -30. The last frame header stops inside its height.
  const Case cases[] = {
      {"GIF89a....", "Unsupported image file format"},
      {kPng.substr(0, 20), "Unsupported image file format"},
      {Bitmap(1, 1).substr(0, 20), "Unsupported image file format"},
      {Bitmap(1, INT32_MIN), "Unsupported image file format"},
      // A frame marker never comes: scan data, a table past the end.
      {Unhex("FF D8 FF E0 00 04 00 00 FF DA 00 02"), "Invalid JPEG file format"},
      {Unhex("FF D8 FF C4 7F FF 00 00"), "Invalid JPEG file format"},
      {Unhex("FF D8 FF C0 00 11 08 00"), "Invalid JPEG file format"},
  };
  for (const Case& c : cases) {
    try {
      PictureToBLIP(c.bytes);
      ADD_FAILURE() << Hex(c.bytes);
    } catch (const EXLSError&) {
      ADD_FAILURE() << Hex(c.bytes);
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), c.message) << Hex(c.bytes);
    }
  }
}

// Column offsets are 1024ths of the column width, row offsets 256ths of the row height. So 512 in
// a column one pixel wide is 0.5 and rounds to 0, while 1536 is 1.5 and rounds to 2. The other
// way, 10 of 64 pixels is 10 * 1024 / 64 = 160. A cell of size 0 gives offset 0, not a division by
// zero.
TEST_F(DrawingRecords, GeometryRoundsHalvesToEven) {
  EXPECT_EQ(OffsetToColumnPx(512, 1), 0);
  EXPECT_EQ(OffsetToColumnPx(1536, 1), 2);
  EXPECT_EQ(OffsetToRowPx(128, 3), 2);  // 1.5
  EXPECT_EQ(OffsetToRowPx(128, 5), 2);  // 2.5
  EXPECT_EQ(ColumnPxToOffset(10, 64), 160);
  EXPECT_EQ(ColumnPxToOffset(10, 0), 0);
  EXPECT_EQ(RowPxToOffset(10, 0), 0);
  EXPECT_EQ(RowPxToOffset(10, 20), 128);
}

// ---- writing

TEST_F(DrawingRecords, GroupBytesOfOnePicture) {
  TWorkbook wb(1);
  TEasyStream png(kPng);
  wb.Sheets().GetItem(0).Images().AddStretchFromStream(png, 0, 0, 1, 1, 2, 3);
  TMSOData mso;
  mso.BuildFromWorkbook(wb);
  // The lengths nest, so a change in one record moves each length around it. The embedded PNG body
  // is 16 + 1 + 24 = 41 (0x29) bytes, with its header 49 (0x31), which the BSE repeats as its size
  // field. The BSE adds 36 bytes to reach 85 (0x55), and the outer container holds 32 + 101 + 26 +
  // 24 = 183 (0xB7).
  const std::string expected = Unhex(
      // DggContainer, Dgg: max shape id 1025, 2 clusters, 2 shapes saved, 1 drawing; sheet 1 with 2 ids
      "0F 00 00 F0 B7 00 00 00 "
      "00 00 06 F0 18 00 00 00 01 04 00 00 02 00 00 00 02 00 00 00 01 00 00 00 01 00 00 00 02 00 00 00 "
      // BStoreContainer, BSE of a PNG used once, embedded PNG record
      "1F 00 01 F0 5D 00 00 00 "
      "62 00 07 F0 55 00 00 00 06 06 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 FF 00 31 00 00 00 "
      "01 00 00 00 00 00 00 00 00 00 00 00 "
      "00 6E 1E F0 29 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 FF "
      "89 50 4E 47 0D 0A 1A 0A 00 00 00 0D 49 48 44 52 00 00 01 02 00 00 03 04 "
      // OPT and SplitMenuColors
      "33 00 0B F0 12 00 00 00 BF 00 08 00 08 00 81 01 41 00 00 08 C0 01 40 00 00 08 "
      "40 00 1E F1 10 00 00 00 0D 00 00 08 0C 00 00 08 17 00 00 08 F7 00 00 10");
  EXPECT_EQ(Hex(AsString(mso.WriteMSODataGlobal())), Hex(expected));
}

TEST_F(DrawingRecords, NoShapesNoBytes) {
  TWorkbook wb(2);
  TMSOData mso;
  mso.BuildFromWorkbook(wb);
  EXPECT_TRUE(mso.WriteMSODataGlobal().empty());
  EXPECT_TRUE(mso.WriteMSODataSheet(0).empty());
  EXPECT_TRUE(mso.WriteMSODataSheet(5).empty());
}

TEST_F(DrawingRecords, CommentRecordsOfTheThirdSheet) {
  TWorkbook wb(3);
  // GetItem takes the row first: this is row 0, column 255, which the NOTE body below repeats as
  // 00 00 FF 00.
  TCellComment c = wb.Sheets().GetItem(2).CellComments().GetItem(0, 255);
  c.SetText(u"Hi");
  c.SetAuthor(u"Al");
  TMSOData mso;
  mso.BuildFromWorkbook(wb);
  EXPECT_EQ(mso.ClusterCount(), 1);
  const TMSOShape& shape = mso.Shape(0);
  // Shape ids come in blocks of 1024, one block per sheet here. The third sheet starts at 3 * 1024
  // = 3072, which its patriarch takes, so the first shape gets 3073.
  EXPECT_EQ(shape.SPID, 3073);
  // Row 0 starts the box in row 0; column 255 starts it in column 249.
  EXPECT_EQ(shape.Anchor.RowFrom, 0);
  EXPECT_EQ(shape.Anchor.ColumnFrom, 249);

  const std::vector<TDrawingRecordBody> records = mso.WriteMSODataSheet(2);
  ASSERT_EQ(records.size(), 7u);
  const std::uint16_t types[] = {kRecordMsoDrawing,   kRecordObj,          kRecordMsoDrawing, kRecordTxo,
                                 kRecordContinueBody, kRecordContinueBody, kRecordNote};
  for (std::size_t i = 0; i < records.size(); ++i) EXPECT_EQ(records[i].Type, types[i]) << i;
  const std::string drawing = AsString(records[0].Body);
  // The container lengths count 8 bytes more than this body has, because the ClientTextbox header
  // follows only in the third record. The DgContainer says 200: the 192 bytes here after its own
  // header, plus those 8.
  ASSERT_EQ(drawing.size(), 200u);
  // DgContainer 200, Dg (one shape in the workbook; last id 3073),
  // SpgrContainer 176, the patriarch's id 3072.
  EXPECT_EQ(Hex(drawing.substr(0, 32)),
            "0F 00 02 F0 C8 00 00 00 10 00 08 F0 08 00 00 00 02 00 00 00 01 0C 00 00 0F 00 03 F0 B0 00 00 00");
  EXPECT_EQ(Hex(drawing.substr(64, 16)), "02 00 0A F0 08 00 00 00 00 0C 00 00 05 00 00 00");
  // The comment's SpContainer covers its records and the ClientTextbox.
  EXPECT_EQ(Hex(drawing.substr(80, 24)), "0F 00 04 F0 78 00 00 00 A2 0C 0A F0 08 00 00 00 01 0C 00 00 00 0A 00 00");
  // The object id 1 in the last two bytes ties the NOTE to this shape; it returns at offset 6 of
  // the NOTE body.
  EXPECT_EQ(Hex(AsString(records[1].Body).substr(0, 8)), "15 00 12 00 19 00 01 00");
  EXPECT_EQ(Hex(AsString(records[2].Body)), "00 00 0D F0 00 00 00 00");
  EXPECT_EQ(Hex(AsString(records[3].Body)), "12 02 00 00 00 00 00 00 00 00 02 00 00 00 00 00 00 00");
  EXPECT_EQ(Hex(AsString(records[4].Body)), "01 48 00 69 00");
  EXPECT_EQ(Hex(AsString(records[6].Body)), "00 00 FF 00 00 00 01 00 02 00 01 41 00 6C 00 00");
}

TEST_F(DrawingRecords, LongCommentTextSplitsOverContinueRecords) {
  TWorkbook wb(1);
  TCellComment c = wb.Sheets().GetItem(0).CellComments().GetItem(4, 4);
  // A text piece is one flag byte and two bytes a character. 4111 characters give 8223 bytes; one
  // more would give 8225 and pass the 8224 bytes a BIFF8 record can carry.
  c.Assign(WideString(5000, u'x'), u"", "", false);
  TMSOData mso;
  mso.BuildFromWorkbook(wb);
  const std::vector<TDrawingRecordBody> records = mso.WriteMSODataSheet(0);
  ASSERT_EQ(records.size(), 8u);  // drawing, OBJ, textbox, TXO, two text pieces, runs, NOTE
  for (const TDrawingRecordBody& r : records) EXPECT_LE(r.Body.size(), kMaxBiffRecordData);
  EXPECT_EQ(records[4].Body.size(), 1u + 2 * 4111);
  EXPECT_EQ(records[5].Body.size(), 1u + 2 * (5000 - 4111));
  EXPECT_EQ(records[5].Body[0], 1);
}

// ---- round trips

// Hands a written workbook's drawing to a reader the way the file reader
// does, record by record, then to a fresh workbook.
void ReadBack(const TMSOData& written, int sheets, TWorkbook& into) {
  TMSOData read;
  const std::vector<std::uint8_t> group = written.WriteMSODataGlobal();
  // The picture table of the group goes in before the sheets, whose picture shapes refer to its
  // entries by number.
  read.AddMSODrawingGroupData(group);
  for (int s = 0; s < sheets; ++s) {
    int part = 0;
    for (const TDrawingRecordBody& r : written.WriteMSODataSheet(s)) {
      switch (r.Type) {
        case kRecordMsoDrawing:
          read.AddMSODrawingData(r.Body, s);
          break;
        case kRecordObj:
          read.AddDescribesObjectData(r.Body, s);
          break;
        case kRecordTxo:
          // Part 0 is the TXO itself. The CONTINUE bodies after it count up from 1, so each
          // comment has to start the count again.
          part = 0;
          read.AddTextObjectData(r.Body, s, part);
          break;
        case kRecordContinueBody:
          read.AddTextObjectData(r.Body, s, ++part);
          break;
        case kRecordNote:
          read.AddCommentData(r.Body, s);
          break;
        default:
          FAIL() << r.Type;
      }
    }
  }
  // This has to wait for the last record, since the OBJ that confirms a shape arrives after the
  // shape, and it has to precede storing.
  read.DeleteUnconfirmedShapes();
  read.StoreInWorkbook(into);
}

TEST_F(DrawingRecords, PicturesAndCommentsRoundTrip) {
  TWorkbook wb(3);
  TEasyStream png(kPng);
  wb.Sheets().GetItem(0).Images().AddStretchFromStream(png, 0, 0, 1, 2, 4, 6);
  wb.Sheets().GetItem(2).Images().AddStretchFromStream(png, 0, 0, 0, 0, 0, 0);
  TEasyStream bmp(Bitmap(20, -10));
  wb.Sheets().GetItem(2).Images().AddFromStreamPx(bmp, 0, 0, 3, 3, 5, 7);
  TCellComment c = wb.Sheets().GetItem(1).CellComments().GetItem(7, 3);
  c.Assign(u"Note text", u"Ann", "", true);
  c.SetWidthPx(200);
  c.SetHeightPx(90);

  TMSOData mso;
  mso.BuildFromWorkbook(wb);
  ASSERT_EQ(mso.BLIPCount(), 2);
  EXPECT_EQ(mso.BLIP(0).RefCount, 2);  // the same bytes on two sheets share a picture
  EXPECT_EQ(mso.BLIP(1).OriginalHeightPx, 10);
  // An image with its right column and bottom row ends at offset 0 of the
  // cell after them.
  EXPECT_EQ(mso.Shape(0).Anchor.ColumnTo, 5);
  EXPECT_EQ(mso.Shape(0).Anchor.RowTo, 7);
  EXPECT_EQ(mso.Shape(0).Anchor.ColumnToAddition, 0);

  // Runs: bold from 0, plain from 5, the closing run at the text's length.
  const std::vector<TDrawingRecordBody> records = mso.WriteMSODataSheet(1);
  ASSERT_EQ(records.size(), 7u);
  // Each run takes 8 bytes, beginning with the position and the font index. The text is 14 (0x0E)
  // characters long: five bold ones ahead of the nine of "Note text".
  EXPECT_EQ(Hex(AsString(records[5].Body)), "00 00 01 00 00 00 00 00 05 00 02 00 00 00 00 00 0E 00 00 00 00 00 00 00");
  TWorkbook back(3);
  // A file's fonts are read before its drawing: the same runs make the
  // same font entries.
  RichFormatToTextObjectRuns(c.RichFormat(), 0, back.FontTable());
  ReadBack(mso, 3, back);
  TXLSImages& first = back.Sheets().GetItem(0).Images();
  ASSERT_EQ(first.Count(), 1);
  EXPECT_EQ(first.GetItem(0).Bytes(), kPng);
  EXPECT_EQ(first.GetItem(0).LeftColumn(), 1);
  EXPECT_EQ(first.GetItem(0).TopRow(), 2);
  ASSERT_EQ(back.Sheets().GetItem(2).Images().Count(), 2);
  TXLSImage& bitmap = back.Sheets().GetItem(2).Images().GetItem(1);
  // Read bitmaps keep the file-header placeholder before the info header.
  EXPECT_EQ(bitmap.Bytes().substr(14), Bitmap(20, -10).substr(14));
  EXPECT_EQ(bitmap.LeftColumnOffsetPx(), 5);
  EXPECT_EQ(bitmap.TopRowOffsetPx(), 7);
  EXPECT_EQ(bitmap.StretchToWidthPx(), 20);
  EXPECT_EQ(bitmap.StretchToHeightPx(), 10);

  ASSERT_EQ(back.Sheets().GetItem(1).CellComments().Count(), 1);
  TCellComment r = back.Sheets().GetItem(1).CellComments().GetItem(7, 3);
  EXPECT_EQ(r.Text(), c.Text());
  EXPECT_EQ(r.Author(), u"Ann");
  // The same fonts, described from the font table.
  EXPECT_EQ(r.RichFormat(), "1-5(style:b;color:000000;size:8;font:Tahoma;);6-14(color:000000;size:8;font:Tahoma;);");
  EXPECT_NEAR(r.WidthPx(), 200, 1);
  EXPECT_NEAR(r.HeightPx(), 90, 1);

  // Written again, the read workbook gives the same group bytes.
  TMSOData again;
  again.BuildFromWorkbook(back);
  EXPECT_EQ(again.BLIPCount(), 2);  // the read pictures are data, equal bytes shared again
  EXPECT_EQ(again.ShapeCount(), 4);
  EXPECT_EQ(again.WriteMSODataGlobal(), mso.WriteMSODataGlobal());
}

TEST_F(DrawingRecords, PictureNameIsItsBaseName) {
  TMSOData mso;
  int w = 0, h = 0;
  EXPECT_EQ(mso.AddBLIPData("/home/someone/pics/logo.png", kPng, w, h), 0);
  // The name is the key: a second call with it returns the same index and the size found the first
  // time, and the new bytes are ignored.
  EXPECT_EQ(mso.AddBLIPData("/home/someone/pics/logo.png", "not read again", w, h), 0);
  EXPECT_EQ(w, 0x0102);
  mso.AddShapeImage(0, 0, {});
  mso.PrepareWriteMSOData();
  const std::string drawing = AsString(mso.WriteMSODataSheet(0).at(0).Body);
  // The name is stored as UTF-16, eight characters and a two-byte end, 18 bytes in all. The length
  // has to be given because the literal contains zero bytes.
  const std::string name("l\0o\0g\0o\0.\0p\0n\0g\0\0\0", 18);
  EXPECT_NE(drawing.find(name), std::string::npos);
  EXPECT_EQ(drawing.find(std::string("s\0o\0m\0e", 7)), std::string::npos);
}

// ---- damaged input

TEST_F(DrawingRecords, UnconfirmedShapesAreDropped) {
  TMSOData mso;
  // An empty picture, then three shapes: one picture without an OBJ, one
  // naming the empty picture, one plain shape.
  mso.AddMSODrawingGroupData(
      Span(Unhex("0F 00 00 F0 00 00 00 00 1F 00 01 F0 00 00 00 00 "
                 "62 00 07 F0 24 00 00 00" +
                 Zeros(36))));
  ASSERT_EQ(mso.BLIPCount(), 1);
  EXPECT_TRUE(mso.BLIP(0).IsEmpty);
  const std::string sp_picture = "B2 04 0A F0 08 00 00 00 01 04 00 00 00 0A 00 00 ";
  const std::string opt_blip1 = "23 00 0B F0 06 00 00 00 04 41 01 00 00 00 ";
  const std::string obj_picture = "15 00 12 00 08 00 01 00" + Zeros(14);
  mso.AddMSODrawingData(Span(Unhex(sp_picture + opt_blip1)), 0);  // no OBJ follows
  mso.AddMSODrawingData(Span(Unhex(sp_picture + opt_blip1)), 0);
  mso.AddDescribesObjectData(Span(Unhex(obj_picture)), 0);
  mso.AddMSODrawingData(Span(Unhex("02 00 0A F0 08 00 00 00 01 04 00 00 00 0A 00 00")), 0);
  mso.AddDescribesObjectData(Span(Unhex(obj_picture)), 0);
  EXPECT_EQ(mso.ShapeCount(), 3);
  // An OBJ alone does not save a shape: the second has one but its picture is empty, and the third
  // has one but is no picture.
  mso.DeleteUnconfirmedShapes();
  EXPECT_EQ(mso.ShapeCount(), 0);
}

TEST_F(DrawingRecords, DamagedBodiesFailCleanly) {
  struct Case {
    const char* what;
    std::function<void(TMSOData&)> call;
  };
  // The size field at offset 20 of the BSE says 0xFFFFFFFF, while the embedded record after it
  // claims no data. This has to end as an invalid drawing, not as a failed allocation.
  const std::string huge_bse =
      "62 00 07 F0 24 00 00 00 06 06" + Zeros(18) + "FF FF FF FF" + Zeros(12) + "00 6E 1E F0 00 00 00 00";
  const Case cases[] = {
      {"a BSE claiming 4 GB", [&](TMSOData& m) { m.AddMSODrawingGroupData(Span(Unhex(huge_bse))); }},
      {"a BSE cut short", [&](TMSOData& m) { m.AddMSODrawingGroupData(Span(Unhex("62 00 07 F0 24 00 00 00 06"))); }},
      {"a record longer than the group",
       [&](TMSOData& m) { m.AddMSODrawingGroupData(Span(Unhex("00 00 06 F0 FF FF FF FF 00"))); }},
      {"a record longer than the drawing",
       [&](TMSOData& m) { m.AddMSODrawingData(Span(Unhex("00 00 06 F0 10 00 00 00 00 00")), 0); }},
      {"a short client anchor",
       [&](TMSOData& m) { m.AddMSODrawingData(Span(Unhex("00 00 10 F0 12 00 00 00 02 00 01 00")), 0); }},
      {"a short ftCmo", [&](TMSOData& m) { m.AddDescribesObjectData(Span(Unhex("15 00 02 00 19 00")), 0); }},
      {"a NOTE cut short", [&](TMSOData& m) { m.AddCommentData(Span(Unhex("00 00 00 00 00 00 01 00 00")), 0); }},
      {"a NOTE author past the end",
       [&](TMSOData& m) { m.AddCommentData(Span(Unhex("00 00 00 00 00 00 01 00 FF FF 01 41 00")), 0); }},
      {"a NOTE naming no shape",
       [&](TMSOData& m) { m.AddCommentData(Span(Unhex("00 00 00 00 00 00 01 00 00 00")), 0); }},
      {"TXO text without a comment shape",
       [&](TMSOData& m) {
         m.AddDescribesObjectData(Span(Unhex("15 00 12 00 19 00 01 00")), 0);
         m.AddTextObjectData(Span(Unhex("01 41 00")), 0, 1);
       }},
  };
  for (const Case& c : cases) {
    TMSOData mso;
    EXPECT_EQ(CodeOf([&] { c.call(mso); }), TXLSErrorCode::EXLS_INVALIDDRAWING) << c.what;
  }
}

TEST_F(DrawingRecords, EveryTruncationOfValidBodiesReadsOrFails) {
  TWorkbook wb(1);
  TEasyStream png(kPng);
  wb.Sheets().GetItem(0).Images().AddStretchFromStream(png, 0, 0, 1, 1, 2, 3);
  wb.Sheets().GetItem(0).CellComments().GetItem(3, 3).Assign(u"text", u"me", "", true);
  TMSOData mso;
  mso.BuildFromWorkbook(wb);
  std::vector<std::vector<std::uint8_t>> bodies{mso.WriteMSODataGlobal()};
  for (const TDrawingRecordBody& r : mso.WriteMSODataSheet(0)) bodies.push_back(r.Body);
  for (std::size_t b = 0; b < bodies.size(); ++b) {
    for (std::size_t cut = 0; cut <= bodies[b].size(); ++cut) {
      const std::span<const std::uint8_t> part(bodies[b].data(), cut);
      TMSOData read;
      const TXLSErrorCode code = CodeOf([&] {
        // Each body goes to the sheet readers whatever its kind, so they also meet data not meant
        // for them. The first reader to throw ends the lambda, and the next cut starts with a
        // fresh TMSOData.
        if (b == 0) read.AddMSODrawingGroupData(part);
        read.AddMSODrawingData(part, 0);
        read.AddDescribesObjectData(part, 0);
        read.AddCommentData(part, 0);
      });
      EXPECT_TRUE(code == TXLSErrorCode::EXLS_NOERROR || code == TXLSErrorCode::EXLS_INVALIDDRAWING);
    }
  }
}

}  // namespace
}  // namespace cv7
