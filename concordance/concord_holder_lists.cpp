// The concordance holder's operations on one result list at a time: the
// collocates' association values against a saved word list, and the plot
// recomputed with or without the plot options.
#include <exception>
#include <filesystem>

#include "concordance/concord_holder.h"
#include "platform/format.h"
#include "platform/scoped_value.h"
#include "platform/wide_path.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/resource_strings.h"
#include "suite/general/wdef.h"
#include "suite/settings/ravelbank.h"
#include "wordlist/word_list.h"

namespace cv7 {

namespace {

constexpr std::int32_t kFirstAssociationColumn = 3;
// Inclusive: the loop over the headings runs up to and including this column, so 3 to 9 makes
// seven columns.
constexpr std::int32_t kLastAssociationColumn = 9;

WideView TrueFalse(bool b) { return b ? u"True" : u"False"; }

// The settings' show-percentages byte, cleared while the association values
// are computed and put back however the computation ends.
class TRawCountsWhileComputing {
 public:
  // The old value is read in the initialiser list, before the body clears the byte. Only a
  // reference to the settings is held, so they must outlive this object.
  explicit TRawCountsWhileComputing(TConcSettingsRec32& settings)
      : settings_(settings), kept_(settings.ShowPercentages()) {
    settings_.SetShowPercentages(false);
  }
  ~TRawCountsWhileComputing() { settings_.SetShowPercentages(kept_); }
  // A copy would write the kept value back a second time, at the end of its own life.
  TRawCountsWhileComputing(const TRawCountsWhileComputing&) = delete;
  TRawCountsWhileComputing& operator=(const TRawCountsWhileComputing&) = delete;

 private:
  TConcSettingsRec32& settings_;
  bool kept_;
};

}  // namespace

// Reads the reference word list, computes the association values of the collocates against it and,
// on success, shows their columns. Returns false without computing when there are no collocates or
// the file does not exist.
bool T_WholeConcordHolder::ComputeCollocateAssociation(WideView reference_wordlist_file, std::int32_t column,
                                                       TAssociationResult& result,
                                                       const TGetUserSpecifiedFrequencyEvent& frequency_event,
                                                       bool full_lemma_processing, bool case_sensitive) {
  // Cleared first, so an early return does not hand back the values of an earlier call.
  result = {};
  const TRawCountsWhileComputing raw(fSettings);
  // Stored before the checks, so the chosen column is kept even when nothing can be computed.
  preferred_column_for_joint = column;
  TCollocateList& collocates = *fCollocateList;
  std::error_code ec;
  if (collocates.Count() == 0 || !std::filesystem::is_regular_file(PathFromWide(reference_wordlist_file), ec))
    return false;
  const TScopedValue<bool> busy(Global_Busy_Dont_Show_Data, true);
  AddToLogFile(Format(u"using %s to compute relationships", {reference_wordlist_file}));
  bool success = false;
  try {
    T_WholeWordlistHolder words(lt_word_list, TextTranslateTagHandler, TextTagHandler, Using_Lemmalist,
                                Using_Stoplist);
    // The list is obtained from words, which lives only to the end of the try block, so all use of
    // the list stays inside it.
    TCVWordList* list =
        words.ReadWholeFromFile(reference_wordlist_file, tool_wordlist) ? words.GetWordList(lt_word_list) : nullptr;
    if (list != nullptr) {
      TWordlistIndexSettingsRec32 index;
      GetWordlistIndexSettings(index);
      const TAssociationReference reference = ReferenceFromWordList(
          *list, words.Stats(), full_lemma_processing, index.Association().RecomputeTokenCount());
      AddToLogFile(Format(u"Case sensitive: %s. %d search-words, WList has %d words, Collocates = %d, column=%d",
                          {TrueFalse(case_sensitive), fSWs->Count(), list->Count(), collocates.Count(), column}));
      result = ComputeCollocateAssociationValues(reference, collocates, frequency_event, case_sensitive, column,
                                                 {fSettings.CollocateHorizonLeft(), fSettings.CollocateHorizonRight()},
                                                 fSWs->Count());
      success = result.success;
      WriteSettingsToLog(success, u"ComputeCVsCollocateAssociation");
      if (success) {
        TGridHeaderList& headings = *collocates.GridHeadings();
        // The loop counts fixed column constants; CurrentColumnNumber turns each into the number
        // that SetHeadingVisible is given.
        for (std::int32_t c = kFirstAssociationColumn; c <= kLastAssociationColumn; ++c)
          headings.SetHeadingVisible(headings.CurrentColumnNumber(c), true);
        headings.EnsureMIHeadingsIncludeWith();
      }
    }
    // Written on failure too, unlike Association_computed below: an unreadable reference sets this
    // one to false.
    collocates.CollocateSettings.saved_relationships_computed = success;
    AddToLogFile(Format(u"result: %s", {TrueFalse(success)}));
    if (success) collocates.ListModified |= lm_matched;
    // Only values actually computed count as computed: a reference that
    // could not be read leaves the flag as it was.
    if (success) work_done.Association_computed = true;
  } catch (const std::exception&) {
    // An exception from the reading or the computing comes here past the flag updates above, so
    // those flags keep their earlier values.
    LogCaughtFailure("ComputeCollocateAssociation");
    return false;
  }
  return success;
}

// Passes plot_options on only when the options were chosen. Plot_computed follows the latest run,
// so a run that returns false also clears a true left by an earlier one.
bool T_WholeConcordHolder::ComputePlot(bool options_chosen) {
  const TAnalysisContext context = AnalysisContext();
  const bool rows = GuardedCall("ComputePlot", false, [&] {
    // The cv7:: prefix is needed: inside this member the plain name would find the member itself,
    // not the free functions.
    return options_chosen ? cv7::ComputePlot(context, *fConcPlotList, plot_options)
                          : cv7::ComputePlot(context, *fConcPlotList);
  });
  work_done.Plot_computed = rows;
  return rows;
}

}  // namespace cv7
