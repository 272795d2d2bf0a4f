/*
 * Prints to PDF files in a temporary folder and checks their names, pages and text, and that an
 * unfinished print leaves an earlier file alone. A print runs through BeginDoc, NewPage for each
 * page, and EndDoc. The finished file is read back with the pdfinfo and pdftotext programs, run
 * through Output, with Field picking single values out of the report.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/ui/cairo/pdf_print_target.h"
#include "tests/support/test_folder.h"

namespace cv7 {
namespace {

std::string Output(const std::string& command) {
  // Stays empty if the command cannot be started or prints nothing; the test below takes an empty
  // pdfinfo report to mean that the program is not installed.
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
  }
  return out;
}

// The value of a "Name:   value" line of pdfinfo's report.
std::string Field(const std::string& report, const std::string& name) {
  // The leading newline ties the name to the start of a line, so a name inside another line does
  // not match; the report's first line can therefore not be looked up.
  const std::size_t at = report.find("\n" + name + ":");
  if (at == std::string::npos) return {};
  // The 2 stands for the newline and the colon: for "Pages" the search for the value starts 7
  // characters after the match.
  const std::size_t start = report.find_first_not_of(' ', at + name.size() + 2);
  return report.substr(start, report.find('\n', start) - start);
}

std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(PdfPrintTarget, TitlesGiveNamesInsideTheFolder) {
  const struct {
    std::u16string title;
    std::u16string name;
  } cases[] = {
      {u"Concordance", u"Concordance.pdf"},
      {u"a/b", u"a_b.pdf"},
      {u"../x", u"_._x.pdf"},
      {u"", u"print.pdf"},
      {u"tab\there", u"tab_here.pdf"},
      {std::u16string(200, u'w'), std::u16string(120, u'w') + u".pdf"},
  };
  // In "../x" only the leading dot and the slash are replaced, giving "_._x". Long titles are cut
  // to 120 characters before the extension is added.
  for (const auto& c : cases) EXPECT_EQ(PdfFileNameForTitle(c.title), c.name);
}

TEST(PdfPrintTarget, PagesOfTheAskedSizeAndResolutionBecomeOnePdf) {
  TestFolder folder("print");
  // NewPrintTarget uses the installed factory; the previous one is kept so that later tests get it
  // back.
  const TPrintTargetFactory old = InstallPdfPrintTarget(folder.Path());
  {
    std::unique_ptr<IPrintTarget> target = NewPrintTarget();
    ASSERT_TRUE(target);
    EXPECT_EQ(target->NewPage(), nullptr);  // no document yet
    // A4 at 300 pixels per inch.
    ASSERT_TRUE(target->BeginDoc(u"Word list", 2480, 3508, 300));
    for (const char16_t* text : {u"first page", u"second page"}) {
      TCanvas* page = target->NewPage();
      ASSERT_NE(page, nullptr);
      page->Font.Size = 40;
      page->TextOut(200, 200, text);
    }
    ASSERT_TRUE(target->EndDoc());
  }
  SetPrintTargetFactory(old);
  const auto pdf = folder.Path() / "Word list.pdf";
  ASSERT_TRUE(std::filesystem::exists(pdf));
  EXPECT_FALSE(std::filesystem::exists(folder.Path() / "Word list.pdf.cv7print"));
  // The quotes are needed because the file name contains a space.
  const std::string info = Output("pdfinfo '" + pdf.string() + "' 2>/dev/null");
  if (info.empty()) GTEST_SKIP() << "pdfinfo (poppler-utils) is not installed";
  EXPECT_EQ(Field(info, "Pages"), "2");
  // Pixels become points at 72 per inch: 2480 * 72 / 300 = 595.2 and 3508 * 72 / 300 = 841.92.
  EXPECT_EQ(Field(info, "Page size"), "595.2 x 841.92 pts (A4)");
  const std::string text = Output("pdftotext '" + pdf.string() + "' - 2>/dev/null");
  EXPECT_NE(text.find("first page"), std::string::npos);
  EXPECT_NE(text.find("second page"), std::string::npos);
}

TEST(PdfPrintTarget, AnUnfinishedOrImpossibleDocumentLeavesTheOldFile) {
  TestFolder folder("print");
  const auto old_file = folder.Path() / "Report.pdf";
  { std::ofstream(old_file, std::ios::binary) << "the earlier print"; }
  {
    TPdfPrintTarget target(folder.Path());
    // A zero width or resolution is refused, and since neither call opened a document EndDoc fails
    // too. The same target can still begin a valid one afterwards.
    EXPECT_FALSE(target.BeginDoc(u"Report", 0, 100, 300));
    EXPECT_FALSE(target.BeginDoc(u"Report", 100, 100, 0));
    EXPECT_FALSE(target.EndDoc());
    ASSERT_TRUE(target.BeginDoc(u"Report", 100, 100, 72));
    ASSERT_NE(target.NewPage(), nullptr);
    // The target goes before EndDoc: the print is abandoned.
  }
  // The title "Report" maps to this very file, so the abandoned print must have written elsewhere,
  // and its .cv7print file must be gone as well.
  EXPECT_EQ(ReadAll(old_file), "the earlier print");
  EXPECT_FALSE(std::filesystem::exists(folder.Path() / "Report.pdf.cv7print"));

  TPdfPrintTarget nowhere(folder.Path() / "missing");
  // The target does not create a missing folder: BeginDoc fails, and without a document there is
  // no page.
  EXPECT_FALSE(nowhere.BeginDoc(u"Report", 100, 100, 72));
  EXPECT_EQ(nowhere.NewPage(), nullptr);
}

}  // namespace
}  // namespace cv7
