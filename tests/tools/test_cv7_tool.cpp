// cv7_tool as a user runs it, in a private home, on the sample corpus: every
// task once (the runs are shared by the tests), then its outputs checked
// against what does not come from the tool's own output code: the tables
// and workbooks as Python's csv module and xlrd read them, the association
// values against the whole-word-list route computed here, and the plot
// pictures' marks against the hits' word numbers from the concordance table.
#include <cairo.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../support/test_folder.h"
#include "api/ini_file_u.h"
#include "concordance/collocate_association.h"
#include "concordance/concord_holder.h"
#include "platform/unicode.h"
#include "suite/general/my_types.h"
#include "suite/general/wdef.h"
#include "suite/settings/ravelbank.h"
#include "tests/tools/command_line_text.h"
#include "text_input/chosen_files.h"
#include "wordlist/wordlist_holder.h"

namespace cv7 {
namespace {

namespace fs = std::filesystem;

const fs::path kCorpus = CV7_SAMPLE_CORPUS;
const fs::path kReference = kCorpus / "reference" / "sample_reference.lst";
const std::vector<std::string> kTexts = {"garden.txt", "harbour.txt", "cafe_utf8.txt"};

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
using cv7test::Quoted;
using cv7test::Split;

// A table's rows as maps from its headings (the tables here hold no quotes).
std::vector<std::map<std::string, std::string>> ReadTable(const fs::path& file) {
  std::vector<std::string> lines = Split(ReadFile(file), '\n');
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  std::vector<std::map<std::string, std::string>> rows;
  if (lines.empty()) return rows;
  const std::vector<std::string> headings = Split(lines[0], '\t');
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::vector<std::string> cells = Split(lines[i], '\t');
    std::map<std::string, std::string> row;
    for (std::size_t c = 0; c < headings.size() && c < cells.size(); ++c) row[headings[c]] = cells[c];
    rows.push_back(row);
  }
  return rows;
}

struct ToolRun {
  int status;
  std::string out, err;
};

std::string Texts() {
  std::string out;
  for (const std::string& t : kTexts) out += " " + Quoted((kCorpus / t).string());
  return out;
}

// Every task run once into a folder of its own under one root.
class ToolRuns : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = std::make_unique<TestFolder>("cv7_tool");
    const fs::path& root = folder_->Path();
    // The example's settings as the user's own (the sample corpus is tiny:
    // the default limits leave no collocates and few key words).
    fs::create_directories(root / "process" / "home" / "corvan7");
    fs::copy_file(CV7_EXAMPLE_SETTINGS, root / "process" / "home" / "corvan7" / "cv7controller.ini");
    const std::string r = root.string() + "/";
    const std::string ref = Quoted(kReference.string());
    tasks_ = {
        {"wordlist", "wordlist " + Quoted(r + "wordlist/corpus.lst") + Texts()},
        {"analyses", "analyses the " + Quoted(r + "wordlist/corpus.lst") + " " + Quoted(r + "analyses") + Texts()},
        {"index-build", "index-build " + Quoted(r + "built/corpus") + Texts()},
        {"index", "index " + Quoted(r + "built/corpus") + " " + Quoted(r + "index") + " --min-frequency 2"},
        {"plot", "plot the " + Quoted(r + "plot") + Texts()},
        {"keyword-plot",
         "keyword-plot " + ref + " " + Quoted(r + "keyword_plot") + " " + Quoted((kCorpus / "garden.txt").string())},
        {"keywords-xls", "keywords-xls " + ref + " " + Quoted(r + "keywords_xls") + Texts()},
        {"concordance-xls", "concordance-xls the " + Quoted(r + "concordance_xls") + Texts()},
    };
    for (auto& [name, command] : tasks_) runs_[name] = Tool(command);
  }
  static void TearDownTestSuite() { folder_.reset(); }

  // The tool in a private home (documents, settings, temporary files).
  static ToolRun Tool(const std::string& args) {
    const fs::path dir = folder_->Path() / "process";
    for (const char* sub : {"home", "tmp", "config", "state"}) fs::create_directories(dir / sub);
    const fs::path out = dir / "stdout.txt", err = dir / "stderr.txt";
    const std::string command =
        "env HOME=" + Quoted((dir / "home").string()) + " XDG_CONFIG_HOME=" + Quoted((dir / "config").string()) +
        " TMPDIR=" + Quoted((dir / "tmp").string()) + " XDG_STATE_HOME=" + Quoted((dir / "state").string()) + " " +
        CV7_TOOL_PROGRAM + " " + args + " >" + Quoted(out.string()) + " 2>" + Quoted(err.string()) + " </dev/null";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(out), ReadFile(err)};
  }
  static fs::path Root() { return folder_->Path(); }

  static std::unique_ptr<TestFolder> folder_;
  static std::vector<std::pair<std::string, std::string>> tasks_;
  static std::map<std::string, ToolRun> runs_;
};

std::unique_ptr<TestFolder> ToolRuns::folder_;
std::vector<std::pair<std::string, std::string>> ToolRuns::tasks_;
std::map<std::string, ToolRun> ToolRuns::runs_;

TEST_F(ToolRuns, EveryTaskSucceedsAndHasItsLineInTheHelp) {
  const ToolRun help = Tool("--help");
  ASSERT_EQ(help.status, 0);
  for (const auto& [name, command] : tasks_) {
    const ToolRun& run = runs_[name];
    EXPECT_EQ(run.status, 0) << name << "\n" << run.out << run.err;
    EXPECT_NE(help.out.find("\n  " + name + " "), std::string::npos) << name;
  }
}

TEST_F(ToolRuns, TablesAndWorkbooksReadBackInPython) {
  const std::string check = std::string("/usr/bin/python3 ") + Quoted(CV7_TOOLS_TEST_DIR "/check_tool_outputs.py") +
                            " " + Quoted(Root().string()) + " 2>&1";
  std::string output;
  int status = -1;
  if (FILE* p = ::popen(check.c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, p)) output += buffer;
    status = ::pclose(p);
  }
  EXPECT_EQ(status, 0) << output;
  for (const char* read : {"collocates.tsv", "relationships.tsv", "plot.tsv", "concordance.xls", "keywords.xls"})
    EXPECT_NE(output.find(read), std::string::npos) << output;
}

TEST_F(ToolRuns, UsageFaultsAndMissingInputsFailClearly) {
  struct Case {
    const char* args;
    int status;
    const char* says;
  } cases[] = {
      {"", 2, "usage: cv7_tool TASK"},
      {"no-such-task x", 2, "usage: cv7_tool TASK"},
      {"analyses the", 2, "usage: cv7_tool analyses"},
      {"index a b --largest 99", 2, "--largest wants a whole number"},
      {"index a b --colour red", 2, "unknown option --colour"},
      {"analyses the /nonexistent/ref.lst @ x", 1, "reference word list"},
      {"plot the @ /nonexistent/text.txt", 1, "does not exist"},
      {"index /nonexistent/index @", 1, "could not be opened"},
      {"plot the @ x --settings /nonexistent/settings.ini", 1, "settings file /nonexistent/settings.ini"},
  };
  for (const Case& c : cases) {
    std::string args = c.args;
    if (const std::size_t at = args.find('@'); at != std::string::npos)
      args.replace(at, 1, Quoted((Root() / "faults").string()));
    const ToolRun run = Tool(args);
    EXPECT_EQ(run.status, c.status) << c.args << "\n" << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << c.args << "\n" << run.err;
  }
}

// The whole-word-list route: the word list of the same texts made here, in
// memory, as the reference; the collocates of a concordance made here;
// ComputeCollocateAssociationValues over them with the collocates' totals
// as the joint counts, as each word's table of that route takes them.
TEST_F(ToolRuns, AssociationValuesEqualTheWholeWordListRoute) {
  ASSERT_EQ(runs_["analyses"].status, 0) << runs_["analyses"].err;
  SetAllDefaults();
  // The settings the tool ran with.
  WideString settings = (Root() / "process" / "home" / "corvan7" / "cv7controller.ini").u16string();
  ASSERT_TRUE(ReadWriteGeneralIni(settings, kIniRead));
  SetCurrentTool(tool_wordlist);
  TSharedChosenFilesClass word_texts(false, tool_wordlist);
  for (const std::string& t : kTexts) ASSERT_TRUE(word_texts.ToolAddAFile((kCorpus / t).u16string()));
  T_WholeWordlistHolder words(lt_word_list, nullptr, nullptr, false, false);
  std::int32_t converted = 0;
  ASSERT_TRUE(words.MakeWordlist(word_texts, 0, converted));
  TCVWordList* list = words.GetWordList(lt_word_list);
  ASSERT_NE(list, nullptr);

  SetCurrentTool(tool_concordance);
  TSearchWordItems search({u'*', u'?', u'^', u'/', u'#', u'~'});
  ASSERT_TRUE(search.AddedSearchWords(u"the"));
  TSharedChosenFilesClass conc_texts(false, tool_concordance);
  for (const std::string& t : kTexts) ASSERT_TRUE(conc_texts.ToolAddAFile((kCorpus / t).u16string()));
  T_WholeConcordHolder holder(nullptr, nullptr, nullptr, lt_concordance, false, false, nullptr, nullptr);
  ASSERT_TRUE(holder.MakeConcordance(conc_texts, search, nullptr, nullptr, converted));
  TCollocateList& collocates = holder.CollocateList();
  const TAssociationReference reference = ReferenceFromWordList(*list, words.Stats(), false, false);
  const TAssociationResult result = ComputeCollocateAssociationValues(
      reference, collocates, nullptr, false, 12,
      {holder.ConcSettings().CollocateHorizonLeft(), holder.ConcSettings().CollocateHorizonRight()}, 1);
  ASSERT_TRUE(result.success);

  const auto rows = ReadTable(Root() / "analyses" / "collocates.tsv");
  ASSERT_EQ(static_cast<std::int32_t>(rows.size()), collocates.Count());
  const char* names[] = {"Dice", "MI", "MI3", "Z", "log-likelihood", "T", "log ratio"};
  std::int32_t with_values = 0;
  for (std::int32_t i = 0; i < collocates.Count(); ++i) {
    const TCollocateEntryRec32 d = collocates.CollocateData(i);
    const auto& row = rows[static_cast<std::size_t>(i)];
    ASSERT_EQ(row.at("word"), Utf16ToUtf8(d.word)) << i;
    EXPECT_EQ(std::stoi(row.at("total")), d.total) << row.at("word");
    for (std::size_t k = 0; k < 7; ++k)
      EXPECT_EQ(std::strtof(row.at(names[k]).c_str(), nullptr), d.association_values[k])
          << row.at("word") << " " << names[k];
    with_values += d.association_values[0] != 0 ? 1 : 0;
  }
  // The comparison means something only when values were computed.
  EXPECT_GT(with_values, 10);
}

// The picture's pixel at (x, y) as 0xRRGGBB.
class Picture {
 public:
  explicit Picture(const fs::path& png) : surface_(cairo_image_surface_create_from_png(png.c_str())) {}
  ~Picture() { cairo_surface_destroy(surface_); }
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;
  bool Read() const { return cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS; }
  int Width() const { return cairo_image_surface_get_width(surface_); }
  int Height() const { return cairo_image_surface_get_height(surface_); }
  std::uint32_t At(int x, int y) const {
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    const int stride = cairo_image_surface_get_stride(surface_);
    std::uint32_t pixel = 0;
    std::memcpy(&pixel, data + static_cast<std::ptrdiff_t>(y) * stride + 4 * x, 4);
    return pixel & 0xFFFFFF;
  }
  // A hit's mark: black, or red where hits share a pixel.
  bool Marked(int x, int y) const {
    const std::uint32_t p = At(x, y);
    const int r = static_cast<int>(p >> 16), g = static_cast<int>((p >> 8) & 0xFF), b = static_cast<int>(p & 0xFF);
    return g < 64 && b < 64 && (r < 64 || r > 192);
  }

 private:
  cairo_surface_t* surface_;
};

// Each row's marks in the picture: one at every hit, at the cell's left
// plus the word number scaled by the cell's width over the row's range
// (rounded half to even, as the canvas's integer pixels take it), and no
// mark elsewhere in the cell.
void ExpectMarksAtHits(const fs::path& png, const std::vector<std::map<std::string, std::string>>& rows) {
  Picture picture(png);
  ASSERT_TRUE(picture.Read()) << png;
  ASSERT_FALSE(rows.empty());
  for (const auto& row : rows) {
    const int left = std::stoi(row.at("left")), top = std::stoi(row.at("top"));
    const int width = std::stoi(row.at("width")), height = std::stoi(row.at("height"));
    const double range = std::abs(std::stod(row.at("range")));
    ASSERT_GT(range, 0) << row.at("name");
    ASSERT_LE(left + width, picture.Width());
    ASSERT_LE(top + height, picture.Height());
    const int y = top + height / 2;
    std::set<int> marks;
    for (const std::string& p : Split(row.at("positions"), ' ')) {
      const int x = left + static_cast<int>(std::nearbyint(std::stod(p) * (width / range)));
      marks.insert(x);
      EXPECT_TRUE(picture.Marked(x, y)) << row.at("name") << " hit at word " << p << " (x " << x << ")";
    }
    for (int x = left + 1; x < left + width; ++x) {
      if (marks.count(x) == 0) {
        EXPECT_FALSE(picture.Marked(x, y)) << row.at("name") << " x " << x;
      }
    }
  }
}

TEST_F(ToolRuns, ConcordancePlotMarksEachLineAtItsWordNumber) {
  ASSERT_EQ(runs_["plot"].status, 0) << runs_["plot"].err;
  ASSERT_EQ(runs_["concordance-xls"].status, 0) << runs_["concordance-xls"].err;
  // The word numbers of each text's lines, from the concordance's table.
  std::map<std::string, std::multiset<std::string>> words_of_text;
  for (const auto& line : ReadTable(Root() / "concordance_xls" / "concordance.tsv"))
    words_of_text[fs::path(line.at("file")).filename().string()].insert(line.at("word number"));
  ASSERT_EQ(words_of_text.size(), kTexts.size());
  const auto rows = ReadTable(Root() / "plot" / "plot.tsv");
  std::size_t texts_seen = 0;
  for (const auto& row : rows)
    for (const auto& [text, numbers] : words_of_text)
      if (row.at("name").find(fs::path(text).stem().string()) != std::string::npos) {
        ++texts_seen;
        const std::vector<std::string> positions = Split(row.at("positions"), ' ');
        EXPECT_EQ(std::multiset<std::string>(positions.begin(), positions.end()), numbers) << text;
      }
  EXPECT_EQ(texts_seen, kTexts.size());
  ExpectMarksAtHits(Root() / "plot" / "plot.png", rows);
  const std::string pdf = ReadFile(Root() / "plot" / "plot.pdf");
  EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
  EXPECT_NE(pdf.find("%%EOF", pdf.size() > 16 ? pdf.size() - 16 : 0), std::string::npos);
}

TEST_F(ToolRuns, KeyWordPlotMarksEachKeyWordsHits) {
  ASSERT_EQ(runs_["keyword-plot"].status, 0) << runs_["keyword-plot"].err;
  ASSERT_EQ(runs_["keywords-xls"].status, 0) << runs_["keywords-xls"].err;
  std::map<std::string, std::string> frequency;
  for (const auto& k : ReadTable(Root() / "keywords_xls" / "keywords.tsv"))
    if (k.at("text") == "garden.txt") frequency[k.at("word")] = k.at("frequency");
  const auto rows = ReadTable(Root() / "keyword_plot" / "keyword_plot.tsv");
  std::size_t words_seen = 0;
  for (const auto& row : rows)
    if (frequency.count(row.at("name")) != 0) {
      ++words_seen;
      EXPECT_EQ(row.at("hits"), frequency[row.at("name")]) << row.at("name");
    }
  EXPECT_GT(words_seen, 2u);
  ExpectMarksAtHits(Root() / "keyword_plot" / "keyword_plot.png", rows);
  EXPECT_EQ(ReadFile(Root() / "keyword_plot" / "keyword_plot.pdf").rfind("%PDF-", 0), 0u);
}

}  // namespace
}  // namespace cv7
