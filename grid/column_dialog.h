// The column dialog ("Columns: Layout & Format") as the grid uses it: one
// dialog for the whole program, re-targeted to whichever grid opens it. It
// holds the layout editor of the grid's headings, the formula box of the
// computed-column page and the set-column page, and runs their buttons:
// the computed column's "OK" (brackets checked and offered), "Del" and
// "Edit" of a computed heading, "Add" and "Delete" of a set column, and
// "Save" of the customised layout through the grid's owner.
//
// Messages go through the suite's message functions (so a host's dialog
// service answers them); a button that closes the dialog hands its column
// to the grid's HandleComputeNewColumn.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "grid/column_layout.h"
#include "list_foundation/headings_u.h"
#include "platform/base_types.h"

namespace cv7 {

class TCVAdvStringGrid;

enum class TColumnDialogPage : Byte { Layout, Compute, SetColumns };

class TFormColumns {
 public:
  using SaveEvent = std::function<bool(TCVAdvStringGrid&)>;

  // Given a grid's headings and its owner's events (either may be empty).
  void AssignDetails(TCVAdvStringGrid& grid, const TGrid_header_array& headings, bool has_set_columns, Byte list_type,
                     Byte units, TColumnLayoutEditor::HeadersChangedEvent on_headers_changed, SaveEvent on_save);
  TCVAdvStringGrid* Grid() const { return grid_; }
  // The grid is going: the dialog serves no grid until assigned again.
  void Forget(const TCVAdvStringGrid& grid);
  TColumnLayoutEditor& Editor() { return editor_; }
  Byte ListType() const { return list_type_; }
  Byte Units() const { return units_; }
  bool SetColumnPageShown() const { return set_column_page_; }

  TColumnDialogPage page = TColumnDialogPage::Layout;
  bool layout_page_enabled = true;
  bool showing = false;
  // The formula box: its text and its list of earlier formulas.
  WideString formula;
  std::vector<WideString> formula_items;

  // "OK" of the computed-column page. Unbalanced brackets are reported and
  // keep the dialog open (false). Brackets the product rule adds are
  // offered; accepted, the box takes them. Then the dialog closes with a
  // new formula column.
  bool ComputeOK();
  // "Del" on a computed heading (not a set column), once confirmed: its
  // caption goes to the formula box (and its items, once), the heading
  // goes, and the computed page shows. False when nothing was deleted.
  bool DeleteComputedHeading(std::int32_t index);
  // "Edit" on a computed heading: the formula box takes its caption.
  void EditComputedHeading(std::int32_t index);

  // The set columns' captions, in heading order, and the "Delete"
  // button's caption for the one selected among them (-1: none).
  std::vector<WideString> SetColumnCaptions() const;
  WideString SetColumnDeleteCaption(std::int32_t selected) const;
  // "Add": closes with a new set column.
  void AddSetColumn();
  // "Delete": the only set column, else the selected one (none selected:
  // a message, nothing deleted); once confirmed, closes deleting it.
  bool DeleteSetColumn(std::int32_t selected);

  // Selects (alone) the heading of the grid's current column, when there is
  // a heading of that index; the dialog does it each time it is shown.
  void SelectHeadingOfGridColumn();

  // "Save": only when the owner saves. Confirmed, the owner saves and a
  // message names the file (saved or failed). False when not saved.
  bool Save();

 private:
  void Close();

  TColumnLayoutEditor editor_;
  TCVAdvStringGrid* grid_ = nullptr;
  SaveEvent on_save_;
  Byte list_type_ = 0;
  Byte units_ = 0;
  bool set_column_page_ = false;
};

// The program's one column dialog: null until a grid opens it.
TFormColumns* ColumnDialog();
TFormColumns& MakeColumnDialog();
void FreeColumnDialog();

}  // namespace cv7
