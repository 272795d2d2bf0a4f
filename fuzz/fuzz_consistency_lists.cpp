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
#include "list_foundation/stats_unit.h"
#include "platform/stream.h"
#include "suite/general/my_types.h"
#include "suite/settings/ravelbank.h"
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

std::vector<std::uint8_t> Saved(T_WholeWordlistHolder& holder) {
  TMemoryStream ms;
  if (!holder.StartSaveToFile(ms, u"consistency.lst", 0, 0, 0) || !holder.SaveToStream(ms)) return {};
  return ms.TakeBytes();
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
  // A basis of 0 in the overall statistics stands for "not known" and is
  // filled in from the settings when a file is read (no text was counted
  // here, only lists compared).
  wordlist_settings_rec settings;
  GetWordlistSettings(settings);
  if (holder->Stats().Overall_stats.sttr_basis == 0) holder->Stats().Overall_stats.sttr_basis = settings.TypeTokenBasis();
  const std::vector<std::uint8_t> first = Saved(*holder);
  if (first.empty()) fuzz::Fail("a consistency list does not save");
  TMemoryStream in(first);
  auto again = NewHolder(lt_detailed_consistency);
  if (!again->StartReadFromStream(in) || !again->ReadWholeFromStream(in))
    fuzz::Fail("a saved consistency list does not read");
  fuzz::FailUnlessSame("a saved consistency list changes on a second save", first, Saved(*again));
  return 0;
}
