// The text decoding pipeline into a word list: the input is a text file,
// chosen and counted by the word-list holder with the tag objects a caller's
// computation uses. The first input byte chooses the settings in force:
//   bit 0    texts must be read as UTF-16
//   bit 1    tags to ignore active ("<...>" and "[...]")
//   bits 2-3 code page 1252, 1251, 932 (multi-byte) or 65001
//   bit 4    automatic sentence and paragraph markers
//   bit 5    a header cut at "</head>"
//   bit 6    only the parts between "<body>" and "</body>"
//   bit 7    short words only (2 to 5 characters), case kept, numbers and
//            lower-case cutting on
#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzz/fuzz_support.h"
#include "suite/general/my_types.h"
#include "suite/settings/ravelbank.h"
#include "text_input/chosen_files.h"
#include "text_input/my_tag_swap_lists.h"
#include "text_input/tag_handling_general.h"
#include "wordlist/wordlist_holder.h"

using namespace cv7;

namespace {

void ApplySettings(std::uint8_t bits) {
  textsett_rec32 text;
  GetTextSettings(text);
  fuzz::ApplyTextBits(text, bits);
  if ((bits & 0x20) != 0) SetEndOfTextHeader(u"</head>");
  if ((bits & 0x40) != 0) fuzz::SelectWithinBody();
  if ((bits & 0x80) != 0) {
    fuzz::KeepCaseAndNumbers(text);
    wordlist_settings_rec wordlist;
    GetWordlistSettings(wordlist);
    wordlist.SetMinWordLength(2);
    wordlist.SetMaxWordLength(5);
    SetWordlistSettings(wordlist);
  }
  SetTextSettings(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ResetForInput();
  auto input = fuzz::Input(data, size);
  ApplySettings(fuzz::TakeSelector(input));
  const auto path = fuzz::WriteInputFile("text.txt", input);

  textsett_rec32 text;
  GetTextSettings(text);
  TTagsToTranslateList translations(text.LocaleId(), text.CodePage());
  TTextTagHandler tags(text.LocaleId(), text.CodePage());
  tags.ReloadTagsIfModified(&translations);
  TSharedChosenFilesClass chosen(false, tool_wordlist);
  if (!chosen.ToolAddAFile(fuzz::WideOf(path))) return 0;
  T_WholeWordlistHolder holder(lt_word_list, &translations, &tags, false, false);
  std::int32_t converted = 0;
  if (!holder.MakeWordlist(chosen, 0, converted)) return 0;
  TCVWordList& list = holder.WordList();
  const bool unicode = list.OperatingInUnicode();
  for (std::int32_t i = 0; i < list.Count(); ++i) list.Item(i)->MainWordOnly(unicode);
  return 0;
}
