// Tag lists from outside: the user's tag files and the lists' swap files.
// The first input byte chooses:
//   bits 0-1 the list: tags to keep (0), tags to exclude (1), entities to
//            translate (2), or all three read from the same bytes (3)
//   bit 2    the rest is a swap file (1) or the user's tag file (0)
//   bit 3    the lists' code page is 932 (multi-byte) instead of 1252
//   bit 4    the sample text is UTF-16 instead of single-byte
//   bit 5    tags to ignore active ("<...>" and "[...]")
// A list that reads must save as a swap file, and what it saves must read
// back and save the very same bytes. The lists are then put in their swap
// files, loaded by the text tag handler of a word-list computation and a
// concordance, and a small tagged text is counted with them.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/stream.h"
#include "suite/general/my_types.h"
#include "suite/settings/ravelbank.h"
#include "text_input/chosen_files.h"
#include "text_input/my_tag_swap_lists.h"
#include "text_input/tag_handling_general.h"
#include "wordlist/wordlist_holder.h"

using namespace cv7;

namespace {

constexpr char16_t kSample[] =
    u"<html><head><title>T</title></head><body>\r\n<b>Bold</b> &lt;tag&gt; &eacute;t&eacute; [p] one\r\n"
    u"<media src=\"a.mp3\"> two <p class=\"x\">three</p> <br/> four <i>five</i> &#60; &#x3C; six\r\n</body></html>\r\n";

std::vector<std::uint8_t> SampleBytes(bool utf16) {
  std::vector<std::uint8_t> bytes;
  if (utf16) bytes = {0xFF, 0xFE};
  for (const char16_t* c = kSample; *c != 0; ++c) {
    bytes.push_back(static_cast<std::uint8_t>(*c & 0xFF));
    if (utf16) bytes.push_back(static_cast<std::uint8_t>(*c >> 8));
  }
  return bytes;
}

std::unique_ptr<TBaseSwapList> NewList(int kind, Word code_page) {
  switch (kind) {
    case 0:
      return std::make_unique<TTagsToKeepList>(0, code_page);
    case 1:
      return std::make_unique<TTagsToDeleteList>(0, code_page);
    default:
      return std::make_unique<TTagsToTranslateList>(0, code_page);
  }
}

std::vector<std::uint8_t> SwapBytes(const TBaseSwapList& list) {
  TMemoryStream s;
  list.SaveToStream(s);
  return s.TakeBytes();
}

// Reads the list from the input; false when it does not read.
bool ReadList(TBaseSwapList& list, bool swap_file, const std::filesystem::path& path,
              std::span<const std::uint8_t> input) {
  if (!swap_file) return list.ReadFromUserSpecifiedFile(path);
  TMemoryStream in(std::vector<std::uint8_t>(input.begin(), input.end()));
  if (list.LoadFromStream(in)) return true;
  if (list.Count() != 0) fuzz::Fail("a swap file that does not read changed the list");
  return false;
}

void CheckRoundTrip(int kind, Word code_page, const TBaseSwapList& list) {
  const std::vector<std::uint8_t> first = SwapBytes(list);
  auto back = NewList(kind, code_page);
  TMemoryStream again(first);
  if (!back->LoadFromStream(again)) fuzz::Fail("a saved tag list does not read");
  if (back->Count() != list.Count()) fuzz::Fail("a saved tag list reads back with another count");
  fuzz::FailUnlessSame("a saved tag list changes on a second save", first, SwapBytes(*back));
}

void CountSample(bool utf16) {
  const auto path = fuzz::WriteInputFile("sample.txt", SampleBytes(utf16));
  textsett_rec32 text;
  GetTextSettings(text);
  TTagsToTranslateList translations(text.LocaleId(), text.CodePage());
  TTextTagHandler tags(text.LocaleId(), text.CodePage());
  tags.ReloadTagsIfModified(&translations);
  TConcordTextTagHandler concordance_tags(text.LocaleId(), text.CodePage());
  concordance_tags.ReloadTagsIfModified(nullptr);
  TSharedChosenFilesClass chosen(false, tool_wordlist);
  if (!chosen.ToolAddAFile(fuzz::WideOf(path))) return;
  T_WholeWordlistHolder holder(lt_word_list, &translations, &tags, false, false);
  std::int32_t converted = 0;
  if (!holder.MakeWordlist(chosen, 0, converted)) return;
  TCVWordList& list = holder.WordList();
  const bool unicode = list.OperatingInUnicode();
  for (std::int32_t i = 0; i < list.Count(); ++i) list.Item(i)->MainWordOnly(unicode);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ResetForInput();
  auto input = fuzz::Input(data, size);
  const std::uint8_t bits = fuzz::TakeSelector(input);
  const bool swap_file = (bits & 0x04) != 0;
  const Word code_page = (bits & 0x08) != 0 ? 932 : 1252;
  const auto path = fuzz::WriteInputFile("tags.txt", input);
  if ((bits & 0x20) != 0) {
    SetClearingDefaultMarkup(true);
    SetIgnoreTags({u'<', u'[', 0, 0, 0, 0, u'>', u']', 0, 0, 0, 0});
  }

  const int first_kind = (bits & 3) == 3 ? 0 : bits & 3;
  const int last_kind = (bits & 3) == 3 ? 2 : bits & 3;
  bool any = false;
  for (int kind = first_kind; kind <= last_kind; ++kind) {
    auto list = NewList(kind, code_page);
    if (!ReadList(*list, swap_file, path, input)) continue;
    CheckRoundTrip(kind, code_page, *list);
    if (!list->SavedToTempfile()) fuzz::Fail("a tag list that reads does not go to its swap file");
    if (kind == 0) SetTagsWanted(true);
    if (kind == 1) SetTagsExcludeWanted(true);
    if (kind == 2) SetTagsTranslateWanted(true);
    any = true;
  }
  if (any) CountSample((bits & 0x10) != 0);
  return 0;
}
