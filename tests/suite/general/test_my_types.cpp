/*
 * Checks the numbering that ties tools, list types, file signatures and file name extensions
 * together. Two tests walk the tables from end to end, requiring signatures that do not repeat,
 * texts that are not empty and a lookup back to the starting number. Others pin chosen rows and
 * the answers given for numbers outside the tables.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/stream.h"
#include "suite/general/my_types.h"

namespace cv7 {
namespace {

TEST(MyTypes, SignaturesAreFourAsciiBytes) {
  struct Case {
    int tool;
    const char* bytes;
  };
  for (auto c : {Case{0, "CVWL"}, Case{1, "CVCN"}, Case{2, "CVKW"}, Case{3, "CVCG"},
                 Case{4, "CVCT"}, Case{11, "CVAL"}, Case{23, "CVWI"}, Case{7, "CV07"}}) {
    // Writing the number to a stream shows its bytes in file order, which must spell the tag. Tool
    // 7 gives "CV07", its number padded to two digits.
    TMemoryStream s;
    s.WriteInt32(CurrentSignature(c.tool));
    EXPECT_EQ(std::string(s.Bytes().begin(), s.Bytes().end()), c.bytes) << c.tool;
    EXPECT_EQ(ToolOfSignature(CurrentSignature(c.tool)), c.tool);
  }
  std::set<std::int32_t> seen;
  for (int t = 0; t < kToolTableSize; ++t) {
    // Number 22 is a gap inside the table: like -1, it has signature 0 and no name, as checked
    // below.
    if (t == 22) continue;
    EXPECT_TRUE(seen.insert(CurrentSignature(t)).second) << t;
    EXPECT_FALSE(Tool_Name(t).empty()) << t;
    EXPECT_FALSE(GetShortToolFilename(t).empty()) << t;
  }
  for (int t : {-1, 22, 24, 255}) {
    EXPECT_EQ(CurrentSignature(t), 0) << t;
    EXPECT_TRUE(Tool_Name(t).empty()) << t;
  }
  EXPECT_EQ(ToolOfSignature(0), -1);
  EXPECT_EQ(Tool_Name(1), u"Concordance");
  EXPECT_EQ(GetShortToolFilename(4), u"cv7controller");
}

TEST(MyTypes, ListTypeTable) {
  std::set<AnsiString> stored;
  for (int t = 0; t < kListTypeCount; ++t) {
    AnsiString s = list_signature32(t);
    EXPECT_LE(s.size(), 40u) << t;
    EXPECT_TRUE(stored.insert(s).second) << t;
    EXPECT_EQ(ListTypeFromSignature32(s), t);
    EXPECT_FALSE(list_type_as_string(t).empty()) << t;
    WideString ext = DefaultExtFromListType(t);
    ASSERT_FALSE(ext.empty());
    EXPECT_EQ(ext[0], u'.') << t;
    // 255 is the answer for a list type without a tool, as for -1 below, so no real type may give
    // it.
    EXPECT_NE(ToolTypeFromListType(t), 255) << t;
  }
  EXPECT_TRUE(list_type_as_string(43).empty());
  EXPECT_EQ(ListTypeFromSignature32("nonsense"), -1);
  EXPECT_EQ(ToolTypeFromListType(-1), 255);
}

TEST(MyTypes, ListTypeMappings) {
  struct Case {
    int list_type;
    Byte tool;
    Byte file_kind;
    const char16_t* ext;
  };
  // Several list types may share one row of answers: 5, 10 and 14 all give tool 1, kind 10 and
  // ".cnc".
  const Case cases[] = {
      {0, 0, 0, u".lst"},  {1, 2, 1, u".kws"},     {5, 1, 10, u".cnc"},  {6, 0, 0, u".lst"},
      {9, 0, 0, u".lst"},  {10, 1, 10, u".cnc"},   {11, 2, 1, u".kws"},  {14, 1, 10, u".cnc"},
      {18, 2, 1, u".kws"}, {19, 0, 0, u".stats"},  {21, 11, 21, u".ali"}, {23, 0, 23, u".tokens"},
      {24, 2, 1, u".kws"}, {33, 3, 33, u".cgr"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToolTypeFromListType(c.list_type), c.tool) << c.list_type;
    EXPECT_EQ(ListTypeToFileDataType(c.list_type), c.file_kind) << c.list_type;
    EXPECT_EQ(DefaultExtFromListType(c.list_type), c.ext) << c.list_type;
  }
}

TEST(MyTypes, CurrentTool) {
  // The current tool is a global, so the old value is put back for whatever runs next in the
  // process.
  Byte old = current_tool_var;
  SetCurrentTool(tool_concordance);
  EXPECT_EQ(current_tool_var, 1);
  SetCurrentTool(old);
}

}  // namespace
}  // namespace cv7
