// The key-word list as the grid and the library read it: numeric data of
// the columns, grid cells, joined (lemma) words and the word cloud.
#include <algorithm>
#include <cmath>
#include <limits>

#include "list_foundation/drawgrid_data.h"
#include "list_foundation/holder_base.h"
#include "list_foundation/key_word_list.h"
#include "list_foundation/parser.h"
#include "platform/format.h"
#include "suite/general/mykpsmall.h"
#include "suite/settings/ravelbank.h"

namespace cv7 {

namespace {

// Copies the numbers of a row (not its string list: the grid asks for every
// cell, and the copy only serves the negative flag and the values).
void CopyNumbers(const TKeyword_entry_rec& from, TKeyword_entry_rec& to) {
  to.freq = from.freq;
  to.rc_freq = from.rc_freq;
  to.keyness = from.keyness;
  to.n_texts = from.n_texts;
  to.bic = from.bic;
  to.log_ratio = from.log_ratio;
  to.negative = from.negative;
}

// A keyness as a whole-number cloud weight: rounded half to even, within the
// int32 range (not-a-number counts 0).
std::int32_t CloudWeight(Single keyness) {
  if (std::isnan(keyness)) return 0;
  const double r = std::nearbyint(static_cast<double>(keyness));
  return static_cast<std::int32_t>(std::clamp(r, static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                                              static_cast<double>(std::numeric_limits<std::int32_t>::max())));
}

}  // namespace

// ---------------------------------------------------------------------------
// Numeric data
// ---------------------------------------------------------------------------

Extended TKeyWordList::NumericalData(int ACol, int ARow) {
  TKeyWordEntry* e = Entry(ARow);
  CopyNumbers(e->data, ftemp_KW_Rec);
  const TKeyword_entry_rec& r = ftemp_KW_Rec;
  switch (ACol) {
    case kKWColN:
      return ARow + 1;
    case kKWColWord:
    case kKWColSet:
      return 1;
    case kKWColFreq:
      return r.freq;
    case kKWColPc: {
      const std::int32_t total = Settings.StudyTokens();
      return total <= 0 ? -1 : AsPercentOrPPMOfTotal(static_cast<Single>(r.freq), total);
    }
    case kKWColTexts:
      return r.n_texts;
    case kKWColRCFreq:
      return r.rc_freq;
    case kKWColRCPc: {
      const std::int32_t total = Settings.RcTokens();
      return total <= 0 ? -1 : AsPercentOrPPMOfTotal(static_cast<Single>(r.rc_freq), total);
    }
    case kKWColBIC:
      return r.bic;
    case kKWColLogL:
      return r.keyness;
    case kKWColLogR:
      return r.log_ratio;
    case kKWColP:
      return ChiSquare_PValue_1DF(r.keyness);
    case kKWColLemmas: {
      // The head word's own frequency, plus its joined forms unless only the
      // head word's frequency is wanted.
      if (GetLemmaHeadWordFreqOnly()) return r.freq;
      return static_cast<Extended>(std::int64_t{r.freq} + GetTotalJoinedFrequency(ARow));
    }
    default:
      break;
  }
  if (ACol < kKWStandardColumns) return 0;
  try {
    return ParseFormulaHandler()->GetParsedValue(ACol - kKWStandardColumns, *this, ARow, ACol);
  } catch (const EParseError&) {
    // A formula that cannot be worked out for this row (division by zero...).
    return 0;
  }
}

Single TKeyWordList::NumericalDataAndNegative(std::int32_t ACol, std::int32_t ARow, bool& negative) {
  const Single value = static_cast<Single>(NumericalData(ACol, ARow));
  negative = ftemp_KW_Rec.negative != 0;
  return value;
}

// ---------------------------------------------------------------------------
// Grid cells
// ---------------------------------------------------------------------------

Byte TKeyWordList::TagTreatment() const {
  if (const textsett_rec32* text_settings = Patrao ? Patrao->HolderTextSettings() : nullptr)
    return text_settings->TagTreatment();
  return GetTagTreatment();
}

void TKeyWordList::DrawgridDataRec(std::int32_t ACurrentCol, std::int32_t& aRow, Byte aGridKind,
                                   drawgrid_data_rec& d) {
  TCVBaseLemmaMatchCapableList::DrawgridDataRec(ACurrentCol, aRow, aGridKind, d);
  const std::int32_t row = aRow;
  if (d.is_fixed || row < 0 || row >= Count()) return;
  TKeyWordEntry* e = Entry(row);
  const std::int32_t c = d.true_column;
  d.negative = e->data.negative != 0;
  // A lemma head shows the figures of its lemma.
  d.lemma_data_shown = e->HasJoined();
  if (d.heading.Numeric()) {
    SetDDT_Type(d);
    bool negative = false;
    d.value = NumericalDataAndNegative(c, row, negative);
    d.negative = negative;
    if (d.lemma_data_shown && c == kKWColFreq) d.value = static_cast<Single>(NumericalData(kKWColLemmas, row));
    if (ShouldColourPercentageCell(d)) ColourCellByPercentage(d);
    return;
  }
  d.data_type = ddt_text;
  if (c == kKWColWord) {
    const Byte treatment = TagTreatment();
    FormatDrawGridDataRecPrefixEtcForTagTreatment(d, row, treatment);
    // The layout routine takes the suffix from the base list, which has none;
    // the row's own suffix goes after the word where the layout shows one.
    if (treatment <= 1) {
      d.suffix = e->MainWordSuffix(OperatingInUnicode());
      d.show_suffix = !d.suffix.empty();
    }
  } else if (c == kKWColLemmas) {
    if (d.lemma_data_shown) d.text = LemmaColumnText(row);
  } else if (c == kKWColSet || IsASetColumnColumn(c)) {
    d.text = GetACategoryString(row, c);
  }
}

// ---------------------------------------------------------------------------
// Joined words
// ---------------------------------------------------------------------------

void TKeyWordList::AddJoinedWordData(std::int32_t ARow, TLemmaInfoList& aList) {
  const TJoinlist* joins = GetEntry(ARow)->OwnJoinlist();
  if (!joins) return;
  for (TCVBaseListObject* joined : joins->items)
    if (joined) aList.push_back({joined->MainWordPlusPrefixAndSuffix(OperatingInUnicode()), joined->WordFrequency()});
}

void TKeyWordList::AddJoinedWordDataToStringlist(std::int32_t ARow, TMyStreamableStringlist& aList) {
  TCVBaseLemmaMatchCapableList::AddJoinedWordDataToStringlist(ARow, aList);
  TLemmaInfoList items;
  AddJoinedWordData(ARow, items);
  for (const TLemmaInfoItem& item : items) aList.Add(item.text);
}

WideString TKeyWordList::LemmaColumnText(std::int32_t ARow) {
  TLemmaInfoList items;
  PopulateAStringlistWithLemmaInfo(items, ARow, !GetLemmaOmitHeadWordInWordlist(),
                                   [this](std::int32_t r, TLemmaInfoList& list) { AddJoinedWordData(r, list); });
  WideString text;
  for (const TLemmaInfoItem& item : items) text += item.text + Format(u"[%d] ", {item.frequency});
  while (!text.empty() && (text.back() == u' ' || text.back() == u'\t')) text.pop_back();
  return text;
}

std::unique_ptr<TMyStreamableStringlist> TKeyWordList::LemmaListFromThisList() {
  std::unique_ptr<TMyStreamableStringlist> list = TCVBaseLemmaMatchCapableList::LemmaListFromThisList();
  const bool u = OperatingInUnicode();
  for (std::int32_t i = 0; i < Count(); ++i) {
    MyYieldProcess();
    TKeyWordEntry* e = Entry(i);
    const TJoinlist* joins = e->OwnJoinlist();
    if (!joins || joins->Count() == 0) continue;
    WideString line = e->MainWordOnly(u) + u" -> ";
    bool first = true;
    for (TCVBaseListObject* joined : joins->items) {
      if (!joined) continue;
      if (!first) line += u",";
      line += joined->MainWordOnly(u);
      first = false;
    }
    list->Add(line);
  }
  return list;
}

// ---------------------------------------------------------------------------
// Word cloud
// ---------------------------------------------------------------------------

TWordFreqAndSourceNum TKeyWordList::GetNextCloudDatum() {
  TWordFreqAndSourceNum datum;
  const std::int32_t at = cloudData.nextWordCloudNum;
  if (at >= 0 && at < Count()) {
    // The word is that of row word_index.
    datum.word_index = at;
    datum.frequency = CloudWeight(Entry(at)->data.keyness);
    datum.source_num = at + 1;
  }
  if (cloudData.nextWordCloudNum < std::numeric_limits<std::int32_t>::max()) ++cloudData.nextWordCloudNum;
  return datum;
}

}  // namespace cv7
