// Key-word files and key-words databases, end to end, for timing.
//
//   driver_kwdb wordlist TEXT OUT.lst
//       the word-list file of one text (the reference of the next mode)
//   driver_kwdb keywords REFERENCE.lst OUTDIR TEXT...
//       per text: its word list, its key words against the reference with
//       their plots and links, OUTDIR/<name>.kws, OUTDIR/<name>.tsv
//       ("word<TAB>freq<TAB>keyness") and OUTDIR/<name>.plots.tsv
//       ("word<TAB>hits<TAB>positions", comma-separated); the seconds spent
//       in key words with plots and in links are printed apart
//   driver_kwdb database OUT.kws OUT.tsv KWS...
//       the database of the key-word files, saved, and its rows as
//       "word<TAB>texts<TAB>total<TAB>text numbers" (comma-separated)
//
// Each mode prints what it made, the seconds it took and the peak resident
// memory of the process.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "keywords/keywords_holder.h"
#include "platform/unicode.h"
#include "suite/general/my_types.h"
#include "suite/general/wdef.h"
#include "suite/settings/ravelbank.h"
#include "text_input/chosen_files.h"
#include "wordlist/wordlist_holder.h"

using namespace cv7;
namespace fs = std::filesystem;

namespace {

WideString W(const fs::path& p) { return Utf8ToUtf16(p.string()); }

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

long PeakMegabytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024;
}

bool MakeListFile(const fs::path& text, const fs::path& out) {
  SetCurrentTool(0);
  TSharedChosenFilesClass chosen(false, tool_wordlist);
  if (!chosen.ToolAddAFile(W(text))) return false;
  T_WholeWordlistHolder holder(lt_word_list, nullptr, nullptr, false, false);
  std::int32_t converted = 0;
  if (!holder.MakeWordlist(chosen, 0, converted)) return false;
  return holder.SaveToFile(W(out), 0, 0, 0);
}

int KeyWords(const fs::path& reference, const fs::path& out, const std::vector<fs::path>& texts) {
  fs::create_directories(out);
  std::int64_t rows = 0, plot_rows = 0, link_rows = 0;
  double keywords_seconds = 0, plots_seconds = 0, links_seconds = 0;
  for (const fs::path& text : texts) {
    const fs::path stem = out / text.stem();
    const fs::path lst = stem.string() + ".lst";
    if (!MakeListFile(text, lst)) {
      std::cerr << "word list failed: " << text << "\n";
      return 1;
    }
    SetCurrentTool(2);
    const auto started = std::chrono::steady_clock::now();
    auto holder = T_WholeKeywordsHolder::Create({}, {}, {}, 1, TKeywordsHolderFlags{});
    bool zip_failure = false;
    if (!holder->ComputeKWs({W(lst)}, W(reference), u"", 0, 0, 1, false, zip_failure)) {
      std::cerr << "key words failed: " << text << "\n";
      return 1;
    }
    keywords_seconds += Seconds(started);
    // The computation keeps the key-word time and the time at the end of the
    // plots (milliseconds since it started).
    if (Global_process_times[11] > 0) plots_seconds += (Global_process_times[11] - Global_process_times[1]) / 1000.0;
    const auto links_started = std::chrono::steady_clock::now();
    holder->ComputeAllLinks();
    links_seconds += Seconds(links_started);
    if (!holder->SaveToFile(W(stem.string() + ".kws"), 0, 0, 0)) return 1;
    std::ofstream plots_tsv(stem.string() + ".plots.tsv");
    const TKWPlotList& plots = *holder->KWPlots();
    for (std::int32_t i = 0; i < plots.Count(); ++i) {
      const TKWPlot_entry_rec& r = plots.Entry(i)->data;
      plots_tsv << Utf16ToUtf8(r.w) << "\t" << r.hits << "\t";
      for (std::int32_t k = 0; k < r.plot_positions.Count(); ++k)
        plots_tsv << (k ? "," : "") << r.plot_positions.Position(k);
      plots_tsv << "\n";
    }
    plot_rows += plots.Count();
    link_rows += holder->KWLinks()->Count();
    std::ofstream tsv(stem.string() + ".tsv");
    const TKeyWordList& kw = *holder->KWs();
    for (std::int32_t i = 0; i < kw.Count(); ++i) {
      TKeyword_entry_rec r;
      kw.KeywordData(i, r);
      tsv << Utf16ToUtf8(r.w) << "\t" << r.freq << "\t" << r.keyness << "\n";
    }
    rows += kw.Count();
  }
  std::cout << "texts " << texts.size() << ", key words " << rows << ", plot rows " << plot_rows << ", link rows "
            << link_rows << "\n";
  std::printf("key words with plots %.3f s (plots %.3f s), links %.3f s\n", keywords_seconds, plots_seconds,
              links_seconds);
  return 0;
}

int Database(const fs::path& out_kws, const fs::path& out_tsv, const std::vector<fs::path>& files) {
  SetCurrentTool(2);
  auto holder = T_WholeKeywordsHolder::Create({}, {}, {}, 2, TKeywordsHolderFlags{});
  std::vector<WideString> names;
  for (const fs::path& f : files) names.push_back(W(f));
  if (!holder->ComputeKWDatabase(names)) {
    std::cerr << "database failed\n";
    return 1;
  }
  if (!holder->SaveToFile(W(out_kws), 0, 0, 0)) return 1;
  const TKWDBList& db = *holder->KWDBList();
  std::ofstream tsv(out_tsv);
  std::int64_t associates = 0;
  for (std::int32_t i = 0; i < db.Count(); ++i) {
    const TKWDB_entry_rec& r = db.KWDBData(i);
    tsv << Utf16ToUtf8(db.WordOfRow(i)) << "\t" << r.n_files << "\t" << r.overall_freq << "\t";
    for (std::size_t k = 0; k < r.KWDB_file_numbers_1Based.size(); ++k)
      tsv << (k ? "," : "") << r.KWDB_file_numbers_1Based[k];
    tsv << "\n";
    associates += static_cast<std::int64_t>(r.associates.size());
  }
  std::cout << "texts " << db.database_total_text_files << ", rows " << db.Count() << ", associates " << associates
            << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Global_run_without_error_messages = true;
  const std::string mode = argc > 1 ? argv[1] : "";
  const auto start = std::chrono::steady_clock::now();
  int rc = 2;
  if (mode == "wordlist" && argc == 4) {
    rc = MakeListFile(argv[2], argv[3]) ? 0 : 1;
  } else if (mode == "keywords" && argc >= 5) {
    rc = KeyWords(argv[2], argv[3], std::vector<fs::path>(argv + 4, argv + argc));
  } else if (mode == "database" && argc >= 5) {
    rc = Database(argv[2], argv[3], std::vector<fs::path>(argv + 4, argv + argc));
  } else {
    std::cerr << "usage: driver_kwdb wordlist TEXT OUT.lst\n"
                 "       driver_kwdb keywords REFERENCE.lst OUTDIR TEXT...\n"
                 "       driver_kwdb database OUT.kws OUT.tsv KWS...\n";
    return 2;
  }
  std::printf("seconds %.3f, peak %ld MB\n", Seconds(start), PeakMegabytes());
  return rc;
}
