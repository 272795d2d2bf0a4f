/*
 * Checks the list of text files that goes with a concordance: the byte layout of its entries,
 * reading back older layouts, and the list's numbering, sorting, disk checks and renaming. Entries
 * are built from one filled-in record, written to a memory stream and read back through an entry
 * that belongs to a list. That list's version number decides which layout is expected, so it is
 * set before an entry is read. A text has both a row and an original number, and
 * OriginalFilenumbers links the two once the list has been sorted.
 */
#include "concordance/concord_filenames.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/wide_path.h"
#include "suite/general/stream_forms.h"
#include "tests/support/test_folder.h"
#include "text_input/chosen_files.h"

namespace cv7 {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::unique_ptr<TConcordFilenamelist> NewList() { return TConcordFilenamelist::Make(nullptr, 1033, 0); }

// Nearly every field gets its own recognisable value, so that a field written at the wrong offset
// shows up in the byte checks. The status is always "present", even for paths that do not exist,
// so a later "missing" can only come from a look at the disk.
TConcordFilenameEntryRecPlus Rec(WideView name, std::int32_t number) {
  TConcordFilenameEntryRecPlus r;
  r.filestatus = kFilePresent;
  r.words_in_source_file = 1234;
  r.full_filename = WideString(name);
  r.version = 3;
  r.StillInConcordance = true;
  r.KindOfFile[0] = 5;
  r.TextualDateAndTime = 2450000.5;
  r.hits_this_file = 7;
  // The size needs more than 32 bits, so a size cut to four bytes would lose its top digit.
  r.size_bytes = 0x123456789LL;
  r.zero_based_filename_num = number;
  r.spare[67] = 0x5A;  // carried
  return r;
}

Bytes SavedEntry(TConcordFilenamelist& list, const TConcordFilenameEntryRecPlus& r) {
  auto e = TConcordFilenameEntry::CreateCopy(&list, r);
  TMemoryStream s;
  EXPECT_TRUE(e->SaveToStream(s, true));
  return s.Bytes();
}

TEST(ConcordFilenameEntry, GoldenBytesAndRoundTrip) {
  auto list = NewList();
  list->SetVersionNumber(22);
  const auto r = Rec(u"/t/a.txt", 4);
  const Bytes b = SavedEntry(*list, r);
  // Status and word count take 8 bytes, the name's length 4, its 8 characters 2 bytes each, and
  // the additional record 112: 140 in all.
  ASSERT_EQ(b.size(), 8u + 4u + 2u * 8u + 112u);
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 12), (Bytes{1, 0, 0, 0, 0xD2, 0x04, 0, 0, 8, 0, 0, 0}));
  // The numbers in brackets below are offsets in the whole record, 16 more than the offset from
  // here: the hits at 40 are found at add + 24.
  const std::size_t add = 8 + 4 + 16;  // the additional record, offset 16 of the record
  EXPECT_EQ(b[add + 0], 3);             // version
  EXPECT_EQ(b[add + 5], 1);             // StillInConcordance (21)
  EXPECT_EQ(b[add + 8], 5);             // KindOfFile (24)
  EXPECT_EQ(b[add + 24], 7);            // hits (40)
  EXPECT_EQ(Bytes(b.begin() + add + 32, b.begin() + add + 40), (Bytes{0x89, 0x67, 0x45, 0x23, 1, 0, 0, 0}));
  EXPECT_EQ(b[add + 40], 4);            // number (56)
  EXPECT_EQ(b.back(), 0x5A);
  TMemoryStream s(b);
  TConcordFilenameEntry back(list.get(), true);
  ASSERT_TRUE(back.ReadFromStream(s, true));
  EXPECT_EQ(back.fData, r);
  // An entry cut short must fail and also leave the record at its defaults, so a caller never sees
  // half-read fields.
  for (std::size_t cut = 0; cut < b.size(); ++cut) {
    TMemoryStream part(Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(cut)));
    TConcordFilenameEntry again(list.get(), true);
    EXPECT_FALSE(again.ReadFromStream(part, true)) << "cut at " << cut;
    EXPECT_EQ(again.fData, TConcordFilenameEntryRecPlus{});
  }
}

TEST(ConcordFilenameEntry, OlderVersionsOfTheEntryStream) {
  struct Case {
    std::int32_t version;
    bool wide_name;
    bool additional;
  };
  // The cases sit on the two version steps: 10 still has a single-byte name, 11 brings the wide
  // name, and 12 adds the 112-byte record after it.
  for (const Case c : {Case{10, false, false}, Case{11, true, false}, Case{12, true, true}}) {
    auto list = NewList();
    list->SetVersionNumber(c.version);
    TMemoryStream s;
    s.WriteBytes(Bytes{2, 0, 0, 0, 9, 0, 0, 0});
    if (c.wide_name)
      WriteAString(s, u"/d/\u00e9.txt");
    else
      WriteShortString(s, "/d/\xE9.txt");
    if (c.additional) {
      Bytes more(112, 0);
      more[24] = 6;  // hits
      s.WriteBytes(more);
    }
    // Exactly one byte must be left over; reading too much or too little would put every later
    // entry of a list out of step.
    s.WriteByte(0xEE);  // what follows the entry stays unread
    s.SetPosition(0);
    TConcordFilenameEntry e(list.get(), true);
    ASSERT_TRUE(e.ReadFromStream(s, true)) << c.version;
    EXPECT_EQ(e.fData.full_filename, u"/d/\u00e9.txt") << c.version;
    EXPECT_EQ(e.fData.filestatus, 2);
    EXPECT_EQ(e.fData.words_in_source_file, 9);
    EXPECT_EQ(e.fData.hits_this_file, c.additional ? 6 : 0) << c.version;
    EXPECT_EQ(s.Remaining(), 1) << c.version;
  }
}

TEST(ConcordFilenameList, ListRoundTripAndCutAnywhere) {
  auto list = NewList();
  list->Add(TConcordFilenameEntry::CreateCopy(list.get(), Rec(u"/nowhere/b.txt", 1)));
  list->Add(TConcordFilenameEntry::CreateCopy(list.get(), Rec(u"/nowhere/a.txt", 0)));
  TMemoryStream s;
  ASSERT_TRUE(list->SaveToStream(s));
  EXPECT_EQ(list->VersionNumber(), 22);
  const Bytes full = s.Bytes();
  s.SetPosition(0);
  auto back = NewList();
  ASSERT_TRUE(back->ReadFromStream(s));
  ASSERT_EQ(back->Count(), 2);
  EXPECT_EQ(back->GetFullFilenameOf(0, false), u"/nowhere/b.txt");
  EXPECT_EQ(back->GetEntryStatus(0, false), kFileMissing) << "reading checks the texts";
  TMemoryStream again;
  ASSERT_TRUE(back->SaveToStream(again));
  // Only the sizes are compared: the entries read back are now marked missing, and the status is
  // part of the bytes saved.
  EXPECT_EQ(again.Size(), static_cast<std::int64_t>(full.size()));
  // The loop starts at 0, so an empty stream must fail too and not pass for an empty list.
  for (std::size_t cut = 0; cut < full.size(); ++cut) {
    auto part_list = NewList();
    TMemoryStream part(Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut)));
    EXPECT_FALSE(part_list->ReadFromStream(part)) << "cut at " << cut;
  }
}

TEST(ConcordFilenameList, OriginalNumbers) {
  auto list = NewList();
  for (int i = 0; i < 5; ++i) list->Add(TConcordFilenameEntry::CreateCopy(list.get(), Rec(u"x", 0)));
  // With no order table yet, a number stands for itself, even past the last of the five rows.
  EXPECT_EQ(list->IndexOfOriginalFilenumber(7), 7) << "beyond the order table";
  // The table is indexed by row and holds original numbers, so a lookup searches its values: 4 is
  // found at row 0, and 3, which is nowhere in it, gives -1.
  list->OriginalFilenumbers = {4, 0, 2, 1, 9};
  EXPECT_EQ(list->IndexOfOriginalFilenumber(3), -1);
  EXPECT_EQ(list->IndexOfOriginalFilenumber(2), 2);
  EXPECT_EQ(list->IndexOfOriginalFilenumber(4), 0);
  // 5 is one past the last row and must do no harm. The records were all made with number 0, so
  // the 3 found in row 3 comes from the second call.
  list->SetOriginalFilenumber(5);
  list->SetOriginalFilenumber(3);
  EXPECT_EQ(list->GetFilenameRecord(3, false).zero_based_filename_num, 3);
  // A row out of range gives a default record or an empty name, not an error.
  EXPECT_EQ(list->GetFilenameRecord(9, false), TConcordFilenameEntryRecPlus{});
  EXPECT_EQ(list->GetFullFilenameOf(-1, false), u"");
  list->SetHits(4, true, 11);  // text number 4 is row 0
  EXPECT_EQ(list->GetFilenameRecord(0, false).hits_this_file, 11);
}

TEST(ConcordFilenameList, SortingFillsTheOrderTable) {
  auto list = NewList();
  list->Add(TConcordFilenameEntry::CreateCopy(list.get(), Rec(u"/c/B.txt", 0)));
  list->Add(TConcordFilenameEntry::CreateCopy(list.get(), Rec(u"/c/a.txt", 1)));
  list->Add(TConcordFilenameEntry::CreateCopy(list.get(), Rec(u"/c/c.txt", 2)));
  // The last row is inclusive, hence Count() - 1. The order ignores case: by character code "B"
  // would come before "a".
  list->DoASort(1, 0, list->Count() - 1, false);
  EXPECT_EQ(list->GetFullFilenameOf(0, false), u"/c/a.txt");
  EXPECT_EQ(list->OriginalFilenumbers, (std::vector<std::int32_t>{1, 0, 2}));
  // With true the index is an original number and goes through the table, where 0 now stands at
  // row 1; with false it is the row itself.
  EXPECT_EQ(list->GetFullFilenameOf(0, true), u"/c/B.txt") << "text 0 is now row 1";
  EXPECT_EQ(list->IndexOfAFilename(u"/C/A.TXT", false), 0);
}

TEST(ConcordFilenameList, MissingFolderIsCheckedOnce) {
  TestFolder dir("conc-names");
  const auto present = dir / "here.txt";
  // The temporary stream closes at the end of the statement, so the file is on disk before the
  // list looks for it.
  std::ofstream(present) << "x";
  auto list = NewList();
  list->Add(TConcordFilenameEntry::CreateCopy(list.get(), Rec(u"/no/such/folder/a.txt", 0)));
  list->Add(TConcordFilenameEntry::CreateCopy(list.get(), Rec(u"/no/such/folder/b.txt", 1)));
  list->Add(TConcordFilenameEntry::CreateCopy(list.get(), Rec(WideFromPath(present), 2)));
  EXPECT_EQ(list->FilesStillExisting(), 1);
  EXPECT_EQ(list->GetEntryStatus(0, false), kFileMissing);
  EXPECT_EQ(list->GetEntryStatus(1, false), kFileMissing);
  EXPECT_EQ(list->GetEntryStatus(2, false), kFilePresent);
  EXPECT_EQ(list->fTextFilesStillInPlace, 2);
}

TEST(ConcordFilenameList, SearchAndReplaceChangesTheFirstOccurrenceOnly) {
  auto list = NewList();
  list->Add(TConcordFilenameEntry::CreateCopy(list.get(), Rec(u"/old/sub/old.txt", 0)));
  list->Add(TConcordFilenameEntry::CreateCopy(list.get(), Rec(u"/x/y.txt", 1)));
  // "OLD" matches the lower-case folder, and "old.txt" later in the same path stays as it is until
  // the second call, when it has become the first match.
  EXPECT_EQ(list->DoAFilenameSearchAndReplace(u"OLD", u"new", true), 1);
  EXPECT_EQ(list->GetFullFilenameOf(0, false), u"/new/sub/old.txt");
  EXPECT_EQ(list->GetFullFilenameOf(1, false), u"/x/y.txt");
  EXPECT_EQ(list->DoAFilenameSearchAndReplace(u"old", u"b", false), 1);
  EXPECT_EQ(list->GetFullFilenameOf(0, false), u"/new/sub/b.txt");
}

TEST(ConcordFilenameEntry, FromAndToAChosenText) {
  auto list = NewList();
  TChosenFileDetailsFullRec d;
  d.folder_path = u"/corpus";
  d.short_filename = u"t.txt";
  d.size_bytes = 99;
  d.julian_date = 2451545;
  d.rec_version = 2;
  d.contents_kind = 3;
  TConcordFilenameEntry e(list.get(), 6, d);
  EXPECT_EQ(e.fData.full_filename, u"/corpus/t.txt");
  // The word count starts at -1, which keeps "not known" apart from a text with 0 words.
  EXPECT_EQ(e.fData.words_in_source_file, -1);
  EXPECT_EQ(e.fData.filestatus, kFilePresent);
  EXPECT_EQ(e.fData.zero_based_filename_num, 6);
  // The way back splits the full name into folder and short name again. Folder number and wanted
  // were not set above, yet must come back as -1 and 1.
  const TChosenFileDetailsFullRec back = e.DataAsChosenFileRec();
  EXPECT_EQ(back.folder_path, u"/corpus");
  EXPECT_EQ(back.short_filename, u"t.txt");
  EXPECT_EQ(back.size_bytes, 99);
  EXPECT_EQ(back.folder_number, -1);
  EXPECT_EQ(back.wanted, 1);
}

}  // namespace
}  // namespace cv7
