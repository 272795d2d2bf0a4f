/*
 * Checks which menu tags are offered for a list type and kind of display, and which captions the
 * tags have. MenuTagsForListType also depends on the current tool, the logging and next-version
 * switches and the lemmatisable set, all of them shared state. A test therefore sets the values it
 * studies and compares the result tag by tag or with a whole set built from A, T, Of and Range,
 * and the fixture restores the state afterwards.
 */
#include <gtest/gtest.h>

#include "grid/menu_tags.h"
#include "platform/scoped_value.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/my_types.h"

namespace cv7 {
namespace {

TMenuTagSet Of(std::initializer_list<int> tags) {
  TMenuTagSet s;
  for (int t : tags) s.set(static_cast<std::size_t>(t));
  return s;
}
// Both ends are included: Range(0, 6) sets seven tags.
TMenuTagSet Range(int from, int to) {
  TMenuTagSet s;
  for (int t = from; t <= to; ++t) s.set(static_cast<std::size_t>(t));
  return s;
}

// The shared sets, the tool and the switches are process-wide: each test
// starts from known values and puts them back.
class MenuTagsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_tool_ = current_tool_var;
    saved_log_ = keeping_log;
    saved_next_ = Global_Reserved_For_Next_version;
    saved_lemma_ = LemmatisableListTypes();
    // Both switches can add tags, so they start off and the expected sets need not allow for them.
    keeping_log = false;
    Global_Reserved_For_Next_version = false;
  }
  void TearDown() override {
    current_tool_var = saved_tool_;
    keeping_log = saved_log_;
    Global_Reserved_For_Next_version = saved_next_;
    LemmatisableListTypes() = saved_lemma_;
  }
  // The two sets of the rule, written out here from the menu's description.
  static TMenuTagSet A() {
    return Range(0, 6) | Of({8}) | Range(10, 16) | Of({21, 22, 24, 26, 28, 29, 33, 37, 54}) | Range(60, 65) |
           Of({69, 71}) | Range(78, 83) | Of({85, 91, 103, 110, 111}) | Range(164, 166) | Range(176, 178) |
           Of({180, 184, 186, 194, 198});
  }
  // Only 66, 144, 145, 161 and 207 are missing from A. The other tags overlap, which matters for a
  // type that gets T without A, such as 25 below.
  static TMenuTagSet T() { return Of({3, 8, 69, 71, 80, 91, 144, 145, 161, 207}) | Range(60, 66); }

  Byte saved_tool_ = 0;
  bool saved_log_ = false;
  bool saved_next_ = false;
  TListTypeBits saved_lemma_;
};

TEST_F(MenuTagsTest, AnUnlistedTypeOffersTheCommonAndToolSetsOnly) {
  current_tool_var = tool_concordance;
  LemmatisableListTypes().reset(35);
  EXPECT_EQ(MenuTagsForListType(35, 0), A() | T());
  EXPECT_EQ(MenuTagsForListType(31, 0), TMenuTagSet{});
}

TEST_F(MenuTagsTest, TheToolSetFollowsToolLoggingAndTheNextVersionSwitch) {
  LemmatisableListTypes().reset(40);
  current_tool_var = tool_wordlist;
  // Tag 72 comes with the word-list tool, 146 needs that tool and the next-version switch
  // together, and 56 follows logging.
  EXPECT_EQ(MenuTagsForListType(40, 0), A() | T() | Of({72}));
  Global_Reserved_For_Next_version = true;
  EXPECT_EQ(MenuTagsForListType(40, 0), A() | T() | Of({72, 146}));
  current_tool_var = tool_concordance;  // the trial item is the word-list tool's only
  keeping_log = true;
  EXPECT_EQ(MenuTagsForListType(40, 0), A() | T() | Of({56}));
}

TEST_F(MenuTagsTest, JoiningAndMarkingFollowTheLemmatisableSet) {
  current_tool_var = tool_concordance;
  const TMenuTagSet joining = Of({18, 19, 20, 47, 167, 208});
  for (int type : {31, 32, 34}) {
    LemmatisableListTypes().set(static_cast<std::size_t>(type));
    // With its bit set a type offers exactly these six tags and with the bit clear none, so no
    // common or tool tags reach types 31, 32 and 34.
    EXPECT_EQ(MenuTagsForListType(type, 0), joining) << type;
    LemmatisableListTypes().reset(static_cast<std::size_t>(type));
    EXPECT_EQ(MenuTagsForListType(type, 0), TMenuTagSet{}) << type;
  }
  // A word list loses Join Clusters (48) when it may not join at all.
  LemmatisableListTypes().set(0);
  EXPECT_TRUE(MenuTagsForListType(0, 0).test(48));
  LemmatisableListTypes().reset(0);
  EXPECT_FALSE(MenuTagsForListType(0, 0).test(48));
  EXPECT_FALSE(MenuTagsForListType(0, 0).test(19));
}

TEST_F(MenuTagsTest, AlignerAndTextListsKeepTheirJoiningTagsAsComputed) {
  current_tool_var = tool_concordance;
  for (bool lemmatisable : {false, true}) {
    // The bit takes each value in turn: tag 20 stays for types 21 and 29, and tags 18 and 19 stay
    // off type 21, both times.
    for (int type : {21, 22, 29}) LemmatisableListTypes().set(static_cast<std::size_t>(type), lemmatisable);
    const TMenuTagSet aligner = MenuTagsForListType(21, 0);
    EXPECT_TRUE(aligner.test(20) && aligner.test(130) && aligner.test(2));
    EXPECT_FALSE(aligner.test(18) || aligner.test(19));
    EXPECT_FALSE(MenuTagsForListType(22, 0).test(2));
    EXPECT_TRUE(MenuTagsForListType(29, 0).test(20));
  }
}

TEST_F(MenuTagsTest, DerivedTypesStartFromTheirBaseType) {
  current_tool_var = tool_keywords;
  LemmatisableListTypes() = TListTypeBits{};
  const TMenuTagSet kw = MenuTagsForListType(1, 0);
  EXPECT_TRUE(kw.test(194));
  // Type 2 takes type 1's tags, adds 45, 175 and 211, then drops 164. The brackets matter because
  // & binds tighter than |.
  EXPECT_EQ(MenuTagsForListType(2, 0), (kw | Of({45, 175, 211})) & ~Of({164}));
  EXPECT_EQ(MenuTagsForListType(15, 0), kw | Of({43}));
  const TMenuTagSet index = MenuTagsForListType(23, 0);
  EXPECT_TRUE(index.test(151) && index.test(53) && !index.test(164));
  EXPECT_EQ(MenuTagsForListType(28, 0), index & ~Of({53}));
  // The kind of display reaches the base type's rule too.
  EXPECT_TRUE(MenuTagsForListType(0, 6).test(202));
  EXPECT_TRUE(MenuTagsForListType(23, 6).test(202));
  EXPECT_FALSE(MenuTagsForListType(23, 0).test(202));
  EXPECT_TRUE(MenuTagsForListType(4, 0).test(196));
  EXPECT_FALSE(MenuTagsForListType(4, 0).test(104));
}

TEST_F(MenuTagsTest, TheAlignerToolLosesFileCommandsOnAnEmptyPage) {
  LemmatisableListTypes() = TListTypeBits{};
  current_tool_var = tool_concordance;
  const TMenuTagSet other = MenuTagsForListType(25, 0);
  // Tags 24, 28 and 164 are in A but not in T, so the expected value equals T: type 25 gets no
  // common set.
  EXPECT_EQ(other, T() & ~Of({24, 28, 164}));
  current_tool_var = tool_aligner;
  EXPECT_EQ(MenuTagsForListType(25, 0), other & ~Of({8, 66, 69}));
}

TEST(MenuTagCaptions, TagsAndCaptions) {
  EXPECT_EQ(MenuTagCaption(22), u"Copy");
  // The doubled ampersand is the menu convention for showing a single one.
  EXPECT_EQ(MenuTagCaption(65), u"Stop-, Lemma- && Matchlists");
  EXPECT_EQ(MenuTagCaption(223), u"hide the words");
  EXPECT_TRUE(MenuTagCaption(9).empty());
  EXPECT_TRUE(MenuTagCaption(-999).empty());
  const auto& tags = MenuTagsWithCaptions();
  EXPECT_TRUE(std::is_sorted(tags.begin(), tags.end()));
  // Sorted with no equal neighbours means that no tag is listed twice.
  EXPECT_EQ(std::adjacent_find(tags.begin(), tags.end()), tags.end());
}

}  // namespace
}  // namespace cv7
