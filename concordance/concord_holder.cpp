/*
 * Searches chosen texts for search words and fills the lists that make up a concordance.
 * MakeConcordance copies the words and settings, then passes the texts in their chosen order to
 * MadeOneFileConcordance, which searches a text on this thread or merges what a worker thread
 * found. The analyses, the sorting of the lines and the notes follow, in that order. Lines point
 * to their text by number, so the line list and the file-name list have to change together
 * whenever a text is dropped. A nonzero panic_mode ends the loop over the texts; the analyses stop
 * only from 2 on.
 */
#include "concordance/concord_holder.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <system_error>

#include "list_foundation/corvan_minimal_progress.h"
#include "platform/code_pages.h"
#include "platform/format.h"
#include "platform/locales.h"
#include "platform/log_sink.h"
#include "platform/scoped_value.h"
#include "platform/stream.h"
#include "platform/unicode.h"
#include "platform/wide_path.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/my_types.h"
#include "suite/general/mykpsmall.h"
#include "suite/general/resource_strings.h"
#include "suite/general/search_items_copy.h"
#include "suite/general/wdef.h"
#include "suite/general/worker_effects.h"
#include "suite/lemmatiser/corvantis_lemmatiser.h"
#include "suite/settings/ravelbank.h"
#include "text_input/text_reader_host.h"

namespace cv7 {

namespace {

namespace fs = std::filesystem;

constexpr std::int32_t kMaxInt32 = 2147483647;

// Returned by value so that the constructor can pass the settings to its base class, before any
// member of the holder exists.
textsett_rec32 CurrentTextSettings() {
  textsett_rec32 t;
  GetTextSettings(t);
  return t;
}

TConcSettingsRec32 CurrentConcSettings() {
  TConcSettingsRec32 s;
  GetConcSaveRec(s);
  return s;
}

constexpr WideView kIsEmpty = u"%s is empty: searched, without hits";
constexpr WideView kCouldNotBeRead = u"%s could not be read (%s): left out of the concordance";
constexpr WideView kNoTextRead = u"No chosen text could be read: no concordance was made";
constexpr WideView kNoMemoryToSearch = u"There was not enough memory to search %s: the concordance was not finished";

// Joins folder and name in the same way as the TConcordFilenameEntry constructor, so a text is
// spelled alike in the list with hits and in the list without.
WideString FullName(const TChosenFileDetailsFullRec& d) {
  WideString full = d.folder_path;
  if (!full.empty() && full.back() != u'/') full += u'/';
  return full + d.short_filename;
}

// A chosen text the reader refused that is a regular file of no bytes.
bool IsEmptyText(const TChosenFileDetailsFullRec& d) {
  // An archive entry is not a file of its own, so a size on disk would say nothing about it.
  if (d.zip_entry_number > 0) return false;
  std::error_code ec;
  const fs::path path = PathFromWide(FullName(d));
  // These overloads report trouble through ec and do not throw. A file that cannot be examined
  // thus counts as not empty and is reported as unreadable. The type is tested first because a
  // size means something only for a regular file.
  return fs::is_regular_file(path, ec) && !ec && fs::file_size(path, ec) == 0 && !ec;
}

// Why a chosen text could not be read, as far as the file itself tells.
WideString WhyNotReadable(const TChosenFileDetailsFullRec& d) {
  if (d.zip_entry_number > 0) return u"its archive entry could not be read";
  const fs::path path = PathFromWide(FullName(d));
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  if (ec || !fs::exists(st)) return u"it no longer exists";
  if (!fs::is_regular_file(st)) return u"it is not a regular file";
  try {
    // Opens the file once more just to get the reason from the exception; the stream closes again
    // at the end of the block.
    TFileStream probe(path, TFileStream::Mode::OpenRead);
  } catch (const std::exception& e) {
    return Utf8ToUtf16(e.what());
  }
  // Reached when the file exists and opens now, so the failure must have come later than the
  // opening.
  return u"reading it failed part-way";
}

}  // namespace

T_WholeConcordHolder::T_WholeConcordHolder(TGetCentreOfMainFormEvent on_centre,
                                           TOnMainListEntriesKnown on_main_entries_known,
                                           TOnFileInformation on_dud_file, Byte list_type, bool using_stoplist,
                                           bool using_lemma_list, TTextTagHandler* tag_handler,
                                           TTagsToTranslateList* translate_tags)
    : TCorvantisholder(std::move(on_centre), std::move(on_main_entries_known), std::move(on_dud_file),
                       CurrentTextSettings(), using_stoplist, using_lemma_list, tag_handler, translate_tags) {
  SetHolderListType(list_type);
  fSettings = CurrentConcSettings();
  const std::int32_t signature = CurrentSignature(tool_concordance);
  const LCID lcid = ftextsettings.LocaleId();
  std::uint16_t cp = ftextsettings.CodePage();
  // Text settings with code page 0 name none, so the one that belongs to the locale is taken
  // before the lists are made.
  if (cp == 0) cp = AnsiCodePageFromLCID(lcid);
  fTextFilesWithSearchWord = TConcordFilenamelist::Make(this, lcid, signature);
  fConcordanceList = CreateList<TConcordanceList>(static_cast<IConcordanceListOwner*>(this), this,
                                                  ftextsettings.MustUseUnicode(), ResolveCodePage(cp), lcid, signature);
  const auto syntax = ftextsettings.SearchSyntaxArray();
  fSWs = std::make_unique<TSearchWordItems>(syntax, lcid);
  fContextWords = std::make_unique<TContextWordItems>(syntax, lcid);
  fExclusionWords = std::make_unique<TExclusionWordItems>(syntax, lcid);
  fTagContextWords = std::make_unique<TTagContextWordItems>(syntax, lcid);
  const bool unicode = ftextsettings.MustUseUnicode();
  const std::uint16_t code_page = ResolveCodePage(cp);
  fCollocateList = CreateList<TCollocateList>(static_cast<ICollocateListOwner*>(this), this, TCollocateList::kGridKind,
                                              TCollocateList::kListType, lcid, code_page, unicode, signature);
  fClusterList =
      CreateList<TConcordanceClusterList>(this, TConcordanceClusterList::kListType, TConcordanceClusterList::kListType,
                                          lcid, code_page, unicode, signature);
  fPatternsList = CreateList<TPatternsList>(this, TPatternsList::kGridKind, TPatternsList::kListType, lcid, code_page,
                                            unicode, signature);
  fConcPlotList = CreateList<TConcPlotList>(this, TConcPlotList::kGridKind, TConcPlotList::kListType, lcid, code_page,
                                            unicode, signature);
  fTimeLineList = CreateList<TTimelineList>(this, TTimelineList::kGridKind, TTimelineList::kListType, lcid, code_page,
                                            unicode, signature);
  // Has to come last: it registers the lists by pointer and passes over those that do not exist
  // yet.
  RebuildCVBaseLists();
}

// The registry holds plain pointers to lists that the members own. It is emptied before those
// members are destroyed, so that it does not point to dead lists in the meantime.
T_WholeConcordHolder::~T_WholeConcordHolder() { fCVBaseLists.Clear(); }

void T_WholeConcordHolder::RebuildCVBaseLists() {
  // Starting from an empty registry lets this run repeatedly without entering a list twice.
  fCVBaseLists.Clear();
  const TGetCentreOfMainFormEvent& centre = OnGetCentreOfMainForm();
  for (TCVBaseDataClass* list : std::initializer_list<TCVBaseDataClass*>{
           fConcordanceList.get(), fCollocateList.get(), fConcPlotList.get(), fPatternsList.get(), fClusterList.get(),
           fTimeLineList.get(), fTextFilesWithSearchWord.get()})
    if (list != nullptr) fCVBaseLists.Add(list, centre);
  TCorvantisholder::RebuildCVBaseLists();
}

void T_WholeConcordHolder::FinishLines(const TPercentProgressProc& remove_duplicates_progress) {
  TConcordanceList& list = *fConcordanceList;
  // Lines are dropped before the sort, so that only those which stay are put in order. Zap runs
  // only when RemoveDuplicates reports at least one duplicate.
  if (Using_Stoplist && fSettings.CheckStopListAfter()) list.CheckStops();
  if (GetRemoveDuplicatesAutomatically(current_tool_var) && list.RemoveDuplicates(remove_duplicates_progress) > 0)
    list.Zap(false);
  fTextFilesWithoutSearchWord.SortAlphabetically();
  // The sort codes and directions must be in place before CompleteResort, which works from them.
  list.Set3Sorts(fSettings.SortCode1(), fSettings.SortCode2(), fSettings.SortCode3());
  list.SetSortDirections();
  list.CompleteResort(1, false);
  // The next sort the user asks for goes the other way.
  list.ToggleMainSortAscends();
  list.ToggleASortAscends(1);
  list.ToggleASortAscends(2);
}

void T_WholeConcordHolder::AddRunNotes(TSharedChosenFilesClass& chosen) {
  std::int32_t readable = 0;
  // Texts marked fw_not_found, whether unreadable or rejected by the selection, are left out of
  // the number in the notes: of 10 chosen texts with 2 unreadable, 8 are named.
  for (std::int32_t i = 0; i < chosen.FileCount(); ++i)
    if (chosen.GetFullFileDetails(i).wanted != fw_not_found) ++readable;
  StartStandardNotes(u"0", list_type_as_string(kListType), Format(_CVBasedOnNmanyFiles, {readable}));
  // Fills fArrayOfSavedTags, whose size the next lines report.
  CopyTagFileTagsToArrayOfSavedTags();
  if (!fArrayOfSavedTags.empty())
    AddOneDuringMainComputationNote(Format(_CVDTagsHandled, {static_cast<std::int32_t>(fArrayOfSavedTags.size())}));
  AddNotesOnSWResults();
}

bool T_WholeConcordHolder::SaveTextLinesInBatch(const TChosenFileDetailsFullRec& d, std::int32_t fnumber,
                                                std::int32_t out_of) {
  (void)fnumber;
  fSettings.SetRunningWordsSearched(0);
  bool ok = true;
  TConcordanceList& list = *fConcordanceList;
  // A text without lines saves nothing and takes no number. If the first and third texts have
  // lines and the second has none, the saved files are numbered 1 and 2. A save that fails still
  // uses up its number.
  if (list.Count() > 0) {
    ++BatchProcs.files_saved;
    StartStandardNotes(IntToStr(BatchProcs.files_saved), u"Concordance", FullName(d));
    ok = BatchSaveToTempDir(*this, FullName(d), BatchProcs.files_saved, out_of);
  }
  // The words' hits, the counters per word and the lines are cleared together, because all three
  // describe the same lines. The next text then starts from nothing, even when this one could not
  // be saved.
  fSWs->ClearHits();
  std::fill(list.sws_found_counter.begin(), list.sws_found_counter.end(), 0);
  list.Clear();
  return ok;
}

void T_WholeConcordHolder::RemoveLinesFrom(std::int32_t first) {
  TConcordanceList& list = *fConcordanceList;
  // Goes from the end towards first, so that removing a row does not shift those still to be
  // visited.
  for (std::int32_t row = list.Count() - 1; row >= std::max(0, first); --row) {
    const auto sw = static_cast<std::size_t>(list.Entry(row)->fData.sw_number);
    // A negative sw_number becomes a huge value in the cast and fails the size test. The counter
    // must go down with the line, or the word would seem nearer its limit than it is; it is kept
    // from falling below zero.
    if (sw < list.sws_found_counter.size() && list.sws_found_counter[sw] > 0) --list.sws_found_counter[sw];
    list.Remove(row);
  }
}

// The return value says whether sw_number exists; contains is an answer only when that is true,
// and is false otherwise.
bool T_WholeConcordHolder::SearchWordContainsTag(std::int32_t sw_number, bool& contains) const {
  contains = false;
  if (sw_number < 0 || sw_number >= fSWs->Count()) return false;
  contains = (fSWs->GetSWR(sw_number).flags & kSWFlagTags) != 0;
  return true;
}

// Every item as the caller made it, duplicates included (not
// CopySearchWordItemsToFSWSEtc, which keeps each typed text once): a line's
// sw_number and the set's RestrictTo are indexes into the caller's set, and
// callers of the library read them back against their own list of words.
// Dropping a repeated word would shift every later index.
void T_WholeConcordHolder::CopySearchWords(const TBaseSearchItems& from, TBaseSearchItems& to) {
  CopySearchItems(from, to);
}

WideString T_WholeConcordHolder::SearchWordText(std::int32_t sw_number) const {
  return sw_number >= 0 && sw_number < fSWs->Count() ? fSWs->GetSWR(sw_number).text : WideString();
}

std::vector<TAnalysisText> T_WholeConcordHolder::TextsWithLines() const {
  // A line names its text by the text's number in the file-name list + 1,
  // so the texts go in by number, whatever order the list is in.
  const TConcordFilenamelist& names = *fTextFilesWithSearchWord;
  std::vector<TAnalysisText> texts(static_cast<std::size_t>(names.Count()));
  for (std::int32_t i = 0; i < names.Count(); ++i) {
    const TConcordFilenameEntryRecPlus& d = static_cast<TConcordFilenameEntry*>(names.GetEntry(i))->fData;
    // A number outside the list falls back to the row, so the index below is always in range. With
    // numbers 2, 0, 1 in rows 0 to 2, row 0 goes to texts[2], where a line that carries text
    // number 3 expects it.
    const std::int32_t n =
        d.zero_based_filename_num >= 0 && d.zero_based_filename_num < names.Count() ? d.zero_based_filename_num : i;
    texts[static_cast<std::size_t>(n)] = {d.full_filename, d.words_in_source_file, d.TextualDateAndTime};
  }
  return texts;
}

TAnalysisContext T_WholeConcordHolder::AnalysisContext() const {
  TAnalysisContext c;
  // A pointer and not a copy: the context must not outlive the holder, and the analyses see the
  // lines as they stand when they run.
  c.lines = fConcordanceList.get();
  c.settings = fSettings;
  c.numbers_included = ftextsettings.NumbersIncluded();
  c.lcid = ftextsettings.LocaleId();
  for (std::int32_t i = 0; i < fSWs->Count(); ++i) c.search_words.push_back(fSWs->GetSWR(i).text);
  if (Using_Stoplist) {
    // Copied to a local so that the function keeps the tool of this moment, even if
    // current_tool_var changes while the analyses run.
    const Byte tool = current_tool_var;
    c.in_stop_list = [tool](WideView word) { return FoundInTheList(tool, word, kStopListKind); };
  }
  c.texts = TextsWithLines();
  for (std::int32_t i = 0; i < fTextFilesWithoutSearchWord.Count(); ++i) {
    const TUnusedFileRec r = fTextFilesWithoutSearchWord.GetUnusedFile(i);
    c.texts_without_hits.push_back({r.filename, r.old.wordcount, r.old.Juliandate});
  }
  c.plot_settings = plot_settings;
  TRulerPlotWordCloudFeatures ruler;
  GetRulerPlotWordCloudFeatures(ruler);
  c.plot_divisions = ruler.PlotDivisions();
  c.time_basis = static_cast<Byte>(GetTimeLinePlotBase());
  c.timeline_wanted = GetCarryoutProcedureTagBoolean(kProcedureTimelines);
  c.rows_text_by_text = plot_options.text_by_text;
  // Only 2 and above stops the analyses. A value of 1 ends the search between texts, yet what was
  // found up to then can still be analysed.
  c.stop_requested = [] { return panic_mode.load() >= 2; };
  return c;
}

void T_WholeConcordHolder::ComputeAnalyses() {
  // The time of the search is already stored under kListType, so it is put aside while the table
  // is cleared and then put back.
  const std::int64_t search_time = Global_process_times[kListType];
  ClearProcessTimes();
  Global_process_times[kListType] = search_time;
  // All flags go down before anything can return or be skipped, so a list left over from an
  // earlier run is not taken for a result of this one.
  work_done.Collocates_computed = false;
  work_done.Clusters_computed = false;
  work_done.Patterns_computed = false;
  work_done.Plot_computed = false;
  work_done.Timeline_computed = false;
  const bool fast = GetFastMinimalProcessing(current_tool_var);
  // In fast processing all five analyses stay marked as not computed.
  if (fast) return;
  const TAnalysisContext context = AnalysisContext();
  // One list at a time, so that each analysis's time is kept under its own
  // list type.
  auto run = [&](const TConcordanceAnalysisLists& one, Byte list_type) {
    // The cv7:: is needed: inside this class the bare name finds the member function, which takes
    // no arguments.
    const TConcordanceAnalysesDone done = cv7::ComputeAnalyses(context, one, fast);
    TakeProcessTime(list_type);
    return done;
  };
  TConcordanceAnalysisLists one;
  one.collocates = fCollocateList.get();
  work_done.Collocates_computed = run(one, TCollocateList::kListType).collocates_computed;
  // Emptied before each run so that a single list is set at a time; otherwise the collocates would
  // be computed again and their time charged to the clusters.
  one = {};
  one.clusters = fClusterList.get();
  const TConcordanceAnalysesDone clusters = run(one, TConcordanceClusterList::kListType);
  work_done.Clusters_computed = clusters.clusters_computed;
  max_clusters_found = clusters.max_clusters_found;
  one = {};
  one.patterns = fPatternsList.get();
  work_done.Patterns_computed = run(one, TPatternsList::kListType).patterns_computed;
  // When the plot is skipped its flag stays false, as set above.
  if (!skip_plot) {
    one = {};
    one.plot = fConcPlotList.get();
    work_done.Plot_computed = run(one, TConcPlotList::kListType).plot_computed;
  }
  one = {};
  one.timeline = fTimeLineList.get();
  work_done.Timeline_computed = run(one, TTimelineList::kListType).timeline_computed;
}

bool T_WholeConcordHolder::MakeConcordance(TSharedChosenFilesClass& chosen, const TBaseSearchItems& search_words,
                                           const TBaseSearchItems* context_words,
                                           const TBaseSearchItems* exclusion_words, std::int32_t& converted,
                                           std::int32_t save_number, TBatchMode batch_mode,
                                           const TPercentProgressProc& remove_duplicates_progress,
                                           const TBaseSearchItems* tag_context_words) {
  converted = 0;
  const std::int32_t files = chosen.FileCount();
  // Returns before anything is changed, so an empty choice of texts or words leaves the holder's
  // earlier contents alone.
  if (files == 0 || search_words.Count() == 0) return false;
  // These two globals get their former values back on every way out, exceptions included.
  const TScopedValue<bool> busy(Global_Busy_Dont_Show_Data, true);
  const TScopedValue<Byte> batch_flag(Global_batch_mode, batch_mode);
  ClearProcessTimes();
  StartTiming();
  // Read again for each run, so changes made to the settings since the holder was built take
  // effect.
  fSettings = CurrentConcSettings();
  NotFoundFilesForNotesList.clear();
  fTextFilesWithoutSearchWord.Clear();
  CopySearchWords(search_words, *fSWs);
  fSWs->ClearHits();
  if (context_words != nullptr)
    CopySearchWords(*context_words, *fContextWords);
  else
    fContextWords->Clear();
  if (exclusion_words != nullptr)
    CopySearchWords(*exclusion_words, *fExclusionWords);
  else
    fExclusionWords->Clear();
  if (tag_context_words != nullptr)
    CopySearchWords(*tag_context_words, *fTagContextWords);
  else
    fTagContextWords->Clear();
  SetTotalTextsToProcess(files);
  TConcordanceList& list = *fConcordanceList;
  list.sw_limit_reached = false;
  // Sized from the copied words, so it has to follow CopySearchWords; a line's sw_number is an
  // index into it.
  list.sws_found_counter.assign(static_cast<std::size_t>(fSWs->Count()), 0);
  // When the set is restricted to one word only that word is sought: five words with RestrictTo 2
  // give 1 here, and without a restriction 5.
  list.fsearch_words_to_seek = fSWs->RestrictTo >= 0 ? 1 : fSWs->Count();
  // The user line has to be settled before StartTextWorkers, which asks whether one is bound.
  if (!keep_bound_user_line) user_line_.LoadFromSettings();
  if (keeping_log) AddToLogFile(u"First search-word: \"" + fSWs->GetSWR(0).text + u"\"");

  TSearchAndDoEngine engine(list.OperatingInUnicode(), fSWs->Locale(), list.Codepage);
  // A maximum of 0 or less means no limit, which the largest int32 stands for here.
  const std::int32_t max = fSettings.MaxLinesPerSearchWord() > 0 ? fSettings.MaxLinesPerSearchWord() : kMaxInt32;
  // The workers end with the search, whatever happens.
  struct TWorkersEnd {
    std::unique_ptr<TConcordTextWorkers>& workers;
    ~TWorkersEnd() { workers.reset(); }
  } workers_end{text_workers_};
  StartTextWorkers(chosen, engine);
  bool ok = true;
  std::int32_t tried = 0, read = 0;
  // The conditions are tested before each text. Texts not reached because of a stop or the hit
  // limit keep the hits, words and status they came with.
  for (std::int32_t i = 0; i < files && ok && panic_mode.load() == 0 && !list.HitLimitReached(max); ++i) {
    const TChosenFileDetailsFullRec d = chosen.GetFullFileDetails(i);
    std::int32_t words = 0;
    Byte kind = 0, wanted = 0;
    const std::int32_t before = list.Count();
    ++tried;
    bool made = false;
    try {
      made = MadeOneFileConcordance(i, files, d, engine, words, kind, wanted);
    } catch (...) {
      // Out of memory (logged): the run ends without a concordance.
      ok = false;
      break;
    }
    if (made) {
      ++read;
      // The hits are the growth of the line list during this text. They must be recorded before
      // SaveTextLinesInBatch, which empties that list.
      chosen.SetFileHits(i, list.Count() - before);
      chosen.SetFileWords(i, words);
      chosen.SetFileWanted(i, wanted);
      chosen.SetFileKind(i, kind);
      if (batch_mode == 1 && HolderListType() == kListType) ok = SaveTextLinesInBatch(d, i, files);
    } else if (panic_mode.load() != 0) {
      // The failure may be due to the stop and not to the text, so the text is not marked as
      // unreadable and the run ends without success.
      ok = false;
    } else {
      // One text that cannot be read costs only its own lines: the others
      // are searched all the same. It is not counted among the texts the
      // concordance is based on.
      chosen.SetFileHits(i, 0);
      chosen.SetFileWords(i, 0);
      chosen.SetFileWanted(i, fw_not_found);
    }
  }
  // The workers were given pointers to the line list and the search words, so they have to be
  // finished before the analyses and FinishLines go to work on the lines.
  text_workers_.reset();
  // Not one of the texts tried could be read: there is no concordance.
  if (ok && tried > 0 && read == 0) {
    AddToLogFile(kNoTextRead);
    ok = false;
  }
  TakeProcessTime(kListType);
  if (ok && HolderListType() == kListType) {
    // The analyses come before FinishLines, so they work on the lines in the order they were
    // found, before any are removed as stop-list words or duplicates.
    ComputeAnalyses();
    FinishLines(remove_duplicates_progress);
    if (batch_mode == 0) AddRunNotes(chosen);
  }
  if (batch_mode != 0 && BatchProcs.Zip_Too && ok)
    ok = BatchZipFromTempDir(*this, DefaultExtFromListType(kListType), BatchProcs.ZipShortFilename, files);
  // After a batch that saves text by text the line list is empty, so the same lines are not saved
  // a second time here.
  if (ok && list.Count() > 0 && save_number >= 1) {
    if (SourceTextFilename.empty()) SourceTextFilename = u"concordance";
    ok = BatchSaveToTempDir(*this, SourceTextFilename, save_number, files);
  }
  return ok;
}

TConcordEntryRec T_WholeConcordHolder::ConcordData(std::int32_t row, bool re_reading_from_source) {
  TConcordanceList& list = *fConcordanceList;
  // A row outside the list gives an empty record, so callers need not check the range first.
  if (row < 0 || row >= list.Count()) return TConcordEntryRec{};
  const TConcordEntryRec& stored = list.Entry(row)->fData;
  // The stored line is enough when no wider one was asked for, or when it already has
  // kWideEnoughLine characters.
  if (!re_reading_from_source || stored.conc_line_chars >= TConcordanceList::kWideEnoughLine) return stored;
  TConcordFilenamelist& names = *fTextFilesWithSearchWord;
  const std::int32_t text = TextIndexOfNumber(stored.filename_num_original);
  if (text < 0 || text >= names.Count()) return stored;
  auto* entry = static_cast<TConcordFilenameEntry*>(names.GetEntry(text));
  // A text known to be missing is not looked for again; those not checked (0) and present (1) are
  // both tried.
  if (entry->fData.filestatus >= kFileMissing) return stored;
  TConcordSearchSetup setup;
  setup.list = &list;
  setup.settings = &fSettings;
  setup.search_words = fSWs.get();
  TSearchAndDoEngine engine(list.OperatingInUnicode(), fSWs->Locale(), list.Codepage);
  setup.engine = &engine;
  TReReadStatus status = TReReadStatus::not_re_read;
  const TScopedValue<bool> busy(Global_Busy_Dont_Show_Data, true);
  // The wider line goes to the caller only; the record in the list stays as it was.
  TConcordEntryRec line = ReReadConcordLine(stored, entry->fData.full_filename, setup, this, TextTagHandler, status);
  // Any outcome but a missing text marks the file as present, so a later call tries it again. Once
  // marked missing, the stored line is returned until the status is changed.
  entry->fData.filestatus = status == TReReadStatus::text_missing ? kFileMissing : kFilePresent;
  return line;
}

bool T_WholeConcordHolder::MadeOneFileConcordance(std::int32_t fnumber, std::int32_t out_of,
                                                  const TChosenFileDetailsFullRec& d, TSearchAndDoEngine& engine,
                                                  std::int32_t& words, Byte& kind, Byte& wanted) {
  TConcordanceList& list = *fConcordanceList;
  TConcordFilenamelist& names = *fTextFilesWithSearchWord;
  const WideString full = FullName(d);
  if (keeping_log)
    AddToLogFile(Format(u"%s: %d of %d wanted per search-word",
                        {WideView(full), list.Count(), fSettings.MaxLinesPerSearchWord()}));
  if (TProgressClass* progress = ProgressObject()) {
    progress->ThisPercent(0);
    progress->OverallPercent(static_cast<std::int32_t>(std::int64_t{fnumber} * 100 / std::max(1, out_of)));
  }
  // The next free number, taken before the entry is added. A text without hits is removed again
  // and frees its number: if A and C have hits and B has none, A gets 0, B gets 1 for a while, and
  // C then gets 1 too. The numbers of the kept texts therefore have no gaps.
  const std::int32_t file_number = names.Count();
  const std::int32_t first_line = list.Count();
  names.Add(std::make_unique<TConcordFilenameEntry>(&names, file_number, d));
  // The list owns the entry, so this pointer is good only until names.Remove takes the entry out.
  auto* entry = static_cast<TConcordFilenameEntry*>(names.GetEntry(names.Count() - 1));

  TConcordSearchSetup setup;
  setup.list = &list;
  setup.settings = &fSettings;
  setup.search_words = fSWs.get();
  setup.context_words = fContextWords.get();
  setup.exclusion_words = fExclusionWords.get();
  setup.tag_context_words = fTagContextWords.get();
  setup.engine = &engine;
  setup.user_line = user_line_.Bound() ? &user_line_ : nullptr;
  setup.lines_for_their_words = lines_for_their_words && CapitalisesAsciiPlainly(ftextsettings.LocaleId());
  // Lines number their text from 1, as the analyses and the list read them.
  setup.file_number = file_number + 1;
  setup.textfile_date = d.julian_date;
  bool ok = false;
  std::int32_t lines = 0;
  std::unique_ptr<TConcordTextResult> worked;
  std::vector<TTextTurnEvent> events;
  bool stopped = false;
  // False without stopped is no failure: it means that no usable worker result exists, and the
  // text is searched on this thread below.
  if (text_workers_ != nullptr && !TakeWorkerText(fnumber, worked, events, stopped) && stopped) {
    // Nothing of the text stays, as when a stop ends its search here.
    names.Remove(names.Count() - 1);
    return false;
  }
  // Workers search the texts started from now on under the state this
  // text leaves.
  struct TStateAfter {
    // Done in a destructor so that success, an unreadable text and the rethrow for lack of memory
    // all pass on the state. The return for a stopped run lies above it and passes on nothing.
    T_WholeConcordHolder& holder;
    ~TStateAfter() {
      if (holder.text_workers_ != nullptr) holder.text_workers_->SetState(holder.TextWorkersState());
    }
  } state_after{*this};
  const auto search = [&] {
    // Both ways through this function must set ok, words, lines, kind and wanted alike, because
    // the code after it does not know who searched the text.
    if (worked) {
      // The reader's report, made where its processor would have made it:
      // when the text is done, whether or not it failed.
      struct TReport {
        T_WholeConcordHolder& holder;
        const TConcordTextResult& r;
        bool first;
        ~TReport() {
          if (r.processed) holder.UpdateAllFileHandledInfo(r.info, first);
        }
      } report{*this, *worked, fnumber == 0};
      MergeWorkerText(*worked, events, setup);
      // Only a text its worker searched whole is taken (TakeWorkerText).
      ok = true;
      if (worked->conversion_withdrawn) AddToLogFile(u"Left as it is (not converted to UTF-16): " + full);
      words = worked->words;
      lines = worked->lines;
      kind = kind_single_byte;
      if (d.zip_entry_number > 0)
        kind = kind_zipped;
      else if (worked->is_unicode && !worked->info.ConvertedToUTF16())
        kind = kind_utf16;
      if (worked->info.UTF8Signature()) kind = kind_utf8;
      wanted = worked->info.RejectedBySelection() ? fw_not_found : fw_ok;
      return ok;
    }
    TConcordBufferProcessor proc(
        setup, this, [this](const TFileHandledRec& info, bool first) { UpdateAllFileHandledInfo(info, first); },
        TextTagHandler, d, PrecomposedCharactersWanted(ftextsettings), fnumber == 0);
    // Each step runs only if the one before it succeeded. The values below are read from the
    // processor in either case.
    ok = proc.SetupTheBuffer() && proc.ReadAndProcess(fnumber + 1) && proc.FinishText();
    if (proc.conversion_withdrawn) AddToLogFile(u"Left as it is (not converted to UTF-16): " + full);
    words = proc.RunningWords();
    lines = proc.LinesStored();
    // Later tests override earlier ones: a zipped UTF-16 text counts as zipped, but a UTF-8
    // signature wins over both. A text that is Unicode only because it was converted keeps the
    // single-byte kind.
    kind = kind_single_byte;
    if (d.zip_entry_number > 0)
      kind = kind_zipped;
    else if (proc.IsUnicode() && !proc.FileHandledInfo.ConvertedToUTF16())
      kind = kind_utf16;
    if (proc.FileHandledInfo.UTF8Signature()) kind = kind_utf8;
    wanted = proc.FileHandledInfo.RejectedBySelection() ? fw_not_found : fw_ok;
    return ok;
  };
  try {
    search();
  } catch (...) {
    // Exceptions other than lack of memory end here and are then handled like a text that could
    // not be read.
    LogCaughtFailure("MadeOneFileConcordance");
    ok = false;
    // Running out of memory is no fault of the text: left out, it would
    // leave a concordance that a run with more memory makes otherwise,
    // answered as made. The run ends instead.
    if (IsOutOfMemory(std::current_exception())) {
      // Writing the message needs memory too. It is guarded so that a failure in it does not
      // replace the exception rethrown below or skip the clean-up.
      GuardedCall("MadeOneFileConcordance", false, [&] {
        AddToLogFile(Format(kNoMemoryToSearch, {WideView(full)}));
        return true;
      });
      RemoveLinesFrom(first_line);
      names.Remove(names.Count() - 1);
      throw;
    }
  }
  // From 2 on the user's stop is the likely cause, so the text is not reported as unreadable. The
  // code then falls through and returns false, with the lines found so far still in the list.
  if (!ok && panic_mode.load() < 2) {
    if (IsEmptyText(d)) {
      // An empty text is searched: it simply holds no hits.
      AddToLogFile(Format(kIsEmpty, {WideView(full)}));
      ok = true;
      words = 0;
      lines = 0;
      kind = kind_single_byte;
      wanted = fw_ok;
    } else {
      AddToLogFile(Format(kCouldNotBeRead, {WideView(full), WhyNotReadable(d)}));
      // The lines have to go together with the entry: the next text gets the same number, and any
      // line left behind would then be shown as coming from that text.
      RemoveLinesFrom(first_line);
      names.Remove(names.Count() - 1);
      return false;
    }
  }
  // Must be done before the entry may be removed below, since entry is no longer valid after that.
  entry->fData.words_in_source_file = words;
  entry->SetHits(lines);
  fSettings.SetRunningWordsSearched(fSettings.RunningWordsSearched() + words);
  if (lines == 0) {
    // A text rejected by the selection was not really searched, so it is not listed among the
    // texts without hits, though it leaves the file-name list like them.
    if (wanted == fw_ok) {
      TUnusedFileRec rec;
      rec.old.Juliandate = d.julian_date;
      rec.old.wordcount = words;
      rec.filename = full;
      fTextFilesWithoutSearchWord.Add(rec);
      // The notes name at most kNotFoundNamesKept texts; fTextFilesWithoutSearchWord keeps them
      // all.
      if (NotFoundFilesForNotesList.size() < kNotFoundNamesKept) NotFoundFilesForNotesList.push_back(full);
    }
    names.Remove(names.Count() - 1);
  }
  return ok;
}

// ---------------------------------------------------------------------------
// Texts searched on worker threads
// ---------------------------------------------------------------------------

std::uint32_t T_WholeConcordHolder::TextWorkersState() const {
  // Built from the Unicode flags of the settings and of the line list. Merging a text can change
  // the flag in the settings, so the state is taken afresh for each text and not once per run.
  return TConcordTextWorkers::StateOf(TextSettings().MustUseUnicode(), fConcordanceList->OperatingInUnicode());
}

void T_WholeConcordHolder::StartTextWorkers(TSharedChosenFilesClass& chosen, const TSearchAndDoEngine& engine) {
  // Ends any workers still there before new ones are set up.
  text_workers_.reset();
  const std::int32_t files = chosen.FileCount();
  // No more threads than texts. With 8 threads allowed and 3 texts this gives 3: two workers and
  // the calling thread. With fewer than two, text_workers_ stays empty and each text is searched
  // on this thread.
  const std::int32_t workers = std::min(WorkerThreadsToUse(), files);
  if (workers < 2 || !TConcordTextWorkers::Possible(TextTagHandler, user_line_.Bound())) return;
  // The details are taken here, on the caller's thread.
  std::vector<TChosenFileDetailsFullRec> texts = chosen.AllFullFileDetails();
  TConcordTextWorkers::TSetup setup;
  setup.run_list = fConcordanceList.get();
  // The settings are handed over as a copy, but the line list and the word sets as pointers, so
  // those must outlive the workers.
  setup.settings = fSettings;
  setup.search_words = fSWs.get();
  setup.context_words = fContextWords.get();
  setup.exclusion_words = fExclusionWords.get();
  setup.tag_context_words = fTagContextWords.get();
  setup.tag_handler = TextTagHandler;
  setup.text_settings = TextSettings();
  setup.precomposed = PrecomposedCharactersWanted(ftextsettings);
  setup.lines_for_their_words = lines_for_their_words && CapitalisesAsciiPlainly(ftextsettings.LocaleId());
  setup.engine_unicode = engine.IsUnicode();
  setup.engine_lcid = engine.Locale();
  setup.engine_code_page = engine.CodePage();
  // The caller's thread searches beside the workers: the threads at work
  // are the setting's.
  text_workers_ = std::make_unique<TConcordTextWorkers>(std::move(texts), setup, workers - 1, TextWorkersState());
}

bool T_WholeConcordHolder::TakeWorkerText(std::int32_t fnumber, std::unique_ptr<TConcordTextResult>& result,
                                          std::vector<TTextTurnEvent>& events, bool& stopped) {
  // There are three outcomes: true with a result to merge; false with stopped set, where the text
  // is to be dropped; and false alone, where the caller searches the text itself. In the last case
  // the events gathered so far are not carried out, as only MergeWorkerText does that.
  stopped = false;
  const std::shared_ptr<TTextTurnStream> stream = text_workers_->TakeTurn(fnumber, TextWorkersState());
  if (stream == nullptr) {
    stopped = panic_mode.load() != 0;
    return false;
  }
  TTextTurnEvent e;
  while (stream->Pop(e)) {
    if (e.kind != TTextTurnEvent::Kind::end) {
      events.push_back(std::move(e));
      // Gives the next Pop a fresh event, since the moved-from one holds nothing that can be
      // relied on.
      e = TTextTurnEvent{};
      continue;
    }
    // A stop may have come while the worker was still searching, so it is looked at before the
    // result is used.
    if (panic_mode.load() != 0) {
      stopped = true;
      return false;
    }
    // The cast gives null if there is no result or it is of another type; the text is then
    // searched on the calling thread.
    auto* r = dynamic_cast<TConcordTextResult*>(e.result.get());
    if (r == nullptr || r->list == nullptr) return false;
    // A text its worker could not search is searched again here: the worker
    // may have run short of memory (an address-space limit, every worker's
    // texts in flight) where this thread, at the text's turn, does not.
    if (r->failure || !r->ok) return false;
    const std::int32_t max = fSettings.MaxLinesPerSearchWord();
    // Tested only now, at the text's turn, against the lines and counts that the earlier texts
    // have left in the run. A result that does not fit them is given up and the text searched
    // again here.
    if (!TConcordTextWorkers::FitsTheRun(*r, *fConcordanceList, *fSWs, max)) return false;
    result.reset(r);
    // Ownership has passed to result in the line above, so the event has to let go of the same
    // object, or it would be deleted twice.
    static_cast<void>(e.result.release());
    return true;
  }
  // The stream ran out without an end event, so there is no result to take.
  stopped = true;
  return false;
}

void T_WholeConcordHolder::MergeWorkerText(TConcordTextResult& result, std::vector<TTextTurnEvent>& events,
                                           const TConcordSearchSetup& setup) {
  // The events are carried out in the order the worker recorded them and before any line is added,
  // so their effects come in the order of the texts, as if each had been searched here.
  for (TTextTurnEvent& e : events) {
    switch (e.kind) {
      case TTextTurnEvent::Kind::effect:
        e.effect();
        break;
      case TTextTurnEvent::Kind::settings_unicode:
        SetTextSettingsMustUseUnicode(e.unicode);
        break;
      case TTextTurnEvent::Kind::end:
        break;
    }
  }
  events.clear();
  TConcordanceList& list = *fConcordanceList;
  const TConcordanceList& lines = *result.list;
  // With a single search word the lines need no word as their category, unless the setup searches
  // words one at a time.
  const bool category = fSWs->Count() > 1 || setup.one_at_a_time;
  for (std::int32_t i = 0; i < lines.Count(); ++i) {
    TConcordEntryRec d = lines.Entry(i)->fData;
    // The worker could not know how many earlier texts would be kept, so the line gets its text
    // number only now.
    d.filename_num_original = setup.file_number;
    // The line stays a view into the worker's store.
    const std::int32_t row = list.AddLine(std::move(d), -1);
    // The record d has been moved from, so the word number is read from the stored line.
    if (category) list.Entry(row)->SetCategoryString(fSWs->GetSWR(list.Entry(row)->fData.sw_number).text, 2);
  }
  // Only ever switched on here: a text without tag-file data must not undo what an earlier text
  // brought.
  if (lines.fHasTagFileData) list.fHasTagFileData = true;
  auto& counter = list.sws_found_counter;
  // Grows the counters if needed but never shrinks them, and then adds: a run with {3, 0} and a
  // text with {1, 2} give {4, 2}.
  if (counter.size() < result.counters.size()) counter.resize(result.counters.size(), 0);
  for (std::size_t sw = 0; sw < result.counters.size(); ++sw) counter[sw] += result.counters[sw];
  // Totals for all words are put together first and set in one go. A word the worker has no figure
  // for adds 0 and keeps the hits it had.
  std::vector<std::int32_t> hits(static_cast<std::size_t>(fSWs->Count()), 0);
  for (std::int32_t i = 0; i < fSWs->Count(); ++i)
    hits[static_cast<std::size_t>(i)] =
        fSWs->GetHitsFound(i) +
        (static_cast<std::size_t>(i) < result.hits_found.size() ? result.hits_found[static_cast<std::size_t>(i)] : 0);
  fSWs->SetHits(hits);
  Global_LowestJumpTo = result.lowest_jump_to;
}

}  // namespace cv7
