/*
 * Drives a TRichEditWithLinks without a window: text is set, a formatting or link call is made,
 * and the attributes are read back character by character. Link tests go through
 * FindAndSelectMailtos and ClickAt, which reports to the owner through FLinkClicked. The printing
 * tests swap in a print target that writes PDF files to a test folder, then run pdftotext and
 * pdfinfo on them, so both tools must be installed. They need a page geometry in printer_info and
 * an installed target before Print can succeed.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "components/richedit/rich_edit_with_links_u.h"
#include "platform/ui/cairo/pdf_print_target.h"
#include "platform/unicode.h"
#include "tests/support/test_folder.h"

namespace cv7 {
namespace {

using Range = std::pair<std::int32_t, std::int32_t>;

class RichEditWithLinks : public ::testing::Test {
 protected:
  // A link counts only when link flag, underline and link colour are all present, so a
  // half-applied or half-removed format shows up as a failure.
  bool IsLinkFormatted(std::int32_t pos) const {
    const TCharAttributes a = edit_.AttributesAt(pos);
    return (a.effects & CFE_LINK) && (a.effects & CFE_UNDERLINE) && a.text_colour == kLinkColour;
  }
  TRichEditWithLinks edit_{nullptr, u"links"};
};

TEST_F(RichEditWithLinks, CreatedWithItsPrinterMarginsAndAddressRecognition) {
  EXPECT_FLOAT_EQ(edit_.printer_info.LeftMargin(), 1.0f);
  EXPECT_FLOAT_EQ(edit_.printer_info.RightMargin(), 1.0f);
  EXPECT_FLOAT_EQ(edit_.printer_info.TopMargin(), 1.5f);
  EXPECT_FLOAT_EQ(edit_.printer_info.BottomMargin(), 1.0f);
  EXPECT_EQ(edit_.printer_info.Units(), 0);
  EXPECT_EQ(edit_.printer_info.PrinterPixelsPerInch(), 0);
  EXPECT_TRUE(edit_.AutoUrlDetect);
  EXPECT_TRUE(edit_.SetProperty(u"PrintHeader", TPropValue(WideString(u"H"))));
  EXPECT_EQ(edit_.fPrintHeader, u"H");
}

TEST_F(RichEditWithLinks, MailAddressesBecomeLinksBetweenBlanksAndBrackets) {
  struct Case {
    std::u16string text;
    Range link;  // [first, last]
  };
  const Case cases[] = {
      {u"write to joe@x.org now", {9, 17}},
      {u"mail a@b.org", {5, 11}},  // ending the text: the final "g" too
      {u"see <ann@y.com> here", {5, 13}},
      {u"bob@z.net first", {0, 8}},  // at the very start
      {u" a@b", {1, 3}},             // the blank at index 0 is not taken
      {u"x\ty@q.r\nz", {2, 6}},
  };
  for (const Case& c : cases) {
    edit_.SetText(c.text);
    edit_.FindAndSelectMailtos();
    const std::string what(c.text.begin(), c.text.end());
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(c.text.size()); ++i) {
      EXPECT_EQ(IsLinkFormatted(i), i >= c.link.first && i <= c.link.second) << what << " at " << i;
    }
    // A count of 0 shows that every update begun while formatting was also ended.
    EXPECT_EQ(edit_.UpdateCount(), 0);
  }
  edit_.SetText(u"two: a@b.c and d@e.f");
  edit_.FindAndSelectMailtos();
  EXPECT_TRUE(IsLinkFormatted(5));
  EXPECT_TRUE(IsLinkFormatted(19));
  EXPECT_FALSE(IsLinkFormatted(11));
  edit_.SetText(u"no address here");
  // Without an address the formatting must stay untouched, so the number of runs may not change.
  const auto runs = edit_.RunCount();
  edit_.FindAndSelectMailtos();
  EXPECT_EQ(edit_.RunCount(), runs);
}

TEST_F(RichEditWithLinks, OnlyADoubleClickReachesTheOwner) {
  std::vector<std::tuple<std::int32_t, std::int32_t, WideString>> clicked;
  edit_.FLinkClicked = [&](TRichEditWithLinks&, std::int32_t a, std::int32_t b, const WideString& text) {
    clicked.emplace_back(a, b, text);
  };
  edit_.SetText(u"write to joe@x.org or see www.q.org now");
  edit_.FindAndSelectMailtos();
  EXPECT_TRUE(edit_.ClickAt(12, false));
  EXPECT_TRUE(clicked.empty());
  EXPECT_TRUE(edit_.ClickAt(12, true));
  ASSERT_EQ(clicked.size(), 1u);
  EXPECT_EQ(clicked[0], std::make_tuple(9, 18, WideString(u"joe@x.org")));
  EXPECT_TRUE(edit_.ClickAt(30, true));  // a recognised address
  EXPECT_EQ(std::get<2>(clicked.back()), u"www.q.org");
  EXPECT_FALSE(edit_.ClickAt(2, true));
  EXPECT_EQ(clicked.size(), 2u);
  edit_.FLinkClicked = nullptr;
  EXPECT_TRUE(edit_.ClickAt(12, true));  // no owner: nothing happens
}

TEST_F(RichEditWithLinks, WordOrSelectionFormatting) {
  edit_.SetText(u"alpha beta gamma");
  // An empty selection stands for the whole word around it, here 6 to 9, and the blank at 10 stays
  // plain. A real selection is taken literally: 0 to 2 changes, while 3 does not, though it is in
  // the same word.
  edit_.SetSel(7, 0);  // inside "beta"
  edit_.SetWordOrSelBold(true);
  EXPECT_EQ(edit_.AttributesAt(6).effects, CFE_BOLD);
  EXPECT_EQ(edit_.AttributesAt(9).effects, CFE_BOLD);
  EXPECT_EQ(edit_.AttributesAt(10).effects, 0u);
  edit_.SetSel(0, 3);
  edit_.SetWordOrSelItalics(true);
  edit_.SetWordOrSelUnderlined(true);
  EXPECT_EQ(edit_.AttributesAt(2).effects, CFE_ITALIC | CFE_UNDERLINE);
  EXPECT_EQ(edit_.AttributesAt(3).effects, 0u);
  edit_.SetWordOrSelTextColour(clWindowText);  // system colours resolved
  EXPECT_EQ(edit_.AttributesAt(0).text_colour, ColorToRGB(clWindowText));
  edit_.SetWordOrSelBackgroundColour(clYellow);
  EXPECT_EQ(edit_.AttributesAt(1).back_colour, clYellow);
  // A face name is cut to 31 characters.
  edit_.SetWordOrSelFontname(WideString(40, u'N'));
  EXPECT_EQ(edit_.AttributesAt(0).face, WideString(31, u'N'));
  edit_.SetSel(12, 0);
  edit_.SetWordOrSelHyper(true);
  EXPECT_TRUE(IsLinkFormatted(11));
  EXPECT_TRUE(IsLinkFormatted(15));
  edit_.SetWordOrSelHyper(false);
  EXPECT_FALSE(IsLinkFormatted(11));
}

TEST_F(RichEditWithLinks, AddedLinksAndBulletedLines) {
  edit_.SetText(u"Intro");
  edit_.AddAndSetHyperlink(u"the manual");
  // The link goes straight after "Intro", so its ten characters fill 5 to 14, and the line feed at
  // 15 must not carry the link format.
  EXPECT_EQ(edit_.Text(), u"Introthe manual\n");
  EXPECT_FALSE(IsLinkFormatted(4));
  EXPECT_TRUE(IsLinkFormatted(5));
  EXPECT_TRUE(IsLinkFormatted(14));
  EXPECT_FALSE(IsLinkFormatted(15));
  edit_.AddBulleted(u"point one");
  edit_.AddBulleted(u"point two");
  EXPECT_EQ(edit_.Lines(), (std::vector<WideString>{u"Introthe manual", u"", u"point one", u"point two"}));
  EXPECT_FALSE(edit_.IsBulleted(1));
  EXPECT_TRUE(edit_.IsBulleted(2));
  EXPECT_TRUE(edit_.IsBulleted(3));
}

TEST_F(RichEditWithLinks, ScrollToTopOnlyWhenVisible) {
  edit_.SetText(u"a\nb\nc");
  edit_.SetSel(4, 0);
  edit_.Visible = false;
  edit_.ScrollToTop();
  EXPECT_EQ(edit_.SelStart(), 4);
  edit_.Visible = true;
  edit_.TopLine = 2;
  edit_.ScrollToTop();
  EXPECT_EQ(edit_.SelStart(), 0);
  EXPECT_EQ(edit_.TopLine, 0);
  EXPECT_TRUE(edit_.Focused);
}

// Returns what the command writes to standard output, read until the pipe is drained. If the pipe
// cannot be opened the result is an empty string, which the callers see as text not found.
std::string RunTool(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

// The target factory is shared by all controls, so the one found at the start is kept and put back
// after each test.
class RichEditPrinting : public RichEditWithLinks {
 protected:
  void SetUp() override {
    previous_ = InstallPdfPrintTarget(folder_.Path());
    SetPrinterPageGeometry(edit_.printer_info, 210, 297, 96, 96);
  }
  void TearDown() override { SetPrintTargetFactory(previous_); }
  std::string Pdf(const std::string& title) const { return (folder_ / (title + ".pdf")).string(); }
  std::string PageText(const std::string& title, int page) const {
    return RunTool("pdftotext -q -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" + Pdf(title) +
                   "' -");
  }
  // Gives -1 when pdfinfo prints no page count, as for a missing file. std::stoi skips the blanks
  // that follow "Pages:".
  int PdfPages(const std::string& title) const {
    const std::string info = RunTool("pdfinfo '" + Pdf(title) + "' 2>/dev/null");
    const auto at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
  }
  // The last line gets no line feed, so the text has exactly n lines and no empty one at the end.
  static std::u16string NumberedLines(int n) {
    std::u16string text;
    for (int i = 1; i <= n; ++i) text += Utf8ToUtf16("line " + std::to_string(i) + (i < n ? "\n" : ""));
    return text;
  }

  TestFolder folder_{"print"};
  TPrintTargetFactory previous_;
};

TEST_F(RichEditPrinting, HeaderOnTheFirstPageOnly) {
  // How many lines a page takes, from a long probe.
  edit_.SetText(NumberedLines(400));
  ASSERT_TRUE(edit_.Print(u"probe"));
  const std::string second = PageText("probe", 2);
  const auto at = second.find("line ");
  ASSERT_NE(at, std::string::npos);
  const int per_page = std::stoi(second.substr(at + 5)) - 1;
  ASSERT_GT(per_page, 10);

  // Two and a half pages: with 50 lines a page that is 125 lines. The half page left over keeps
  // the count at three even if the header pushes some lines on.
  edit_.SetText(NumberedLines(per_page * 2 + per_page / 2));
  edit_.fPrintHeader = u"H1";
  ASSERT_TRUE(edit_.Print(u"three"));
  EXPECT_EQ(edit_.PagesPrinted(), 3);
  EXPECT_EQ(PdfPages("three"), 3);
  EXPECT_NE(PageText("three", 1).find("H1"), std::string::npos);
  EXPECT_EQ(PageText("three", 2).find("H1"), std::string::npos);
  EXPECT_EQ(PageText("three", 3).find("H1"), std::string::npos);
}

// Print still answers true and stops after one page; going on to a new page would never place a
// line.
TEST_F(RichEditPrinting, APageThatTakesNothingEndsTheJob) {
  // Margins that leave less than one line of room.
  SetMargins(1.0f, 5.8f, 1.0f, 5.8f, 0, edit_.printer_info);
  edit_.SetText(NumberedLines(5));
  ASSERT_TRUE(edit_.Print(u"tiny"));
  EXPECT_EQ(edit_.PagesPrinted(), 1);
}

// The 300 words form a single paragraph without breaks, so only wrapping can spread them over
// lines. Every 37th word is looked up, from w0 to w296, close to the end.
TEST_F(RichEditPrinting, LongParagraphsWrapAndNothingIsLost) {
  std::u16string text;
  for (int i = 0; i < 300; ++i) text += Utf8ToUtf16("w" + std::to_string(i) + " ");
  edit_.SetText(text);
  ASSERT_TRUE(edit_.Print(u"wrapped"));
  std::string all;
  for (int p = 1; p <= edit_.PagesPrinted(); ++p) all += PageText("wrapped", p);
  for (int i = 0; i < 300; i += 37) EXPECT_NE(all.find("w" + std::to_string(i) + " "), std::string::npos) << i;
}

// Each half lacks one thing: the new control has a target but no page geometry, while edit_ has
// its geometry but the factory has been removed.
TEST_F(RichEditPrinting, WithoutAPageOrATargetNothingIsPrinted) {
  TRichEditWithLinks blank(nullptr, u"blank");
  blank.SetText(u"x");
  EXPECT_FALSE(blank.Print(u"none"));  // the record holds no page
  SetPrintTargetFactory(nullptr);
  edit_.SetText(u"x");
  EXPECT_FALSE(edit_.Print(u"none"));
}

}  // namespace
}  // namespace cv7
