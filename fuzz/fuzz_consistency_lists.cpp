// Detailed consistency over saved word lists: the input is taken as one
// list file, or as a zip archive of them, beside a sound list of its own,
// and the holder compares them. A computation that succeeds must save as a
// list of its kind and read back to the very same bytes.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/stream.h"
#include "suite/general/my_types.h"
#include "text_input/chosen_files.h"
#include "wordlist/wordlist_holder.h"

using namespace cv7;

namespace {

std::unique_ptr<T_WholeWordlistHolder> NewHolder(Byte list_type = lt_word_list) {
  return std::make_unique<T_WholeWordlistHolder>(list_type, nullptr, nullptr, false, false);
}

// The list every input is compared with, saved once.
const std::filesystem::path& SoundList() {
  static const std::filesystem::path path = [] {
    const std::string words = "the cat sat on the mat and the dog sat";
    const auto text = fuzz::WriteInputFile(
        "sound.txt", std::span(reinterpret_cast<const std::uint8_t*>(words.data()), words.size()));
    TSharedChosenFilesClass chosen(false, tool_wordlist);
    chosen.ToolAddAFile(fuzz::WideOf(text));
    auto holder = NewHolder();
    std::int32_t converted = 0;
    const auto lst = fuzz::FuzzFolder() / "sound.lst";
    if (!holder->MakeWordlist(chosen, 0, converted) || !holder->SaveToFile(fuzz::WideOf(lst), 0, 0, 0))
      fuzz::Fail("the sound list could not be made");
    return lst;
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ResetForInput();
  const std::filesystem::path& sound = SoundList();
  const auto path = fuzz::WriteInputFile("input.lst", fuzz::Input(data, size));
  auto holder = NewHolder();
  if (!holder->MakeDetailedConsistencyList({fuzz::WideOf(sound), fuzz::WideOf(path)})) return 0;
  TDetailedConsistencyList& list = holder->DetailedConsistency();
  if (list.NTexts() < 1 || list.Relations().Count() != list.NTexts() * (list.NTexts() - 1) / 2)
    fuzz::Fail("the pairs do not match the lists read");
  // No text was counted here, only lists compared.
  fuzz::FillUnknownTypeTokenBasis(&holder->Stats());
  const std::vector<std::uint8_t> first = fuzz::SavedWordlistFile(*holder, u"consistency.lst");
  if (first.empty()) fuzz::Fail("a consistency list does not save");
  TMemoryStream in(first);
  auto again = NewHolder(lt_detailed_consistency);
  if (!again->StartReadFromStream(in) || !again->ReadWholeFromStream(in))
    fuzz::Fail("a saved consistency list does not read");
  fuzz::FailUnlessSame("a saved consistency list changes on a second save", first, fuzz::SavedWordlistFile(*again, u"consistency.lst"));
  return 0;
}
