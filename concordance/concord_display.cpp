// How the concordance list shows a line: the display text with its coloured
// spans (sort words, node, highlighted collocates, context words, tags),
// tags hidden or shown by the display options, the sentence-only and
// tagged-stretch displays, and the centring on the node.
#include <algorithm>

#include "concordance/concord_filenames.h"
#include "concordance/concord_line_builder.h"
#include "concordance/concord_list.h"
#include "list_foundation/drawgrid_data.h"
#include "platform/char_types.h"

namespace cv7 {

namespace {

// Font categories of the spans (sort levels take 4, 5 and 6).
constexpr TExtraFontCategory kCategoryNode = 1;
constexpr TExtraFontCategory kCategoryContextWord = 2;
constexpr TExtraFontCategory kCategoryCollocate = 3;
constexpr TExtraFontCategory kCategoryTag = 7;

constexpr Byte kDisplayHideTagFileTags = 0x01;
constexpr Byte kDisplaySentenceOnly = 0x08;
constexpr Byte kDisplayTaggedStretchOnly = 0x10;
constexpr Byte kHideUnwantedTags = 0x01;
constexpr char16_t kEllipsis = 0x2026;
constexpr std::int32_t kFileNameColumn = 13;
constexpr std::int32_t kDateColumn = 14;

bool IsLetter(char16_t c) { return (CharType1(c) & C1_ALPHA) != 0; }

// Whether the tag span is taken out of the text.
bool TagHidden(std::int32_t number, Byte display_options, Byte hide_options) {
  if (number == 0 || number == kKindKeptInHit) return (hide_options & kHideUnwantedTags) != 0;
  if ((number & 0x0800) != 0) {
    const std::int32_t code = number & 0x07FF;
    if (code >= 14 && code <= 21) return (hide_options & (1 << (1 + (code - 14) / 2))) != 0;
  }
  return (display_options & kDisplayHideTagFileTags) != 0;
}

}  // namespace

TConcordanceList::TDisplayLine TConcordanceList::DisplayLine(std::int32_t row, Byte display_options,
                                                             Byte hide_options, bool blank_search_word) {
  TDisplayLine out;
  SortAndTagPosList.Clear();
  if (row < 0 || row >= Count()) return out;
  TConcordanceEntry* entry = Entry(row);
  const TConcordEntryRec& d = entry->fData;
  WideString text = d.conc_line.ToWide(Codepage);
  for (char16_t& c : text) c = c < 2 ? u' ' : c;
  auto size = [&text] { return static_cast<std::int32_t>(text.size()); };
  std::int32_t mid = std::clamp<std::int32_t>(d.midpoint, 0, size());
  // No more characters after the midpoint than the text had after the hit:
  // a text never holds more characters than bytes.
  if (d.byte_size_of_file > 0 && d.byte_size_of_file != kMissingFileSize &&
      d.byte_size_of_file > static_cast<std::int64_t>(d.byte_position)) {
    const std::int64_t after = d.byte_size_of_file - d.byte_position - 1;
    if (std::int64_t{mid} + after + 1 < size()) text.resize(static_cast<std::size_t>(mid + after + 1));
  }
  std::int32_t node_length = d.Node().coll_length > 0 ? d.Node().coll_length : d.hit_characters;
  node_length = std::clamp(node_length, 0, size() - mid);

  std::vector<TSortAndTagMergedRec>& spans = SortAndTagPosList.items;
  const auto add_word = [&](std::int32_t position, TExtraFontCategory category) {
    const TSortInfoRec r = SortInfoAtPosition(d, position);
    const std::int64_t start = std::int64_t{mid} + r.start_position;
    if (r.coll_length <= 0 || start < 0 || start + r.coll_length > size()) return;
    TSortAndTagMergedRec rec;
    rec.span_lugar = static_cast<TConcordance_span_type>(position);
    rec.category = category;
    rec.string_position = static_cast<std::int32_t>(start);
    rec.words_length = r.coll_length;
    rec.barrier = r.barrier;
    spans.push_back(rec);
  };
  for (Byte level = 0; level <= std::min<Byte>(CVSortSettings.SortLevelsAvailable, kSortLevels - 1); ++level)
    if (sort_codes_[level] <= kSortLastPosition) add_word(SortSpanFromSort(sort_codes_[level]), SortLevelFontCategory(level));
  {
    TSortAndTagMergedRec node;
    node.span_lugar = kNodePosition;
    node.category = kCategoryNode;
    node.string_position = mid;
    node.words_length = node_length;
    spans.push_back(node);
  }
  if (HighlightRec.active && HighlightedCollocateCount(row) > 0)
    for (std::int32_t p = 0; p < kPositionSlots; ++p)
      if (p != kNodePosition && entry->fhighlightnumAndPos.Highlight_span_pos_set.test(static_cast<std::size_t>(p)))
        add_word(p, kCategoryCollocate);
  for (const TSortInfoRec& r : d.other_context_words.items) {
    const std::int64_t start = std::int64_t{mid} + r.start_position;
    if (r.coll_length <= 0 || start < 0 || start + r.coll_length > size()) continue;
    TSortAndTagMergedRec rec;
    rec.category = kCategoryContextWord;
    rec.string_position = static_cast<std::int32_t>(start);
    rec.words_length = r.coll_length;
    spans.push_back(rec);
  }
  for (const TTagPositionRec& t : d.tag_positions_in_line.items) {
    if (t.used_length <= 0 || t.tag_position < 0 || t.tag_position + t.used_length > size()) continue;
    TSortAndTagMergedRec rec;
    rec.isATag = true;
    rec.category = kCategoryTag;
    rec.tag_number = t.tag_number;
    rec.string_position = t.tag_position;
    rec.tag_length = t.used_length;
    rec.tag_to_show = !TagHidden(t.tag_number, display_options, hide_options);
    spans.push_back(rec);
  }

  if (blank_search_word) {
    std::fill(text.begin() + mid, text.begin() + mid + node_length, u' ');
    const std::int32_t extra = fFattest_hit - node_length;
    if (extra > 0) {
      text.insert(static_cast<std::size_t>(mid + node_length), static_cast<std::size_t>(extra), u' ');
      for (TSortAndTagMergedRec& s : spans)
        if (s.string_position >= mid + node_length) s.string_position += extra;
      node_length += extra;
    }
  }

  // Hidden tags leave the text, the last first, and whatever follows moves
  // left by their length.
  std::vector<TSortAndTagMergedRec> hidden;
  for (const TSortAndTagMergedRec& s : spans)
    if (s.isATag && !s.tag_to_show) hidden.push_back(s);
  std::sort(hidden.begin(), hidden.end(), [](const TSortAndTagMergedRec& a, const TSortAndTagMergedRec& b) {
    return a.string_position > b.string_position;
  });
  for (const TSortAndTagMergedRec& h : hidden) {
    const std::int32_t from = std::min(h.string_position, size());
    const std::int32_t length = std::min(h.tag_length, size() - from);
    text.erase(static_cast<std::size_t>(from), static_cast<std::size_t>(length));
    for (TSortAndTagMergedRec& s : spans)
      if (s.string_position >= from + length) s.string_position -= length;
    if (mid >= from + length) mid -= length;
  }
  SortAndTagPosList.SortEm();

  if ((display_options & kDisplaySentenceOnly) != 0) {
    const WideString ends = custom_sentence_ends.empty() ? WideString(u"!.?") : custom_sentence_ends;
    const auto ends_sentence = [&](std::int32_t i) {
      if (ends.find(text[static_cast<std::size_t>(i)]) == WideString::npos) return false;
      if (i + 1 < size() && (CharType1(text[static_cast<std::size_t>(i) + 1]) & C1_DIGIT) != 0) return false;
      for (std::int32_t j = i + 1; j < size(); ++j) {
        const char16_t c = text[static_cast<std::size_t>(j)];
        if (IsLetter(c)) return (CharType1(c) & C1_UPPER) != 0;
      }
      return false;
    };
    bool found_start = false;
    bool found_end = false;
    for (std::int32_t i = mid - 1; i >= 0 && !found_start; --i) {
      if (!ends_sentence(i)) continue;
      std::fill(text.begin(), text.begin() + i + 1, u' ');
      found_start = true;
    }
    for (std::int32_t i = mid + node_length; i < size() && !found_end; ++i) {
      if (!ends_sentence(i)) continue;
      text.resize(static_cast<std::size_t>(i) + 1);
      found_end = true;
    }
    entry->found_both_ends_of_sentence = found_start && found_end;
  }

  if ((display_options & kDisplayTaggedStretchOnly) != 0 && !tag_string_only_on.empty() &&
      !tag_string_only_off.empty()) {
    const std::size_t on = mid > 0 ? text.rfind(tag_string_only_on, static_cast<std::size_t>(mid - 1)) : WideString::npos;
    const std::size_t off = text.find(tag_string_only_off, static_cast<std::size_t>(mid));
    if (on != WideString::npos && on > 0 && off != WideString::npos) {
      for (std::size_t i = 0; i < on; ++i)
        if (text[i] > 0x20) text[i] = kEllipsis;
      for (std::size_t i = off + tag_string_only_off.size(); i < text.size(); ++i)
        if (text[i] > 0x20) text[i] = kEllipsis;
    }
  }

  while (!text.empty() && text.back() <= u' ') text.pop_back();
  text.push_back(u' ');
  out.text = std::move(text);
  out.node_at = mid;
  out.node_length = node_length;
  return out;
}

WideString TConcordanceList::CentredDisplayText(const TDisplayLine& line) {
  const std::int32_t w = SaveAsCharacters();
  const std::int32_t h = w / 2;
  centre_pos = line.node_at + 1 + line.node_length / 2;
  left_padding = h - centre_pos;
  if (left_padding > 0) {
    centre_pos += left_padding;
    return WideString(static_cast<std::size_t>(left_padding), u' ') +
           line.text.substr(0, static_cast<std::size_t>(w - left_padding));
  }
  const std::size_t first = static_cast<std::size_t>(centre_pos - h - 1);
  if (first >= line.text.size()) return WideString();
  return line.text.substr(first, static_cast<std::size_t>(w));
}

void TConcordanceList::DrawgridDataRec(std::int32_t ACurrentCol, std::int32_t& aRow, Byte aGridKind,
                                       drawgrid_data_rec& d) {
  TCVBaseLemmaMatchCapableList::DrawgridDataRec(ACurrentCol, aRow, aGridKind, d);
  if (!d.is_data_row || aRow < 0 || aRow >= Count()) return;
  const TConcSettingsRec32& s = Settings();
  if (d.heading.Numeric()) {
    d.value = static_cast<Single>(NumericalData(d.true_column, aRow));
    return;
  }
  const TConcordEntryRec& line = Entry(aRow)->fData;
  switch (d.true_column) {
    case 1:
      d.data_type = ddt_concordance_line;
      d.text = CentredDisplayText(DisplayLine(aRow, s.DisplayOptions(), s.HideOptions(), s.BlankSearchWord()));
      break;
    case 3:
      d.text = line.tag_context.ToWide(Codepage);
      break;
    case kFileNameColumn:
      if (!s.BlankSearchWord()) d.text = Entry(aRow)->GetAWordAsString(aRow, kFileNameColumn, true);
      break;
    case kDateColumn:
      d.data_type = ddt_date;
      d.date_value = line.textfile_date;
      break;
    default:
      d.text = GetACategoryString(aRow, d.true_column);
      break;
  }
}

}  // namespace cv7
