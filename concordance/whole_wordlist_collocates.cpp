#include "concordance/whole_wordlist_collocates.h"

#include <algorithm>
#include <cmath>

#include "concordance/concord_bytes.h"
#include "platform/collation.h"
#include "platform/format.h"
#include "platform/safe_file.h"
#include "platform/wide_path.h"
#include "suite/general/file_insertions.h"
#include "suite/general/logging_utilities.h"
#include "suite/settings/setting_names.h"

namespace cv7 {

namespace {

constexpr std::int16_t kLogLikelihoodKey = 7;
constexpr std::int32_t kColumnTexts = 11;
constexpr std::int32_t kColumnTotal = 12;
constexpr std::size_t kLongestMessage = 100;

bool Within(std::int32_t v, std::int32_t low, std::int32_t high) { return v >= low && v <= high; }

WideString PositionCaption(std::int32_t position) {
  if (position == kNodePosition) return u"Centre";
  return (position < kNodePosition ? u"L" : u"R") + IntToStr(std::abs(position - kNodePosition));
}

WideString Cell(Extended value, bool percentage) {
  return percentage ? FloatToStrF(value, TFloatFormat::ffFixed, 15, 2)
                    : IntToStr(static_cast<std::int64_t>(std::llround(value)));
}

// Highest log-likelihood first, then the word.
void SortForTable(TCollocateList& list) {
  list.Set1Sort(0, kLogLikelihoodKey);
  list.CVSortSettings.ascending_orders[0] = false;
  list.Set1Sort(1, 0);
  list.CVSortSettings.ascending_orders[1] = true;
  list.CVSortSettings.main_sort_is_alphabetical = false;
  list.DoASort(kColumnTotal, 0, list.Count() - 1, false);
}

bool SaveUtf16Lines(const std::filesystem::path& file, const std::vector<WideString>& lines) {
  std::vector<std::uint8_t> out{0xFF, 0xFE};
  for (const WideString& line : lines) {
    for (const char16_t c : line + u"\r\n") {
      out.push_back(static_cast<std::uint8_t>(c & 0xFF));
      out.push_back(static_cast<std::uint8_t>(c >> 8));
    }
  }
  return ReplaceFileContents(file, out);
}

}  // namespace

TCollocateScriptLimits TCollocateScriptLimits::FromBytes(const std::uint8_t* b) {
  using concord_bytes::Get;
  TCollocateScriptLimits l;
  std::int32_t* fields[] = {&l.longest_word,    &l.shortest_word,    &l.highest_frequency, &l.lowest_frequency,
                            &l.most_texts,      &l.fewest_texts,     &l.highest_total,     &l.lowest_total,
                            &l.most_collocates, &l.fewest_collocates};
  for (std::size_t i = 0; i < std::size(fields); ++i) *fields[i] = Get<std::int32_t>(b + 4 * i);
  return l;
}

bool PassesWordLimits(const TWordListWord& w, const TCollocateScriptLimits& limits) {
  return Within(static_cast<std::int32_t>(w.word.size()), limits.shortest_word, limits.longest_word) &&
         Within(w.frequency, limits.lowest_frequency, limits.highest_frequency) &&
         Within(w.texts, limits.fewest_texts, limits.most_texts);
}

std::vector<WideString> CollocateTableLines(TCollocateList& list, WideView node, const TCollocateScriptLimits& limits,
                                            const TRelationshipChecks& checks, bool& other_word_written) {
  other_word_written = false;
  SortForTable(list);
  const std::int32_t positions =
      list.CollocateSettings.setting_of_spans[1] - list.CollocateSettings.setting_of_spans[0] + 1;
  WideString heading = u"\tCollocate\tTexts\tTotal\tTotal Left\tTotal Right";
  for (std::int32_t p = 0; p < positions; ++p)
    heading += u"\t" + PositionCaption(list.CollocateSettings.setting_of_spans[0] + p);
  for (int k = 0; k < 7; ++k) heading += u"\t" + WideString(MutualInfoChoices(k));
  std::vector<WideString> lines{heading};
  const bool saved_values = list.CollocateSettings.saved_relationships_computed;
  const WideString node_upper = UpperCaseLocale(list.GetLCID(), node);
  for (std::int32_t r = 0; r < list.Count(); ++r) {
    const TCollocateEntryRec32& d = list.Entry(r)->Data();
    if (!Within(d.total, limits.lowest_total, limits.highest_total) || !saved_values ||
        !PassesRelationshipThresholdTests(d.association_values, checks))
      continue;
    WideString line = u"\t" + d.prefix + d.word + d.suffix;
    for (std::int32_t c = kColumnTexts; c < TCollocateList::kStandardColumns + positions; ++c) {
      const Extended v = list.NumericalData(c, r);
      line += u"\t" + Cell(v, list.CollocateSettings.setting_of_showing_percentage);
    }
    for (const Single v : d.association_values) line += u"\t" + FloatToStrF(v, TFloatFormat::ffFixed, 15, 3);
    if (UpperCaseLocale(list.GetLCID(), d.word) != node_upper) other_word_written = true;
    lines.push_back(std::move(line));
  }
  return lines;
}

std::filesystem::path TableFileName(const std::filesystem::path& folder, WideView word, std::set<WideString>& names) {
  const WideString safe = AcceptableFilename(word);
  WideString name = safe;
  for (std::int32_t n = 2; !names.insert(name).second; ++n) name = safe + u"_" + IntToStr(n);
  // The suffix may not push the name past what a folder takes.
  return folder / PathFromWide(AcceptableFilename(name + u".txt"));
}

std::int32_t ComputeAndSaveCollocatesForWholeWordList(const TWholeWordListRun& run,
                                                      const std::vector<TWordListWord>& words) {
  std::error_code ec;
  std::filesystem::create_directories(run.output_folder, ec);
  if (!std::filesystem::is_directory(run.output_folder, ec) || !run.collocates_of || !run.new_list) return 0;
  std::int32_t saved = 0;
  std::set<WideString> names;
  for (const TWordListWord& w : words) {
    if (run.stop_requested && run.stop_requested()) break;
    if (!PassesWordLimits(w, run.limits)) continue;
    GuardedCall("ComputeAndSaveCollocatesForWholeWordList", false, [&] {
      std::unique_ptr<TCollocateList> list = run.new_list();
      if (!run.collocates_of(w.word, *list)) return false;
      if (!Within(list->Count(), run.limits.fewest_collocates, run.limits.most_collocates)) return false;
      const TAssociationResult a =
          ComputeCollocateAssociationValues(run.reference, *list, nullptr, false, kColumnTotal, run.horizons, 1);
      if (!a.success) return false;
      list->CollocateSettings.saved_relationships_computed = true;
      bool other = false;
      const std::vector<WideString> lines = CollocateTableLines(*list, w.word, run.limits, run.checks, other);
      if (!other) return false;
      const std::filesystem::path file = TableFileName(run.output_folder, w.word, names);
      if (!SaveUtf16Lines(file, lines)) return false;
      ++saved;
      if (run.progress) {
        WideString message = WideString(u"Saved OK") + u": " + WideFromPath(file.filename());
        if (message.size() > kLongestMessage) message.resize(kLongestMessage);
        run.progress(saved, static_cast<std::int32_t>(words.size()), message);
      }
      return true;
    });
  }
  return saved;
}

}  // namespace cv7
