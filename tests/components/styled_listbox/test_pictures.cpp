// Pictures of the list boxes rendered by the cairo canvas, left in the
// build folder (pictures/) for a developer to look at.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "components/styled_listbox/colour_list_boxes_and_combos.h"
#include "components/styled_listbox/my_styled_tms_components.h"
#include "platform/ui/cairo/cairo_canvas.h"
#include "tests/support/cairo_caches.h"

namespace cv7 {
namespace {

const std::filesystem::path kPictures = CV7_PICTURES_DIR;

// The column list box: a header, three rows, the second selected, sorted on
// its frequency column.
void DrawColumnBox(TCanvas& canvas) {
  TForm form(nullptr, u"F");
  THeaderControl& header = form.Create<THeaderControl>(u"Header");
  TStyledColumnListbox& box = form.Create<TStyledColumnListbox>(u"Box");
  // The box starts at y 22, just below the 22 pixel header, and the paint offset at the end
  // repeats that position.
  box.SetBounds(0, 22, 304, 80);
  header.SetBounds(0, 0, 304, 22);
  box.SetMeasuringCanvas(&canvas);
  box.SetHeaderControl(&header);
  box.DefineHeaders({{u"Word", 50}, {u"Freq.", 25}, {u"%", 25}}, false);
  // The handler is set before the click, so that the sort on column 1 finds one to answer it. The
  // items come afterwards, already in falling order of frequency, so the handler has nothing to
  // rearrange.
  box.OnSortTheColumn = [](TStyledColumnListbox&, std::int32_t, bool) { return true; };
  header.Click(1);
  // Tabs divide a row into its three cells, one for each header defined above.
  box.Items = ItemsFromTexts({u"the\t6,041\t5.83", u"corpus\t212\t0.20", u"concordance\t17\t0.02"});
  box.ItemIndex = 1;
  box.ItemHeight = 20;
  header.PaintTo(canvas);
  box.PaintTo(canvas, Point(0, 22));
}

void DrawColourBox(TCanvas& canvas) {
  TForm form(nullptr, u"F");
  TColourSharingListbox& box = form.Create<TColourSharingListbox>(u"Colours");
  box.SetBounds(0, 0, 304, 104);
  box.CreateWnd();
  box.ItemHeight = 20;
  box.SetShowText(ts_index | ts_hex | ts_description);
  box.ItemIndex = 2;
  // Painted from y 110 with a height of 104, the box ends at 214, the height of the picture. Row 2
  // covers 110 + 40 to 110 + 60, where the test samples y 155.
  box.PaintTo(canvas, Point(0, 110));
}

// Reads the width and height from the PNG header, where they stand as big-endian numbers at bytes
// 16 and 20: 00 00 01 30 gives 304. The buffer starts as zeros, so a file that cannot be opened
// gives 0 by 0 and fails the comparison.
std::pair<std::uint32_t, std::uint32_t> PngSize(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  unsigned char head[24] = {};
  in.read(reinterpret_cast<char*>(head), 24);
  const auto be = [&](int at) {
    return (std::uint32_t{head[at]} << 24) | (std::uint32_t{head[at + 1]} << 16) | (std::uint32_t{head[at + 2]} << 8) |
           head[at + 3];
  };
  return {be(16), be(20)};
}

// pdftotext's text of a PDF, run without a shell; nullopt when it is not installed.
std::optional<std::string> PdfText(const std::filesystem::path& pdf) {
  const std::filesystem::path out = pdf.parent_path() / (pdf.stem().string() + ".txt");
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    // The paths go as separate arguments, so blanks in them need no quoting. The call returns only
    // when the program could not be started.
    execlp("pdftotext", "pdftotext", pdf.c_str(), out.c_str(), static_cast<char*>(nullptr));
    // Leaves the child at once, without running the exit handlers it inherited from the test
    // program; 127 then reaches the parent as a failure status.
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(Pictures, ListBoxesRenderToPngAndPdf) {
  std::filesystem::create_directories(kPictures);
  const auto png = kPictures / "list_boxes.png";
  const auto pdf = kPictures / "list_boxes.pdf";
  // The colour box is filled from this shared array, so it is set before a box is made.
  MyColourArray() = WebColourArray();

  auto image = TCairoCanvas::ForImage(304, 214);
  ASSERT_TRUE(image);
  DrawColumnBox(*image);
  DrawColourBox(*image);
  ASSERT_TRUE(image->SavePng(png));
  EXPECT_EQ(PngSize(png), (std::pair<std::uint32_t, std::uint32_t>{304, 214}));
  // A pixel of the selected row (22 + 20 .. 22 + 40), left of its text.
  TForm probe(nullptr, u"P");
  // A fresh box supplies the default selection colour, so the check does not repeat its value.
  const TStyledListbox& styled = probe.Create<TStyledListbox>(u"S");
  EXPECT_EQ(image->CopyToBitmap(Rect(2, 45, 3, 46)).PixelColour(0, 0), ColorToRGB(styled.fSelectionColour));
  EXPECT_EQ(image->CopyToBitmap(Rect(2, 155, 3, 156)).PixelColour(0, 0), clBlack);  // the colour box's selected row

  auto document = TCairoCanvas::ForPdf(pdf, 304, 214);
  ASSERT_TRUE(document);
  DrawColumnBox(*document);
  DrawColourBox(*document);
  // The PDF must be finished before another program reads it.
  ASSERT_TRUE(document->Finish());
  const std::optional<std::string> text = PdfText(pdf);
  if (!text) GTEST_SKIP() << "pdftotext is not installed";
  for (const char* item : {"corpus", "concordance", "6,041", "Freq.", "AliceBlue", "003 00FFFF00 Aqua"})
    EXPECT_NE(text->find(item), std::string::npos) << item;
}

}  // namespace
}  // namespace cv7
