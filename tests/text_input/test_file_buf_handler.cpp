#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/char_types.h"
#include "platform/code_pages.h"
#include "platform/dialog_service.h"
#include "platform/temp_folder.h"
#include "platform/unicode.h"
#include "platform/zip_archive.h"
#include "suite/general/file_routines.h"
#include "suite/settings/ravelbank.h"
#include "tests/support/test_folder.h"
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
  bool keep_kinds = false;
  bool terminated = true;  // every buffer ended with a zero and two zero kinds

  bool ProcessAChunkOfFile(std::int32_t, std::int32_t, std::int32_t) override {
    chunks.push_back(BufferAsWide());
    const std::int32_t n = ValidBufferCharacters();
    const Word* k = WChar_Kinds_Start();
    const bool zero = IsUnicode() ? static_cast<const char16_t*>(StartOfText)[n] == 0
                                  : static_cast<const char*>(StartOfText)[n] == 0;
    terminated = terminated && zero && k[n] == 0 && k[n + 1] == 0;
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

  fs::path Write(const std::string& name, const Bytes& bytes) {
    const fs::path p = dir_ / name;
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<std::streamsize>(bytes.size()));
    return p;
  }

  static TChosenFileDetailsFullRec Details(const fs::path& p) {
    TChosenFileDetailsFullRec d;
    d.folder_path = p.parent_path().u16string();
    d.short_filename = p.filename().u16string();
    return d;
  }

  // Sets up and reads one text; tweak runs between the two.
  std::unique_ptr<CapturingProcessor> Run(const TChosenFileDetailsFullRec& d, bool& ok,
                                          const std::function<void(CapturingProcessor&)>& tweak = {}) {
    auto p = std::make_unique<CapturingProcessor>(nullptr, nullptr, nullptr, nullptr, d, 0, false, false, true);
    ok = p->SetupTheBuffer();
    p->Removing_Punctuation = false;  // keep the text as it was written
    if (tweak) tweak(*p);
    if (ok) ok = p->ReadAndProcess(0);
    return p;
  }
  std::unique_ptr<CapturingProcessor> Run(const fs::path& path, bool& ok,
                                          const std::function<void(CapturingProcessor&)>& tweak = {}) {
    return Run(Details(path), ok, tweak);
  }

  TestFolder folder_{"fbh"};
  fs::path dir_ = folder_.Path();
};

// Deterministic text of words, spaces and line breaks.
WideString MakeText(std::size_t min_units, const std::vector<WideString>& words) {
  WideString text;
  std::uint32_t seed = 12345;
  int on_line = 0;
  while (text.size() < min_units) {
    seed = seed * 1103515245u + 12345u;
    text += words[(seed >> 16) % words.size()];
    if (++on_line == 11) {
      text += u"\r\n";
      on_line = 0;
    } else {
      text += u' ';
    }
  }
  return text;
}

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

Bytes SingleBytes(WideView text) {
  const std::string s = WideToCodePage(1252, text);
  return Bytes(s.begin(), s.end());
}

// --- chunks ---------------------------------------------------------------------------------

struct ChunkCase {
  const char* name;
  std::function<Bytes(WideView)> encode;
  std::size_t units;
  std::vector<WideString> words;
  std::size_t chunks;          // expected count
  bool boundary_at_control;    // every later chunk starts with a code <= 31
};

TEST_F(FileBufHandlerTest, ChunksEndAtBoundariesAndRejoinToTheText) {
  const std::vector<WideString> latin = {u"the", u"caf\u00e9", u"word", u"of", u"na\u00efve", u"text"};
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
      text = run;
    }
    const fs::path path = Write("chunks.txt", c.encode(text));
    bool ok = false;
    auto p = Run(path, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(p->chunks.size(), c.chunks);
    EXPECT_TRUE(p->terminated);
    EXPECT_TRUE(p->Joined() == text) << "chunks do not rejoin to the text";
    if (c.boundary_at_control) {
      for (std::size_t i = 1; i < p->chunks.size(); ++i) EXPECT_LE(p->chunks[i][0], 31) << "chunk " << i;
    }
  }
}

TEST_F(FileBufHandlerTest, ChunkCutPositionTable) {
  struct Case {
    std::string bytes;
    bool utf8;
    std::size_t kept;
  };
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
  EXPECT_EQ(ChunkCutPosition(edge.data(), edge.size(), false, false), edge.size());
  const std::u16string pair = u"ab\U0001F600";
  EXPECT_EQ(ChunkCutPosition(pair.data(), pair.size(), true, false), 2u);
}

// --- zip entries -----------------------------------------------------------------------------

TEST_F(FileBufHandlerTest, ZipEntryGivesTheSameBufferAsThePlainFileInOneChunk) {
  const WideString text = MakeText(3u << 20, {u"alpha", u"beta", u"gamma"});
  const Bytes bytes = SingleBytes(text);
  const fs::path plain = Write("plain.txt", bytes);
  const fs::path zip = dir_ / "set.zip";
  ASSERT_TRUE(AddZipEntryFromMemory(zip, u"sub/a.txt", bytes));

  bool ok = false;
  auto from_file = Run(plain, ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(from_file->chunks.size(), 2u);

  TChosenFileDetailsFullRec d;
  d.folder_path = ZipFileFullFileName(zip.u16string(), u"sub");
  d.short_filename = u"a.txt";
  d.zip_entry_number = 1;
  auto from_zip = Run(d, ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(from_zip->chunks.size(), 1u);
  EXPECT_TRUE(from_zip->chunks[0] == from_file->Joined());
  EXPECT_TRUE(from_zip->FileHandledInfo.InZipArchive());

  // An entry above the cap is not read.
  auto capped = Run(d, ok, [](CapturingProcessor& p) { p.ZipEntryCap = 1 << 20; });
  EXPECT_FALSE(ok);
  EXPECT_TRUE(capped->chunks.empty());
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
    bool big = false;
    EXPECT_EQ(LooksLikeUTF16(c.bytes.data(), c.bytes.size(), big), c.utf16);
    EXPECT_EQ(big, c.big);
  }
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
    SetAllDefaults();
    bool ok = false;
    auto p = Run(Write("enc.txt", c.bytes), ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(p->chunks.size(), 1u);
    EXPECT_TRUE(p->chunks[0] == text);
    EXPECT_EQ(p->FileHandledInfo.IsUTF16(), c.utf16_text);
    EXPECT_EQ(p->FileHandledInfo.ConvertedToUTF16(), c.converted);
    EXPECT_EQ(p->FileHandledInfo.UTF8Signature(), c.signature);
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
  const Bytes single = {'a', 'b', 0, 'c', 0, 0, 'd'};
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
    const std::vector<Word> expected = {0x381, 0x382, 0x284, 0x248, 0x210, 0x268, 0x210,
                                        0x300, 0x210, 0x210, 0x382, 0x300, 0, 0};
    EXPECT_EQ(p->kinds.at(0), expected);
  }
  {
    bool ok = false;
    auto p = Run(Write("kinds8.txt", Bytes{'A', 0x80, 0xE9, ' ', '7'}), ok,
                 [](CapturingProcessor& c) { c.keep_kinds = true; });
    ASSERT_TRUE(ok);
    const std::vector<Word> expected = {0x381, 0x210, 0x302, 0x248, 0x284, 0, 0};
    EXPECT_EQ(p->kinds.at(0), expected);
  }
}

// --- files and jumps ------------------------------------------------------------------------------

TEST_F(FileBufHandlerTest, EmptyAndEncipheredTextsAreNotReadWithoutAScheme) {
  bool ok = true;
  auto empty = Run(Write("empty.txt", {}), ok);
  EXPECT_FALSE(ok);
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
  const Bytes mark = Utf16Bytes(u"KEY\uffff", false, false);
  file.insert(file.end(), mark.begin(), mark.end());
  file.resize(104, 0);
  for (std::uint8_t b : Utf16Bytes(u"secret words", false, false)) file.push_back(b ^ 0x55);
  WideString seen_mark;
  SetDecipherHook([&](WideView m, std::span<std::uint8_t> text) {
    seen_mark = WideString(m);
    for (auto& b : text) b ^= 0x55;
    return true;
  });
  bool ok = false;
  auto p = Run(Write("secret.cvENCRYPTED", file), ok);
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
    std::uint8_t options_after;
  };
  const Case cases[] = {{mrYes, true, 0x0C}, {mrNo, false, 0x0C}, {mrYesToAll, true, 0x08}, {mrNoToAll, false, 0x08}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    SetConvertTextFileOptions(0x0C);
    const fs::path path = Write("utf8.txt", original);
    ScriptedDialogService dialogs;
    dialogs.QueueAnswer(c.answer);
    bool ok = false;
    auto p = Run(path, ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(p->chunks.at(0) == text);
    EXPECT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_EQ(GetConvertTextFileOptions(), c.options_after);
    std::ifstream in(path, std::ios::binary);
    const Bytes now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(now, c.rewritten ? Utf16Bytes(text, false, true) : original);
  }
}

}  // namespace
}  // namespace cv7
