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
#include <filesystem>
#include <functional>
#include <optional>
#include <utility>
#include <set>
#include <vector>

#include "list_foundation/headings_u.h"
#include "platform/base_types.h"
#include "platform/ui/ui_types.h"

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

// What a double-click inserts into the formula box, a blank each side: a
// standard function (index into the standard list: "pi" takes no bracket),
// a column of the data list (relative, or cumulative), a column's cell at
// an absolute row.
WideString StandardFunctionItem(std::int32_t index);
WideString DataColumnItem(WideView heading, bool cumulative);
WideString AbsoluteRowItem(WideView heading, std::int32_t row);

// The typeface bits of a heading.
inline constexpr std::uint8_t kTypefaceBold = 1, kTypefaceItalic = 2, kTypefaceUnderline = 4,
                              kTypefaceStrikeout = 8;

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
  // Restore after deleting the list type's customised layout file, when
  // there is one and confirm (given its name) agrees; a file that cannot
  // be deleted is left.
  void RestoreAndForget(std::int32_t list_type, const std::function<bool(const std::filesystem::path&)>& confirm);
  void SetTypeface(std::uint8_t bit, bool on);
  void SetDecimals(std::int32_t places);
  // Headings that allow their case to change take case (0 upper, 1 title,
  // 2 lower, 3 source).
  void SetCase(std::uint16_t letter_case);
  // Visible selected headings take the colour; their own-colour flag says
  // whether it differs from the style's background.
  void SetColour(TColor colour, TColor style_background);
  // The "Change Heading" dialog's result: a new caption, marked as changed.
  void ChangeCaption(std::int32_t index, WideView caption);
  // Deletes a computed heading that is no set column (it changes place
  // with the last one first) and tells the formula parser; its caption, or
  // nothing when the heading is no such column.
  std::optional<WideString> DeleteComputed(std::int32_t index);

  // The heading list's lines: a hidden heading's caption in "( " and " )".
  std::vector<WideString> HeadingListTexts() const;
  // The data list: each numeric heading's index and text (its caption, or
  // "#" and its true column number for a computed column that is no set
  // column).
  std::vector<std::pair<std::int32_t, WideString>> CalculatorListTexts() const;
  // The set columns the user added: computed headings marked 1.
  std::vector<std::int32_t> SetColumns() const;

 private:
  void ChangeCheck();
  // Runs edit on every selected heading (the visible ones only, when
  // asked), then the change check.
  template <typename Edit>
  void ForSelected(bool visible_only, Edit edit);
  TGrid_header_array headings_;
  TGrid_header_array previous_;
  TGrid_header_array last_reported_;
  HeadersChangedEvent on_changed_;
};

}  // namespace cv7
