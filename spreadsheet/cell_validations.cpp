/*
 * Builds validation records and keeps them in the order they were added. The three public adders
 * differ only in the type, operation and expressions they pass on; each goes through Append, which
 * fills a record and hands it to AddItem, the one place where the list grows. The reference that
 * comes back is to the stored record, so a caller can go on changing it.
 */
#include "spreadsheet/cell_validations.h"

#include "spreadsheet/xls_containers.h"
#include "spreadsheet/xls_settings.h"
#include "spreadsheet/xls_strings.h"

namespace cv7 {

TCellValidation& TCellValidations::Append(TCellValidationType type, TCellValidationOperation operation,
                                          AnsiString expression1, AnsiString expression2, bool in_cell_dropdown,
                                          const TValidationTexts& texts, const TValidationArea& area) {
  auto v = std::make_unique<TCellValidation>();
  v->ValidationType = type;
  v->ValidationOperation = operation;
  // The expressions arrive by value, so they are moved into the record; texts is a const reference
  // and its strings are copied.
  v->Expression1 = std::move(expression1);
  v->Expression2 = std::move(expression2);
  v->AllowBlank = texts.AllowBlank;
  v->InCellDropdown = in_cell_dropdown;
  v->ShowInputMessage = texts.ShowInputMessage;
  v->ShowErrorMessage = texts.ShowErrorMessage;
  v->ErrorStyle = texts.ErrorStyle;
  v->InputTitle = texts.InputTitle;
  v->InputMessage = texts.InputMessage;
  v->ErrorTitle = texts.ErrorTitle;
  v->ErrorMessage = texts.ErrorMessage;
  v->Rects.AddRect(area.RowFrom, area.RowTo, area.ColumnFrom, area.ColumnTo);
  return AddItem(std::move(v));
}

TCellValidation& TCellValidations::AddValidation(TCellValidationType type, TCellValidationOperation operation,
                                                 const AnsiString& expression1, const AnsiString& expression2,
                                                 const TValidationTexts& texts, const TValidationArea& area) {
  // Both checks run before Append, so a refused type leaves the list as it was.
  if (type == cvtInList) throw Exception("Use AddListValidation method for list validations.");
  if (type == cvtInExplicitList) throw Exception("Use AddExplicitListValidation method for list validations.");
  return Append(type, operation, expression1, expression2, true, texts, area);
}

TCellValidation& TCellValidations::AddListValidation(const AnsiString& list_area_formula, bool in_cell_dropdown,
                                                     const TValidationTexts& texts, const TValidationArea& area) {
  return Append(cvtInList, cvoNone, list_area_formula, {}, in_cell_dropdown, texts, area);
}

TCellValidation& TCellValidations::AddExplicitListValidation(const AnsiString& list_values,
                                                             const AnsiString& list_separator,
                                                             bool in_cell_dropdown, const TValidationTexts& texts,
                                                             const TValidationArea& area) {
  // With ArgSeparator ',' and list_separator ";", the values "a;b" are stored as "a,b". The
  // replacement is done in UTF-16, then the result goes back to 8-bit text.
  const WideString separator(1, XLSSettings().ArgSeparator);
  const WideString values = WideReplaceAll(AnsiToWide(list_values), AnsiToWide(list_separator), separator);
  return Append(cvtInExplicitList, cvoNone, WideToAnsi(values), {}, in_cell_dropdown, texts, area);
}

TCellValidation& TCellValidations::AddItem(std::unique_ptr<TCellValidation> validation) {
  // The pointer must not be null, since it is dereferenced at once. The vector holds pointers, so
  // references given out earlier stay valid when it reallocates, until Clear.
  items_.push_back(std::move(validation));
  return *items_.back();
}

TCellValidation& TCellValidations::GetItem(int index) {
  // The test is made on the signed index, because -1 cast to size_t would become a huge position.
  if (index < 0 || index >= Count()) RaiseListIndexError(index);
  return *items_[static_cast<std::size_t>(index)];
}

}  // namespace cv7
