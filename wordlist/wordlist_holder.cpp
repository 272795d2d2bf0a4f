// The word-list holder: creation, its lists, notes, headings, merging and
// what it answers its tree and its word lists. The computation is in
// wordlist_compute.cpp, the list file and the text export in
// wordlist_file.cpp.
#include "wordlist/wordlist_holder.h"

#include <algorithm>
#include <climits>

#include "list_foundation/headings_u.h"
#include "platform/code_pages.h"
#include "platform/date_time.h"
#include "platform/format.h"
#include "platform/locales.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/my_types.h"
#include "suite/general/mykpsmall.h"
#include "suite/general/myunicodenew.h"
#include "suite/general/resource_strings.h"
#include "suite/settings/ravelbank.h"

namespace cv7 {

namespace {

constexpr WideView kWordlistSettingsCaption = u"Word list settings";
constexpr WideView kStopTypesRemoved = u"stop list types removed: %d";
constexpr WideView kStopTokensRemoved = u"stop list tokens removed: %d";
constexpr WideView kFrequencyRange = u"frequency: minimum %d, maximum %d";
constexpr WideView kTextsRange = u"texts: minimum %d, maximum %d";
constexpr WideView kWordLengthRange = u"word length: minimum %d, maximum %d";
constexpr WideView kTagIsWord = u"tag treatment: the tag is the word";
// Format fills the placeholders in order, so the argument list in AddSettingsNotes must keep this
// sequence: smallest size, largest size, percentage, stop count. The %.2f takes a double, which is
// why the percentage is cast there.
constexpr WideView kClusterNote = u"clusters of %d to %d words; excluded above %.2f%% of tokens; stop at %d";
constexpr WideView kCollocateHorizons = u"collocate horizons %d left, %d right";
constexpr WideView kComputedOn = u"computed %s";

// Answers the settings by value so that the constructor can pass them to the base class in its
// initializer list, where no member of the holder exists yet to receive them.
textsett_rec32 CurrentTextSettings() {
  textsett_rec32 t;
  GetTextSettings(t);
  return t;
}

}  // namespace

// ---------------------------------------------------------------------------
// Creation
// ---------------------------------------------------------------------------

T_WholeWordlistHolder::T_WholeWordlistHolder(Byte list_type, TTagsToTranslateList* translate_tags,
                                             TTextTagHandler* tag_handler, bool using_lemma_list,
                                             bool using_stop_list, TOnFileInformation on_dud_file,
                                             TOnMainListEntriesKnown on_main_entries_known,
                                             TGetCentreOfMainFormEvent on_centre_of_form)
    : TCorvantisholder(std::move(on_centre_of_form), std::move(on_main_entries_known), std::move(on_dud_file),
                       CurrentTextSettings(), using_stop_list, using_lemma_list, tag_handler, translate_tags) {
  Cut_out_StoplistWordsInClusters = false;
  SetHolderListType(list_type);
  fWordlistSettings.Clear();
  // Tag 233 makes the override load the word-list settings as well as what the base loads. It has
  // to follow the Clear, which would otherwise wipe the values just read.
  UpdateSettingsFromTextbuf(233);

  // The word lists, statistics and detailed consistency list carry the signature of the tool now
  // running, while the key-word list gets that of the key-words tool whichever tool made the
  // holder.
  const std::int32_t signature = CurrentSignature(current_tool_var);
  fKeywordsList = TKeyWordList::Make(this, CurrentSignature(tool_keywords));
  fIndexWords = CreateList<TCVWordList>(this, lt_wordlist_index, signature, &NewEntryOf<TWordlistEntry>,
                                        static_cast<IWordlistOwner*>(this));
  fWLWords = CreateList<TCVWordList>(this, lt_word_list, signature, &NewEntryOf<TWordlistEntry>,
                                     static_cast<IWordlistOwner*>(this));
  if (ftextsettings.CustomSortString() != 0) {
    const WideString custom = GetCurrentCustomSortString();
    fWLWords->SetCustomSorting(custom);
    fKeywordsList->SetCustomSorting(custom);
  }
  fStats = TCVStatsList::Create(this, &NewEntryOf<TStatsEntry>, signature);
  fDetailedConsistency = CreateList<TDetailedConsistencyList>(this, signature, TextCodePage(), ftextsettings.LocaleId());
  // These two calls come last because they work on the lists made above: the headings are written
  // into them, and the base lists take their addresses.
  SetStandardGridHeadings();
  RebuildCVBaseLists();
}

T_WholeWordlistHolder::~T_WholeWordlistHolder() {
  // The index handler works on the statistics list, so it goes before fStats. fCVBaseLists holds
  // plain pointers to lists owned by the members below and is emptied before any of them is freed.
  fIndexHandler.reset();
  fCVBaseLists.Clear();
  fClusterWordlists.clear();
  fDetailedConsistency.reset();
  fStats.reset();
  fKeywordsList.reset();
  fIndexWords.reset();
  fWLWords.reset();
}

// ---------------------------------------------------------------------------
// Lists
// ---------------------------------------------------------------------------

TCVWordList* T_WholeWordlistHolder::GetWordList(Byte list_type) const {
  return list_type == lt_wordlist_index ? fIndexWords.get() : fWLWords.get();
}

std::unique_ptr<TCVWordList> T_WholeWordlistHolder::SetWordList(Byte list_type, std::unique_ptr<TCVWordList> list) {
  if (!list) return nullptr;
  std::unique_ptr<TCVWordList>& slot = list_type == lt_wordlist_index ? fIndexWords : fWLWords;
  // The old list is moved out before the slot is refilled, so it survives the replacement and can
  // be handed to the caller.
  std::unique_ptr<TCVWordList> previous = std::move(slot);
  slot = std::move(list);
  slot->SetOwner(this);
  // Without the rebuild fCVBaseLists would still point at the replaced list, which the caller now
  // owns and may destroy at any time.
  RebuildCVBaseLists();
  return previous;
}

// Inverts the frequency order: FreqNums gives the row at each rank, fRankOrders the rank of each
// row. With FreqNums {2, 0, 1}, row 2 gets rank 0, row 0 rank 1 and row 1 rank 2, so fRankOrders
// becomes {1, 2, 0}. Ranks count from 0, and a row that the order does not name keeps 0.
bool T_WholeWordlistHolder::ComputedRankOrdersOfWords() {
  const std::vector<std::int32_t>& order = fWLWords->FreqNums();
  fWLWords->fRankOrders.assign(static_cast<std::size_t>(fWLWords->Count()), 0);
  for (std::size_t i = 0; i < order.size(); ++i) {
    const std::int32_t row = order[i];
    // Row numbers outside the list are skipped, since the order may not match the present rows and
    // the write would land outside fRankOrders.
    if (row >= 0 && row < fWLWords->Count()) fWLWords->fRankOrders[static_cast<std::size_t>(row)] =
        static_cast<std::int32_t>(i);
  }
  return true;
}

void T_WholeWordlistHolder::DeleteAllTaggedWords(bool deleting) { fWLWords->DeleteAllTaggedWords(deleting); }

void T_WholeWordlistHolder::StatsFilenames(WideString& out) const {
  out.clear();
  for (std::int32_t i = 0; i < fStats->Count(); ++i) out += fStats->GetStatsFilename(i);
}

// ---------------------------------------------------------------------------
// Overrides of the holder base
// ---------------------------------------------------------------------------

void T_WholeWordlistHolder::AddSettingsNotes() {
  TCorvantisholder::AddSettingsNotes();
  const wordlist_settings_rec& ws = fWordlistSettings;
  if (Using_Stoplist) {
    fNotes.Add(u"\t" + Format(kStopTypesRemoved, {fStats->Overall_stats.stop_types_removed}));
    fNotes.Add(u"\t" + Format(kStopTokensRemoved, {fStats->Overall_stats.stop_tokens_removed}));
  }
  fNotes.Add(u"\t" + WideString(fWLWords->OperatingInUnicode() ? _CVUnicode : _CVSingleByteFormat));
  fNotes.Add(u"\t" + Format(kFrequencyRange, {static_cast<std::int32_t>(ws.MinFrequency()), ws.MaxFrequency()}));
  // The two limits come from different records: the minimum from the word-list settings, the
  // maximum from the text settings.
  fNotes.Add(u"\t" + Format(kTextsRange, {static_cast<std::int32_t>(ws.MinTexts()), ftextsettings.MaxTexts()}));
  fNotes.Add(u"\t" + Format(kWordLengthRange, {static_cast<std::int32_t>(ws.MinWordLength()),
                                               static_cast<std::int32_t>(ws.MaxWordLength())}));
  if (ftextsettings.TagTreatment() == kTagTreatmentTagIsWord) fNotes.Add(u"\t" + WideString(kTagIsWord));
  // The cluster limits, the time of computing and the horizons are noted only while this flag is
  // set; the caller has to set it before asking for the notes.
  if (adding_cluster_wordlist_notes) {
    TWordlistIndexSettingsRec32 index;
    GetWordlistIndexSettings(index);
    fNotes.Add(u"\t" + Format(kClusterNote, {index.MinClusterSize(), index.MaxClusterSize(),
                                             static_cast<double>(index.ClusterMaxPercent()), index.MinToShow()}));
    fNotes.Add(u"\t" + Format(kComputedOn, {DateTimeToStr(Now())}));
    // Both horizons are packed in one 32-bit value, left in the low half and right in the high
    // half. The cast through int16 restores the sign: 0x0005FFFB gives -5 left and 5 right, where
    // a plain mask would give 65531 left.
    const std::uint32_t horizons = index.OwnCollocateHorizons();
    fNotes.Add(u"\t" + Format(kCollocateHorizons, {static_cast<std::int32_t>(static_cast<std::int16_t>(horizons & 0xFFFF)),
                                                   static_cast<std::int32_t>(static_cast<std::int16_t>(horizons >> 16))}));
  }
}

void T_WholeWordlistHolder::ModifiedListTypes(list_type_set& out) {
  out.reset();
  // A list that does not exist counts as unmodified.
  if (fWLWords && fWLWords->ListModified != 0) out.set(lt_word_list);
  if (fIndexWords && fIndexWords->ListModified != 0) out.set(lt_wordlist_index);
  if (fStats && fStats->ListModified != 0) out.set(lt_statistics);
}

void T_WholeWordlistHolder::SetStandardGridHeadings() {
  const Byte basis = static_cast<Byte>(GetTimeLinePlotBase());
  const bool rounded = GetTimeLinePlotBaseRounding();
  // Refills the heading list a list already has instead of exchanging the object, so pointers to
  // it stay valid. A missing list, or one without headings, is passed over.
  const auto replace = [&](TCVBaseDataClass* list, int list_type) {
    if (list == nullptr || list->GridHeadings() == nullptr) return;
    list->GridHeadings()->Clear();
    list->GridHeadings()->CopyFrom(*NewStandardHeaderList(list_type, basis, rounded));
  };
  if (HolderListType() == lt_wordlist_index) {
    replace(fIndexWords.get(), lt_wordlist_index);
  } else {
    // The word list takes the headings of the holder's own type, not always those of type 0,
    // because every type but the index is shown through this list.
    replace(fWLWords.get(), HolderListType());
    TGridHeaderList* headings = fWLWords->GridHeadings();
    // Columns that came from a custom list keep their visibility; the defaults apply only where
    // none was read.
    if (headings != nullptr && !headings->custom_list_read) SetDefaultColumnVisibility(*headings);
  }
  replace(fStats.get(), lt_statistics);
  TCorvantisholder::SetStandardGridHeadings();
}

// Enters the existing lists again from nothing, always in the same order. The entries are plain
// pointers and ownership stays with the members, so this must run whenever one of the four lists
// is replaced.
void T_WholeWordlistHolder::RebuildCVBaseLists() {
  fCVBaseLists.Clear();
  const TGetCentreOfMainFormEvent& centre = OnGetCentreOfMainForm();
  if (fWLWords) fCVBaseLists.Add(fWLWords.get(), centre);
  if (fIndexWords) fCVBaseLists.Add(fIndexWords.get(), centre);
  if (fKeywordsList) fCVBaseLists.Add(fKeywordsList.get(), centre);
  if (fStats) fCVBaseLists.Add(fStats.get(), centre);
}

void T_WholeWordlistHolder::ChangeAllToUnicode() {
  TCorvantisholder::ChangeAllToUnicode();
  fWLWords->ConvertToUnicode();
}

bool T_WholeWordlistHolder::MergeWith(TCorvantisholder* Another, WideView AnothersFilename) {
  auto* other = dynamic_cast<T_WholeWordlistHolder*>(Another);
  // The cast also answers null when Another is null, so that case is refused here too. Merging a
  // holder with itself is refused before anything is changed.
  if (other == nullptr || other == this) return false;
  if (!fWLWords->MergeWith(other->fWLWords.get())) return false;
  fKeywordsList->MergeWith(other->fKeywordsList.get());
  // The statistics are given the row count of the merged word list, so the word lists have to be
  // merged first. Both type/token bases are passed because the two holders may have been computed
  // with different ones.
  if (!fStats->MergeWith(other->fStats.get(), fWLWords->Count(), fWordlistSettings.TypeTokenBasis(),
                         other->fWordlistSettings.TypeTokenBasis()))
    return false;
  WordlistCounts[kWLCountRunningWords] += other->WordlistCounts[kWLCountRunningWords];
  WordlistCounts[kWLCountTypes] += other->WordlistCounts[kWLCountTypes];
  // Entries are read from the merged list instead of being added up, so rows that the merge joined
  // are counted once.
  WordlistCounts[kWLCountEntries] = fWLWords->Count();
  return TCorvantisholder::MergeWith(Another, AnothersFilename);
}

void T_WholeWordlistHolder::UpdateSettingsFromTextbuf(std::int32_t ATag) {
  TCorvantisholder::UpdateSettingsFromTextbuf(ATag);
  // For any other tag only the base reacts and the word-list settings in force stay as they are.
  if (ATag == 233) GetWordlistSettings(fWordlistSettings);
}

void T_WholeWordlistHolder::WriteSettingsToLog(bool AResult, WideView aProcedure) {
  AddToLogFile(WideString(kWordlistSettingsCaption) +
               Format(u": %s success: %s", {aProcedure, WideView(AResult ? u"true" : u"false")}));
}

// ---------------------------------------------------------------------------
// What the word lists ask
// ---------------------------------------------------------------------------

std::int32_t T_WholeWordlistHolder::StatisticsTokenTotal() { return fStats->Overall_stats.tokens_used; }

void T_WholeWordlistHolder::SetStatisticsTokenTotal(std::int32_t tokens) { fStats->Overall_stats.tokens_used = tokens; }

std::int32_t T_WholeWordlistHolder::StatisticsTextCount() { return fStats->Count(); }

// Points into the statistics list itself: changes made through it alter the overall record, and it
// is valid only as long as fStats lives.
TOne_text_stats_rec* T_WholeWordlistHolder::StatisticsOverall() { return &fStats->Overall_stats; }

void T_WholeWordlistHolder::FinishImportedStatistics(std::int32_t entries) {
  fStats->SetOverallEntries(entries);
  ComputeTextStatsSDs(fStats->Overall_stats);
}

void T_WholeWordlistHolder::StopListRemoved(
    std::int32_t types, std::int32_t tokens,
    const std::array<std::int32_t, TCVBaseLemmaMatchCapableList::kStopListWordLengths>& word_lengths) {
  // The span has a fixed length of 51, so kStopListWordLengths must not drop below that or the
  // span would reach past the array.
  fStats->SetStopListInfo(types, tokens, std::span<const std::int32_t, 51>(word_lengths.data(), 51));
}

// ---------------------------------------------------------------------------
// What the tree asks
// ---------------------------------------------------------------------------

std::uint16_t T_WholeWordlistHolder::TextCodePage() const {
  // A code page of 0 means none was chosen, and the one belonging to the text's locale is used.
  // The lists' storage and the decoding in AddRow both ask here, which keeps them in agreement.
  std::uint16_t cp = ftextsettings.CodePage();
  if (cp == 0) cp = AnsiCodePageFromLCID(ftextsettings.LocaleId());
  return ResolveCodePage(cp);
}

void T_WholeWordlistHolder::SetTextMode(bool is_unicode) {
  // Rows are added only by the walk at the end of a run; a list that already
  // holds rows keeps its mode (its texts are in that mode).
  for (TCVWordList* list : {fWLWords.get(), fIndexWords.get()}) {
    if (list == nullptr) continue;
    // An empty list can take either mode. One with rows can only move to Unicode; a request for
    // single-byte leaves it alone, so its mode may differ from that of later rows, which AddRow
    // allows for.
    if (list->Count() == 0)
      list->SetCodepageAndUnicode(is_unicode, TextCodePage());
    else if (is_unicode)
      list->ConvertToUnicode();
  }
}

std::u16string T_WholeWordlistHolder::RowKey(const TWordlistTreeRow& row) {
  if (row.is_unicode) return std::u16string(row.w);
  std::u16string key;
  key.reserve(row.w_a.size());
  // Each byte becomes one code unit of the same value, with no code page involved. Going through
  // unsigned char matters where char is signed: byte 0xE9 becomes 0x00E9, not 0xFFE9.
  // AddToExistingRow builds its keys from single-byte lists the same way, and the two must stay
  // alike or look-ups would miss.
  for (char c : row.w_a) key.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
  return key;
}

void T_WholeWordlistHolder::AddRow(const TWordlistTreeRow& row) {
  TCVWordList& list = *fWLWords;
  // The first row settles the mode of an empty list. The mode is read again afterwards, because
  // this call may just have changed it.
  if (list.Count() == 0 && list.OperatingInUnicode() != row.is_unicode)
    list.SetCodepageAndUnicode(row.is_unicode, TextCodePage());
  const bool u = list.OperatingInUnicode();
  TWordlist_entry_rec rec;
  rec.n_files = row.n_files;
  rec.f = row.f;
  rec.dispersion = row.dispersion;
  if (u == row.is_unicode) {
    // Texts are taken over exactly as the tree holds them (no code-page
    // round trip for single-byte words).
    if (u)
      TWordlistEntry::MakeRowTexts(rec, row.w, row.prefix, row.suffix);
    else
      TWordlistEntry::MakeRowTexts(rec, row.w_a, row.prefix_a, row.suffix_a);
    list.Add(std::make_unique<TWordlistEntry>(&list, u, rec));
    list.AfterAddingAnEntry();
  } else {
    // The row and the list are in different modes, so the texts are brought to wide form and the
    // list's own AddRow takes them from there.
    const std::uint16_t cp = TextCodePage();
    const auto wide = [&](WideView w, std::string_view a) {
      return row.is_unicode ? WideString(w) : CodePageToWide(cp, a);
    };
    list.AddRow(wide(row.w, row.w_a), row.f, row.n_files, wide(row.prefix, row.prefix_a),
                wide(row.suffix, row.suffix_a), row.dispersion);
  }
  // Keeps the look-up in step once it exists; Count() - 1 is the row just added. Until then
  // nothing need be recorded, since building the look-up reads all rows of the list. If the word
  // is already a key, emplace leaves the earlier row in place.
  if (rows_by_word_ready_) rows_by_word_.emplace(RowKey(row), list.Count() - 1);
}

bool T_WholeWordlistHolder::AddToExistingRow(const TWordlistTreeRow& renamed, std::int32_t f) {
  TCVWordList& list = *fWLWords;
  if (!rows_by_word_ready_) {
    // Built once per walk, when the user filter first renames a word.
    rows_by_word_.clear();
    const bool u = list.OperatingInUnicode();
    for (std::int32_t i = 0; i < list.Count(); ++i) {
      TWordlistEntry* e = list.Item(i);
      std::u16string key;
      if (u) {
        key = static_cast<const char16_t*>(e->Word());
      } else {
        for (const char* p = static_cast<const char*>(e->Word()); *p != 0; ++p)
          key.push_back(static_cast<char16_t>(static_cast<unsigned char>(*p)));
      }
      // When two rows have the same word the first one stays in the look-up, and later frequencies
      // are added to that row.
      rows_by_word_.emplace(std::move(key), i);
    }
    rows_by_word_ready_ = true;
  }
  const auto it = rows_by_word_.find(RowKey(renamed));
  // Besides an unknown word, this refuses a row number beyond the present end of the list, which
  // an entry can hold if the list has become shorter since it was recorded.
  if (it == rows_by_word_.end() || it->second >= list.Count()) return false;
  TWordlistEntry* e = list.Item(it->second);
  // Added in 64 bits and then capped, because the 32-bit sum could overflow: 2147483000 + 1000 is
  // 2147484000 and is stored as 2147483647.
  const std::int64_t sum = std::int64_t{e->data.f} + f;
  e->data.f = static_cast<std::int32_t>(std::min<std::int64_t>(sum, INT32_MAX));
  return true;
}

void T_WholeWordlistHolder::UpdateCloudExtremes(std::int32_t f) {
  TCloudDataRec& cloud = fWLWords->cloudData;
  // An empty list starts the extremes afresh, dropping those of an earlier run, so the call for a
  // first row must come before that row is added. Frequencies 7, 2 and 9 give 7 to 7, then 2 to 7,
  // then 2 to 9.
  if (fWLWords->Count() == 0) {
    cloud.lowest_frequency = f;
    cloud.highest_frequency = f;
    return;
  }
  cloud.lowest_frequency = std::min(cloud.lowest_frequency, f);
  cloud.highest_frequency = std::max(cloud.highest_frequency, f);
}

}  // namespace cv7
