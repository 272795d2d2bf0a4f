// The tables a workbook shares with all its sheets, cell collections and
// cells: fonts, cell formats, number-format strings and the palette, with
// the state of reading that cells consult (a cell made while a file is read
// takes no format from its row and column; a cell's text uses its number
// format in full only for data read from a file).
#pragma once

#include <cstdint>

#include "spreadsheet/number_formats.h"
#include "spreadsheet/unique_tables.h"
#include "spreadsheet/xls_formats.h"

namespace cv7 {

enum TXLSProcessingState : std::uint8_t { psNothing, psReading, psDataFromFile };

struct TCommonWorkbookCellData {
  TVirtualFontTable FontTable;
  TVirtualXFTable XFTable;
  TFormatStrings FormatStringsTable;
  TXLPalette Palette;
  TXLSProcessingState ProcessingState = psNothing;
};

}  // namespace cv7
