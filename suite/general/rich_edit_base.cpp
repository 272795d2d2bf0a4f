/*
 * Holds an editable text with character formatting, bullets, a selection and clickable links, and
 * paints it line by line. The text is one string whose lines are parted by a single '\n', and the
 * formatting is a map from a start position to the format that holds until the next start. That
 * map has an entry at 0 from construction on, and the searches step back from `upper_bound`
 * relying on it. Edits go through SetText or ReplaceSel, which end in TextChanged so that the line
 * starts are rebuilt on the next query and the addresses are found again. Formatting splits runs
 * at the edges of a range, changes those inside and joins equal neighbours again. Painting and
 * link lookups read the same runs.
 */
#include "suite/general/rich_edit_base.h"

#include <algorithm>
#include <iterator>

#include "platform/char_types.h"

namespace cv7 {

namespace {

bool IsWordChar(char16_t c) { return (CharType1(c) & (C1_ALPHA | C1_DIGIT)) != 0; }

// Only the text is folded to lower case, so `prefix` must be given in lower case already. `pos`
// must not exceed the text's size, or the unsigned subtraction would wrap round and let the
// comparison read past the end.
bool StartsWithAsciiNoCase(WideView text, std::size_t pos, std::string_view prefix) {
  if (text.size() - pos < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char16_t c = text[pos + i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    if (c != static_cast<char16_t>(prefix[i])) return false;
  }
  return true;
}

// Counts every character up to and including the space as an end, so tabs and line breaks stop an
// address too and it can't run on into the next line.
bool EndsAnAddress(char16_t c) { return c <= u' ' || c == u'<' || c == u'>' || c == u'"'; }

}  // namespace

// Returns the length of the address that starts exactly at `pos`, or 0 when there is none. It
// doesn't look at what stands before `pos`; RecogniseAddresses makes that check.
std::int32_t WebAddressLengthAt(WideView text, std::int32_t pos) {
  if (pos < 0 || static_cast<std::size_t>(pos) >= text.size()) return 0;
  const auto at = static_cast<std::size_t>(pos);
  static constexpr std::string_view kPrefixes[] = {"http://", "https://", "ftp://", "www.", "mailto:"};
  std::size_t prefix = 0;
  // No prefix in the table begins another, so at most one can match and the order of the table
  // doesn't matter.
  for (std::string_view p : kPrefixes) {
    if (StartsWithAsciiNoCase(text, at, p)) prefix = p.size();
  }
  if (prefix == 0) return 0;
  std::size_t end = at + prefix;
  while (end < text.size() && !EndsAnAddress(text[end])) ++end;
  while (end > at + prefix && WideView(u".,;:!?)'").find(text[end - 1]) != WideView::npos) --end;
  if (end == at + prefix) return 0;  // a prefix alone is no address
  return static_cast<std::int32_t>(end - at);
}

// Color has to be set before the first run is stored, because DefaultAttributes reads it for the
// background. The run at 0 must exist even while the text is empty.
TRichEdit::TRichEdit(TComponent* owner, WideView name) : TControl(owner, name, TComponentKind::RichEdit) {
  Color = clWindow;
  runs_.emplace(0, Stored(DefaultAttributes()));
}

// Runs hold a small index in place of the face name, so comparing or copying a run needs no string
// work. A new name is added at the end and no entry is removed here, since that would shift the
// indexes held by stored runs. The search is linear and exact, so names that differ in case get
// separate entries.
std::uint32_t TRichEdit::FaceIndex(WideView face) {
  for (std::size_t i = 0; i < faces_.size(); ++i) {
    if (faces_[i] == face) return static_cast<std::uint32_t>(i);
  }
  faces_.emplace_back(face);
  return static_cast<std::uint32_t>(faces_.size() - 1);
}

TRichEdit::TRunFormat TRichEdit::Stored(const TCharAttributes& a) {
  return {a.effects, a.text_colour, a.back_colour, FaceIndex(a.face)};
}

// The reverse of Stored. The index is used unchecked, so `f.face` must have come from FaceIndex.
TCharAttributes TRichEdit::Shown(const TRunFormat& f) const {
  return {f.effects, f.text_colour, f.back_colour, faces_[f.face]};
}

// Reads Font and Color at the time of the call. A later change of either doesn't alter runs that
// are already stored; it shows up when SetText next starts afresh.
TCharAttributes TRichEdit::DefaultAttributes() const {
  TCharAttributes a;
  a.text_colour = ColorToRGB(Font.Color);
  a.back_colour = ColorToRGB(Color);
  a.face = Font.Name;
  if (Font.Bold) a.effects |= CFE_BOLD;
  if (Font.Italic) a.effects |= CFE_ITALIC;
  if (Font.Underline) a.effects |= CFE_UNDERLINE;
  return a;
}

// Replaces everything: the formatting, bullets, selection and scroll position of the old text all
// go. Both "\r\n" and a lone "\r" become one '\n', so "a\r\nb\rc" is kept as "a\nb\nc", and
// positions counted in the caller's string can differ from positions here.
void TRichEdit::SetText(WideView text) {
  if (text.find(u'\r') == WideView::npos) {
    text_.assign(text);
  } else {
    text_.clear();
    text_.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == u'\r') {
        text_.push_back(u'\n');
        // Skips the second half of a "\r\n" pair, which would otherwise count as an extra empty
        // line.
        if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      } else {
        text_.push_back(text[i]);
      }
    }
  }
  runs_.clear();
  runs_.emplace(0, Stored(DefaultAttributes()));
  bullets_.clear();
  sel_start_ = sel_length_ = 0;
  TopLine = 0;
  TextChanged();
}

// Breaks go between the lines and not after the last, so two entries give two lines. An empty
// vector gives an empty text, which still counts as one line. An entry that itself holds a line
// break becomes several lines.
void TRichEdit::SetLines(const std::vector<WideString>& lines) {
  WideString text;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (k > 0) text.push_back(u'\n');
    text += lines[k];
  }
  SetText(text);
}

// Replaces the selection, or inserts at the caret when nothing is selected, and leaves the caret
// after the new text. It relies on SetSel having kept the selection inside the text.
void TRichEdit::ReplaceSel(WideView text) {
  WideString clean;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r') {
      clean.push_back(u'\n');
      if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    } else {
      clean.push_back(text[i]);
    }
  }
  const std::int32_t start = sel_start_, removed = sel_length_;
  const auto added = static_cast<std::int32_t>(clean.size());
  // Takes the format of the character before the selection, or of the first run when the selection
  // starts at 0. It is copied as a value before the map is split and replaced.
  const TRunFormat inherited = std::prev(runs_.upper_bound(start > 0 ? start - 1 : 0))->second;
  // The runs after the replaced range move by the difference; those inside
  // it go, and the new text takes the format before it.
  SplitRunAt(start);
  // Both splits must come before `text_` changes, since SplitRunAt checks positions against the
  // current length. With this boundary in place, the text after the selection has a run of its own
  // that can be moved.
  SplitRunAt(start + removed);
  // Keys in a map can't be changed in place, so the shifted runs go into a new one. Replacing 4
  // characters at 10 with 6 keeps the runs before 10, drops those from 10 to 13 and moves a run at
  // 14 to 16.
  std::map<std::int32_t, TRunFormat> moved;
  for (auto& [at, attributes] : runs_) {
    if (at < start) {
      moved.emplace(at, attributes);
    } else if (at >= start + removed) {
      moved.emplace(at - removed + added, attributes);
    }
  }
  if (added > 0) moved[start] = inherited;
  // Restores the rule that a run starts at 0, for instance after the whole text has been deleted
  // and no run is left.
  if (moved.empty() || moved.begin()->first != 0) moved[0] = Stored(DefaultAttributes());
  runs_ = std::move(moved);
  text_.replace(static_cast<std::size_t>(start), static_cast<std::size_t>(removed), clean);
  // Runs at or past the end of the text hold nothing.
  while (runs_.size() > 1 && std::prev(runs_.end())->first >= GetTextLen()) runs_.erase(std::prev(runs_.end()));
  // The inserted text often has the same format as its neighbours, and a deletion can bring two
  // equal runs together. Joining them keeps the map from growing with each edit.
  MergeRunsAround(start, start + added);
  sel_start_ = start + added;
  sel_length_ = 0;
  TextChanged();
}

// Must run after `text_` has its new content. The line starts are only marked stale, while
// addresses are searched at once because LinkAt reads them directly.
void TRichEdit::TextChanged() {
  lines_valid_ = false;
  if (AutoUrlDetect) {
    RecogniseAddresses();
  } else {
    addresses_.clear();
  }
}

// Fills `addresses_` with [start, end) pairs in rising order and without overlap, which the binary
// search in LinkAt depends on.
void TRichEdit::RecogniseAddresses() {
  addresses_.clear();
  const WideView text(text_);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An address begins a word: at the start or after a non-word character.
    if (i > 0 && IsWordChar(text[i - 1])) continue;
    const std::int32_t n = WebAddressLengthAt(text, static_cast<std::int32_t>(i));
    if (n == 0) continue;
    addresses_.emplace_back(static_cast<std::int32_t>(i), static_cast<std::int32_t>(i) + n);
    i += static_cast<std::size_t>(n) - 1;
  }
}

// Const because it only refreshes a cache that the line queries share; each of them must come
// through here before using `line_starts_`. A text with n breaks has n + 1 lines: "ab\n" gives the
// starts 0 and 3, the second being an empty last line.
void TRichEdit::RebuildLineStarts() const {
  if (lines_valid_) return;
  line_starts_.assign(1, 0);
  for (std::size_t i = 0; i < text_.size(); ++i) {
    if (text_[i] == u'\n') line_starts_.push_back(static_cast<std::int32_t>(i + 1));
  }
  lines_valid_ = true;
}

std::int32_t TRichEdit::LineCount() const {
  RebuildLineStarts();
  return static_cast<std::int32_t>(line_starts_.size());
}

// Returns -1 for a line that doesn't exist. Line uses this to tell that it has reached the last
// line.
std::int32_t TRichEdit::LineIndex(std::int32_t line) const {
  RebuildLineStarts();
  if (line < 0 || line >= static_cast<std::int32_t>(line_starts_.size())) return -1;
  return line_starts_[static_cast<std::size_t>(line)];
}

WideString TRichEdit::Line(std::int32_t line) const {
  const std::int32_t start = LineIndex(line);
  if (start < 0) return {};
  const std::int32_t next = LineIndex(line + 1);
  // The next line's start less one is the position of the '\n', which is left out of the result.
  // The last line has no break after it and runs to the end of the text.
  const std::int32_t end = next < 0 ? GetTextLen() : next - 1;
  return text_.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

std::vector<WideString> TRichEdit::Lines() const {
  std::vector<WideString> lines;
  const std::int32_t n = LineCount();
  lines.reserve(static_cast<std::size_t>(n));
  for (std::int32_t k = 0; k < n; ++k) lines.push_back(Line(k));
  return lines;
}

std::int32_t TRichEdit::LineFromChar(std::int32_t pos) const {
  RebuildLineStarts();
  const auto after = std::upper_bound(line_starts_.begin(), line_starts_.end(), std::max(pos, 0));
  return static_cast<std::int32_t>(after - line_starts_.begin()) - 1;
}

// Clamps the start first and then limits the length to what is left, so SetSel(8, 5) in a text of
// 10 characters selects 8 and 9. SelText and ReplaceSel depend on these limits when they cut the
// string.
void TRichEdit::SetSel(std::int32_t start, std::int32_t length) {
  const std::int32_t n = GetTextLen();
  sel_start_ = std::clamp(start, 0, n);
  sel_length_ = std::clamp(length, 0, n - sel_start_);
}

WideString TRichEdit::SelText() const {
  return text_.substr(static_cast<std::size_t>(sel_start_), static_cast<std::size_t>(sel_length_));
}

// Widens from the start of the selection in both directions and ignores its length. A caret at the
// edge of a word still finds it: in "ab cd", position 2 gives {0, 2}. With no word character on
// either side, start and end are equal.
std::pair<std::int32_t, std::int32_t> TRichEdit::WordAtCaret() const {
  std::int32_t start = sel_start_, end = sel_start_;
  while (start > 0 && IsWordChar(text_[static_cast<std::size_t>(start - 1)])) --start;
  while (end < GetTextLen() && IsWordChar(text_[static_cast<std::size_t>(end)])) ++end;
  return {start, end};
}

// Makes a run begin at `pos` without changing how any character looks, by giving the new run a
// copy of the format that already holds there. Position 0 has a run already, and one at the end of
// the text would cover nothing, so both are left alone. The two halves are equal until one is
// changed, so callers merge afterwards.
void TRichEdit::SplitRunAt(std::int32_t pos) {
  if (pos <= 0 || pos >= GetTextLen()) return;
  auto it = runs_.upper_bound(pos);
  --it;
  if (it->first != pos) runs_.emplace_hint(std::next(it), pos, it->second);
}

// Steps back to the run that holds `from` and then once more, so that the boundary at `from`
// itself is compared too.
void TRichEdit::MergeRunsAround(std::int32_t from, std::int32_t to) {
  auto it = runs_.upper_bound(from);
  if (it != runs_.begin()) --it;
  if (it != runs_.begin()) --it;
  MergeRunsFrom(it, to);
}

// Erases a run that equals the one before it and stays put, so a chain of equal runs collapses
// into the first. Runs starting at or before `to` are compared with their successors, which covers
// the boundary at `to`.
void TRichEdit::MergeRunsFrom(TRunMap::iterator it, std::int32_t to) {
  while (it != runs_.end() && it->first <= to) {
    auto next = std::next(it);
    if (next == runs_.end()) break;
    if (next->second == it->second) {
      runs_.erase(next);
    } else {
      it = next;
    }
  }
}

// Applies only the attributes named in `format.mask` to the part of the range that lies inside the
// text. A negative start trims the range and doesn't shift it: start -3 with length 5 formats
// positions 0 and 1. An empty range changes nothing.
void TRichEdit::FormatRange(std::int32_t start, std::int32_t length, const TCharFormat& format) {
  const std::int32_t n = GetTextLen();
  const std::int32_t from = std::clamp(start, 0, n);
  const std::int32_t to = std::clamp(start + std::max(length, 0), from, n);
  if (from == to) return;
  // One search for the run that holds from; the runs up to to are walked,
  // as they are below anyway (a colouring pass formats hundreds of
  // thousands of short ranges, each over a run or two).
  // A pass that formats ranges in text order (greying, colouring) always
  // lands in the last run: no search then.
  auto last = std::prev(runs_.end());
  // `last` holds every position from its start to the end of the text, so the comparison alone is
  // enough to choose it.
  auto first = from >= last->first ? last : std::prev(runs_.upper_bound(from));
  if (first->first != from) first = runs_.emplace_hint(std::next(first), from, first->second);
  auto end = std::next(first);
  while (end != runs_.end() && end->first < to) ++end;
  // Gives the text after the range its own run, copied from the last run inside the range. This
  // must happen before the loop below changes that run, or the new format would spill past `to`.
  // With one run over 10 characters, formatting 2 to 4 leaves runs at 0, 2 and 5, the last with
  // the old format.
  if (to < n && (end == runs_.end() || end->first != to)) end = runs_.emplace_hint(end, to, std::prev(end)->second);
  // Limits the change to effects that are both named in the mask and supported here. With only
  // bold in the mask and no effects set, bold is switched off while italic and underline stay as
  // they were.
  const std::uint32_t effect_bits = format.mask & (kStyleEffects | CFE_LINK);
  const std::uint32_t face =
      (format.mask & CFM_FACE) ? FaceIndex(WideView(format.face).substr(0, kMaxFaceNameChars)) : 0;
  // Converted once before the loop; the results are used only where the mask asks for colours.
  const TColor text_colour = ColorToRGB(format.text_colour), back_colour = ColorToRGB(format.back_colour);
  for (auto it = first; it != end; ++it) {
    TRunFormat& a = it->second;
    a.effects = (a.effects & ~effect_bits) | (format.effects & effect_bits);
    if (format.mask & CFM_COLOR) a.text_colour = text_colour;
    if (format.mask & CFM_BACKCOLOR) a.back_colour = back_colour;
    if (format.mask & CFM_FACE) a.face = face;
  }
  // Starts one run earlier, because the first changed run may now equal the one before it. At the
  // beginning of the map there is no such run to step back to.
  MergeRunsFrom(first == runs_.begin() ? first : std::prev(first), to);
}

// With nothing selected, `word_when_empty` decides between formatting the word at the caret and
// doing nothing, since FormatRange ignores an empty range. The selection itself isn't moved.
void TRichEdit::FormatSelection(const TCharFormat& format, bool word_when_empty) {
  if (sel_length_ == 0 && word_when_empty) {
    const auto [start, end] = WordAtCaret();
    FormatRange(start, end - start, format);
  } else {
    FormatRange(sel_start_, sel_length_, format);
  }
}

// Negative positions are read as 0, and a position at or past the end gives the format of the last
// run, so an empty text still has an answer.
TCharAttributes TRichEdit::AttributesAt(std::int32_t pos) const {
  auto it = runs_.upper_bound(std::max(pos, 0));
  --it;
  return Shown(it->second);
}

std::vector<TCharRun> TRichEdit::Runs() const {
  std::vector<TCharRun> out;
  for (auto it = runs_.begin(); it != runs_.end(); ++it) {
    const auto next = std::next(it);
    const std::int32_t end = next == runs_.end() ? GetTextLen() : next->first;
    // In an empty text the run at 0 covers no characters and is left out, so the result is then
    // empty.
    if (end > it->first) out.push_back({it->first, end - it->first, Shown(it->second)});
  }
  return out;
}

void TRichEdit::SetBulleted(std::int32_t line, bool on) {
  if (on) {
    bullets_.insert(line);
  } else {
    bullets_.erase(line);
  }
}

// Returns the [start, end) range of the link at `pos`, or {-1, -1}. Text formatted with CFE_LINK
// is tried first, and recognised addresses only after that. Neighbouring runs that differ only in
// colour or style still count as one link.
std::pair<std::int32_t, std::int32_t> TRichEdit::LinkAt(std::int32_t pos) const {
  if (pos < 0 || pos >= GetTextLen()) return {-1, -1};
  auto it = runs_.upper_bound(pos);
  --it;
  if (it->second.effects & CFE_LINK) {
    // The link is the stretch of linked runs around pos.
    auto first = it;
    while (first != runs_.begin() && (std::prev(first)->second.effects & CFE_LINK)) --first;
    auto last = std::next(it);
    while (last != runs_.end() && (last->second.effects & CFE_LINK)) ++last;
    return {first->first, last == runs_.end() ? GetTextLen() : last->first};
  }
  // Pairing `pos` with the largest end makes the search pass an address that starts exactly at
  // `pos`, so the entry before the result is the last one starting at or before it. Its end is
  // exclusive: an address {5, 20} is hit at 19 but not at 20.
  const auto found = std::upper_bound(addresses_.begin(), addresses_.end(), std::make_pair(pos, INT32_MAX));
  if (found != addresses_.begin() && std::prev(found)->second > pos) return *std::prev(found);
  return {-1, -1};
}

// Returns true when the click was on a link, even if no handler is set, so the result tells where
// the click fell and not whether anything acted on it.
bool TRichEdit::ClickAt(std::int32_t pos, bool double_click) {
  const auto [start, end] = LinkAt(pos);
  if (start < 0) return false;
  if (LinkNotice) LinkNotice(start, end, double_click);
  return true;
}

// Updates can be nested, and only the call that brings the count back to 0 repaints. A call too
// many is ignored, so the count can't fall below 0.
void TRichEdit::EndUpdate() {
  if (update_count_ == 0) return;
  if (--update_count_ == 0) Invalidate();
}

// Converts points to pixels at 96 per inch and adds 4 pixels of spacing: size 10 gives 13 + 4 =
// 17, with the fraction dropped. The minimum of 1 matters because VisibleLineCount divides by this
// value.
std::int32_t TRichEdit::LineHeight() const { return std::max(1, Font.Size * 96 / 72 + 4); }

std::int32_t TRichEdit::VisibleLineCount() const {
  return std::max(1, (ClientHeight() - 2 * BorderWidth) / LineHeight());
}

void TRichEdit::ScrollCaret() {
  const std::int32_t line = LineFromChar(sel_start_);
  if (line < TopLine) {
    TopLine = line;
  } else if (line >= TopLine + VisibleLineCount()) {
    TopLine = line - VisibleLineCount() + 1;
  }
}

// Draws at `origin` in the canvas's coordinates. The whole background is filled first, because the
// text below paints only behind its own characters.
void TRichEdit::PaintTo(TCanvas& canvas, TPoint origin) {
  canvas.Brush = TBrush{ColorToRGB(Color), TBrushStyle::bsSolid};
  canvas.FillRect(Rect(origin.X, origin.Y, origin.X + Width(), origin.Y + Height()));
  const std::int32_t line_height = LineHeight();
  // Goes one line beyond the full ones, so that a line cut off by the bottom edge is drawn as
  // well.
  const std::int32_t last = std::min(LineCount(), TopLine + VisibleLineCount() + 1);
  for (std::int32_t line = std::max(TopLine, 0); line < last; ++line) {
    // A bulleted line is indented by 16 pixels. The bullet is drawn 14 to the left of the text,
    // which puts it 2 pixels inside the border.
    std::int32_t x = origin.X + BorderWidth + (IsBulleted(line) ? 16 : 0);
    const std::int32_t y = origin.Y + BorderWidth + (line - TopLine) * line_height;
    const std::int32_t from = LineIndex(line);
    const std::int32_t to = from + static_cast<std::int32_t>(Line(line).size());
    if (IsBulleted(line)) {
      canvas.Font = Font;
      canvas.Brush.Style = TBrushStyle::bsClear;
      canvas.TextOut(x - 14, y, u"\u2022");
    }
    // Draws one piece per run, cut at the end of the line. `upper_bound` gives a run that starts
    // after `at`, so each turn moves forward and the loop ends. A line from 0 to 10 with runs at 0
    // and 4 is drawn as 0 to 3 and 4 to 9. An empty line draws nothing.
    for (std::int32_t at = from; at < to;) {
      auto it = runs_.upper_bound(at);
      const std::int32_t end = std::min(to, it == runs_.end() ? to : it->first);
      const TCharAttributes a = AttributesAt(at);
      // Starts each piece from the control's own font, so the size comes from there and nothing
      // carries over from the piece before.
      canvas.Font = Font;
      canvas.Font.Name = a.face.empty() ? Font.Name : a.face;
      canvas.Font.Color = a.text_colour;
      canvas.Font.Bold = (a.effects & CFE_BOLD) != 0;
      canvas.Font.Italic = (a.effects & CFE_ITALIC) != 0;
      canvas.Font.Underline = (a.effects & (CFE_UNDERLINE | CFE_LINK)) != 0;
      canvas.Brush = TBrush{a.back_colour, TBrushStyle::bsSolid};
      const WideView piece = WideView(text_).substr(static_cast<std::size_t>(at), static_cast<std::size_t>(end - at));
      canvas.TextOut(x, y, piece);
      // The width is measured after the font is set, because bold or another face changes where
      // the next piece has to begin.
      x += canvas.TextWidth(piece);
      at = end;
    }
  }
}

}  // namespace cv7
