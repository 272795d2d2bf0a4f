// The concordance holder: the results holder of the concordance tool. It
// owns the concordance list, the lists of texts with and without lines, a
// copy of the search words and the concordance settings in force, and it
// runs a concordance over the chosen texts (MakeConcordance) or over one
// text (MadeOneFileConcordance), each text read by a
// TConcordBufferProcessor (concordance/concord_search.h).
//
// The holder also owns the five lists of the analyses that follow every
// concordance (collocates, clusters, patterns, plot, timeline). They are
// computed from the lines and the texts just searched (concord_analyses.h),
// unless the settings ask for fast minimal processing for the tool; the
// computed flags in work_done say which ran.
//
// After a successful search (list type 10) the analyses run, then the
// current tool's stop list when the settings ask for it, the automatic
// duplicate removal, and the sort on the settings' three sort codes; the
// texts without lines are put in alphabetical order. Lines may be saved
// into the batch folder: after every text in batch mode 1 (the list is then
// emptied for the next), or once at the end when a save number is given.
//
// No text is rewritten: a text is read in its own encoding, a request to
// save it as UTF-16 is withdrawn and logged, and converted is always 0.
//
// With the "worker threads" setting above 1, MakeConcordance searches the
// texts on worker threads beside the caller's (concord_parallel.h) and
// adds each text's lines at its turn, as one thread would have.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "concordance/analysis_context.h"
#include "concordance/collocate_association.h"
#include "concordance/concord_analyses.h"
#include "concordance/concord_file.h"
#include "concordance/concord_filenames.h"
#include "concordance/concord_list.h"
#include "concordance/concord_parallel.h"
#include "concordance/concord_search.h"
#include "concordance/concord_tagging.h"
#include "concordance/concord_user_line.h"
#include "list_foundation/batch_procs.h"
#include "suite/general/search_word_items.h"
#include "text_input/chosen_files.h"
#include "text_input/work_derived.h"
#include "wordlist/wordlist_holder.h"

namespace cv7 {

struct TConcordanceWorkDoneRec {
  bool Association_computed = false;
  bool Clusters_computed = false;
  bool Collocates_computed = false;
  bool Patterns_computed = false;
  bool Plot_computed = false;
  bool Timeline_computed = false;
};

class T_WholeConcordHolder : public TCorvantisholder, public IConcordanceListOwner, public ICollocateListOwner {
 public:
  static constexpr Byte kListType = 10;
  // Names of texts without lines kept for the notes.
  static constexpr std::size_t kNotFoundNamesKept = 5;

  T_WholeConcordHolder(TGetCentreOfMainFormEvent on_centre, TOnMainListEntriesKnown on_main_entries_known,
                       TOnFileInformation on_dud_file, Byte list_type, bool using_stoplist, bool using_lemma_list,
                       TTextTagHandler* tag_handler, TTagsToTranslateList* translate_tags);
  ~T_WholeConcordHolder() override;

  // Searches every chosen text for the search words (context, exclusion and
  // tag-context words may be null; with tag-context words a line is kept
  // only when one finds its tag context). An empty text is searched and
  // goes to the texts without lines. A text that cannot be read is logged
  // with its reason, gives no lines, is marked not found (fw_not_found) in
  // chosen and is left out of the count of texts in the notes; the other
  // texts are searched all the same. False without chosen texts, without
  // search words, when not one of the texts tried could be read, when the
  // stop level ended a text, or when a batch save failed.
  // converted receives 0: no text is rewritten. save_number >= 1 saves the
  // lines (when there are any) into the batch folder under that number;
  // batch_mode 1 saves the lines of each text there instead and keeps none.
  bool MakeConcordance(TSharedChosenFilesClass& chosen, const TBaseSearchItems& search_words,
                       const TBaseSearchItems* context_words, const TBaseSearchItems* exclusion_words,
                       std::int32_t& converted, std::int32_t save_number = 0, TBatchMode batch_mode = 0,
                       const TPercentProgressProc& remove_duplicates_progress = {},
                       const TBaseSearchItems* tag_context_words = nullptr);
  // Searches one text (its number fnumber among out_of); words receives
  // its running words, kind its contents kind and wanted whether the text
  // selection took it (1) or not (2). An empty text is searched without
  // hits (true). False when the text could not be read: the reason is
  // logged and the text leaves no lines and no file-name entry behind.
  // Running out of memory is no fault of the text: the text is taken out
  // the same way, the log says so, and the exception goes on to the caller.
  bool MadeOneFileConcordance(std::int32_t fnumber, std::int32_t out_of, const TChosenFileDetailsFullRec& d,
                              TSearchAndDoEngine& engine, std::int32_t& words, Byte& kind, Byte& wanted);
  // The record of a row; with re_reading_from_source a line narrower than
  // TConcordanceList::kWideEnoughLine comes back 2000 characters wider,
  // read again from its text (ReReadConcordLine), while the stored line
  // keeps its width. A text found missing marks its file-name entry
  // kFileMissing and gives the stored line.
  TConcordEntryRec ConcordData(std::int32_t row, bool re_reading_from_source);
  // After the analyses: the stop list (settings byte 1781), the automatic
  // duplicate removal (zapped at once) and the sort on the settings' three
  // sort codes, whose directions are then turned for the next sort.
  void FinishLines(const TPercentProgressProc& remove_duplicates_progress);
  // The lists the holder shows, in order: concordance, collocates, plot,
  // patterns, clusters, timeline, file names.
  void RebuildCVBaseLists() override;
  // The analyses after a search, each list recomputed in turn and its time
  // kept under its list type; nothing runs (every computed flag false) with
  // fast minimal processing for the current tool. A failing analysis only
  // clears its own flag.
  void ComputeAnalyses();
  // What the analyses are given: the lines, the settings in force, the
  // search words, the texts with and without lines, the current tool's stop
  // list when the holder uses one, and the shared stop level.
  TAnalysisContext AnalysisContext() const;

  TConcordanceList& ConcordanceList() const { return *fConcordanceList; }
  TConcordFilenamelist& TextFilesWithSearchWord() const { return *fTextFilesWithSearchWord; }
  const TUnusedFileList& TextFilesWithoutSearchWord() const { return fTextFilesWithoutSearchWord; }
  const std::vector<WideString>& NotFoundFilesForNotes() const { return NotFoundFilesForNotesList; }
  TSearchWordItems& SearchWords() { return *fSWs; }
  std::vector<std::int32_t> SWSFoundCounter() const { return fConcordanceList->sws_found_counter; }
  TCollocateList& CollocateList() const { return *fCollocateList; }
  TConcordanceClusterList& ClusterList() const { return *fClusterList; }
  TPatternsList& PatternsList() const { return *fPatternsList; }
  TConcPlotList& PlotList() const { return *fConcPlotList; }
  TTimelineList& TimelineList() const { return *fTimeLineList; }
  // The user's line library (bound from the settings by MakeConcordance;
  // tests may bind a function).
  TConcordUserLine& UserLine() { return user_line_; }
  // Set before MakeConcordance to keep a line library bound by the caller.
  bool keep_bound_user_line = false;
  // Set before MakeConcordance when its lines serve only the words around
  // their hits (the collocates of a word list's words): lines may then be
  // cut narrower than the settings' width where that changes none of their
  // words (TConcordSearchSetup::lines_for_their_words).
  bool lines_for_their_words = false;

  // --- IConcordanceListOwner ---
  const TConcSettingsRec32& ConcSettings() const override { return fSettings; }
  TConcordFilenamelist* FilenameList() override { return fTextFilesWithSearchWord.get(); }
  bool SearchWordContainsTag(std::int32_t sw_number, bool& contains) const override;
  // --- ICollocateListOwner ---
  std::int32_t ConcordanceLineCount() const override { return fConcordanceList->Count(); }
  std::int32_t TextsWithSearchWord() const override { return fTextFilesWithSearchWord->Count(); }
  WideString SearchWordText(std::int32_t sw_number) const override;
  std::int32_t SearchWordCount() const override { return fSWs->Count(); }

  TConcSettingsRec32 fSettings;
  TConcordanceWorkDoneRec work_done;
  // The highest cluster frequency counted, listed or not.
  std::int32_t max_clusters_found = 0;
  // Set by a caller that wants no plot from the analyses.
  bool skip_plot = false;

 private:
  void CopySearchWords(const TBaseSearchItems& from, TBaseSearchItems& to);
  // Removes the lines from row first on, each giving its count back to its
  // search word.
  void RemoveLinesFrom(std::int32_t first);
  // Batch mode 1: the lines of text fnumber go to the batch folder and the
  // list is emptied; false when they could not be saved.
  bool SaveTextLinesInBatch(const TChosenFileDetailsFullRec& d, std::int32_t fnumber, std::int32_t out_of);
  // The texts that gave lines, by a line's text number - 1.
  std::vector<TAnalysisText> TextsWithLines() const;
  // The run's texts searched on worker threads (concord_parallel.h) when
  // the worker-threads setting asks for more than one and nothing keeps
  // the run on the caller's thread; none otherwise.
  void StartTextWorkers(TSharedChosenFilesClass& chosen, const TSearchAndDoEngine& engine);
  std::uint32_t TextWorkersState() const;
  // A worker's text at its turn, merged as if searched here; false when the
  // caller must search it itself (stopped: the run stops).
  bool TakeWorkerText(std::int32_t fnumber, std::unique_ptr<TConcordTextResult>& result,
                      std::vector<TTextTurnEvent>& events, bool& stopped);
  void MergeWorkerText(TConcordTextResult& result, std::vector<TTextTurnEvent>& events,
                       const TConcordSearchSetup& setup);

  std::unique_ptr<TConcordFilenamelist> fTextFilesWithSearchWord;
  TUnusedFileList fTextFilesWithoutSearchWord;
  std::unique_ptr<TConcordanceList> fConcordanceList;
  std::unique_ptr<TSearchWordItems> fSWs;
  std::unique_ptr<TContextWordItems> fContextWords;
  std::unique_ptr<TExclusionWordItems> fExclusionWords;
  std::unique_ptr<TTagContextWordItems> fTagContextWords;
  std::unique_ptr<TCollocateList> fCollocateList;
  std::unique_ptr<TConcordanceClusterList> fClusterList;
  std::unique_ptr<TPatternsList> fPatternsList;
  std::unique_ptr<TConcPlotList> fConcPlotList;
  std::unique_ptr<TTimelineList> fTimeLineList;
  std::vector<WideString> NotFoundFilesForNotesList;
  TConcordUserLine user_line_;
  std::unique_ptr<TConcordTextWorkers> text_workers_;

  // ===== the concordance file, ".cnc" (concord_file.cpp) =====
 public:
  // The holder's body behind the list-file header (concord_file.h). Saving
  // stamps the settings record (search words saved, computed flags); a
  // read fails on another list type and keeps the blocks read before a
  // failure. Neither raises.
  bool SaveToStream(TStream& Stream) override;
  bool ReadWholeFromStream(TStream& Stream) override;
  // Each line as the grid shows it (centred in the line width, tags and
  // markers hidden by the display options), UTF-16 with a byte-order mark,
  // CR LF; written through a temporary file. False when it was not written.
  bool SaveWholeListAsText(WideView fname) override;
  // Saves the concordance with its analyses as a ".cnc" file at path (the
  // extension added when path has none; SavedFilename then names it),
  // through a temporary file renamed over any old one. Signed as the
  // concordance tool's.
  bool SaveConcordanceFile(WideView path);
  // Reads a ".cnc" file of the concordance tool (read whole into memory,
  // at most 16 GiB) into this (new) holder; SavedFilename then names it.
  // False for a missing, unreadable, damaged or foreign file.
  bool ReadConcordanceFile(WideView path);
  // The whole file (check record included) as bytes, as SaveToFile writes it.
  bool SaveWholeToBytes(std::vector<std::uint8_t>& out);
  bool SaveSavedTags(TStream& stream);
  bool ReadSavedTags(TStream& stream);
  // The six computed flags from the settings record.
  void WorkDoneFromSettings(TConcordanceWorkDoneRec& out) const;
  // HasMediaTags and the lines' only-on / only-off tag texts from the
  // saved tags.
  void UpdateTagOnlyStrings();

  std::int32_t fTagFileTagsVersion = 0;
  std::vector<TVisibleTagRec> fArrayOfSavedTags;
  bool HasMediaTags = false;
  bool DataHasColourTags = false;
  // Settings bytes 1763 and 1783 of the file read last (or written).
  Byte search_words_saved = 0;
  Byte search_words_with_tag_info = 0;

 private:
  bool ReadSettingsBlocks(TStream& Stream);
  bool ReadSearchWordsBlock(TStream& Stream);
  bool ReadLineBlocks(TStream& Stream);
  bool ReadAnalysisBlocks(TStream& Stream);
  bool SaveAnalysisBlocks(TStream& Stream);
  // Lines of a file whose search words lost their tag information take it
  // from the search words' texts.
  void TakeLineTagFlagsFromSearchWords();

  // ===== notes, merging and display options (concord_holder_notes.cpp) =====
 public:
  // The lines found in all and, with several search words, per word with
  // its share of the lines; the search words take the per-word counters.
  void AddNotesOnSWResults();
  // A run's notes outside batch mode: the standard opening with the texts
  // that could be read, the tag file's tags kept with the lines, the
  // search words' results.
  void AddRunNotes(TSharedChosenFilesClass& chosen);
  // The base's notes, then the search words, the texts without lines (up
  // to five named), the line width, context and exclusion words, the
  // horizons, the text mode and the analyses' settings and results.
  void AddSettingsNotes() override;
  void WriteSettingsToLog(bool AResult, WideView aProcedure) override;
  // Merges another concordance into this one: its lines point at the
  // merged file-name list (by their text's name) and at the merged search
  // words (by their text); running words and totals add up. False, nothing
  // renumbered, when the lists could not merge.
  bool MergeWith(TCorvantisholder* Another, WideView AnothersFilename) override;
  // Each text's hits from the lines; a text without lines goes to the list
  // of texts without lines (once, and never when another row of the same
  // text has lines).
  void CheckBothTextFileListsUptoDate();
  // Menu 100 toggles display bit 0, menus 117..121 hide bits 0..4; the
  // menu item and the settings buffer follow. Answers the new state (false
  // for any other menu).
  bool ToggleHidetags(std::int32_t ATag);
  // Toggles display bit poss (0..7); answers its new state.
  bool ToggleSentenceOnly(Byte poss);
  void CheckMenuItemsAfterLoadFromFile() override;
  void ModifiedListTypes(list_type_set& out) override;
  void UpdateSettingsFromTextbuf(std::int32_t ATag) override;

 private:
  void AddTextsWithoutLinesNotes();
  void AddAnalysesNotes();
  // Makes every text's number its row, the lines following.
  void NumberTextsByRow();
  std::int32_t IndexOfSearchWord(WideView text) const;

  // ===== copy operations (concord_holder_copy.cpp) =====
 public:
  // Takes the set's options and its search words (each typed text once);
  // the lines seek as many search words as the set plans (1 when it is
  // restricted to one) and count hits for at least that many.
  void CopySearchWordItemsToFSWSEtc(const TBaseSearchItems& set);
  // The text tag handler's tag-file tags become the saved tags (not
  // coloured); DataHasColourTags says whether any has colours other than
  // the style's tag colours.
  void CopyTagFileTagsToArrayOfSavedTags();
  // Empties set and adds every text with lines that still exists as a
  // regular file; true when it then holds them all and at least one.
  bool CopyFilenamesToChosenTexts(TSharedChosenFilesClass& set);
  // The lines, collocates, patterns, plot and clusters take the text mode
  // of the other holder's lists.
  void PairListsWith(TCorvantisholder* another) override;

  // ===== reference word list, stop list, lemma figures (concord_holder_notes.cpp) =====
 public:
  // Reads a saved word list as the reference corpus of the lines' mean word
  // rank: sorted alphabetically, ranks by frequency. False, none kept, when
  // it cannot be read.
  bool LoadedAReferenceCorpusWordlist(WideView filename);
  bool LoadedAReferenceCorpusWordlist() const override { return reference_wordlist_ != nullptr; }
  std::int32_t ReferenceWordCount() const override;
  bool ReferenceWordRank(WideView word, std::int32_t& rank) const override;
  const WideString& ReferenceWordlistFilename() const { return reference_wordlist_file_; }
  // The settings' stop-list flag from the tool's wanted stop list; a wanted
  // list not loaded yet is loaded (the shared loaded flag says how it went).
  // Answers whether the tool's stop list is loaded.
  bool EnsureStopListLoaded();
  void SetLemmaFiguresInForce(bool on) override { fSettings.SetLemmaFiguresInForce(on); }
  // The standard headings of every list: clusters, patterns, plot,
  // collocates (one column per position of the collocate horizons),
  // timeline, the lines (with the timeline's date basis and rounding) and
  // the file names; then the base's.
  void SetStandardGridHeadings() override;

  // ===== the text-file report (concord_holder_copy.cpp) =====
  // Gives each line the name of its text from a good copy of this
  // concordance (a ".cnc" file): lines are matched by word number, text
  // number and byte position, a name missing here is appended, and the
  // placeholder "lost_filename.txt" goes. False when the file cannot be read.
  bool RepairFilenamesFrom(WideView good_concordance_file);
  // The texts with lines (words and hits of each) and those without, saved
  // as UTF-16 text in notes_report_file and handed to the text editor; as a
  // menu choice, the file names are first repaired from the good file when
  // it exists. False when the report could not be written.
  bool CopyFilenameDetailsToNotepad(WideView good_concordance_file, bool as_menu_choice);
  // Empty: "concordance_texts.txt" in the private temporary folder.
  std::filesystem::path notes_report_file;

 private:
  std::vector<WideString> TextFileReportLines();
  std::unique_ptr<T_WholeWordlistHolder> reference_wordlist_;
  WideString reference_wordlist_file_;

  // ===== the result lists' own operations (concord_holder_lists.cpp) =====
 public:
  // The collocates' seven association values against the word list saved
  // in reference_wordlist_file (its own statistics giving the corpus size),
  // with the joint count from column (a raw count whatever the list shows).
  // A missing file, one that is no word list, or no collocates: false, the
  // result zeroed, nothing changed. On success the statistics columns show
  // and the list and the holder record the values as computed; the values
  // of rows done before a failure stay.
  bool ComputeCollocateAssociation(WideView reference_wordlist_file, std::int32_t column, TAssociationResult& result,
                                   const TGetUserSpecifiedFrequencyEvent& frequency_event = {},
                                   bool full_lemma_processing = false, bool case_sensitive = false);
  // Recomputes the plot list alone; with options_chosen its rows are the
  // groups of plot_options. False when it has no rows afterwards.
  bool ComputePlot(bool options_chosen);

  TConcPlotOptions plot_options;
  // The column the last association run took its joint counts from; -1
  // before any.
  std::int32_t preferred_column_for_joint = -1;
};

}  // namespace cv7
