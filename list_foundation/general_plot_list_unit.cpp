/*
 * Keeps the hit positions of one plot row, with contexts beside them only when some are non-empty,
 * and turns them into counts per segment and a dispersion value. Add is the way in for single
 * items and for ReadFromStream alike, and it keeps the two arrays in step; SortByPosition later
 * permutes both together. SegmentCounts uses the public range_of_words and plot_divisions as they
 * stand at the call, and does not need sorted positions. Index errors raise EListError, while the
 * two stream methods catch what is raised, log it and answer false.
 */
#include "list_foundation/general_plot_list_unit.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "stats_headings_dialogs/dispersion_stats.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/mykpsmall.h"
#include "suite/general/stream_forms.h"

namespace cv7 {

namespace {

[[noreturn]] void IndexOutOfBounds(std::int32_t index) {
  throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

// Reads a whole int32; a stream that ends inside it fails.
bool TryReadInt32(TStream& stream, std::int32_t& value) {
  unsigned char bytes[4];
  if (!stream.TryReadBuffer(bytes, 4, "plot value")) return false;
  // The low byte comes first whatever the machine's own byte order: FE FF FF FF gives -2. Widening
  // to unsigned before the shift by 24 keeps a high top byte from overflowing a signed int.
  value = static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes[0]) |
                                    (static_cast<std::uint32_t>(bytes[1]) << 8) |
                                    (static_cast<std::uint32_t>(bytes[2]) << 16) |
                                    (static_cast<std::uint32_t>(bytes[3]) << 24));
  return true;
}

}  // namespace

TGeneralPlotDataList::TGeneralPlotDataList(std::int32_t Awords_in_file, std::int32_t Aplot_divisions)
    : plot_divisions(std::max<std::int32_t>(2, Aplot_divisions)), range_of_words(Awords_in_file) {}

void TGeneralPlotDataList::CheckIndex(std::int32_t index) const {
  if (index < 0 || index >= Count()) IndexOutOfBounds(index);
}

std::int32_t TGeneralPlotDataList::Position(std::int32_t index) const {
  CheckIndex(index);
  return positions_[static_cast<std::size_t>(index)];
}

const WideString& TGeneralPlotDataList::Context(std::int32_t index) const {
  // One shared empty string, so that a reference can be returned when no context array exists. The
  // index is checked before it is used, so a bad index raises in a list without contexts too.
  static const WideString kNone;
  CheckIndex(index);
  return contexts_.empty() ? kNone : contexts_[static_cast<std::size_t>(index)];
}

TV2GeneralPlotDataRec TGeneralPlotDataList::Items(std::int32_t index) const {
  return {Position(index), Context(index)};
}

void TGeneralPlotDataList::StartContexts() {
  // Built aside and moved in last, so a failed allocation leaves contexts_ empty. The capacity
  // takes over room reserved for positions earlier, and the extra one leaves space for the context
  // that Add appends next.
  std::vector<WideString> contexts;
  contexts.reserve(std::max(positions_.capacity(), positions_.size() + 1));
  contexts.resize(positions_.size());
  contexts_ = std::move(contexts);
}

std::int32_t TGeneralPlotDataList::Add(std::int32_t position, WideString context) {
  if (positions_.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    throw EListError("List capacity exceeded");
  // Only a list without contexts may skip the second array; once that exists, an empty context
  // takes an entry too. With three positions stored, a first non-empty context makes three empty
  // entries and then its own, so both arrays hold four.
  if (context.empty() && contexts_.empty()) {
    positions_.push_back(position);
    return Count() - 1;
  }
  if (contexts_.empty()) StartContexts();
  // The context goes in first and comes out again if the position cannot be stored, so a failure
  // does not leave the arrays with different lengths.
  contexts_.push_back(std::move(context));
  try {
    positions_.push_back(position);
  } catch (...) {
    contexts_.pop_back();
    throw;
  }
  return Count() - 1;
}

void TGeneralPlotDataList::Reserve(std::int64_t n) {
  if (n <= 0) return;
  const auto most = static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max());
  // The vector's reserve takes a total, not an increment: 10 positions held and n of 5 ask for
  // room for 15.
  const auto room = static_cast<std::size_t>(std::min(most, static_cast<std::int64_t>(positions_.size()) + n));
  positions_.reserve(room);
  if (!contexts_.empty()) contexts_.reserve(room);
}

void TGeneralPlotDataList::Clear() {
  positions_.clear();
  // Clearing alone keeps the capacity, so giving the memory back is requested separately. Emptying
  // contexts_ also returns the list to its positions-only form.
  positions_.shrink_to_fit();
  contexts_.clear();
  contexts_.shrink_to_fit();
}

TV2GeneralPlotDataRec TGeneralPlotDataList::GetPlotData(std::int32_t i) const {
  // Unlike Items, an index out of range gives a default record instead of raising.
  if (i < 0 || i >= Count()) return {};
  return Items(i);
}

std::vector<TV2GeneralPlotDataRec> TGeneralPlotDataList::PlotDataCopy() const {
  std::vector<TV2GeneralPlotDataRec> out;
  out.reserve(positions_.size());
  for (std::size_t i = 0; i < positions_.size(); ++i)
    out.push_back({positions_[i], contexts_.empty() ? WideString() : contexts_[i]});
  return out;
}

std::int32_t TGeneralPlotDataList::FirstPlot() const { return positions_.empty() ? 0 : positions_.front(); }

std::int32_t TGeneralPlotDataList::LastPlot() const { return positions_.empty() ? 0 : positions_.back(); }

void TGeneralPlotDataList::SortByPosition() {
  // A stable sort leaves items in non-descending order where they are, so
  // checking the order is enough for them; lists are saved sorted.
  bool in_order = true;
  for (std::size_t i = 1; i < positions_.size() && in_order; ++i) {
    if ((i & 4095) == 0) MyYieldProcess();
    in_order = positions_[i - 1] <= positions_[i];
  }
  if (in_order) return;
  if (contexts_.empty()) {
    std::stable_sort(positions_.begin(), positions_.end(), [](std::int32_t a, std::int32_t b) {
      MyYieldProcess();
      return a < b;
    });
    return;
  }
  // With contexts the item numbers are sorted by their positions (the same
  // comparisons, so the same yields and the same order of equal positions),
  // then both arrays are laid out in that order.
  std::vector<std::int32_t> order(positions_.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::int32_t>(i);
  std::stable_sort(order.begin(), order.end(), [this](std::int32_t a, std::int32_t b) {
    MyYieldProcess();
    return positions_[static_cast<std::size_t>(a)] < positions_[static_cast<std::size_t>(b)];
  });
  std::vector<std::int32_t> positions;
  // The old capacities are carried over so that room reserved earlier survives the sort. Both
  // reservations come before the first context is moved out, so a failed allocation leaves the
  // list unsorted but whole.
  positions.reserve(positions_.capacity());
  std::vector<WideString> contexts;
  contexts.reserve(contexts_.capacity());
  for (const std::int32_t i : order) {
    positions.push_back(positions_[static_cast<std::size_t>(i)]);
    contexts.push_back(std::move(contexts_[static_cast<std::size_t>(i)]));
  }
  positions_ = std::move(positions);
  contexts_ = std::move(contexts);
}

std::vector<double> TGeneralPlotDataList::SegmentCounts() const {
  // The constructor's minimum of 2 does not settle this, because plot_divisions is public and can
  // be set later; the division below needs it above zero.
  if (plot_divisions <= 0) throw Exception("PlotDataList.ComputedDispersion: 0 divisions");
  if (plot_divisions > kMaxPlotDivisions)
    throw Exception("PlotDataList.ComputedDispersion: too many divisions");
  const std::int32_t divisions = plot_divisions;

  // ends[k] is the end of segment k: range / divisions * (k + 1), worked in
  // extended precision and stored as a single.
  std::vector<float> ends(static_cast<std::size_t>(divisions));
  // A range of 10 in 4 divisions gives a width of 2.5 and ends of 2.5, 5, 7.5 and 10. Multiplying
  // the width for each end, instead of adding it up, keeps rounding errors from accumulating.
  const Extended width = static_cast<Extended>(range_of_words) / divisions;
  for (std::int32_t k = 0; k < divisions; ++k)
    ends[static_cast<std::size_t>(k)] = static_cast<float>(width * (k + 1));

  std::vector<double> counts(static_cast<std::size_t>(divisions), 0.0);
  for (const std::int32_t at : positions_) {
    MyYieldProcess();
    const double position = at;
    // The first segment whose end lies above the position. With a range of
    // 0 or more the ends ascend, so a binary search finds it; with a negative
    // range they descend and only the first segment can take a position.
    std::size_t segment = ends.size();
    if (range_of_words >= 0) {
      // An end equal to the position is passed over: with ends 2.5, 5, 7.5 and 10, position 5
      // falls in segment 2, and position 10 finds no end and is not counted.
      auto it = std::upper_bound(ends.begin(), ends.end(), position,
                                 [](double p, float end) { return p < static_cast<double>(end); });
      segment = static_cast<std::size_t>(it - ends.begin());
    } else if (position < static_cast<double>(ends.front())) {
      segment = 0;
    }
    if (segment < counts.size()) counts[segment] += 1.0;
  }
  return counts;
}

Single TGeneralPlotDataList::ComputedDispersion() const {
  return static_cast<Single>(DispersionValue(SegmentCounts()));
}

bool TGeneralPlotDataList::ReadFromStream(TStream& Stream) {
  try {
    std::int32_t n = 0;
    if (!TryReadInt32(Stream, n)) return false;
    std::int64_t count = n;
    std::int32_t version = 0;
    if (n < 0) {
      // Widened before the sign is turned, because the negative of the lowest int32 does not fit
      // in an int32. An n of -3 announces three positions after a version; an n of 3 announces
      // three bare ones.
      count = -static_cast<std::int64_t>(n);
      if (!TryReadInt32(Stream, version)) return false;
    }
    // Set before the positions are read, so it keeps the value read even when a later read fails.
    version_number = version;
    const bool with_context = version >= 2;
    // Each position takes at least its int32, plus the context's length.
    if (!Stream.CountFits(count, with_context ? 8 : 4, "count of plot positions")) return false;
    // Room is made only after the count has been checked against the stream, so a damaged count
    // does not ask for a huge block.
    Reserve(count);
    for (std::int64_t i = 0; i < count; ++i) {
      std::int32_t position = 0;
      WideString context;
      if (!TryReadInt32(Stream, position)) return false;
      if (with_context && !ReadAString(Stream, context)) return false;
      Add(position, std::move(context));
    }
    return true;
  } catch (...) {
    LogCaughtFailure("TGeneralPlotDataList::ReadFromStream");
    return false;
  }
}

bool TGeneralPlotDataList::SaveToStream(TStream& Stream) {
  try {
    // Contexts are written for every position below, and the reader expects them only from version
    // 2 on.
    version_number = std::max<std::int32_t>(version_number, 2);
    const std::int32_t count = Count();
    Stream.WriteInt32(-count);
    // An empty list writes just the 0, so reading it back gives version 0 whatever version_number
    // was here.
    if (count > 0) Stream.WriteInt32(version_number);
    for (std::size_t i = 0; i < positions_.size(); ++i) {
      Stream.WriteInt32(positions_[i]);
      // A list without contexts still writes an empty string per position, since the reader takes
      // one after each.
      WriteAString(Stream, contexts_.empty() ? WideView() : WideView(contexts_[i]));
    }
    return true;
  } catch (...) {
    LogCaughtFailure("TGeneralPlotDataList::SaveToStream");
    return false;
  }
}

}  // namespace cv7
