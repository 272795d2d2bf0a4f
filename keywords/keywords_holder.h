// The results holder of the key-words tool (T_WholeKeywordsHolder) and the
// key-word file ".kws".
//
// The holder owns the key-word list (list_foundation/key_word_list.h), the lists
// that travel with it in a key-word file (plots, links and link clusters),
// the working counters of a key-word computation and the link spans. It
// writes the settings in force into its notes and saves and reads the
// key-word file in its first kind (key words with their plots, links and
// clusters). The computation itself is in keywords/keywords_compute.h.
//
// Key-word file (all numbers little-endian):
//   57-byte check record (the signature of the tool current when the file
//     was saved, which a reader must share; list-type name of list type 1;
//     byte 56 = 9), extra-stuff record with the main list count (the
//     key-word rows)                         -- written by TCorvantisholder
//   2664 bytes  key-words settings (version >= 7; max_wanted stored as
//               -max(1, |max_wanted|); byte 2 of the language block = 1)
//   192 bytes   colour block
//   notes       streamable string list
//   3028 bytes  text settings
//   key-word list stream, link-cluster list stream, plot list stream, link
//   list stream, int32 words_in_file (running words of the plotted text).
// A file whose trailing words_in_file is missing (older files) reads it as
// 0; any other short read fails the read, keeping what was read before it.
//
// A key-word file of the second kind holds a key-words database
// (keywords/kwdb_list.h) after the text settings instead of the lists.
//
// The plot list is keywords/kw_plots.h (computed after the key words of one
// text, ComputePlots), the link and link-cluster lists keywords/kw_links.h
// (computed from the plot rows, ComputeAllLinks).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "keywords/kw_links.h"
#include "keywords/kw_plots.h"
#include "keywords/kwdb_list.h"
#include "list_foundation/key_word_list.h"
#include "list_foundation/stats_unit.h"
#include "suite/general/text_stats_rec.h"
#include "suite/settings/settings_records.h"
#include "text_input/work_derived.h"

namespace cv7 {

class TCVWordList;
class TConcPlotList;
class TSearchWordItems;

// ---------------------------------------------------------------------------
// The statistics list of a key-word list
// ---------------------------------------------------------------------------

// Gives a key-word list the per-text statistics list of the word-list
// engine (TCVStatsList) through the small interface the key-word list asks
// for. The adapter owns the statistics list.
class TKeyWordStatsAdapter : public IKeyWordStatsList {
 public:
  explicit TKeyWordStatsAdapter(std::unique_ptr<TCVStatsList> list);
  std::int32_t Count() const override;
  void Clear() override;
  bool SaveToStream(TStream& Stream) override;
  bool ReadFromStream(TStream& Stream) override;

  TCVStatsList* List() const { return list_.get(); }
  // Lets go of the statistics list (the caller owns it; the adapter is
  // left empty and answers 0 texts).
  std::unique_ptr<TCVStatsList> Release() { return std::move(list_); }

 private:
  std::unique_ptr<TCVStatsList> list_;
};

// A new statistics list (TCVStatsList) in its adapter: the maker every
// key-word list uses.
std::unique_ptr<IKeyWordStatsList> MakeKeyWordStatsList(TCVBaseHolder* owner, std::int32_t signature);
// Installs MakeKeyWordStatsList as the key-word lists' statistics maker when
// no maker is installed (another maker, e.g. a test's, is left in place).
// The holders call it; it also runs once when the library loads.
void EnsureKeyWordStatsMaker();
// The statistics list of a key-word list when it is one of ours, else null.
TCVStatsList* KeyWordStatsList(const TKeyWordList& list);

// ---------------------------------------------------------------------------
// The holder
// ---------------------------------------------------------------------------

// The holder's use of the stop and lemma lists, named so that the two
// cannot be swapped by position.
struct TKeywordsHolderFlags {
  bool using_stoplist = false;
  bool using_lemmalist = false;
};

class T_WholeKeywordsHolder : public TCorvantisholder {
 public:
  // List type 1 (key words) or 2 (key-words database).
  T_WholeKeywordsHolder(TGetCentreOfMainFormEvent AOnCentreOfMainForm, TOnMainListEntriesKnown AOnMainEntriesKnown,
                        TOnFileInformation AOnDudFile, Byte AListType, TKeywordsHolderFlags flags,
                        TTextTagHandler* aTextTagHandler, TTagsToTranslateList* TagsToTranslateList);
  ~T_WholeKeywordsHolder() override;

  // The holder with the current text settings of the settings buffer, the
  // key-words settings (language from the text settings), its lists made
  // and the list of result lists rebuilt.
  static std::unique_ptr<T_WholeKeywordsHolder> Create(TGetCentreOfMainFormEvent AOnCentreOfMainForm,
                                                       TOnMainListEntriesKnown AOnMainEntriesKnown,
                                                       TOnFileInformation AOnDudFile, Byte AListType,
                                                       TKeywordsHolderFlags flags,
                                                       TTextTagHandler* aTextTagHandler = nullptr,
                                                       TTagsToTranslateList* TagsToTranslateList = nullptr);

  // --- lists ---------------------------------------------------------------------
  TKeyWordList* KWs() const { return fKWList.get(); }
  TKWPlotList* KWPlots() const { return fPlots.get(); }
  TKWLinkList* KWLinks() const { return fKWLinks.get(); }
  TKWClusterList* ClusterList() const { return fClusterList.get(); }
  TKWDBList* KWDBList() const { return fKWDBList.get(); }
  // The holder forgets its key-word list without freeing it: the caller
  // owns it from now on.
  std::unique_ptr<TKeyWordList> SetKWsToNil();
  // Makes aKWList the holder's key-word list; the previous one is handed
  // back (not freed here).
  std::unique_ptr<TKeyWordList> SetKWsToThis(std::unique_ptr<TKeyWordList> aKWList);
  void ToggleSentenceOnly() { SourceTextKWSentencesOnly = !SourceTextKWSentencesOnly; }
  // A workbook and the file it is saved to: a batch (batch mode 1 or more)
  // then also writes the key-words spreadsheet summary (kw_excel_summary.h)
  // into it. The holder owns the workbook from now on; a null one detaches.
  void AttachExcelFile(std::unique_ptr<TXLSFile> file, WideView results_filename);

  // A copy of the key-word list's settings (defaults when there is no list).
  CV_keywords_settings_type32 KWSettings() const;
  // Zeroed, then the overall record of the key-word list's statistics list
  // when there is one.
  TOne_text_stats_rec Overall_stats() const;

  // --- overridden operations ------------------------------------------------------------
  void AddSettingsNotes() override;
  void ModifiedListTypes(list_type_set& out) override;
  void RebuildCVBaseLists() override;
  bool MergeWith(TCorvantisholder* Another, WideView AnothersFilename) override;
  // The key-word file after its check record (keywords_file.cpp).
  bool ReadWholeFromStream(TStream& Stream) override;
  bool SaveToStream(TStream& Stream) override;
  // One line per key word (word, tab, frequency) as UTF-16 with byte-order
  // mark; false when the file could not be written (the old file is kept).
  bool SaveWholeListAsText(WideView FName) override;
  // AZip is the archive's path (a WideString*). The holder is written as a
  // key-word (kind 1) entry named FName, signed by the key-words tool
  // whatever tool is current; the holder's check record and list type are
  // left as they were. True only when the entry was added.
  bool AddToZipFile(void* AZip, WideView FName) override;
  void UpdateSearchReplaceFilenames(WideView original, WideView replacement) override;
  void UpdateSettingsFromTextbuf(std::int32_t ATag) override;
  void WriteSettingsToLog(bool AResult, WideView aProcedure) override;

  // The key-word file (check record included) as bytes: what SaveToFile
  // writes. False when any part could not be written.
  bool SaveWholeToBytes(std::vector<std::uint8_t>& out);

  // --- the computation (keywords_compute.cpp) ---------------------------------------------
  // The key words of the study word-list files (or zip archives of them) in
  // fnames against the reference word-list file. See keywords_compute.h.
  bool ComputeKWs(const std::vector<WideString>& fnames, WideView ref_corpus_name, WideView batch_filename,
                  Byte ABatchMode, Byte Ahandle_amount, Byte AListType, bool can_warn_about_consistency,
                  bool& zip_failure);
  // The headings a computation gives its lists: the key-word list the
  // standard set of the holder's list type (unless customised, the word
  // column as wide as the current tool's print measure and the tool's
  // default columns shown), and the plot, link and cluster lists theirs.
  void SetComputationHeadings();

  // --- plots (kw_plots_compute.cpp) -------------------------------------------------------
  // The plots of the key words in their source text (source_text_name of
  // the key-word list's settings): a concordance of the key words (negative
  // and deleted ones left out) over that one text, one plot row per key word
  // found, and the overall row. False for key words of several texts (the
  // plot list is left as it was), a missing source text (reported once per
  // holder), a busy plot list, no search words, or a concordance that
  // failed. The settings buffer is left as it was. Stores the result in
  // plots_computed.
  bool ComputePlots();

  // --- links ------------------------------------------------------------------------------
  // The links and link clusters of the plotted key words, with the link
  // settings of the settings buffer (copied into the key-word list's
  // settings) and the holder's link spans. Without plots both lists stay
  // empty. Sets links_computed, also when an exception passes on (the lists
  // then keep what was counted and are not busy); always true.
  bool ComputeAllLinks();

  // --- the key-words database (kwdb_compute.cpp) ------------------------------------------
  // Builds the database from key-word files (or zip archives of them): the
  // key words of each text, the words key in at least the minimum number
  // of texts, their associates. False when there was no file, a zip entry
  // was no key-word file (after the wrong-tool message), or no word was
  // kept. On success the key-word list shows the database's texts and the
  // settings of the key-word files.
  bool ComputeKWDatabase(const std::vector<WideString>& fnames);

  // --- fields -----------------------------------------------------------------------------
  std::int32_t fmin_link_span = 0;
  std::int32_t fmax_link_span = 0;
  std::int32_t ref_corpus_and_KW_mismatch = 0;
  std::int32_t temp_wds_not_found_this_file = 0;
  std::int32_t temp_wds_found_this_file = 0;
  std::int32_t temp_words_examined = 0;
  std::int32_t temp_words_ignored_by_consistency = 0;
  bool SourceTextKWSentencesOnly = false;
  bool FailedToFindAText = false;
  // Study texts whose names repeated an earlier one's and were renamed
  // during the last computation (old name, new name).
  std::vector<std::pair<WideString, WideString>> renamed_study_texts;

 private:
  bool ReadKind1Body(TStream& Stream);
  bool ReadKind2Body(TStream& Stream);
  // Settings, colours, notes and text settings of a key-word file; the
  // lists' locale follows the text settings.
  bool ReadFileFrame(TStream& Stream);
  void AddDatabaseNotes();
  bool AddKeyWordFileToDatabase(WideView fname, CV_keywords_settings_type32& taken, bool& good);
  bool AddZipToDatabase(WideView fname, CV_keywords_settings_type32& taken);
  void ApplyCustomSortIfAny();
  // ComputePlots once the source text is known to be there.
  bool PlotsFromSource(WideView source);
  void CopyConcordancePlot(TConcPlotList& from, const TSearchWordItems& sws, std::int32_t words, bool limit_reached);

  std::unique_ptr<TKWPlotList> fPlots;
  std::unique_ptr<IKWLinkPlotSource> fPlotSource;
  std::unique_ptr<TKWLinkList> fKWLinks;
  std::unique_ptr<TKWClusterList> fClusterList;
  std::unique_ptr<TKeyWordList> fKWList;
  std::unique_ptr<TKWDBList> fKWDBList;

  friend class TKeyWordsComputation;
};

// ---------------------------------------------------------------------------
// Which tool a file belongs to
// ---------------------------------------------------------------------------

// True when the file is a list file of the tool (its signature is the
// tool's and its list-type name one of the tool's list types), or a zip
// archive of at least one entry whose first entry is such a list file. A zip
// archive without entries is no tool's data file.
bool IsADataFileForTool(WideView file_name, Byte tool);

}  // namespace cv7
