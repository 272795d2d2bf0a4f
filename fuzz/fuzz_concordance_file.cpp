// The concordance file (".cnc"): a file named to a new concordance holder.
// A file that reads must save, and what it saves must read back and save
// the very same bytes; every line read is then shown, so that positions
// and numbers from the file are checked where they are used.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "concordance/concord_holder.h"
#include "fuzz/fuzz_support.h"
#include "platform/stream.h"
#include "suite/general/my_types.h"

using namespace cv7;

namespace {

std::unique_ptr<T_WholeConcordHolder> NewHolder() {
  return std::make_unique<T_WholeConcordHolder>(nullptr, nullptr, nullptr, 10, false, false, nullptr, nullptr);
}

void ShowEveryLine(T_WholeConcordHolder& holder) {
  TConcordanceList& list = holder.ConcordanceList();
  const TConcSettingsRec32& s = holder.fSettings;
  for (std::int32_t row = 0; row < list.Count() && row < 64; ++row) {
    (void)holder.ConcordData(row, false);
    (void)list.CentredDisplayText(list.DisplayLine(row, s.DisplayOptions(), s.HideOptions(), s.BlankSearchWord()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ResetForInput();
  SetCurrentTool(tool_concordance);
  const auto path = fuzz::WriteInputFile("input.cnc", fuzz::Input(data, size));
  auto holder = NewHolder();
  if (!holder->ReadConcordanceFile(fuzz::WideOf(path))) return 0;
  ShowEveryLine(*holder);

  std::vector<std::uint8_t> first;
  if (!holder->SaveWholeToBytes(first)) fuzz::Fail("a .cnc that read does not save");
  TMemoryStream in(first);
  auto again = NewHolder();
  if (!again->StartReadFromStreamAs(in, tool_concordance) || !again->ReadWholeFromStream(in))
    fuzz::Fail("a saved .cnc does not read");
  std::vector<std::uint8_t> second;
  if (!again->SaveWholeToBytes(second)) fuzz::Fail("a read .cnc does not save again");
  fuzz::FailUnlessSame("a saved .cnc changes on a second save", first, second);
  return 0;
}
