// The computation of a word list: the run over the chosen texts, counting
// one text, the end of a text and the finishing of the list.
#include <algorithm>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "list_foundation/corvan_minimal_progress.h"
#include "platform/file_names.h"
#include "platform/format.h"
#include "platform/large_arrays.h"
#include "platform/log_sink.h"
#include "platform/message_bus.h"
#include "platform/scoped_value.h"
#include "platform/unicode.h"
#include "platform/wide_path.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/my_types.h"
#include "suite/general/mykpsmall.h"
#include "suite/general/resource_strings.h"
#include "suite/general/wdef.h"
#include "suite/general/worker_effects.h"
#include "suite/settings/ravelbank.h"
#include "text_input/chosen_files.h"
#include "text_input/tag_handling_general.h"
#include "text_input/text_reader_host.h"
#include "wordlist/wordlist_holder.h"

namespace cv7 {

namespace fs = std::filesystem;

namespace {

constexpr WideView kTheseFiles = u"these files (%s)";
constexpr WideView kFirstNWords = u"first %d words: ";
constexpr WideView kWordNIs = u"word %d is %s";
constexpr WideView kListExtension = u".lst";
constexpr WideView kLeftAsItIs = u"%s was read as UTF-8 and left as it is";
constexpr WideView kCouldNotBeRead = u"%s could not be read";
constexpr WideView kIsEmpty = u"%s is empty";
constexpr WideView kNoMemoryToRead = u"There was not enough memory to read %s";
constexpr WideView kNoTextRead = u"No chosen text could be read: no word list was made";
constexpr WideView kListNotFinished = u"The word list could not be finished: no word list was made";
constexpr WideView kIndexCannotTakeBack = u"%s failed part-way: the index already holds some of its words, so it fails";
constexpr WideView kCountsLost = u"%s failed part-way and its words could not be taken back: no word list was made";
// Words written to the log after a run.
constexpr std::int32_t kLoggedWords = 50;
// From this many types on, the rows of a list (a hundred bytes or so each,
// with their words) take some dozens of 2 MiB pool blocks, committed ahead
// (TBlocksCommittedAhead).
constexpr std::int32_t kRowsForBlocksAhead = 1 << 16;

WideString FullName(const TChosenFileDetailsFullRec& d) {
  WideString full = d.folder_path;
  if (!full.empty() && full.back() != u'/') full += u'/';
  return full + d.short_filename;
}

WideString LastComponent(WideView path) {
  while (!path.empty() && (path.back() == u'/' || path.back() == u'\\')) path.remove_suffix(1);
  return WideString(NamePart(path));
}

// The word list's buffer processor, which never lets the reader rewrite a
// user's text. The reader decodes every encoding it meets as it is (UTF-8
// with or without its signature, UTF-16 of either byte order, single-byte
// text), so no text needs converting to be counted; a request to save a
// UTF-8 text as UTF-16 (the user's answer to the reader's question) is
// withdrawn after each chunk, before the reader would act on it at the end
// of the text, and logged.
class TKeepTextProcessor final : public TWordlistBufferProcessor {
 public:
  using TWordlistBufferProcessor::TWordlistBufferProcessor;
  void HandleTextStatsAtEndOfBuffer(std::int32_t chunk, std::int32_t chunks) override {
    TWordlistBufferProcessor::HandleTextStatsAtEndOfBuffer(chunk, chunks);
    conversion_withdrawn = conversion_withdrawn || PleaseConvertTheFileToUnicode;
    PleaseConvertTheFileToUnicode = false;
  }
  bool conversion_withdrawn = false;
};

// A chosen text the reader refused that is an empty file: read, but without
// words (anything else it refused could not be read).
bool IsEmptyText(const WideString& full, const TChosenFileDetailsFullRec& details) {
  if (details.zip_entry_number > 0) return false;
  std::error_code ec;
  const fs::path path = PathFromWide(full);
  return fs::is_regular_file(path, ec) && fs::file_size(path, ec) == 0 && !ec;
}

void ResetOverall(TCVStatsList& stats) {
  const WideString label = stats.Overall_stats.file_name;
  stats.Overall_stats = TOne_text_stats_rec{};
  stats.Overall_stats.file_name = label;
}

}  // namespace

std::unique_ptr<TWordlistTree> T_WholeWordlistHolder::NewTree(std::vector<std::int64_t> byte_divisions) {
  auto tree = std::make_unique<TWordlistTree>(*this, std::move(byte_divisions), fStats->Overall_stats);
  tree->Seed_Tree();
  return tree;
}

// ---------------------------------------------------------------------------
// The run
// ---------------------------------------------------------------------------

bool T_WholeWordlistHolder::MakeWordlist(TSharedChosenFilesClass& chosen, TBatchMode batch_mode,
                                         std::int32_t& converted, Byte list_type) {
  Global_FailureMessage.clear();
  error_filename.clear();
  ClearProcessTimes();
  StartTiming();
  overall_file_bytes_done = 0;
  const std::vector<std::int64_t> divisions = chosen.ComputedByteDivisions(GetWordListDispersionDivisions());
  BatchProcs.mode = batch_mode;
  const TScopedValue<Byte> batch_flag(Global_batch_mode, batch_mode);
  TProgressClass* progress = ProgressObject();
  if (progress != nullptr) progress->ClearBarsOnly();
  dudfiles.Clear();
  texts_read_ = 0;
  counts_lost_ = false;
  // The stop level is not reset here: a stop asked for before the run got
  // this far must still end it (the caller resets the level before any
  // work).
  SetTimesEndOfTextHeaderCut(0);
  PerTextNames.Clear();

  // An index needs an index handler ready to take the tokens.
  bool ready = chosen.FileCount() > 0;
  if (list_type == lt_wordlist_index)
    ready = ready && fIndexHandler != nullptr && fIndexHandler->fIndexMode < ifom_read_only &&
            fIndexHandler->ReadyToStartComputing();
  {
    const TScopedValue<bool> busy(Global_Busy_Dont_Show_Data, true);
    // A failure outside any one text (the walk of a tree too large for the
    // memory left) fails the run, with its reason, and leaves no half list.
    try {
      if (ready) ready = CountTheChosenTexts(chosen, batch_mode, converted, list_type, divisions);
    } catch (...) {
      LogCaughtFailure("MakeWordlist");
      AddToLogFile(kListNotFinished);
      ready = false;
      GuardedCall("MakeWordlist", false, [&] {
        fWLWords->ClearButNotGridHeadings();
        return true;
      });
    }
  }
  LogFirstWords();
  if (!ready) {
    if (progress != nullptr)
      progress->ShowError(Format(_CVProblemHandling, {list_type_as_string(list_type) + u" " + error_filename}));
  } else if (list_type == lt_word_list) {
    if (progress != nullptr) progress->ProgressShortMessage(_CVDone);
    if (batch_mode == 0)
      StartStandardNotes(u"0", list_type_as_string(list_type),
                         Format(_CVBasedOnNmanyFiles, {chosen.FileCount() - dudfiles.Count()}));
  }
  return ready;
}

bool T_WholeWordlistHolder::CountTheChosenTexts(TSharedChosenFilesClass& chosen, TBatchMode batch_mode,
                                                std::int32_t& converted, Byte list_type,
                                                const std::vector<std::int64_t>& divisions) {
  StartTheRun(chosen, list_type);
  std::unique_ptr<TWordlistTree> tree = NewTree(divisions);
  TProgressClass* progress = ProgressObject();
  const std::int32_t files = chosen.FileCount();
  converted = 0;
  const bool precomposed = PrecomposedCharactersWanted(ftextsettings);
  // A user word filter is called on the caller's thread only: with one
  // bound, every text is read there too.
  struct TReadingEnd {
    T_WholeWordlistHolder& holder;
    ~TReadingEnd() { holder.EndParallelReading(); }
  } reading_end{*this};
  const bool indexing = list_type == lt_wordlist_index;
  if ((list_type == lt_word_list || indexing) && !tree->UserFilter().Bound())
    StartParallelReading(chosen, precomposed, true, indexing);
  CountTheZippedTexts(chosen, batch_mode, list_type);
  const bool per_text = list_type == lt_word_list && (batch_mode == 1 || batch_mode == 2);
  bool ready = true;
  std::int32_t running_before = 0;
  TMyStreamableStringlist batch_zip_list;

  std::int32_t i = 0;
  for (; i < files; ++i) {
    if (panic_mode.load() > 0) break;
    if (progress != nullptr) {
      progress->ThisPercent(0);
      progress->OverallPercent(
          static_cast<std::int32_t>(std::int64_t{i} * 100 / std::max<std::int32_t>(1, TotalTextsToProcess())));
      if (i % 64 == 0) progress->Memory();
    }
    const TChosenFileDetailsFullRec details = chosen.GetFullFileDetails(i);
    if (i == 0 && list_type == lt_word_list) SuggestedFilename = chosen.SuggestedFilename();
    Byte wanted = 0;
    Byte kind = 0;
    std::int32_t words = 0;
    if (MadeOneFileWordlist(i, files, wanted, kind, converted, words, details.julian_date, precomposed,
                            chosen.starting_a_folder, &batch_zip_list, *tree, list_type, details, running_before)) {
      chosen.SetFileWords(i, words);
      chosen.SetFileWanted(i, wanted);
      chosen.SetFileKind(i, kind);
    }
    const bool unit_ends = list_type == lt_word_list && (per_text || (batch_mode == 3 && chosen.finishing_a_folder));
    if (unit_ends) {
      running_before += RunningWords();
      if (!EndBatchUnit(*tree, chosen, i, details, batch_zip_list)) ready = false;
    } else {
      running_before = RunningWords();
    }
  }
  EndParallelReading();

  if (!(list_type == lt_word_list && batch_mode == 1)) {
    FinishTheList(*tree, list_type, false);
    AddATimingNote(list_type);
  } else if (BatchProcs.Zip_Too) {
    BatchZipFromTempDir(*this, kListExtension, BatchProcs.ZipShortFilename, files);
  }
  fWLWords->StoredListInfo.data.has_affixes = tree->has_affixes ? 1 : 0;
  // Every chosen text was tried and none could be read: there is no list.
  if (ready && i == files) ready = SomeTextWasRead();
  // A failed text whose words could not be taken back spoilt the list.
  if (counts_lost_) ready = false;
  // An index that could not take every token is no index.
  if (list_type == lt_wordlist_index && tree->IndexFailed()) ready = false;
  return ready;
}

void T_WholeWordlistHolder::StartTheRun(TSharedChosenFilesClass& chosen, Byte list_type) {
  SetHolderListType(list_type);
  if (TProgressClass* progress = ProgressObject()) progress->ProgressShortMessage(list_type_as_string(list_type));
  SetStandardGridHeadings();
  StartProcessUsingTextTagHandler();
  fStats->Overall_stats.sttr_basis = fWordlistSettings.TypeTokenBasis();
  SetTotalTextsToProcess(chosen.FileCount());
}

void T_WholeWordlistHolder::CountTheZippedTexts(TSharedChosenFilesClass& chosen, TBatchMode batch_mode,
                                                Byte list_type) {
  // Workers, once started, have looked at every text at once; one thread
  // looks at each in turn.
  const std::vector<std::uint8_t> zip_archives =
      parallel_reader_ != nullptr ? parallel_reader_->ZipArchives() : std::vector<std::uint8_t>{};
  if (!zip_archives.empty() && zip_archives.size() == static_cast<std::size_t>(chosen.FileCount())) {
    for (std::int32_t i = 0; i < chosen.FileCount(); ++i)
      if (zip_archives[static_cast<std::size_t>(i)] != 0)
        SetTotalTextsToProcess(TotalTextsToProcess() + ZipArchiveFileCount(chosen.FullFilename(i)) - 1);
  } else {
    CheckAllFnamesForZippedEntries(chosen);
  }
  if (batch_mode != 0) {
    BatchProcs.ZipShortFilename = LastComponent(BatchProcs.BatchRootFolder) + u".zip";
    if (BatchProcs.OnBatchFileNameAndMaxN)
      BatchProcs.OnBatchFileNameAndMaxN(BatchProcs.ZipShortFilename, list_type_as_string(list_type),
                                        TotalTextsToProcess());
  }
}

bool T_WholeWordlistHolder::EndBatchUnit(TWordlistTree& tree, TSharedChosenFilesClass& chosen, std::int32_t i,
                                         const TChosenFileDetailsFullRec& details,
                                         TMyStreamableStringlist& batch_zip_list) {
  const Byte list_type = HolderListType();
  FinishTheList(tree, list_type, false);
  tree.Clear();
  tree.Seed_Tree();
  RunningWords() = 0;
  StartStandardNotes(IntToStr(i + 1), list_type_as_string(list_type),
                     Format(_CVBasedOnNmanyFiles, {chosen.FileCount()}));
  const bool saved = SaveBatchUnit(chosen, i, details, batch_zip_list);
  fWLWords->ClearButNotGridHeadings();
  fStats->ClearButNotGridHeadings();
  ResetOverall(*fStats);
  return saved;
}

bool T_WholeWordlistHolder::SomeTextWasRead() {
  if (texts_read_ > 0) return true;
  AddToLogFile(kNoTextRead);
  return false;
}

void T_WholeWordlistHolder::LogFirstWords() {
  if (!keeping_log || fWLWords->Count() == 0) return;
  const std::int32_t n = std::min(kLoggedWords, fWLWords->Count());
  AddToLogFile(Format(kFirstNWords, {n}), false);
  for (std::int32_t row = 0; row < n; ++row) {
    const bool line_end = (row + 1) % 10 == 0 || row + 1 == n;
    AddToLogFile(Format(kWordNIs, {row + 1, fWLWords->GetMainWord(row)}) + u"; ", line_end);
  }
}

bool T_WholeWordlistHolder::SaveBatchUnit(TSharedChosenFilesClass& chosen, std::int32_t i,
                                          const TChosenFileDetailsFullRec& details,
                                          TMyStreamableStringlist& batch_zip_list) {
  const WideString source = BatchProcs.mode == 3
                                ? Format(kTheseFiles, {LastComponent(details.folder_path)}) + u".txt"
                                : FullName(details);
  // Texts of the same name in different folders must not overwrite each
  // other's lists: the later ones get "(1)", "(2)"... before the extension.
  bool renamed = false;
  const WideString name = PerTextNames.Claim(source, DefaultExtFromListType(HolderListType()), &renamed);
  if (renamed) {
    const WideString line = PerTextRenamedLogLine(source, name);
    AddToLogFile(line);
    AddOneDuringMainComputationNote(line);
  }
  const bool saved = BatchSaveToTempDir(*this, name, i, chosen.FileCount());
  if (saved && BatchProcs.Zip_Too && chosen.finishing_a_folder && BatchProcs.mode > 1)
    BatchZipFromTempDir(*this, kListExtension, BatchProcs.ZipShortFilename, batch_zip_list.Count());
  return saved;
}

// ---------------------------------------------------------------------------
// One text
// ---------------------------------------------------------------------------

bool T_WholeWordlistHolder::MadeOneFileWordlist(std::int32_t text_number, std::int32_t /*text_count*/,
                                                Byte& wanted, Byte& contents_kind, std::int32_t& /*converted*/,
                                                std::int32_t& words, double date, bool precomposed,
                                                bool starting_a_folder, TMyStreamableStringlist* batch_zip_list,
                                                TWordlistTree& tree, Byte list_type,
                                                const TChosenFileDetailsFullRec& details,
                                                std::int32_t running_words_before) {
  const TBatchMode mode = BatchProcs.mode;
  const WideString full = FullName(details);

  // Start of the text.
  tree.ftemp_stats = TOne_text_stats_rec{};
  if (list_type == lt_word_list && (mode == 1 || mode == 2 || (mode == 3 && starting_a_folder))) {
    if (mode > 1 && starting_a_folder) {
      if (mode == 3) fStats->ClearFolders();
      if (batch_zip_list != nullptr) batch_zip_list->Clear();
      BatchProcs.ZipShortFilename = LastComponent(details.folder_path) + u".zip";
    }
    tree.fOverall_Stats = TOne_text_stats_rec{};
    tree.fOverall_Stats.sttr_basis = fWordlistSettings.TypeTokenBasis();
    WordlistCounts = {};
  }
  if (mode > 1 && batch_zip_list != nullptr) batch_zip_list->Add(full);
  tree.Clearables = TWLTree_rec{};
  const TOne_text_stats_rec& o = tree.fOverall_Stats;
  start_counts_ = {o.sentences, o.paragraphs, o.headings, o.sections, o.tokens};
  tree.Clearables.file_number = text_number + 1;
  TIndexHandler* index = list_type == lt_wordlist_index ? fIndexHandler.get() : nullptr;
  if (index != nullptr) index->SetRunningWordsAtFileStart(RunningWords());

  // A text is counted whole or not at all: what it changes is marked here
  // and taken back when it fails part-way (a chunk that cannot be read, a
  // failed allocation), up to the statistics row that keeps it.
  const TTextStart text_start{RunningWords(), overall_file_bytes_done};
  text_kept_ = false;
  bool result = false;
  // A worker read and counted the text when the run reads in parallel and
  // the text was read under the text settings in force now.
  std::shared_ptr<TReadTextStream> stream =
      parallel_reader_ != nullptr && (list_type == lt_word_list || index != nullptr)
          ? parallel_reader_->TakeTurn(text_number, TextSettings().MustUseUnicode())
          : nullptr;
  // Workers count the texts after this one from where this one ends.
  struct TTextDone {
    T_WholeWordlistHolder& holder;
    const TWordlistTree& tree;
    std::int32_t next;
    ~TTextDone() {
      if (holder.parallel_reader_ == nullptr) return;
      try {
        holder.parallel_reader_->TextDone(next, holder.overall_file_bytes_done, tree.IsUnicode());
      } catch (...) {
        LogCaughtFailure("the end of a text read in parallel");
      }
    }
  } text_done{*this, tree, text_number + 1};
  // The text's events, kept in its stream: the stream goes back to its
  // worker once the text's turn is over, and what the worker took for them
  // is freed there.
  struct TStreamBack {
    T_WholeWordlistHolder& holder;
    std::shared_ptr<TReadTextStream>& stream;
    ~TStreamBack() {
      if (holder.parallel_reader_ == nullptr) return;
      try {
        holder.parallel_reader_->GiveBackStream(std::move(stream));
      } catch (...) {
        LogCaughtFailure("giving back a text read in parallel");
      }
    }
  } stream_back{*this, stream};
  std::vector<TReadEvent> no_events;
  std::vector<TReadEvent>& events = stream != nullptr ? stream->spent : no_events;
  std::optional<TKeepTextProcessor> proc;
  TReadOutcome read;
  const TTurn turn = stream != nullptr ? AwaitReadText(*stream, tree, events, read) : TTurn::read_here;
  if (turn == TTurn::stopped) return false;
  if (turn == TTurn::read_here && parallel_reader_ != nullptr) parallel_reader_->GiveBackCount(std::move(read.count));
  // The reader's own report of the text, made where its processor would
  // have made it: when the text is done.
  struct TFileHandledReport {
    T_WholeWordlistHolder& holder;
    const TReadOutcome& read;
    bool first_file;
    bool due = false;
    ~TFileHandledReport() {
      if (!due) return;
      try {
        holder.UpdateAllFileHandledInfo(read.info, first_file);
      } catch (...) {
        LogCaughtFailure("reporting a text's file-handled record");
      }
    }
  } report{*this, read, text_number == 0};
  try {
    if (turn == TTurn::merge) {
      tree.file_bytes_done = overall_file_bytes_done;
      tree.DropOpenToken();
      tree.ftemp_stats = TOne_text_stats_rec{};
      tree.ftemp_stats.sttr_basis = StatsTypeTokenBasis();
      tree.ftemp_stats.file_name = full;
      Global_LowestJumpTo = 0;
      tree.BeginText();
      report.due = true;
      ReplayReadText(events, tree);
      // A stop asked for by the replayed yield hook, or while an index's
      // tokens were handed on: nothing of the text stays (an index that took
      // some of its tokens has failed), and it is no dud.
      if (panic_mode.load() != 0 || (index != nullptr && !HandOnIndexTokens(*read.count, tree, *index, text_number))) {
        TakeBackText(tree, text_start, false, full);
        return false;
      }
      // Only a text its worker read whole is merged (AwaitReadText).
      tree.fOverall_Stats.text_size += static_cast<std::uint32_t>(static_cast<std::uint64_t>(read.file_size));
      MergeTextCount(*read.count, tree);
      result = true;
      if (parallel_reader_ != nullptr) parallel_reader_->GiveBackCount(std::move(read.count));
    } else {
      proc.emplace(*this, overall_file_bytes_done, tree, TextTagHandler, details, precomposed, text_number == 0);
      tree.BeginText();
      proc->PleaseConvertTheFileToUnicode = false;
      result = proc->SetupTheBuffer() && proc->ReadAndProcess(text_number + 1);
      read.file_size = proc->FileHandledInfo.FileSize();
      read.is_unicode = proc->IsUnicode();
      read.conversion_withdrawn = proc->conversion_withdrawn;
      read.info = proc->FileHandledInfo;
    }
    if (!result) {
      TakeBackText(tree, text_start, index != nullptr, full);
      const bool empty = IsEmptyText(full, details);
      if (empty) ++texts_read_;
      AddToLogFile(Format(empty ? kIsEmpty : kCouldNotBeRead, {full}));
      if (fOnDudFile) fOnDudFile(details);
      dudfiles.Add(full);
      return false;
    }
    if (read.conversion_withdrawn) AddToLogFile(Format(kLeftAsItIs, {full}));
    contents_kind = kind_single_byte;
    if (details.zip_entry_number > 0)
      contents_kind = kind_zipped;
    else if (read.is_unicode && !read.info.ConvertedToUTF16())
      contents_kind = kind_utf16;
    if (read.info.UTF8Signature()) contents_kind = kind_utf8;
    wanted = read.info.RejectedBySelection() ? fw_not_found : fw_ok;
    EndOfText(read.file_size, tree, text_number, list_type, date, words);
    ++texts_read_;
    if (index != nullptr) {
      if (proc && proc->BufferDetails.SectionStarts)
        index->UpdatedMarkupSections(*proc->BufferDetails.SectionStarts);
      else if (read.section_starts)
        index->UpdatedMarkupSections(*read.section_starts);
      if (!index->MakeLastEntryEOT()) tree.SetIndexFailed();
    }
    if (TProgressClass* progress = ProgressObject()) progress->RunningWords(running_words_before);
  } catch (...) {
    LogCaughtFailure("MadeOneFileWordlist");
    error_filename = full;
    result = false;
    // Running out of memory is no fault of the text: left out, it would
    // leave a list that a run with more memory makes otherwise, answered as
    // made. The run fails instead (MakeWordlist leaves no half list).
    const bool out_of_memory = IsOutOfMemory(std::current_exception());
    // Once its statistics row is in, the text is counted whole; before,
    // nothing of it stays.
    if (!text_kept_) TakeBackText(tree, text_start, index != nullptr, full);
    GuardedCall("MadeOneFileWordlist", false, [&] {
      if (out_of_memory) {
        AddToLogFile(Format(kNoMemoryToRead, {full}));
      } else if (!text_kept_) {
        AddToLogFile(Format(kCouldNotBeRead, {full}));
        if (fOnDudFile) fOnDudFile(details);
        dudfiles.Add(full);
      }
      return true;
    });
    if (out_of_memory) throw;
  }
  return result;
}

void T_WholeWordlistHolder::TakeBackText(TWordlistTree& tree, const TTextStart& start, bool indexing,
                                         WideView full) noexcept {
  // An index has written the text's tokens to its files: they cannot be
  // taken back, so the index fails.
  if (indexing && RunningWords() != start.running_words) {
    tree.SetIndexFailed();
    GuardedCall("TakeBackText", false, [&] {
      AddToLogFile(Format(kIndexCannotTakeBack, {full}));
      return true;
    });
  }
  if (!tree.UndoText()) {
    counts_lost_ = true;
    GuardedCall("TakeBackText", false, [&] {
      AddToLogFile(Format(kCountsLost, {full}));
      return true;
    });
  }
  RunningWords() = start.running_words;
  overall_file_bytes_done = start.file_bytes_done;
}

// ---------------------------------------------------------------------------
// Texts read on worker threads
// ---------------------------------------------------------------------------

bool T_WholeWordlistHolder::StartParallelReading(TSharedChosenFilesClass& chosen, bool precomposed, bool one_tree,
                                                 bool index) {
  EndParallelReading();
  const std::int32_t files = chosen.FileCount();
  std::int32_t threads = WorkerThreadsToUse();
  // An index's caller hands on every token itself: when the workers would
  // take every core, from three on, a core of its own is worth more than
  // one more worker.
  if (index && threads > 2 && threads >= CoresToRunOn()) --threads;
  const std::int32_t workers = std::min(threads, files);
  // The continuous stop list reads the run's stop list as it counts.
  const bool continuous_stop_list = UsingStopList() && GetContinuousStopListProcessing();
  // A word list's tree hands its tokens to an index handler being built, if
  // any; an index run's to that handler.
  if (workers < 2 || (index ? !HasIndexHandler() : fIndexHandler != nullptr) || GetUseUserFilter(0) ||
      continuous_stop_list || !TParallelTextReader::Possible(TextTagHandler))
    return false;
  // The details are taken here, on the caller's thread.
  std::vector<TChosenFileDetailsFullRec> texts = chosen.AllFullFileDetails();
  TParallelTextReader::TSetup setup;
  setup.text_settings = TextSettings();
  setup.tag_handler = TextTagHandler;
  setup.cut_low_case = GetCutLowCase();
  setup.case_sensitive = fWordlistSettings.CaseSensitive();
  setup.precomposed = precomposed;
  setup.may_save_cache = GetMaySaveCVBufferFile();
  setup.wordlist_settings = fWordlistSettings;
  setup.stats_basis = StatsTypeTokenBasis();
  setup.using_stop_list = UsingStopList();
  setup.byte_divisions = chosen.ComputedByteDivisions(GetWordListDispersionDivisions());
  setup.one_tree = one_tree;
  setup.index = index;
  setup.section_starts = index && TextTagHandler != nullptr && TextTagHandler->HasSectionTags;
  setup.bytes_before_first = overall_file_bytes_done;
  setup.zip_probe_names.reserve(static_cast<std::size_t>(files));
  for (std::int32_t i = 0; i < files; ++i) setup.zip_probe_names.push_back(chosen.FullFilename(i));
  parallel_reader_ = std::make_unique<TParallelTextReader>(std::move(texts), std::move(setup), workers);
  return true;
}

void T_WholeWordlistHolder::EndParallelReading() noexcept { parallel_reader_.reset(); }

T_WholeWordlistHolder::TTurn T_WholeWordlistHolder::AwaitReadText(TReadTextStream& stream, const TWordlistTree& tree,
                                                                  std::vector<TReadEvent>& events,
                                                                  TReadOutcome& outcome) {
  TReadEvent e;
  while (stream.Pop(e)) {
    if (e.kind != TReadEvent::Kind::end) {
      events.push_back(std::move(e));
      e = TReadEvent{};
      continue;
    }
    outcome = std::move(*e.outcome);
    // The emptied end goes with the events, to be freed by its worker.
    events.push_back(std::move(e));
    if (outcome.count == nullptr) return TTurn::read_here;
    const TTextCount& count = *outcome.count;
    if (count.stopped || panic_mode.load() != 0) return TTurn::stopped;
    // A text its worker could not read is read again here: with every
    // worker's texts in flight the worker may have run short of memory (an
    // address-space limit) where this thread, at the text's turn, does not.
    // Whether the text fails is then the one-thread run's answer, and its
    // report is this thread's own.
    if (outcome.failure || !outcome.setup_ok || !outcome.read_ok) return TTurn::read_here;
    // Index tokens the worker could not keep as they must be handed on.
    if (count.index_tokens != nullptr && count.index_tokens->unfit) return TTurn::read_here;
    // The divisions a token is counted in follow from where the text's
    // bytes start in the run.
    if (count.bytes_before != overall_file_bytes_done) return TTurn::read_here;
    // The tree a text is counted into keeps its text mode: a tree started
    // in UTF-16 converts each single-byte word as it counts it, a
    // single-byte one keeps its bytes.
    const std::int32_t text_mode = count.tree->using_Unicode;
    const bool run_unicode = tree.using_Unicode == 1;
    if (count.started_unicode ? !run_unicode : text_mode == 0 && run_unicode) return TTurn::read_here;
    return TTurn::merge;
  }
  return TTurn::stopped;
}

void T_WholeWordlistHolder::ReplayReadText(std::vector<TReadEvent>& events, TWordlistTree& tree) {
  for (TReadEvent& e : events) {
    switch (e.kind) {
      case TReadEvent::Kind::effect:
        e.effect();
        break;
      case TReadEvent::Kind::settings_unicode:
        SetTextSettingsMustUseUnicode(e.unicode);
        if (parallel_reader_ != nullptr) parallel_reader_->SetMustUseUnicode(TextSettings().MustUseUnicode());
        break;
      case TReadEvent::Kind::unicode_change:
        tree.ConvertToUnicode(e.unicode);
        break;
      case TReadEvent::Kind::end:
        break;
    }
  }
}

void T_WholeWordlistHolder::MergeTextCount(TTextCount& count, TWordlistTree& tree) {
  const std::int32_t running_before = RunningWords();
  tree.MergeText(*count.tree, running_before);
  RunningWords() = running_before + count.RunningWords();
  Global_LowestJumpTo = count.lowest_jump_to;
}

bool T_WholeWordlistHolder::HandOnIndexTokens(TTextCount& count, TWordlistTree& tree, TIndexHandler& index,
                                              std::int32_t text_number) {
  // Each form of the text is looked up in the index once, at its first
  // token; the types new to the index are counted in the type/token chunk
  // each falls in, as the tree's steps tell where the chunks close.
  constexpr std::size_t kTokensAStopCheck = 4096;
  // The run's tree, and with it the index, takes the text's mode before
  // its tokens, as its first buffer would have.
  tree.TakeTextModeOf(*count.tree);
  TTextIndexTokens& kept = *count.index_tokens;
  const std::vector<TWordlistParentTree::TOverallStep>& steps = count.tree->overall_steps;
  const std::vector<std::uint32_t>& before = kept.tokens_before_step;
  const std::span<const TIndexTokenRec> tokens(kept.tokens);
  index_types_of_forms_.assign(kept.forms.Size(), TIndexHandler::kNoType);
  const std::int32_t running_before = RunningWords();
  std::vector<std::int32_t> closed;
  std::int32_t chunk_types = 0;
  bool handing = !tree.IndexFailed();
  std::size_t from = 0;
  // Hands on the tokens up to `to`, a slice at a time, looking for a stop
  // between slices. False at a stop.
  auto hand_on_to = [&](std::size_t to) {
    while (from < to) {
      if (panic_mode.load() != 0) {
        // Some of the text's tokens are in the index already.
        if (from > 0) tree.SetIndexFailed();
        return false;
      }
      const std::size_t end = std::min(to, from + kTokensAStopCheck);
      if (handing && !index.HandleTokensOfForms(tokens.subspan(from, end - from), kept.forms, index_types_of_forms_,
                                                text_number + 1, running_before, chunk_types)) {
        // As the tree does: the run has failed, and no further token is handed.
        tree.SetIndexFailed();
        handing = false;
      }
      MyYieldProcess();
      from = end;
    }
    return true;
  };
  for (std::size_t step = 0; step < std::min(steps.size(), before.size()); ++step) {
    if (steps[step].unit != 0) continue;
    if (!hand_on_to(before[step])) return false;
    closed.push_back(chunk_types);
    chunk_types = 0;
  }
  if (!hand_on_to(tokens.size())) return false;
  count.tree->SetChunkTypes(closed, chunk_types);
  return true;
}

void T_WholeWordlistHolder::EndOfText(std::int64_t file_size, TWordlistTree& tree, std::int32_t text_number,
                                      Byte /*list_type*/, double date, std::int32_t& words) {
  TOne_text_stats_rec& t = tree.ftemp_stats;
  TOne_text_stats_rec& o = tree.fOverall_Stats;
  const auto& wd = tree.Clearables.wd_contagems;

  t.text_number = text_number;
  const std::int64_t size = file_size;
  t.text_size = static_cast<std::uint32_t>(static_cast<std::uint64_t>(size));
  overall_file_bytes_done += size;
  t.tokens_used = wd[0];
  for (std::size_t k = 0; k <= static_cast<std::size_t>(kMaxWordLengthCounted); ++k)
    o.word_lengths[k] += t.word_lengths[k];
  MyYieldProcess();

  t.types = tree.Clearables.this_files_entries;
  o.types = tree.TypesCount();

  o.sentences = start_counts_[0] + t.sentences;
  o.paragraphs = start_counts_[1] + t.paragraphs;
  o.headings = start_counts_[2] + t.headings;
  o.sections = start_counts_[3] + t.sections;
  // The last sentence, paragraph and section end with the text; an open
  // heading is not closed.
  tree.AddUnitLength(std::max(0, wd[0] - wd[1]), unit_sentence);
  tree.AddUnitLength(std::max(0, wd[0] - wd[2]), unit_paragraph);
  tree.AddUnitLength(std::max(0, wd[0] - wd[4]), unit_section);

  ComputeTextStatsSDs(t);
  t.numbers_removed = tree.Clearables.numbers_removed_count;
  o.numbers_removed += t.numbers_removed;
  words = t.tokens;
  t.julian_date = date;
  o.julian_date = date;

  const TBatchMode mode = BatchProcs.mode;
  auto row = std::make_unique<TStatsEntry>(t, fStats.get(), mode == 1 || mode == 2);
  TOne_text_stats_rec overall = o;
  // The statistics row keeps the text: nothing before it stays when the
  // text fails, everything after it is kept.
  fStats->Add(std::move(row));
  fStats->Overall_stats = std::move(overall);
  tree.KeepText();
  text_kept_ = true;
  MyYieldProcess();
  PostMessage(global_own_HWnd, kWMWordlistTextDone, static_cast<WPARAM>(text_number),
              static_cast<LPARAM>(fStats->Overall_stats.types));
}

// ---------------------------------------------------------------------------
// Finishing
// ---------------------------------------------------------------------------

void T_WholeWordlistHolder::FinishTheList(TWordlistTree& tree, Byte list_type, bool adjusting_lemma_frequencies) {
  if (panic_mode.load() >= 3) return;
  if (BatchProcs.mode == 0)
    if (TProgressClass* progress = ProgressObject()) progress->OverallPercent(100);
  ComputeTextStatsSDs(fStats->Overall_stats);
  fStats->ComputeTotalWordStats();

  rows_by_word_.clear();
  rows_by_word_ready_ = false;
  if (fWLWords->Count() == 0) fWLWords->SetCodepageAndUnicode(tree.IsUnicode(), TextCodePage());
  // Room for every row the walk may add, taken at once: growing step by
  // step would copy the row table many times over for a large vocabulary.
  const std::int64_t most_rows = std::int64_t{fWLWords->Count()} + tree.TypesCount();
  if (most_rows > fWLWords->Capacity() && most_rows <= kMaxListCapacity)
    fWLWords->SetCapacity(static_cast<std::int32_t>(most_rows));
  // The walk ends the tree's use (a batch unit clears it, a run drops it):
  // its memory goes back while the rows are made.
  {
    // A large list's rows and words fill many fresh pool blocks; with more
    // than one core they are committed ahead on a thread of their own.
    const bool blocks_ahead = WorkerThreadsToUse() > 1 && tree.TypesCount() >= kRowsForBlocksAhead;
    const TBlocksCommittedAhead rows_memory(blocks_ahead ? kRowBlocksAhead : 0);
    tree.TraverseAndClear();
  }
  rows_by_word_.clear();
  rows_by_word_ready_ = false;
  TakeProcessTime(list_type);

  const std::int32_t rows = fWLWords->Count();
  fStats->SetOverallEntries(rows);
  WordlistCounts[kWLCountTypes] = rows;
  WordlistCounts[kWLCountEntries] = rows;
  fWLWords->SetSortSettingsToDefault(false);
  fWLWords->DoAlphabeticalAscendingSort();
  if (Using_Lemmalist) fWLWords->CheckLemmas(adjusting_lemma_frequencies);
  if (Using_Stoplist) {
    fWLWords->CheckStops();
    fStats->SetStopListInfo(fWLWords->stoplist_types, fWLWords->stoplist_tokens,
                            std::span<const std::int32_t, 51>(fWLWords->stoplist_wordlengths.data(), 51));
  }
}

}  // namespace cv7
