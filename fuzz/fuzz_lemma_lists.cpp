// Lemma, match, stop and relation-word lists: the input is a list file
// loaded by the lemmatiser. The first input byte chooses the list kind
// (bits 0-1), whether the list keeps case (bit 2) and the code page of files
// that are neither marked nor UTF-8 (bits 3-4: system, 1251, 932, 1253).
// Every word a loaded list hands out must be found in it again (unless the
// file holds a NUL character: the walks hand out zero-terminated words).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "suite/lemmatiser/corvantis_lemmatiser.h"
#include "suite/lemmatiser/lemma_list_text.h"

using namespace cv7;

namespace {

constexpr Byte kTool = 0;

bool g_words_whole = true;

void ExpectFound(WideView word, Byte kind) {
  if (g_words_whole && !word.empty() && !FoundInTheList(kTool, word, kind))
    fuzz::Fail("a word of a loaded list is not found in it");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ResetForInput();
  auto input = fuzz::Input(data, size);
  const std::uint8_t bits = fuzz::TakeSelector(input);
  const Byte kind = bits & 3;
  const std::int32_t flags = (bits & 4) != 0 ? kListKeepCase : 0;
  static constexpr std::uint16_t kCodePages[] = {0, 1251, 932, 1253};
  const std::uint16_t code_page = kCodePages[(bits >> 3) & 3];
  const auto path = fuzz::WriteInputFile("list.txt", input);

  const std::string_view bytes(reinterpret_cast<const char*>(input.data()), input.size());
  g_words_whole = DecodedListText(bytes, code_page).find(u'\0') == WideString::npos;
  if (!LoadedOne(kTool, fuzz::WideOf(path), kind, {}, {}, 1033, flags, code_page)) return 0;
  LemmatiserListDetails(kTool, kind);
  switch (kind) {
    case kLemmaListKind:
      TraverseLemmasDoing(kTool, [](WideView variant, WideView head, bool, std::int32_t, std::int32_t) {
        ExpectFound(variant, kLemmaListKind);
        ExpectFound(head, kLemmaListKind);
      });
      break;
    case kMatchListKind:
      // Patterns are not words; a look-up of each must merely run.
      TraverseMatchesDoing(kTool, [](WideView word, bool, std::int32_t, std::int32_t) {
        FoundInTheList(kTool, word, kMatchListKind);
      });
      break;
    case kStopListKind:
      TraverseStopsDoing(kTool, [](WideView word, bool, std::int32_t, std::int32_t) {
        ExpectFound(word, kStopListKind);
      });
      break;
    default:
      break;
  }
  for (WideView word : {WideView(u"THE"), WideView(u"running"), WideView(u"#1"), WideView(u"caf\u00e9")})
    FoundInTheList(kTool, word, kind);
  FoundInTheList(kTool, "the", false, kind);
  UnloadOne(kTool, kind);
  return 0;
}
