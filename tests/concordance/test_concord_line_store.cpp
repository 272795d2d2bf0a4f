// The concordance lines' shared storage: lines of a frequent word that
// overlap in their text keep their characters once, and a line read from
// the store reads, compares, saves and exports exactly as the line it was;
// a whole concordance saved with its lines shared is byte for byte the one
// saved with every line owning its characters.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "concordance/concord_holder.h"
#include "concordance/concord_line_store.h"
#include "platform/unicode.h"
#include "suite/general/stream_forms.h"
#include "suite/settings/ravelbank.h"
#include "tests/support/test_folder.h"
#include "tests/wordlist/test_wordlist_holder_support.h"

namespace cv7 {
namespace {

namespace fs = std::filesystem;

constexpr std::array<char16_t, 6> kSyntax = {u'*', u'?', u'^', u'/', u'#', u'~'};

TConcordText Owned(const std::string& text, bool unicode) {
  return TConcordText::FromWide(Utf8ToUtf16(text), unicode, 1252);
}

// Lines cut every step units along one text, width units wide.
std::vector<std::string> Cuts(const std::string& text, std::size_t width, std::size_t step) {
  std::vector<std::string> out;
  for (std::size_t at = 0; at + width <= text.size(); at += step) out.push_back(text.substr(at, width));
  return out;
}

TEST(ConcordLineStore, OverlappingLinesOfATextKeepTheirCharactersOnceInEitherMode) {
  std::string text;
  for (int i = 0; text.size() < 2000000; ++i) text += "and the word " + std::to_string(i) + " of the text. ";
  for (const bool unicode : {false, true}) {
    TConcordLineStore store;
    std::vector<TConcordText> lines;
    const std::vector<std::string> cuts = Cuts(text, 3000, 70);
    for (std::size_t i = 0; i < cuts.size(); ++i) {
      TConcordText line = Owned(cuts[i], unicode);
      store.Share(line, 1, static_cast<std::int64_t>(i * 70));
      EXPECT_TRUE(line.IsShared());
      lines.push_back(std::move(line));
    }
    for (std::size_t i = 0; i < cuts.size(); ++i) {
      ASSERT_EQ(lines[i], Owned(cuts[i], unicode)) << i;
      EXPECT_EQ(lines[i].Length(), 3000);
      EXPECT_EQ(lines[i].ToWide(1252), Utf8ToUtf16(cuts[i]));
      EXPECT_EQ(lines[i].OwnBytes(), 0u);
    }
    // About the text once (a block's worth more), not a line's copy each.
    const std::size_t unit = unicode ? 2 : 1;
    EXPECT_LE(store.Bytes(), text.size() * unit + 2 * TConcordLineStore::kBlockBytes);
    EXPECT_GT(cuts.size() * 3000 * unit, 10 * store.Bytes());
  }
}

TEST(ConcordLineStore, LinesThatDoNotContinueTheLineBeforeAreAddedWhole) {
  const std::string text(20000, 'a');
  std::string other = text;
  other[5000] = 'b';
  struct Case {
    const char* what;
    std::string second;
    std::int32_t text;
    std::int64_t position;
  };
  const std::vector<Case> cases = {
      {"another text", text.substr(100, 3000), 2, 100},
      {"cleaning made the overlap differ", other.substr(4000, 3000), 1, 4000},
      {"a line before the one before", text.substr(2000, 3000), 1, 2000},
      {"no place known", text.substr(0, 3000), 1, -1},
      {"shorter than the overlap", text.substr(3990, 5), 1, 3990},
      {"the other mode", text.substr(3990, 3000), 1, 3990},
  };
  for (const Case& c : cases) {
    TConcordLineStore store;
    // An odd number of bytes: a UTF-16 line after it starts at an even one.
    TConcordText first = Owned(text.substr(3000, 2999), false);
    store.Share(first, 1, 3000);
    const bool unicode = std::string(c.what) == "the other mode";
    TConcordText second = Owned(c.second, unicode);
    store.Share(second, c.text, c.position);
    EXPECT_TRUE(second.IsShared()) << c.what;
    EXPECT_EQ(second, Owned(c.second, unicode)) << c.what;
    EXPECT_EQ(first, Owned(text.substr(3000, 2999), false)) << c.what;
    if (unicode) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(second.Data()) % 2, 0u) << c.what;
    }
  }
}

TEST(ConcordLineStore, ASharedLineOutlivesItsStoreAndEditingItTakesACopy) {
  TConcordText line;
  {
    TConcordLineStore store;
    line = Owned("in the beginning", true);
    store.Share(line, 1, 0);
    ASSERT_TRUE(line.IsShared());
  }
  EXPECT_EQ(line.ToWide(0), u"in the beginning");
  TConcordText copy = line;
  copy.EditWide()[0] = u'I';
  EXPECT_FALSE(copy.IsShared());
  EXPECT_EQ(copy.ToWide(0), u"In the beginning");
  EXPECT_EQ(line.ToWide(0), u"in the beginning");
  EXPECT_NE(copy, line);
}

// A whole concordance of a frequent word over texts whose cleaning keeps
// every character (the King James books) and one whose cleaning folds
// spaces and line ends (CR LF, double spaces): saved as a file and as text,
// the list with its lines shared gives the same bytes as the same list once
// every line owns its characters again.
class ConcordLineStoreOutputs : public wlhtest::HolderTest {};

TEST_F(ConcordLineStoreOutputs, SavedFilesAndTextAreThoseOfOwnedLines) {
  const fs::path kjv = fs::path(CV7_TEST_DATA) / "concordance" / "kjv";
  std::string folded;
  for (int i = 0; i < 300; ++i)
    folded += "Then  the king\r\nsaid to the  people:\tthe end " + std::to_string(i) + ".\r\n";
  const fs::path crlf = Write("folded.txt", folded);
  for (const std::int32_t width : {80, 3000}) {
    SetCurrentTool(tool_concordance);
    TConcSettingsRec32 s;
    GetConcSaveRec(s);
    s.SetCharactersPerLine(static_cast<std::uint16_t>(width));
    SetConcSaveRec(s);
    T_WholeConcordHolder holder(nullptr, nullptr, nullptr, 10, false, false, nullptr, nullptr);
    TSharedChosenFilesClass chosen(false, tool_concordance);
    for (const fs::path& p : {kjv / "08_Ruth.txt", crlf, kjv / "62_1_John.txt"})
      ASSERT_TRUE(chosen.ToolAddAFile(wlhtest::W(p))) << p;
    TSearchWordItems words(kSyntax, 1033);
    ASSERT_TRUE(words.AddedSearchWords(u"the"));
    std::int32_t converted = -1;
    ASSERT_TRUE(holder.MakeConcordance(chosen, words, nullptr, nullptr, converted));
    TConcordanceList& list = holder.ConcordanceList();
    ASSERT_GT(list.Count(), 1000);
    std::int32_t shared = 0;
    for (std::int32_t i = 0; i < list.Count(); ++i) shared += list.Entry(i)->fData.conc_line.IsShared() ? 1 : 0;
    EXPECT_EQ(shared, list.Count());

    std::vector<std::uint8_t> shared_file;
    ASSERT_TRUE(holder.SaveWholeToBytes(shared_file));
    const fs::path shared_text = dir_ / ("shared" + std::to_string(width) + ".txt");
    ASSERT_TRUE(holder.SaveWholeListAsText(wlhtest::W(shared_text)));
    std::vector<WideString> shared_cells;
    for (std::int32_t i = 0; i < list.Count(); ++i) shared_cells.push_back(list.Entry(i)->GetAWordAsString(i, 1, true));

    for (std::int32_t i = 0; i < list.Count(); ++i) {
      TConcordText& line = list.Entry(i)->fData.conc_line;
      if (line.Unicode())
        line.EditWide();
      else
        line.EditNarrow();
      ASSERT_FALSE(line.IsShared());
    }
    std::vector<std::uint8_t> owned_file;
    ASSERT_TRUE(holder.SaveWholeToBytes(owned_file));
    const fs::path owned_text = dir_ / ("owned" + std::to_string(width) + ".txt");
    ASSERT_TRUE(holder.SaveWholeListAsText(wlhtest::W(owned_text)));
    EXPECT_EQ(shared_file, owned_file) << "width " << width;
    EXPECT_EQ(ReadTestFileText(shared_text), ReadTestFileText(owned_text)) << "width " << width;
    for (std::int32_t i = 0; i < list.Count(); ++i)
      ASSERT_EQ(shared_cells[static_cast<std::size_t>(i)], list.Entry(i)->GetAWordAsString(i, 1, true)) << i;
  }
}

}  // namespace
}  // namespace cv7
