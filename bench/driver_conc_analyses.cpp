// A concordance over one text with the analyses that follow it (collocates,
// clusters, patterns, plot, timeline), timed one by one, and optionally the
// concordance file saved and read back.
//
//   driver_conc_analyses FILE SEARCH_WORDS [--width N] [--dump DIR] [--cnc PATH]
//   driver_conc_analyses --read PATH [OUT]
//
// --width sets the line width (default 80); --dump writes each analysis
// list's stream to DIR/<list>.bin (compare two builds with cmp); --cnc saves
// the concordance with its analyses to PATH and reads it back into a new
// holder. Prints one "name<TAB>seconds<TAB>peak MB<TAB>resident MB" line
// per analysis and for the search on standard error (processor seconds of the step; the
// process's peak and current resident memory after it), "name<TAB>seconds"
// for the others:
// search, collocates, clusters, patterns, plot, timeline, analyses (the five
// together), then save and read with --cnc. --read only reads a saved
// concordance (for profiling the read alone) and prints "lines" and "read";
// with OUT it saves what it read there (compare with PATH by cmp).
// Exit status 0 on success, 1 on a failure, 2 on bad usage.
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "concordance/concord_holder.h"
#include "platform/stream.h"
#include "platform/unicode.h"
#include "suite/general/my_types.h"
#include "suite/general/wdef.h"
#include "suite/settings/ravelbank.h"

namespace fs = std::filesystem;

namespace {

// Processor seconds of this process: on a shared machine the wall clock
// says more about the neighbours than about the code.
double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// A field of /proc/self/status in megabytes ("VmHWM:", "VmRSS:"), or -1.
double StatusMegabytes(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0) return std::atof(line.c_str() + std::strlen(field)) / 1024;
  return -1;
}

void Dump(const fs::path& dir, const char* name, cv7::TCVBaseDataClass& list) {
  cv7::TMemoryStream m;
  list.SaveToStream(m);
  std::ofstream out(dir / (std::string(name) + ".bin"), std::ios::binary);
  out.write(reinterpret_cast<const char*>(m.Memory()), static_cast<std::streamsize>(m.Size()));
}

}  // namespace

int main(int argc, char** argv) {
  if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "--read") == 0) {
    cv7::SetAllDefaults();
    cv7::SetCurrentTool(cv7::tool_concordance);
    const double start = CpuSeconds();
    cv7::T_WholeConcordHolder back(nullptr, nullptr, nullptr, 10, false, false, nullptr, nullptr);
    if (!back.ReadConcordanceFile(cv7::Utf8ToUtf16(argv[2]))) return 1;
    std::fprintf(stderr, "lines\t%d\nread\t%.3f\n", back.ConcordanceList().Count(), CpuSeconds() - start);
    return argc == 4 && !back.SaveConcordanceFile(cv7::Utf8ToUtf16(argv[3])) ? 1 : 0;
  }
  if (argc < 3) {
    std::cerr << "usage: driver_conc_analyses FILE SEARCH_WORDS [--width N] [--dump DIR] [--cnc PATH]\n";
    return 2;
  }
  int width = 80;
  std::string dump, cnc;
  for (int i = 3; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--width") == 0)
      width = std::atoi(argv[i + 1]);
    else if (std::strcmp(argv[i], "--dump") == 0)
      dump = argv[i + 1];
    else if (std::strcmp(argv[i], "--cnc") == 0)
      cnc = argv[i + 1];
    else
      return 2;
  }
  const fs::path file = fs::absolute(argv[1]);
  cv7::SetAllDefaults();
  cv7::SetCurrentTool(cv7::tool_concordance);
  cv7::TConcSettingsRec32 settings;
  cv7::GetConcSaveRec(settings);
  settings.SetCharactersPerLine(static_cast<std::uint16_t>(width));
  cv7::SetConcSaveRec(settings);
  cv7::TSearchWordItems set({u'*', u'?', u'^', u'/', u'#', u'~'});
  if (!set.AddedSearchWords(cv7::Utf8ToUtf16(argv[2]))) return 1;
  cv7::TSharedChosenFilesClass chosen(false, cv7::tool_concordance);
  if (!chosen.ToolAddAFile(file.u16string())) return 1;
  cv7::T_WholeConcordHolder holder(nullptr, nullptr, nullptr, 10, false, false, nullptr, nullptr);

  // The search alone (fast minimal processing), then each analysis over
  // the lines found, as the holder runs them.
  cv7::SetFastMinimalProcessing(cv7::tool_concordance, true);
  double start = CpuSeconds();
  std::int32_t converted = 0;
  if (!holder.MakeConcordance(chosen, set, nullptr, nullptr, converted)) return 1;
  std::fprintf(stderr, "lines\t%d\nsearch\t%.3f\t%.0f\t%.0f\n", holder.ConcordanceList().Count(), CpuSeconds() - start,
               StatusMegabytes("VmHWM:"), StatusMegabytes("VmRSS:"));
  cv7::SetFastMinimalProcessing(cv7::tool_concordance, false);
  const cv7::TAnalysisContext context = holder.AnalysisContext();
  const double all = CpuSeconds();
  auto run = [&](const char* name, auto set_list) {
    cv7::TConcordanceAnalysisLists one;
    set_list(one);
    const double begin = CpuSeconds();
    cv7::ComputeAnalyses(context, one, false);
    const double seconds = CpuSeconds() - begin;
    std::fprintf(stderr, "%s\t%.3f\t%.0f\t%.0f\n", name, seconds, StatusMegabytes("VmHWM:"), StatusMegabytes("VmRSS:"));
  };
  run("collocates", [&](cv7::TConcordanceAnalysisLists& l) { l.collocates = &holder.CollocateList(); });
  run("clusters", [&](cv7::TConcordanceAnalysisLists& l) { l.clusters = &holder.ClusterList(); });
  run("patterns", [&](cv7::TConcordanceAnalysisLists& l) { l.patterns = &holder.PatternsList(); });
  run("plot", [&](cv7::TConcordanceAnalysisLists& l) { l.plot = &holder.PlotList(); });
  run("timeline", [&](cv7::TConcordanceAnalysisLists& l) { l.timeline = &holder.TimelineList(); });
  std::fprintf(stderr, "analyses\t%.3f\n", CpuSeconds() - all);
  holder.work_done.Collocates_computed = holder.work_done.Clusters_computed = true;
  holder.work_done.Patterns_computed = holder.work_done.Plot_computed = holder.work_done.Timeline_computed = true;

  if (!dump.empty()) {
    fs::create_directories(dump);
    Dump(dump, "collocates", holder.CollocateList());
    Dump(dump, "clusters", holder.ClusterList());
    Dump(dump, "patterns", holder.PatternsList());
    Dump(dump, "plot", holder.PlotList());
    Dump(dump, "timeline", holder.TimelineList());
  }
  if (!cnc.empty()) {
    double file_start = CpuSeconds();
    if (!holder.SaveConcordanceFile(cv7::Utf8ToUtf16(cnc))) return 1;
    std::fprintf(stderr, "save\t%.3f\n", CpuSeconds() - file_start);
    file_start = CpuSeconds();
    cv7::T_WholeConcordHolder back(nullptr, nullptr, nullptr, 10, false, false, nullptr, nullptr);
    if (!back.ReadConcordanceFile(cv7::Utf8ToUtf16(cnc))) return 1;
    std::fprintf(stderr, "read\t%.3f\n", CpuSeconds() - file_start);
    if (back.ConcordanceList().Count() != holder.ConcordanceList().Count()) return 1;
  }
  return 0;
}
