// Prints the key words of a saved key-word file as the library's own reader
// gives them, one "word TAB keyness" line each (UTF-8; the keyness with the
// nine significant digits that bring a single back exactly), for the checks
// run by hand on the example caller's tables (scripts/check_user_tables.sh).
//
//   key_words_of_file FILE.kws
//
// Exit status 0 when the file was read, 1 (with the reason on standard
// error) when it was not, 2 on bad usage.
#include <cstdint>
#include <cstdio>

#include "keywords/keywords_holder.h"
#include "platform/unicode.h"
#include "suite/general/my_types.h"
#include "suite/general/wdef.h"

int main(int argc, char** argv) {
  using namespace cv7;
  if (argc != 2) {
    std::fputs("usage: key_words_of_file FILE.kws\n", stderr);
    return 2;
  }
  auto holder = T_WholeKeywordsHolder::Create({}, {}, {}, lt_key_word_list, TKeywordsHolderFlags{});
  if (!holder->ReadWholeFromFile(Utf8ToUtf16(argv[1]), tool_keywords) || !holder->KWs()) {
    std::fprintf(stderr, "%s: not read as a key-word file\n", argv[1]);
    return 1;
  }
  for (std::int32_t i = 0; i < holder->KWs()->Count(); ++i) {
    TKeyword_entry_rec r;
    holder->KWs()->KeywordData(i, r);
    std::printf("%s\t%.9g\n", Utf16ToUtf8(r.w).c_str(), static_cast<double>(r.keyness));
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
