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
  static void SetLanguage(LCID lcid, bool require_precomposed) {
    textsett_rec32 ts;
    GetTextSettings(ts);
    ts.SetLocaleId(lcid);
    ts.SetRequirePrecomposed(require_precomposed);
    SetTextSettings(ts);
  }
  std::unique_ptr<T_WholeConcordHolder> Concordance(const fs::path& text, LCID lcid) {
    auto holder =
        std::make_unique<T_WholeConcordHolder>(nullptr, nullptr, nullptr, 10, false, false, nullptr, nullptr);
    TSharedChosenFilesClass chosen(false, tool_concordance);
    EXPECT_TRUE(chosen.ToolAddAFile(wlhtest::W(text)));
    TSearchWordItems set(kSyntax, lcid);
    EXPECT_TRUE(set.AddedSearchWords(u"vi\u1EC7t"));
    std::int32_t converted = -1;
    EXPECT_TRUE(holder->MakeConcordance(chosen, set, nullptr, nullptr, converted, 0, 0));
    return holder;
  }
  std::int32_t Lines(LCID lcid, bool require_precomposed) {
    SetLanguage(lcid, require_precomposed);
    // "Việt" precomposed, then with its dot below and circumflex typed apart.
    const fs::path text = Write("t.txt", wlhtest::Utf16LE(u"Vi\u1EC7t and vie\u0323\u0302t.\r\n"));
    return Concordance(text, lcid)->ConcordanceList().Count();
  }
};

TEST_F(ConcordPrecomposed, BothSpellingsAreFoundInALanguageWrittenWithCombiningMarks) {
  EXPECT_EQ(Lines(0x042A, false), 2);  // Vietnamese
  EXPECT_EQ(Lines(0x0409, false), 1);  // English: the text as it is
  EXPECT_EQ(Lines(0x0409, true), 2);   // English, folding asked for
}

// A line read again from its text, wider, is folded as it was when found:
// its hit is found again and the first read's characters sit at its centre.
TEST_F(ConcordPrecomposed, ALineReadAgainFromItsTextIsFoldedAsAtFirst) {
  WideString body;
  for (int i = 0; i < 40; ++i) body += u"ca\u0300 phe\u0302 ";
  body += u"vie\u0323\u0302t ";
  for (int i = 0; i < 40; ++i) body += u"pho\u031B\u0309 ";
  const fs::path text = Write("decomposed.txt", wlhtest::Utf16LE(body));
  const struct {
    LCID lcid;
    bool require;
  } cases[] = {{0x042A, false}, {0x0409, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lcid);
    SetLanguage(c.lcid, c.require);
    auto holder = Concordance(text, c.lcid);
    ASSERT_EQ(holder->ConcordanceList().Count(), 1);
    const TConcordEntryRec first = holder->ConcordanceList().Entry(0)->fData;
    const TConcordEntryRec again = holder->ConcordData(0, true);
    ASSERT_EQ(again.conc_line_chars, first.conc_line_chars + 2000) << "the line was read again";
    const WideString narrow = first.conc_line.ToWide(0);
    const WideString wide = again.conc_line.ToWide(0);
    ASSERT_GE(again.midpoint, first.midpoint);
    EXPECT_EQ(wide.substr(static_cast<std::size_t>(again.midpoint - first.midpoint), narrow.size()), narrow);
    EXPECT_EQ(wide.find(u'\u0302'), WideString::npos) << "no mark is left apart";
  }
}

}  // namespace
}  // namespace cv7
