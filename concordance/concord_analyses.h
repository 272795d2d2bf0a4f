// The analyses a concordance holder runs after each concordance, in this
// order: collocates (collocate_counting.h), clusters (cluster_computation.h),
// patterns (collocation_patterns.h), the dispersion plot (concord_plot.h)
// and the timeline (concord_timeline.h). Each list that is given is
// recomputed; nothing runs when fast minimal processing is on. No analysis
// raises out of here: a failure is logged and that analysis reports false.
#pragma once

#include <cstdint>

#include "concordance/analysis_context.h"
#include "concordance/collocate_list.h"
#include "concordance/collocation_patterns.h"
#include "concordance/concord_clusters.h"
#include "concordance/concord_plot.h"
#include "concordance/concord_timeline.h"

namespace cv7 {

// The holder's result lists; a null list is skipped.
struct TConcordanceAnalysisLists {
  TCollocateList* collocates = nullptr;
  TConcordanceClusterList* clusters = nullptr;
  TPatternsList* patterns = nullptr;
  TConcPlotList* plot = nullptr;
  TTimelineList* timeline = nullptr;
};

// What ran, for the holder's computed flags (each as its analysis answers).
struct TConcordanceAnalysesDone {
  bool collocates_computed = false;
  bool clusters_computed = false;
  std::int32_t max_clusters_found = 0;
  bool patterns_computed = false;
  bool plot_computed = false;
  bool timeline_computed = false;
  bool skipped = false;  // fast minimal processing
};

TConcordanceAnalysesDone ComputeAnalyses(const TAnalysisContext& context, const TConcordanceAnalysisLists& lists,
                                         bool fast_minimal_processing);

}  // namespace cv7
