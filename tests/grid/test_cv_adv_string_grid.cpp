/*
 * Drives the string grid against a small in-memory word list and checks what it shows, draws,
 * copies and sends to its owner. A test usually fills the list, binds the grid to it, then reads
 * cell texts, inspects the operations left on a recording canvas, or feeds in keys, clicks and
 * command numbers. The owner's side is played by lambdas put into the grid's event slots, which
 * log their arguments or alter the cell record before it is used. Much of the checking concerns
 * row numbering, since grid rows count the heading and statistics rows while events get an entry
 * index from 0.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "grid/cv_adv_string_grid.h"
#include "grid_test_list.h"
#include "platform/message_bus.h"
#include "platform/ui/recording_canvas.h"
#include "platform/ui/ui_services.h"
#include "suite/general/my_types.h"
#include "suite/general/mykpsmall.h"

namespace cv7 {
namespace {

using namespace test;

// The list is declared before the grid, so it is destroyed after it, and the raw pointer that Bind
// hands over stays good for the grid's whole life.
class GridTest : public ::testing::Test {
 protected:
  // Words and frequencies both follow from the index (entry 2 is w2 with 30), so a text read from
  // a cell tells which entry it came from.
  void Fill(std::int32_t n) {
    for (std::int32_t i = 0; i < n; ++i) list_->AddWord(u"w" + IntToStr(i), 10 * (i + 1));
  }
  void Bind() { grid_.MatchGridToListType(lt_word_list, 0, list_.get()); }

  std::unique_ptr<TGridTestList> list_ = TGridTestList::Make();
  TCVAdvStringGrid grid_{nullptr, u"Grid"};
};

// Without statistics the grid has one heading row and one row for an entry, 1 + 10 = 11. With
// seven statistics rows between them it has 1 + 7 + 10 = 18, so entry 0 moves from grid row 1 to
// row 8.
TEST_F(GridTest, RowsMapToTotalRowsAndEntries) {
  Fill(10);
  Bind();
  EXPECT_EQ(grid_.Model().RowCount(), 11);
  EXPECT_EQ(grid_.Model().ColCount(), std::max(7, OfficialStandardNOfHeaders[lt_word_list]));
  EXPECT_EQ(grid_.CellText(1, 1), u"w0");

  list_->ComputeColumnTotals(2);
  // The grid does not follow the list by itself after the totals are computed: the row count has
  // to be matched again before the new rows can be read.
  grid_.MatchRowCountToList(list_.get());
  grid_.SetupHeaderOriginalColumns();  // the headings now carry the statistics
  ASSERT_EQ(list_->ColumnTotalRowsToShow, 7);
  EXPECT_EQ(grid_.Model().RowCount(), 18);
  // Three numberings meet here. Entry rows count from 1, statistics rows are negative, and
  // RowToCVBaseListRow below gives the entry index from 0, so grid row 8 is 1 in the first and 0
  // in the last.
  EXPECT_EQ(grid_.ListRowOfGridRow(8), 1);  // entry 0
  EXPECT_EQ(grid_.CellText(1, 8), u"w0");
  EXPECT_EQ(grid_.CellText(1, 17), u"w9");
  EXPECT_EQ(grid_.ListRowOfGridRow(3), -3);  // statistic 2
  EXPECT_EQ(grid_.CellText(0, 3), WideString(TBaseDescriptivesStrings[2]));
  EXPECT_EQ(grid_.CellText(0, 6), u"1st 2nd");  // the first of two division rows
  // The total of the frequencies, 10 + 20 + ... + 100, with a decimal place.
  EXPECT_EQ(grid_.CellText(2, 1), u"550.0");
  grid_.Model().SetCurrent(TGridCoord{1, 8});
  EXPECT_EQ(grid_.RowToCVBaseListRow(), 0);
}

TEST_F(GridTest, AnEmptyListKeepsTheHeadingRowOnly) {
  Bind();
  EXPECT_EQ(grid_.Model().RowCount(), 1);
  EXPECT_EQ(grid_.CellText(1, 0), u"Word");
}

// Covers cell texts that depend on more than the stored value: a threshold that blanks small
// numbers, a date that may be unset, and a plot that has no text of its own.
TEST_F(GridTest, FormattingOfThresholdsDatesAndPictures) {
  Fill(3);
  // A Julian day number, which the date column turns into the calendar date 2000-01-01. Entry 0
  // gets no date and shows question marks.
  list_->dates[1] = 2451545.0;
  list_->SetHits(0, {1, 2});
  Bind();
  EXPECT_EQ(grid_.CellText(gShare, 1), u"2.50");
  // Changing the heading in the list is not enough; the call that follows brings it into the grid.
  // A value equal to the threshold still shows, as 5.00 does in row 2.
  list_->GridHeadings()->HeadingAt(gShare)->SetThreshold(5.0f);
  grid_.SetupHeaderOriginalColumns();
  EXPECT_EQ(grid_.CellText(gShare, 1), u"");  // 2.5 is below the threshold
  EXPECT_EQ(grid_.CellText(gShare, 2), u"5.00");
  EXPECT_EQ(grid_.CellText(gDate, 1), u"??");
  EXPECT_EQ(grid_.CellText(gDate, 2), u"2000-01-01");
  EXPECT_EQ(grid_.CellText(gPlot, 1), u"(plot data)");
  // With this event set, its result replaces the fixed placeholder. The record carries the two hit
  // positions given to entry 0 above.
  grid_.fOnGetPlotDataAsString = [](TCVAdvStringGrid&, const drawgrid_data_rec& d, bool) {
    return IntToStr(static_cast<std::int64_t>(d.plot_positions->size())) + u" hits";
  };
  EXPECT_EQ(grid_.CellText(gPlot, 1), u"2 hits");
}

// Entries become columns here: four of them and the heading column make 5, and column 2 of row 1
// is the word of entry 1. The headings run down column 0.
TEST_F(GridTest, TheTransposedDisplaySwapsRowsAndColumns) {
  Fill(4);
  grid_.MatchGridToListType(lt_word_list, kKindTransposed, list_.get());
  EXPECT_EQ(grid_.Model().ColCount(), 5);
  EXPECT_EQ(grid_.CellText(2, 1), u"w1");
  EXPECT_EQ(grid_.CellText(0, 1), u"Word");
}

// The busy state is looked at when a cell is read, so the text comes back as soon as the flag is
// cleared, with no new binding.
TEST_F(GridTest, ABusyListShowsNothing) {
  Fill(2);
  Bind();
  list_->SetListBusy(true);
  EXPECT_EQ(grid_.CellText(1, 1), u"");
  list_->SetListBusy(false);
  EXPECT_EQ(grid_.CellText(1, 1), u"w0");
}

// Guards the cost of painting long lists: the number of cells fetched must depend on the window's
// height and not on the 5000 entries.
TEST_F(GridTest, PaintingAsksOnlyForTheCellsThatShow) {
  Fill(5000);
  Bind();
  grid_.Model().SetTopRow(2500);
  TRecordingCanvas canvas;
  list_->cell_requests = 0;
  grid_.Paint(canvas, 1920, 400);
  // Rows 2500 to the last visible one are last - 2500 + 1, and the heading row adds one more. The
  // bound then allows one request for a cell, columns out of view included.
  const std::int32_t rows = grid_.Model().LastVisibleRow(400) - 2500 + 2;
  EXPECT_LE(list_->cell_requests, static_cast<std::int64_t>(rows) * grid_.Model().ColCount());
  const auto texts = canvas.Texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), u"w2499"), texts.end());
  EXPECT_EQ(std::find(texts.begin(), texts.end(), u"w0"), texts.end());
}

// The sort mark is the one polygon in a heading cell, so counting polygons tells whether it was
// drawn. It must be absent on the printer and for a grid bound with kKindNoSortMarks.
TEST_F(GridTest, AHeadingOfASortedColumnGetsItsMarkOnScreenOnly) {
  Fill(2);
  list_->GridHeadings()->HeadingAt(gFreq)->SetSortMark(1);
  Bind();
  TRecordingCanvas canvas;
  grid_.DrawCell(canvas, gFreq, 0, Rect(0, 0, 80, 30), false);
  const auto marks = canvas.OpsOf(TCanvasOpKind::Polygon);
  ASSERT_EQ(marks.size(), 1u);
  // Width of "a" (8), height half of 16 plus 1, at the bottom-right corner.
  EXPECT_EQ(marks[0].points[0], Point(80 - 8 - 4, 30 - 9));
  canvas.Clear();
  grid_.SetOutputMode(co_printer);
  grid_.DrawCell(canvas, gFreq, 0, Rect(0, 0, 80, 30), false);
  EXPECT_TRUE(canvas.OpsOf(TCanvasOpKind::Polygon).empty());
  // Back to the screen first, so that the missing mark in the last drawing can be due to the
  // binding kind alone.
  grid_.SetOutputMode(co_screen);
  grid_.MatchGridToListType(lt_word_list, kKindNoSortMarks, list_.get());
  canvas.Clear();
  grid_.DrawCell(canvas, gFreq, 0, Rect(0, 0, 80, 30), false);
  EXPECT_TRUE(canvas.OpsOf(TCanvasOpKind::Polygon).empty());
}

// The strips at the left of the number column show an entry's state by place and colour: matched
// at 0 to 8, joined at 8 to 16, and the first or later mark from 16 to 32. They keep one pixel
// clear at top and bottom.
TEST_F(GridTest, RowStateStripsFollowTheEntryMarks) {
  Fill(3);
  Bind();
  // The marks as the list sets them from an entry's features.
  grid_.fOnDataTweak = [](TCVAdvStringGrid&, std::int32_t, std::int32_t, std::int32_t row, Byte,
                          drawgrid_data_rec& d) {
    if (row == 0) {
      d.matched = true;
      d.mark = kCellMarkFirst;
    } else if (row == 1) {
      d.has_joins = true;
      d.mark = kCellMarkLater;
    }
  };
  TRecordingCanvas canvas;
  // Draws the number cell of a grid row and returns its strips. The cell's own shading is also
  // made of FillRect operations, but those span the full 40 pixels, so the width test leaves them
  // out.
  auto strips = [&](std::int32_t row) {
    canvas.Clear();
    grid_.DrawCell(canvas, 0, row, Rect(0, 0, 40, 20), false);
    std::vector<std::pair<TRect, TColor>> out;
    for (const auto& op : canvas.OpsOf(TCanvasOpKind::FillRect))
      if (op.rect.Width() < 40) out.emplace_back(op.rect, op.brush.Color);
    return out;
  };
  const auto first = strips(1);
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0], std::make_pair(Rect(0, 1, 8, 19), grid_.row_state_colours[0]));
  EXPECT_EQ(first[1], std::make_pair(Rect(16, 1, 32, 19), grid_.row_state_colours[2]));
  const auto second = strips(2);
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(second[0], std::make_pair(Rect(8, 1, 16, 19), grid_.row_state_colours[1]));
  EXPECT_EQ(second[1].second, grid_.row_state_colours[3]);
  // Grid row 3 is entry 2, which the tweak leaves unmarked.
  EXPECT_TRUE(strips(3).empty());
}

// The gradient itself has to cover the cell. A first fill as high as the cell would mean a plain
// background painted underneath, and a gap between bands would leave old pixels showing, hence the
// check of each pixel row.
TEST_F(GridTest, AFixedCellIsShadedWithNoFillUnderneath) {
  Fill(2);
  Bind();
  TRecordingCanvas canvas;
  const TRect cell = Rect(0, 0, 40, 20);
  grid_.DrawCell(canvas, 0, 1, cell, false);
  const auto fills = canvas.OpsOf(TCanvasOpKind::FillRect);
  ASSERT_FALSE(fills.empty());
  EXPECT_EQ(fills.front().brush.Color, grid_.fixed_colour_from);  // the shading's first band
  EXPECT_LT(fills.front().rect.Height(), cell.Height());
  for (std::int32_t y = cell.top; y < cell.bottom; ++y) {  // the bands cover the cell on their own
    bool covered = false;
    for (const auto& f : fills)
      covered |= f.rect.left == cell.left && f.rect.right == cell.right && f.rect.top <= y && y < f.rect.bottom;
    EXPECT_TRUE(covered) << "y " << y;
  }
}

// Concordance lines in the Word column, narrow unless read again.
class ConcordanceLineTest : public GridTest {
 protected:
  void SetUp() override {
    Fill(3);
    Bind();
    // Runs for each cell record the grid builds, so it first turns away other columns and the
    // heading, then counts.
    grid_.fOnDataTweak = [this](TCVAdvStringGrid&, std::int32_t col, std::int32_t, std::int32_t, Byte,
                                drawgrid_data_rec& d) {
      if (col != gWord || !d.is_data_row) return;
      ++tweaks;
      d.heading.SetAlignment(6);
      // Replaces the short list word by a line of 30 + 4 + 30 = 64 characters. A line that was
      // read again is longer than 20 and passes through unchanged, otherwise the wider text would
      // be lost here.
      if (d.text.size() < 20) d.text = Line(30);
    };
    // Logs the question before answering, so the size of `asked` counts attempts even when the
    // source is not available.
    grid_.fOnSourceFileNeededAndAvailable = [this](TCVAdvStringGrid&, std::int32_t col, std::int32_t row) {
      asked.emplace_back(col, row);
      return available;
    };
    // Stands for reading the source text again. The width grows on each call and is kept between
    // calls, so the first read gives Line(70), the second Line(110), and a growth of 0 gives the
    // same line back.
    grid_.fOnSourceFileReRead = [this](TCVAdvStringGrid&, std::int32_t col, std::int32_t) {
      drawgrid_data_rec d;
      d.true_column = col;
      d.is_data_row = true;
      d.heading.SetAlignment(6);
      d.text = Line(width += growth);
      return d;
    };
  }
  // A line of `half` characters each side of the node "NODE".
  static WideString Line(std::int32_t half) {
    return WideString(static_cast<std::size_t>(half), u'x') + u"NODE" +
           WideString(static_cast<std::size_t>(half), u'y');
  }
  // Draws entry 1 in a cell 192 pixels wide and returns the last text put on the canvas, or an
  // empty string if there was none. The row height is read after the number of lines is set,
  // because it depends on it.
  WideString DrawnLine(std::int32_t lines_per_row) {
    grid_.Set_PreferredLinesPerRow(lines_per_row);
    TRecordingCanvas canvas;
    grid_.DrawCell(canvas, gWord, 2, Rect(0, 0, 192, grid_.Model().RowHeight(2)), false);
    return canvas.Texts().empty() ? WideString() : canvas.Texts().back();
  }
  std::vector<std::pair<std::int32_t, std::int32_t>> asked;
  bool available = true;
  std::int32_t width = 30;
  std::int32_t growth = 40;
  int tweaks = 0;
};

// Three ways for the reading to end: the limit of 11 reads is reached, a read brings nothing
// wider, or the source is not available. In the last two the line first shown is drawn.
TEST_F(ConcordanceLineTest, ACutLineInATallRowIsReadAgainUntilItStopsGrowing) {
  EXPECT_EQ(DrawnLine(3), Line(30 + 11 * 40));  // always cut: asked 11 times, never more
  ASSERT_EQ(asked.size(), 11u);
  EXPECT_EQ(asked[0], std::make_pair(std::int32_t{gWord}, std::int32_t{1}));  // the entry index of grid row 2
  // The reads in between do not pass through the tweak event; the final line does, once.
  EXPECT_EQ(tweaks, 2);  // the cell's own record, then the line read again

  asked.clear();
  // The reads above left the width at 470, so it must go back to 30 for the next read to return
  // the line already shown.
  width = 30;
  growth = 0;  // read again no wider: one read, then the line as it was
  EXPECT_EQ(DrawnLine(3), Line(30));
  EXPECT_EQ(asked.size(), 1u);

  asked.clear();
  available = false;
  EXPECT_EQ(DrawnLine(3), Line(30));
  EXPECT_EQ(asked.size(), 1u);
}

// Reading again needs both a line too wide for the cell and a row higher than two lines. The first
// drawing lacks the height, the second has the height but a line that fits.
TEST_F(ConcordanceLineTest, LinesThatFitOrRowsOfTwoLinesAreNotReadAgain) {
  EXPECT_EQ(DrawnLine(2), Line(30));
  EXPECT_TRUE(asked.empty());
  // Takes the place of the fixture's tweak, which would have turned the short text into a long
  // line.
  grid_.fOnDataTweak = [](TCVAdvStringGrid&, std::int32_t col, std::int32_t, std::int32_t, Byte, drawgrid_data_rec& d) {
    if (col == gWord && d.is_data_row) {
      d.heading.SetAlignment(6);
      d.text = u"a NODE b";
    }
  };
  EXPECT_EQ(DrawnLine(3), u"a NODE b");
  EXPECT_TRUE(asked.empty());
  grid_.fOnSourceFileReRead = nullptr;
  grid_.fOnDataTweak = nullptr;
}

// The limit of 50 either way belongs to the moves and not to the setter, so a caller of the setter
// has to keep the range itself.
TEST_F(GridTest, ConcordanceDisplacementMovesStopAtFifty) {
  grid_.Set_HorizontalConcDisplacement(80);
  EXPECT_EQ(grid_.Get_HorizontalConcDisplacement(), 80);  // the setter stores what it is given
  // Starts two short of the limit, so the five key presses run into it and stay at 50. The keys
  // still count as handled there.
  grid_.Set_HorizontalConcDisplacement(48);
  std::uint16_t key = vk_Numpad6;
  for (int i = 0; i < 5; ++i) {
    key = vk_Numpad6;
    EXPECT_TRUE(grid_.KeyDown(key, 0));
  }
  EXPECT_EQ(grid_.Get_HorizontalConcDisplacement(), 50);
  // 50 - 1000 would be -950; the move ends at -50.
  grid_.MoveHorizontalConcDisplacement(-1000);
  EXPECT_EQ(grid_.Get_HorizontalConcDisplacement(), -50);
}

// --- commands ----------------------------------------------------------------

TEST_F(GridTest, CommandsArriveAsMessagesAndAreNotNested) {
  Fill(3);
  Bind();
  std::vector<std::int32_t> ran;
  // The inner message is sent while the grid is still handling 5011. It is dropped and not queued,
  // so 5033 is missing from the log after the outer call returns.
  grid_.fOnZap = [&](TCVAdvStringGrid& g) {
    ran.push_back(5011);
    // A command sent while one runs is dropped.
    SendMessage(g.Handle(), kGridCommandMessage, 5033, 0);
  };
  grid_.fOnRefresh = [&](TCVAdvStringGrid&) { ran.push_back(5033); };
  SendMessage(grid_.Handle(), kGridCommandMessage, 5011, 0);
  EXPECT_EQ(ran, std::vector<std::int32_t>{5011});
  // The same command sent on its own does run, which shows that the handling flag was cleared
  // after the first one.
  SendMessage(grid_.Handle(), kGridCommandMessage, 5033, 0);
  EXPECT_EQ(ran, (std::vector<std::int32_t>{5011, 5033}));
  EXPECT_FALSE(grid_.Handling_Message());
}

// The sort event reads the kind from the grid, so the kind must be stored before the event is
// called. Commands 5096 and 5010 both stand for kind 0.
TEST_F(GridTest, ASortCommandSetsTheKindBeforeTheSortRuns) {
  Fill(3);
  Bind();
  grid_.Model().SetCurrent(TGridCoord{2, 1});
  struct Case {
    std::int32_t command;
    Byte kind;
  } cases[] = {{5097, 1}, {5098, 2}, {5099, 3}, {5126, 4}, {5127, 5}, {5096, 0}, {5010, 0}};
  for (const Case& c : cases) {
    // 9 and 99 are values no case expects, so a kind of 0 seen by the event must have been written
    // by the command and is not a leftover.
    grid_.fAlphabetical_sort = 9;
    Byte seen = 99;
    std::int32_t seen_col = -1;
    // Set anew in each pass because it captures that pass's local variables.
    grid_.FOnSort = [&](TCVAdvStringGrid& g, std::int32_t col, std::int32_t, std::int32_t&) {
      seen = g.fAlphabetical_sort;
      seen_col = col;
    };
    EXPECT_TRUE(grid_.HandleCommand(c.command));
    EXPECT_EQ(seen, c.kind) << c.command;
    EXPECT_EQ(seen_col, 2);
  }
  EXPECT_EQ(list_->true_current_sort_column, 2);
}

TEST_F(GridTest, SearchAndReplaceGoesToTheFileNameVariantForFileLists) {
  Fill(2);
  int files = 0, other = 0;
  grid_.fOnSearchAndReplaceFilenames = [&](TCVAdvStringGrid&) { ++files; };
  grid_.fOnSearchAndReplace = [&](TCVAdvStringGrid&) { ++other; };
  // Lists of type lt_statistics are treated as file lists too, hence two calls of one event and
  // one of the other.
  for (Byte type : {lt_filenames, lt_statistics, lt_word_list}) {
    grid_.MatchGridToListType(type, 0, list_.get());
    grid_.HandleCommand(5017);
  }
  EXPECT_EQ(files, 2);
  EXPECT_EQ(other, 1);
}

// Command 5200 takes a line off the current row and 5199 adds one. After four shrinks the row is
// still one line high, and a single growth makes it two, so the surplus shrinks were not saved up.
TEST_F(GridTest, ShrinkingARowNeverGoesBelowOneLine) {
  Fill(3);
  Bind();
  grid_.Model().SetCurrent(TGridCoord{1, 2});
  const std::int32_t line = grid_.SingleLineHeight();
  for (int i = 0; i < 4; ++i) grid_.HandleCommand(5200);
  EXPECT_EQ(grid_.Model().RowHeight(2), line);
  grid_.HandleCommand(5199);
  EXPECT_EQ(grid_.Model().RowHeight(2), 2 * line);
  EXPECT_EQ(grid_.Model().OddRowHeights().count(1), 0u);
}

// Every command that calls an event, with the arguments it passes: the
// current cell is column 2 of grid row 3 (entry 2), the selection columns 1
// to 3 of rows 2 to 4.
TEST_F(GridTest, EachCommandCallsItsEventsWithTheirArguments) {
  Fill(5);
  Bind();
  grid_.Model().SetCurrent(TGridCoord{2, 3});
  std::vector<std::string> log;
  // Takes a wide integer so that flags, sizes and numbers go through one function; a true flag is
  // logged as 1.
  const auto num = [](std::int64_t v) { return std::to_string(v); };
  const auto rect = [&](TGridRect r) {
    return num(r.Left) + "," + num(r.Top) + "," + num(r.Right) + "," + num(r.Bottom);
  };
  const auto notify = [&](const char* name) { return [&log, name](TCVAdvStringGrid&) { log.emplace_back(name); }; };
  const auto tag = [&](const char* name) {
    return [&log, &num, name](TCVAdvStringGrid&, std::int32_t v) { log.push_back(name + num(v)); };
  };
  // Captured by reference in the dialog event, so the test can change the answer later without
  // setting the event again.
  bool save_dialog_answer = true;
  grid_.fOnSave = [&](TCVAdvStringGrid&, bool& ok) { log.push_back("save" + num(ok)); };
  // Logs the flag as it arrives, then overwrites it with the answer, which decides whether the
  // save event follows.
  grid_.fOnSaveDlg = [&](TCVAdvStringGrid&, bool& ok) {
    log.push_back("savedlg" + num(ok));
    ok = save_dialog_answer;
  };
  grid_.fOnRequestSaveAs = [&](TCVAdvStringGrid&, std::int32_t kind) {
    log.push_back("saveas" + num(kind));
    return true;
  };
  grid_.fOnFindFiles = [&](TCVAdvStringGrid&, TGridRect r) { log.push_back("findfiles" + rect(r)); };
  grid_.fOnSourceTexts = [&](TCVAdvStringGrid&, TGridRect r) { log.push_back("sourcetexts" + rect(r)); };
  grid_.fOnGrowOrShrink = [&](TCVAdvStringGrid&, TGridRect r, bool grow) {
    log.push_back("grow" + rect(r) + "/" + num(grow));
  };
  grid_.fOnMatch = tag("match");
  grid_.fOnModifySourceTexts = tag("modify");
  grid_.fOnNewFile = tag("newfile");
  grid_.fOnSetKeypressMode = tag("keypress");
  grid_.fOnComputeRelativeEntropy = tag("entropy");
  grid_.fOnFindNextDeleted = tag("nextdeleted");
  grid_.FOnDeleteOrRestoreRow = [&](TCVAdvStringGrid&, bool deleting) { log.push_back("row" + num(deleting)); };
  grid_.FOnDeleteOrRestoreToEnd = [&](TCVAdvStringGrid&, std::int32_t row, bool deleting) {
    log.push_back("toend" + num(row) + "/" + num(deleting));
  };
  grid_.fOnSearch = [&](TCVAdvStringGrid&, std::int32_t row, std::int32_t col) {
    log.push_back("search" + num(row) + "/" + num(col));
  };
  grid_.fOnShowSameFilenameTextFiles = [&](TCVAdvStringGrid&, std::int32_t col, std::int32_t row) {
    log.push_back("samename" + num(col) + "/" + num(row));
  };
  grid_.fOnMarkOrUnmark = [&](TCVAdvStringGrid&, std::int32_t row, bool on) {
    log.push_back("mark" + num(row) + "/" + num(on));
  };
  grid_.fOnJoinOrUnjoin = [&](TCVAdvStringGrid&, std::int32_t row, bool join, bool all) {
    log.push_back("join" + num(row) + "/" + num(join) + "/" + num(all));
  };
  grid_.fOnEditLine = notify("editline");
  grid_.fOnRefresh = notify("refresh");
  grid_.fOnUndo = notify("undo");
  grid_.fOnRedo = notify("redo");
  // Logs the grid's state at the time of the call: the 1 expected for 5055 means Uniform_plot was
  // switched before the event.
  grid_.fOnPlotDisplayChange = [&](TCVAdvStringGrid& g) { log.push_back("plotdisplay" + num(g.Uniform_plot)); };
  grid_.FOnComputeColumnTotals = [&](TCVAdvStringGrid&) {
    log.emplace_back("totals");
    return true;
  };
  grid_.fOnEditSetColumn = [&](TCVAdvStringGrid&, WideView text) { log.push_back("setcolumn" + num(text.size())); };
  grid_.fOnZap = notify("zap");

  struct Case {
    std::int32_t command;
    std::vector<std::string> want;
  };
  // Events for match, modify and new file get the command number less 5000 (5156 gives 156),
  // whereas save-as, keypress and entropy get small codes of their own. Row events get entry 2 for
  // grid row 3, and rectangles arrive as grid coordinates. The last two numbers call no event and
  // are still reported as handled.
  const Case cases[] = {
      {5011, {"zap"}},
      {5001, {"save1"}},
      {5079, {"savedlg1", "save1"}},
      {5002, {"saveas0"}},
      {5024, {"saveas1"}},
      {5028, {"saveas2"}},
      {5184, {"saveas3"}},
      {5006, {"findfiles1,2,3,4"}},
      {5040, {"sourcetexts1,2,3,4"}},
      {5007, {"match7"}},
      {5156, {"match156"}},
      {5157, {"match157"}},
      {5158, {"match158"}},
      {5209, {"match209"}},
      {5141, {"modify141"}},
      {5142, {"modify142"}},
      {5143, {"modify143"}},
      {5009, {"newfile9"}},
      {5012, {"row1"}},
      {5014, {"row0"}},
      {5013, {"toend2/1"}},
      {5015, {"toend2/0"}},
      {5016, {"search2/2"}},
      {5018, {"mark2/1"}},
      {5167, {"mark2/0"}},
      {5019, {"join2/1/0"}},
      {5020, {"join2/0/0"}},
      {5047, {"join2/0/1"}},
      {5023, {"editline"}},
      {5176, {"keypress0"}},
      {5177, {"keypress1"}},
      {5178, {"keypress2"}},
      {5030, {"grow1,2,3,4/1"}},
      {5031, {"grow1,2,3,4/0"}},
      {5033, {"refresh"}},
      {5082, {"undo"}},
      {5083, {"redo"}},
      {5055, {"plotdisplay1"}},
      {5075, {"samename2/2"}},
      {5114, {"totals"}},
      {5165, {"nextdeleted-1"}},
      {5180, {"setcolumn0"}},
      {5210, {"entropy2"}},
      {4999, {}},
      {5211, {}},
  };
  for (const Case& c : cases) {
    // Each case starts from the same cell and selection, whatever the command before it did to
    // them.
    grid_.Model().SetCurrent(TGridCoord{2, 3});
    grid_.Model().SetSelection(TGridRect{1, 2, 3, 4});
    log.clear();
    EXPECT_TRUE(grid_.HandleCommand(c.command));
    EXPECT_EQ(log, c.want) << c.command;
  }
  // A refused dialog stops the command before the save event.
  save_dialog_answer = false;
  log.clear();
  grid_.HandleCommand(5079);
  EXPECT_EQ(log, std::vector<std::string>{"savedlg1"});
  // Without an event for editing the line, 5023 falls back on setting keypress mode 2, as 5178
  // does.
  grid_.fOnEditLine = nullptr;
  log.clear();
  grid_.HandleCommand(5023);
  EXPECT_EQ(log, std::vector<std::string>{"keypress2"});
  // With no dialog event there is nobody to refuse, so 5079 saves at once.
  grid_.fOnSaveDlg = nullptr;
  log.clear();
  grid_.HandleCommand(5079);
  EXPECT_EQ(log, std::vector<std::string>{"save1"});
}

// Without events every command is harmless.
TEST_F(GridTest, CommandsWithoutTheirEventsDoNothing) {
  Fill(3);
  Bind();
  grid_.Model().SetCurrent(TGridCoord{1, 1});
  for (std::int32_t command = 5000; command <= 5211; ++command) {
    // These five are left out of the sweep. Among them, 5022 writes to the clipboard and 5029
    // opens the column dialog, with no event needed for either.
    if (command == 5004 || command == 5005 || command == 5022 || command == 5029 || command == 5052) continue;
    EXPECT_TRUE(grid_.HandleCommand(command)) << command;
  }
  EXPECT_EQ(grid_.Model().Row(), 1);
}

TEST_F(GridTest, CtrlClickOnARowNumberMarksTheRowCommand5018Marks) {
  Fill(5);
  Bind();
  std::vector<std::int32_t> marked;
  grid_.fOnMarkOrUnmark = [&](TCVAdvStringGrid&, std::int32_t row, bool on) {
    if (on) marked.push_back(row);
  };
  // The click names grid row 3 and also leaves it the current row, which is what the command
  // afterwards works on. Both must turn it into the same entry index.
  grid_.MouseDown(0, 3, kCtrl);
  grid_.HandleCommand(5018);
  ASSERT_EQ(marked.size(), 2u);
  EXPECT_EQ(marked[0], marked[1]);
  EXPECT_EQ(marked[0], 2);  // grid row 3 is entry 2
  grid_.MouseDown(0, 4, 0);  // without Ctrl nothing is marked
  EXPECT_EQ(marked.size(), 2u);
}

TEST_F(GridTest, EscapeRaisesTheStopLevelToThreeAtMost) {
  // The stop level is shared by the whole program, so its value is put back at the end of the
  // test.
  const std::uint8_t saved = panic_mode.load();
  panic_mode = 0;
  for (int i = 0; i < 4; ++i) {
    std::uint16_t key = vk_Escape;
    EXPECT_TRUE(grid_.KeyDown(key, 0));
  }
  EXPECT_EQ(panic_mode.load(), 3);
  int escapes = 0;
  // An owner that handles Escape takes over completely: the event is called and the stop level is
  // not raised.
  grid_.fOnEscapePressed = [&](TCVAdvStringGrid&) { ++escapes; };
  panic_mode = 0;
  std::uint16_t key = vk_Escape;
  grid_.KeyDown(key, 0);
  EXPECT_EQ(panic_mode.load(), 0);
  EXPECT_EQ(escapes, 1);
  panic_mode = saved;
}

// The result tells whether the key was used up. Plain Insert needs an event to restore with,
// Shift+Insert reports false even with its event set, and Ctrl+Insert copies the selection without
// any event.
TEST_F(GridTest, InsertKeysRestoreCopyOrHandOnTheLine) {
  Fill(2);
  Bind();
  int restored = 0, copied_line = 0;
  std::uint16_t key = vk_Insert;
  EXPECT_FALSE(grid_.KeyDown(key, 0));  // nothing to restore with
  grid_.FOnDeleteOrRestoreRow = [&](TCVAdvStringGrid&, bool deleting) { restored += deleting ? 0 : 1; };
  grid_.fOnCopyDataLine = [&](TCVAdvStringGrid&) { ++copied_line; };
  EXPECT_TRUE(grid_.KeyDown(key, 0));
  EXPECT_FALSE(grid_.KeyDown(key, kShift));
  EXPECT_EQ(restored, 1);
  EXPECT_EQ(copied_line, 1);
  grid_.Model().SetSelection(TGridRect{1, 1, 1, 1});
  EXPECT_TRUE(grid_.KeyDown(key, kCtrl));
  EXPECT_EQ(Clipboard().GetText().value_or(u""), u"N\tWord\r\n1\tw0");
}

// --- clipboard ---------------------------------------------------------------

class ClipboardTest : public GridTest {
 protected:
  // A 2 x 2 selection of cells a, b / c, d under the headings H1 and H2.
  void SetUp() override {
    // The words are a and c; the second column's b and d come from the tweak below, since the list
    // holds numbers there.
    list_->AddWord(u"a", 1);
    list_->AddWord(u"c", 3);
    Bind();
    list_->GridHeadings()->HeadingAt(gWord)->caption = u"H1";
    list_->GridHeadings()->HeadingAt(gFreq)->caption = u"H2";
    list_->GridHeadings()->HeadingAt(gFreq)->SetNumeric(false);
    grid_.SetupHeaderOriginalColumns();
    // The index test and is_data_row keep the heading and other rows as they are, so H2 survives
    // in the heading line.
    grid_.fOnDataTweak = [this](TCVAdvStringGrid&, std::int32_t, std::int32_t col, std::int32_t row, Byte,
                                drawgrid_data_rec& d) {
      if (col == gWord && row == 0 && a_empty_) d.text.clear();
      if (col == gFreq && row >= 0 && d.is_data_row) d.text = row == 0 ? u"b" : u"d";
    };
    grid_.Model().SetSelection(TGridRect{1, 1, 2, 2});
  }
  bool a_empty_ = false;
};

// Dropping the number column empties its field but keeps the tab after it, so the columns stay in
// the same place under either setting. The numbers copied are those shown, from 1.
TEST_F(ClipboardTest, LinesWithAndWithoutTheHeadingAndNumberColumns) {
  grid_.clipboard_settings.fixed_column = false;
  EXPECT_EQ(grid_.ClipboardLines(), (std::vector<WideString>{u"\tH1\tH2", u"\ta\tb", u"\tc\td"}));
  grid_.clipboard_settings.fixed_column = true;
  EXPECT_EQ(grid_.ClipboardLines(), (std::vector<WideString>{u"N\tH1\tH2", u"1\ta\tb", u"2\tc\td"}));
  grid_.clipboard_settings.heading_line = false;
  EXPECT_EQ(grid_.ClipboardLines(), (std::vector<WideString>{u"1\ta\tb", u"2\tc\td"}));
}

TEST_F(ClipboardTest, AnEmptyCellKeepsItsSeparator) {
  grid_.clipboard_settings.fixed_column = false;
  grid_.clipboard_settings.heading_line = false;
  grid_.Model().SetSelection(TGridRect{1, 1, 2, 1});
  a_empty_ = true;
  // The first tab closes the unused number field, the second the empty word; without it b would
  // slide one column to the left.
  EXPECT_EQ(grid_.ClipboardLines(), std::vector<WideString>{u"\t\tb"});
}

TEST_F(ClipboardTest, TheCopyPutsLinesJoinedByCrLfAndTheOwnerMayChangeTheSwitches) {
  // The owner gets the settings by reference before the lines are built, so what it switches off
  // here is already missing from the copied text.
  grid_.FonSaveToClipboard = [](TCVAdvStringGrid&, TCVClipboardSettings& s) { s.fixed_column = false; };
  grid_.HandleCommand(5022);
  EXPECT_EQ(Clipboard().GetText().value_or(u""), u"\tH1\tH2\r\n\ta\tb\r\n\tc\td");
  // The list is flagged during the copy, and the flag must be down again afterwards.
  EXPECT_FALSE(list_->DoingClipboardOperation);
}

}  // namespace
}  // namespace cv7
