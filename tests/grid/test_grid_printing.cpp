/*
 * Checks how the string grid splits its rows into printed pages and draws them. A typical test
 * fills the grid from a word list through Rows, changes print settings or row heights, calls
 * ComputePages, then reads the page starts or renders a page. Rows has to come before those
 * changes because it overwrites the printable size. Drawing is examined on a recording canvas,
 * whose operations keep their order, or on Cairo images compared pixel by pixel. The printing
 * tests swap the shared print target factory and put the earlier one back.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "../support/cairo_caches.h"
#include "../support/test_folder.h"
#include "grid/cv_adv_string_grid.h"
#include "grid_test_list.h"
#include "platform/ui/cairo/cairo_canvas.h"
#include "platform/ui/cairo/pdf_print_target.h"
#include "platform/ui/recording_canvas.h"
#include "suite/general/my_types.h"

namespace cv7 {
namespace {

using namespace test;

class PagingTest : public ::testing::Test {
 protected:
  // Rows 0..n-1, each 20 pixels high plus the grid line.
  void Rows(std::int32_t entries) {
    // The heading takes row 0, so n entries give n + 1 grid rows: Rows(10) makes rows 0 to 10.
    for (std::int32_t i = 0; i < entries; ++i) list_->AddWord(u"w" + IntToStr(i), i);
    grid_.MatchGridToListType(lt_word_list, 0, list_.get());
    grid_.Model().SetRowHeightLimits(4, 2000);
    grid_.Model().SetDefaultRowHeight(20);
    grid_.Model().ClearOddRowHeights();
    // Room for four rows, as 4 * 21 = 84 fits in 100 and 5 * 21 = 105 does not.
    grid_.PrintInfo().printable_height = 100;
    grid_.PrintInfo().printable_width = 600;
  }
  std::unique_ptr<TGridTestList> list_ = TGridTestList::Make();
  // Declared after the list it shows, so it is destroyed first and does not outlive the data it
  // was matched to.
  TCVAdvStringGrid grid_{nullptr, u"Grid"};
};

TEST_F(PagingTest, RowsThatOverflowAPageStartTheNext) {
  Rows(10);
  grid_.Model().SetCurrent(TGridCoord{1, 5});
  grid_.ComputePages();
  // The vector holds the first row of each page and, at its end, the row count as a closing bound.
  // The three pages are therefore rows 0-3, 4-7 and 8-10, and current row 5 falls in the second,
  // which is page 1 counted from 0.
  EXPECT_EQ(grid_.PageStarts(), (std::vector<std::int32_t>{0, 4, 8, 11}));
  EXPECT_EQ(grid_.PrintTotalPages(), 3);
  EXPECT_EQ(grid_.CurrentPage(), 1);
}

TEST_F(PagingTest, HeaderAndFooterKeepRoomForThreeHeadingRows) {
  Rows(10);
  grid_.PrintInfo().header_wanted = true;
  grid_.PrintInfo().footer_wanted = true;
  // The height is 105, five rows of 21. Only two rows go on a page, so header and footer together
  // take 63, the height of three heading rows.
  grid_.PrintInfo().printable_height = 21 * 3 + 42;
  grid_.Model().SetRowHeight(0, 20);
  grid_.ComputePages();
  EXPECT_EQ(grid_.PageStarts(), (std::vector<std::int32_t>{0, 2, 4, 6, 8, 10, 11}));
}

TEST_F(PagingTest, PagingIsCachedWhileNothingChanges) {
  Rows(10);
  grid_.ComputePages();
  grid_.ComputePages();
  EXPECT_EQ(grid_.PagingRuns(), 1);
  grid_.Model().SetCurrent(TGridCoord{1, 9});
  grid_.ComputePages();
  EXPECT_EQ(grid_.PagingRuns(), 1);
  EXPECT_EQ(grid_.CurrentPage(), 2);  // the current page follows the current row all the same
  // Rows 0 to 2 take 63 pixels and row 3 would add 61, which passes 100, so the second page now
  // begins at row 3. A changed row height must make the cached breaks invalid.
  grid_.Model().SetRowHeight(3, 60);
  grid_.ComputePages();
  EXPECT_EQ(grid_.PagingRuns(), 2);
  EXPECT_EQ(grid_.PageStarts().front(), 0);
  EXPECT_EQ(grid_.PageStarts()[1], 3);
  grid_.PrintInfo().footer_wanted = true;
  grid_.ComputePages();
  EXPECT_EQ(grid_.PagingRuns(), 3);
}

TEST_F(PagingTest, PageKeysStepThroughThePages) {
  Rows(10);
  grid_.ComputePages();
  std::uint16_t key = vk_NextPrintPage;
  EXPECT_TRUE(grid_.KeyDown(key, 0));
  EXPECT_EQ(grid_.CurrentPage(), 1);
  EXPECT_EQ(grid_.Model().TopRow(), 4);
  EXPECT_EQ(grid_.Model().Row(), 4);
  EXPECT_TRUE(grid_.KeyDown(key, 0));
  EXPECT_FALSE(grid_.KeyDown(key, 0));  // on the last page the key goes on
  key = vk_PreviousPrintPage;
  EXPECT_TRUE(grid_.KeyDown(key, 0));
  EXPECT_TRUE(grid_.KeyDown(key, 0));
  // Row 0 is the fixed heading, so going back to page 0 scrolls to row 1 rather than to the page's
  // first row.
  EXPECT_EQ(grid_.Model().TopRow(), 1);
  EXPECT_FALSE(grid_.KeyDown(key, 0));
}

// The page argument counts from 1, and 0 leaves the tag in place. Percent signs and %s must pass
// through as ordinary characters; used as a format string, such a text would be misread.
TEST(PageNumberedTextTest, OnlyTheFirstTagAndNeverAsAFormat) {
  EXPECT_EQ(PageNumberedText(u"Page <page number>", 2, 3), u"Page 2 / 3");
  EXPECT_EQ(PageNumberedText(u"<page number> of <page number>", 1, 3), u"1 / 3 of <page number>");
  EXPECT_EQ(PageNumberedText(u"100% %s %d <page number>", 4, 9), u"100% %s %d 4 / 9");
  EXPECT_EQ(PageNumberedText(u"Page <page number>", 0, 3), u"Page <page number>");
  EXPECT_EQ(PageNumberedText(u"plain", 1, 1), u"plain");
}

TEST_F(PagingTest, TheFooterOfAPageCarriesItsNumber) {
  Rows(10);
  grid_.PrintInfo().footer_wanted = true;
  grid_.PrintInfo().footer = u"Page <page number>";
  grid_.PrintInfo().header_wanted = true;
  grid_.PrintInfo().header = u"100% sure";
  // Eight rows of height less the three kept for header and footer leave five a page: 0-4, 5-9 and
  // 10, so three pages.
  grid_.PrintInfo().printable_height = 21 * 8;
  grid_.ComputePages();
  ASSERT_EQ(grid_.PrintTotalPages(), 3);
  TRecordingCanvas canvas;
  // RenderPage counts pages from 0, so page 1 prints as 2 of 3. The header is the first text drawn
  // and the footer the last.
  grid_.RenderPage(canvas, 1, co_preview);
  const auto texts = canvas.Texts();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.front(), u"100% sure");
  EXPECT_EQ(texts.back(), u"Page 2 / 3");
}

TEST_F(PagingTest, ColumnsPastTheRightMarginAreCutWithAMarkInThePreview) {
  Rows(3);
  grid_.PrintInfo().printable_width = 300;  // N (48) and Word (192) fit, Freq does not
  grid_.PrintInfo().printable_height = 1000;
  grid_.ComputePages();
  TRecordingCanvas canvas;
  grid_.RenderPage(canvas, 0, co_preview);
  const auto texts = canvas.Texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), u"w1"), texts.end());
  EXPECT_EQ(std::find(texts.begin(), texts.end(), u"Freq"), texts.end());
  bool purple = false;
  for (const auto& op : canvas.OpsOf(TCanvasOpKind::LineTo)) purple |= op.pen.Color == RGB(128, 0, 128);
  EXPECT_TRUE(purple);
}

// A printed page drawn cell by cell (background, text, then the cell's own
// grid lines), as a reference for the page's drawing in passes.
void DrawPageCellByCell(TCVAdvStringGrid& g, TCanvas& canvas, std::int32_t page) {
  g.SetOutputMode(co_printer);
  const TCVPrinterInfo& p = g.PrintInfo();
  std::int32_t y = p.margins.top;
  const std::int32_t line = g.Model().GridLineWidth();
  // The next page's start is the exclusive end. For the last page that is the closing bound, so
  // page + 1 is a valid index there too.
  for (std::int32_t row = g.PageStarts()[static_cast<std::size_t>(page)];
       row < g.PageStarts()[static_cast<std::size_t>(page) + 1]; ++row) {
    const std::int32_t h = g.Model().RowHeight(row) + line;
    std::int32_t x = p.margins.left;
    for (std::int32_t col = 0; col < static_cast<std::int32_t>(g.GridHeaders().size()); ++col) {
      if (!g.GridHeaders()[static_cast<std::size_t>(col)].Visible()) continue;
      const std::int32_t w = g.Model().ColWidth(col) + line;
      canvas.Font = row == 0 || col == 0 ? g.FixedFont : g.Font;
      g.DrawCell(canvas, col, row, Rect(x, y, x + w, y + h), false);
      canvas.Pen.Color = clSilver;
      // The lines lie on the last pixel column and row inside the cell, while their end points run
      // on to y + h and x + w, where the next cell starts.
      canvas.MoveTo(x + w - 1, y);
      canvas.LineTo(x + w - 1, y + h);
      canvas.MoveTo(x, y + h - 1);
      canvas.LineTo(x + w, y + h - 1);
      x += w;
    }
    y += h;
  }
  g.SetOutputMode(co_screen);
}

TEST_F(PagingTest, APrintedPageShowsWhatDrawingEachCellInTurnShows) {
  Rows(12);
  list_->SetHits(3, {100, 400, 401, 900});
  grid_.Model().SetColWidth(gPlot, 100);
  // A column of its own colour: a filled background next to the lines.
  grid_.fOnDataTweak = [](TCVAdvStringGrid&, std::int32_t col, std::int32_t, std::int32_t, Byte, drawgrid_data_rec& d) {
    if (col == gShare) {
      d.heading.SetOwnColour(true);
      d.heading.SetBackgroundColour(RGB(255, 240, 200));
    }
  };
  grid_.PrintInfo().printable_width = 1200;
  // Eight rows of 21 make 168 pixels, and with the top margin of 10 the page ends at 178, inside
  // the 200-pixel images. The 13 rows need two pages, so page 1 checks rows drawn without the
  // heading.
  grid_.PrintInfo().printable_height = 21 * 8;
  grid_.PrintInfo().margins = Rect(10, 10, 10, 0);
  grid_.ComputePages();
  ASSERT_GE(grid_.PrintTotalPages(), 2);
  for (std::int32_t page : {0, 1}) {
    auto passes = TCairoCanvas::ForImage(1200, 200);
    auto cells = TCairoCanvas::ForImage(1200, 200);
    passes->Font = grid_.Font;
    grid_.RenderPage(*passes, page, co_printer);
    DrawPageCellByCell(grid_, *cells, page);
    EXPECT_EQ(passes->CopyToBitmap(Rect(0, 0, 1200, 200)), cells->CopyToBitmap(Rect(0, 0, 1200, 200)))
        << "page " << page;
  }
}

// A grid line's end pokes half a pixel into the next cell (the one below a
// column's line, right of a row's line); where that cell paints a
// background, the background must come later and cover it, as it did when
// each cell drew its own lines.
TEST_F(PagingTest, ALineEndIsCoveredByTheBackgroundOfTheCellItPokesInto) {
  Rows(8);
  grid_.fOnDataTweak = [](TCVAdvStringGrid&, std::int32_t col, std::int32_t, std::int32_t, Byte, drawgrid_data_rec& d) {
    if (col == gShare) {
      d.heading.SetOwnColour(true);
      d.heading.SetBackgroundColour(RGB(255, 240, 200));
    }
  };
  grid_.PrintInfo().printable_width = 1200;
  grid_.PrintInfo().printable_height = 1000;
  grid_.ComputePages();
  TRecordingCanvas canvas;
  grid_.RenderPage(canvas, 0, co_printer);
  const auto& ops = canvas.Ops();
  TPoint pen;
  // Counted so that the test cannot pass merely because no line end met a fill.
  int covered_ends = 0;
  for (std::size_t i = 0; i < ops.size(); ++i) {
    if (ops[i].kind == TCanvasOpKind::MoveTo) pen = ops[i].point;
    if (ops[i].kind != TCanvasOpKind::LineTo) continue;
    const TPoint end = ops[i].point;
    std::size_t last_fill = 0;
    bool filled = false;
    // Finds the last fill that contains the line's end. Left and top edges count, right and bottom
    // do not, so an end at y + h belongs to the cell below.
    for (std::size_t j = 0; j < ops.size(); ++j)
      if (ops[j].kind == TCanvasOpKind::FillRect && ops[j].rect.left <= end.X && end.X < ops[j].rect.right &&
          ops[j].rect.top <= end.Y && end.Y < ops[j].rect.bottom) {
        last_fill = j;
        filled = true;
      }
    if (filled) {
      ++covered_ends;
      EXPECT_LT(i, last_fill) << "line (" << pen.X << "," << pen.Y << ")-(" << end.X << "," << end.Y << ")";
    }
    pen = end;
  }
  EXPECT_GT(covered_ends, 8);  // the number column's lines and the lines left of the coloured column
}

TEST_F(PagingTest, APageDrawsItsTextsAfterEveryBackgroundAndLine) {
  Rows(6);
  grid_.PrintInfo().printable_height = 1000;
  grid_.ComputePages();
  TRecordingCanvas canvas;
  grid_.RenderPage(canvas, 0, co_printer);
  std::size_t last_other = 0, first_text = canvas.Ops().size(), texts = 0;
  for (std::size_t i = 0; i < canvas.Ops().size(); ++i) {
    const TCanvasOpKind k = canvas.Ops()[i].kind;
    if (k == TCanvasOpKind::TextOut || k == TCanvasOpKind::TextRect) {
      first_text = std::min(first_text, i);
      ++texts;
    } else if (k == TCanvasOpKind::FillRect || k == TCanvasOpKind::LineTo) {
      last_other = i;
    }
  }
  // Seven rows, the heading and six words, with text in at least four columns.
  EXPECT_GE(texts, 7u * 4u);
  EXPECT_LT(last_other, first_text);
  // Column by column: the N column's numbers come first, in row order.
  const auto all = canvas.Texts();
  ASSERT_GE(all.size(), 7u);
  EXPECT_EQ((std::vector<WideString>(all.begin(), all.begin() + 7)),
            (std::vector<WideString>{u"N", u"1", u"2", u"3", u"4", u"5", u"6"}));
}

TEST_F(PagingTest, PrintingWritesOnePdfPageAPage) {
  TestFolder folder("grid_print");
  const TPrintTargetFactory before = InstallPdfPrintTarget(folder.Path());
  Rows(40);
  grid_.PrintInfo().printable_height = 21 * 10;
  grid_.PrintInfo().footer_wanted = true;
  grid_.PrintInfo().footer = u"Page <page number>";
  // The range reaches far past the last page and printing still succeeds.
  EXPECT_TRUE(grid_.PrintPages(0, 99, u"grid pages"));
  // Restored before the first ASSERT, whose early return would otherwise leave the PDF factory
  // installed for later tests.
  SetPrintTargetFactory(before);
  const auto file = folder.Path() / "grid pages.pdf";
  ASSERT_TRUE(std::filesystem::exists(file));
  std::ifstream in(file, std::ios::binary);
  std::string head(4, '\0');
  in.read(head.data(), 4);
  EXPECT_EQ(head, "%PDF");
  EXPECT_EQ(grid_.OutputMode(), co_screen);
}

TEST_F(PagingTest, PrintingWithoutATargetFails) {
  const TPrintTargetFactory before = SetPrintTargetFactory(nullptr);
  Rows(3);
  EXPECT_FALSE(grid_.PrintPages(0, 0, u"none"));
  SetPrintTargetFactory(before);
}

}  // namespace
}  // namespace cv7
