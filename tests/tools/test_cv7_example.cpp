// The example caller as a user runs it, in a private home: its tables for
// other programs (read back by Python's csv module and against the saved
// key-word file), the settings it shows and runs with, the reasons it gives
// when a step fails, and the texts it leaves out as binary.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "keywords/keywords_holder.h"
#include "platform/unicode.h"
#include "suite/general/my_types.h"
#include "suite/general/wdef.h"
#include "tests/support/caller_texts.h"
#include "tests/support/test_folder.h"
#include "tests/tools/command_line_text.h"

namespace cv7 {
namespace {

namespace fs = std::filesystem;
using cv7test::WriteFileMakingFolders;

using cv7test::Quoted;
using cv7test::Split;

struct ExampleRun {
  int status;
  std::string out, err;
};

const fs::path kCorpus = CV7_SAMPLE_CORPUS;
const fs::path kReference = kCorpus / "reference" / "sample_reference.lst";

// Each test gets a home of its own (documents, settings, temporary files),
// as scripts/run_example.sh gives the example.
class ExampleCallerTest : public ::testing::Test {
 protected:
  // The user's settings file, where the library looks for it in this home.
  fs::path UserSettings() const { return home_ / "corvan7" / "cv7controller.ini"; }

  ExampleRun Example(const std::string& args) const {
    const fs::path out = dir_ / "stdout.txt", err = dir_ / "stderr.txt";
    const std::string command = "env HOME=" + Quoted(home_.string()) +
                                " XDG_CONFIG_HOME=" + Quoted((dir_ / "config").string()) +
                                " TMPDIR=" + Quoted(tmp_.string()) + " XDG_RUNTIME_DIR=" + Quoted(tmp_.string()) +
                                " XDG_STATE_HOME=" + Quoted((dir_ / "state").string()) + " COLUMNS=100 " +
                                CV7_EXAMPLE_PROGRAM + " --library " + Quoted(CV7_API_LIBRARY) + " " + args + " >" +
                                Quoted(out.string()) + " 2>" + Quoted(err.string()) + " </dev/null";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadTestFileText(out), ReadTestFileText(err)};
  }

  // The example's settings, copied beside the test's files: with --settings
  // the log that the file switches on is written beside the file.
  fs::path Settings() const {
    const fs::path copy = dir_ / "settings" / "example_settings.ini";
    if (!fs::exists(copy)) WriteFileMakingFolders(copy, ReadTestFileText(CV7_EXAMPLE_SETTINGS));
    return copy;
  }

  TestFolder folder_{"example_caller"};
  fs::path dir_ = folder_.Path();
  fs::path home_ = dir_ / "home";
  fs::path tmp_ = dir_ / "tmp";

  void SetUp() override {
    for (const fs::path& p : {home_, tmp_, dir_ / "config", dir_ / "state"}) fs::create_directories(p);
    fs::permissions(tmp_, fs::perms::owner_all, fs::perm_options::replace);
  }
};

std::string Args(std::initializer_list<std::string> parts) {
  std::string out;
  for (const std::string& p : parts) out += Quoted(p) + " ";
  return out;
}

// The key words of a saved key-word file, as the library's reader gives them.
std::map<std::string, float> KeyWordsOfFile(const fs::path& file) {
  auto holder = T_WholeKeywordsHolder::Create({}, {}, {}, lt_key_word_list, TKeywordsHolderFlags{});
  std::map<std::string, float> out;
  EXPECT_TRUE(holder->ReadWholeFromFile(Utf8ToUtf16(file.string()), tool_keywords)) << file;
  if (!holder->KWs()) return out;
  for (std::int32_t i = 0; i < holder->KWs()->Count(); ++i) {
    TKeyword_entry_rec r;
    holder->KWs()->KeywordData(i, r);
    out[Utf16ToUtf8(r.w)] = r.keyness;
  }
  return out;
}

// --- the tables ------------------------------------------------------------------------------------

// What the checker of the tables (Python's csv module, and an independent
// look at each concordance line's text) says of a folder of tables; a
// failed check fails the test.
std::string CheckedInPython(const fs::path& tables) {
  const std::string check = std::string("/usr/bin/python3 ") + Quoted(CV7_TOOLS_TEST_DIR "/check_example_tables.py") +
                            " " + Quoted(tables.string()) + " 2>&1";
  FILE* pipe = ::popen(check.c_str(), "r");
  if (!pipe) {
    ADD_FAILURE() << "cannot run " << check;
    return {};
  }
  std::string report;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) report.append(buffer, n);
  EXPECT_EQ(::pclose(pipe), 0) << report;
  return report;
}

// One run of every table over the sample corpus (plain, UTF-8, UTF-16 and
// zipped texts): each opens in Python's csv module with its columns, every
// concordance line's file holds its node at its byte position (an
// independent search in the checker), and the key words' keyness is the
// saved key-word file's.
TEST_F(ExampleCallerTest, TablesOpenInPythonWithTheirColumnsAndTraceToTheirTexts) {
  const fs::path out = dir_ / "out", tables = dir_ / "tables";
  const ExampleRun run =
      Example(Args({"--settings", Settings().string(), "--out", out.string(), "--tsv", tables.string(), "--top", "0",
                    "--reference", kReference.string(), "--save-keys", "keys.kws", "--concordance", "the/from",
                    "--lines", "0", "--collocates", "0", kCorpus.string()}));
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  for (const char* table : {"wordlist.tsv", "keywords.tsv", "concordance.tsv", "collocates.tsv"})
    EXPECT_TRUE(fs::exists(tables / table)) << table << "\n" << run.out;
  const std::string report = CheckedInPython(tables);
  for (const char* rows : {"wordlist.tsv: ", "keywords.tsv: ", "concordance.tsv: ", "collocates.tsv: "}) {
    const std::size_t at = report.find(rows);
    ASSERT_NE(at, std::string::npos) << report;
    EXPECT_NE(report.compare(at + std::strlen(rows), 2, "0 "), 0) << rows << " has no rows\n" << report;
  }

  // The key-word table against the saved file: the same words, each with
  // the file's keyness (single precision).
  const std::map<std::string, float> saved = KeyWordsOfFile(out / "keys.kws");
  ASSERT_FALSE(saved.empty());
  const std::vector<std::string> lines = Split(ReadTestFileText(tables / "keywords.tsv"), '\n');
  std::size_t rows = 0;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    const std::vector<std::string> cells = Split(lines[i], '\t');
    ASSERT_EQ(cells.size(), 4u) << lines[i];
    ASSERT_EQ(saved.count(cells[0]), 1u) << cells[0];
    EXPECT_EQ(std::strtof(cells[3].c_str(), nullptr), saved.at(cells[0])) << lines[i];
    ++rows;
  }
  EXPECT_EQ(rows, saved.size());
}

// A cell holding a double quote is quoted, so that the row still splits
// into its cells; tabs in a text become spaces.
TEST_F(ExampleCallerTest, ACellWithAQuoteIsQuoted) {
  const fs::path text = dir_ / "quotes.txt";
  WriteFileMakingFolders(text, "He said \"lamp\" twice:\tlamp.\n");
  const fs::path tables = dir_ / "tables";
  const ExampleRun run =
      Example(Args({"--settings", Settings().string(), "--out", (dir_ / "out").string(), "--tsv", tables.string(),
                    "--no-wordlist", "--concordance", "lamp", "--lines", "0", text.string()}));
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const std::string table = ReadTestFileText(tables / "concordance.tsv");
  EXPECT_EQ(table.substr(0, table.find('\n')), "file\tbyte position\tword number\tleft\tnode\tright");
  EXPECT_NE(table.find(text.string() + "\t9\t3\t\"He said \"\"\"\tlamp\t\"\"\" twice: lamp.\"\n"), std::string::npos)
      << table;
  EXPECT_NE(table.find(text.string() + "\t22\t5\t\"He said \"\"lamp\"\" twice:\"\tlamp\t.\n"), std::string::npos)
      << table;
  const std::string report = CheckedInPython(tables);
  EXPECT_NE(report.find("concordance.tsv: 2 rows"), std::string::npos) << report;
}

TEST_F(ExampleCallerTest, AnIndexIsBuiltInTheFolderAsked) {
  const fs::path index = dir_ / "made" / "index";
  const ExampleRun run = Example(Args(
      {"--out", (dir_ / "out").string(), "--top", "0", "--index", index.string(), (kCorpus / "garden.txt").string()}));
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  for (const char* part : {"index.tokens", "index.types", "index.stats", "index.markup"})
    EXPECT_TRUE(fs::is_regular_file(index / part)) << part << "\n" << run.out;
}

// --- settings -----------------------------------------------------------------------------------

// --help names the settings that hide rows with the values in force: those
// of --settings FILE, else of the user's settings file, else the defaults.
TEST_F(ExampleCallerTest, HelpShowsTheSettingsThatHideRows) {
  const ExampleRun defaults = Example("--help");
  ASSERT_EQ(defaults.status, 0) << defaults.err;
  for (const char* line :
       {"[CONCORDANCE] min. collocate length = 4 (default)", "[CONCORDANCE] min. collocate frequency = 10 (default)",
        "[KEYWORDS] min. keywords frequency = 3 (default)", "[KEYWORDS] max. p value = 1E-7 (default)",
        "[KEYWORDS] min. BIC score = 2.5 (default)", "[KEYWORDS] min. log ratio = 1.5 (default)"})
    EXPECT_NE(defaults.out.find(line), std::string::npos) << line << "\n" << defaults.out;

  WriteFileMakingFolders(UserSettings(), "[concordance]\nMin. Collocate Length = 3\n");
  EXPECT_NE(Example("--help").out.find("[CONCORDANCE] min. collocate length = 3\n"), std::string::npos);

  const ExampleRun given = Example("--help --settings " + Quoted(Settings().string()));
  for (const char* line : {"[CONCORDANCE] min. collocate length = 1\n", "[CONCORDANCE] min. collocate frequency = 2\n",
                           "[KEYWORDS] min. keywords frequency = 2\n", "[KEYWORDS] max. p value = 0.1\n"})
    EXPECT_NE(given.out.find(line), std::string::npos) << line << "\n" << given.out;
  EXPECT_EQ(Example("--help --settings " + Quoted((dir_ / "none.ini").string())).status, 2);
}

// --settings runs the library with a copy of FILE: the user's own settings
// (which would hide every collocate) are not read, and nothing is written
// beside either file.
TEST_F(ExampleCallerTest, SettingsFileIsUsedInPlaceOfTheUsers) {
  WriteFileMakingFolders(UserSettings(), "[CONCORDANCE]\nmin. collocate frequency=1000\n");
  const std::string args = Args(
      {"--out", (dir_ / "out").string(), "--no-wordlist", "--concordance", "from", "--lines", "0", kCorpus.string()});
  const ExampleRun users = Example(args);
  ASSERT_EQ(users.status, 0) << users.err;
  EXPECT_NE(users.out.find(", 0 collocates"), std::string::npos) << users.out;
  const ExampleRun given = Example("--settings " + Quoted(Settings().string()) + " " + args);
  ASSERT_EQ(given.status, 0) << given.err;
  EXPECT_EQ(given.out.find(", 0 collocates"), std::string::npos) << given.out;
  EXPECT_EQ(std::distance(fs::directory_iterator(UserSettings().parent_path()), fs::directory_iterator()), 1);
  // The file switches the log on without naming it: it is where the library
  // would have put it, beside the file.
  EXPECT_TRUE(fs::is_regular_file(Settings().parent_path() / "cv7_log.txt"));
  for (const auto& entry : fs::directory_iterator(tmp_))  // the private settings folders are gone
    EXPECT_NE(entry.path().filename().string().rfind("cv7_example-", 0), 0u) << entry.path();
}

// --- reasons ------------------------------------------------------------------------------------

// A failed step prints the library's reason, naming the file, also when the
// user's settings leave the log off (the example then logs privately).
TEST_F(ExampleCallerTest, AFailedStepPrintsTheReasonNamingTheFile) {
  const fs::path out = dir_ / "out";
  const fs::path damaged = dir_ / "damaged.lst";
  const std::string reference = ReadTestFileText(kReference);
  WriteFileMakingFolders(damaged, reference.substr(0, reference.size() / 2));
  const fs::path garbage = dir_ / "garbage.lst";
  WriteFileMakingFolders(garbage, "this is no word list at all\n");
  const fs::path missing = dir_ / "missing.lst";
  const fs::path text = kCorpus / "harbour.txt";
  struct Case {
    std::string what, args;
    fs::path named;
    std::string reason;  // a line of the reasons given
  };
  const std::vector<Case> cases = {
      {"missing reference", Args({"--out", out.string(), "--reference", missing.string(), text.string()}), missing,
       "does not exist"},
      {"damaged reference", Args({"--out", out.string(), "--reference", damaged.string(), text.string()}), damaged,
       damaged.string() + ": not read as a list file"},
      {"damaged study list",
       Args({"--out", out.string(), "--study", damaged.string(), "--reference", kReference.string()}), damaged,
       damaged.string() + ": not read as a list file"},
      {"study list of no list",
       Args({"--out", out.string(), "--study", garbage.string(), "--reference", kReference.string()}), garbage,
       "the library's log says:"},
      {"missing study list",
       Args({"--out", out.string(), "--study", missing.string(), "--reference", kReference.string()}), missing,
       missing.string() + ": no such word-list file"},
      // Unwritable even for root.
      {"unwritable output folder", Args({"--out", "/proc", "--top", "0", text.string()}), "/proc/wordlist.lst",
       "no file can be made in /proc: "},
      {"unwritable table folder", Args({"--out", out.string(), "--tsv", "/proc", "--top", "0", text.string()}),
       "/proc/wordlist.tsv", "the table /proc/wordlist.tsv could not be written: "},
      {"table folder where a file is",
       Args({"--out", out.string(), "--tsv", (garbage / "tables").string(), "--top", "0", text.string()}),
       garbage / "tables", "cannot make the output folder " + (garbage / "tables").string() + ": "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ExampleRun run = Example(c.args);
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE(run.err.find("error: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.named.string()), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
  }
  // And an output folder that is read only to its user (not to root).
  if (::geteuid() != 0) {
    const fs::path locked = dir_ / "locked";
    fs::create_directories(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
    const ExampleRun run = Example(Args({"--out", locked.string(), "--top", "0", text.string()}));
    fs::permissions(locked, fs::perms::owner_all, fs::perm_options::replace);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find((locked / "wordlist.lst").string()), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("no file can be made in " + locked.string() + ": Permission denied"), std::string::npos)
        << run.err;
  }
}

// --- texts that look binary ------------------------------------------------------------------------

TEST_F(ExampleCallerTest, ATextThatLooksBinaryIsLeftOutAndNamedOnce) {
  const fs::path corpus = dir_ / "corpus";
  WriteFileMakingFolders(corpus / "a.txt", "the lamp was lit\n");
  const char elf[] = {'\x7F', 'E', 'L', 'F', 2, 1, 1, 0, 0, 0, 'l', 'a', 'm', 'p', 0, 0};
  WriteFileMakingFolders(corpus / "b.bin", std::string(elf, sizeof elf));
  WriteFileMakingFolders(corpus / "c.txt", "another lamp\n");
  WriteFileMakingFolders(corpus / "d.txt", "\xFF\xFE" + std::string("l\0a\0m\0p\0", 8));  // UTF-16: no binary
  const std::string args =
      Args({"--out", (dir_ / "out").string(), "--top", "0", "--concordance", "lamp", "--lines", "0", corpus.string()});
  const ExampleRun run = Example(args);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("texts chosen: 3\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\"lamp\": 3 lines"), std::string::npos) << run.out;
  const std::string note =
      "note: 1 file that looks binary was not added (--keep-binary adds them): " + (corpus / "b.bin").string() + "\n";
  EXPECT_EQ(run.err, note);  // once, although the word list and the concordance both add the texts

  // Named as a file INPUT too; --keep-binary keeps it, and the library
  // counts it as it counts any text.
  const ExampleRun alone = Example(
      Args({"--out", (dir_ / "out").string(), "--top", "0", (corpus / "b.bin").string(), (corpus / "a.txt").string()}));
  EXPECT_NE(alone.err.find("looks binary"), std::string::npos) << alone.err;
  EXPECT_NE(alone.out.find("texts chosen: 1\n"), std::string::npos) << alone.out;
  const ExampleRun kept = Example("--keep-binary " + args);
  ASSERT_EQ(kept.status, 0) << kept.err;
  EXPECT_EQ(kept.err.find("binary"), std::string::npos) << kept.err;
  EXPECT_NE(kept.out.find("texts chosen: 4\n"), std::string::npos) << kept.out;
  EXPECT_NE(kept.out.find("\"lamp\": 4 lines"), std::string::npos) << kept.out;
}

}  // namespace
}  // namespace cv7
