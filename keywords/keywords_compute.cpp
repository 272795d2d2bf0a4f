// The key-word computation (see keywords_compute.h).
#include "keywords/keywords_compute.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "keywords/kw_excel_summary.h"
#include "list_foundation/batch_procs.h"
#include "list_foundation/centred_dialogs.h"
#include "list_foundation/corvan_minimal_progress.h"
#include "list_foundation/headings_u.h"
#include "platform/collation.h"
#include "platform/file_names.h"
#include "platform/format.h"
#include "platform/scoped_value.h"
#include "platform/stream.h"
#include "platform/unicode.h"
#include "platform/wide_path.h"
#include "platform/zip_archive.h"
#include "stats_headings_dialogs/association_stats.h"
#include "stats_headings_dialogs/corvan_error_dlgs_1.h"
#include "stats_headings_dialogs/print_utilities.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/my_types.h"
#include "suite/general/mykpsmall.h"
#include "suite/general/resource_strings.h"
#include "suite/general/wdef.h"
#include "suite/settings/ravelbank.h"
#include "wordlist/per_text_names.h"
#include "wordlist/wordlist_holder.h"

namespace cv7 {

namespace {

bool FileExists(WideView name) {
  std::error_code ec;
  return !name.empty() && std::filesystem::is_regular_file(PathFromWide(name), ec);
}

std::uint16_t PrimaryLanguage(std::uint32_t lcid) { return static_cast<std::uint16_t>(lcid & 0x3FF); }

// Word, prefix and suffix as one hash key of a list's collation keys, each
// part length-prefixed (collation keys may hold any byte).
void AppendKeyPart(std::string& key, const std::string& part) {
  const std::uint32_t n = static_cast<std::uint32_t>(part.size());
  key.append(reinterpret_cast<const char*>(&n), sizeof n);
  key.append(part);
}

std::string TripleKey(const LocaleCollator& c, WideView w, WideView prefix, WideView suffix) {
  std::string key;
  AppendKeyPart(key, c.Key(w));
  AppendKeyPart(key, c.Key(prefix));
  AppendKeyPart(key, c.Key(suffix));
  return key;
}

// The rows of a word list by their collation keys (the first row of equal
// keys), made once per pass over the other list.
class TWordListLookup {
 public:
  explicit TWordListLookup(TCVWordList& list)
      : list_(list), collator_(CollatorFor(list.GetLCID(), list.CompareFlags())) {
    rows_.reserve(static_cast<std::size_t>(list.Count()));
    for (std::int32_t r = 0; r < list.Count(); ++r) {
      const TWordlistEntry* e = list.Item(r);
      rows_.emplace(TripleKey(collator_, list.PointerToWideString(e->data.w),
                              list.PointerToWideString(e->data.prefix_or_tag),
                              list.PointerToWideString(e->data.suffix)),
                    r);
    }
  }
  std::int32_t Find(WideView w, WideView prefix, WideView suffix) const {
    const auto it = rows_.find(TripleKey(collator_, w, prefix, suffix));
    return it == rows_.end() ? -1 : it->second;
  }
  TCVWordList& List() const { return list_; }

 private:
  TCVWordList& list_;
  const LocaleCollator& collator_;
  std::unordered_map<std::string, std::int32_t> rows_;
};

// ChiSquare_PValue_1DF remembered by the bit pattern of its argument.
class TPValueMemo {
 public:
  double Of(float keyness) {
    const float x = std::fabs(keyness);
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(x);
    const auto it = memo_.find(bits);
    if (it != memo_.end()) return it->second;
    const double p = ChiSquare_PValue_1DF(x);
    memo_.emplace(bits, p);
    return p;
  }

 private:
  std::unordered_map<std::uint32_t, double> memo_;
};

struct TListSide {
  TCVWordList* list = nullptr;
  std::int32_t tokens = 0;
  std::int32_t n_texts = 0;
};

}  // namespace

// ===========================================================================
// Helpers
// ===========================================================================

void EnsureWordlistInWordOrder(TCVWordList& list) {
  const TSortSettings& s = list.CVSortSettings;
  const bool on_word = s.true_column_sort_nums[0] == wsk_word && !s.SortIsPrivate[0];
  const bool sorted = on_word && s.sort_is_alph_ascending && list.GetSortAscends(0) && list.OrderValid();
  const bool old_with_affixes = list.VersionNumber() < kWordlistFirstVersionWithAffixes &&
                                list.StoredListInfo.data.has_affixes && list.GetSortAscends(0);
  if (sorted && !old_with_affixes) return;
  list.EnsureAlphabeticalAscendingSort();
  if (list.Count() > 0) list.DoASort(-1, 0, list.Count() - 1, false);
  list.SetOrderValid(true);
}

std::int32_t KWTokensOf(TCVWordList& list, const TCVStatsList* stats) {
  if (stats && stats->Overall_stats.tokens_used > 0) return stats->Overall_stats.tokens_used;
  const std::int64_t sum = list.ComputedCurrentTokens();
  return static_cast<std::int32_t>(std::min<std::int64_t>(sum, INT32_MAX));
}

// ===========================================================================
// The computation
// ===========================================================================

class TKeyWordsComputation {
 public:
  explicit TKeyWordsComputation(T_WholeKeywordsHolder& holder) : h_(holder), kw_(*holder.fKWList) {}

  // Reads the key-words settings, once for the whole computation, and
  // zeroes the counters.
  void Start() {
    GetKeywordsSettings(kw_.Settings);
    settings_ = kw_.Settings;
    kw_.Settings.SetLanguage(h_.TextSettings_Language());
    h_.temp_words_examined = 0;
    h_.ref_corpus_and_KW_mismatch = 0;
    h_.temp_words_ignored_by_consistency = 0;
    h_.renamed_study_texts.clear();
    result_names_.Clear();
    languages_differ_shown_ = false;
    excel_text_number_ = 0;
    excel_.reset();
    if (h_.ExcelFile) excel_ = std::make_unique<TKWExcelSummary>(*h_.ExcelFile, h_.ResultsToExcelFilename);
  }

  void SetReference(TKWReferenceInput& ref) {
    ref_ = TListSide{ref.list, ref.tokens, 0};
    ref_lcid_ = ref.lcid;
    kw_.Settings.SetRcTokens(ref.tokens);
    kw_.SetCodepageAndUnicode(ref.list->OperatingInUnicode(), ref.list->Codepage);
  }

  // Compares one study list in memory with the reference list into the
  // key-word list. stop is set when a reference mismatch asks the run to
  // stop.
  bool ForOneText(TKWStudyInput& study, std::int32_t text_number, Byte ABatchMode, Byte AListType,
                  Byte Ahandle_amount, bool can_warn, bool& stop);

  std::int32_t ComputeKWPasses(TListSide& study, TListSide& ref, Byte handle_amount);

  T_WholeKeywordsHolder& Holder() const { return h_; }
  // The result name of the text compared last (its source text's name with
  // ".kws", made unique within the run) and whether it had to be renamed.
  const WideString& LastResultName() const { return last_result_name_; }
  bool LastRenamed() const { return last_renamed_; }
  // The summary sheets of the holder's workbook, when it has one.
  void WriteExcelSummary() {
    if (excel_) excel_->WriteKeyWordsSummarySheets();
  }

 private:
  // The steps of one study text, in their order.
  void BothListsInOneTextMode(TCVWordList& study, TCVWordList& ref);
  TListSide TakeStudyStatistics(TKWStudyInput& study, bool can_warn);
  bool LanguagesMatch(const fixed_lang_details_rec32& study_language);
  void ApplyTextSettings(std::int32_t study_tokens, Byte handle_amount);
  bool MismatchStopsTheRun(const TCVWordList& study);
  bool KeepTextResult(const TListSide& study, std::int32_t text_number, Byte ABatchMode, Byte AListType);
  void ClearTextResult();
  void ComputePlotsAfterKWs(Byte ABatchMode);
  void DropPlotsAndLinks();

  void KWPass(TListSide& walked, TListSide& other, bool second, const std::int32_t (&totals)[2]);
  void AddKeyWord(TKeyword_entry_rec& rec, std::int32_t row, bool second, TCVWordList& walked);

  T_WholeKeywordsHolder& h_;
  TKeyWordList& kw_;
  // The key-words settings as read when the computation started: every
  // text of a run is compared with the same thresholds.
  CV_keywords_settings_type32 settings_;
  TListSide ref_;
  std::uint32_t ref_lcid_ = 0;
  bool languages_differ_shown_ = false;
  TPValueMemo pvalues_;
  std::unordered_set<std::string> first_pass_rows_;
  // Settings of the text being compared.
  float max_p_ = 0;
  std::int32_t min_freq_ = 0;
  float min_pc_texts_ = 0;
  float min_log_ratio_ = 0;
  float min_bic_ = 0;
  bool exclude_negatives_ = false;
  bool full_lemma_ = false;
  // Result names are claimed when a text's result is kept, so that a batch
  // save writes under the very name the run reports.
  TPerTextNames result_names_;
  WideString last_result_name_;
  bool last_renamed_ = false;
  // The spreadsheet summary of a batch and the number of texts it holds.
  std::unique_ptr<TKWExcelSummary> excel_;
  std::int32_t excel_text_number_ = 0;
};

void TKeyWordsComputation::AddKeyWord(TKeyword_entry_rec& rec, std::int32_t row, bool second, TCVWordList& walked) {
  if (rec.negative != 0 && exclude_negatives_) return;
  const TWordlistEntry* e = walked.Item(row);
  WideString w = walked.PointerToWideString(e->data.w);
  WideString prefix = walked.PointerToWideString(e->data.prefix_or_tag);
  WideString suffix = walked.PointerToWideString(e->data.suffix);
  const std::string key = TripleKey(CollatorFor(kw_.GetLCID(), kw_.CompareFlags()), w, prefix, suffix);
  if (second && first_pass_rows_.count(key) != 0) return;
  rec.n_texts = e->data.n_files;
  rec.w = std::move(w);
  rec.prefix = std::move(prefix);
  rec.suffix = std::move(suffix);
  kw_.AddKeyword(std::move(rec));
  if (!second) first_pass_rows_.insert(key);
}

namespace {

// The number of texts that percent of n_texts is, cut to a whole number.
// The percentage comes from settings or a saved list and may be anything: it
// is held to 0..100 (not a number counts as 0) before the conversion, which
// would be undefined for a result beyond the integers.
std::int32_t TextsForPercent(std::int32_t n_texts, float percent) {
  const double pc = std::isnan(percent) ? 0.0 : std::clamp(static_cast<double>(percent), 0.0, 100.0);
  return static_cast<std::int32_t>(std::trunc(static_cast<double>(n_texts) * pc / 100.0));
}

}  // namespace

void TKeyWordsComputation::KWPass(TListSide& walked, TListSide& other, bool second,
                                  const std::int32_t (&totals)[2]) {
  h_.temp_wds_found_this_file = 0;
  h_.temp_wds_not_found_this_file = 0;
  h_.temp_words_ignored_by_consistency = 0;
  const std::int32_t threshold = second ? 0 : TextsForPercent(walked.n_texts, min_pc_texts_);
  TCVWordList& wl = *walked.list;
  TCVWordList& ol = *other.list;
  const TWordListLookup lookup(ol);
  TProgressClass* progress = ProgressObject();
  const std::int32_t rows = wl.Count();
  for (std::int32_t r = 0; r < rows; ++r) {
    if (progress && (r & 1023) == 0) progress->ThisPercent(static_cast<std::int32_t>(std::int64_t{r} * 100 / rows));
    MyYieldProcess();
    if (panic_mode >= 2) break;
    if (wl.GetJoinedElsewhere(r) && !full_lemma_) {
      kw_.Settings.SetLemmasMet(true);
      continue;
    }
    ++h_.temp_words_examined;
    const TWordlistEntry* e = wl.Item(r);
    if (e->data.n_files < threshold) {
      ++h_.temp_words_ignored_by_consistency;
      continue;
    }
    const std::int32_t f = wl.CorrectFreq(r, full_lemma_);
    if (f < min_freq_) continue;
    const std::int32_t found = lookup.Find(wl.PointerToWideString(e->data.w),
                                           wl.PointerToWideString(e->data.prefix_or_tag),
                                           wl.PointerToWideString(e->data.suffix));
    std::int32_t other_f = 0;
    if (found >= 0) {
      ++h_.temp_wds_found_this_file;
      other_f = ol.CorrectFreq(found, full_lemma_);
    } else {
      ++h_.temp_wds_not_found_this_file;
    }
    const std::int32_t freqs[2] = {second ? other_f : f, second ? f : other_f};
    TKeyword_entry_rec rec;
    KWStatsCalculated(std::span<const std::int32_t, 2>(freqs), std::span<const std::int32_t, 2>(totals), rec);
    if (pvalues_.Of(rec.keyness) > static_cast<double>(max_p_)) continue;
    if (rec.negative == 0 && !(rec.log_ratio >= min_log_ratio_ && rec.bic >= min_bic_)) continue;
    AddKeyWord(rec, r, second, wl);
  }
}

std::int32_t TKeyWordsComputation::ComputeKWPasses(TListSide& study, TListSide& ref, Byte handle_amount) {
  try {
    const std::int32_t before = kw_.Count();
    first_pass_rows_.clear();
    const std::int32_t totals[2] = {study.tokens, ref.tokens};
    TProgressClass* progress = ProgressObject();
    if (handle_amount == 1 && progress) progress->ProgressLongMessage(CVFirstPass);
    KWPass(study, ref, false, totals);
    const std::int32_t found1 = h_.temp_wds_found_this_file;
    const std::int32_t considered1 = found1 + h_.temp_wds_not_found_this_file;
    kw_.Settings.SetPercentFound(
        static_cast<std::int32_t>(std::nearbyint(found1 * 100.0 / std::max<std::int32_t>(1, considered1))));
    if (handle_amount == 1) {
      if (progress) progress->ProgressLongMessage(CVSecondPass);
      kw_.wds_considered_for_Dice = considered1;
      h_.temp_wds_found_this_file = 0;
      h_.temp_wds_not_found_this_file = 0;
      KWPass(ref, study, true, totals);
      kw_.wds_considered_second_pass = h_.temp_wds_found_this_file + h_.temp_wds_not_found_this_file;
      kw_.DiceCoefficient =
          Dice_Coefficient(h_.temp_wds_found_this_file, kw_.wds_considered_for_Dice, kw_.wds_considered_second_pass);
    } else {
      kw_.wds_considered_for_Dice = considered1;
      kw_.wds_considered_second_pass = considered1;
      kw_.DiceCoefficient = Dice_Coefficient(found1, considered1, considered1);
    }
    kw_.n_actually_obtained = kw_.Count();
    if (kw_.Count() > 0) {
      if (h_.Using_Lemmalist) kw_.CheckLemmas(false);
      if (h_.Using_Stoplist) kw_.CheckStops();
      kw_.TrimToMaxWanted(current_tool_var == 0 || current_tool_var == 2);
    }
    return kw_.Count() - before;
  } catch (...) {
    LogCaughtFailure("ComputeKWPasses");
    return -1;
  }
}

void TKeyWordsComputation::BothListsInOneTextMode(TCVWordList& study, TCVWordList& ref) {
  if (study.OperatingInUnicode() == ref.OperatingInUnicode()) return;
  if (!study.OperatingInUnicode()) study.ConvertToUnicode();
  if (!ref.OperatingInUnicode()) ref.ConvertToUnicode();
  kw_.SetCodepageAndUnicode(true, kw_.Codepage);
  study.EnsureAlphabeticalAscendingSort();
  ref.EnsureAlphabeticalAscendingSort();
  if (study.Count() > 0) study.DoASort(-1, 0, study.Count() - 1, false);
  if (ref.Count() > 0) ref.DoASort(-1, 0, ref.Count() - 1, false);
}

// The study statistics go to the key-word list; they give the number of
// study texts and the name the key words are said to come from.
TListSide TKeyWordsComputation::TakeStudyStatistics(TKWStudyInput& study, bool can_warn) {
  std::unique_ptr<TCVStatsList> stats = std::move(study.stats);
  if (!stats) stats = TCVStatsList::Create(&h_, &NewEntryOf<TStatsEntry>, CurrentSignature(current_tool_var));
  const std::int32_t count = stats->Count();
  const TListSide side{study.list, study.tokens, std::max<std::int32_t>(1, count)};
  const WideString first_name = count > 0 ? stats->Entry(0)->FullFileName() : WideString();
  kw_.SetKWStats(std::make_unique<TKeyWordStatsAdapter>(std::move(stats)));

  CV_keywords_settings_type32& s = kw_.Settings;
  min_pc_texts_ = settings_.MinPcTexts();
  s.SetSeveralTexts(count > 1);
  WideString source;
  if (count > 1) {
    const std::int32_t x = TextsForPercent(count, min_pc_texts_);
    if (can_warn && x >= 1) WillIgnoreEntriesNotInXYPercentOfTexts(global_own_HWnd, x, count, min_pc_texts_);
    source = WideString(WithoutExtension(first_name)) + WideString(CVEtc);
  } else if (count == 1) {
    source = first_name;
  } else {
    source = study.own_filename;
  }
  s.SetSourceTextName(WideView(source).substr(0, 260));
  kw_.n_texts_identified = count > 0;
  s.SetLanguage(study.language);
  return side;
}

// Key words need both lists in one language; the dialog is shown once per
// computation.
bool TKeyWordsComputation::LanguagesMatch(const fixed_lang_details_rec32& study_language) {
  if (PrimaryLanguage(study_language.LocaleId()) == PrimaryLanguage(ref_lcid_)) return true;
  if (Global_run_without_error_messages) {
    Global_FailureMessage = Format(CVCannotComputeXIfLangsDiffer, {CVKeywords});
  } else if (!languages_differ_shown_) {
    languages_differ_shown_ = true;
    DialogRequest request;
    request.text = Format(CVCannotComputeXIfLangsDiffer, {CVKeywords});
    request.kind = TMsgDlgType::mtError;
    CurrentDialogService().Show(request);
  }
  return false;
}

void TKeyWordsComputation::ApplyTextSettings(std::int32_t study_tokens, Byte handle_amount) {
  CV_keywords_settings_type32& s = kw_.Settings;
  s.SetMinPcTexts(settings_.MinPcTexts());
  s.SetMaxPValue(settings_.MaxPValue());
  s.SetMinFreq(std::max<std::int16_t>(settings_.MinFreq(), 0));
  s.SetMaxWanted(settings_.MaxWanted());
  s.SetExcludeNegatives(settings_.ExcludeNegatives());
  if (study_tokens < 600 && s.MinFreq() > 2) s.SetMinFreq(2);
  s.SetHandleAmount(handle_amount);
  max_p_ = s.MaxPValue();
  min_freq_ = s.MinFreq();
  min_pc_texts_ = s.MinPcTexts();
  min_log_ratio_ = s.MinLogRatio();
  min_bic_ = s.MinBIC();
  exclude_negatives_ = s.ExcludeNegatives();
  full_lemma_ = s.FullLemmaProcessing();
}

// Nothing of a study list of 100 rows or more in the reference list: most
// likely the wrong reference corpus (or a list of another language or
// format). Counted; true when the run is to stop (silent, or the user
// says so).
bool TKeyWordsComputation::MismatchStopsTheRun(const TCVWordList& study) {
  if (h_.temp_wds_found_this_file != 0 || study.Count() < 100) return false;
  ++h_.ref_corpus_and_KW_mismatch;
  if (Global_run_without_error_messages) return true;
  return RefCorpusAndKWMismatch(global_own_HWnd, kw_.Settings.SourceTextName(), 0,
                                static_cast<Single>(study.Count())) == mrYes;
}

// A compared text's result: notes and timing outside batch mode; in batch
// modes 1 and 2 the result is saved to the batch folder and the list
// emptied. False when the batch save failed.
bool TKeyWordsComputation::KeepTextResult(const TListSide& study, std::int32_t text_number, Byte ABatchMode,
                                          Byte AListType) {
  CV_keywords_settings_type32& s = kw_.Settings;
  last_result_name_ = result_names_.Claim(s.SourceTextName(), u".kws", &last_renamed_);
  if (ABatchMode > 0)
    h_.StartStandardNotes(Format(u"%d", {study.n_texts}), CVKeyWordList,
                          Format(CVBasedOnNmanyFiles, {static_cast<double>(study.n_texts)}));
  if (ABatchMode == 0) {
    if (kw_.Count() > 0) {
      ComputePlotsAfterKWs(ABatchMode);
    } else {
      ClearProcessTimes();
      TakeProcessTime(1);
      DropPlotsAndLinks();
    }
    h_.AddATimingNote(1);
    if (!GetFastMinimalProcessing(current_tool_var)) h_.AddATimingNote(TKWPlotList::kListType);
    return true;
  }
  if (ABatchMode > 2) return true;
  bool ok = true;
  if (AListType == 1 && kw_.Count() > 0) {
    ComputePlotsAfterKWs(ABatchMode);
    ok = BatchSaveToTempDir(h_, last_result_name_, text_number, h_.TotalTextsToProcess());
    if (ok && excel_) excel_->AddKeyWordsSheetOfText(kw_, ++excel_text_number_);
  }
  ClearTextResult();
  return ok;
}

// The plots of a text's key words, made when its source text is there (in
// batch mode a missing one is reported by ComputePlots); the key-word and
// plot times are kept apart.
void TKeyWordsComputation::ComputePlotsAfterKWs(Byte ABatchMode) {
  ClearProcessTimes();
  TakeProcessTime(1);
  CV_keywords_settings_type32& s = kw_.Settings;
  DropPlotsAndLinks();
  if (GetFastMinimalProcessing(current_tool_var)) return;
  if (ABatchMode > 0 || FileExists(s.SourceTextName())) h_.ComputePlots();
  if (s.PlotsComputed()) TakeProcessTime(TKWPlotList::kListType);
}

// Plots, links and clusters of an earlier text never travel with the key
// words of this one.
void TKeyWordsComputation::DropPlotsAndLinks() {
  kw_.Settings.SetPlotsComputed(false);
  kw_.Settings.SetLinksComputed(false);
  h_.fPlots->Reset();
  h_.fKWLinks->ClearButNotGridHeadings();
  h_.fClusterList->ClearButNotGridHeadings();
}

void TKeyWordsComputation::ClearTextResult() {
  if (IKeyWordStatsList* st = kw_.KWStats()) st->Clear();
  kw_.ClearButNotGridHeadings();
}

bool TKeyWordsComputation::ForOneText(TKWStudyInput& study, std::int32_t text_number, Byte ABatchMode, Byte AListType,
                                      Byte Ahandle_amount, bool can_warn, bool& stop) {
  TCVWordList& sl = *study.list;
  EnsureWordlistInWordOrder(sl);
  kw_.Settings.SetStudyTokens(study.tokens);
  BothListsInOneTextMode(sl, *ref_.list);
  TListSide side = TakeStudyStatistics(study, can_warn);

  bool ok = LanguagesMatch(study.language);
  if (ok) {
    ApplyTextSettings(study.tokens, Ahandle_amount);
    kw_.ClearButNotGridHeadings();
    ok = ComputeKWPasses(side, ref_, Ahandle_amount) >= 0;
    if (ok && MismatchStopsTheRun(sl)) {
      stop = true;
      ok = false;
    }
  }
  if (ok) return KeepTextResult(side, text_number, ABatchMode, AListType);
  ClearTextResult();
  return false;
}

// ===========================================================================
// Entry points
// ===========================================================================

bool ComputeKWsForLists(T_WholeKeywordsHolder& holder, TKWStudyInput& study, TKWReferenceInput& reference,
                        Byte Ahandle_amount, bool can_warn_about_consistency, bool& stop) {
  if (!holder.KWs() || !study.list || !reference.list) return false;
  stop = false;
  TKeyWordsComputation c(holder);
  c.Start();
  EnsureWordlistInWordOrder(*reference.list);
  c.SetReference(reference);
  holder.KWs()->Settings.SetRefCorpusName(WideView(reference.filename).substr(0, 260));
  // Lists compared in memory are shown as those read from files are.
  holder.SetComputationHeadings();
  if (IKeyWordStatsList* st = holder.KWs()->KWStats()) st->Clear();
  return c.ForOneText(study, 0, 0, 1, Ahandle_amount, can_warn_about_consistency, stop);
}

namespace {

std::unique_ptr<T_WholeWordlistHolder> NewWordlistHolder(T_WholeKeywordsHolder& h) {
  return std::make_unique<T_WholeWordlistHolder>(0, h.TextTranslateTagHandler, h.TextTagHandler, h.Using_Lemmalist,
                                                 h.Using_Stoplist, TOnFileInformation{}, TOnMainListEntriesKnown{},
                                                 h.OnGetCentreOfMainForm());
}

// A copy of a statistics list through its stream (the word-list holder
// keeps its own).
std::unique_ptr<TCVStatsList> CopyOfStats(TCVStatsList& from, TCVBaseHolder* owner) {
  auto copy = TCVStatsList::Create(owner, &NewEntryOf<TStatsEntry>, CurrentSignature(current_tool_var));
  TMemoryStream m;
  if (!from.SaveToStream(m)) return copy;
  m.SetPosition(0);
  if (!copy->ReadFromStream(m)) copy = TCVStatsList::Create(owner, &NewEntryOf<TStatsEntry>, CurrentSignature(current_tool_var));
  return copy;
}

bool ReadWordlistFile(T_WholeWordlistHolder& holder, WideView name) {
  const std::string where = "ComputeKWs: reading the word list " + Utf16ToUtf8(name);
  return GuardedCall(where, false, [&] { return holder.ReadWholeFromFile(name, 0); });
}

bool IsStudyZipArchive(WideView name) { return FileExists(name) && IsZipFile(PathFromWide(name)); }

// Each zip archive among the names counts its entries.
std::int32_t TextsToProcess(const std::vector<WideString>& fnames) {
  std::int32_t total = static_cast<std::int32_t>(fnames.size());
  for (const WideString& f : fnames)
    if (IsStudyZipArchive(f))
      total += std::max<std::int32_t>(0, static_cast<std::int32_t>(ZipEntryCount(PathFromWide(f))) - 1);
  return total;
}

void ReportReferenceNotRead(WideView ref_corpus_name) {
  if (Global_run_without_error_messages)
    Global_FailureMessage = Format(CVFailedToReadX, {ref_corpus_name});
  else if (!FileExists(ref_corpus_name))
    FailedToFind(global_own_HWnd, ref_corpus_name);
  else if (!IsADataFileForTool(ref_corpus_name, 0))
    InvalidFileForTool(global_own_HWnd, ref_corpus_name, 0);
  else
    FailedToRead(global_own_HWnd, ref_corpus_name);
}

// The options of a ComputeKWs call that every study text uses.
struct TKWRunOptions {
  Byte batch_mode = 0;
  Byte handle_amount = 0;
  Byte list_type = 0;
  bool can_warn_about_consistency = false;
};

// The files of one ComputeKWs call: the reference word-list file, then each
// study word-list file or each entry of a zip archive of them, every one
// read by a word-list holder of its own and compared by the computation.
class TKeyWordsFileRun {
 public:
  TKeyWordsFileRun(TKeyWordsComputation& c, const TKWRunOptions& options, TProgressClass* progress)
      : c_(c), h_(c.Holder()), options_(options), progress_(progress) {}

  // Reads the reference word-list file into ref_holder (which must live as
  // long as its list is compared with) and gives its list to the
  // computation; the key-word settings then name the study files and the
  // reference. False, reported, when it cannot be read.
  bool ReadReference(T_WholeWordlistHolder& ref_holder, WideView ref_corpus_name,
                     const std::vector<WideString>& fnames);

  // Compares the study texts in order while each succeeds and nothing stops
  // the run. zip_failure: a study zip archive was not handled to its end.
  bool AllStudyTexts(const std::vector<WideString>& fnames, bool& zip_failure);

  bool Stopped() const { return stop_; }
  std::int32_t TextsHandled() const { return texts_handled_; }
  std::int32_t ResultCount() const { return static_cast<std::int32_t>(result_names_.size()); }

 private:
  void StoreStudyFilenames(const std::vector<WideString>& fnames);
  bool ComputeKWsForStudyFile(WideView name);
  bool ComputeKWsForZipFile(WideView name);
  void ReportBatchCreating() const;
  bool ReadStudyEntry(const std::filesystem::path& archive, const TZipEntryInfo& entry,
                      T_WholeWordlistHolder& study_holder);
  bool ZipBatchResultsOf(WideView archive_name);
  bool CompareStudyHolder(T_WholeWordlistHolder& study_holder, WideView name, std::int32_t text_number);
  void WarnAboutTheText();

  TKeyWordsComputation& c_;
  T_WholeKeywordsHolder& h_;
  const TKWRunOptions options_;
  TProgressClass* const progress_;
  bool stop_ = false;
  std::int32_t texts_handled_ = 0;
  std::vector<WideString> result_names_;
};

bool TKeyWordsFileRun::ReadReference(T_WholeWordlistHolder& ref_holder, WideView ref_corpus_name,
                                     const std::vector<WideString>& fnames) {
  if (progress_) progress_->ProgressLongMessage(ref_corpus_name);
  if (!ReadWordlistFile(ref_holder, ref_corpus_name)) {
    ReportReferenceNotRead(ref_corpus_name);
    return false;
  }
  h_.SetTextSettings(ref_holder.TextSettings());
  TKWReferenceInput ref;
  ref.list = ref_holder.GetWordList(0);
  ref.lcid = ref_holder.TextSettings().LocaleId();
  ref.filename = WideString(ref_corpus_name);
  EnsureWordlistInWordOrder(*ref.list);
  ref.tokens = KWTokensOf(*ref.list, &ref_holder.Stats());
  c_.SetReference(ref);
  StoreStudyFilenames(fnames);
  h_.KWs()->Settings.SetRefCorpusName(ref_corpus_name.substr(0, 260));
  return true;
}

void TKeyWordsFileRun::StoreStudyFilenames(const std::vector<WideString>& fnames) {
  WideString joined;
  for (const WideString& f : fnames) {
    if (!joined.empty()) joined += u",";
    joined += f;
    if (joined.size() > 222) break;
  }
  h_.KWs()->Settings.SetStudyFilenames(WideView(joined).substr(0, 222));
}

bool TKeyWordsFileRun::AllStudyTexts(const std::vector<WideString>& fnames, bool& zip_failure) {
  bool ok = true;
  for (std::size_t i = 0; i < fnames.size() && ok && panic_mode == 0 && !stop_; ++i) {
    const WideString& name = fnames[i];
    if (IsStudyZipArchive(name)) {
      const bool entries_ok = ComputeKWsForZipFile(name);
      zip_failure = !entries_ok;
      ok = entries_ok && ZipBatchResultsOf(name);
      Yikes();
    } else {
      ok = ComputeKWsForStudyFile(name);
    }
  }
  return ok;
}

bool TKeyWordsFileRun::ComputeKWsForStudyFile(WideView name) {
  const std::int32_t total = h_.TotalTextsToProcess();
  if (options_.batch_mode == 0 && progress_ && total > 0) progress_->OverallPercent(texts_handled_ * 100 / total);
  MyYieldProcessNow();  // every study list, whatever the hook's interval
  auto study_holder = NewWordlistHolder(h_);
  if (progress_) progress_->ProgressLongMessage(name);
  if (!FileExists(name) || !ReadWordlistFile(*study_holder, name)) return false;
  ++texts_handled_;
  const bool ok = CompareStudyHolder(*study_holder, name, texts_handled_ - 1);
  if (ok && options_.batch_mode == 0 && !Global_run_without_error_messages && panic_mode == 0) WarnAboutTheText();
  return ok;
}

// Study lists whose lemmas were not used, or most of whose words the
// reference lacks, may be the wrong lists: the user is told.
void TKeyWordsFileRun::WarnAboutTheText() {
  const CV_keywords_settings_type32& s = h_.KWs()->Settings;
  if (s.LemmasMet() && !s.FullLemmaProcessing()) NotLemmaProcessingButLemmasFound(global_own_HWnd);
  if (s.HandleAmount() == 0 && s.PercentFound() < 50)
    KeyWordsFoundLessThanNPercentMatches(global_own_HWnd, s.PercentFound());
}

// A batch run's caller is told what is being made of an archive of study
// lists and how many texts there are in all.
void TKeyWordsFileRun::ReportBatchCreating() const {
  if (options_.batch_mode == 0 || !BatchProcs.OnBatchFileNameAndMaxN) return;
  BatchProcs.OnBatchFileNameAndMaxN(BatchProcs.ZipShortFilename, CVCreating, h_.TotalTextsToProcess());
}

bool TKeyWordsFileRun::ComputeKWsForZipFile(WideView name) {
  const std::filesystem::path archive = PathFromWide(name);
  const auto entries = ZipEntries(archive);
  bool zip_ok = !entries.empty();
  if (zip_ok) ReportBatchCreating();
  MyYieldProcess();
  for (std::size_t k = 0; k < entries.size() && zip_ok && !stop_ && panic_mode == 0; ++k) {
    MyYieldProcess();
    if (entries[k].is_directory) continue;
    auto study_holder = NewWordlistHolder(h_);
    if (progress_) progress_->ProgressLongMessage(entries[k].name);
    if (!ReadStudyEntry(archive, entries[k], *study_holder)) return false;
    ++texts_handled_;
    zip_ok = CompareStudyHolder(*study_holder, WideString(name) + u"|" + entries[k].name, texts_handled_ - 1);
  }
  return zip_ok;
}

// The entry's first bytes are the check record, the rest the word-list
// file's body. The entry is inflated only as far as it is read: one whose
// check record is no word list's costs its first 57 bytes, however much it
// would inflate to, and the run stops there.
bool TKeyWordsFileRun::ReadStudyEntry(const std::filesystem::path& archive, const TZipEntryInfo& entry,
                                      T_WholeWordlistHolder& study_holder) {
  const std::string where = "ComputeKWs: reading the word list " + archive.string() + "|" + Utf16ToUtf8(entry.name);
  TZipEntryStream in(archive, entry.index);
  in.SetSourceName(archive.string() + "|" + Utf16ToUtf8(entry.name));
  if (!study_holder.StartReadFromStreamAs(in, tool_wordlist)) {
    std::string why = "its check record " + ForeignSignatureReason(study_holder.fCheck.Signature(), tool_wordlist);
    if (!in.Ok())
      why = "the entry cannot be read (damaged, or larger than the cap on zip entries)";
    else if (in.Position() < static_cast<std::int64_t>(TCheckSignature::kSize))
      why = "shorter than its 57-byte check record";
    if (keeping_log) AddToLogFile(where + ": not read as a list file: " + why);
    return false;
  }
  return GuardedCall(where, false, [&] { return study_holder.ReadWholeFromStream(in) && in.Ok(); });
}

// Batch modes 2 and up zip the results of each study archive after it.
bool TKeyWordsFileRun::ZipBatchResultsOf(WideView archive_name) {
  if (options_.batch_mode < 2 || options_.list_type != 1 || !BatchProcs.Zip_Too) return true;
  const WideString base(WithoutExtension(NamePart(archive_name)));
  return BatchZipFromTempDir(h_, u".kws", base, ResultCount());
}

// One study word list read by a holder: compared, and its result named.
bool TKeyWordsFileRun::CompareStudyHolder(T_WholeWordlistHolder& study_holder, WideView name,
                                          std::int32_t text_number) {
  TKWStudyInput in;
  in.list = study_holder.GetWordList(0);
  in.stats = CopyOfStats(study_holder.Stats(), &h_);
  in.tokens = KWTokensOf(*in.list, in.stats.get());
  in.language = study_holder.TextSettings().Language();
  in.own_filename = WideString(name);
  if (!c_.ForOneText(in, text_number, options_.batch_mode, options_.list_type, options_.handle_amount,
                     options_.can_warn_about_consistency, stop_))
    return false;
  const WideString& source = h_.KWs()->Settings.SourceTextName();
  const WideString& result = c_.LastResultName();
  if (c_.LastRenamed()) {
    h_.renamed_study_texts.emplace_back(WideString(NamePart(source)), result);
    AddToLogFile(Format(u"study text %s renamed %s", {source, result}));
  }
  result_names_.push_back(result);
  return true;
}

}  // namespace

namespace {
constexpr int kWordColumn = 1;
}  // namespace

void T_WholeKeywordsHolder::SetComputationHeadings() {
  // A customised layout keeps its own widths and columns.
  if (!ReplaceWithStandardHeadings(fKWList.get(), HolderListType()) && fKWList && fKWList->GridHeadings()) {
    SetColumnToPrintMeasure(*fKWList, kWordColumn, current_tool_var);
    SetDefaultColumnVisibility(*fKWList->GridHeadings());
  }
  ReplaceWithStandardHeadings(fPlots.get(), TKWPlotList::kListType);
  ReplaceWithStandardHeadings(fKWLinks.get(), TKWLinkList::kListType);
  ReplaceWithStandardHeadings(fClusterList.get(), TKWClusterList::kListType);
}

bool T_WholeKeywordsHolder::ComputeKWs(const std::vector<WideString>& fnames, WideView ref_corpus_name,
                                       WideView /*batch_filename*/, Byte ABatchMode, Byte Ahandle_amount,
                                       Byte AListType, bool can_warn_about_consistency, bool& zip_failure) {
  if (!fKWList) return false;
  Global_FailureMessage.clear();
  zip_failure = false;
  StartTiming();
  const TScopedValue<Byte> batch_mode(Global_batch_mode, ABatchMode);
  SetTotalTextsToProcess(TextsToProcess(fnames));

  TKeyWordsComputation c(*this);
  c.Start();
  if (fnames.empty() || !FileExists(fnames.front()) || !FileExists(ref_corpus_name)) {
    // A bare false at once; the log says which list was missing, so that a
    // caller can tell its user.
    if (keeping_log) {
      if (fnames.empty()) AddToLogFile(std::string_view("ComputeKWs: no study word list named"));
      for (WideView name : {fnames.empty() ? WideView() : WideView(fnames.front()), ref_corpus_name})
        if (!name.empty() && !FileExists(name))
          AddToLogFile("ComputeKWs: " + Utf16ToUtf8(name) + ": no such word-list file");
    }
    return false;
  }

  const TScopedValue<bool> busy(Global_Busy_Dont_Show_Data, true);
  TKeyWordsFileRun run(c, TKWRunOptions{ABatchMode, Ahandle_amount, AListType, can_warn_about_consistency},
                       ProgressObject());
  // The reference holder lives as long as its list is used.
  std::unique_ptr<T_WholeWordlistHolder> ref_holder = NewWordlistHolder(*this);
  if (!run.ReadReference(*ref_holder, ref_corpus_name, fnames)) return false;
  if (panic_mode > 1) return false;

  SetComputationHeadings();
  if (IKeyWordStatsList* st = fKWList->KWStats()) st->Clear();
  const bool ok = run.AllStudyTexts(fnames, zip_failure);
  if (ABatchMode == 0)
    StartStandardNotes(u"0", CVKeyWordList, Format(CVBasedOnNmanyFiles, {static_cast<double>(run.TextsHandled())}));

  bool result = ok && !run.Stopped();
  if (AListType == 1 && panic_mode <= 1 && ABatchMode == 1 && BatchProcs.Zip_Too && result)
    result = BatchZipFromTempDir(*this, u".kws", BatchProcs.ZipShortFilename, run.ResultCount());
  if (result && ABatchMode >= 1) c.WriteExcelSummary();
  return result;
}

}  // namespace cv7
