/*
 * Drives the column dialog through a grid on a one-word list. A grid command opens the dialog,
 * which works on the headings it is assigned and answers a button by calling back into the events
 * of the grid it serves; the tests check what those events received. Questions to the user are
 * answered in advance from a queue in a scripted dialog service. One dialog serves the whole
 * program, so it has to be freed after each test.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "../support/test_folder.h"
#include "grid/column_dialog.h"
#include "grid/cv_adv_string_grid.h"
#include "grid_test_list.h"
#include "platform/dialog_service.h"
#include "platform/scoped_value.h"
#include "platform/unicode.h"
#include "platform/wide_path.h"
#include "suite/general/my_types.h"
#include "suite/general/wdef.h"

namespace cv7 {
namespace {

using namespace test;

// A grid on the test list with both new-column events; what they were
// asked is kept.
class ColumnDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // One entry is enough, as the tests look at headings and events and not at rows.
    list_->AddWord(u"a", 3);
    grid_.MatchGridToListType(lt_word_list, 0, list_.get());
    grid_.fOnNewColumnToTry = [this](TCVAdvStringGrid&, std::int32_t type, WideView text) {
      tried.emplace_back(type, WideString(text));
      return accept;
    };
    grid_.fOnNewColumnCreating = [this](TCVAdvStringGrid&, std::int32_t type, std::int32_t keeping,
                                        std::int32_t column) {
      created.push_back({type, keeping, column});
    };
  }
  void TearDown() override { FreeColumnDialog(); }

  // Headings with a formula column (true column 7) and set columns.
  TGrid_header_array Headings(int set_columns) {
    // Heading 2 becomes the formula column: computed, but without an extra column type, which is
    // what tells it from the set columns added below. Its number 7 is the first one after the
    // list's own columns 0 to 6.
    TGrid_header_array h = grid_.GridHeaders();
    h[2].SetComputedColumn(true);
    h[2].SetOriginalColumn(7);
    h[2].caption = u"Freq*2";
    for (int i = 0; i < set_columns; ++i) {
      grid_head_type32 s = h[1];
      s.SetComputedColumn(true);
      s.SetExtraColumnType(1);
      // Numbers from 20 up differ from the places of the headings, so a test can see that a
      // deletion passes on the original column and not an index.
      s.SetOriginalColumn(static_cast<std::int16_t>(20 + i));
      s.caption = u"set " + IntToStr(i);
      h.push_back(s);
    }
    return h;
  }
  TFormColumns& Open(int set_columns = 0) {
    // EXPECT and not ASSERT, because ASSERT can return only from a function without a result.
    EXPECT_TRUE(grid_.HandleCommand(5052));
    TFormColumns& d = *ColumnDialog();
    // Replaces the headings the command gave the dialog with the prepared ones, so later indexes
    // refer to Headings().
    d.AssignDetails(grid_, Headings(set_columns), set_columns > 0, lt_word_list, 0, nullptr, nullptr);
    return d;
  }

  std::unique_ptr<TGridTestList> list_ = TGridTestList::Make();
  // Declared after list_ and so destroyed before it: the list outlives the grid that shows it.
  TCVAdvStringGrid grid_{nullptr, u"Grid"};
  std::vector<std::pair<std::int32_t, WideString>> tried;
  // Type, keeping, column. A new formula gives {0, 1, -1}, a new set column {1, 1, -1}, and the
  // deletion of set column 20 gives {1, 0, 20}.
  std::vector<std::array<std::int32_t, 3>> created;
  // The answer to a formula on trial; false stops the grid before it creates the column.
  bool accept = true;
};

TEST_F(ColumnDialogTest, TheCommandsOpenTheDialogOnTheirPage) {
  bool layout_enabled = true;
  // Reads the flag during the callback, since it has changed again by the time HandleCommand
  // returns.
  grid_.fOnLayout = [&](TCVAdvStringGrid&) { layout_enabled = ColumnDialog()->layout_page_enabled; };
  EXPECT_EQ(ColumnDialog(), nullptr);
  ASSERT_TRUE(grid_.HandleCommand(5052));
  ASSERT_NE(ColumnDialog(), nullptr);
  EXPECT_EQ(ColumnDialog()->Grid(), &grid_);
  EXPECT_EQ(ColumnDialog()->page, TColumnDialogPage::Compute);
  EXPECT_FALSE(layout_enabled);  // while the owner lays out
  EXPECT_TRUE(ColumnDialog()->layout_page_enabled);
  ASSERT_TRUE(grid_.HandleCommand(5029));
  EXPECT_EQ(ColumnDialog()->page, TColumnDialogPage::Layout);
  // The earlier callback left false here, so true also proves that the owner laid out again.
  EXPECT_TRUE(layout_enabled);
  EXPECT_EQ(ColumnDialog()->Editor().Headings().size(), grid_.GridHeaders().size());
  // Without both new-column events "New column" opens the layout page.
  grid_.fOnNewColumnToTry = nullptr;
  ASSERT_TRUE(grid_.HandleCommand(5052));
  EXPECT_EQ(ColumnDialog()->page, TColumnDialogPage::Layout);
}

TEST_F(ColumnDialogTest, ComputedColumnOKOffersBracketsThenAddsTheFormula) {
  struct Case {
    const char16_t* formula;
    TModalResult answer;  // to the brackets offered
    const char16_t* tried;
  };
  const Case cases[] = {
      {u"2+3*4", mrYes, u"2+(3*4)"}, {u"2+3*4", mrNo, u"2+3*4"}, {u"(2+3)*4", mrYes, u"(2+3)*4"},  // nothing to offer
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.formula));
    TFormColumns& d = Open();
    tried.clear();
    created.clear();
    // A new service for each case: the third formula gets no question, and its unused answer must
    // not reach a later one.
    ScriptedDialogService dialogs;
    dialogs.QueueAnswer(c.answer);
    d.formula = c.formula;
    EXPECT_TRUE(d.ComputeOK());
    EXPECT_FALSE(d.showing);
    ASSERT_EQ(tried.size(), 1u);
    // Type 0 is a formula, and the text is the one left after the answer: Yes puts brackets round
    // 3*4, No keeps what was typed.
    EXPECT_EQ(tried[0], std::make_pair(0, WideString(c.tried)));
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0], (std::array<std::int32_t, 3>{0, 1, -1}));
  }
}

TEST_F(ColumnDialogTest, AFormulaThatIsRefusedOrUnbalancedOrEmptyMakesNoColumn) {
  TFormColumns& d = Open();
  ScriptedDialogService dialogs;
  // One bracket is never closed, so the message quotes the formula and nothing reaches the grid.
  d.formula = u"(2+3*4";
  EXPECT_FALSE(d.ComputeOK());  // the dialog stays open
  EXPECT_TRUE(d.showing);
  ASSERT_EQ(dialogs.Requests().size(), 1u);
  EXPECT_NE(dialogs.Requests()[0].text.find(u"(2+3*4"), WideString::npos);
  EXPECT_TRUE(tried.empty());

  d.formula.clear();
  EXPECT_TRUE(d.ComputeOK());
  EXPECT_EQ(dialogs.Requests().size(), 2u);  // "please check the settings"
  EXPECT_TRUE(tried.empty());

  // The formula is now well formed but the owner turns it down: it is tried once, no column is
  // created, and the dialog closes all the same.
  accept = false;
  d.formula = u"Freq/2";
  EXPECT_TRUE(d.ComputeOK());
  EXPECT_EQ(tried.size(), 1u);
  EXPECT_TRUE(created.empty());

  // A dialog re-targeted to another grid makes none for this one.
  TCVAdvStringGrid other(nullptr, u"Other");
  other.MatchGridToListType(lt_word_list, 0, list_.get());
  d.AssignDetails(other, Headings(0), false, lt_word_list, 0, nullptr, nullptr);
  // Accepting again rules out a refusal as the reason why nothing more is tried below.
  accept = true;
  // Called on the first grid while the dialog serves the other one, so the count stays at the one
  // trial made above.
  grid_.HandleComputeNewColumn(0, 1, -1);
  EXPECT_EQ(tried.size(), 1u);
}

TEST_F(ColumnDialogTest, DeletingAComputedHeadingPutsItsFormulaInTheBox) {
  TFormColumns& d = Open();
  ScriptedDialogService dialogs;
  const std::size_t count = d.Editor().Headings().size();
  // Answering No must leave both the headings and the formula box as they were.
  dialogs.QueueAnswer(mrNo);
  EXPECT_FALSE(d.DeleteComputedHeading(2));
  EXPECT_EQ(d.Editor().Headings().size(), count);
  EXPECT_TRUE(d.formula.empty());
  EXPECT_FALSE(d.DeleteComputedHeading(1));  // not computed: not even asked
  EXPECT_EQ(dialogs.Requests().size(), 1u);

  // The page and the flag are set to the opposite of what the deletion should leave, so that the
  // checks below can't pass by chance.
  d.page = TColumnDialogPage::Layout;
  Global_Update_Parser = false;
  dialogs.QueueAnswer(mrYes);
  EXPECT_TRUE(d.DeleteComputedHeading(2));
  EXPECT_NE(dialogs.Requests().back().text.find(u"Freq*2"), WideString::npos);
  EXPECT_EQ(d.Editor().Headings().size(), count - 1);
  EXPECT_EQ(d.formula, u"Freq*2");
  EXPECT_EQ(d.formula_items, std::vector<WideString>{u"Freq*2"});
  EXPECT_EQ(d.page, TColumnDialogPage::Compute);
  EXPECT_TRUE(Global_Update_Parser);
  // The flag is shared by the whole program, so it is put back for the tests that follow.
  Global_Update_Parser = false;
}

TEST_F(ColumnDialogTest, DeletingASetColumnNamesTheOneToGo) {
  {
    TFormColumns& d = Open(1);
    ScriptedDialogService dialogs;
    EXPECT_EQ(d.SetColumnCaptions(), std::vector<WideString>{u"set 0"});
    dialogs.QueueAnswer(mrCancel);
    EXPECT_FALSE(d.DeleteSetColumn(-1));
    EXPECT_TRUE(created.empty());
    dialogs.QueueAnswer(mrOk);
    EXPECT_TRUE(d.DeleteSetColumn(-1));  // the only one, selected or not
    ASSERT_EQ(created.size(), 1u);
    // Keeping is 0 for a deletion, and the column is the original number 20, not the heading's
    // place.
    EXPECT_EQ(created[0], (std::array<std::int32_t, 3>{1, 0, 20}));
    EXPECT_TRUE(tried.empty());  // set columns are never tried as formulas
  }
  created.clear();
  TFormColumns& d = Open(2);
  ScriptedDialogService dialogs;
  EXPECT_EQ(d.SetColumnDeleteCaption(-1), u"Delete");
  // The argument counts among the set columns alone: 1 is the second of them, with original column
  // 21.
  EXPECT_EQ(d.SetColumnDeleteCaption(1), u"Delete set 1?");
  // With two columns -1 is ambiguous, so the user gets a message instead of a question and nothing
  // is deleted.
  EXPECT_FALSE(d.DeleteSetColumn(-1));  // several and none selected
  ASSERT_EQ(dialogs.Requests().size(), 1u);
  EXPECT_NE(dialogs.Requests()[0].text.find(u"No column selected"), WideString::npos);
  dialogs.QueueAnswer(mrOk);
  EXPECT_TRUE(d.DeleteSetColumn(1));
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0], (std::array<std::int32_t, 3>{1, 0, 21}));

  created.clear();
  d.AddSetColumn();
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0], (std::array<std::int32_t, 3>{1, 1, -1}));
}

TEST_F(ColumnDialogTest, SaveHasTheOwnerWriteTheLayoutThatTheListTypeThenLoads) {
  TestFolder scratch("column_dialog_save");
  // Sends the layout file to the scratch folder. Declared after the folder, so the old value is
  // back before the folder object goes.
  const TScopedValue<WideString> user_folder(Global_user_ReadWrite_folder, Utf8ToUtf16(scratch.Path().string()));
  const auto file = TGridHeaderList::CustomisedFileName(lt_word_list);
  int saves = 0;
  grid_.fOnOKtoSaveCustomisedHeadings = [&](TCVAdvStringGrid& g) {
    ++saves;
    TGridHeaderList& headings = *g.CurrentCVList()->GridHeadings();
    headings.LoadStandardSet(lt_word_list);  // the owner's layout of the word-list type
    // An unusual width, to be recognised when the file is loaded again.
    headings.SetColumnWidth(1, 333);
    return headings.SaveAsCustomised(lt_word_list);
  };
  ASSERT_TRUE(grid_.HandleCommand(5029));
  TFormColumns& d = *ColumnDialog();
  ScriptedDialogService dialogs;
  // No stops the save before the owner is called, so no file appears.
  dialogs.QueueAnswer(mrNo);
  EXPECT_FALSE(d.Save());
  EXPECT_EQ(saves, 0);
  EXPECT_FALSE(std::filesystem::exists(file));

  dialogs.QueueAnswer(mrYes);
  EXPECT_TRUE(d.Save());
  EXPECT_EQ(saves, 1);
  ASSERT_TRUE(std::filesystem::exists(file));
  const auto requests = dialogs.Requests();
  ASSERT_EQ(requests.size(), 3u);  // asked twice, then told
  EXPECT_NE(requests[1].text.find(list_type_as_string(lt_word_list)), WideString::npos);
  EXPECT_NE(requests[2].text.find(WideFromPath(file)), WideString::npos);

  // A new list has its own headings, so the width 333 can have come only from the file.
  auto again = TGridTestList::Make();
  ASSERT_TRUE(again->GridHeadings()->LoadStandardSet(lt_word_list));
  EXPECT_EQ(again->GridHeadings()->GetHeading(1).Width(), 333);

  grid_.fOnOKtoSaveCustomisedHeadings = nullptr;  // no owner's save: the button does nothing
  ASSERT_TRUE(grid_.HandleCommand(5029));
  EXPECT_FALSE(ColumnDialog()->Save());
  // Still three requests: without the owner's event the user isn't asked at all.
  EXPECT_EQ(dialogs.Requests().size(), 3u);
}

TEST_F(ColumnDialogTest, AGridThatGoesLeavesTheDialogServingNoGrid) {
  auto other = std::make_unique<TCVAdvStringGrid>(nullptr, u"Other");
  other->MatchGridToListType(lt_word_list, 0, list_.get());
  ASSERT_TRUE(other->HandleCommand(5029));
  EXPECT_EQ(ColumnDialog()->Grid(), other.get());
  // Destroying the grid has to clear the dialog's pointer to it, or the OK below would call into a
  // grid that is gone.
  other.reset();
  EXPECT_EQ(ColumnDialog()->Grid(), nullptr);
  ColumnDialog()->formula = u"1+1";
  EXPECT_TRUE(ColumnDialog()->ComputeOK());  // closes without a grid to tell
}

TEST_F(ColumnDialogTest, TheOwnerHearsOfTheDialogMadeOnceAndOfItGoingWithEachGrid) {
  std::vector<std::pair<const TCVAdvStringGrid*, bool>> heard;
  auto other = std::make_unique<TCVAdvStringGrid>(nullptr, u"Other");
  other->MatchGridToListType(lt_word_list, 0, list_.get());
  for (TCVAdvStringGrid* g : {&grid_, other.get()})
    g->fOnNotifyDadReFormColour = [&heard](TCVAdvStringGrid& grid, TCVAdvStringGrid::TDadNotifiedForm form,
                                           bool registering) {
      // A failed ASSERT leaves just this lambda; the entry is then missing and the count below
      // fails too.
      ASSERT_TRUE(std::holds_alternative<TFormColumns*>(form));
      EXPECT_EQ(std::get<TFormColumns*>(form), ColumnDialog());
      heard.emplace_back(&grid, registering);
    };
  ASSERT_TRUE(grid_.HandleCommand(5029));
  ASSERT_TRUE(grid_.HandleCommand(5029));   // shown again: not made again
  ASSERT_TRUE(other->HandleCommand(5029));  // one dialog for the program
  // The address is kept for comparison and is not followed after the reset.
  const TCVAdvStringGrid* gone = other.get();
  other.reset();
  // Only two notices: the first grid hears the dialog being made, the second hears it going when
  // that grid is destroyed. The second grid gets no notice on opening, as the dialog already
  // existed.
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[0], std::make_pair(static_cast<const TCVAdvStringGrid*>(&grid_), true));
  EXPECT_EQ(heard[1], std::make_pair(gone, false));
}

}  // namespace
}  // namespace cv7
