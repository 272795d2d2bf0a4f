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
  // Bit 0 of hide_options alone decides for number 0 and kKindKeptInHit; display_options has no
  // say in them.
  if (number == 0 || number == kKindKeptInHit) return (hide_options & kHideUnwantedTags) != 0;
  if ((number & 0x0800) != 0) {
    const std::int32_t code = number & 0x07FF;
    // Codes 14 to 21 go in pairs, one bit of hide_options to a pair, from bit 1 to bit 4. Code 17
    // gives (17 - 14) / 2 = 1, so bit 2 (0x04) decides. Other codes fall through to the test of
    // display_options.
    if (code >= 14 && code <= 21) return (hide_options & (1 << (1 + (code - 14) / 2))) != 0;
  }
  return (display_options & kDisplayHideTagFileTags) != 0;
}

using TSpans = std::vector<TSortAndTagMergedRec>;

std::int32_t Size(const WideString& text) { return static_cast<std::int32_t>(text.size()); }

// The line as UTF-16, characters below 2 as spaces, and no more characters
// after the midpoint than the text had after the hit (a text never holds
// more characters than bytes).
WideString DisplayTextOf(const TConcordEntryRec& d, std::uint16_t code_page, std::int32_t& mid) {
  WideString text = d.conc_line.ToWide(code_page);
  // Characters are replaced and not removed, so the stored positions still fit the text.
  for (char16_t& c : text) c = c < 2 ? u' ' : c;
  // A stored midpoint outside the text is pulled to the nearer end, so that later steps can index
  // from mid.
  mid = std::clamp<std::int32_t>(d.midpoint, 0, Size(text));
  if (d.byte_size_of_file > 0 && d.byte_size_of_file != kMissingFileSize &&
      d.byte_size_of_file > static_cast<std::int64_t>(d.byte_position)) {
    // With a file of 1000 bytes and a hit at byte 989, after is 10 and the text keeps mid + 11
    // characters. Without a known size beyond the hit the text stays whole.
    const std::int64_t after = d.byte_size_of_file - d.byte_position - 1;
    if (std::int64_t{mid} + after + 1 < Size(text)) text.resize(static_cast<std::size_t>(mid + after + 1));
  }
  return text;
}

// A word's span, when its stretch lies inside the text.
void AddWordSpan(TSpans& spans, const TSortInfoRec& r, std::int32_t mid, std::int32_t size,
                 TConcordance_span_type position, TExtraFontCategory category) {
  // Word positions count from the midpoint, negative to the left: with mid 40, a start of -6 and a
  // length of 5 cover characters 34 to 38. The 64-bit sum cannot overflow before the range test.
  const std::int64_t start = std::int64_t{mid} + r.start_position;
  if (r.coll_length <= 0 || start < 0 || start + r.coll_length > size) return;
  TSortAndTagMergedRec rec;
  rec.span_lugar = position;
  rec.category = category;
  rec.string_position = static_cast<std::int32_t>(start);
  rec.words_length = r.coll_length;
  rec.barrier = r.barrier;
  spans.push_back(rec);
}

void AddTagSpans(TSpans& spans, const TTagPositionsList& tags, std::int32_t size, Byte display_options,
                 Byte hide_options) {
  for (const TTagPositionRec& t : tags.items) {
    // Tag positions count from the start of the line, unlike word positions, so mid is not added.
    if (t.used_length <= 0 || t.tag_position < 0 || t.tag_position + t.used_length > size) continue;
    TSortAndTagMergedRec rec;
    rec.isATag = true;
    rec.category = kCategoryTag;
    rec.tag_number = t.tag_number;
    rec.string_position = t.tag_position;
    rec.tag_length = t.used_length;
    // Hidden tags get a span too, because RemoveHiddenTags finds what to erase from the spans.
    rec.tag_to_show = !TagHidden(t.tag_number, display_options, hide_options);
    spans.push_back(rec);
  }
}

// The node becomes spaces, widened to the fattest hit; what follows moves
// right by the difference.
void BlankNode(WideString& text, TSpans& spans, std::int32_t mid, std::int32_t& node_length,
               std::int32_t fattest_hit) {
  // The fill relies on mid + node_length lying inside the text, which the clamp in DisplayLine
  // ensures.
  std::fill(text.begin() + mid, text.begin() + mid + node_length, u' ');
  // With a node of 4 characters and a fattest hit of 9, five spaces are inserted after the node,
  // and a span that began at mid + 4 begins at mid + 9. Spans starting inside the node stay where
  // they are.
  const std::int32_t extra = fattest_hit - node_length;
  if (extra <= 0) return;
  text.insert(static_cast<std::size_t>(mid + node_length), static_cast<std::size_t>(extra), u' ');
  for (TSortAndTagMergedRec& s : spans)
    if (s.string_position >= mid + node_length) s.string_position += extra;
  node_length += extra;
}

// Hidden tags leave the text, the last first; whatever follows moves left by
// their length.
void RemoveHiddenTags(WideString& text, TSpans& spans, std::int32_t& mid) {
  // These are copies, because the loop below changes the positions held in spans.
  TSpans hidden;
  for (const TSortAndTagMergedRec& s : spans)
    if (s.isATag && !s.tag_to_show) hidden.push_back(s);
  // Working from the right keeps the copied positions true: of tags at 10 and 30, erasing the one
  // at 30 does not move the one at 10. From the left, the second erase would use an outdated
  // position.
  std::sort(hidden.begin(), hidden.end(), [](const TSortAndTagMergedRec& a, const TSortAndTagMergedRec& b) {
    return a.string_position > b.string_position;
  });
  for (const TSortAndTagMergedRec& h : hidden) {
    const std::int32_t from = std::min(h.string_position, Size(text));
    const std::int32_t length = std::min(h.tag_length, Size(text) - from);
    text.erase(static_cast<std::size_t>(from), static_cast<std::size_t>(length));
    for (TSortAndTagMergedRec& s : spans)
      if (s.string_position >= from + length) s.string_position -= length;
    // With mid 40, a tag of length 5 at position 10 brings mid to 35; a tag after the node leaves
    // it alone.
    if (mid >= from + length) mid -= length;
  }
}

// A sentence ends at one of ends not followed by a digit and followed, after
// non-letters, by an upper-case letter. What precedes the node's sentence
// becomes spaces, what follows it is cut. True when both ends were found.
bool CutToSentence(WideString& text, std::int32_t mid, std::int32_t node_length, WideView ends) {
  const auto ends_sentence = [&](std::int32_t i) {
    if (ends.find(text[static_cast<std::size_t>(i)]) == WideView::npos) return false;
    // This keeps the point in "3.5" from ending a sentence.
    if (i + 1 < Size(text) && (CharType1(text[static_cast<std::size_t>(i) + 1]) & C1_DIGIT) != 0) return false;
    // Spaces, quotes and brackets are passed over and the first letter decides, so "etc. and" does
    // not end a sentence but "end. (The" does. A mark with no letter after it in the text does not
    // count.
    for (std::int32_t j = i + 1; j < Size(text); ++j) {
      const char16_t c = text[static_cast<std::size_t>(j)];
      if (IsLetter(c)) return (CharType1(c) & C1_UPPER) != 0;
    }
    return false;
  };
  bool found_start = false;
  // Going left from the node finds the nearest end first. Blanking instead of erasing leaves mid
  // and the spans valid.
  for (std::int32_t i = mid - 1; i >= 0 && !found_start; --i) {
    if (!ends_sentence(i)) continue;
    std::fill(text.begin(), text.begin() + i + 1, u' ');
    found_start = true;
  }
  bool found_end = false;
  for (std::int32_t i = mid + node_length; i < Size(text) && !found_end; ++i) {
    if (!ends_sentence(i)) continue;
    text.resize(static_cast<std::size_t>(i) + 1);
    found_end = true;
  }
  // A cut made on one side stands even when the other end was not found.
  return found_start && found_end;
}

// With the on-tag before the node (its last occurrence there, not at the
// line's start) and the off-tag after it, everything visible outside the
// stretch becomes an ellipsis.
void ShowTaggedStretchOnly(WideString& text, std::int32_t mid, WideView on_tag, WideView off_tag) {
  // A mid of 0 has nothing before it, and mid - 1 would wrap round when made unsigned.
  if (on_tag.empty() || off_tag.empty() || mid <= 0) return;
  const std::size_t on = text.rfind(on_tag, static_cast<std::size_t>(mid - 1));
  const std::size_t off = text.find(off_tag, static_cast<std::size_t>(mid));
  if (on == WideString::npos || on == 0 || off == WideString::npos) return;
  // Only characters above the space are replaced, one for one, so the gaps between words and the
  // positions of the spans stay the same. The two tags themselves remain.
  for (std::size_t i = 0; i < on; ++i)
    if (text[i] > 0x20) text[i] = kEllipsis;
  for (std::size_t i = off + off_tag.size(); i < text.size(); ++i)
    if (text[i] > 0x20) text[i] = kEllipsis;
}

}  // namespace

TConcordanceList::TDisplayLine TConcordanceList::DisplayLine(std::int32_t row, Byte display_options,
                                                             Byte hide_options, bool blank_search_word) {
  TDisplayLine out;
  // The list is a member that holds the spans of the line displayed last. It is cleared before the
  // row test, so a bad row leaves no old spans behind.
  SortAndTagPosList.Clear();
  if (row < 0 || row >= Count()) return out;
  TConcordanceEntry* entry = Entry(row);
  const TConcordEntryRec& d = entry->fData;
  std::int32_t mid = 0;
  WideString text = DisplayTextOf(d, Codepage, mid);
  // The stored node length is preferred, and hit_characters serves when it is zero or negative.
  std::int32_t node_length = d.Node().coll_length > 0 ? d.Node().coll_length : d.hit_characters;
  node_length = std::clamp(node_length, 0, Size(text) - mid);

  TSpans& spans = SortAndTagPosList.items;
  for (Byte level = 0; level <= std::min<Byte>(CVSortSettings.SortLevelsAvailable, kSortLevels - 1); ++level) {
    if (sort_codes_[level] > kSortLastPosition) continue;
    const TConcordance_span_type position = SpanOfSortCode(sort_codes_[level]);
    AddWordSpan(spans, SortInfoAtPosition(d, position), mid, Size(text), position, SortLevelFontCategory(level));
  }
  // The node's span starts at offset 0 from mid; a node of length 0 gets none.
  AddWordSpan(spans, {0, static_cast<std::int16_t>(node_length), 0, 0}, mid, Size(text), kNodeSpan,
              kCategoryNode);
  if (HighlightRec.active && HighlightedCollocateCount(row) > 0)
    for (std::int32_t p = 0; p < kSpanSlots; ++p)
      if (p != kNodeSpan && entry->Highlight().Highlight_span_pos_set.test(static_cast<std::size_t>(p)))
        AddWordSpan(spans, SortInfoAtPosition(d, p), mid, Size(text), static_cast<TConcordance_span_type>(p),
                    kCategoryCollocate);
  for (const TSortInfoRec& r : d.other_context_words.items)
    AddWordSpan(spans, r, mid, Size(text), 0, kCategoryContextWord);
  AddTagSpans(spans, d.tag_positions_in_line, Size(text), display_options, hide_options);

  // Blanking comes first, while mid and node_length still describe the text as converted. The
  // spans were all added before this, since AddWordSpan and AddTagSpans work with unshifted
  // positions.
  if (blank_search_word) BlankNode(text, spans, mid, node_length, fFattest_hit);
  RemoveHiddenTags(text, spans, mid);
  // No later step moves a position: the sentence and stretch displays only overwrite characters or
  // cut the end.
  SortAndTagPosList.SortEm();
  if ((display_options & kDisplaySentenceOnly) != 0)
    entry->SetFoundBothEndsOfSentence(
        CutToSentence(text, mid, node_length, custom_sentence_ends.empty() ? WideView(u"!.?") : custom_sentence_ends));
  if ((display_options & kDisplayTaggedStretchOnly) != 0)
    ShowTaggedStretchOnly(text, mid, tag_string_only_on, tag_string_only_off);

  while (!text.empty() && text.back() <= u' ') text.pop_back();
  // The text ends in exactly one space and is never empty. When the node is blanked and nothing
  // follows it, node_at can lie beyond the end.
  text.push_back(u' ');
  out.text = std::move(text);
  out.node_at = mid;
  out.node_length = node_length;
  return out;
}

WideString TConcordanceList::CentredDisplayText(const TDisplayLine& line) {
  const std::int32_t w = SaveAsCharacters();
  const std::int32_t h = w / 2;
  // centre_pos counts from 1 and, like left_padding, is a member that keeps its value after the
  // call.
  centre_pos = line.node_at + 1 + line.node_length / 2;
  left_padding = h - centre_pos;
  if (left_padding > 0) {
    // With a width of 80, a node at 10 and a node length of 6, centre_pos is 14 and left_padding
    // 26; centre_pos then becomes 40, and 54 characters of text fill the rest of the width.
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
  // Numeric columns hand over a value and leave the text as the base class set it.
  if (d.heading.Numeric()) {
    d.value = static_cast<Single>(NumericalData(d.true_column, aRow));
    return;
  }
  const TConcordEntryRec& line = Entry(aRow)->fData;
  switch (d.true_column) {
    case 1:
      d.data_type = ddt_concordance_line;
      // Drawing this column also refills SortAndTagPosList with the spans of this row.
      d.text = CentredDisplayText(DisplayLine(aRow, s.DisplayOptions(), s.HideOptions(), s.BlankSearchWord()));
      break;
    case 3:
      d.text = line.tag_context.ToWide(Codepage);
      break;
    case kFileNameColumn:
      // With the search word blanked, the file name is not filled in here.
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
