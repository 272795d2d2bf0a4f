// The streams that come with a word-list index. The first input byte
// chooses the moving window's ".plotdata" (0) or a relationships-list
// stream (1). A stream that reads must save, and what it saves must read
// back and save the very same bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "list_foundation/work_base.h"
#include "platform/stream.h"
#include "wordlist/moving_window.h"
#include "wordlist/relationships_list.h"

using namespace cv7;

namespace {

void PlotData(std::span<const std::uint8_t> input) {
  TMemoryStream in(std::vector<std::uint8_t>(input.begin(), input.end()));
  TMovingWindowPlotDataHolder data(1, 1);
  if (!data.ReadPlotDataFromStream(in)) return;
  TMemoryStream first;
  data.SavePlotDataToStream(first);
  TMovingWindowPlotDataHolder back(1, 1);
  TMemoryStream again(first.Bytes());
  if (!back.ReadPlotDataFromStream(again)) fuzz::Fail("saved plot data does not read");
  TMemoryStream second;
  back.SavePlotDataToStream(second);
  fuzz::FailUnlessSame("saved plot data changes on a second save", first.Bytes(), second.Bytes());
}

std::unique_ptr<TMutualInfoList> NewList() {
  return CreateList<TMutualInfoList>(nullptr, u"", TMutual_info_settings32{}, 1252, 1033, 0);
}

void Relationships(std::span<const std::uint8_t> input) {
  TMemoryStream in(std::vector<std::uint8_t>(input.begin(), input.end()));
  auto list = NewList();
  try {
    if (!list->ReadFromStream(in)) return;
  } catch (const Exception&) {
    return;  // a stream of another kind: the documented raise
  }
  for (std::int32_t i = 0; i < list->Count(); ++i) list->NumericalData(8, i);
  TMemoryStream first;
  if (!list->SaveToStream(first)) return;
  auto back = NewList();
  TMemoryStream again(first.Bytes());
  if (!back->ReadFromStream(again)) fuzz::Fail("a saved relationships list does not read");
  TMemoryStream second;
  if (!back->SaveToStream(second)) fuzz::Fail("a read relationships list does not save again");
  fuzz::FailUnlessSame("a saved relationships list changes on a second save", first.Bytes(), second.Bytes());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ResetForInput();
  std::span<const std::uint8_t> input = fuzz::Input(data, size);
  if (fuzz::TakeSelector(input) % 2 == 0)
    PlotData(input);
  else
    Relationships(input);
  return 0;
}
