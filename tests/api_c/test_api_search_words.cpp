// The search-word functions of the C interface, driven through dlopen/dlsym
// only: what each answers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../support/test_folder.h"
#include "api_loader.h"
#include "utf8_to_utf16.h"

namespace {

namespace fs = std::filesystem;

class ApiSearchWordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fresh_library_ = !cv7test::ApiLibrary::IsLoaded();
    setup_ = CV7_API_FN(SetupSearchWords);
    add_ = CV7_API_FN(AddASearchWord);
    clear_ = CV7_API_FN(ClearSearchWords);
    load_ = CV7_API_FN(LoadSearchWordsFromFile);
  }
  decltype(&SetupSearchWords) setup_ = nullptr;
  decltype(&AddASearchWord) add_ = nullptr;
  decltype(&ClearSearchWords) clear_ = nullptr;
  decltype(&LoadSearchWordsFromFile) load_ = nullptr;
  bool fresh_library_ = false;
};

// Needs a library in which no set was made yet (the sets live as long as
// the library): CTest runs each test in a process of its own; in a run of
// the whole program, where earlier tests made sets, it is skipped.
TEST_F(ApiSearchWordsTest, AddingBeforeSetUpIsTrueAndAddsNothing) {
  if (!fresh_library_) GTEST_SKIP() << "the library was used by an earlier test of this process";
  EXPECT_EQ(add_(u"light", 2), CV7_API_TRUE);
  EXPECT_EQ(add_(u"light~", 2), CV7_API_TRUE);  // nothing parsed: there is no set
  EXPECT_EQ(add_(u"light", 7), CV7_API_TRUE);   // no such kind
  EXPECT_EQ(add_(u"light", 0x107), CV7_API_TRUE);
}

TEST_F(ApiSearchWordsTest, ClearingAnyKindIsTrue) {
  EXPECT_EQ(clear_(7), CV7_API_TRUE);
  EXPECT_EQ(clear_(1), CV7_API_TRUE);
  EXPECT_EQ(setup_(1), CV7_API_TRUE);
  EXPECT_EQ(clear_(1), CV7_API_TRUE);
}

TEST_F(ApiSearchWordsTest, SetUpThenAddOrRefuse) {
  EXPECT_EQ(setup_(0), CV7_API_TRUE);
  EXPECT_EQ(setup_(9), CV7_API_TRUE);
  EXPECT_EQ(add_(u"this/that", 0), CV7_API_TRUE);
  EXPECT_EQ(add_(u"this//that", 0), CV7_API_FALSE);  // unparsable: refused
  EXPECT_EQ(add_(u"", 0), CV7_API_FALSE);
  EXPECT_EQ(add_(nullptr, 0), CV7_API_FALSE);
  EXPECT_EQ(add_(u"light", 0x100), CV7_API_TRUE);  // the low byte: kind 0
  EXPECT_EQ(clear_(0), CV7_API_TRUE);
}

TEST_F(ApiSearchWordsTest, LoadingAFileNeedsTheSearchWordsAndAReadableFile) {
  cv7::TestFolder folder("apisw");
  const fs::path good = folder.Path() / "words.txt";
  std::ofstream(good, std::ios::binary) << "light\nin the/end\n";
  const fs::path bad = folder.Path() / "bad.txt";
  std::ofstream(bad, std::ios::binary) << "light\n<open\n";
  const std::u16string good16 = cv7tools::Utf8ToUtf16(good.string());
  const std::u16string bad16 = cv7tools::Utf8ToUtf16(bad.string());
  const std::u16string missing16 = cv7tools::Utf8ToUtf16((folder.Path() / "none.txt").string());
  ASSERT_EQ(setup_(0), CV7_API_TRUE);
  EXPECT_EQ(load_(good16.c_str(), 5), CV7_API_TRUE);
  EXPECT_EQ(load_(bad16.c_str(), 0), CV7_API_FALSE);
  EXPECT_EQ(load_(missing16.c_str(), 0), CV7_API_FALSE);
  EXPECT_EQ(load_(nullptr, 0), CV7_API_FALSE);
  const std::u16string folder16 = cv7tools::Utf8ToUtf16(folder.Path().string());
  EXPECT_EQ(load_(folder16.c_str(), 0), CV7_API_FALSE);
  EXPECT_EQ(clear_(0), CV7_API_TRUE);
}

}  // namespace
