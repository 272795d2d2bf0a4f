// The results holder of the word-list tool (T_WholeWordlistHolder).
//
// It owns the word list (list type 0), the word list of a word-list index
// (list type 23), the per-text statistics list and a key-word list, and runs
// the computation of a word list over the chosen texts: one counting tree
// for the whole run, one buffer processor per text, the per-text
// statistics, a message to the controller after each text, and the final
// walk that turns the tree into the word list, followed by sorting and the
// lemma and stop lists. In batch modes each text (modes 1 and 2) or each
// folder (mode 3) gets a list file of its own in the batch folder.
//
// The holder is the host of its counting tree (IWordlistTreeHost), the row
// sink of the tree's walk (IWordlistRowSink) and the owner its word lists
// ask for settings and statistics (IWordlistOwner).
//
// Messages. After each text, message kWMWordlistTextDone (the platform's
// first user message + 614) is posted to global_own_HWnd with the 0-based
// text number as wParam and the overall number of word types so far as
// lParam.
//
// Word-list file (".lst"), little-endian, in this order:
//   57 bytes   check record (tool signature, -pixels per inch, client
//              height and width, list-type name; byte 56 = 9)
//   var        extra-stuff record of the holder base (main list's entry count)
//   24 bytes   word-list settings
//   var        notes (string-list stream)
//   3028 bytes text settings (byte 2 set to 1)
//   var        the word list's stream
//   var        the statistics list's stream
//   var        the key-word list's stream
//   2664 bytes key-word settings
//   192 bytes  colours
// Files are written to a temporary file beside the target and renamed over
// it only when every byte was written.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "list_foundation/batch_procs.h"
#include "list_foundation/key_word_list.h"
#include "list_foundation/stats_unit.h"
#include "text_input/work_derived.h"
#include "wordlist/detailed_consistency.h"
#include "wordlist/index_handler.h"
#include "wordlist/moving_window.h"
#include "wordlist/parallel_texts.h"
#include "wordlist/per_text_names.h"
#include "wordlist/phrase_frames.h"
#include "wordlist/word_list.h"
#include "wordlist/wordlist_tree.h"

namespace cv7 {

class TSharedChosenFilesClass;

// Posted after each text of a computation.
inline constexpr std::uint32_t kWMWordlistTextDone = 0x0400 + 614;  // 1638

// Indexes of WordlistCounts.
enum : std::size_t { kWLCountRunningWords = 0, kWLCountTypes = 1, kWLCountEntries = 2 };

class T_WholeWordlistHolder : public TCorvantisholder,
                              public IWordlistOwner,
                              public IWordlistTreeHost,
                              public IWordlistRowSink {
 public:
  // The holder for list type list_type (0 word list, 23 index, ...), with
  // the settings buffer's current text settings and word-list settings.
  T_WholeWordlistHolder(Byte list_type, TTagsToTranslateList* translate_tags, TTextTagHandler* tag_handler,
                        bool using_lemma_list, bool using_stop_list, TOnFileInformation on_dud_file = {},
                        TOnMainListEntriesKnown on_main_entries_known = {},
                        TGetCentreOfMainFormEvent on_centre_of_form = {});
  ~T_WholeWordlistHolder() override;

  // --- lists ------------------------------------------------------------------
  // The index word list for 23, the word list for any other type.
  TCVWordList* GetWordList(Byte list_type) const;
  // Puts list in place of the list GetWordList(list_type) names and answers
  // the one it replaces (the caller then owns it). A null list is refused
  // (answers null, nothing changes).
  std::unique_ptr<TCVWordList> SetWordList(Byte list_type, std::unique_ptr<TCVWordList> list);
  TCVWordList& WordList() const { return *fWLWords; }
  TCVStatsList& Stats() const { return *fStats; }
  TKeyWordList& KeywordsList() const { return *fKeywordsList; }

  // --- computing ----------------------------------------------------------------
  // Computes a word list (list type 0) over the chosen texts. batch_mode is
  // 0 (one list of all texts), 1 or 2 (one list file per text), 3 (one per
  // folder); batch files go to BatchProcs.BatchRootFolder. converted is set
  // to 0: the texts are read in their own encodings and never rewritten.
  // False when there are no chosen texts, when none of them could be read
  // (the log names each one that could not; an empty text is read), for
  // list types this holder cannot compute (an index, 23, needs the index
  // handler), or when a batch list could not be saved. The shared stop level
  // is read, never reset: a stop asked for before or during the run skips
  // the texts still to come.
  bool MakeWordlist(TSharedChosenFilesClass& chosen, TBatchMode batch_mode, std::int32_t& converted,
                    Byte list_type = 0);

  // Counts one text (text_number from 0 of text_count) into the tree. The
  // caller that drives the texts itself (one list per text) makes the tree
  // with NewTree, calls this for the text with list type 0, no batch zip
  // list and 0 running words before it, then FinishTheList. wanted is 2 when
  // the text selection rejected the text, else 1; contents_kind takes the
  // chosen-file kind bits; words the text's running words; converted is left
  // as it is (no text is rewritten). A text that is empty or cannot be read
  // is told to the dud-file event and the log (which says which of the two),
  // and answers false. A text is counted whole or not at all: one that fails
  // part-way (a chunk that cannot be read, a failed allocation) leaves the
  // tree, the statistics and the running words as they were before it.
  bool MadeOneFileWordlist(std::int32_t text_number, std::int32_t text_count, Byte& wanted, Byte& contents_kind,
                           std::int32_t& converted, std::int32_t& words, double date, bool precomposed,
                           bool starting_a_folder, TMyStreamableStringlist* batch_zip_list, TWordlistTree& tree,
                           Byte list_type, const TChosenFileDetailsFullRec& details,
                           std::int32_t running_words_before);

  // Reads and counts the chosen texts on worker threads from here on (as many as the
  // "worker threads" setting or CV7_WORKERS say), for MadeOneFileWordlist to
  // count in the chosen order; the results are those of one thread. False,
  // and every text read on the caller's thread, when one thread is asked
  // for, there are fewer than two texts, a user word filter is in use, or
  // reading might ask the user a question.
  // EndParallelReading (or the holder's end) joins the workers; a caller
  // that drives the texts itself brackets its loop with the two.
  // one_tree: the caller counts every text into the same tree (not a
  // tree of its own each).
  bool StartParallelReading(TSharedChosenFilesClass& chosen, bool precomposed, bool one_tree = false,
                            bool index = false);
  void EndParallelReading() noexcept;
  bool ReadingInParallel() const { return parallel_reader_ != nullptr; }

  // A seeded tree for a run over texts whose bytes are divided by
  // byte_divisions (see ComputedByteDivisions).
  std::unique_ptr<TWordlistTree> NewTree(std::vector<std::int64_t> byte_divisions);

  // Finishes the list of a run or batch unit: the statistics' overall record,
  // the walk of the tree into the word list, the alphabetical sort with its
  // frequency order, the lemma and stop lists. The lemma list joins the
  // forms of a lemma under its head; adjusting_lemma_frequencies also adds
  // their frequencies to the head's and removes the joined rows (one list
  // per text asks for it with its as-text flag; a merged list never does).
  // The walk leaves the tree cleared (unseeded), its memory given back.
  // Nothing at stop level 3 or more.
  void FinishTheList(TWordlistTree& tree, Byte list_type, bool adjusting_lemma_frequencies);

  // Texts MadeOneFileWordlist read (counted, or found empty) since the
  // holder was made or the last MakeWordlist began.
  std::int32_t TextsRead() const { return texts_read_; }
  // True when a text was read. Otherwise writes to the log that no chosen
  // text could be read and answers false: a run none of whose texts could
  // be read made no list (a run over empty texts made an empty one).
  bool SomeTextWasRead();

  // fRankOrders of the word list: element FreqNums()[i] = i. True.
  bool ComputedRankOrdersOfWords();
  void DeleteAllTaggedWords(bool deleting);
  // The full file names of all statistics rows, one after the other.
  void StatsFilenames(WideString& out) const;

  // --- word-list index -----------------------------------------------------------
  // Makes the index handler for filename in mode (0 new, 1 add, 2 and more
  // read only) on this holder's statistics list, freeing any earlier one.
  // True.
  bool StartAnIndexHandler(WideView filename, Byte mode);
  TIndexHandler* IndexHandler() const { return fIndexHandler.get(); }
  void FreeIndexHandler() { fIndexHandler.reset(); }
  // Opens an index read only and fills the index word list with its types
  // (those of at least the index's minimum frequency, the stop list
  // applied); its notes, statistics and headings become the holder's. False
  // when the index cannot be opened or read.
  bool OpenAnIndexAndLoadWords(WideView filename);
  // One row of the index word list per type the open index shows. True.
  bool LoadedIndexData();
  // Computes the moving window over the open index and, when it has more
  // than one run, saves the report (the saved name with "_moving_window"
  // inserted and ".txt") and the plot data (".plotdata"). The words left out
  // are the first rows of the index word list in frequency order, as many as
  // the moving-window settings ask. Both names empty when there is no open
  // index, a single run, or a file could not be written (written then false).
  TMovingWindowFNamesRec MakeAndSaveMovingWindow(std::int32_t window_size, std::int32_t planned_runs,
                                                 bool* written = nullptr);
  // The places of every row's word in the open index (text from 0): the
  // number of texts each lemma's forms occur in, set as the rows' texts for
  // rows with joined forms. False without an index.
  bool CheckLemmasForConsistency(WideView index_filename);
  // Hands the open index each lemma of the index word list: the head word
  // with its frequency and joined total, each joined form with its
  // frequency as -|f|. Answers how many of those words the index knows
  // (0 without an index).
  std::int32_t CopyLemmasToIndex();

  // --- analyses (wordlist_analyses.cpp) ------------------------------------------------
  // Stage 0 binds this holder's cluster callbacks to the open index and
  // makes the cluster word lists; stage 1 marks the word list's lemma texts
  // checked when the statistics hold exactly one text.
  void SetupIndexClusterProcess(Byte stage);
  // Empties the phrase frames and makes one cluster word list per text of
  // the index when its clusters are per text, else one.
  void SetupTempWordlists();
  std::int32_t ClusterWordlistCount() const { return static_cast<std::int32_t>(fClusterWordlists.size()); }
  TCVWordList& ClusterWordlist(std::int32_t i) const { return *fClusterWordlists.at(static_cast<std::size_t>(i)); }
  TPhraseFramesList& PhraseFramesList() { return fPhraseFrames; }
  // The index's cluster callback: the cluster's words as one row (its
  // frequency, texts and, with dispersion, the dispersion of its places)
  // in the cluster word list of its text; clusters holding "#" are left out
  // when the index omits numbers. Unless phrase frames are switched off the
  // row is also a phrase-frame candidate.
  void ClusterAddToWordlist(TIndexHandler& index, std::int32_t tree_index, const TNeighbourRec& cluster);
  // After the clusters: every phrase frame shared by more than one cluster
  // becomes a row of the first cluster word list (its pattern with "*").
  void ClustersDoneFindPhrases(TIndexHandler& index);
  // Saves each non-empty cluster word list into folder as "<text>_clusters.lst"
  // (the text's base name from the statistics list; "clusters" when there
  // is none); the names saved go to saved. False when a list cannot be saved.
  bool SaveTempClusterWordlists(WideView folder, std::vector<WideString>* saved = nullptr);
  // Detailed consistency over saved word-list files (zip archives of them
  // count each entry): see detailed_consistency.h. The list becomes this
  // holder's list type 4. False when no list could be read.
  bool MakeDetailedConsistencyList(const std::vector<WideString>& files);
  TDetailedConsistencyList& DetailedConsistency() const { return *fDetailedConsistency; }
  bool ComputedDetConsistRelations() const { return true; }
  bool ComputedDispersion() const { return false; }

  // --- overrides of the holder base -----------------------------------------------
  void AddSettingsNotes() override;
  void ModifiedListTypes(list_type_set& out) override;
  void SetStandardGridHeadings() override;
  void RebuildCVBaseLists() override;
  void ChangeAllToUnicode() override;
  // Merges another word-list holder's word list, key-word list and
  // statistics into this one. False for another kind of holder, or when a
  // merge of the lists fails.
  bool MergeWith(TCorvantisholder* Another, WideView AnothersFilename) override;
  bool ReadWholeFromStream(TStream& Stream) override;
  bool SaveToStream(TStream& Stream) override;
  // One line per row of the word list in its current order: the word
  // (without tag or suffix), a tab and the frequency in decimal digits, CR
  // LF; UTF-16 little-endian with a byte-order mark. The file is replaced
  // only once all is written; false on any failure (the old file is kept).
  bool SaveWholeListAsText(WideView fname) override;
  // Type 0 (and other types but 1, 23 and 28): the base's safe save with
  // the default extension. Type 1: the check record and the stream under
  // exactly fname. Type 23: the index opened read only is saved as a
  // complete copy under fname (TIndexHandler::SaveReadOnlyAs). Type 28: the
  // index's relationships list under exactly fname, the index named as the
  // file's parent. Without an open index 23 and 28 answer false.
  bool SaveToFile(WideView fname, std::int32_t cheight, std::int32_t cwidth, std::int32_t pixels) override;
  void UpdateSettingsFromTextbuf(std::int32_t ATag) override;
  void WriteSettingsToLog(bool AResult, WideView aProcedure) override;

  // --- IWordlistOwner -------------------------------------------------------------
  wordlist_settings_rec WordlistSettings() override { return fWordlistSettings; }
  TWordlistClusterSettings CurrentIndexClusterSettings() override { return TWordlistClusterSettings{}; }
  bool HasIndexHandler() override { return fIndexHandler != nullptr; }
  std::int32_t StatisticsTokenTotal() override;
  void SetStatisticsTokenTotal(std::int32_t tokens) override;
  std::int32_t StatisticsTextCount() override;
  TOne_text_stats_rec* StatisticsOverall() override;
  void FinishImportedStatistics(std::int32_t entries) override;
  void StopListRemoved(std::int32_t types, std::int32_t tokens,
                       const std::array<std::int32_t, TCVBaseLemmaMatchCapableList::kStopListWordLengths>&
                           word_lengths) override;

  // --- IWordlistTreeHost --------------------------------------------------------------
  std::int32_t& RunningWords() override { return WordlistCounts[kWLCountRunningWords]; }
  const wordlist_settings_rec& WordlistSettings() const override { return fWordlistSettings; }
  const textsett_rec32& TextSettings() const override { return TCorvantisholder::TextSettings(); }
  bool UsingStopList() const override { return Using_Stoplist; }
  std::int32_t StatsTypeTokenBasis() const override { return fWordlistSettings.TypeTokenBasis(); }
  TCorvantisholder* CorvantisHolder() override { return this; }
  void UpdateAllFileHandledInfo(const TFileHandledRec& info, bool first_file) override {
    TCorvantisholder::UpdateAllFileHandledInfo(info, first_file);
  }
  void SetTextMode(bool is_unicode) override;
  IWordlistRowSink& RowSink() override { return *this; }
  // Tokens go to the index only while one is being built or added to.
  bool HasIndexHandler() const override {
    return fIndexHandler != nullptr && fIndexHandler->fIndexMode < ifom_read_only;
  }
  bool IndexHandleAWord(std::int32_t& valid_type_token_ratio_types, const TIndexTokenArgs& token) override;
  void IndexConvertToUnicode() override;

  // --- IWordlistRowSink -------------------------------------------------------------------
  void AddRow(const TWordlistTreeRow& row) override;
  bool AddToExistingRow(const TWordlistTreeRow& renamed, std::int32_t f) override;
  void UpdateCloudExtremes(std::int32_t f) override;

  // --- state -------------------------------------------------------------------------------
  std::int64_t overall_file_bytes_done = 0;
  // Running words, types, entries of the finished list.
  std::array<std::int32_t, 3> WordlistCounts{};
  bool Cut_out_StoplistWordsInClusters = false;
  bool adding_cluster_wordlist_notes = false;
  // The word-list settings in force (24 bytes, saved with the list).
  wordlist_settings_rec fWordlistSettings;
  // The names of the per-text lists of the current batch run.
  TPerTextNames PerTextNames;

 private:
  // MakeWordlist's run over the chosen texts, into one tree; false when a
  // batch list could not be saved or no text could be read.
  bool CountTheChosenTexts(TSharedChosenFilesClass& chosen, TBatchMode batch_mode, std::int32_t& converted,
                           Byte list_type, const std::vector<std::int64_t>& divisions);
  // The start of MakeWordlist's run: the list type, headings, tag handler,
  // statistics basis and the number of chosen texts.
  void StartTheRun(TSharedChosenFilesClass& chosen, Byte list_type);
  // The rest of the start, once the workers (if any) are started: the
  // entries of zipped texts added to the number of texts, and the batch's
  // archive name.
  void CountTheZippedTexts(TSharedChosenFilesClass& chosen, TBatchMode batch_mode, Byte list_type);
  // The end of a batch unit that ends with text i: its list is finished and
  // saved, and the tree, the lists and the counts start again. False when
  // the list could not be saved.
  bool EndBatchUnit(TWordlistTree& tree, TSharedChosenFilesClass& chosen, std::int32_t i,
                    const TChosenFileDetailsFullRec& details, TMyStreamableStringlist& batch_zip_list);
  // The first words of the list, when a log is kept.
  void LogFirstWords();
  // What a text changes in the holder, as it stood when the text began.
  struct TTextStart {
    std::int32_t running_words = 0;
    std::int64_t file_bytes_done = 0;
  };
  // Takes back everything a text that failed part-way counted (the tree's
  // records and statistics, the running words, the bytes done). An index
  // that holds some of its tokens fails; a tree that cannot go back fails
  // the run (counts_lost_). Logs why.
  void TakeBackText(TWordlistTree& tree, const TTextStart& start, bool indexing, WideView full) noexcept;
  // After a text was read: statistics, the statistics row (which keeps the
  // text: text_kept_), the message.
  void EndOfText(std::int64_t file_size, TWordlistTree& tree, std::int32_t text_number, Byte list_type, double date,
                 std::int32_t& words);
  // A text a worker read and counted, at its turn: merged, read here
  // again (the worker's guesses about the run before it were wrong, see
  // parallel_texts.h), or the run stopped.
  enum class TTurn : Byte { stopped, read_here, merge };
  // Waits for the whole text (its events kept in events) and says which.
  TTurn AwaitReadText(TReadTextStream& stream, const TWordlistTree& tree, std::vector<TReadEvent>& events,
                      TReadOutcome& outcome);
  // The text's events in order, as the reader made them.
  void ReplayReadText(std::vector<TReadEvent>& events, TWordlistTree& tree);
  // The text's own tree into the run's, with its running words.
  void MergeTextCount(TTextCount& count, TWordlistTree& tree);
  // The tokens a worker kept of text text_number handed to the run's index
  // in order, and the text's type/token chunks given their types. False at
  // a stop.
  bool HandOnIndexTokens(TTextCount& count, TWordlistTree& tree, TIndexHandler& index, std::int32_t text_number);
  // Saves the batch unit that ends with text i; false when saving failed.
  bool SaveBatchUnit(TSharedChosenFilesClass& chosen, std::int32_t i, const TChosenFileDetailsFullRec& details,
                     TMyStreamableStringlist& batch_zip_list);
  // The code page single-byte rows are stored in.
  std::uint16_t TextCodePage() const;
  // The word of a row as the key of the renamed-row look-up.
  static std::u16string RowKey(const TWordlistTreeRow& row);

  std::unique_ptr<TIndexHandler> fIndexHandler;
  std::unique_ptr<TCVStatsList> fStats;
  std::unique_ptr<TKeyWordList> fKeywordsList;
  std::unique_ptr<TCVWordList> fIndexWords;
  std::unique_ptr<TCVWordList> fWLWords;
  std::unique_ptr<TDetailedConsistencyList> fDetailedConsistency;
  std::vector<std::unique_ptr<TCVWordList>> fClusterWordlists;
  TPhraseFramesList fPhraseFrames;
  // One word-list file (or zip entry bytes) counted into the consistency tree.
  bool ConsistencyListRead(TStream& stream, WideView name, TDetailedConsistencyTree& tree, std::int32_t& counter,
                           std::vector<WideString>& captions, std::vector<std::int32_t>& totals,
                           textsett_rec32& first_settings);
  // The overall unit counts (sentences, paragraphs, headings, sections,
  // tokens) when the current text started.
  std::array<std::int32_t, 5> start_counts_{};
  // Rows of the walk by word, made when the user filter first renames a word.
  std::unordered_map<std::u16string, std::int32_t> rows_by_word_;
  bool rows_by_word_ready_ = false;
  std::int32_t texts_read_ = 0;
  // The current text's statistics row is in: it is counted whole.
  bool text_kept_ = false;
  // A failed text's words could not be taken back: the run has no list.
  bool counts_lost_ = false;
  // The workers reading the texts of the current run, when there are any.
  std::unique_ptr<TParallelTextReader> parallel_reader_;
  // The index's type of each form of the text being handed on
  // (HandOnIndexTokens), kept for the next text.
  std::vector<std::uint32_t> index_types_of_forms_;
};

}  // namespace cv7
