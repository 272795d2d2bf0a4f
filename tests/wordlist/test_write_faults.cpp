// Saves of the word-list tool under write faults: a word list (".lst"), a
// detailed-consistency list and an index. However the write or the rename
// fails, the save answers false and the user's old files stay as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "suite/general/index_backup.h"
#include "tests/support/test_folder.h"
#include "tests/support/write_faults.h"
#include "tests/wordlist/test_index_support.h"
#include "tests/wordlist/test_wordlist_holder_support.h"

namespace cv7::wlhtest {
namespace {

class WordlistWriteFaults : public HolderTest {
 protected:
  void SetUp() override {
    HolderTest::SetUp();
    fs::create_directories(out_);
  }
  const fs::path out_ = dir_ / "saved";
};

TEST_F(WordlistWriteFaults, AWordListSave) {
  auto holder = ComputeFiles({Write("moby.txt", "call me ishmael some years ago never mind how long precisely")});
  const fs::path target = out_ / "moby.lst";
  WriteTestFile(target, "the user's old list");
  ExpectEveryWriteFaultKeepsTheOldFile(target, [&] { return holder->SaveToFile(W(target), 0, 0, 96); });
}

TEST_F(WordlistWriteFaults, ADetailedConsistencySave) {
  std::vector<WideString> lists;
  for (const auto& [name, text] : {std::pair{"a", "the cat sat"}, std::pair{"b", "the dog sat"}}) {
    auto one = ComputeFiles({Write(std::string(name) + ".txt", text)});
    const fs::path lst = dir_ / (std::string(name) + ".lst");
    ASSERT_TRUE(one->SaveToFile(W(lst), 0, 0, 96));
    lists.push_back(W(lst));
  }
  auto holder = NewHolder();
  ASSERT_TRUE(holder->MakeDetailedConsistencyList(lists));
  const fs::path target = out_ / "consistency.lst";
  WriteTestFile(target, "the user's old consistency list");
  ExpectEveryWriteFaultKeepsTheOldFile(target, [&] { return holder->SaveToFile(W(target), 0, 0, 96); });
}

class IndexWriteFaults : public HolderTest {
 protected:
  fs::path Base() const { return dir_ / "corpus"; }
  // The four files' bytes (empty for a missing one).
  std::vector<Bytes> AllFour() const {
    std::vector<Bytes> out;
    for (const char16_t* ext : kIndexExtensions) out.push_back(FileBytes(Base().string() + Utf16ToUtf8(ext)));
    return out;
  }
};

// Adding to an index replaces its files one by one (after backing each up,
// which is a rename too): a rename that fails part way must not leave new
// files beside old ones.
TEST_F(IndexWriteFaults, AnAddWhoseRenameFailsLeavesTheFourFilesAsTheyWere) {
  TCVStatsList stats(nullptr, &NewEntryOf<TStatsEntry>, CurrentSignature(tool_wordlist));
  ASSERT_TRUE(BuildDirect(Base(), {Words({u"a", u"b", u"a"})}, ifom_new, {}, false, &stats));
  const std::vector<Bytes> before = AllFour();
  std::int32_t renames = 0;
  {
    // Measured on a twin index, so that this one is not changed.
    TestFolder copy("index-twin");
    TCVStatsList copy_stats(nullptr, &NewEntryOf<TStatsEntry>, CurrentSignature(tool_wordlist));
    ASSERT_TRUE(BuildDirect(copy / "corpus", {Words({u"a", u"b", u"a"})}, ifom_new, {}, false, &copy_stats));
    TWriteFaults count(copy.Path());
    ASSERT_TRUE(BuildDirect(copy / "corpus", {Words({u"c", u"a"})}, ifom_add, {}, false, &copy_stats));
    renames = count.Counts().renames;
  }
  ASSERT_GE(renames, 2);
  for (std::int32_t r = 1; r <= renames; ++r) {
    bool added = true;
    {
      TWriteFaults faults(dir_, TWriteFaults::kNoByteFault, r);
      added = BuildDirect(Base(), {Words({u"c", u"a"})}, ifom_add, {}, false, &stats);
    }
    EXPECT_FALSE(added) << "rename " << r;
    EXPECT_TRUE(AllFour() == before) << "rename " << r << " of " << renames << " left the index part new";
    for (const char16_t* ext : kIndexExtensions)
      EXPECT_FALSE(fs::exists(Base().string() + Utf16ToUtf8(ext) + ".cv7new")) << "rename " << r;
  }
}

}  // namespace
}  // namespace cv7::wlhtest
