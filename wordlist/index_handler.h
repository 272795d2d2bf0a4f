// TIndexHandler: builds, extends and opens a word-list index (the files of
// index_files.h).
//
// Modes: 0 new, 1 add (an existing index is extended by the texts of the
// run), 2 and more read only. A build hands every token to HandleAWord,
// which gives it a word-type number (a hash of its code units; a form not
// met before is looked up by its collation key, so forms the text locale's
// collator holds equal are one type), counts the type and writes the token
// record through a large buffer. ProcessAfterWordHandling saves the index.
//
// Safety rules of this unit:
//  1. The index on disk is never written in place. A build or an add writes
//     the new ".tokens", ".types", ".stats" and ".markup" to temporary files
//     beside them (the index's base name + extension + ".cv7new"); only when
//     all four are complete are the old files backed up (index_backup.h) and
//     the new ones renamed into place. A failed or stopped run leaves the
//     old index exactly as it was.
//  2. Any failed write fails the run: HandleAWord answers false, and so do
//     ProcessAfterWordHandling and the export built on it.
//  3. Existing files that fail the header check (another tool's, damaged)
//     are never overwritten in add mode: the handler answers false.
//  4. In add mode running-word counts go on from the largest stored one and
//     text numbers from the largest stored text number, so "first
//     occurrence in this text" and jump-to positions stay right.
//  5. Indexes are refused on load whose cluster settings could not be read
//     into the fixed buffer of 102 records (1 <= smallest <= largest <= 102,
//     span <= 101), and whose counts, positions or chains are out of range.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "list_foundation/stats_unit.h"
#include "platform/base_types.h"
#include "suite/general/section_starts.h"
#include "suite/settings/settings_records.h"
#include "wordlist/index_clusters.h"
#include "wordlist/index_files.h"
#include "wordlist/relationships_list.h"
#include "wordlist/word_number_table.h"
#include "wordlist/wordlist_tree.h"

namespace cv7 {

class TMovingWindow;

enum TIndexFileOpeningMode : Byte { ifom_new = 0, ifom_add = 1, ifom_read_only = 2 };

// One place in the corpus: the text (from 0) and the position in it.
struct TConcordJumpTo {
  std::int32_t file_number = 0;
  std::uint32_t byte_position = 0;
};
// Stream form: int32 count, then count 8-byte records (int32 text, uint32
// position).
class TConcordJumpToList {
 public:
  std::int32_t Count() const { return static_cast<std::int32_t>(items_.size()); }
  void Add(const TConcordJumpTo& j) { items_.push_back(j); }
  const TConcordJumpTo& Items(std::int32_t index) const;
  void Clear() { items_.clear(); }
  // The distinct text numbers in list order.
  std::vector<std::int32_t> Filenumbers() const;
  void SaveToStream(TStream& stream) const;
  // False (list unchanged) on a bad count or a short stream.
  bool ReadFromStream(TStream& stream);

 private:
  std::vector<TConcordJumpTo> items_;
};

// One occurrence of a word: its token index and record.
struct TTokenAndPlaceRec {
  std::int64_t place = 0;
  TTokensFileRec rec;
};
using TTokenRecAndPlaceList = std::vector<TTokenAndPlaceRec>;

// What ExportData reports besides the text lengths.
enum TIndexExportStats : Byte { ies_texts_only = 0, ies_sentences = 1 };

class TIndexHandler {
 public:
  // stats: the holder's statistics list (not owned; may be null: then no
  // ".stats" or ".markup" is written). The index settings are taken from the
  // settings buffer; text_settings are the holder's.
  TIndexHandler(TCVStatsList* stats, WideView filename, Byte mode, const textsett_rec32& text_settings);
  ~TIndexHandler();

  // --- names ---------------------------------------------------------------------
  void SetFileNameOfIndex(WideView name);
  const WideString& BaseName() const { return fFilename; }
  std::filesystem::path FileOf(WideView ext) const;

  // Begin afresh whatever files the name holds (the export's build): they
  // are backed up and replaced once the new index is saved.
  void SetReplaceExisting(bool v) { replace_existing_ = v; }
  // Where the new files are written (tests inject failing streams).
  void SetOutputFactory(TIndexOutputFactory f) { output_factory_ = std::move(f); }

  // --- opening and building ----------------------------------------------------------
  bool LoadedTheFiles();
  bool ReadyToStartComputing();
  void SetRunningWordsAtFileStart(std::int32_t n);
  bool HandleAWord(std::int32_t& valid_type_token_ratio_types, const TIndexTokenArgs& token);
  // As HandleAWord, for a token whose word is known to be of type `type`
  // (its number in this index) or, with kNoType, whose word is to be
  // looked up; `type` is then set. A text's tokens handed on from a worker
  // look each of its word forms up once.
  static constexpr std::uint32_t kNoType = 0xFFFFFFFF;
  bool HandleATokenOfType(std::uint32_t& type, std::int32_t& valid_type_token_ratio_types,
                          const TIndexTokenArgs& token);
  // As HandleAWord for each of a text's tokens kept by the text's own form
  // numbers (TIndexTokenRec), their running words counted from
  // running_before: form_types[f] is the type of the text's form f, or
  // kNoType until its first token looks its word (forms.WordAdded(f)) up.
  bool HandleTokensOfForms(std::span<const TIndexTokenRec> tokens, const TWordNumberTable& forms,
                           std::span<std::uint32_t> form_types, std::int32_t text_number, std::int32_t running_before,
                           std::int32_t& valid_type_token_ratio_types);
  // The text's last token gets the text-end mark alone.
  bool MakeLastEntryEOT();
  // Takes over the section starts of a text's buffer (the list is emptied).
  bool UpdatedMarkupSections(TSectionStartsList& sections);
  // Saves the index with notes_to_add appended to its notes; false when
  // anything could not be written (the old index is then unchanged).
  bool ProcessAfterWordHandling(float n_files, WideView notes_to_add);
  void SetUnicode(bool value);
  // Words met as single-byte text become UTF-16 (from code_page).
  void ConvertToUnicode(std::uint16_t code_page);
  bool IsUnicode() const { return unicode_; }

  // An index opened read only saved under new_name (its base name may be
  // the index's own): the tokens copied, the types with the given notes and
  // headings, the statistics and section starts, all four made beside the
  // target and renamed into place as a build's are. The handler then names
  // the new index. False (nothing replaced) on any failure.
  bool SaveReadOnlyAs(WideView new_name, const TMyStreamableStringlist& notes, TGridHeaderList* headings);

  // --- reading -------------------------------------------------------------------------
  std::int32_t TypeCount() const { return static_cast<std::int32_t>(types_.recs.size()); }
  const TIndexTypes& Types() const { return types_; }
  // The word of a type number (empty past the end).
  WideString WordFromWordType(std::uint32_t number) const;
  // The type number of a word, or 0xFFFFFFFF.
  std::uint32_t WordNumberFromWord(WideView w);
  // Every place of word w (text from 0, position) added to list; false when
  // the chain cannot be read or leaves its bounds.
  bool AddListOfAllContextsTo(WideView w, TConcordJumpToList& list);
  // Every occurrence of w in corpus order (none for an unknown word); false
  // when the chain cannot be read or leaves its bounds.
  bool ListOfAllContextsToAWord(WideView w, TTokenRecAndPlaceList& out);
  // The places of the phrase w (words split at spaces, marks ignored): each
  // occurrence of its first word followed by the others in order. False as
  // AddListOfAllContextsTo.
  bool AllContextsOf(WideView w, TConcordJumpToList& out);
  // Lemma support of a saved index word list: the type number of the head
  // word, and the variant's place among the types sorted by word; -1 for a
  // word the index lacks. Nothing is kept.
  std::int32_t AddHeadWordToExtras(WideView head_word, std::int32_t total);
  std::int32_t AddVariantToExtras(WideView variant, std::int32_t head_word_number, std::int32_t freq);
  // Text lengths in tokens, with ies_sentences the sentence lengths too, and
  // when word is given the byte positions of its occurrences text by text,
  // saved as UTF-16 lines to filename. False when the tokens cannot be read
  // or the file cannot be written (nothing is then left at filename).
  bool ExportData(WideView filename, TIndexExportStats stats, WideView word);
  TTokenFileReader& Tokens() { return reader_; }
  std::int64_t CurrentTokenIndexSize() const { return reader_.Count(); }
  std::uint32_t TotalTokensInIndex = 0;
  std::int32_t least_frequent_entry_showing = 2147483647;
  // The types a read-only index shows (frequency at least the minimum).
  bool ShowsType(std::int32_t k) const;

  // The moving window over the index's tokens (moving_window.h); null when
  // the index cannot be read or the size or runs are below 1.
  std::unique_ptr<TMovingWindow> ComputeMovingWindow(std::int32_t window_size, std::int32_t planned_runs,
                                                     const std::vector<WideString>& excluded_words);

  // --- clusters and relationships (index_clusters.cpp) ------------------------------------
  // Clusters of the selected types (frequency at least the minimum, share of
  // tokens at most the working percentage, all types or ItemsToProcess, the
  // "#" type left out when numbers are omitted, stop-listed types left out
  // when the current tool's stop list is loaded), each type in word order;
  // every cluster of at least the minimum frequency goes to
  // fOnClusterAddToWordlist, and fOnClustersDoneFindPhrases follows. With
  // ProcessAll off, a cluster counts once per (start, size) and only when it
  // covers an occurrence of the base type. False when the cluster sizes are
  // not 1 <= smallest <= largest <= 102, the tokens cannot be read, or a
  // chain breaks its bounds.
  bool ComputeClusters();
  // Pairs of each selected type with the types within the span (to the
  // right, or both sides) into fMutualInfoList, sorted; on_pair (default
  // MIClusterAddToMIList) receives each pair. False as ComputeClusters
  // (span above 101 included); the list is then empty. Stop-listed types are
  // not left out here: the pair test of the association settings (first,
  // second or either word) takes pairs out and counts them in
  // stoplist_MI_words_found.
  bool ComputeMIAssociation(TOnClusterIdentified on_pair = {});
  void MIClusterAddToMIList(std::uint32_t base, const TPairRec& pair, std::int32_t base_freq);
  // The seven scores into r; true when all (threshold mode 0) or any reach
  // their thresholds.
  bool PassesThresholds(TMutual_info_recFeb2016& r) const;
  // The words of a pattern joined by blanks ("*" for the wildcard); found
  // false when a number has no word.
  struct TStringAndBooleanRec {
    WideString text;
    bool found = true;
  };
  TStringAndBooleanRec TypeRecArrayToString(const TTypeRecArray& nr) const;
  // The same text written over out (its room kept from call to call, so a
  // caller making millions of cluster rows allocates nothing a row); the
  // answer is found.
  bool TypeRecArrayToText(const TTypeRecArray& nr, WideString& out) const;
  // The text of TypeRecArrayToString in a buffer of the handler's own, good
  // until the next call: a cluster row's text on its way into its list.
  WideView ClusterText(const TTypeRecArray& nr);
  // Upper-cases w and adds it to the words clusters are limited to.
  void AddToItemsToProcess(WideView w);
  std::vector<WideString> ItemsToProcess;
  TOnClusterAddToWordlist fOnClusterAddToWordlist;
  TOnClustersDone fOnClustersDoneFindPhrases;
  std::int32_t fMost_frequent_cluster = 0;
  std::int32_t stoplist_MI_words_found = 0;
  // Whether the current tool's stop list was loaded when the last cluster
  // or relationships run began (the cluster word lists test against it).
  bool UsingStopList = false;
  std::int32_t HashNumber = -1;
  bool ClustersComputed = false;
  bool RelationshipsComputed = false;

  // --- state -----------------------------------------------------------------------------
  TWordlistIndexSettingsRec32 IndexSettings;
  TSectionStartsList MarkupSectionStarts;
  TCVStatsList* fStats = nullptr;
  // The relationships list of the index (list type 28), made by the holder.
  std::unique_ptr<TMutualInfoList> fMutualInfoList;
  Byte fIndexMode = 0;
  bool fOk = false;
  bool fCancel_pressed = false;
  std::int32_t overall_index_types() const { return TypeCount(); }
  // Tokens of the index being built (all of them once it is saved).
  std::int64_t TokensWritten() const { return writer_ ? old_tokens_ + writer_->Tokens() : saved_tokens_; }

 private:
  bool BeginNew();
  bool BeginAdd();
  bool OpenReadOnly();
  bool LoadSettingsFrom(const TWordlistIndexSettingsRec32& stored);
  bool LoadStatsAndMarkup();
  bool OpenTempTokens();
  bool CopyTokensFileTo(const std::filesystem::path& target);
  bool CopyOldTokens();
  void IndexWords();
  std::string KeyOf(WideView w) const;
  // Counts a token of `type` (known to the index) in the type's record and
  // answers the token's record, its flags the boundary flags.
  TTokensFileRec CountToken(std::uint32_t type, std::int64_t token_index, std::int64_t running, std::int64_t text,
                            std::uint32_t flags, std::int64_t byte_position);
  bool WriteTokensTemp();
  bool WriteTypesTemp();
  bool WriteStatsTemps();
  bool PutNewFilesInPlace();
  void RemoveTemps();
  std::filesystem::path TempOf(WideView ext) const;
  void Warn(WideView text) const;
  // Calls visit for each occurrence of type k along its chain; false when
  // the chain leaves its bounds or a token cannot be read.
  template <typename Visit>
  bool WalkChain(std::uint32_t k, Visit&& visit);
  void SetupSortedWords();
  // The types clusters or relationships work on, in word order.
  std::vector<std::uint32_t> SelectedTypes(float max_percent, bool leave_out_stop_listed);
  // The tokens as clusters read them and the types whose clusters are
  // wanted, in walk order; false when the tokens cannot be read.
  bool LoadAndSelect(TClusterTokens& tokens, std::vector<std::uint32_t>& selected);
  bool ClustersOfType(const TClusterTokens& tokens, std::vector<TNeighbourTree>& trees, std::uint32_t k,
                      std::int32_t walk_position, std::int32_t selected);
  // The selected types' clusters counted on `workers` threads of their own,
  // each type handed to fOnClusterAddToWordlist in the order of selected as
  // ClustersOfType would, on the calling thread.
  void ClustersOnWorkers(const TClusterTokens& tokens, const std::vector<std::uint32_t>& selected, std::int32_t n_trees,
                         std::int32_t workers);
  bool PairsOfType(const TTokensInMemory& tokens, std::uint32_t k, const TOnClusterIdentified& on_pair,
                   TPairTally& tally);

  WideString fFilename;
  textsett_rec32 text_settings_;
  bool unicode_ = false;
  bool replace_existing_ = false;
  bool failed_ = false;
  TIndexOutputFactory output_factory_;

  TIndexTypes types_;
  // While clusters are computed: every type's word in UTF-16 in one table,
  // so a cluster's words are neither converted again (an index in a code
  // page) nor looked up string by string for each cluster
  // (TypeRecArrayToString).
  TClusterWords cluster_words_;
  WideString cluster_text_;  // ClusterText's buffer
  // Room for the texts made from cluster_words_ (TypeRecArrayToText is const).
  mutable std::vector<char16_t> cluster_room_;
  TWordNumberTable exact_;
  TKeyNumberTable by_key_;
  // Type numbers in word order (built on demand for the lemma lookups).
  std::vector<std::uint32_t> sorted_words_;
  std::int64_t running_offset_ = 0;
  std::int64_t run_ws_atFileStart = 0;
  std::int32_t text_offset_ = 0;
  std::int64_t old_tokens_ = 0;
  std::int64_t saved_tokens_ = 0;

  std::unique_ptr<TStream> tokens_out_;
  std::unique_ptr<TTokenFileWriter> writer_;
  TTokenFileReader reader_;
  bool have_stats_files_ = false;
};

}  // namespace cv7
