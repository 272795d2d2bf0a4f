/*
 * Checks the program's message texts and the placeholders in them. One macro list supplies a table
 * of name, text and declared argument kinds, and most tests loop over that table. A small parser
 * works out from a text which arguments it asks for, and its answer is compared with the declared
 * kinds and with a hand-written table of what callers pass. The last tests format real messages
 * and guard texts whose first letter or distinctness carries meaning.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/format.h"
#include "suite/general/resource_strings.h"

namespace cv7 {
namespace {

// One row of the table. All three members are views, so what they point to must outlive the table;
// the names come from string literals.
struct Entry {
  std::string_view name;
  std::u16string_view text;
  std::string_view args;
};

// The macro list is expanded with a row macro that turns each identifier into its own name as a
// string and also uses it as the value. A text added to the list is therefore covered by the
// looping tests without further work. The table is built once, on the first call.
const std::vector<Entry>& AllEntries() {
  static const std::vector<Entry> entries = {
#define CV7_TEST_ROW(name, text, args) {#name, name, args},
      CV7_RESOURCE_TEXTS(CV7_TEST_ROW)
#undef CV7_TEST_ROW
  };
  return entries;
}

// The argument kinds a format text asks for, one letter per placeholder
// (s text, d signed, u unsigned, n count shown without decimals, f floating
// with decimals), or "?" when the text holds something that is no valid
// placeholder.
std::string PlaceholderKinds(std::u16string_view text) {
  std::string kinds;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'%') continue;
    // Steps past the percent sign; one that ends the text has no kind letter and is an error.
    if (++i >= text.size()) return "?";
    if (text[i] == u'%') continue;
    // Moves i over a run of digits and returns how many there were, so the same helper reads
    // index, width and precision.
    auto digits = [&] {
      std::size_t start = i;
      while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') ++i;
      return i - start;
    };
    // Leading digits are an index only when a colon follows, otherwise they are the width. In
    // "%2:s" the 2 and the colon are consumed; in "%10d" no colon follows, so i goes back to the 1
    // and the width step reads 10 again.
    std::size_t start = i;
    if (digits() > 0 && i < text.size() && text[i] == u':') ++i;  // index
    else i = start;
    if (i < text.size() && text[i] == u'-') ++i;
    digits();  // width
    std::string precision;
    if (i < text.size() && text[i] == u'.') {
      ++i;
      std::size_t p = i;
      // A point must be followed by at least one digit, so "%.f" is invalid.
      if (digits() == 0) return "?";
      for (std::size_t k = p; k < i; ++k) precision += static_cast<char>(text[k]);
    }
    if (i >= text.size()) return "?";
    switch (text[i]) {
      case u's': kinds += 's'; break;
      case u'd': kinds += 'd'; break;
      case u'u': kinds += 'u'; break;
      case u'f': kinds += 'f'; break;
      // Only an explicit precision of 0 makes a count: "%.0n" gives n, while "%.2n" and a bare
      // "%n" give f.
      case u'n': kinds += precision == "0" ? 'n' : 'f'; break;
      default: return "?";
    }
  }
  return kinds;
}

TEST(ResourceStrings, EveryTextIsNonEmptyAndFoundByItsName) {
  const auto& entries = AllEntries();
  // The equal count, together with names that do not repeat and are all found, ties the lookup to
  // the macro list in both directions.
  EXPECT_EQ(ResourceTextCount(), entries.size());
  std::set<std::string_view> names;
  for (const Entry& e : entries) {
    SCOPED_TRACE(std::string(e.name));
    EXPECT_FALSE(e.text.empty());
    EXPECT_TRUE(names.insert(e.name).second);
    auto found = ResourceTextByName(e.name);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, e.text);
  }
}

TEST(ResourceStrings, LookupIsExactAndCaseSensitive) {
  // Near misses of a real name: wrong case, one letter short, one too many, no underscore, a
  // leading space. None may fall back to a similar entry.
  for (std::string_view name : {"", "_CVneVER", "_cvnever", "_CVNeve", "_CVNeverX", "CVNever", " _CVNever", "zzz"}) {
    EXPECT_FALSE(ResourceTextByName(name).has_value()) << name;
  }
  // Both spellings exist where the libraries use both, with their own texts.
  EXPECT_EQ(ResourceTextByName("CVBasedOnNmanyFiles"), CVBasedOnNmanyFiles);
  EXPECT_EQ(ResourceTextByName("_CVBasedOnNmanyFiles"), _CVBasedOnNmanyFiles);
  EXPECT_EQ(ResourceTextByName("_CV_TMSStyleSilverAndYellow"), u"Silver and yellow");
}

TEST(ResourceStrings, PlaceholdersMatchTheDeclaredArguments) {
  for (const Entry& e : AllEntries()) {
    EXPECT_EQ(PlaceholderKinds(e.text), e.args) << e.name;
  }
}

// Arguments the callers pass, kind by kind, pinned independently of the list.
TEST(ResourceStrings, PlaceholdersMatchTheCallers) {
  struct Case {
    std::string_view name;
    std::string_view kinds;
  };
  // The order of the letters matters as well as their number: "ns" means a count first and then a
  // text.
  const Case cases[] = {
      {"_CVTheseFiles", "s"},                  // folder names
      {"_CVToolTextFiles", "s"},               // tool name
      {"_CVNManyTextFilesLoadedFrom", "ns"},   // count as a floating value, list file
      {"_CVTagFormatWrong", "ss"},             // line, tag type
      {"_CVHasaHoleAtBytes", "d"},             // position of the zero byte
      {"_CVYouHaveNTextsChosen", "n"},
      {"_CVSoUsetheNFileXIsBasedOn", "ns"},
      {"_CVOnlyXPresentOnDisk", "nn"},
      {"_CVAllXPresentOnDisk", "n"},
      {"_CVOnlyMbSpaceOnDriveDProceed", "us"},
      {"_CVRefCorpWLincompat", "snn"},         // name, found, words
      {"_CVMenuShortcutInUse", "sss"},         // shortcut, caption, holder
      {"_CVMessageNOfAMaxOfN", "dd"},
      {"_CVFailedToInstall", "ds"},
      {"_CVDoYouWantToXorY", "ss"},
      {"_CVNmanyConcordanceLinesFoundForXPercent", "dsd"},
      {"CVUndo", "s"},
      {"CVRedo", "s"},
      {"CVXWontWork", "s"},
      {"CVPrintNPages", "n"},
      {"CVAllPagesEqualsNPagesToPrint", "n"},
      {"CVBasedOnNmanyFiles", "n"},
      {"CVPrinternameAndPortraitOrLandScape", "ss"},
      {"CVActiveColumnNumberAndHeading", "ds"},
      {"CVMinimumFloatIs", "sf"},
      {"CVKeyWordsEntriesReduced", "dd"},
      {"CVCannotComputeXIfLangsDiffer", "s"},
      {"CVSort", ""},
      {"CVN", ""},
  };
  for (const Case& c : cases) {
    auto text = ResourceTextByName(c.name);
    ASSERT_TRUE(text.has_value()) << c.name;
    EXPECT_EQ(PlaceholderKinds(*text), c.kinds) << c.name;
  }
}

// Every text formats with arguments of its declared kinds.
TEST(ResourceStrings, EveryTextFormatsWithItsArguments) {
  for (const Entry& e : AllEntries()) {
    // The call below passes exactly four arguments. A text needing more is reported by name and
    // skipped, so that the remaining texts are still tried.
    if (e.args.size() > 4) {
      ADD_FAILURE() << e.name << " takes more arguments than this test supplies";
      continue;
    }
    std::vector<FormatArg> args;
    for (char k : e.args) {
      switch (k) {
        case 's': args.emplace_back(u"x"); break;
        case 'd': args.emplace_back(std::int32_t{7}); break;
        case 'u': args.emplace_back(std::uint32_t{7}); break;
        // Both n and f take a floating value; they differ only in the decimals shown.
        default: args.emplace_back(7.0); break;
      }
    }
    while (args.size() < 4) args.emplace_back(u"");
    // Unused places hold empty texts, so this also requires Format to accept more arguments than
    // the text uses.
    EXPECT_NO_THROW(Format(e.text, {args[0], args[1], args[2], args[3]})) << e.name;
  }
}

TEST(ResourceStrings, GoldenFormattedTexts) {
  EXPECT_EQ(Format(CVUndo, {CVZap}), u"Undo Zap");
  EXPECT_EQ(Format(u"%s : %d", {CVSort, 2}), u"Sort : 2");
  // The count is passed as a floating value and comes out as 1,234, with a thousands separator and
  // no decimals.
  EXPECT_EQ(Format(_CVNManyTextFilesLoadedFrom, {1234.0f, u"list.txt"}),
            u"1,234 text files loaded from list.txt");
  EXPECT_EQ(Format(_CVOnlyXPresentOnDisk, {2.0f, 3.0f}), u"Only 2 of the 3 files are present on disk.");
  EXPECT_EQ(Format(_CVNmanyConcordanceLinesFoundForXPercent, {10, u"cat", 33}),
            u"10 concordance lines found for cat (33%)");
  // The added text brings its own leading space, so it can be joined straight to the folder name.
  EXPECT_EQ(Format(_CVOKToDeleteXQ, {WideString(u"/tmp/a") + WideString(_CVAndAllSubFolders)}),
            u"OK to delete /tmp/a and all its subfolders?");
  // A formatted text can itself be an argument: the inner call gives "print 12 pages", which
  // completes the question.
  EXPECT_EQ(Format(_CVAreYouSureYouWantTo, {Format(CVPrintNPages, {12.0f})}),
            u"Are you sure you want to print 12 pages?");
  EXPECT_EQ(Format(CVMinimumFloatIs, {CVLogRatio, 1.5f}), u"minimum log ratio = 1.50");
}

TEST(ResourceStrings, TextsReadBackByFirstLetterOrEqualityStayDistinct) {
  // Print units: "I" inches, "P" pixels, anything else centimetres.
  EXPECT_EQ(_CVInches.front(), u'I');
  EXPECT_EQ(_CVPixels.front(), u'P');
  EXPECT_NE(_CVCentimetres.front(), u'I');
  EXPECT_NE(_CVCentimetres.front(), u'P');
  // Orientation: landscape when the first letter is "L".
  EXPECT_EQ(_CVLandscape.front(), u'L');
  EXPECT_NE(_CVPortrait.front(), u'L');
  EXPECT_NE(_CVPortrait.front(), u'l');

  // Within a group a choice is recognised by comparing its text, so two equal texts could not be
  // told apart. A set drops duplicates, which makes its size fall below the group's.
  const std::vector<std::vector<std::u16string_view>> groups = {
      {_CVEveryTimeCVStarts, _CVWeekly, _CVMonthly, _CVNever},
      {_CVRectangle, _CVRoundedRectangle, _CVCircle},
      {_CVInches, _CVCentimetres, _CVPixels},
      {CVDice, CVRelation, CVWith},
  };
  for (const auto& group : groups) {
    EXPECT_EQ(std::set<std::u16string_view>(group.begin(), group.end()).size(), group.size());
  }
  // Settings-file keys and pair-list members.
  for (std::u16string_view key : {_CVFilename, _CVTexts, _CVTagsToIgnore}) {
    // In a settings file "=" ends a key and square brackets enclose a section name, so a key
    // holding one of them would not read back.
    EXPECT_EQ(key.find_first_of(u"=[]"), std::u16string_view::npos);
  }
  EXPECT_EQ(_CVSpecificMutualInfo.find(u','), std::u16string_view::npos);
}

}  // namespace
}  // namespace cv7
