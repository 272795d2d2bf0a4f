// The word-list holder's analyses beside computing word lists: the cluster
// word lists and phrase frames an index's clustering fills, and detailed
// consistency across saved word lists.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "list_foundation/work_base.h"
#include "platform/collation.h"
#include "platform/locales.h"
#include "platform/scoped_value.h"
#include "platform/stream.h"
#include "platform/wide_path.h"
#include "platform/zip_archive.h"
#include "stats_headings_dialogs/association_stats.h"
#include "stats_headings_dialogs/dispersion_stats.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/my_types.h"
#include "suite/general/mykpsmall.h"
#include "suite/general/wdef.h"
#include "suite/settings/ravelbank.h"
#include "wordlist/wordlist_holder.h"

namespace cv7 {

namespace {

constexpr WideView kClustersSuffix = u"_clusters.lst";
constexpr WideView kDefaultClustersName = u"clusters";

WideString StemOf(WideView name) { return WideFromPath(PathFromWide(name).stem()); }

// Whether a cluster's text holds the mark numbers are replaced by. Every
// cluster row is looked at: eight characters a step where the processor
// compares them together, the last step ending at the text's end (it may
// look again at characters the step before saw) rather than a character at
// a time.
bool HasANumberMark(WideView text) {
  std::size_t i = 0;
#if defined(__SSE2__)
  if (text.size() >= 8) {
    const __m128i mark = _mm_set1_epi16(static_cast<short>(u'#'));
    const auto has_mark = [&mark](const char16_t* at) {
      const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      return _mm_movemask_epi8(_mm_cmpeq_epi16(c, mark)) != 0;
    };
    for (; i + 8 < text.size(); i += 8)
      if (has_mark(text.data() + i)) return true;
    return has_mark(text.data() + text.size() - 8);
  }
  if (text.size() >= 4) {
    // Four characters from the start and four ending at the end.
    const __m128i mark = _mm_set1_epi16(static_cast<short>(u'#'));
    const __m128i c =
        _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(text.data())),
                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(text.data() + text.size() - 4)));
    return _mm_movemask_epi8(_mm_cmpeq_epi16(c, mark)) != 0;
  }
#endif
  for (; i < text.size(); ++i)
    if (text[i] == u'#') return true;
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Cluster word lists
// ---------------------------------------------------------------------------

void T_WholeWordlistHolder::SetupIndexClusterProcess(Byte stage) {
  if (stage == 0) {
    SetupTempWordlists();
    if (fIndexHandler) {
      fIndexHandler->fOnClusterAddToWordlist = [this](TIndexHandler& index, const TIndexTypeRec&, std::int32_t,
                                                      std::int32_t tree_index, std::int32_t, std::int32_t,
                                                      const TNeighbourRec& cluster, float) {
        ClusterAddToWordlist(index, tree_index, cluster);
      };
      fIndexHandler->fOnClustersDoneFindPhrases = [this](TIndexHandler& index) { ClustersDoneFindPhrases(index); };
    }
  } else if (stage == 1 && fStats->Count() == 1) {
    fWLWords->SetLemma_texts_checked(true);
  }
}

void T_WholeWordlistHolder::SetupTempWordlists() {
  fPhraseFrames.Clear();
  fClusterWordlists.clear();
  const bool per_text = fIndexHandler && fIndexHandler->IndexSettings.ClustersPerText();
  const std::int32_t n = per_text ? std::max(1, fStats->Count()) : 1;
  for (std::int32_t i = 0; i < n; ++i) {
    auto list = CreateList<TCVWordList>(this, lt_word_list, CurrentSignature(current_tool_var),
                                        &NewEntryOf<TWordlistEntry>, static_cast<IWordlistOwner*>(this));
    // Words reach the cluster lists in UTF-16 whatever the index's mode.
    list->SetCodepageAndUnicode(true, TextCodePage());
    fClusterWordlists.push_back(std::move(list));
  }
}

void T_WholeWordlistHolder::ClusterAddToWordlist(TIndexHandler& index, std::int32_t tree_index,
                                                 const TNeighbourRec& cluster) {
  if (fClusterWordlists.empty()) SetupTempWordlists();
  const WideView words = index.ClusterText(cluster.neighbours);
  if (Cut_out_StoplistWordsInClusters && index.UsingStopList && ContainsAStopListWord(words)) return;
  // The settings' association record is a copy: asked for only when a
  // number is there to leave out, not for every row.
  if (HasANumberMark(words) && index.IndexSettings.Association().OmitNumbers()) return;
  const std::int32_t which =
      tree_index >= 0 && tree_index < ClusterWordlistCount() && ClusterWordlistCount() > 1 ? tree_index : 0;
  TCVWordList& list = *fClusterWordlists[static_cast<std::size_t>(which)];
  // Room for rows in doubling steps: the list's own growth by a quarter
  // copies its whole array again and again over millions of clusters.
  if (list.Count() == list.Capacity())
    list.SetCapacity(static_cast<std::int32_t>(std::min<std::int64_t>(
        std::max<std::int64_t>(1024, std::int64_t{list.Count()} * 2), kMaxListCapacity)));
  // The row's three texts in one run of the rows' shared text blocks (the
  // cluster lists are UTF-16), not three heap allocations a cluster.
  TWordlistEntry* e = nullptr;
  if (list.OperatingInUnicode()) {
    TWordlist_entry_rec rec;
    rec.f = cluster.freq;
    rec.n_files = cluster.neighbour_n_files;
    TWordlistEntry::MakeRowTexts(rec, WideView(words), WideView(), WideView());
    auto made = std::make_unique<TWordlistEntry>(&list, true, rec);
    e = made.get();
    list.Add(std::move(made));
    list.AfterAddingAnEntry();
  } else {
    e = list.Item(list.AddRow(words, cluster.freq, cluster.neighbour_n_files));
    if (e == nullptr) return;
  }
  if (index.IndexSettings.IncludeDispersion()) e->data.dispersion = ClusterDispersion(*fStats, cluster);
  if (!index.IndexSettings.OmitPhraseFrames()) fPhraseFrames.AddANeighbourRec(e, cluster);
}

void T_WholeWordlistHolder::ClustersDoneFindPhrases(TIndexHandler& index) {
  if (fClusterWordlists.empty() || fPhraseFrames.Count() == 0) return;
  fPhraseFrames.min_freq = std::max(1, index.IndexSettings.MinFrequency());
  TCVWordList& first = *fClusterWordlists.front();
  // Each frame becomes a row of the first list with the rows of its clusters
  // joined into it; a cluster row already joined into an earlier frame stays
  // there (the join is refused).
  auto tree = fPhraseFrames.PhraseFrames([&](const TPhraseFrame_Rec& frame) {
    const std::int32_t row = first.AddRow(index.TypeRecArrayToString(frame.neighbour_pattern).text, frame.frequency,
                                          static_cast<std::int32_t>(frame.linked_WL_entries.size()));
    TWordlistEntry* head = first.Item(row);
    if (head == nullptr) return;
    for (TCVBaseListObject* linked : frame.linked_WL_entries)
      if (linked != nullptr) head->JoinFrom(linked);
  });
  tree->Walk();
}

bool T_WholeWordlistHolder::SaveTempClusterWordlists(WideView folder, std::vector<WideString>* saved) {
  for (std::int32_t i = 0; i < ClusterWordlistCount(); ++i) {
    TCVWordList& clusters = ClusterWordlist(i);
    if (clusters.Count() == 0) continue;
    // The name comes from the text's base name only, never a path in a file.
    WideString stem = i < fStats->Count() ? StemOf(fStats->GetStatsFilename(i)) : WideString();
    if (stem.empty()) stem = WideString(kDefaultClustersName);
    const WideString name = WideFromPath(PathFromWide(folder) / PathFromWide(stem + WideString(kClustersSuffix)));
    auto holder = std::make_unique<T_WholeWordlistHolder>(lt_word_list, nullptr, nullptr, false, false);
    holder->adding_cluster_wordlist_notes = true;
    // The cluster list is lent to the temporary holder and taken back.
    std::unique_ptr<TCVWordList> own = std::move(fClusterWordlists[static_cast<std::size_t>(i)]);
    std::unique_ptr<TCVWordList> theirs = holder->SetWordList(lt_word_list, std::move(own));
    holder->WordList().DoAlphabeticalAscendingSort();
    holder->Stats().Overall_stats = fStats->Overall_stats;
    const bool ok = holder->SaveToFile(name, 0, 0, 96);
    fClusterWordlists[static_cast<std::size_t>(i)] = holder->SetWordList(lt_word_list, std::move(theirs));
    fClusterWordlists[static_cast<std::size_t>(i)]->SetOwner(this);
    if (!ok) return false;
    if (saved) saved->push_back(holder->SavedFilename.empty() ? name : holder->SavedFilename);
  }
  return true;
}

// ---------------------------------------------------------------------------
// Detailed consistency
// ---------------------------------------------------------------------------

bool T_WholeWordlistHolder::ConsistencyListRead(TStream& stream, WideView name, TDetailedConsistencyTree& tree,
                                                std::int32_t& counter, std::vector<WideString>& captions,
                                                std::vector<std::int32_t>& totals, textsett_rec32& first_settings) {
  auto one = std::make_unique<T_WholeWordlistHolder>(lt_word_list, nullptr, nullptr, Using_Lemmalist, Using_Stoplist);
  if (!one->StartReadFromStream(stream) || !one->ReadWholeFromStream(stream)) return false;
  if (one->HolderListType() != lt_word_list) return false;
  const textsett_rec32& settings = one->TextSettings();
  if (counter == 0) {
    first_settings = settings;
  } else if (PrimaryLanguageOf(settings.LocaleId()) != PrimaryLanguageOf(first_settings.LocaleId())) {
    fDetailedConsistency->dudfiles.Add(WideString(name));
    return false;
  }
  TCVWordList& words = one->WordList();
  const bool case_sensitive = fWordlistSettings.CaseSensitive();
  const LCID lcid = settings.LocaleId();
  for (std::int32_t row = 0; row < words.Count(); ++row) {
    TWordlistEntry* e = words.Item(row);
    if (e == nullptr) continue;
    const WideString w = words.GetMainWord(row);
    tree.Add(case_sensitive ? w : UpperCaseLocale(lcid, w), counter, e->data.f, 1,
             words.GetTotalJoinedFrequency(row));
  }
  totals.push_back(words.Count());
  captions.push_back(StemOf(name));
  ++counter;
  return true;
}

bool T_WholeWordlistHolder::MakeDetailedConsistencyList(const std::vector<WideString>& files) {
  TScopedValue<bool> busy(Global_Busy_Dont_Show_Data, true);
  TDetailedConsistencyList& list = *fDetailedConsistency;
  list.ClearButNotGridHeadings();
  list.Relations().MakePairs(0);
  list.dudfiles.Clear();
  list.DetConsistSettings.SetNumberOfTexts(0);
  // First pass: how many lists.
  std::int64_t planned = 0;
  for (const WideString& f : files) {
    const std::filesystem::path p = PathFromWide(f);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(p, ec)) continue;
    if (IsZipFile(p)) {
      for (const TZipEntryInfo& e : ZipEntries(p))
        if (!e.is_directory) ++planned;
    } else {
      ++planned;
    }
  }
  if (planned == 0) return false;
  TDetailedConsistencySettingsRec settings;
  GetDetailedConsistencySettings(settings);
  list.DetConsistSettings = settings;
  list.DetConsistSettings.SetNumberOfTexts(0);
  // The pairs and every row's frequencies are sized by the lists that read,
  // not by the entries announced: an archive may hold any number of
  // entries that are not word lists.
  TDetailedConsistencyTree tree(list, static_cast<std::int32_t>(std::min<std::int64_t>(planned, INT32_MAX)));

  // Second pass: each list counted under its number.
  std::int32_t counter = 0;
  std::vector<WideString> captions, names;
  std::vector<std::int32_t> totals;
  textsett_rec32 first_settings;
  const auto read_one = [&](TStream& s, WideView name) {
    if (counter >= planned) return;
    if (GuardedCall("MakeDetailedConsistencyList", false,
                    [&] { return ConsistencyListRead(s, name, tree, counter, captions, totals, first_settings); }))
      names.emplace_back(name);
  };
  for (const WideString& f : files) {
    MyYieldProcess();
    const std::filesystem::path p = PathFromWide(f);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(p, ec)) continue;
    if (IsZipFile(p)) {
      std::vector<TZipEntryInfo> entries = ZipEntries(p);
      std::sort(entries.begin(), entries.end(),
                [](const TZipEntryInfo& a, const TZipEntryInfo& b) { return a.name < b.name; });
      for (const TZipEntryInfo& e : entries) {
        std::vector<std::uint8_t> bytes;
        if (e.is_directory || !ReadZipEntry(p, e.index, bytes) || bytes.empty()) continue;
        TMemoryStream s(std::move(bytes));
        read_one(s, e.name);
      }
    } else {
      TMemoryStream s;
      if (s.LoadFromFile(p)) read_one(s, f);
    }
  }
  if (counter == 0) return false;

  list.DetConsistSettings.SetNumberOfTexts(counter);
  TDetailedConsistencyRelationsList& pairs = list.Relations();
  pairs.MakePairs(counter);
  tree.LimitTexts(counter);
  tree.Finish();
  for (std::int32_t i = 0; i < counter; ++i)
    for (std::int32_t j = i + 1; j < counter; ++j) {
      const std::int64_t at = SingleArrayPosForXYValue(i, j, counter);
      if (at < 0 || at >= pairs.Count()) continue;
      TInterFileRelation& r = pairs.Entry(static_cast<std::int32_t>(at))->dcr_data;
      r.file1_Total = totals[static_cast<std::size_t>(i)];
      r.file2_total = totals[static_cast<std::size_t>(j)];
      r.file1_name = names[static_cast<std::size_t>(i)];
      r.file2_name = names[static_cast<std::size_t>(j)];
      r.relation = Dice_Coefficient(r.word_type_matches, r.file1_Total, r.file2_total);
    }
  global_DetailedConsistency_files = counter;
  list.Column_totals.assign(static_cast<std::size_t>(counter), 0);
  list.FinalUpdate(counter);
  SetHolderListType(lt_detailed_consistency);
  list.SetSortSettingsToDefault(false);
  list.DoASort(-1, 0, list.Count() - 1, false);
  return true;
}

}  // namespace cv7
