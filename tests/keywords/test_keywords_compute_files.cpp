// The key-word computation over word-list files (ComputeKWs): study files and
// zip archives of them, batch results, the settings of a run, the shared
// flags, and references or study lists that cannot be read.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "keywords/keywords_holder.h"
#include "list_foundation/batch_procs.h"
#include "list_foundation/headings_u.h"
#include "platform/format.h"
#include "platform/scoped_value.h"
#include "platform/stream.h"
#include "platform/temp_folder.h"
#include "platform/unicode.h"
#include "platform/wide_path.h"
#include "platform/zip_archive.h"
#include "stats_headings_dialogs/print_utilities.h"
#include "suite/general/log_entries.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/my_types.h"
#include "suite/general/mykpsmall.h"
#include "suite/general/resource_strings.h"
#include "suite/general/wdef.h"
#include "suite/settings/ravelbank.h"
#include "tests/keywords/saved_word_lists.h"
#include "tests/platform/test_zip_archive_bomb.h"
#include "tests/support/peak_memory.h"
#include "text_input/chosen_files.h"
#include "wordlist/wordlist_holder.h"

namespace cv7 {
namespace {

namespace fs = std::filesystem;

// Adds the copies with no separator, so callers end their phrases with a space; without it the
// last word of one copy would run into the first word of the next. Zero or fewer times gives an
// empty string.
std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// A key word as the tests compare it.
struct KW {
  WideString w;
  std::int32_t freq, rc;
  float keyness;
  // Compares all four fields, keyness as an exact float with no tolerance: the tests expect the
  // same input to give the same bits, whichever way it reached the computation.
  friend bool operator==(const KW&, const KW&) = default;
};

// Lets a failed comparison print readable rows. It has to stay in the namespace of KW, or the test
// library would not find it and would print raw bytes.
std::ostream& operator<<(std::ostream& os, const KW& k) {
  return os << Utf16ToUtf8(k.w) << " " << k.freq << "/" << k.rc << " " << k.keyness;
}

// Copies the rows in list order, so comparing two results also compares the order of their key
// words.
std::vector<KW> KeyWordsOf(const TKeyWordList& list) {
  std::vector<KW> out;
  for (std::int32_t i = 0; i < list.Count(); ++i) {
    TKeyword_entry_rec r;
    list.KeywordData(i, r);
    out.push_back({r.w, r.freq, r.rc_freq, r.keyness});
  }
  return out;
}

// The 1 is the list type, that of a key-word list. Each call gives a fresh holder, so no key words
// carry over from an earlier run.
std::unique_ptr<T_WholeKeywordsHolder> NewHolder() {
  return T_WholeKeywordsHolder::Create({}, {}, {}, 1, TKeywordsHolderFlags{});
}

// The key words of a key-word file's bytes.
std::vector<KW> KeyWordsOfFile(std::vector<std::uint8_t> bytes) {
  auto h = NewHolder();
  TMemoryStream m(std::move(bytes));
  // The body is read only when the start of the file was accepted. A failure is recorded but does
  // not leave the function, so the caller still gets whatever rows the list holds.
  EXPECT_TRUE(h->StartReadFromStream(m) && h->ReadWholeFromStream(m));
  return KeyWordsOf(*h->KWs());
}

// A file that cannot be opened gives an empty vector, not an error.
std::vector<std::uint8_t> FileBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Gives each test a private folder with a reference list, two study lists and a zip archive of
// those two, and sets the program-wide state that a run reads. Most tests go through Run and then
// look at the holder or at the ".kws" files written; TearDown puts the shared state back so that
// the next test does not inherit it.
class KeyWordsFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAllDefaults();
    panic_mode = 0;
    Global_run_without_error_messages = true;
    dir_ = MakePrivateTempSubfolder("kwfiles_");
    fs::create_directories(dir_ / "lists");
    // 200 copies of 12 words make 2400 running words. "whale", "sea", "ship" and "storm" are
    // missing here but come 30 times each in the 160 words of their study text, which gives the
    // two studies clearly different key words.
    reference_ = MakeList("reference", Repeat("the dog and the cat sat on a mat with a hat ", 200));
    a_ = MakeList("a", Repeat("the whale and the sea ", 30) + Repeat("the cat ", 5));
    b_ = MakeList("b", Repeat("the ship and the storm ", 30) + Repeat("a dog ", 5));
    // The archive is made from a folder of its own, so that it holds the two study lists and not
    // the reference, which lies beside them in "lists".
    fs::create_directories(dir_ / "zipped");
    fs::copy_file(a_, dir_ / "zipped" / "a.lst");
    fs::copy_file(b_, dir_ / "zipped" / "b.lst");
    ASSERT_TRUE(ZipFolder(dir_ / "zipped", dir_ / "studies.zip"));

    SetCurrentTool(2);
    settings_ = DefaultKeywordsSettings();
    settings_.SetMaxPValue(0.05f);
    settings_.SetMinFreq(1);
    // With such low floors, and room for 1000 key words where text "a" has five different words,
    // the p value is the limit that matters.
    settings_.SetMinLogRatio(-1000.0f);
    settings_.SetMinBIC(-1000.0f);
    settings_.SetMinPcTexts(0.0f);
    settings_.SetMaxWanted(1000);
    // A run takes its settings from the shared ones, so they must be stored before Run; settings_
    // stays as the copy that later checks compare with.
    SetKeywordsSettings(settings_);
  }
  void TearDown() override {
    // The hook may hold the address of a test's local variable. A test that ends early at a failed
    // ASSERT leaves it set, so it is cleared first, before the other clean-up calls.
    SetYieldProcessProc({});
    panic_mode = 0;
    Global_run_without_error_messages = false;
    Global_FailureMessage.clear();
    BatchProcs.BatchRootFolder.clear();
    BatchProcs.Zip_Too = false;
    BatchProcs.ResetRun();
    // With an error code, a folder that cannot be removed does not throw out of the clean-up.
    std::error_code ec;
    fs::remove_all(dir_, ec);
    SetAllDefaults();
  }

  // The word-list file of a text, as the word-list tool saves it.
  fs::path MakeList(const std::string& name, const std::string& text) {
    return MakeListOf(dir_ / (name + ".txt"), name, text);
  }
  // The same for a text at txt, saved as lists/<list_name>.lst.
  fs::path MakeListOf(const fs::path& txt, const std::string& name, const std::string& text) {
    const fs::path lst = dir_ / "lists" / (name + ".lst");
    // The path of the text matters as well as that of the list: a run reports it as the source
    // text and names the batch result after it, so a list of "a.txt" gives "a.kws" whatever the
    // list file is called.
    kwtest::SaveWordListOfText(txt, text, lst);
    return lst;
  }

  // One ComputeKWs call; batch results go to out (made when given).
  bool Run(T_WholeKeywordsHolder& h, const std::vector<WideString>& studies, Byte batch_mode = 0,
           const fs::path& out = {}, bool zip_too = false) {
    if (!out.empty()) fs::create_directories(out);
    // BatchProcs is shared by all runs, so its state is reset before this run's folder and zip
    // choice are set. Without this, a second Run in the same test would start from what the first
    // one left.
    BatchProcs.ResetRun();
    BatchProcs.BatchRootFolder = out.empty() ? WideString() : WideFromPath(out);
    BatchProcs.Zip_Too = zip_too;
    zip_failure_ = false;
    return h.ComputeKWs(studies, WideFromPath(reference_), u"", batch_mode, 0, 1, false, zip_failure_);
  }

  fs::path dir_, reference_, a_, b_;
  CV_keywords_settings_type32 settings_;
  bool zip_failure_ = false;
};

TEST_F(KeyWordsFiles, StudyListsInAZipArchiveGiveTheKeyWordsOfTheirFiles) {
  auto plain = NewHolder();
  ASSERT_TRUE(Run(*plain, {WideFromPath(a_), WideFromPath(b_)}, 2, dir_ / "plain"));
  EXPECT_EQ(plain->TotalTextsToProcess(), 2);
  const std::vector<KW> from_a = KeyWordsOfFile(FileBytes(dir_ / "plain" / "a.kws"));
  const std::vector<KW> from_b = KeyWordsOfFile(FileBytes(dir_ / "plain" / "b.kws"));
  ASSERT_FALSE(from_a.empty());
  ASSERT_FALSE(from_b.empty());
  // If both studies gave the same key words, the checks below could not notice results stored
  // under the wrong name.
  EXPECT_NE(from_a, from_b);

  // The archive's results are zipped after it, under its name.
  auto zipped = NewHolder();
  ASSERT_TRUE(Run(*zipped, {WideFromPath(dir_ / "studies.zip")}, 2, dir_ / "zipped_out", true));
  EXPECT_FALSE(zip_failure_);
  // The single archive counts as two texts, one for each list inside it.
  EXPECT_EQ(zipped->TotalTextsToProcess(), 2);
  const fs::path archive = dir_ / "zipped_out" / "studies.zip";
  const std::int64_t a_entry = FindZipEntry(archive, u"a.kws");
  const std::int64_t b_entry = FindZipEntry(archive, u"b.kws");
  // An entry's index starts at 0, so 0 is a valid answer and the check is for not being negative.
  ASSERT_GE(a_entry, 0);
  ASSERT_GE(b_entry, 0);
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(ReadZipEntry(archive, a_entry, bytes, 1 << 24));
  EXPECT_EQ(KeyWordsOfFile(bytes), from_a);
  ASSERT_TRUE(ReadZipEntry(archive, b_entry, bytes, 1 << 24));
  EXPECT_EQ(KeyWordsOfFile(bytes), from_b);

  // Outside batch mode the holder keeps the last text's key words, however
  // the texts were given.
  for (const std::vector<WideString>& studies : {std::vector<WideString>{WideFromPath(a_), WideFromPath(b_)},
                                                 std::vector<WideString>{WideFromPath(dir_ / "studies.zip")}}) {
    auto h = NewHolder();
    ASSERT_TRUE(Run(*h, studies));
    EXPECT_EQ(KeyWordsOf(*h->KWs()), from_b);
    EXPECT_EQ(h->KWs()->Settings.RefCorpusName(), WideFromPath(reference_));
  }
}

TEST_F(KeyWordsFiles, ABatchRunTellsItsCallerWhatAnArchiveOfStudyListsMakes) {
  std::vector<std::string> told;
  // The handler set below refers to the local vector told, so the earlier one is kept and put back
  // before the test ends.
  const TNotifyFilenameAndMaxN before = BatchProcs.OnBatchFileNameAndMaxN;
  BatchProcs.OnBatchFileNameAndMaxN = [&told](WideView name, WideView process, std::int32_t n) {
    told.push_back(Utf16ToUtf8(name) + "|" + Utf16ToUtf8(process) + "|" + std::to_string(n));
  };
  BatchProcs.ZipShortFilename = u"results";
  auto batch = NewHolder();
  EXPECT_TRUE(Run(*batch, {WideFromPath(dir_ / "studies.zip")}, 2, dir_ / "out"));
  // The three parts are the short zip name set above, the process, and the number of lists in the
  // archive. The vector holds one string, so a second call would fail the check too.
  EXPECT_EQ(told, std::vector<std::string>{"results|creating|2"});
  // Outside batch mode nobody is told.
  told.clear();
  auto single = NewHolder();
  EXPECT_TRUE(Run(*single, {WideFromPath(dir_ / "studies.zip")}));
  EXPECT_TRUE(told.empty());
  BatchProcs.OnBatchFileNameAndMaxN = before;
  BatchProcs.ZipShortFilename.clear();
}

// A yield hook that changes the key-words settings in the middle of a run.
void StricterSettings(void* calls) {
  // The count lets the test prove that the hook ran at all.
  ++*static_cast<int*>(calls);
  CV_keywords_settings_type32 s;
  GetKeywordsSettings(s);
  // The most frequent word of text "a" is "the", with 2 * 30 + 5 = 65. A text computed with a
  // minimum of 1000 would have no key words, so a leak of these settings into the run would show
  // at once.
  s.SetMaxPValue(1e-30f);
  s.SetMinFreq(1000);
  SetKeywordsSettings(s);
}

TEST_F(KeyWordsFiles, EveryTextOfARunUsesTheSettingsReadWhenItStarted) {
  auto before = NewHolder();
  ASSERT_TRUE(Run(*before, {WideFromPath(a_)}));
  const std::vector<KW> want = KeyWordsOf(*before->KWs());
  ASSERT_FALSE(want.empty());

  int calls = 0;
  SetYieldProcessProc({&StricterSettings, &calls});
  auto during = NewHolder();
  // The same list is given twice so that the second text is compared after the hook has had its
  // chance to change the shared settings. Its result gets the name "a(1).kws".
  ASSERT_TRUE(Run(*during, {WideFromPath(a_), WideFromPath(a_)}, 2, dir_ / "out"));
  ASSERT_GT(calls, 0);
  SetYieldProcessProc({});
  EXPECT_EQ(KeyWordsOfFile(FileBytes(dir_ / "out" / "a.kws")), want);
  EXPECT_EQ(KeyWordsOfFile(FileBytes(dir_ / "out" / "a(1).kws")), want);
  EXPECT_EQ(during->KWs()->Settings.MaxPValue(), settings_.MaxPValue());
  EXPECT_EQ(during->KWs()->Settings.MinFreq(), settings_.MinFreq());
}

struct FlagsSeen {
  std::vector<Byte> batch_modes;
};

void RecordFlags(void* seen) { static_cast<FlagsSeen*>(seen)->batch_modes.push_back(Global_batch_mode); }

TEST_F(KeyWordsFiles, TheBatchModeFlagHoldsForTheCallOnly) {
  for (const Byte mode : {Byte{0}, Byte{1}, Byte{2}, Byte{3}}) {
    SCOPED_TRACE(int(mode));
    FlagsSeen seen;
    SetYieldProcessProc({&RecordFlags, &seen});
    Global_batch_mode = 0;
    auto h = NewHolder();
    EXPECT_TRUE(Run(*h, {WideFromPath(a_)}, mode, dir_ / "out"));
    SetYieldProcessProc({});
    // Needed because the next check builds its expected vector from the number of calls seen: with
    // no calls, two empty vectors would compare equal and prove nothing.
    ASSERT_FALSE(seen.batch_modes.empty());
    EXPECT_EQ(seen.batch_modes, std::vector<Byte>(seen.batch_modes.size(), mode));
    EXPECT_EQ(Global_batch_mode, 0);
  }
}

TEST_F(KeyWordsFiles, AReferenceThatCannotBeReadFailsAndSaysWhy) {
  const fs::path text = dir_ / "a.txt";
  const fs::path cut = dir_ / "cut.lst";
  const auto whole = FileBytes(reference_);
  // Keeps the first 200 bytes, so the reference list must be at least that long.
  std::ofstream(cut, std::ios::binary).write(reinterpret_cast<const char*>(whole.data()), 200);
  struct Case {
    fs::path reference;
    WideString message;
  } cases[] = {{dir_ / "missing.lst", u""},  // refused before anything is read
               {text, Format(CVFailedToReadX, {WideFromPath(text)})},
               {cut, Format(CVFailedToReadX, {WideFromPath(cut)})}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.reference);
    auto h = NewHolder();
    // Starts as true so that the check after the call shows that ComputeKWs itself clears it.
    bool zip_failure = true;
    EXPECT_FALSE(h->ComputeKWs({WideFromPath(a_)}, WideFromPath(k.reference), u"", 0, 0, 1, false, zip_failure));
    EXPECT_FALSE(zip_failure);
    EXPECT_EQ(Global_FailureMessage, k.message);
    EXPECT_EQ(h->KWs()->Count(), 0);
    EXPECT_EQ(h->KWs()->Settings.RefCorpusName(), u"");
  }
}

TEST_F(KeyWordsFiles, AStudyListThatCannotBeReadEndsTheRun) {
  // The texts before it keep their result; those after it are not compared.
  auto h = NewHolder();
  EXPECT_FALSE(Run(*h, {WideFromPath(a_), WideFromPath(dir_ / "missing.lst"), WideFromPath(b_)}));
  EXPECT_FALSE(zip_failure_);
  // The total is that of the lists given, including the missing one and the one after it that is
  // not reached.
  EXPECT_EQ(h->TotalTextsToProcess(), 3);
  EXPECT_EQ(h->KWs()->Settings.SourceTextName(), WideFromPath(dir_ / "a.txt"));

  // An archive that is no zip archive, one whose entry is no word list, an
  // empty one: a zip failure.
  fs::create_directories(dir_ / "texts");
  std::ofstream(dir_ / "texts" / "a.txt") << "not a word list";
  ASSERT_TRUE(ZipFolder(dir_ / "texts", dir_ / "texts.zip"));
  fs::create_directories(dir_ / "nothing");
  ASSERT_TRUE(ZipFolder(dir_ / "nothing", dir_ / "empty.zip"));
  // Begins with the signature of a zip entry and then has no valid archive. The space after \x04
  // ends the escape; a "b" directly behind it would be taken as another hex digit.
  std::ofstream(dir_ / "broken.zip", std::ios::binary) << "PK\x03\x04 broken";
  for (const char* zip : {"texts.zip", "empty.zip", "broken.zip"}) {
    SCOPED_TRACE(zip);
    auto z = NewHolder();
    // The good list behind the archive would give key words, so the count of 0 shows that the run
    // stopped and did not skip to it.
    EXPECT_FALSE(Run(*z, {WideFromPath(dir_ / zip), WideFromPath(b_)}));
    EXPECT_TRUE(zip_failure_);
    EXPECT_EQ(z->KWs()->Count(), 0);
  }
}

using test::ResetPeakRss;
using test::StatusKb;

// A study archive whose first entry would inflate to 256 MiB of zeros: its
// check record (zeros) is no word list's, so the run stops there, having
// inflated no more than that record, and never reaches the good list
// behind it. The reason reaches the log.
TEST_F(KeyWordsFiles, AStudyArchiveStopsAtTheFirstCheckRecordThatIsNoWordList) {
  const fs::path zip = dir_ / "bomb.zip";
  const std::vector<std::uint8_t> bomb = test::ZipOfOneByteRun("bomb.lst", 0, std::uint64_t{256} << 20);
  std::ofstream(zip, std::ios::binary)
      .write(reinterpret_cast<const char*>(bomb.data()), static_cast<std::streamsize>(bomb.size()));
  ASSERT_TRUE(AddZipEntryFromMemory(zip, u"good.lst", FileBytes(a_)));
  ASSERT_EQ(ZipEntryCount(zip), 2);

  const fs::path log = dir_ / "run.log";
  // Each holder made takes the log from the settings, which want it to
  // exist already, as a log the library made.
  std::ofstream(log) << kLogFileFirstLine;
  SetLogFilename(WideView(WideFromPath(log)));
  SetLogging(true);
  // Resetting the peak makes VmHWM cover what follows, not the memory of earlier tests. Where
  // either figure is unavailable, the memory check is left out and the others still run.
  bool measure = ResetPeakRss() && StatusKb("VmHWM:") > 0;
#if defined(__SANITIZE_ADDRESS__)
  measure = false;
#endif
  const long before_kb = StatusKb("VmRSS:");
  auto h = NewHolder();
  const bool result = Run(*h, {WideFromPath(zip)});
  // Read directly after the run, before the log is loaded and searched.
  const long peak_kb = StatusKb("VmHWM:");
  SetLogging(false);
  SetLogFilename(WideView());
  keeping_log = false;
  SetLogFilename(fs::path());

  EXPECT_FALSE(result);
  EXPECT_TRUE(zip_failure_);
  EXPECT_EQ(h->KWs()->Count(), 0);
  std::ifstream in(log);
  const std::string logged((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(logged.find("bomb.lst: not read as a list file: its check record"), std::string::npos) << logged;
  EXPECT_EQ(logged.find("good.lst"), std::string::npos) << logged;
  if (measure) {
    // The limit is 32 MiB, while the whole entry would take 256 MiB, so inflating it in memory
    // would go far past it.
    EXPECT_LT(peak_kb - before_kb, 32 * 1024) << "kB more at the peak";
  }
}

TEST_F(KeyWordsFiles, AStopAskedBeforeTheRunIsKept) {
  // Neither making the holder nor starting the run wipes the stop: the run
  // answers false with no key words.
  StopProcessing();
  auto h = NewHolder();
  // 2 is the value a requested stop leaves in panic_mode; TearDown sets it back to 0, or later
  // tests would stop as well.
  EXPECT_EQ(panic_mode.load(), 2);
  EXPECT_FALSE(Run(*h, {WideFromPath(a_)}));
  EXPECT_EQ(h->KWs()->Count(), 0);
}

TEST_F(KeyWordsFiles, ARepeatedTextNameIsSavedUnderTheNameTheRunReports) {
  fs::create_directories(dir_ / "other");
  // The list file is "other_a.lst" but its text is another "a.txt", so the clash comes from the
  // text names, not from the list names.
  const fs::path other_a = MakeListOf(dir_ / "other" / "a.txt", "other_a", Repeat("the storm and the sea ", 30));
  auto h = NewHolder();
  const fs::path out = dir_ / "out";
  ASSERT_TRUE(Run(*h, {WideFromPath(a_), WideFromPath(other_a)}, 1, out));
  EXPECT_TRUE(fs::exists(out / "a.kws"));
  EXPECT_TRUE(fs::exists(out / "a(1).kws"));
  EXPECT_FALSE(fs::exists(out / "a_1.kws"));
  ASSERT_EQ(h->renamed_study_texts.size(), 1u);
  EXPECT_EQ(h->renamed_study_texts[0].second, u"a(1).kws");
}

// The standard headings of each list's type, with their captions.
void ExpectStandardHeadings(const TCVBaseDataClass& list, int list_type) {
  const TGridHeaderList* headings = list.GridHeadings();
  ASSERT_NE(headings, nullptr);
  const TGrid_header_array standard = GetStandardHeaderArray(list_type);
  EXPECT_EQ(headings->ListType(), list_type);
  // Stops here when the counts differ, since the loop uses one index for both arrays.
  ASSERT_EQ(headings->Count(), static_cast<int>(standard.size())) << list_type;
  for (int i = 0; i < headings->Count(); ++i) {
    EXPECT_EQ(headings->GetHeading(i).HeadingNumber(), standard[i].HeadingNumber()) << list_type << " " << i;
    EXPECT_FALSE(headings->GetCaption(i).empty()) << list_type << " " << i;
  }
}

TEST_F(KeyWordsFiles, AComputationGivesEachListTheStandardHeadingsOfItsType) {
  const TPrinterSettingsBlock saved_printer = [] {
    TPrinterSettingsBlock p;
    GetPrinterInfo(p);
    return p;
  }();
  // Points the user folder at the test's own folder until the test ends, so that the customised
  // layout saved below does not land among the user's files.
  const TScopedValue<WideString> user_folder(Global_user_ReadWrite_folder, WideFromPath(dir_));
  // A column the tool hides by default, and a word column width in the
  // printer's unit.
  SetDefaultColumns(tool_keywords, 3, false);
  SetBaseHeadingsWidth(tool_keywords, 3);
  TPrinterSettingsBlock p = saved_printer;
  p.SetUnits(0);
  SetPrinterInfo(p);
  // Works out the expected width from the same 3 that was set as the base width, at 96 dots per
  // inch in the unit chosen above.
  const std::int32_t pixels = PixelWidth(p.Units(), 96, 3.0f);
  ASSERT_GT(pixels, 0);

  auto h = NewHolder();
  ASSERT_TRUE(Run(*h, {WideFromPath(a_)}));
  ASSERT_GT(h->KWs()->Count(), 0);
  ExpectStandardHeadings(*h->KWs(), 1);
  ExpectStandardHeadings(*h->KWPlots(), 11);
  ExpectStandardHeadings(*h->KWLinks(), 18);
  ExpectStandardHeadings(*h->ClusterList(), 24);
  const TGridHeaderList& kw_headings = *h->KWs()->GridHeadings();
  EXPECT_EQ(kw_headings.GetHeading(1).Width(), pixels);
  EXPECT_FALSE(kw_headings.GetHeading(3).Visible());
  // Column 2 is still shown, so hiding column 3 did not touch its neighbour.
  EXPECT_TRUE(kw_headings.GetHeading(2).Visible());

  // A customised key-word layout keeps its own width and shown columns.
  TGridHeaderList custom(1);
  custom.CopyFrom(*NewDefaultHeaderList(1));
  custom.SetColumnWidth(1, 333);
  // Columns 2 and 3 are set opposite to what the first run gave, so the defaults cannot pass for
  // the saved layout.
  custom.SetHeadingVisible(2, false);
  custom.SetHeadingVisible(3, true);
  ASSERT_TRUE(custom.SaveAsCustomised(1));
  auto customised = NewHolder();
  ASSERT_TRUE(Run(*customised, {WideFromPath(a_)}));
  const TGridHeaderList& kept = *customised->KWs()->GridHeadings();
  EXPECT_EQ(kept.GetHeading(1).Width(), 333);
  EXPECT_FALSE(kept.GetHeading(2).Visible());
  EXPECT_TRUE(kept.GetHeading(3).Visible());
  fs::remove(TGridHeaderList::CustomisedFileName(1));
  SetPrinterInfo(saved_printer);
}

}  // namespace
}  // namespace cv7
