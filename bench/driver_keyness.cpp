// Key words of one text against a reference text, computed by the library
// end to end: both texts become word-list files (word-list tool), then the
// key-words holder compares the two files. Writes the counts of both lists
// and our key words for bench/keyness_peer.py.
//
//   driver_keyness STUDY.txt REFERENCE.txt OUTDIR
//
// OUTDIR receives study.lst, reference.lst, study.tsv and reference.tsv
// ("#total<TAB>N" then "word<TAB>freq"), and ours.tsv
// ("word<TAB>a<TAB>b<TAB>G2<TAB>BIC<TAB>logratio<TAB>p", G2 unsigned).
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>

#include "keywords/keywords_holder.h"
#include "platform/unicode.h"
#include "stats_headings_dialogs/association_stats.h"
#include "suite/general/my_types.h"
#include "suite/general/wdef.h"
#include "suite/settings/ravelbank.h"
#include "text_input/chosen_files.h"
#include "wordlist/wordlist_holder.h"

using namespace cv7;
namespace fs = std::filesystem;

namespace {

WideString W(const fs::path& p) { return Utf8ToUtf16(p.string()); }

bool MakeListFile(const fs::path& text, const fs::path& out, const fs::path& tsv) {
  SetCurrentTool(0);
  TSharedChosenFilesClass chosen(false, tool_wordlist);
  if (!chosen.ToolAddAFile(W(text))) return false;
  T_WholeWordlistHolder holder(lt_word_list, nullptr, nullptr, false, false);
  std::int32_t converted = 0;
  if (!holder.MakeWordlist(chosen, 0, converted)) return false;
  TCVWordList& list = holder.WordList();
  std::ofstream t(tsv);
  t << "#total\t" << holder.Stats().Overall_stats.tokens_used << "\n";
  for (std::int32_t r = 0; r < list.Count(); ++r)
    t << Utf16ToUtf8(list.PointerToWideString(list.Item(r)->data.w)) << "\t" << list.Item(r)->data.f << "\n";
  return holder.SaveToFile(W(out), 0, 0, 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: driver_keyness STUDY.txt REFERENCE.txt OUTDIR\n";
    return 2;
  }
  const fs::path out = argv[3];
  fs::create_directories(out);
  Global_run_without_error_messages = true;
  if (!MakeListFile(argv[1], out / "study.lst", out / "study.tsv") ||
      !MakeListFile(argv[2], out / "reference.lst", out / "reference.tsv")) {
    std::cerr << "word lists failed\n";
    return 1;
  }

  SetCurrentTool(2);
  CV_keywords_settings_type32 s = DefaultKeywordsSettings();
  s.SetMaxPValue(1e-4f);
  s.SetMinFreq(3);
  s.SetMaxWanted(1000000);
  s.SetMinLogRatio(-1000.0f);
  s.SetMinBIC(-1000.0f);
  s.SetMinPcTexts(0.0f);
  SetKeywordsSettings(s);
  auto holder = T_WholeKeywordsHolder::Create({}, {}, {}, 1, TKeywordsHolderFlags{});
  bool zip_failure = false;
  if (!holder->ComputeKWs({W(out / "study.lst")}, W(out / "reference.lst"), u"", 0, 0, 1, false, zip_failure)) {
    std::cerr << "key words failed: " << Utf16ToUtf8(Global_FailureMessage) << "\n";
    return 1;
  }
  const TKeyWordList& kw = *holder->KWs();
  std::ofstream o(out / "ours.tsv");
  char buf[256];
  for (std::int32_t i = 0; i < kw.Count(); ++i) {
    TKeyword_entry_rec r;
    kw.KeywordData(i, r);
    const double g = std::fabs(r.keyness);
    std::snprintf(buf, sizeof buf, "\t%d\t%d\t%.9g\t%.9g\t%.9g\t%.9g\n", r.freq, r.rc_freq, g, r.bic, r.log_ratio,
                  ChiSquare_PValue_1DF(r.keyness));
    o << Utf16ToUtf8(r.w) << buf;
  }
  std::cout << "key words: " << kw.Count() << " (study tokens " << kw.Settings.StudyTokens() << ", reference tokens "
            << kw.Settings.RcTokens() << ", percent found " << kw.Settings.PercentFound() << ")\n";
  return 0;
}
