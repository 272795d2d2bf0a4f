// Compared word lists: a key-words holder's comparison taken over by a
// word-list holder.
#include "keywords/compared_wordlists.h"

#include <filesystem>

#include "keywords/keywords_holder.h"
#include "list_foundation/headings_u.h"
#include "platform/date_time.h"
#include "platform/format.h"
#include "platform/stream.h"
#include "platform/wide_path.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/my_types.h"
#include "suite/general/resource_strings.h"
#include "suite/settings/ravelbank.h"
#include "wordlist/wordlist_holder.h"

namespace cv7 {

namespace {

constexpr Byte kKeyWordListType = 1;

WideString StemOf(WideView name) { return WideFromPath(PathFromWide(name).stem()); }

// Fast minimal processing for the current tool while the comparison runs.
class TFastMinimalProcessing {
 public:
  TFastMinimalProcessing() : tool_(current_tool_var), was_(GetFastMinimalProcessing(tool_)) {
    SetFastMinimalProcessing(tool_, true);
  }
  ~TFastMinimalProcessing() { SetFastMinimalProcessing(tool_, was_); }
  TFastMinimalProcessing(const TFastMinimalProcessing&) = delete;
  TFastMinimalProcessing& operator=(const TFastMinimalProcessing&) = delete;

 private:
  Byte tool_;
  bool was_;
};

// Puts the computed list's rows, headings and statistics in place of the
// holder's through the key-word list stream; the holder's list is restored
// from its own stream when that fails.
bool TakenOver(TKeyWordList& own, TKeyWordList& computed) {
  TMemoryStream backup;
  if (!own.SaveToStream(backup)) return false;
  TMemoryStream s;
  if (!computed.SaveToStream(s)) return false;
  s.SetPosition(0);
  if (own.ReadFromStream(s)) return true;
  backup.SetPosition(0);
  own.ReadFromStream(backup);
  return false;
}

}  // namespace

WideString DiceNoteLine(std::int32_t words_considered, std::int32_t study_total, std::int32_t reference_total,
                        float coefficient) {
  return Format(u"%s: %d words considered, totals %d and %d, coefficient %.4f",
                {CVDice, words_considered, study_total, reference_total, static_cast<double>(coefficient)});
}

bool ComparedWordlists(T_WholeWordlistHolder& holder, WideView first_wordlist, WideView second_wordlist,
                       Byte handle_amount) {
  return GuardedCall("ComparedWordlists", false, [&] {
    std::unique_ptr<T_WholeKeywordsHolder> kw = T_WholeKeywordsHolder::Create(
        {}, {}, {}, kKeyWordListType,
        TKeywordsHolderFlags{.using_stoplist = holder.Using_Stoplist, .using_lemmalist = holder.Using_Lemmalist});
    bool zip_failure = false;
    {
      const TFastMinimalProcessing fast;
      if (!kw->ComputeKWs({WideString(first_wordlist)}, second_wordlist, u"", 0, handle_amount, kKeyWordListType,
                          false, zip_failure))
        return false;
    }
    std::unique_ptr<TKeyWordList> computed = kw->SetKWsToNil();
    if (!computed) return false;
    if (TGridHeaderList* headings = computed->GridHeadings()) {
      // The computation gives the key-word set; a list short of the two
      // frequency columns gets it here.
      if (headings->Count() <= kKWColRCFreq) headings->LoadStandardSet(kKeyWordListType);
      headings->SetCaption(kKWColFreq, Format(u"%s %s", {StemOf(first_wordlist), CVFrequency}));
      headings->SetCaption(kKWColRCFreq, Format(u"%s %s", {StemOf(second_wordlist), CVFrequency}));
    }
    TKeyWordList& own = holder.KeywordsList();
    if (!TakenOver(own, *computed)) return false;
    own.Settings = computed->Settings;
    own.n_actually_obtained = computed->n_actually_obtained;
    own.wds_considered_for_Dice = computed->wds_considered_for_Dice;
    own.wds_considered_second_pass = computed->wds_considered_second_pass;
    own.DiceCoefficient = computed->DiceCoefficient;
    holder.MainNotes().Add(DateTimeToStr(Now()) + u"\t" +
                           DiceNoteLine(own.wds_considered_for_Dice, own.Settings.StudyTokens(),
                                        own.Settings.RcTokens(), own.DiceCoefficient));
    return true;
  });
}

}  // namespace cv7
