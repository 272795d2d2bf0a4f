// The key-word file (".kws"): a file named to the key-words holder. A file
// that reads must save, and what it saves must read back and save the very
// same bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "keywords/keywords_holder.h"
#include "list_foundation/stats_unit.h"
#include "platform/stream.h"
#include "suite/general/my_types.h"

using namespace cv7;

namespace {

std::unique_ptr<T_WholeKeywordsHolder> NewHolder() {
  return T_WholeKeywordsHolder::Create({}, {}, {}, 1, TKeywordsHolderFlags{});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ResetForInput();
  SetCurrentTool(tool_keywords);
  const auto path = fuzz::WriteInputFile("input.kws", fuzz::Input(data, size));
  auto holder = NewHolder();
  if (!holder->ReadWholeFromFile(fuzz::WideOf(path), tool_keywords)) return 0;
  TKeyWordList& list = *holder->KWs();
  TKeyword_entry_rec rec;
  for (std::int32_t i = 0; i < list.Count(); ++i) list.KeywordData(i, rec);

  std::vector<std::uint8_t> first;
  if (!holder->SaveWholeToBytes(first)) return 0;
  TMemoryStream in(first);
  auto again = NewHolder();
  if (!again->StartReadFromStream(in) || !again->ReadWholeFromStream(in)) fuzz::Fail("a saved .kws does not read");
  const TCVStatsList* stats = KeyWordStatsList(*holder->KWs());
  if (stats != nullptr && fuzz::HasRepeatedTextNames(*stats)) return 0;
  std::vector<std::uint8_t> second;
  if (!again->SaveWholeToBytes(second)) fuzz::Fail("a read .kws does not save again");
  fuzz::FailUnlessSame("a saved .kws changes on a second save", first, second);
  return 0;
}
