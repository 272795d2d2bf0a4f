// The word-list index functions of the C interface, through dlopen/dlsym
// only: building an index, its saved name, and the moving window.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "../support/test_folder.h"
#include "api_loader.h"

namespace {

namespace fs = std::filesystem;

// Widens each byte to one UTF-16 unit without decoding UTF-8, so it suits ASCII paths only.
// Callers pass c_str() of the temporary, which lives until the library call returns.
std::u16string W(const fs::path& p) {
  const std::string s = p.string();
  return std::u16string(s.begin(), s.end());
}
// A null pointer gives an empty string, and a unit of 0x80 or above becomes '?', so a wrong name
// still prints readably in a failed check.
std::string A(const char16_t* w) {
  std::string out;
  for (; w && *w; ++w) out += *w < 0x80 ? static_cast<char>(*w) : '?';
  return out;
}
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class ApiIndexTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  // The library keeps its state between tests of one process. Tool 0 is chosen before the texts
  // are freed, because freeing acts on the current tool's texts.
  static void Reset() {
    CV7_API_FN(FreeUpWordlist)();
    CV7_API_FN(SetCurrentTool)(0);
    CV7_API_FN(FreeFilesToProcess)();
  }
  fs::path Text(const std::string& name, const std::string& content) {
    // The temporary stream closes at the end of this statement, so the text is on disk before its
    // name is handed out.
    std::ofstream(dir_ / name, std::ios::binary) << content;
    return dir_ / name;
  }
  // Must stay above dir_, whose initializer reads it: members are initialized in the order of
  // declaration.
  cv7::TestFolder folder_{"ix", cv7test::ApiLibrary::Sandbox()};
  fs::path dir_ = folder_.Path();
};

TEST_F(ApiIndexTest, BuildingNeedsTextsAndMakesTheFourFiles) {
  const fs::path index = dir_ / "corpus.tokens";
  EXPECT_EQ(CV7_API_FN(ComputeWordListIndex)(W(index).c_str()), CV7_API_FALSE);
  EXPECT_FALSE(fs::exists(dir_ / "corpus.tokens"));

  ASSERT_EQ(CV7_API_FN(AddAFileToProcess)(W(Text("a.txt", "the cat sat on the mat")).c_str()), CV7_API_TRUE);
  ASSERT_EQ(CV7_API_FN(AddAFileToProcess)(W(Text("b.txt", "the dog")).c_str()), CV7_API_TRUE);
  EXPECT_EQ(CV7_API_FN(ComputeWordListIndex)(nullptr), CV7_API_FALSE);
  ASSERT_EQ(CV7_API_FN(ComputeWordListIndex)(W(index).c_str()), CV7_API_TRUE);
  EXPECT_EQ(A(CV7_API_FN(GetSavedWordlistIndexFilename)()), index.string());
  for (const char* ext : {".tokens", ".types", ".stats", ".markup"})
    EXPECT_TRUE(fs::exists(dir_ / (std::string("corpus") + ext))) << ext;
  const std::string tokens = ReadFile(dir_ / "corpus.tokens");
  // The two texts hold 6 + 2 = 8 running words, with "the" counted each time, so the size is 61 +
  // 128 + 3352 = 3541 bytes.
  EXPECT_EQ(tokens.size(), 61u + 8u * 16u + 3352u);
  // No files half-made beside them.
  for (const auto& e : fs::directory_iterator(dir_))
    EXPECT_EQ(e.path().string().find(".cv7new"), std::string::npos) << e.path();

  // Built again: the old set is kept as the backup.
  ASSERT_EQ(CV7_API_FN(ComputeWordListIndex)(W(index).c_str()), CV7_API_TRUE);
  EXPECT_EQ(ReadFile(dir_ / "corpus.tokens.bak"), tokens);
}

TEST_F(ApiIndexTest, MovingWindowOfAMissingIndexFailsWithNoName) {
  EXPECT_EQ(CV7_API_FN(ComputeAndSaveIndexMovingWindow)(W(dir_ / "none.tokens").c_str()), CV7_API_FALSE);
  EXPECT_EQ(A(CV7_API_FN(GetSavedWordlistIndexMovingWindowFilename)()), "");
}

TEST_F(ApiIndexTest, MovingWindowOfABuiltIndexWritesItsReport) {
  std::string text;
  // The remainder of i by 3 picks the word, so the text is 600 words long with 200 of each.
  for (int i = 0; i < 600; ++i) text += (i % 3 == 0 ? "alpha " : i % 3 == 1 ? "beta " : "gamma ");
  ASSERT_EQ(CV7_API_FN(AddAFileToProcess)(W(Text("long.txt", text)).c_str()), CV7_API_TRUE);
  const fs::path index = dir_ / "long.tokens";
  ASSERT_EQ(CV7_API_FN(ComputeWordListIndex)(W(index).c_str()), CV7_API_TRUE);
  ASSERT_EQ(CV7_API_FN(ComputeAndSaveIndexMovingWindow)(W(index).c_str()), CV7_API_TRUE);
  const fs::path report = dir_ / "long_moving_window.txt";
  EXPECT_EQ(A(CV7_API_FN(GetSavedWordlistIndexMovingWindowFilename)()), report.string());
  EXPECT_TRUE(fs::exists(report));
  EXPECT_TRUE(fs::exists(dir_ / "long_moving_window.plotdata"));
  // A failure afterwards empties the name.
  EXPECT_EQ(CV7_API_FN(ComputeAndSaveIndexMovingWindow)(W(dir_ / "none.tokens").c_str()), CV7_API_FALSE);
  // The name was filled by the successful run above, so an empty one here shows that the failed
  // call cleared it.
  EXPECT_EQ(A(CV7_API_FN(GetSavedWordlistIndexMovingWindowFilename)()), "");
}

}  // namespace
