// The key-word batch with and without the workbook summary, for the cost
// the workbook adds (bench/README.md):
//
//   driver_xls_keywords REFERENCE.lst OUTDIR [--xls OUT.xls] TEXT...
//
// Makes the word list of each text into OUTDIR/lists (not timed), then
// computes one batch of key words over all the lists against the
// reference, each text's results in the batch folder OUTDIR/batch; with
// --xls a workbook is attached, so that every text adds its sheet and the
// file OUT.xls is saved after each, and the two summary sheets come at the
// end. Prints the batch's processor and wall seconds and the peak resident
// memory of the process.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "keywords/keywords_holder.h"
#include "list_foundation/batch_procs.h"
#include "platform/wide_path.h"
#include "spreadsheet/xls_file.h"
#include "suite/general/my_types.h"
#include "suite/general/wdef.h"
#include "suite/settings/ravelbank.h"
#include "text_input/chosen_files.h"
#include "wordlist/wordlist_holder.h"

using namespace cv7;
namespace fs = std::filesystem;

namespace {

bool MakeListFile(const fs::path& text, const fs::path& out) {
  SetCurrentTool(0);
  TSharedChosenFilesClass chosen(false, tool_wordlist);
  if (!chosen.ToolAddAFile(WideFromPath(text))) return false;
  T_WholeWordlistHolder holder(lt_word_list, nullptr, nullptr, false, false);
  std::int32_t converted = 0;
  if (!holder.MakeWordlist(chosen, 0, converted)) return false;
  return holder.SaveToFile(WideFromPath(out), 0, 0, 0);
}

int Batch(const fs::path& reference, const fs::path& out, const fs::path& xls, const std::vector<fs::path>& texts) {
  fs::create_directories(out / "lists");
  fs::create_directories(out / "batch");
  std::vector<WideString> lists;
  for (const fs::path& text : texts) {
    const fs::path lst = out / "lists" / (text.stem().string() + ".lst");
    if (!MakeListFile(text, lst)) {
      std::cerr << "word list failed: " << text << "\n";
      return 1;
    }
    lists.push_back(WideFromPath(lst));
  }
  SetCurrentTool(2);
  BatchProcs.ResetRun();
  BatchProcs.BatchRootFolder = WideFromPath(out / "batch");
  BatchProcs.Zip_Too = false;
  auto holder = T_WholeKeywordsHolder::Create({}, {}, {}, 1, TKeywordsHolderFlags{});
  if (!xls.empty()) holder->AttachExcelFile(std::make_unique<TXLSFile>(), WideFromPath(xls));
  const std::clock_t cpu = std::clock();
  const auto wall = std::chrono::steady_clock::now();
  bool zip_failure = false;
  if (!holder->ComputeKWs(lists, WideFromPath(reference), u"", 1, 0, 1, false, zip_failure)) {
    std::cerr << "key words failed\n";
    return 1;
  }
  const double cpu_seconds = static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC;
  const double wall_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("texts %zu, workbook %s: batch %.3f s cpu, %.3f s wall, peak %ld MB\n", texts.size(),
              xls.empty() ? "no" : "yes", cpu_seconds, wall_seconds, usage.ru_maxrss / 1024);
  if (!xls.empty())
    std::printf("workbook sheets %d, file %ju bytes\n", holder->ExcelFile->Workbook().Sheets().Count(),
                static_cast<std::uintmax_t>(fs::file_size(xls)));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Global_run_without_error_messages = true;
  std::vector<std::string> args(argv + 1, argv + argc);
  fs::path xls;
  for (std::size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == "--xls") {
      xls = args[i + 1];
      args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
      break;
    }
  if (args.size() < 3) {
    std::cerr << "usage: driver_xls_keywords REFERENCE.lst OUTDIR [--xls OUT.xls] TEXT...\n";
    return 2;
  }
  return Batch(args[0], args[1], xls, std::vector<fs::path>(args.begin() + 2, args.end()));
}
