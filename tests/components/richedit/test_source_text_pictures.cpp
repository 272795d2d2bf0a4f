// Pictures for a developer to look at: a source text with key words in both
// colour schemes and greyed tags, rendered to PNG and PDF in the build
// folder (pictures/source_text_viewer.png, .pdf).
#include <gtest/gtest.h>

#include <filesystem>

#include "components/richedit/richedit_source_text_u.h"
#include "platform/ui/cairo/cairo_canvas.h"
#include "tests/support/cairo_caches.h"
#include "tests/support/test_folder.h"

namespace cv7 {
namespace {

// The look of the pictures is left to the eye, so the checks are coarse: the number of highlights,
// the width of the copied bitmap, a finished PDF and a PNG of more than 1000 bytes.
TEST(SourceTextPictures, KeyWordsInBothSchemesAndGreyedTags) {
  TestFolder folder("pictures");
  const auto text_file = folder / "verses.txt";
  WriteTestFile(text_file,
                "<v 1:1>In the beginning God created the heaven and the earth.\r\n"
                "<v 1:2>And the earth was without form, and void; and darkness was upon the face of the deep.\r\n"
                "<v 1:3>And God said, Let there be light: and there was light.\r\n"
                "<v 1:4>And God saw the light, that it was good: and God divided the light from the darkness.\r\n");
  TSourceTextRichEdit viewer(nullptr, u"viewer");
  viewer.SetBounds(0, 0, 760, 140);
  viewer.Font.Size = 10;
  // Loading comes first because the highlighting and greying below work on the text the viewer
  // holds.
  ASSERT_TRUE(viewer.LoadedASourceText(text_file, 0x0409, nullptr, false));
  viewer.SetColoursEtc(TNormalOrSpecial::Special, clNavy, RGB(255, 255, 180), CFE_BOLD);
  viewer.SetNegativeColours(clMaroon, RGB(255, 220, 220), CFE_ITALIC);
  TSimpleSearchlist kws;
  kws.Add(u"light");
  kws.Add(u"God");
  kws.Add(u"dark*", true);
  viewer.HighlightKWs(kws, nullptr);
  viewer.GreyOutAnyMarkup(nullptr, nullptr);
  // The ten are four of "light" (two each in verses 3 and 4), four of "God" (one each in verses 1
  // and 3, two in verse 4) and "darkness" in verses 2 and 4, found by "dark*". Any other count
  // stops the test before a picture is written.
  ASSERT_EQ(viewer.HighlightsFoundCount(), 10);

  std::filesystem::path dir = CV7_PICTURES_DIR;
  std::filesystem::create_directories(dir);
  auto image = TCairoCanvas::ForImage(viewer.Width(), viewer.Height());
  viewer.PaintTo(*image);
  EXPECT_TRUE(image->SavePng(dir / "source_text_viewer.png"));
  EXPECT_EQ(image->CopyToBitmap(Rect(0, 0, 760, 140)).Width(), 760);
  auto pdf = TCairoCanvas::ForPdf(dir / "source_text_viewer.pdf", viewer.Width(), viewer.Height());
  ASSERT_NE(pdf, nullptr);
  viewer.PaintTo(*pdf);
  EXPECT_TRUE(pdf->Finish());
  EXPECT_GT(std::filesystem::file_size(dir / "source_text_viewer.png"), 1000u);
}

}  // namespace
}  // namespace cv7
