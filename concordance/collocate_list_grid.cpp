// The collocate list's lemma joins, word-cloud data and grid cells.
#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "concordance/collocate_list.h"
#include "list_foundation/drawgrid_data.h"
#include "list_foundation/holder_base.h"
#include "platform/collation.h"
#include "suite/general/my_types.h"
#include "suite/lemmatiser/corvantis_lemmatiser.h"

namespace cv7 {

namespace {

constexpr std::int32_t kColumnWord = 1;
constexpr std::int32_t kColumnSearchWord = 2;
// An association column less 3 is its index in association_values, so Dice (3) reads element 0 and
// column 9 reads element 6.
constexpr std::int32_t kColumnDice = 3;
constexpr std::int32_t kColumnLastAssociation = 9;
constexpr std::int32_t kColumnTotal = 12;
constexpr std::int32_t kColumnTotalRight = 14;

// A cloud frequency from a value: rounded half to even; what no int32
// holds counts 0.
std::int32_t CloudFrequency(Extended value) {
  // nearbyint follows the current rounding mode, by default half to even: a Dice of 0.125 arrives
  // as 12.5 and gives 12. The range is tested on the double, before the cast, because casting a
  // value that int32 cannot hold is undefined; isfinite catches NaN and the infinities.
  const double rounded = std::nearbyint(static_cast<double>(value));
  if (!std::isfinite(rounded) || rounded < std::numeric_limits<std::int32_t>::min() ||
      rounded > std::numeric_limits<std::int32_t>::max())
    return 0;
  return static_cast<std::int32_t>(rounded);
}

}  // namespace

// Leaves the plain figures and the lemmatised flag alone, so the lemma figures can be worked out
// again from the plain ones.
void TCollocateEntry::ClearLemmaData() {
  rec_.lemma_freqs.clear();
  rec_.lemma_total = 0;
  rec_.lemma_total_left = 0;
  rec_.lemma_total_right = 0;
  rec_.lemma_n_texts = 0;
  rec_.lemma_most_frequent = 0;
}

void TCollocateList::CheckLemmas(bool) {
  // Switched off first; DoPostJoinOrUnjoiningOperation switches it on again when it meets an entry
  // with joins, so a list without joins ends with the flag off.
  if (owner_) owner_->SetLemmaFiguresInForce(false);
  // Entries by their word capitalised, so that each lemma pair is two looks.
  std::unordered_map<WideString, std::vector<std::int32_t>> by_word;
  // Words that differ only in case share a key, so one key can hold several rows: "Go" and "go"
  // both stand under "GO".
  for (std::int32_t i = 0; i < Count(); ++i)
    by_word[UpperCaseLocale(GetLCID(), Entry(i)->Data().word)].push_back(i);
  TraverseLemmasDoing(current_tool_var, [&](WideView variant, WideView head, bool, std::int32_t, std::int32_t) {
    const auto heads = by_word.find(UpperCaseLocale(GetLCID(), head));
    const auto forms = by_word.find(UpperCaseLocale(GetLCID(), variant));
    if (heads == by_word.end() || forms == by_word.end()) return;
    // Each row of the head word takes each row of the form; f != h keeps a row from being joined
    // to itself when head and variant capitalise alike.
    for (const std::int32_t h : heads->second)
      for (const std::int32_t f : forms->second)
        if (f != h) Join(h, f, false);
  });
  DoPostJoinOrUnjoiningOperation();
}

void TCollocateList::DoPostJoinOrUnjoiningOperation() {
  // Clearing every entry before summing leaves no old lemma figures on an entry whose joins were
  // undone, and a second run does not add anything twice.
  for (std::int32_t i = 0; i < Count(); ++i) Entry(i)->ClearLemmaData();
  for (std::int32_t i = 0; i < Count(); ++i) {
    TCollocateEntry* e = Entry(i);
    if (!e->HasJoined()) continue;
    if (owner_) owner_->SetLemmaFiguresInForce(true);
    TCollocateEntryRec32& d = e->Data();
    // The entry's own counts are the start, and joined counts are added position by position: {2,
    // 5} with a joined {1, 4, 3} gives {3, 9, 3}, and lemma_most_frequent is then 9.
    d.lemma_freqs = d.freqs;
    // Joined entries give their plain totals, not their lemma totals: 10 with joined 4 and 3 gives
    // 17.
    std::int64_t total = d.total, left = d.total_left, right = d.total_right;
    // Text counts cannot be added, since one text may hold several forms. The largest is taken: 5,
    // 2 and 7 texts give 7.
    d.lemma_n_texts = d.n_texts;
    for (TCVBaseListObject* j : e->OwnJoinlist()->items) {
      const auto* joined = dynamic_cast<const TCollocateEntry*>(j);
      if (!joined) continue;
      const TCollocateEntryRec32& o = joined->Data();
      if (d.lemma_freqs.size() < o.freqs.size()) d.lemma_freqs.resize(o.freqs.size(), 0);
      for (std::size_t k = 0; k < o.freqs.size(); ++k) d.lemma_freqs[k] += o.freqs[k];
      total += o.total;
      left += o.total_left;
      right += o.total_right;
      d.lemma_n_texts = std::max(d.lemma_n_texts, o.n_texts);
    }
    // A sum above 2147483647 is stored as 2147483647 instead of wrapping when narrowed.
    auto clamped = [](std::int64_t v) {
      return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, std::numeric_limits<std::int32_t>::max()));
    };
    d.lemma_total = clamped(total);
    d.lemma_total_left = clamped(left);
    d.lemma_total_right = clamped(right);
    d.lemma_most_frequent = d.lemma_freqs.empty() ? 0 : *std::max_element(d.lemma_freqs.begin(), d.lemma_freqs.end());
  }
}

std::unique_ptr<TMyStreamableStringlist> TCollocateList::LemmaListFromThisList() {
  auto result = TCVBaseLemmaMatchCapableList::LemmaListFromThisList();
  for (std::int32_t i = 0; i < Count(); ++i) {
    TCollocateEntry* e = Entry(i);
    if (!e->HasJoined()) continue;
    WideString line = e->Data().word + u" -> ";
    bool first = true;
    for (TCVBaseListObject* j : e->OwnJoinlist()->items) {
      const auto* joined = dynamic_cast<const TCollocateEntry*>(j);
      if (!joined) continue;
      if (!first) line += u',';
      line += joined->Data().word;
      // Cleared only once a word is written, so a skipped item leaves no stray comma: "go ->
      // goes,went".
      first = false;
    }
    result->Add(line);
  }
  return result;
}

bool TCollocateList::CloudDataNeedsSorting() { return cloudData.frequency_column != kColumnTotal; }

TWordFreqAndSourceNum TCollocateList::GetNextCloudDatum() {
  TWordFreqAndSourceNum result;
  const std::int32_t row = cloudData.nextWordCloudNum;
  if (row >= 0 && row < Count()) {
    const TCollocateEntryRec32& d = Entry(row)->Data();
    const std::int32_t column = cloudData.frequency_column;
    result.word_index = row;
    result.source_num = row + 1;
    if (column == kColumnDice)
      result.frequency = CloudFrequency(Extended{d.association_values[0]} * 100);
    else if (column > kColumnDice && column <= kColumnLastAssociation)
      result.frequency = CloudFrequency(Extended{d.association_values[static_cast<std::size_t>(column - 3)]} * 40);
    else if (column == kColumnTotal)
      result.frequency = d.total;
    else if (column == kColumnTotal + 1)
      result.frequency = d.total_left;
    else if (column == kColumnTotalRight)
      result.frequency = d.total_right;
    else
      result.frequency = CloudFrequency(ColumnValue(column, row, false, d));
  } else {
    // The increment below makes this -98, still negative, so further calls keep giving the zeroed
    // datum until the cursor is set to a row again.
    cloudData.nextWordCloudNum = -99;
  }
  ++cloudData.nextWordCloudNum;
  return result;
}

void TCollocateList::DrawgridDataRec(std::int32_t ACurrentCol, std::int32_t& aRow, Byte aGridKind,
                                     drawgrid_data_rec& d) {
  // The base call must come first: the tests below read is_data_row, is_fixed and true_column from
  // d, and aRow, passed by reference, is range-checked after it.
  TCVBaseLemmaMatchCapableList::DrawgridDataRec(ACurrentCol, aRow, aGridKind, d);
  if (!d.is_data_row || d.is_fixed || aRow < 0 || aRow >= Count()) return;
  const TCollocateEntryRec32& rec = Entry(aRow)->Data();
  const std::int32_t c = d.true_column;
  if (d.heading.Numeric()) {
    SetDDT_Type(d);
    d.lemma_data_shown = LemmaFiguresOf(rec);
    d.value = static_cast<Single>(d.lemma_data_shown ? LemmaFrequencies(c, aRow) : NumericalData(c, aRow));
    ColourCellByPercentage(d);
    return;
  }
  if (c == kColumnWord) {
    const textsett_rec32* text = Patrao ? Patrao->HolderTextSettings() : nullptr;
    FormatDrawGridDataRecPrefixEtcForTagTreatment(d, aRow, text ? text->TagDisplay() : 0);
    d.lemma_data_shown = rec.lemmatised;
  } else if (c == kColumnSearchWord) {
    d.text = SearchWordCell(aRow);
  } else if (c == kSetColumn || IsASetColumnColumn(c)) {
    d.text = GetACategoryString(aRow, c);
  }
}

}  // namespace cv7
