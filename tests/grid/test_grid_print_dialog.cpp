// The grid's own preview form and printing through the print dialog: pages
// written as PDF by the PDF print target and read back with poppler's tools.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "../support/dialog_globals.h"
#include "../support/test_folder.h"
#include "grid/cv_adv_string_grid.h"
#include "grid/print_preview.h"
#include "grid_test_list.h"
#include "platform/dialog_service.h"
#include "platform/ui/cairo/cairo_canvas.h"
#include "platform/ui/cairo/pdf_print_target.h"
#include "platform/ui/recording_canvas.h"
#include "suite/general/my_types.h"

namespace cv7 {
namespace {

using namespace test;

// A page drawn on a cairo recording, replayed where the preview paints.
class TRecordedPicture : public IGridPicture {
 public:
  TRecordedPicture(std::int32_t w, std::int32_t h) : canvas_(TCairoCanvas::ForRecording(w, h)) {}
  TCanvas& Canvas() override { return *canvas_; }
  std::string Svg() override { return "<svg/>"; }
  bool ReplayOn(TCanvas& target, double x, double y, double scale) override {
    auto* cairo = dynamic_cast<TCairoCanvas*>(&target);
    if (!cairo) return false;
    cairo->Replay(*canvas_, x, y, scale);
    return true;
  }

 private:
  std::unique_ptr<TCairoCanvas> canvas_;
};

std::string Output(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
  }
  return out;
}

// The shell prints where it finds a tool and nothing when there is none. Both are needed: one
// counts pages, the other reads their text.
bool HavePoppler() { return !Output("command -v pdfinfo").empty() && !Output("command -v pdftotext").empty(); }

// A sheet of paper at 96 pixels per inch (printer and screen alike) with
// margins of 2.54 cm (96 pixels).
TCVPrinter_rec Paper(std::int32_t width_mm, std::int32_t height_mm) {
  // At 96 pixels per inch A4 comes to 794 x 1123 pixels: 210 / 25.4 * 96 = 793.7 and 297 / 25.4 *
  // 96 = 1122.52. The units must be set before the margins, as rec.Units() is passed along with
  // them.
  TCVPrinter_rec rec;
  SetPrinterPageGeometry(rec, width_mm, height_mm, 96, 96);
  SetPrinterUnitsToDefault(rec, pmu_centimetres);
  SetPrinterSizesToMargins(rec.LeftMargin(), rec.TopMargin(), rec.RightMargin(), rec.BottomMargin(), rec.Units(), rec);
  ComputePtoS_and_StoPRatios(rec);
  return rec;
}

// What the scripted print dialog hands back. The page numbers count from 1 and are given here only
// with prPageNums.
DialogAnswer PrintAnswer(TModalResult result, TPrintRange range, std::int32_t printer = 0, std::int32_t from = 0,
                         std::int32_t to = 0) {
  DialogAnswer answer;
  answer.result = result;
  TPrintDialogSetup setup;
  setup.range = range;
  setup.from_page = from;
  setup.to_page = to;
  setup.printer_index = printer;
  answer.print_setup = setup;
  return answer;
}

// Each test runs with PDF files in place of a printer and cairo recordings as preview pages. The
// print target, the picture maker, the zoom and the printer index outlast a test, so SetUp keeps
// the first three and TearDown puts them back, also after a failed ASSERT; the printer index
// simply returns to 0.
class GridPrintDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    before_target_ = InstallPdfPrintTarget(folder_.Path());
    before_maker_ = GridPictureMaker();
    GridPictureMaker() = [](std::int32_t w, std::int32_t h) -> std::unique_ptr<IGridPicture> {
      return std::make_unique<TRecordedPicture>(w, h);
    };
    zoom_ = SharedPreviewZoom();
    SetPrinterIndex(0);
  }
  void TearDown() override {
    SetPrintTargetFactory(before_target_);
    GridPictureMaker() = before_maker_;
    SharedPreviewZoom() = zoom_;
    SetPrinterIndex(0);
  }
  // A grid named "Grid" of entries rows of 20 pixels (21 with the line).
  std::unique_ptr<TCVAdvStringGrid> NewGrid(std::int32_t entries) {
    // The grid gets only a raw pointer to list_, and the next call replaces that list, so an
    // earlier grid must be gone by then.
    list_ = TGridTestList::Make();
    for (std::int32_t i = 0; i < entries; ++i) list_->AddWord(u"w" + IntToStr(i), i);
    auto grid = std::make_unique<TCVAdvStringGrid>(nullptr, u"Grid");
    grid->MatchGridToListType(lt_word_list, 0, list_.get());
    // The limits are widened first so that a height of 20 lies inside them; clearing the odd
    // heights lets the default hold for the rows.
    grid->Model().SetRowHeightLimits(4, 2000);
    grid->Model().SetDefaultRowHeight(20);
    grid->Model().ClearOddRowHeights();
    grid->Model().SetRowHeight(0, 20);
    return grid;
  }
  // The owner keeps the printer record: gives it to the grid and takes
  // back what the preview changed.
  void OwnRecord(TCVAdvStringGrid& grid, const TCVPrinter_rec& rec) {
    // The grid works from a copy of record_, and changes come back through the second handler.
    // Both handlers hold the fixture's address, so the grid must not outlive it.
    record_ = rec;
    grid.fOnGetPrinterInfo = [this](TCVAdvStringGrid&) { return record_; };
    grid.fOnSetPrinterInfo = [this](TCVAdvStringGrid&, TCVPrinter_rec& changed) { record_ = changed; };
  }
  // Named after the grid, so each print in a test writes the same file; tests that print more than
  // once remove it in between.
  std::filesystem::path Pdf() const { return folder_.Path() / "Grid.pdf"; }
  // Gives -1 when there is no page count to read, as with a missing file. The 6 skips "Pages:" and
  // stoi passes over the blanks after it.
  std::int32_t PdfPages() const {
    const std::string info = Output("pdfinfo '" + Pdf().string() + "'");
    const std::size_t at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
  }
  // The page is counted within the PDF, which differs from the grid's page when a print starts
  // later than page 1.
  std::string PageText(std::int32_t page) const {
    const std::string p = std::to_string(page);
    return Output("pdftotext -f " + p + " -l " + p + " '" + Pdf().string() + "' -");
  }

  TestFolder folder_{"grid_print_dialog"};
  DialogGlobals globals_{""};
  TPrintTargetFactory before_target_;
  GridPictureFactory before_maker_;
  std::int32_t zoom_ = 50;
  std::unique_ptr<TGridTestList> list_;
  TCVPrinter_rec record_;
};

// The heading takes a row too: 115 entries make 116 rows and 12 pages of ten, 99 make exactly 100
// rows and 10 pages. Ten pages still print without a question; twelve do not.
TEST_F(GridPrintDialogTest, AllOfMoreThanTenPagesIsPrintedOnlyOnceConfirmed) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils are needed";
  struct TCase {
    std::int32_t entries;
    TModalResult sure;
    std::int32_t pages;
    const char16_t* caption;
    bool asked;
    bool printed;
  };
  const TCase cases[] = {
      {115, mrNo, 12, u"Beware: all pages = 12 pages to print!", true, false},
      {115, mrYes, 12, u"Beware: all pages = 12 pages to print!", true, true},
      {99, mrNo, 10, u"All pages = 10 pages to print", false, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.entries);
    SCOPED_TRACE(c.sure);
    std::filesystem::remove(Pdf());
    auto grid = NewGrid(c.entries);
    grid->PrintInfo().printable_width = 600;
    grid->PrintInfo().printable_height = 21 * 10;  // ten rows a page
    ScriptedDialogService dialogs;
    dialogs.QueueAnswer(PrintAnswer(mrOk, TPrintRange::prAllPages));
    // Answers are used in the order queued, so this one goes to the question after the dialog;
    // with 10 pages it is not asked for.
    dialogs.QueueAnswer(c.sure);
    ASSERT_TRUE(grid->HandleCommand(5004));
    EXPECT_EQ(grid->PrintTotalPages(), c.pages);
    const auto asked = dialogs.Requests();
    ASSERT_EQ(asked.size(), c.asked ? 2u : 1u);
    EXPECT_EQ(asked[0].caption, c.caption);
    ASSERT_TRUE(asked[0].print_setup.has_value());
    EXPECT_EQ(asked[0].print_setup->range, TPrintRange::prPageNums);  // the current page is offered
    EXPECT_EQ(asked[0].print_setup->from_page, 1);
    EXPECT_EQ(asked[0].print_setup->max_page, c.pages);
    if (c.asked) {
      EXPECT_NE(asked[1].text.find(u"print " + IntToStr(c.pages) + u" pages"), WideString::npos);
    }
    EXPECT_EQ(std::filesystem::exists(Pdf()), c.printed);
    if (c.printed) {
      EXPECT_EQ(PdfPages(), c.pages);
    }
    // The grid must be back to drawing for the screen whether or not it printed.
    EXPECT_EQ(grid->OutputMode(), co_screen);
  }
}

TEST_F(GridPrintDialogTest, APageRangeAndTheSelectionPrintWhatTheyChose) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils are needed";
  auto grid = NewGrid(40);
  grid->PrintInfo().printable_width = 600;
  grid->PrintInfo().printable_height = 21 * 10;
  {
    ScriptedDialogService dialogs;
    // Pages 2 and 3 of the grid become pages 1 and 2 of the PDF. Grid row 10 shows w9 because the
    // heading is row 0 and the words start at w0.
    dialogs.QueueAnswer(PrintAnswer(mrOk, TPrintRange::prPageNums, 0, 2, 3));
    grid->HandleCommand(5004);
    EXPECT_EQ(PdfPages(), 2);
    EXPECT_NE(PageText(1).find("w9"), std::string::npos);  // page 2 starts at grid row 10
  }
  std::filesystem::remove(Pdf());
  grid->Model().SetCurrent(TGridCoord{1, 12});
  // Rows 12 and 13 hold w11 and w12. The word w13 is in row 14 of the same page, so its absence
  // shows that the selection, not the whole page, was printed.
  grid->Model().SetSelection(TGridRect{1, 12, 1, 13});
  {
    ScriptedDialogService dialogs;
    dialogs.QueueAnswer(PrintAnswer(mrOk, TPrintRange::prSelection));
    grid->HandleCommand(5004);
    EXPECT_EQ(PdfPages(), 1);
    const std::string text = PageText(1);
    EXPECT_NE(text.find("w11"), std::string::npos);
    EXPECT_EQ(text.find("w13"), std::string::npos);  // only the selected rows of the page
  }
}

TEST_F(GridPrintDialogTest, AnotherPrinterChosenRebuildsThePreviewAndPrintsNothing) {
  // OK and Cancel are expected to end alike: the printer index has changed, so the preview comes
  // up for the new paper and nothing is printed.
  for (TModalResult result : {mrOk, mrCancel}) {
    SCOPED_TRACE(result);
    SetPrinterIndex(0);
    auto grid = NewGrid(200);
    // Printer 0 has A4 paper (44 rows a page), printer 1 A5 (28 rows).
    grid->fOnGetPrinterInfo = [](TCVAdvStringGrid&) { return PrinterIndex() == 0 ? Paper(210, 297) : Paper(148, 210); };
    grid->fPrintInfo = Paper(210, 297);
    // 201 rows at 44 a page take 5 pages. A5 is 794 pixels high; less 192 for the margins that
    // leaves 602, or 28 rows of 21, and so 8 pages.
    grid->ComputePages();
    EXPECT_EQ(grid->PrintTotalPages(), 5);
    ScriptedDialogService dialogs;
    dialogs.QueueAnswer(PrintAnswer(result, TPrintRange::prAllPages, 1));
    ASSERT_TRUE(grid->HandleCommand(5004));
    EXPECT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_EQ(PrinterIndex(), 1);
    EXPECT_FALSE(std::filesystem::exists(Pdf()));
    ASSERT_NE(grid->PrintPreviewForm(), nullptr);
    EXPECT_TRUE(grid->PrintPreviewForm()->Visible);
    EXPECT_EQ(grid->PrintTotalPages(), 8);  // paged for the new printer's paper
    EXPECT_EQ(grid->PrintInfo().printable_height, 794);
  }
}

TEST_F(GridPrintDialogTest, TheLandscapeButtonGivesLandscapePages) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils are needed";
  auto grid = NewGrid(100);
  OwnRecord(*grid, Paper(210, 297));
  ASSERT_TRUE(grid->HandleCommand(5005));
  TPrintPreview& form = *grid->PrintPreviewForm();
  EXPECT_EQ(form.Caption, u"Grid.pdf (Portrait)");
  form.LandscapeClicked();
  EXPECT_EQ(record_.Orientation(), po_landscape);  // the owner heard of it
  EXPECT_EQ(form.Caption, u"Grid.pdf (Landscape)");
  EXPECT_EQ(grid->PrintInfo().printable_width, 1123);
  EXPECT_EQ(grid->PrintInfo().printable_height, 794);
  ScriptedDialogService dialogs;
  dialogs.QueueAnswer(PrintAnswer(mrOk, TPrintRange::prAllPages));
  form.PrintClicked();
  EXPECT_EQ(PdfPages(), 4);  // 28 rows a landscape page
  const std::string info = Output("pdfinfo '" + Pdf().string() + "'");
  const std::size_t at = info.find("Page size:");
  ASSERT_NE(at, std::string::npos);
  double width = 0, height = 0;
  // The 10 and the 3 step over "Page size:" and " x "; reading a double stops at the first
  // character that is no part of the number.
  std::istringstream(info.substr(at + 10)) >> width;
  std::istringstream(info.substr(info.find(" x ", at) + 3)) >> height;
  EXPECT_GT(width, height) << info;
  // A PDF measures in points, 72 to the inch, so 297 mm is 841.9. The tolerance takes in rounding
  // to whole pixels: 1123 at 96 per inch is 842.25 points.
  EXPECT_NEAR(width, 297 / 25.4 * 72, 1.0);
  form.PortraitClicked();
  EXPECT_EQ(grid->PrintInfo().printable_height, 1123);
  EXPECT_EQ(form.Caption, u"Grid.pdf (Portrait)");
  form.ColourClicked();
  EXPECT_TRUE(record_.Monochrome());
  EXPECT_TRUE(grid->PrintInfo().monochrome);
  EXPECT_EQ(form.ColourButton().Tag, 262);
}

TEST_F(GridPrintDialogTest, APreviewOfAFinePrinterShowsThePaperAtScreenSize) {
  auto grid = NewGrid(3);
  TCVPrinter_rec rec;
  // The printer has 300 pixels per inch and the screen 96, so the two sizes differ: 297 mm is 3508
  // printer pixels but 1123 on screen.
  SetPrinterPageGeometry(rec, 210, 297, 300, 96);
  SetPrinterUnitsToDefault(rec, pmu_centimetres);
  SetPrinterSizesToMargins(rec.LeftMargin(), rec.TopMargin(), rec.RightMargin(), rec.BottomMargin(), rec.Units(), rec);
  ComputePtoS_and_StoPRatios(rec);
  OwnRecord(*grid, rec);
  ASSERT_TRUE(grid->HandleCommand(5005));
  EXPECT_EQ(grid->PrintInfo().printable_height, 3508);  // paged in the printer's pixels
  SharedPreviewZoom() = 100;
  auto image = TCairoCanvas::ForImage(1000, 1200);
  // The cells are drawn at screen size, so the paper is too.
  EXPECT_EQ(grid->PrintPreviewForm()->PaintPage(*image, TSize{1000, 1200}).image, Rect(0, 0, 794, 1123));
  const TBitmap page = image->CopyToBitmap(Rect(0, 0, 1000, 1200));
  // The hatch lines fit multiples of 8. Column 88 is one and lies inside the 96-pixel margin; row
  // 601 is just off a horizontal line, so the vertical one must give the colour.
  EXPECT_EQ(page.PixelColour(88, 601), RGB(192, 220, 192));  // the margin, hatched
  bool text_inside = false;  // the first row's ink starts inside the margins
  for (std::int32_t x = 96; x < 400 && !text_inside; ++x)
    for (std::int32_t y = 96; y < 120 && !text_inside; ++y) text_inside = page.PixelColour(x, y) != clWhite;
  EXPECT_TRUE(text_inside);
  // Column 800 is just past the paper's 794 and is a multiple of 8, so a hatch running on would be
  // seen there.
  for (std::int32_t y = 0; y < 1123; y += 7) EXPECT_EQ(page.PixelColour(800, y), clWhite) << y;  // nothing past the paper
}

TEST_F(GridPrintDialogTest, HeaderAndFooterEditsGoOnEveryPage) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils are needed";
  auto grid = NewGrid(100);
  OwnRecord(*grid, Paper(210, 297));
  ASSERT_TRUE(grid->HandleCommand(5005));
  TPrintPreview& form = *grid->PrintPreviewForm();
  form.EditHeader().Text = u"Corpus header 100%";
  // Entering the edit takes over its text and must also leave the header switched on in the
  // owner's record.
  form.HeaderEditEnter();
  form.EditFooter().Text = u"Page <page number>";
  form.FooterEditEnter();
  EXPECT_TRUE(record_.HeaderWanted());
  EXPECT_EQ(record_.FooterText(), u"Page <page number>");
  ScriptedDialogService dialogs;
  dialogs.QueueAnswer(PrintAnswer(mrOk, TPrintRange::prAllPages));
  form.PrintClicked();
  ASSERT_EQ(PdfPages(), 3);  // 41 rows a page beside the header and footer
  for (std::int32_t page = 1; page <= 3; ++page) {
    const std::string text = PageText(page);
    EXPECT_NE(text.find("Corpus header 100%"), std::string::npos) << page;
    EXPECT_NE(text.find("Page " + std::to_string(page) + " / 3"), std::string::npos) << page;
  }
  // An unticked "Show" box takes its line off.
  form.CheckBoxHeaderVisible().Checked = false;
  form.CheckBoxFooterVisible().Checked = true;
  form.ShowBoxesClicked();
  EXPECT_FALSE(record_.HeaderWanted());
  EXPECT_TRUE(record_.FooterWanted());
}

TEST_F(GridPrintDialogTest, TheBlankPageIsCrossHatchedOutsideTheMargins) {
  auto grid = NewGrid(3);
  OwnRecord(*grid, Paper(210, 297));
  ASSERT_TRUE(grid->HandleCommand(5005));
  SharedPreviewZoom() = 100;
  auto image = TCairoCanvas::ForImage(794, 1123);
  EXPECT_EQ(grid->PrintPreviewForm()->PaintPage(*image, TSize{794, 1123}).image, Rect(0, 0, 794, 1123));
  const TBitmap page = image->CopyToBitmap(Rect(0, 0, 794, 1123));
  const TColor hatch = RGB(192, 220, 192);
  EXPECT_EQ(page.PixelColour(40, 601), hatch);   // a hatch line in the left margin
  EXPECT_EQ(page.PixelColour(44, 601), clWhite);  // between the lines
  EXPECT_EQ(page.PixelColour(400, 1104), hatch);  // the bottom margin
  EXPECT_EQ(page.PixelColour(400, 900), clWhite);  // inside the margins
  // Column 400 and row 904 are both multiples of 8, so a hatch line would show here if the white
  // did not cover it.
  EXPECT_EQ(page.PixelColour(400, 904), clWhite);

  // In landscape the record's rectangles lie on their side before the page
  // is drawn, and once is enough.
  TCVPrinter_rec rec = Paper(210, 297);
  SetOrientation(po_landscape, rec);
  TPrintPreview form(nullptr, nullptr, {}, &rec);
  TRecordingCanvas canvas;
  form.PrepareBlankPage(canvas);
  form.PrepareBlankPage(canvas);
  EXPECT_EQ(rec.PageRectMM(), (TPrintRect{0, 0, 297, 210}));
  EXPECT_EQ(rec.PrintableWidth(), 1123 - 192);
  const auto fills = canvas.OpsOf(TCanvasOpKind::FillRect);
  // Two calls of two fills each: the hatch over the whole page, then white inside the margins.
  ASSERT_EQ(fills.size(), 4u);
  EXPECT_EQ(fills[0].brush.Style, TBrushStyle::bsCross);
  EXPECT_EQ(fills[0].brush.Color, hatch);
  EXPECT_EQ(fills[0].rect, Rect(0, 0, 1123, 794));
  EXPECT_EQ(fills[1].brush.Color, clWhite);
  // The white reaches slightly past the margins: 93 rather than 96 at left and top, 1029 and 700
  // rather than 1123 - 96 = 1027 and 794 - 96 = 698.
  EXPECT_EQ(fills[1].rect, Rect(93, 93, 1029, 700));
}

TEST_F(GridPrintDialogTest, ThePreviewCommandMakesShowsAndFreesTheGridsOwnForm) {
  auto grid = NewGrid(5);
  OwnRecord(*grid, Paper(210, 297));
  std::vector<std::pair<TPrintPreview*, bool>> heard;
  grid->fOnNotifyDadReFormColour = [&heard](TCVAdvStringGrid&, TCVAdvStringGrid::TDadNotifiedForm form, bool made) {
    ASSERT_TRUE(std::holds_alternative<TPrintPreview*>(form));
    heard.emplace_back(std::get<TPrintPreview*>(form), made);
  };
  EXPECT_EQ(grid->PrintPreviewForm(), nullptr);
  ASSERT_TRUE(grid->HandleCommand(5005));
  // The second command must reuse the form: it is shown twice but announced once.
  ASSERT_TRUE(grid->HandleCommand(5005));
  TPrintPreview* form = grid->PrintPreviewForm();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->CellHandler(), &grid->PreviewHandler());
  EXPECT_TRUE(form->Visible);
  EXPECT_EQ(form->Shows, 2);
  EXPECT_TRUE(form->HasPage());
  EXPECT_EQ(form->Caption, u"Grid.pdf (Portrait)");
  ASSERT_EQ(heard.size(), 1u);  // made once
  EXPECT_EQ(heard[0], std::make_pair(form, true));
  ASSERT_TRUE(grid->fOnGetSaveAsCharacters);
  EXPECT_EQ(grid->fOnGetSaveAsCharacters(*grid), list_->SaveAsCharacters());
  // Freed by hand so that the handler can still write to heard, and so that NewGrid below may
  // replace the list.
  grid.reset();
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[1], std::make_pair(form, false));

  // Nothing beyond the fixed column: the empty caption.
  auto narrow = NewGrid(5);
  // 580 of the 600 printable pixels go to the fixed column, and the 20 left are too few for a
  // column after it.
  narrow->Model().SetColWidth(0, 580);
  narrow->PrintInfo().printable_width = 600;
  narrow->PrintInfo().printable_height = 400;
  ASSERT_TRUE(narrow->HandleCommand(5005));
  EXPECT_EQ(narrow->PrintPreviewForm()->Caption, u"Empty print preview");
}

}  // namespace
}  // namespace cv7
