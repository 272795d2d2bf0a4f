/*
 * Checks edits to source texts made through a concordance: tags and joiners go into real files at
 * the byte positions its lines hold, and the files are read back byte for byte. The fixture writes
 * each text into a scratch folder and lists its name; hits then refer to it by number, so a text
 * must be added before its hits. ModifySourceTexts works with an editor that backs texts up and
 * records dated changes. The lines' own positions and sizes are checked too, as they must follow
 * the edited file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "concordance/concord_filenames.h"
#include "concordance/concord_list.h"
#include "concordance/source_text_edits.h"
#include "platform/unicode.h"
#include "platform/wide_path.h"
#include "suite/settings/ravelbank.h"
#include "tests/concordance/analysis_fixture.h"
#include "tests/support/test_folder.h"

namespace cv7 {
namespace {

namespace fs = std::filesystem;

// A bare word is wrapped in full, a complete tag is kept, and an unclosed one only gets its end.
// The stamp is as long as a date and time written 202401010000.
TEST(SourceTextEdits, TagForms) {
  EXPECT_EQ(WrappedAsTag(u"word"), u"<ut_word/>");
  EXPECT_EQ(WrappedAsTag(u"<b>"), u"<b>");
  EXPECT_EQ(WrappedAsTag(u"<b"), u"<b/>");
  EXPECT_EQ(ModificationActionName(mst_search_word), u"SEARCHWORD");
  EXPECT_EQ(CurrentDateTimeStamp().size(), 12u);
}

TEST(SourceTextEdits, JoiningKeepsBlanksInsideTags) {
  const TEncodedText bytes{TSourceEditEncoding::utf8, 65001};
  std::string s = "a  b <x y> c";
  // Two blanks after a, one after b and one after the tag make 4.
  EXPECT_EQ(JoinBlanksInStretch(s, bytes, "_"), 4);
  EXPECT_EQ(s, "a__b_<x y>_c") << "two blanks give two joiners; the blank in the tag stays";
  // In UTF-16 the joiner has to be encoded like the text; the answer counts blanks, not bytes.
  const TEncodedText wide{TSourceEditEncoding::utf16le, 0};
  std::string w = wide.Encode(u"a b");
  EXPECT_EQ(JoinBlanksInStretch(w, wide, wide.Encode(u"+")), 1);
  EXPECT_EQ(w, wide.Encode(u"a+b"));
  std::string refused = "a b";
  EXPECT_EQ(JoinBlanksInStretch(refused, bytes, "\xC3\xA9"), 0) << "a joiner of two bytes would shift the text";
}

// A concordance over texts in a scratch folder.
class ModifySources : public ::testing::Test, public analysis_test::Owner {
 protected:
  // The fixture is the list's owner, so its two overrides below supply the file names and the
  // choice of texts.
  ModifySources() : names(TConcordFilenamelist::Make(nullptr, 1033, 0)) {
    lines = TConcordanceList::Make(this, true, 1252, 1033, 0);
    editor = std::make_unique<TSourceTextEditor>(dir / "record.txt");
  }
  TConcordFilenamelist* FilenameList() override { return names.get(); }
  bool IsChosenText(WideView) const override { return chosen_all; }

  // A text holding bytes; answers its number (from 1).
  std::int32_t AddText(const std::string& name, const std::string& bytes) {
    const fs::path p = dir / name;
    // The stream is a temporary, closed at the end of this statement, so the bytes are written out
    // before an edit reads them. Binary mode keeps line ends as given.
    std::ofstream(p, std::ios::binary) << bytes;
    TConcordFilenameEntryRecPlus r;
    r.full_filename = WideFromPath(p);
    // Before Add the count is this text's number from 0; after Add it is the number from 1 that is
    // returned.
    r.zero_based_filename_num = names->Count();
    names->Add(TConcordFilenameEntry::CreateCopy(names.get(), r));
    sizes.push_back(static_cast<std::int64_t>(bytes.size()));
    return names->Count();
  }
  // A hit of text at byte position.
  std::int32_t AddHit(std::int32_t text_no, WideView hit, std::uint32_t at, WideView set = u"") {
    TConcordEntryRec d = analysis_test::Line(WideString(hit), 0, text_no);
    d.hit_characters = static_cast<std::int32_t>(hit.size());
    d.Node().coll_length = static_cast<std::int16_t>(hit.size());
    // An offset in bytes that includes any byte order mark. A line is passed over when the bytes
    // found there or the file size beside it do not match the text.
    d.byte_position = at;
    d.byte_size_of_file = sizes[static_cast<std::size_t>(text_no - 1)];
    const std::int32_t row = lines->AddLine(d);
    if (!set.empty()) lines->SetACategoryString(row, 2, set);
    return row;
  }
  std::string Read(const std::string& name) {
    std::ifstream in(dir / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  // Declared first because dir is taken from it, and so destroyed last, after the editor and the
  // lists.
  TestFolder scratch_{"modify"};
  fs::path dir = scratch_.Path();
  std::unique_ptr<TConcordFilenamelist> names;
  std::unique_ptr<TConcordanceList> lines;
  std::unique_ptr<TSourceTextEditor> editor;
  std::vector<std::int64_t> sizes;
  bool chosen_all = true;
};

TEST_F(ModifySources, SetTagsKeepEveryOtherByteOfAUtf8TextAndMoveLaterHits) {
  const std::string text = "\xD0\x9A\xD0\xBE\xD1\x82 cat\r\n\xE7\x8C\xAB cat end";  // Cyrillic, CJK, CR LF
  const std::int32_t t = AddText("a.txt", text);
  const std::uint32_t first = static_cast<std::uint32_t>(text.find("cat"));
  const std::uint32_t second = static_cast<std::uint32_t>(text.rfind("cat"));
  AddHit(t, u"cat", first, u"animal");
  AddHit(t, u"cat", second, u"animal");
  EXPECT_EQ(lines->ModifySourceTexts(mst_set, 0, u"", false, editor.get()), 2);
  std::string want = text;
  // Inserting at the later position first keeps the earlier one valid.
  want.insert(second, "<ut_animal/>");
  want.insert(first, "<ut_animal/>");
  EXPECT_EQ(Read("a.txt"), want);
  EXPECT_EQ(Read("a.txt.original"), text);
  // The tag is 12 bytes long and goes in front of its hit, so the second hit moves by the first
  // tag and its own: 16 + 24 = 40.
  EXPECT_EQ(lines->Entry(1)->fData.byte_position, second + 24);
  EXPECT_EQ(lines->Entry(1)->fData.byte_size_of_file, static_cast<std::int64_t>(want.size()));
}

TEST_F(ModifySources, JoinsWithoutChangingLengthAndBacksUpOnce) {
  const std::string text = "in  the <b x>end</b> of the day";
  const std::int32_t t = AddText("b.txt", text);
  AddHit(t, u"in  the", 0);
  AddHit(t, u"of the", static_cast<std::uint32_t>(text.find("of the")));
  EXPECT_EQ(lines->ModifySourceTexts(mst_search_word, u'_', u"", false, editor.get()), 2);
  EXPECT_EQ(Read("b.txt"), "in__the <b x>end</b> of_the day");
  EXPECT_EQ(Read("b.txt.original"), text) << "changed twice in one run, backed up once";
  // A later run keeps the first backup.
  TSourceTextEditor later(dir / "record.txt");
  // This editor took no part in the first run. A fresh copy now would replace the original with
  // the joined text.
  ASSERT_TRUE(later.BackupSourceTextOnce(dir / "b.txt"));
  EXPECT_EQ(Read("b.txt.original"), text);
}

TEST_F(ModifySources, DatedJoinsAreRecordedAndTaggedWithARunningNumber) {
  const std::string text = "x of the y";
  const std::int32_t t = AddText("c.txt", text);
  AddHit(t, u"of the", 2);
  EXPECT_EQ(lines->ModifySourceTexts(mst_search_word, u'_', u"MS", true, editor.get()), 1);
  EXPECT_EQ(Read("c.txt"), "x <ut_MS0/>of_the y");
  const std::string record = Read("record.txt");
  ASSERT_GE(record.size(), 2u);
  EXPECT_EQ(record.substr(0, 2), "\xFF\xFE");
  // The run above kept one record, under number 0, so this one gets 1.
  EXPECT_EQ(editor->AddModificationRecord(u"s", u"f", u"", u"202401010000", u"", 0, mst_set), u"<ut__1/>")
      << "the running number counts the records kept";
}

// The first hit stays wrong throughout. The second points at the right bytes and is refused for
// its size, then for the choice of texts, then for the link, each time with the earlier obstacle
// removed.
TEST_F(ModifySources, TextsThatAreNotAsTheLineSaysAreLeftAlone) {
  const std::string text = "a cat here";
  const std::int32_t t = AddText("d.txt", text);
  AddHit(t, u"cat", 3, u"s");  // the bytes at 3 are "at "
  AddHit(t, u"cat", 2, u"s");
  lines->Entry(1)->fData.byte_size_of_file = 99;  // the text has changed since
  EXPECT_EQ(lines->ModifySourceTexts(mst_set, 0, u"", false, editor.get()), 0);
  chosen_all = false;
  lines->Entry(1)->fData.byte_size_of_file = static_cast<std::int64_t>(text.size());
  EXPECT_EQ(lines->ModifySourceTexts(mst_set, 0, u"", false, editor.get()), 0) << "not among the chosen texts";
  EXPECT_EQ(Read("d.txt"), text);
  EXPECT_FALSE(fs::exists(dir / "d.txt.original"));
  chosen_all = true;
  fs::rename(dir / "d.txt", dir / "real.txt");
  fs::create_symlink(dir / "real.txt", dir / "d.txt");
  EXPECT_EQ(lines->ModifySourceTexts(mst_set, 0, u"", false, editor.get()), 0) << "a symbolic link";
  EXPECT_EQ(Read("real.txt"), text);
}

TEST_F(ModifySources, Utf16TextsTakeTagsInUtf16) {
  const TEncodedText wide{TSourceEditEncoding::utf16le, 0};
  const std::string text = "\xFF\xFE" + wide.Encode(u"a cat");
  const std::int32_t t = AddText("w.txt", text);
  // The mark takes 2 bytes and the two characters before the hit take 4, so it starts at 6.
  AddHit(t, u"cat", 6, u"pet");
  EXPECT_EQ(lines->ModifySourceTexts(mst_set, 0, u"", false, editor.get()), 1);
  EXPECT_EQ(Read("w.txt"), "\xFF\xFE" + wide.Encode(u"a <ut_pet/>cat"));
}

// The two names differ only in extension. The suffix is added to the whole name; put in place of
// the extension, it would give both texts the same backup name.
TEST_F(ModifySources, ABackupNeverCollidesWithAnotherText) {
  AddText("a.xml", "x");
  const std::int32_t t = AddText("a.txt", "a cat");
  AddHit(t, u"cat", 2, u"s");
  EXPECT_EQ(lines->ModifySourceTexts(mst_set, 0, u"", false, editor.get()), 1);
  EXPECT_TRUE(fs::exists(dir / "a.txt.original"));
  EXPECT_FALSE(fs::exists(dir / "a.original"));
}

}  // namespace
}  // namespace cv7
