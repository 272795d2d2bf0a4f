// A sheet's data validations: rules a spreadsheet application applies when
// a user types into the cells of an area, with the texts of the input
// prompt and of the error box. The model only holds them; their formulas
// are compiled when the file is written.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base_types.h"
#include "spreadsheet/cell_refs.h"

namespace cv7 {

enum TCellValidationType : std::uint8_t {
  cvtNone,
  cvtIsInteger,
  cvtIsNumber,
  cvtInList,
  cvtInExplicitList,
  cvtIsDate,
  cvtIsTime,
  cvtTextLength,
  cvtCustomFormula
};
enum TCellValidationOperation : std::uint8_t {
  cvoNone,
  cvoBetween,
  cvoNotBetween,
  cvoEqual,
  cvoNotEqual,
  cvoGT,
  cvoLT,
  cvoGTE,
  cvoLTE
};
enum TCellValidationErrorStyle : std::uint8_t { cveStop, cveWarning, cveInfo };

struct TCellValidation {
  TCellValidationType ValidationType = cvtNone;
  TCellValidationOperation ValidationOperation = cvoNone;
  TCellValidationErrorStyle ErrorStyle = cveStop;
  bool ShowInputMessage = true;
  bool ShowErrorMessage = true;
  bool AllowBlank = true;
  bool InCellDropdown = true;
  WideString InputTitle, InputMessage, ErrorTitle, ErrorMessage;
  AnsiString Expression1, Expression2;  // formula texts
  TRangeRects Rects;
};

// The texts and options every kind of validation shares.
struct TValidationTexts {
  bool AllowBlank = true;
  bool ShowInputMessage = true;
  bool ShowErrorMessage = true;
  TCellValidationErrorStyle ErrorStyle = cveStop;
  WideString InputTitle, InputMessage, ErrorTitle, ErrorMessage;
};

// The one rectangle a validation is added with.
struct TValidationArea {
  std::uint16_t RowFrom = 0, RowTo = 0;
  std::uint8_t ColumnFrom = 0, ColumnTo = 0;
};

class TCellValidations {
 public:
  // List types raise Exception ("Use AddListValidation method for list
  // validations." / "Use AddExplicitListValidation method for list
  // validations.") and add nothing.
  TCellValidation& AddValidation(TCellValidationType type, TCellValidationOperation operation,
                                 const AnsiString& expression1, const AnsiString& expression2,
                                 const TValidationTexts& texts, const TValidationArea& area);
  // The list is the values of the cells a formula gives.
  TCellValidation& AddListValidation(const AnsiString& list_area_formula, bool in_cell_dropdown,
                                     const TValidationTexts& texts, const TValidationArea& area);
  // The list written out, its separator replaced by the library-wide one.
  TCellValidation& AddExplicitListValidation(const AnsiString& list_values, const AnsiString& list_separator,
                                             bool in_cell_dropdown, const TValidationTexts& texts,
                                             const TValidationArea& area);
  TCellValidation& AddItem(std::unique_ptr<TCellValidation> validation);
  // EListError outside 0..Count - 1.
  TCellValidation& GetItem(int index);
  int Count() const { return static_cast<int>(items_.size()); }
  void Clear() { items_.clear(); }

 private:
  TCellValidation& Append(TCellValidationType type, TCellValidationOperation operation, AnsiString expression1,
                          AnsiString expression2, bool in_cell_dropdown, const TValidationTexts& texts,
                          const TValidationArea& area);
  std::vector<std::unique_ptr<TCellValidation>> items_;
};

}  // namespace cv7
