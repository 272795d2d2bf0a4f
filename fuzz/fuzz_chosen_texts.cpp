// Chosen-text lists: the exchange file of a chosen set and the plain-text
// list of texts, named to the chosen set as a caller names them (the first
// input byte chooses: even for the exchange file, odd for a plain-text list
// beside a few small texts it may name). A set that reads must be usable
// (every file's details, the byte divisions, the printed table), and a read
// exchange set must save, read back and save the very same bytes.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/stream.h"
#include "platform/zip_archive.h"
#include "suite/general/my_types.h"
#include "text_input/chosen_files.h"

using namespace cv7;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The texts a plain-text list may name, made once.
void MakeTextsBeside() {
  static const bool made = [] {
    const auto folder = fuzz::FuzzFolder();
    std::ofstream(folder / "a.txt", std::ios::binary) << "the cat sat on the mat\r\n";
    std::ofstream(folder / "b.txt", std::ios::binary) << "\xFF\xFE" << std::string("a\0b\0", 4);
    const std::string zipped = "a zipped text\n";
    AddZipEntryFromMemory(folder / "c.zip", u"texts/c.txt",
                          std::span(reinterpret_cast<const std::uint8_t*>(zipped.data()), zipped.size()));
    return true;
  }();
  (void)made;
}

void UseTheSet(TCVFileDetails& set) {
  for (std::int32_t i = 0; i < set.FileCount(); ++i) {
    set.GetFullFileDetails(i);
    set.FullFilename(i);
    set.GetFileJulianDate(i);
    set.GetFileKind(i);
  }
  set.ComputedByteDivisions(4);
  set.SuggestedFilename();
  set.Print(u"Arial", 10, tool_wordlist).AsText();
}

Bytes Saved(TCVFileDetails& set) {
  TMemoryStream out;
  if (!set.SaveToStream(out)) return {};
  return out.TakeBytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ResetForInput();
  auto input = fuzz::Input(data, size);
  const bool plain = (fuzz::TakeSelector(input) & 1) != 0;
  TCVFileDetails set(false, tool_wordlist);
  if (plain) {
    MakeTextsBeside();
    const auto path = fuzz::WriteInputFile("list.txt", input);
    if (set.ReadChosenFromFile(fuzz::WideOf(path)) == tvl_failed) return 0;
    UseTheSet(set);
    return 0;
  }
  const auto path = fuzz::WriteInputFile("set.chosen_texts", input);
  if (set.ReadChosenFromFile(fuzz::WideOf(path)) == tvl_failed) return 0;
  UseTheSet(set);
  const Bytes first = Saved(set);
  if (first.empty()) return 0;
  TMemoryStream in(first);
  TCVFileDetails again(false, tool_wordlist);
  if (!again.ReadFromStream(in)) fuzz::Fail("a saved chosen set does not read");
  fuzz::FailUnlessSame("a saved chosen set changes on a second save", first, Saved(again));
  return 0;
}
