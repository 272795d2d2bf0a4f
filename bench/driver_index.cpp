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
//                                                settings (timed only: the
//                                                pairs themselves are written
//                                                by `cv7_tool index`)
//
// build and add print "tokens<TAB>N<TAB>types<TAB>N<TAB>seconds<TAB>S";
// window prints "runs<TAB>N<TAB>report<TAB>NAME<TAB>seconds<TAB>S";
// clusters prints "clusters<TAB>N<TAB>seconds<TAB>S" (the file written
// included), relationships "pairs<TAB>N<TAB>seconds<TAB>S".
// Exit status 0 on success, 1 on failure, 2 on bad usage.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/large_arrays.h"
#include "platform/unicode.h"
#include "suite/general/my_types.h"
#include "suite/general/wdef.h"
#include "suite/settings/ravelbank.h"
#include "text_input/chosen_files.h"
#include "wordlist/wordlist_holder.h"

namespace fs = std::filesystem;

// AddressSanitizer reports a load past a text's end, even one that cannot
// fault: under it the writer reads a character at a time.
#if defined(__SANITIZE_ADDRESS__)
#define CV7_WRITER_NO_WIDE_LOADS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CV7_WRITER_NO_WIDE_LOADS 1
#endif
#endif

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

// Rows written by hand into one large buffer that goes out in large
// writes: a formatted write a row was a fifth of a run on kjv.txt, and
// growing a string a row still a tenth.
class TRowWriter {
 public:
  explicit TRowWriter(std::FILE* f) : f_(f), buffer_(kSize) {}
  // words<TAB>freq<TAB>texts and a line end, the words (a row's own text,
  // up to its NUL) in UTF-8.
  void Row(const char16_t* words, std::int32_t freq, std::int32_t texts) {
    // ASCII words are narrowed as they are scanned, into room for a long
    // row; a row with another character, or a longer one, is made again
    // from its start in UTF-8.
    Room(kAsciiRoom + kNumbersRoom);
    char* const start = buffer_.data() + used_;
    std::size_t length = AsciiRun(words, start);
    for (char16_t c; (c = words[length]) != 0; ++length) {
      if (c >= 0x80 || length == kAsciiRoom) {
        length = std::char_traits<char16_t>::length(words);
        const std::string utf8 = cv7::Utf16ToUtf8(cv7::WideView(words, length));
        Room(utf8.size() + kNumbersRoom);
        used_ = std::copy(utf8.begin(), utf8.end(), buffer_.data() + used_) - buffer_.data();
        Numbers(freq, texts);
        return;
      }
      start[length] = static_cast<char>(c);
    }
    used_ += length;
    Numbers(freq, texts);
  }
  // False when a write failed.
  bool Finish() {
    Flush();
    return ok_;
  }

 private:
  // One huge page, written before it is read: neither zeroed first nor
  // faulted in 4 KiB at a time.
  static constexpr std::size_t kSize = cv7::kLargeArrayBytes;
  static constexpr std::size_t kNumbersRoom = 2 * 12 + 3;
  static constexpr std::size_t kAsciiRoom = 1024;
  // Narrows the leading characters of words that are ASCII, eight at a
  // time, into to (room for kAsciiRoom), and answers how many; the rest,
  // from the first character that is not ASCII, the NUL or the last seven,
  // is left to the caller. A load of sixteen bytes is made only where it
  // stays inside the 4 KiB page of its first byte, so reading past the
  // text's end cannot fault.
  static std::size_t AsciiRun(const char16_t* words, char* to) {
    std::size_t length = 0;
#if defined(__SSE2__) && !defined(CV7_WRITER_NO_WIDE_LOADS)
    const __m128i not_ascii = _mm_set1_epi16(static_cast<short>(0xFF80));
    const __m128i zero = _mm_setzero_si128();
    for (; length + 8 <= kAsciiRoom; length += 8) {
      const char16_t* const at = words + length;
      if ((reinterpret_cast<std::uintptr_t>(at) & 4095) > 4096 - 16) break;
      const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      // Each character: no bit above the seventh, and not the NUL.
      const __m128i bad = _mm_or_si128(_mm_cmpeq_epi16(c, zero),
                                       _mm_xor_si128(_mm_cmpeq_epi16(_mm_and_si128(c, not_ascii), zero),
                                                     _mm_cmpeq_epi16(zero, zero)));
      if (_mm_movemask_epi8(bad) != 0) break;
      _mm_storel_epi64(reinterpret_cast<__m128i*>(to + length), _mm_packus_epi16(c, c));
    }
#else
    (void)words;
    (void)to;
#endif
    return length;
  }
  // <TAB>freq<TAB>texts and the line end, in room already made.
  void Numbers(std::int32_t freq, std::int32_t texts) {
    char* to = buffer_.data() + used_;
    char* const limit = to + kNumbersRoom;
    *to++ = '\t';
    to = std::to_chars(to, limit, freq).ptr;
    *to++ = '\t';
    to = std::to_chars(to, limit, texts).ptr;
    *to++ = '\n';
    used_ = static_cast<std::size_t>(to - buffer_.data());
  }
  void Flush() {
    ok_ = ok_ && std::fwrite(buffer_.data(), 1, used_, f_) == used_;
    used_ = 0;
  }
  // Makes room for n more bytes (a text longer than the buffer grows it).
  void Room(std::size_t n) {
    if (used_ + n <= buffer_.size()) return;
    Flush();
    if (n > buffer_.size()) buffer_.resize(n);
  }

  std::FILE* f_;
  std::vector<char, cv7::TLargeArrayAllocator<char, true>> buffer_;
  std::size_t used_ = 0;
  bool ok_ = true;
};

// The process ends right after a run: the rows of its lists (millions of
// small objects, a tenth of a clusters run to free one by one) go back
// with it. The index files are closed first; nothing else waits for the
// holder's destructor.
void LeaveForTheExit(std::unique_ptr<cv7::T_WholeWordlistHolder> holder) {
  holder->FreeIndexHandler();
  static_cast<void>(holder.release());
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
  TRowWriter writer(f);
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
      writer.Row(words != nullptr ? words : u"", e->data.f, e->data.n_files);
    }
  }
  const bool written = writer.Finish();
  if (std::fclose(f) != 0 || !written) return 1;
  std::printf("clusters\t%lld\tseconds\t%.3f\n", static_cast<long long>(rows), Since(t0));
  LeaveForTheExit(std::move(holder));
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
  cv7::TMutualInfoList& list = *holder->IndexHandler()->fMutualInfoList;
  std::printf("pairs\t%d\tseconds\t%.3f\n", list.Count(), Since(t0));
  LeaveForTheExit(std::move(holder));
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
