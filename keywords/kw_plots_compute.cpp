// T_WholeKeywordsHolder::ComputePlots: the key-word plots of one study text,
// made by a concordance of the key words over the source text through a
// concordance holder of our own and copied from its plot list.
//
// The concordance settings the plots need (every hit of every key word,
// punctuation skipped) are set on that holder's own copy of the settings:
// the settings buffer is never changed, so nothing has to be put back.
#include <algorithm>
#include <climits>
#include <filesystem>

#include "concordance/concord_holder.h"
#include "concordance/concord_plot.h"
#include "keywords/keywords_holder.h"
#include "list_foundation/corvan_minimal.h"
#include "list_foundation/stats_unit.h"
#include "platform/format.h"
#include "platform/wide_path.h"
#include "stats_headings_dialogs/corvan_error_dlgs_1.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/mykpsmall.h"
#include "suite/general/resource_strings.h"
#include "suite/general/wdef.h"
#include "suite/lemmatiser/corvantis_lemmatiser.h"
#include "suite/settings/ravelbank.h"

namespace cv7 {

namespace {

bool IsReadableTextFile(WideView name) {
  if (name.empty()) return false;
  std::error_code ec;
  return std::filesystem::is_regular_file(PathFromWide(name), ec);
}

// The chosen-file record of the source text: outside any set (number -1),
// its running words not known yet.
TChosenFileDetailsFullRec SourceTextRecord(WideView name) {
  const std::filesystem::path path = PathFromWide(name);
  TChosenFileDetailsFullRec d;
  d.folder_number = -1;
  d.words = -1;
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  d.size_bytes = ec ? 0 : static_cast<std::int64_t>(size);
  d.folder_path = WideFromPath(path.parent_path());
  d.short_filename = WideFromPath(path.filename());
  return d;
}

// Adds each key word to be plotted as a search word whose number field
// holds the key-word row. Every item one key word adds (a key word holding
// the alternative character adds several) carries the row.
void AddKeyWordsAsSearchWords(TKeyWordList& kws, TSearchWordItems& sws) {
  sws.Clear();
  for (std::int32_t i = 0; i < kws.Count() && panic_mode.load() < 2; ++i) {
    TCVBaseListObject* entry = kws.GetEntry(i);
    if (!entry || entry->IsDeleted()) continue;
    TKeyword_entry_rec r;
    kws.KeywordData(i, r);
    if (r.negative != 0) continue;
    MyYieldProcess();
    const std::int32_t before = sws.Count();
    if (!sws.AddedSearchWords(r.w)) continue;
    for (std::int32_t k = before; k < sws.Count(); ++k) {
      TSearch_word_format_rec rec = sws.GetSWR(k);
      rec.number = i;
      sws.PutSWR(k, rec);
    }
  }
}

}  // namespace

bool T_WholeKeywordsHolder::ComputePlots() {
  Global_FailureMessage.clear();
  if (!fKWList || !fPlots) return false;
  CV_keywords_settings_type32& s = fKWList->Settings;
  if (s.SeveralTexts()) return false;
  Using_Stoplist = GetLemmaMatchStopWanted(current_tool_var, kStopListKind);

  const WideString source = s.SourceTextName();
  if (!IsReadableTextFile(source)) {
    if (keeping_log) AddToLogFile(Format(u"Failed to find %s", {WideView(source)}));
    if (Global_run_without_error_messages) {
      Global_FailureMessage = Format(_CVCouldnTFindFileS, {WideView(source)});
    } else if (!FailedToFindAText) {
      FailedToFindAText = true;
      TemporarilyHideProgress();
      FailedToFind(global_own_HWnd, source);
    }
    return false;
  }
  if (fPlots->ListBusy()) {
    if (keeping_log) AddToLogFile(u"Quitting ComputePlots because busy");
    return false;
  }

  fPlots->SetListBusy(true);
  const bool result = GuardedCall("T_WholeKeywordsHolder::ComputePlots", false, [&] { return PlotsFromSource(source); });
  s.SetPlotsComputed(result);
  fPlots->SetListBusy(false);
  return result;
}

bool T_WholeKeywordsHolder::PlotsFromSource(WideView source) {
  T_WholeConcordHolder conc(fOnGetCentreOfMainForm, {}, {}, T_WholeConcordHolder::kListType, Using_Stoplist,
                            Using_Lemmalist, TextTagHandler, TextTranslateTagHandler);
  conc.fSettings.SetMaxLinesPerSearchWord(INT32_MAX);
  conc.fSettings.SetSkipPunctuation(true);
  TSearchWordItems& sws = conc.SearchWords();
  AddKeyWordsAsSearchWords(*fKWList, sws);

  fPlots->EmptyRows();
  if (sws.Count() == 0) return false;
  TConcordanceList& lines = conc.ConcordanceList();
  lines.sws_found_counter.assign(static_cast<std::size_t>(sws.Count()), 0);
  lines.fsearch_words_to_seek = sws.Count();
  TSearchAndDoEngine engine(lines.OperatingInUnicode(), sws.Locale(), lines.Codepage);
  std::int32_t words = 0;
  Byte kind = 0, wanted = 0;
  if (!conc.MadeOneFileConcordance(0, 1, SourceTextRecord(source), engine, words, kind, wanted)) return false;
  TConcPlotList& concordance_plot = conc.PlotList();
  if (!ComputePlot(conc.AnalysisContext(), concordance_plot)) return false;
  CopyConcordancePlot(concordance_plot, sws, words, lines.sw_limit_reached);
  return true;
}

void T_WholeKeywordsHolder::CopyConcordancePlot(TConcPlotList& from, const TSearchWordItems& sws,
                                                std::int32_t words, bool limit_reached) {
  TKWPlotList& plots = *fPlots;
  const bool use_bic = fKWList->Settings.UseBICForPlotKeyness();
  TKWPlot_entry_rec overall;
  overall.IsOverallEntry = true;
  overall.w = WideString(kStatsOverallLabel);
  TRulerPlotWordCloudFeatures ruler;
  GetRulerPlotWordCloudFeatures(ruler);
  overall.divisions = ruler.PlotDivisions();
  overall.plot_positions = TGeneralPlotDataList(-1, overall.divisions);
  plots.sw_limit_reached = limit_reached;
  plots.SetCodepageAndUnicode(true, plots.Codepage);
  plots.words_in_file = words;

  for (std::int32_t i = 0; i < from.Count(); ++i) {
    TVersion21PlotEntryRec& c = from.Entry(i)->data;
    const std::int32_t sw = c.plot_search_word_number;
    if (sw < 0 || sw >= sws.Count()) continue;
    const std::int32_t kw_row = sws.GetSWR(sw).number;
    if (kw_row < 0 || kw_row >= fKWList->Count()) continue;
    TKeyword_entry_rec k;
    fKWList->KeywordData(kw_row, k);
    overall.words_in_file = std::max(overall.words_in_file, c.words_in_file);
    overall.hits += c.hits;
    for (std::int32_t p = 0; p < c.general_PlotEntryList.Count(); ++p)
      overall.plot_positions.Add(c.general_PlotEntryList.Position(p), c.general_PlotEntryList.Context(p));
    TKWPlot_entry_rec row;
    row.plot_positions = std::move(c.general_PlotEntryList);
    row.dispersion = c.dispersion_value;
    row.divisions = ruler.PlotDivisions();
    row.words_in_file = c.words_in_file;
    row.hits = c.hits;
    row.plot_keyness = use_bic ? k.bic : k.keyness;
    row.wd_entry_number = i + 1;
    row.w = sws.GetSWR(sw).text;
    plots.AddPlot(std::move(row));
  }
  overall.plot_positions.SortByPosition();
  // The overall row's dispersion is taken over the text's words (a range
  // of -1 words would put every position outside the plot).
  overall.plot_positions.range_of_words = overall.words_in_file;
  overall.dispersion =
      GuardedCall("KeyWordPlotDispersion", Single{0}, [&] { return overall.plot_positions.ComputedDispersion(); });
  plots.OverallPlotEntry->data = std::move(overall);
  plots.reliable_Kwlink_numbers = true;
}

}  // namespace cv7
