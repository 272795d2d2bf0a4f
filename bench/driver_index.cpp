// The word-list index from the command line, built the way the export
// builds it (chosen texts, the word-list holder's index handler, the word
// list run over list type 23, the save), for timing against peers.
//
//   driver_index build INDEX TEXT_OR_FOLDER...   a new index (replaces INDEX)
//   driver_index add INDEX TEXT_OR_FOLDER...     texts added to INDEX
//   driver_index window INDEX SIZE RUNS          the moving window of INDEX
//   driver_index clusters INDEX MIN MAX MIN_FREQ LEVEL OUT.tsv
//                                                clusters of MIN..MAX words of
//                                                every type, through the
//                                                holder's cluster word lists;
//                                                one row per cluster:
//                                                words<TAB>freq<TAB>texts
//   driver_index relationships INDEX             every type's relationships,
//                                                otherwise at the default
//                                                settings
//
// build and add print "tokens<TAB>N<TAB>types<TAB>N<TAB>seconds<TAB>S";
// window prints "runs<TAB>N<TAB>report<TAB>NAME<TAB>seconds<TAB>S";
// clusters prints "clusters<TAB>N<TAB>seconds<TAB>S" (the file written
// included), relationships "pairs<TAB>N<TAB>seconds<TAB>S".
// Exit status 0 on success, 1 on failure, 2 on bad usage.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "platform/unicode.h"
#include "suite/general/my_types.h"
#include "suite/general/wdef.h"
#include "suite/settings/ravelbank.h"
#include "text_input/chosen_files.h"
#include "wordlist/wordlist_holder.h"

namespace fs = std::filesystem;

namespace {

double Since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

int Build(const std::string& index, int argc, char** argv, bool adding) {
  cv7::TSharedChosenFilesClass chosen(false, cv7::tool_wordlist);
  for (int i = 0; i < argc; ++i) {
    std::error_code ec;
    if (fs::is_directory(argv[i], ec))
      chosen.AddedFolderContents(cv7::Utf8ToUtf16(argv[i]), u"*.*", false, false);
    else
      chosen.ToolAddAFile(cv7::Utf8ToUtf16(argv[i]));
  }
  if (chosen.FileCount() == 0) {
    std::cerr << "driver_index: no texts chosen\n";
    return 1;
  }
  const auto t0 = std::chrono::steady_clock::now();
  auto holder = std::make_unique<cv7::T_WholeWordlistHolder>(cv7::lt_wordlist_index, nullptr, nullptr, false, false);
  holder->StartAnIndexHandler(cv7::Utf8ToUtf16(index), adding ? cv7::ifom_add : cv7::ifom_new);
  cv7::TIndexHandler& handler = *holder->IndexHandler();
  handler.SetReplaceExisting(!adding);
  std::int32_t converted = 0;
  if (!handler.LoadedTheFiles() || !holder->MakeWordlist(chosen, 0, converted, cv7::lt_wordlist_index) ||
      !handler.ProcessAfterWordHandling(static_cast<float>(chosen.FileCount()), u"")) {
    std::cerr << "driver_index: the index could not be made\n";
    return 1;
  }
  std::printf("tokens\t%lld\ttypes\t%d\tseconds\t%.3f\n", static_cast<long long>(handler.TokensWritten()),
              handler.TypeCount(), Since(t0));
  return 0;
}

int Window(const std::string& index, int size, int runs) {
  const auto t0 = std::chrono::steady_clock::now();
  auto holder = std::make_unique<cv7::T_WholeWordlistHolder>(cv7::lt_wordlist_index, nullptr, nullptr, false, false);
  if (!holder->OpenAnIndexAndLoadWords(cv7::Utf8ToUtf16(index))) {
    std::cerr << "driver_index: the index could not be opened\n";
    return 1;
  }
  bool written = false;
  const cv7::TMovingWindowFNamesRec names = holder->MakeAndSaveMovingWindow(size, runs, &written);
  if (!written) {
    std::cerr << "driver_index: the moving window could not be made\n";
    return 1;
  }
  std::printf("runs\t%d\treport\t%s\tseconds\t%.3f\n", runs, cv7::Utf16ToUtf8(names.TXTFName).c_str(), Since(t0));
  return 0;
}

// words<TAB>freq<TAB>texts and a line end, the words (a row's own text, up
// to its NUL) in UTF-8.
void AppendRow(std::string& out, const char16_t* words, std::int32_t freq, std::int32_t texts) {
  const char16_t* end = words;
  bool ascii = true;
  for (; *end != 0; ++end) ascii = ascii && *end < 0x80;
  const auto length = static_cast<std::size_t>(end - words);
  if (ascii) {
    const std::size_t at = out.size();
    out.resize(at + length);
    std::copy(words, end, out.data() + at);
  } else {
    out.append(cv7::Utf16ToUtf8(cv7::WideView(words, length)));
  }
  char number[16];
  for (std::int32_t v : {freq, texts}) {
    out.push_back('\t');
    out.append(number, std::to_chars(number, number + sizeof number, v).ptr);
  }
  out.push_back('\n');
}

std::unique_ptr<cv7::T_WholeWordlistHolder> OpenIndex(const std::string& index) {
  auto holder = std::make_unique<cv7::T_WholeWordlistHolder>(cv7::lt_wordlist_index, nullptr, nullptr, false, false);
  holder->StartAnIndexHandler(cv7::Utf8ToUtf16(index), cv7::ifom_read_only);
  if (!holder->IndexHandler()->LoadedTheFiles()) return nullptr;
  return holder;
}

int Clusters(const std::string& index, int min, int max, int min_freq, int level, const std::string& out) {
  const auto t0 = std::chrono::steady_clock::now();
  auto holder = OpenIndex(index);
  if (!holder) {
    std::cerr << "driver_index: the index could not be opened\n";
    return 1;
  }
  cv7::TIndexHandler& handler = *holder->IndexHandler();
  cv7::TWordlistIndexSettingsRec32& s = handler.IndexSettings;
  s.SetMinClusterSize(min);
  s.SetMaxClusterSize(max);
  s.SetMinFrequency(min_freq);
  s.SetClusterBoundaryLevel(static_cast<cv7::Byte>(level));
  s.SetClusterMaxPercent(100);
  s.SetProcessAll(true);
  s.SetClustersPerText(false);
  s.SetIncludeDispersion(false);
  s.SetOmitPhraseFrames(true);
  s.SetTimeLimitSeconds(0);
  holder->SetupIndexClusterProcess(0);
  if (!handler.ComputeClusters()) {
    std::cerr << "driver_index: the clusters could not be computed\n";
    return 1;
  }
  std::FILE* f = std::fopen(out.c_str(), "wb");
  if (f == nullptr) return 1;
  std::int64_t rows = 0;
  // Rows go out in large writes, formatted by hand: a formatted write a row
  // was a fifth of a run on kjv.txt.
  std::string buffer;
  constexpr std::size_t kFlushAt = std::size_t{1} << 20;
  buffer.reserve(kFlushAt + 4096);
  bool written = true;
  for (std::int32_t l = 0; l < holder->ClusterWordlistCount(); ++l) {
    cv7::TCVWordList& list = holder->ClusterWordlist(l);
    if (!list.OperatingInUnicode()) {
      std::cerr << "driver_index: a cluster list is not in UTF-16\n";
      std::fclose(f);
      return 1;
    }
    for (std::int32_t i = 0; i < list.Count(); ++i, ++rows) {
      // The row's text is read where it lies: the lists hold UTF-16.
      const cv7::TWordlistEntry* e = list.Item(i);
      const auto* words = static_cast<const char16_t*>(e->data.w);
      AppendRow(buffer, words != nullptr ? words : u"", e->data.f, e->data.n_files);
      if (buffer.size() >= kFlushAt) {
        written = written && std::fwrite(buffer.data(), 1, buffer.size(), f) == buffer.size();
        buffer.clear();
      }
    }
  }
  written = written && std::fwrite(buffer.data(), 1, buffer.size(), f) == buffer.size();
  if (std::fclose(f) != 0 || !written) return 1;
  std::printf("clusters\t%lld\tseconds\t%.3f\n", static_cast<long long>(rows), Since(t0));
  return 0;
}

int Relationships(const std::string& index) {
  const auto t0 = std::chrono::steady_clock::now();
  auto holder = OpenIndex(index);
  // Every type is a base word: left alone, the handler takes only the words
  // put in its list of items to process, which is empty here.
  if (holder) holder->IndexHandler()->IndexSettings.SetProcessAll(true);
  if (!holder || !holder->IndexHandler()->ComputeMIAssociation()) {
    std::cerr << "driver_index: the relationships could not be computed\n";
    return 1;
  }
  std::printf("pairs\t%d\tseconds\t%.3f\n", holder->IndexHandler()->fMutualInfoList->Count(), Since(t0));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string usage =
      "usage: driver_index build|add INDEX TEXT_OR_FOLDER... | driver_index window INDEX SIZE RUNS\n"
      "       driver_index clusters INDEX MIN MAX MIN_FREQ LEVEL OUT.tsv | driver_index relationships INDEX\n";
  if (argc < 3) {
    std::cerr << usage;
    return 2;
  }
  cv7::Global_run_without_error_messages = true;
  cv7::SetAllDefaults();
  cv7::SetCurrentTool(cv7::tool_wordlist);
  const std::string verb = argv[1];
  if (verb == "build" || verb == "add") return Build(argv[2], argc - 3, argv + 3, verb == "add");
  if (verb == "clusters" && argc == 8)
    return Clusters(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]), argv[7]);
  if (verb == "relationships" && argc == 3) return Relationships(argv[2]);
  if (argc < 4) {
    std::cerr << usage;
    return 2;
  }
  if (verb == "window" && argc == 5) return Window(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
  std::cerr << usage;
  return 2;
}
