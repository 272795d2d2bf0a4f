/*
 * Builds workbooks in memory, turns them into bytes with the library's own writer and stores those
 * bytes as inputs for a fuzz target. WriteWorkbookSeeds resets the settings, fills each workbook
 * and passes the result to Seed, either as a whole document or as the bare Workbook stream. Seed
 * reads the bytes back through TXLSReader first, so a seed reaches the disk only after it has been
 * parsed. A leading selector byte in each file tells which of the two forms follows.
 */
#include "fuzz/xls_seeds.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "spreadsheet/cell_comments.h"
#include "spreadsheet/cell_validations.h"
#include "spreadsheet/compound_storage.h"
#include "spreadsheet/easy_stream.h"
#include "spreadsheet/xls_crypto.h"
#include "spreadsheet/xls_errors.h"
#include "spreadsheet/xls_images.h"
#include "spreadsheet/xls_reader.h"
#include "spreadsheet/xls_settings.h"
#include "spreadsheet/xls_writer.h"

namespace cv7::fuzz {

namespace {

using Bytes = std::vector<std::uint8_t>;

// A PNG head (IHDR 258 x 772) and filler: the picture readers only sniff
// the head, and the filler makes the drawing group outgrow one record.
std::string Picture(std::size_t filler) {
  const std::uint8_t head[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D,
                               0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x01, 0x02, 0x00, 0x00, 0x03, 0x04};
  // The length is given explicitly because the head holds zero bytes, at which a plain C-string
  // copy would stop.
  return std::string(reinterpret_cast<const char*>(head), sizeof head) + std::string(filler, '\x5A');
}

// Cells of every kind, a merge and a frozen pane.
void FillCells(TWorkbook& workbook) {
  TCells& cells = workbook.Sheets().GetItem(0).Cells();
  cells.GetItem(0, 0).SetValue(AnsiString("plain"));
  cells.GetItem(0, 1).SetValue(u"\u0101 wide");
  cells.GetItem(1, 0).SetValue(std::int32_t{42});
  cells.GetItem(1, 1).SetValue(-2.25);
  cells.GetItem(2, 0).SetValue(TDateValue{45000.5});
  cells.GetItem(2, 1).SetValue(true);
  // The value set after each formula is its result: B2 is the zero-based cell (1, 1) with -2.25,
  // which doubled gives -4.5. Likewise A1 holds "plain", so the next formula yields "plainx".
  cells.GetItem(3, 0).SetFormula("=B2*2");
  cells.GetItem(3, 0).SetValue(-4.5);
  cells.GetItem(3, 1).SetFormula("=A1&\"x\"");
  cells.GetItem(3, 1).SetValue(u"plainx");
  // Enough distinct texts that the shared strings go on in CONTINUE.
  for (int i = 0; i < 700; ++i) cells.GetItem(10 + i, 2).SetValue(AnsiString("text number " + std::to_string(i)));
  TRange& merge = workbook.Sheets().GetItem(0).Ranges().Add();
  merge.AddRect(5, 6, 0, 3);
  merge.MarkMerged();
  workbook.Sheets().GetItem(0).Freeze(3, 0);
}

// A picture and comments on the first sheet, a hyperlink of every kind and
// two validations on the second; long data goes on in CONTINUE records.
void FillObjects(TWorkbook& workbook, bool long_data) {
  TSheet& first = workbook.Sheets().GetItem(0);
  first.Cells().GetItem(0, 0).SetValue(u"with a picture");
  // With the 24-byte head the picture is 9024 or 40 bytes; a BIFF8 record holds at most 8224 bytes
  // of data, so only the larger one has to be split.
  TEasyStream png(Picture(long_data ? 9000 : 16));
  first.Images().AddStretchFromStream(png, 0, 0, 1, 2, 4, 6);
  TCellComment note = first.CellComments().GetItem(7, 3);
  WideString text = u"Note text";
  if (long_data)
    for (int i = 0; i < 4200; ++i) text.push_back(static_cast<char16_t>(u'a' + i % 26));
  note.Assign(text, u"Ann", "", false);
  first.CellComments().GetItem(8, 4).Assign(u"second", u"Bo", "", false);
  TSheet& second = workbook.Sheets().GetItem(1);
  const std::pair<WideString, TCellHyperlinkType> links[] = {
      {long_data ? u"http://example.org/" + WideString(4200, u'q') : u"http://example.org/a?b=c", hltURL},
      {u"c:\\dir\\file.txt", hltFile},
      {u"\\\\srv\\share\\x.xls", hltUNC},
      {u"'Sheet1'!B7", hltCurrentWorkbook},
  };
  // The bound repeats the number of entries in links, so a kind added there needs it raised here.
  for (int i = 0; i < 4; ++i) {
    TCell cell = second.Cells().GetItem(i, 0);
    cell.SetValue(std::int32_t{i});
    cell.SetHyperlink(links[i].first);
    cell.SetHyperlinkType(links[i].second);
  }
  TValidationTexts texts;
  texts.InputTitle = u"Pick";
  texts.ErrorMessage = u"Not in the list";
  second.CellValidations().AddExplicitListValidation("a,b,c", ",", true, texts, {5, 9, 1, 1});
  second.CellValidations().AddValidation(cvtIsInteger, cvoBetween, "1", "10", {}, {2, 4, 2, 3});
}

void Seed(const std::filesystem::path& out, const std::string& name, std::uint8_t selector, const Bytes& bytes) {
  Bytes document = bytes;
  // The check reads a whole document, so a bare stream is wrapped in a compound file for it. The
  // wrapping serves the check alone: the file written below holds the bytes as passed in.
  if (selector == 1) {
    TCFileBuilder builder;
    builder.AddNewStream("Workbook", bytes);
    document = builder.SaveToBytes();
  }
  try {
    TWorkbook check(0);
    TXLSReader(check).ReadFromBytes(document, u"");
  } catch (const Exception& e) {
    // This exit comes before the file is opened, so a failing seed leaves an older file of its
    // name untouched.
    std::fprintf(stderr, "workbook seed %s does not read: %s\n", name.c_str(), e.what());
    std::exit(1);
  }
  const std::filesystem::path folder = out / "fuzz_xls_file";
  std::filesystem::create_directories(folder);
  // Binary mode keeps newline bytes from being translated. The file is one byte longer than bytes,
  // for the selector.
  std::ofstream file(folder / name, std::ios::binary | std::ios::trunc);
  file.put(static_cast<char>(selector));
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

void WriteWorkbookSeeds(const std::filesystem::path& out) {
  ResetXLSSettings();
  TWorkbook cells(1);
  FillCells(cells);
  Seed(out, "cells_stream", 1, TXLSWriter(cells).WorkbookStream(u""));
  for (bool long_data : {false, true}) {
    // FillObjects uses sheets 0 and 1, hence the 2; FillCells needs sheet 0 alone.
    TWorkbook objects(2);
    FillObjects(objects, long_data);
    const std::string name = long_data ? "long_objects" : "objects";
    Seed(out, name + "_document", 0, TXLSWriter(objects).SaveToBytes());
    Seed(out, name + "_stream", 1, TXLSWriter(objects).WorkbookStream(u""));
  }
  // Enciphered with the default password, which the reader tries first.
  TWorkbook enciphered(2);
  FillObjects(enciphered, false);
  Seed(out, "objects_enciphered_document", 0, TXLSWriter(enciphered).SaveToBytesProtected(kBIFF8DefaultPassword));
}

}  // namespace cv7::fuzz
