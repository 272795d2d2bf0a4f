// The column layout editor behind the grid's column dialog: the headings of
// a grid's list as they were and as edited, the edits the dialog offers
// (alignment, width, threshold, visibility, order), the change check that
// hands edited headings to the owner, and the formula helpers of computed
// columns.
//
// Bracket rule of InsertedBrackets (ours): reading left to right, once a
// "+" or "-" has been seen since the last bracket, each "*", "/", U+00D7 or
// U+00F7 gets brackets round its two operands. An operand is a number
// (digits, ".", U+00B7), a name in double quotes, "#" with its digits, or a
// call: a name followed by its bracketed arguments (a bracketed group
// counts as one operand too); blanks round an operand go with it. The
// right operand runs on over further "*" and "/" factors and ";". A text
// whose brackets are out of balance is returned unchanged.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include "list_foundation/headings_u.h"
#include "platform/base_types.h"

namespace cv7 {

// The formula with brackets added round products after a sum; `added` says
// whether any were.
WideString InsertedBrackets(WideView formula, bool* added = nullptr);
// Whether "(" and "[" balance ")" and "]" (counted, never below zero).
bool BracketsBalance(WideView formula);

// The threshold box's items, with the decimal separator given:
// "-999999.0", "0.0", "0.1", "0.01" ... "0.0000000000001" (15 items).
std::vector<WideString> ThresholdBoxItems(char16_t decimal_separator);

// A width box value in inches (units 0) or centimetres (units 1) as screen
// pixels: round(ppi * inches), limited to 0..32767 so that a large value
// never wraps in the heading's 16-bit width.
std::int16_t WidthFromBoxValue(double value, std::int32_t units, std::int32_t ppi);

class TColumnLayoutEditor {
 public:
  using HeadersChangedEvent = std::function<void(const TGrid_header_array&)>;

  void Assign(const TGrid_header_array& headings, HeadersChangedEvent on_changed);
  const TGrid_header_array& Headings() const { return headings_; }
  std::set<std::int32_t> selected;

  // Edits of every selected heading; each runs the change check.
  void SetAlignment(Byte alignment);  // headings aligned 4 or above keep theirs
  void SetVisible(bool visible);
  void SetWidthFromBox(double value, std::int32_t units, std::int32_t ppi);
  // False (nothing changed from the failing heading on) when the text is no
  // number; an empty text changes nothing.
  bool SetThresholdText(WideView text);
  // Moves the first selected heading one place; heading 0 never moves and
  // nothing moves into place 0. False when nothing moved.
  bool MoveSelected(bool up);
  // Back to the headings as they were assigned.
  void Restore();

 private:
  void ChangeCheck();
  TGrid_header_array headings_;
  TGrid_header_array previous_;
  TGrid_header_array last_reported_;
  HeadersChangedEvent on_changed_;
};

}  // namespace cv7
