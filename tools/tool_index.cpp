// The word-list index: built from texts, then its clusters (word sequences
// of every type, through the word-list holder's cluster lists) and its
// relationships (word pairs with their seven association scores).
#include <cstdio>

#include "suite/general/my_types.h"
#include "suite/settings/ravelbank.h"
#include "text_input/chosen_files.h"
#include "tool_common.h"
#include "wordlist/wordlist_holder.h"

namespace cv7tool {
namespace {

// Headings for the scores of a relationship row. WriteRelationships writes these and the values in
// two separate loops, so the order and number here must match the entry's scores array or the
// columns shift.
const char* const kScoreNames[] = {"Dice", "MI", "MI3", "Z", "log-likelihood", "T", "log ratio"};

// The index of INDEX (its .tokens file or the name it was built as) opened
// for reading; null, with the message printed, when it cannot be.
std::unique_ptr<cv7::T_WholeWordlistHolder> OpenIndex(const fs::path& index) {
  // A holder comes back only once its handler exists and reports its files loaded, so callers use
  // IndexHandler() without testing it again. The null test must stay first, as the second test
  // calls through the pointer.
  auto holder = std::make_unique<cv7::T_WholeWordlistHolder>(cv7::lt_wordlist_index, nullptr, nullptr, false, false);
  holder->StartAnIndexHandler(Wide(index), cv7::ifom_read_only);
  if (holder->IndexHandler() != nullptr && holder->IndexHandler()->LoadedTheFiles()) return holder;
  Fail("the index " + index.string() + " could not be opened");
  return nullptr;
}

// Cluster lengths in words and the lowest frequency kept. RunIndex overwrites all three with
// checked values, whose limits (8 and 1000000000) fit the 32-bit casts in WriteClusters.
struct ClusterSizes {
  long smallest = 2, largest = 3, min_frequency = 2;
};

// Opens the index for itself, so the settings changed here stay with this holder and do not carry
// over to WriteRelationships.
bool WriteClusters(const fs::path& index, const ClusterSizes& sizes, const fs::path& file) {
  auto holder = OpenIndex(index);
  if (!holder) return false;
  cv7::TIndexHandler& handler = *holder->IndexHandler();
  // A reference, not a copy: the setters must change the handler's own settings, which have to be
  // in place before the setup and the computation below.
  cv7::TWordlistIndexSettingsRec32& s = handler.IndexSettings;
  s.SetMinClusterSize(static_cast<std::int32_t>(sizes.smallest));
  s.SetMaxClusterSize(static_cast<std::int32_t>(sizes.largest));
  s.SetMinFrequency(static_cast<std::int32_t>(sizes.min_frequency));
  s.SetClusterMaxPercent(100);
  // Every type is a base word: left alone the handler takes only the words
  // put in its list of items to process, which is empty here.
  s.SetProcessAll(true);
  s.SetClustersPerText(false);
  s.SetTimeLimitSeconds(0);
  // Comes after the settings and before ComputeClusters; keep that order.
  holder->SetupIndexClusterProcess(0);
  if (!handler.ComputeClusters()) return Failed("no clusters could be computed from the index");
  cv7tools::TsvTable table(file.string());
  std::string why;
  if (!table.Opened(why)) return Failed(why);
  table.Row({"cluster", "frequency", "texts"});
  // Counts rows across all the cluster lists, for the message after the loops; i starts again at 0
  // for each list.
  std::int64_t rows = 0;
  // The holder may keep several cluster lists. They go one after another into a single table, with
  // no column telling which list a row came from.
  for (std::int32_t l = 0; l < holder->ClusterWordlistCount(); ++l) {
    cv7::TCVWordList& list = holder->ClusterWordlist(l);
    for (std::int32_t i = 0; i < list.Count(); ++i, ++rows) {
      // A copy is passed so that the call cannot move the loop counter.
      std::int32_t row = i;
      const cv7::TWordlist_entry_rec d = list.WordlistData(false, row);
      table.Row({Utf8(list.GetWordAsString(i, 1)), std::to_string(d.f), std::to_string(d.n_files)});
    }
  }
  std::printf("index clusters: %lld\n", static_cast<long long>(rows));
  return Finished(table, file);
}

// Computes the word pairs with a holder of its own and writes one row per pair: five fixed cells,
// then the scores.
bool WriteRelationships(const fs::path& index, const fs::path& file) {
  auto holder = OpenIndex(index);
  if (!holder) return false;
  holder->IndexHandler()->IndexSettings.SetProcessAll(true);
  if (!holder->IndexHandler()->ComputeMIAssociation()) return Failed("no relationships could be computed");
  // The list belongs to the handler reached through holder, so holder has to stay alive until the
  // last row is written.
  const cv7::TMutualInfoList& list = *holder->IndexHandler()->fMutualInfoList;
  cv7tools::TsvTable table(file.string());
  std::string why;
  if (!table.Opened(why)) return Failed(why);
  for (const char* h : {"word 1", "word 2", "joint", "texts", "distance"}) table.Cell(h);
  for (const char* h : kScoreNames) table.Cell(h);
  table.EndRow();
  for (std::int32_t i = 0; i < list.Count(); ++i) {
    const cv7::TMutualInfoEntry* e = list.Entry(i);
    table.Cell(Utf8(e->word1));
    table.Cell(Utf8(e->word2));
    table.Cell(e->data.joint);
    table.Cell(e->data.n_texts);
    table.Cell(e->data.distance);
    // Scores are single precision; they are written through ShortestDigits, as the collocate table
    // does with its association values.
    for (cv7::Single score : e->data.scores) table.Cell(cv7tools::ShortestDigits(score));
    table.EndRow();
  }
  std::printf("relationships: %d\n", list.Count());
  return Finished(table, file);
}

}  // namespace

// Here the handler is started for a new index and the word-list run feeds it, whereas OpenIndex
// only reads what this task has built.
int RunIndexBuild(const Args& args) {
  if (args.positional.size() < 2) return 2;
  const fs::path index = fs::absolute(args.positional[0]);
  if (!MadeFolder(index.parent_path())) return 1;
  cv7::SetCurrentTool(cv7::tool_wordlist);
  cv7::TSharedChosenFilesClass chosen(false, cv7::tool_wordlist);
  std::string why;
  if (!ChooseTexts(chosen, {args.positional.begin() + 1, args.positional.end()}, why)) return Fail(why);
  auto holder = std::make_unique<cv7::T_WholeWordlistHolder>(cv7::lt_wordlist_index, nullptr, nullptr, false, false);
  holder->StartAnIndexHandler(Wide(index), cv7::ifom_new);
  cv7::TIndexHandler& handler = *holder->IndexHandler();
  // Set before the word-list run starts, so that building under the name of an earlier index may
  // replace it.
  handler.SetReplaceExisting(true);
  std::int32_t converted = 0;
  // The steps depend on each other and run left to right: the handler must be ready, then the
  // texts are processed, then the index is completed. The first failure skips the rest.
  if (!handler.LoadedTheFiles() || !holder->MakeWordlist(chosen, 0, converted, cv7::lt_wordlist_index) ||
      !handler.ProcessAfterWordHandling(static_cast<float>(chosen.FileCount()), u""))
    return Fail("the index " + index.string() + " could not be built");
  std::printf("index built: %s (tokens %lld, types %d)\n", index.c_str(),
              static_cast<long long>(handler.TokensWritten()), handler.TypeCount());
  return 0;
}

// A malformed or out-of-range option answers 2 as bad usage; options that are valid alone but
// contradict each other answer 1 with a message.
int RunIndex(const Args& args) {
  if (args.positional.size() != 2) return 2;
  ClusterSizes sizes;
  if (!args.Number("smallest", 2, 2, 8, sizes.smallest) || !args.Number("largest", 3, 2, 8, sizes.largest) ||
      !args.Number("min-frequency", 2, 1, 1000000000, sizes.min_frequency))
    return 2;
  // The fallbacks can trigger this too: --smallest 4 without --largest leaves largest at 3 and is
  // refused.
  if (sizes.largest < sizes.smallest) return Fail("--largest is below --smallest");
  cv7::SetCurrentTool(cv7::tool_wordlist);
  const fs::path index = fs::absolute(args.positional[0]);
  const fs::path out = fs::absolute(args.positional[1]);
  if (!MadeFolder(out)) return 1;
  // Relationships are computed only if the clusters were written. When they then fail, the cluster
  // table stays in the folder and the status is 1.
  const bool written =
      WriteClusters(index, sizes, out / "index_clusters.tsv") && WriteRelationships(index, out / "relationships.tsv");
  return written ? 0 : 1;
}

}  // namespace cv7tool
