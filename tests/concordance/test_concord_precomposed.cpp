// A concordance of a language written with combining marks finds a word
// however its marks were typed; in other languages a word typed with
// separate marks is another word unless the text settings ask for folding.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <vector>

#include "concordance/concord_holder.h"
#include "suite/settings/ravelbank.h"
#include "tests/wordlist/test_wordlist_holder_support.h"

namespace cv7 {
namespace {

namespace fs = std::filesystem;

constexpr std::array<char16_t, 6> kSyntax = {u'*', u'?', u'^', u'/', u'#', u'~'};

class ConcordPrecomposed : public wlhtest::HolderTest {
 protected:
  void SetUp() override {
    wlhtest::HolderTest::SetUp();
    SetCurrentTool(tool_concordance);
  }
  std::int32_t Lines(LCID lcid, bool require_precomposed) {
    textsett_rec32 ts;
    GetTextSettings(ts);
    ts.SetLocaleId(lcid);
    ts.SetRequirePrecomposed(require_precomposed);
    SetTextSettings(ts);
    // "Việt" precomposed, then with its dot below and circumflex typed apart.
    const fs::path text = Write("t.txt", wlhtest::Utf16LE(u"Vi\u1EC7t and vie\u0323\u0302t.\r\n"));
    auto holder =
        std::make_unique<T_WholeConcordHolder>(nullptr, nullptr, nullptr, 10, false, false, nullptr, nullptr);
    TSharedChosenFilesClass chosen(false, tool_concordance);
    EXPECT_TRUE(chosen.ToolAddAFile(wlhtest::W(text)));
    TSearchWordItems set(kSyntax, lcid);
    EXPECT_TRUE(set.AddedSearchWords(u"vi\u1EC7t"));
    std::int32_t converted = -1;
    EXPECT_TRUE(holder->MakeConcordance(chosen, set, nullptr, nullptr, converted, 0, 0));
    return holder->ConcordanceList().Count();
  }
};

TEST_F(ConcordPrecomposed, BothSpellingsAreFoundInALanguageWrittenWithCombiningMarks) {
  EXPECT_EQ(Lines(0x042A, false), 2);  // Vietnamese
  EXPECT_EQ(Lines(0x0409, false), 1);  // English: the text as it is
  EXPECT_EQ(Lines(0x0409, true), 2);   // English, folding asked for
}

}  // namespace
}  // namespace cv7
