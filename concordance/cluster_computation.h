// Cluster computation: the word sequences that recur in a concordance's
// lines, counted into a cluster list (concord_clusters.h).
//
// Every run of the smallest to the largest cluster length (in words) that
// lies inside the cluster horizons of a line is counted, positions
// 50 - left horizon to 50 + right horizon - 1; a run is dropped when one of
// its words is missing or a word before its last carries a barrier that is
// not 0 and is at or above the collocate stop level (with stop level 0 every
// barrier inside drops it). The runs met at least the minimum frequency
// (at least 1) become rows, most frequent first (equal frequencies in text
// order); clusters_found.max_found is the highest frequency counted, listed
// or not.
//
// Related clusters (when the smallest and largest length differ): a cluster
// that is a word-aligned part of another lists the other and is listed by
// it, each as its text, " (", its frequency and ")", entries separated by
// ",", in row order. Found by looking up each cluster's sub-runs in a table
// of the cluster texts, never by comparing every pair.
#pragma once

#include <cstdint>

#include "concordance/analysis_context.h"
#include "concordance/concord_clusters.h"

namespace cv7 {

struct TClusterComputation {
  std::int32_t max_found = 0;
  bool computed = false;
};

// Clears the list's rows and fills them; answers whether it has rows.
bool ComputeClusters(const TAnalysisContext& context, TConcordanceClusterList& list, TClusterComputation& result);

// The related-cluster texts of clusters already sorted: one text per
// cluster, in the form above. words holds each cluster's words.
std::vector<WideString> RelatedClusters(const std::vector<std::vector<WideString>>& words,
                                        const std::vector<std::int32_t>& frequencies);

}  // namespace cv7
