// A concordance line's text through the C interface (the name of the text
// each line was found in, and the line's byte position in it), and the
// progress callbacks of a concordance. Driven through dlopen/dlsym only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "api_loader.h"
#include "tests/support/api_library_test.h"

namespace {

namespace fs = std::filesystem;
using cv7::ReadTestFileText;
using cv7test::Utf16;
using cv7test::Utf8Of;
using cv7test::WriteFileMakingFolders;

// UTF-16 little-endian bytes of ASCII text.
std::string Utf16Le(const std::string& ascii) {
  std::string out;
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

struct ProgressLog {
  std::vector<std::string> shows;  // "n/out_of message"
  std::vector<int32_t> bars;
};
void RecordShow(void* data, int32_t n, int32_t out_of, const char16_t* msg) {
  static_cast<ProgressLog*>(data)->shows.push_back(std::to_string(n) + "/" + std::to_string(out_of) + " " +
                                                   Utf8Of(msg));
}
void RecordBar(void* data, int32_t percent, uint8_t) { static_cast<ProgressLog*>(data)->bars.push_back(percent); }

class ApiConcordanceLineTextTest : public cv7test::ApiLibraryTest {
 protected:
  ApiConcordanceLineTextTest() : ApiLibraryTest("conc_line_texts") {}
  void SetUp() override {
    cv7test::ResetLibraryToStart();
    ReadSettings("[GENERAL]\r\nlogging=1\r\nlog file=" + (dir_ / "log.txt").string() + "\r\n");
    CV7_API_FN(SetCurrentTool)(1);
  }
  void TearDown() override { cv7test::ResetLibraryToStart(); }

  static void Add(const fs::path& file) {
    ASSERT_EQ(CV7_API_FN(AddAFileToProcess)(Utf16(file).c_str()), CV7_API_TRUE) << file;
  }
  static void SearchFor(const std::string& word) {
    CV7_API_FN(SetupSearchWords)(0);
    ASSERT_EQ(CV7_API_FN(AddASearchWord)(Utf16(word).c_str(), 0), CV7_API_TRUE) << word;
  }
  static std::vector<std::string> ChosenNames() {
    std::vector<std::string> names;
    for (int32_t i = 0; i < CV7_API_FN(GetFilesToProcessCount)(); ++i)
      names.push_back(Utf8Of(CV7_API_FN(GetAFileToProcess)(i)));
    return names;
  }
};

#ifdef CV7_SAMPLE_CORPUS
// Each line names the text it was found in, by the name the text was chosen
// by, and its byte position is where the hit's bytes are in that file: in
// single-byte, UTF-8 (accents before the hit) and UTF-16 texts, with texts
// without hits among them (so a line's text number is not its chosen
// index) and a zipped text (named archive|entry).
TEST_F(ApiConcordanceLineTextTest, EachLineNamesTheFileHoldingItsHit) {
  const fs::path none = Text("a/none.txt", "nothing to find here\n");
  const fs::path plain = Text("b/plain.txt", "The lamp was lit. A lamp again.\n");
  const fs::path utf8 = Text("c/caf\xC3\xA9.txt",
                             "\xEF\xBB\xBF"
                             "Caf\xC3\xA9 cr\xC3\xA8me, then the lamp.\n");
  const fs::path utf16 = Text("d/wide.txt", "\xFF\xFE" + Utf16Le("Under the lamp\r\nand the LAMP.\r\n"));
  const fs::path none2 = Text("e/dark.txt", "dark\n");
  const fs::path zip = fs::path(CV7_SAMPLE_CORPUS) / "town_texts.zip";
  for (const fs::path& file : {none, plain, utf8, none2, utf16, zip}) Add(file);
  SearchFor("lamp");
  ASSERT_EQ(CV7_API_FN(ComputeConcordance)(0, 0), CV7_API_TRUE);
  const std::vector<std::string> chosen = ChosenNames();
  const int32_t count = CV7_API_FN(GetConcordanceCount)();
  ASSERT_EQ(count, 5);
  auto rec = std::make_unique<TAPIConcordEntryRec>();
  std::multiset<std::string> named;
  for (int32_t i = 0; i < count; ++i) {
    CV7_API_FN(ConcordanceLine)(rec.get(), i);
    const std::string name = Utf8Of(CV7_API_FN(GetConcordanceLineFilename)(i));
    SCOPED_TRACE(name);
    named.insert(name);
    EXPECT_NE(std::find(chosen.begin(), chosen.end(), name), chosen.end());
    const std::string bytes = ReadTestFileText(name);
    const bool wide = name == utf16.string();
    const std::string hit = bytes.substr(static_cast<std::size_t>(rec->byte_position), wide ? 8 : 4);
    EXPECT_TRUE(hit == (wide ? Utf16Le("lamp") : "lamp") || hit == (wide ? Utf16Le("LAMP") : "LAMP")) << hit;
  }
  EXPECT_EQ(named, (std::multiset<std::string>{plain.string(), plain.string(), utf8.string(), utf16.string(),
                                               utf16.string()}));
}

TEST_F(ApiConcordanceLineTextTest, AZippedTextIsNamedByItsArchiveAndEntry) {
  const fs::path zip = fs::path(CV7_SAMPLE_CORPUS) / "town_texts.zip";
  Add(zip);
  SearchFor("from");
  ASSERT_EQ(CV7_API_FN(ComputeConcordance)(0, 0), CV7_API_TRUE);
  const std::vector<std::string> chosen = ChosenNames();
  ASSERT_GT(CV7_API_FN(GetConcordanceCount)(), 0);
  for (int32_t i = 0; i < CV7_API_FN(GetConcordanceCount)(); ++i) {
    const std::string name = Utf8Of(CV7_API_FN(GetConcordanceLineFilename)(i));
    EXPECT_EQ(name.rfind(zip.string() + "|", 0), 0u) << name;
    EXPECT_NE(std::find(chosen.begin(), chosen.end(), name), chosen.end()) << name;
  }
}

#endif

// Null where there is no line: before a concordance, for rows outside it,
// after it is freed and after a run that found nothing.
TEST_F(ApiConcordanceLineTextTest, NoLineNoName) {
  const auto name = CV7_API_FN(GetConcordanceLineFilename);
  EXPECT_EQ(name(0), nullptr);
  Add(Text("a.txt", "one lamp\n"));
  SearchFor("lamp");
  ASSERT_EQ(CV7_API_FN(ComputeConcordance)(0, 0), CV7_API_TRUE);
  ASSERT_EQ(CV7_API_FN(GetConcordanceCount)(), 1);
  EXPECT_EQ(Utf8Of(name(0)), (dir_ / "a.txt").string());
  for (int32_t row : {-1, 1, 1 << 30}) EXPECT_EQ(name(row), nullptr) << row;
  ASSERT_EQ(CV7_API_FN(FreeUpConc)(), CV7_API_TRUE);
  EXPECT_EQ(name(0), nullptr);
  CV7_API_FN(ClearSearchWords)(0);
  SearchFor("absent");
  CV7_API_FN(ComputeConcordance)(0, 0);
  EXPECT_EQ(CV7_API_FN(GetConcordanceCount)(), 0);
  EXPECT_EQ(name(0), nullptr);
}

// The callbacks hear of each text as it starts, texts without hits too, and
// of the end of a run that succeeded; a run that read nothing never ends.
TEST_F(ApiConcordanceLineTextTest, ProgressReachesTheCallbacksTextByText) {
  Add(Text("one/a.txt", "a lamp"));
  Add(Text("two/b.txt", "no hit"));
  Add(Text("c.txt", "lamp and lamp"));
  SearchFor("lamp");
  ProgressLog log;
  CV7_API_FN(SetProgressShowProc)(&RecordShow, &log);
  CV7_API_FN(SetProgressBarPositionProc)(&RecordBar, &log);
  ASSERT_EQ(CV7_API_FN(ComputeConcordance)(0, 0), CV7_API_TRUE);
  EXPECT_EQ(log.shows, (std::vector<std::string>{"1/3 a.txt", "2/3 b.txt", "3/3 c.txt"}));
  EXPECT_EQ(log.bars, (std::vector<int32_t>{0, 33, 66, 100}));

  CV7_API_FN(FreeFilesToProcess)();
  Add(Text("gone.txt", "lamp"));
  fs::remove(dir_ / "gone.txt");
  log = ProgressLog{};
  EXPECT_EQ(CV7_API_FN(ComputeConcordance)(0, 0), CV7_API_FALSE);
  EXPECT_EQ(std::find(log.bars.begin(), log.bars.end(), 100), log.bars.end());
  CV7_API_FN(SetProgressShowProc)(nullptr, nullptr);
  CV7_API_FN(SetProgressBarPositionProc)(nullptr, nullptr);
}

}  // namespace
