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
  value = static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes[0]) |
                                    (static_cast<std::uint32_t>(bytes[1]) << 8) |
                                    (static_cast<std::uint32_t>(bytes[2]) << 16) |
                                    (static_cast<std::uint32_t>(bytes[3]) << 24));
  return true;
}

}  // namespace

TGeneralPlotDataList::TGeneralPlotDataList(std::int32_t Awords_in_file, std::int32_t Aplot_divisions)
    : plot_divisions(std::max<std::int32_t>(2, Aplot_divisions)), range_of_words(Awords_in_file) {}

TGeneralPlotDataHolder& TGeneralPlotDataList::Items(std::int32_t index) {
  if (index < 0 || index >= Count()) IndexOutOfBounds(index);
  return items_[static_cast<std::size_t>(index)];
}

const TGeneralPlotDataHolder& TGeneralPlotDataList::Items(std::int32_t index) const {
  if (index < 0 || index >= Count()) IndexOutOfBounds(index);
  return items_[static_cast<std::size_t>(index)];
}

std::int32_t TGeneralPlotDataList::Add(TGeneralPlotDataHolder holder) {
  if (items_.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    throw EListError("List capacity exceeded");
  items_.push_back(std::move(holder));
  return Count() - 1;
}

void TGeneralPlotDataList::Reserve(std::int64_t n) {
  if (n <= 0) return;
  const auto most = static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max());
  items_.reserve(static_cast<std::size_t>(std::min(most, static_cast<std::int64_t>(items_.size()) + n)));
}

void TGeneralPlotDataList::Clear() {
  items_.clear();
  items_.shrink_to_fit();
}

TV2GeneralPlotDataRec TGeneralPlotDataList::GetPlotData(std::int32_t i) const {
  if (i < 0 || i >= Count()) return {};
  return items_[static_cast<std::size_t>(i)].data;
}

std::vector<TV2GeneralPlotDataRec> TGeneralPlotDataList::PlotDataCopy() const {
  std::vector<TV2GeneralPlotDataRec> out;
  out.reserve(items_.size());
  for (const TGeneralPlotDataHolder& h : items_) out.push_back(h.data);
  return out;
}

std::int32_t TGeneralPlotDataList::FirstPlot() const {
  return items_.empty() ? 0 : items_.front().data.position;
}

std::int32_t TGeneralPlotDataList::LastPlot() const {
  return items_.empty() ? 0 : items_.back().data.position;
}

void TGeneralPlotDataList::SortByPosition() {
  // A stable sort leaves items in non-descending order where they are, so
  // checking the order is enough for them; lists are saved sorted.
  bool in_order = true;
  for (std::size_t i = 1; i < items_.size() && in_order; ++i) {
    if ((i & 4095) == 0) MyYieldProcess();
    in_order = items_[i - 1].data.position <= items_[i].data.position;
  }
  if (in_order) return;
  std::stable_sort(items_.begin(), items_.end(),
                   [](const TGeneralPlotDataHolder& a, const TGeneralPlotDataHolder& b) {
                     MyYieldProcess();
                     return a.data.position < b.data.position;
                   });
}

std::vector<double> TGeneralPlotDataList::SegmentCounts() const {
  if (plot_divisions <= 0) throw Exception("PlotDataList.ComputedDispersion: 0 divisions");
  if (plot_divisions > kMaxPlotDivisions)
    throw Exception("PlotDataList.ComputedDispersion: too many divisions");
  const std::int32_t divisions = plot_divisions;

  // ends[k] is the end of segment k: range / divisions * (k + 1), worked in
  // extended precision and stored as a single.
  std::vector<float> ends(static_cast<std::size_t>(divisions));
  const Extended width = static_cast<Extended>(range_of_words) / divisions;
  for (std::int32_t k = 0; k < divisions; ++k)
    ends[static_cast<std::size_t>(k)] = static_cast<float>(width * (k + 1));

  std::vector<double> counts(static_cast<std::size_t>(divisions), 0.0);
  for (const TGeneralPlotDataHolder& h : items_) {
    MyYieldProcess();
    const double position = h.data.position;
    // The first segment whose end lies above the position. With a range of
    // 0 or more the ends ascend, so a binary search finds it; with a negative
    // range they descend and only the first segment can take a position.
    std::size_t segment = ends.size();
    if (range_of_words >= 0) {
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
      count = -static_cast<std::int64_t>(n);
      if (!TryReadInt32(Stream, version)) return false;
    }
    version_number = version;
    const bool with_context = version >= 2;
    // Each position takes at least its int32, plus the context's length.
    if (!Stream.CountFits(count, with_context ? 8 : 4, "count of plot positions")) return false;
    Reserve(count);
    for (std::int64_t i = 0; i < count; ++i) {
      TGeneralPlotDataHolder holder;
      if (!TryReadInt32(Stream, holder.data.position)) return false;
      if (with_context && !ReadAString(Stream, holder.data.context)) return false;
      items_.push_back(std::move(holder));
    }
    return true;
  } catch (...) {
    LogCaughtFailure("TGeneralPlotDataList::ReadFromStream");
    return false;
  }
}

bool TGeneralPlotDataList::SaveToStream(TStream& Stream) {
  try {
    version_number = std::max<std::int32_t>(version_number, 2);
    const std::int32_t count = Count();
    Stream.WriteInt32(-count);
    if (count > 0) Stream.WriteInt32(version_number);
    for (const TGeneralPlotDataHolder& h : items_) {
      Stream.WriteInt32(h.data.position);
      WriteAString(Stream, h.data.context);
    }
    return true;
  } catch (...) {
    LogCaughtFailure("TGeneralPlotDataList::SaveToStream");
    return false;
  }
}

}  // namespace cv7
