/*
 * Runs a concordance's analyses one after another on the same context, each filling its own list.
 * Each call has its own guard, so an exception in one still lets the later ones run.
 */
#include "concordance/concord_analyses.h"

#include "concordance/cluster_computation.h"
#include "concordance/collocate_counting.h"
#include "suite/general/logging_utilities.h"

namespace cv7 {

TConcordanceAnalysesDone ComputeAnalyses(const TAnalysisContext& context, const TConcordanceAnalysisLists& lists,
                                         bool fast_minimal_processing) {
  TConcordanceAnalysesDone done;
  if (fast_minimal_processing) {
    // Returns before any list is touched, so the lists keep the rows they had.
    done.skipped = true;
    return done;
  }
  if (lists.collocates) {
    done.collocates_computed =
        GuardedCall("ComputeAnalyses.collocates", false, [&] { return ComputeCollocates(context, *lists.collocates); });
  }
  if (lists.clusters) {
    TClusterComputation clusters;
    // The call's own answer is dropped: the flag and the maximum come from the record, which keeps
    // whatever was put in it before an exception.
    GuardedCall("ComputeAnalyses.clusters", false, [&] { return ComputeClusters(context, *lists.clusters, clusters); });
    done.clusters_computed = clusters.computed;
    done.max_clusters_found = clusters.max_found;
  }
  if (lists.patterns) {
    done.patterns_computed =
        GuardedCall("ComputeAnalyses.patterns", false, [&] { return ComputePatterns(context, *lists.patterns); });
  }
  if (lists.plot) {
    done.plot_computed = GuardedCall("ComputeAnalyses.plot", false, [&] { return ComputePlot(context, *lists.plot); });
  }
  if (lists.timeline) {
    done.timeline_computed =
        GuardedCall("ComputeAnalyses.timeline", false, [&] { return ComputeTimeline(context, *lists.timeline); });
  }
  return done;
}

}  // namespace cv7
