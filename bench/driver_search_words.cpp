// The search engine alone over one text, read chunk by chunk by the reading
// pipeline as a concordance reads it: the hits of each search word counted
// (every hit stored, no lines built). A yardstick for the engine beside
// `grep -oiw WORD FILE | wc -l`; the concordance's own driver measures
// whole lines.
//
//   driver_search_words FILE SEARCH_WORDS [--skip-punctuation]
//
// Prints "hits<TAB>N<TAB>seconds<TAB>S<TAB>MB/s<TAB>R" (MB = 10^6 bytes).
// Exit status 0 on success, 1 when the text could not be read or the search
// words not parsed, 2 on bad usage.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "platform/unicode.h"
#include "suite/general/search_engines.h"
#include "suite/settings/ravelbank.h"
#include "text_input/file_buf_handler.h"

namespace fs = std::filesystem;

namespace {

class CountingReader : public cv7::TBufferProcessor {
 public:
  CountingReader(const cv7::TChosenFileDetailsFullRec& d, cv7::TBaseSearchItems& set, bool skip)
      : TBufferProcessor(nullptr, nullptr, nullptr, nullptr, d, 10, false, false, true),
        set_(set),
        engine_(true, set.Locale()),
        skip_(skip) {
    engine_.SetSearchItems(&set_);
  }
  bool ProcessAChunkOfFile(std::int32_t, std::int32_t, std::int32_t) override {
    cv7::TSearchChunk c;
    c.text = StartOfText;
    c.kinds = WChar_Kinds_Start();
    c.length = ValidBufferCharacters();
    c.is_unicode = IsUnicode();
    c.code_page = TextSett().CodePage();
    c.skip_punctuation = skip_;
    engine_.PrepareForConcordancing(c, [](cv7::TSearchAndDoEngine&, const cv7::TSearchFound_Rec&) { return true; });
    for (std::int32_t i = 0; i < set_.Count(); ++i) hits += engine_.SearchAndDo(i);
    return true;
  }
  std::int64_t hits = 0;

 private:
  cv7::TBaseSearchItems& set_;
  cv7::TSearchAndDoEngine engine_;
  bool skip_;
};

}  // namespace

int main(int argc, char** argv) {
  const bool skip = argc == 4 && std::strcmp(argv[3], "--skip-punctuation") == 0;
  if (argc != 3 && !skip) {
    std::cerr << "usage: driver_search_words FILE SEARCH_WORDS [--skip-punctuation]\n";
    return 2;
  }
  const fs::path file = fs::absolute(argv[1]);
  cv7::SetAllDefaults();
  cv7::TSearchWordItems set({u'*', u'?', u'^', u'/', u'#', u'~'});
  if (!set.AddedSearchWords(cv7::Utf8ToUtf16(argv[2]))) {
    std::cerr << "driver_search_words: search words not understood\n";
    return 1;
  }
  cv7::TChosenFileDetailsFullRec d;
  d.folder_path = file.parent_path().u16string();
  d.short_filename = file.filename().u16string();
  const auto start = std::chrono::steady_clock::now();
  CountingReader reader(d, set, skip);
  if (!reader.SetupTheBuffer()) return 1;
  reader.Removing_Punctuation = false;
  if (!reader.ReadAndProcess(0)) return 1;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::error_code ec;
  const double mb = static_cast<double>(fs::file_size(file, ec)) / 1e6;
  std::printf("hits\t%lld\tseconds\t%.3f\tMB/s\t%.1f\n", static_cast<long long>(reader.hits), seconds, mb / seconds);
  return 0;
}
