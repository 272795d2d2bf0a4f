// The word-list file (".lst"): a file named to the word-list holder, read as
// a reference list or a saved list is read. A file that reads must save, and
// what it saves must read back and save the very same bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "keywords/keywords_holder.h"
#include "list_foundation/stats_unit.h"
#include "platform/stream.h"
#include "suite/general/my_types.h"
#include "wordlist/wordlist_holder.h"

using namespace cv7;

namespace {

std::unique_ptr<T_WholeWordlistHolder> NewHolder() {
  return std::make_unique<T_WholeWordlistHolder>(lt_word_list, nullptr, nullptr, false, false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ResetForInput();
  const auto path = fuzz::WriteInputFile("input.lst", fuzz::Input(data, size));
  auto holder = NewHolder();
  if (!holder->ReadWholeFromFile(fuzz::WideOf(path), tool_wordlist)) return 0;
  TCVWordList& list = holder->WordList();
  const bool unicode = list.OperatingInUnicode();
  for (std::int32_t i = 0; i < list.Count(); ++i) list.Item(i)->MainWordOnly(unicode);

  // A list the file did not carry (the key-word list of an older file) is
  // new and has no basis yet.
  fuzz::FillUnknownTypeTokenBasis(&holder->Stats());
  fuzz::FillUnknownTypeTokenBasis(KeyWordStatsList(holder->KeywordsList()));

  const std::vector<std::uint8_t> first = fuzz::SavedWordlistFile(*holder, u"again.lst");
  if (first.empty()) return 0;  // some list kinds read but are not written yet
  TMemoryStream in(first);
  auto again = NewHolder();
  if (!again->StartReadFromStream(in) || !again->ReadWholeFromStream(in)) fuzz::Fail("a saved .lst does not read");
  if (fuzz::HasRepeatedTextNames(holder->Stats())) return 0;
  fuzz::FailUnlessSame("a saved .lst changes on a second save", first, fuzz::SavedWordlistFile(*again, u"again.lst"));
  return 0;
}
