// cv7_tool as a user runs it, in a private home, on a corpus: every task
// once (the runs are shared by the tests), then its outputs checked against
// what does not come from the tool's own output code: the tables and
// workbooks as Python's csv module and xlrd read them, the association
// values against the whole-word-list route computed here, and the plot
// pictures' marks against the hits' word numbers from the concordance table.
//
// The corpus is the bundled sample unless the environment names another
// (by hand, not in CI: a large corpus takes minutes):
//   CV7_TOOL_TEST_CORPUS  a folder; each of its .txt files is one text
//   CV7_TOOL_TEST_STUDY   the texts of the key-word runs, by file name,
//                         separated by spaces (default: the first text); the
//                         reference is the word list of the other texts,
//                         made by the tool's own wordlist task
//   CV7_TOOL_TEST_SEARCH  one search word (default "the")
// The King James books (bench/make_kjv_corpus.sh), one search word a run:
//   export CV7_TOOL_TEST_CORPUS=/tmp/kjv/books
//   export CV7_TOOL_TEST_STUDY="40_Matthew.txt 41_Mark.txt 42_Luke.txt 43_John.txt"
//   for w in the light lord; do
//     CV7_TOOL_TEST_SEARCH=$w build/bin/tools_tests --gtest_filter='ToolRuns.*'
//   done
// Each test prints what it compared: hits, plot rows, marks, association
// rows, and the Python check's rows read per table and workbook.
#include <cairo.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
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

using cv7test::Quoted;
using cv7test::Split;

// The texts the runs use, the key-word runs' texts among them, the
// reference those are compared with and the search word.
struct Corpus {
  fs::path folder;
  std::vector<std::string> texts;
  std::vector<std::string> study;
  // Empty when the tool makes it from the texts not studied.
  fs::path reference;
  std::string search;
};

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words = Split(text, ' ');
  words.erase(std::remove(words.begin(), words.end(), std::string()), words.end());
  return words;
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

const Corpus& TheCorpus() {
  static const Corpus corpus = [] {
    Corpus c;
    c.search = Environment("CV7_TOOL_TEST_SEARCH");
    if (c.search.empty()) c.search = "the";
    const std::string folder = Environment("CV7_TOOL_TEST_CORPUS");
    if (folder.empty()) {
      c.folder = CV7_SAMPLE_CORPUS;
      c.texts = {"garden.txt", "harbour.txt", "cafe_utf8.txt"};
      c.study = c.texts;
      c.reference = c.folder / "reference" / "sample_reference.lst";
      return c;
    }
    c.folder = fs::absolute(folder);
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(c.folder, ec))
      if (e.is_regular_file() && e.path().extension() == ".txt") c.texts.push_back(e.path().filename().string());
    std::sort(c.texts.begin(), c.texts.end());
    c.study = Words(Environment("CV7_TOOL_TEST_STUDY"));
    if (c.study.empty() && !c.texts.empty()) c.study = {c.texts.front()};
    return c;
  }();
  return corpus;
}

std::string Stem(const std::string& text) { return fs::path(text).stem().string(); }

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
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

// The texts as separate arguments (a folder would be taken as its files,
// but the checks name each text).
std::string Arguments(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& t : texts) out += " " + Quoted((TheCorpus().folder / t).string());
  return out;
}
std::string Texts() { return Arguments(TheCorpus().texts); }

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
    const Corpus& corpus = TheCorpus();
    const std::string search = Quoted(corpus.search) + " ";
    std::string ref = Quoted(corpus.reference.string());
    if (corpus.reference.empty()) {
      std::vector<std::string> others;
      for (const std::string& t : corpus.texts)
        if (std::find(corpus.study.begin(), corpus.study.end(), t) == corpus.study.end()) others.push_back(t);
      ref = Quoted(r + "reference/reference.lst");
      tasks_.push_back({"reference", "wordlist " + ref + Arguments(others)});
    }
    const std::vector<std::pair<std::string, std::string>> tasks = {
        {"wordlist", "wordlist " + Quoted(r + "wordlist/corpus.lst") + Texts()},
        {"analyses", "analyses " + search + Quoted(r + "wordlist/corpus.lst") + " " + Quoted(r + "analyses") + Texts()},
        {"index-build", "index-build " + Quoted(r + "built/corpus") + Texts()},
        {"index", "index " + Quoted(r + "built/corpus") + " " + Quoted(r + "index") + " --min-frequency 2"},
        {"plot", "plot " + search + Quoted(r + "plot") + Texts()},
        {"keywords-xls", "keywords-xls " + ref + " " + Quoted(r + "keywords_xls") + Arguments(corpus.study)},
        {"concordance-xls", "concordance-xls " + search + Quoted(r + "concordance_xls") + Texts()},
    };
    tasks_.insert(tasks_.end(), tasks.begin(), tasks.end());
    for (const std::string& t : corpus.study)
      tasks_.push_back({"keyword-plot " + t, "keyword-plot " + ref + " " + Quoted(KeyWordPlotFolder(t).string()) + " " +
                                                 Quoted((corpus.folder / t).string())});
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
  static fs::path KeyWordPlotFolder(const std::string& text) { return Root() / ("keyword_plot_" + Stem(text)); }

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
    const std::string task = command.substr(0, command.find(' '));
    EXPECT_NE(help.out.find("\n  " + task + " "), std::string::npos) << task;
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
  std::printf("%s", output.c_str());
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
  for (const std::string& t : TheCorpus().texts)
    ASSERT_TRUE(word_texts.ToolAddAFile((TheCorpus().folder / t).u16string()));
  T_WholeWordlistHolder words(lt_word_list, nullptr, nullptr, false, false);
  std::int32_t converted = 0;
  ASSERT_TRUE(words.MakeWordlist(word_texts, 0, converted));
  TCVWordList* list = words.GetWordList(lt_word_list);
  ASSERT_NE(list, nullptr);

  SetCurrentTool(tool_concordance);
  TSearchWordItems search({u'*', u'?', u'^', u'/', u'#', u'~'});
  ASSERT_TRUE(search.AddedSearchWords(Utf8ToUtf16(TheCorpus().search)));
  TSharedChosenFilesClass conc_texts(false, tool_concordance);
  for (const std::string& t : TheCorpus().texts)
    ASSERT_TRUE(conc_texts.ToolAddAFile((TheCorpus().folder / t).u16string()));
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
  std::printf("association rows compared: %zu (%d with values), 7 values each\n", rows.size(), with_values);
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
// mark elsewhere in the cell. Answers the hits whose marks were looked at.
std::size_t ExpectMarksAtHits(const fs::path& png, const std::vector<std::map<std::string, std::string>>& rows) {
  Picture picture(png);
  EXPECT_TRUE(picture.Read()) << png;
  EXPECT_FALSE(rows.empty());
  if (!picture.Read()) return 0;
  std::size_t checked = 0;
  for (const auto& row : rows) {
    const int left = std::stoi(row.at("left")), top = std::stoi(row.at("top"));
    const int width = std::stoi(row.at("width")), height = std::stoi(row.at("height"));
    const double range = std::abs(std::stod(row.at("range")));
    EXPECT_GT(range, 0) << row.at("name");
    EXPECT_LE(left + width, picture.Width());
    EXPECT_LE(top + height, picture.Height());
    if (range <= 0 || left + width > picture.Width() || top + height > picture.Height()) continue;
    const int y = top + height / 2;
    std::set<int> marks;
    for (const std::string& p : Words(row.at("positions"))) {
      const int x = left + static_cast<int>(std::nearbyint(std::stod(p) * (width / range)));
      marks.insert(x);
      ++checked;
      EXPECT_TRUE(picture.Marked(x, y)) << row.at("name") << " hit at word " << p << " (x " << x << ")";
    }
    for (int x = left + 1; x < left + width; ++x) {
      if (marks.count(x) == 0) {
        EXPECT_FALSE(picture.Marked(x, y)) << row.at("name") << " x " << x;
      }
    }
  }
  return checked;
}

TEST_F(ToolRuns, ConcordancePlotMarksEachLineAtItsWordNumber) {
  ASSERT_EQ(runs_["plot"].status, 0) << runs_["plot"].err;
  ASSERT_EQ(runs_["concordance-xls"].status, 0) << runs_["concordance-xls"].err;
  // The word numbers of each text's lines, from the concordance's table.
  std::map<std::string, std::multiset<std::string>> words_of_text;
  std::size_t lines = 0;
  for (const auto& line : ReadTable(Root() / "concordance_xls" / "concordance.tsv")) {
    words_of_text[Stem(fs::path(line.at("file")).filename().string())].insert(line.at("word number"));
    ++lines;
  }
  ASSERT_FALSE(words_of_text.empty());
  // A text's row is named after the text, then the search word; the first
  // row holds every hit.
  const auto rows = ReadTable(Root() / "plot" / "plot.tsv");
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0].at("hits"), std::to_string(lines));
  std::set<std::string> texts_seen;
  for (const auto& row : rows)
    for (const std::string& text : TheCorpus().texts)
      if (row.at("name").rfind(Stem(text) + " ", 0) == 0) {
        texts_seen.insert(Stem(text));
        const std::vector<std::string> positions = Words(row.at("positions"));
        EXPECT_EQ(std::multiset<std::string>(positions.begin(), positions.end()), words_of_text[Stem(text)]) << text;
      }
  for (const auto& [text, numbers] : words_of_text) EXPECT_EQ(texts_seen.count(text), 1u) << text;
  // Every text of the sample holds the search word.
  if (Environment("CV7_TOOL_TEST_CORPUS").empty()) {
    EXPECT_EQ(texts_seen.size(), TheCorpus().texts.size());
  }
  const std::size_t marks = ExpectMarksAtHits(Root() / "plot" / "plot.png", rows);
  std::printf("concordance lines (hits) %zu in %zu texts; plot rows %zu; marks checked %zu\n", lines,
              words_of_text.size(), rows.size(), marks);
  const std::string pdf = ReadFile(Root() / "plot" / "plot.pdf");
  EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
  EXPECT_NE(pdf.find("%%EOF", pdf.size() > 16 ? pdf.size() - 16 : 0), std::string::npos);
}

TEST_F(ToolRuns, KeyWordPlotMarksEachKeyWordsHits) {
  ASSERT_EQ(runs_["keywords-xls"].status, 0) << runs_["keywords-xls"].err;
  const auto key_words = ReadTable(Root() / "keywords_xls" / "keywords.tsv");
  for (const std::string& text : TheCorpus().study) {
    ASSERT_EQ(runs_["keyword-plot " + text].status, 0) << runs_["keyword-plot " + text].err;
    std::map<std::string, std::string> frequency;
    std::size_t positive = 0;
    for (const auto& k : key_words)
      if (k.at("text") == text) {
        frequency[k.at("word")] = k.at("frequency");
        positive += std::stod(k.at("keyness")) > 0 ? 1 : 0;
      }
    const fs::path folder = KeyWordPlotFolder(text);
    const auto rows = ReadTable(folder / "keyword_plot.tsv");
    std::size_t words_seen = 0;
    for (const auto& row : rows)
      if (frequency.count(row.at("name")) != 0) {
        ++words_seen;
        EXPECT_EQ(row.at("hits"), frequency[row.at("name")]) << text << " " << row.at("name");
      }
    // Negative key words have no row; every positive one is found in its
    // own text.
    EXPECT_GT(words_seen, 2u) << text;
    EXPECT_EQ(words_seen, positive) << text;
    const std::size_t marks = ExpectMarksAtHits(folder / "keyword_plot.png", rows);
    std::printf("%s: key words %zu, plot rows %zu, of them in the key-word table %zu; marks checked %zu\n",
                text.c_str(), frequency.size(), rows.size(), words_seen, marks);
    EXPECT_EQ(ReadFile(folder / "keyword_plot.pdf").rfind("%PDF-", 0), 0u) << text;
  }
}

}  // namespace
}  // namespace cv7
