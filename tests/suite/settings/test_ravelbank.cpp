/*
 * Exercises one settings store that is reached through free functions, so what a test sets would
 * still be there for the next one. The fixture therefore puts the defaults back before and after
 * each test. Larger groups of settings travel as whole records, fetched as a copy, changed through
 * named accessors and stored again, while single values have setters and getters of their own. The
 * tests cover defaults, round trips, refused indexes, and which values survive a reset.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

#include "suite/settings/ravelbank.h"

namespace cv7 {
namespace {

// Serves both as the default of two maxima and as the ceiling at which the header cut counter
// stops.
constexpr std::int32_t kMaxInt = std::numeric_limits<std::int32_t>::max();

class Ravelbank : public ::testing::Test {
 protected:
  // The folder needs a call of its own because SetAllDefaults keeps it. It is cleared first, so
  // that the defaults are set with no folder from an earlier test in force.
  void SetUp() override {
    SetUserReadWriteFolder(u"");
    SetAllDefaults();
  }
  // The shell window also survives SetAllDefaults, so it is zeroed here; the defaults test expects
  // to find 0.
  void TearDown() override {
    SetUserReadWriteFolder(u"");
    SetAllDefaults();
    SetShellWnd(0);
  }
};

// Turns a getter that fills a reference into an expression. Rec is deduced from the getter's
// parameter, and the result is a snapshot that later setters do not alter.
template <typename Rec>
Rec Fetch(void (*get)(Rec&)) {
  Rec r;
  get(r);
  return r;
}

struct DefaultCase {
  // Both sides become double so that one table can hold integers, flags and floats. Each 32-bit
  // integer has an exact double, so comparing with == loses nothing, even for kMaxInt.
  template <typename A, typename B>
  DefaultCase(const char* w, A g, B v) : what(w), got(static_cast<double>(g)), want(static_cast<double>(v)) {}
  const char* what;
  double got;
  double want;
};

// Values an empty settings file leaves in the buffer.
TEST_F(Ravelbank, DefaultsAreThoseOfAnEmptySettingsFile) {
  const auto conc = Fetch(GetConcSaveRec);
  const auto text = Fetch(GetTextSettings);
  const auto words = Fetch(GetWordlistSettings);
  const auto kws = Fetch(GetKeywordsSettings);
  const auto index = Fetch(GetWordlistIndexSettings);
  const auto plot = Fetch(GetPlotSettings);
  const auto script = Fetch(GetCollocateScriptSettings);
  const auto grams = Fetch(GetCharGramSettings);
  const auto db = Fetch(GetKeywordsDatabaseSettings);
  const auto media = Fetch(GetMediaMarkers);
  // The p value is written 1e-7f because the setting has float precision: the double 1e-7 is a
  // slightly different number and would not compare equal.
  const std::vector<DefaultCase> cases = {
      {"characters to save", conc.CharactersPerLine(), 3000},
      {"ruler divisions", Fetch(GetRulerPlotWordCloudFeatures).PlotDivisions(), 8},
      {"max. concordance entries wanted", conc.MaxLinesPerSearchWord(), kMaxInt},
      {"min. collocate length", conc.MinCollocateLength(), 4},
      {"min. collocate frequency", conc.MinCollocateFrequency(), 10},
      {"avoid hits within X words", conc.AllowedWordGap(), -1},
      {"locale", text.LocaleId(), 1033},
      {"code page", text.CodePage(), 1252},
      {"numbers included", text.NumbersIncluded(), 1},
      {"max. texts", text.MaxTexts(), kMaxInt},
      {"case sensitive wordlisting", words.CaseSensitive(), 0},
      {"type/token basis", words.TypeTokenBasis(), 1000},
      {"max. word length", words.MaxWordLength(), 50},
      {"max. keywords", kws.MaxWanted(), 500},
      {"min. keywords frequency", kws.MinFreq(), 3},
      {"max. p value", kws.MaxPValue(), 1e-7f},
      {"max. keywords link distance", kws.MaxLinkDistance(), 5},
      {"index min. to show", index.MinToShow(), 5},
      {"span", index.Association().Span(), 5},
      {"minimum mutual info", index.Association().Threshold(1), 3.0},
      {"omit phrase frames", index.OmitPhraseFrames(), 1},
      {"max plot contexts", plot.MaxContexts(), 5000},
      {"collocate script min. word frequency", script.MinWordFrequency(), 10},
      {"max. characters (chargrams)", grams.MaxCharacters(), 3},
      {"min. database clump match percent", db.MinClumpMatchPercent(), 30},
      {"media default duration", media.DefaultDuration(), 10},
      {"dispersion divisions", GetWordListDispersionDivisions(), 8},
      {"tag search span", GetIgnoreTagsSpan(), 200},
      {"string loading safety limit", GetStringLoadingSafetyLimit(), 5000},
      {"concordance save as text characters", GetConcCharactersForTextOnly(), 80},
      {"keyword sort", GetKwSort(), 6},
      {"remember screen position", GetRememberCVPosition(), 1},
      {"save preparsed text files", GetMaySaveCVBufferFile(), 0},
      {"show statusbar", GetMenuItemChecked(80), 1},
      {"show toolbar", GetMenuItemChecked(81), 0},
      {"concordance column width", GetBaseHeadingsWidth(1), 5},
      {"word column width", GetBaseHeadingsWidth(0), 2},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  // Text defaults are checked one by one, since the table above holds only numbers.
  EXPECT_EQ(GetSplitterEOTMarker(), u"[EOT]");
  EXPECT_EQ(GetToolExtension(0), u".lst");
  EXPECT_EQ(GetToolExtension(1), u".cnc");
  EXPECT_EQ(GetToolExtension(2), u".kws");
  EXPECT_EQ(media.Extension(2), u"mp4");
  EXPECT_EQ(media.DurationMarker(), u"+");
  EXPECT_TRUE(GetDefaultColumns(0, 2));
  EXPECT_FALSE(GetLemmaMatchStopWanted(0, 2));
  EXPECT_EQ(GetShellWnd(), 0u);
}

TEST_F(Ravelbank, RecordsRoundTripWholeIncludingUnnamedBytes) {
  TConcSettingsRec32 c;
  GetConcSaveRec(c);
  // Comparing whole records shows that storing and fetching carry the complete block. A copy made
  // field by field would lose this byte and fail.
  c.SetU8(2000, 0x5A);  // a byte no field names
  c.SetMinCollocateFrequency(7);
  SetConcSaveRec(c);
  EXPECT_EQ(Fetch(GetConcSaveRec), c);

  textsett_rec32 t;
  GetTextSettings(t);
  t.SetLocaleId(1031);
  t.SetU8(3000, 9);
  SetTextSettings(t);
  EXPECT_EQ(Fetch(GetTextSettings), t);

  tProgressParams p;
  p.SetU32(828, 0xDEADBEEF);
  SetProgressParams(p);
  EXPECT_EQ(Fetch(GetProgressParams), p);
}

TEST_F(Ravelbank, SingleFieldSettersChangeOnlyTheirField) {
  // The snapshot is the reference for the comparison at the end of this block, so it must be taken
  // before the two setters run.
  const auto conc_before = Fetch(GetConcSaveRec);
  SetConcSaveRecSkipPunctuation(true);
  SetConcSaveRecEntriesWantedPerSw(12);
  auto conc = Fetch(GetConcSaveRec);
  EXPECT_TRUE(conc.SkipPunctuation());
  EXPECT_EQ(conc.MaxLinesPerSearchWord(), 12);
  // Only the local copy gets its two old values back. If it then equals the snapshot, the setters
  // touched nothing else in the record.
  conc.SetSkipPunctuation(conc_before.SkipPunctuation());
  conc.SetMaxLinesPerSearchWord(conc_before.MaxLinesPerSearchWord());
  EXPECT_EQ(conc, conc_before);

  SetTextSettingsNumbersIncluded(false);
  SetTextSettingsMaxTexts(3);
  SetTextSettingsRequirePrecomposedCharacters(true);
  const auto text = Fetch(GetTextSettings);
  EXPECT_FALSE(text.NumbersIncluded());
  EXPECT_EQ(text.MaxTexts(), 3);
  EXPECT_TRUE(text.RequirePrecomposed());
}

TEST_F(Ravelbank, PlainValuesRoundTrip) {
  SetLogging(true);
  // 65535 would not fit a signed 16-bit field, and the -3 below shows that the plot base keeps its
  // sign.
  SetRandomRange(65535);
  SetTimeLinePlotBase(-3);
  SetEndOfTextHeader(u"</teiHeader>");
  SetShellWnd(0x1234);
  SetProgressWnd(99);
  EXPECT_TRUE(GetLogging());
  EXPECT_EQ(GetRandomRange(), 65535);
  EXPECT_EQ(GetTimeLinePlotBase(), -3);
  EXPECT_EQ(GetEndOfTextHeader(), u"</teiHeader>");
  EXPECT_EQ(GetShellWnd(), 0x1234u);
  EXPECT_EQ(GetProgressWnd(), 99u);

  // Texts with a limit keep at most that many characters.
  SetMatchFiftyWidechar(3, WideString(60, u'x'));
  // Of the sixty characters passed in, the first fifty remain; the surplus is cut off rather than
  // the whole text refused.
  EXPECT_EQ(GetMatchFiftyWidechar(3), WideString(50, u'x'));
  // 51 is one character over the limit, the smallest length that has to be cut.
  SetVersionInfo(WideString(51, u'v'));
  EXPECT_EQ(GetVersionInfo().size(), 50u);
}

TEST_F(Ravelbank, PerToolValuesAreKeptApart) {
  SetFastMinimalProcessing(2, true);
  // The wanted flag has no setter in this test: it follows the file name, turning on with a
  // non-empty name and off again when the name is emptied at the end.
  SetLemmaMatchStopFilename(1, 2, u"/stop.txt");
  SetDefaultColumns(0, 5, false);
  // 23 is the highest tool index, as 24 is refused in the tests below.
  SetToolExtension(23, u".xyz");
  EXPECT_TRUE(GetFastMinimalProcessing(2));
  EXPECT_FALSE(GetFastMinimalProcessing(1));
  EXPECT_TRUE(GetLemmaMatchStopWanted(1, 2));
  EXPECT_EQ(GetLemmaMatchStopFilename(1, 2), u"/stop.txt");
  EXPECT_EQ(GetLemmaMatchStopFilename(0, 2), u"");
  EXPECT_FALSE(GetDefaultColumns(0, 5));
  EXPECT_TRUE(GetDefaultColumns(1, 5));
  EXPECT_EQ(GetToolExtension(23), u".xyz");
  SetLemmaMatchStopFilename(1, 2, u"");
  EXPECT_FALSE(GetLemmaMatchStopWanted(1, 2));
}

TEST_F(Ravelbank, OutOfRangeIndexesAnswerDefaultsAndChangeNothing) {
  // -1 and 24 lie directly outside the valid tools 0 to 23. Setters must ignore such an index, and
  // getters must answer a fixed value without failing.
  for (int tool : {-1, 24, 255, 100000}) {
    SetFastMinimalProcessing(tool, true);
    SetToolExtension(tool, u".bad");
    SetBaseHeadingsWidth(tool, 77);
    SetLemmaMatchStopFilename(tool, 0, u"x");
    SetDefaultColumns(tool, 3, false);
    SetWnd(tool, 5);
    SetToolsOpen(tool, 4);
    EXPECT_FALSE(GetFastMinimalProcessing(tool)) << tool;
    EXPECT_EQ(GetToolExtension(tool), u"") << tool;
    EXPECT_EQ(GetBaseHeadingsWidth(tool), 0) << tool;
    EXPECT_EQ(GetLemmaMatchStopFilename(tool, 0), u"") << tool;
    // The fixed answer here is true, unlike the false, zero or empty answers of the other getters,
    // and the ignored attempt to store false does not change it.
    EXPECT_TRUE(GetDefaultColumns(tool, 3)) << tool;
    EXPECT_EQ(GetWnd(tool), 0u) << tool;
    EXPECT_EQ(GetToolsOpen(tool), 0) << tool;
  }
  for (int kind : {-1, 4}) {
    SetLemmaMatchStopFilename(0, kind, u"x");
    EXPECT_FALSE(GetLemmaMatchStopWanted(0, kind));
  }
  for (int tag : {-1, 225}) {
    SetMenuItemChecked(tag, true);
    SetMenuShortcut(tag, 0, 5);
    EXPECT_FALSE(GetMenuItemChecked(tag));
    EXPECT_EQ(GetMenuShortcut(tag, 0), 0);
  }
  // The string starts with content to show that a call answering false still empties the caller's
  // variable.
  WideString context = u"junk";
  EXPECT_FALSE(GetTextSelectWithinContext(0, context));
  EXPECT_EQ(context, u"");
  SetTextSelectAtAllString(29, u"x");
  EXPECT_EQ(GetTextSelectAtAllString(29), u"");
  // 13 lies directly below 14, the first marker number that the text settings record accepts.
  SetStandardTextMarkers(13, u"x");
  EXPECT_EQ(GetStandardTextMarker(13), u"");
  // No valid slot was touched.
  for (int tool = 0; tool < kRavelbankTools; ++tool) {
    // Looks for a write that was moved instead of refused. Were index 24 clamped to 23, for
    // example, ".bad" would turn up in the last slot.
    EXPECT_FALSE(GetFastMinimalProcessing(tool));
    EXPECT_NE(GetToolExtension(tool), u".bad");
    EXPECT_NE(GetBaseHeadingsWidth(tool), 77);
    EXPECT_FALSE(GetLemmaMatchStopWanted(tool, 0));
  }
}

TEST_F(Ravelbank, WindowsRegisterAndUnregisterByMarker) {
  SetWnd(1, 500);
  UnSetWnd(1, 499);  // another window's marker leaves the registration
  EXPECT_EQ(GetWnd(1), 500u);
  UnSetWnd(1, 500);
  EXPECT_EQ(GetWnd(1), 0u);
  SetToolsOpen(0, 3);
  EXPECT_EQ(GetToolsOpen(0), 3);
  // Puts the value back by hand, since TearDown makes no call for it.
  SetToolsOpen(0, 0);
}

TEST_F(Ravelbank, SetAllDefaultsResetsSettingsButKeepsRunTimeState) {
  SetUserReadWriteFolder(u"/home/u/corvantis");
  // The window and the folder count as run-time state and must outlive the reset, while the three
  // settings that follow must return to their defaults.
  SetShellWnd(42);
  SetIgnoreTagsSpan(11);
  SetFastMinimalProcessing(0, true);
  SetMenuItemChecked(80, false);
  SetAllDefaults();
  EXPECT_EQ(GetIgnoreTagsSpan(), 200);
  EXPECT_FALSE(GetFastMinimalProcessing(0));
  EXPECT_TRUE(GetMenuItemChecked(80));
  EXPECT_EQ(GetShellWnd(), 42u);
  EXPECT_EQ(GetUserReadWriteFolder(), u"/home/u/corvantis");
  // The default paths are built on the folder that was kept, so it has to be set before
  // SetAllDefaults for them to come out like this.
  EXPECT_EQ(GetDefaultTextFolder(), u"/home/u/corvantis/text");
  EXPECT_EQ(GetDownloadMediaFolder(), u"/home/u/corvantis/download");
  EXPECT_EQ(GetWordListIndexFilename(), u"/home/u/corvantis/index_file.tokens");
  EXPECT_EQ(Fetch(GetMediaMarkers).MediaFolder(), u"/home/u/corvantis/download");
}

TEST_F(Ravelbank, PercentageColoursFollowTheFourRanges) {
  // Four different colours, so that the answer tells which range was chosen.
  SetPercentColourRanges({10, 20, 30, 40});
  struct Case {
    std::int64_t value;
    std::uint32_t colour;
  };
  // Each boundary is tried from both sides: up to 33, 34 to 67, 68 to 85, and from 86. Values
  // below 0 or above 100 are not refused but fall into the first or last range.
  for (const auto& c : std::vector<Case>{{-5, 10}, {0, 10}, {33, 10}, {34, 20}, {67, 20},
                                         {68, 30}, {85, 30}, {86, 40}, {100, 40}, {1000, 40}})
    EXPECT_EQ(GetAPercentageColour(c.value), c.colour) << c.value;
}

TEST_F(Ravelbank, TextMarkersAndTheirAutomaticFlag) {
  // The word AUTO is not kept as text: it sets the marker's flag and leaves the text empty.
  SetStandardTextMarkers(15, u"AUTO");
  SetStandardTextMarkers(16, u"<p>");
  EXPECT_TRUE(GetStandardTextMarkerAuto(15));
  EXPECT_EQ(GetStandardTextMarker(15), u"");
  EXPECT_FALSE(GetStandardTextMarkerAuto(16));
  EXPECT_EQ(GetStandardTextMarker(16), u"<p>");
  textsett_rec32 caller;
  caller.SetMarkerText(16, u"old");
  // Despite its name, this call writes to the caller's record: the stored markers replace what it
  // held, so "old" becomes "<p>".
  SetTextSettingsStandardMarkers(caller);
  EXPECT_TRUE(caller.MarkerAuto(15));
  EXPECT_EQ(caller.MarkerText(16), u"<p>");
  // Only the whole word switches to automatic. "autos" is ordinary text, and storing it also
  // clears the flag set earlier.
  SetStandardTextMarkers(15, u"autos");
  EXPECT_FALSE(GetStandardTextMarkerAuto(15));
  EXPECT_EQ(GetStandardTextMarker(15), u"autos");
}

TEST_F(Ravelbank, MenuShortcutsResetToDefaults) {
  // The second argument picks the slot: 1 holds the default and 0 the current shortcut. The reset
  // copies slot 1 over slot 0, so item 10 goes from 0x4047 back to 0x4046, and item 11, given no
  // default, drops to 0.
  SetMenuShortcut(10, 1, 0x4046);
  SetMenuShortcut(10, 0, 0x4047);
  SetMenuShortcut(11, 0, 0x4048);
  SetMenuCurrentShortcutsToDefaultValues();
  EXPECT_EQ(GetMenuShortcut(10, 0), 0x4046);
  EXPECT_EQ(GetMenuShortcut(11, 0), 0);
  EXPECT_EQ(GetMenuCurrentShortcuts()[10], 0x4046);
}

TEST_F(Ravelbank, WordHandlingColoursPerStyleAndKind) {
  SetWordHandlingColour(3, 20, 2, 0xABCDEF);
  SetWordHandlingTypeface(3, 20, 1, 8);
  SetWordHandlingColour(13, 0, 0, 1);  // no such style
  TWordHandlingColourRec r;
  // One call fills the record with both the colour and the typeface, although they were stored by
  // separate setters.
  GetWordHandlingColourRecAndTypeface(3, 20, r);
  EXPECT_EQ(r.Colour(2), 0xABCDEFu);
  EXPECT_EQ(r.Typeface(1), 8);
  EXPECT_EQ(GetAllWordHandlingColourRecsOfStyle(3)[20], r);
  // The neighbouring style must still equal an empty record, which shows that the style index
  // keeps the rows apart.
  EXPECT_EQ(GetAllWordHandlingColourRecsOfStyle(4)[20], TWordHandlingColourRec{});
}

TEST_F(Ravelbank, AttachingChecksTheTool) {
  EXPECT_TRUE(SetupRavelbankSharing(4));
  EXPECT_EQ(GetRavelbankTool(), 4);
  // A refused tool must leave the earlier attachment in force, so the tool is still 4 afterwards.
  EXPECT_FALSE(SetupRavelbankSharing(24));
  EXPECT_EQ(GetRavelbankTool(), 4);
}

TEST_F(Ravelbank, HeaderCutCounterSaturates) {
  // Starting one below the maximum, the first increment reaches kMaxInt and the second must leave
  // it there; a plain signed increment would overflow.
  SetTimesEndOfTextHeaderCut(kMaxInt - 1);
  IncTimesEndOfTextHeaderCut();
  IncTimesEndOfTextHeaderCut();
  EXPECT_EQ(GetTimesEndOfTextHeaderCut(), kMaxInt);
}

}  // namespace
}  // namespace cv7
