// The records of a BIFF8 worksheet substream (MS-XLS) that carry sheet
// data, for both directions: INDEX, page breaks, page setup, sheet
// protection, columns, dimensions, rows, the cell records with their
// formula results and the date conversion, the window records and merged
// cells. Writers answer a record body; readers take an untrusted body and
// answer false, changing nothing, when it is shorter than its fields and
// counts say.
//
// Dates: the model counts days from 30 December 1899; BIFF8's 1900 date
// system has a day 60 (29 February 1900) that never was, so serials below
// 61 are one less than the model's value. Values below 1 (times of day) are
// the same in both.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base_types.h"
#include "spreadsheet/cell_refs.h"
#include "spreadsheet/cell_value.h"
#include "spreadsheet/page_setup.h"
#include "spreadsheet/sheet_items.h"

namespace cv7 {

double DateTimeToSerial(double value);
double SerialToDateTime(double serial);

std::string IndexBody();
// HORIZONTALPAGEBREAKS and VERTICALPAGEBREAKS: each entry breaks at its row
// and at its column.
std::string HorizontalPageBreaksBody(const TCellCoords& breaks);
std::string VerticalPageBreaksBody(const TCellCoords& breaks);

std::string SetupBody(const TPageSetup& setup);
bool ReadSetup(std::string_view body, TPageSetup& setup);
std::string WsBoolBody(const TPageSetup& setup);
bool ReadWsBool(std::string_view body, TPageSetup& setup);
// A 16-bit value (PRINTHEADERS, PRINTGRIDLINES, HCENTER, VCENTER, the
// protection records, DSF, HIDEOBJ, ...).
std::string WordBody(unsigned value);
bool ReadWordBody(std::string_view body, std::uint16_t& value);
std::string DoubleBody(double value);
bool ReadDoubleBody(std::string_view body, double& value);
// R and C are the highest outline levels of the rows and the columns.
std::string GutsBody(int row_level, int column_level);
// "&L" left "&C" centre "&R" right, the empty parts left out; empty when
// all three are.
WideString HeaderFooterText(WideView left, WideView centre, WideView right);
std::string HeaderFooterBody(WideView text);
// An absent section leaves its field unchanged.
bool ReadHeaderFooter(std::string_view body, WideString& left, WideString& centre, WideString& right);

// PROTECT, SCENPROTECT, OBJPROTECT, PASSWORD and FEATHEADR of a protected
// sheet.
std::vector<std::pair<std::uint16_t, std::string>> SheetProtectionRecords(std::uint16_t hash, std::uint16_t mode);
// The protection mode of a FEATHEADR body, when it carries one.
bool ReadFeatHeadr(std::string_view body, std::uint16_t& mode);

struct TColInfo {
  std::uint16_t First = 0;
  std::uint16_t Last = 0;
  std::uint16_t Width = 0;  // 1/256 of a character
  std::uint16_t XF = 0;
  std::uint16_t Options = 0;
};
// 11 bytes as written here (see docs/FORMATS.md).
std::string ColInfoBody(const TColInfo& info);
// A last column above 255 becomes 255.
bool ReadColInfo(std::string_view body, TColInfo& info);
std::string DimensionsBody(const TRangeRect& used);
std::string DefaultRowHeightBody();

struct TRowInfo {
  std::uint16_t Row = 0;
  std::uint16_t HeightTwips = 0;
  std::uint16_t Flags = 0;
  std::uint16_t XF = 0;
};
// The flags of a row record: 0x0180, 0x01C0 when its size was set, 0x20
// when hidden, plus the outline level.
std::uint16_t RowFlags(const TRowColRecord& row);
std::string RowBody(const TRowInfo& info);
bool ReadRow(std::string_view body, TRowInfo& info);

// Row, column and XF index of every cell record.
struct TCellHeader {
  std::uint16_t Row = 0;
  std::uint16_t Col = 0;
  std::uint16_t XF = 0;
};
bool ReadCellHeader(std::string_view body, TCellHeader& header);
std::string BlankBody(const TCellHeader& at);
std::string NumberBody(const TCellHeader& at, double value);
std::string LabelSstBody(const TCellHeader& at, std::uint32_t sst_index);
std::string BoolErrBody(const TCellHeader& at, bool value);
// The 8 result bytes of a FORMULA whose cell holds value; a non-empty
// string result wants a STRING record after it.
std::string FormulaResult(const TCellValue& value);
std::string FormulaBody(const TCellHeader& at, std::string_view result, std::string_view tokens);
// The character count, the byte 1, UTF-16LE.
std::string StringBody(WideView text);
// MS-XLS RkNumber.
double DecodeRK(std::uint32_t rk);

struct TWindow2Options {
  bool DisplayGrids = true;
  bool DisplayRowColHeaders = true;
  bool DisplayZero = true;
  bool DisplayRightToLeft = false;
  bool PageBreakPreview = false;
  bool Selected = false;
  bool Frozen = false;
  // The sheet the workbook window shows (WINDOW1's active sheet): peers
  // open a workbook on the sheet that says so, and take the last of
  // several.
  bool Shown = false;
};
std::string Window2Body(const TWindow2Options& options);
bool ReadWindow2(std::string_view body, TWindow2Options& options);
std::string SclBody(unsigned zoom_percent);
// False also for a zero denominator.
bool ReadScl(std::string_view body, unsigned& zoom_percent);
std::string PaneBody(std::uint16_t freeze_row, std::uint8_t freeze_column);
bool ReadPane(std::string_view body, std::uint16_t& freeze_row, std::uint8_t& freeze_column);

inline constexpr int kMergedCellsPerRecord = 1024;
// One body per 1024 rectangles.
std::vector<std::string> MergedCellsBodies(const std::vector<TRangeRect>& rects);
// The rectangles of one body, clipped to the sheet (65,536 rows, 256
// columns); a rectangle wholly outside it, or reversed, is dropped.
bool ReadMergedCells(std::string_view body, std::vector<TRangeRect>& rects);

}  // namespace cv7
