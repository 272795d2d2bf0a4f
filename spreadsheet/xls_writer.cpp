/*
 * Turns a workbook into a BIFF8 stream of records and hands it to the compound document builder.
 * Creating the writer fills the workbook's link table, because the records for sheets and names
 * come before the formulas that refer to them. A save then goes through WorkbookStream: BuildSST
 * numbers the cell texts, WriteGlobals writes the shared tables, and WriteSheet appends one
 * substream per sheet to out_. That order is binding, since cells look up their text numbers in
 * sst_index_ and their format shift in default_xf_count_, and WriteSheet fills in offsets for
 * which WriteGlobals left room.
 */
#include "spreadsheet/xls_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/large_arrays.h"
#include "spreadsheet/biff_stream.h"
#include "spreadsheet/byte_fields.h"
#include "spreadsheet/compound_storage.h"
#include "spreadsheet/drawing_records.h"
#include "spreadsheet/formula_compiler.h"
#include "spreadsheet/globals_records.h"
#include "spreadsheet/rich_text_runs.h"
#include "spreadsheet/sheet_records.h"
#include "spreadsheet/validation_records.h"
#include "spreadsheet/xls_strings.h"

namespace cv7 {

namespace {

// The whole 2 MiB pages of a reservation that is filled once from its
// start, advised for huge pages (a hint): the fill then costs a few page
// faults instead of one for every 4 KiB.
void AdviseReservation(std::uint8_t* p, std::size_t bytes) {
  const auto from = reinterpret_cast<std::uintptr_t>(p);
  // The start is rounded up and the end down, so the hint stays inside the reservation. With 2 MiB
  // pages, 6 MiB starting at address 3 MiB gives first = 4 MiB and last = 8 MiB, so 4 MiB are
  // advised. The masks work because the page size is a power of two.
  const std::uintptr_t first = (from + kLargeArrayBytes - 1) & ~std::uintptr_t{kLargeArrayBytes - 1};
  const std::uintptr_t last = (from + bytes) & ~std::uintptr_t{kLargeArrayBytes - 1};
  // A reservation that holds no whole page can give last <= first, and the unsigned subtraction
  // would then wrap to a huge length.
  if (p != nullptr && last > first) AdviseHugePages(reinterpret_cast<void*>(first), last - first);
}

constexpr std::uint32_t kSSTBuckets = 4095;

// The characters of a text entry and whether they are 16-bit.
void TextCharacters(const TCellTexts& texts, std::uint32_t id, std::string& chars, bool& wide) {
  if (texts.IsWide(id)) {
    chars = WideToBytes(texts.Wide(id));
    wide = true;
    return;
  }
  // The converted string starts with a flag byte, where 1 means 16-bit characters. The flag is
  // split off here because SSTStringBody takes the characters and the width separately; an empty
  // result counts as an empty 8-bit text.
  std::string flagged = AnsiToBiffString(texts.Ansi(id));
  wide = !flagged.empty() && flagged[0] == '\x01';
  chars = flagged.empty() ? std::string() : flagged.substr(1);
}

}  // namespace

std::vector<int> SortedSheetOrder(TWorkbook& workbook) {
  TAnsiStringList names;
  for (int i = 0; i < workbook.Sheets().Count(); ++i) names.Add(WideToAnsi(workbook.Sheets().GetItem(i).Name()));
  TAnsiStringList sorted = names;
  sorted.Sort();
  std::vector<int> order;
  // The position is looked up in the unsorted copy, which is still in workbook order. Sheets named
  // B, A sort to A, B and give the order 1, 0.
  for (int i = 0; i < sorted.Count(); ++i) order.push_back(names.IndexOf(sorted.Strings(i)));
  return order;
}

TXLSWriter::TXLSWriter(TWorkbook& workbook, bool data_from_file)
    : workbook_(workbook), data_from_file_(data_from_file) {
  PrepareLinkTable();
}

// The link table belongs to the workbook and outlives the writer. Emptying it here keeps the next
// writer's PrepareLinkTable from adding the same sheets and names on top of the old ones.
TXLSWriter::~TXLSWriter() { workbook_.LinkTable().Clear(); }

// Fills the link table in stages: sheet names in workbook order, then their indexes, then the
// defined names, then whatever the cell and validation formulas refer to. Since this runs in the
// constructor, a formula that does not compile throws before a save can begin.
void TXLSWriter::PrepareLinkTable() {
  TXLSLinkTable& links = workbook_.LinkTable();
  for (int i = 0; i < workbook_.Sheets().Count(); ++i)
    links.LocalDocument().AddSheetName(workbook_.Sheets().GetItem(i).Name());
  links.AddLocalSheetIndexes();
  // Defined names are entered sheet by sheet in the order of the sheet names, while AddSheetNames
  // still stores each sheet's own workbook index with them.
  for (int index : SortedSheetOrder(workbook_)) AddSheetNames(workbook_.Sheets().GetItem(index));
  // Compiled once only so that the link table learns every document, sheet
  // and name the formulas use before its records are written.
  TXLSFormulaParser parser(links);
  for (int s = 0; s < workbook_.Sheets().Count(); ++s) {
    TCells& cells = workbook_.Sheets().GetItem(s).Cells();
    for (int c = 0; c < cells.Count(); ++c) {
      const TCellRecord& record = cells.RecordAt(c);
      if (record.Extras && !record.Extras->Formula.empty()) parser.Parse(AnsiToWide(record.Extras->Formula));
    }
  }
  // Validation formulas use the same table as cell formulas, so they have to be registered before
  // WriteGlobals writes it out.
  RegisterValidationNames();
}

// Enters the sheet's defined names: named ranges under their own name, the print area and print
// titles under an empty name with a built-in code that tells them apart.
void TXLSWriter::AddSheetNames(TSheet& sheet) {
  TXLSLinkDocument& local = workbook_.LinkTable().LocalDocument();
  const auto sheet_index = static_cast<std::int16_t>(sheet.Index());
  for (int r = 0; r < sheet.Ranges().RangesCount(); ++r) {
    TRange& range = sheet.Ranges().GetItem(r);
    if (!range.Name().empty()) local.AddName(range.Name(), &range, sheet_index, binNoName);
  }
  TPageSetup& setup = sheet.PageSetup();
  if (!setup.PrintArea().Empty()) local.AddName(u"", &setup.PrintArea(), sheet_index, binPrintArea);
  // Repeated rows and columns share one print titles name of up to two rectangles. Rows 0 to 1
  // become rows 0-1 by columns 0-255, and column 0 becomes rows 0-65535 by column 0, which spans
  // the full BIFF8 sheet of 65536 rows and 256 columns. A bound of -1 means that part is not set.
  TRangeRects titles;
  if (setup.PrintRowsOnEachPageFrom() != -1 && setup.PrintRowsOnEachPageTo() != -1)
    titles.AddRect(static_cast<std::uint16_t>(setup.PrintRowsOnEachPageFrom()),
                   static_cast<std::uint16_t>(setup.PrintRowsOnEachPageTo()), 0, 255);
  if (setup.PrintColumnsOnEachPageFrom() != -1 && setup.PrintColumnsOnEachPageTo() != -1)
    titles.AddRect(0, 65535, static_cast<std::uint8_t>(setup.PrintColumnsOnEachPageFrom()),
                   static_cast<std::uint8_t>(setup.PrintColumnsOnEachPageTo()));
  if (titles.RectsCount() > 0) local.AddName(u"", &titles, sheet_index, binPrintTitles);
}

void TXLSWriter::SaveAs(const std::filesystem::path& path) {
  SaveAsProtected(path, workbook_.IsProtected() ? WideView(kBIFF8DefaultPassword) : WideView());
}

// An empty password leaves the stream unenciphered. The whole stream is built in memory before
// SaveToFile is reached, so an error while building it happens before the target path is used.
void TXLSWriter::SaveAsProtected(const std::filesystem::path& path, WideView password) {
  TCFileBuilder document;
  document.AddNewStream("Workbook", WorkbookStream(password));
  document.SaveToFile(path);
}

// Passes an empty password even for a protected workbook; WriteGlobals still asks for its
// protection records, but the stream stays plain.
std::vector<std::uint8_t> TXLSWriter::SaveToBytes() { return SaveToBytesProtected(WideView()); }

std::vector<std::uint8_t> TXLSWriter::SaveToBytesProtected(WideView password) {
  TCFileBuilder document;
  document.AddNewStream("Workbook", WorkbookStream(password));
  return document.SaveToBytes();
}

// Builds the complete stream in out_ and moves it out. With a password, the encryption is made
// first, since the FILEPASS body must be written near the start of the stream while the digest
// from the same object is needed at the end.
std::vector<std::uint8_t> TXLSWriter::WorkbookStream(WideView password) {
  if (workbook_.Sheets().Count() == 0) throw EXLSError(TXLSErrorCode::EXLS_NOSHEETS);
  TMD5Digest digest;
  std::string file_pass;
  if (!password.empty()) {
    TBIFF8Encryption encryption = MakeBIFF8Encryption(password);
    file_pass = FilePassBody(encryption);
    digest = encryption.Digest;
  }
  // A save that threw halfway may have left records behind. The sheet offsets count from the start
  // of out_, so it has to be empty here.
  out_.clear();
  // No zeros after the last record: peers (msoffcrypto-tool) read any 4
  // bytes left as one more record header and fail on fewer. The compound
  // document fills its own sectors.
  WriteWorkbook(file_pass);
  // The stream leaves without a copy; the next save starts a fresh buffer.
  std::vector<std::uint8_t> stream = std::move(out_);
  out_ = {};
  if (password.empty()) return stream;
  // Enciphering waits until the stream is finished, because WriteSheet goes back and changes bytes
  // of BOUNDSHEET records written earlier.
  return EncryptBIFFStream(stream, digest);
}

void TXLSWriter::DoProgress(double rate) {
  // The callback is optional. The clamp also absorbs rounding when progress_ has been summed from
  // a great many small steps.
  if (OnProgress) OnProgress(std::clamp(rate, 0.0, 1.0));
}

// Appends one record: number and body length as 16-bit little-endian words, then the body. Number
// 0x0809 with a 16-byte body starts with 09 08 10 00. The length must fit its field, so bodies
// that can grow large go through RecordWithContinues or arrive already split.
void TXLSWriter::Record(std::uint16_t rec_num, std::string_view body) {
  const std::uint8_t header[4] = {static_cast<std::uint8_t>(rec_num), static_cast<std::uint8_t>(rec_num >> 8),
                                  static_cast<std::uint8_t>(body.size()), static_cast<std::uint8_t>(body.size() >> 8)};
  out_.insert(out_.end(), header, header + 4);
  out_.insert(out_.end(), body.begin(), body.end());
}

// Runs the passes of one save in the order they depend on each other. The string table and drawing
// data are built before WriteGlobals, which writes both out, and the sheets come last because
// their offsets are known only as they are written.
void TXLSWriter::WriteWorkbook(std::string_view file_pass) {
  progress_ = 0;
  DoProgress(0);
  bool any_selected = false;
  for (int i = 0; i < workbook_.Sheets().Count(); ++i) any_selected |= workbook_.Sheets().GetItem(i).Selected;
  // WINDOW1 needs an active sheet, so a workbook with no selected sheet gets its first one
  // selected. This changes the workbook itself, not just the output.
  if (!any_selected) workbook_.Sheets().GetItem(0).Selected = true;
  // Drops the tables of this save when the function is left, by an exception as well as by return,
  // so that a writer kept for further saves does not hold them.
  struct Release {
    TXLSWriter* w;
    ~Release() {
      w->sst_.reset();
      w->sst_index_.clear();
      w->mso_.reset();
    }
  } release{this};
  BuildSST();
  mso_ = std::make_unique<TMSOData>();
  mso_->BuildFromWorkbook(workbook_);
  WriteGlobals(file_pass);
  progress_ = 0.1;
  DoProgress(progress_);
  std::int64_t cells = 0;
  for (int i = 0; i < workbook_.Sheets().Count(); ++i) cells += workbook_.Sheets().GetItem(i).Cells().Count();
  // The globals count as the first tenth and the cells share the next 0.8: with 800 cells each
  // adds 0.001, ending near 0.9 before the final report of 1. Without cells the step is 0, which
  // avoids a division by zero.
  progress_for_one_cell_ = cells > 0 ? (0.9 - progress_) / static_cast<double>(cells) : 0;
  // A cell record takes at most 18 bytes but for formulas: one reservation
  // instead of the copies and fresh pages of doubling.
  out_.reserve(out_.size() + static_cast<std::size_t>(cells) * 18 + 65536);
  AdviseReservation(out_.data(), out_.capacity());
  for (int i = 0; i < workbook_.Sheets().Count(); ++i) WriteSheet(workbook_.Sheets().GetItem(i));
  DoProgress(1.0);
}

// Gives each text cell its number in the shared string table, removing duplicates at two levels:
// by text id within a sheet, which avoids rebuilding the body, and by the finished body across
// sheets. Cells holding "A", 5, "A" get 0, -1, 0 in a fresh table, and the second "A" is found
// through its id alone.
void TXLSWriter::BuildSST() {
  sst_ = std::make_unique<THashedStringList>(kSSTBuckets);
  sst_index_.assign(static_cast<std::size_t>(workbook_.Sheets().Count()), {});
  TVirtualFontTable& fonts = workbook_.FontTable();
  TVirtualXFTable& xfs = workbook_.XFTable();
  for (int s = 0; s < workbook_.Sheets().Count(); ++s) {
    TCells& cells = workbook_.Sheets().GetItem(s).Cells();
    std::vector<std::int32_t>& indexes = sst_index_[static_cast<std::size_t>(s)];
    indexes.reserve(static_cast<std::size_t>(cells.Count()));
    // Text ids belong to this sheet's own text store, so the id lookup that follows is made anew
    // for each sheet; -1 marks a text not met yet.
    const TCellTexts& texts = cells.Texts();
    // The entry of each text without runs, found once for all its cells.
    std::vector<std::int32_t> plain_entry(texts.IdLimit(), -1);
    std::string chars;
    for (int c = 0; c < cells.Count(); ++c) {
      const TCellRecord& record = cells.RecordAt(c);
      if (!record.Value.IsText()) {
        // Cells without text still take a place, because WriteCell finds its number by the cell's
        // position in the sheet.
        indexes.push_back(-1);
        continue;
      }
      const std::uint32_t id = record.Value.TextId();
      const bool rich = record.Extras && !record.Extras->RichFormat.empty();
      // The shortcut is closed to rich texts, because their runs depend on the cell's own
      // formatting and base font: the same text id can lead to different entries.
      if (!rich && plain_entry[id] >= 0) {
        indexes.push_back(plain_entry[id]);
        continue;
      }
      bool wide = false;
      TextCharacters(texts, id, chars, wide);
      std::string runs;
      if (rich) {
        // Text outside the runs takes the font of the cell's format; an XF outside the table falls
        // back to font 0.
        int base_font = record.XF >= 0 && record.XF < xfs.Count() ? xfs.Entry(record.XF).FontIndex : 0;
        runs = RichFormatToStringRuns(record.Extras->RichFormat, base_font, fonts);
      }
      std::string body = SSTStringBody(chars, wide, runs);
      // The body holds characters, width and runs together, so two cells share an entry only if
      // all three agree.
      int index = sst_->IndexByKey(body);
      if (index < 0) index = sst_->Add(std::move(body));
      if (!rich) plain_entry[id] = index;
      indexes.push_back(index);
    }
  }
}

// Writes the globals substream, whose tables the sheets refer to by position: fonts, formats, XFs,
// names and strings. The order of the records within each table is therefore part of the data and
// must match the indexes stored elsewhere.
void TXLSWriter::WriteGlobals(std::string_view file_pass) {
  TSheets& sheets = workbook_.Sheets();
  Record(biff::kBof, BofBody(kBofGlobals));
  // FILEPASS comes straight after BOF, since a reader needs it before it can decipher the records
  // that follow.
  if (!file_pass.empty()) Record(biff::kFilePass, file_pass);
  Record(biff::kInterfaceHdr, WordBody(1200));
  Record(biff::kMms, "");
  Record(biff::kInterfaceEnd, "");
  Record(biff::kExcel9File, "");
  Record(biff::kDsf, WordBody(0));
  std::string tabs;
  for (int i = 0; i < sheets.Count(); ++i) PutWord(tabs, static_cast<unsigned>(i));
  Record(biff::kTabId, tabs);
  for (const auto& [num, body] : WorkbookProtectionRecords(workbook_.ProtectPasswordHash())) Record(num, body);
  int active = -1, selected = 0;
  for (int i = 0; i < sheets.Count(); ++i) {
    if (!sheets.GetItem(i).Selected) continue;
    // The first selected sheet becomes the active one, and the others only add to the count. With
    // sheets 1 and 2 of three selected, active is 1 and selected is 2.
    if (active < 0) active = i;
    ++selected;
  }
  active_sheet_ = std::max(active, 0);
  Record(biff::kWindow1, Window1Body(active_sheet_, selected));
  Record(biff::kHideObj, WordBody(0));
  Record(biff::kDateMode, WordBody(0));
  for (int i = 0; i < workbook_.FontTable().Count(); ++i)
    Record(biff::kFont, FontDataToBiff(workbook_.FontTable().Entry(i)));
  TFormatStrings& formats = workbook_.FormatStrings();
  for (int i = 36; i < formats.FormatsCount(); ++i) {
    TNumberFormat format = formats.Formats(i);
    // The record carries the format's own ifmt, not the loop position, since cell formats refer to
    // that number.
    Record(biff::kFormat, FormatBody(format.ifmt, format.FormatString));
  }
  // The default XF block goes in front of the workbook's own XFs and shifts them. Cells, rows and
  // columns add this count to their XF: index 3 is written as 3 for data from a file and as
  // kDefaultXFCount + 3 otherwise.
  default_xf_count_ = data_from_file_ ? 0 : kDefaultXFCount;
  if (!data_from_file_)
    for (const std::string& body : DefaultXFBodies()) Record(biff::kXF, body);
  for (int i = 0; i < workbook_.XFTable().Count(); ++i)
    Record(biff::kXF, XFBodyForWrite(workbook_.XFTable().Entry(i), formats));
  for (const std::string& body : StyleBodies()) Record(biff::kStyle, body);
  Record(biff::kPalette, PaletteBody(workbook_.Palette()));
  sheet_offsets_.clear();
  for (int i = 0; i < sheets.Count(); ++i) {
    // The first four bytes of a BOUNDSHEET body hold the offset of the sheet's BOF, not known yet.
    // The place just past the 4-byte record header is noted for WriteSheet: a record starting at
    // 1000 has its offset field at 1004.
    sheet_offsets_.push_back(out_.size() + 4);
    Record(biff::kBoundSheet, BoundSheetBody(sheets.GetItem(i).Name(), sheets.GetItem(i).Visible));
  }
  std::string country;
  PutWord(country, 1);
  PutWord(country, 1);
  Record(biff::kCountry, country);
  WriteLinkTable();
  WriteDrawingGroup();
  // The length is given explicitly because the data contains zero bytes; without it the string
  // would end after the first two.
  Record(biff::kRecalcId, std::string("\xC1\x01\x00\x00\x60\x69\x01\x00", 8));
  WriteSST();
  Record(biff::kEof, "");
}

// Writes the link table in the order in which formulas point into it. External names directly
// follow the SUPBOOK of their document; the local document's names come after EXTERNSHEET as NAME
// records, and formulas refer to those by position.
void TXLSWriter::WriteLinkTable() {
  TXLSLinkTable& links = workbook_.LinkTable();
  for (int d = 0; d < links.DocumentsCount(); ++d) {
    Record(biff::kSupBook, links.GetSupbookData(d));
    const TXLSLinkDocument& document = links.Documents(d);
    if (document.IsLocal()) continue;
    for (int n = 0; n < document.NamesCount(); ++n) Record(biff::kExternName, links.GetExternalNameData(d, n));
  }
  Record(biff::kExternSheet, links.GetExternsheetData());
  for (int n = 0; n < links.LocalDocument().NamesCount(); ++n) Record(biff::kName, links.GetNameData(n));
}

void TXLSWriter::WriteSST() {
  // The split is left to SSTRecordBodies instead of RecordWithContinues: when a break falls within
  // a string's characters, BIFF8 expects a new flag byte at the start of the CONTINUE record, so
  // cuts at a fixed length would garble the text.
  std::vector<std::string> bodies = SSTRecordBodies(*sst_);
  for (std::size_t i = 0; i < bodies.size(); ++i) Record(i == 0 ? biff::kSst : biff::kContinue, bodies[i]);
  Record(biff::kExtSst, WordBody(0));
}

// Appends one sheet's substream. It relies on WriteGlobals having filled sheet_offsets_,
// default_xf_count_ and active_sheet_ for the same save.
void TXLSWriter::WriteSheet(TSheet& sheet) {
  const std::uint32_t offset = static_cast<std::uint32_t>(out_.size());
  // Fills in the offset field reserved in BOUNDSHEET, low byte first: 0x00012345 is stored as 45
  // 23 01 00. The pointer must be used before the next Record call, which may reallocate out_ and
  // leave it dangling.
  std::uint8_t* field = out_.data() + sheet_offsets_[static_cast<std::size_t>(sheet.Index())];
  for (int i = 0; i < 4; ++i) field[i] = static_cast<std::uint8_t>(offset >> (8 * i));
  Record(biff::kBof, BofBody(kBofWorksheet));
  Record(biff::kIndex, IndexBody());
  Record(biff::kHorizontalPageBreaks, HorizontalPageBreaksBody(sheet.PageBreaks()));
  Record(biff::kVerticalPageBreaks, VerticalPageBreaksBody(sheet.PageBreaks()));
  WritePageSetup(sheet);
  // A hash of 0 stands for an unprotected sheet, which gets no protection records.
  if (sheet.ProtectPasswordHash() != 0)
    for (const auto& [num, body] : SheetProtectionRecords(sheet.ProtectPasswordHash(), sheet.ProtectMode()))
      Record(num, body);
  WriteColumnsAndRows(sheet);
  for (int c = 0; c < sheet.Cells().Count(); ++c) {
    WriteCell(sheet, sheet.Index(), c);
    progress_ += progress_for_one_cell_;
    DoProgress(progress_);
  }
  WriteSheetDrawing(sheet);
  WriteWindow(sheet);
  WriteMergedCells(sheet);
  WriteHyperlinks(sheet);
  WriteValidations(sheet);
  Record(biff::kEof, "");
}

void TXLSWriter::WritePageSetup(TSheet& sheet) {
  const TPageSetup& setup = sheet.PageSetup();
  Record(biff::kSetup, SetupBody(setup));
  Record(biff::kWsBool, WsBoolBody(setup));
  Record(biff::kPrintHeaders, WordBody(setup.PrintRowColLabels ? 1 : 0));
  Record(biff::kPrintGridlines, WordBody(setup.PrintGrid ? 1 : 0));
  // GUTS needs the deepest outline level among rows and among columns, so both lists are scanned
  // first; a sheet without outlines yields 0 and 0.
  int row_level = 0, column_level = 0;
  for (int i = 0; i < sheet.Rows().Count(); ++i)
    row_level = std::max<int>(row_level, sheet.Rows().RecordAt(i).OutlineLevel);
  for (int i = 0; i < sheet.Columns().Count(); ++i)
    column_level = std::max<int>(column_level, sheet.Columns().RecordAt(i).OutlineLevel);
  Record(biff::kGuts, GutsBody(row_level, column_level));
  Record(biff::kTopMargin, DoubleBody(setup.TopMargin));
  Record(biff::kBottomMargin, DoubleBody(setup.BottomMargin));
  Record(biff::kLeftMargin, DoubleBody(setup.LeftMargin));
  Record(biff::kRightMargin, DoubleBody(setup.RightMargin));
  Record(biff::kHCenter, WordBody(setup.CenterHorizontally ? 1 : 0));
  Record(biff::kVCenter, WordBody(setup.CenterVertically ? 1 : 0));
  WideString header = HeaderFooterText(setup.HeaderTextLeft, setup.HeaderText, setup.HeaderTextRight);
  if (!header.empty()) Record(biff::kHeader, HeaderFooterBody(header));
  WideString footer = HeaderFooterText(setup.FooterTextLeft, setup.FooterText, setup.FooterTextRight);
  if (!footer.empty()) Record(biff::kFooter, HeaderFooterBody(footer));
}

void TXLSWriter::WriteColumnsAndRows(TSheet& sheet) {
  for (int i = 0; i < sheet.Columns().Count(); ++i) {
    const TRowColRecord& column = sheet.Columns().RecordAt(i);
    TColInfo info;
    // COLINFO can cover a span of columns, but here a record describes a single one, so first and
    // last are equal.
    info.First = info.Last = column.Index;
    info.Width = static_cast<std::uint16_t>(CharsToColumnUnits(column.Size));
    info.XF = static_cast<std::uint16_t>(default_xf_count_ + column.XF);
    // Bit 0 hides the column and bits 8 to 10 hold the outline level: a hidden column at level 2
    // gives 0x201.
    info.Options = static_cast<std::uint16_t>(((column.OutlineLevel & 7) << 8) | (column.Hidden ? 1 : 0));
    Record(biff::kColInfo, ColInfoBody(info));
  }
  TRangeRect used;
  if (sheet.GetUsedRect(used)) Record(biff::kDimensions, DimensionsBody(used));
  Record(biff::kDefaultRowHeight, DefaultRowHeightBody());
  for (int i = 0; i < sheet.Rows().Count(); ++i) {
    const TRowColRecord& row = sheet.Rows().RecordAt(i);
    TRowInfo info;
    info.Row = row.Index;
    // Row heights are stored in twips, 20 to the point, so 12.75 points become 255.
    info.HeightTwips = static_cast<std::uint16_t>(std::nearbyint(row.Size * 20));
    info.Flags = RowFlags(row);
    info.XF = static_cast<std::uint16_t>(default_xf_count_ + row.XF);
    Record(biff::kRow, RowBody(info));
  }
}

// The cell records but formulas are written straight into the stream: one
// append per cell, no body made apart (a million cells are the bulk of a
// large save).
void TXLSWriter::CellRecord(std::uint16_t rec_num, const TCellHeader& at, std::uint64_t payload,
                            std::size_t payload_size) {
  // Room for the record header, the cell header and the largest payload, so payload_size must not
  // exceed 8. The size field leaves out the 4-byte record header: a LABELSST with a 4-byte payload
  // says 10 and takes 14 bytes.
  std::uint8_t bytes[4 + 6 + 8];
  const std::size_t size = 6 + payload_size;
  const unsigned words[5] = {rec_num, static_cast<unsigned>(size), at.Row, at.Col, at.XF};
  for (int i = 0; i < 5; ++i) {
    bytes[2 * i] = static_cast<std::uint8_t>(words[i]);
    bytes[2 * i + 1] = static_cast<std::uint8_t>(words[i] >> 8);
  }
  for (std::size_t i = 0; i < payload_size; ++i) bytes[10 + i] = static_cast<std::uint8_t>(payload >> (8 * i));
  out_.insert(out_.end(), bytes, bytes + 4 + size);
}

// Picks the record by the cell's content. A formula takes precedence over the value, which then
// serves as its cached result; a text without a formula is written as an index into the string
// table.
void TXLSWriter::WriteCell(TSheet& sheet, int sheet_index, int cell_index) {
  const TCellRecord& record = sheet.Cells().RecordAt(cell_index);
  const TCellHeader at{record.Row, record.Col, static_cast<std::uint16_t>(default_xf_count_ + record.XF)};
  const bool formula = record.Extras && !record.Extras->Formula.empty();
  if (record.Value.IsText() && !formula) {
    // BuildSST walked the cells in the same order, so the position finds this cell's entry, and a
    // text cell has a real index there, not -1. Cells must not be added or moved between the two
    // passes.
    const std::int32_t index = sst_index_[static_cast<std::size_t>(sheet_index)][static_cast<std::size_t>(cell_index)];
    CellRecord(biff::kLabelSst, at, static_cast<std::uint32_t>(index), 4);
    return;
  }
  // Other kinds than texts make no allocation.
  const TCellValue value = sheet.Cells().ValueOf(record);
  if (formula) {
    TXLSFormulaParser parser(workbook_.LinkTable());
    // Compiled a second time, now for the tokens; the link table already knows what the formula
    // refers to, so the indexes match the records written in the globals.
    std::string tokens = parser.Parse(AnsiToWide(record.Extras->Formula));
    std::string result = FormulaResult(value);
    Record(biff::kFormula, FormulaBody(at, result, tokens));
    // A FORMULA record has no room for a text result, so the text follows at once in a STRING
    // record. An empty result gets none.
    if (value.IsString() && value.TextLength() > 0) Record(biff::kString, StringBody(value.AsWide()));
    return;
  }
  auto number = [this, &at](double v) {
    std::uint64_t bits = 0;
    // Takes the bit pattern of the double as an integer, which CellRecord then writes low byte
    // first: 1.0 becomes six zero bytes, then F0 3F.
    std::memcpy(&bits, &v, sizeof bits);
    CellRecord(biff::kNumber, at, bits, 8);
  };
  if (value.IsEmpty() || value.IsNull()) {
    CellRecord(biff::kBlank, at, 0, 0);
  } else if (value.IsNumber()) {
    number(value.AsDouble());
  } else if (value.IsDate()) {
    // BIFF has no cell type for dates: they are stored as serial numbers, and the cell's number
    // format makes them show as dates.
    number(DateTimeToSerial(value.AsDouble()));
  } else if (value.IsBoolean()) {
    // The payload is two bytes, the value and then a 0 that marks it as a boolean and not an error
    // code.
    CellRecord(biff::kBoolErr, at, std::get<bool>(value.Data()) ? 1 : 0, 2);
  }
}

void TXLSWriter::WriteWindow(TSheet& sheet) {
  const TSheetWindowOptions& window = sheet.WindowOptions;
  // A freeze point at row 0 and column 0 means nothing is frozen. One nonzero coordinate is
  // enough, and the flag in WINDOW2 and the PANE record below both follow this test, so they
  // agree.
  const bool frozen = window.FreezePoint.Row != 0 || window.FreezePoint.Column != 0;
  TWindow2Options options;
  options.DisplayGrids = window.DisplayGrids;
  options.DisplayRowColHeaders = window.DisplayRowColHeaders;
  options.DisplayZero = window.DisplayZero;
  options.DisplayRightToLeft = window.DisplayRightToLeft;
  options.PageBreakPreview = window.PageBreakPreview;
  options.Selected = sheet.Selected;
  options.Frozen = frozen;
  options.Shown = sheet.Index() == active_sheet_;
  Record(biff::kWindow2, Window2Body(options));
  if (window.ZoomPercent != 100) Record(biff::kScl, SclBody(window.ZoomPercent));
  if (frozen) Record(biff::kPane, PaneBody(window.FreezePoint.Row, window.FreezePoint.Column));
}

// Gathers the rectangles of the sheet's merged ranges into one list first, so that
// MergedCellsBodies can spread them over records regardless of which range they came from.
void TXLSWriter::WriteMergedCells(TSheet& sheet) {
  std::vector<TRangeRect> rects;
  for (int r = 0; r < sheet.Ranges().RangesCount(); ++r) {
    TRange& range = sheet.Ranges().GetItem(r);
    if (!range.Merged()) continue;
    for (int i = 0; i < range.RectsCount(); ++i) rects.push_back(range.Rects(i));
  }
  for (const std::string& body : MergedCellsBodies(rects)) Record(biff::kMergedCells, body);
}

// ---- Drawings, hyperlinks and validations

namespace {

// The view does not own the bytes. Passing a temporary vector, as WriteValidations does, works
// because the temporary lives until the end of the full call expression.
std::string_view BytesView(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

// Compiled once only so that the link table learns the names and references
// the validation formulas use before its records are written.
void TXLSWriter::RegisterValidationNames() {
  TXLSFormulaParser parser(workbook_.LinkTable());
  for (int s = 0; s < workbook_.Sheets().Count(); ++s) {
    TCellValidations& validations = workbook_.Sheets().GetItem(s).CellValidations();
    // The finished bodies are discarded; WriteValidations builds them again when the sheet is
    // written.
    for (int v = 0; v < validations.Count(); ++v) BuildDVBody(validations.GetItem(v), parser);
  }
}

void TXLSWriter::RecordWithContinues(std::uint16_t rec_num, std::string_view body) {
  Record(rec_num, body.substr(0, biff::kMaxContinuedData));
  // A body of exactly the limit gets no CONTINUE, and one 100 bytes longer gets one of 100 bytes.
  // An empty body still yields its one empty record from the call above.
  for (std::size_t at = biff::kMaxContinuedData; at < body.size(); at += biff::kMaxContinuedData)
    Record(biff::kContinue, body.substr(at, biff::kMaxContinuedData));
}

void TXLSWriter::WriteDrawingGroup() {
  const std::vector<std::uint8_t> group = mso_->WriteMSODataGlobal();
  // No drawing data means no drawing group record, rather than an empty one.
  if (!group.empty()) RecordWithContinues(kRecordMsoDrawingGroup, BytesView(group));
}

void TXLSWriter::WriteSheetDrawing(TSheet& sheet) {
  for (const TDrawingRecordBody& record : mso_->WriteMSODataSheet(sheet.Index()))
    Record(record.Type, BytesView(record.Body));
}

// A hyperlink whose body outgrows one record goes on in CONTINUE records,
// which the reader joins.
void TXLSWriter::WriteHyperlinks(TSheet& sheet) {
  for (const std::vector<std::uint8_t>& body : BuildSheetHLinkBodies(sheet.Cells()))
    RecordWithContinues(kRecordHlink, BytesView(body));
}

void TXLSWriter::WriteValidations(TSheet& sheet) {
  TCellValidations& validations = sheet.CellValidations();
  // DVAL announces how many DV records follow, so it is written from the same count as the loop
  // below and left out when there are none.
  if (validations.Count() == 0) return;
  Record(kRecordDval, BytesView(BuildDVALBody(static_cast<std::uint32_t>(validations.Count()))));
  TXLSFormulaParser parser(workbook_.LinkTable());
  for (int v = 0; v < validations.Count(); ++v)
    RecordWithContinues(kRecordDv, BytesView(BuildDVBody(validations.GetItem(v), parser)));
}

}  // namespace cv7
