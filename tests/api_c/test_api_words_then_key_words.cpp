// A caller's usual road through the C interface, with no SetCurrentTool
// between the steps: a word list saved, key words of it computed and saved.
// Each saved file must begin with the signature of its own kind, whatever
// tool the previous computation left current, so that the next step (and
// the key-words database later) takes it. (This program's tests run in file
// order in one process: these set search words up, so they come after the
// tests that expect none yet.)
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "../support/test_folder.h"
#include "api_loader.h"

namespace {

namespace fs = std::filesystem;

std::u16string W(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }
std::u16string W(const fs::path& path) { return W(path.string()); }

std::string Repeat(const std::string& word, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += word + " ";
  return out;
}
// The first four bytes of a file: its tool signature.
std::string SignatureOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string head(4, '\0');
  if (!in.read(head.data(), 4)) return "<shorter than 4 bytes>";
  return head;
}

class ApiWordsThenKeyWordsTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  void Reset() {
    cv7test::ResetLibraryToStart();
  }
  fs::path Text(const std::string& name, const std::string& content) {
    const fs::path file = dir_ / (name + ".txt");
    std::ofstream(file, std::ios::binary) << content;
    return file;
  }
  // The word list of one text, computed with whatever tool is current and
  // saved; its name.
  fs::path SavedWordList(const std::string& name, const std::string& content) {
    EXPECT_EQ(CV7_API_FN(AddAFileToProcess)(W(Text(name, content)).c_str()), CV7_API_TRUE);
    EXPECT_EQ(CV7_API_FN(ComputeWordList)(0, 0, nullptr), CV7_API_TRUE);
    const fs::path list = dir_ / (name + ".lst");
    EXPECT_EQ(CV7_API_FN(SaveWordList)(W(list).c_str(), 0), CV7_API_TRUE);
    CV7_API_FN(FreeFilesToProcess)();
    return list;
  }

  cv7::TestFolder folder_{"words_then_kw", cv7test::ApiLibrary::Sandbox()};
  fs::path dir_ = folder_.Path();
};

TEST_F(ApiWordsThenKeyWordsTest, EachSavedFileBeginsWithItsKindsSignatureWhateverToolIsCurrent) {
  enum class Before { kFreshStart, kConcordance, kKeyWordsToolCurrent };
  const struct {
    const char* name;
    Before before;
  } cases[] = {
      {"from a fresh start", Before::kFreshStart},
      {"after a concordance, which leaves tool 1 current", Before::kConcordance},
      {"while the key-words tool is current", Before::kKeyWordsToolCurrent},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    if (c.before == Before::kConcordance) {
      CV7_API_FN(SetCurrentTool)(1);
      ASSERT_EQ(CV7_API_FN(AddAFileToProcess)(W(Text("conc", "the cat sat on the mat")).c_str()), CV7_API_TRUE);
      CV7_API_FN(SetupSearchWords)(0);
      ASSERT_EQ(CV7_API_FN(AddASearchWord)(u"cat", 0), CV7_API_TRUE);
      CV7_API_FN(SetCurrentTool)(0);
      ASSERT_EQ(CV7_API_FN(ComputeConcordance)(0, 0), CV7_API_TRUE);
      CV7_API_FN(FreeFilesToProcess)();
    } else if (c.before == Before::kKeyWordsToolCurrent) {
      CV7_API_FN(SetCurrentTool)(2);
    }

    const fs::path study = SavedWordList("study", Repeat("whale", 60) + Repeat("the", 60) + Repeat("sea", 30));
    const fs::path reference =
        SavedWordList("reference", Repeat("the", 1500) + Repeat("dog", 600) + Repeat("sea", 400));
    EXPECT_EQ(SignatureOf(study), "CVWL");
    EXPECT_EQ(SignatureOf(reference), "CVWL");

    ASSERT_EQ(CV7_API_FN(ComputeKeyWords)(0, 0, W(study).c_str(), W(reference).c_str()), CV7_API_TRUE);
    EXPECT_GE(CV7_API_FN(GetKeyWordlistCount)(), 1);
    const fs::path keys = dir_ / "keys.kws";
    ASSERT_EQ(CV7_API_FN(SaveKeyWordList)(W(keys).c_str(), 0), CV7_API_TRUE);
    EXPECT_EQ(SignatureOf(keys), "CVKW");
  }
}

}  // namespace
