// Texts of languages written with combining marks are read in their
// precomposed form whatever the text settings' precomposed switch says, so
// that a word typed with separate marks counts with the same word typed
// precomposed; texts of other languages are read as they are.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/wordlist/test_wordlist_holder_support.h"
#include "text_input/text_reader_host.h"

namespace cv7::wlhtest {
namespace {

// "Việt" precomposed, then with its two marks typed separately (dot below,
// then circumflex), then a word without marks.
const WideString kText = u"Vi\u1EC7t vie\u0323\u0302t nam\r\n";
const WideString kPrecomposed = u"VI\u1EC6T";
const WideString kDecomposed = u"VIE\u0323\u0302T";

void UseLanguage(LCID lcid, bool require_precomposed) {
  textsett_rec32 ts;
  GetTextSettings(ts);
  ts.SetLocaleId(lcid);
  ts.SetRequirePrecomposed(require_precomposed);
  SetTextSettings(ts);
}

std::vector<std::pair<WideString, std::int32_t>> Counts(TCVWordList& list) {
  std::vector<std::pair<WideString, std::int32_t>> out;
  for (const Row& r : RowsOf(list)) out.emplace_back(r.word, r.f);
  std::sort(out.begin(), out.end());
  return out;
}

TEST_F(HolderTest, DecomposedMarksCountAsThePrecomposedWordInLanguagesWrittenWithThem) {
  struct Case {
    const char* what;
    LCID lcid;
    bool require_precomposed;
    std::vector<std::pair<WideString, std::int32_t>> counts;
  };
  const std::vector<Case> cases = {
      {"Vietnamese", 0x042A, false, {{u"NAM", 1}, {kPrecomposed, 2}}},
      {"Vietnamese, precomposed asked for", 0x042A, true, {{u"NAM", 1}, {kPrecomposed, 2}}},
      // Other languages keep what the text holds unless asked.
      {"English", 0x0409, false, {{u"NAM", 1}, {kDecomposed, 1}, {kPrecomposed, 1}}},
      {"English, precomposed asked for", 0x0409, true, {{u"NAM", 1}, {kPrecomposed, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UseLanguage(c.lcid, c.require_precomposed);
    auto counts = Counts(ComputeFiles({Write("t.txt", Utf16LE(kText))})->WordList());
    auto expected = c.counts;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(counts, expected);
  }
}

TEST(PrecomposedCharactersWanted, FollowsTheSwitchOrTheLanguage) {
  const struct {
    LCID lcid;
    bool require;
    bool wanted;
  } cases[] = {
      {0x0409, false, false}, {0x0409, true, true}, {0x041E, false, true},
      {0x0439, false, true},  {0x040D, true, true}, {0x040C, false, false},
  };
  for (const auto& c : cases) {
    textsett_rec32 ts;
    ts.SetLocaleId(c.lcid);
    ts.SetRequirePrecomposed(c.require);
    EXPECT_EQ(PrecomposedCharactersWanted(ts), c.wanted) << c.lcid << " " << c.require;
  }
}

}  // namespace
}  // namespace cv7::wlhtest
