// The printing settings a sheet keeps for itself: paper, orientation,
// scaling, margins (inches), header and footer texts, print options, the
// print area and the rows and columns repeated on every page. The model only
// holds them; the file writer and reader turn them into records.
#pragma once

#include <cstdint>

#include "platform/base_types.h"
#include "spreadsheet/xls_ranges.h"

namespace cv7 {

class TPageSetup {
 public:
  explicit TPageSetup(TCells& cells) : print_area_(cells) {}

  // The caller adds rectangles to it.
  TRange& PrintArea() { return print_area_; }
  const TRange& PrintArea() const { return print_area_; }
  int PrintRowsOnEachPageFrom() const { return rows_from_; }
  int PrintRowsOnEachPageTo() const { return rows_to_; }
  int PrintColumnsOnEachPageFrom() const { return columns_from_; }
  int PrintColumnsOnEachPageTo() const { return columns_to_; }
  // -1, -1 repeats nothing; no check is made.
  void PrintTitleRows(int row_from, int row_to) {
    rows_from_ = row_from;
    rows_to_ = row_to;
  }
  void PrintTitleColumns(int column_from, int column_to) {
    columns_from_ = column_from;
    columns_to_ = column_to;
  }
  // Source's print-area rectangles are appended (with its name and merged
  // flag); every other field is copied.
  void AssignFrom(const TPageSetup& source);

  TXLPaperSize PaperSize = xlPaperDefault;
  bool Zoom = true;  // print at Scale; false fits FitPagesWidth x FitPagesHeight pages
  std::uint16_t Scale = 100;
  std::uint16_t StartPageNum = 0xFFFF;  // all ones: automatic
  std::uint16_t FitPagesWidth = 1;
  std::uint16_t FitPagesHeight = 1;
  TXLSPrintOrder PrintPagesOrder = xlDownOver;
  TXLSPageOrientation Orientation = xlPortrait;
  double HeaderMargin = 0.5;
  double FooterMargin = 0.5;
  double TopMargin = 1.0;
  double BottomMargin = 1.0;
  double LeftMargin = 0.8;
  double RightMargin = 0.8;
  bool BlackAndWhite = false;
  bool Draft = false;
  bool PrintGrid = false;
  bool PrintRowColLabels = false;
  bool CenterHorizontally = false;
  bool CenterVertically = false;
  WideString HeaderText, HeaderTextRight, HeaderTextLeft;
  WideString FooterText, FooterTextRight, FooterTextLeft;
  bool RowGroupAtTop = false;
  bool ColumnGroupAtLeft = false;

 private:
  TRange print_area_;
  int rows_from_ = -1;
  int rows_to_ = -1;
  int columns_from_ = -1;
  int columns_to_ = -1;
};

}  // namespace cv7
