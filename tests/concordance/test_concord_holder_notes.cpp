// The concordance holder's notes, merging and display options: lines per
// search word with their share, texts without lines in the settings notes,
// two concordances merged (lines point at the merged texts and search
// words), and the display and hide toggles.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "concordance/concord_holder.h"
#include "list_foundation/headings_u.h"
#include "list_foundation/text_editor_open.h"
#include "platform/format.h"
#include "platform/scoped_value.h"
#include "platform/unicode.h"
#include "suite/general/resource_strings.h"
#include "suite/general/wdef.h"
#include "suite/lemmatiser/corvantis_lemmatiser.h"
#include "suite/settings/ravelbank.h"
#include "tests/wordlist/test_wordlist_holder_support.h"

namespace cv7 {
namespace {

namespace fs = std::filesystem;

constexpr std::array<char16_t, 6> kSyntax = {u'*', u'?', u'^', u'/', u'#', u'~'};

class HolderNotes : public wlhtest::HolderTest {
 protected:
  void SetUp() override {
    wlhtest::HolderTest::SetUp();
    SetCurrentTool(tool_concordance);
    SetFastMinimalProcessing(tool_concordance, true);
  }
  void TearDown() override {
    SetFastMinimalProcessing(tool_concordance, false);
    for (int tag : {100, 117, 118, 77}) SetMenuItemChecked(tag, false);
    wlhtest::HolderTest::TearDown();
  }
  std::unique_ptr<T_WholeConcordHolder> Run(const std::vector<fs::path>& files, WideView words) {
    auto holder = std::make_unique<T_WholeConcordHolder>(nullptr, nullptr, nullptr, 10, false, false, nullptr, nullptr);
    TSharedChosenFilesClass chosen(false, tool_concordance);
    for (const fs::path& p : files) EXPECT_TRUE(chosen.ToolAddAFile(wlhtest::W(p))) << p;
    TSearchWordItems set(kSyntax, 1033);
    EXPECT_TRUE(set.AddedSearchWords(words));
    std::int32_t converted = 0;
    EXPECT_TRUE(holder->MakeConcordance(chosen, set, nullptr, nullptr, converted));
    return holder;
  }
  static std::vector<WideString> Notes(T_WholeConcordHolder& h) { return h.MainNotes().Items(); }
  static bool HasNote(T_WholeConcordHolder& h, const WideString& line) {
    const auto notes = Notes(h);
    return std::find(notes.begin(), notes.end(), line) != notes.end();
  }
  // Each line's text name and search-word text, as the holder resolves them.
  static std::vector<std::pair<WideString, WideString>> Resolved(T_WholeConcordHolder& h) {
    std::vector<std::pair<WideString, WideString>> out;
    TConcordanceList& lines = h.ConcordanceList();
    for (std::int32_t i = 0; i < lines.Count(); ++i) {
      const TConcordEntryRec& d = lines.Entry(i)->fData;
      out.emplace_back(h.TextFilesWithSearchWord().GetFullFilenameOf(TextIndexOfNumber(d.filename_num_original), true),
                       h.SearchWordText(d.sw_number));
    }
    return out;
  }
};

// Two search words, 30 lines, 10 from the first: 10 lines, 10 x 100 / 30
// per cent.
TEST_F(HolderNotes, LinesPerSearchWordWithTheirShare) {
  std::string text;
  for (int i = 0; i < 10; ++i) text += "light sun sun ";
  auto h = Run({Write("t.txt", text)}, u"light/sun");
  ASSERT_EQ(h->ConcordanceList().Count(), 30);
  // The run adds them.
  EXPECT_TRUE(HasNote(*h, u"\t30 concordance lines found"));
  EXPECT_TRUE(HasNote(*h, u"\t10 concordance lines found for light (33%)"));
  EXPECT_TRUE(HasNote(*h, u"\t20 concordance lines found for sun (66%)"));
  EXPECT_EQ(h->SearchWords().GetHitsFound(0), 10);
  EXPECT_EQ(h->SearchWords().GetHitsFound(1), 20);

  // One search word: no share.
  auto one = Run({Write("u.txt", text)}, u"light");
  EXPECT_TRUE(HasNote(*one, u"\t10 concordance lines found"));
  for (const WideString& n : Notes(*one)) EXPECT_EQ(n.find(u"lines found for"), WideString::npos);
}

// Seven texts without lines: total 7, the first five named.
TEST_F(HolderNotes, TextsWithoutLinesInTheSettingsNotes) {
  std::vector<fs::path> files = {Write("hit.txt", "light")};
  for (int i = 0; i < 7; ++i) files.push_back(Write("none" + std::to_string(i) + ".txt", "dark"));
  auto h = Run(files, u"light");
  ASSERT_EQ(h->TextFilesWithoutSearchWord().Count(), 7);
  // The run's notes hold the settings notes.
  EXPECT_TRUE(HasNote(*h, u"search word: light"));
  EXPECT_TRUE(HasNote(*h, u"\ttotal search word not found = 7"));
  std::int32_t named = 0;
  for (const WideString& n : Notes(*h)) named += n.rfind(u"\t\tnot found in ", 0) == 0 ? 1 : 0;
  EXPECT_EQ(named, 5);
  EXPECT_TRUE(HasNote(*h, u"\t\tnot found in " + wlhtest::W(files[1])));
  EXPECT_TRUE(HasNote(*h, u"\t\t" + WideString(_CVSaveTextFileDataCanList)));
  EXPECT_TRUE(HasNote(*h, u"\t" + WideString(_CVMinimalProcessing)));
  EXPECT_FALSE(HasNote(*h, u"\t" + Format(_CVCurrentSettingsForX, {WideView(_CVCollocates)})));

  // With the analyses: their settings and results follow.
  SetFastMinimalProcessing(tool_concordance, false);
  auto full = Run({Write("hit2.txt", "the light of the light")}, u"light");
  EXPECT_FALSE(HasNote(*full, u"\ttotal search word not found = 0"));
  EXPECT_TRUE(HasNote(*full, u"\t" + Format(_CVCurrentSettingsForX, {WideView(_CVCollocates)})));
  EXPECT_TRUE(
      HasNote(*full, u"\t\t" + Format(_CVFunctionNFound, {WideView(_CVCollocates), full->CollocateList().Count()})));
  EXPECT_TRUE(HasNote(*full, u"\tcollocate horizons L5 to R5"));
}

// Two concordances of overlapping texts merged: every line still names its
// own text and search word, now through the merged lists.
TEST_F(HolderNotes, MergedLinesPointAtTheMergedTextsAndSearchWords) {
  const fs::path a = Write("a.txt", "light and more light");
  const fs::path b = Write("b.txt", "the sun and the light");
  const fs::path c = Write("c.txt", "a sun rose");
  auto mine = Run({a, b}, u"light");
  auto theirs = Run({b, c}, u"sun/moon");
  ASSERT_EQ(mine->ConcordanceList().Count(), 3);
  ASSERT_EQ(theirs->ConcordanceList().Count(), 2);
  auto expected = Resolved(*mine);
  const auto added = Resolved(*theirs);
  expected.insert(expected.end(), added.begin(), added.end());
  theirs->fSettings.SetRunningWordsSearched(100);
  const std::int32_t words_before = mine->fSettings.RunningWordsSearched();

  ASSERT_TRUE(mine->MergeWith(theirs.get(), u"theirs.cnc"));
  ASSERT_EQ(mine->ConcordanceList().Count(), 5);
  EXPECT_EQ(Resolved(*mine), expected);
  ASSERT_EQ(mine->SearchWords().Count(), 3);
  EXPECT_EQ(mine->SearchWords().GetSWR(1).text, u"sun");
  EXPECT_EQ(mine->SearchWords().GetSWR(2).text, u"moon");
  EXPECT_EQ(mine->ConcordanceList().Entry(3)->fData.merge_num, 1);
  EXPECT_EQ(mine->fSettings.RunningWordsSearched(), words_before + 100);
  EXPECT_EQ(mine->fSettings.NumberOfLines(), 5);
  // b.txt is one text with two lines (one from each concordance).
  TConcordFilenamelist& names = mine->TextFilesWithSearchWord();
  const std::int32_t row_b = names.IndexOfAFilename(wlhtest::W(b), false);
  ASSERT_GE(row_b, 0);
  EXPECT_EQ(names.Entry(row_b)->fData.hits_this_file, 2);
  EXPECT_EQ(mine->ConcordanceList().sws_found_counter, (std::vector<std::int32_t>{3, 2, 0}));
  EXPECT_TRUE(mine->TextFilesWithoutSearchWord().Count() == 0) << "a second row of b.txt is no text without lines";
  // The merge is noted, the other concordance's notes follow.
  const auto notes = Notes(*mine);
  EXPECT_TRUE(std::any_of(notes.begin(), notes.end(),
                          [](const WideString& n) { return n.find(u"theirs.cnc") != WideString::npos; }));

  EXPECT_FALSE(mine->MergeWith(mine.get(), u"self"));
  EXPECT_FALSE(mine->MergeWith(nullptr, u"none"));
}

// ToggleHidetags (118) twice leaves hide bit 1 as it was and answers the
// state each time; the menu item and the settings buffer follow.
TEST_F(HolderNotes, HideAndDisplayToggles) {
  auto h = std::make_unique<T_WholeConcordHolder>(nullptr, nullptr, nullptr, 10, false, false, nullptr, nullptr);
  const Byte before = h->fSettings.HideOptions();
  const bool was = (before & 2) != 0;
  EXPECT_EQ(h->ToggleHidetags(118), !was);
  EXPECT_EQ(GetMenuItemChecked(118), !was);
  TConcSettingsRec32 buffer;
  GetConcSaveRec(buffer);
  EXPECT_EQ(buffer.HideOptions(), h->fSettings.HideOptions());
  EXPECT_EQ(h->ToggleHidetags(118), was);
  EXPECT_EQ(h->fSettings.HideOptions(), before);

  const Byte display = h->fSettings.DisplayOptions();
  EXPECT_EQ(h->ToggleHidetags(100), (display & 1) == 0);
  EXPECT_EQ(h->fSettings.DisplayOptions(), display ^ 1);
  EXPECT_FALSE(h->ToggleHidetags(122));
  EXPECT_FALSE(h->ToggleHidetags(99));
  EXPECT_EQ(h->ToggleSentenceOnly(3), (display & 8) == 0);
  GetConcSaveRec(buffer);
  EXPECT_EQ(buffer.DisplayOptions(), h->fSettings.DisplayOptions());
  EXPECT_FALSE(h->ToggleSentenceOnly(8));

  // A file's options and saved tags tick the menus.
  h->fArrayOfSavedTags.push_back({});
  h->CheckMenuItemsAfterLoadFromFile();
  EXPECT_EQ(GetMenuItemChecked(100), (h->fSettings.DisplayOptions() & 1) != 0);
  EXPECT_TRUE(GetMenuItemChecked(77));
}

// A saved word list as the reference corpus: words rank by frequency (from
// 0), found ignoring case; a file that cannot be read keeps none.
TEST_F(HolderNotes, ReferenceWordListRanksWordsByFrequency) {
  const fs::path text = Write("ref.txt", "the the the cat cat mat");
  // Saved as the word-list tool saves it.
  SetCurrentTool(tool_wordlist);
  auto words = ComputeFiles({text});
  const fs::path saved = dir_ / "ref.lst";
  ASSERT_TRUE(words->SaveToFile(wlhtest::W(saved), 600, 800, 96));
  SetCurrentTool(tool_concordance);
  auto holder = std::make_unique<T_WholeConcordHolder>(nullptr, nullptr, nullptr, 10, false, false, nullptr, nullptr);
  EXPECT_FALSE(holder->LoadedAReferenceCorpusWordlist());
  ASSERT_TRUE(holder->LoadedAReferenceCorpusWordlist(wlhtest::W(saved)));
  EXPECT_TRUE(holder->LoadedAReferenceCorpusWordlist());
  EXPECT_EQ(holder->ReferenceWordlistFilename(), wlhtest::W(saved));
  EXPECT_EQ(holder->ReferenceWordCount(), 3);
  for (const auto& [word, rank] : std::vector<std::pair<WideString, std::int32_t>>{{u"the", 0}, {u"Cat", 1}, {u"MAT", 2}}) {
    std::int32_t r = -1;
    EXPECT_TRUE(holder->ReferenceWordRank(word, r));
    EXPECT_EQ(r, rank) << Utf16ToUtf8(word);
  }
  std::int32_t r = -1;
  EXPECT_FALSE(holder->ReferenceWordRank(u"dog", r));
  EXPECT_FALSE(holder->LoadedAReferenceCorpusWordlist(wlhtest::W(text))) << "a text is no word list";
  EXPECT_FALSE(holder->LoadedAReferenceCorpusWordlist());
  EXPECT_EQ(holder->ReferenceWordCount(), 0);
}

// The tool's wanted stop list is loaded once; an unwanted one is not.
TEST_F(HolderNotes, EnsureStopListLoadedLoadsTheWantedListOnce) {
  const fs::path stop = Write("stop.txt", "the\nof\n");
  auto holder = std::make_unique<T_WholeConcordHolder>(nullptr, nullptr, nullptr, 10, true, false, nullptr, nullptr);
  SetLemmaMatchStopWanted(tool_concordance, kStopListKind, false);
  EXPECT_FALSE(holder->EnsureStopListLoaded());
  EXPECT_FALSE(holder->fSettings.StopListWanted());
  SetLemmaMatchStopFilename(tool_concordance, kStopListKind, wlhtest::W(stop));
  SetLemmaMatchStopWanted(tool_concordance, kStopListKind, true);
  EXPECT_TRUE(holder->EnsureStopListLoaded());
  EXPECT_TRUE(holder->fSettings.StopListWanted());
  EXPECT_TRUE(Global_stopLemmaMatchLoaded[kStopListKind]);
  EXPECT_TRUE(FoundInTheList(tool_concordance, u"of", kStopListKind));
  // Loaded already: the file is not read again.
  fs::remove(stop);
  EXPECT_TRUE(holder->EnsureStopListLoaded());
  UnloadOne(tool_concordance, kStopListKind);
  EXPECT_FALSE(holder->EnsureStopListLoaded()) << "the file has gone";
  EXPECT_FALSE(Global_stopLemmaMatchLoaded[kStopListKind]);
}

// Settings that name another stop-list file than the one loaded get that
// file's list; when it cannot be read, no list stands in for it.
TEST_F(HolderNotes, EnsureStopListLoadedFollowsTheFileNamed) {
  const fs::path first = Write("stop1.txt", "the\nof\n");
  const fs::path second = Write("stop2.txt", "and\n");
  auto holder = std::make_unique<T_WholeConcordHolder>(nullptr, nullptr, nullptr, 10, true, false, nullptr, nullptr);
  SetLemmaMatchStopWanted(tool_concordance, kStopListKind, true);
  SetLemmaMatchStopFilename(tool_concordance, kStopListKind, wlhtest::W(first));
  ASSERT_TRUE(holder->EnsureStopListLoaded());
  ASSERT_TRUE(FoundInTheList(tool_concordance, u"of", kStopListKind));
  SetLemmaMatchStopFilename(tool_concordance, kStopListKind, wlhtest::W(second));
  EXPECT_TRUE(holder->EnsureStopListLoaded());
  EXPECT_TRUE(FoundInTheList(tool_concordance, u"and", kStopListKind));
  EXPECT_FALSE(FoundInTheList(tool_concordance, u"of", kStopListKind)) << "the first file's list is gone";
  SetLemmaMatchStopFilename(tool_concordance, kStopListKind, wlhtest::W(dir_ / "missing.txt"));
  EXPECT_FALSE(holder->EnsureStopListLoaded());
  EXPECT_FALSE(Global_stopLemmaMatchLoaded[kStopListKind]);
  EXPECT_FALSE(FoundInTheList(tool_concordance, u"and", kStopListKind));
  UnloadOne(tool_concordance, kStopListKind);
}

// A concordance whose file names were lost takes them back from a good copy
// of itself: every line names its own text again, the placeholder goes.
TEST_F(HolderNotes, FileNamesRepairedFromAGoodConcordance) {
  auto original = Run({Write("a.txt", "light one light two"), Write("b.txt", "three light")}, u"light");
  const fs::path good = dir_ / "good.cnc";
  ASSERT_TRUE(original->SaveConcordanceFile(wlhtest::W(good)));
  auto damaged = std::make_unique<T_WholeConcordHolder>(nullptr, nullptr, nullptr, 10, false, false, nullptr, nullptr);
  ASSERT_TRUE(damaged->ReadConcordanceFile(wlhtest::W(good)));
  TConcordFilenamelist& names = damaged->TextFilesWithSearchWord();
  const std::int32_t a = names.IndexOfAFilename(wlhtest::W(dir_ / "a.txt"), false);
  ASSERT_GE(a, 0);
  names.Entry(a)->fData.full_filename = u"/nowhere/lost_filename.txt";
  damaged->ConcordanceList().Dud_CNC_Filenames_found = true;
  auto sorted = [](std::vector<std::pair<WideString, WideString>> v) {
    std::sort(v.begin(), v.end());
    return v;
  };
  ASSERT_NE(sorted(Resolved(*damaged)), sorted(Resolved(*original)));
  EXPECT_FALSE(damaged->RepairFilenamesFrom(wlhtest::W(dir_ / "missing.cnc")));
  ASSERT_TRUE(damaged->RepairFilenamesFrom(wlhtest::W(good)));
  EXPECT_EQ(sorted(Resolved(*damaged)), sorted(Resolved(*original)));
  EXPECT_EQ(names.IndexOfAFilename(u"/nowhere/lost_filename.txt", false), -1);
  EXPECT_EQ(names.Count(), 2);
  EXPECT_FALSE(damaged->ConcordanceList().Dud_CNC_Filenames_found);
}

// The text-file report: texts with their words and hits, then those
// without, handed to the text editor.
TEST_F(HolderNotes, TextFileReportGoesToTheEditor) {
  auto h = Run({Write("a.txt", "light one light two"), Write("b.txt", "three light"), Write("c.txt", "dark")},
               u"light");
  h->notes_report_file = dir_ / "report.txt";
  WideString opened;
  const TTextEditorOpener previous = SetTextEditorOpener([&](HWND, WideView f, WideView) {
    opened = WideString(f);
    return true;
  });
  ASSERT_TRUE(h->CopyFilenameDetailsToNotepad(u"", true));
  SetTextEditorOpener(previous);
  EXPECT_EQ(opened, wlhtest::W(dir_ / "report.txt"));
  const std::vector<std::uint8_t> bytes = wlhtest::FileBytes(dir_ / "report.txt");
  ASSERT_GE(bytes.size(), 2u);
  WideString text;
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) text += static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
  const WideString a = wlhtest::W(dir_ / "a.txt"), b = wlhtest::W(dir_ / "b.txt"), c = wlhtest::W(dir_ / "c.txt");
  EXPECT_NE(text.find(u"Texts containing them: 2\r\n"), WideString::npos) << Utf16ToUtf8(text);
  EXPECT_NE(text.find(u"(1) " + a + u"\tWords: 4\tHits: 2\r\n"), WideString::npos) << Utf16ToUtf8(text);
  EXPECT_NE(text.find(u"(2) " + b + u"\tWords: 2\t1 hit\r\n"), WideString::npos) << Utf16ToUtf8(text);
  EXPECT_NE(text.find(u"Texts not containing them: 1\r\n(1) " + c + u"\tWords: 1\r\n"), WideString::npos)
      << Utf16ToUtf8(text);
}

// The collocate headings follow the collocate horizons: N, the word, the
// search word, seven statistics, set, texts, three totals, then L3 .. R2.
TEST_F(HolderNotes, StandardHeadingsGiveACollocateColumnPerPosition) {
  TConcSettingsRec32 s;
  GetConcSaveRec(s);
  s.SetCollocateHorizonLeft(3);
  s.SetCollocateHorizonRight(2);
  SetConcSaveRec(s);
  auto h = std::make_unique<T_WholeConcordHolder>(nullptr, nullptr, nullptr, 10, false, false, nullptr, nullptr);
  const Byte leftmost = CollocateHeadingsLeftmost();
  h->SetStandardGridHeadings();
  EXPECT_EQ(CollocateHeadingsLeftmost(), leftmost) << "the shared span is put back";
  EXPECT_EQ(h->CollocateList().GridHeadings()->Count(), TCollocateList::kStandardColumns + 6);
  EXPECT_GT(h->ClusterList().GridHeadings()->Count(), 0);
  EXPECT_GT(h->TimelineList().GridHeadings()->Count(), 0);
  EXPECT_GT(h->ConcordanceList().GridHeadings()->Count(), 0);
  EXPECT_GT(h->TextFilesWithSearchWord().GridHeadings()->Count(), 0);
}

// The line column takes the settings' print width at 96 pixels per inch, in
// the printer settings' unit; a customised heading layout keeps its width.
TEST_F(HolderNotes, StandardHeadingsGiveTheLineColumnThePrintWidth) {
  struct Case {
    std::uint8_t units;
    std::int32_t width;
    std::int16_t pixels;
  };
  const TPrinterSettingsBlock saved = [] {
    TPrinterSettingsBlock p;
    GetPrinterInfo(p);
    return p;
  }();
  const std::int32_t saved_width = GetBaseHeadingsWidth(tool_concordance);
  for (const Case& c : {Case{0, 5, 480}, Case{1, 5, 189}, Case{2, 300, 300}, Case{0, 2, 192}}) {
    TPrinterSettingsBlock p = saved;
    p.SetUnits(c.units);
    SetPrinterInfo(p);
    SetBaseHeadingsWidth(tool_concordance, c.width);
    auto h = std::make_unique<T_WholeConcordHolder>(nullptr, nullptr, nullptr, 10, false, false, nullptr, nullptr);
    h->SetStandardGridHeadings();
    EXPECT_EQ(h->ConcordanceList().GridHeadings()->GetHeading(1).Width(), c.pixels) << int(c.units) << " " << c.width;
  }
  // A customised concordance layout keeps the width saved with it.
  const TScopedValue<WideString> user_folder(Global_user_ReadWrite_folder, wlhtest::W(dir_));
  TGridHeaderList custom(10);
  custom.CopyFrom(*NewDefaultHeaderList(10));
  custom.SetColumnWidth(1, 333);
  ASSERT_TRUE(custom.SaveAsCustomised(10));
  auto h = std::make_unique<T_WholeConcordHolder>(nullptr, nullptr, nullptr, 10, false, false, nullptr, nullptr);
  h->SetStandardGridHeadings();
  EXPECT_EQ(h->ConcordanceList().GridHeadings()->GetHeading(1).Width(), 333);
  std::filesystem::remove(TGridHeaderList::CustomisedFileName(10));
  SetPrinterInfo(saved);
  SetBaseHeadingsWidth(tool_concordance, saved_width);
}

}  // namespace
}  // namespace cv7
