// The text pipeline alone: reading a large plain-English text in chunks,
// decoding it and computing the character kinds, with no tag steps and no
// tool behind it. Reports bytes per second of text file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/temp_folder.h"
#include "platform/unicode.h"
#include "suite/settings/ravelbank.h"
#include "text_input/file_buf_handler.h"

namespace {

using namespace cv7;
namespace fs = std::filesystem;

class CountingProcessor : public TBufferProcessor {
 public:
  using TBufferProcessor::TBufferProcessor;
  std::int64_t characters = 0;
  bool ProcessAChunkOfFile(std::int32_t, std::int32_t, std::int32_t) override {
    characters += ValidBufferCharacters();
    benchmark::DoNotOptimize(WChar_Kinds_Start());
    return true;
  }
};

// About 32 MiB of English-like text in the given form (0 single-byte,
// 1 UTF-8 with signature, 2 UTF-16 little-endian), made once.
const fs::path& TextFile(int form) {
  static fs::path paths[3];
  if (!paths[form].empty()) return paths[form];
  static const char* const kWords[] = {"the", "of", "and", "to", "in", "language", "corpus", "words",
                                       "which", "between", "analysis", "is", "a", "text", "frequency"};
  std::string text;
  std::uint32_t seed = 1;
  int on_line = 0;
  while (text.size() < (32u << 20)) {
    seed = seed * 1103515245u + 12345u;
    text += kWords[(seed >> 16) % 15];
    text += (++on_line % 12 == 0) ? "\r\n" : " ";
  }
  std::string bytes;
  if (form == 0) {
    bytes = text;
  } else if (form == 1) {
    bytes = "\xEF\xBB\xBF" + text;
  } else {
    bytes = "\xFF\xFE";
    for (char c : text) {
      bytes.push_back(c);
      bytes.push_back('\0');
    }
  }
  paths[form] = MakePrivateTempSubfolder("bench_pipeline_") / "english.txt";
  std::ofstream(paths[form], std::ios::binary) << bytes;
  return paths[form];
}

void BM_TextPipeline(benchmark::State& state) {
  SetAllDefaults();
  const fs::path& path = TextFile(static_cast<int>(state.range(0)));
  TChosenFileDetailsFullRec d;
  d.folder_path = path.parent_path().u16string();
  d.short_filename = path.filename().u16string();
  const auto size = static_cast<std::int64_t>(fs::file_size(path));
  for (auto _ : state) {
    CountingProcessor p(nullptr, nullptr, nullptr, nullptr, d, 0, false, false, true);
    if (!p.SetupTheBuffer()) state.SkipWithError("set-up failed");
    p.Removing_Punctuation = false;
    if (!p.ReadAndProcess(0)) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(p.characters);
  }
  state.SetBytesProcessed(state.iterations() * size);
  state.SetLabel(state.range(0) == 0 ? "single-byte" : state.range(0) == 1 ? "UTF-8" : "UTF-16");
}
BENCHMARK(BM_TextPipeline)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
