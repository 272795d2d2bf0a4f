/*
 * Checks the batch step, which saves one list file per text into a batch folder and then packs the
 * results into a zip archive. Settings and the state of a run live in the global BatchProcs
 * record: BatchSaveToTempDir fills it text by text, and BatchZipFromTempDir uses it and resets it
 * after a successful run, so saving has to come first. A holder carries the last saved name, the
 * archive name and the count of added entries. The fixture points the record at fresh folders,
 * collects its progress events and restores it afterwards; the name rules are tested without the
 * fixture.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "list_foundation/batch_procs.h"
#include "platform/temp_folder.h"
#include "platform/unicode.h"
#include "platform/zip_archive.h"
#include "suite/settings/settings_records.h"
#include "tests/support/test_folder.h"
#include "tests/support/write_faults.h"
#include "text_input/work_derived.h"

namespace cv7 {
namespace {

namespace fs = std::filesystem;

// W and P convert between file paths and the library's wide strings by way of UTF-8, and each
// undoes the other for valid text.
WideString W(const fs::path& p) { return Utf8ToUtf16(p.string()); }
fs::path P(WideView w) { return fs::path(Utf16ToUtf8(w)); }

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
// Replaces any existing content. The temporary stream closes at the end of the statement, so the
// file can be read straight afterwards.
void WriteAll(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// A holder whose list file is its own name (quick to write); saving can be
// made to fail.
class FakeHolder : public TCorvantisholder {
 public:
  FakeHolder() : TCorvantisholder({}, {}, {}, textsett_rec32{}, false, false, nullptr, nullptr) {}
  bool SaveToFile(WideView fname, std::int32_t, std::int32_t, std::int32_t) override {
    // Returns before the file is opened, so a save made to fail leaves nothing on disk.
    if (fail_saves) return false;
    std::ofstream out(P(fname), std::ios::binary);
    // The content is the full path the file was saved under, so each saved file differs and a test
    // can tell from an archive entry which result it came from.
    out << Utf16ToUtf8(fname);
    return static_cast<bool>(out);
  }
  bool fail_saves = false;
};

std::vector<std::string> EntryNames(const fs::path& zip) {
  std::vector<std::string> out;
  for (const WideString& n : ZipEntryNames(zip)) out.push_back(Utf16ToUtf8(n));
  // Sorted so that tests compare the set of names and do not depend on the order of entries in the
  // archive.
  std::sort(out.begin(), out.end());
  return out;
}

// Every test gets a fresh batch folder and private temporary folder, and the
// batch record as it was at load time.
class BatchProcsTest : public testing::Test {
 protected:
  void SetUp() override {
    // Copied before anything is changed, since the lines below replace fields and handlers of the
    // global record.
    saved_ = BatchProcs;
    root_ = base_ / "out";
    private_ = base_ / "private";
    fs::create_directories(root_);
    SetPrivateTempFolderForTesting(private_);
    BatchProcs.BatchRootFolder = W(root_);
    // This handler and the one below hold a pointer to the test object. TearDown must put the
    // saved record back, or the global record would go on pointing at a destroyed fixture.
    BatchProcs.OnZippingASection = [this](std::int32_t upto, std::int32_t end, bool last) {
      sections_.emplace_back(upto, end, last);
    };
    BatchProcs.OnProgressing = [this](std::int32_t n) { progressed_.push_back(n); };
  }
  void TearDown() override {
    BatchProcs = saved_;
    SetPrivateTempFolderForTesting({});
  }

  // Saves texts t0.txt .. t<count-1>.txt of a run of count texts.
  void SaveTexts(std::int32_t count) {
    // Each call passes the text's position and the length of the whole run; the length decides
    // whether numbered folders are used. An ASSERT that fails here leaves this helper only, and
    // the calling test carries on.
    for (std::int32_t n = 0; n < count; ++n)
      ASSERT_TRUE(BatchSaveToTempDir(holder_, u"/corpus/t" + WideFromAscii(std::to_string(n)) + u".txt", n, count));
  }
  // Nothing of this unit's work folders is left behind.
  void ExpectNoWorkLeftovers() {
    // The private folder must be empty, while the batch folder may hold results and archives, so
    // only names that begin with a dot count as leftovers there.
    for (const auto& e : fs::directory_iterator(private_))
      ADD_FAILURE() << "left in the private folder: " << e.path();
    for (const auto& e : fs::directory_iterator(root_))
      EXPECT_FALSE(e.path().filename().string().starts_with(".")) << "left in the batch folder: " << e.path();
  }

  // Holds the record as SetUp found it. TearDown restores from it, and the load-time test looks at
  // it directly.
  TBatchProceduresRec saved_;
  FakeHolder holder_;
  // In memory when possible: archives are synced to disk as they are written.
  TestFolder folder_{"batch", TestFolder::Under::kMemoryWhenPossible};
  // Initialised from folder_, so it has to stay declared after it.
  fs::path base_ = folder_.Path();
  fs::path root_, private_;
  // One entry for each report of a section being zipped, in the order the reports came: first
  // text, number of texts, and whether it is the last section.
  std::vector<std::tuple<std::int32_t, std::int32_t, bool>> sections_;
  std::vector<std::int32_t> progressed_;
};

// Goes through saved_ and not BatchProcs, because SetUp has already put recording handlers into
// the global record. The three handlers that are set get called once to show that the calls are
// harmless; the two archiver events have to be empty.
TEST_F(BatchProcsTest, LoadTimeHandlersDoNothingAndArchiverEventsStartUnset) {
  ASSERT_NE(BatchDummy(), nullptr);
  EXPECT_TRUE(saved_.OnBatchFileNameAndMaxN);
  EXPECT_TRUE(saved_.OnProgressing);
  EXPECT_TRUE(saved_.OnZippingASection);
  EXPECT_FALSE(saved_.OnAddingToZip);
  EXPECT_FALSE(saved_.OnZipProgress);
  saved_.OnBatchFileNameAndMaxN(u"a.zip", kBatchZippingText, 3);
  saved_.OnProgressing(1);
  saved_.OnZippingASection(1, 2, true);
}

TEST(BatchNames, ArchiveNames) {
  struct Case {
    std::u16string suggested, exts, expected;
  };
  // The marker %s becomes the extension without its dot, so results_%s with .lst gives results_lst
  // and then results_lst.zip. Folder parts are dropped with either kind of slash, and a suggestion
  // with no name left, such as sub/ or .., falls back to batch_lst.zip. A name that already has an
  // extension, such as my.results, gets no .zip.
  const Case cases[] = {
      {u"results_%s", u".lst", u"results_lst.zip"},
      {u"", u".lst", u"batch_lst.zip"},
      {u"../x", u".lst", u"x.zip"},
      {u"../../etc/x.zip", u".cnc", u"x.zip"},
      {u"..\\evil", u".lst", u"evil.zip"},
      {u"..", u".lst", u"batch_lst.zip"},
      {u"sub/", u".lst", u"batch_lst.zip"},
      {u"%s", u"/.lst", u"lst.zip"},
      {u"my.results", u".lst", u"my.results"},
      {u"corpus", u".cnc", u"corpus.zip"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Utf16ToUtf8(BatchArchiveShortName(c.suggested, c.exts)), Utf16ToUtf8(c.expected))
        << Utf16ToUtf8(c.suggested);
}

TEST(BatchNames, SectionsAndSectionArchivesOfLargeRuns) {
  // A section's folder name is its number followed by the same fixed letters; the section text is
  // that name between slashes.
  EXPECT_EQ(Utf16ToUtf8(BatchSubfolderName(0)), "0gFg7guj");
  EXPECT_EQ(Utf16ToUtf8(BatchSectionText(12)), "/12gFg7guj/");
  struct Case {
    std::int32_t n, section;
  };
  // A section holds 512 texts and the numbers are whole divisions: 511 / 512 is 0, 512 / 512 is 1,
  // and 69999 / 512 is 136, since 136 * 512 = 69632.
  for (const Case c : {Case{0, 0}, {511, 0}, {512, 1}, {69999, 136}}) EXPECT_EQ(BatchSectionOf(c.n), c.section);

  struct NameCase {
    std::int32_t files, k;
    bool extra;
    const char* expected;
  };
  // The section number is appended only for runs of more than 65435 files that use extra folders.
  // With 65436 files section 3 goes to batch.zip3, with 65435 it shares batch.zip, and without
  // extra folders even 70000 files do.
  const NameCase names[] = {
      {70000, 0, true, "batch.zip0"},   {70000, 136, true, "batch.zip136"}, {65436, 3, true, "batch.zip3"},
      {65435, 3, true, "batch.zip"},    {70000, 5, false, "batch.zip"},
  };
  for (const NameCase& c : names)
    EXPECT_EQ(Utf16ToUtf8(BatchSectionArchiveName(u"batch.zip", c.k, c.files, c.extra)), c.expected);
}

// Where each text goes, how many sections a run uses, and what zipping does
// with the results: 511 texts are moved into one archive; from 512 texts on
// (modes 0 and 1) the results sit in numbered folders, are zipped section by
// section into the same archive and stay where they are.
TEST_F(BatchProcsTest, NumberedFolderRuleAtTheBoundary) {
  struct Case {
    std::int32_t texts;
    TBatchMode mode;
    std::int32_t sections;
  };
  // The third value counts sections and is not the number of the last one: text 512 of a run of
  // 513 lies in section 1, so two sections are used. Mode 2 uses none, even with 513 texts.
  for (const Case c : {Case{511, 0, 0}, {512, 0, 1}, {513, 0, 2}, {513, 1, 2}, {513, 2, 0}}) {
    SCOPED_TRACE(std::to_string(c.texts) + " texts, mode " + std::to_string(c.mode));
    // The cases share one archive name, and zipping extends an archive that is already there, so
    // without an empty folder the entries of one case would be counted in the next.
    fs::remove_all(root_);
    fs::create_directories(root_);
    sections_.clear();
    BatchProcs.mode = c.mode;
    SaveTexts(c.texts);
    EXPECT_EQ(BatchProcs.ExtraFoldersUsed, c.sections);
    EXPECT_EQ(BatchProcs.BatchTempFileNames.size(), c.sections ? static_cast<std::size_t>(c.texts) : 0u);
    // Works out where text n must lie: with sections, text 512 is 1gFg7guj/t512.lst under the
    // batch folder; without, the file lies directly in that folder. The path is normalised because
    // it is also compared as a string.
    const auto at = [&](int n) {
      const fs::path sub = c.sections ? fs::path(Utf16ToUtf8(BatchSubfolderName(n / 512))) : fs::path();
      return (root_ / sub / ("t" + std::to_string(n) + ".lst")).lexically_normal();
    };
    // Looks at the first text, the last one of section 0 and the last of the run. The minimum
    // keeps the middle one in range: with 511 texts it is 510.
    for (int n : {0, std::min(511, c.texts - 1), c.texts - 1}) EXPECT_TRUE(fs::exists(at(n))) << at(n);
    EXPECT_EQ(Utf16ToUtf8(holder_.OneBatchFname), at(c.texts - 1).string());
    EXPECT_EQ(progressed_.back(), c.texts - 1);

    ASSERT_TRUE(BatchZipFromTempDir(holder_, u".lst", u"run_%s", c.texts));
    const fs::path zip = root_ / "run_lst.zip";
    EXPECT_EQ(Utf16ToUtf8(holder_.last_batch_zip_Fullname), zip.string());
    EXPECT_EQ(ZipEntryCount(zip), c.texts);
    EXPECT_EQ(holder_.fzips_added, c.texts);
    for (int n : {0, std::min(511, c.texts - 1), c.texts - 1}) EXPECT_EQ(fs::exists(at(n)), c.sections != 0) << at(n);
    // Positions count from 1, so the second section of a run of 513 begins at 513. The second
    // value is the size of the whole run in both reports, and the flag is set on the last one
    // alone.
    if (c.sections == 2) {
      EXPECT_EQ(sections_, (decltype(sections_){{1, c.texts, false}, {513, c.texts, true}}));
    } else {
      EXPECT_EQ(sections_.size(), 1u);
    }
    // A successful zip clears the record of the run. If folders or names stayed behind, the next
    // run in the same process would start with those of this one.
    EXPECT_EQ(BatchProcs.ExtraFoldersUsed, 0);
    EXPECT_TRUE(BatchProcs.BatchTempFileNames.empty());
    EXPECT_TRUE(BatchProcs.BatchRootCopyTo.empty());
    ExpectNoWorkLeftovers();
  }
}

// Sets the state of a large run by hand and saves no texts, so the archives have no entries and
// just their names and number are tested. Above 65435 files each section gets an archive of its
// own.
TEST_F(BatchProcsTest, SeventyThousandTextsWriteOneArchivePerSection) {
  BatchProcs.UseExtraFolders = true;
  // The last text, 69999, lies in section 136, so 137 sections are in use, numbered 0 to 136.
  BatchProcs.ExtraFoldersUsed = BatchSectionOf(69999) + 1;
  ASSERT_TRUE(BatchZipFromTempDir(holder_, u".lst", u"batch.zip", 70000));
  ASSERT_EQ(sections_.size(), 137u);
  for (int k = 0; k <= 136; ++k) {
    EXPECT_EQ(ZipEntryCount(root_ / ("batch.zip" + std::to_string(k))), 0) << k;
    EXPECT_EQ(std::get<2>(sections_[k]), k == 136);
  }
  EXPECT_FALSE(fs::exists(root_ / "batch.zip"));
  EXPECT_FALSE(fs::exists(root_ / "batch.zip137"));
}

TEST_F(BatchProcsTest, SectionResultsDeletedAfterZippingOnlyWhenAsked) {
  BatchProcs.Delete_Results_After_Zipping = true;
  // Saves three texts of a run of 513: two go to section 0 and one to section 1. Gaps in the run
  // do no harm, and the archive holds just the three that were saved.
  for (std::int32_t n : {0, 1, 512})
    ASSERT_TRUE(BatchSaveToTempDir(holder_, u"t" + WideFromAscii(std::to_string(n)) + u".txt", n, 513));
  ASSERT_TRUE(BatchZipFromTempDir(holder_, u".lst", u"", 513));
  EXPECT_EQ(EntryNames(root_ / "batch_lst.zip"), (std::vector<std::string>{"t0.lst", "t1.lst", "t512.lst"}));
  EXPECT_FALSE(fs::exists(root_ / "0gFg7guj"));  // emptied, then removed
  EXPECT_FALSE(fs::exists(root_ / "1gFg7guj"));
  ExpectNoWorkLeftovers();
}

// Results of different sections meet in one archive: equal names are made
// different across the run, so deleting the results loses none of them.
TEST_F(BatchProcsTest, EqualNamesInDifferentSectionsBothReachTheArchive) {
  BatchProcs.Delete_Results_After_Zipping = true;
  ASSERT_TRUE(BatchSaveToTempDir(holder_, u"/a/same.txt", 0, 513));
  // Position 512 puts this text in section 1, where the name same.lst is still free. It becomes
  // same_1.lst all the same, because names are kept apart over the whole run and not folder by
  // folder.
  ASSERT_TRUE(BatchSaveToTempDir(holder_, u"/b/same.txt", 512, 513));
  EXPECT_EQ(Utf16ToUtf8(holder_.OneBatchFname), (root_ / "1gFg7guj" / "same_1.lst").string());
  ASSERT_TRUE(BatchZipFromTempDir(holder_, u".lst", u"run", 513));
  EXPECT_EQ(EntryNames(root_ / "run.zip"), (std::vector<std::string>{"same.lst", "same_1.lst"}));
  EXPECT_EQ(holder_.fzips_added, 2);
}

// A target that cannot be written never costs the results: move mode keeps
// the sources, section mode keeps the saved results even when asked to
// delete them, and a file in the archive's place is left as it was.
TEST_F(BatchProcsTest, FailedArchiveLeavesEverythingInPlace) {
  struct Case {
    const char* what;
    std::int32_t texts;
    bool target_is_folder;
  };
  for (const Case c : {Case{"move, folder in the way", 3, true}, {"move, non-zip file in the way", 3, false},
                       {"sections, folder in the way", 513, true}}) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root_);
    fs::create_directories(root_);
    holder_.last_batch_zip_Fullname.clear();
    // Deleting is asked for in each case, so results that survive show that a failed archive
    // overrides the setting.
    BatchProcs.Delete_Results_After_Zipping = true;
    SaveTexts(c.texts);
    // Copied before zipping, because a successful zip empties this record. It is of use for the
    // sectioned case; the runs of three texts record no names, so their files are looked for by
    // name below.
    const std::vector<WideString> section_names = BatchProcs.BatchTempFileNames;
    const fs::path zip = root_ / "run.zip";
    if (c.target_is_folder)
      fs::create_directory(zip);
    else
      WriteAll(zip, "not an archive");

    EXPECT_FALSE(BatchZipFromTempDir(holder_, u".lst", u"run", c.texts));

    if (c.texts < 512) {
      for (int n = 0; n < c.texts; ++n) EXPECT_TRUE(fs::exists(root_ / ("t" + std::to_string(n) + ".lst")));
    } else {
      for (const WideString& name : section_names) EXPECT_TRUE(fs::exists(P(name))) << Utf16ToUtf8(name);
    }
    if (c.target_is_folder)
      EXPECT_TRUE(fs::is_directory(zip));
    else
      EXPECT_EQ(ReadAll(zip), "not an archive");
    EXPECT_TRUE(holder_.last_batch_zip_Fullname.empty());
    ExpectNoWorkLeftovers();
  }
}

TEST_F(BatchProcsTest, CancelledArchiveLeavesSources) {
  SaveTexts(2);
  std::vector<std::string> stored;
  BatchProcs.OnAddingToZip = [&](WideView name) { stored.push_back(Utf16ToUtf8(name)); };
  // Cancels once progress passes 60, with both texts already announced to OnAddingToZip, so the
  // cancel comes late in the work. Even then no archive may appear and both results have to stay
  // in the folder.
  BatchProcs.OnZipProgress = [](WideView, double progress, bool& cancel) { cancel = progress > 60; };
  EXPECT_FALSE(BatchZipFromTempDir(holder_, u".lst", u"run", 2));
  EXPECT_EQ(stored.size(), 2u);
  EXPECT_FALSE(fs::exists(root_ / "run.zip"));
  EXPECT_TRUE(fs::exists(root_ / "t0.lst"));
  EXPECT_TRUE(fs::exists(root_ / "t1.lst"));
  ExpectNoWorkLeftovers();
}

TEST_F(BatchProcsTest, ArchiveNameKeepsOnlyItsNamePart) {
  SaveTexts(1);
  ASSERT_TRUE(BatchZipFromTempDir(holder_, u".lst", u"../x", 1));
  EXPECT_EQ(ZipEntryCount(root_ / "x.zip"), 1);
  // The batch folder is the out folder inside base_, so ../x taken literally would land here, one
  // level above the place where the archive belongs.
  EXPECT_FALSE(fs::exists(base_ / "x.zip"));
  EXPECT_FALSE(fs::exists(base_ / "x"));
}

// Entries round-trip byte for byte; the archive ends with its comment.
TEST_F(BatchProcsTest, ArchiveContentAndComment) {
  SaveTexts(2);
  // A file in the batch folder that the batch did not save must be neither packed nor moved away.
  WriteAll(root_ / "notes.txt", "not a result");
  ASSERT_TRUE(BatchZipFromTempDir(holder_, u".lst", u"run", 2));
  const fs::path zip = root_ / "run.zip";
  EXPECT_EQ(EntryNames(zip), (std::vector<std::string>{"t0.lst", "t1.lst"}));
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(ReadZipEntry(zip, FindZipEntry(zip, u"t1.lst"), bytes, 1 << 20));
  // FakeHolder writes the path it was given, so this also shows that the text was saved straight
  // to its final name in the batch folder.
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), (root_ / "t1.lst").string());
  EXPECT_TRUE(fs::exists(root_ / "notes.txt"));

  const std::string all = ReadAll(zip);
  const std::string comment = "Corvan Batch file .lst";
  // The length comes first as two bytes, low byte first: 0x16 is 22, the number of characters in
  // the comment. The explicit size of 2 is needed because the second byte is a null, which would
  // otherwise end the string early.
  const std::string tail = std::string("\x16\x00", 2) + comment;  // length 22, then the text
  ASSERT_GE(all.size(), tail.size());
  EXPECT_EQ(all.substr(all.size() - tail.size()), tail);
  // The closing record of a zip file is 22 bytes long before its comment, and its last two bytes
  // are the comment length. The tail already includes those two, so the record's signature lies 20
  // bytes before the tail.
  EXPECT_EQ(all.substr(all.size() - tail.size() - 20, 4), "PK\x05\x06");
}

TEST_F(BatchProcsTest, ExistingArchiveIsExtended) {
  const fs::path zip = root_ / "run.zip";
  const std::string old = "kept";
  ASSERT_TRUE(AddZipEntryFromMemory(zip, u"old.lst", {reinterpret_cast<const std::uint8_t*>(old.data()), old.size()}));
  SaveTexts(2);
  ASSERT_TRUE(BatchZipFromTempDir(holder_, u".lst", u"run", 2));
  EXPECT_EQ(EntryNames(zip), (std::vector<std::string>{"old.lst", "t0.lst", "t1.lst"}));
  // Counts what this step added, so it is 2 although the archive now holds three entries.
  EXPECT_EQ(holder_.fzips_added, 2);
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(ReadZipEntry(zip, FindZipEntry(zip, u"old.lst"), bytes, 1 << 20));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), old);
}

// Extending an archive reads its entries into memory: an entry above the
// process's cap on zip entries stops the step and leaves everything as it
// was; the same archive extends once the cap allows the entry.
TEST_F(BatchProcsTest, AnExistingEntryAboveTheZipEntryCapStopsTheExtension) {
  // The cap belongs to the whole process. The old value is read when the object is made and put
  // back by the destructor, so it returns even when an ASSERT leaves the test early.
  struct ScopedCap {
    std::int64_t old = ZipEntryInflateCap();
    ~ScopedCap() { SetZipEntryInflateCap(old); }
  } restore;
  const fs::path zip = root_ / "run.zip";
  const std::string old(4096, 'k');
  ASSERT_TRUE(AddZipEntryFromMemory(zip, u"old.lst", {reinterpret_cast<const std::uint8_t*>(old.data()), old.size()}));
  const std::string before = ReadAll(zip);
  SaveTexts(2);

  // The existing entry inflates to 4096 bytes, four times this cap, so it cannot be read back in
  // for the extension.
  SetZipEntryInflateCap(1024);
  EXPECT_FALSE(BatchZipFromTempDir(holder_, u".lst", u"run", 2));
  EXPECT_EQ(ReadAll(zip), before);
  EXPECT_TRUE(fs::exists(root_ / "t0.lst"));
  EXPECT_TRUE(fs::exists(root_ / "t1.lst"));
  ExpectNoWorkLeftovers();

  SetZipEntryInflateCap(1 << 20);
  // Zips again without saving anew, so the failed attempt must have left both the files and the
  // archive fit for a second try.
  ASSERT_TRUE(BatchZipFromTempDir(holder_, u".lst", u"run", 2));
  EXPECT_EQ(EntryNames(zip), (std::vector<std::string>{"old.lst", "t0.lst", "t1.lst"}));
}

TEST_F(BatchProcsTest, SavedNamesAreUniqueAndFolderFree) {
  ASSERT_TRUE(BatchSaveToTempDir(holder_, u"/a/text.txt", 0, 3));
  ASSERT_TRUE(BatchSaveToTempDir(holder_, u"/b/text.txt", 1, 3));
  EXPECT_EQ(Utf16ToUtf8(holder_.OneBatchFname), (root_ / "text_1.lst").string());
  // A bar separates an archive from the file inside it. Folder steps after the bar are dropped as
  // well, so only story is left of this name.
  ASSERT_TRUE(BatchSaveToTempDir(holder_, u"/c/set.zip|inner/../../story.txt", 2, 3));
  EXPECT_EQ(Utf16ToUtf8(holder_.OneBatchFname), (root_ / "story.lst").string());
  EXPECT_TRUE(fs::exists(root_ / "text.lst"));
  EXPECT_EQ(progressed_, (std::vector<std::int32_t>{0, 1, 2}));
}

TEST_F(BatchProcsTest, FailedSaveRecordsNothing) {
  // An ordinary file with this name makes it impossible to create the folder file/sub that one of
  // the cases asks for.
  WriteAll(base_ / "file", "x");
  struct Case {
    const char* what;
    fs::path root;
    bool fail_save;
    std::int32_t n;
  };
  // Text 600 of 1000 belongs to section 1, so these saves would use numbered folders and record
  // names if they got through; the checks want no trace of either. The failures are a missing or
  // impossible folder, a save that fails and a negative position.
  for (const Case& c : {Case{"no batch folder", fs::path(), false, 0},
                        Case{"folder cannot be made", base_ / "file" / "sub", false, 600},
                        Case{"save fails", root_, true, 600}, Case{"negative text number", root_, false, -1}}) {
    SCOPED_TRACE(c.what);
    BatchProcs.BatchRootFolder = W(c.root);
    holder_.fail_saves = c.fail_save;
    holder_.OneBatchFname.clear();
    EXPECT_FALSE(BatchSaveToTempDir(holder_, u"t.txt", c.n, 1000));
    EXPECT_EQ(BatchProcs.ExtraFoldersUsed, 0);
    EXPECT_TRUE(BatchProcs.BatchTempFileNames.empty());
    EXPECT_TRUE(holder_.OneBatchFname.empty());
    // Never cleared between the cases, so a progress report from one of them would show in the
    // later ones too.
    EXPECT_TRUE(progressed_.empty());
  }
}

TEST_F(BatchProcsTest, RealListFilesGoIntoTheArchive) {
  TCorvantisholder real({}, {}, {}, textsett_rec32{}, false, false, nullptr, nullptr);
  ASSERT_TRUE(BatchSaveToTempDir(real, u"/corpus/one.txt", 0, 1));
  // Read before zipping, because a run of one text is moved into the archive and the file is then
  // gone from the folder.
  const std::string saved = ReadAll(root_ / "one.lst");
  ASSERT_GE(saved.size(), 57u);
  ASSERT_TRUE(BatchZipFromTempDir(real, u".lst", u"", 1));
  const fs::path zip = root_ / "batch_lst.zip";
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(ReadZipEntry(zip, FindZipEntry(zip, u"one.lst"), bytes, 1 << 20));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), saved);
  EXPECT_FALSE(fs::exists(root_ / "one.lst"));
}

TEST(BatchHelpers, FileNameHelpers) {
  EXPECT_EQ(Utf16ToUtf8(StrippedOfChar(u".a.b.", u'.')), "ab");
  // The dot in the folder name dir.x does not count as an extension; only the part after the last
  // slash is looked at. A name that already ends in .zip is left alone.
  EXPECT_EQ(Utf16ToUtf8(EnsureFileHasExtension(u"dir.x/name", u".zip")), "dir.x/name.zip");
  EXPECT_EQ(Utf16ToUtf8(EnsureFileHasExtension(u"name.zip", u".zip")), "name.zip");
  // The name part begins after the last slash, backslash or bar, whichever comes latest.
  EXPECT_EQ(Utf16ToUtf8(BatchNamePart(u"a/b\\c|d.txt")), "d.txt");
}

}  // namespace
}  // namespace cv7

namespace cv7 {
namespace {

// Extending an archive under write faults: however the archiver's write or
// a rename fails, the old archive stays as it was, the results stay in the
// folder and the log says why.
TEST_F(BatchProcsTest, AFailedZipKeepsTheOldArchiveAndTheResults) {
  // The name that run_%s gives with .lst, so the zip step below extends this archive instead of
  // making a new one.
  const fs::path zip = root_ / "run_lst.zip";
  {
    // The block removes this folder once the old entry is stored, so the archive alone holds the
    // old result when the faults begin.
    TestFolder first("batch-first");
    WriteTestFile(first / "old.lst", "an old result");
    ASSERT_TRUE(AddZipEntryFromMemory(zip, u"old.lst", ReadTestFileBytes(first / "old.lst")));
  }
  // Mode 2 uses no numbered folders, so the three results lie directly in the batch folder.
  BatchProcs.mode = 2;
  TWriteFaultLoop loop;
  loop.runs = 60;
  loop.logged = "batch zip: ";
  // A run that succeeds moves the results into the archive, so a further run needs them saved
  // again.
  loop.prepare = [&] { SaveTexts(3); };
  ExpectEveryWriteFaultKeepsTheOldFile(
      zip, [&] { return BatchZipFromTempDir(holder_, u".lst", u"run_%s", 3); }, loop);
}

}  // namespace
}  // namespace cv7
