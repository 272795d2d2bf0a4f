/*
 * Copies one sheet's print settings onto another field by field, so a field added to the class
 * needs its own line here or the target silently keeps its old value.
 */
#include "spreadsheet/page_setup.h"

namespace cv7 {

void TPageSetup::AssignFrom(const TPageSetup& source) {
  // With source and target the same object, the append below would read the very rectangle list it
  // extends.
  if (&source == this) return;
  // Rectangles already in the target stay, so an exact copy needs a target whose print area is
  // still empty.
  print_area_.AssignFrom(source.print_area_);
  rows_from_ = source.rows_from_;
  rows_to_ = source.rows_to_;
  columns_from_ = source.columns_from_;
  columns_to_ = source.columns_to_;
  PaperSize = source.PaperSize;
  Zoom = source.Zoom;
  Scale = source.Scale;
  StartPageNum = source.StartPageNum;
  FitPagesWidth = source.FitPagesWidth;
  FitPagesHeight = source.FitPagesHeight;
  PrintPagesOrder = source.PrintPagesOrder;
  Orientation = source.Orientation;
  HeaderMargin = source.HeaderMargin;
  FooterMargin = source.FooterMargin;
  TopMargin = source.TopMargin;
  BottomMargin = source.BottomMargin;
  LeftMargin = source.LeftMargin;
  RightMargin = source.RightMargin;
  BlackAndWhite = source.BlackAndWhite;
  Draft = source.Draft;
  PrintGrid = source.PrintGrid;
  PrintRowColLabels = source.PrintRowColLabels;
  CenterHorizontally = source.CenterHorizontally;
  CenterVertically = source.CenterVertically;
  HeaderText = source.HeaderText;
  HeaderTextRight = source.HeaderTextRight;
  HeaderTextLeft = source.HeaderTextLeft;
  FooterText = source.FooterText;
  FooterTextRight = source.FooterTextRight;
  FooterTextLeft = source.FooterTextLeft;
  RowGroupAtTop = source.RowGroupAtTop;
  ColumnGroupAtLeft = source.ColumnGroupAtLeft;
}

}  // namespace cv7
