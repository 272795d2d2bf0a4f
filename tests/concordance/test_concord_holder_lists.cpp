// The concordance holder's operations on single result lists, over four
// books of the King James Bible: the collocates' association values against
// a saved word list of the same books, the plot with and without its
// options, the timeline switched off by its procedure flag, and the texts'
// list read back from a concordance file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <vector>

#include "api/ini_file_u.h"
#include "concordance/concord_holder.h"
#include "list_foundation/corvan_minimal_progress.h"
#include "list_foundation/headings_u.h"
#include "platform/format.h"
#include "platform/unicode.h"
#include "suite/general/log_entries.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/resource_strings.h"
#include "suite/settings/ravelbank.h"
#include "tests/wordlist/test_wordlist_holder_support.h"
#include "wordlist/word_list.h"

namespace cv7 {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Builds a holder from a fixed search and then calls one operation at a time on it, comparing the
// outcome with a second source: a direct call of the association routine, the ungrouped plot, or
// the bytes of a saved file. The current tool, the stored settings and the procedure flags are
// shared state, so a test sets them before the run that reads them. SavedWordList switches to the
// word-list tool and back, and SettingsBytesOfSaved finds the settings record in a saved
// concordance so that single flags can be read by their offset.
constexpr std::array<char16_t, 6> kSyntax = {u'*', u'?', u'^', u'/', u'#', u'~'};
// A column's number and not its present place in the grid. The association is asked to use it and
// stores it as preferred_column_for_joint, and the log test counts rows from the same column.
constexpr std::int32_t kTotalColumn = 12;

// The order counts: text numbers follow it from 1, and the grouped plot test relies on Ruth and
// Micah being the first two.
std::vector<fs::path> KjvBooks() {
  const fs::path dir = fs::path(CV7_TEST_DATA) / "concordance" / "kjv";
  return {dir / "08_Ruth.txt", dir / "33_Micah.txt", dir / "49_Ephesians.txt", dir / "62_1_John.txt"};
}

std::size_t Find(const Bytes& in, const Bytes& what) {
  const auto it = std::search(in.begin(), in.end(), what.begin(), what.end());
  return it == in.end() ? std::string::npos : static_cast<std::size_t>(it - in.begin());
}

class HolderLists : public wlhtest::HolderTest {
 protected:
  void SetUp() override {
    wlhtest::HolderTest::SetUp();
    SetCurrentTool(tool_concordance);
    GetConcSaveRec(settings);
    // Horizons of 5 agree with the {5, 5} handed to the direct association call, and minimums of 1
    // keep rare collocates in the list.
    settings.SetCollocateHorizonLeft(5);
    settings.SetCollocateHorizonRight(5);
    settings.SetMinCollocateFrequency(1);
    settings.SetMinCollocateTexts(1);
    settings.SetMinCollocateLength(1);
  }
  std::unique_ptr<T_WholeConcordHolder> Run(WideView search = u"light") {
    SetCurrentTool(tool_concordance);
    SetConcSaveRec(settings);
    auto holder = std::make_unique<T_WholeConcordHolder>(nullptr, nullptr, nullptr, 10, false, false, nullptr, nullptr);
    TSharedChosenFilesClass chosen(false, tool_concordance);
    for (const fs::path& p : KjvBooks()) EXPECT_TRUE(chosen.ToolAddAFile(wlhtest::W(p))) << p;
    TSearchWordItems words(kSyntax, 1033);
    EXPECT_TRUE(words.AddedSearchWords(search));
    std::int32_t converted = -1;
    EXPECT_TRUE(holder->MakeConcordance(chosen, words, nullptr, nullptr, converted));
    return holder;
  }
  // A word list of the four books saved as a file.
  std::unique_ptr<T_WholeWordlistHolder> SavedWordList(const fs::path& path) {
    // The reference has to be computed as a word list, and the tool is put back before returning
    // because the callers go on with concordance work.
    SetCurrentTool(tool_wordlist);
    auto words = ComputeFiles(KjvBooks());
    EXPECT_TRUE(words->SaveToFile(wlhtest::W(path), 0, 0, 96));
    EXPECT_TRUE(fs::exists(path));
    SetCurrentTool(tool_concordance);
    return words;
  }
  static Bytes SettingsBytesOfSaved(T_WholeConcordHolder& holder) {
    Bytes file;
    EXPECT_TRUE(holder.SaveWholeToBytes(file));
    // Taken after the save, so it matches the file even if saving changes a flag in the record.
    // The result runs from the record's start to the end of the file, which makes offsets such as
    // 1729 count from the record; an empty result makes a caller's at() throw instead of reading
    // past the end.
    const Bytes record(holder.fSettings.data(), holder.fSettings.data() + TConcSettingsRec32::kSize);
    const std::size_t at = Find(file, record);
    EXPECT_NE(at, std::string::npos);
    return at == std::string::npos ? Bytes() : Bytes(file.begin() + static_cast<std::ptrdiff_t>(at), file.end());
  }

  TConcSettingsRec32 settings;
};

// --- association values against a saved word list ------------------------------

TEST_F(HolderLists, AssociationValuesAreThoseOfTheWholeWordListRoutine) {
  const fs::path file = dir_ / "kjv.lst";
  const auto words = SavedWordList(file);
  auto holder = Run();
  // This second, identical run receives its values from the routine directly, so both lists must
  // agree row by row.
  auto oracle = Run();
  ASSERT_GT(holder->CollocateList().Count(), 10);
  // Percentages shown: the values still come from raw counts.
  holder->fSettings.SetShowPercentages(true);
  holder->SetStandardGridHeadings();
  TGridHeaderList& headings = *holder->CollocateList().GridHeadings();
  ASSERT_GE(headings.CurrentColumnNumber(5), 0);
  // Hidden on purpose, so that the later check on columns 3 to 9 proves the association makes it
  // visible again.
  headings.SetHeadingVisible(headings.CurrentColumnNumber(5), false);

  TCVWordList* list = words->GetWordList(lt_word_list);
  ASSERT_NE(list, nullptr);
  // Works on the list still in memory, while the holder below reads the saved file, so equality
  // also covers saving and loading the reference.
  const TAssociationResult expected =
      ComputeCollocateAssociationValues(ReferenceFromWordList(*list, words->Stats(), false, false),
                                        oracle->CollocateList(), nullptr, false, kTotalColumn, {5, 5}, 1);
  ASSERT_TRUE(expected.success);

  TAssociationResult result{99, false};
  EXPECT_TRUE(holder->ComputeCollocateAssociation(wlhtest::W(file), kTotalColumn, result));
  EXPECT_EQ(result, expected);
  TCollocateList& got = holder->CollocateList();
  ASSERT_EQ(got.Count(), oracle->CollocateList().Count());
  std::int32_t with_values = 0;
  for (std::int32_t i = 0; i < got.Count(); ++i) {
    SCOPED_TRACE(i);
    const TCollocateEntryRec32 a = got.CollocateData(i);
    const TCollocateEntryRec32 b = oracle->CollocateList().CollocateData(i);
    ASSERT_EQ(a.word, b.word);
    EXPECT_EQ(a.association_values, b.association_values);
    if (a.association_values[4] != 0) ++with_values;
  }
  // Two lists of zeros would also be equal; more than ten non-zero values show that something was
  // computed.
  EXPECT_GT(with_values, 10);
  EXPECT_TRUE(holder->fSettings.ShowPercentages()) << "the setting is put back";
  EXPECT_TRUE(holder->work_done.Association_computed);
  EXPECT_TRUE(got.CollocateSettings.saved_relationships_computed);
  EXPECT_EQ(holder->preferred_column_for_joint, kTotalColumn);
  for (std::int32_t c = 3; c <= 9; ++c) {
    const grid_head_type32* h = headings.HeadingAt(headings.CurrentColumnNumber(c));
    ASSERT_NE(h, nullptr) << c;
    EXPECT_TRUE(h->Visible()) << c;
  }
  // The saved file records the values as computed.
  EXPECT_EQ(SettingsBytesOfSaved(*holder).at(1729), 1);
}

TEST_F(HolderLists, AssociationShowsItsProgressAndLogsHowManyRowsFoundTheirNode) {
  const fs::path file = dir_ / "kjv.lst";
  SavedWordList(file);
  auto holder = Run();
  const std::int32_t rows = holder->CollocateList().Count();
  ASSERT_GT(rows, 10);
  std::int32_t counted = 0;
  for (std::int32_t i = 0; i < rows; ++i)
    if (std::lround(holder->CollocateList().RawColumnValue(kTotalColumn, i)) > 0) ++counted;

  // Logging on as the settings turn it on: the word-list holder made for
  // the reference checks them.
  const fs::path log = Write("association.log", std::string(kLogFileFirstLine));
  // SetLogFilename has one overload for wide text and one for a path; the typed pointers choose
  // each of them explicitly, and both are given the same file.
  void (*settings_log_name)(WideView) = &SetLogFilename;
  settings_log_name(wlhtest::W(log));
  SetLogging(true);
  void (*log_name)(const fs::path&) = &SetLogFilename;
  log_name(log);
  keeping_log = true;
  TProgressClass& progress = RecreateProgressObject();
  // A marker the call must overwrite: with more than 10 rows the last percentage is at least 90,
  // as 10 * 100 / 11 = 90 in whole numbers, and so never 77.
  progress.ThisPercent(77);
  TAssociationResult result;
  ASSERT_TRUE(holder->ComputeCollocateAssociation(wlhtest::W(file), kTotalColumn, result));
  keeping_log = false;
  EXPECT_EQ(result.found, counted) << "one search word, in the reference list: every counted row";
  EXPECT_EQ(progress.LongMessage(), WideString(CVRelation));
  EXPECT_EQ(progress.ThisPercentValue(), (rows - 1) * 100 / rows) << "the stage percentage of the last row";
  std::ifstream in(log, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string line = Utf16ToUtf8(Format(u"found %d of %d", {counted, rows}));
  EXPECT_NE(text.find(line), std::string::npos) << text;
  EXPECT_LT(text.find("Case sensitive: False"), text.find(line));
  EXPECT_LT(text.find(line), text.find("result: True"));
}

TEST_F(HolderLists, AMissingOrUnreadableReferenceOrNoCollocatesChangesNothing) {
  const fs::path file = dir_ / "kjv.lst";
  SavedWordList(file);
  auto holder = Run();
  const fs::path not_a_list = Write("other.lst", "not a word list at all");
  for (const fs::path& p : {dir_ / "missing.lst", not_a_list}) {
    SCOPED_TRACE(p);
    // Starts as a success with 99 found, so a failed call has to reset both fields and not just
    // return false.
    TAssociationResult result{99, true};
    EXPECT_FALSE(holder->ComputeCollocateAssociation(wlhtest::W(p), kTotalColumn, result));
    EXPECT_EQ(result, TAssociationResult{});
    EXPECT_FALSE(holder->work_done.Association_computed);
    EXPECT_FALSE(holder->CollocateList().CollocateSettings.saved_relationships_computed);
    for (std::int32_t i = 0; i < holder->CollocateList().Count(); ++i)
      EXPECT_EQ(holder->CollocateList().CollocateData(i).association_values, (std::array<Single, 7>{}));
  }
  // No search was made, so there are no collocates; the reference is the valid one, which leaves
  // the empty list as the cause of the failure.
  T_WholeConcordHolder empty(nullptr, nullptr, nullptr, 10, false, false, nullptr, nullptr);
  TAssociationResult result{99, true};
  EXPECT_FALSE(empty.ComputeCollocateAssociation(wlhtest::W(file), kTotalColumn, result));
  EXPECT_EQ(result, TAssociationResult{});
  EXPECT_FALSE(empty.work_done.Association_computed);
}

// --- the plot ------------------------------------------------------------------

TEST_F(HolderLists, PlotRowsNameTheirTextsFullName) {
  auto holder = Run();
  ASSERT_TRUE(holder->ComputePlot(false));
  const TConcPlotList& plot = holder->PlotList();
  ASSERT_EQ(plot.Count(), 4);
  std::set<WideString> names;
  for (std::int32_t i = 0; i < plot.Count(); ++i) {
    const TVersion21PlotEntryRec& d = plot.Entry(i)->data;
    const WideString full = plot.FullFilenameFromPlot(d);
    EXPECT_EQ(AbbreviatedTextName(full), d.plot_filename);
    names.insert(full);
  }
  // Sets are compared because the order of the rows is not at issue; four rows and four names also
  // mean that no text is repeated.
  std::set<WideString> books;
  for (const fs::path& p : KjvBooks()) books.insert(wlhtest::W(p));
  EXPECT_EQ(names, books);
  EXPECT_EQ(plot.FullFilenameFromPlot(plot.OverallPlotEntry->data), u"");
}

TEST_F(HolderLists, GroupedPlotRowsGatherTheirTexts) {
  auto holder = Run();
  ASSERT_TRUE(holder->ComputePlot(false));
  std::vector<std::int32_t> hits(4), words(4);
  for (std::int32_t i = 0; i < holder->PlotList().Count(); ++i) {
    // The values are copied out before the grouped plot refills the list. File numbers start at 1
    // and the vectors at 0, hence the - 1.
    const TVersion21PlotEntryRec& d = holder->PlotList().Entry(i)->data;
    hits[static_cast<std::size_t>(d.plot_file_number - 1)] = d.hits;
    words[static_cast<std::size_t>(d.plot_file_number - 1)] = d.words_in_file;
  }
  const std::int32_t overall_hits = holder->PlotList().OverallPlotEntry->data.hits;

  // Groups hold indexes from 0, so {2, 3} means the texts numbered 3 and 4.
  holder->plot_options.text_groups = {{0, 1}, {2, 3}};
  holder->plot_options.search_word_groups = {{0}};
  ASSERT_TRUE(holder->ComputePlot(true));
  const TConcPlotList& plot = holder->PlotList();
  ASSERT_EQ(plot.Count(), 2);
  const TVersion21PlotEntryRec& first = plot.Entry(0)->data;
  const TVersion21PlotEntryRec& second = plot.Entry(1)->data;
  // Both numbers read -2 on a grouped row, which stands for a group and not for one text or search
  // word.
  EXPECT_EQ(first.plot_file_number, -2);
  EXPECT_EQ(first.plot_search_word_number, -2);
  EXPECT_EQ(first.hits, hits[0] + hits[1]);
  // Hits add up but lengths do not: the row is as long as its longest text, so texts of 100 and
  // 300 words would give 300.
  EXPECT_EQ(first.words_in_file, std::max(words[0], words[1]));
  EXPECT_TRUE(first.plot_filename == u"08_Ruth ,33_Micah" || first.plot_filename == u"33_Micah ,08_Ruth")
      << "a caption under 20 characters keeps its names";
  // Joined like the first caption, 49_Ephesians and 62_1_John would take 12 + 2 + 9 = 23
  // characters, against 17 for Ruth and Micah.
  EXPECT_EQ(second.plot_filename, u"texts 3-4") << "a caption of 20 characters gives way to the numbers";
  EXPECT_EQ(second.hits, hits[2] + hits[3]);
  for (std::int32_t k = 0; k < second.general_PlotEntryList.Count(); ++k)
    EXPECT_LE(second.general_PlotEntryList.Position(k), second.words_in_file);
  EXPECT_EQ(plot.OverallPlotEntry->data.hits, overall_hits);

  // A text in no group reaches the overall row only.
  holder->plot_options.text_groups = {{1}};
  // The plot reference still names the holder's list and shows the new rows; first and second
  // belong to the earlier plot and must not be read after this call.
  ASSERT_TRUE(holder->ComputePlot(true));
  ASSERT_EQ(plot.Count(), 1);
  EXPECT_EQ(plot.Entry(0)->data.hits, hits[1]);
  EXPECT_EQ(plot.OverallPlotEntry->data.hits, overall_hits);
}

// The settings' plot option is kept with the holder's plot options; the
// plot settings, saved with every plot list, are not touched by it.
TEST_F(HolderLists, TheSettingsPlotOptionGoesToThePlotOptions) {
  auto holder = Run();
  const Bytes plot_settings(holder->plot_settings.data(), holder->plot_settings.data() + 60);
  // Both values are tried, so at least one pass changes the option whatever it was before.
  for (const std::uint8_t option : {std::uint8_t{1}, std::uint8_t{0}}) {
    SCOPED_TRACE(static_cast<int>(option));
    settings.SetPlotOption(option);
    SetConcSaveRec(settings);
    holder->UpdateSettingsFromTextbuf(233);
    EXPECT_EQ(holder->plot_options.plot_option, option);
    EXPECT_EQ(Bytes(holder->plot_settings.data(), holder->plot_settings.data() + 60), plot_settings);
  }
  holder->plot_options.text_groups = {{0, 1, 2, 3}};
  holder->plot_options.search_word_groups = {{0}};
  EXPECT_TRUE(holder->ComputePlot(true));
}

TEST(PlotCaptions, NumbersAsAReaderWritesThem) {
  // The input is unsorted and has 3 twice: sorted without the repeat it is 1, 2, 3, 5, 7, and the
  // run from 1 to 3 shrinks to a range.
  EXPECT_EQ(HumanAbbreviatedNumberListString({7, 1, 2, 3, 5, 3}), u"1-3,5,7");
  EXPECT_EQ(HumanAbbreviatedNumberListString({4, 5}), u"4-5");
  EXPECT_EQ(HumanAbbreviatedNumberListString({}), u"");
}

// --- the timeline's procedure flag ---------------------------------------------

TEST_F(HolderLists, TimelinesOffComputeNoTimelineAndSaveItsFlagOff) {
  EXPECT_TRUE(GetCarryoutProcedureTagBoolean(kProcedureTimelines)) << "on by default";
  auto on = Run();
  ASSERT_TRUE(on->work_done.Timeline_computed);
  EXPECT_GT(on->TimelineList().Count(), 0);
  EXPECT_EQ(SettingsBytesOfSaved(*on).at(1779), 1);

  // The flag must be changed before Run, since the timeline is computed inside MakeConcordance.
  SetCarryoutProcedureTagBoolean(kProcedureTimelines, false);
  auto off = Run();
  EXPECT_FALSE(off->work_done.Timeline_computed);
  EXPECT_EQ(off->TimelineList().Count(), 0);
  EXPECT_EQ(SettingsBytesOfSaved(*off).at(1779), 0);
  EXPECT_TRUE(off->work_done.Plot_computed && off->work_done.Collocates_computed) << "the other analyses ran";
}

TEST_F(HolderLists, TheGeneralSettingsFileSwitchesTimelinesOff) {
  // Kept and put back at the end, so the settings round trip leaves the user folder as it was
  // found.
  const WideString folder = GetUserReadWriteFolder();
  WideString name = wlhtest::W(dir_ / "general.ini");
  SetCarryoutProcedureTagBoolean(kProcedureTimelines, false);
  ASSERT_TRUE(ReadWriteGeneralIni(name, kIniWrite));
  SetAllDefaults();
  // Off was written but the defaults say on, so the off that follows can only come from the file.
  ASSERT_TRUE(GetCarryoutProcedureTagBoolean(kProcedureTimelines));
  EXPECT_TRUE(ReadWriteGeneralIni(name, kIniRead));
  EXPECT_FALSE(GetCarryoutProcedureTagBoolean(kProcedureTimelines));
  SetUserReadWriteFolder(folder);
}

// --- the texts' list read back ------------------------------------------------

TEST_F(HolderLists, ReadingAConcordanceMakesItsTextsTheNewChoice) {
  auto holder = Run();
  const fs::path path = dir_ / "light.cnc";
  ASSERT_TRUE(holder->SaveConcordanceFile(wlhtest::W(path)));
  // Set to zero after the search and the save, so the 1 at the end comes from reading alone.
  SetNewChoiceOfTextFiles(tool_concordance, 0);
  T_WholeConcordHolder back(nullptr, nullptr, nullptr, 10, false, false, nullptr, nullptr);
  ASSERT_TRUE(back.ReadConcordanceFile(wlhtest::W(path)));
  EXPECT_EQ(GetNewChoiceOfTextFiles(tool_concordance), 1);
}

}  // namespace
}  // namespace cv7
