// The results holder: the list-file header, notes, raw blocks and saving.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>

#include "platform/stream.h"
#include "platform/unicode.h"
#include "platform/zip_archive.h"
#include "suite/general/my_types.h"
#include "suite/general/wdef.h"
#include "suite/settings/ravelbank.h"
#include "tests/list_foundation/test_entry.h"
#include "tests/support/failing_stream.h"
#include "tests/support/program_log_capture.h"
#include "tests/support/test_folder.h"
#include "text_input/work_derived.h"

namespace cv7 {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

WideString W(const fs::path& p) { return Utf8ToUtf16(p.string()); }

// Rewinds the stream and leaves it at its end, so a caller that wants to read it afterwards must
// set the position again.
Bytes StreamBytes(TMemoryStream& ms) {
  Bytes out(static_cast<std::size_t>(ms.Size()));
  ms.SetPosition(0);
  ms.ReadBuffer(out.data(), ms.Size());
  return out;
}

// Returns the stream rewound, ready for a reader that starts at the current position.
TMemoryStream StreamOf(const Bytes& bytes) {
  TMemoryStream ms;
  ms.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  ms.SetPosition(0);
  return ms;
}

// Stores v low byte first, so -96 becomes A0 FF FF FF. The cast to unsigned makes the shift
// independent of the sign. The vector must already reach to o + 4, since nothing is appended.
void PutI32(Bytes& b, std::size_t o, std::int32_t v) {
  for (int i = 0; i < 4; ++i) b[o + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i));
}

// A check record (57 bytes) of the word-list tool for list type lt.
Bytes CheckRecord(std::string_view signature, std::string_view name, std::uint8_t marker) {
  // The signature is at 0, the name's length byte at 16, its text from 17 and the marker at 56.
  // The name can therefore take 39 bytes at most before it runs into the marker. Bytes 4 to 15,
  // the pixel density, height and width, stay zero.
  Bytes b(57, 0);
  std::copy(signature.begin(), signature.end(), b.begin());
  b[16] = static_cast<std::uint8_t>(name.size());
  std::copy(name.begin(), name.end(), b.begin() + 17);
  b[56] = marker;
  return b;
}

// A holder whose body is a few bytes behind the header; it can be told to
// fail half-way through writing them.
class TBodyHolder : public TCorvantisholder {
 public:
  TBodyHolder() : TCorvantisholder({}, {}, {}, textsett_rec32{}, false, false, nullptr, nullptr) {}
  // The base call writes the header, and its failure is passed on. With fail_body set, the four
  // bytes are still written before false is returned, so a caller is left with a partly written
  // stream to deal with.
  bool SaveToStream(TStream& Stream) override {
    if (!TCorvantisholder::SaveToStream(Stream)) return false;
    Stream.WriteBuffer("BODY", 4);
    return !fail_body;
  }
  bool fail_body = false;
};

class HolderTest : public testing::Test {
 protected:
  // The current tool decides which signature is written and accepted, and both values are global.
  // Setting them here keeps a test independent of what ran before it.
  void SetUp() override {
    SetCurrentTool(tool_wordlist);
    Global_batch_mode = 0;
  }

  static std::string Read(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  static void Write(const fs::path& p, const Bytes& b) {
    std::ofstream f(p, std::ios::binary);
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }

  TestFolder folder_{"holder"};
  fs::path dir_ = folder_.Path();
};

// --- the header ------------------------------------------------------------

TEST_F(HolderTest, HeaderGoldenBytes) {
  // The header is a 57-byte check record and a 464-byte extra-stuff record, 521 bytes together,
  // followed by the counted parent name. In the second record the version is at 0, the main list
  // count at 56 and the entropy basis at 60, which gives the file offsets 57, 113 and 117.
  TBodyHolder h;
  h.SetHolderListType(lt_word_list);
  h.SetCorvantisHolderMainListCount(5);
  h.SetRelativeEntropyBasis(7);
  h.SaveAParentFilenameInExtraStuff(u"ab");
  TMemoryStream ms;
  ASSERT_TRUE(h.StartSaveToFile(ms, u"x.lst", 600, 800, 96));
  // Names the base class so that the body bytes of TBodyHolder are left out. StartSaveToFile has
  // to come first, as it takes in the window size and pixel density that the check record holds.
  ASSERT_TRUE(h.TCorvantisholder::SaveToStream(ms));

  Bytes expected(521, 0);
  // The pixel density is stored negated. The numbers are low byte first: 600 is 0x0258 and 800 is
  // 0x0320. The 13 in front of the name is its length.
  const Bytes head = {'C', 'V', 'W', 'L',                        // tool signature
                      0xA0, 0xFF, 0xFF, 0xFF,                    // -96 pixels per inch
                      0x58, 0x02, 0x00, 0x00,                    // height 600
                      0x20, 0x03, 0x00, 0x00,                    // width 800
                      13,   'C',  'V',  '7',  ' ', 'W', 'O', 'R', 'D', ' ', 'L', 'I', 'S', 'T'};
  std::copy(head.begin(), head.end(), expected.begin());
  expected[56] = 9;              // extra-stuff marker
  PutI32(expected, 57, 18);      // version
  PutI32(expected, 113, 5);      // main_list_count
  PutI32(expected, 117, 7);      // relative-entropy basis
  const Bytes parent = {2, 0, 0, 0, 'a', 0, 'b', 0};
  expected.insert(expected.end(), parent.begin(), parent.end());
  EXPECT_EQ(StreamBytes(ms), expected);

  // Saving sets the text settings' saved mark and the none source name.
  EXPECT_EQ(h.TextSettings().SavedMark(), 1);
  EXPECT_EQ(h.SourceTextFilename, u"none");
}

TEST_F(HolderTest, SavingAnOlderHolderWritesVersion18AndTheMarker) {
  // A holder that read an old file (version 3, no marker) saves the new form.
  TBodyHolder h;
  h.fCheck.SetMarker(0);
  h.SetCorvantisHolderVersionNumber(3);
  h.SetCorvantisHolderVersionNumber(1);  // never goes down
  EXPECT_EQ(h.CorvantisHolderVersionNumber(), 3);
  TMemoryStream ms;
  ASSERT_TRUE(h.StartSaveToFile(ms, u"x", 0, 0, 0));
  ASSERT_TRUE(h.SaveToStream(ms));
  const Bytes b = StreamBytes(ms);
  EXPECT_EQ(b[56], 9);
  // Byte 57 is the low byte of the version, the first field behind the check record.
  EXPECT_EQ(b[57], 18);
  EXPECT_EQ(std::string(b.end() - 4, b.end()), "BODY");
}

// Reading takes two steps in a fixed order: the first checks the signature and takes in the check
// record, the second reads the extra details and announces the main list count. The count reaches
// the callback before the body is read, so an owner can prepare for that many entries.
TEST_F(HolderTest, RoundTripFiresMainListEntriesKnown) {
  TBodyHolder writer;
  writer.SetHolderListType(lt_concordance);
  writer.SetCorvantisHolderMainListCount(42);
  writer.SaveAParentFilenameInExtraStuff(u"/corpus/parent.lst");
  TMemoryStream ms;
  ASSERT_TRUE(writer.StartSaveToFile(ms, u"x", 1, 2, 0));
  ASSERT_TRUE(writer.SaveToStream(ms));

  TBodyHolder reader;
  std::int32_t announced = -1;
  // The callback has to be set before ReadWholeFromStream, because that call fires it.
  reader.SetOnMainListEntriesKnown([&](std::int32_t n) { announced = n; });
  ms.SetPosition(0);
  // A concordance is signed by the concordance tool, whichever was current.
  ASSERT_TRUE(reader.StartReadFromStreamAs(ms, tool_concordance));
  ASSERT_TRUE(reader.ReadWholeFromStream(ms));
  EXPECT_EQ(reader.HolderListType(), lt_concordance);
  EXPECT_EQ(reader.CorvantisHolderMainListCount(), 42);
  EXPECT_EQ(reader.ExtraStuffParentFilename(), u"/corpus/parent.lst");
  EXPECT_EQ(announced, 42);
  EXPECT_EQ(reader.CheckDPI(), 0);
  EXPECT_EQ(reader.CheckHeight(), 1);
  EXPECT_EQ(reader.CheckWidth(), 2);
  char body[4];
  // The reader stops right behind the header. A body class can continue from the current position
  // without seeking.
  ms.ReadBuffer(body, 4);
  EXPECT_EQ(std::string(body, 4), "BODY");
}

// A version-17 record is followed by 20 bytes that are skipped, where version 18 has the parent
// name. The body therefore starts at 57 + 464 + 20 = 541.
TEST_F(HolderTest, Version17RecordSkipsItsTrailerAndHasNoParent) {
  Bytes file = CheckRecord("CVWL", "CV7 WORD LIST", 9);
  Bytes extra(464, 0);
  PutI32(extra, 0, 17);
  PutI32(extra, 56, 3);
  file.insert(file.end(), extra.begin(), extra.end());
  // Filled with a non-zero value, so that taking these bytes for a parent name would be noticed.
  const Bytes trailer(20, 0xEE);
  const std::size_t body_at = file.size() + trailer.size();
  file.insert(file.end(), trailer.begin(), trailer.end());
  file.insert(file.end(), {'B', 'O', 'D', 'Y'});

  TBodyHolder h;
  std::int32_t announced = -1;
  h.SetOnMainListEntriesKnown([&](std::int32_t n) { announced = n; });
  TMemoryStream ms = StreamOf(file);
  ASSERT_TRUE(h.StartReadFromStream(ms));
  ASSERT_TRUE(h.ReadWholeFromStream(ms));
  EXPECT_EQ(ms.Position(), static_cast<std::int64_t>(body_at));
  EXPECT_EQ(h.CorvantisHolderVersionNumber(), 17);
  EXPECT_EQ(h.ExtraStuffParentFilename(), u"");
  EXPECT_EQ(announced, 3);

  // Without its 20 trailing bytes the record is refused.
  file.resize(57 + 464 + 10);
  TMemoryStream cut = StreamOf(file);
  TBodyHolder h2;
  ASSERT_TRUE(h2.StartReadFromStream(cut));
  EXPECT_FALSE(h2.ReadWholeFromStream(cut));
}

TEST_F(HolderTest, MarkerOtherThan9MeansTheBodyStartsAt57) {
  Bytes file = CheckRecord("CVWL", "CV7 CONCORDANCE", 0);
  file.insert(file.end(), {'B', 'O', 'D', 'Y'});
  TBodyHolder h;
  // Set beforehand so the test can tell a count left alone from one that was read as zero.
  h.SetCorvantisHolderMainListCount(8);
  bool fired = false;
  h.SetOnMainListEntriesKnown([&](std::int32_t) { fired = true; });
  TMemoryStream ms = StreamOf(file);
  ASSERT_TRUE(h.StartReadFromStream(ms));
  ASSERT_TRUE(h.ReadWholeFromStream(ms));
  EXPECT_EQ(ms.Position(), 57);
  // The list type comes from the name in the record, while the signature decides whether the
  // current tool accepts the file: this one is signed for the word-list tool and yet is a
  // concordance.
  EXPECT_EQ(h.HolderListType(), lt_concordance);
  EXPECT_EQ(h.CorvantisHolderMainListCount(), 8);  // extra-stuff record untouched
  EXPECT_FALSE(fired);
}

// With marker 0 the 57 bytes are a complete header, so the 56-byte case is exactly one short. The
// same bytes pass or fail depending on the tool they are read as.
TEST_F(HolderTest, ReadersRefuseForeignOrShortHeaders) {
  const Bytes ours = CheckRecord("CVWL", "CV7 WORD LIST", 0);
  struct Case {
    const char* name;
    Bytes bytes;
    std::int32_t as_tool;
    bool ok;
  };
  const Case cases[] = {
      {"own tool", ours, tool_wordlist, true},
      {"another tool's file", ours, tool_concordance, false},
      {"foreign signature", CheckRecord("ABCD", "CV7 WORD LIST", 0), tool_wordlist, false},
      {"56 bytes", Bytes(ours.begin(), ours.begin() + 56), tool_wordlist, false},
      {"empty file", Bytes{}, tool_wordlist, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path p = dir_ / "in.lst";
    Write(p, c.bytes);
    TBodyHolder h;
    EXPECT_EQ(h.ReadWholeFromFile(W(p), c.as_tool), c.ok);
    // The name is recorded after a successful read. A refused file leaves it empty.
    EXPECT_EQ(h.SavedFilename, c.ok ? W(p) : WideString());
  }
  TBodyHolder h;
  // A file that cannot be opened raises an exception, unlike a file with the wrong contents, which
  // gives false. Callers have to handle both.
  EXPECT_THROW(h.ReadWholeFromFile(W(dir_ / "missing.lst"), tool_wordlist), EFOpenError);
}

// --- saving a list file --------------------------------------------------------

TEST_F(HolderTest, SaveToFileAddsTheDefaultExtensionOnlyWhenMissing) {
  struct Case {
    const char* given;
    const char* saved;
  };
  const Case cases[] = {{"list", "list.lst"}, {"list.txt", "list.txt"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    TBodyHolder h;
    h.SetHolderListType(lt_word_list);
    ASSERT_TRUE(h.SaveToFile(W(dir_ / c.given), 600, 800, 96));
    EXPECT_EQ(h.SavedFilename, W(dir_ / c.saved));
    const std::string content = Read(dir_ / c.saved);
    // 521 bytes of fixed records, 4 for the length of an empty parent name and 4 for the body.
    ASSERT_EQ(content.size(), 521u + 4 + 4);
    EXPECT_EQ(content.substr(0, 4), "CVWL");
    EXPECT_EQ(content.substr(content.size() - 4), "BODY");
  }
}

// The list is written to a temporary file in the same folder, and the target is replaced once the
// contents are complete. Here the failure comes after the header and body bytes have gone out,
// which would already have destroyed a file written in place.
TEST_F(HolderTest, AFailedSaveLeavesTheOldFileIntact) {
  const fs::path p = dir_ / "old.lst";
  Write(p, Bytes{'o', 'l', 'd'});
  TBodyHolder h;
  // A name from an earlier save, to show that a failed one does not overwrite it.
  h.SavedFilename = u"earlier.lst";
  h.fail_body = true;
  EXPECT_FALSE(h.SaveToFile(W(p), 1, 1, 1));
  EXPECT_EQ(Read(p), "old");
  EXPECT_EQ(h.SavedFilename, u"earlier.lst");
  // No temporary file is left behind.
  std::size_t files = 0;
  // Counts what is left in the folder: just old.lst, so the temporary file was removed.
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_)) ++files;
  EXPECT_EQ(files, 1u);

  // A folder that does not exist: false, nothing raised.
  h.fail_body = false;
  EXPECT_FALSE(h.SaveToFile(W(dir_ / "no" / "such.lst"), 1, 1, 1));
}

// --- failures and their reasons --------------------------------------------------------

// A stream whose every read fails, as an unreadable disk would.
class TUnreadableStream : public TMemoryStream {
 public:
  std::int64_t Read(void*, std::int64_t) override { throw EReadError("the disk could not be read"); }
};

// A stream that takes no byte, as a full disk would.
std::unique_ptr<TStream> FullDisk() { return std::make_unique<TFailingStream>(std::make_unique<TMemoryStream>(), 0); }

// Exceptions from a stream do not leave these methods. They are turned into a false result and a
// log line that names the step and the exception's message.
TEST_F(HolderTest, AStreamThatFailsHasTheStepAndItsReasonLogged) {
  struct Case {
    const char* step;
    std::function<bool()> run;
    const char* reason;
  };
  // The lambdas below capture h, kw and the unreadable stream by reference, so these must be
  // declared first and outlive the loop. The stream from FullDisk is a temporary that lives until
  // the call using it returns, so no case inherits the state of another.
  TBodyHolder h;
  h.SetCorvantisHolderVersionNumber(18);
  CV_keywords_settings_type32 kw;
  TUnreadableStream unreadable;
  const Case cases[] = {
      {"writing a list file's check record", [&] { return h.StartSaveToFile(*FullDisk(), u"x", 1, 1, 1); },
       "no space left"},
      {"writing a list file's check record again", [&] { return h.TCorvantisholder::SaveToStream(*FullDisk()); },
       "no space left"},
      {"writing a list file's extra details",
       [&] { return TCorvantisHolderExtraStuffHolder().SaveToStream(*FullDisk()); }, "no space left"},
      {"writing a list file's text settings", [&] { return h.SavedTextSettings(*FullDisk()); }, "no space left"},
      {"writing a list file's colours", [&] { return h.SavedColours(*FullDisk()); }, "no space left"},
      {"writing a list file's key-word settings", [&] { return h.KWSettingsSaved(*FullDisk(), kw); }, "no space left"},
      {"reading a list file's check record", [&] { return h.StartReadFromStreamAs(unreadable, tool_wordlist); },
       "the disk could not be read"},
      {"reading a list file's extra details",
       [&] { return TCorvantisHolderExtraStuffHolder().ReadFromStream(unreadable); }, "the disk could not be read"},
      {"reading a list file's text settings", [&] { return h.ReadTextSettings(unreadable); },
       "the disk could not be read"},
      {"reading a list file's colours", [&] { return h.ReadColours(unreadable, 18); }, "the disk could not be read"},
      {"reading a list file's key-word settings", [&] { return h.KWSettingsRead(unreadable, kw); },
       "the disk could not be read"},
      {"reading a list file's contents behind its check record",
       [&] {
         TBodyHolder writer;
         writer.SetCorvantisHolderMainListCount(3);
         TMemoryStream ms;
         // A true result makes the test fail, so a broken preparation cannot pass for the expected
         // failure.
         if (!writer.StartSaveToFile(ms, u"x", 1, 1, 1) || !writer.SaveToStream(ms)) return true;
         TBodyHolder reader;
         // The failure need not come from the stream: an exception thrown by the owner's callback
         // is caught and logged in the same way.
         reader.SetOnMainListEntriesKnown([](std::int32_t) { throw std::runtime_error("the list view is gone"); });
         ms.SetPosition(0);
         if (!reader.StartReadFromStreamAs(ms, tool_wordlist)) return true;
         return reader.ReadWholeFromStream(ms);
       },
       "the list view is gone"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    // A new capture for each case, so that a line logged by an earlier case cannot satisfy this
    // one.
    TProgramLogCapture log;
    EXPECT_FALSE(c.run());
    // The newlines at both ends require a complete log line, and the colon after the step tells
    // "check record" from "check record again".
    EXPECT_NE(log.Text().find(std::string("\n") + c.step + ": " + c.reason + "\n"), std::string::npos) << log.Text();
  }
}

// The two cases fail at opposite ends of a save, before a byte is written and after the body. The
// log line must name the target file, not the temporary one.
TEST_F(HolderTest, AFailedSaveLogsTheFileAndTheFailingStep) {
  struct Case {
    const char* what;
    fs::path file;
    bool fail_body;
    const char* step;
  };
  const Case cases[] = {
      {"no folder", dir_ / "no" / "such.lst", false, "making a temporary file beside it"},
      {"the body fails", dir_ / "kept.lst", true, "writing its contents"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TProgramLogCapture log;
    TBodyHolder h;
    h.fail_body = c.fail_body;
    EXPECT_FALSE(h.SaveToFile(W(c.file), 1, 1, 1));
    EXPECT_NE(log.Text().find("\n" + c.file.string() + ": not saved as a list file: " + c.step + " failed\n"),
              std::string::npos)
        << log.Text();
  }
}

// --- extra-stuff record ----------------------------------------------------------

TEST(ExtraStuffTest, ReadZeroesFirstAndRefusesAShortRecord) {
  TCorvantisHolderExtraStuffHolder x;
  // Values left from earlier use. The read clears them before it looks at the stream, so a refused
  // record leaves zeros and an empty name, not a mix of old and new.
  x.data.SetSaved_RelativeEntropyBasis(99);
  x.data.parent_filename = u"stale";
  TMemoryStream ms = StreamOf(Bytes(100, 0));
  EXPECT_FALSE(x.ReadFromStream(ms));
  EXPECT_EQ(x.data.Saved_RelativeEntropyBasis(), 0);
  EXPECT_EQ(x.data.parent_filename, u"");

  // A version-18 record whose name claims more bytes than there are.
  Bytes b(464, 0);
  PutI32(b, 0, 18);
  // A length of 0x7FFFFFFF characters with nothing behind it. Twice that number, the size in
  // bytes, would not fit in a signed 32-bit value.
  b.insert(b.end(), {0xFF, 0xFF, 0xFF, 0x7F});
  TMemoryStream bad = StreamOf(b);
  EXPECT_FALSE(x.ReadFromStream(bad));
}

// --- key-words settings -----------------------------------------------------------

TEST_F(HolderTest, KeyWordsSettingsStoreNegatedCountAndReadItBack) {
  struct Case {
    std::int32_t given, stored, read;
  };
  // The count is stored as a negative number and read back as a positive one. 500 becomes -500,
  // and -7 is already negative and stays. 0 has no negative form and is stored as -1, so it comes
  // back as 1. INT32_MIN cannot be turned positive again, so it is first moved up to -INT32_MAX.
  const Case cases[] = {{0, -1, 1}, {500, -500, 500}, {-7, -7, 7}, {INT32_MIN, -INT32_MAX, INT32_MAX}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    TBodyHolder h;
    h.SetCorvantisHolderVersionNumber(18);
    CV_keywords_settings_type32 s;
    s.SetMaxWanted(c.given);
    s.SetVersion(3);
    TMemoryStream ms;
    ASSERT_TRUE(h.KWSettingsSaved(ms, s));
    // Saving changes the caller's record too, so code that goes on using it sees the negative
    // count.
    EXPECT_EQ(s.MaxWanted(), c.stored);  // the record keeps the change
    const Bytes b = StreamBytes(ms);
    ASSERT_EQ(b.size(), 2664u);
    EXPECT_EQ(b[2], 1);
    // Offset 1592 holds the low byte of the version, which was 3 before the save.
    EXPECT_EQ(b[1592], 7);  // version raised to 7
    CV_keywords_settings_type32 back;
    ms.SetPosition(0);
    ASSERT_TRUE(h.KWSettingsRead(ms, back));
    EXPECT_EQ(back.MaxWanted(), c.read);
  }
}

// In a version-4 file this block is 1212 bytes long instead of 2664. The holder's version number
// picks the layout, so it must be set before the settings are read.
TEST_F(HolderTest, KeyWordsSettingsOfVersion4KeepTheLanguageBlock) {
  Bytes old(1212, 0);
  old[4] = 0x09;  // locale 0x0409
  old[5] = 0x04;
  // Bytes of a following block. If the reader took more than 1212 bytes, it would run into them.
  old.insert(old.end(), {'N', 'E', 'X', 'T'});
  TBodyHolder h;
  h.SetCorvantisHolderVersionNumber(4);
  CV_keywords_settings_type32 s;
  s.SetMaxWanted(12);
  TMemoryStream ms = StreamOf(old);
  ASSERT_TRUE(h.KWSettingsRead(ms, s));
  EXPECT_EQ(ms.Position(), 1212);
  EXPECT_EQ(s.U32(4), 0x0409u);
  // The 12 set above is gone: fields that the short block does not supply are cleared rather than
  // kept from the caller.
  EXPECT_EQ(s.MaxWanted(), 0);

  // 1000 bytes fall short even of the old 1212-byte block.
  TMemoryStream short_stream = StreamOf(Bytes(1000, 0));
  EXPECT_FALSE(h.KWSettingsRead(short_stream, s));
}

// --- text settings and other raw blocks ---------------------------------------------

TEST_F(HolderTest, TextSettingsMaximumTextsRule) {
  // A maximum of zero or less means no limit and is turned into INT32_MAX when the settings are
  // set, so later comparisons need no special case.
  for (const auto& [given, kept] : std::vector<std::pair<std::int32_t, std::int32_t>>{
           {0, INT32_MAX}, {-5, INT32_MAX}, {7, 7}}) {
    TBodyHolder h;
    textsett_rec32 t;
    t.SetMaxTexts(given);
    h.SetTextSettings(t);
    EXPECT_EQ(h.TextSettings().MaxTexts(), kept) << given;
  }
}

// Settings whose locale equals the current one take the font now in use, and those of another
// locale keep the font stored with them. The loop tries both, using the current locale and the
// next number up.
TEST_F(HolderTest, TextSettingsOfTheCurrentLocaleTakeTheCurrentFont) {
  textsett_rec32 current;
  GetTextSettings(current);
  // The current settings are global and the loop replaces them, so they are kept here and put back
  // after it.
  const textsett_rec32 saved_settings = current;

  textsett_rec32 stored;
  stored.SetFontName(u"Stored Font");
  for (const auto& [locale, expected] :
       std::vector<std::pair<std::uint32_t, WideString>>{{current.LocaleId(), u"Buffer Font"},
                                                         {current.LocaleId() + 1, u"Stored Font"}}) {
    current.SetFontName(u"Buffer Font");
    SetTextSettings(current);
    stored.SetLocaleId(locale);
    TMemoryStream ms = StreamOf(Bytes(stored.bytes.begin(), stored.bytes.end()));
    TBodyHolder h;
    ASSERT_TRUE(h.ReadTextSettings(ms));
    EXPECT_EQ(h.TextSettings().FontName(), expected);
  }
  SetTextSettings(saved_settings);

  TBodyHolder h;
  TMemoryStream out;
  ASSERT_TRUE(h.SavedTextSettings(out));
  EXPECT_EQ(out.Size(), 3028);
  EXPECT_EQ(StreamBytes(out)[2], 1);
  // 28 bytes less than the 3028 of a full block.
  TMemoryStream short_stream = StreamOf(Bytes(3000, 0));
  EXPECT_FALSE(h.ReadTextSettings(short_stream));
}

TEST_F(HolderTest, ColourBlockRoundTrip) {
  TBodyHolder a;
  // Gives the 192 bytes different values, so that a shifted or shortened block cannot compare
  // equal.
  for (std::size_t i = 0; i < 192; ++i) a.vestigial_spare.bytes[i] = static_cast<std::uint8_t>(i);
  TMemoryStream ms;
  ASSERT_TRUE(a.SavedColours(ms));
  TBodyHolder b;
  ms.SetPosition(0);
  ASSERT_TRUE(b.ReadColours(ms, 18));
  EXPECT_EQ(a.vestigial_spare, b.vestigial_spare);
  EXPECT_FALSE(b.ReadColours(ms, 18));  // nothing left
}

// --- notes ----------------------------------------------------------------------------

TEST_F(HolderTest, NotesLinesAndRoundTrip) {
  // Notes get a leading tab, and an empty note is dropped. The details are split at line ends,
  // either CR LF or LF, and the blank line between "one" and "two" disappears.
  TBodyHolder h;
  h.AddOneDuringMainComputationNote(u"");
  h.AddOneDuringMainComputationNote(u"computed");
  h.AddNoteDetails(u"one\r\n\r\ntwo\n");
  h.AddOneLaterNote(u"");
  EXPECT_EQ(h.MainNotes().Items(), (std::vector<WideString>{u"\tcomputed", u"\tone", u"\ttwo"}));
  h.AddOneLaterNote(u"later");
  // Three notes were there and one was added, yet the count is 5: the first later note that is not
  // empty brings a separate line with it at index 3. The empty one before it did not.
  ASSERT_EQ(h.MainNotes().Count(), 5);
  EXPECT_EQ(h.MainNotes()[4], u"\tlater");

  TMemoryStream ms;
  h.MainNotes().SaveToStream(ms);
  TBodyHolder back;
  ms.SetPosition(0);
  ASSERT_TRUE(back.MainNotes().LoadFromStream(ms));
  EXPECT_EQ(back.MainNotes().Items(), h.MainNotes().Items());
}

// The merge appends to the notes already there: first a line saying what was merged, then the
// other holder's notes in their order. Without another holder it returns false.
TEST_F(HolderTest, MergeAddsANoteAndTheOtherHoldersNotes) {
  TBodyHolder a, b;
  a.MainNotes().Add(u"mine");
  b.MainNotes().Add(u"theirs");
  ASSERT_TRUE(a.MergeWith(&b, u"other.lst"));
  ASSERT_EQ(a.MainNotes().Count(), 3);
  // Searching backwards from position 0 tests for a prefix. The rest of the line is left open, so
  // the test does not depend on it.
  EXPECT_EQ(a.MainNotes()[1].rfind(u"merged with other.lst ", 0), 0u);
  EXPECT_EQ(a.MainNotes()[2], u"theirs");
  EXPECT_FALSE(a.MergeWith(nullptr, u"x"));
}

TEST(TimingNoteTest, Thresholds) {
  struct Case {
    std::int64_t ms;
    const char16_t* note;
  };
  // Up to 200 milliseconds there is no note. Above that the unit grows with the time:
  // milliseconds, seconds, then minutes and seconds. Minutes are not carried into hours, so 3
  // hours and 7 seconds read 180:07.
  const Case cases[] = {
      {150, u""},
      {200, u""},
      {250, u"\tword list (took 250 milliseconds)"},
      {5000, u"\tword list (took 5 seconds)"},
      {65000, u"\tword list (took 01:05)"},
      {3 * 3600000 + 7000, u"\tword list (took 180:07)"},
  };
  for (const Case& c : cases) EXPECT_EQ(TimingNoteText(lt_word_list, c.ms), WideString(c.note)) << c.ms;
}

TEST_F(HolderTest, StandardNotesStartWithTheListTypeAndBatchNumber) {
  TBodyHolder h;
  h.SetHolderListType(lt_word_list);
  h.MainNotes().Add(u"old");
  // The "# 12" line is expected with batch mode on. The flag is global, so it is cleared right
  // after the call, before an assertion can end the test early.
  Global_batch_mode = 1;
  h.StartStandardNotes(u"12", u"proc", u"a message");
  Global_batch_mode = 0;
  ASSERT_GE(h.MainNotes().Count(), 4);
  EXPECT_EQ(h.MainNotes()[0], u"word list");
  EXPECT_EQ(h.MainNotes()[1], u"# 12");
  EXPECT_EQ(h.MainNotes()[2], u"a message");
  // Starting the standard notes discards what was there before, so it has to happen before other
  // notes are added.
  EXPECT_EQ(h.MainNotes().IndexOf(u"old"), -1);
}

// --- files handled ----------------------------------------------------------------------

TEST_F(HolderTest, MixedTextFormatsAreNeverCleared) {
  // The second argument marks the first file of a run: it sets the format the later files are
  // compared with and resets the flag. Once a different format is seen the flag stays set, even
  // when a plain file follows. A difference in a flag that is not about the format does not count.
  TFileHandledRec plain, utf16, rejected;
  utf16.SetIsUTF16(true);
  rejected.SetRejectedBySelection(true);  // not a format flag
  // Larger than 32 bits can hold, so a size cut down on the way would be noticed.
  plain.SetFileSize(0x123456789);
  TBodyHolder h;
  h.UpdateAllFileHandledInfo(plain, true);
  EXPECT_EQ(h.AllFileHandledInfo.FileSize(), 0x123456789);
  h.UpdateAllFileHandledInfo(rejected, false);
  EXPECT_FALSE(h.mixed_text_formats);
  h.UpdateAllFileHandledInfo(utf16, false);
  EXPECT_TRUE(h.mixed_text_formats);
  h.UpdateAllFileHandledInfo(plain, false);
  EXPECT_TRUE(h.mixed_text_formats);
  h.UpdateAllFileHandledInfo(utf16, true);  // a new first file starts afresh
  EXPECT_FALSE(h.mixed_text_formats);
}

// An archive counts as the files inside it instead of as one. The total starts at 3 names; the
// archive adds 3 entries and loses its own place, giving 5. The missing archive still counts as
// one text, so a name that cannot be opened does not lower the total.
TEST_F(HolderTest, ZipArchivesCountTheirFiles) {
  const fs::path zip = dir_ / "texts.zip";
  const Bytes text = {'a'};
  for (const char16_t* entry : {u"a.txt", u"b.txt", u"c.txt"}) ASSERT_TRUE(AddZipEntryFromMemory(zip, entry, text));
  Write(dir_ / "plain.txt", text);
  TMyStreamableStringlist names;
  names.Add(W(zip));
  names.Add(W(dir_ / "plain.txt"));
  names.Add(W(dir_ / "missing.zip"));
  TBodyHolder h;
  h.SetTotalTextsToProcess(3);
  h.CheckAllFnamesForZippedEntries(names);
  EXPECT_EQ(h.TotalTextsToProcess(), 5);
}

// --- list of lists ---------------------------------------------------------------------

TEST(ListListTest, AddGivesTheCentreEventAndLookupsAreSafe) {
  // The list of lists hands back the same pointer it was given, so the list is declared first and
  // outlives it.
  test::TTestList list;
  TCVBaseListList lists;
  EXPECT_EQ(lists.Add(&list, [] { return TCentrePoint{3, 4}; }), 0);
  ASSERT_TRUE(list.OnGetCentreOfMainForm);
  EXPECT_EQ(list.OnGetCentreOfMainForm().x, 3);
  EXPECT_EQ(lists[0], &list);
  // An index past the end or below zero gives a null pointer, so callers must test the result
  // before using it.
  EXPECT_EQ(lists[1], nullptr);
  EXPECT_EQ(lists[-1], nullptr);
}

// The stored size is converted from the pixel density it was saved with: 600 at 192 is 300 at 96.
// The result may not exceed three quarters of the available space. Here the width 800 also halves,
// to 400, and is cut to 300 because 400 is available.
TEST_F(HolderTest, ClientSizeIsScaledAndCapped) {
  TBodyHolder h;
  TMemoryStream ms;
  ASSERT_TRUE(h.StartSaveToFile(ms, u"x", 600, 800, 192));
  EXPECT_EQ(h.TryToGetClientHeightOrWidth(4000, true), 300);   // 600 at 192 ppi
  EXPECT_EQ(h.TryToGetClientHeightOrWidth(400, false), 300);   // capped at 3/4 of 400
  ASSERT_TRUE(h.StartSaveToFile(ms, u"x", 0, 800, 96));
  // A stored height of 0 means no size is known, and -1 tells the caller to use its own.
  EXPECT_EQ(h.TryToGetClientHeightOrWidth(4000, true), -1);
}

}  // namespace
}  // namespace cv7

namespace cv7 {
namespace {

// Works in the caller's buffer, so the text must not grow. The sharp s would become two letters in
// full upper casing and push the last letter out of place. The count stays 6 and the E remains at
// index 5. The second argument says whether the buffer holds wide or narrow characters.
TEST(HolderGlueTest, CapitalisedKeepsTheTextLength) {
  TCorvantisholder h({}, {}, {}, textsett_rec32{}, false, false, nullptr, nullptr);
  char16_t wide[] = u"stra\u00DFe";
  EXPECT_EQ(h.Capitalised(wide, true), 6);
  EXPECT_EQ(WideString(wide).substr(0, 4), u"STRA");
  EXPECT_EQ(wide[5], u'E');
  char narrow[] = "abc";
  EXPECT_EQ(h.Capitalised(narrow, false), 3);
  EXPECT_STREQ(narrow, "ABC");
  // A null buffer counts as empty text and gives 0.
  EXPECT_EQ(h.Capitalised(nullptr, true), 0);
}

// The tag display number selects one of a group of menu items: 2 checks item 221 and 0 checks item
// 219. The checks are global, so the second half shows that the earlier item is cleared when
// another is chosen.
TEST(HolderGlueTest, TagDisplayChecksOneMenuItem) {
  TCorvantisholder h({}, {}, {}, textsett_rec32{}, false, false, nullptr, nullptr);
  h.SetTextSettingsTagDisplay(2);
  h.CheckMenuItemsAfterLoadFromFile();
  EXPECT_FALSE(GetMenuItemChecked(219));
  EXPECT_FALSE(GetMenuItemChecked(220));
  EXPECT_TRUE(GetMenuItemChecked(221));
  EXPECT_FALSE(GetMenuItemChecked(223));
  h.SetTextSettingsTagDisplay(0);
  h.CheckMenuItemsAfterLoadFromFile();
  EXPECT_TRUE(GetMenuItemChecked(219));
  EXPECT_FALSE(GetMenuItemChecked(221));
}

}  // namespace
}  // namespace cv7
