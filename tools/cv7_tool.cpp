// cv7_tool: the library's C++-only results from the command line. It links
// the library's units directly (the C interface does not export these):
// concordance clusters, patterns and collocates with their association
// values, index clusters and relationships, dispersion plots drawn by the
// result grid, and workbooks. Every result also goes out as a UTF-8 table
// with a header row (tools/tsv_table.h).
//
// Run with --help for the tasks.
#include <cstdio>
#include <cstring>
#include <string>

#include "suite/general/my_types.h"
#include "suite/general/wdef.h"
#include "suite/settings/ravelbank.h"
#include "tool_common.h"

namespace {

using cv7tool::Args;

struct Task {
  const char* name;
  const char* usage;
  const char* help;
  int (*run)(const Args&);
};

const Task kTasks[] = {
    {"wordlist", "OUT.lst TEXT...",
     "the word list of the texts saved as OUT.lst (a reference for the other tasks) and OUT.tsv", cv7tool::RunWordList},
    {"analyses", "SEARCH REFERENCE.lst OUTDIR TEXT...",
     "concordance clusters, patterns and collocates with the seven association values against REFERENCE.lst",
     cv7tool::RunAnalyses},
    {"index-build", "INDEX TEXT...", "a word-list index of the texts (INDEX names its .tokens file)",
     cv7tool::RunIndexBuild},
    {"index", "INDEX OUTDIR [--smallest N] [--largest N] [--min-frequency N]",
     "the clusters and the relationships of an index", cv7tool::RunIndex},
    {"plot", "SEARCH OUTDIR TEXT...", "the concordance dispersion plot as plot.png, plot.pdf and plot.tsv",
     cv7tool::RunPlot},
    {"keyword-plot", "REFERENCE.lst OUTDIR TEXT",
     "the key-word dispersion plot of one text as keyword_plot.png, .pdf and .tsv", cv7tool::RunKeyWordPlot},
    {"keywords-xls", "REFERENCE.lst OUTDIR TEXT...",
     "the key words of each text as the workbook keywords.xls and keywords.tsv", cv7tool::RunKeyWordsWorkbook},
    {"concordance-xls", "SEARCH OUTDIR TEXT...", "a concordance as the workbook concordance.xls and concordance.tsv",
     cv7tool::RunConcordanceWorkbook},
};

void PrintHelp(std::FILE* to) {
  std::fprintf(to,
               "usage: cv7_tool TASK ARGUMENTS...\n"
               "\n"
               "TEXT is a text file or a folder of them; SEARCH is search words as the\n"
               "concordance takes them (\"word\", \"word1/word2\", \"wor*\"). Tables are UTF-8,\n"
               "tab-separated, with a header row. --settings FILE (any task) reads FILE\n"
               "as the general settings instead of your cv7controller.ini.\n"
               "\n");
  for (const Task& t : kTasks) std::fprintf(to, "  %-16s %s\n", t.name, t.help);
  std::fprintf(to, "\n");
  for (const Task& t : kTasks) std::fprintf(to, "cv7_tool %s %s\n", t.name, t.usage);
}

// Arguments after the task: "--name value" options, the rest positional.
bool Parsed(int argc, char** argv, Args& args) {
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
      if (i + 1 >= argc) return false;
      args.options[a.substr(2)] = argv[++i];
    } else {
      args.positional.push_back(a);
    }
  }
  return true;
}

}  // namespace

// Under the leak checker of a sanitizer build: fontconfig keeps its
// configuration for the life of the process, as a plain cairo program shows.
// NOLINTNEXTLINE(bugprone-reserved-identifier): the name the leak checker calls
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

int main(int argc, char** argv) {
  if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    PrintHelp(stdout);
    return 0;
  }
  const Task* task = nullptr;
  for (const Task& t : kTasks)
    if (argc >= 2 && std::strcmp(argv[1], t.name) == 0) task = &t;
  if (task == nullptr) {
    PrintHelp(stderr);
    return 2;
  }
  Args args;
  bool usable = Parsed(argc, argv, args);
  for (const auto& [name, value] : args.options)
    if (name != "smallest" && name != "largest" && name != "min-frequency" && name != "settings") {
      std::fprintf(stderr, "error: unknown option --%s\n", name.c_str());
      usable = false;
    }
  cv7::Global_run_without_error_messages = true;
  cv7::SetAllDefaults();
  const auto settings = args.options.find("settings");
  if (usable && !cv7tool::ReadSettings(settings == args.options.end() ? std::string() : settings->second)) return 1;
  const int status = usable ? task->run(args) : 2;
  if (status == 2) std::fprintf(stderr, "usage: cv7_tool %s %s\n", task->name, task->usage);
  return status;
}
