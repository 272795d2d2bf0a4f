/*
 * Runs whole texts through the buffer reader and checks what reaches a tool: the chunks, the
 * character kinds, the encoding flags and the memory held. Most tests write a file, describe it in
 * a details record and hand that to a small processor whose ProcessAChunkOfFile keeps or measures
 * what it is given. SetupTheBuffer has to come before ReadAndProcess, and a test changes options
 * between the two. Settings outlive a processor and can affect the next one, so the fixture
 * restores the defaults around each test. The cut position, the encoding guesses and the UTF-8
 * verdict are also called directly on short byte strings.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/char_types.h"
#include "platform/code_pages.h"
#include "platform/dialog_service.h"
#include "platform/scoped_value.h"
#include "platform/temp_folder.h"
#include "platform/unicode.h"
#include "platform/zip_archive.h"
#include "suite/general/file_routines.h"
#include "suite/general/logging_utilities.h"
#include "suite/settings/ravelbank.h"
#include "tests/platform/test_zip_archive_bomb.h"
#include "tests/support/test_folder.h"
#include "text_input/chunk_encoding.h"
#include "text_input/chunk_stream.h"
#include "text_input/file_buf_handler.h"

namespace cv7 {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Records every chunk handed to the tool.
class CapturingProcessor : public TBufferProcessor {
 public:
  using TBufferProcessor::TBufferProcessor;
  std::vector<WideString> chunks;
  std::vector<std::vector<Word>> kinds;
  // Off unless a test asks, because the kinds take two bytes for every character and some texts
  // here run to megabytes.
  bool keep_kinds = false;
  bool terminated = true;  // every buffer ended with a zero and two zero kinds

  bool ProcessAChunkOfFile(std::int32_t, std::int32_t, std::int32_t) override {
    chunks.push_back(BufferAsWide());
    // A count of characters, not bytes, so it is also the index of the closing zero and of the
    // first closing kind.
    const std::int32_t n = ValidBufferCharacters();
    const Word* k = WChar_Kinds_Start();
    // StartOfText has no character type of its own; IsUnicode decides whether the buffer is read
    // as 16-bit units or as single bytes.
    const bool zero = IsUnicode() ? static_cast<const char16_t*>(StartOfText)[n] == 0
                                  : static_cast<const char*>(StartOfText)[n] == 0;
    // Once false it stays false, so one check after the run covers every chunk.
    terminated = terminated && zero && k[n] == 0 && k[n + 1] == 0;
    // Copies two entries beyond the text, so the expected lists in the tests end in two zeros.
    if (keep_kinds) kinds.emplace_back(k, k + n + 2);
    return true;
  }
  WideString Joined() const {
    WideString all;
    for (const auto& c : chunks) all += c;
    return all;
  }
};

class FileBufHandlerTest : public testing::Test {
 protected:
  void SetUp() override {
    SetAllDefaults();
  }
  void TearDown() override {
    SetAllDefaults();
  }

  // Binary mode keeps zeros and line ends as given. The stream is a temporary that closes at the
  // end of its statement, so the file is complete when the path is returned.
  fs::path Write(const std::string& name, const Bytes& bytes) {
    const fs::path p = dir_ / name;
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<std::streamsize>(bytes.size()));
    return p;
  }

  static TChosenFileDetailsFullRec Details(const fs::path& p) { return DetailsOf(p); }

 public:
  // Public because ReadAfter, a free function outside the fixture, needs it as well.
  static TChosenFileDetailsFullRec DetailsOf(const fs::path& p) {
    TChosenFileDetailsFullRec d;
    d.folder_path = p.parent_path().u16string();
    d.short_filename = p.filename().u16string();
    return d;
  }

 protected:
  // Sets up and reads one text; tweak runs between the two.
  std::unique_ptr<CapturingProcessor> Run(const TChosenFileDetailsFullRec& d, bool& ok,
                                          const std::function<void(CapturingProcessor&)>& tweak = {}) {
    auto p = std::make_unique<CapturingProcessor>(nullptr, nullptr, nullptr, nullptr, d, 0, false, false, true);
    // After this line ok tells whether setup worked, and further down whether the read did too; a
    // failed setup skips the read. The processor is returned either way, so a test can check that
    // it received no chunk.
    ok = p->SetupTheBuffer();
    p->Removing_Punctuation = false;  // keep the text as it was written
    // Runs after setup, so a value set here is the one in force during the read.
    if (tweak) tweak(*p);
    if (ok) ok = p->ReadAndProcess(0);
    return p;
  }
  std::unique_ptr<CapturingProcessor> Run(const fs::path& path, bool& ok,
                                          const std::function<void(CapturingProcessor&)>& tweak = {}) {
    return Run(Details(path), ok, tweak);
  }

  // Declared before dir_, which is initialised from it.
  TestFolder folder_{"fbh"};
  fs::path dir_ = folder_.Path();
};

// The same as Write in the fixture, for helpers and tests that already have a full path.
void Put(const fs::path& p, const Bytes& bytes) {
  std::ofstream(p, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Deterministic text of words, spaces and line breaks.
WideString MakeText(std::size_t min_units, const std::vector<WideString>& words) {
  WideString text;
  std::uint32_t seed = 12345;
  int on_line = 0;
  while (text.size() < min_units) {
    // A linear congruential generator with a fixed seed, so every run builds the same text. The
    // word is picked from the upper bits, because the low bits of such a generator repeat after a
    // few steps.
    seed = seed * 1103515245u + 12345u;
    text += words[(seed >> 16) % words.size()];
    // Every eleventh word ends a line, so a control character is never far away when a chunk looks
    // for a place to end.
    if (++on_line == 11) {
      text += u"\r\n";
      on_line = 0;
    } else {
      text += u' ';
    }
  }
  return text;
}

// Writes é (00E9) as E9 00 or, big-endian, as 00 E9. The mark is optional, so the same text can
// also test the guess made without one.
Bytes Utf16Bytes(WideView text, bool big_endian, bool bom) {
  Bytes out;
  if (bom) out = big_endian ? Bytes{0xFE, 0xFF} : Bytes{0xFF, 0xFE};
  for (char16_t c : text) {
    const auto lo = static_cast<std::uint8_t>(c & 0xFF), hi = static_cast<std::uint8_t>(c >> 8);
    out.push_back(big_endian ? hi : lo);
    out.push_back(big_endian ? lo : hi);
  }
  return out;
}

Bytes Utf8Bytes(WideView text, bool signature) {
  Bytes out = signature ? Bytes{0xEF, 0xBB, 0xBF} : Bytes{};
  const std::string s = Utf16ToUtf8(text);
  out.insert(out.end(), s.begin(), s.end());
  return out;
}

// Works for texts whose characters exist in code page 1252; the callers pass Latin letters alone,
// one byte each.
Bytes SingleBytes(WideView text) {
  const std::string s = WideToCodePage(1252, text);
  return Bytes(s.begin(), s.end());
}

// --- chunks ---------------------------------------------------------------------------------

struct ChunkCase {
  // One text to build and how it should fall into chunks. The size is given in UTF-16 units, so
  // the number of bytes depends on the encoding.
  const char* name;
  std::function<Bytes(WideView)> encode;
  std::size_t units;
  std::vector<WideString> words;
  std::size_t chunks;          // expected count
  bool boundary_at_control;    // every later chunk starts with a code <= 31
};

TEST_F(FileBufHandlerTest, ChunksEndAtBoundariesAndRejoinToTheText) {
  const std::vector<WideString> latin = {u"the", u"caf\u00e9", u"word", u"of", u"na\u00efve", u"text"};
  // Takes in characters of one, two, three and four UTF-8 bytes and a surrogate pair, so a cut at
  // a fixed byte count would sooner or later split one.
  const std::vector<WideString> mixed = {u"the", u"caf\u00e9", u"\u65e5\u672c\u8a9e", u"\U0001F600x", u"word"};
  const ChunkCase cases[] = {
      {"single-byte 5 MiB", SingleBytes, 5u << 20, latin, 3, true},
      {"UTF-8 with signature 5 MiB", [](WideView t) { return Utf8Bytes(t, true); }, 3500000, mixed, 3, true},
      {"UTF-16 big-endian 5 MiB", [](WideView t) { return Utf16Bytes(t, true, true); }, (5u << 20) / 2, mixed,
       3, true},
      // No control character or space anywhere: cuts must still fall
      // between whole characters.
      {"UTF-8 without spaces", [](WideView t) { return Utf8Bytes(t, true); }, 900000, {u"\u65e5\u65e5\u00e9"}, 2,
       false},
      {"UTF-16 pairs without spaces", [](WideView t) { return Utf16Bytes(t, false, true); }, 1200000,
       {u"\U0001F600"}, 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WideString text = MakeText(c.units, c.words);
    if (!c.boundary_at_control) {
      // One run of the words without separators.
      WideString run;
      while (run.size() < c.units) run += c.words[0];
      // Replaces the text made above, since MakeText puts spaces and line breaks between words.
      // 900,000 units of the three-unit word are 300,000 words of eight bytes, 2.4 million bytes
      // in all, which is enough for a second chunk.
      text = run;
    }
    const fs::path path = Write("chunks.txt", c.encode(text));
    bool ok = false;
    auto p = Run(path, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(p->chunks.size(), c.chunks);
    EXPECT_TRUE(p->terminated);
    // Compared inside EXPECT_TRUE, so a mismatch does not print megabytes of text.
    EXPECT_TRUE(p->Joined() == text) << "chunks do not rejoin to the text";
    if (c.boundary_at_control) {
      // A cut falls in front of the control character, which then opens the next chunk. In these
      // texts that is the CR or LF of a line break.
      for (std::size_t i = 1; i < p->chunks.size(); ++i) EXPECT_LE(p->chunks[i][0], 31) << "chunk " << i;
    }
  }
}

TEST_F(FileBufHandlerTest, ChunkCutPositionTable) {
  // kept is the number of units that stay in the chunk; the rest is carried to the next one. For
  // "abc\ndef ghi" that is 3: "abc" stays and the line break moves on with what follows.
  struct Case {
    std::string bytes;
    bool utf8;
    std::size_t kept;
  };
  // Twenty thousand letters put the line break of the last case beyond the distance the search
  // goes back.
  std::string far(20000, 'x');
  const Case cases[] = {
      {"abc\ndef ghi", false, 3},          // a control character wins over a later space
      {"abc def", false, 3},               // else the nearest space
      {"abcdef", false, 5},                // neither: the last character goes
      {"ab\xE6\x97\xA5", true, 2},         // a whole UTF-8 character goes
      {"ab\xE6\x97", true, 2},             // an unfinished sequence goes
      {"\n" + far, false, far.size()},     // nothing within reach: the last character goes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes.substr(0, 12));
    EXPECT_EQ(ChunkCutPosition(c.bytes.data(), c.bytes.size(), false, c.utf8), c.kept);
  }
  // A boundary exactly 10,000 characters back leaves the chunk whole.
  std::string edge = "ab\n" + std::string(9999, 'y');
  // The line break is at index 2 of 10,002 characters, so it is 10,000 from the end. This pins the
  // limit of the search from the other side of the case above.
  EXPECT_EQ(ChunkCutPosition(edge.data(), edge.size(), false, false), edge.size());
  const std::u16string pair = u"ab\U0001F600";
  // Counted in 16-bit units: of the four, both halves of the pair leave together and two stay.
  EXPECT_EQ(ChunkCutPosition(pair.data(), pair.size(), true, false), 2u);
}

// --- zip entries -----------------------------------------------------------------------------

// Records what each chunk was and the most memory the reader held, without
// keeping the text.
class MeasuringProcessor : public TBufferProcessor {
 public:
  using TBufferProcessor::TBufferProcessor;
  std::int64_t chunks = 0;
  std::int64_t characters = 0;
  std::size_t most_held = 0;   // the chunk stream's memory
  std::size_t most_kinds = 0;  // the kinds array's capacity
  bool ProcessAChunkOfFile(std::int32_t, std::int32_t, std::int32_t) override {
    ++chunks;
    characters += ValidBufferCharacters();
    // Sampled while a chunk is being handed over, the moment when the reader has to hold it.
    most_held = std::max(most_held, ChunkStream()->HeldBytes());
    // The capacity and not the size is taken, because it is the capacity that tells how much
    // memory the array occupies.
    most_kinds = std::max(most_kinds, fwchar_kinds.capacity());
    return true;
  }
};

// The details of a zipped text as the chosen set gives them: the zip full
// name split at its last '/'.
TChosenFileDetailsFullRec ZipDetails(const fs::path& zip, WideView entry, std::int32_t number) {
  const WideString full = ZipFileFullFileName(zip.u16string(), entry);
  const std::size_t slash = full.rfind(u'/');
  TChosenFileDetailsFullRec d;
  d.folder_path = full.substr(0, slash);
  d.short_filename = full.substr(slash + 1);
  // Entry numbers start at 1, and the archives built in these tests hold the entry wanted as their
  // first.
  d.zip_entry_number = number;
  return d;
}

// The cap of the process for the length of a test.
class ScopedInflateCap {
 public:
  // The old cap is read in the initialiser list, before the body sets the new one. The destructor
  // puts it back even when a failed ASSERT leaves the test early.
  explicit ScopedInflateCap(std::int64_t cap) : old_(ZipEntryInflateCap()) { SetZipEntryInflateCap(cap); }
  ~ScopedInflateCap() { SetZipEntryInflateCap(old_); }

 private:
  std::int64_t old_;
};

TEST_F(FileBufHandlerTest, ZipEntryIsReadInTheSameChunksAsThePlainFile) {
  struct Case {
    const char* name;
    Bytes bytes;
  };
  const WideString text = MakeText(2u << 20, {u"alpha", u"beta", u"caf\u00e9", u"\u65e5\u672c"});
  const Case cases[] = {
      {"single-byte", SingleBytes(MakeText(3u << 20, {u"alpha", u"beta", u"gamma"}))},
      {"UTF-8 without signature", Utf8Bytes(text, false)},
      {"UTF-16 big-endian", Utf16Bytes(text, true, true)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path plain = Write("plain.txt", c.bytes);
    const fs::path zip = dir_ / "set.zip";
    // Each case starts a new archive, so that its text is entry number 1 and not one added behind
    // that of the case before.
    fs::remove(zip);
    ASSERT_TRUE(AddZipEntryFromMemory(zip, u"sub/a.txt", c.bytes));

    bool ok = false;
    auto from_file = Run(plain, ok);
    ASSERT_TRUE(ok);
    // With a single chunk the comparison below would say nothing about where a zipped text is cut.
    ASSERT_GE(from_file->chunks.size(), 2u);
    auto from_zip = Run(ZipDetails(zip, u"sub/a.txt", 1), ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(from_zip->chunks.size(), from_file->chunks.size());
    // Compares the chunks one by one, which is stricter than comparing the joined text: every cut
    // has to fall at the same place.
    EXPECT_TRUE(from_zip->chunks == from_file->chunks);
    EXPECT_TRUE(from_zip->terminated);
    EXPECT_TRUE(from_zip->FileHandledInfo.InZipArchive());
    EXPECT_EQ(from_zip->SourceEncoding(), from_file->SourceEncoding());
  }
}

TEST_F(FileBufHandlerTest, ZipEntryAboveTheCapIsNotRead) {
  const Bytes bytes = SingleBytes(MakeText(3u << 20, {u"alpha", u"beta", u"gamma"}));
  const fs::path zip = dir_ / "set.zip";
  ASSERT_TRUE(AddZipEntryFromMemory(zip, u"a.txt", bytes));
  bool ok = false;
  // Sets the cap of this one processor to 1 MiB. The entry states more than 3 MiB, so it is
  // refused before a chunk is delivered. The block below reaches the same result through the cap
  // of the process.
  auto capped = Run(ZipDetails(zip, u"a.txt", 1), ok, [](CapturingProcessor& p) { p.ZipEntryCap = 1 << 20; });
  EXPECT_FALSE(ok);
  EXPECT_TRUE(capped->chunks.empty());
  {
    ScopedInflateCap cap(1 << 20);
    capped = Run(ZipDetails(zip, u"a.txt", 1), ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(capped->chunks.empty());
  }
  // An entry that states less than it holds is stopped once past the cap,
  // after the chunks within it.
  const fs::path liar = dir_ / "liar.zip";
  // The archive states 1000 bytes for an entry that inflates to 9 MiB, so a check of the stated
  // size against the 5 MiB cap lets it start. The count of bytes actually inflated has to stop it.
  Put(liar, test::ZipOfOneByteRun("liar.txt", ' ', 9u << 20, {.size = 1000}));
  ScopedInflateCap cap(5 << 20);
  MeasuringProcessor p(nullptr, nullptr, nullptr, nullptr, ZipDetails(liar, u"liar.txt", 1), 0, false, false, true);
  ASSERT_TRUE(p.SetupTheBuffer());
  // The read reports failure although two chunks have already reached the tool, so a caller has to
  // look at the result and not just at whether chunks came.
  EXPECT_FALSE(p.ReadAndProcess(0));
  EXPECT_EQ(p.chunks, 2);
}

// A zipped text is inflated a chunk at a time: the reader holds a chunk's
// worth of memory however large the entry, so an archive of a few
// kilobytes stating (and holding) a huge entry cannot take the memory the
// entry would. 64 MiB of spaces here, which the UTF-8 verdict reads to the
// end once more; below, a gibibyte of no-break spaces (0xA0 in the code
// page), which the verdict settles on the first byte.
void ExpectZipBombReadInBoundedMemory(const fs::path& dir, std::uint64_t bytes, std::uint8_t byte) {
  const fs::path zip = dir / "bomb.zip";
  Put(zip, test::ZipOfOneByteRun("bomb.txt", byte, bytes));
  // Two GiB, above both sizes tested, so that the cap does not end the read and the memory limits
  // below are what is put to the test.
  ScopedInflateCap cap(std::int64_t{2} << 30);
  MeasuringProcessor p(nullptr, nullptr, nullptr, nullptr, ZipDetails(zip, u"bomb.txt", 1), 0, false, false, true);
  ASSERT_TRUE(p.SetupTheBuffer());
  ASSERT_TRUE(p.ReadAndProcess(0));
  // Both test bytes are single-byte characters, so the characters counted must equal the bytes of
  // the entry. This shows the whole entry was read and not cut short.
  EXPECT_EQ(p.characters, static_cast<std::int64_t>(bytes));
  // No chunk holds more than kChunkBytes, so the text needs at least this many; cuts at boundaries
  // can only add to the number.
  EXPECT_GE(p.chunks, static_cast<std::int64_t>(bytes / kChunkBytes));
  // The chunk, its raw copy and the guard bytes; the kinds of one chunk.
  EXPECT_LE(p.most_held, 2u * kChunkBytes + 4096u);
  EXPECT_LE(p.most_kinds, std::size_t{kChunkBytes} + 16u);
}

TEST_F(FileBufHandlerTest, ZipBombIsReadInBoundedMemory) { ExpectZipBombReadInBoundedMemory(dir_, 64u << 20, ' '); }

TEST_F(FileBufHandlerTest, ZipBombOfOneGibibyteIsReadInBoundedMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "a gibibyte through the instrumented pipeline takes minutes; the 64 MiB case runs here";
#endif
  ExpectZipBombReadInBoundedMemory(dir_, std::uint64_t{1} << 30, 0xA0);
}

// --- encodings ---------------------------------------------------------------------------------

TEST_F(FileBufHandlerTest, LooksLikeUTF16Table) {
  const std::string ascii = "Hello, plain world of text";
  struct Case {
    const char* name;
    Bytes bytes;
    bool utf16;
    bool big;
  };
  Bytes zeros = SingleBytes(u"some text");
  // Index 4 is the space, so one pair of the four looks big-endian. That is a quarter, below the
  // six in ten needed, and the text stays single-byte.
  zeros[4] = 0;
  const Case cases[] = {
      {"little-endian", Utf16Bytes(u"Hello, plain world", false, false), true, false},
      {"big-endian", Utf16Bytes(u"Hello, plain world", true, false), true, true},
      {"single-byte", Bytes(ascii.begin(), ascii.end()), false, false},
      {"single-byte with a zero", zeros, false, false},
      {"UTF-8", Utf8Bytes(u"caf\u00e9 na\u00efve", false), false, false},
      {"too short", Utf16Bytes(u"ab", false, false), false, false},
      {"Cyrillic UTF-16 (no zero high bytes)", Utf16Bytes(u"\u043f\u0440\u0438\u0432\u0435\u0442", false, false),
       false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Reset for each case, since the function also reports the byte order and must leave it false
    // wherever the answer is not big-endian.
    bool big = false;
    EXPECT_EQ(LooksLikeUTF16(c.bytes.data(), c.bytes.size(), big), c.utf16);
    EXPECT_EQ(big, c.big);
  }
}

// The guess over long mixed texts matches a plain count of the pairs: 16
// bytes at a time, a tail, texts past the 64 KiB looked at, and texts whose
// start alone cannot decide.
TEST_F(FileBufHandlerTest, LooksLikeUTF16AgreesWithAPlainCount) {
  // A slow reference for the same rule, written pair by pair, against which the function is
  // checked.
  auto plain = [](const Bytes& b, bool& big) {
    big = false;
    // Looks at no more than 64 KiB and drops an odd last byte. Fewer than 6 bytes, that is three
    // pairs, are never called UTF-16.
    const std::size_t n = std::min<std::size_t>(b.size(), 64 * 1024) & ~std::size_t{1};
    if (n < 6) return false;
    std::size_t le = 0, be = 0;
    for (std::size_t i = 0; i < n; i += 2) {
      // Counts a letter followed by a zero as little-endian, and the line below counts the
      // reverse. A pair of two zeros counts for neither but still belongs to the total.
      le += b[i + 1] == 0 && b[i] != 0;
      be += b[i] == 0 && b[i + 1] != 0;
    }
    const std::size_t units = n / 2;
    // At least six units in ten must point one way and fewer than one in ten the other. For 20,000
    // bytes, 10,000 units, that means 6000 or more little-endian ones with at most 999 big-endian
    // ones.
    if (le * 10 >= units * 6 && be * 10 < units) return true;
    big = be * 10 >= units * 6 && le * 10 < units;
    return big;
  };
  std::uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  std::size_t utf16 = 0, single = 0;
  // 6 is the shortest length that can be UTF-16, and 7 adds an odd byte. 31 and 33 lie on either
  // side of two steps of 16 bytes, and 65,536 and 70,001 reach and pass the limit of what is
  // looked at.
  for (const std::size_t size : {6u, 7u, 31u, 33u, 4095u, 4097u, 20000u, 65536u, 70001u}) {
    // The shares of little-endian units, big-endian ones and pairs of zero
    // bytes, in tenths; the rest single bytes (an odd zero among them).
    for (const auto& [le_tenths, be_tenths, nul_tenths] : {std::tuple{0, 0, 0},
                                                           {6, 0, 0},
                                                           {5, 0, 0},
                                                           {7, 1, 0},
                                                           {6, 1, 0},
                                                           {0, 6, 0},
                                                           {1, 7, 0},
                                                           {3, 3, 0},
                                                           {10, 0, 0},
                                                           {0, 10, 0},
                                                           {6, 0, 4},
                                                           {5, 0, 5},
                                                           {0, 6, 4},
                                                           {0, 0, 10}}) {
      // With true the first third is single bytes whatever the shares say, so a guess that trusted
      // the start alone would differ from the count over the whole text.
      for (const bool ascii_first : {false, true}) {
        Bytes b(size);
        for (std::size_t i = 0; i + 1 < size; i += 2) {
          // A single-byte start, then the units: whether the start decides.
          const int r = ascii_first && i < size / 3 ? 99 : static_cast<int>(next() % 10);
          const auto letter = static_cast<std::uint8_t>('a' + next() % 26);
          if (r < le_tenths) {
            b[i] = letter;
            b[i + 1] = 0;
          } else if (r < le_tenths + be_tenths) {
            b[i] = 0;
            b[i + 1] = letter;
          } else if (r < le_tenths + be_tenths + nul_tenths) {
            b[i] = b[i + 1] = 0;
          } else {
            // Now and then a zero comes before a letter, which makes a stray big-endian pair
            // inside single-byte text.
            b[i] = next() % 97 == 0 ? 0 : letter;
            b[i + 1] = letter;
          }
        }
        if (size % 2 == 1) b.back() = 'z';
        SCOPED_TRACE(testing::Message() << size << " bytes, " << le_tenths << "/" << be_tenths << "/" << nul_tenths
                                        << (ascii_first ? ", single-byte start" : ""));
        bool big = false, big_plain = false;
        const bool expected = plain(b, big_plain);
        EXPECT_EQ(LooksLikeUTF16(b.data(), b.size(), big), expected);
        EXPECT_EQ(big, big_plain);
        // Tallies both answers, so that the checks at the end can tell whether the texts still
        // exercise each of them.
        ++(expected ? utf16 : single);
      }
    }
  }
  // Both answers were met.
  EXPECT_GT(utf16, 10u);
  EXPECT_GT(single, 10u);
}

TEST_F(FileBufHandlerTest, EncodingsGiveTheTextAndTheirFlags) {
  const WideString text = u"Na\u00efve caf\u00e9 text";
  struct Case {
    const char* name;
    Bytes bytes;
    bool utf16_text;  // FileHandledInfo byte 10
    bool converted;   // byte 12
    bool signature;   // byte 13
  };
  const Case cases[] = {
      {"single-byte", SingleBytes(text), false, false, false},
      {"UTF-16 LE mark", Utf16Bytes(text, false, true), true, false, false},
      {"UTF-16 BE mark", Utf16Bytes(text, true, true), true, false, false},
      {"UTF-16 LE no mark", Utf16Bytes(text, false, false), true, false, false},
      {"UTF-16 BE no mark", Utf16Bytes(text, true, false), true, false, false},
      {"UTF-8 signature", Utf8Bytes(text, true), false, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A text with a UTF-8 signature switches the settings to UTF-16 working, and that must not
    // carry over into the next case.
    SetAllDefaults();
    bool ok = false;
    auto p = Run(Write("enc.txt", c.bytes), ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(p->chunks.size(), 1u);
    EXPECT_TRUE(p->chunks[0] == text);
    // Tells what the file itself was. A UTF-8 text is therefore not UTF-16 here, although it is
    // handed over as such and has the converted flag set.
    EXPECT_EQ(p->FileHandledInfo.IsUTF16(), c.utf16_text);
    EXPECT_EQ(p->FileHandledInfo.ConvertedToUTF16(), c.converted);
    EXPECT_EQ(p->FileHandledInfo.UTF8Signature(), c.signature);
    // The size of the file on disk, with the mark or signature included even though neither
    // appears in the chunk.
    EXPECT_EQ(p->FileHandledInfo.FileSize(), static_cast<std::int64_t>(c.bytes.size()));
  }
}

TEST_F(FileBufHandlerTest, HTMLTextsGetTheirEntitiesReplaced) {
  struct Case {
    const char* name;
    Bytes bytes;
    WideString expected;
    bool html;
  };
  // The opening tag is recognised in any mixture of case, and &LT; works like &lt;. Decimal and
  // hexadecimal numbers are both replaced: &#65; gives A and &#x42; gives B. In the last case the
  // tag is not html, so &lt; has to stay as written.
  const Case cases[] = {
      {"single-byte", SingleBytes(u"<HTML><p>a &lt; b &#65;&#x42; &ast;</p>"), u"<HTML><p>a < b AB *</p>", true},
      {"UTF-16", Utf16Bytes(u"<html>&LT;x&gt;", false, true), u"<html><x>", true},
      {"UTF-8 signature", Utf8Bytes(u"<hTmL>caf\u00e9 &#233;", true), u"<hTmL>caf\u00e9 \u00e9", true},
      {"not HTML", SingleBytes(u"<htmx>&lt;"), u"<htmx>&lt;", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool ok = false;
    auto p = Run(Write("page.htm", c.bytes), ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(p->chunks.size(), 1u);
    EXPECT_TRUE(p->chunks[0] == c.expected);
    EXPECT_EQ(p->FileHandledInfo.IsHTML(), c.html);
  }
}

TEST_F(FileBufHandlerTest, ZeroCharactersBecomeSpaces) {
  // Each zero is replaced by one space, two in a row by two, so the length and the positions of
  // the letters do not change: seven bytes give seven characters.
  const Bytes single = {'a', 'b', 0, 'c', 0, 0, 'd'};
  // The zero here is a whole 16-bit unit. The zero high bytes of the letters must be left alone.
  const Bytes wide = {0xFF, 0xFE, 'a', 0, 0, 0, 'b', 0};
  bool ok = false;
  auto p = Run(Write("zero1.txt", single), ok);
  ASSERT_TRUE(ok);
  EXPECT_TRUE(p->chunks.at(0) == u"ab c  d");
  p = Run(Write("zero2.txt", wide), ok);
  ASSERT_TRUE(ok);
  EXPECT_TRUE(p->chunks.at(0) == u"a b");
}

TEST_F(FileBufHandlerTest, CharacterKindsOfAMixedBuffer) {
  // Golden kinds: CT_CTYPE1 classes per character, two zero entries after.
  {
    bool ok = false;
    auto p = Run(Write("kinds16.txt", Utf16Bytes(u"Aa1 ,\t\u20ac\u65e5\U0001F600e\u0301", false, true)), ok,
                 [](CapturingProcessor& c) { c.keep_kinds = true; });
    ASSERT_TRUE(ok);
    // One entry per 16-bit unit: twelve for the text, since the emoji counts as two, and then the
    // two zeros. 'A', 'a' and 'e' carry the hexadecimal-digit bit 0x80 as well as their letter
    // bits.
    const std::vector<Word> expected = {0x381, 0x382, 0x284, 0x248, 0x210, 0x268, 0x210,
                                        0x300, 0x210, 0x210, 0x382, 0x300, 0, 0};
    EXPECT_EQ(p->kinds.at(0), expected);
  }
  {
    bool ok = false;
    auto p = Run(Write("kinds8.txt", Bytes{'A', 0x80, 0xE9, ' ', '7'}), ok,
                 [](CapturingProcessor& c) { c.keep_kinds = true; });
    ASSERT_TRUE(ok);
    // 0x80 is the euro sign in code page 1252 and gets the same 0x210 as in the UTF-16 text above.
    // 0xE9 is é, a lower-case letter without the hexadecimal-digit bit, hence 0x302 and not 0x382.
    const std::vector<Word> expected = {0x381, 0x210, 0x302, 0x248, 0x284, 0, 0};
    EXPECT_EQ(p->kinds.at(0), expected);
  }
}

// Single-byte kinds come from the code page's table, 64 bytes at a time
// where the processor can: every byte value, at every place in a step of
// 64, must get the kind the code page's characters have (each byte stands
// between spaces, so no step of the pipeline changes its kind).
TEST_F(FileBufHandlerTest, EveryByteGetsItsCodePagesKindWhereverItStands) {
  Bytes text;
  // A round is 255 values and 510 spaces, 765 bytes. That is no multiple of 64, so a value stands
  // at a different place in a step of 64 in each round.
  for (int round = 0; round < 3; ++round) {
    // Starts at 1 because a zero byte would be turned into a space before it got its kind.
    for (int b = 1; b < 256; ++b) {
      text.push_back(static_cast<std::uint8_t>(b));
      text.insert(text.end(), static_cast<std::size_t>(1 + (b + round) % 3), ' ');
    }
  }
  bool ok = false;
  auto p = Run(Write("every_byte.txt", text), ok, [](CapturingProcessor& c) { c.keep_kinds = true; });
  ASSERT_TRUE(ok);
  // The code page's table applies to single-byte text alone; had the text been taken as UTF-16,
  // the comparison would test something else.
  ASSERT_FALSE(p->IsUnicode());
  ASSERT_EQ(p->kinds.size(), 1u);
  std::vector<Word> expected(text.size() + 2, 0);
  // The reference is taken from the file's bytes directly. The two spare elements stay zero and
  // stand for the closing entries.
  CharTypes1Ansi(1252, reinterpret_cast<const char*>(text.data()), text.size(), expected.data());
  EXPECT_EQ(p->kinds.at(0), expected);
}

// --- UTF-8 without a signature -----------------------------------------------------------------

// Reads text after the texts of before in one run. A run carries its
// working mode (UTF-16 once a text needed it) from text to text in the text
// settings its holder keeps; here each text's settings go to the settings
// buffer, where the next processor takes its own from.
std::unique_ptr<CapturingProcessor> ReadAfter(const std::vector<fs::path>& before, const fs::path& text) {
  // True for the first processor of the run alone, whether that reads one of the earlier texts or
  // the text itself.
  bool first = true;
  for (const fs::path& path : before) {
    CapturingProcessor p(nullptr, nullptr, nullptr, nullptr, FileBufHandlerTest::DetailsOf(path), 0, false, false,
                         first);
    first = false;
    EXPECT_TRUE(p.SetupTheBuffer() && p.ReadAndProcess(0)) << path;
    // Has to happen while the processor still exists, as it is destroyed at the end of each pass,
    // and before the next one is built, as that takes its settings on construction.
    SetTextSettings(p.TextSett());
  }
  auto last = std::make_unique<CapturingProcessor>(nullptr, nullptr, nullptr, nullptr,
                                                   FileBufHandlerTest::DetailsOf(text), 0, false, false, first);
  EXPECT_TRUE(last->SetupTheBuffer());
  // Set after SetupTheBuffer, as in the fixture's Run, so that the text comes out as it was
  // written.
  last->Removing_Punctuation = false;
  EXPECT_TRUE(last->ReadAndProcess(0));
  return last;
}

TEST_F(FileBufHandlerTest, TextWithoutSignatureIsReadTheSameWhateverTextsCameBefore) {
  const WideString text = u"Caf\u00e9 na\u00efve \u65e5\u672c \U0001F600 text";
  Bytes cut = Utf8Bytes(u"caf\u00e9 \u65e5", false);
  // Leaves E6 97 of a three-byte character. One unfinished sequence is enough to have the whole
  // text read in the code page, the valid é before it included.
  cut.pop_back();  // a sequence cut off by the end of the text
  const std::string ascii_head(3u << 20, 'a');
  Bytes late_utf8(ascii_head.begin(), ascii_head.end());
  late_utf8[1000] = '\n';
  const Bytes tail = Utf8Bytes(u" caf\u00e9 \u65e5\u672c", false);
  // The first bytes that are not ASCII come after 3 MiB, in a later chunk than the first, so a
  // verdict from the first chunk alone would be wrong.
  late_utf8.insert(late_utf8.end(), tail.begin(), tail.end());
  Bytes late_stray = Utf8Bytes(MakeText(3u << 20, {u"caf\u00e9", u"na\u00efve"}), false);
  // The opposite case: megabytes of valid UTF-8, then one byte that breaks it. Each é before it
  // must then come out as the two code-page characters of its two bytes.
  late_stray[late_stray.size() - 10] = 0xE9;  // a single-byte letter far from the start
  struct Case {
    const char* name;
    Bytes bytes;
    WideString expected;
    TTextEncoding encoding;
  };
  const Case cases[] = {
      {"UTF-8 holding non-ASCII", Utf8Bytes(text, false), text, TTextEncoding::Utf8},
      {"ASCII alone", SingleBytes(u"plain words"), u"plain words", TTextEncoding::SingleByte},
      {"code-page bytes", SingleBytes(u"caf\u00e9 na\u00efve"), u"caf\u00e9 na\u00efve", TTextEncoding::SingleByte},
      {"UTF-8 cut off at the end", cut, CodePageToWide(1252, std::string(cut.begin(), cut.end())),
       TTextEncoding::SingleByte},
      {"overlong form", Bytes{'c', 'a', 0xC0, 0xA9}, CodePageToWide(1252, "ca\xC0\xA9"), TTextEncoding::SingleByte},
      // The whole text decides, not its first chunk.
      {"UTF-8 after 3 MiB of ASCII", late_utf8,
       Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(late_utf8.data()), late_utf8.size())),
       TTextEncoding::Utf8},
      {"a stray byte after 3 MiB of UTF-8", late_stray,
       CodePageToWide(1252, std::string_view(reinterpret_cast<const char*>(late_stray.data()), late_stray.size())),
       TTextEncoding::SingleByte},
  };
  const fs::path signed_text = Write("signed.txt", Utf8Bytes(u"other words", true));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = Write("bare.txt", c.bytes);
    bool ok = false;
    auto alone = Run(path, ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(alone->Joined() == c.expected);
    EXPECT_EQ(alone->SourceEncoding(), c.encoding);
    EXPECT_FALSE(alone->FileHandledInfo.UTF8Signature());
    // A text found to be UTF-8 is converted with or without a signature, so this flag follows the
    // encoding while the signature flag stays false.
    EXPECT_EQ(alone->FileHandledInfo.ConvertedToUTF16(), c.encoding == TTextEncoding::Utf8);
    auto first = ReadAfter({}, path);
    EXPECT_TRUE(first->Joined() == c.expected);
    auto before = ReadAfter({path}, signed_text);
    EXPECT_TRUE(before->TextSett().MustUseUnicode());  // the signature switched the run to UTF-16
    auto after = ReadAfter({signed_text}, path);
    // The run is already working in UTF-16, and that must change neither the verdict on this text
    // nor the characters it yields.
    EXPECT_TRUE(after->Joined() == c.expected) << "read after a text with a signature";
    EXPECT_EQ(after->SourceEncoding(), c.encoding);
    // Once a run has switched to UTF-16 it does not go back, so even a text of single bytes is
    // handed over as 16-bit units.
    EXPECT_TRUE(after->IsUnicode());
    // ReadAfter leaves its settings behind. Without the reset the next case would read its text
    // alone in the mode of this run.
    SetAllDefaults();
  }
}

TEST(ChunkEncoding, Utf8VerdictDoesNotDependOnHowTheTextIsCut) {
  struct Case {
    const char* name;
    std::string bytes;
    bool utf8;
  };
  // UTF-8 is reported only for valid text with something beyond ASCII in it, so plain ASCII and an
  // empty text give false. One literal is joined from two parts because \x80 followed by cd would
  // be read as a single longer escape.
  const Case cases[] = {
      {"two- to four-byte sequences", "a\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x98\x80 z", true},
      {"ASCII", "plain text", false},
      {"empty", "", false},
      {"a lone continuation byte", std::string("ab\x80") + "cd", false},
      {"a sequence cut off at the end", "ab\xE6\x97", false},
      {"a lead byte before ASCII", "ab\xE6x\x97\xA5", false},
      {"a surrogate", "\xED\xA0\x80", false},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto* b = reinterpret_cast<const std::uint8_t*>(c.bytes.data());
    // Tries every pair of cuts, so each sequence is split at each of its bytes, and pieces of no
    // bytes occur at both ends and in the middle. The state kept between calls has to bridge them
    // all.
    for (std::size_t cut1 = 0; cut1 <= c.bytes.size(); ++cut1)
      for (std::size_t cut2 = cut1; cut2 <= c.bytes.size(); ++cut2) {
        TUtf8Verdict v;
        v.Add(b, cut1);
        v.Add(b + cut1, cut2 - cut1);
        v.Add(b + cut2, c.bytes.size() - cut2);
        EXPECT_EQ(v.IsUtf8(), c.utf8) << cut1 << " " << cut2;
      }
  }
}

TEST(ChunkEncoding, BinaryDataGuess) {
  // Line ends, a tab, a form feed and 0x1A are control characters that occur in ordinary texts, so
  // they must not make this one look binary.
  const std::string words = "Plain words of a text,\r\n\tand a tab.\f\x1A";
  std::string controls(100, 'a');
  // Places the control characters at 0, 9 and so on up to 90: 11 in 100 bytes, just over one in
  // ten. Taking back the first one leaves exactly one in ten, which is still text.
  for (int i = 0; i < 11; ++i) controls[static_cast<std::size_t>(i * 9)] = '\x01';
  std::string few_controls = controls;
  few_controls[0] = 'a';  // 10 in 100: not more than one in ten
  // The zero is the last byte, ten places past the end of the stretch that is examined. A zero
  // within it would count at once.
  std::string late_zero(kBinaryCheckBytes + 10, 'w');
  late_zero.back() = '\0';
  const std::pair<std::string, bool> cases[] = {
      {words, false},
      {std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), true},
      {std::string("\x7F") + std::string("ELF\x02\x01\x01\0", 7), true},
      {controls, true},
      {few_controls, false},
      {late_zero, false},  // beyond the bytes looked at
      {"", false},
  };
  for (const auto& [bytes, binary] : cases)
    EXPECT_EQ(LooksLikeBinaryData(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), binary)
        << bytes.substr(0, 8);
}

TEST_F(FileBufHandlerTest, BinaryAndEmptyTextsAreLoggedByName) {
  const fs::path log = dir_ / "program.log";
  // Logging is switched on for this test alone; the former value returns when the object goes out
  // of scope.
  TScopedValue<bool> logging(keeping_log, true);
  SetLogFilename(log);
  Bytes image = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0x0D, 'I', 'H', 'D', 'R'};
  const Bytes words = SingleBytes(u" some words");
  // Adds readable words after the image bytes, so the check on the chunk can show that a text that
  // looks binary is still read to its end.
  image.insert(image.end(), words.begin(), words.end());
  bool ok = false;
  auto binary = Run(Write("picture.png", image), ok);
  EXPECT_TRUE(ok);
  ASSERT_EQ(binary->chunks.size(), 1u);  // counted all the same, zero bytes as spaces
  EXPECT_TRUE(binary->chunks[0].ends_with(u"IHDR some words"));
  Run(Write("letter.txt", SingleBytes(u"Dear reader")), ok);
  EXPECT_TRUE(ok);
  Run(Write("empty.txt", {}), ok);
  // An empty text counts as a failed read and is named in the log, whereas the binary one is
  // logged and read.
  EXPECT_FALSE(ok);
  // The log is given up before the file is opened for reading, and later tests no longer write
  // into this folder.
  SetLogFilename(fs::path());

  std::ifstream in(log);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find((dir_ / "picture.png").string() + ": looks like binary data"), std::string::npos) << text;
  // The ordinary text must not be mentioned as binary, so the warning is tied to the content and
  // not given for every file.
  EXPECT_EQ(text.find((dir_ / "letter.txt").string() + ": looks like"), std::string::npos);
  EXPECT_NE(text.find((dir_ / "empty.txt").string() + ": no bytes to read"), std::string::npos);
}

// --- files and jumps ------------------------------------------------------------------------------

TEST_F(FileBufHandlerTest, EmptyAndEncipheredTextsAreNotReadWithoutAScheme) {
  // Starts as true, so the false below has to come from the run.
  bool ok = true;
  auto empty = Run(Write("empty.txt", {}), ok);
  EXPECT_FALSE(ok);
  // 300 bytes are more than the 104 in front of an enciphered text, so the refusal is not for lack
  // of length.
  Bytes enciphered(300, 'x');
  const fs::path secret = Write("secret.CVencrypted", enciphered);
  auto p = Run(secret, ok);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(p->chunks.empty());
  // Never cached, whatever the caller allows.
  CapturingProcessor cached(nullptr, nullptr, nullptr, nullptr, Details(secret), 0, false, true, true);
  ASSERT_TRUE(cached.SetupTheBuffer());
  EXPECT_FALSE(cached.May_Save_CVbufferfile);
}

TEST_F(FileBufHandlerTest, AnInstalledDecipherSchemeGetsTheMarkAndTheText) {
  // Byte-order mark, the 102-byte mark at offset 2, the text from 104.
  Bytes file = {0xFF, 0xFE};
  // The mark ends at the unit FFFF. Its eight bytes are followed by zeros up to offset 104, and
  // the scheme must receive "KEY" without the terminator or the filling.
  const Bytes mark = Utf16Bytes(u"KEY\uffff", false, false);
  file.insert(file.end(), mark.begin(), mark.end());
  file.resize(104, 0);
  // Every byte of the text is combined with 0x55, so applying the same step again in the hook
  // restores it.
  for (std::uint8_t b : Utf16Bytes(u"secret words", false, false)) file.push_back(b ^ 0x55);
  WideString seen_mark;
  // The hook works on the bytes in place, and its true tells the reader that the text is now
  // plain. It holds references to local variables, so it must not outlive this test.
  SetDecipherHook([&](WideView m, std::span<std::uint8_t> text) {
    seen_mark = WideString(m);
    for (auto& b : text) b ^= 0x55;
    return true;
  });
  bool ok = false;
  auto p = Run(Write("secret.cvENCRYPTED", file), ok);
  // Removed before the first ASSERT, which could leave the test early with the hook still
  // installed.
  SetDecipherHook({});
  ASSERT_TRUE(ok);
  EXPECT_TRUE(seen_mark == u"KEY");
  ASSERT_EQ(p->chunks.size(), 1u);
  EXPECT_TRUE(p->chunks[0] == u"secret words");
}

TEST_F(FileBufHandlerTest, AChunkBeforeTheFirstJumpPositionIsSkipped) {
  const WideString text = MakeText(3u << 20, {u"one", u"two"});
  const fs::path path = Write("jump.txt", SingleBytes(text));
  TChosenFileDetailsFullRec d = Details(path);
  d.jump_to_list = std::make_shared<TCVLongintList>();
  // Position 2,621,440, two and a half MiB into a text of just over three. It lies in the second
  // chunk, so the first holds nothing to jump to and is not handed to the tool.
  d.jump_to_list->AddOne((5 << 20) / 2);
  bool ok = false;
  auto p = Run(d, ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(p->chunks.size(), 1u);
  EXPECT_TRUE(text.ends_with(p->chunks[0]));
}

TEST_F(FileBufHandlerTest, UTF8TextIsRewrittenAsUTF16OnlyWhenTheUserAgrees) {
  const WideString text = u"caf\u00e9 \U0001F600 text";
  const Bytes original = Utf8Bytes(text, true);
  struct Case {
    TModalResult answer;
    bool rewritten;
    // Starting from 0x0C, the two answers that apply to all clear the bit 0x04 and leave 0x08,
    // while a plain yes or no changes nothing.
    std::uint8_t options_after;
  };
  const Case cases[] = {{mrYes, true, 0x0C}, {mrNo, false, 0x0C}, {mrYesToAll, true, 0x08}, {mrNoToAll, false, 0x08}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    SetConvertTextFileOptions(0x0C);
    // Written anew for each case, since an earlier yes has turned the file into UTF-16.
    const fs::path path = Write("utf8.txt", original);
    ScriptedDialogService dialogs;
    // The answer has to be waiting before the read starts, because the question is asked in the
    // course of it.
    dialogs.QueueAnswer(c.answer);
    bool ok = false;
    auto p = Run(path, ok);
    ASSERT_TRUE(ok);
    // The tool gets the same text whatever the answer was; the answer decides only what becomes of
    // the file.
    EXPECT_TRUE(p->chunks.at(0) == text);
    EXPECT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_EQ(GetConvertTextFileOptions(), c.options_after);
    std::ifstream in(path, std::ios::binary);
    const Bytes now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // After a yes the file has the mark FF FE and little-endian units in place of the UTF-8
    // signature. After a no it must be unchanged to the byte.
    EXPECT_EQ(now, c.rewritten ? Utf16Bytes(text, false, true) : original);
  }
}

}  // namespace
}  // namespace cv7
