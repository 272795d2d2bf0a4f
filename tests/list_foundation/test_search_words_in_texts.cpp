// The search syntax over real texts read by the reading pipeline, in every
// encoding and from a zip archive, at the default text settings: the table
// that docs/SEARCH-WORDS.md promises.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/unicode.h"
#include "platform/zip_archive.h"
#include "suite/general/file_routines.h"
#include "suite/general/search_engines.h"
#include "suite/settings/ravelbank.h"
#include "tests/support/test_folder.h"
#include "tests/wordlist/test_wordlist_holder_support.h"
#include "text_input/file_buf_handler.h"

namespace cv7 {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Runs the engine over each chunk of one text, as the concordance does.
class SearchingProcessor : public TBufferProcessor {
 public:
  SearchingProcessor(const TChosenFileDetailsFullRec& d, TBaseSearchItems& set, bool skip_punctuation)
      : TBufferProcessor(nullptr, nullptr, nullptr, nullptr, d, 10, false, false, true),
        set_(set),
        engine_(true, set.Locale()),
        skip_punctuation_(skip_punctuation) {
    engine_.SetSearchItems(&set_);
    hits.assign(static_cast<std::size_t>(set.Count()), 0);
    running_words.resize(static_cast<std::size_t>(set.Count()));
  }
  bool ProcessAChunkOfFile(std::int32_t, std::int32_t, std::int32_t) override {
    TSearchChunk c;
    c.text = StartOfText;
    c.kinds = WChar_Kinds_Start();
    c.length = ValidBufferCharacters();
    c.is_unicode = IsUnicode();
    c.code_page = TextSett().CodePage();
    c.file_byte_position = ChunkFilePosition();
    c.skip_punctuation = skip_punctuation_;
    engine_.PrepareForConcordancing(c, [this](TSearchAndDoEngine&, const TSearchFound_Rec& h) {
      running_words[static_cast<std::size_t>(h.sw_index)].push_back(h.stats.Field(TSearchStatsRec::kRunningWord));
      return true;
    });
    for (std::int32_t i = 0; i < set_.Count(); ++i) hits[static_cast<std::size_t>(i)] += engine_.SearchAndDo(i);
    ++chunks;
    return true;
  }
  std::vector<std::int32_t> hits;
  std::vector<std::vector<std::int32_t>> running_words;  // of each hit, per item
  int chunks = 0;

 private:
  TBaseSearchItems& set_;
  TSearchAndDoEngine engine_;
  bool skip_punctuation_;
};

TChosenFileDetailsFullRec DetailsOf(const WideString& full) {
  const std::size_t slash = full.rfind(u'/');
  TChosenFileDetailsFullRec d;
  d.folder_path = full.substr(0, slash);
  d.short_filename = full.substr(slash + 1);
  return d;
}

const WideString kText =
    u"Light, light's lights in  the\r\nend, in, the end. This and that, 1611 and 42x. Caf\u00E9 CAF\u00C9\r\n";

struct SyntaxRow {
  const char16_t* search_words;
  std::vector<std::int32_t> hits;  // per item
  bool skip_punctuation = false;
};

const std::vector<SyntaxRow>& SyntaxTable() {
  static const std::vector<SyntaxRow> rows = {
      {u"light", {2}},   // whole words, case ignored; the apostrophe ends "light's"
      {u"light*", {3}},  // "*" may match nothing
      {u"l?ght", {2}},
      {u"l?ght?", {1}},
      {u"s", {1}},                 // what follows the apostrophe is a word of its own
      {u"in the end", {1}},        // two spaces and a line break, not a comma
      {u"in the end", {2}, true},  // with punctuation skipped, the comma too
      {u"in ^ end", {1}},
      {u"this/that", {1, 1}},  // alternatives keep their own counters
      {u"#", {1}},             // a number: digits only
      {u"#x", {1}},
      {u"light~*", {0}},  // a literal "*": no word holds one
      {u"~l~ight", {2}},  // literal letters are letters
      {u"caf\u00E9", {2}},
  };
  return rows;
}

class SearchWordsInTexts : public testing::Test {
 protected:
  void SetUp() override { SetAllDefaults(); }
  void TearDown() override { SetAllDefaults(); }

  fs::path Write(const std::string& name, const Bytes& bytes) {
    const fs::path p = dir_ / name;
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return p;
  }
  std::vector<std::int32_t> Hits(const TChosenFileDetailsFullRec& d, const SyntaxRow& row) {
    TSearchWordItems set({u'*', u'?', u'^', u'/', u'#', u'~'}, 1033);
    EXPECT_TRUE(set.AddedSearchWords(row.search_words));
    SearchingProcessor p(d, set, row.skip_punctuation);
    EXPECT_TRUE(p.SetupTheBuffer());
    p.Removing_Punctuation = false;  // the concordance keeps punctuation
    EXPECT_TRUE(p.ReadAndProcess(0));
    // Each alternative keeps its own counter of stored hits in the set.
    for (std::int32_t i = 0; i < set.Count(); ++i) EXPECT_EQ(set.GetHitsFound(i), p.hits[static_cast<std::size_t>(i)]);
    return p.hits;
  }

  TestFolder folder_{"swtexts"};
  fs::path dir_ = folder_.Path();
};

Bytes Utf8(WideView text, bool bom) {
  const std::string u8 = (bom ? "\xEF\xBB\xBF" : "") + Utf16ToUtf8(text);
  return Bytes(u8.begin(), u8.end());
}

Bytes Utf16(WideView text, bool big_endian) {
  Bytes b;
  const WideString with_bom = u"\uFEFF" + WideString(text);
  for (char16_t c : with_bom) {
    const auto lo = static_cast<std::uint8_t>(c & 0xFF), hi = static_cast<std::uint8_t>(c >> 8);
    b.push_back(big_endian ? hi : lo);
    b.push_back(big_endian ? lo : hi);
  }
  return b;
}

Bytes Cp1252(WideView text) {
  Bytes b;
  for (char16_t c : text) b.push_back(static_cast<std::uint8_t>(c));  // the text is Latin-1 only
  return b;
}

TEST_F(SearchWordsInTexts, SyntaxTableInEveryEncodingAndAZip) {
  struct Text {
    const char* name;
    Bytes bytes;
  };
  const std::vector<Text> texts = {
      {"cp1252.txt", Cp1252(kText)},        {"utf8.txt", Utf8(kText, false)},    {"utf8bom.txt", Utf8(kText, true)},
      {"utf16le.txt", Utf16(kText, false)}, {"utf16be.txt", Utf16(kText, true)},
  };
  std::vector<std::pair<std::string, TChosenFileDetailsFullRec>> sources;
  for (const Text& t : texts) sources.emplace_back(t.name, DetailsOf(Write(t.name, t.bytes).u16string()));
  const fs::path zip = dir_ / "texts.zip";
  ASSERT_TRUE(AddZipEntryFromMemory(zip, u"in/zip.txt", Utf8(kText, true)));
  TChosenFileDetailsFullRec zipped = DetailsOf(ZipFileFullFileName(zip.u16string(), u"in/zip.txt"));
  zipped.zip_entry_number = 1;
  sources.emplace_back("zip", zipped);

  for (const auto& [name, details] : sources) {
    for (const SyntaxRow& row : SyntaxTable()) {
      SCOPED_TRACE(name + ": " + Utf16ToUtf8(row.search_words) + (row.skip_punctuation ? " (skip punctuation)" : ""));
      EXPECT_EQ(Hits(details, row), row.hits);
    }
  }
}

// A text read in several chunks gives the hits, and the running word
// numbers of the hits, of the same text searched as one buffer.
TEST_F(SearchWordsInTexts, ChunksGiveTheHitsOfOneBuffer) {
  static const char* const kWords[] = {"river", "stone", "light", "of", "the", "and", "mountain", "x", "quietly"};
  std::string text;
  std::uint32_t seed = 7;
  int on_line = 0;
  while (text.size() < (5u << 19)) {
    seed = seed * 1103515245u + 12345u;
    text += kWords[(seed >> 16) % 9];
    text += (++on_line % 11 == 0) ? "\r\n" : " ";
  }
  const fs::path plain = Write("big.txt", Bytes(text.begin(), text.end()));
  TSearchWordItems set({u'*', u'?', u'^', u'/', u'#', u'~'}, 1033);
  ASSERT_TRUE(set.AddedSearchWords(u"light/st*/of the/x"));
  SearchingProcessor chunked(DetailsOf(plain.u16string()), set, false);
  ASSERT_TRUE(chunked.SetupTheBuffer());
  chunked.Removing_Punctuation = false;
  ASSERT_TRUE(chunked.ReadAndProcess(0));
  ASSERT_GT(chunked.chunks, 1);

  TAdditionalSearchAndDoEngine whole(false, 1033, 1252);
  whole.SetSearchItems(&set);
  std::vector<std::vector<std::int32_t>> expected(4);
  whole.PrepareFirst(
      text.data(), static_cast<std::int32_t>(text.size()), [&expected](TSearchAndDoEngine&, const TSearchFound_Rec& h) {
        expected[static_cast<std::size_t>(h.sw_index)].push_back(h.stats.Field(TSearchStatsRec::kRunningWord));
        return true;
      });
  for (std::int32_t i = 0; i < 4; ++i) {
    whole.SearchAndDo(i);
    EXPECT_GT(expected[static_cast<std::size_t>(i)].size(), 100u);
    EXPECT_EQ(chunked.running_words[static_cast<std::size_t>(i)], expected[static_cast<std::size_t>(i)]) << i;
  }
}

// A word typed literally: every character that means something to the
// syntax is escaped.
WideString Literally(WideView word) {
  WideString out;
  for (char16_t c : word) {
    if (WideView(u"*?^/#~<>{},").find(c) != WideView::npos) out.push_back(u'~');
    out.push_back(c);
  }
  return out;
}

// Every word of the sample corpus's merged word list, searched as a search
// word over the same texts, gives exactly its frequency and its number of
// texts: the engine's words are the word list's.
class SearchWordsAgainstTheWordList : public wlhtest::HolderTest {};

TEST_F(SearchWordsAgainstTheWordList, EveryRowOfTheSampleCorpusIsFoundAsOftenAsCounted) {
  const fs::path corpus = fs::path(CV7_TEST_DATA).parent_path().parent_path() / "tools" / "sample_corpus";
  std::vector<fs::path> texts;
  for (const char* name : {"garden.txt", "harbour.txt", "cafe_utf8.txt", "lighthouse_utf16.txt"})
    texts.push_back(corpus / name);
  // The zipped texts too, each as "archive|entry".
  const fs::path zip = corpus / "town_texts.zip";
  std::vector<std::int32_t> zip_numbers(texts.size(), 0);
  std::int32_t number = 0;
  for (const TZipEntryInfo& e : ZipEntries(zip)) {
    ++number;
    if (e.name.empty() || e.name.back() == u'/') continue;
    texts.push_back(fs::path(Utf16ToUtf8(ZipFileFullFileName(zip.u16string(), e.name))));
    zip_numbers.push_back(number);
  }
  ASSERT_GT(texts.size(), 5u);
  auto holder = ComputeFiles(texts);
  const std::vector<wlhtest::Row> rows = wlhtest::RowsOf(holder->WordList());
  ASSERT_GT(rows.size(), 100u);

  TSearchWordItems set({u'*', u'?', u'^', u'/', u'#', u'~'}, 1033);
  for (const wlhtest::Row& r : rows) {
    // Numbers are counted under "#": the number syntax finds them.
    ASSERT_TRUE(set.AddedSearchWords(r.word == u"#" ? WideString(u"#") : Literally(r.word))) << r;
  }
  std::vector<std::int32_t> hits(rows.size(), 0), texts_with_hits(rows.size(), 0);
  for (std::size_t t = 0; t < texts.size(); ++t) {
    TChosenFileDetailsFullRec d = DetailsOf(texts[t].u16string());
    d.zip_entry_number = zip_numbers[t];
    SearchingProcessor reader(d, set, false);
    ASSERT_TRUE(reader.SetupTheBuffer());
    reader.Removing_Punctuation = false;
    ASSERT_TRUE(reader.ReadAndProcess(0));
    for (std::size_t i = 0; i < rows.size(); ++i) {
      hits[i] += reader.hits[i];
      if (reader.hits[i] > 0) ++texts_with_hits[i];
    }
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(hits[i], rows[i].f) << rows[i];
    EXPECT_EQ(texts_with_hits[i], rows[i].n_files) << rows[i];
  }
}

}  // namespace
}  // namespace cv7
