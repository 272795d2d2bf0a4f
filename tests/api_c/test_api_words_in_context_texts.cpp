// The concordance functions of the C interface over texts that differ in
// what they give: the hit limit of the hits report per text, texts that
// are empty or cannot be read among the chosen ones, and the text number a
// line carries. Driven through dlopen/dlsym only.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "../support/test_folder.h"
#include "api_loader.h"

namespace {

namespace fs = std::filesystem;

std::u16string W(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }
std::u16string W(const fs::path& path) { return W(path.string()); }
std::string A(const char16_t* w) {
  std::string out;
  for (std::size_t i = 0; w && w[i]; ++i) out += w[i] < 0x80 ? static_cast<char>(w[i]) : '?';
  return out;
}
void WriteFile(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
// The ASCII of UTF-16 little-endian bytes after a byte-order mark.
std::string FromUtf16File(const std::string& bytes) {
  if (bytes.size() < 2 || bytes.compare(0, 2, "\xFF\xFE") != 0) return "<no byte-order mark>";
  std::string out;
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
    const unsigned u = static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += u < 0x80 ? static_cast<char>(u) : '?';
  }
  return out;
}
std::vector<std::string> Split(const std::string& text, const std::string& by) {
  std::vector<std::string> out;
  std::size_t from = 0;
  for (std::size_t at = text.find(by); at != std::string::npos; at = text.find(by, from)) {
    out.push_back(text.substr(from, at - from));
    from = at + by.size();
  }
  out.push_back(text.substr(from));
  return out;
}
// n verses, each naming light once (the first chapter of Genesis names it
// eleven times).
std::string Verses(int n, const std::string& tag) {
  std::string text;
  for (int i = 1; i <= n; ++i) text += tag + " verse " + std::to_string(i) + " and there was light.\n";
  return text;
}

class ApiConcordanceTextsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset();
    const fs::path ini = cv7test::ApiLibrary::Sandbox() / "home" / "corvan7" / "cv7controller.ini";
    WriteFile(ini, "[GENERAL]\r\nlogging=1\r\nlog file=" + log_.string() + "\r\n");
    CV7_API_FN(ReadSettingsAndSetupWindowMessaging)(0, nullptr, nullptr);
    CV7_API_FN(SetCurrentTool)(1);
  }
  void TearDown() override { Reset(); }
  void Reset() {
    cv7test::ResetLibraryToStart();
  }
  fs::path Text(const std::string& name, const std::string& content) {
    WriteFile(dir_ / name, content);
    return dir_ / name;
  }
  void Add(const fs::path& file) { ASSERT_EQ(CV7_API_FN(AddAFileToProcess)(W(file).c_str()), CV7_API_TRUE) << file; }
  static void SearchFor(const std::string& word) {
    ASSERT_EQ(CV7_API_FN(AddASearchWord)(W(word).c_str(), 0), CV7_API_TRUE) << word;
  }
  std::string Report(int32_t wanted, int32_t lines_to_show, bool per_word, int32_t& total) {
    fs::remove(report_);
    total = CV7_API_FN(ComputeConcordanceHits)(W(report_).c_str(), wanted, lines_to_show, per_word ? 1 : 0);
    return FromUtf16File(ReadFile(report_));
  }
  std::string Log() const { return ReadFile(log_); }

  cv7::TestFolder folder_{"conc_texts", cv7test::ApiLibrary::Sandbox()};
  fs::path dir_ = folder_.Path();
  fs::path log_ = dir_ / "log.txt";
  fs::path report_ = dir_ / "report.txt";
};

// --- the hits report -------------------------------------------------------------------------------

// Each search word is searched with the hit limit hits_wanted, so a text
// gives at most that many lines of it; the search goes on text by text
// until a text gives them all.
TEST_F(ApiConcordanceTextsTest, PerSearchWordATextGivesAtMostTheHitsWanted) {
  Add(Text("exodus.txt", Verses(3, "exodus")));
  Add(Text("genesis.txt", Verses(11, "genesis")));
  Add(Text("psalms.txt", Verses(4, "psalms")));
  SearchFor("light");
  struct Row {
    int32_t wanted, total;
    std::vector<std::string> heads;  // each segment's "(1) light<TAB>m"
  };
  for (const Row& r : {Row{10, 13, {"(1) light\t3", "(1) light\t10"}},
                       Row{3, 3, {"(1) light\t3"}},
                       Row{2, 2, {"(1) light\t2"}},
                       Row{12, 18, {"(1) light\t3", "(1) light\t11", "(1) light\t4"}}}) {
    SCOPED_TRACE(r.wanted);
    int32_t total = 0;
    const std::string report = Report(r.wanted, 0, true, total);
    EXPECT_EQ(total, r.total);
    EXPECT_EQ(Split(report, "\r\n"), r.heads) << report;
  }
}

// A segment with hits shows exactly min(10, lines_to_show) numbered
// examples; those past the segment's last line have an empty text.
TEST_F(ApiConcordanceTextsTest, ASegmentShowsMinOfTenAndLinesToShowExamples) {
  Add(Text("genesis.txt", Verses(11, "genesis")));
  Add(Text("ruth.txt", Verses(2, "ruth")));
  SearchFor("light");
  struct Row {
    int32_t lines_to_show;
    int examples;
  };
  for (const Row& r : {Row{0, 0}, Row{-4, 0}, Row{1, 1}, Row{4, 4}, Row{25, 10}}) {
    SCOPED_TRACE(r.lines_to_show);
    int32_t total = 0;
    // All at once: genesis gives 11 lines, ruth 2.
    const std::vector<std::string> entries = Split(Report(0, r.lines_to_show, false, total), "\r\n");
    EXPECT_EQ(total, 13);
    std::vector<std::vector<std::string>> segments;  // lines of each text's segment
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].rfind("(1) light\t", 0) == 0) segments.emplace_back();
      if (!segments.empty() && entries[i].find(".txt") == std::string::npos) segments.back().push_back(entries[i]);
    }
    ASSERT_EQ(segments.size(), 2u);
    for (std::size_t s = 0; s < 2; ++s) {
      const std::vector<std::string>& lines = segments[s];
      ASSERT_EQ(lines.size(), static_cast<std::size_t>(std::max(1, r.examples)));
      const int hits = s == 0 ? 11 : 2;
      EXPECT_EQ(lines[0].substr(0, lines[0].find('\t', 10)), "(1) light\t" + std::to_string(hits));
      for (int k = 1; k <= r.examples; ++k) {
        const std::string& line = lines[static_cast<std::size_t>(k - 1)];
        const std::string number = "\t(" + std::to_string(k) + ") ";
        const std::size_t at = line.find(number);
        ASSERT_NE(at, std::string::npos) << line;
        const std::string example = line.substr(at + number.size());
        if (k <= hits)
          EXPECT_NE(example.find("light"), std::string::npos) << k << ": " << line;
        else
          EXPECT_EQ(example, "") << k << ": " << line;
      }
    }
  }
}

// --- texts that give nothing ----------------------------------------------------------------------

// An empty text is a text without hits and one that cannot be read is
// left out; the lines of the others stay, and the run succeeds.
TEST_F(ApiConcordanceTextsTest, AnEmptyOrUnreadableTextLeavesTheOtherTextsLines) {
  const fs::path a = Text("a.txt", "the cat sat");
  const fs::path empty = Text("empty.txt", "soon nothing");
  const fs::path gone = Text("gone.txt", "a cat here");
  const fs::path folder = Text("folder.txt", "a cat there");
  const fs::path d = Text("d.txt", "one more cat");
  for (const fs::path& p : {a, empty, gone, folder, d}) Add(p);
  SearchFor("cat");
  WriteFile(empty, "");
  fs::remove(gone);
  fs::remove(folder);
  fs::create_directory(folder);

  ASSERT_EQ(CV7_API_FN(ComputeConcordance)(0, 0), CV7_API_TRUE);
  EXPECT_EQ(CV7_API_FN(GetConcordanceCount)(), 2);
  const std::string log = Log();
  EXPECT_NE(log.find(empty.string() + " is empty"), std::string::npos) << log;
  EXPECT_NE(log.find(gone.string() + " could not be read (it no longer exists)"), std::string::npos) << log;
  EXPECT_NE(log.find(folder.string() + " could not be read (it is not a regular file)"), std::string::npos) << log;

  // The hits report goes on past them as well.
  int32_t total = 0;
  Report(10, 0, false, total);
  EXPECT_EQ(total, 2);
}

TEST_F(ApiConcordanceTextsTest, NoTextThatCouldBeReadIsNoConcordance) {
  const fs::path gone = Text("gone.txt", "a cat here");
  Add(gone);
  SearchFor("cat");
  fs::remove(gone);
  EXPECT_EQ(CV7_API_FN(ComputeConcordance)(0, 0), CV7_API_FALSE);
  EXPECT_NE(Log().find("No chosen text could be read"), std::string::npos);
}

// --- the text a line names ----------------------------------------------------------------------------

// A line's filename_num_original counts only the texts that gave lines,
// from 1, in the order the texts were chosen.
TEST_F(ApiConcordanceTextsTest, ALineNamesItsTextAmongTheTextsThatGaveLines) {
  const std::vector<std::pair<std::string, std::string>> texts = {
      {"t0.txt", "no animal"}, {"t1.txt", "bee cat. bee cat"}, {"t2.txt", "nothing"},
      {"t3.txt", "nothing again"}, {"t4.txt", "dee cat"}, {"t5.txt", "eff cat. eff cat. eff cat"}};
  for (const auto& [name, content] : texts) Add(Text(name, content));
  SearchFor("cat");
  ASSERT_EQ(CV7_API_FN(ComputeConcordance)(0, 0), CV7_API_TRUE);
  ASSERT_EQ(CV7_API_FN(GetConcordanceCount)(), 6);
  std::map<std::string, std::vector<int32_t>> numbers;  // the text's word before the node, its lines' numbers
  for (int32_t row = 0; row < 6; ++row) {
    static TAPIConcordEntryRec rec;
    std::memset(&rec, 0xAB, sizeof rec);
    CV7_API_FN(ConcordanceLine)(&rec, row);
    const std::string line = A(rec.conc_line);
    for (const char* word : {"bee", "dee", "eff"})
      if (line.find(word) != std::string::npos) numbers[word].push_back(rec.filename_num_original);
  }
  EXPECT_EQ(numbers["bee"], (std::vector<int32_t>{1, 1}));
  EXPECT_EQ(numbers["dee"], (std::vector<int32_t>{2}));
  EXPECT_EQ(numbers["eff"], (std::vector<int32_t>{3, 3, 3}));
}

}  // namespace
