// The source-text loader and viewer on outside bytes. The first byte picks
// the language (its code page: none, 1252, 932, 936, 949, 950) and whether
// the file is read as an enciphered text (under a fixed test key). The rest
// is loaded from a stream and from a file, which must agree; positions must
// grow with the byte offset and stay inside the text shown; the viewer then
// shows, greys and colours the text.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "components/richedit/my_file_stringlists.h"
#include "components/richedit/richedit_source_text_u.h"
#include "fuzz/fuzz_support.h"
#include "platform/stream.h"
#include "suite/general/enciphered_texts.h"

using namespace cv7;

namespace {

constexpr std::array<LCID, 6> kLanguages = {0, 0x0409, 0x0411, 0x0804, 0x0412, 0x0404};

void CheckPositions(const TCVSourceTextFileStringList& list, std::int64_t size) {
  std::int32_t last = list.RichedCharacterPosition(0);
  std::int64_t text_length = 0;
  for (const auto& line : list.Lines()) text_length += static_cast<std::int64_t>(line.size()) + 1;
  for (std::int64_t byte = 1; byte <= size && byte < 4096; ++byte) {
    const std::int32_t p = list.RichedCharacterPosition(byte);
    if (p < last) fuzz::Fail("a later byte maps to an earlier position");
    if (p > text_length + 1) fuzz::Fail("a position beyond the text");
    last = p;
  }
  const auto starts = list.source_text_para_starts();
  for (std::size_t i = 1; i < starts.size(); ++i) {
    if (starts[i] <= starts[i - 1]) fuzz::Fail("paragraph starts not ascending");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ResetForInput();
  auto input = fuzz::Input(data, size);
  const std::uint8_t selector = fuzz::TakeSelector(input);
  const LCID language = kLanguages[selector % kLanguages.size()];
  const bool enciphered = (selector & 0x80) != 0;
  std::array<std::uint8_t, kTextDecipherKeyBytes> key{};
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i);
  SetTextDecipherKey(key);

  TCVSourceTextFileStringList from_stream(language);
  from_stream.encrypted = enciphered;
  TMemoryStream stream(std::vector<std::uint8_t>(input.begin(), input.end()));
  const bool stream_ok = from_stream.LoadFromStream(stream);

  const auto file = fuzz::WriteInputFile(enciphered ? "t.CVencrypted" : "t.txt", input);
  TCVSourceTextFileStringList from_file(language);
  const bool file_ok = from_file.LoadFromFile(file);
  if (stream_ok != file_ok || from_stream.Lines() != from_file.Lines()) fuzz::Fail("stream and file loads differ");
  if (file_ok) CheckPositions(from_file, static_cast<std::int64_t>(input.size()));

  TSourceTextRichEdit viewer(nullptr, u"viewer");
  if (viewer.LoadedASourceText(file, language, nullptr, (selector & 0x40) != 0)) {
    viewer.GreyOutAnyMarkup(nullptr, nullptr);
    TSimpleSearchlist kws;
    kws.Add(u"the");
    kws.Add(u"a*", true);
    viewer.HighlightKWs(kws, nullptr);
    for (int i = 0; i < 3; ++i) viewer.GotoNextKW(false, -1);
    viewer.HighlightASourceTextWord(static_cast<std::int64_t>(input.size() / 2), 4);
  }
  ClearTextDecipherKey();
  return 0;
}
