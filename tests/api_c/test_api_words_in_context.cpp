// The concordance (key-word-in-context) functions of the C interface,
// driven through dlopen/dlsym only: computing a concordance of the search
// words, reading lines and collocates, the hits report, collocate tables
// for a whole word list, saving, freeing and stopping. (This program's
// tests run in file order in one process; these come last, after the tests
// that expect no search-word set to exist yet.)
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "../support/test_folder.h"
#include "api_loader.h"

namespace {

namespace fs = std::filesystem;

std::u16string W(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }
std::u16string W(const fs::path& path) { return W(path.string()); }
std::string A(const char16_t* w, std::size_t max = std::string::npos) {
  std::string out;
  for (std::size_t i = 0; w && w[i] && i < max; ++i) out += w[i] < 0x80 ? static_cast<char>(w[i]) : '?';
  return out;
}
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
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
bool AllZero(const void* p, std::size_t n) {
  const auto* b = static_cast<const unsigned char*>(p);
  for (std::size_t i = 0; i < n; ++i)
    if (b[i]) return false;
  return true;
}
std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

class ApiConcordanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset();
    ReadSettings("");
  }
  void TearDown() override { Reset(); }
  // The library back to its start: no results, no texts, no search words.
  void Reset() {
    cv7test::ResetLibraryToStart();
  }
  // Writes the general settings file (with the program log on, in the test
  // folder, and every collocate counted) and has the library read it.
  // concordance: keys of [CONCORDANCE] (read before the defaults here, so
  // they win); more: further sections.
  void ReadSettings(const std::string& more, const std::string& concordance = "") {
    const fs::path file = cv7test::ApiLibrary::Sandbox() / "home" / "corvan7" / "cv7controller.ini";
    WriteFile(file, "[GENERAL]\r\nlogging=1\r\nlog file=" + log_.string() + "\r\n[CONCORDANCE]\r\n" + concordance +
                        "min. collocate length=1\r\nmin. collocate frequency=1\r\ncollocate horizons=5,5\r\n"
                        "context horizons=5,5\r\n" +
                        more);
    CV7_API_FN(ReadSettingsAndSetupWindowMessaging)(0, nullptr, nullptr);
  }
  fs::path Text(const std::string& name, const std::string& content) {
    WriteFile(dir_ / name, content);
    return dir_ / name;
  }
  void Add(const fs::path& file) { ASSERT_EQ(CV7_API_FN(AddAFileToProcess)(W(file).c_str()), CV7_API_TRUE) << file; }
  static void SearchFor(const std::string& word, int kind = 0) {
    ASSERT_EQ(CV7_API_FN(AddASearchWord)(W(word).c_str(), kind), CV7_API_TRUE) << word;
  }
  static TAPIConcordEntryRec* Line(int32_t row) {
    static TAPIConcordEntryRec rec;
    std::memset(&rec, 0xAB, sizeof rec);
    CV7_API_FN(ConcordanceLine)(&rec, row);
    return &rec;
  }
  // The node of a line as its record shows it.
  static std::string Node(const TAPIConcordEntryRec& rec) {
    return A(rec.conc_line + rec.midpoint, static_cast<std::size_t>(rec.hit_characters));
  }
  static bool LineIsZero(int32_t row) {
    const TAPIConcordEntryRec* rec = Line(row);
    return AllZero(rec, sizeof *rec);
  }
  static std::vector<std::string> CollocateWords() {
    std::vector<std::string> words;
    for (int32_t i = 0; i < CV7_API_FN(GetCollocateCount)(); ++i) {
      TAPICollocateEntryRec rec;
      CV7_API_FN(GetCollocateDetails)(&rec, i);
      words.push_back(A(rec.w));
    }
    return words;
  }
  std::string Log() const { return ReadFile(log_); }

  cv7::TestFolder folder_{"conc", cv7test::ApiLibrary::Sandbox()};
  fs::path dir_ = folder_.Path();
  fs::path log_ = dir_ / "log.txt";
};

// --- computing and reading lines ---------------------------------------------------------------

TEST_F(ApiConcordanceTest, ComputesTheLinesOfTheSearchWordAndReadsThem) {
  CV7_API_FN(SetCurrentTool)(1);
  Add(Text("a.txt", "The cat sat on the mat. A dog saw the cat."));
  Add(Text("b.txt", "No animal here at all."));
  Add(Text("c.txt", "One more cat."));
  SearchFor("cat");
  CV7_API_FN(SetCurrentTool)(0);  // the computation makes tool 1 current itself
  ASSERT_EQ(CV7_API_FN(ComputeConcordance)(0, 0), CV7_API_TRUE);
  EXPECT_EQ(CV7_API_FN(GetFilesToProcessCount)(), 3);  // tool 1 is current
  const int32_t lines = CV7_API_FN(GetConcordanceCount)();
  ASSERT_EQ(lines, 3);
  EXPECT_GT(CV7_API_FN(GetCollocateCount)(), 0);

  std::set<int32_t> texts;
  for (int32_t row : {0, 1, lines - 1}) {
    const TAPIConcordEntryRec rec = *Line(row);
    EXPECT_EQ(Upper(Node(rec)), "CAT") << row;
    EXPECT_EQ(rec.hit_characters, 3);
    EXPECT_EQ(rec.left_tag_distance, 0);
    EXPECT_EQ(rec.sw_number, 0);
    EXPECT_EQ(rec.padding_38, 0);
    EXPECT_EQ(rec.padding_20246, 0);
    // Position 50 (entry 5) is the node; the others lie around it.
    EXPECT_EQ(rec.sort_positions[5].start_position, 0) << row;
    EXPECT_EQ(rec.sort_positions[5].length, 3);
    EXPECT_LT(rec.sort_positions[4].start_position, 0) << row;
    EXPECT_TRUE(AllZero(&rec.sort_positions[11], sizeof rec.sort_positions[11]));
    EXPECT_TRUE(rec.has_percent == CV7_API_TRUE || rec.has_percent == CV7_API_FALSE);
    EXPECT_GE(rec.percent_of_file, 0);
    EXPECT_LE(rec.percent_of_file, 100);
    // The text fills the line and the record is zero after it.
    const std::size_t length = std::char_traits<char16_t>::length(rec.conc_line);
    EXPECT_TRUE(AllZero(rec.conc_line + length, (10001 - length) * 2));
    texts.insert(rec.filename_num_original);
  }
  EXPECT_EQ(texts.size(), 2u);  // the lines name two different texts
  // The second hit of a.txt lies further on.
  const TAPIConcordEntryRec first = *Line(0);
  const TAPIConcordEntryRec second = *Line(1);
  if (first.filename_num_original == second.filename_num_original) {
    EXPECT_GT(second.word_num, first.word_num);
    EXPECT_GT(second.byte_position, first.byte_position);
    EXPECT_GT(second.extras.position[1], first.extras.position[1]);  // position in its sentence
  }

  // Rows outside the lines, and a null record.
  for (int32_t row : {lines, lines + 1, -1, INT32_MIN, INT32_MAX}) EXPECT_TRUE(LineIsZero(row)) << row;
  CV7_API_FN(ConcordanceLine)(nullptr, 0);
  CV7_API_FN(GetCollocateDetails)(nullptr, 0);

  // Freeing: twice true, the counts stay, the rows are zeros.
  EXPECT_EQ(CV7_API_FN(FreeUpConc)(), CV7_API_TRUE);
  EXPECT_EQ(CV7_API_FN(FreeUpConc)(), CV7_API_TRUE);
  EXPECT_EQ(CV7_API_FN(GetConcordanceCount)(), 3);
  EXPECT_TRUE(LineIsZero(0));
  TAPICollocateEntryRec colloc;
  std::memset(&colloc, 0xAB, sizeof colloc);
  CV7_API_FN(GetCollocateDetails)(&colloc, 0);
  EXPECT_TRUE(AllZero(&colloc, sizeof colloc));
}

TEST_F(ApiConcordanceTest, WithoutTextsItFailsAndStillMakesTheConcordanceToolCurrent) {
  CV7_API_FN(SetCurrentTool)(0);
  Add(Text("a.txt", "the cat"));  // a text of tool 0 only
  SearchFor("cat");
  EXPECT_EQ(CV7_API_FN(ComputeConcordance)(0, 0), CV7_API_FALSE);
  EXPECT_EQ(CV7_API_FN(GetFilesToProcessCount)(), 0);  // tool 1 is current, and has none
  Add(Text("b.txt", "the cat"));
  CV7_API_FN(SetCurrentTool)(0);
  EXPECT_EQ(CV7_API_FN(GetFilesToProcessCount)(), 1);
  EXPECT_TRUE(LineIsZero(0));
}

TEST_F(ApiConcordanceTest, WithoutSearchWordsItFails) {
  CV7_API_FN(SetCurrentTool)(1);
  Add(Text("a.txt", "the cat"));
  EXPECT_EQ(CV7_API_FN(ComputeConcordance)(0, 0), CV7_API_FALSE);
  EXPECT_TRUE(LineIsZero(0));
}

TEST_F(ApiConcordanceTest, ContextAndExclusionWordsAreThoseTheCallerFilled) {
  CV7_API_FN(SetCurrentTool)(1);
  Add(Text("a.txt", "the black cat sat"));
  Add(Text("b.txt", "the white cat ran"));
  Add(Text("c.txt", "the grey cat slept"));
  SearchFor("cat");
  SearchFor("white", 2);  // exclusion words
  ASSERT_EQ(CV7_API_FN(ComputeConcordance)(0, 0), CV7_API_TRUE);
  EXPECT_EQ(CV7_API_FN(GetConcordanceCount)(), 2);
  CV7_API_FN(ClearSearchWords)(2);
  SearchFor("black", 3);  // context words
  ASSERT_EQ(CV7_API_FN(ComputeConcordance)(0, 0), CV7_API_TRUE);
  EXPECT_EQ(CV7_API_FN(GetConcordanceCount)(), 1);
  EXPECT_NE(A(Line(0)->conc_line).find("black"), std::string::npos);
  // Emptied again, they no longer apply.
  CV7_API_FN(ClearSearchWords)(3);
  ASSERT_EQ(CV7_API_FN(ComputeConcordance)(0, 0), CV7_API_TRUE);
  EXPECT_EQ(CV7_API_FN(GetConcordanceCount)(), 3);
}

// "needle" with 1,500 words on each side: a line wider than a record holds.
std::string NeedleAmidLongText() {
  std::string text;
  for (int i = 0; i < 1500; ++i) text += "word" + std::to_string(i % 10) + " ";
  text += "needle ";
  for (int i = 0; i < 1500; ++i) text += "word" + std::to_string(i % 10) + " ";
  return text;
}

TEST_F(ApiConcordanceTest, ALineWiderThan10000UnitsArrivesCut) {
  ReadSettings("", "characters to save=12000\r\n");
  const std::string text = NeedleAmidLongText();
  CV7_API_FN(SetCurrentTool)(1);
  Add(Text("long.txt", text));
  SearchFor("needle");
  ASSERT_EQ(CV7_API_FN(ComputeConcordance)(0, 0), CV7_API_TRUE);
  ASSERT_EQ(CV7_API_FN(GetConcordanceCount)(), 1);
  const TAPIConcordEntryRec rec = *Line(0);
  EXPECT_EQ(std::char_traits<char16_t>::length(rec.conc_line), 10000u);
  EXPECT_EQ(rec.conc_line[10000], u'\0');
  EXPECT_EQ(rec.padding_20246, 0);
  EXPECT_EQ(Node(rec), "needle");
}

// Lines of very different lengths read one after the other, in both orders
// and across a row outside the lines: each record holds its own line and
// zeros after it, never the tail of the line read before.
TEST_F(ApiConcordanceTest, EachLineLeavesOnlyZerosAfterItWhateverWasReadBefore) {
  ReadSettings("", "characters to save=12000\r\n");
  const std::string text = NeedleAmidLongText();
  CV7_API_FN(SetCurrentTool)(1);
  Add(Text("long.txt", text));
  Add(Text("short.txt", "A needle."));
  SearchFor("needle");
  ASSERT_EQ(CV7_API_FN(ComputeConcordance)(0, 0), CV7_API_TRUE);
  ASSERT_EQ(CV7_API_FN(GetConcordanceCount)(), 2);
  const std::size_t length0 = std::char_traits<char16_t>::length(Line(0)->conc_line);
  const std::size_t length1 = std::char_traits<char16_t>::length(Line(1)->conc_line);
  ASSERT_NE(length0 > 1000, length1 > 1000) << length0 << " " << length1;
  for (int32_t row : {0, 1, 1, 0, 0, 2, 1, 0, 1}) {
    const TAPIConcordEntryRec* rec = Line(row);
    if (row == 2) {
      EXPECT_TRUE(AllZero(rec, sizeof *rec));
      continue;
    }
    const std::size_t length = std::char_traits<char16_t>::length(rec->conc_line);
    EXPECT_EQ(length, row == 0 ? length0 : length1);
    EXPECT_EQ(Node(*rec), "needle") << row;
    EXPECT_TRUE(AllZero(rec->conc_line + length, (10001 - length) * 2)) << row;
    EXPECT_EQ(rec->padding_20246, 0);
  }
}

// Every line's record is the same bytes whichever order the rows are read
// in: one after the other up or down (where the next rows are fetched
// ahead, up to either end), in jumps, or again.
TEST_F(ApiConcordanceTest, ALinesRecordIsTheSameInEveryOrderOfReading) {
  CV7_API_FN(SetCurrentTool)(1);
  Add(Text("a.txt", "One needle, then a needle in the hay; the last needle.\nA needle again."));
  Add(Text("b.txt", "Another needle here."));
  SearchFor("needle");
  ASSERT_EQ(CV7_API_FN(ComputeConcordance)(0, 0), CV7_API_TRUE);
  const int32_t count = CV7_API_FN(GetConcordanceCount)();
  ASSERT_EQ(count, 5);
  std::vector<std::vector<unsigned char>> first;
  for (int32_t row = 0; row < count; ++row) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(Line(row));
    first.emplace_back(bytes, bytes + sizeof(TAPIConcordEntryRec));
    EXPECT_EQ(Node(*Line(row)), "needle") << row;
  }
  const std::vector<std::vector<int32_t>> orders = {
      {4, 3, 2, 1, 0}, {0, 1, 2, 3, 4}, {2, 0, 4, 1, 3}, {3, 4, 4, 3, 2, 1, 0, 0, 1}, {1, 2, 5, 4, 3, -1, 0}};
  for (const std::vector<int32_t>& order : orders)
    for (int32_t row : order) {
      const TAPIConcordEntryRec* rec = Line(row);
      if (row < 0 || row >= count) {
        EXPECT_TRUE(AllZero(rec, sizeof *rec)) << row;
        continue;
      }
      EXPECT_EQ(std::memcmp(rec, first[static_cast<std::size_t>(row)].data(), sizeof *rec), 0) << row;
    }
}

// A text in the system code page: its line arrives as UTF-16, each byte
// through the code page (0x80 is the euro sign in 1252).
TEST_F(ApiConcordanceTest, ASingleByteLineArrivesThroughItsCodePage) {
  CV7_API_FN(SetCurrentTool)(1);
  Add(Text("cp1252.txt", "Le caf\xE9 co\xFBte \x80 3 et le th\xE9 noir aussi."));
  SearchFor("noir");
  ASSERT_EQ(CV7_API_FN(ComputeConcordance)(0, 0), CV7_API_TRUE);
  ASSERT_EQ(CV7_API_FN(GetConcordanceCount)(), 1);
  const TAPIConcordEntryRec rec = *Line(0);
  const std::u16string line(rec.conc_line);
  EXPECT_NE(line.find(u"Le caf\u00E9 co\u00FBte \u20AC 3 et le th\u00E9 noir aussi."), std::u16string::npos)
      << A(rec.conc_line);
  EXPECT_EQ(Node(rec), "noir");
  EXPECT_TRUE(AllZero(rec.conc_line + line.size(), (10001 - line.size()) * 2));
}

// --- collocates ---------------------------------------------------------------------------------

TEST_F(ApiConcordanceTest, CollocatesCarryTheirFiguresAndLongWordsArriveCut) {
  ReadSettings("[TEXT]\r\nmax. word length=255\r\n");
  std::string long_word;
  for (int i = 0; i < 120; ++i) long_word += static_cast<char>('a' + i % 26);
  CV7_API_FN(SetCurrentTool)(1);
  // One line per text, so that no line sees another's words.
  Add(Text("a.txt", "red cat " + long_word));
  Add(Text("b.txt", "red cat blue"));
  Add(Text("c.txt", "blue cat"));
  SearchFor("cat");
  ASSERT_EQ(CV7_API_FN(ComputeConcordance)(0, 0), CV7_API_TRUE);
  const std::vector<std::string> words = CollocateWords();
  ASSERT_EQ(static_cast<int32_t>(words.size()), CV7_API_FN(GetCollocateCount)());
  bool found_long = false, found_red = false;
  for (int32_t i = 0; i < static_cast<int32_t>(words.size()); ++i) {
    TAPICollocateEntryRec rec;
    std::memset(&rec, 0xAB, sizeof rec);
    CV7_API_FN(GetCollocateDetails)(&rec, i);
    EXPECT_GE(rec.freqs_used, 0);
    EXPECT_LE(rec.freqs_used, 51);
    EXPECT_TRUE(AllZero(rec.freqs + rec.freqs_used, (51 - rec.freqs_used) * 4)) << i;
    if (Upper(words[i]) != "CAT") {
      EXPECT_EQ(rec.total, rec.total_left + rec.total_right) << words[i];
    }
    EXPECT_EQ(rec.padding_454, 0);
    const std::size_t length = std::char_traits<char16_t>::length(rec.w);
    EXPECT_LE(length, 99u);
    EXPECT_TRUE(AllZero(rec.w + length, (101 - length) * 2));
    if (Upper(words[i]).rfind("ABCDEFGHIJ", 0) == 0) {
      found_long = true;
      EXPECT_EQ(length, 99u);
      EXPECT_EQ(Upper(words[i]), Upper(long_word.substr(0, 99)));
    }
    if (Upper(words[i]) == "RED") {
      found_red = true;
      EXPECT_EQ(rec.total, 2);
      EXPECT_EQ(rec.total_left, 2);
      EXPECT_EQ(rec.total_right, 0);
    }
  }
  EXPECT_TRUE(found_long);
  EXPECT_TRUE(found_red);
}

TEST_F(ApiConcordanceTest, WideHorizonsNeverGiveMoreThan51Positions) {
  ReadSettings("", "collocate horizons=50,50\r\n");
  std::string text;
  for (int i = 0; i < 60; ++i) text += "w" + std::to_string(i) + " ";
  text += "node ";
  for (int i = 0; i < 60; ++i) text += "w" + std::to_string(i) + " ";
  CV7_API_FN(SetCurrentTool)(1);
  Add(Text("a.txt", text));
  SearchFor("node");
  ASSERT_EQ(CV7_API_FN(ComputeConcordance)(0, 0), CV7_API_TRUE);
  ASSERT_GT(CV7_API_FN(GetCollocateCount)(), 0);
  for (int32_t i = 0; i < CV7_API_FN(GetCollocateCount)(); ++i) {
    TAPICollocateEntryRec rec;
    CV7_API_FN(GetCollocateDetails)(&rec, i);
    // 101 positions, of which the record holds the first 51.
    EXPECT_EQ(rec.freqs_used, 51);
    EXPECT_EQ(rec.sw_number, 0);
  }
}

// --- stopping -------------------------------------------------------------------------------------

TEST_F(ApiConcordanceTest, StopProcessingFromTheYieldCallbackEndsTheRunWithFalse) {
  CV7_API_FN(SetCurrentTool)(1);
  for (int i = 0; i < 3; ++i) Add(Text("t" + std::to_string(i) + ".txt", "the cat sat on the cat mat"));
  SearchFor("cat");
  static int calls;
  calls = 0;
  CV7_API_FN(SetProcessMessages)(
      [](void*) {
        ++calls;
        CV7_API_FN(StopProcessing)();
      },
      nullptr);
  EXPECT_EQ(CV7_API_FN(ComputeConcordance)(0, 0), CV7_API_FALSE);
  CV7_API_FN(SetProcessMessages)(nullptr, nullptr);
  EXPECT_GT(calls, 0);
  EXPECT_TRUE(LineIsZero(0));  // the partial concordance was freed
  // The next run is not stopped.
  EXPECT_EQ(CV7_API_FN(ComputeConcordance)(0, 0), CV7_API_TRUE);
  EXPECT_EQ(CV7_API_FN(GetConcordanceCount)(), 6);
}

// --- the hits report ------------------------------------------------------------------------------

class ApiConcordanceHitsTest : public ApiConcordanceTest {
 protected:
  int32_t Hits(int32_t wanted, int32_t lines, bool per_word) {
    return CV7_API_FN(ComputeConcordanceHits)(W(report_).c_str(), wanted, lines, per_word ? 1 : 0);
  }
  fs::path report_ = dir_ / "report.txt";
};

TEST_F(ApiConcordanceHitsTest, NoHitsGivesZeroAndNoReport) {
  CV7_API_FN(SetCurrentTool)(1);
  Add(Text("a.txt", "nothing to find"));
  SearchFor("cat");
  for (bool per_word : {true, false}) {
    EXPECT_EQ(Hits(5, 3, per_word), 0);
    EXPECT_FALSE(fs::exists(report_));
  }
}

TEST_F(ApiConcordanceHitsTest, WithoutTextsOrSearchWordsItIsZero) {
  CV7_API_FN(SetCurrentTool)(1);
  EXPECT_EQ(Hits(5, 3, false), 0);
  Add(Text("a.txt", "cat"));
  EXPECT_EQ(Hits(5, 3, false), 0);
  EXPECT_FALSE(fs::exists(report_));
}

TEST_F(ApiConcordanceHitsTest, AtMostTenExampleLinesPerSegment) {
  CV7_API_FN(SetCurrentTool)(1);
  std::string text;
  for (int i = 0; i < 15; ++i) text += "a cat here. ";
  Add(Text("a.txt", text));
  SearchFor("cat");
  EXPECT_EQ(Hits(100, 25, true), 15);
  const std::string report = FromUtf16File(ReadFile(report_));
  EXPECT_EQ(report.rfind("(1) cat\t15\t(1) ", 0), 0u) << report;
  // Each example shows its line around the node, in 80 characters.
  const std::size_t first = report.find("\t(1) ") + 5;
  const std::string example = report.substr(first, report.find("\r\n", first) - first);
  EXPECT_EQ(example.size(), 80u) << example;
  EXPECT_NE(example.find("a cat here."), std::string::npos) << example;
  EXPECT_EQ(example.find("cat"), 40u - 1) << example;
  EXPECT_EQ(Count(report, "\r\n\t\t("), 9u) << report;
  EXPECT_NE(report.find("\t(10) "), std::string::npos);
  EXPECT_EQ(report.find("(11)"), std::string::npos);

  EXPECT_EQ(Hits(100, 0, true), 15);
  EXPECT_EQ(FromUtf16File(ReadFile(report_)), "(1) cat\t15");
}

TEST_F(ApiConcordanceHitsTest, PerSearchWordSegmentsAndTheCallersWordsStayAsTheyWere) {
  CV7_API_FN(SetCurrentTool)(1);
  Add(Text("a.txt", "nothing at all"));
  Add(Text("b.txt", "one cat"));
  Add(Text("c.txt", "no more"));
  SearchFor("cat/dog");
  EXPECT_EQ(Hits(5, 0, true), 1);
  // cat: found in text 2 of 3, fewer than wanted, so text 3 gives a segment
  // with 0; dog: found nowhere, one segment with 0 (from the last text).
  EXPECT_EQ(FromUtf16File(ReadFile(report_)), "(1) cat\t1\r\n(1) cat\t0\r\n(2) dog\t0");
  // The caller's search words are both still there.
  ASSERT_EQ(CV7_API_FN(ComputeConcordance)(0, 0), CV7_API_TRUE);
  EXPECT_EQ(CV7_API_FN(GetConcordanceCount)(), 1);
  EXPECT_EQ(Hits(1, 0, true), 1);
  EXPECT_EQ(FromUtf16File(ReadFile(report_)), "(1) cat\t1\r\n(2) dog\t0");
}

TEST_F(ApiConcordanceHitsTest, AllAtOnceEachTextGetsItsOwnHitsAndTheyAddUpToTheTotal) {
  CV7_API_FN(SetCurrentTool)(1);
  const fs::path a = Text("a.txt", "cat cat dog");
  const fs::path b = Text("b.txt", "dog");
  const fs::path c = Text("c.txt", "cat");
  Add(a);
  Add(b);
  Add(c);
  SearchFor("cat/dog");
  CV7_API_FN(SetConcordanceCount)(77);
  EXPECT_EQ(Hits(5, 0, false), 5);
  EXPECT_EQ(FromUtf16File(ReadFile(report_)), a.string() + "\r\n(1) cat\t2\r\n(2) dog\t1\r\n" + b.string() +
                                                  "\r\n(1) cat\t0\r\n(2) dog\t1\r\n" + c.string() +
                                                  "\r\n(1) cat\t1\r\n(2) dog\t0");
  EXPECT_EQ(CV7_API_FN(GetConcordanceCount)(), 77);  // not changed
  EXPECT_TRUE(LineIsZero(0));                         // the concordance made for the count is freed

  // Per search word the progress bar hears of each word as it starts.
  static std::vector<int32_t> bars;
  bars.clear();
  CV7_API_FN(SetProgressBarPositionProc)([](void*, int32_t percent, uint8_t) { bars.push_back(percent); }, nullptr);
  EXPECT_EQ(Hits(5, 0, true), 5);
  CV7_API_FN(SetProgressBarPositionProc)(nullptr, nullptr);
  EXPECT_EQ(bars, (std::vector<int32_t>{0, 50}));
  EXPECT_EQ(FromUtf16File(ReadFile(report_)), "(1) cat\t2\r\n(1) cat\t1\r\n(2) dog\t1\r\n(2) dog\t1\r\n(2) dog\t0");
}

TEST_F(ApiConcordanceHitsTest, AReportThatCannotBeWrittenStillGivesTheTotal) {
  CV7_API_FN(SetCurrentTool)(1);
  Add(Text("a.txt", "cat"));
  SearchFor("cat");
  const fs::path blocked = dir_ / "blocked";
  WriteFile(blocked, "a file, not a folder");
  EXPECT_EQ(CV7_API_FN(ComputeConcordanceHits)(W(blocked / "r.txt").c_str(), 5, 0, 0), 1);
  EXPECT_NE(Log().find("ComputeConcordanceHits: the report could not be written"), std::string::npos);
  EXPECT_EQ(ReadFile(blocked), "a file, not a folder");
}

// --- collocates of a whole word list -----------------------------------------------------------------

TEST_F(ApiConcordanceTest, CollocatesForAWholeWordList) {
  ReadSettings(
      "[ADVANCED]\r\ncollocate script min. word frequency=2\r\ncollocate script collocate-list min. total=1\r\n"
      "collocate script min. collocate total column=1\r\n");
  const fs::path out = dir_ / "tables";
  int32_t results[2] = {7, 7};
  CV7_API_FN(ComputeAndSaveCollocatesForWholeWordList)(results, W(out).c_str(), W(dir_ / "none.lst").c_str());
  EXPECT_EQ(results[0], 0);
  EXPECT_EQ(results[1], 0);
  CV7_API_FN(ComputeAndSaveCollocatesForWholeWordList)(nullptr, W(out).c_str(), W(dir_ / "none.lst").c_str());

  CV7_API_FN(SetCurrentTool)(0);
  Add(Text("a.txt", "the red cat sat on the mat and the red cat ran"));
  Add(Text("b.txt", "a red cat and a blue dog"));
  ASSERT_EQ(CV7_API_FN(ComputeWordList)(0, 0, nullptr), CV7_API_TRUE);
  const int32_t rows = CV7_API_FN(GetWordlistCount)();
  const fs::path list = dir_ / "list.lst";
  ASSERT_EQ(CV7_API_FN(SaveWordList)(W(list).c_str(), 0), CV7_API_TRUE);
  ASSERT_EQ(CV7_API_FN(FreeUpWordlist)(), CV7_API_TRUE);

  static std::vector<int32_t> saved;
  saved.clear();
  CV7_API_FN(SetProgressShowProc)([](void*, int32_t n, int32_t, const char16_t*) { saved.push_back(n); }, nullptr);
  CV7_API_FN(ComputeAndSaveCollocatesForWholeWordList)(results, W(out).c_str(), W(list).c_str());
  CV7_API_FN(SetProgressShowProc)(nullptr, nullptr);
  EXPECT_EQ(results[1], rows);
  int32_t files = 0;
  for (const auto& e : fs::directory_iterator(out)) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(results[0], files);
  EXPECT_GT(files, 0);
  EXPECT_EQ(static_cast<int32_t>(saved.size()), files);
  EXPECT_TRUE(fs::exists(out / "CAT.txt"));
  EXPECT_EQ(ReadFile(out / "CAT.txt").substr(0, 2), "\xFF\xFE");
}

// --- saving ---------------------------------------------------------------------------------------

TEST_F(ApiConcordanceTest, SavesAsAConcordanceFileOrAsTextAndNamesTheFile) {
  char16_t* name = CV7_API_FN(GetSavedConcordanceFilename)();
  ASSERT_NE(name, nullptr);
  // A save that fails leaves the name of the last one (none in a fresh
  // library) as it was.
  const std::string last_saved = A(name);
  EXPECT_EQ(CV7_API_FN(SaveConcordance)(W(dir_ / "x.cnc").c_str(), 0), CV7_API_FALSE);  // no concordance
  CV7_API_FN(SetCurrentTool)(1);
  Add(Text("a.txt", "the cat"));
  SearchFor("cat");
  ASSERT_EQ(CV7_API_FN(ComputeConcordance)(0, 0), CV7_API_TRUE);
  for (int32_t as_text : {0, 1}) {
    EXPECT_EQ(CV7_API_FN(SaveConcordance)(nullptr, as_text), CV7_API_FALSE);
    EXPECT_EQ(CV7_API_FN(SaveConcordance)(u"x", as_text), CV7_API_FALSE);  // no folder part
  }
  EXPECT_EQ(A(name), last_saved);

  ASSERT_EQ(CV7_API_FN(SaveConcordance)(W(dir_ / "out" / "x").c_str(), 0), CV7_API_TRUE);
  EXPECT_EQ(CV7_API_FN(GetSavedConcordanceFilename)(), name);
  EXPECT_EQ(fs::path(A(name)), dir_ / "out" / "x.cnc");
  EXPECT_GT(fs::file_size(dir_ / "out" / "x.cnc"), 0u);
  const std::string first = ReadFile(dir_ / "out" / "x.cnc");
  ASSERT_EQ(CV7_API_FN(SaveConcordance)(W(dir_ / "out" / "y.cnc").c_str(), 0), CV7_API_TRUE);
  EXPECT_EQ(fs::path(A(name)), dir_ / "out" / "y.cnc");

  ASSERT_EQ(CV7_API_FN(SaveConcordance)(W(dir_ / "text" / "z.cnc").c_str(), 1), CV7_API_TRUE);
  EXPECT_EQ(fs::path(A(name)), dir_ / "text" / "z.txt");
  const std::string text = ReadFile(dir_ / "text" / "z.txt");
  EXPECT_EQ(text.substr(0, 2), "\xFF\xFE");
  EXPECT_EQ(ReadFile(dir_ / "out" / "x.cnc"), first);  // untouched by later saves
}

}  // namespace

// --- the example caller ---------------------------------------------------------------------------

#ifdef CV7_EXAMPLE_PROGRAM
// The example caller's concordance of the sample corpus: the table of lines
// from the plain, UTF-8, UTF-16 and zipped texts, the collocates and the
// hits report.
TEST(ApiExampleCaller, PrintsTheConcordanceOfTheSampleCorpus) {
  cv7::TestFolder folder("example", cv7test::ApiLibrary::Sandbox());
  const fs::path settings = cv7test::ApiLibrary::Sandbox() / "home" / "corvan7" / "cv7controller.ini";
  WriteFile(settings, ReadFile(CV7_EXAMPLE_SETTINGS));
  const fs::path out = folder.Path() / "out";
  const std::string command = std::string("COLUMNS=100 ") + CV7_EXAMPLE_PROGRAM + " --library " + CV7_API_LIBRARY +
                              " --out " + out.string() + " --no-wordlist --concordance from --lines 20 --collocates 5" +
                              " --hits hits.txt " + CV7_SAMPLE_CORPUS + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  const int status = ::pclose(pipe);
  ASSERT_EQ(status, 0) << output;
  EXPECT_NE(output.find("concordance of \"from\": 9 lines"), std::string::npos) << output;
  for (const char* text : {"garden.txt", "cafe_utf8.txt", "lighthouse_utf16.txt", "town_texts.zip|"})
    EXPECT_NE(output.find(text), std::string::npos) << text << "\n" << output;
  EXPECT_NE(output.find("   from   the shore."), std::string::npos) << output;  // the UTF-16 text's line
  EXPECT_NE(output.find("(9 of 9 lines)"), std::string::npos);
  EXPECT_NE(output.find("Collocate   Total  Left Right    L5"), std::string::npos) << output;
  EXPECT_NE(output.find("(5 of "), std::string::npos);
  // Each table row is cut to the width.
  std::size_t at = output.find("    1  ");
  ASSERT_NE(at, std::string::npos);
  EXPECT_LE(output.find('\n', at) - at, 100u + 2);  // "café" is two bytes
  EXPECT_NE(FromUtf16File(ReadFile(out / "hits.txt")).find("garden.txt\r\n(1) from\t2\t(1) "), std::string::npos);
}

// What the example caller prints, run with env (variables) and args.
std::string ExampleOutput(const std::string& env, const std::string& args) {
  const std::string command = env + " " + CV7_EXAMPLE_PROGRAM + " --library " + CV7_API_LIBRARY + " " + args + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return "<popen failed>";
  std::string output;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  if (::pclose(pipe) != 0) output += "<failed>";
  return output;
}

// The table's bytes for lines holding tabs, line breaks, accented letters
// and characters outside the basic plane (two UTF-16 units, four UTF-8
// bytes): each row cut to the width by characters, the left context
// right-aligned, the node column padded.
TEST(ApiExampleCaller, PrintsTheTableRowsCutByCharacters) {
  cv7::TestFolder folder("example_table", cv7test::ApiLibrary::Sandbox());
  const fs::path settings = cv7test::ApiLibrary::Sandbox() / "home" / "corvan7" / "cv7controller.ini";
  WriteFile(settings, ReadFile(CV7_EXAMPLE_SETTINGS));
  const fs::path emoji = folder.Path() / "emoji.txt";
  const fs::path plain = folder.Path() / "plain.txt";
  WriteFile(emoji,
            "\xEF\xBB\xBF" "A long way before: \xF0\x9F\x98\x80 and caf\xC3\xA9\tthen node\r\nand after it "
            "\xF0\x9F\x98\x80\xF0\x9F\x98\x80 more words follow the node here, with \xC3\xA9 at the end.\r\n");
  WriteFile(plain, "plain node text.\n");
  const std::string output =
      ExampleOutput("COLUMNS=60", "--out " + (folder.Path() / "out").string() +
                                      " --no-wordlist --concordance node --lines 10 --collocates 0 " + emoji.string() +
                                      " " + plain.string());
  ASSERT_EQ(output.find("failed>"), std::string::npos) << output;
  const std::string table =
      "    N  Text                    Left  Node  Right\n"
      "    1  emoji.txt   \xF0\x9F\x98\x80 and caf\xC3\xA9 then   node   and after it "
      "\xF0\x9F\x98\x80\xF0\x9F\x98\x80 \n"
      "    2  emoji.txt  words follow the   node   here, with \xC3\xA9 at \n"
      "    3  plain.txt             plain   node   text. \n"
      "(3 of 3 lines)\n";
  EXPECT_NE(output.find(table), std::string::npos) << output;
}

// The table keeps what its rows show of their lines up to a bound of memory
// and reads the rows after it again: a table kept whole, kept in part
// (rows in chunks of one or a few; at 60 columns and 392 bytes two rows
// fill a chunk to its last byte) or not kept at all is the same bytes, at
// every width, with nodes of different widths, a text name cut to 20
// bytes, contexts that end at a text's start or end or hold characters
// outside the basic plane.
TEST(ApiExampleCaller, TheTableIsTheSameHoweverMuchOfItsLinesIsKept) {
  cv7::TestFolder folder("example_kept", cv7test::ApiLibrary::Sandbox());
  const fs::path settings = cv7test::ApiLibrary::Sandbox() / "home" / "corvan7" / "cv7controller.ini";
  WriteFile(settings, ReadFile(CV7_EXAMPLE_SETTINGS));
  const fs::path long_name = folder.Path() / "a_text_with_a_rather_long_name.txt";
  const fs::path short_name = folder.Path() / "b.txt";
  WriteFile(long_name, "nodding at the start, then a node\tand nodes \xF0\x9F\x98\x80 here.\n");
  WriteFile(short_name, "Far \xF0\x9F\x98\x80\xF0\x9F\x98\x80 away the last word is node");
  const std::string inputs = long_name.string() + " " + short_name.string();
  const std::string args =
      "--out " + (folder.Path() / "out").string() + " --no-wordlist --concordance 'nod*' " + "--collocates 0 " + inputs;
  // The table at 60 columns: the text column 20 wide, the node column 7,
  // 10 characters a side.
  const std::string table60 =
      "    N  Text                        Left  Node     Right\n"
      "    1  a_text_with_a_rather              nodding   at the st\n"
      "    2  b.txt                 t word is   node     \n"
      "    3  a_text_with_a_rather  t, then a   node      and nodes\n"
      "    4  a_text_with_a_rather   node and   nodes     \xF0\x9F\x98\x80 here. \n"
      "(4 of 4 lines)\n";
  for (const char* columns : {"40", "60", "100", "1000"})
    for (const char* lines : {"3", "10"}) {
      const std::string whole = ExampleOutput(std::string("COLUMNS=") + columns, args + " --lines " + lines);
      ASSERT_NE(whole.find("concordance of \"nod*\": 4 lines"), std::string::npos) << whole;
      if (std::string(columns) == "60" && std::string(lines) == "10") {
        EXPECT_NE(whole.find(table60), std::string::npos) << whole;
      }
      for (const char* bytes : {"0", "40", "100", "300", "392", "800"})
        EXPECT_EQ(ExampleOutput(std::string("COLUMNS=") + columns + " CV7_EXAMPLE_TABLE_BYTES=" + bytes,
                                args + " --lines " + lines),
                  whole)
            << columns << " columns, " << lines << " lines, " << bytes << " bytes";
    }
}
#endif
