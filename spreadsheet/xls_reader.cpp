/*
 * Turns the record stream of a BIFF8 workbook into the sheets, cells, formats and settings of a
 * TWorkbook. Records are fetched one by one, with a single record of look-ahead, and offered to
 * four dispatchers in turn; a count of nested BOF and EOF records tells which sheet they belong
 * to. Cells take shared strings and formats by index, so the tables must be filled before the
 * cells that use them. Formula tokens are set aside under a number during the pass and turned into
 * text after it, when names and shared formulas are known. Defined names and drawings are also
 * completed after the pass.
 */
#include "spreadsheet/xls_reader.h"

#include <algorithm>
#include <array>
#include <optional>

#include "platform/log_sink.h"
#include "spreadsheet/biff_stream.h"
#include "spreadsheet/byte_fields.h"
#include "spreadsheet/compound_storage.h"
#include "spreadsheet/drawing_records.h"
#include "spreadsheet/formula_decoder.h"
#include "spreadsheet/globals_records.h"
#include "spreadsheet/sheet_records.h"
#include "spreadsheet/validation_records.h"
#include "spreadsheet/xls_crypto.h"
#include "spreadsheet/xls_strings.h"

namespace cv7 {

namespace {

// No Workbook stream is larger than this (the format's own limit for a
// stream addressed by 32-bit offsets).
constexpr std::uint64_t kMaxWorkbookStream = 0xFFFFFFFFull;

// Takes text whose first byte tells its width: 1 means two-byte characters, converted to a wide
// string, and another value means one-byte characters kept as they are. The flag byte is dropped
// in both cases, and an empty input gives an empty text value.
TCellValue FlaggedToValue(const std::string& flagged) {
  if (!flagged.empty() && flagged[0] == '\x01') return TCellValue(BytesToWide(std::string_view(flagged).substr(1)));
  return TCellValue(AnsiString(flagged.empty() ? std::string() : flagged.substr(1)));
}

}  // namespace

// The workbook is held by reference, so it must outlive the reader.
TXLSReader::TXLSReader(TWorkbook& workbook, TReaderOptions options) : workbook_(workbook), options_(options) {}

// Defined here because the header only declares TMSOData and TPtgParser, and the unique_ptr
// members need their full types to destroy them.
TXLSReader::~TXLSReader() = default;

void TXLSReader::ReadFromFile(const std::filesystem::path& path, WideView password) {
  // Kept in a member because it is needed only when a FILEPASS record turns up inside the stream.
  password_ = WideString(password);
  // Emptied before the document is opened, so a file that fails to open still leaves an empty
  // workbook.
  workbook_.Clear();
  std::unique_ptr<TCFile> document = TCFile::OpenFile(path);
  ReadDocument(*document);
}

void TXLSReader::ReadFromBytes(std::span<const std::uint8_t> bytes, WideView password) {
  password_ = WideString(password);
  workbook_.Clear();
  std::unique_ptr<TCFile> document = TCFile::OpenBytes(bytes);
  ReadDocument(*document);
}

int TXLSReader::GetFileVersion(const std::filesystem::path& path) {
  try {
    std::unique_ptr<TCFile> document = TCFile::OpenFile(path);
    const TCFileItem* item = document->Root().FindItem("Workbook");
    // A storage that happens to be named "Workbook" does not count; the name must belong to a
    // stream.
    return item != nullptr && !item->IsStorage ? 8 : 0;
  } catch (const ECFileError&) {
    return 0;
  }
}

// AfterRead runs only if the stream was read without an exception. The document must stay alive
// through the read, since the reader works on a span of bytes.
void TXLSReader::ReadDocument(const TCFile& document) {
  const TCFileItem* item = document.Root().FindItem("Workbook");
  if (item == nullptr || item->IsStorage) throw EXLSError::CreateFmt(TXLSErrorCode::EXLS_STREAMNOTFOUND, u"Workbook");
  ReadWorkbookStream(document.StreamBytes(*item, kMaxWorkbookStream));
  AfterRead();
}

void TXLSReader::ReadWorkbookStream(std::span<const std::uint8_t> bytes) {
  workbook_.SetProcessingState(psReading);
  TBIFFStream stream(bytes);
  stream_ = &stream;
  // Runs on a normal return and on an exception alike. It is needed because stream_ points at a
  // local variable, and because the last sheet's held texts have no later sheet whose first shared
  // string would release them.
  struct Detach {
    TXLSReader* r;
    ~Detach() {
      r->stream_ = nullptr;
      r->ReleaseHeldTexts();
    }
  } detach{this};
  while (Fetch()) {
    Dispatch();
    // The fraction comes from the stream's position, which can already include a record read ahead
    // and not yet dispatched.
    if (OnProgress) OnProgress(bytes.empty() ? 1.0 : static_cast<double>(stream.Position()) / bytes.size());
  }
  // Fetch returns false both at a proper end and at a cut record; this check tells the two apart.
  if (stream.Damaged()) throw EXLSError(TXLSErrorCode::EXLS_DAMAGEDFILE);
  workbook_.SetProcessingState(psDataFromFile);
}

// Gives back a record that a look-ahead loop read but did not want. Such a loop sets pending_ and
// leaves the record as the stream's current one, so the next Fetch reports it again without
// reading. For SST, CONTINUE, BOUNDSHEET, the SST reader takes the first two, marks the third
// pending, and the main loop then dispatches it. Reading from the stream directly while pending_
// is set would lose a record.
bool TXLSReader::Fetch() {
  if (pending_) {
    pending_ = false;
    return true;
  }
  return stream_->ReadBIFFRecord();
}

// The pieces stay separate because a string split over a CONTINUE starts again there with its own
// width flag, so string readers must know where each piece begins. On return the stream stands on
// a later record, or at its end; callers must work on the returned copies and not on the view they
// were dispatched with.
std::vector<std::string> TXLSReader::DataWithContinues() {
  std::vector<std::string> pieces{std::string(stream_->BIFFRecord().Data)};
  while (Fetch()) {
    if (stream_->BIFFRecord().RecNum != biff::kContinue) {
      pending_ = true;
      break;
    }
    pieces.emplace_back(stream_->BIFFRecord().Data);
  }
  return pieces;
}

// Null during the globals, and also once more sheet substreams have passed than BOUNDSHEET records
// announced. Sheets are matched by order: the first substream after the globals fills sheet 0.
// Callers must check the result.
TSheet* TXLSReader::CurrentSheet() {
  if (!globals_read_ || current_sheet_ >= workbook_.Sheets().Count()) return nullptr;
  return &workbook_.Sheets().GetItem(current_sheet_);
}

void TXLSReader::Dispatch() {
  const std::uint16_t rec_num = stream_->BIFFRecord().RecNum;
  const std::string_view data = stream_->BIFFRecord().Data;
  switch (rec_num) {
    case biff::kBof:
      ++bof_eof_counter_;
      return;
    case biff::kEof:
      // A substream can hold another, such as a chart embedded in a sheet. With BOF, BOF, EOF, EOF
      // the counter goes 1, 2, 1, 0, and only the last EOF ends the sheet.
      if (--bof_eof_counter_ != 0) return;
      // The first outermost EOF closes the globals and leaves current_sheet_ at 0; each later one
      // moves on to the next sheet.
      if (globals_read_)
        ++current_sheet_;
      else
        globals_read_ = true;
      return;
    case biff::kPassword: {
      std::uint16_t hash = 0;
      if (!ReadWordBody(data, hash)) return;
      // The same record number serves the workbook and a sheet, so the place in the stream decides
      // whose hash this is.
      if (!globals_read_)
        workbook_.SetProtectPasswordHash(hash);
      else if (TSheet* sheet = CurrentSheet())
        sheet->SetProtectPasswordHash(hash);
      return;
    }
    default:
      break;
  }
  // Cell records are most of a file: they are tried first (the record
  // numbers of the four groups are distinct).
  if (DispatchCells(rec_num, data)) return;
  if (DispatchGlobals(rec_num, data)) return;
  if (DispatchSheet(rec_num, data)) return;
  // The last group's answer is not needed: a record that nobody claims is simply passed over,
  // which includes a CONTINUE that no reader took.
  DispatchObjects(rec_num, data);
}

bool TXLSReader::DispatchGlobals(std::uint16_t rec_num, std::string_view data) {
  switch (rec_num) {
    case biff::kFilePass: {
      // Raises when the password does not open the file, so no enciphered record gets as far as
      // the dispatchers. The key must be set before the next Fetch, since the records that follow
      // are enciphered.
      TMD5Digest digest = OpenBIFF8FilePass(data, password_);
      stream_->SetBIFF8Encryption(digest);
      return true;
    }
    case biff::kBoundSheet: {
      WideString name;
      bool visible = true;
      if (!ReadBoundSheet(data, name, visible)) return true;
      workbook_.Sheets().Add(name).Visible = visible;
      // Added in step with the workbook's own sheets, because NamesToRanges uses a name's sheet
      // index directly as an index into the workbook.
      workbook_.LinkTable().LocalDocument().AddSheetName(name);
      return true;
    }
    case biff::kFont:
      ReadFont(data);
      return true;
    case biff::kFormat: {
      std::uint16_t ifmt = 0;
      WideString format;
      if (ReadFormat(data, ifmt, format)) workbook_.FormatStrings().AddFormatAndIfmt(format, ifmt);
      // A cached date answer depends on the format strings, so a new one makes the cache stale.
      // The same holds for a new XF below.
      date_xfs_.clear();
      return true;
    }
    case biff::kXF:
      ReadXFRecord(data);
      date_xfs_.clear();
      return true;
    case biff::kPalette:
      ReadPalette(data, workbook_.Palette());
      return true;
    case biff::kSupBook:
      workbook_.LinkTable().AddSupbook(data);
      return true;
    case biff::kExternName:
      workbook_.LinkTable().AddExternname(data);
      return true;
    case biff::kExternSheet:
      workbook_.LinkTable().AddExternsheet(data);
      return true;
    case biff::kName:
      workbook_.LinkTable().AddName(data);
      return true;
    case biff::kSst: {
      std::vector<std::string> pieces = DataWithContinues();
      std::vector<std::string> strings;
      // The views point into pieces, which must live until the strings are built.
      ReadSST(std::vector<std::string_view>(pieces.begin(), pieces.end()), strings);
      // A second table replaces the first: the entries held for it go.
      ReleaseHeldTexts();
      sst_.clear();
      sst_.reserve(strings.size());
      for (const std::string& flagged : strings) sst_.push_back(FlaggedToValue(flagged));
      // Must keep the same length as sst_: SetSharedString uses one index, checked against sst_
      // alone, for both vectors.
      held_ids_.assign(sst_.size(), kNotHeld);
      return true;
    }
    default:
      return false;
  }
}

namespace {

// The field a one-word flag record sets.
bool& FlagOfRecord(std::uint16_t rec_num, TPageSetup& setup) {
  // The default case stands for VCENTER; the caller passes only the four flag records.
  switch (rec_num) {
    case biff::kPrintHeaders:
      return setup.PrintRowColLabels;
    case biff::kPrintGridlines:
      return setup.PrintGrid;
    case biff::kHCenter:
      return setup.CenterHorizontally;
    default:
      return setup.CenterVertically;
  }
}

// As with the flags, the default case is the remaining record, RIGHTMARGIN, so a new margin record
// needs its own case here as well as in the caller.
double& MarginOfRecord(std::uint16_t rec_num, TPageSetup& setup) {
  switch (rec_num) {
    case biff::kTopMargin:
      return setup.TopMargin;
    case biff::kBottomMargin:
      return setup.BottomMargin;
    case biff::kLeftMargin:
      return setup.LeftMargin;
    default:
      return setup.RightMargin;
  }
}

// The print settings of a sheet; true when rec_num is one of their records
// (read only when the sheet has page settings).
bool ReadPageSetupRecord(std::uint16_t rec_num, std::string_view data, TPageSetup* setup) {
  // A record of this group is claimed even when there is no sheet or its body cannot be read, so
  // that it is dropped here and not offered to the next reader.
  std::uint16_t word = 0;
  double number = 0;
  switch (rec_num) {
    case biff::kSetup:
      if (setup != nullptr) ReadSetup(data, *setup);
      return true;
    case biff::kWsBool:
      if (setup != nullptr) ReadWsBool(data, *setup);
      return true;
    case biff::kPrintHeaders:
    case biff::kPrintGridlines:
    case biff::kHCenter:
    case biff::kVCenter:
      // Only the value 1 switches the setting on; another value switches it off, while a body too
      // short to read leaves it unchanged.
      if (setup != nullptr && ReadWordBody(data, word)) FlagOfRecord(rec_num, *setup) = word == 1;
      return true;
    case biff::kTopMargin:
    case biff::kBottomMargin:
    case biff::kLeftMargin:
    case biff::kRightMargin:
      if (setup != nullptr && ReadDoubleBody(data, number)) MarginOfRecord(rec_num, *setup) = number;
      return true;
    case biff::kHeader:
      if (setup != nullptr) ReadHeaderFooter(data, setup->HeaderTextLeft, setup->HeaderText, setup->HeaderTextRight);
      return true;
    case biff::kFooter:
      if (setup != nullptr) ReadHeaderFooter(data, setup->FooterTextLeft, setup->FooterText, setup->FooterTextRight);
      return true;
    default:
      return false;
  }
}

// How a sheet shows in its window: options, zoom and frozen panes; true
// when rec_num is one of their records.
bool ReadWindowRecord(std::uint16_t rec_num, std::string_view data, TSheet* sheet) {
  switch (rec_num) {
    case biff::kWindow2: {
      TWindow2Options window;
      // Read into a local first, so a body that fails to read changes none of the sheet's options.
      if (sheet == nullptr || !ReadWindow2(data, window)) return true;
      sheet->WindowOptions.DisplayGrids = window.DisplayGrids;
      sheet->WindowOptions.DisplayRowColHeaders = window.DisplayRowColHeaders;
      sheet->WindowOptions.DisplayZero = window.DisplayZero;
      sheet->WindowOptions.DisplayRightToLeft = window.DisplayRightToLeft;
      sheet->WindowOptions.PageBreakPreview = window.PageBreakPreview;
      sheet->Selected = window.Selected;
      return true;
    }
    case biff::kScl: {
      unsigned zoom = 0;
      if (sheet != nullptr && ReadScl(data, zoom)) sheet->WindowOptions.ZoomPercent = static_cast<std::uint8_t>(zoom);
      return true;
    }
    case biff::kPane: {
      std::uint16_t row = 0;
      std::uint8_t column = 0;
      if (sheet == nullptr || !ReadPane(data, row, column)) return true;
      sheet->WindowOptions.FreezePoint.Row = row;
      sheet->WindowOptions.FreezePoint.Column = column;
      return true;
    }
    default:
      return false;
  }
}

// Each rectangle gets a range of its own. A1:B2 and D1:D3 in one record become two merged ranges;
// put into one range they would count as a single area.
void AddMergedCells(std::string_view data, TSheet& sheet) {
  std::vector<TRangeRect> rects;
  if (!ReadMergedCells(data, rects)) return;
  for (const TRangeRect& rect : rects) {
    TRange& range = sheet.Ranges().Add();
    range.AddRectRec(rect);
    range.MarkMerged();
  }
}

}  // namespace

bool TXLSReader::DispatchSheet(std::uint16_t rec_num, std::string_view data) {
  // May be null, in which case the records of this group are still claimed but have no effect.
  TSheet* sheet = CurrentSheet();
  if (ReadPageSetupRecord(rec_num, data, sheet != nullptr ? &sheet->PageSetup() : nullptr)) return true;
  if (ReadWindowRecord(rec_num, data, sheet)) return true;
  std::uint16_t word = 0;
  switch (rec_num) {
    case biff::kDimensions:
      if (sheet != nullptr) ReserveCells(*sheet, data);
      return true;
    case biff::kFeatHeadr:
      if (sheet != nullptr && ReadFeatHeadr(data, word)) sheet->SetProtectMode(word);
      return true;
    case biff::kColInfo:
      if (options_.ReadColumnFormats) ReadColInfoRecord(data);
      return true;
    case biff::kRow:
      if (options_.ReadRowFormats) ReadRowRecord(data);
      return true;
    case biff::kMergedCells:
      if (sheet != nullptr) AddMergedCells(data, *sheet);
      return true;
    default:
      return false;
  }
}

// The single-cell records share a layout: row at byte 0, column at 2, XF at 4, value from byte 6.
// That gives the least sizes tested here, 14 bytes for an eight-byte NUMBER and 10 for a four-byte
// RK or string index. A body that is too short, or one switched off by an option, is dropped but
// still reported as handled.
bool TXLSReader::DispatchCells(std::uint16_t rec_num, std::string_view data) {
  TCellHeader at;
  switch (rec_num) {
    case biff::kBlank:
      if (options_.ReadEmptyCells && ReadCellHeader(data, at)) ReadBlank(at.Row, at.Col, at.XF);
      return true;
    case biff::kMulBlank:
      if (!options_.ReadEmptyCells || data.size() < 4) return true;
      // The record ends with a word holding the last column, so the loop stops when two bytes are
      // left. A 10-byte body gives XF words at 4 and 6, two cells, and leaves the word at 8 alone.
      // The subtraction cannot wrap, because pos starts at 4 in a body of at least 4 bytes and
      // moves by 2 only while more than 2 remain.
      for (std::size_t pos = 4, col = GetWord(data, 2); data.size() - pos > 2; pos += 2, ++col)
        ReadBlank(static_cast<std::uint16_t>(GetWord(data, 0)), static_cast<std::uint16_t>(col),
                  static_cast<std::uint16_t>(GetWord(data, pos)));
      return true;
    case biff::kNumber:
      if (data.size() >= 14 && ReadCellHeader(data, at)) {
        double value = 0;
        ReadDoubleBody(data.substr(6), value);
        SetCell(at.Row, at.Col, at.XF, TCellValue(value));
      }
      return true;
    case biff::kRk:
      if (data.size() >= 10 && ReadCellHeader(data, at)) SetCell(at.Row, at.Col, at.XF, DecodeRK(GetDWord(data, 6)));
      return true;
    case biff::kMulRk:
      if (data.size() < 4) return true;
      // Each cell takes six bytes, an XF word and an RK number, and the last column follows them.
      // A 12-byte body holds one cell: 8 bytes are left at first, then 2, which ends the loop.
      for (std::size_t pos = 4, col = GetWord(data, 2); data.size() - pos > 6; pos += 6, ++col)
        SetCell(static_cast<std::uint16_t>(GetWord(data, 0)), static_cast<std::uint16_t>(col),
                static_cast<std::uint16_t>(GetWord(data, pos)), DecodeRK(GetDWord(data, pos + 2)));
      return true;
    case biff::kLabel: {
      if (data.size() < 8 || !ReadCellHeader(data, at)) return true;
      std::size_t count = GetWord(data, 6);
      // An empty label may end right after its count, with no width flag, so it is settled before
      // the flag's byte is required.
      if (count == 0) {
        SetCell(at.Row, at.Col, at.XF, TCellValue(AnsiString()));
        return true;
      }
      if (data.size() < 9) return true;
      bool wide = (GetByte(data, 8) & 1) != 0;
      // The count is in characters, so the bytes needed depend on the width: 3 wide characters
      // need 6 bytes after the flag, a body of at least 15.
      if (data.size() - 9 < count * (wide ? 2 : 1)) return true;
      std::string_view chars = data.substr(9, count * (wide ? 2 : 1));
      // Puts the text back into the flagged form, so that labels and shared strings are converted
      // by the same code.
      SetCell(at.Row, at.Col, at.XF, FlaggedToValue(std::string(1, wide ? '\x01' : '\x00').append(chars)));
      return true;
    }
    case biff::kLabelSst:
      if (data.size() >= 10 && ReadCellHeader(data, at) && GetDWord(data, 6) < sst_.size())
        SetSharedString(at, GetDWord(data, 6));
      return true;
    case biff::kBoolErr:
      // The word joins the value byte with the error flag above it. Bytes 01 00 read as 1 and
      // store true; an error such as 07 01 reads as 0x0107, fails the test and stores nothing.
      if (data.size() >= 8 && ReadCellHeader(data, at) && GetWord(data, 6) <= 1)
        SetCell(at.Row, at.Col, at.XF, TCellValue(GetWord(data, 6) == 1));
      return true;
    case biff::kFormula:
      ReadFormulaRecord(data);
      return true;
    case biff::kString:
      ReadStringRecord();
      return true;
    case biff::kShrFmla:
      // Filed under the sheet's index, the same number that FormulasToTexts passes to Parse when
      // it resolves a cell that uses the shared formula.
      if (options_.ReadFormulas && CurrentSheet() != nullptr) {
        if (!ptg_parser_) ptg_parser_ = std::make_unique<TPtgParser>(workbook_.LinkTable());
        ptg_parser_->SharedFormulas().AddSharedFormula(static_cast<std::uint16_t>(current_sheet_), data);
      }
      return true;
    default:
      return false;
  }
}

void TXLSReader::ReadFont(std::string_view data) {
  TFontData font;
  if (!BiffToFontData(data, font)) return;
  // The first readable font of the file replaces the fonts the workbook started with. Clearing at
  // that point, and not at the start, leaves the defaults in place for a file without fonts.
  if (!font_records_exist_) {
    workbook_.FontTable().Clear();
    font_records_exist_ = true;
  }
  workbook_.FontTable().ClearBuffer() = font;
  // Equal fonts are stored separately because cell formats refer to fonts by number; merging two
  // would shift the numbers after them.
  workbook_.FontTable().SaveChangedBufferWithDuplicates();
}

void TXLSReader::ReadXFRecord(std::string_view data) {
  TXFData xf;
  // The format strings must already be in place, since the XF's number format is looked up among
  // them.
  if (!ReadXF(data, workbook_.FormatStrings(), xf)) return;
  // A font outside the table (a file's fonts come before its cell formats)
  // reads as the default font, as an XF index outside the table reads as
  // the default format: kept, every use of the cell's font would fail, and
  // the file saved again would not read back.
  if (xf.FontIndex >= workbook_.FontTable().Count()) xf.FontIndex = 0;
  if (!xf_records_exist_) {
    workbook_.XFTable().Clear();
    xf_records_exist_ = true;
  }
  workbook_.XFTable().ClearBuffer() = xf;
  // Cells name an XF by its position. If an XF 20 equal to XF 5 were merged into it, the file's XF
  // 21 would land at 20 and later cells would show the wrong format.
  workbook_.XFTable().SaveChangedBufferWithDuplicates();
}

void TXLSReader::ReadColInfoRecord(std::string_view data) {
  TSheet* sheet = CurrentSheet();
  TColInfo info;
  if (sheet == nullptr || !ReadColInfo(data, info) || info.First > info.Last) return;
  const bool xf_valid = info.XF < workbook_.XFTable().Count();
  for (int c = info.First; c <= info.Last; ++c) {
    TColumn column = sheet->Columns().GetItem(c);
    TRowColRecord record = sheet->Columns().NewRecord(static_cast<std::uint16_t>(c));
    // An XF index outside the table is ignored, as ROW and BLANK do.
    if (xf_valid) record.XF = info.XF;
    record.Hidden = (info.Options & 1) != 0;
    record.Changed = true;
    column.AssignFromRecord(record);
    column.SetSize(ColumnUnitsToChars(info.Width));
  }
  // Bits 8 to 10 hold the outline level, and a level is made by grouping the same columns that
  // many times. Options 0x0201 means hidden, with level 2, so two calls.
  for (unsigned level = 0; level < ((info.Options >> 8) & 7u); ++level)
    sheet->GroupColumns(static_cast<std::uint8_t>(info.First), static_cast<std::uint8_t>(info.Last));
}

void TXLSReader::ReadRowRecord(std::string_view data) {
  TSheet* sheet = CurrentSheet();
  TRowInfo info;
  if (sheet == nullptr || !ReadRow(data, info)) return;
  TRowColRecord record = sheet->Rows().NewRecord(info.Row);
  // Bit 0x80 says that the row has a format of its own; without it the XF field is not used and
  // the new record's default stays.
  if ((info.Flags & 0x80) != 0 && info.XF < workbook_.XFTable().Count()) record.XF = info.XF;
  record.Hidden = (info.Flags & 0x20) != 0;
  record.Changed = true;
  std::optional<double> height;
  // Bit 0x40 marks a height set for the row, stored in twentieths of a point: 300 becomes 15.0.
  // Without the bit no height is passed on.
  if ((info.Flags & 0x40) != 0) height = info.HeightTwips / 20.0;
  sheet->Rows().GetItem(info.Row).AssignFromRecordSized(record, height);
  // The low three bits are the outline level. Rows are grouped one at a time, since each ROW
  // record describes a single row.
  for (unsigned level = 0; level < (info.Flags & 7u); ++level) sheet->GroupRows(info.Row, info.Row);
}

void TXLSReader::ReadBlank(std::uint16_t row, std::uint16_t col, std::uint16_t xf) {
  TSheet* sheet = CurrentSheet();
  if (sheet == nullptr || !IsValidColumn(col) || xf >= workbook_.XFTable().Count()) return;
  // A blank cell in a plain format shows nothing, so it is skipped before GetItem is asked for a
  // cell.
  if (IsPlainXF(workbook_.XFTable().Entry(xf))) return;
  TCell cell = sheet->Cells().GetItem(row, col);
  cell.SetXFTableIndex(xf);
}

void TXLSReader::SetCell(std::uint16_t row, std::uint16_t col, std::uint16_t xf, const TCellValue& value) {
  TSheet* sheet = CurrentSheet();
  if (sheet == nullptr || !IsValidColumn(col)) return;
  TCell cell = sheet->Cells().GetItem(row, col);
  // The date conversion is decided before the value is stored, so that the
  // cell is written once; its format goes with it.
  const bool known_xf = xf < workbook_.XFTable().Count();
  // An XF index outside the table still lets the value through, only without a format. IsDateXF
  // answers false for such an index, so the number stays a number.
  const auto store = [&](const TCellValue& stored) {
    if (known_xf)
      cell.SetValueAndXF(stored, xf);
    else
      cell.SetValue(stored);
  };
  // Only numbers are converted; text or a boolean in a cell with a date format is stored as it is.
  if (IsDateXF(xf) && value.IsNumber())
    store(TCellValue(TDateValue{SerialToDateTime(value.AsDouble())}));
  else
    store(value);
}

// The used area a sheet declares sizes its cell index at once. A sixth of
// the bytes left (most cell records give a cell no fewer) caps what a false
// area can reserve; a hint too small only leaves the index to grow.
void TXLSReader::ReserveCells(TSheet& sheet, std::string_view data) {
  if (data.size() < 12) return;
  const std::uint32_t first_row = GetDWord(data, 0), end_row = GetDWord(data, 4);
  const unsigned first_col = GetWord(data, 8), end_col = GetWord(data, 10);
  // The end row and end column are exclusive, so an end not above its start is an empty area.
  // Testing it here also keeps the unsigned subtractions below from wrapping.
  if (end_row <= first_row || end_col <= first_col) return;
  // Clamped to the 65536 by 256 grid and multiplied in 64 bits. Rows 0 to 100 and columns 0 to 10
  // give an area of 1000; with 3000 bytes left in the stream, the cap lowers the reservation to
  // 500.
  const std::uint64_t area = std::uint64_t{std::min<std::uint32_t>(end_row - first_row, 65536)} *
                             std::min(end_col - first_col, 256u);
  const std::uint64_t left = (stream_->Size() - stream_->Position()) / 6;
  sheet.Cells().ReserveCells(static_cast<std::size_t>(std::min(area, left)));
}

// Each shared string is looked up in a sheet's texts once; its cells then
// take the entry by number.
void TXLSReader::SetSharedString(const TCellHeader& at, std::uint32_t index) {
  // The index must be below the size of sst_, which the LABELSST case checks before it calls.
  TSheet* sheet = CurrentSheet();
  if (sheet == nullptr || !IsValidColumn(at.Col)) return;
  TCells& cells = sheet->Cells();
  // The first shared string of another sheet ends the holds of the previous one. An entry number
  // belongs to one sheet's texts, so none may be carried over.
  if (&cells != held_cells_) {
    ReleaseHeldTexts();
    held_cells_ = &cells;
  }
  std::uint32_t& id = held_ids_[index];
  if (id == kNotHeld) {
    id = cells.HoldText(sst_[index]);
    // Recorded so that ReleaseHeldTexts can undo exactly this hold. If string 7 fills three cells
    // of a sheet, HoldText is called once and the cells share the one id.
    held_indexes_.push_back(index);
  }
  TCell cell = cells.GetItem(at.Row, at.Col);
  if (at.XF < workbook_.XFTable().Count())
    cell.SetHeldTextAndXF(id, at.XF);
  else
    cell.SetHeldText(id);
}

// Only the entries taken are visited, so that a file of many sheets and
// many shared strings costs no pass over the whole table per sheet.
void TXLSReader::ReleaseHeldTexts() {
  // held_indexes_ is non-empty only while held_cells_ is set, so the pointer is not followed when
  // nothing is held, and calling this twice in a row does no harm. It must run before held_ids_ is
  // rebuilt, because the ids to release are read from there.
  for (std::uint32_t index : held_indexes_) {
    held_cells_->ReleaseText(held_ids_[index]);
    held_ids_[index] = kNotHeld;
  }
  held_indexes_.clear();
  held_cells_ = nullptr;
}

bool TXLSReader::IsDateXF(std::uint16_t xf) {
  TVirtualXFTable& xfs = workbook_.XFTable();
  if (xf >= xfs.Count()) return false;
  if (date_xfs_.size() <= xf) date_xfs_.resize(std::size_t{xf} + 1, kDateUnknown);
  // The reference is taken after the resize, which may move the elements.
  std::int8_t& known = date_xfs_[xf];
  if (known == kDateUnknown) {
    // Settled as "not a date" first, so a format position outside the table is cached with that
    // answer too.
    known = 0;
    const int position = xfs.Entry(xf).FormatIndex;
    if (position < workbook_.FormatStrings().FormatsCount()) {
      const TNumberFormat format = workbook_.FormatStrings().Formats(position);
      // The built-in number decides when it has a class; only otherwise is the format's text
      // examined.
      WideString type = BuiltInFormatClass(format.ifmt);
      if (type.empty()) type = FormatStringClass(format.FormatString);
      known = type == u"date" ? 1 : 0;
    }
  }
  return known == 1;
}

// Gives a format to a cell whose value is already stored, which is how formula results arrive. The
// value is therefore read back and, if it is a number under a date format, stored again as a date.
void TXLSReader::ApplyCellFormat(TCell& cell, std::uint16_t xf) {
  if (xf >= workbook_.XFTable().Count()) return;
  cell.SetXFTableIndex(xf);
  if (!IsDateXF(xf)) return;
  const TCellValue value = cell.Value();
  if (value.IsNumber()) cell.SetValue(TDateValue{SerialToDateTime(value.AsDouble())});
}

void TXLSReader::ReadFormulaRecord(std::string_view data) {
  TCellHeader at;
  TSheet* sheet = CurrentSheet();
  if (sheet == nullptr || data.size() < 14 || !ReadCellHeader(data, at) || !IsValidColumn(at.Col)) return;
  TCell cell = sheet->Cells().GetItem(at.Row, at.Col);
  // The eight result bytes from 6 to 13 hold a number unless their last word is 0xFFFF. In that
  // case byte 6 gives the kind of result: 0 is a string and 1 a boolean with its value in byte 8.
  // Other kinds, such as errors, set no value.
  if (GetWord(data, 12) == 0xFFFF) {
    const unsigned type = GetByte(data, 6);
    if (type == 0) {
      // The text itself comes in a STRING record later, which does not say where it belongs, so
      // the cell's place and format are remembered for ReadStringRecord.
      string_row_ = at.Row;
      string_col_ = at.Col;
      string_xf_ = at.XF;
    } else if (type == 1) {
      cell.SetValue(TCellValue(GetByte(data, 8) == 1));
    }
  } else {
    double value = 0;
    ReadDoubleBody(data.substr(6), value);
    cell.SetValue(TCellValue(value));
  }
  ApplyCellFormat(cell, at.XF);
  if (!options_.ReadFormulas || data.size() < 22) return;
  const std::size_t length = GetWord(data, 20);
  if (data.size() - 22 < length) return;
  // Each entry holds the two option bytes first and the tokens after them. Parsing waits until the
  // stream ends, because a shared formula's own record comes after the first cell that uses it.
  std::string& formula = formulas_.emplace_back(data.substr(14, 2));
  formula += data.substr(22, length);
  // The cell carries the entry's number as its formula for now: the first formula of the file is
  // stored as "0". FormulasToTexts replaces it.
  cell.SetFormula(std::to_string(formulas_.size() - 1));
}

void TXLSReader::ReadStringRecord() {
  // A STRING with no formula waiting for its text is ignored.
  if (string_row_ < 0) return;
  std::vector<std::string> pieces = DataWithContinues();
  std::string flagged;
  const int row = string_row_, col = string_col_, xf = string_xf_;
  // Cleared before the text is decoded, so that a string that cannot be read does not leave the
  // cell waiting and let a later STRING fill it.
  string_row_ = string_col_ = string_xf_ = -1;
  if (!ReadContinuedString(std::vector<std::string_view>(pieces.begin(), pieces.end()), flagged)) return;
  SetCell(static_cast<std::uint16_t>(row), static_cast<std::uint16_t>(col), static_cast<std::uint16_t>(xf),
          FlaggedToValue(flagged));
}

void TXLSReader::AfterRead() {
  // Names and formulas are resolved first, because both read the link table's local document,
  // which is cleared further down.
  NamesToRanges();
  FormulasToTexts();
  workbook_.XFTable().UpdateDefaultIndex();
  workbook_.LinkTable().ClearLocalDocumentData();
  if (mso_) {
    // Shapes still unconfirmed at the end of the stream are removed before the rest is stored, so
    // they do not reach the workbook.
    mso_->DeleteUnconfirmedShapes();
    mso_->StoreInWorkbook(workbook_);
  }
}

// Moves the file's defined names into the model: a print area or print titles go to the sheet's
// page setup, an ordinary name becomes a named range, and other built-in names are passed over. A
// name without a valid sheet index is skipped, as it has no sheet to go to.
void TXLSReader::NamesToRanges() {
  TXLSLinkDocument& local = workbook_.LinkTable().LocalDocument();
  for (int n = 0; n < local.NamesCount(); ++n) {
    const TXLSLinkName& name = local.Names(n);
    if (name.SheetIndex < 0 || name.SheetIndex >= workbook_.Sheets().Count()) continue;
    TSheet& sheet = workbook_.Sheets().GetItem(name.SheetIndex);
    const TRangeRects& area = name.Area();
    if (name.BuiltInName == binPrintArea) {
      sheet.PageSetup().PrintArea().AddRangeRects(area);
    } else if (name.BuiltInName == binPrintTitles) {
      if (area.RectsCount() > 0) sheet.PageSetup().PrintTitleRows(area.Rects(0).RowFrom, area.Rects(0).RowTo);
      if (area.RectsCount() > 1) sheet.PageSetup().PrintTitleColumns(area.Rects(1).ColumnFrom, area.Rects(1).ColumnTo);
    } else if (name.BuiltInName == binNoName) {
      // A name the model refuses (one holding a blank) is left out.
      if (name.Name.find(u' ') != WideString::npos) continue;
      TRange& range = sheet.Ranges().Add();
      range.AddRangeRects(area);
      range.SetName(name.Name);
    }
  }
}

void TXLSReader::FormulasToTexts() {
  if (formulas_.empty()) return;
  // Usually the parser already exists if the file had shared formulas or validations, and it must
  // be that same one, since it holds the shared formulas collected during the read.
  if (!ptg_parser_) ptg_parser_ = std::make_unique<TPtgParser>(workbook_.LinkTable());
  for (int s = 0; s < workbook_.Sheets().Count(); ++s) {
    TCells& cells = workbook_.Sheets().GetItem(s).Cells();
    for (int c = 0; c < cells.Count(); ++c) {
      TCell cell = cells.ItemAt(c);
      const std::string placeholder = cell.Formula();
      if (placeholder.empty()) continue;
      // At this point a formula is still the decimal number written by ReadFormulaRecord, so
      // std::stoul can read it.
      const std::size_t index = std::stoul(placeholder);
      if (index >= formulas_.size()) continue;
      const std::string& entry = formulas_[index];
      int result = -1;
      try {
        // Bytes 0 and 1 of the entry are the option word and the tokens start at 2, as
        // ReadFormulaRecord put them together. The cell's row and column are passed because shared
        // and relative references depend on them.
        result =
            ptg_parser_->Parse(static_cast<std::uint16_t>(s), cell.Row(), std::string_view(entry).substr(2),
                               static_cast<std::uint16_t>(GetWord(entry, 0)), static_cast<std::uint8_t>(cell.Col()));
      } catch (const std::exception&) {
        // A parser exception is logged and then treated like a formula it could not read, so one
        // bad formula does not stop the others unless the option below asks for it.
        PlatformLogCaughtFailure("reading a cell's formula");
        result = -1;
      }
      if (result == 0) {
        cell.SetFormula(WideToAnsi(ptg_parser_->Expression()));
      } else if (options_.RaiseErrorOnReadUnknownFormula) {
        throw EXLSError(TXLSErrorCode::EXLS_UNKNOWNFORMULA);
      } else {
        // Removes the number, which would otherwise remain as the cell's formula text.
        cell.SetFormula("");
      }
    }
  }
}

// ---- Drawings, hyperlinks and validations

namespace {

// A view and not a copy: the bytes must stay alive while the span is in use.
std::span<const std::uint8_t> BytesOf(std::string_view data) {
  return {reinterpret_cast<const std::uint8_t*>(data.data()), data.size()};
}

// For records whose data simply runs on over CONTINUE, where the borders between the pieces carry
// no meaning.
std::string Joined(const std::vector<std::string>& pieces) {
  std::string out;
  for (const std::string& piece : pieces) out += piece;
  return out;
}

}  // namespace

bool TXLSReader::DispatchObjects(std::uint16_t rec_num, std::string_view data) {
  const bool drawing = rec_num == kRecordMsoDrawingGroup || rec_num == kRecordMsoDrawing || rec_num == kRecordObj ||
                       rec_num == kRecordTxo || rec_num == kRecordNote;
  // Claimed without effect when drawings are off. Hyperlinks and validations are not counted as
  // drawings and are still read.
  if (drawing && !options_.ReadDrawings) return true;
  // Made at the first drawing record, so the cases below can use mso_ without a test, and
  // AfterRead can tell from a null pointer that there is nothing to store.
  if (drawing && !mso_) mso_ = std::make_unique<TMSOData>();
  TSheet* sheet = CurrentSheet();
  switch (rec_num) {
    case kRecordMsoDrawingGroup:
      ReadDrawingGroup();
      return true;
    case kRecordMsoDrawing:
      if (sheet != nullptr) mso_->AddMSODrawingData(BytesOf(data), current_sheet_);
      return true;
    case kRecordObj:
      if (sheet != nullptr) ReadObj(data, current_sheet_);
      return true;
    case kRecordTxo:
      if (sheet != nullptr) ReadTextObject(data, current_sheet_);
      return true;
    case kRecordNote:
      if (sheet != nullptr) mso_->AddCommentData(BytesOf(data), current_sheet_);
      return true;
    case kRecordHlink:
      if (sheet != nullptr) ReadHyperlinkRecord(*sheet);
      return true;
    case kRecordDv:
      if (sheet != nullptr) ReadDVRecord(*sheet);
      return true;
    default:
      return false;
  }
}

// The group's data goes on in every CONTINUE or MSODRAWINGGROUP record
// right after it.
void TXLSReader::ReadDrawingGroup() {
  // Copied, because the stream moves to other records while the data is being gathered.
  std::string joined(stream_->BIFFRecord().Data);
  while (Fetch()) {
    const std::uint16_t next = stream_->BIFFRecord().RecNum;
    if (next != biff::kContinue && next != kRecordMsoDrawingGroup) {
      pending_ = true;
      break;
    }
    joined += stream_->BIFFRecord().Data;
  }
  mso_->AddMSODrawingGroupData(BytesOf(joined));
}

// A CONTINUE right after an OBJ carries drawing data.
void TXLSReader::ReadObj(std::string_view data, int sheet_index) {
  // Passed on before Fetch, since data is a view of the record that the stream is about to leave.
  mso_->AddDescribesObjectData(BytesOf(data), sheet_index);
  if (!Fetch()) return;
  if (stream_->BIFFRecord().RecNum == biff::kContinue)
    mso_->AddMSODrawingData(BytesOf(stream_->BIFFRecord().Data), sheet_index);
  else
    pending_ = true;
}

// The TXO's text and runs come in the CONTINUE records after it: always the
// first two, and more while the TXO's lengths are not yet read; a CONTINUE
// after them carries drawing data.
void TXLSReader::ReadTextObject(std::string_view data, int sheet_index) {
  // The part number tells the pieces apart: 0 is the TXO record itself, and the CONTINUE records
  // after it count from 1.
  mso_->AddTextObjectData(BytesOf(data), sheet_index, 0);
  for (int part = 1; Fetch(); ++part) {
    const TBIFFRecord& record = stream_->BIFFRecord();
    if (record.RecNum != biff::kContinue) {
      pending_ = true;
      return;
    }
    if (part > 2 && !mso_->TextObjectOwesData()) {
      mso_->AddMSODrawingData(BytesOf(record.Data), sheet_index);
      return;
    }
    mso_->AddTextObjectData(BytesOf(record.Data), sheet_index, part);
  }
}

void TXLSReader::ReadHyperlinkRecord(TSheet& sheet) {
  const std::string body = Joined(DataWithContinues());
  StoreHyperlink(sheet.Cells(), ReadHyperlink(BytesOf(body)));
}

void TXLSReader::ReadDVRecord(TSheet& sheet) {
  const std::string body = Joined(DataWithContinues());
  // Validation formulas are parsed during the read, unlike those of cells, so the parser may have
  // to be made here. ReadFormulas has no influence on this.
  if (!ptg_parser_) ptg_parser_ = std::make_unique<TPtgParser>(workbook_.LinkTable());
  ReadDVBody(BytesOf(body), sheet.CellValidations(), *ptg_parser_, options_.RaiseErrorOnReadUnknownFormula,
             static_cast<std::uint16_t>(current_sheet_));
}

int TXLSReader::GetFileProtectionMethod(const std::filesystem::path& path) {
  std::unique_ptr<TCFile> document = TCFile::OpenFile(path);
  const TCFileItem* item = document->Root().FindItem("Workbook");
  if (item == nullptr || item->IsStorage) throw EXLSError::CreateFmt(TXLSErrorCode::EXLS_STREAMNOTFOUND, u"Workbook");
  TBIFFStream stream(document->StreamBytes(*item, kMaxWorkbookStream));
  // FILEPASS comes near the start of the stream, so a few records are enough and the rest need not
  // be parsed.
  for (int n = 0; n < 5 && stream.ReadBIFFRecord(); ++n) {
    if (stream.BIFFRecord().RecNum != biff::kFilePass) continue;
    const std::string_view body = stream.BIFFRecord().Data;
    // The words at 0 and 4 must both be 1 for the RC4 form that can be checked below; a body too
    // short to hold them also gives -1.
    if (body.size() < 6 || GetWord(body, 0) != 1 || GetWord(body, 4) != 1) return -1;
    // A body recognized as RC4 but too short for the verifier cannot be tested with the default
    // password, so it is reported as needing another one.
    if (body.size() < kFilePassSize) return 10;
    std::array<std::uint8_t, 16> salt{}, verifier{}, verifier_hash{};
    // Salt, verifier and verifier hash follow one another from byte 6, 16 bytes each, up to byte
    // 53; kFilePassSize must therefore be at least 54.
    std::copy_n(body.begin() + 6, 16, salt.begin());
    std::copy_n(body.begin() + 22, 16, verifier.begin());
    std::copy_n(body.begin() + 38, 16, verifier_hash.begin());
    TMD5Digest digest;
    return CheckBIFF8Password(kBIFF8DefaultPassword, salt, verifier, verifier_hash, digest) ? 0 : 10;
  }
  return 0;
}

}  // namespace cv7
