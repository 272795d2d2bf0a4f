// The concordance holder's copy operations (declarations at the end of
// concord_holder.h).
#include <algorithm>
#include <filesystem>
#include <map>
#include <tuple>

#include "concordance/concord_holder.h"
#include "list_foundation/text_editor_open.h"
#include "platform/format.h"
#include "platform/safe_file.h"
#include "platform/temp_folder.h"
#include "platform/utf16_text.h"
#include "platform/wide_path.h"
#include "suite/general/colours.h"
#include "suite/general/mykpsmall.h"
#include "suite/general/resource_strings.h"
#include "text_input/tag_handling_general.h"

namespace cv7 {

// Rebuilds fSWs from the given set, then sizes the hit counters to match. The set has to be a
// different object from fSWs, because Clear runs before the set's words are read.
void T_WholeConcordHolder::CopySearchWordItemsToFSWSEtc(const TBaseSearchItems& set) {
  TSearchWordItems& mine = *fSWs;
  mine.AllRequired = set.AllRequired;
  mine.ExactPosition = set.ExactPosition;
  mine.Clear();
  mine.RestrictTo = set.RestrictTo;
  for (std::int32_t i = 0; i < set.Count(); ++i) {
    const TSearch_word_format_rec& rec = set.GetSWR(i);
    // The comparison is exact, so of two entries with the same text the first stays, with its own
    // hits_wanted, and the later one is dropped.
    if (IndexOfSearchWord(rec.text) >= 0) continue;
    mine.AddedSearchWords(rec.text, rec.hits_wanted);
  }
  TConcordanceList& lines = *fConcordanceList;
  // This counts the set's entries, duplicates included. For "cat", "dog", "cat" with no
  // restriction it is 3 while fSWs holds 2 words, and the larger figure, 3, sizes the counters.
  lines.fsearch_words_to_seek = set.RestrictTo >= 0 ? 1 : set.Count();
  const std::size_t wanted = static_cast<std::size_t>(std::max(lines.fsearch_words_to_seek, mine.Count()));
  // The counters only grow here: slots already present keep their counts and new ones start at 0.
  if (lines.sws_found_counter.size() < wanted) lines.sws_found_counter.resize(wanted, 0);
}

// Rebuilds the saved tags from the current tag handler. Without a handler the array ends empty and
// the colour flag false, but the tag strings are still updated to match.
void T_WholeConcordHolder::CopyTagFileTagsToArrayOfSavedTags() {
  DataHasColourTags = false;
  fArrayOfSavedTags.clear();
  if (TextTagHandler != nullptr) {
    const TTagStyleColours style = GetTagStyleColours();
    for (const TextTagRec& tag : TextTagHandler->ArrayOfTagfileTags) {
      fArrayOfSavedTags.push_back({tag.FromSwapFile, false});
      // One tag whose text or background colour differs from the general tag style is enough to
      // set the flag, and no later tag clears it.
      if (tag.FromSwapFile.foreground_colour != style.tag_text ||
          tag.FromSwapFile.background_colour != style.tag_background)
        DataHasColourTags = true;
    }
  }
  UpdateTagOnlyStrings();
}

// Refills the chosen files with the texts of this concordance that can still be found on disk.
// Names that are empty or no longer lead to a regular file are passed over and do not make the
// result false.
bool T_WholeConcordHolder::CopyFilenamesToChosenTexts(TSharedChosenFilesClass& set) {
  set.ClearThem();
  std::int32_t added = 0;
  const TConcordFilenamelist& names = *fTextFilesWithSearchWord;
  for (std::int32_t row = 0; row < names.Count(); ++row) {
    MyYieldProcess();
    const WideString& name = names.Entry(row)->fData.full_filename;
    std::error_code ec;
    // With the error_code overload a path that cannot be examined counts as missing instead of
    // throwing out of the loop.
    if (name.empty() || !std::filesystem::is_regular_file(PathFromWide(name), ec)) continue;
    if (set.ToolAddAFile(name)) ++added;
  }
  // Of 5 names with 2 missing, 3 added files give 3 > 0 and 3 == 3, so true. An empty set gives
  // false.
  return set.FileCount() > 0 && set.FileCount() == added;
}

// Copies the text format one way, from the other holder's lists to the matching lists here. A null
// pointer, another kind of holder or this holder itself leaves everything as it was.
void T_WholeConcordHolder::PairListsWith(TCorvantisholder* another) {
  auto* other = dynamic_cast<T_WholeConcordHolder*>(another);
  if (other == nullptr || other == this) return;
  auto pair = [](TCVBaseDataClass& mine, const TCVBaseDataClass& theirs) {
    mine.SetCodepageAndUnicode(theirs.OperatingInUnicode(), theirs.Codepage);
  };
  pair(*fConcordanceList, other->ConcordanceList());
  pair(*fCollocateList, other->CollocateList());
  pair(*fPatternsList, other->PatternsList());
  pair(*fConcPlotList, other->PlotList());
  pair(*fClusterList, other->ClusterList());
}

}  // namespace cv7

namespace cv7 {

namespace {

constexpr char16_t kLostFilename[] = u"lost_filename.txt";

// Numbers as "%0.n" shows them: no decimals, thousands separated.
WideString Counted(std::int64_t n) { return Format(u"%0.n", {static_cast<double>(n)}); }

// The place by which a line is matched between two concordances. The text number is compared
// before the byte position, so (1, 2, 500) comes before (1, 3, 10). A match needs both
// concordances to have numbered their texts alike.
struct TLineKey {
  std::int32_t word_num;
  std::int32_t text;
  std::uint32_t byte_position;
  friend bool operator<(const TLineKey& a, const TLineKey& b) {
    return std::tie(a.word_num, a.text, a.byte_position) < std::tie(b.word_num, b.text, b.byte_position);
  }
};

// Both sort directions are set explicitly so that a descending order chosen earlier cannot carry
// over. The settings are written to the list itself and are not put back here.
void SortByPlaceInText(TConcordanceList& lines) {
  lines.Set2Sorts(kSortBytePosition, kSortWordNum);
  lines.CVSortSettings.ascending_orders[0] = true;
  lines.CVSortSettings.ascending_orders[1] = true;
  lines.CompleteResort(1, false);
}

}  // namespace

// Gives each line that has a counterpart in the good concordance the text name found there. False
// means that the good file could not be read, and nothing has changed by then; true says nothing
// about how many lines matched.
bool T_WholeConcordHolder::RepairFilenamesFrom(WideView good_concordance_file) {
  auto good = std::make_unique<T_WholeConcordHolder>(nullptr, nullptr, nullptr, kListType, false, false, nullptr,
                                                     nullptr);
  if (!good->ReadConcordanceFile(good_concordance_file)) return false;
  TConcordanceList& mine = *fConcordanceList;
  TConcordanceList& theirs = good->ConcordanceList();
  SortByPlaceInText(mine);
  SortByPlaceInText(theirs);
  TConcordFilenamelist& names = *fTextFilesWithSearchWord;
  // Runs from the last row down, so removing a row does not shift those still to be looked at.
  for (std::int32_t i = names.Count() - 1; i >= 0; --i)
    if (PathFromWide(names.Entry(i)->fData.full_filename).filename() == PathFromWide(kLostFilename)) names.Remove(i);
  // The first good line of each place.
  std::map<TLineKey, std::int32_t> good_lines;
  for (std::int32_t j = 0; j < theirs.Count(); ++j) {
    const TConcordEntryRec& d = theirs.Entry(j)->fData;
    good_lines.try_emplace(TLineKey{d.word_num, d.filename_num_original, d.byte_position}, j);
  }
  const TConcordFilenamelist& good_names = good->TextFilesWithSearchWord();
  for (std::int32_t i = 0; i < mine.Count(); ++i) {
    TConcordEntryRec& d = mine.Entry(i)->fData;
    // The key uses the number the line had on entry; that number is rewritten only further down,
    // after its single lookup.
    const auto found = good_lines.find(TLineKey{d.word_num, d.filename_num_original, d.byte_position});
    if (found == good_lines.end()) continue;
    const std::int32_t good_text = TextIndexOfNumber(theirs.Entry(found->second)->fData.filename_num_original);
    const TConcordFilenameEntryRecPlus record = good_names.GetFilenameRecord(good_text, true);
    if (record.full_filename.empty()) continue;
    const std::int32_t here = names.IndexOfAFilename(record.full_filename, false);
    if (here >= 0) {
      // Text numbers in the lines are one-based: row 0 is stored as 1.
      d.filename_num_original = here + 1;
    } else {
      names.Add(TConcordFilenameEntry::CreateCopy(&names, record));
      // After the Add, Count is the new row plus one: a fifth name sits in row 4 and gets number
      // 5.
      d.filename_num_original = names.Count();
    }
    names.SetOriginalFilenumber(d.filename_num_original - 1);
  }
  mine.Dud_CNC_Filenames_found = false;
  names.EnsureOrderTableAllocated();
  return true;
}

// Builds the report as a heading with the quoted search words, then the texts with hits, then the
// texts without. Each of the two lists is numbered from 1.
std::vector<WideString> T_WholeConcordHolder::TextFileReportLines() {
  WideString typed;
  for (std::int32_t i = 0; i < fSWs->Count(); ++i) {
    if (i > 0) typed += u' ';
    typed += fSWs->GetSWR(i).text;
  }
  std::vector<WideString> lines{Format(_CVConcordancingX, {WideView(u"\"" + typed + u"\"")})};
  const TConcordFilenamelist& names = *fTextFilesWithSearchWord;
  lines.push_back(u"Texts containing them: " + Counted(names.Count()));
  for (std::int32_t i = 0; i < names.Count(); ++i) {
    const TConcordFilenameEntryRecPlus r = names.GetFilenameRecord(i, false);
    WideString line = Format(u"(%0.n) %s", {static_cast<double>(i + 1), WideView(r.full_filename)});
    line += u"\t" + WideString(_CVWords) + u": " + Counted(r.words_in_source_file);
    // Only a count of exactly 1 takes the singular wording; 0 goes through the plural label.
    line += r.hits_this_file == 1 ? WideString(u"\t1 hit") : u"\t" + WideString(_CVHits) + u": " + Counted(r.hits_this_file);
    lines.push_back(std::move(line));
  }
  lines.push_back(u"Texts not containing them: " + Counted(fTextFilesWithoutSearchWord.Count()));
  for (std::int32_t i = 0; i < fTextFilesWithoutSearchWord.Count(); ++i) {
    const TUnusedFileRec r = fTextFilesWithoutSearchWord.GetUnusedFile(i);
    WideString line = Format(u"(%0.n) %s", {static_cast<double>(i + 1), WideView(r.filename)});
    if (r.old.wordcount > 0) line += u"\t" + WideString(_CVWords) + u": " + Counted(r.old.wordcount);
    lines.push_back(std::move(line));
  }
  return lines;
}

// Repairs the names if asked to, then writes the report and opens it. The outcome of the repair is
// not checked, so the report is written even when the good concordance could not be read.
bool T_WholeConcordHolder::CopyFilenameDetailsToNotepad(WideView good_concordance_file, bool as_menu_choice) {
  std::error_code ec;
  if (as_menu_choice && !good_concordance_file.empty() &&
      std::filesystem::is_regular_file(PathFromWide(good_concordance_file), ec))
    RepairFilenamesFrom(good_concordance_file);
  // Comes after the repair, which may have renumbered lines, and before the report, which reads
  // both text lists.
  CheckBothTextFileListsUptoDate();
  const std::filesystem::path file =
      notes_report_file.empty() ? PrivateTempFolder() / "concordance_texts.txt" : notes_report_file;
  // If saving fails, no editor is opened and no note is added that would point to the file.
  if (!SaveUtf16TextFile(file, TextFileReportLines())) return false;
  OpenInNotepad(0, WideFromPath(file), WideFromPath(file.parent_path()));
  AddOneLaterNote(u"Statistics: " + WideFromPath(file));
  return true;
}

}  // namespace cv7
