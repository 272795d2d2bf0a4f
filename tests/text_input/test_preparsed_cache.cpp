/*
 * Runs texts through a recording buffer processor and checks when the cache beside a text is
 * written, served, refused or replaced. The runs build on one another: the first run allowed to
 * save writes the cache, and a later run over the same text and settings may be served from it. In
 * the comparisons a run with saving switched off gives the reference, and the other runs must
 * match its chunks, kinds and start positions. Settings are global, so the fixture resets them
 * before and after a test.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/code_pages.h"
#include "platform/stream.h"
#include "platform/temp_folder.h"
#include "platform/unicode.h"
#include "suite/settings/ravelbank.h"
#include "tests/support/test_folder.h"
#include "text_input/file_buf_handler.h"
#include "text_input/preparsed_cache.h"

namespace cv7 {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Records every chunk handed on and counts the chunks taken from a cache.
class CachingProcessor : public TBufferProcessor {
 public:
  using TBufferProcessor::TBufferProcessor;
  std::vector<WideString> chunks;
  std::vector<std::vector<Word>> kinds;
  std::vector<std::int64_t> starts;
  int from_cache = 0;

  // Delegates to the inherited reader and counts only its successes, so a refused cache leaves
  // from_cache at 0 and a fully served text gives one count per chunk.
  bool ReadPreparsedChunk(WideView name, std::int32_t chunk, std::int32_t last) override {
    const bool ok = TBufferProcessor::ReadPreparsedChunk(name, chunk, last);
    from_cache += ok ? 1 : 0;
    return ok;
  }
  // Stores copies rather than pointers, so the chunks of a long text can still be compared after
  // the run has moved on to later ones.
  bool ProcessAChunkOfFile(std::int32_t, std::int32_t, std::int32_t) override {
    chunks.push_back(BufferAsWide());
    const std::int32_t n = ValidBufferCharacters();
    // Takes two entries more than there are characters, because the kinds array carries two spare
    // ones: 7 characters give 9 kinds.
    kinds.emplace_back(WChar_Kinds_Start(), WChar_Kinds_Start() + n + 2);
    starts.push_back(ChunkFilePosition());
    return true;
  }
};

Bytes ReadAll(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), {});
}

void WriteAll(const fs::path& p, const Bytes& b) {
  std::ofstream(p, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Builds the same text for the same length, as the seed is fixed, so separate runs can be
// compared. The result can pass min_units by up to 6 units, because the last word (at most 5
// units) and its separator (at most 2) are added whole.
WideString MakeText(std::size_t min_units) {
  const WideString words[] = {u"the", u"caf\u00e9", u"word", u"\u65e5\u672c", u"na\u00efve", u"text"};
  WideString text;
  std::uint32_t seed = 7;
  int on_line = 0;
  while (text.size() < min_units) {
    // Unsigned arithmetic wraps on overflow, which keeps this generator well defined. The word is
    // picked from the upper bits, as the low bits of such a sequence repeat after very few steps.
    seed = seed * 1103515245u + 12345u;
    text += words[(seed >> 16) % 6];
    text += (++on_line % 9 == 0) ? u"\r\n" : u" ";
  }
  return text;
}

Bytes SingleBytes(WideView t) {
  WideString latin(t);
  // Replaces what lies above 0xFF before the conversion, so that one unit gives one byte: the
  // two-character Japanese word becomes "xx", while the accented letters keep their own code page
  // bytes.
  for (auto& c : latin)
    if (c > 0xFF) c = u'x';
  const std::string s = WideToCodePage(1252, latin);
  return Bytes(s.begin(), s.end());
}
Bytes Utf16BE(WideView t) {
  // Starts with the big-endian byte order mark; the loop then puts the high byte of a unit before
  // the low one.
  Bytes out{0xFE, 0xFF};
  for (char16_t c : t) {
    out.push_back(static_cast<std::uint8_t>(c >> 8));
    out.push_back(static_cast<std::uint8_t>(c & 0xFF));
  }
  return out;
}
Bytes Utf8Sig(WideView t) {
  Bytes out{0xEF, 0xBB, 0xBF};
  const std::string s = Utf16ToUtf8(t);
  out.insert(out.end(), s.begin(), s.end());
  return out;
}

class PreparsedCacheTest : public testing::Test {
 protected:
  void SetUp() override {
    SetAllDefaults();
  }
  void TearDown() override {
    SetAllDefaults();
  }

  // Sets up a processor for the text, lets tweak alter it and then reads everything from position
  // 0. The tweak has to come between the two calls so that it acts on a prepared processor before
  // any chunk is read. The checks are EXPECTs because an ASSERT cannot be used in a function that
  // returns a value.
  std::unique_ptr<CachingProcessor> Run(const fs::path& path, bool may_save = true,
                                        const std::function<void(CachingProcessor&)>& tweak = {}) {
    TChosenFileDetailsFullRec d;
    d.folder_path = path.parent_path().u16string();
    d.short_filename = path.filename().u16string();
    auto p = std::make_unique<CachingProcessor>(nullptr, nullptr, nullptr, nullptr, d, 0, false, may_save, true);
    EXPECT_TRUE(p->SetupTheBuffer());
    if (tweak) tweak(*p);
    EXPECT_TRUE(p->ReadAndProcess(0));
    return p;
  }
  // Appends to the full name, extension included: small.txt gives small.txt.CVpreparsed.
  static fs::path CacheOf(const fs::path& text) { return fs::path(text.u16string() + u".CVpreparsed"); }

  TestFolder folder_{"cache"};
  // Must stay below folder_, since members are initialised in declaration order and this one asks
  // folder_ for its path.
  fs::path dir_ = folder_.Path();
};

// Leaves from_cache out, as that count is meant to differ between a served and an unserved run.
void ExpectSameOutput(const CachingProcessor& a, const CachingProcessor& b) {
  EXPECT_EQ(a.chunks, b.chunks);
  EXPECT_EQ(a.kinds, b.kinds);
  EXPECT_EQ(a.starts, b.starts);
}

// --- layout ------------------------------------------------------------------------------------

TEST_F(PreparsedCacheTest, CacheFileBytesOfASmallText) {
  const fs::path text = dir_ / "small.txt";
  WriteAll(text, Bytes{'H', 'i', ' ', 'y', 'o', 'u', '\n'});
  auto first = Run(text);
  ASSERT_EQ(first->chunks.size(), 1u);
  const Bytes cache = ReadAll(CacheOf(text));
  const std::int32_t n = first->ValidBufferCharacters();
  ASSERT_EQ(n, 7);

  TMemoryStream want;
  TBufferSignature sig;
  sig.Setversion_num(1);
  sig.SetTextSize(7);
  sig.SetTextTime(TextModificationTime(text));
  sig.SetChunkCount(1);
  sig.SetSignatureConst();
  // Adds up to 1017: signature, handled block, byte count, 7 text bytes, kind count, 9 two-byte
  // kinds, details record and the section tail. The expected stream below is written in this same
  // order.
  const std::int64_t total = 840 + 56 + 4 + 7 + 4 + 2 * 9 + 80 + 8;
  sig.SetCacheSize(total);
  // Has to be an ASSERT, because the lines below index into the cache and would run past the end
  // of a shorter one.
  ASSERT_EQ(static_cast<std::int64_t>(cache.size()), total);
  // The fingerprint is whatever the writer computed; everything else is pinned.
  std::copy(cache.begin() + 28, cache.begin() + 36, sig.data() + 28);
  want.WriteBuffer(sig.data(), 840);
  Bytes handled(56, 0);
  handled[0] = 7;
  want.WriteBytes(handled);
  want.WriteInt32(7);
  want.WriteBytes(Bytes{'H', 'i', ' ', 'y', 'o', 'u', '\n'});
  want.WriteInt32(9);
  // Takes the kinds from the run itself, so this pins their place and width in the file, not their
  // values.
  for (Word k : first->kinds[0]) want.WriteValue<std::uint16_t>(k);
  TBufferDetailsFileRec d;
  d.SetValidBufferCharacters(7);
  d.SetChunkEnd(7);
  want.WriteBuffer(d.data(), 80);
  want.WriteBytes(Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0});  // no section starts
  const Bytes expected(static_cast<const std::uint8_t*>(want.Memory()),
                       static_cast<const std::uint8_t*>(want.Memory()) + want.Size());
  EXPECT_EQ(cache, expected);
  // Spells out the last 8 signature bytes literally. The comparison above fills them through
  // SetSignatureConst, so it would not notice if that constant changed.
  EXPECT_EQ(Bytes(cache.begin() + 832, cache.begin() + 840),
            (Bytes{0x08, 0x00, 0x63, 0x00, 0xFF, 0xFE, 0x99, 0xAE}));
}

// --- the same text with and without the cache --------------------------------------------------

TEST_F(PreparsedCacheTest, MultiChunkTextsGiveTheSameBuffersFromTheCache) {
  struct Case {
    const char* name;
    Bytes (*encode)(WideView);
    std::size_t units;
  };
  const Case cases[] = {
      {"single-byte", SingleBytes, 5u << 20},
      {"UTF-16 big-endian", Utf16BE, (5u << 20) / 2},
      {"UTF-8 converted to UTF-16", Utf8Sig, 1800000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path text = dir_ / "multi.txt";
    // The cases share one file name, so the cache of the previous case has to go first.
    fs::remove(CacheOf(text));
    WriteAll(text, c.encode(MakeText(c.units)));
    auto plain = Run(text, false);
    EXPECT_FALSE(fs::exists(CacheOf(text)));
    auto writing = Run(text);
    ASSERT_TRUE(fs::exists(CacheOf(text)));
    auto cached = Run(text);
    // Guards the purpose of the test: a text that fitted into one chunk would prove nothing about
    // chunk order or positions.
    ASSERT_GE(plain->chunks.size(), 2u);
    EXPECT_EQ(writing->from_cache, 0);
    EXPECT_EQ(cached->from_cache, static_cast<int>(plain->chunks.size()));  // every chunk, once
    ExpectSameOutput(*plain, *writing);
    ExpectSameOutput(*plain, *cached);
    EXPECT_EQ(cached->IsUnicode(), plain->IsUnicode());
    EXPECT_EQ(cached->FileHandledInfo.bytes, plain->FileHandledInfo.bytes);
  }
}

// --- stale and damaged caches ----------------------------------------------------------------

TEST_F(PreparsedCacheTest, StaleOrDamagedCacheIsNotServedAndIsReplaced) {
  struct Case {
    const char* name;
    // Alters the files once the cache exists, while tweak alters the processors of the later runs.
    // Either may be empty, so change is tested before it is called.
    std::function<void(const fs::path& text, const fs::path& cache)> change;
    std::function<void(CachingProcessor&)> tweak;
  };
  // Wraps an edit of the cache bytes as a change step. The text is not touched, so its size and
  // time still agree with the signature.
  auto edit_cache = [](std::function<void(Bytes&)> f) {
    return [f](const fs::path&, const fs::path& cache) {
      Bytes b = ReadAll(cache);
      f(b);
      WriteAll(cache, b);
    };
  };
  const Case cases[] = {
      {"text grew",
       [](const fs::path& t, const fs::path&) {
         Bytes b = ReadAll(t);
         b.push_back('z');
         WriteAll(t, b);
       },
       {}},
      {"text time changed",
       [](const fs::path& t, const fs::path&) {
         // A whole hour makes the difference certain however coarse the file system's clock is.
         fs::last_write_time(t, fs::last_write_time(t) - std::chrono::hours(1));
       },
       {}},
      {"setting changed", {}, [](CachingProcessor& p) { p.End_Of_Header = u"</header>"; }},
      {"truncated by one byte", edit_cache([](Bytes& b) { b.pop_back(); }), {}},
      {"truncated inside the signature", edit_cache([](Bytes& b) { b.resize(800); }), {}},
      {"signature constant differs", edit_cache([](Bytes& b) { b[835] ^= 1; }), {}},
      {"huge buffer count", edit_cache([](Bytes& b) { b[896] = b[897] = b[898] = 0xFF;
         b[899] = 0x7F; }), {}},
      {"kind count wrong", edit_cache([](Bytes& b) {
         // Finds the kind count, which follows the text bytes that start at 900. With 3000 text
         // bytes it would stand at 3900. Three bytes of the length are enough for a text this
         // small.
         const std::size_t at = 900 + (b[896] | (b[897] << 8) | (b[898] << 16));
         b[at] ^= 1;
       }),
       {}},
      {"chunk extent wrong", edit_cache([](Bytes& b) { b[b.size() - 8 - 80 + 52] ^= 1; }), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path text = dir_ / "stale.txt";
    const fs::path cache = CacheOf(text);
    fs::remove(cache);
    WriteAll(text, SingleBytes(MakeText(3000)));
    Run(text);  // the cache made under the old text and settings
    ASSERT_TRUE(fs::exists(cache));
    if (c.change) c.change(text, cache);
    // Made after the change, so it is the reference for the altered text or settings rather than
    // for the old ones.
    auto plain = Run(text, false, c.tweak);
    auto after = Run(text, true, c.tweak);
    EXPECT_EQ(after->from_cache, 0);
    ExpectSameOutput(*plain, *after);
    auto again = Run(text, true, c.tweak);  // the replaced cache is current
    EXPECT_EQ(again->from_cache, 1);
    ExpectSameOutput(*plain, *again);
  }
}

// --- where caches are written -------------------------------------------------------------------

TEST_F(PreparsedCacheTest, ASymbolicLinkAtTheCacheNameIsNeitherFollowedNorReplaced) {
  const fs::path text = dir_ / "linked.txt";
  WriteAll(text, SingleBytes(MakeText(2000)));
  const fs::path victim = dir_ / "victim.bin";
  WriteAll(victim, Bytes{1, 2, 3});
  // Put in place before the run, so the name is already taken when the processor looks for a cache
  // and when it would save one.
  fs::create_symlink(victim, CacheOf(text));
  auto p = Run(text);
  EXPECT_EQ(p->from_cache, 0);
  EXPECT_TRUE(fs::is_symlink(CacheOf(text)));
  EXPECT_EQ(ReadAll(victim), (Bytes{1, 2, 3}));
}

TEST_F(PreparsedCacheTest, NoCacheWhenNotAllowedOrForPartsOrEncipheredTexts) {
  const fs::path text = dir_ / "plain.txt";
  WriteAll(text, SingleBytes(MakeText(2000)));
  Run(text, false);
  EXPECT_FALSE(fs::exists(CacheOf(text)));
  Run(text, true, [](CachingProcessor& p) {
    // Reads only a part, starting at 512; such a run must leave no cache that could pass for the
    // whole text.
    p.fReadTheWholeFile = false;
    p.StartReadingFrom = 512;
  });
  EXPECT_FALSE(fs::exists(CacheOf(text)));
  const fs::path secret = dir_ / "secret.CVencrypted";
  WriteAll(secret, SingleBytes(MakeText(2000)));
  TChosenFileDetailsFullRec d;
  d.folder_path = dir_.u16string();
  d.short_filename = u"secret.CVencrypted";
  // Built directly instead of through Run, so that SavePreparsedChunk can be called by itself and
  // its refusal seen.
  CachingProcessor p(nullptr, nullptr, nullptr, nullptr, d, 0, false, true, true);
  p.SetupTheBuffer();
  EXPECT_FALSE(p.SavePreparsedChunk(u"x.CVpreparsed", 0, 0));
  EXPECT_FALSE(fs::exists(CacheOf(secret)));
}

TEST_F(PreparsedCacheTest, ReadOnlyFolderIsNeitherReadNorWritten) {
  if (::geteuid() == 0) GTEST_SKIP() << "folder permissions do not bind the superuser";
  const fs::path sub = dir_ / "ro";
  fs::create_directory(sub);
  const fs::path text = sub / "t.txt";
  WriteAll(text, SingleBytes(MakeText(2000)));
  // Writes a current cache while the folder still allows it, so the 0 below can only come from the
  // folder being read-only.
  Run(text);
  ASSERT_TRUE(fs::exists(CacheOf(text)));
  fs::permissions(sub, fs::perms::owner_write, fs::perm_options::remove);
  auto p = Run(text);
  // Restored before the check, because files in a folder without write permission cannot be
  // deleted during cleanup.
  fs::permissions(sub, fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(p->from_cache, 0);
}

}  // namespace
}  // namespace cv7
