// Enciphered texts (".CVencrypted") under a fixed test key: the input is
// taken as an enciphered file (deciphered whole, in place and from a file),
// as plain text to encipher and decipher again, and as a text file chosen
// for a word list with a host's decipher hook that uses the suite's scheme.
// What the in-place form leaves must agree with the whole form: the same
// plain text on success, nothing but zeros after the mark on failure.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "suite/general/enciphered_texts.h"
#include "suite/general/my_types.h"
#include "text_input/chosen_files.h"
#include "text_input/file_buf_handler.h"
#include "wordlist/wordlist_holder.h"

using namespace cv7;

namespace {

using Bytes = std::vector<std::uint8_t>;

void SetTestKey() {
  std::array<std::uint8_t, kTextDecipherKeyBytes> key{};
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i);
  SetTextDecipherKey(key);
}

// The scheme behind the reader's hook: the file rebuilt from the mark the
// reader found and the bytes after it, deciphered, and the plain text put
// back with spaces where the tag was.
bool DecipherWithTheSuiteScheme(WideView mark, std::span<std::uint8_t> text) {
  Bytes file = {0xFF, 0xFE};
  for (char16_t c : mark) {
    file.push_back(static_cast<std::uint8_t>(c & 0xFF));
    file.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  file.resize(kEncipheredTextOffset, 0);
  file.insert(file.end(), text.begin(), text.end());
  Bytes plain;
  if (!DecipherText(file, plain)) return false;
  std::fill(std::copy(plain.begin(), plain.end(), text.begin()), text.end(), std::uint8_t{' '});
  return true;
}

void DecipherEveryWay(std::span<const std::uint8_t> input) {
  IsEncipheredTextFile(input);
  if (input.size() > kEncipheredMarkOffset) {
    IsEncipheredTextHeader(input.subspan(kEncipheredMarkOffset));
    EncipheredTextMarkText(input.subspan(kEncipheredMarkOffset));
  }
  Bytes whole;
  const bool ok = DecipherText(input, whole);
  Bytes staged(input.begin(), input.end());
  std::size_t plain_size = 0;
  if (StagedIsIt(staged, plain_size) != ok) fuzz::Fail("the in-place and whole decipherings disagree");
  if (ok) {
    if (plain_size != whole.size() ||
        !std::equal(whole.begin(), whole.end(), staged.begin() + kEncipheredTextOffset))
      fuzz::Fail("the in-place deciphering gives another text");
  } else if (staged.size() > kEncipheredTextOffset &&
             std::any_of(staged.begin() + kEncipheredTextOffset, staged.end(), [](std::uint8_t b) { return b != 0; })) {
    fuzz::Fail("a failed in-place deciphering leaves bytes behind");
  }
  Bytes from_file;
  if (DecipherTextFile(fuzz::WriteInputFile("whole.CVencrypted", input), from_file) != ok || from_file != whole)
    fuzz::Fail("deciphering the file differs from deciphering its bytes");
}

void EncipherAndBack(std::span<const std::uint8_t> input) {
  std::array<std::uint8_t, kEncipheredNonceBytes> nonce{};
  std::copy_n(input.begin(), std::min(input.size(), nonce.size()), nonce.begin());
  Bytes file, plain;
  if (!EncipherTextBytes(input, nonce, file)) fuzz::Fail("a small text cannot be enciphered");
  if (!DecipherText(file, plain) || !std::equal(plain.begin(), plain.end(), input.begin(), input.end()))
    fuzz::Fail("an enciphered text does not decipher to itself");
}

void CountAsAText(std::span<const std::uint8_t> input) {
  const auto path = fuzz::WriteInputFile("text.CVencrypted", input);
  TSharedChosenFilesClass chosen(false, tool_wordlist);
  if (!chosen.ToolAddAFile(fuzz::WideOf(path))) return;
  T_WholeWordlistHolder holder(lt_word_list, nullptr, nullptr, false, false);
  std::int32_t converted = 0;
  holder.MakeWordlist(chosen, 0, converted);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetTestKey();
  SetDecipherHook(DecipherWithTheSuiteScheme);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ResetForInput();
  const auto input = fuzz::Input(data, size);
  DecipherEveryWay(input);
  EncipherAndBack(input);
  CountAsAText(input);
  return 0;
}
