/*
 * Provides the text helpers for column formulas and the editor behind the column layout. The
 * helpers check brackets, put brackets round products that follow a plus or minus, and build the
 * snippets a calculator inserts. The editor works on its own copy of the headings: Assign loads
 * it, the edits change the selected or indexed headings, and ChangeCheck then calls the owner's
 * callback if anything differs from the last report. A second copy, kept from Assign, is what
 * Restore goes back to.
 */
#include "grid/column_layout.h"

#include <algorithm>
#include <cmath>

#include "list_foundation/parser.h"
#include "platform/format.h"

namespace cv7 {
namespace {

bool IsNumberChar(char16_t c) { return (c >= u'0' && c <= u'9') || c == u'.' || c == u'\u00B7'; }
// Digits pass both this test and IsNumberChar. OperandEnd tries the number first, so "10" is read
// as a number while "log10" is taken whole as a name.
bool IsNameChar(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || (c >= u'0' && c <= u'9');
}
bool IsProduct(char16_t c) { return c == u'*' || c == u'/' || c == u'\u00D7' || c == u'\u00F7'; }

// Index of the bracket that closes the one at `open`, or npos.
std::size_t Closing(WideView s, std::size_t open) {
  // Round and square brackets share one depth, and brackets inside quotes are skipped.
  int depth = 0;
  bool quoted = false;
  for (std::size_t i = open; i < s.size(); ++i) {
    if (s[i] == u'"') quoted = !quoted;
    if (quoted) continue;
    if (s[i] == u'(' || s[i] == u'[') ++depth;
    if (s[i] == u')' || s[i] == u']') {
      if (--depth == 0) return i;
    }
  }
  return WideView::npos;
}

std::size_t Opening(WideView s, std::size_t close) {
  int depth = 0;
  bool quoted = false;
  // The mirror of Closing, scanning leftwards. Testing before decrementing lets the unsigned index
  // reach 0 without wrapping round.
  for (std::size_t i = close + 1; i-- > 0;) {
    if (s[i] == u'"') quoted = !quoted;
    if (quoted) continue;
    if (s[i] == u')' || s[i] == u']') ++depth;
    if (s[i] == u'(' || s[i] == u'[') {
      if (--depth == 0) return i;
    }
  }
  return WideView::npos;
}

// Where the operand ending just before `end` starts.
std::size_t OperandStart(WideView s, std::size_t end) {
  // Spaces before the operand are included in the result: in "1 + 2 * 3" the operand left of the
  // "*" starts at index 3, not 4, so the bracketed text becomes "1 +( 2 * 3)".
  std::size_t i = end;
  while (i > 0 && s[i - 1] == u' ') --i;
  if (i > 0 && (s[i - 1] == u')' || s[i - 1] == u']')) {
    const std::size_t open = Opening(s, i - 1);
    if (open == WideView::npos) return i;
    i = open;
    while (i > 0 && IsNameChar(s[i - 1])) --i;  // the called name
  } else if (i > 0 && s[i - 1] == u'"') {
    // If the quote is the first character, i - 2 wraps to a huge value and the size test turns it
    // into 0. The search then finds that same quote, and the q < i - 1 test leaves i where it was.
    const std::size_t q = s.rfind(u'"', i - 2 < s.size() ? i - 2 : 0);
    if (q != WideView::npos && q < i - 1) i = q;
  } else {
    while (i > 0 && IsNumberChar(s[i - 1])) --i;
    // Takes in the "#" of a column reference such as "#12", the form CalculatorListTexts gives for
    // formula columns.
    if (i > 0 && s[i - 1] == u'#') --i;
  }
  while (i > 0 && s[i - 1] == u' ') --i;
  return i;
}

// Where the operand (and the further factors) starting at `from` ends.
std::size_t OperandEnd(WideView s, std::size_t from) {
  // Each round takes one operand and goes on while a product sign or semicolon follows, so a chain
  // gets one pair of brackets: "1+2*3*4-5" becomes "1+(2*3*4)-5". An unclosed quote or bracket
  // runs to the end of the text.
  std::size_t i = from;
  for (;;) {
    while (i < s.size() && s[i] == u' ') ++i;
    if (i >= s.size()) return i;
    const char16_t c = s[i];
    if (c == u'"') {
      const std::size_t q = s.find(u'"', i + 1);
      i = q == WideView::npos ? s.size() : q + 1;
    } else if (c == u'(' || c == u'[') {
      const std::size_t close = Closing(s, i);
      i = close == WideView::npos ? s.size() : close + 1;
    } else if (c == u'#' || IsNumberChar(c)) {
      ++i;
      while (i < s.size() && IsNumberChar(s[i])) ++i;
    } else if (IsNameChar(c)) {
      std::size_t j = i;
      while (j < s.size() && IsNameChar(s[j])) ++j;
      // A name directly followed by "(" is a call, and its arguments belong to the operand.
      if (j < s.size() && s[j] == u'(') {
        const std::size_t close = Closing(s, j);
        i = close == WideView::npos ? s.size() : close + 1;
      } else {
        i = j;
      }
    } else {
      return i;
    }
    // Looks past spaces with a separate index, so that when no factor follows, the closing bracket
    // lands right after the operand: "1+2*3 -4" gives "1+(2*3) -4".
    std::size_t k = i;
    while (k < s.size() && s[k] == u' ') ++k;
    if (k < s.size() && (IsProduct(s[k]) || s[k] == u';')) {
      i = k + 1;
      continue;
    }
    return i;
  }
}

}  // namespace

bool BracketsBalance(WideView formula) {
  std::int64_t depth = 0;
  for (char16_t c : formula) {
    if (c == u'(' || c == u'[') ++depth;
    if (c == u')' || c == u']') {
      // Stopping below zero rejects ")(", whose counts are equal but whose order is wrong. An
      // empty formula balances.
      if (--depth < 0) return false;
    }
  }
  return depth == 0;
}

// Brackets the first product after each plus or minus outside groups and quotes; products before
// any such sign stay as they are. "2*3+4*5" becomes "2*3+(4*5)". An unbalanced formula comes back
// unchanged.
WideString InsertedBrackets(WideView formula, bool* added) {
  if (added) *added = false;
  WideString s(formula);
  if (!BracketsBalance(s)) return s;
  bool additive = false;
  bool quoted = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    if (c == u'"') quoted = !quoted;
    if (quoted) continue;
    if (c == u'(' || c == u'[') {
      // A call or group is one operand: what is inside is its own affair.
      const std::size_t close = Closing(s, i);
      if (close != WideView::npos) i = close;
      continue;
    }
    // A leading sign counts too: "-2*3" becomes "-(2*3)".
    if (c == u'+' || c == u'-') {
      additive = true;
      continue;
    }
    if (!additive || !IsProduct(c)) continue;
    const std::size_t start = OperandStart(s, i);
    const std::size_t end = OperandEnd(s, i + 1);
    // The later position is filled first, so that start is still valid for the second insertion.
    // That one then shifts the ")" to end + 1.
    s.insert(end, 1, u')');
    s.insert(start, 1, u'(');
    if (added) *added = true;
    i = end + 1;  // just past the inserted ")"
    additive = false;
  }
  return s;
}

std::vector<WideString> ThresholdBoxItems(char16_t sep) {
  std::vector<WideString> items{u"-999999" + WideString(1, sep) + u"0", u"0" + WideString(1, sep) + u"0"};
  // Gives 0.1, 0.01 and so on down to 12 zeros before the 1, with sep as the decimal sign.
  for (int i = 0; i <= 12; ++i)
    items.push_back(u"0" + WideString(1, sep) + WideString(static_cast<std::size_t>(i), u'0') + u"1");
  return items;
}

std::int16_t WidthFromBoxValue(double value, std::int32_t units, std::int32_t ppi) {
  constexpr double kCentimetresPerInch = 2.54;
  // Units of 1 mean centimetres and other values mean inches: 5.08 cm at 96 pixels per inch is 2
  // inches, or 192 pixels.
  const double inches = units == 1 ? value / kCentimetresPerInch : value;
  const double pixels = std::nearbyint(static_cast<double>(ppi) * inches);
  // Written as a negated comparison so that NaN gives 0 as well as zero and negative widths. The
  // cap below keeps the cast within 16 bits.
  if (!(pixels > 0)) return 0;
  return static_cast<std::int16_t>(std::min(pixels, 32767.0));
}

WideString StandardFunctionItem(std::int32_t index) {
  if (index < 0 || index > 7) return {};
  WideString item = u" " + WideString(maths_functions[static_cast<std::size_t>(index)]);
  // Item 0 is inserted without an opening bracket; items 1 to 7 are left open for their arguments.
  if (index > 0) item += u"(";
  return item + u" ";
}

WideString DataColumnItem(WideView heading, bool cumulative) {
  return u" " + WideString(maths_functions[8]) + (cumulative ? u"C" : u"") + u"(\"" + WideString(heading) + u"\") ";
}

// For heading Dose and row 3, the function name is followed by ("Dose";3).
WideString AbsoluteRowItem(WideView heading, std::int32_t row) {
  return u" " + WideString(maths_functions[9]) + u"(\"" + WideString(heading) + u"\";" + IntToStr(row) + u") ";
}

void TColumnLayoutEditor::Assign(const TGrid_header_array& headings, HeadersChangedEvent on_changed) {
  // All three copies start equal, so loading reports nothing. The selection is cleared because its
  // indices belonged to the former headings.
  headings_ = previous_ = last_reported_ = headings;
  on_changed_ = std::move(on_changed);
  selected.clear();
}

void TColumnLayoutEditor::ChangeCheck() {
  if (headings_.size() == last_reported_.size() &&
      std::equal(headings_.begin(), headings_.end(), last_reported_.begin(),
                 [](const grid_head_type32& a, const grid_head_type32& b) {
                   return a.raw == b.raw && a.caption == b.caption && a.hint == b.hint;
                 }))
    return;
  // Stored before the callback runs, so an edit made from inside it is compared with the state
  // just reported.
  last_reported_ = headings_;
  if (on_changed_) on_changed_(headings_);
}

void TColumnLayoutEditor::SetAlignment(Byte alignment) {
  for (std::int32_t i : selected)
    if (i >= 0 && i < static_cast<std::int32_t>(headings_.size()) && headings_[i].Alignment() < 4)
      headings_[i].SetAlignment(alignment);
  ChangeCheck();
}

void TColumnLayoutEditor::SetVisible(bool visible) {
  for (std::int32_t i : selected)
    if (i >= 0 && i < static_cast<std::int32_t>(headings_.size())) headings_[i].SetVisible(visible);
  ChangeCheck();
}

void TColumnLayoutEditor::SetWidthFromBox(double value, std::int32_t units, std::int32_t ppi) {
  for (std::int32_t i : selected)
    if (i >= 0 && i < static_cast<std::int32_t>(headings_.size()) && headings_[i].Visible())
      headings_[i].SetWidth(WidthFromBoxValue(value, units, ppi));
  ChangeCheck();
}

bool TColumnLayoutEditor::SetThresholdText(WideView text) {
  // Empty text counts as accepted and changes nothing; text that is not a number returns false and
  // also leaves the thresholds alone.
  if (text.empty()) return true;
  double value = 0;
  const bool ok = TryStrToFloat(text, value);
  if (ok)
    for (std::int32_t i : selected)
      if (i >= 0 && i < static_cast<std::int32_t>(headings_.size()))
        headings_[i].SetThreshold(static_cast<float>(value));
  ChangeCheck();
  return ok;
}

bool TColumnLayoutEditor::MoveSelected(bool up) {
  if (selected.empty()) return false;
  const std::int32_t i = *selected.begin();
  const std::int32_t n = static_cast<std::int32_t>(headings_.size());
  const std::int32_t j = up ? i - 1 : i + 1;
  // Heading 0 stays in place: it cannot move, and heading 1 cannot move up into it. Only the first
  // selected heading moves, and it becomes the whole selection.
  if (i <= 0 || j <= 0 || j >= n) return false;
  std::swap(headings_[i], headings_[j]);
  selected = {j};
  ChangeCheck();
  return true;
}

void TColumnLayoutEditor::Restore() {
  headings_ = previous_;
  ChangeCheck();
}

void TColumnLayoutEditor::RestoreAndForget(std::int32_t list_type,
                                           const std::function<bool(const std::filesystem::path&)>& confirm) {
  const std::filesystem::path file = TGridHeaderList::CustomisedFileName(list_type);
  std::error_code ec;
  // The headings are restored whether or not the file is removed. The error_code forms keep a
  // file-system failure from throwing.
  if (!file.empty() && std::filesystem::is_regular_file(file, ec) && confirm && confirm(file))
    std::filesystem::remove(file, ec);
  Restore();
}

// Indices outside the headings are skipped, and ChangeCheck runs once after the loop, so changing
// several headings gives at most one report.
template <typename Edit>
void TColumnLayoutEditor::ForSelected(bool visible_only, Edit edit) {
  for (std::int32_t i : selected) {
    if (i < 0 || i >= static_cast<std::int32_t>(headings_.size())) continue;
    grid_head_type32& h = headings_[static_cast<std::size_t>(i)];
    if (!visible_only || h.Visible()) edit(h);
  }
  ChangeCheck();
}

void TColumnLayoutEditor::SetTypeface(std::uint8_t bit, bool on) {
  ForSelected(false, [&](grid_head_type32& h) {
    // Other style bits are kept: with typeface 3, switching bit 2 off leaves 1.
    h.SetTypeface(static_cast<std::uint8_t>(on ? (h.Typeface() | bit) : (h.Typeface() & ~bit)));
  });
}

void TColumnLayoutEditor::SetDecimals(std::int32_t places) {
  ForSelected(false, [&](grid_head_type32& h) { h.SetDecimalPlaces(places); });
}

void TColumnLayoutEditor::SetCase(std::uint16_t letter_case) {
  ForSelected(false, [&](grid_head_type32& h) {
    if (h.CaseAllowed()) h.SetOutputCase(letter_case);
  });
}

void TColumnLayoutEditor::SetColour(TColor colour, TColor style_background) {
  ForSelected(true, [&](grid_head_type32& h) {
    h.SetBackgroundColour(colour);
    // Choosing the style's own background clears the flag, so the heading no longer counts as
    // having its own colour.
    h.SetOwnColour(colour != style_background);
  });
}

void TColumnLayoutEditor::ChangeCaption(std::int32_t index, WideView caption) {
  if (index < 0 || index >= static_cast<std::int32_t>(headings_.size())) return;
  grid_head_type32& h = headings_[static_cast<std::size_t>(index)];
  h.caption = WideString(caption);
  h.SetCaptionChanged(true);
  ChangeCheck();
}

std::optional<WideString> TColumnLayoutEditor::DeleteComputed(std::int32_t index) {
  if (index < 0 || index >= static_cast<std::int32_t>(headings_.size())) return std::nullopt;
  const grid_head_type32& h = headings_[static_cast<std::size_t>(index)];
  if (!h.ComputedColumn() || h.ExtraColumnType() == 1) return std::nullopt;
  // Copied before the swap, after which h refers to a different heading.
  WideString caption = h.caption;
  // The last heading takes the freed place, so the order changes: deleting index 1 from A, B, C, D
  // leaves A, D, C.
  std::swap(headings_[static_cast<std::size_t>(index)], headings_.back());
  headings_.pop_back();
  // After the pop, the size equals the old last index, which no longer exists: with 4 headings
  // before, 3 is dropped from the selection.
  selected.erase(static_cast<std::int32_t>(headings_.size()));
  Global_Update_Parser = true;
  ChangeCheck();
  return caption;
}

std::vector<WideString> TColumnLayoutEditor::HeadingListTexts() const {
  std::vector<WideString> texts;
  texts.reserve(headings_.size());
  for (const auto& h : headings_) texts.push_back(h.Visible() ? h.caption : u"( " + h.caption + u" )");
  return texts;
}

// Non-numeric headings are left out, so list positions and heading indices differ; each text is
// therefore paired with its heading's index.
std::vector<std::pair<std::int32_t, WideString>> TColumnLayoutEditor::CalculatorListTexts() const {
  std::vector<std::pair<std::int32_t, WideString>> texts;
  for (std::size_t i = 0; i < headings_.size(); ++i) {
    const auto& h = headings_[i];
    if (!h.Numeric()) continue;
    // Formula columns are named by original column, for example "#12"; set columns and ordinary
    // ones by caption.
    const bool by_number = h.ComputedColumn() && h.ExtraColumnType() != 1;
    texts.emplace_back(static_cast<std::int32_t>(i), by_number ? u"#" + IntToStr(h.OriginalColumn()) : h.caption);
  }
  return texts;
}

// The result holds indices into the current headings, so it has to be fetched again after a move
// or a deletion.
std::vector<std::int32_t> TColumnLayoutEditor::SetColumns() const {
  std::vector<std::int32_t> set;
  for (std::size_t i = 0; i < headings_.size(); ++i)
    if (headings_[i].ComputedColumn() && headings_[i].ExtraColumnType() == 1) set.push_back(static_cast<std::int32_t>(i));
  return set;
}

}  // namespace cv7
