// The list stream: the stream form every result list travels in inside the
// suite's list files. The first input byte chooses the list that reads the
// rest: a word list (UTF-16 or single-byte), a key-word list, a statistics
// list, a carried plot list, a link or link-cluster list, or a plot's
// position list.
// A stream that reads must save, and what it saves must read back whole and
// save the very same bytes.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "list_foundation/key_word_list.h"
#include "keywords/keywords_holder.h"
#include "list_foundation/general_plot_list_unit.h"
#include "list_foundation/stats_unit.h"
#include "platform/stream.h"
#include "suite/general/my_types.h"
#include "wordlist/word_list.h"

using namespace cv7;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A list's own reading answers false on bad input; a short stream inside
// the base blocks may also raise EReadError, which callers catch.
template <class List>
bool ReadInto(List& list, TStream& in) {
  try {
    return list.ReadFromStream(in);
  } catch (const EReadError&) {
    return false;
  }
}

template <class List>
Bytes Saved(List& list) {
  TMemoryStream out;
  if (!list.SaveToStream(out)) return {};
  return out.TakeBytes();
}

template <class List>
void ReadAndCheck(std::span<const std::uint8_t> input, const std::function<std::unique_ptr<List>()>& make) {
  TMemoryStream in(Bytes(input.begin(), input.end()));
  auto list = make();
  if (!ReadInto(*list, in)) return;
  const Bytes first = Saved(*list);
  if (first.empty()) return;
  TMemoryStream again_in(first);
  auto again = make();
  if (!ReadInto(*again, again_in) || again_in.Remaining() != 0) fuzz::Fail("a saved list stream does not read whole");
  fuzz::FailUnlessSame("a saved list stream changes on a second save", first, Saved(*again));
}

std::unique_ptr<TCVWordList> WordList(bool unicode) {
  auto list = CreateList<TCVWordList>(nullptr, Byte{lt_word_list}, 0);
  list->SetCodepageAndUnicode(unicode, 1252);
  return list;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ResetForInput();
  auto input = fuzz::Input(data, size);
  switch (fuzz::TakeSelector(input) % 8) {
    case 0: ReadAndCheck<TCVWordList>(input, [] { return WordList(true); }); break;
    case 1: ReadAndCheck<TCVWordList>(input, [] { return WordList(false); }); break;
    case 2: ReadAndCheck<TKeyWordList>(input, [] { return TKeyWordList::Make(nullptr, 0); }); break;
    case 3: ReadAndCheck<TCVStatsList>(input, [] { return TCVStatsList::Create(); }); break;
    case 4: ReadAndCheck<TKWPlotList>(input, [] { return TKWPlotList::Make(nullptr); }); break;
    case 5: ReadAndCheck<TKWLinkList>(input, [] { return TKWLinkList::Make(nullptr, nullptr); }); break;
    case 6: ReadAndCheck<TKWClusterList>(input, [] { return TKWClusterList::Make(nullptr); }); break;
    default:
      ReadAndCheck<TGeneralPlotDataList>(input, [] { return std::make_unique<TGeneralPlotDataList>(0, 2); });
      break;
  }
  return 0;
}
