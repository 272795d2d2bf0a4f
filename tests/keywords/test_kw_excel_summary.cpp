// The key-words spreadsheet summary: a key-word batch whose holder has a
// workbook attached writes a sheet per text, the index of texts and the two
// summaries, and saves the workbook.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "keywords/keywords_holder.h"
#include "keywords/kw_excel_summary.h"
#include "list_foundation/batch_procs.h"
#include "platform/collation.h"
#include "platform/temp_folder.h"
#include "platform/unicode.h"
#include "platform/wide_path.h"
#include "spreadsheet/xls_errors.h"
#include "spreadsheet/xls_file.h"
#include "suite/general/mykpsmall.h"
#include "suite/general/wdef.h"
#include "suite/settings/ravelbank.h"
#include "tests/keywords/saved_word_lists.h"
#include "text_input/chosen_files.h"
#include "wordlist/wordlist_holder.h"

namespace cv7 {
namespace {

namespace fs = std::filesystem;

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

WideString Upper(WideString text) {
  UpperCaseInPlace(text.data(), text.size());
  return text;
}

std::vector<WideString> SheetNames(TWorkbook& workbook) {
  std::vector<WideString> out;
  for (int i = 0; i < workbook.Sheets().Count(); ++i) out.push_back(workbook.Sheets().GetItem(i).Name());
  return out;
}

// The row of a summary sheet whose word is word (any case), or -1.
int RowOfWord(TSheet& sheet, WideView word) {
  for (int row = 2; row < 1000; ++row) {
    const TCellValue value = sheet.Cells().GetItem(row, 0).Value();
    if (value.IsEmpty() || value.IsNull()) return -1;
    if (Upper(value.AsWide()) == Upper(WideString(word))) return row;
  }
  return -1;
}

class KWExcelSummaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAllDefaults();
    panic_mode = 0;
    Global_run_without_error_messages = true;
    dir_ = MakePrivateTempSubfolder("kwexcel_");
    fs::create_directories(dir_ / "lists");
    fs::create_directories(dir_ / "other");
    reference_ =
        MakeList(dir_ / "reference.txt", "reference", Repeat("the dog and the cat sat on a mat with a hat ", 200));
    // A key word in the first and third texts, five and seven times; the
    // first two texts have one file name.
    first_ = MakeList(dir_ / "a.txt", "a", Repeat("zebra ", 5) + Repeat("the dog ", 20));
    second_ = MakeList(dir_ / "other" / "a.txt", "other_a", Repeat("whale ", 6) + Repeat("the cat ", 20));
    third_ = MakeList(dir_ / "c.txt", "c", Repeat("zebra ", 7) + Repeat("the mat ", 20));
    SetCurrentTool(2);
    CV_keywords_settings_type32 settings = DefaultKeywordsSettings();
    settings.SetMaxPValue(0.05f);
    settings.SetMinFreq(1);
    settings.SetMinLogRatio(-1000.0f);
    settings.SetMinBIC(-1000.0f);
    settings.SetMinPcTexts(0.0f);
    settings.SetMaxWanted(1000);
    SetKeywordsSettings(settings);
  }
  void TearDown() override {
    panic_mode = 0;
    Global_run_without_error_messages = false;
    BatchProcs.BatchRootFolder.clear();
    BatchProcs.Zip_Too = false;
    BatchProcs.ResetRun();
    std::error_code ec;
    fs::remove_all(dir_, ec);
    SetAllDefaults();
  }

  fs::path MakeList(const fs::path& txt, const std::string& name, const std::string& text) {
    const fs::path lst = dir_ / "lists" / (name + ".lst");
    kwtest::SaveWordListOfText(txt, text, lst);
    return lst;
  }

  // A batch (mode 1) of the study lists into a folder of its own.
  bool RunBatch(T_WholeKeywordsHolder& h, const std::vector<WideString>& studies, const std::string& out) {
    fs::create_directories(dir_ / out);
    BatchProcs.ResetRun();
    BatchProcs.BatchRootFolder = WideFromPath(dir_ / out);
    BatchProcs.Zip_Too = false;
    bool zip_failure = false;
    SetCurrentTool(2);
    return h.ComputeKWs(studies, WideFromPath(reference_), u"", 1, 0, 1, false, zip_failure);
  }

  static std::unique_ptr<T_WholeKeywordsHolder> NewHolder() {
    return T_WholeKeywordsHolder::Create({}, {}, {}, 1, TKeywordsHolderFlags{});
  }

  fs::path dir_, reference_, first_, second_, third_;
};

TEST_F(KWExcelSummaryTest, TextsNamedAlikeAndAWordOfTwoTexts) {
  auto h = NewHolder();
  const fs::path xls = dir_ / "summary.xls";
  h->AttachExcelFile(std::make_unique<TXLSFile>(), WideFromPath(xls));
  ASSERT_TRUE(RunBatch(*h, {WideFromPath(first_), WideFromPath(second_), WideFromPath(third_)}, "out"));
  TWorkbook& workbook = h->ExcelFile->Workbook();
  EXPECT_EQ(SheetNames(workbook), (std::vector<WideString>{u"Sheet1", u"1", u"2", u"A", u"A(1)", u"C"}));

  // Both summaries: 5 + 7 in two texts; the whale once.
  for (int s : {0, 1}) {
    TSheet& sheet = workbook.Sheets().GetItem(s);
    const int zebra = RowOfWord(sheet, u"zebra");
    ASSERT_GE(zebra, 2) << s;
    EXPECT_EQ(sheet.Cells().GetItem(zebra, 1).Value().AsDouble(), 12) << s;
    EXPECT_EQ(sheet.Cells().GetItem(zebra, 2).Value().AsDouble(), 2) << s;
    const int whale = RowOfWord(sheet, u"whale");
    ASSERT_GE(whale, 2) << s;
    EXPECT_EQ(sheet.Cells().GetItem(whale, 1).Value().AsDouble(), 6) << s;
    EXPECT_EQ(sheet.Cells().GetItem(whale, 2).Value().AsDouble(), 1) << s;
    EXPECT_TRUE(sheet.Cells().GetItem(0, 0).FontBold());
    EXPECT_EQ(sheet.Cells().GetItem(1, 0).Value().AsWide(), u"Words");
  }
  EXPECT_EQ(workbook.Sheets().GetItem(0).Cells().GetItem(0, 0).Value().AsWide(), u"SORT: FREQUENCY");
  EXPECT_EQ(workbook.Sheets().GetItem(1).Cells().GetItem(0, 0).Value().AsWide(), u"SORT: ALPHABETICAL");
  // By frequency: zebra (12) comes before whale (6).
  EXPECT_LT(RowOfWord(workbook.Sheets().GetItem(0), u"zebra"), RowOfWord(workbook.Sheets().GetItem(0), u"whale"));

  // The index of texts: each text's sheet name over its key words.
  TCells& index = workbook.Sheets().GetItem(2).Cells();
  EXPECT_EQ(index.GetItem(1, 0).Value().AsWide(), u"A");
  EXPECT_EQ(index.GetItem(1, 1).Value().AsWide(), u"A(1)");
  EXPECT_EQ(index.GetItem(1, 2).Value().AsWide(), u"C");
  EXPECT_TRUE(index.GetItem(0, 2).FontBold());
  // A text's sheet: its name, the headings, the key-word rows.
  TCells& text = workbook.Sheets().GetItem(5).Cells();
  EXPECT_EQ(text.GetItem(0, 0).Value().AsWide(), u"C");
  EXPECT_FALSE(text.GetItem(1, 0).Value().IsEmpty());
  EXPECT_FALSE(text.GetItem(2, 0).Value().IsEmpty());

  // The file on disk is the workbook as it ended.
  TXLSFile saved;
  saved.OpenFile(xls);
  EXPECT_EQ(SheetNames(saved.Workbook()), SheetNames(workbook));
  const int zebra = RowOfWord(saved.Workbook().Sheets().GetItem(1), u"zebra");
  ASSERT_GE(zebra, 2);
  EXPECT_EQ(saved.Workbook().Sheets().GetItem(1).Cells().GetItem(zebra, 1).Value().AsDouble(), 12);
}

TEST_F(KWExcelSummaryTest, WithoutAWorkbookNothingIsWritten) {
  auto h = NewHolder();
  ASSERT_TRUE(RunBatch(*h, {WideFromPath(first_), WideFromPath(third_)}, "out"));
  EXPECT_FALSE(h->ExcelFile);
  h->AttachExcelFile(std::make_unique<TXLSFile>(), WideFromPath(dir_ / "x.xls"));
  h->AttachExcelFile(nullptr, WideFromPath(dir_ / "x.xls"));
  EXPECT_TRUE(h->ResultsToExcelFilename.empty());
  EXPECT_FALSE(fs::exists(dir_ / "x.xls"));
}

// A workbook of 256 sheets: later texts add nothing but one note, which
// every such workbook gets once.
TEST_F(KWExcelSummaryTest, AFullWorkbookGetsTheNoteOnce) {
  auto full = [] {
    auto file = std::make_unique<TXLSFile>();
    while (file->Workbook().Sheets().Count() < 256)
      file->Workbook().Sheets().Add(Utf8ToUtf16("s" + std::to_string(file->Workbook().Sheets().Count())));
    return file;
  };
  for (int round = 0; round < 2; ++round) {
    auto h = NewHolder();
    h->AttachExcelFile(full(), WideFromPath(dir_ / "full.xls"));
    ASSERT_TRUE(RunBatch(*h, {WideFromPath(first_), WideFromPath(third_)}, "out" + std::to_string(round)));
    TWorkbook& workbook = h->ExcelFile->Workbook();
    EXPECT_EQ(workbook.Sheets().Count(), 256);
    // Written at text 1 and not again at text 2.
    EXPECT_EQ(workbook.Sheets().GetItem(2).Cells().GetItem(0, 0).Value().AsWide(),
              u"Data from the first 1 texts only: a workbook holds at most 256 sheets")
        << round;
    EXPECT_EQ(workbook.Sheets().GetItem(3).Name(), u"s3");
  }
}

TEST(SetUniqueSheetName, TakesTheNameOrTheFirstFreeNumberedOne) {
  TWorkbook workbook(4);
  TSheet& last = workbook.Sheets().GetItem(3);
  SetUniqueSheetName(workbook, last, u"Sheet4");
  EXPECT_EQ(last.Name(), u"Sheet4");
  workbook.Sheets().GetItem(1).SetName(u"NAME(1)");
  SetUniqueSheetName(workbook, workbook.Sheets().GetItem(0), u"NAME");
  SetUniqueSheetName(workbook, last, u"NAME");
  EXPECT_EQ(workbook.Sheets().GetItem(0).Name(), u"NAME");
  EXPECT_EQ(last.Name(), u"NAME(2)");
  EXPECT_THROW(SetUniqueSheetName(workbook, last, u""), EXLSError);
}

// A source text name the workbook refuses as a sheet name (empty, or 256
// characters and more) leaves the text's sheet its numbered name; the text
// is still written and the batch goes on.
TEST_F(KWExcelSummaryTest, ARefusedSheetNameKeepsTheNumberedName) {
  auto h = NewHolder();
  TKeyWordList& list = *h->KWs();
  TKeyword_entry_rec rec;
  rec.w = u"ZEBRA";
  rec.freq = 5;
  rec.keyness = 20;
  list.AddKeyword(rec);
  TXLSFile file;
  TKWExcelSummary summary(file, WideFromPath(dir_ / "refused.xls"));
  const WideString names[] = {u"", WideString(300, u'x') + u".txt", u"fine.txt"};
  for (int n = 1; n <= 3; ++n) {
    list.Settings.SetSourceTextName(names[n - 1]);
    EXPECT_NO_THROW(summary.AddKeyWordsSheetOfText(list, n)) << n;
  }
  summary.WriteKeyWordsSummarySheets();
  EXPECT_EQ(SheetNames(file.Workbook()), (std::vector<WideString>{u"Sheet1", u"1", u"2", u"3", u"4", u"FINE"}));
  EXPECT_EQ(file.Workbook().Sheets().GetItem(2).Cells().GetItem(1, 1).Value().AsWide(), u"4");
  TSheet& alphabetical = file.Workbook().Sheets().GetItem(1);
  const int zebra = RowOfWord(alphabetical, u"zebra");
  ASSERT_GE(zebra, 2);
  EXPECT_EQ(alphabetical.Cells().GetItem(zebra, 1).Value().AsDouble(), 15);
  EXPECT_EQ(alphabetical.Cells().GetItem(zebra, 2).Value().AsDouble(), 3);
  EXPECT_TRUE(fs::exists(dir_ / "refused.xls"));
}

}  // namespace
}  // namespace cv7
