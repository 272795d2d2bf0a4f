// The key-word computation (see keywords_compute.h).
#include "keywords/keywords_compute.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "list_foundation/batch_procs.h"
#include "list_foundation/centred_dialogs.h"
#include "list_foundation/corvan_minimal_progress.h"
#include "platform/collation.h"
#include "platform/format.h"
#include "platform/stream.h"
#include "platform/unicode.h"
#include "platform/zip_archive.h"
#include "stats_headings_dialogs/association_stats.h"
#include "stats_headings_dialogs/corvan_error_dlgs_1.h"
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

namespace fs = std::filesystem;

fs::path PathOf(WideView name) { return fs::path(Utf16ToUtf8(name)); }

bool FileExists(WideView name) {
  std::error_code ec;
  return !name.empty() && fs::is_regular_file(PathOf(name), ec);
}

WideString NameWithoutFolder(WideView name) {
  const std::size_t cut = name.find_last_of(u"/\\|");
  return WideString(cut == WideView::npos ? name : name.substr(cut + 1));
}

WideString NameWithoutExtension(WideView name) {
  const WideString base = NameWithoutFolder(name);
  const std::size_t dot = base.rfind(u'.');
  const std::size_t folder_len = name.size() - base.size();
  return WideString(name.substr(0, folder_len + (dot == WideString::npos ? base.size() : dot)));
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

  // ComputeKWs step 2: settings and counters.
  void Start() {
    GetKeywordsSettings(kw_.Settings);
    kw_.Settings.SetLanguage(h_.TextSettings_Language());
    h_.temp_words_examined = 0;
    h_.ref_corpus_and_KW_mismatch = 0;
    h_.temp_words_ignored_by_consistency = 0;
    h_.renamed_study_texts.clear();
    texts_handled_ = 0;
    results_ = 0;
    languages_differ_shown_ = false;
    result_names_.clear();
    names_.Clear();
  }

  void SetReference(TKWReferenceInput& ref) {
    ref_ = TListSide{ref.list, ref.tokens, 0};
    ref_lcid_ = ref.lcid;
    kw_.Settings.SetRcTokens(ref.tokens);
    kw_.SetCodepageAndUnicode(ref.list->OperatingInUnicode(), ref.list->Codepage);
  }

  // ComputeKWsForOneText from step 1, with the study list in memory.
  bool ForOneText(TKWStudyInput& study, std::int32_t text_number, Byte ABatchMode, Byte AListType,
                  Byte Ahandle_amount, bool can_warn, bool& stop);

  std::int32_t ComputeKWPasses(TListSide& study, TListSide& ref, Byte handle_amount);

  T_WholeKeywordsHolder& h_;
  TKeyWordList& kw_;
  TListSide ref_;
  std::uint32_t ref_lcid_ = 0;
  std::int32_t texts_handled_ = 0;
  std::int32_t results_ = 0;
  bool languages_differ_shown_ = false;
  std::vector<WideString> result_names_;
  TPerTextNames names_;

 private:
  void KWPass(TListSide& walked, TListSide& other, bool second, const std::int32_t (&totals)[2]);
  void AddKeyWord(TKeyword_entry_rec& rec, std::int32_t row, bool second, TCVWordList& walked);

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

void TKeyWordsComputation::KWPass(TListSide& walked, TListSide& other, bool second,
                                  const std::int32_t (&totals)[2]) {
  h_.temp_wds_found_this_file = 0;
  h_.temp_wds_not_found_this_file = 0;
  h_.temp_words_ignored_by_consistency = 0;
  const std::int32_t threshold =
      second ? 0 : static_cast<std::int32_t>(std::trunc(static_cast<double>(walked.n_texts) * min_pc_texts_ / 100.0));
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
    return -1;
  }
}

bool TKeyWordsComputation::ForOneText(TKWStudyInput& study, std::int32_t text_number, Byte ABatchMode,
                                      Byte AListType, Byte Ahandle_amount, bool can_warn, bool& stop) {
  TCVWordList& sl = *study.list;
  TCVWordList& rl = *ref_.list;
  EnsureWordlistInWordOrder(sl);
  CV_keywords_settings_type32& s = kw_.Settings;
  s.SetStudyTokens(study.tokens);

  // Both lists in one text mode.
  if (sl.OperatingInUnicode() != rl.OperatingInUnicode()) {
    if (!sl.OperatingInUnicode()) sl.ConvertToUnicode();
    if (!rl.OperatingInUnicode()) rl.ConvertToUnicode();
    kw_.SetCodepageAndUnicode(true, kw_.Codepage);
    sl.EnsureAlphabeticalAscendingSort();
    rl.EnsureAlphabeticalAscendingSort();
    if (sl.Count() > 0) sl.DoASort(-1, 0, sl.Count() - 1, false);
    if (rl.Count() > 0) rl.DoASort(-1, 0, rl.Count() - 1, false);
  }

  // The study statistics go to the key-word list.
  std::unique_ptr<TCVStatsList> stats = std::move(study.stats);
  if (!stats) stats = TCVStatsList::Create(&h_, &NewEntryOf<TStatsEntry>, CurrentSignature(current_tool_var));
  const std::int32_t count = stats->Count();
  TListSide side{&sl, study.tokens, std::max<std::int32_t>(1, count)};
  if (count == 0 && study.stats == nullptr) side.n_texts = 1;
  WideString first_name = count > 0 ? stats->Entry(0)->FullFileName() : WideString();
  kw_.SetKWStats(std::make_unique<TKeyWordStatsAdapter>(std::move(stats)));

  min_pc_texts_ = 0;
  {
    CV_keywords_settings_type32 fresh;
    GetKeywordsSettings(fresh);
    min_pc_texts_ = fresh.MinPcTexts();
  }
  s.SetSeveralTexts(count > 1);
  WideString source;
  if (count > 1) {
    const std::int32_t x = static_cast<std::int32_t>(std::trunc(count * static_cast<double>(min_pc_texts_) / 100.0));
    if (can_warn && x >= 1) WillIgnoreEntriesNotInXYPercentOfTexts(global_own_HWnd, x, count, min_pc_texts_);
    source = NameWithoutExtension(first_name) + WideString(CVEtc);
  } else if (count == 1) {
    source = first_name;
  } else {
    source = study.own_filename;
  }
  s.SetSourceTextName(WideView(source).substr(0, 260));
  kw_.n_texts_identified = count > 0;
  s.SetLanguage(study.language);

  bool ok = true;
  if (PrimaryLanguage(study.language.LocaleId()) != PrimaryLanguage(ref_lcid_)) {
    if (Global_run_without_error_messages) {
      Global_FailureMessage = Format(CVCannotComputeXIfLangsDiffer, {CVKeywords});
    } else if (!languages_differ_shown_) {
      languages_differ_shown_ = true;
      DialogRequest request;
      request.text = Format(CVCannotComputeXIfLangsDiffer, {CVKeywords});
      request.kind = TMsgDlgType::mtError;
      CurrentDialogService().Show(request);
    }
    ok = false;
  }

  if (ok) {
    CV_keywords_settings_type32 fresh;
    GetKeywordsSettings(fresh);
    s.SetMinPcTexts(fresh.MinPcTexts());
    s.SetMaxPValue(fresh.MaxPValue());
    s.SetMinFreq(std::max<std::int16_t>(fresh.MinFreq(), 0));
    s.SetMaxWanted(fresh.MaxWanted());
    s.SetExcludeNegatives(fresh.ExcludeNegatives());
    if (study.tokens < 600 && s.MinFreq() > 2) s.SetMinFreq(2);
    s.SetHandleAmount(Ahandle_amount);
    max_p_ = s.MaxPValue();
    min_freq_ = s.MinFreq();
    min_pc_texts_ = s.MinPcTexts();
    min_log_ratio_ = s.MinLogRatio();
    min_bic_ = s.MinBIC();
    exclude_negatives_ = s.ExcludeNegatives();
    full_lemma_ = s.FullLemmaProcessing();

    kw_.ClearButNotGridHeadings();
    ok = ComputeKWPasses(side, ref_, Ahandle_amount) >= 0;

    // Nothing of the study list in the reference list: most likely the
    // wrong reference corpus (or a list of another language or format).
    if (ok && h_.temp_wds_found_this_file == 0 && sl.Count() >= 100) {
      ++h_.ref_corpus_and_KW_mismatch;
      bool stop_now = Global_run_without_error_messages;
      if (!stop_now)
        stop_now = RefCorpusAndKWMismatch(global_own_HWnd, s.SourceTextName(), 0, static_cast<Single>(sl.Count())) ==
                   mrYes;
      if (stop_now) {
        stop = true;
        ok = false;
      }
    }
  }

  if (ok) {
    if (ABatchMode > 0)
      h_.StartStandardNotes(Format(u"%d", {side.n_texts}), CVKeyWordList,
                            Format(CVBasedOnNmanyFiles, {static_cast<double>(side.n_texts)}));
    if (ABatchMode == 0) {
      ClearProcessTimes();
      TakeProcessTime(1);
      s.SetPlotsComputed(false);
      h_.AddATimingNote(1);
    } else if (ABatchMode <= 2) {
      if (AListType == 1 && kw_.Count() > 0) {
        ClearProcessTimes();
        TakeProcessTime(1);
        ok = BatchSaveToTempDir(h_, s.SourceTextName(), text_number, h_.TotalTextsToProcess());
      }
      if (IKeyWordStatsList* st = kw_.KWStats()) st->Clear();
      kw_.ClearButNotGridHeadings();
    }
  } else {
    if (IKeyWordStatsList* st = kw_.KWStats()) st->Clear();
    kw_.ClearButNotGridHeadings();
  }
  return ok;
}

// ===========================================================================
// Entry points
// ===========================================================================

bool ComputeKWsForLists(T_WholeKeywordsHolder& holder, TKWStudyInput& study, TKWReferenceInput& reference,
                        Byte Ahandle_amount, bool can_warn_about_consistency, bool& stop) {
  if (!holder.KWs() || !study.list || !reference.list) return false;
  stop = false;
  panic_mode = 0;
  TKeyWordsComputation c(holder);
  c.Start();
  EnsureWordlistInWordOrder(*reference.list);
  c.SetReference(reference);
  holder.KWs()->Settings.SetRefCorpusName(WideView(reference.filename).substr(0, 260));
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
  try {
    return holder.ReadWholeFromFile(name, 0);
  } catch (...) {
    return false;
  }
}

}  // namespace

bool T_WholeKeywordsHolder::ComputeKWs(const std::vector<WideString>& fnames, WideView ref_corpus_name,
                                       WideView /*batch_filename*/, Byte ABatchMode, Byte Ahandle_amount,
                                       Byte AListType, bool can_warn_about_consistency, bool& zip_failure) {
  if (!fKWList) return false;
  Global_FailureMessage.clear();
  zip_failure = false;
  StartTiming();
  panic_mode = 0;
  Global_batch_mode = ABatchMode;
  std::int32_t total = static_cast<std::int32_t>(fnames.size());
  for (const WideString& f : fnames)
    if (FileExists(f) && IsZipFile(PathOf(f))) total += std::max<std::int32_t>(0, static_cast<std::int32_t>(ZipEntryCount(PathOf(f))) - 1);
  SetTotalTextsToProcess(total);

  TKeyWordsComputation c(*this);
  c.Start();
  if (fnames.empty() || !FileExists(fnames.front()) || !FileExists(ref_corpus_name)) return false;

  struct BusyGuard {
    ~BusyGuard() { Global_Busy_Dont_Show_Data = false; }
  } busy_guard;
  Global_Busy_Dont_Show_Data = true;

  // The reference corpus. Its holder lives as long as its list is used.
  std::unique_ptr<T_WholeWordlistHolder> ref_holder = NewWordlistHolder(*this);
  TProgressClass* progress = ProgressObject();
  if (progress) progress->ProgressLongMessage(ref_corpus_name);
  TKWReferenceInput ref;
  if (ReadWordlistFile(*ref_holder, ref_corpus_name)) {
    SetTextSettings(ref_holder->TextSettings());
    ref.list = ref_holder->GetWordList(0);
    ref.lcid = ref_holder->TextSettings().LocaleId();
    ref.filename = WideString(ref_corpus_name);
    EnsureWordlistInWordOrder(*ref.list);
    ref.tokens = KWTokensOf(*ref.list, &ref_holder->Stats());
    c.SetReference(ref);
    WideString joined;
    for (const WideString& f : fnames) {
      if (!joined.empty()) joined += u",";
      joined += f;
      if (joined.size() > 222) break;
    }
    fKWList->Settings.SetStudyFilenames(WideView(joined).substr(0, 222));
    fKWList->Settings.SetRefCorpusName(ref_corpus_name.substr(0, 260));
  } else {
    if (Global_run_without_error_messages)
      Global_FailureMessage = Format(CVFailedToReadX, {ref_corpus_name});
    else if (!FileExists(ref_corpus_name))
      FailedToFind(global_own_HWnd, ref_corpus_name);
    else if (!IsADataFileForTool(ref_corpus_name, 0))
      InvalidFileForTool(global_own_HWnd, ref_corpus_name, 0);
    else
      FailedToRead(global_own_HWnd, ref_corpus_name);
    return false;
  }
  if (panic_mode > 1) return false;

  bool ok = true;
  bool stop = false;
  if (IKeyWordStatsList* st = fKWList->KWStats()) st->Clear();

  // One study word list read by a holder: compare it.
  auto compare_one = [&](T_WholeWordlistHolder& study_holder, WideView name, std::int32_t text_number) {
    TKWStudyInput in;
    in.list = study_holder.GetWordList(0);
    in.stats = CopyOfStats(study_holder.Stats(), this);
    in.tokens = KWTokensOf(*in.list, in.stats.get());
    in.language = study_holder.TextSettings().Language();
    in.own_filename = WideString(name);
    const bool done = c.ForOneText(in, text_number, ABatchMode, AListType, Ahandle_amount,
                                   can_warn_about_consistency, stop);
    if (done) {
      bool renamed = false;
      const WideString result = c.names_.Claim(fKWList->Settings.SourceTextName(), u".kws", &renamed);
      if (renamed) {
        renamed_study_texts.emplace_back(NameWithoutFolder(fKWList->Settings.SourceTextName()), result);
        AddToLogFile(Format(u"study text %s renamed %s", {fKWList->Settings.SourceTextName(), result}));
      }
      c.result_names_.push_back(result);
      ++c.results_;
    }
    return done;
  };

  for (std::size_t i = 0; i < fnames.size() && ok && panic_mode == 0 && !stop; ++i) {
    const WideString& name = fnames[i];
    if (FileExists(name) && IsZipFile(PathOf(name))) {
      // The study lists inside a zip archive.
      const auto entries = ZipEntries(PathOf(name));
      bool zip_ok = !entries.empty();
      MyYieldProcess();
      for (std::size_t k = 0; k < entries.size() && zip_ok && !stop && panic_mode == 0; ++k) {
        MyYieldProcess();
        if (entries[k].is_directory) continue;
        std::vector<std::uint8_t> bytes;
        auto study_holder = NewWordlistHolder(*this);
        if (progress) progress->ProgressLongMessage(entries[k].name);
        if (!ReadZipEntry(PathOf(name), entries[k].index, bytes, std::int64_t{1} << 31) || bytes.size() < TCheckSignature::kSize) {
          zip_ok = false;
          break;
        }
        TMemoryStream m(std::move(bytes));
        bool read = m.TryReadBuffer(study_holder->fCheck.data(), TCheckSignature::kSize);
        try {
          read = read && study_holder->ReadWholeFromStream(m);
        } catch (...) {
          read = false;
        }
        if (!read) {
          zip_ok = false;
          break;
        }
        ++c.texts_handled_;
        zip_ok = compare_one(*study_holder, name + u"|" + entries[k].name, c.texts_handled_ - 1);
      }
      zip_failure = !zip_ok;
      ok = zip_ok;
      if (ok && ABatchMode >= 2 && AListType == 1 && BatchProcs.Zip_Too) {
        const WideString base = NameWithoutExtension(NameWithoutFolder(name));
        ok = BatchZipFromTempDir(*this, u".kws", base, static_cast<std::int32_t>(c.result_names_.size()));
      }
      Yikes();
      continue;
    }
    if (ABatchMode == 0 && progress && total > 0) progress->OverallPercent(c.texts_handled_ * 100 / total);
    MyYieldProcessNow();  // every study list, whatever the hook's interval
    auto study_holder = NewWordlistHolder(*this);
    if (progress) progress->ProgressLongMessage(name);
    if (!FileExists(name) || !ReadWordlistFile(*study_holder, name)) {
      ok = false;
      break;
    }
    ++c.texts_handled_;
    ok = compare_one(*study_holder, name, c.texts_handled_ - 1);
    if (ok && ABatchMode == 0 && !Global_run_without_error_messages && panic_mode == 0) {
      const CV_keywords_settings_type32& s = fKWList->Settings;
      if (s.LemmasMet() && !s.FullLemmaProcessing()) NotLemmaProcessingButLemmasFound(global_own_HWnd);
      if (s.HandleAmount() == 0 && s.PercentFound() < 50)
        KeyWordsFoundLessThanNPercentMatches(global_own_HWnd, s.PercentFound());
    }
  }

  if (ABatchMode == 0)
    StartStandardNotes(u"0", CVKeyWordList, Format(CVBasedOnNmanyFiles, {static_cast<double>(c.texts_handled_)}));

  bool result = ok && !stop;
  if (AListType == 1 && panic_mode <= 1 && ABatchMode == 1 && BatchProcs.Zip_Too && result)
    result = BatchZipFromTempDir(*this, u".kws", BatchProcs.ZipShortFilename,
                                 static_cast<std::int32_t>(c.result_names_.size()));
  return result;
}

}  // namespace cv7
