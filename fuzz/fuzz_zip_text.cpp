// Zip text input: the input is a zip archive in a folder of its own. Every
// entry is read into memory with a cap, then the folder is chosen with zip
// archives looked into, as the folder walk chooses texts, and the word-list
// holder counts the zipped texts.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/zip_archive.h"
#include "suite/general/my_types.h"
#include "text_input/chosen_files.h"
#include "wordlist/wordlist_holder.h"

using namespace cv7;

namespace {

constexpr std::int64_t kEntryCap = 1 << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ResetForInput();
  const auto folder = fuzz::FuzzFolder() / "zip";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const auto path = fuzz::WriteInputFile("zip/input.zip", fuzz::Input(data, size));

  for (const TZipEntryInfo& entry : ZipEntries(path)) {
    std::vector<std::uint8_t> bytes;
    ReadZipEntry(path, entry.index, bytes, kEntryCap);
    FindZipEntry(path, entry.name);
  }

  TSharedChosenFilesClass chosen(false, tool_wordlist);
  if (chosen.AddedFolderContents(fuzz::WideOf(folder), u"*.*", true, false) <= 0) return 0;
  for (std::int32_t i = 0; i < chosen.FileCount(); ++i) chosen.FullFilename(i);
  T_WholeWordlistHolder holder(lt_word_list, nullptr, nullptr, false, false);
  std::int32_t converted = 0;
  holder.MakeWordlist(chosen, 0, converted);
  return 0;
}
