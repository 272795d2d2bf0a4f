// The word list (a reference for the other tasks) and the analyses of a
// concordance: clusters, collocation patterns, and collocates with their
// seven association values against a reference word list, computed by the
// holder's collocate association (not reachable through the C interface).
#include <cstdio>

#include "concordance/collocate_association.h"
#include "concordance/collocation_patterns.h"
#include "concordance/concord_clusters.h"
#include "concordance/concord_holder.h"
#include "tool_common.h"

namespace cv7tool {
namespace {

// The collocate list's column that the joint frequency is taken from: a
// collocate's total over the horizons, as the whole-word-list tables take it.
constexpr std::int32_t kTotalColumn = 12;

const char* const kAssociationNames[] = {"Dice", "MI", "MI3", "Z", "log-likelihood", "T", "log ratio"};

bool WriteClusters(const cv7::TConcordanceClusterList& list, const fs::path& file) {
  cv7tools::TsvTable table(file.string());
  std::string why;
  if (!table.Opened(why)) return Failed(why);
  table.Row({"cluster", "frequency", "length", "related"});
  for (std::int32_t i = 0; i < list.Count(); ++i) {
    const cv7::TClusterEntryRec r = list.ClusterData(i);
    table.Row({Utf8(r.line), std::to_string(r.frequency), std::to_string(r.cluster_length), Utf8(r.related_line)});
  }
  return Finished(table, file);
}

// Position 0 of the patterns is L5, 5 the search word's own, 10 R5.
std::string PatternPosition(std::int32_t p) {
  return p < 5 ? "L" + std::to_string(5 - p) : p == 5 ? "C" : "R" + std::to_string(p - 5);
}

bool WritePatterns(const cv7::TPatternsList& list, const fs::path& file) {
  cv7tools::TsvTable table(file.string());
  std::string why;
  if (!table.Opened(why)) return Failed(why);
  table.Cell("rank");
  for (std::int32_t p = 0; p < cv7::kPatternPositions; ++p) {
    table.Cell(PatternPosition(p));
    table.Cell(PatternPosition(p) + " frequency");
  }
  table.EndRow();
  for (std::int32_t i = 0; i < list.Count(); ++i) {
    const cv7::TPatternEntryRec r = list.PatternData(i);
    table.Cell(i + 1);
    for (std::size_t p = 0; p < r.ws.size(); ++p) {
      table.Cell(Utf8(r.ws[p]));
      table.Cell(r.freqs[p]);
    }
    table.EndRow();
  }
  return Finished(table, file);
}

// The positions of a collocate row: L left .. L1, C, R1 .. R right when the
// row has as many as the horizons give, else P1 .. Pn.
std::vector<std::string> PositionHeadings(std::size_t positions, std::int32_t left, std::int32_t right) {
  std::vector<std::string> out;
  const bool horizons =
      left >= 0 && right >= 0 && static_cast<std::size_t>(left) + static_cast<std::size_t>(right) + 1 == positions;
  for (std::size_t p = 0; p < positions; ++p) {
    const auto at = static_cast<std::int32_t>(p);
    if (!horizons)
      out.push_back("P" + std::to_string(p + 1));
    else
      out.push_back(at < left ? "L" + std::to_string(left - at) : at == left ? "C" : "R" + std::to_string(at - left));
  }
  return out;
}

bool WriteCollocates(const cv7::T_WholeConcordHolder& holder, bool with_values, const fs::path& file) {
  const cv7::TCollocateList& list = holder.CollocateList();
  std::size_t positions = 0;
  for (std::int32_t i = 0; i < list.Count(); ++i) positions = std::max(positions, list.CollocateData(i).freqs.size());
  cv7tools::TsvTable table(file.string());
  std::string why;
  if (!table.Opened(why)) return Failed(why);
  for (const char* h : {"word", "search word", "texts", "total", "left", "right"}) table.Cell(h);
  for (const std::string& h : PositionHeadings(positions, holder.ConcSettings().CollocateHorizonLeft(),
                                               holder.ConcSettings().CollocateHorizonRight()))
    table.Cell(h);
  if (with_values)
    for (const char* h : kAssociationNames) table.Cell(h);
  table.EndRow();
  for (std::int32_t i = 0; i < list.Count(); ++i) {
    const cv7::TCollocateEntryRec32 r = list.CollocateData(i);
    table.Cell(Utf8(r.word));
    table.Cell(Utf8(r.sw_string));
    table.Cell(r.n_texts);
    table.Cell(r.total);
    table.Cell(r.total_left);
    table.Cell(r.total_right);
    for (std::size_t p = 0; p < positions; ++p) table.Cell(p < r.freqs.size() ? r.freqs[p] : 0);
    if (with_values)
      for (cv7::Single v : r.association_values) table.Cell(cv7tools::ShortestDigits(v));
    table.EndRow();
  }
  return Finished(table, file);
}

}  // namespace

int RunWordList(const Args& args) {
  if (args.positional.size() < 2) return 2;
  const fs::path file = fs::absolute(args.positional[0]);
  if (!MadeFolder(file.parent_path())) return 1;
  fs::path table = file;
  table.replace_extension(".tsv");
  // A list named .tsv keeps its own name: the table goes beside it.
  if (table == file) table += ".tsv";
  const std::vector<std::string> inputs(args.positional.begin() + 1, args.positional.end());
  return SaveWordList(inputs, file, table) ? 0 : 1;
}

int RunAnalyses(const Args& args) {
  if (args.positional.size() < 4) return 2;
  const std::string& search = args.positional[0];
  const fs::path reference = fs::absolute(args.positional[1]);
  const fs::path out = fs::absolute(args.positional[2]);
  std::error_code ec;
  if (!fs::is_regular_file(reference, ec)) return Fail("the reference word list " + reference.string() + " is missing");
  if (!MadeFolder(out)) return 1;
  auto holder = MakeConcordance(search, {args.positional.begin() + 3, args.positional.end()});
  if (!holder) return 1;
  if (holder->CollocateList().Count() == 0) return Fail("the concordance has no collocates");
  cv7::TAssociationResult result;
  const bool computed =
      holder->ComputeCollocateAssociation(Wide(reference), kTotalColumn, result, nullptr, false, false);
  if (!computed) {
    if (result.error == cv7::kAssociationNodeMissing)
      return Fail("the search word is not in the reference word list " + reference.string());
    return Fail("no association values could be computed against " + reference.string() + " (" +
                std::to_string(result.found) + " of " + std::to_string(holder->CollocateList().Count()) +
                " collocates found)");
  }
  std::printf("collocates: %d, with association values against %s\n", holder->CollocateList().Count(),
              reference.c_str());
  const bool written = WriteCollocates(*holder, true, out / "collocates.tsv") &&
                       WriteClusters(holder->ClusterList(), out / "clusters.tsv") &&
                       WritePatterns(holder->PatternsList(), out / "patterns.tsv");
  return written ? 0 : 1;
}

}  // namespace cv7tool
