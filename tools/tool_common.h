// What every task of cv7_tool shares: its arguments, the texts chosen from
// files and folders, the concordance and the word list made the way the
// tools make them, and the messages a task prints. cv7_tool links the
// library's units (as the in-process tests and the benchmarks do), so it
// reaches what the C interface does not export.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/base_types.h"
#include "tsv_table.h"

namespace cv7 {
class T_WholeConcordHolder;
class TSharedChosenFilesClass;
}  // namespace cv7

namespace cv7tool {

namespace fs = std::filesystem;

// The words after the subcommand: positional ones in order, and "--name
// value" options by name.
struct Args {
  std::vector<std::string> positional;
  std::map<std::string, std::string> options;
  // An option as a whole number, fallback when absent; false when present
  // but not a number in [low, high].
  bool Number(const std::string& name, long fallback, long low, long high, long& out) const;
};

// Reads the general settings file (FILE, or when empty the user's own
// cv7controller.ini where every caller finds it; none there leaves the
// defaults). False, with the message printed, when FILE is missing or
// cannot be read.
bool ReadSettings(const std::string& file);

// Prints "error: " and the message on standard error; answers 1 (the exit
// status of a failure).
int Fail(const std::string& message);
// The same, answering false (for the steps that answer whether they worked).
bool Failed(const std::string& message);

std::string Utf8(cv7::WideView text);
cv7::WideString Wide(const fs::path& path);

// The texts of the inputs into chosen: a file as it is, a folder's files
// (not its subfolders). False, with the reason, when an input is missing
// or nothing was chosen.
bool ChooseTexts(cv7::TSharedChosenFilesClass& chosen, const std::vector<std::string>& inputs, std::string& why);

// The output folder, made when missing; false (with the message printed)
// when it cannot be made.
bool MadeFolder(const fs::path& folder);

// Finishes a table and says so ("table written: ..."), or why not (false).
bool Finished(cv7tools::TsvTable& table, const fs::path& file);

// A concordance of the search words over the inputs, with the analyses the
// holder computes after the search (collocates, clusters, patterns, plot).
// Null, with the message printed, when the texts or the words are refused
// or nothing was found.
std::unique_ptr<cv7::T_WholeConcordHolder> MakeConcordance(const std::string& search_words,
                                                           const std::vector<std::string>& inputs);

// The word list of the inputs saved as a list file. False, with the message
// printed, when it could not be made or saved.
bool SaveWordList(const std::vector<std::string>& inputs, const fs::path& file, const fs::path& table);

// The tasks (each answers the process's exit status: 0, 1 on a failure, 2
// on bad usage).
int RunWordList(const Args& args);
int RunAnalyses(const Args& args);
int RunIndexBuild(const Args& args);
int RunIndex(const Args& args);
int RunPlot(const Args& args);
int RunKeyWordPlot(const Args& args);
int RunKeyWordsWorkbook(const Args& args);
int RunConcordanceWorkbook(const Args& args);

}  // namespace cv7tool

namespace cv7 {
class T_WholeKeywordsHolder;
}  // namespace cv7

namespace cv7tool {

// The key words of one word-list file against the reference, with their
// dispersion plots over the list's source text. Null, with the message
// printed, when none could be computed.
std::unique_ptr<cv7::T_WholeKeywordsHolder> ComputeKeyWords(const fs::path& list, const fs::path& reference);

// The word list of one text saved in folder as <text's stem>.lst; its path,
// or empty (with the message printed) when it could not be made.
fs::path TextWordList(const std::string& text, const fs::path& folder);

}  // namespace cv7tool
