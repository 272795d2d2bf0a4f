// Search words from outside: a search-word set's stream form (as a
// concordance file carries it) and a file of search words, then the engine
// over the input as text with the kinds of the reading pipeline.
// First byte: bit 0 picks the stream (1) or the file (0); bit 1 makes the
// text UTF-16; bit 2 lets punctuation separate a phrase's words.
// A set read from the stream must save and read again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/char_types.h"
#include "platform/stream.h"
#include "suite/general/search_engines.h"
#include "suite/general/search_word_items.h"

using namespace cv7;

namespace {

constexpr std::array<char16_t, 6> kDefaultSyntax = {u'*', u'?', u'^', u'/', u'#', u'~'};

void ReadStream(TSearchWordItems& set, std::span<const std::uint8_t> bytes) {
  TMemoryStream in(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  if (!set.ReadFromStream(in)) return;
  TMemoryStream first;
  set.SaveToStream(first);
  TSearchWordItems again(kDefaultSyntax);
  TMemoryStream back(first.Bytes());
  if (!again.ReadFromStream(back)) fuzz::Fail("a search-word set does not read back what it wrote");
  TMemoryStream second;
  again.SaveToStream(second);
  fuzz::FailUnlessSame("search-word set saved again", first.Bytes(), second.Bytes());
}

// The input as a chunk: its bytes (or UTF-16 units) with kinds made from
// the characters, every tenth byte of the input also giving a pipeline kind.
void SearchOver(TSearchWordItems& set, std::span<const std::uint8_t> bytes, bool unicode, bool skip) {
  if (set.Count() == 0) return;
  WideString wide;
  std::vector<Word> kinds;
  TSearchChunk c;
  if (unicode) {
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
      wide.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
    kinds.resize(wide.size());
    CharTypes1(wide.data(), wide.size(), kinds.data());
    c.text = wide.data();
  } else {
    kinds.resize(bytes.size());
    CharTypes1Ansi(65001, reinterpret_cast<const char*>(bytes.data()), bytes.size(), kinds.data());
    c.text = bytes.data();
    c.code_page = 65001;
  }
  const Word pipeline[] = {0x0800, 0x0801, 0x880E, 0x880F, 0x8800, 0x8815, C1_DEFINED};
  for (std::size_t i = 0; i < kinds.size(); i += 10) kinds[i] = pipeline[bytes[i] % 7];
  c.kinds = kinds.data();
  c.length = static_cast<std::int32_t>(kinds.size());
  c.is_unicode = unicode;
  c.skip_punctuation = skip;
  c.file_size = static_cast<std::int64_t>(bytes.size());
  TSearchAndDoEngine engine(unicode, set.Locale());
  engine.SetSearchItems(&set);
  const auto end = static_cast<const std::uint8_t*>(c.text) + kinds.size() * (unicode ? 2 : 1);
  engine.PrepareForConcordancing(c, [&](TSearchAndDoEngine&, const TSearchFound_Rec& h) {
    const auto* hit = static_cast<const std::uint8_t*>(h.hit);
    if (h.length <= 0 || hit + h.length * (unicode ? 2 : 1) > end) fuzz::Fail("a hit outside its buffer");
    return true;
  });
  for (std::int32_t i = 0; i < set.Count(); ++i) engine.SearchAndDo(i);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ResetForInput();
  if (size == 0) return 0;
  const std::uint8_t mode = data[0];
  const std::span<const std::uint8_t> rest = fuzz::Input(data + 1, size - 1);
  TSearchWordItems set(kDefaultSyntax);
  if ((mode & 1) != 0)
    ReadStream(set, rest);
  else
    set.LoadFromFile(fuzz::WriteInputFile("words.txt", rest), 3);
  SearchOver(set, rest, (mode & 2) != 0, (mode & 4) != 0);
  return 0;
}
