// The pre-parsed cache: the input stands as the cache file beside a small
// text (single-byte when the first input byte is even, UTF-16 when odd) and
// a word list of that text is made with the cache allowed. The text's size
// and modification time and the settings fingerprint are written into the
// input's signature when it is long enough to hold one, so that the fuzzer
// spends its time on the chunk records rather than on guessing them; with
// bit 1 of the first byte the cache size is set to the input's size too.
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/cache_texts.h"
#include "fuzz/fuzz_support.h"
#include "suite/general/my_types.h"
#include "suite/settings/ravelbank.h"
#include "text_input/chosen_files.h"
#include "text_input/preparsed_cache.h"
#include "wordlist/wordlist_holder.h"

using namespace cv7;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

struct TText {
  fs::path path;
  std::int64_t size = 0;
  std::int64_t time = 0;
  std::uint64_t fingerprint = 0;
};

fs::path CacheOf(const fs::path& text) { return fs::path(text.string() + ".CVpreparsed"); }

void SetUp() {
  fuzz::ResetForInput();
  SetMaySaveCVBufferFile(true);
}

bool CountText(const fs::path& path) {
  TSharedChosenFilesClass chosen(false, tool_wordlist);
  if (!chosen.ToolAddAFile(fuzz::WideOf(path))) return false;
  T_WholeWordlistHolder holder(lt_word_list, nullptr, nullptr, false, false);
  std::int32_t converted = 0;
  return holder.MakeWordlist(chosen, 0, converted);
}

// Writes the text, lets a word list write its cache and keeps what the
// cache's signature says.
TText MakeText(const std::string& name, const std::string& bytes) {
  TText t;
  t.path = fuzz::FuzzFolder() / name;
  std::ofstream(t.path, std::ios::binary) << bytes;
  SetUp();
  if (!CountText(t.path)) fuzz::Fail("the cache's text does not count");
  std::ifstream in(CacheOf(t.path), std::ios::binary);
  const Bytes cache{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (cache.size() < static_cast<std::size_t>(kBufferSignatureSize)) fuzz::Fail("no cache was written");
  TBufferSignature sig;
  std::copy_n(cache.begin(), kBufferSignatureSize, sig.data());
  t.size = sig.TextSize();
  t.time = sig.TextTime();
  t.fingerprint = sig.SettingsFingerprint();
  return t;
}

const std::array<TText, 2>& Texts() {
  static const std::array<TText, 2> texts = {
      MakeText(fuzz::CacheTextName(0), fuzz::CacheTextBytes(0)),
      MakeText(fuzz::CacheTextName(1), fuzz::CacheTextBytes(1)),
  };
  return texts;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Texts();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto input = fuzz::Input(data, size);
  const std::uint8_t bits = fuzz::TakeSelector(input);
  const TText& text = Texts()[bits & 1];
  Bytes cache(input.begin(), input.end());
  if (cache.size() >= static_cast<std::size_t>(kBufferSignatureSize)) {
    TBufferSignature sig;
    std::copy_n(cache.begin(), kBufferSignatureSize, sig.data());
    sig.SetTextSize(text.size);
    sig.SetTextTime(text.time);
    sig.SetSettingsFingerprint(text.fingerprint);
    if ((bits & 2) != 0) sig.SetCacheSize(static_cast<std::int64_t>(cache.size()));
    std::copy_n(sig.data(), kBufferSignatureSize, cache.begin());
  }
  {
    std::ofstream out(CacheOf(text.path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(cache.data()), static_cast<std::streamsize>(cache.size()));
  }
  SetUp();
  CountText(text.path);
  return 0;
}
