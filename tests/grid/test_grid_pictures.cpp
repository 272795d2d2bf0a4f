// Pictures of a grid for a developer to look at (PNG and PDF under the
// build's pictures folder), and a long print checked with poppler's tools.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "../support/test_folder.h"
#include "grid/cv_adv_string_grid.h"
#include "grid/print_preview.h"
#include "grid_test_list.h"
#include "platform/ui/cairo/cairo_canvas.h"
#include "platform/ui/cairo/pdf_print_target.h"
#include "suite/general/julian_date_routines.h"
#include "suite/general/my_types.h"

namespace cv7 {
namespace {

using namespace test;

std::filesystem::path PicturesDir() {
  std::filesystem::path dir = CV7_PICTURES_DIR;
  std::filesystem::create_directories(dir);
  return dir;
}

// A picture on a cairo recording, kept for replaying at any zoom.
class TCairoPicture : public IGridPicture {
 public:
  TCairoPicture(std::int32_t w, std::int32_t h, std::filesystem::path scratch)
      : canvas_(TCairoCanvas::ForRecording(w, h)), scratch_(std::move(scratch)) {}
  TCanvas& Canvas() override { return *canvas_; }
  // The recording goes out to the scratch file and is read back as text, so each call overwrites
  // that file. A failed save gives an empty string.
  std::string Svg() override {
    if (!canvas_->SaveRecordingAsSvg(scratch_, 1.0)) return {};
    std::ifstream in(scratch_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  TCairoCanvas& Recording() { return *canvas_; }
  // Only another cairo canvas can take the recording; for any other target nothing is drawn and
  // false tells the caller so.
  bool ReplayOn(TCanvas& target, double x, double y, double scale) override {
    auto* cairo = dynamic_cast<TCairoCanvas*>(&target);
    if (!cairo) return false;
    cairo->Replay(*canvas_, x, y, scale);
    return true;
  }

 private:
  std::unique_ptr<TCairoCanvas> canvas_;
  std::filesystem::path scratch_;
};

// Runs the command through the shell and joins what it writes to standard output. The exit status
// is dropped, so a command that fails shows up only as missing text.
std::string Output(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
  }
  return out;
}

class GridPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 30; ++i) list_->AddWord(u"word" + IntToStr(i), 1000 - 17 * i);
    list_->SetHits(0, {10, 11, 12, 400, 800, 990});
    list_->SetHits(1, {100, 500, 501, 502, 503, 700});
    TTimelineDrawData t;
    t.kind = tb_month;
    // The half is added before the cast cuts off the fraction, so a value ending in .5 moves up to
    // the next whole day.
    t.start_day = static_cast<std::int32_t>(YearMonthDayToJulianAddingConst({2023, 10, 1}) + 0.5);
    // The first values run 1, 3, 5, 2, 4, 1 and the second 10 to 25, so the highest first value
    // meets largest_first while the second ones stay below largest_second.
    for (int m = 0; m < 6; ++m) t.periods.push_back({(m * 7) % 5 + 1, 10 + m * 3});
    t.largest_first = 5;
    t.largest_second = 30;
    list_->timelines[0] = std::make_shared<TTimelineDrawData>(t);
    list_->timelines[2] = std::make_shared<TTimelineDrawData>(t);
    list_->GridHeadings()->HeadingAt(gFreq)->SetSortMark(1);
    list_->ComputeColumnTotals(2);
    grid_.MatchGridToListType(lt_word_list, 0, list_.get());
    grid_.Set_PreferredLinesPerRow(2);
    grid_.Model().SetRowHeight(8, 44);
    grid_.Model().SetRowHeight(10, 44);
    // Rows 1 to 4 each show one special state. All three fields are set on every call, so a record
    // used for several cells carries nothing over from an earlier row.
    grid_.fOnDataTweak = [](TCVAdvStringGrid&, std::int32_t, std::int32_t, std::int32_t row, Byte,
                            drawgrid_data_rec& d) {
      d.matched = row == 1;
      d.has_joins = row == 2;
      d.mark = row == 3 ? kCellMarkFirst : row == 4 ? kCellMarkLater : kCellMarkNone;
    };
  }
  TestFolder scratch_{"grid_pictures"};
  // Declared before grid_, which is given the raw pointer: members are destroyed in reverse order,
  // so the list outlives the grid.
  std::unique_ptr<TGridTestList> list_ = TGridTestList::Make();
  TCVAdvStringGrid grid_{nullptr, u"Grid"};
};

TEST_F(GridPictures, AWordListGridToPngAndPdf) {
  auto png = TCairoCanvas::ForImage(1000, 500);
  grid_.Paint(*png, 1000, 500);
  EXPECT_TRUE(png->SavePng(PicturesDir() / "grid_word_list.png"));
  auto pdf = TCairoCanvas::ForPdf(PicturesDir() / "grid_word_list.pdf", 1000, 500);
  ASSERT_NE(pdf, nullptr);
  grid_.Paint(*pdf, 1000, 500);
  EXPECT_TRUE(pdf->Finish());
}

// The page painted by the preview must equal its own recording replayed directly at the same zoom.
TEST_F(GridPictures, APreviewPageAtHalfAndFullSize) {
  TCairoPicture* last = nullptr;
  std::vector<std::unique_ptr<TCairoPicture>> kept;
  const GridPictureFactory before = GridPictureMaker();
  grid_.PrintInfo().printable_width = 794;
  grid_.PrintInfo().printable_height = 1123;
  grid_.PrintInfo().margins = Rect(40, 40, 40, 40);
  grid_.PrintInfo().header_wanted = grid_.PrintInfo().footer_wanted = true;
  grid_.PrintInfo().header = u"Word list";
  grid_.PrintInfo().footer = u"Page <page number>";
  // The preview keeps the page; the test keeps the recording to replay it.
  GridPictureMaker() = [&](std::int32_t w, std::int32_t h) -> std::unique_ptr<IGridPicture> {
    // The vector owns the pictures through pointers, so a borrowed pointer stays good when the
    // vector grows.
    kept.push_back(std::make_unique<TCairoPicture>(w, h, scratch_.Path() / "page.svg"));
    last = kept.back().get();
    struct TBorrowed : IGridPicture {
      TCairoPicture* p;
      explicit TBorrowed(TCairoPicture* q) : p(q) {}
      TCanvas& Canvas() override { return p->Canvas(); }
      std::string Svg() override { return p->Svg(); }
      bool ReplayOn(TCanvas& target, double x, double y, double scale) override {
        return p->ReplayOn(target, x, y, scale);
      }
    };
    return std::make_unique<TBorrowed>(last);
  };
  grid_.PrintPreview();
  ASSERT_NE(grid_.PrintPreviewForm(), nullptr);
  TPrintPreview& preview = *grid_.PrintPreviewForm();
  EXPECT_NE(preview.PageSvg().find("<svg"), std::string::npos);
  const std::int32_t zoom_before = SharedPreviewZoom();
  for (int zoom : {50, 100}) {
    // The preview replays its page at the zoom onto the screen's canvas.
    SharedPreviewZoom() = zoom;
    // At 50 per cent 794 x 1123 becomes 397 x 562, since (56150 + 50) / 100 = 562; at 100 it stays
    // as it is.
    const TSize client{(794 * zoom + 50) / 100, (1123 * zoom + 50) / 100};  // rounded, as the preview does
    auto image = TCairoCanvas::ForImage(client.cx, client.cy);
    EXPECT_EQ(preview.PaintPage(*image, client).image, Rect(0, 0, client.cx, client.cy));
    auto direct = TCairoCanvas::ForImage(client.cx, client.cy);
    // Dividing by 100.0 keeps the fraction; whole-number division would turn 50 into a scale of 0.
    direct->Replay(last->Recording(), 0, 0, zoom / 100.0);
    EXPECT_EQ(image->CopyToBitmap(Rect(0, 0, client.cx, client.cy)),
              direct->CopyToBitmap(Rect(0, 0, client.cx, client.cy)));
    EXPECT_TRUE(image->SavePng(PicturesDir() / ("grid_preview_" + std::to_string(zoom) + ".png")));
  }
  // The zoom and the maker are shared with later tests, and this maker refers to locals that end
  // with the test.
  SharedPreviewZoom() = zoom_before;
  GridPictureMaker() = before;
}

// 9,999 words and the heading make 10,000 rows; at 21 pixels a row, ten fill 210 of the 231 pixels
// and the last 21 are left for the footer.
TEST(GridLongPrint, AThousandPagesWithTheirFooters) {
  if (Output("command -v pdfinfo").empty() || Output("command -v pdftotext").empty())
    GTEST_SKIP() << "poppler-utils are needed";
  TestFolder folder("grid_long_print");
  const TPrintTargetFactory before = InstallPdfPrintTarget(folder.Path());
  auto list = TGridTestList::Make();
  // 1,000 pages of 10 rows (the heading row on the first).
  for (int i = 0; i < 9999; ++i) list->AddWord(u"w" + IntToStr(i), i);
  TCVAdvStringGrid grid(nullptr, u"Grid");
  grid.MatchGridToListType(lt_word_list, 0, list.get());
  grid.Model().SetDefaultRowHeight(20);
  grid.Model().SetRowHeight(0, 20);
  grid.PrintInfo().printable_width = 600;
  grid.PrintInfo().printable_height = 21 * 10 + 21;
  grid.PrintInfo().footer_wanted = true;
  grid.PrintInfo().footer = u"Page <page number>";
  ASSERT_TRUE(grid.PrintPages(0, 999, u"long print"));
  SetPrintTargetFactory(before);
  EXPECT_EQ(grid.PrintTotalPages(), 1000);
  // The file takes its name from the print's title, and the quotes keep the space in it from
  // splitting the shell's argument.
  const std::string file = (folder.Path() / "long print.pdf").string();
  EXPECT_NE(Output("pdfinfo '" + file + "'").find("Pages:           1000"), std::string::npos);
  // Reading only the last page shows both that its number has reached 1000 and that the total is
  // filled in; the dash sends the text to standard output.
  EXPECT_NE(Output("pdftotext -f 1000 -l 1000 '" + file + "' -").find("Page 1000 / 1000"), std::string::npos);
}

}  // namespace
}  // namespace cv7
