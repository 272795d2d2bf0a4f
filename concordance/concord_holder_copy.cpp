// The concordance holder's copy operations (declarations at the end of
// concord_holder.h).
#include <algorithm>
#include <filesystem>

#include "concordance/concord_holder.h"
#include "platform/wide_path.h"
#include "suite/general/colours.h"
#include "suite/general/mykpsmall.h"
#include "text_input/tag_handling_general.h"

namespace cv7 {

void T_WholeConcordHolder::CopySearchWordItemsToFSWSEtc(const TBaseSearchItems& set) {
  TSearchWordItems& mine = *fSWs;
  mine.AllRequired = set.AllRequired;
  mine.ExactPosition = set.ExactPosition;
  mine.Clear();
  mine.RestrictTo = set.RestrictTo;
  for (std::int32_t i = 0; i < set.Count(); ++i) {
    const TSearch_word_format_rec& rec = set.GetSWR(i);
    if (IndexOfSearchWord(rec.text) >= 0) continue;
    mine.AddedSearchWords(rec.text, rec.hits_wanted);
  }
  TConcordanceList& lines = *fConcordanceList;
  lines.fsearch_words_to_seek = set.RestrictTo >= 0 ? 1 : set.Count();
  const std::size_t wanted = static_cast<std::size_t>(std::max(lines.fsearch_words_to_seek, mine.Count()));
  if (lines.sws_found_counter.size() < wanted) lines.sws_found_counter.resize(wanted, 0);
}

void T_WholeConcordHolder::CopyTagFileTagsToArrayOfSavedTags() {
  DataHasColourTags = false;
  fArrayOfSavedTags.clear();
  if (TextTagHandler != nullptr) {
    const TTagStyleColours style = GetTagStyleColours();
    for (const TextTagRec& tag : TextTagHandler->ArrayOfTagfileTags) {
      fArrayOfSavedTags.push_back({tag.FromSwapFile, false});
      if (tag.FromSwapFile.foreground_colour != style.tag_text ||
          tag.FromSwapFile.background_colour != style.tag_background)
        DataHasColourTags = true;
    }
  }
  UpdateTagOnlyStrings();
}

bool T_WholeConcordHolder::CopyFilenamesToChosenTexts(TSharedChosenFilesClass& set) {
  set.ClearThem();
  std::int32_t added = 0;
  const TConcordFilenamelist& names = *fTextFilesWithSearchWord;
  for (std::int32_t row = 0; row < names.Count(); ++row) {
    MyYieldProcess();
    const WideString& name = names.Entry(row)->fData.full_filename;
    std::error_code ec;
    if (name.empty() || !std::filesystem::is_regular_file(PathFromWide(name), ec)) continue;
    if (set.ToolAddAFile(name)) ++added;
  }
  return set.FileCount() > 0 && set.FileCount() == added;
}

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
