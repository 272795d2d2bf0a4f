// The hit positions of one plot row: where in one text the hits of a search
// word (or of a key word) fall, with the number of words in the text and the
// number of segments the text is cut into for the row's dispersion value.
//
// The concordance plot and the key-word plot each keep one list per row;
// the list sorts its positions, computes the row's dispersion and reads and
// writes itself inside the plot's stream.
//
// Storage: a plot of a frequent word has a position per hit (a million and
// more for "the" over a large corpus) and, unless the plot settings ask for
// contexts, no context at all. The positions are one plain array of int32;
// the contexts live beside them in a second array that exists only once a
// non-empty context has been added, so a list without contexts costs four
// bytes a position. Once it exists, that array is as long as the positions
// and sorting moves each context with its position.
//
// Stream form (little-endian):
//   int32 n          minus the number of positions; 0 for an empty list
//   int32 version    only when n is negative; written as max(version, 2)
//   per position     int32 position, then (version 2 and above) the context
//                    in the package's AString form (int32 length, UTF-16)
// A non-negative n is the older form: n positions of version 0, each only
// its int32.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/base_types.h"
#include "platform/stream.h"

namespace cv7 {

// One plot position: the word number of a hit in its text and the context
// stored with it (empty when the plot settings store none).
struct TGeneralPlotDataRec {
  std::int32_t position = 0;
  WideString context;
  friend bool operator==(const TGeneralPlotDataRec&, const TGeneralPlotDataRec&) = default;
};
// The name the plot lists use for the record.
using TV2GeneralPlotDataRec = TGeneralPlotDataRec;

class TGeneralPlotDataList {
 public:
  // Segment counts above this are refused by the dispersion (its working
  // arrays are as long as the segment count; no plot is drawn that fine).
  static constexpr std::int32_t kMaxPlotDivisions = 1 << 20;

  // range_of_words := Awords_in_file; plot_divisions := max(2, Aplot_divisions).
  TGeneralPlotDataList(std::int32_t Awords_in_file, std::int32_t Aplot_divisions);

  std::int32_t Count() const { return static_cast<std::int32_t>(positions_.size()); }
  // Item index's position, its context (empty when it has none; the
  // reference stays good until the list is next changed) and a copy of both.
  // Each raises EListError "List index out of bounds (%d)" outside
  // 0..Count-1.
  std::int32_t Position(std::int32_t index) const;
  const WideString& Context(std::int32_t index) const;
  TV2GeneralPlotDataRec Items(std::int32_t index) const;
  // Every position in list order, for loops over all of them; good until the
  // list is next changed.
  std::span<const std::int32_t> Positions() const { return positions_; }
  // True once some item has a non-empty context.
  bool HasContexts() const { return !contexts_.empty(); }

  // Appends a position with its context; answers its index. Raises
  // EListError "List capacity exceeded" when the list already holds the
  // most an int32 index reaches; a failed add leaves the list as it was.
  std::int32_t Add(std::int32_t position, WideString context = {});
  std::int32_t Add(const TV2GeneralPlotDataRec& e) { return Add(e.position, e.context); }

  // Empties the list and frees its storage. The counts and the version stay.
  void Clear();
  // Makes room for n more positions at once (a list filled one by one then
  // never moves its positions, nor its contexts once they exist); n of 0 or
  // less does nothing.
  void Reserve(std::int64_t n);

  // A copy of item i's position record; a zeroed record when i is outside
  // 0..Count-1.
  TV2GeneralPlotDataRec GetPlotData(std::int32_t i) const;
  // Copies of every position record, in list order (for a plot cell).
  std::vector<TV2GeneralPlotDataRec> PlotDataCopy() const;

  // The position of the first and of the last item; 0 when the list is empty.
  std::int32_t FirstPlot() const;
  std::int32_t LastPlot() const;

  // Sorts the items by position, ascending; items of equal position keep
  // their order. Yields once per comparison. Items already in position
  // order (as a list read back from a file) are left as they are, after one
  // look at each that yields every 4096 items.
  void SortByPosition();

  // The hits per segment. Segment k (from 0) ends before boundary
  // b[k+1] = range_of_words / plot_divisions * (k + 1), taken in single
  // precision; a position counts in the first segment whose end lies above
  // it, and a position at or beyond the last boundary counts nowhere.
  // Raises Exception "PlotDataList.ComputedDispersion: 0 divisions" when
  // plot_divisions is 0 or less, and
  // "PlotDataList.ComputedDispersion: too many divisions" above
  // kMaxPlotDivisions. Yields once per item.
  std::vector<double> SegmentCounts() const;
  // The dispersion value (DispersionValue) of SegmentCounts, as a single.
  // Raises as SegmentCounts does.
  Single ComputedDispersion() const;

  // Reads the stream form and appends the positions to the list;
  // version_number := the version read (0 for the older form). The count is
  // checked against the bytes left before anything is added, and reading
  // stops at the first read that fails (the positions read whole before it
  // stay). Answers true only when the count and every position were read.
  // Never raises.
  bool ReadFromStream(TStream& Stream);
  // Raises version_number to at least 2 and writes the stream form. Answers
  // false when a write failed. Never raises.
  bool SaveToStream(TStream& Stream);

  std::int32_t version_number = 0;
  std::int32_t plot_divisions = 2;
  std::int32_t range_of_words = 0;

 private:
  void CheckIndex(std::int32_t index) const;
  // Gives every item so far its (empty) context, the first time a non-empty
  // one arrives.
  void StartContexts();

  std::vector<std::int32_t> positions_;
  // Empty, or exactly as long as positions_: contexts_[i] goes with
  // positions_[i].
  std::vector<WideString> contexts_;
};

}  // namespace cv7
