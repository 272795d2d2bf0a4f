// The concordance holder: the results holder of the concordance tool. It
// owns the concordance list, the lists of texts with and without lines, a
// copy of the search words and the concordance settings in force, and it
// runs a concordance over the chosen texts (MakeConcordance) or over one
// text (MadeOneFileConcordance), each text read by a
// TConcordBufferProcessor (concordance/concord_search.h).
//
// The analyses that follow a search (collocates, clusters, patterns, plot,
// timeline) are run from ComputeAnalyses, which does nothing yet.
//
// No text is rewritten: a text is read in its own encoding, a request to
// save it as UTF-16 is withdrawn and logged, and converted is always 0.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "concordance/concord_filenames.h"
#include "concordance/concord_list.h"
#include "concordance/concord_search.h"
#include "concordance/concord_tagging.h"
#include "concordance/concord_user_line.h"
#include "suite/general/search_word_items.h"
#include "text_input/chosen_files.h"
#include "text_input/work_derived.h"

namespace cv7 {

struct TConcordanceWorkDoneRec {
  bool Association_computed = false;
  bool Clusters_computed = false;
  bool Collocates_computed = false;
  bool Patterns_computed = false;
  bool Plot_computed = false;
  bool Timeline_computed = false;
};

class T_WholeConcordHolder : public TCorvantisholder, public IConcordanceListOwner {
 public:
  static constexpr Byte kListType = 10;
  // Names of texts without lines kept for the notes.
  static constexpr std::size_t kNotFoundNamesKept = 5;

  T_WholeConcordHolder(TGetCentreOfMainFormEvent on_centre, TOnMainListEntriesKnown on_main_entries_known,
                       TOnFileInformation on_dud_file, Byte list_type, bool using_stoplist, bool using_lemma_list,
                       TTextTagHandler* tag_handler, TTagsToTranslateList* translate_tags);
  ~T_WholeConcordHolder() override;

  // Searches every chosen text for the search words (context and exclusion
  // words may be null). False without chosen texts, without search words,
  // or when a text could not be read (the lines found so far stay).
  // converted receives 0: no text is rewritten.
  bool MakeConcordance(TSharedChosenFilesClass& chosen, const TBaseSearchItems& search_words,
                       const TBaseSearchItems* context_words, const TBaseSearchItems* exclusion_words,
                       std::int32_t& converted);
  // Searches one text (its number fnumber among out_of); words receives
  // its running words, kind its contents kind and wanted whether the text
  // selection took it (1) or not (2).
  bool MadeOneFileConcordance(std::int32_t fnumber, std::int32_t out_of, const TChosenFileDetailsFullRec& d,
                              TSearchAndDoEngine& engine, std::int32_t& words, Byte& kind, Byte& wanted);
  // The record of a row; with re_reading_from_source a line narrower than
  // TConcordanceList::kWideEnoughLine comes back 2000 characters wider,
  // read again from its text (ReReadConcordLine), while the stored line
  // keeps its width. A text found missing marks its file-name entry
  // kFileMissing and gives the stored line.
  TConcordEntryRec ConcordData(std::int32_t row, bool re_reading_from_source);
  // The analyses after a search; a no-op until they are built.
  void ComputeAnalyses();

  TConcordanceList& ConcordanceList() const { return *fConcordanceList; }
  TConcordFilenamelist& TextFilesWithSearchWord() const { return *fTextFilesWithSearchWord; }
  const TUnusedFileList& TextFilesWithoutSearchWord() const { return fTextFilesWithoutSearchWord; }
  const std::vector<WideString>& NotFoundFilesForNotes() const { return NotFoundFilesForNotesList; }
  TSearchWordItems& SearchWords() { return *fSWs; }
  std::vector<std::int32_t> SWSFoundCounter() const { return fConcordanceList->sws_found_counter; }
  // The user's line library (bound from the settings by MakeConcordance;
  // tests may bind a function).
  TConcordUserLine& UserLine() { return user_line_; }
  // Set before MakeConcordance to keep a line library bound by the caller.
  bool keep_bound_user_line = false;

  // --- IConcordanceListOwner ---
  const TConcSettingsRec32& ConcSettings() const override { return fSettings; }
  TConcordFilenamelist* FilenameList() override { return fTextFilesWithSearchWord.get(); }
  bool SearchWordContainsTag(std::int32_t sw_number, bool& contains) const override;

  TConcSettingsRec32 fSettings;
  TConcordanceWorkDoneRec work_done;

 private:
  void CopySearchWords(const TBaseSearchItems& from, TBaseSearchItems& to);

  std::unique_ptr<TConcordFilenamelist> fTextFilesWithSearchWord;
  TUnusedFileList fTextFilesWithoutSearchWord;
  std::unique_ptr<TConcordanceList> fConcordanceList;
  std::unique_ptr<TSearchWordItems> fSWs;
  std::unique_ptr<TContextWordItems> fContextWords;
  std::unique_ptr<TExclusionWordItems> fExclusionWords;
  std::vector<WideString> NotFoundFilesForNotesList;
  TConcordUserLine user_line_;
};

}  // namespace cv7
