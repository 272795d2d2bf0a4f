// Small files a user writes or edits by hand. The first input byte chooses:
//   even  the HTML entity file: every entity read must be well formed, and
//         a text of the references read (and of the input itself) has them
//         replaced without growing;
//   odd   the languages file, read with a few installed language names: a
//         file that reads must save, and what it saves must read back and
//         save the very same bytes.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "api/favourite_languages.h"
#include "fuzz/fuzz_support.h"
#include "platform/unicode.h"
#include "text_input/html_entities.h"

using namespace cv7;
namespace fs = std::filesystem;

namespace {

void EntityFile(std::span<const std::uint8_t> input) {
  const fs::path path = fuzz::WriteInputFile("html_entities.txt", input);
  TEntityRecList list;
  if (!list.LoadedFromFile(path)) return;
  WideString text;
  for (std::int32_t i = 0; i < list.Count(); ++i) {
    const TEntity_rec& e = list.Items(i).data;
    if (e.human.empty() || e.human[0] != u'&') fuzz::Fail("an entity without '&' was read");
    if (e.len != static_cast<std::int32_t>(e.human.size())) fuzz::Fail("an entity's length is not its reference's");
    if (e.char_num < 1 || e.char_num > 0x10FFFF || (e.char_num >= 0xD800 && e.char_num <= 0xDFFF))
      fuzz::Fail("an entity that is no character was read");
    if (list.CharFor(e.human) < 0) fuzz::Fail("an entity read is not found");
    text += e.human;
    text += u' ';
  }
  text += Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(input.data()), input.size()));
  const std::size_t before = text.size();
  ReplaceHTMLEntities(text, list);
  if (text.size() > before) fuzz::Fail("replacing entities made a text longer");
}

const std::vector<WideString> kInstalled = {u"English", u"German", u"French", u"Japanese"};

void LanguagesFile(std::span<const std::uint8_t> input) {
  SharedCustomSortStrings().clear();
  const fs::path path = fuzz::WriteInputFile("languages.ini", input);
  TFavouriteLangs read;
  if (!read.ReadAllFavouritesFromFile(path, kInstalled)) return;
  const fs::path first_path = fuzz::FuzzFolder() / "languages_first.ini";
  if (!read.SaveAllFavouritesToFile(first_path)) fuzz::Fail("a languages file that reads does not save");
  TFavouriteLangs back;
  if (!back.ReadAllFavouritesFromFile(first_path, kInstalled)) fuzz::Fail("a saved languages file does not read");
  if (back.Count() != read.Count()) fuzz::Fail("a saved languages file reads back with another count");
  if (back.CurrentLangNum() != read.CurrentLangNum()) fuzz::Fail("a saved languages file changes the current one");
  const fs::path second_path = fuzz::FuzzFolder() / "languages_second.ini";
  if (!back.SaveAllFavouritesToFile(second_path)) fuzz::Fail("a languages file read back does not save");
  fuzz::FailUnlessSame("a saved languages file changes on a second save", fuzz::FileBytes(first_path),
                       fuzz::FileBytes(second_path));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ResetForInput();
  auto input = fuzz::Input(data, size);
  if (fuzz::TakeSelector(input) % 2 == 0)
    EntityFile(input);
  else
    LanguagesFile(input);
  return 0;
}
