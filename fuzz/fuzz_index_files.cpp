// The two files of a word-list index. The first input byte chooses:
//   0  the input is a ".types" file: a file that reads must write, and what
//      it writes must read back and write the very same bytes;
//   1  the input is a ".tokens" file beside the ".types" of a small sample
//      index: when the handler opens the pair, every reading of the tokens
//      (contexts, phrases, export, clusters, relationships, moving window)
//      must answer without a sanitizer report, whatever the records hold.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/index_samples.h"
#include "platform/stream.h"
#include "suite/settings/ravelbank.h"
#include "wordlist/index_files.h"
#include "wordlist/index_handler.h"
#include "wordlist/moving_window.h"

using namespace cv7;
namespace fs = std::filesystem;

namespace {

void TypesFile(std::span<const std::uint8_t> input, bool unicode) {
  const fs::path path = fuzz::WriteInputFile("input.types", input);
  TIndexTypes types;
  WideString reason;
  if (!ReadTypesFile(path, unicode, 1 << 20, types, reason)) return;
  TMemoryStream first;
  if (!WriteTypesFile(first, types, unicode)) return;
  const fs::path again = fuzz::WriteInputFile("again.types", first.Bytes());
  TIndexTypes back;
  if (!ReadTypesFile(again, unicode, 1 << 20, back, reason)) fuzz::Fail("a written .types does not read");
  TMemoryStream second;
  if (!WriteTypesFile(second, back, unicode)) fuzz::Fail("a read .types does not write again");
  fuzz::FailUnlessSame("a written .types changes on a second write", first.Bytes(), second.Bytes());
}

void TokensFile(std::span<const std::uint8_t> input) {
  static const std::vector<std::uint8_t> sample_types = [] {
    const fs::path base = fuzz::FuzzFolder() / "sample";
    if (!fuzz::BuildSampleIndex(base)) fuzz::Fail("the sample index cannot be built");
    return fuzz::FileBytes(fs::path(base.string() + ".types"));
  }();
  fuzz::WriteInputFile("probe.types", sample_types);
  fuzz::WriteInputFile("probe.tokens", input);
  textsett_rec32 settings;
  GetTextSettings(settings);
  TIndexHandler h(nullptr, fuzz::WideOf(fuzz::FuzzFolder() / "probe"), ifom_read_only, settings);
  if (!h.LoadedTheFiles()) return;
  TConcordJumpToList places;
  h.AddListOfAllContextsTo(u"cat", places);
  h.AllContextsOf(u"the cat", places);
  TTokenRecAndPlaceList list;
  h.ListOfAllContextsToAWord(u"the", list);
  h.ExportData(fuzz::WideOf(fuzz::FuzzFolder() / "export.txt"), ies_sentences, u"dog");
  h.IndexSettings.SetMinFrequency(1);
  h.IndexSettings.SetMinClusterSize(1);
  h.IndexSettings.SetMaxClusterSize(4);
  h.IndexSettings.SetClusterMaxPercent(100);
  h.ComputeClusters();
  h.ComputeMIAssociation();
  h.ComputeMovingWindow(3, 2, {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ResetForInput();
  std::span<const std::uint8_t> input = fuzz::Input(data, size);
  const std::uint8_t selector = fuzz::TakeSelector(input);
  switch (selector % 3) {
    case 0:
      TypesFile(input, false);
      break;
    case 1:
      TokensFile(input);
      break;
    default:
      TypesFile(input, true);
      break;
  }
  return 0;
}
