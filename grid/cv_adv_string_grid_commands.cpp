// The result grid's commands, keys, mouse and cell selection.
#include <algorithm>
#include <map>

#include "grid/column_dialog.h"
#include "grid/cv_adv_string_grid.h"
#include "list_foundation/centred_dialogs.h"
#include "list_foundation/work_cv_base.h"
#include "platform/scoped_value.h"
#include "suite/general/my_types.h"
#include "stats_headings_dialogs/corvan_error_dlgs_1.h"
#include "suite/general/mykpsmall.h"

namespace cv7 {
namespace {

using Notify = TCVAdvStringGrid::NotifyEvent TCVAdvStringGrid::*;

// Commands that only call one notify event.
const std::map<std::int32_t, Notify>& NotifyCommands() {
  // The table holds pointers to members, not handlers, so one static table serves all grids;
  // RunCommand looks the event up in its own grid at the moment of the call. Two numbers may share
  // an event, as 5034 and 5035 do.
  static const std::map<std::int32_t, Notify> table = {
      {5000, &TCVAdvStringGrid::fOnGetStarted}, {5011, &TCVAdvStringGrid::fOnZap},
      {5021, &TCVAdvStringGrid::fOnRandomReduce}, {5025, &TCVAdvStringGrid::fOnLemmas},
      {5032, &TCVAdvStringGrid::fOnAutoHeight}, {5034, &TCVAdvStringGrid::fOnCollocates},
      {5035, &TCVAdvStringGrid::fOnCollocates}, {5036, &TCVAdvStringGrid::fOnStatistics},
      {5037, &TCVAdvStringGrid::fOnSummaryStats}, {5038, &TCVAdvStringGrid::fOnShowFilenames},
      {5039, &TCVAdvStringGrid::fOnPlot}, {5041, &TCVAdvStringGrid::fonComputeLinks},
      {5042, &TCVAdvStringGrid::fOnClusters}, {5043, &TCVAdvStringGrid::fOnClumps},
      {5044, &TCVAdvStringGrid::fOnPatterns}, {5045, &TCVAdvStringGrid::fOnAssociates},
      {5048, &TCVAdvStringGrid::fOnJoinClusters}, {5050, &TCVAdvStringGrid::fonComputeConcordance},
      {5053, &TCVAdvStringGrid::fOnComputeRelationships}, {5054, &TCVAdvStringGrid::fOnClearSetColumn},
      {5058, &TCVAdvStringGrid::fonComputeTimeline}, {5070, &TCVAdvStringGrid::fOnLoadAKeyWordList},
      {5078, &TCVAdvStringGrid::fOnMergeWith}, {5085, &TCVAdvStringGrid::fOnDeleteIf},
      {5086, &TCVAdvStringGrid::fOnFindDuplicates}, {5095, &TCVAdvStringGrid::fOnPlayMedia},
      {5104, &TCVAdvStringGrid::fOnAutoJoin}, {5131, &TCVAdvStringGrid::fOnFindUnusual},
      {5150, &TCVAdvStringGrid::fOnHighLightCollocate}, {5155, &TCVAdvStringGrid::fonFollowCollocates},
      {5162, &TCVAdvStringGrid::fOnRecomputeTokens}, {5164, &TCVAdvStringGrid::fOnChangeLanguageNow},
      {5166, &TCVAdvStringGrid::fOnAutosizeAllColumns}, {5179, &TCVAdvStringGrid::fonComputeWordCloud},
      {5186, &TCVAdvStringGrid::fOnSpeakACell}, {5193, &TCVAdvStringGrid::fOnSaveLemmasAsLemmaFile},
      {5194, &TCVAdvStringGrid::fonColourCategorise}, {5195, &TCVAdvStringGrid::fOnFreezeColumns},
      {5196, &TCVAdvStringGrid::fOnToggleShowRawNumbers}, {5198, &TCVAdvStringGrid::fOnReverseDelete},
      {5201, &TCVAdvStringGrid::fOnCheckLemmasForConsistency},
  };
  return table;
}

// Sort commands and the sort kind each sets.
const std::map<std::int32_t, Byte>& SortCommands() {
  // The second value is what SortCommand stores in fAlphabetical_sort. 5010 and 5096 both give
  // kind 0, while 5097 to 5099 give 1 to 3 and 5126 and 5127 give 4 and 5.
  static const std::map<std::int32_t, Byte> table = {{5010, 0}, {5096, 0}, {5097, 1}, {5098, 2},
                                                     {5099, 3}, {5126, 4}, {5127, 5}};
  return table;
}

}  // namespace

// Reuses the column dialog if there is one and makes it otherwise, then loads it with this grid's
// headings and events. The check for an existing dialog has to come before MakeColumnDialog, since
// afterwards there is always one.
void TCVAdvStringGrid::OpenColumnDialog(bool on_computed_page) {
  const bool made_now = ColumnDialog() == nullptr;
  TFormColumns& dialog = MakeColumnDialog();
  // The colour event runs only for a dialog made in this call; a reused one has been through it
  // already.
  if (made_now && fOnNotifyDadReFormColour) fOnNotifyDadReFormColour(*this, &dialog, true);
  const bool has_set_columns = list_ && list_->PredefinedSetColumnNumber() > 0;
  TColumnLayoutEditor::HeadersChangedEvent changed;
  // The wrapper is built only when the grid has a handler, so the dialog otherwise gets an empty
  // event instead of one that would call an empty handler. Both wrappers capture the grid's
  // address and must not be called once the grid is gone.
  if (fOnGridHeadersChanged) changed = [this](const TGrid_header_array& h) { fOnGridHeadersChanged(*this, h); };
  TFormColumns::SaveEvent save;
  if (fOnOKtoSaveCustomisedHeadings) save = [this](TCVAdvStringGrid&) { return fOnOKtoSaveCustomisedHeadings(*this); };
  dialog.AssignDetails(*this, grid_headers_, has_set_columns, list_type_, print_info_.units, std::move(changed),
                       std::move(save));
  dialog.showing = true;
  dialog.SelectHeadingOfGridColumn();
  if (on_computed_page) {
    dialog.page = TColumnDialogPage::Compute;
    // The layout page is disabled just for the time fOnLayout runs and enabled again straight
    // after, so the handler meets the dialog with the Compute page chosen and the layout page shut
    // off.
    dialog.layout_page_enabled = false;
    if (fOnLayout) fOnLayout(*this);
    dialog.layout_page_enabled = true;
    return;
  }
  dialog.page = TColumnDialogPage::Layout;
  if (fOnLayout) fOnLayout(*this);
}

// Goes ahead only if the dialog exists, is currently attached to this grid and both column events
// are set. Type 0 is the formula case: it needs a formula that is not empty and that
// fOnNewColumnToTry accepts. Other types go straight to the creating event.
void TCVAdvStringGrid::HandleComputeNewColumn(std::int32_t type, std::int32_t keeping, std::int32_t true_column) {
  TFormColumns* dialog = ColumnDialog();
  if (!dialog || dialog->Grid() != this || !fOnNewColumnToTry || !fOnNewColumnCreating) return;
  if (type == 0) {
    if (dialog->formula.empty()) {
      PleaseCheckSettings(0);
      return;
    }
    // A refusal ends the work here, before a column is created or the grid is redrawn.
    if (!fOnNewColumnToTry(*this, type, dialog->formula)) return;
  }
  fOnNewColumnCreating(*this, type, keeping, true_column);
  Invalidate();
}

// Grid commands arrive as a message with the command number in WParam. Result is 0 whether or not
// the command ran, because the answer of HandleCommand is not passed on.
void TCVAdvStringGrid::WndProc(TMessage& message) {
  if (message.Msg == kGridCommandMessage) {
    HandleCommand(static_cast<std::int32_t>(message.WParam));
    message.Result = 0;
    return;
  }
  TControl::WndProc(message);
}

// Runs one command at a time. If a handler causes another command to arrive before it has
// finished, that command is dropped, not queued, and the answer is false. True means only that the
// command was let through: a number no table knows also gives true.
bool TCVAdvStringGrid::HandleCommand(std::int32_t command) {
  if (handling_message_) return false;
  TScopedValue<bool> guard(handling_message_, true);
  RunCommand(command);
  return true;
}

// The kind is stored before the sort starts so that the FOnSort handler can read it from the grid.
void TCVAdvStringGrid::SortCommand(Byte kind) {
  fAlphabetical_sort = kind;
  SortOnColumn(model_.Col());
}

// Three column numberings meet here: the displayed position, the grid's original column and the
// list's own column. Without a list the last two are the same. The sorting itself is left to
// FOnSort, and with no handler nothing is changed.
void TCVAdvStringGrid::SortOnColumn(std::int32_t display_col) {
  if (!FOnSort) return;
  const std::int32_t col = model_.DisplayToOriginal(display_col);
  const std::int32_t original = list_ ? list_->Original_Column(col) : col;
  // Recorded before the event, so the list already names the new sort column while the handler is
  // sorting.
  if (list_) list_->true_current_sort_column = original;
  std::int32_t ascending = 0;
  FOnSort(*this, col, original, ascending);
  Invalidate();
}

// Applies the event and then steps to the row under the selection, so that repeating the command
// works down the list.
void TCVAdvStringGrid::DeleteOrRestoreRow(bool deleting) {
  if (!FOnDeleteOrRestoreRow) return;
  FOnDeleteOrRestoreRow(*this, deleting);
  // With ten rows, numbered 0 to 9, a selection ending at row 7 moves on to row 8. One ending at
  // row 9 gives 10, which is outside the grid, so the current cell stays.
  const std::int32_t below = model_.Selection().Bottom + 1;
  if (below < model_.RowCount()) model_.SetCurrent(TGridCoord{model_.Col(), below});
  Invalidate();
}

// Gives the family method that deals with a command, or nullptr for an unknown number. Several
// families treat their last case as "anything else", so a number added here without its own case
// there would run that last branch.
TCVAdvStringGrid::CommandHandler TCVAdvStringGrid::CommandHandlerOf(std::int32_t command) {
  using G = TCVAdvStringGrid;
  static const std::map<std::int32_t, CommandHandler> table = {
      {5001, &G::SaveCommands},
      {5079, &G::SaveCommands},
      {5002, &G::SaveCommands},
      {5024, &G::SaveCommands},
      {5028, &G::SaveCommands},
      {5184, &G::SaveCommands},
      {5004, &G::OutputCommands},
      {5005, &G::OutputCommands},
      {5022, &G::OutputCommands},
      {5006, &G::SelectionCommands},
      {5040, &G::SelectionCommands},
      {5030, &G::SelectionCommands},
      {5031, &G::SelectionCommands},
      {5007, &G::TaggedCommands},
      {5156, &G::TaggedCommands},
      {5157, &G::TaggedCommands},
      {5158, &G::TaggedCommands},
      {5209, &G::TaggedCommands},
      {5141, &G::TaggedCommands},
      {5142, &G::TaggedCommands},
      {5143, &G::TaggedCommands},
      {5009, &G::TaggedCommands},
      {5012, &G::DeleteOrRestoreCommands},
      {5014, &G::DeleteOrRestoreCommands},
      {5013, &G::DeleteOrRestoreCommands},
      {5015, &G::DeleteOrRestoreCommands},
      {5016, &G::EntryCommands},
      {5018, &G::EntryCommands},
      {5167, &G::EntryCommands},
      {5019, &G::EntryCommands},
      {5020, &G::EntryCommands},
      {5047, &G::EntryCommands},
      {5075, &G::EntryCommands},
      {5017, &G::EditCommands},
      {5023, &G::EditCommands},
      {5176, &G::EditCommands},
      {5177, &G::EditCommands},
      {5178, &G::EditCommands},
      {5180, &G::EditCommands},
      {5029, &G::ColumnCommands},
      {5052, &G::ColumnCommands},
      {5103, &G::ColumnCommands},
      {5114, &G::ColumnCommands},
      {5210, &G::ColumnCommands},
      {5033, &G::ViewCommands},
      {5082, &G::ViewCommands},
      {5083, &G::ViewCommands},
      {5055, &G::ViewCommands},
      {5165, &G::ViewCommands},
      {5199, &G::ViewCommands},
      {5200, &G::ViewCommands},
  };
  const auto it = table.find(command);
  return it == table.end() ? nullptr : it->second;
}

// The tables are tried in the order notify, sort, family, and the first match ends the search. A
// notify command whose event is not set does nothing; it does not fall through to the later
// tables.
void TCVAdvStringGrid::RunCommand(std::int32_t command) {
  if (auto it = NotifyCommands().find(command); it != NotifyCommands().end()) {
    if (const NotifyEvent& event = this->*(it->second)) event(*this);
    return;
  }
  if (auto it = SortCommands().find(command); it != SortCommands().end()) {
    SortCommand(it->second);
    return;
  }
  if (const CommandHandler handler = CommandHandlerOf(command)) (this->*handler)(command);
}

void TCVAdvStringGrid::SaveCommands(std::int32_t command) {
  switch (command) {
    case 5001:
      if (fOnSave) {
        bool ok = true;
        fOnSave(*this, ok);
      }
      break;
    case 5079: {
      // The dialog event can clear ok to call off the save. With no dialog event ok stays true and
      // the save goes ahead directly.
      bool ok = true;
      if (fOnSaveDlg) fOnSaveDlg(*this, ok);
      if (ok && fOnSave) fOnSave(*this, ok);
      break;
    }
    default: {
      // Turns the command into the kind the save-as event expects: 5002 gives 0, 5024 gives 1,
      // 5028 gives 2, and the one left over, 5184, gives 3.
      const std::int32_t kind = command == 5002 ? 0 : command == 5024 ? 1 : command == 5028 ? 2 : 3;
      if (fOnRequestSaveAs) fOnRequestSaveAs(*this, kind);
      break;
    }
  }
}

// The final branch stands for 5022, the one other number that CommandHandlerOf sends here.
void TCVAdvStringGrid::OutputCommands(std::int32_t command) {
  if (command == 5004)
    PrintWithDialog();
  else if (command == 5005)
    PrintPreview();
  else
    SaveToClipboard();
}

void TCVAdvStringGrid::SelectionCommands(std::int32_t command) {
  // The last argument tells the two directions apart: true for 5030, false for 5031.
  if (command == 5030 || command == 5031) {
    if (fOnGrowOrShrink) fOnGrowOrShrink(*this, model_.Selection(), command == 5030);
    return;
  }
  // Bound by reference, so the handler is not copied; 5006 picks the first event and 5040 the
  // second.
  const SelectionEvent& event = command == 5006 ? fOnFindFiles : fOnSourceTexts;
  if (event) event(*this, model_.Selection());
}

void TCVAdvStringGrid::TaggedCommands(std::int32_t command) {
  if (command == 5009) {
    if (fOnNewFile) fOnNewFile(*this, 9);
    return;
  }
  // The handler receives the command less 5000 as its tag, so 5141 arrives as 141 and 5156 as 156.
  // The range 5141 to 5143 goes to one event and the other numbers to fOnMatch.
  const TagEvent& event = command >= 5141 && command <= 5143 ? fOnModifySourceTexts : fOnMatch;
  if (event) event(*this, command - 5000);
}

// 5012 and 5014 act on a row, 5013 and 5015 from the current data row to the end. In each pair the
// first number deletes and the second restores. The current cell is moved on only in the row case,
// by DeleteOrRestoreRow.
void TCVAdvStringGrid::DeleteOrRestoreCommands(std::int32_t command) {
  if (command == 5012 || command == 5014) {
    DeleteOrRestoreRow(command == 5012);
    return;
  }
  if (FOnDeleteOrRestoreToEnd) FOnDeleteOrRestoreToEnd(*this, RowToCVBaseListRow(), command == 5013);
  Invalidate();
}

void TCVAdvStringGrid::EntryCommands(std::int32_t command) {
  // Handlers are given the row of the underlying list, not the grid row, which is why it is worked
  // out once for all the cases.
  const std::int32_t data_row = RowToCVBaseListRow();
  switch (command) {
    case 5016: if (fOnSearch) fOnSearch(*this, data_row, model_.Col()); break;
    case 5018:
      if (fOnMarkOrUnmark) fOnMarkOrUnmark(*this, data_row, true);
      break;
    case 5167:
      if (fOnMarkOrUnmark) fOnMarkOrUnmark(*this, data_row, false);
      break;
    case 5019:
      // Two flags separate the three commands: 5019 sends true and false, 5020 sends false twice,
      // and 5047 sends false and true.
      if (fOnJoinOrUnjoin) fOnJoinOrUnjoin(*this, data_row, true, false);
      break;
    case 5020:
      if (fOnJoinOrUnjoin) fOnJoinOrUnjoin(*this, data_row, false, false);
      break;
    case 5047:
      if (fOnJoinOrUnjoin) fOnJoinOrUnjoin(*this, data_row, false, true);
      break;
    case 5075:
      // This event takes the column first and the data row second, the reverse of fOnSearch above.
      if (fOnShowSameFilenameTextFiles) fOnShowSameFilenameTextFiles(*this, model_.Col(), data_row);
      break;
    default:
      break;
  }
}

void TCVAdvStringGrid::EditCommands(std::int32_t command) {
  switch (command) {
    case 5017:
      // Lists of filenames and of statistics have an event of their own. If it is not set nothing
      // happens; the general event is not used in its place.
      if (list_type_ == lt_filenames || list_type_ == lt_statistics) {
        if (fOnSearchAndReplaceFilenames) fOnSearchAndReplaceFilenames(*this);
      } else if (fOnSearchAndReplace) {
        fOnSearchAndReplace(*this);
      }
      break;
    case 5023:
      // A line editor takes priority. Without one the grid is put into keypress mode 2, in which
      // TypedKey passes typed keys to StartEditing.
      if (fOnEditLine)
        fOnEditLine(*this);
      else if (fOnSetKeypressMode)
        fOnSetKeypressMode(*this, 2);
      break;
    case 5180:
      if (fOnEditSetColumn) fOnEditSetColumn(*this, u"");
      break;
    default:
      // 5176, 5177 and 5178 become modes 0, 1 and 2, the values TypedKey tests: 0 types into the
      // search box, 1 changes a category, 2 edits the cell.
      if (fOnSetKeypressMode) fOnSetKeypressMode(*this, command - 5176);
      break;
  }
}

void TCVAdvStringGrid::ColumnCommands(std::int32_t command) {
  switch (command) {
    case 5029:
    case 5052:
      // 5052 opens the Compute page only when both new-column events are set, since
      // HandleComputeNewColumn would refuse otherwise. In other cases the same dialog opens on its
      // Layout page.
      OpenColumnDialog(command == 5052 && fOnNewColumnToTry && fOnNewColumnCreating);
      break;
    case 5103: {
      const std::int32_t col = model_.Col();
      // The bounds are checked first because the current column may have no heading; the context
      // is then 0.
      const std::int32_t context = col >= 0 && col < static_cast<std::int32_t>(grid_headers_.size())
                                       ? grid_headers_[static_cast<std::size_t>(col)].HelpContext()
                                       : 0;
      // Posted, not sent, so this command finishes before the help message is dealt with. The
      // grid's handle travels in the last parameter.
      PostMessage(0, kGridHelpMessage, static_cast<WPARAM>(context), static_cast<LPARAM>(Handle()));
      break;
    }
    case 5114:
      if (FOnComputeColumnTotals) FOnComputeColumnTotals(*this);
      break;
    case 5210:
      if (fOnComputeRelativeEntropy) fOnComputeRelativeEntropy(*this, model_.Col());
      break;
    default:
      break;
  }
}

void TCVAdvStringGrid::ViewCommands(std::int32_t command) {
  switch (command) {
    case 5033: case 5082: case 5083: {
      const NotifyEvent& e = command == 5033 ? fOnRefresh : command == 5082 ? fOnUndo : fOnRedo;
      if (e) e(*this);
      Invalidate();
      break;
    }
    case 5055:
      // Flipped before the event so that the handler reads the new setting.
      Uniform_plot = !Uniform_plot;
      if (fOnPlotDisplayChange) fOnPlotDisplayChange(*this);
      Invalidate();
      break;
    case 5165: {
      // A found row is already the current one when the event runs; -1 tells the handler that
      // there was none.
      const std::int32_t found = FindNextDeleted();
      if (fOnFindNextDeleted) fOnFindNextDeleted(*this, found);
      break;
    }
    default:
      // The two commands left are 5199, which doubles the height, and 5200, which halves it.
      ChangeRowHeight(command == 5199);
      break;
  }
}

// Works on the current row alone and leaves row 0 as it is. Halving stops at the height of one
// line: with a line of 18, a row of 50 goes to 25 and then to 18, not 12.
void TCVAdvStringGrid::ChangeRowHeight(bool doubling) {
  const std::int32_t row = model_.Row();
  if (row <= 0) return;
  const std::int32_t h = model_.RowHeight(row);
  model_.SetRowHeight(row, doubling ? h * 2 : std::max(single_line_height_, h / 2));
  Invalidate();
}

// Looks downwards from the row after the current one and does not wrap round to the top. Answers
// with the grid row, which it also makes current, or -1 if there is no list or no deleted entry
// further down.
std::int32_t TCVAdvStringGrid::FindNextDeleted() {
  if (!list_) return -1;
  // If the last grid row has no list row behind it, last is -1 and the loop does not run at all.
  const std::int32_t last = ListRowOfGridRow(model_.RowCount() - 1) >= 1 ? model_.RowCount() - 1 : -1;
  for (std::int32_t row = model_.Row() + 1; row <= last; ++row) {
    MyYieldProcess();
    if (ListRowOfGridRow(row) < 1) continue;
    drawgrid_data_rec rec;
    GetADrawgridDataRec(model_.Col(), ListRowOfGridRow(row), rec);
    if (!rec.deleted) continue;
    model_.SetCurrent(TGridCoord{model_.Col(), row});
    // Leaves up to ten rows of context above the find: row 25 puts row 15 at the top. For row 6
    // the sum gives -4, which is raised to 1 so that row 0 is not used as the top row.
    model_.SetTopRow(std::clamp(row - 10, 1, model_.RowCount() - 1));
    Invalidate();
    return row;
  }
  return -1;
}

// ===========================================================================
// Keys, mouse, selection
// ===========================================================================

bool TCVAdvStringGrid::KeyDown(std::uint16_t& key, Byte shift) {
  const bool ctrl = (shift & kCtrl) != 0, alt = (shift & kAlt) != 0, shifted = (shift & kShift) != 0;
  // These keys are reported as handled even with Ctrl or Alt held, but then nothing is typed.
  if (key == vk_Return || key == vk_Space || (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) {
    if (!ctrl && !alt) TypedKey(key);
    return true;
  }
  switch (key) {
    case vk_Escape:
      if (fOnEscapePressed) {
        fOnEscapePressed(*this);
      } else {
        // Without an Escape handler each press raises panic_mode by one, up to 3. It is atomic and
        // may change meanwhile: a failed exchange reloads level, so the loop tries again from the
        // fresh value and no other change is overwritten.
        std::uint8_t level = panic_mode.load();
        while (level < 3 && !panic_mode.compare_exchange_weak(level, static_cast<std::uint8_t>(level + 1))) {
        }
      }
      return true;
    case vk_Prior: case vk_Next: case vk_End: case vk_Home: case vk_Up: case vk_Down:
      // Drops the selection and returns false, because the movement itself is not done here.
      model_.ClearSelection();
      return false;
    case vk_Insert:
      if (shifted) {
        if (fOnCopyDataLine) fOnCopyDataLine(*this);
        return false;
      }
      if (ctrl) {
        SaveToClipboard();
        return true;
      }
      if (FOnDeleteOrRestoreRow) {
        // Plain Insert restores and Delete deletes by calling the event directly, so the step to
        // the next row made by DeleteOrRestoreRow does not take place.
        FOnDeleteOrRestoreRow(*this, false);
        return true;
      }
      return false;
    case vk_Delete:
      if (!FOnDeleteOrRestoreRow) return false;
      FOnDeleteOrRestoreRow(*this, true);
      return true;
    case vk_Numpad4: case vk_Numpad6:
      MoveHorizontalConcDisplacement(key == vk_Numpad4 ? -1 : 1);
      Invalidate();
      return true;
    case vk_NextPrintPage:
      // Pages count from 0, so with three pages the last is 2 and the key is refused there.
      // page_starts_ must hold an entry for each page up to print_total_pages_.
      if (current_page_ + 1 >= print_total_pages_) return false;
      ++current_page_;
      model_.SetTopRow(page_starts_[static_cast<std::size_t>(current_page_)]);
      model_.SetCurrent(TGridCoord{model_.Col(), model_.TopRow()});
      return true;
    case vk_PreviousPrintPage:
      if (current_page_ <= 0) return false;
      --current_page_;
      // A page that starts at row 0 is shown from row 1.
      model_.SetTopRow(std::max(1, page_starts_[static_cast<std::size_t>(current_page_)]));
      model_.SetCurrent(TGridCoord{model_.Col(), model_.TopRow()});
      return true;
    default:
      return false;
  }
}

// One flag for all grids, not one for each. TypedKey sets it at the first key that gets past the
// pre-filter, so the toolbar is brought up automatically just once.
bool Global_FirstKeypress = false;

// Sends a typed key where the keypress mode says: the search box (0), the category event (1) or
// cell editing (2). Without fOnGetKeypressMode the mode is 0. A key the pre-filter accepts goes no
// further and does not count as the first keypress.
void TCVAdvStringGrid::TypedKey(std::uint16_t key) {
  if (fOnTypedKeyPreFiltered && fOnTypedKeyPreFiltered(*this, key)) {
    Invalidate();
    return;
  }
  const bool toolbar_events = fOnShowOrHideToolbar && fOnIsToolbarShowing;
  if (!Global_FirstKeypress) {
    if (toolbar_events && !fOnIsToolbarShowing(*this)) fOnShowOrHideToolbar(*this, true);
    Global_FirstKeypress = true;
  }
  const std::int32_t mode = fOnGetKeypressMode ? fOnGetKeypressMode(*this) : 0;
  if (mode == 1 && fOnCategoryChanged) {
    // The category event is given the list's own column number, whereas fOnTypedInKey below gets
    // the grid's current column.
    const std::int32_t original = list_ ? list_->Original_Column(model_.Col()) : model_.Col();
    fOnCategoryChanged(*this, RowToCVBaseListRow(), original, key);
  }
  // When editing cannot start the key is dropped here, so fOnTypedInKey does not hear of it.
  if (mode == 2 && !StartEditing(key)) return;
  if (mode == 0) TypeIntoSearchBox(key);
  if (fOnTypedInKey) fOnTypedInKey(*this, RowToCVBaseListRow(), model_.Col(), key);
  Invalidate();
}

void TCVAdvStringGrid::TypeIntoSearchBox(std::uint16_t key) {
  if (!fTypeInCombo || !fOnShowOrHideToolbar || !fOnIsToolbarShowing) return;
  // Has to come before the toolbar is shown: a hidden toolbar means a new search, so old text is
  // cleared, while a visible one means the user is still typing the same word.
  if (!fOnIsToolbarShowing(*this)) fTypeInCombo->Text.clear();
  // Return asks for the toolbar to be hidden and other keys for it to be shown. The test that
  // follows then keeps the Return character out of a box that has been hidden.
  fOnShowOrHideToolbar(*this, key != vk_Return);
  if (fOnIsToolbarShowing(*this)) fTypeInCombo->TypeCharacter(static_cast<char16_t>(key));
}

// Puts the current cell's text into the combo box for editing. Answers false if the box or toolbar
// event is lacking, the column is 0 or has no heading, or the edit is refused.
bool TCVAdvStringGrid::StartEditing(std::uint16_t key) {
  if (!fTypeInCombo || !fOnShowOrHideToolbar) return false;
  const std::int32_t col = model_.Col();
  const std::int32_t heading_count = static_cast<std::int32_t>(grid_headers_.size());
  if (col < 1 || col > heading_count - 1) return false;
  const std::int32_t data_row = RowToCVBaseListRow();
  // A missing event counts as a refusal. The user is then told which columns can be edited,
  // counted from 1: editable headings at indexes 2 and 4 are listed as "3,5".
  if (!fOnTryStartingNewEdit || !fOnTryStartingNewEdit(*this, col, data_row)) {
    WideString editable;
    for (std::int32_t i = 0; i < heading_count; ++i) {
      if (!grid_headers_[static_cast<std::size_t>(i)].Editable()) continue;
      if (!editable.empty()) editable += u",";
      editable += IntToStr(i + 1);
    }
    CantEditThisColumnOfData(0, col + 1, editable);
    return false;
  }
  SelectCell(col, model_.Row());
  // Output case 0 forces capitals and 2 small letters; other values leave the typing as it is.
  switch (grid_headers_[static_cast<std::size_t>(col)].OutputCase()) {
    case 0: fTypeInCombo->CharCase = TComboBox::TCharCase::ecUpperCase; break;
    case 2: fTypeInCombo->CharCase = TComboBox::TCharCase::ecLowerCase; break;
    default: fTypeInCombo->CharCase = TComboBox::TCharCase::ecNormal; break;
  }
  const WideString text = CellText(col, model_.Row());
  // Added at the front only when the box does not hold it yet, so editing the same text again
  // makes no duplicate.
  if (fTypeInCombo->IndexOf(text) < 0) fTypeInCombo->Items.insert(fTypeInCombo->Items.begin(), TListItem{text});
  fTypeInCombo->Text = text;
  fOnShowOrHideToolbar(*this, key != vk_Return);
  // With no event to ask, the toolbar is taken to be showing.
  const bool toolbar_showing = !fOnIsToolbarShowing || fOnIsToolbarShowing(*this);
  if (toolbar_showing && fTypeInCombo->Visible) fTypeInCombo->SetFocus();
  return true;
}

// Deals with fixed cells only; a press on an ordinary data cell does nothing here. Ctrl with a
// press in column 0, except in row 0, marks that row's entry.
void TCVAdvStringGrid::MouseDown(std::int32_t col, std::int32_t row, Byte shift) {
  if (!model_.CellInside(col, row)) return;
  const bool fixed = row < model_.FixedRows() || col < model_.FixedCols();
  if (fixed) {
    if (row != 0 && col == 0 && (shift & kCtrl) != 0 && fOnMarkOrUnmark) {
      // The current row has to move first, because RowToCVBaseListRow takes no row as an argument.
      model_.SetCurrent(TGridCoord{model_.Col(), row});
      // The same data row command 5018 would mark for this row.
      fOnMarkOrUnmark(*this, RowToCVBaseListRow(), true);
    }
    Invalidate();
  }
}

// Reports a cell to the status bar and does not move the current cell. Cells outside the grid,
// fixed rows and column total rows are ignored, as is everything when there is no list.
void TCVAdvStringGrid::SelectCell(std::int32_t col, std::int32_t row) {
  if (!model_.CellInside(col, row) || !list_) return;
  const std::int32_t t = list_->ColumnTotalRowsToShow;
  // Total rows sit directly under the fixed ones: with one fixed row and two total rows, row 3 is
  // the first to be reported.
  if (row < model_.FixedRows() + t || !fOnStatusbarMessage) return;
  // Has to be set before CellRecord runs, and it stays set until the messages have been sent.
  TScopedValue<bool> status(DataIsForStatusbar, true);
  const drawgrid_data_rec rec = CellRecord(col, row);
  const WideString text = CellDisplayText(rec);
  const std::int32_t list_row = ListRowOfGridRow(row);
  // With one fixed row this equals the list row: list row 5 gives 5 - 1 + 1 = 5.
  const std::int32_t shown_row = list_row - model_.FixedRows() + 1;
  const std::int32_t total = model_.RowCount() - model_.FixedRows();
  // An entry with joins sends two messages with the same text, number 4 first and then number 9,
  // which is sent in either case.
  if (rec.has_joins) fOnStatusbarMessage(*this, shown_row, total, text, 4);
  fOnStatusbarMessage(*this, shown_row, total, text, 9);
}

}  // namespace cv7
