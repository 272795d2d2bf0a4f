// The word list's buffer processor: whole texts read through the pipeline
// into the counting tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/temp_folder.h"
#include "suite/general/mykpsmall.h"
#include "suite/general/wdef.h"
#include "tests/support/test_folder.h"
#include "tests/wordlist/test_wordlist_tree_support.h"

namespace cv7 {
namespace {

using namespace wltest;
namespace fs = std::filesystem;

// Fixture that writes a text to a folder of its own and counts it through TWordlistBufferProcessor
// into a tree whose holder is the FakeHost. Settings go back to their defaults before and after a
// test, so what one test changes does not reach the next.
class WordlistProcessorTest : public testing::Test {
 protected:
  void SetUp() override {
    SetAllDefaults();
    panic_mode = 0;
  }
  void TearDown() override {
    SetAllDefaults();
  }
  // Binary mode matters: line breaks written as CR LF and the zero bytes of UTF-16 must reach the
  // file unchanged, since the tests count bytes. The stream is a temporary, so the file is closed
  // before the path is returned.
  fs::path Write(const std::string& name, const std::string& bytes) {
    const fs::path p = dir_ / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  // Sets just the two name parts the tests compare with; size, date and zip entry number keep
  // their defaults.
  static TChosenFileDetailsFullRec Details(const fs::path& p) {
    TChosenFileDetailsFullRec d;
    d.folder_path = p.parent_path().u16string();
    d.short_filename = p.filename().u16string();
    return d;
  }
  // Counts one text as text number 1 of the tree.
  bool Count(TWordlistTree& tree, const fs::path& p) {
    // Only the per-text counters start afresh here. host.running and the overall record are left
    // as they are, so a test that expects exact totals counts one text per host.
    tree.Clearables = TWLTree_rec{};
    tree.Clearables.file_number = 1;
    TWordlistBufferProcessor proc(host, 0, tree, nullptr, Details(p), false, true);
    // A false result reaches the caller's ASSERT_TRUE, which ends the test before empty rows are
    // looked at.
    if (!proc.SetupTheBuffer()) return false;
    return proc.ReadAndProcess(1);
  }

  FakeHost host;
  TestFolder folder_{"wlbp"};
  // Built from folder_, so it has to be declared after it: members are initialised in the order of
  // their declaration.
  fs::path dir_ = folder_.Path();
};

TEST_F(WordlistProcessorTest, CaseInsensitiveListWithNumbersLeftOut) {
  host.ts.SetNumbersIncluded(false);
  host.basis = 500;
  // 16 bytes and four tokens. Both numbers fall on the one row "#" with frequency 2, which leaves
  // three types: "#", "AND" and "IN".
  const fs::path p = Write("t.txt", "in 1999 and 2000");
  TWordlistTree tree(host, {}, TOne_text_stats_rec{});
  tree.Seed_Tree();
  ASSERT_TRUE(Count(tree, p));
  tree.Traverse();
  ASSERT_EQ(host.sink.rows.size(), 3u);
  EXPECT_EQ(host.sink.rows[0].w_a, "#");
  EXPECT_EQ(host.sink.rows[0].f, 2);
  EXPECT_EQ(host.sink.rows[1].w_a, "AND");
  EXPECT_EQ(host.sink.rows[1].f, 1);
  EXPECT_EQ(host.sink.rows[2].w_a, "IN");
  EXPECT_EQ(host.sink.rows[2].f, 1);
  // Four running words, two of them words of the text.
  EXPECT_EQ(host.running, 4);
  EXPECT_EQ(tree.Clearables.wd_contagems[0], 2);
  EXPECT_EQ(tree.Clearables.numbers_removed_count, 2);
  EXPECT_EQ(tree.ftemp_stats.tokens, 4);
  EXPECT_EQ(tree.fOverall_Stats.tokens, 4);
  EXPECT_EQ(tree.fOverall_Stats.types, 3);
  EXPECT_EQ(tree.fOverall_Stats.text_size, 16u);
  EXPECT_EQ(tree.fOverall_Stats.text_number, 1);
  EXPECT_EQ(tree.ftemp_stats.sttr_basis, 500);
  EXPECT_EQ(tree.ftemp_stats.file_name, (dir_ / "t.txt").u16string());
}

TEST_F(WordlistProcessorTest, UTF16TextTurnsTheTreeToUTF16) {
  // The literal is split after FE because the "d" that follows is a hexadecimal digit and would be
  // read as part of the escape. The length is given because the text holds zero bytes: 2 for the
  // mark and 7 characters of 2 bytes make 16.
  const fs::path p = Write("u.txt", std::string("\xFF\xFE" "d\0o\0g\0 \0c\0a\0t\0", 16));
  TWordlistTree tree(host, {}, TOne_text_stats_rec{});
  ASSERT_TRUE(Count(tree, p));
  EXPECT_TRUE(tree.IsUnicode());
  EXPECT_TRUE(host.text_mode);
  tree.Traverse();
  ASSERT_EQ(host.sink.rows.size(), 2u);
  // The rows come in sorted order, not in the order of the text, and upper-cased under the default
  // settings.
  EXPECT_EQ(host.sink.rows[0].w, u"CAT");
  EXPECT_EQ(host.sink.rows[1].w, u"DOG");
}

TEST_F(WordlistProcessorTest, TextReadInChunksCountsLikeOneBuffer) {
  // About 5 MiB of lower-case words, spaces and line breaks: three chunks.
  static const char* const kWords[] = {"the", "of", "and", "corpus", "words", "which", "between",
                                       "analysis", "is", "a", "text", "frequency", "x"};
  std::string text;
  std::uint32_t seed = 7;
  int on_line = 0;
  while (text.size() < (5u << 20)) {
    // A generator with a fixed seed, wrapping in 32 bits, gives the same text in each run. The
    // word is picked from the higher bits, as the low bits of such a generator repeat after a
    // short period.
    seed = seed * 1103515245u + 12345u;
    text += kWords[(seed >> 16) % 13];
    text += (++on_line % 13 == 0) ? "\r\n" : " ";
  }
  host.ws.SetCaseSensitive(true);  // no capitalising: the direct run sees the same text
  host.ws.SetTypeTokenBasis(1000);
  const auto divisions = ComputedByteDivisions(8, static_cast<std::int64_t>(text.size()));

  const fs::path p = Write("big.txt", text);
  TWordlistTree chunked(host, divisions, TOne_text_stats_rec{});
  ASSERT_TRUE(Count(chunked, p));
  chunked.Traverse();
  // Copies of the chunked run's results, to be held against a second tree that gets the same text
  // in one call.
  const std::vector<Row> rows = host.sink.rows;
  const std::int32_t running = host.running;
  const TOne_text_stats_rec stats = chunked.ftemp_stats;

  FakeHost direct_host;
  direct_host.ws = host.ws;
  TWordlistTree direct(direct_host, divisions, TOne_text_stats_rec{});
  // Feeding the tree directly goes round Count, so the text number has to be set by hand.
  direct.Clearables.file_number = 1;
  BufferA(text).Feed(direct);
  direct.Traverse();

  ASSERT_EQ(rows.size(), direct_host.sink.rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].w_a, direct_host.sink.rows[i].w_a);
    EXPECT_EQ(rows[i].f, direct_host.sink.rows[i].f);
    EXPECT_FLOAT_EQ(rows[i].dispersion, direct_host.sink.rows[i].dispersion);
  }
  EXPECT_EQ(running, direct_host.running);
  EXPECT_EQ(stats.sttr_chunks, direct.ftemp_stats.sttr_chunks);
  EXPECT_FLOAT_EQ(stats.sttr_mean, direct.ftemp_stats.sttr_mean);
  for (int len = 0; len <= 50; ++len) EXPECT_EQ(stats.word_lengths[len], direct.ftemp_stats.word_lengths[len]);
  EXPECT_EQ(stats.tokens, running);
  EXPECT_GT(rows[0].dispersion, 0.9f);  // evenly spread words
}

// A word longer than a chunk is one token, however many chunks it spans:
// the length rule cuts it once.
TEST_F(WordlistProcessorTest, AWordLongerThanAChunkIsOneToken) {
  const std::string letters(5u << 20, 'q');  // three chunks without a boundary anywhere
  const fs::path p = Write("long.txt", "first " + letters + " last");
  TWordlistTree tree(host, {}, TOne_text_stats_rec{});
  ASSERT_TRUE(Count(tree, p));
  tree.Traverse();
  ASSERT_EQ(host.sink.rows.size(), 3u);
  EXPECT_EQ(host.sink.rows[0].w_a, "FIRST");
  EXPECT_EQ(host.sink.rows[1].w_a, "LAST");
  // 49 letters and the "+" make 50 characters. If the pieces from the three chunks were cut one by
  // one, there would be more than one token, or another frequency than 1.
  EXPECT_EQ(host.sink.rows[2].w_a, std::string(49, 'Q') + "+");
  EXPECT_EQ(host.sink.rows[2].f, 1);
  EXPECT_EQ(host.running, 3);
  EXPECT_EQ(tree.Clearables.wd_contagems[0], 3);
  EXPECT_EQ(tree.ftemp_stats.tokens, 3);
}

// Words of 30,000 letters across each chunk's end (no boundary near it, so
// the chunk is kept whole and ends inside the word) count as they do when
// the whole text is one buffer.
TEST_F(WordlistProcessorTest, WordsAcrossChunkEndsCountAsInOneBuffer) {
  static const char* const kWords[] = {"the", "of", "and", "corpus", "words", "x", "frequency"};
  for (const bool utf16 : {false, true}) {
    SCOPED_TRACE(utf16 ? "UTF-16" : "single-byte");
    // A new host for the second pass; otherwise the sink would still hold the single-byte rows and
    // running would go on from the old total.
    host = FakeHost();
    host.ws.SetCaseSensitive(true);
    // Chunk ends, in units of the text: the file's bytes are cut every
    // kChunkBytes (a UTF-16 text's first two bytes are its mark).
    const std::size_t unit = utf16 ? 2 : 1;
    const std::size_t first_end = (kChunkBytes - (utf16 ? 2 : 0)) / unit;
    const std::size_t text_units = (5u << 20) / unit;
    std::string text;
    std::uint32_t seed = 3;
    char long_letter = 'a';
    while (text.size() < text_units) {
      // The end of the first chunk while the text is shorter than that, then the end of the
      // second.
      const std::size_t next_end = first_end + (text.size() >= first_end ? kChunkBytes / unit : 0);
      // True in the last 15,000 units before a chunk's end. A word of 30,000 letters started there
      // runs at least 15,000 letters past the end, so it must span it. Its new length then moves
      // next_end on, and the next long word gets the next letter.
      if (text.size() + 15000 >= next_end && text.size() < next_end) {
        text += std::string(30000, long_letter++) + " ";
        continue;
      }
      seed = seed * 1103515245u + 12345u;
      text += kWords[(seed >> 16) % 7];
      text += (seed >> 8) % 9 == 0 ? "\r\n" : " ";
    }
    std::string bytes;
    if (utf16) {
      bytes = "\xFF\xFE";
      // A low byte and a zero high byte make an ASCII letter in little-endian UTF-16. The braces
      // build a string of these two characters; with parentheses the first argument would be a
      // repeat count.
      for (char c : text) bytes += std::string{c, '\0'};
    } else {
      bytes = text;
    }
    const fs::path p = Write(utf16 ? "u16.txt" : "sb.txt", bytes);
    TWordlistTree chunked(host, {}, TOne_text_stats_rec{});
    ASSERT_TRUE(Count(chunked, p));
    chunked.Traverse();

    FakeHost direct_host;
    direct_host.ws = host.ws;
    TWordlistTree direct(direct_host, {}, TOne_text_stats_rec{});
    direct.Clearables.file_number = 1;
    if (utf16)
      Buffer(WideString(text.begin(), text.end())).Feed(direct);
    else
      BufferA(text).Feed(direct);
    direct.Traverse();

    ASSERT_EQ(host.sink.rows.size(), direct_host.sink.rows.size());
    ASSERT_EQ(host.sink.rows.size(), 9u);  // the seven words and two long ones
    for (std::size_t i = 0; i < host.sink.rows.size(); ++i) {
      EXPECT_EQ(host.sink.rows[i].w, direct_host.sink.rows[i].w);
      EXPECT_EQ(host.sink.rows[i].w_a, direct_host.sink.rows[i].w_a);
      EXPECT_EQ(host.sink.rows[i].f, direct_host.sink.rows[i].f) << i;
    }
    EXPECT_EQ(host.running, direct_host.running);
    EXPECT_EQ(chunked.Clearables.wd_contagems, direct.Clearables.wd_contagems);
    for (int len = 0; len <= 50; ++len)
      EXPECT_EQ(chunked.ftemp_stats.word_lengths[len], direct.ftemp_stats.word_lengths[len]) << len;
  }
}

}  // namespace
}  // namespace cv7
