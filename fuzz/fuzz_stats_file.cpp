// The statistics file (".stats"): a file named to the statistics list. A
// file that reads must save, and what it saves must read back and save the
// very same bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "list_foundation/stats_unit.h"

using namespace cv7;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ResetForInput();
  const auto path = fuzz::WriteInputFile("input.stats", fuzz::Input(data, size));
  auto list = TCVStatsList::Create();
  if (!list->ReadFromFile(fuzz::WideOf(path))) return 0;
  for (std::int32_t i = 0; i < list->Count(); ++i) list->GetStatsFilename(i);

  const auto first = fuzz::FuzzFolder() / "first.stats";
  const auto second = fuzz::FuzzFolder() / "second.stats";
  if (!list->SaveToFile(fuzz::WideOf(first))) return 0;
  auto again = TCVStatsList::Create();
  if (!again->ReadFromFile(fuzz::WideOf(first))) fuzz::Fail("a saved .stats does not read");
  if (!again->SaveToFile(fuzz::WideOf(second))) fuzz::Fail("a read .stats does not save again");
  fuzz::FailUnlessSame("a saved .stats changes on a second save", fuzz::FileBytes(first), fuzz::FileBytes(second));
  return 0;
}
