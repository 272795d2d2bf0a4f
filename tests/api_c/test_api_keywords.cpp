// The key-word functions of the C interface, driven through dlopen/dlsym
// only: key words of one saved word list against another, reading rows,
// saving, the saved and reference names and freeing.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "api_loader.h"
#include "../support/test_folder.h"

namespace {

namespace fs = std::filesystem;

// One unit for each byte, so the text must be ASCII, as the parameter's name says. The overload
// for paths goes through this one.
std::u16string W(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }
std::u16string W(const fs::path& path) { return W(path.string()); }
std::string A(const char16_t* w) {
  std::string out;
  for (; w && *w; ++w) out += *w < 0x80 ? static_cast<char>(*w) : '?';
  return out;
}
// Each word is followed by a space, the last one too, so results can be joined directly:
// Repeat("sea", 2) gives "sea sea ".
std::string Repeat(const std::string& word, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += word + " ";
  return out;
}
bool AllZeroBytes(const void* p, std::size_t n) {
  const auto* b = static_cast<const unsigned char*>(p);
  for (std::size_t i = 0; i < n; ++i)
    if (b[i]) return false;
  return true;
}
// Compares raw bytes, padding included, so it holds only if the library cleared the whole record
// and not just its named fields.
bool AllZero(const TAPIKeywordEntryRec& rec) { return AllZeroBytes(&rec, sizeof rec); }

class ApiKeyWordsTest : public ::testing::Test {
 protected:
  // Whale is 60 of the 150 study words and absent from the 2500 reference words. The shares of the
  // other two lie closer: "the" has 40% against 60%, "sea" 20% against 16%.
  void SetUp() override {
    Reset();
    // A study list where WHALE stands out against a reference without it.
    study_ = SavedList("study", Repeat("whale", 60) + Repeat("the", 60) + Repeat("sea", 30));
    reference_ = SavedList("reference", Repeat("the", 1500) + Repeat("dog", 600) + Repeat("sea", 400));
  }
  // The counts are brought to zero first, since that step needs the study list on disk and runs
  // computations of its own; the reset then clears what those leave.
  void TearDown() override {
    LeaveCountsAtZero();
    Reset();
  }
  // Other tests of this program may run in the same process and expect
  // the counts of a fresh library: runs that find nothing (a text without
  // words) set them to 0.
  void LeaveCountsAtZero() {
    // A list is refused as its own reference, so a copy under another name is used. Both lists
    // then have equal frequencies and no word can stand out.
    const fs::path same = dir_ / "lists" / "same_as_study.lst";
    fs::copy_file(study_, same, fs::copy_options::overwrite_existing);
    // Freeing drops the rows but keeps the count, so it takes the run below, which finds nothing,
    // to bring the count to 0.
    CV7_API_FN(FreeUpKeywords)();
    EXPECT_EQ(Compute(study_, same), CV7_API_TRUE);
    EXPECT_EQ(CV7_API_FN(GetKeyWordlistCount)(), 0);
    const fs::path empty = dir_ / "blank.txt";
    std::ofstream(empty, std::ios::binary) << " \n";
    CV7_API_FN(SetCurrentTool)(0);
    CV7_API_FN(FreeFilesToProcess)();
    CV7_API_FN(AddAFileToProcess)(W(empty).c_str());
    EXPECT_EQ(CV7_API_FN(ComputeWordList)(0, 0, nullptr), CV7_API_TRUE);
    EXPECT_EQ(CV7_API_FN(GetWordlistCount)(), 0);
  }
  void Reset() {
    cv7test::ResetLibraryToStart();
  }
  // The word list of one text, saved as a list file; its full name.
  fs::path SavedList(const std::string& name, const std::string& text) {
    // The path is text file, chosen text, computed list, saved list. Both the list and the chosen
    // text are freed at the end; otherwise the reference list would also count the words of the
    // study text.
    const fs::path file = dir_ / (name + ".txt");
    std::ofstream(file, std::ios::binary) << text;
    EXPECT_EQ(CV7_API_FN(AddAFileToProcess)(W(file).c_str()), CV7_API_TRUE);
    EXPECT_EQ(CV7_API_FN(ComputeWordList)(0, 0, nullptr), CV7_API_TRUE);
    const fs::path list = dir_ / "lists" / (name + ".lst");
    EXPECT_EQ(CV7_API_FN(SaveWordList)(W(list).c_str(), 0), CV7_API_TRUE);
    CV7_API_FN(FreeUpWordlist)();
    CV7_API_FN(FreeFilesToProcess)();
    return list;
  }
  // Both converted names are temporaries that last until the library call returns, so their
  // pointers are valid for the whole run.
  static int16_t Compute(const fs::path& study, const fs::path& reference) {
    return CV7_API_FN(ComputeKeyWords)(0, 0, W(study).c_str(), W(reference).c_str());
  }
  static TAPIKeywordEntryRec RowAt(int32_t row) {
    TAPIKeywordEntryRec rec;
    // Filled with a non-zero pattern first, so that zeros found afterwards must have been written
    // by the library and are not left over from the stack.
    std::memset(&rec, 0xAB, sizeof rec);
    CV7_API_FN(GetKeyWordDetails)(&rec, row);
    return rec;
  }

  // Declared before dir_, which is initialized from it; swapping the two would read a folder
  // object that is not yet constructed.
  cv7::TestFolder folder_{"kw", cv7test::ApiLibrary::Sandbox()};
  fs::path dir_ = folder_.Path();
  fs::path study_, reference_;
};

TEST_F(ApiKeyWordsTest, KeyWordsOfOneSavedListAgainstAnother) {
  ASSERT_EQ(Compute(study_, reference_), CV7_API_TRUE);
  const int32_t count = CV7_API_FN(GetKeyWordlistCount)();
  ASSERT_GE(count, 1);
  const TAPIKeywordEntryRec top = RowAt(0);
  // The text has "whale" in lower case; the row gives the word in capitals.
  EXPECT_EQ(A(top.word), "WHALE");
  EXPECT_EQ(top.frequency, 60);
  EXPECT_EQ(top.reference_frequency, 0);
  EXPECT_GT(top.keyness, 50.0);
  // Most key first.
  for (int32_t i = 1; i < count; ++i) EXPECT_LE(RowAt(i).keyness, RowAt(i - 1).keyness) << i;
  EXPECT_EQ(A(CV7_API_FN(GetReferenceCorpusFilename)()), reference_.string());

  // Valid rows run from 0 to count - 1, so count itself is the first one past the end. A refused
  // row comes back cleared, not untouched.
  for (int32_t row : {count, -1, INT32_MAX}) {
    const TAPIKeywordEntryRec rec = RowAt(row);
    EXPECT_TRUE(AllZeroBytes(&rec, 424)) << row;
  }
  CV7_API_FN(GetKeyWordDetails)(nullptr, 0);  // ignored
}

TEST_F(ApiKeyWordsTest, TheSameFileTwiceIsRefusedAndChangesNothing) {
  ASSERT_EQ(Compute(study_, reference_), CV7_API_TRUE);
  const int32_t count = CV7_API_FN(GetKeyWordlistCount)();
  // Letter case is ignored in this comparison; another spelling of the
  // same path is the same file too.
  std::string upper = study_.string();
  // The cast to unsigned char is needed because toupper is undefined for negative values, which a
  // plain char can hold.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The same name, the name in capitals, and the name with a "." step in the folder part.
  const fs::path cases[] = {study_, fs::path(upper), study_.parent_path() / "." / study_.filename()};
  for (const fs::path& other : cases) {
    EXPECT_EQ(Compute(study_, other), CV7_API_FALSE) << other;
    EXPECT_EQ(CV7_API_FN(GetKeyWordlistCount)(), count);
    EXPECT_EQ(A(RowAt(0).word), "WHALE");  // the previous result stays
  }
}

TEST_F(ApiKeyWordsTest, MissingOrEmptyNamesAndToolsOutsideTheTableGiveFalse) {
  EXPECT_EQ(Compute(dir_ / "missing.lst", reference_), CV7_API_FALSE);
  EXPECT_EQ(Compute(study_, dir_ / "missing.lst"), CV7_API_FALSE);
  EXPECT_EQ(CV7_API_FN(ComputeKeyWords)(0, 0, nullptr, W(reference_).c_str()), CV7_API_FALSE);
  EXPECT_EQ(CV7_API_FN(ComputeKeyWords)(0, 0, W(study_).c_str(), u""), CV7_API_FALSE);
  // No run has succeeded in this test yet, so there is no row 0 to read and the record comes back
  // cleared.
  EXPECT_TRUE(AllZero(RowAt(0)));

  ASSERT_EQ(Compute(study_, reference_), CV7_API_TRUE);
  // Tools run from 0 to 21, so 22 is the first number outside the table.
  CV7_API_FN(SetCurrentTool)(22);
  EXPECT_EQ(Compute(study_, reference_), CV7_API_FALSE);
  EXPECT_EQ(CV7_API_FN(SaveKeyWordList)(W(dir_ / "out" / "k.kws").c_str(), 0), CV7_API_FALSE);
  // The refusal comes before any folder is made for the output.
  EXPECT_FALSE(fs::exists(dir_ / "out"));
  CV7_API_FN(SetCurrentTool)(0);
  // Choosing an invalid tool and failing under it leaves the earlier result readable once tool 0
  // is back.
  EXPECT_EQ(A(RowAt(0).word), "WHALE");
}

TEST_F(ApiKeyWordsTest, SavingAndTheSavedName) {
  EXPECT_EQ(CV7_API_FN(SaveKeyWordList)(W(dir_ / "k.kws").c_str(), 0), CV7_API_FALSE);  // nothing computed
  ASSERT_EQ(Compute(study_, reference_), CV7_API_TRUE);
  // Taken before anything is saved and read again after each save: the library returns one fixed
  // field whose content changes, so a caller may keep the pointer.
  char16_t* const name = CV7_API_FN(GetSavedKeyWordlistFilename)();
  ASSERT_EQ(CV7_API_FN(SaveKeyWordList)(W(dir_ / "out" / "keys").c_str(), 0), CV7_API_TRUE);
  EXPECT_EQ(A(name), (dir_ / "out" / "keys.kws").string());
  EXPECT_GT(fs::file_size(dir_ / "out" / "keys.kws"), 57u);

  // With 1 as the last argument the list is saved as text and the given extension is replaced:
  // keys.kws becomes keys.txt. With 0 above, the bare name "keys" gained .kws.
  ASSERT_EQ(CV7_API_FN(SaveKeyWordList)(W(dir_ / "text" / "keys.kws").c_str(), 1), CV7_API_TRUE);
  EXPECT_EQ(CV7_API_FN(GetSavedKeyWordlistFilename)(), name);
  EXPECT_EQ(A(name), (dir_ / "text" / "keys.txt").string());
  std::ifstream in(dir_ / "text" / "keys.txt", std::ios::binary);
  const std::string bytes(std::istreambuf_iterator<char>(in), {});
  ASSERT_GE(bytes.size(), 12u);
  // The UTF-16 little-endian mark FF FE, then five letters of two bytes each: 2 + 10 = 12. The
  // length is given because the string would otherwise end at its first zero byte.
  EXPECT_EQ(bytes.substr(0, 12), std::string("\xFF\xFEW\0H\0A\0L\0E\0", 12));

  EXPECT_EQ(CV7_API_FN(SaveKeyWordList)(u"keys.kws", 0), CV7_API_FALSE);  // no folder part
  // A refused save leaves the name of the last successful one.
  EXPECT_EQ(A(name), (dir_ / "text" / "keys.txt").string());
}

TEST_F(ApiKeyWordsTest, FreeingTwiceAndReadingAfterwards) {
  ASSERT_EQ(Compute(study_, reference_), CV7_API_TRUE);
  const int32_t count = CV7_API_FN(GetKeyWordlistCount)();
  EXPECT_EQ(CV7_API_FN(FreeUpKeywords)(), CV7_API_TRUE);
  EXPECT_EQ(CV7_API_FN(FreeUpKeywords)(), CV7_API_TRUE);
  // The count outlives the rows, so a count above 0 does not prove that rows can still be read.
  EXPECT_EQ(CV7_API_FN(GetKeyWordlistCount)(), count);
  EXPECT_TRUE(AllZero(RowAt(0)));
  EXPECT_EQ(CV7_API_FN(SaveKeyWordList)(W(dir_ / "k.kws").c_str(), 0), CV7_API_FALSE);
}

// --- callbacks during the computation ------------------------------------------------------------------------

struct KeyWordRun {
  // Each entry is "step/total message", for example "1/1 study.lst".
  std::vector<std::string> shows;
  std::vector<int32_t> bars;
  std::set<int16_t> answers;  // of calls tried from inside a callback
  int yields = 0;
  int stop_at = 0;  // yield call that asks for a stop; 0: none
  bool meddle = false;
};
void KwShow(void* data, int32_t n, int32_t out_of, const char16_t* msg) {
  static_cast<KeyWordRun*>(data)->shows.push_back(std::to_string(n) + "/" + std::to_string(out_of) + " " + A(msg));
}
void KwBar(void* data, int32_t percent, uint8_t) { static_cast<KeyWordRun*>(data)->bars.push_back(percent); }
void KwYield(void* data) {
  auto* run = static_cast<KeyWordRun*>(data);
  // The counter is raised before the comparison, so the first call is number 1 and a stop_at of 0
  // never matches.
  if (++run->yields == run->stop_at) CV7_API_FN(StopProcessing)();
  if (run->meddle) {
    // Tries, in the middle of a run, to free the results, free the texts and save. The answers go
    // into a set, so a single call that succeeded would show up beside the refusals.
    run->answers.insert(CV7_API_FN(FreeUpKeywords)());
    run->answers.insert(CV7_API_FN(FreeFilesToProcess)());
    run->answers.insert(CV7_API_FN(SaveKeyWordList)(u"/nonexistent-cv7/k.kws", 0));
  }
}

TEST_F(ApiKeyWordsTest, ProgressReachesTheCallbacks) {
  KeyWordRun run;
  CV7_API_FN(SetProgressShowProc)(&KwShow, &run);
  CV7_API_FN(SetProgressBarPositionProc)(&KwBar, &run);
  ASSERT_EQ(Compute(study_, reference_), CV7_API_TRUE);
  // The library was given the address of the local run, which ends with this test body, so both
  // callbacks are taken out here.
  CV7_API_FN(SetProgressShowProc)(nullptr, nullptr);
  CV7_API_FN(SetProgressBarPositionProc)(nullptr, nullptr);
  // Only the study list is announced; the reference list brings no message of its own.
  EXPECT_EQ(run.shows, (std::vector<std::string>{"1/1 study.lst"}));
  EXPECT_EQ(run.bars, (std::vector<int32_t>{0, 100}));
}

TEST_F(ApiKeyWordsTest, CallsFromTheYieldCallbackCannotFreeWhatTheRunUses) {
  KeyWordRun run;
  run.meddle = true;
  CV7_API_FN(SetProcessMessages)(&KwYield, &run);
  ASSERT_EQ(Compute(study_, reference_), CV7_API_TRUE);
  CV7_API_FN(SetProcessMessages)(nullptr, nullptr);
  // Without at least one yield the attempts inside the callback would not have been made, and the
  // check of the answers would say nothing about them.
  ASSERT_GT(run.yields, 0);
  EXPECT_EQ(run.answers, (std::set<int16_t>{CV7_API_FALSE}));
  EXPECT_EQ(A(RowAt(0).word), "WHALE");
}

TEST_F(ApiKeyWordsTest, AStopFromTheYieldCallbackEndsTheRun) {
  KeyWordRun run;
  run.stop_at = 1;
  CV7_API_FN(SetProcessMessages)(&KwYield, &run);
  EXPECT_EQ(Compute(study_, reference_), CV7_API_FALSE);
  CV7_API_FN(SetProcessMessages)(nullptr, nullptr);
  // A stopped run leaves no partial rows behind.
  EXPECT_TRUE(AllZero(RowAt(0)));
  ASSERT_EQ(Compute(study_, reference_), CV7_API_TRUE);  // the next run starts afresh
}

}  // namespace
