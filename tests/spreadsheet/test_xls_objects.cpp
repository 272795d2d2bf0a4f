// Pictures, comments, hyperlinks and validations through the whole file:
// written by the writer, framed into records, read back by the reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/unicode.h"
#include "spreadsheet/biff_stream.h"
#include "spreadsheet/cell_comments.h"
#include "spreadsheet/compound_storage.h"
#include "spreadsheet/drawing_records.h"
#include "spreadsheet/easy_stream.h"
#include "spreadsheet/validation_records.h"
#include "spreadsheet/xls_crypto.h"
#include "spreadsheet/xls_errors.h"
#include "spreadsheet/xls_reader.h"
#include "spreadsheet/xls_writer.h"
#include "tests/spreadsheet/python_peer.h"
#include "tests/spreadsheet/xls_test_support.h"

namespace cv7 {
namespace {

// A hyperlink of every kind, on rows 0-3 of the second sheet.
const std::pair<const char16_t*, TCellHyperlinkType> kLinks[] = {
    {u"http://example.org/a?b=c", hltURL},
    {u"c:\\dir\\file.txt", hltFile},
    {u"\\\\srv\\share\\x.xls", hltUNC},
    {u"'Sheet1'!B7", hltCurrentWorkbook},
};

using test::Hex;
using test::Unhex;

// A PNG head: IHDR width 0x0102, height 0x0304.
const std::string kPng = Unhex("89 50 4E 47 0D 0A 1A 0A 00 00 00 0D 49 48 44 52 00 00 01 02 00 00 03 04");

// The body is a copy, so a record outlives the stream it was read from.
struct Rec {
  std::uint16_t num;
  std::string data;
};

// Lists the records as they are framed: a CONTINUE stays an entry of its own and is not joined to
// the record before it, which the layout tests rely on.
std::vector<Rec> Records(const std::vector<std::uint8_t>& stream) {
  TBIFFStream reader(stream);
  std::vector<Rec> out;
  while (reader.ReadBIFFRecord()) out.push_back({reader.BIFFRecord().RecNum, std::string(reader.BIFFRecord().Data)});
  return out;
}

// The records of sheet n (0-based): from its BOF to its EOF.
std::vector<Rec> SheetRecords(const std::vector<Rec>& all, int n) {
  std::vector<Rec> out;
  // The first BOF opens the workbook globals and brings the count to 0, so sheet n starts at count
  // n + 1. A sheet number past the last gives an empty list.
  int bof = -1;
  for (const Rec& r : all) {
    if (r.num == biff::kBof) ++bof;
    if (bof == n + 1) out.push_back(r);
    // Tested after the push, so that the EOF is part of the result.
    if (bof == n + 1 && r.num == biff::kEof) break;
  }
  return out;
}

std::vector<std::uint16_t> Numbers(const std::vector<Rec>& records) {
  std::vector<std::uint16_t> out;
  for (const Rec& r : records) out.push_back(r.num);
  return out;
}

// The pointer goes into the given vector, which has to outlive it; null means that no such record
// exists.
const Rec* First(const std::vector<Rec>& records, std::uint16_t num) {
  for (const Rec& r : records)
    if (r.num == num) return &r;
  return nullptr;
}

// Gives the whole compound document, which the reader takes, whereas StreamOf gives only the
// record stream inside it.
std::vector<std::uint8_t> Save(TWorkbook& workbook, bool data_from_file = false) {
  return TXLSWriter(workbook, data_from_file).SaveToBytes();
}

std::vector<std::uint8_t> StreamOf(TWorkbook& workbook, bool data_from_file = false) {
  return TXLSWriter(workbook, data_from_file).WorkbookStream(u"");
}

// Wraps a record stream again, so that a test can alter single bytes and still hand the reader a
// complete document.
std::vector<std::uint8_t> DocumentOf(const std::vector<std::uint8_t>& stream) {
  TCFileBuilder builder;
  builder.AddNewStream("Workbook", stream);
  return builder.SaveToBytes();
}

// EXLS_NOERROR means that nothing was thrown. Only EXLSError is caught; other exceptions reach the
// test framework and fail the test.
template <typename F>
TXLSErrorCode CodeOf(F&& f) {
  try {
    f();
  } catch (const EXLSError& e) {
    return e.ErrorCode();
  }
  return TXLSErrorCode::EXLS_NOERROR;
}

class XlsObjectsTest : public test::XlsSettingsTest {
 protected:
  // Two sheets: a picture and a comment on the first, a hyperlink of every
  // kind and two validations on the second.
  static void Fill(TWorkbook& workbook) {
    TSheet& first = workbook.Sheets().GetItem(0);
    first.Cells().GetItem(0, 0).SetValue(u"with a picture");
    TEasyStream png(kPng);
    // The anchor is given column first, so the picture starts at column 1, row 2. The comment
    // below is addressed row first: row 7, column 3.
    first.Images().AddStretchFromStream(png, 0, 0, 1, 2, 4, 6);
    TCellComment note = first.CellComments().GetItem(7, 3);
    note.Assign(u"Note text", u"Ann", "", false);
    // Differs from the default comment size of 128 by 75, so a size that was not stored would show
    // up after reading.
    note.SetWidthPx(200);
    note.SetHeightPx(90);
    TSheet& second = workbook.Sheets().GetItem(1);
    for (int i = 0; i < 4; ++i) {
      TCell cell = second.Cells().GetItem(i, 0);
      cell.SetValue(std::int32_t{i});
      cell.SetHyperlink(kLinks[i].first);
      // The kind is set explicitly and, on reading, has to come back from the record for each of
      // the four forms.
      cell.SetHyperlinkType(kLinks[i].second);
    }
    TValidationTexts texts;
    texts.InputTitle = u"Pick";
    texts.ErrorMessage = u"Not in the list";
    // The rectangle lists rows before columns: rows 5 to 9 in column 1 here, rows 2 to 4 in
    // columns 2 to 3 for the next one.
    second.CellValidations().AddExplicitListValidation("a,b,c", ",", true, texts, {5, 9, 1, 1});
    second.CellValidations().AddValidation(cvtIsInteger, cvoBetween, "1", "10", {}, {2, 4, 2, 3});
  }
};

TEST_F(XlsObjectsTest, PictureCommentHyperlinksAndValidationsRoundTrip) {
  TWorkbook source(2);
  Fill(source);
  // Starts without sheets, so the two found later were both created by the reader.
  TWorkbook read(0);
  TXLSReader(read).ReadFromBytes(Save(source), u"");
  ASSERT_EQ(read.Sheets().Count(), 2);

  TSheet& first = read.Sheets().GetItem(0);
  ASSERT_EQ(first.Images().Count(), 1);
  EXPECT_EQ(first.Images().GetItem(0).Bytes(), kPng);
  EXPECT_EQ(first.Images().GetItem(0).LeftColumn(), 1);
  EXPECT_EQ(first.Images().GetItem(0).TopRow(), 2);
  ASSERT_EQ(first.CellComments().Count(), 1);
  std::optional<TCellComment> note = first.CellComments().Find(7, 3);
  // Has to stop the test here, since the optional is dereferenced below.
  ASSERT_TRUE(note.has_value());
  EXPECT_EQ(note->Text(), u"Note text");
  EXPECT_EQ(note->Author(), u"Ann");
  EXPECT_EQ(note->WidthPx(), 200);
  EXPECT_EQ(note->HeightPx(), 90);

  TSheet& second = read.Sheets().GetItem(1);
  for (int i = 0; i < 4; ++i) {
    TCell cell = second.Cells().GetItem(i, 0);
    EXPECT_EQ(cell.Hyperlink(), kLinks[i].first) << i;
    EXPECT_EQ(cell.HyperlinkType(), kLinks[i].second) << i;
    // The cells were set as 32-bit integers, but a number read from the file comes back as a
    // double.
    EXPECT_EQ(cell.Value(), TCellValue(static_cast<double>(i))) << i;
  }
  // Validations keep the order in which they were added, so index 0 is the list and index 1 the
  // integer range.
  ASSERT_EQ(second.CellValidations().Count(), 2);
  const TCellValidation& list = second.CellValidations().GetItem(0);
  EXPECT_EQ(list.ValidationType, cvtInExplicitList);
  EXPECT_EQ(list.Expression1, "a,b,c");
  EXPECT_EQ(list.InputTitle, u"Pick");
  EXPECT_EQ(list.ErrorMessage, u"Not in the list");
  ASSERT_EQ(list.Rects.RectsCount(), 1);
  EXPECT_EQ(list.Rects.Rects(0).RowFrom, 5);
  EXPECT_EQ(list.Rects.Rects(0).RowTo, 9);
  const TCellValidation& between = second.CellValidations().GetItem(1);
  EXPECT_EQ(between.ValidationType, cvtIsInteger);
  EXPECT_EQ(between.Expression1, "1");
  EXPECT_EQ(between.Expression2, "10");
  EXPECT_EQ(between.Rects.Rects(0).ColumnTo, 3);

  // Read and saved again, then read and saved once more: the same bytes.
  TWorkbook again(0);
  TXLSReader(again).ReadFromBytes(Save(read, true), u"");
  // Both workbooks came from a file by now, so both are written with the flag that says so;
  // otherwise the two streams would not be comparable.
  const std::vector<std::uint8_t> a = StreamOf(read, true), b = StreamOf(again, true);
  const std::vector<Rec> ra = Records(a), rb = Records(b);
  // Record numbers and then single bodies are compared before the whole streams, so a failure
  // names the record that differs instead of only reporting unequal bytes.
  ASSERT_EQ(Numbers(ra), Numbers(rb));
  for (std::size_t i = 0; i < ra.size(); ++i) ASSERT_EQ(Hex(ra[i].data), Hex(rb[i].data)) << ra[i].num;
  EXPECT_EQ(a, b);
}

TEST_F(XlsObjectsTest, AnEncipheredWorkbookKeepsItsObjects) {
  TWorkbook source(2);
  Fill(source);
  TWorkbook read(0);
  // The RC4 keystream depends on a byte's place in the stream, so drawings and links come back
  // intact only if writer and reader count positions alike, also across records of several kinds.
  TXLSReader(read).ReadFromBytes(TXLSWriter(source).SaveToBytesProtected(u"pw"), u"pw");
  ASSERT_EQ(read.Sheets().Count(), 2);
  ASSERT_EQ(read.Sheets().GetItem(0).Images().Count(), 1);
  EXPECT_EQ(read.Sheets().GetItem(0).Images().GetItem(0).Bytes(), kPng);
  EXPECT_EQ(read.Sheets().GetItem(0).CellComments().Find(7, 3)->Text(), u"Note text");
  EXPECT_EQ(read.Sheets().GetItem(1).Cells().GetItem(2, 0).Hyperlink(), u"\\\\srv\\share\\x.xls");
  EXPECT_EQ(read.Sheets().GetItem(1).CellValidations().Count(), 2);
}

TEST_F(XlsObjectsTest, DrawingRecordsSitBetweenCellsAndWindowHyperlinksAndValidationsAtTheEnd) {
  TWorkbook workbook(2);
  Fill(workbook);
  const std::vector<Rec> all = Records(StreamOf(workbook));
  // The group comes after the link table and before RECALCID.
  std::vector<std::uint16_t> globals;
  for (const Rec& r : all) {
    globals.push_back(r.num);
    // Breaks after the push, so the list ends with the EOF of the globals and a group found in it
    // has a record after it to look at.
    if (r.num == biff::kEof) break;
  }
  const auto group = std::find(globals.begin(), globals.end(), kRecordMsoDrawingGroup);
  // Guards the iterator arithmetic below, which would be invalid on the end iterator.
  ASSERT_NE(group, globals.end());
  EXPECT_EQ(*(group - 1), biff::kExternSheet);
  EXPECT_EQ(*(group + 1), biff::kRecalcId);

  std::vector<std::uint16_t> first = Numbers(SheetRecords(all, 0));
  const auto drawing = std::find(first.begin(), first.end(), kRecordMsoDrawing);
  ASSERT_NE(drawing, first.end());
  // The only cell of this sheet is a text, stored as LABELSST, so it is the last cell record
  // before the drawings.
  EXPECT_EQ(*(drawing - 1), biff::kLabelSst);
  // Picture: MSODRAWING, OBJ. Comment: MSODRAWING, OBJ, MSODRAWING
  // (text box), TXO, CONTINUE (text), CONTINUE (runs). Then NOTE, WINDOW2.
  EXPECT_EQ(std::vector<std::uint16_t>(drawing, drawing + 10),
            (std::vector<std::uint16_t>{kRecordMsoDrawing, kRecordObj, kRecordMsoDrawing, kRecordObj, kRecordMsoDrawing,
                                        kRecordTxo, biff::kContinue, biff::kContinue, kRecordNote, biff::kWindow2}));

  const std::vector<Rec> second = SheetRecords(all, 1);
  std::vector<std::uint16_t> tail = Numbers(second);
  // Drops all that precedes WINDOW2. If WINDOW2 were absent the list would become empty and the
  // comparison would fail.
  tail.erase(tail.begin(), std::find(tail.begin(), tail.end(), biff::kWindow2));
  // One HLINK for each linked cell, then DVAL ahead of the two DV records that it counts.
  EXPECT_EQ(tail, (std::vector<std::uint16_t>{biff::kWindow2, kRecordHlink, kRecordHlink, kRecordHlink, kRecordHlink,
                                              kRecordDval, kRecordDv, kRecordDv, biff::kEof}));
  // Golden bytes: the URL link of A1 and DVAL of two validations.
  EXPECT_EQ(Hex(First(second, kRecordHlink)->data),
            "00 00 00 00 00 00 00 00 D0 C9 EA 79 F9 BA CE 11 8C 82 00 AA 00 4B A9 0B 02 00 00 00 03 00 00 00 "
            "E0 C9 EA 79 F9 BA CE 11 8C 82 00 AA 00 4B A9 0B 32 00 00 00 68 00 74 00 74 00 70 00 3A 00 2F 00 "
            "2F 00 65 00 78 00 61 00 6D 00 70 00 6C 00 65 00 2E 00 6F 00 72 00 67 00 2F 00 61 00 3F 00 62 00 "
            "3D 00 63 00 00 00");
  // The last four bytes are the number of DV records that follow, 2.
  EXPECT_EQ(Hex(First(second, kRecordDval)->data), "04 00 00 00 00 00 00 00 00 00 FF FF FF FF 02 00 00 00");
  // The comment's text piece: 16-bit flag, then the text.
  const std::vector<Rec> sheet0 = SheetRecords(all, 0);
  const auto txo = std::find_if(sheet0.begin(), sheet0.end(), [](const Rec& r) { return r.num == kRecordTxo; });
  ASSERT_NE(txo, sheet0.end());
  // The text is not in TXO itself but in the first CONTINUE after it: the flag byte and nine
  // characters of two bytes each, 19 bytes in all.
  EXPECT_EQ(Hex((txo + 1)->data), "01 4E 00 6F 00 74 00 65 00 20 00 74 00 65 00 78 00 74 00");
  const Rec* note = First(sheet0, kRecordNote);
  ASSERT_NE(note, nullptr);
  // Row 7, column 3, hidden, object 2, author "Ann".
  EXPECT_EQ(Hex(note->data), "07 00 03 00 00 00 02 00 03 00 01 41 00 6E 00 6E 00 00");
}

// Empty collections have to leave no trace: not a DVAL with a count of zero, nor a drawing group
// without pictures.
TEST_F(XlsObjectsTest, ANewWorkbookWritesNoObjectRecords) {
  TWorkbook workbook(1);
  for (const Rec& r : Records(StreamOf(workbook))) {
    EXPECT_NE(r.num, kRecordMsoDrawingGroup);
    EXPECT_NE(r.num, kRecordMsoDrawing);
    EXPECT_NE(r.num, kRecordHlink);
    EXPECT_NE(r.num, kRecordDval);
  }
}

// Data beyond one record's 8,224 bytes goes on in CONTINUE records and is
// read back whole: a picture store, a comment text of several pieces and a
// long hyperlink.
TEST_F(XlsObjectsTest, LongDataContinuesAndReadsBackWhole) {
  TWorkbook source(1);
  TSheet& sheet = source.Sheets().GetItem(0);
  // With the 24-byte head this makes 20,024 bytes, more than two full records of 8,224 hold, so
  // the group needs at least two CONTINUE records.
  std::string big = kPng + std::string(20000, '\x5A');
  TEasyStream png(big);
  sheet.Images().AddFromStream(png, 0, 0, 0, 0);
  WideString text;
  // At two bytes a character the text takes 18,000 bytes and so spans several CONTINUE records.
  // The running alphabet makes a character lost or doubled at a seam visible.
  for (int i = 0; i < 9000; ++i) text.push_back(static_cast<char16_t>(u'a' + i % 26));
  sheet.CellComments().GetItem(3, 3).Assign(text, u"Bo", "", false);
  // Follows the long comment so that a reader which lost its place among the CONTINUE records
  // would damage this one.
  sheet.CellComments().GetItem(4, 4).Assign(u"second", u"Cy", "", false);
  // 6,019 characters take 12,038 bytes as 16-bit text, again more than one record.
  const WideString url = u"http://example.org/" + WideString(6000, u'q');
  sheet.Cells().GetItem(9, 1).SetHyperlink(url);
  sheet.Cells().GetItem(9, 1).SetHyperlinkType(hltURL);

  const std::vector<Rec> all = Records(StreamOf(source));
  const auto group = std::find_if(all.begin(), all.end(), [](const Rec& r) { return r.num == kRecordMsoDrawingGroup; });
  ASSERT_NE(group, all.end());
  // The first record is filled to the limit before the data goes on, and the first CONTINUE is
  // full as well.
  EXPECT_EQ(group->data.size(), 8224u);
  EXPECT_EQ((group + 1)->num, biff::kContinue);
  EXPECT_EQ((group + 1)->data.size(), 8224u);
  EXPECT_EQ((group + 2)->num, biff::kContinue);
  // The limit applies to the complete stream, not just to the records examined above.
  for (const Rec& r : all) EXPECT_LE(r.data.size(), 8224u) << r.num;

  TWorkbook read(0);
  TXLSReader(read).ReadFromBytes(Save(source), u"");
  TSheet& back = read.Sheets().GetItem(0);
  ASSERT_EQ(back.Images().Count(), 1);
  EXPECT_EQ(back.Images().GetItem(0).Bytes(), big);
  ASSERT_EQ(back.CellComments().Count(), 2);
  EXPECT_EQ(back.CellComments().Find(3, 3)->Text(), text);
  EXPECT_EQ(back.CellComments().Find(4, 4)->Text(), u"second");
  EXPECT_EQ(back.CellComments().Find(4, 4)->Author(), u"Cy");
  EXPECT_EQ(back.Cells().GetItem(9, 1).Hyperlink(), url);
}

TEST_F(XlsObjectsTest, WithoutReadDrawingsPicturesAndCommentsAreSkipped) {
  TWorkbook source(2);
  Fill(source);
  TWorkbook read(0);
  TReaderOptions options;
  // Only the drawings are left out. The sheet's cells still have to be read, although the skipped
  // records stand right behind them.
  options.ReadDrawings = false;
  TXLSReader(read, options).ReadFromBytes(Save(source), u"");
  EXPECT_EQ(read.Sheets().GetItem(0).Images().Count(), 0);
  EXPECT_EQ(read.Sheets().GetItem(0).CellComments().Count(), 0);
  EXPECT_EQ(read.Sheets().GetItem(0).Cells().GetItem(0, 0).Value(), TCellValue(u"with a picture"));
  // Hyperlinks and validations are not drawings.
  EXPECT_EQ(read.Sheets().GetItem(1).Cells().GetItem(0, 0).Hyperlink(), u"http://example.org/a?b=c");
  EXPECT_EQ(read.Sheets().GetItem(1).CellValidations().Count(), 2);
}

// An HLINK of 31 bytes in a file: the reader raises EXLS_INVALIDHLINK and
// the cells read before it stay.
TEST_F(XlsObjectsTest, AShortHyperlinkRecordIsInvalid) {
  TWorkbook source(1);
  source.Sheets().GetItem(0).Cells().GetItem(0, 0).SetValue(1.0);
  source.Sheets().GetItem(0).Cells().GetItem(0, 0).SetHyperlink(u"http://x");
  std::vector<std::uint8_t> stream = StreamOf(source);
  const std::vector<Rec> all = Records(stream);
  // Becomes the offset of the HLINK header: each earlier record takes 4 header bytes plus its
  // body. Without an HLINK the sum reaches the stream size, which the assertion below catches.
  std::size_t at = 0;
  for (const Rec& r : all) {
    if (r.num == kRecordHlink) break;
    at += 4 + r.data.size();
  }
  ASSERT_LT(at, stream.size());
  // Cut the body to 31 bytes: a new length, the rest moved up.
  const std::size_t length = stream[at + 2] | (stream[at + 3] << 8);
  stream[at + 2] = 31;
  stream[at + 3] = 0;
  // Removes body bytes 31 up to the old length, so that the next header again follows directly and
  // only this record is damaged. The cut lies behind the start of the only sheet, so the sheet
  // position stored in the globals stays right.
  stream.erase(stream.begin() + static_cast<std::ptrdiff_t>(at + 4 + 31),
               stream.begin() + static_cast<std::ptrdiff_t>(at + 4 + length));
  TWorkbook read(0);
  EXPECT_EQ(CodeOf([&] { TXLSReader(read).ReadFromBytes(DocumentOf(stream), u""); }), TXLSErrorCode::EXLS_INVALIDHLINK);
  // The exception leaves the workbook partly filled: its sheet and the cell read earlier remain
  // accessible.
  EXPECT_EQ(read.Sheets().GetItem(0).Cells().GetItem(0, 0).Value(), TCellValue(1.0));
}

// A picture whose bytes are no picture the writer can store again (here
// its PNG signature is lost) is a damaged drawing: the read fails with
// EXLS_INVALIDDRAWING instead of giving a workbook that cannot be saved.
TEST_F(XlsObjectsTest, APictureOfNoKnownKindIsAnInvalidDrawing) {
  TWorkbook source(2);
  Fill(source);
  std::vector<std::uint8_t> stream = StreamOf(source);
  const std::vector<std::uint8_t> signature(kPng.begin(), kPng.begin() + 4);
  // The picture is stored byte for byte, so its signature can be found in the raw stream.
  const auto at = std::search(stream.begin(), stream.end(), signature.begin(), signature.end());
  ASSERT_NE(at, stream.end());
  // Four bytes replace four, so all record lengths stay valid and only the kind of the picture is
  // lost.
  std::copy_n("JUNK", 4, at);
  TWorkbook read(0);
  EXPECT_EQ(CodeOf([&] { TXLSReader(read).ReadFromBytes(DocumentOf(stream), u""); }),
            TXLSErrorCode::EXLS_INVALIDDRAWING);
}

class ProtectionProbeTest : public XlsObjectsTest {
 protected:
  // Overwrites the one probe file and examines path_, so each call depends only on the document
  // given to it.
  int ProbeOf(const std::vector<std::uint8_t>& document) {
    test::WritePeerFile(folder_, document, "probe.xls");
    return TXLSReader::GetFileProtectionMethod(path_);
  }
  TestFolder folder_{"xls-probe"};
  // Writes an empty file first just to obtain the path. It uses folder_, which therefore has to be
  // declared before it.
  std::filesystem::path path_ = test::WritePeerFile(folder_, {}, "probe.xls");
};

TEST_F(ProtectionProbeTest, PlainDefaultPasswordOtherPasswordAndOtherEncryption) {
  TWorkbook workbook(1);
  workbook.Sheets().GetItem(0).Cells().GetItem(0, 0).SetValue(1.0);
  // 0 means that the file opens without asking for a password, 10 that a password is needed, and
  // -1 that the encryption is of an unsupported kind.
  EXPECT_EQ(ProbeOf(Save(workbook)), 0);
  // Enciphered, but with the default password that the reader tries by itself, so it counts as
  // unprotected.
  EXPECT_EQ(ProbeOf(TXLSWriter(workbook).SaveToBytesProtected(kBIFF8DefaultPassword)), 0);
  EXPECT_EQ(ProbeOf(TXLSWriter(workbook).SaveToBytesProtected(u"pw")), 10);
  // A protected workbook saved to a file opens without a password.
  workbook.Protect("guard");
  TXLSWriter(workbook).SaveAs(path_);
  EXPECT_EQ(TXLSReader::GetFileProtectionMethod(path_), 0);

  // XOR obfuscation (type 0) and the CryptoAPI form (version 2.2).
  const auto with_file_pass = [](const std::string& body, int fillers = 0) {
    std::vector<std::uint8_t> stream;
    // Frames one record: number and body length as 16-bit values, low byte first, then the body.
    const auto record = [&](std::uint16_t num, const std::string& data) {
      stream.push_back(static_cast<std::uint8_t>(num));
      stream.push_back(static_cast<std::uint8_t>(num >> 8));
      stream.push_back(static_cast<std::uint8_t>(data.size()));
      stream.push_back(static_cast<std::uint8_t>(data.size() >> 8));
      stream.insert(stream.end(), data.begin(), data.end());
    };
    record(biff::kBof, Unhex("00 06 05 00 46 18 CD 07 C1 40 00 00 06 01 00 00"));
    for (int i = 0; i < fillers; ++i) record(biff::kDsf, Unhex("00 00"));
    record(biff::kFilePass, body);
    record(biff::kEof, "");
    return DocumentOf(stream);
  };
  EXPECT_EQ(ProbeOf(with_file_pass(Unhex("00 00 34 12 78 56"))), -1);
  // The body has the 54 bytes of a supported FILEPASS, so it is the version words, 2 and 2 instead
  // of 1 and 1, that decide, not the length.
  EXPECT_EQ(ProbeOf(with_file_pass(Unhex("01 00 02 00 02 00") + std::string(48, '\0'))), -1);
  // FILEPASS after the first five records is not looked at.
  EXPECT_EQ(ProbeOf(with_file_pass(Unhex("00 00 34 12 78 56"), 3)), -1);
  EXPECT_EQ(ProbeOf(with_file_pass(Unhex("00 00 34 12 78 56"), 4)), 0);
}

TEST_F(ProtectionProbeTest, MissingStreamOrDocumentRaises) {
  TCFileBuilder builder;
  builder.AddNewStream("Book", std::vector<std::uint8_t>(512, 0));
  // The document is well formed but its stream has another name, which gives a spreadsheet error
  // code. Bytes that are no compound document fail earlier, with the storage's own exception.
  EXPECT_EQ(CodeOf([&] { ProbeOf(builder.SaveToBytes()); }), TXLSErrorCode::EXLS_STREAMNOTFOUND);
  EXPECT_THROW(ProbeOf(std::vector<std::uint8_t>(1024, 7)), ECFileError);
}

// Prints one line for each note and link with the fields separated by single spaces. The test
// below searches for these exact lines, so a change of format here has to be made there too.
const char* kXlrdObjects = R"(
import sys, xlrd
book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
for sheet in book.sheets():
    print('sheet', sheet.name, sheet.nrows, sheet.ncols)
    for (r, c), note in sorted(sheet.cell_note_map.items()):
        print('note', r, c, note.author, note.text)
    for link in sheet.hyperlink_list:
        print('link', link.frowx, link.fcolx, link.type, link.url_or_path, link.textmark)
)";

TEST_F(XlsObjectsTest, XlrdReadsCommentsAndHyperlinks) {
  // xlrd is optional, so the test is skipped where the interpreter cannot import it.
  if (!test::Python3Has("xlrd")) GTEST_SKIP() << "no xlrd for /usr/bin/python3";
  TWorkbook workbook(2);
  Fill(workbook);
  TestFolder folder("xls-objects");
  const std::filesystem::path path = test::WritePeerFile(folder, Save(workbook), "objects.xls");
  const test::PythonRun r = test::RunPython3(kXlrdObjects, {path.string()});
  ASSERT_TRUE(r.Succeeded()) << r.out;
  // Each expected line ends in a newline, so trailing extra text would not match. The complete
  // output is shown on failure.
  EXPECT_NE(r.out.find("note 7 3 Ann Note text\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("link 0 0 url http://example.org/a?b=c None\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("link 2 0 unc \\\\srv\\share\\x.xls None\n"), std::string::npos) << r.out;
  // For a link inside the workbook the target is in textmark and the path prints as None; for the
  // other three kinds it is the reverse.
  EXPECT_NE(r.out.find("link 3 0 workbook None 'Sheet1'!B7\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("link 1 0 local file c:\\dir\\file.txt None\n"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace cv7
