/*
 * Turns a word list into one collocate table file per word that passes the limits.
 * ComputeAndSaveCollocatesForWholeWordList takes one of two paths: WordsInGroups when the run can
 * make a concordance for a group, otherwise EachWordAlone. Both hand each finished collocate list
 * to TTableSaver, whose Save filters, scores and queues a table, and whose Commit puts the queued
 * files in place and counts them. On the group path, TWordGroupConcordance::Make runs one search
 * and deals its lines out by word, and Collocates then uses up each word's lines. The search
 * borrows the global concordance settings and the holder's line list, so Make must put back the
 * settings and empty the list before it returns.
 */
#include "concordance/whole_wordlist_collocates.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "concordance/collocate_counting.h"
#include "concordance/concord_bytes.h"
#include "concordance/concord_holder.h"
#include "platform/collation.h"
#include "platform/format.h"
#include "platform/safe_file_batch.h"
#include "platform/utf16_text.h"
#include "platform/wide_path.h"
#include "suite/general/file_insertions.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/my_types.h"
#include "suite/settings/ravelbank.h"
#include "suite/settings/setting_names.h"

namespace cv7 {

namespace {

constexpr std::int16_t kLogLikelihoodKey = 7;
// Rows are written from this column up to kStandardColumns plus the positions, while the heading
// names four fixed columns before the positions. The two line up only while kStandardColumns is 15
// (11 to 14 are the fixed ones).
constexpr std::int32_t kColumnTexts = 11;
constexpr std::int32_t kColumnTotal = 12;
constexpr std::size_t kLongestMessage = 100;

// Both ends count as inside. A low above high lets nothing through.
bool Within(std::int32_t v, std::int32_t low, std::int32_t high) { return v >= low && v <= high; }

WideString PositionCaption(std::int32_t position) {
  if (position == kNodePosition) return u"Centre";
  return (position < kNodePosition ? u"L" : u"R") + IntToStr(std::abs(position - kNodePosition));
}

// Counts are rounded to the nearest whole number, halves away from zero, so 2.5 is written as 3.
WideString Cell(Extended value, bool percentage) {
  return percentage ? FloatToStrF(value, TFloatFormat::ffFixed, 15, 2)
                    : IntToStr(static_cast<std::int64_t>(std::llround(value)));
}

// Highest log-likelihood first, then the word.
void SortForTable(TCollocateList& list) {
  // Slot 0 is the main key and slot 1 settles ties. Each slot has its own direction, so descending
  // likelihood can go with ascending words.
  list.Set1Sort(0, kLogLikelihoodKey);
  list.CVSortSettings.ascending_orders[0] = false;
  list.Set1Sort(1, 0);
  list.CVSortSettings.ascending_orders[1] = true;
  list.CVSortSettings.main_sort_is_alphabetical = false;
  list.DoASort(kColumnTotal, 0, list.Count() - 1, false);
}

}  // namespace

TCollocateScriptLimits TCollocateScriptLimits::FromBytes(const std::uint8_t* b) {
  using concord_bytes::Get;
  TCollocateScriptLimits l;
  // The order of this array is the byte layout: each upper limit comes before its lower one.
  // Reordering it would silently swap limits.
  std::int32_t* fields[] = {&l.longest_word,    &l.shortest_word,    &l.highest_frequency, &l.lowest_frequency,
                            &l.most_texts,      &l.fewest_texts,     &l.highest_total,     &l.lowest_total,
                            &l.most_collocates, &l.fewest_collocates};
  // Field i is read at byte 4 * i, so lowest_frequency (i = 3) comes from bytes 12 to 15. The
  // caller must supply at least 40 readable bytes.
  for (std::size_t i = 0; i < std::size(fields); ++i) *fields[i] = Get<std::int32_t>(b + 4 * i);
  return l;
}

// The length is counted in UTF-16 units, so a character outside the basic plane counts as two.
bool PassesWordLimits(const TWordListWord& w, const TCollocateScriptLimits& limits) {
  return Within(static_cast<std::int32_t>(w.word.size()), limits.shortest_word, limits.longest_word) &&
         Within(w.frequency, limits.lowest_frequency, limits.highest_frequency) &&
         Within(w.texts, limits.fewest_texts, limits.most_texts);
}

// Sorts the caller's list in place. The association values must have been computed and flagged
// beforehand, otherwise only the heading comes back; the heading is there even when no row passes.
std::vector<WideString> CollocateTableLines(TCollocateList& list, WideView node, const TCollocateScriptLimits& limits,
                                            const TRelationshipChecks& checks, bool& other_word_written) {
  other_word_written = false;
  SortForTable(list);
  // Both ends of the span belong to it: from five before kNodePosition to five after gives 5 + 5 +
  // 1 = 11 columns, L5 to R5 with Centre between.
  const std::int32_t positions =
      list.CollocateSettings.setting_of_spans[1] - list.CollocateSettings.setting_of_spans[0] + 1;
  WideString heading = u"\tCollocate\tTexts\tTotal\tTotal Left\tTotal Right";
  for (std::int32_t p = 0; p < positions; ++p)
    heading += u"\t" + PositionCaption(list.CollocateSettings.setting_of_spans[0] + p);
  for (int k = 0; k < 7; ++k) heading += u"\t" + WideString(MutualInfoChoices(k));
  std::vector<WideString> lines{heading};
  const bool saved_values = list.CollocateSettings.saved_relationships_computed;
  const WideString node_upper = UpperCaseLocale(list.GetLCID(), node);
  for (std::int32_t r = 0; r < list.Count(); ++r) {
    const TCollocateEntryRec32& d = list.Entry(r)->Data();
    // Without computed values there is nothing to test against the checks, so every row is
    // skipped.
    if (!Within(d.total, limits.lowest_total, limits.highest_total) || !saved_values ||
        !PassesRelationshipThresholdTests(d.association_values, checks))
      continue;
    WideString line = u"\t" + d.prefix + d.word + d.suffix;
    for (std::int32_t c = kColumnTexts; c < TCollocateList::kStandardColumns + positions; ++c) {
      const Extended v = list.NumericalData(c, r);
      line += u"\t" + Cell(v, list.CollocateSettings.setting_of_showing_percentage);
    }
    for (const Single v : d.association_values) line += u"\t" + FloatToStrF(v, TFloatFormat::ffFixed, 15, 3);
    // Prefix and suffix are left out of the comparison. For the node "cat", a table whose only row
    // is "CAT" leaves the flag false, and Save then drops it.
    if (UpperCaseLocale(list.GetLCID(), d.word) != node_upper) other_word_written = true;
    lines.push_back(std::move(line));
  }
  return lines;
}

std::filesystem::path TableFileName(const std::filesystem::path& folder, WideView word, std::set<WideString>& names) {
  const WideString safe = AcceptableFilename(word);
  WideString name = safe;
  // The set holds names without the extension, and a failed insert means the name is taken. If
  // three words give the safe name "cat", they become "cat", "cat_2" and "cat_3". The name stays
  // reserved even if the file is not written afterwards.
  for (std::int32_t n = 2; !names.insert(name).second; ++n) name = safe + u"_" + IntToStr(n);
  // The suffix may not push the name past what a folder takes.
  return folder / PathFromWide(AcceptableFilename(name + u".txt"));
}

namespace {

// One word's table out of its collocates, written and, once committed,
// counted and reported; Save answers false when the word gives no file.
// The tables are written to temporary files and put in place together
// (Commit), so that a run flushes the disk once per batch, not per file.
class TTableSaver {
 public:
  TTableSaver(const TWholeWordListRun& run, std::int32_t words) : run_(run), words_(words) {}

  // True means the table is queued, not yet saved: saved_ moves only in Commit. The tests that can
  // reject a word come before TableFileName, so a rejected word uses up no name or number.
  bool Save(const TWordListWord& w, TCollocateList& list) {
    if (!Within(list.Count(), run_.limits.fewest_collocates, run_.limits.most_collocates)) return false;
    const TAssociationResult a =
        ComputeCollocateAssociationValues(run_.reference, list, nullptr, false, kColumnTotal, run_.horizons, 1);
    if (!a.success) return false;
    // CollocateTableLines writes no row unless this is set, so it must follow the successful
    // computation and precede the call.
    list.CollocateSettings.saved_relationships_computed = true;
    bool other = false;
    const std::vector<WideString> lines = CollocateTableLines(list, w.word, run_.limits, run_.checks, other);
    if (!other) return false;
    const std::filesystem::path file = TableFileName(run_.output_folder, w.word, names_);
    if (!batch_.Add(file, Utf16TextFileBytes(lines))) return false;
    // Recorded only after the batch accepted the file, so that entry k here and result k of the
    // batch's Commit speak of the same table.
    pending_.push_back(file.filename());
    return true;
  }
  // Puts the tables written since the last commit in place; each one that
  // is counts as saved and is reported, in the order of the words.
  void Commit() {
    if (pending_.empty()) return;
    const std::vector<bool> placed = batch_.Commit();
    for (std::size_t k = 0; k < pending_.size(); ++k) {
      // A result list shorter than pending_ counts the remaining tables as not placed. They are
      // neither counted nor reported, and are forgotten with the rest below.
      if (k >= placed.size() || !placed[k]) continue;
      ++saved_;
      if (run_.progress) {
        WideString message = WideString(u"Saved OK") + u": " + WideFromPath(pending_[k]);
        // Only the message is cut; the file keeps its full name.
        if (message.size() > kLongestMessage) message.resize(kLongestMessage);
        run_.progress(saved_, words_, message);
      }
    }
    pending_.clear();
  }
  std::size_t Pending() const { return pending_.size(); }
  std::int32_t Saved() const { return saved_; }

 private:
  // Held by reference, so the run must outlive the saver.
  const TWholeWordListRun& run_;
  std::int32_t words_;
  std::int32_t saved_ = 0;
  std::set<WideString> names_;
  TSafeFileBatch batch_;
  std::vector<std::filesystem::path> pending_;  // file names, as batch_ holds them
};

// Tables a run of one concordance per word writes before it commits them.
constexpr std::size_t kTablesPerCommit = 64;

// A run without a stop callback cannot be stopped.
bool Stopped(const TWholeWordListRun& run) { return run.stop_requested && run.stop_requested(); }

// The outcome for each word is ignored, so a word that gives no table does not end the run. After
// a stop, tables still pending are put in place by the caller's last Commit.
void EachWordAlone(const TWholeWordListRun& run, const std::vector<TWordListWord>& words, TTableSaver& saver) {
  for (const TWordListWord& w : words) {
    if (Stopped(run)) break;
    if (!PassesWordLimits(w, run.limits)) continue;
    GuardedCall("ComputeAndSaveCollocatesForWholeWordList", false, [&] {
      std::unique_ptr<TCollocateList> list = run.new_list();
      return run.collocates_of(w.word, *list) && saver.Save(w, *list);
    });
    if (saver.Pending() >= kTablesPerCommit) saver.Commit();
  }
}

// The words from first on that pass the limits, as many as the budget of
// lines takes (one at least); next receives where the following group
// starts.
std::vector<const TWordListWord*> NextGroup(const TWholeWordListRun& run, const std::vector<TWordListWord>& words,
                                            std::size_t first, std::size_t& next) {
  // The pointers refer to elements of words, which must not change while the group is in use.
  std::vector<const TWordListWord*> group;
  std::int64_t lines = 0;
  // first is a copy, so the caller may pass the same variable as first and next.
  next = first;
  for (; next < words.size(); ++next) {
    const TWordListWord& w = words[next];
    if (!PassesWordLimits(w, run.limits)) continue;
    // A negative frequency counts as no lines, so it cannot enlarge the budget.
    const std::int64_t more = std::max<std::int64_t>(w.frequency, 0);
    // With a budget of 20000, words of 15000 and 4000 lines go together (19000); a third of 3000
    // would make 22000, so next stays on it for the following group. The test for an empty group
    // lets a word of 50000 lines through by itself, without which the run would never get past it.
    if (!group.empty() && lines + more > run.group_line_budget) break;
    group.push_back(&w);
    lines += more;
  }
  return group;
}

void WordsInGroups(const TWholeWordListRun& run, const std::vector<TWordListWord>& words, TTableSaver& saver) {
  const char* where = "ComputeAndSaveCollocatesForWholeWordList";
  std::size_t next = 0;
  while (next < words.size() && !Stopped(run)) {
    const std::vector<const TWordListWord*> group = NextGroup(run, words, next, next);
    // A group is empty only when no remaining word passes the limits, so the run is done.
    if (group.empty()) break;
    std::vector<WideString> texts;
    for (const TWordListWord* w : group) texts.push_back(w->word);
    std::unique_ptr<TWordGroupConcordance> together;
    // A group of one goes straight to the search below. If the shared search gives nothing,
    // together stays null and each word of the group is searched alone.
    if (group.size() > 1) GuardedCall(where, false, [&] { return (together = run.concordance_of_group(texts)) != nullptr; });
    for (std::size_t k = 0; k < group.size() && !Stopped(run); ++k) {
      GuardedCall(where, false, [&] {
        // Must live until Save returns, because it holds the owner from which the list takes its
        // figures.
        TWordCollocates c;
        // A word that the shared search took is settled here whatever the outcome; it is not
        // searched a second time alone.
        if (together && together->Took(k)) return together->Collocates(k, c) && saver.Save(*group[k], *c.list);
        // Reached for words the group could not take. In this new group of one, the word has index
        // 0, not k.
        const std::unique_ptr<TWordGroupConcordance> alone = run.concordance_of_group({group[k]->word});
        return alone && alone->Took(0) && alone->Collocates(0, c) && saver.Save(*group[k], *c.list);
      });
    }
    // One commit per group keeps the disk flushes few and reports progress after each group.
    saver.Commit();
  }
}

}  // namespace

// --- one concordance for a group of words ---------------------------------------------------

namespace {

// The concordance figures of one word of a group, as a concordance of that
// word alone has them.
class TOneWordOfAGroup final : public ICollocateListOwner {
 public:
  TOneWordOfAGroup(const TConcSettingsRec32& settings, std::int32_t lines, std::int32_t texts, WideString word)
      : settings_(settings), lines_(lines), texts_(texts), word_(std::move(word)) {}
  const TConcSettingsRec32& ConcSettings() const override { return settings_; }
  std::int32_t ConcordanceLineCount() const override { return lines_; }
  std::int32_t TextsWithSearchWord() const override { return texts_; }
  // Only number 0 has a text, which matches the sw_number that Make gives to every line it moves.
  WideString SearchWordText(std::int32_t sw_number) const override { return sw_number == 0 ? word_ : WideString(); }
  std::int32_t SearchWordCount() const override { return 1; }

 private:
  TConcSettingsRec32 settings_;
  std::int32_t lines_;
  std::int32_t texts_;
  WideString word_;
};

// A word the search reads as a plain word: no search-word syntax, no blank.
bool IsPlainWord(WideView word, const std::array<char16_t, 6>& syntax) {
  if (word.empty()) return false;
  return std::none_of(word.begin(), word.end(), [&](char16_t c) {
    // Everything up to the space counts as blank, so tabs and control characters also make a word
    // unfit for sharing.
    return c <= u' ' || std::find(syntax.begin(), syntax.end(), c) != syntax.end();
  });
}

std::int32_t TextsOfLines(const TConcordanceList& lines) {
  std::unordered_set<std::int32_t> texts;
  // Repeats fall together in the set: lines from texts 3, 3 and 7 count as two texts.
  for (std::int32_t i = 0; i < lines.Count(); ++i) texts.insert(lines.Entry(i)->fData.filename_num_original);
  return static_cast<std::int32_t>(texts.size());
}

}  // namespace

struct TWordGroupConcordance::TState {
  explicit TState(T_WholeConcordHolder& h) : holder(h) {}
  // Not owned: the holder must outlive the group.
  T_WholeConcordHolder& holder;
  LCID lcid = 0;
  // A single word searched as it stands: its lines stay in the holder.
  bool alone = false;
  // Separate from item_of_word: a word searched alone whose search fails still counts as taken,
  // but gives no collocates.
  bool searched = false;
  // The search item of each word, -1 when the word was not searched here.
  std::vector<std::int32_t> item_of_word;
  // By search item: its typed text and its lines.
  std::vector<WideString> item_text;
  // An entry becomes null once Collocates has used it.
  std::vector<std::unique_ptr<TConcordanceList>> item_lines;
  TAnalysisContext context;
  TConcSettingsRec32 settings;
};

TWordGroupConcordance::TWordGroupConcordance(T_WholeConcordHolder& holder)
    : s_(std::make_unique<TState>(holder)) {}
TWordGroupConcordance::~TWordGroupConcordance() = default;

bool TWordGroupConcordance::SettingsLetWordsShare(const T_WholeConcordHolder& holder) {
  TConcSettingsRec32 c;
  GetConcSaveRec(c);
  // Zero, a negative number and the largest 32-bit value all mean that there is no limit of lines;
  // any other limit rules out sharing.
  const std::int32_t most_lines = c.MaxLinesPerSearchWord();
  return !GetRandomising() && c.AllowedWordGap() < 0 &&
         (most_lines <= 0 || most_lines == std::numeric_limits<std::int32_t>::max()) &&
         !GetRemoveDuplicatesAutomatically(current_tool_var) && !(holder.Using_Stoplist && c.CheckStopListAfter());
}

std::unique_ptr<TWordGroupConcordance> TWordGroupConcordance::Make(T_WholeConcordHolder& holder,
                                                                   TSharedChosenFilesClass& texts,
                                                                   const std::vector<WideString>& words,
                                                                   const std::array<char16_t, 6>& syntax, LCID lcid) {
  std::unique_ptr<TWordGroupConcordance> group(new TWordGroupConcordance(holder));
  TState& s = *group->s_;
  s.lcid = lcid;
  // Every word starts as not taken, so each early return below leaves Took false for all of them
  // and the caller can fall back to single searches.
  s.item_of_word.assign(words.size(), -1);
  if (words.empty() || (words.size() > 1 && !SettingsLetWordsShare(holder))) return group;
  TSearchWordItems set(syntax, lcid);
  if (words.size() == 1) {
    if (!set.AddedSearchWords(words[0])) return group;
    s.alone = true;
    s.item_of_word[0] = 0;
  } else {
    // Two words the search folds alike would share their hits.
    std::unordered_set<WideString> folded;
    for (std::size_t k = 0; k < words.size(); ++k) {
      // The folded form is recorded only for plain words, because the test stops at the first
      // failure. Of "Cat" and "cat", the first is taken and the second keeps -1.
      if (!IsPlainWord(words[k], syntax) || !folded.insert(UpperCaseLocale(lcid, words[k])).second) continue;
      // A trial set shows whether the word makes exactly one search item. Adding it to the real
      // set first could leave extra items there and upset the numbering.
      TSearchWordItems probe(syntax, lcid);
      if (!probe.AddedSearchWords(words[k]) || probe.Count() != 1 || !set.AddedSearchWords(words[k])) continue;
      // The item just added is the last one. For the words cat, Cat and dog the result is 0, -1
      // and 1.
      s.item_of_word[k] = set.Count() - 1;
    }
    if (set.Count() == 0) return group;
  }
  // The holder keeps lines from one search to the next.
  holder.ConcordanceList().Clear();
  holder.TextFilesWithSearchWord().Clear();
  std::int32_t converted = 0;
  if (s.alone) {
    s.searched = holder.MakeConcordance(texts, set, nullptr, nullptr, converted);
    return group;
  }
  // The words' lines are handed on unsorted: the search sorts the group's
  // lines by their place in the text, which costs least (the collocates do
  // not depend on the order of the lines).
  TConcSettingsRec32 wanted;
  // The settings in force are kept aside, because the search is steered through the global ones,
  // which are replaced for its duration.
  GetConcSaveRec(wanted);
  TConcSettingsRec32 by_place = wanted;
  by_place.SetSortCode1(kSortBytePosition);
  by_place.SetSortCode2(kSortBytePosition);
  by_place.SetSortCode3(kSortBytePosition);
  SetConcSaveRec(by_place);
  // The lines serve the words' collocates alone, so they may be cut narrow.
  holder.lines_for_their_words = true;
  s.searched = GuardedCall("TWordGroupConcordance", false,
                           [&] { return holder.MakeConcordance(texts, set, nullptr, nullptr, converted); });
  holder.lines_for_their_words = false;
  // Put back before the result is looked at, so that an unsuccessful search does not leave the
  // sort by place in force.
  SetConcSaveRec(wanted);
  // The holder's own settings are copied into the state below and become those of each word's list
  // owner, so they need the wanted sort codes first.
  holder.fSettings.SetSortCode1(wanted.SortCode1());
  holder.fSettings.SetSortCode2(wanted.SortCode2());
  holder.fSettings.SetSortCode3(wanted.SortCode3());
  if (!s.searched) {
    // Taking back every word makes Took answer false, and the caller then searches each one alone.
    s.item_of_word.assign(words.size(), -1);
    return group;
  }
  TConcordanceList& all = holder.ConcordanceList();
  // Context and settings are kept as this search left them, because Collocates runs later, when
  // the holder may have served another search.
  s.context = holder.AnalysisContext();
  s.settings = holder.fSettings;
  // One text and one list per search item, in item order, so that a line's sw_number is directly
  // the index of its list.
  for (std::int32_t i = 0; i < set.Count(); ++i) {
    s.item_text.push_back(set.GetSWR(i).text);
    s.item_lines.push_back(TConcordanceList::Make(static_cast<IConcordanceListOwner*>(&holder),
                                                  all.OperatingInUnicode(), all.Codepage, all.GetLCID(), 0));
  }
  // Each line moves, entry and all, to its word's list: nothing is copied
  // or made again, and the group's list is left with empty slots.
  for (std::int32_t i = 0; i < all.Count(); ++i) {
    TConcordanceEntry* e = all.Entry(i);
    const std::int32_t item = e->fData.sw_number;
    // Deleted lines and lines with a number outside the set stay behind and go when the group's
    // list is cleared.
    if (e->IsDeleted() || item < 0 || item >= set.Count()) continue;
    // The slot is emptied before the pointer below takes the entry, so that the entry never has
    // two owners.
    all.PutEntry(i, nullptr);
    std::unique_ptr<TCVBaseListObject> moved(e);
    // As the only search word of its own concordance.
    e->fData.sw_number = 0;
    // The entry must point to the list that now holds it, not to the group's list, which is about
    // to be emptied.
    e->SetParentAs(s.item_lines[static_cast<std::size_t>(item)].get());
    s.item_lines[static_cast<std::size_t>(item)]->Add(std::move(moved));
  }
  all.Pack();
  all.Clear();
  return group;
}

// Tells only that the word was part of the search, not that it was found. An index past the end
// answers false.
bool TWordGroupConcordance::Took(std::size_t k) const {
  return k < s_->item_of_word.size() && s_->item_of_word[k] >= 0;
}

bool TWordGroupConcordance::Collocates(std::size_t k, TWordCollocates& out) {
  TState& s = *s_;
  if (!Took(k) || !s.searched) return false;
  const TConcordanceList& holder_lines = s.holder.ConcordanceList();
  // The lines are still in the holder, which also serves as the list's owner. The result therefore
  // depends on the holder staying alive and not being searched again while the list is in use.
  if (s.alone) {
    out.owner.reset();
    out.list = TCollocateList::Make(static_cast<ICollocateListOwner*>(&s.holder), s.lcid, holder_lines.Codepage,
                                    holder_lines.OperatingInUnicode(), 0);
    return ComputeCollocates(s.holder.AnalysisContext(), *out.list);
  }
  const auto item = static_cast<std::size_t>(s.item_of_word[k]);
  // Taking the lines out frees them when this call returns, so memory shrinks as the group is
  // worked through. A second call for the same word finds null and answers false.
  std::unique_ptr<TConcordanceList> lines = std::move(s.item_lines[item]);
  if (!lines) return false;
  // Line and text counts come from this word's lines alone, so percentages are not taken over the
  // whole group.
  out.owner = std::make_unique<TOneWordOfAGroup>(s.settings, lines->Count(), TextsOfLines(*lines), s.item_text[item]);
  out.list = TCollocateList::Make(out.owner.get(), s.lcid, lines->Codepage, lines->OperatingInUnicode(), 0);
  // A copy is narrowed to this word, leaving the shared context intact for the others. Its pointer
  // to the lines is valid only until this function returns, as the copy is.
  TAnalysisContext context = s.context;
  context.lines = lines.get();
  context.search_words = {s.item_text[item]};
  return ComputeCollocates(context, *out.list);
}

std::int32_t ComputeAndSaveCollocatesForWholeWordList(const TWholeWordListRun& run,
                                                      const std::vector<TWordListWord>& words) {
  std::error_code ec;
  std::filesystem::create_directories(run.output_folder, ec);
  // create_directories also answers false for a folder that already exists, so the folder itself
  // is tested instead of that result.
  if (!std::filesystem::is_directory(run.output_folder, ec)) return 0;
  // The total includes words the limits will skip, so the saved count in the progress reports may
  // end below it.
  TTableSaver saver(run, static_cast<std::int32_t>(words.size()));
  if (run.concordance_of_group)
    WordsInGroups(run, words, saver);
  else if (run.collocates_of && run.new_list)
    EachWordAlone(run, words, saver);
  // Puts in place the last tables of EachWordAlone, fewer than a full batch. After WordsInGroups
  // nothing is pending and the call returns at once.
  saver.Commit();
  return saver.Saved();
}

}  // namespace cv7
