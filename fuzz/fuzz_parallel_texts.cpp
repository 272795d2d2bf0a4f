// Texts read on worker threads against the caller's thread alone: the input
// is cut into up to eight texts at each byte 0x1E, and a word list and a
// word-list index of them (or a concordance) are made with one thread and
// with three workers. Both runs must answer alike and give the very same
// word list and statistics, and index files (or concordance lines), byte
// for byte. The first input byte chooses the settings in force:
//   bit 0    texts must be read as UTF-16
//   bit 1    tags to ignore active ("<...>" and "[...]")
//   bits 2-3 code page 1252, 1251, 932 (multi-byte) or 65001
//   bit 4    automatic sentence and paragraph markers
//   bit 5    only the parts between "<body>" and "</body>"
//   bit 6    case kept, numbers and lower-case cutting on
//   bit 7    a concordance of "the", "a*", "caf?" and "<b>" instead of a
//            word list and an index
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "concordance/concord_holder.h"
#include "fuzz/fuzz_support.h"
#include "platform/stream.h"
#include "suite/general/my_types.h"
#include "suite/general/search_word_items.h"
#include "suite/general/worker_effects.h"
#include "suite/settings/ravelbank.h"
#include "text_input/chosen_files.h"
#include "text_input/my_tag_swap_lists.h"
#include "text_input/tag_handling_general.h"
#include "wordlist/index_handler.h"
#include "wordlist/wordlist_holder.h"

using namespace cv7;

namespace {

constexpr std::uint8_t kTextBreak = 0x1E;
constexpr std::size_t kMostTexts = 8;

void ApplySettings(std::uint8_t bits) {
  textsett_rec32 text;
  GetTextSettings(text);
  fuzz::ApplyTextBits(text, bits);
  if ((bits & 0x20) != 0) fuzz::SelectWithinBody();
  if ((bits & 0x40) != 0) fuzz::KeepCaseAndNumbers(text);
  SetTextSettings(text);
}

struct TRun {
  bool made = false;
  std::int32_t converted = 0;
  std::vector<std::uint8_t> list, stats;
  bool index_made = false;
  std::vector<std::uint8_t> index_files;  // the four files, one after another
};

// A new index of the texts (its files in the fuzz folder), as the C
// interface builds one.
void Index(const std::vector<WideString>& texts, TTextTagHandler& tags, TTagsToTranslateList& translations, TRun& run) {
  const std::filesystem::path base = fuzz::FuzzFolder() / "index";
  TSharedChosenFilesClass chosen(false, tool_wordlist);
  for (const WideString& t : texts) chosen.ToolAddAFile(t);
  T_WholeWordlistHolder holder(lt_wordlist_index, &translations, &tags, false, false);
  holder.StartAnIndexHandler(fuzz::WideOf(base), ifom_new);
  TIndexHandler& index = *holder.IndexHandler();
  index.SetReplaceExisting(true);
  std::int32_t converted = 0;
  run.index_made = index.LoadedTheFiles() && holder.MakeWordlist(chosen, 0, converted, lt_wordlist_index) &&
                   index.ProcessAfterWordHandling(1, u"");
  if (!run.index_made) return;
  for (const char* ext : {".tokens", ".types", ".stats", ".markup"}) {
    const std::vector<std::uint8_t> bytes = fuzz::FileBytes(base.string() + ext);
    run.index_files.insert(run.index_files.end(), bytes.begin(), bytes.end());
  }
}

TRun WordList(const std::vector<WideString>& texts, std::int32_t workers) {
  SetWorkerThreadsSetting(workers);
  textsett_rec32 text;
  GetTextSettings(text);
  TTagsToTranslateList translations(text.LocaleId(), text.CodePage());
  TTextTagHandler tags(text.LocaleId(), text.CodePage());
  tags.ReloadTagsIfModified(&translations);
  TSharedChosenFilesClass chosen(false, tool_wordlist);
  for (const WideString& t : texts) chosen.ToolAddAFile(t);
  T_WholeWordlistHolder holder(lt_word_list, &translations, &tags, false, false);
  TRun run;
  run.made = holder.MakeWordlist(chosen, 0, run.converted);
  if (!run.made) return run;
  TMemoryStream list;
  holder.WordList().SaveToStream(list);
  run.list = list.TakeBytes();
  TMemoryStream stats;
  holder.Stats().SaveToStream(stats);
  run.stats = stats.TakeBytes();
  Index(texts, tags, translations, run);
  return run;
}

TRun Concordance(const std::vector<WideString>& texts, std::int32_t workers) {
  SetWorkerThreadsSetting(workers);
  SetCurrentTool(tool_concordance);
  TSearchWordItems words({u'*', u'?', u'^', u'/', u'#', u'~'});
  TRun run;
  if (!words.AddedSearchWords(u"the/a*/caf?/<b>")) fuzz::Fail("the search words are not understood");
  TSharedChosenFilesClass chosen(false, tool_concordance);
  for (const WideString& t : texts) chosen.ToolAddAFile(t);
  T_WholeConcordHolder holder(nullptr, nullptr, nullptr, 10, false, false, nullptr, nullptr);
  run.made = holder.MakeConcordance(chosen, words, nullptr, nullptr, run.converted);
  if (!run.made) return run;
  TMemoryStream lines;
  if (!holder.ConcordanceList().SaveToStream(lines)) fuzz::Fail("a concordance made does not save");
  run.list = lines.TakeBytes();
  return run;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ResetForInput();
  auto input = fuzz::Input(data, size);
  const std::uint8_t bits = fuzz::TakeSelector(input);
  ApplySettings(bits);

  std::vector<WideString> texts;
  while (texts.size() < kMostTexts) {
    std::size_t end = 0;
    while (end < input.size() && input[end] != kTextBreak) ++end;
    const auto path = fuzz::WriteInputFile("text" + std::to_string(texts.size()) + ".txt", input.first(end));
    texts.push_back(fuzz::WideOf(path));
    if (end == input.size()) break;
    input = input.subspan(end + 1);
  }
  const auto run = (bits & 0x80) != 0 ? Concordance : WordList;
  const std::int32_t saved_workers = WorkerThreadsSetting();
  const TRun one = run(texts, 1);
  const TRun three = run(texts, 3);
  SetWorkerThreadsSetting(saved_workers);
  if (one.made != three.made || one.converted != three.converted)
    fuzz::Fail("workers answer otherwise than one thread");
  fuzz::FailUnlessSame("workers make another list than one thread", one.list, three.list);
  fuzz::FailUnlessSame("workers make other statistics than one thread", one.stats, three.stats);
  if (one.index_made != three.index_made) fuzz::Fail("workers answer otherwise than one thread for an index");
  fuzz::FailUnlessSame("workers make another index than one thread", one.index_files, three.index_files);
  return 0;
}
