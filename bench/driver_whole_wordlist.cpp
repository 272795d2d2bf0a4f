// Collocates for a whole word list: a word list of the texts of a folder,
// then one collocate table per word of frequency LOW..HIGH, made either with
// one concordance per word or with the words searched in groups.
//
//   driver_whole_wordlist FOLDER OUT_DIR LOW HIGH (apart|groups) [BUDGET]
//
// BUDGET: the lines a group may give (kWordGroupLineBudget when left out).
//
// Prints "words<TAB>n", "files<TAB>n", "searches<TAB>n" and
// "tables<TAB>seconds" (processor seconds of the tables alone, the word
// list not counted) on standard error. Compare the two ways' OUT_DIRs with
// cmp. Exit status 0 on success, 1 on a failure, 2 on bad usage.
#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "concordance/collocate_counting.h"
#include "concordance/concord_holder.h"
#include "concordance/whole_wordlist_collocates.h"
#include "suite/general/my_types.h"
#include "suite/settings/ravelbank.h"
#include "wordlist/wordlist_holder.h"

namespace fs = std::filesystem;

namespace {

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

constexpr std::array<char16_t, 6> kSyntax = {u'*', u'?', u'^', u'/', u'#', u'~'};

}  // namespace

int main(int argc, char** argv) {
  if ((argc != 6 && argc != 7) || (std::strcmp(argv[5], "apart") != 0 && std::strcmp(argv[5], "groups") != 0)) {
    std::cerr << "usage: driver_whole_wordlist FOLDER OUT_DIR LOW HIGH (apart|groups) [BUDGET]\n";
    return 2;
  }
  const bool groups = std::strcmp(argv[5], "groups") == 0;
  std::vector<fs::path> texts;
  for (const fs::directory_entry& e : fs::directory_iterator(fs::absolute(argv[1])))
    if (e.is_regular_file()) texts.push_back(e.path());
  std::sort(texts.begin(), texts.end());
  cv7::SetAllDefaults();
  cv7::SetCurrentTool(cv7::tool_wordlist);
  cv7::TSharedChosenFilesClass word_texts(false, cv7::tool_wordlist);
  for (const fs::path& p : texts)
    if (!word_texts.ToolAddAFile(p.u16string())) return 1;
  cv7::T_WholeWordlistHolder words(cv7::lt_word_list, nullptr, nullptr, false, false);
  std::int32_t converted = 0;
  if (!words.MakeWordlist(word_texts, 0, converted)) return 1;
  cv7::TCVWordList* list = words.GetWordList(cv7::lt_word_list);
  if (!list) return 1;

  cv7::SetCurrentTool(cv7::tool_concordance);
  cv7::TConcSettingsRec32 conc;
  cv7::GetConcSaveRec(conc);
  cv7::TWholeWordListRun run;
  run.output_folder = fs::absolute(argv[2]);
  run.limits = {100, 1, std::atoi(argv[4]), std::atoi(argv[3]), 1000000, 1, 1000000, 1, 1000000, 1};
  run.reference = cv7::ReferenceFromWordList(*list, words.Stats(), false, false);
  run.horizons = {conc.CollocateHorizonLeft(), conc.CollocateHorizonRight()};
  if (argc == 7) run.group_line_budget = std::atoll(argv[6]);
  std::vector<cv7::TWordListWord> all;
  for (std::int32_t r = 0; r < list->Count(); ++r) {
    std::int32_t row = r;
    const cv7::TWordlist_entry_rec d = list->WordlistData(false, row);
    all.push_back({list->GetWordAsString(r, 1), d.f, d.n_files});
  }
  std::int32_t wanted = 0;
  for (const cv7::TWordListWord& w : all) wanted += cv7::PassesWordLimits(w, run.limits) ? 1 : 0;

  cv7::TSharedChosenFilesClass chosen(false, cv7::tool_concordance);
  for (const fs::path& p : texts)
    if (!chosen.ToolAddAFile(p.u16string())) return 1;
  cv7::SetFastMinimalProcessing(cv7::tool_concordance, true);
  std::int32_t searches = 0;
  std::unique_ptr<cv7::T_WholeConcordHolder> holder;
  auto new_holder = [] {
    return std::make_unique<cv7::T_WholeConcordHolder>(nullptr, nullptr, nullptr, 10, false, false, nullptr, nullptr);
  };
  if (groups) {
    holder = new_holder();
    run.concordance_of_group = [&](const std::vector<cv7::WideString>& ws) {
      ++searches;
      return cv7::TWordGroupConcordance::Make(*holder, chosen, ws, kSyntax, 1033);
    };
  } else {
    run.new_list = [&] {
      holder = new_holder();
      const cv7::TConcordanceList& lines = holder->ConcordanceList();
      return cv7::TCollocateList::Make(holder.get(), 1033, lines.Codepage, lines.OperatingInUnicode(), 0);
    };
    run.collocates_of = [&](cv7::WideView word, cv7::TCollocateList& out) {
      ++searches;
      cv7::TSearchWordItems set(kSyntax, 1033);
      std::int32_t c = 0;
      return set.AddedSearchWords(word) && holder->MakeConcordance(chosen, set, nullptr, nullptr, c) &&
             cv7::ComputeCollocates(holder->AnalysisContext(), out);
    };
  }
  const double start = CpuSeconds();
  const std::int32_t files = cv7::ComputeAndSaveCollocatesForWholeWordList(run, all);
  const double seconds = CpuSeconds() - start;
  std::cerr << "words\t" << wanted << "\nfiles\t" << files << "\nsearches\t" << searches << "\ntables\t" << seconds
            << "\n";
  return files > 0 ? 0 : 1;
}
