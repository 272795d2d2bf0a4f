/*
 * Carries out the button actions of a single shared column dialog. AssignDetails binds it to a
 * grid and loads that grid's headings into the layout editor; the handlers then read or change the
 * editor, ask for confirmation where something is deleted or saved, and pass the making of columns
 * and the deletion of set columns to the grid. Those handlers close the dialog before they call
 * the grid. The grid is held as a plain pointer, so Forget has to be called before a bound grid is
 * destroyed.
 */
#include "grid/column_dialog.h"

#include <algorithm>
#include <memory>

#include "grid/cv_adv_string_grid.h"
#include "platform/format.h"
#include "platform/wide_path.h"
#include "stats_headings_dialogs/corvan_error_dlgs_1.h"
#include "suite/general/my_types.h"
#include "suite/general/resource_strings.h"

namespace cv7 {
namespace {

constexpr std::int32_t kColumnsHelpContext = 1320;

// Returns a reference to the owning pointer itself, so the functions below can fill and reset it.
// After FreeColumnDialog, references from MakeColumnDialog are no longer valid.
std::unique_ptr<TFormColumns>& TheDialog() {
  static std::unique_ptr<TFormColumns> dialog;
  return dialog;
}

}  // namespace

TFormColumns* ColumnDialog() { return TheDialog().get(); }

TFormColumns& MakeColumnDialog() {
  if (!TheDialog()) TheDialog() = std::make_unique<TFormColumns>();
  return *TheDialog();
}

void FreeColumnDialog() { TheDialog().reset(); }

// The page, the formula box and its list are not reset here, so they carry over from the grid
// served before.
void TFormColumns::AssignDetails(TCVAdvStringGrid& grid, const TGrid_header_array& headings, bool has_set_columns,
                                 Byte list_type, Byte units,
                                 TColumnLayoutEditor::HeadersChangedEvent on_headers_changed, SaveEvent on_save) {
  on_save_ = std::move(on_save);
  list_type_ = list_type;
  set_column_page_ = has_set_columns;
  grid_ = &grid;
  editor_.Assign(headings, std::move(on_headers_changed));
  units_ = units;
}

void TFormColumns::Forget(const TCVAdvStringGrid& grid) {
  // A grid that the dialog is no longer bound to must not detach the one it serves now.
  if (grid_ != &grid) return;
  grid_ = nullptr;
  on_save_ = nullptr;
  editor_.Assign({}, nullptr);
  showing = false;
}

void TFormColumns::Close() { showing = false; }

bool TFormColumns::ComputeOK() {
  if (!BracketsBalance(formula)) {
    UnMatchedBracketInX(0, formula);
    return false;
  }
  bool added = false;
  const WideString bracketed = InsertedBrackets(formula, &added);
  // Declining the offer keeps the formula as typed, and the column is still made. For "1+2*3" the
  // offer is "1+(2*3)".
  if (added && InsertBrackets(0, bracketed)) formula = bracketed;
  Close();
  // Across the three calls in this file, the first argument is 0 for a formula column and 1 for a
  // set column, the second is 1 to add and 0 to delete, and the third is the column to delete or
  // -1.
  if (grid_) grid_->HandleComputeNewColumn(0, 1, -1);
  return true;
}

bool TFormColumns::DeleteComputedHeading(std::int32_t index) {
  const TGrid_header_array& h = editor_.Headings();
  if (index < 0 || index >= static_cast<std::int32_t>(h.size())) return false;
  const grid_head_type32& heading = h[static_cast<std::size_t>(index)];
  // DeleteComputed makes the same test; making it here first avoids asking about a heading it
  // would refuse.
  if (!heading.ComputedColumn() || heading.ExtraColumnType() == 1) return false;
  const WideString caption = heading.caption;
  if (!AreYouSureYouWantTo(0, Format(CVDeleteS, {WideView(caption)}), kColumnsHelpContext)) return false;
  if (std::find(formula_items.begin(), formula_items.end(), caption) == formula_items.end())
    formula_items.push_back(caption);
  formula = caption;
  // The result is tested for presence, not content, so a deleted heading with an empty caption
  // still counts as deleted.
  if (!editor_.DeleteComputed(index)) return false;
  page = TColumnDialogPage::Compute;
  if (grid_) grid_->Invalidate();
  return true;
}

void TFormColumns::EditComputedHeading(std::int32_t index) {
  const TGrid_header_array& h = editor_.Headings();
  if (index < 0 || index >= static_cast<std::int32_t>(h.size())) return;
  if (!h[static_cast<std::size_t>(index)].ComputedColumn()) return;
  formula = h[static_cast<std::size_t>(index)].caption;
  page = TColumnDialogPage::Compute;
}

std::vector<WideString> TFormColumns::SetColumnCaptions() const {
  std::vector<WideString> captions;
  for (std::int32_t i : editor_.SetColumns())
    captions.push_back(editor_.Headings()[static_cast<std::size_t>(i)].caption);
  return captions;
}

WideString TFormColumns::SetColumnDeleteCaption(std::int32_t selected) const {
  const std::vector<WideString> captions = SetColumnCaptions();
  if (selected < 0 || selected >= static_cast<std::int32_t>(captions.size())) return WideString(CVDelete);
  return Format(CVDeleteXQ, {WideView(captions[static_cast<std::size_t>(selected)])});
}

void TFormColumns::AddSetColumn() {
  Close();
  if (grid_) grid_->HandleComputeNewColumn(1, 1, -1);
}

bool TFormColumns::DeleteSetColumn(std::int32_t selected) {
  const std::vector<std::int32_t> set = editor_.SetColumns();
  if (set.empty()) return false;
  // The selection counts among set columns, not headings: with set columns at headings 3 and 5,
  // selected 1 means heading 5. With a single set column the selection is ignored.
  if (set.size() > 1 && (selected < 0 || selected >= static_cast<std::int32_t>(set.size()))) {
    NoColumnSelected(0);
    return false;
  }
  const grid_head_type32& heading =
      editor_.Headings()[static_cast<std::size_t>(set[set.size() == 1 ? 0 : static_cast<std::size_t>(selected)])];
  if (!OKtoDelete(0, heading.caption)) return false;
  // The grid is given the original column number because a heading's index changes when headings
  // are moved. It is read before the grid is called, while the reference into the editor's
  // headings still holds.
  const std::int32_t true_column = heading.OriginalColumn();
  Close();
  if (grid_) grid_->HandleComputeNewColumn(1, 0, true_column);
  return true;
}

bool TFormColumns::Save() {
  if (!on_save_ || !grid_) return false;
  if (!AreYouSureYouWantTo(0, Format(CVSaveTheseSettings, {list_type_as_string(list_type_)}), kColumnsHelpContext))
    return false;
  const bool saved = on_save_(*grid_);
  const WideString file = WideFromPath(TGridHeaderList::CustomisedFileName(list_type_));
  if (saved)
    SavedOK(0, file);
  else
    FailedToSave(0, file);
  return saved;
}

void TFormColumns::SelectHeadingOfGridColumn() {
  if (!grid_) return;
  const std::int32_t col = grid_->Model().Col();
  if (col < 0 || col >= static_cast<std::int32_t>(editor_.Headings().size())) return;
  editor_.selected = {col};
}

}  // namespace cv7
