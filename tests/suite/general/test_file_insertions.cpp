/*
 * Tests inserting bytes or 16-bit units into a file on disk, turning words into file names, and
 * comparing scores with thresholds. The insertion tests write a small file, insert and read the
 * whole file back, so that a change outside the inserted part shows up. Refusals are checked by
 * their result and by what is left in the folder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "suite/general/file_insertions.h"
#include "suite/general/relationship_checks.h"
#include "tests/support/test_folder.h"

namespace cv7 {
namespace {

namespace fs = std::filesystem;

class FileInsertions : public ::testing::Test {
 protected:
  // The unnamed stream is destroyed at the end of its statement, which closes the file before the
  // path is returned.
  fs::path Write(const std::string& name, const std::string& bytes) {
    const fs::path p = dir / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  TestFolder folder_{"insert"};
  fs::path dir = folder_.Path();
};

TEST_F(FileInsertions, BytesGoInAtThePositionAndNothingElseChanges) {
  // The explicit length 8 keeps the zero byte, which would otherwise end the string, and stops
  // right after it.
  const std::string old("ab\r\ncd\xE9\x00z", 8);
  const fs::path p = Write("a.txt", old);
  ::chmod(p.c_str(), 0640);
  // Position 4 lies just after the line end, so the 4 new bytes land before "cd" and the size
  // grows from 8 to 12.
  ASSERT_TRUE(InsertIntoFileA(p, "<x/>", 4));
  EXPECT_EQ(Read(p), std::string("ab\r\n<x/>cd\xE9\x00z", 12));
  struct stat st {};
  ASSERT_EQ(::stat(p.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u) << "permissions are kept";
  // The position may equal the size, here 12, which appends.
  ASSERT_TRUE(InsertIntoFileA(p, "!", 12));
  EXPECT_EQ(Read(p).back(), '!') << "at the very end";
}

TEST_F(FileInsertions, WideUnitsAtATwoBytePosition) {
  // The literal is split because the 'a' would otherwise be read as another hex digit of \xFE.
  const fs::path p = Write("w.txt", std::string("\xFF\xFE"
                                                "a\0b\0",
                                                6));
  // The position counts 16-bit units and includes the FF FE: unit 2 is byte 4, between 'a' and
  // 'b'.
  ASSERT_TRUE(InsertIntoFileW(p, u"\u00e9", 2));
  EXPECT_EQ(Read(p), std::string("\xFF\xFE"
                                 "a\0\xE9\0b\0",
                                 8));
}

TEST_F(FileInsertions, RefusedEditsLeaveTheFileAsItWas) {
  const fs::path p = Write("a.txt", "abc");
  // The file has 3 bytes, so 3 would still append and 4 is the first position refused.
  EXPECT_FALSE(InsertIntoFileA(p, "x", 4)) << "beyond the end";
  EXPECT_FALSE(InsertIntoFileA(p, "x", -1));
  EXPECT_FALSE(InsertIntoFileA(dir / "missing.txt", "x", 0));
  fs::create_symlink(p, dir / "link.txt");
  EXPECT_FALSE(InsertIntoFileA(dir / "link.txt", "x", 0)) << "a symbolic link is not followed";
  EXPECT_FALSE(InsertIntoFileA(dir, "x", 0)) << "a folder";
  EXPECT_EQ(Read(p), "abc");
  // The two entries are a.txt and link.txt; a temporary file left by a refused edit would make it
  // three.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2) << "no temporary file left";
}

TEST(AcceptableFilename, NamesNeverLeaveTheFolder) {
  struct Case {
    WideString word;
    WideString name;
  };
  // Characters are replaced one for one, so "c:\d" becomes "c__d". A name that is empty or
  // consists of just "." or ".." becomes "_", while "../x" may keep its dots once the slash is
  // gone.
  for (const Case& k : std::vector<Case>{{u"cat", u"cat"},
                                         {u"a/b", u"a_b"},
                                         {u"..", u"_"},
                                         {u".", u"_"},
                                         {u"", u"_"},
                                         {u"../x", u".._x"},
                                         {u"c:\\d*?\"<>|\t", u"c__d_______"},
                                         {u"caf\u00e9", u"caf\u00e9"}}) {
    EXPECT_EQ(AcceptableFilename(k.word), k.name);
  }
  const WideString long_word(300, u'\u00e9');  // 2 bytes each in UTF-8
  // The limit is on UTF-8 bytes, not units: 127 units make 254 bytes, and one more would make 256,
  // above the 255 that common file systems allow.
  EXPECT_EQ(AcceptableFilename(long_word).size(), 127u);
  WideString emoji;
  for (int i = 0; i < 64; ++i) emoji += u"\U0001F600";  // 4 bytes each
  // 64 emoji would be 256 bytes, so 63 are kept, 252 bytes in 126 units. Stopping at 254 would cut
  // into a pair.
  EXPECT_EQ(AcceptableFilename(emoji).size(), 2u * 63) << "a pair is never split";
}

TEST(RelationshipChecks, EverySwitchedOnScoreMustReachItsThreshold) {
  TRelationshipChecks checks;
  const std::array<float, 7> values{0.5f, 3.0f, 10, 2, 15, 2.5f, 1};
  EXPECT_TRUE(PassesRelationshipThresholdTests(values, checks)) << "no check on";
  checks.on[1] = true;
  checks.threshold[1] = 3.0f;
  EXPECT_TRUE(PassesRelationshipThresholdTests(values, checks)) << "equal passes";
  checks.on[4] = true;
  checks.threshold[4] = 15.5f;
  // The score at index 1 still passes, but 15 is below 15.5 at index 4, and one failure is enough.
  EXPECT_FALSE(PassesRelationshipThresholdTests(values, checks));
  // Index 4 passes with 20, so the refusal comes from the NaN alone. Comparisons with NaN are
  // false, so a test written as "fail if below" would let it through.
  const std::array<float, 7> nan{0, std::numeric_limits<float>::quiet_NaN(), 0, 0, 20, 0, 0};
  EXPECT_FALSE(PassesRelationshipThresholdTests(nan, checks));
}

}  // namespace
}  // namespace cv7
