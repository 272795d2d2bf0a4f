// Chosen texts made from a per-text statistics list.
#include <gtest/gtest.h>

#include "list_foundation/stats_unit.h"
#include "suite/general/my_types.h"
#include "suite/general/text_stats_rec.h"
#include "text_input/chosen_from_stats.h"

namespace cv7 {
namespace {

// The date is the same fixed number for every row, so the tests can check that it reaches the
// chosen text unchanged.
TOne_text_stats_rec Text(std::u16string_view full_name, std::uint32_t size) {
  TOne_text_stats_rec r;
  r.file_name = WideString(full_name);
  r.julian_date = 2451545.0;
  r.text_size = size;
  return r;
}

std::unique_ptr<TCVStatsList> TwoTexts() {
  auto list = TCVStatsList::Create();
  // The two texts lie in different folders, so a folder carried over from one row to the next
  // would show.
  list->Add(std::make_unique<TStatsEntry>(Text(u"/corpus/news/a.txt", 7200), list.get(), false));
  list->Add(std::make_unique<TStatsEntry>(Text(u"/corpus/fiction/b.txt", 4800), list.get(), false));
  return list;
}

TEST(ChosenFromStats, EachRowBecomesAChosenText) {
  const auto list = TwoTexts();
  const TChosenFileDetailsFullRec rec = DataAsChosenFileRec(*list->Entry(1));
  // A record made straight from a row belongs to no set yet, so it has no folder number and
  // carries the folder as a path, split from the name at the last slash.
  EXPECT_EQ(rec.folder_number, -1);
  EXPECT_EQ(rec.folder_path, u"/corpus/fiction");
  EXPECT_EQ(rec.short_filename, u"b.txt");
  EXPECT_EQ(rec.size_bytes, 4800);
  EXPECT_EQ(rec.wanted, fw_ok);
  EXPECT_EQ(rec.julian_date, 2451545.0);
  // The list of jumps must exist even when it is empty, so a caller can ask for its count without
  // a null check.
  ASSERT_NE(rec.jump_to_list, nullptr);
  EXPECT_EQ(rec.jump_to_list->Count(), 0);
}

TEST(ChosenFromStats, BuildsTheSetOnceAndRefusesTheSameTextsAgain) {
  const auto list = TwoTexts();
  TSharedChosenFilesClass chosen(false, tool_wordlist);
  EXPECT_TRUE(BuildCVFileDetails(*list, chosen));
  ASSERT_EQ(chosen.FileCount(), 2);
  EXPECT_EQ(chosen.FullFilename(0), u"/corpus/news/a.txt");
  EXPECT_EQ(chosen.FullFilename(1), u"/corpus/fiction/b.txt");
  const TChosenFileDetailsFullRec d = chosen.GetFullFileDetails(0);
  EXPECT_EQ(d.size_bytes, 7200);
  EXPECT_EQ(d.wanted, fw_ok);
  EXPECT_EQ(d.julian_date, 2451545.0);
  EXPECT_FALSE(BuildCVFileDetails(*list, chosen)) << "the same texts again are refused";
  // The refused second build must leave the set as it was, with neither duplicates nor a cleared
  // list.
  EXPECT_EQ(chosen.FileCount(), 2);
}

}  // namespace
}  // namespace cv7
