// The result grid: a grid bound to one result list that asks the list for
// every cell it paints, copies, prints or speaks, and turns menu commands,
// keys and mouse clicks into calls of its owner's events.
//
// The grid stores no cell text and nothing per list row: its geometry and
// selection are a GridModel, and painting asks the list only for the cells
// that show. Grid rows map to list rows so: row 0 is the heading row (list
// row 0); rows 1 .. T (T = the list's ColumnTotalRowsToShow) are the
// column-total rows, given to the list as -1 .. -T; row r > T is list row
// r - T, which the list takes as entry r - T - 1 after its overall rows.
// In the transposed display (kind 8) rows and columns swap for every cell.
//
// Row-state strips read the cell record's marks as the list sets them: the
// first strip is the matched mark, the second the has-joins mark, the third
// the entry mark (1 first, 2 later).
//
// Commands arrive as message kGridCommandMessage (WParam the command, 5000
// + a menu tag) at the grid's handle; a command that arrives while one runs
// is dropped. Events are std::function fields; an empty one means the
// action is not offered. The grid paints, copies and prints on any TCanvas;
// printing goes to the installed print target (a PDF file in this system).
#pragma once

#include <cstdint>
#include <array>
#include <functional>
#include <map>
#include <string>
#include <memory>
#include <variant>
#include <vector>

#include "grid/grid_model.h"
#include "grid/grid_plot_cells.h"
#include "grid/my_text_drawer.h"
#include "list_foundation/drawgrid_data.h"
#include "list_foundation/headings_u.h"
#include "platform/format_settings.h"
#include "platform/message_bus.h"
#include "platform/ui/component.h"
#include "platform/ui/controls.h"
#include "suite/settings/settings_records.h"
#include "stats_headings_dialogs/print_utilities.h"

namespace cv7 {

class TCVBaseDataClass;
class TCVLongintList;
class Voice;
class TFormColumns;
class TPrintPreview;
class TPreviewHandler;

inline constexpr std::uint32_t kGridCommandMessage = WM_USER + 764;  // 1788
inline constexpr std::uint32_t kGridHelpMessage = 1168;
inline constexpr Byte kKindTransposed = 8;
inline constexpr Byte kKindNoSortMarks = 7;

enum TCVOutput : Byte { co_screen = 0, co_clipboard = 2, co_printer = 3, co_preview = 4 };

// Keys the grid knows (virtual-key codes), and the shift-state bits.
enum TGridKey : std::uint16_t {
  vk_Return = 13, vk_Escape = 27, vk_Space = 32, vk_Prior = 33, vk_Next = 34, vk_End = 35, vk_Home = 36,
  vk_Up = 38, vk_Down = 40, vk_Insert = 45, vk_Delete = 46, vk_Numpad4 = 100, vk_Numpad6 = 102,
  vk_NextPrintPage = 256, vk_PreviousPrintPage = 257,
};
inline constexpr Byte kShift = 1, kAlt = 2, kCtrl = 4;

// Set once the first key has been typed into any grid of the process (the
// first one shows the owner's toolbar). Interface thread only.
extern bool Global_FirstKeypress;

// The clipboard switches the grid reads (of the 24 the owner may set).
struct TCVClipboardSettings {
  bool put_text = true;
  bool put_picture = true;
  bool heading_line = true;
  bool fixed_column = true;
};

// The printer settings the grid pages and prints with, in pixels of the
// printer: the page's size and its margins from the page's edges. Taken
// from the grid's printer record once the record is filled (see
// PrinterInfoOfRecord); a host without a record may set them directly.
struct TCVPrinterInfo {
  std::int32_t printable_width = 0;
  std::int32_t printable_height = 0;
  std::int32_t ppi = 96;
  TRect margins;            // in printer pixels, from the page's edges
  double screen_to_printer = 1.0;
  bool header_wanted = false;
  bool footer_wanted = false;
  WideString header;        // up to 80 characters
  WideString footer;
  bool monochrome = false;
  bool landscape = false;
  Byte units = 0;  // of the column dialog's width box: 0 inches, 1 centimetres
};

// The working settings of a filled printer record, turned to its
// orientation: the page in printer pixels, the margins from the printable
// rectangle (none when it is empty), the printer's resolution and scale.
TCVPrinterInfo PrinterInfoOfRecord(const TCVPrinter_rec& record);

class TCVAdvStringGrid : public TControl {
 public:
  using NotifyEvent = std::function<void(TCVAdvStringGrid&)>;
  using BoolEvent = std::function<bool(TCVAdvStringGrid&)>;
  using SelectionEvent = std::function<void(TCVAdvStringGrid&, TGridRect)>;
  using TagEvent = std::function<void(TCVAdvStringGrid&, std::int32_t)>;
  using ColAndRowEvent = std::function<void(TCVAdvStringGrid&, std::int32_t, std::int32_t)>;
  using ColAndRowBoolEvent = std::function<bool(TCVAdvStringGrid&, std::int32_t, std::int32_t)>;
  using PosOrNegEvent = std::function<void(TCVAdvStringGrid&, bool)>;
  using DoOrUndoEvent = std::function<void(TCVAdvStringGrid&, std::int32_t, bool)>;
  using JoinEvent = std::function<void(TCVAdvStringGrid&, std::int32_t, bool, bool)>;
  using SortEvent = std::function<void(TCVAdvStringGrid&, std::int32_t, std::int32_t, std::int32_t&)>;
  using DataTweakEvent =
      std::function<void(TCVAdvStringGrid&, std::int32_t, std::int32_t, std::int32_t, Byte, drawgrid_data_rec&)>;
  using StringEvent = std::function<WideString(TCVAdvStringGrid&, const drawgrid_data_rec&, bool)>;
  using StatusEvent = std::function<void(TCVAdvStringGrid&, std::int32_t, std::int32_t, WideView, std::int32_t)>;
  using KeyEvent = std::function<void(TCVAdvStringGrid&, std::int32_t, std::int32_t, std::uint16_t&)>;
  using KeyBoolEvent = std::function<bool(TCVAdvStringGrid&, std::uint16_t)>;
  using SaveDlgEvent = std::function<void(TCVAdvStringGrid&, bool&)>;
  using SaveAsEvent = std::function<bool(TCVAdvStringGrid&, std::int32_t)>;
  using ClipboardEvent = std::function<void(TCVAdvStringGrid&, TCVClipboardSettings&)>;
  using PrinterInfoEvent = std::function<TCVPrinter_rec(TCVAdvStringGrid&)>;
  using ReadCellEvent = std::function<drawgrid_data_rec(TCVAdvStringGrid&, std::int32_t, std::int32_t)>;
  using TryNewColumnEvent = std::function<bool(TCVAdvStringGrid&, std::int32_t, WideView)>;
  using NewColumnEvent = std::function<void(TCVAdvStringGrid&, std::int32_t, std::int32_t, std::int32_t)>;
  using HeadersChangedEvent = std::function<void(TCVAdvStringGrid&, const TGrid_header_array&)>;
  // The column dialog or the grid's preview form was made for this grid
  // (true) or is going with it (false): the owner keeps such forms in its
  // colour scheme.
  using TDadNotifiedForm = std::variant<TFormColumns*, TPrintPreview*>;
  using NotifyDaddyEvent = std::function<void(TCVAdvStringGrid&, TDadNotifiedForm, bool)>;

  TCVAdvStringGrid(TComponent* owner, WideView name);
  ~TCVAdvStringGrid() override;

  GridModel& Model() { return model_; }
  const GridModel& Model() const { return model_; }

  // --- binding ---------------------------------------------------------------
  void MatchGridToListType(Byte list_type, Byte kind_of_display, TCVBaseDataClass* list);
  void MatchRowCountToList(TCVBaseDataClass* list);
  TCVBaseDataClass* CurrentCVList() const { return list_; }
  Byte CurrentListType() const { return list_type_; }
  Byte KindOfDisplay() const { return kind_; }
  const TGrid_header_array& GridHeaders() const { return grid_headers_; }
  void SetupHeaderOriginalColumns();

  // The list row of a grid row (negative for total rows, 0 the heading row).
  std::int32_t ListRowOfGridRow(std::int32_t grid_row) const;
  // The entry index of the current row.
  std::int32_t RowToCVBaseListRow() const;

  // --- cells -----------------------------------------------------------------
  void GetADrawgridDataRec(std::int32_t col, std::int32_t row, drawgrid_data_rec& rec);
  void GetColumnTotalDataForGrid(std::int32_t col, std::int32_t row, drawgrid_data_rec& rec) const;
  void DecimalFormatIt(drawgrid_data_rec& rec, std::int32_t col, std::int32_t flag, std::int32_t row);
  // The formatted record of a grid cell (a total row's or the list's).
  drawgrid_data_rec CellRecord(std::int32_t col, std::int32_t row);
  // The text a cell shows, copies and speaks.
  WideString CellText(std::int32_t col, std::int32_t row);

  // --- drawing ---------------------------------------------------------------
  void DrawCell(TCanvas& canvas, std::int32_t col, std::int32_t row, const TRect& rect, bool selected);
  // Paints the cells that show in a view of the given size from the top row
  // and left column (fixed rows and columns always).
  void Paint(TCanvas& canvas, std::int32_t view_width, std::int32_t view_height);
  WideString HintString(std::int32_t col, std::int32_t row) const;

  TMyTextDrawer& Displayer() { return displayer_; }
  std::int32_t Get_HorizontalConcDisplacement() const { return displayer_.HorizontalDisplacement(); }
  void Set_HorizontalConcDisplacement(std::int32_t n) { displayer_.SetHorizontalDisplacement(n); }
  void MoveHorizontalConcDisplacement(std::int32_t delta);

  // --- row geometry ----------------------------------------------------------
  void ResizeTudo();
  void Set_PreferredLinesPerRow(std::int32_t n);
  std::int32_t PreferredLinesPerRow() const { return lines_per_row_; }
  std::int32_t SingleLineHeight() const { return single_line_height_; }
  void SaveCurrentPositions();
  void RestoreCurrentPositions();

  // --- commands, keys, mouse --------------------------------------------------
  void WndProc(TMessage& message) override;
  // Runs one command (5000 + tag); false when it was dropped or unknown.
  bool HandleCommand(std::int32_t command);
  // Answers whether the key was consumed.
  bool KeyDown(std::uint16_t& key, Byte shift);
  void MouseDown(std::int32_t col, std::int32_t row, Byte shift);
  void SelectCell(std::int32_t col, std::int32_t row);
  std::int32_t FindNextDeleted();
  void SortOnColumn(std::int32_t display_col);
  // A new computed (type 0) or set column (type 1) from the column dialog:
  // keeping 1 adds it, 0 deletes the set column true_column (-1: none).
  // Only while the dialog serves this grid and both new-column events are
  // there; a formula goes to fOnNewColumnToTry first, and only one it
  // accepts is created; an empty formula is refused with a message.
  void HandleComputeNewColumn(std::int32_t type, std::int32_t keeping, std::int32_t true_column);
  // Opens the column dialog (commands 5029 and 5052): made on first use,
  // given this grid's headings and events.
  void OpenColumnDialog(bool on_computed_page);

  // --- clipboard and speech -----------------------------------------------------
  void SaveToClipboard();
  // Speaks the display text of a cell (nothing for an empty one).
  bool SpeakALine(std::int32_t col, std::int32_t row, Voice& voice);
  // The text lines a copy of the selection gives (one a selected row, plus
  // the heading line under that switch).
  std::vector<WideString> ClipboardLines();

  // --- paging and printing -------------------------------------------------------
  // Pages the rows for the printer settings; cached while the row heights,
  // printable height, header and footer, scale and row count stay the same.
  void ComputePages();
  std::int32_t PrintTotalPages() const { return print_total_pages_; }
  const std::vector<std::int32_t>& PageStarts() const { return page_starts_; }
  std::int32_t CurrentPage() const { return current_page_; }
  // Renders page p on a canvas (output mode 3 or 4).
  void RenderPage(TCanvas& canvas, std::int32_t page, Byte output_mode, bool selection_only = false);
  // Prints pages first..last (0-based, inclusive) to the installed print
  // target (only the selected rows and columns with selection_only); false
  // when there is none or it failed.
  bool PrintPages(std::int32_t first, std::int32_t last, WideView title, bool selection_only = false);
  // Counts the paging runs (for tests: cached runs do not count).
  std::int32_t PagingRuns() const { return paging_runs_; }
  TCVPrinterInfo& PrintInfo() { return print_info_; }

  // --- state -----------------------------------------------------------------
  Byte OutputMode() const { return output_mode_; }
  void SetOutputMode(Byte mode);
  Byte fAlphabetical_sort = 0;
  bool Uniform_plot = false;
  bool DataIsForStatusbar = false;
  bool Handling_Message() const { return handling_message_; }
  TCVClipboardSettings clipboard_settings;
  TPictureCellStyle picture_style;
  std::vector<TMyCanvasColourRecAndTypeface> WordHandlingColourDetails;  // 21 slots
  std::array<TColor, 4> row_state_colours{RGB(0, 160, 0), RGB(0, 0, 200), RGB(230, 140, 0), RGB(200, 0, 0)};
  TColor fixed_colour_from = RGB(240, 240, 240);
  TColor fixed_colour_to = RGB(210, 210, 210);
  TFont FixedFont;
  std::int32_t _MinimumColumn1Width = 192;
  bool _SpecialColourOrFontWanted = false;

  // --- events ----------------------------------------------------------------
  NotifyEvent fOnAssociates, fOnAutoHeight, fOnAutoJoin, fOnAutosizeAllColumns, fOnChangeLanguageNow,
      fOnCheckLemmasForConsistency, fOnClearSetColumn, fOnClumps, fOnClusters, fOnCollocates, fonColourCategorise,
      fonComputeConcordance, fonComputeLinks, fOnComputeRelationships, fonComputeTimeline, fOnCopyDataLine,
      fonComputeWordCloud, fOnDeleteIf, fOnEditLine, fOnEscapePressed, fOnFindDuplicates, fOnFindUnusual,
      fonFollowCollocates, fOnFreezeColumns, fOnGetStarted, fOnHighLightCollocate, fOnJoinClusters, fOnLayout,
      fOnLemmas, fOnLoadAKeyWordList, fOnMergeWith, fOnPatterns, fOnPlayMedia, fOnPlot, fOnPlotDisplayChange,
      fOnRandomReduce, fOnRecomputeTokens, fOnRedo, fOnRefresh, fOnReverseDelete, fOnSaveLemmasAsLemmaFile,
      fOnSearchAndReplace, fOnSearchAndReplaceFilenames, fOnShowFilenames, fOnSpeakACell, fOnStatistics,
      fOnSummaryStats, fOnToggleShowRawNumbers, fOnUndo, fOnZap;
  BoolEvent FOnComputeColumnTotals, fOnIsToolbarShowing;
  TagEvent fOnComputeRelativeEntropy, fOnFindNextDeleted, fOnMatch, fOnModifySourceTexts, fOnSetKeypressMode,
      fOnNewFile;
  SelectionEvent fOnFindFiles, fOnSourceTexts;
  std::function<void(TCVAdvStringGrid&, TGridRect, bool)> fOnGrowOrShrink;
  ColAndRowEvent fOnSearch, fOnShowSameFilenameTextFiles;
  ColAndRowBoolEvent fOnSourceFileNeededAndAvailable, fOnTryStartingNewEdit;
  ReadCellEvent fOnSourceFileReRead;
  PosOrNegEvent FOnDeleteOrRestoreRow, fOnShowOrHideToolbar;
  DoOrUndoEvent FOnDeleteOrRestoreToEnd, fOnMarkOrUnmark;
  JoinEvent fOnJoinOrUnjoin;
  SortEvent FOnSort;
  DataTweakEvent fOnDataTweak;
  StringEvent fOnGetPlotDataAsString, fonGetTimeLineDataAsString;
  StatusEvent fOnStatusbarMessage;
  KeyEvent fOnCategoryChanged, fOnTypedInKey;
  KeyBoolEvent fOnTypedKeyPreFiltered;
  std::function<std::int32_t(TCVAdvStringGrid&)> fOnGetKeypressMode;
  SaveDlgEvent fOnSave, fOnSaveDlg;
  SaveAsEvent fOnRequestSaveAs;
  ClipboardEvent FonSaveToClipboard;
  PrinterInfoEvent fOnGetPrinterInfo;
  std::function<void(TCVAdvStringGrid&, WideView)> fOnEditSetColumn;
  TryNewColumnEvent fOnNewColumnToTry;
  NewColumnEvent fOnNewColumnCreating;
  BoolEvent fOnOKtoSaveCustomisedHeadings;
  HeadersChangedEvent fOnGridHeadersChanged;
  NotifyDaddyEvent fOnNotifyDadReFormColour;
  // The preview's printer settings changed (its settings-changed event,
  // and commands 258, 260 and 1340).
  std::function<void(TCVAdvStringGrid&, TCVPrinter_rec&)> fOnSetPrinterInfo;

  // --- print preview and printing with the print dialog ------------------------
  // The printer record: taken from fOnGetPrinterInfo by the preview (and by
  // printing while it is unfilled), edited by the preview form; once filled
  // it gives the working settings of PrintInfo() at every paging.
  TCVPrinter_rec fPrintInfo;
  // Command 5005: the grid's own preview form (made on first use, the owner
  // told through fOnNotifyDadReFormColour) shows the current page.
  void PrintPreview();
  // Command 5004: the print dialog, then the pages it chose. A printer
  // changed in the dialog rebuilds the preview for it and prints nothing.
  void PrintWithDialog();
  // A command of the preview form's buttons (through the grid's handler).
  void PreviewHandlerCommand(std::int32_t command);
  TPrintPreview* PrintPreviewForm() const { return preview_form_.get(); }
  TPreviewHandler& PreviewHandler() { return *preview_handler_; }
  // Something beyond the fixed column went on the last page rendered.
  bool fprint_preview_row_col_done = false;
  // Set by binding: the list's SaveAsCharacters.
  std::function<std::int32_t(TCVAdvStringGrid&)> fOnGetSaveAsCharacters;

 private:
  struct TCellState {
    bool selected = false;
    bool fixed = false;
  };
  void RunCommand(std::int32_t command);
  // The commands that do more than call one notify event or sort, grouped
  // by what they act on; each handler is given the command it runs.
  using CommandHandler = void (TCVAdvStringGrid::*)(std::int32_t command);
  static CommandHandler CommandHandlerOf(std::int32_t command);  // nullptr: no such command
  void SaveCommands(std::int32_t command);
  void OutputCommands(std::int32_t command);
  void SelectionCommands(std::int32_t command);
  void TaggedCommands(std::int32_t command);
  void DeleteOrRestoreCommands(std::int32_t command);
  void EntryCommands(std::int32_t command);
  void EditCommands(std::int32_t command);
  void ColumnCommands(std::int32_t command);
  void ViewCommands(std::int32_t command);
  void ChangeRowHeight(bool doubling);
  void SortCommand(Byte kind);
  void DeleteOrRestoreRow(bool deleting);
  void ChooseCellColours(TCanvas& canvas, const drawgrid_data_rec& rec, std::int32_t col, std::int32_t row);
  void DrawBackground(TCanvas& canvas, const drawgrid_data_rec& rec, std::int32_t col, std::int32_t row,
                      const TRect& rect, TCellState state);
  void DrawRowStateStrips(TCanvas& canvas, const drawgrid_data_rec& rec, const TRect& rect);
  void DrawContent(TCanvas& canvas, drawgrid_data_rec& rec, std::int32_t col, std::int32_t row, const TRect& rect,
                   bool selected);
  void DrawSortMark(TCanvas& canvas, const drawgrid_data_rec& rec, const TRect& rect);
  // A concordance line cut in a row more than two lines high: while its
  // text is available (asked at most kMostLineReReads times) the line is
  // read again, wider, until it fits or stops growing; then the owner may
  // tweak the record. The events get the grid column and the entry index.
  static constexpr int kMostLineReReads = 11;
  void ReReadConcordanceLine(TCanvas& canvas, drawgrid_data_rec& rec, std::int32_t col, std::int32_t row,
                             const TRect& rect);
  void DrawHeaderOrFooter(TCanvas& canvas, WideView text, std::int32_t page, bool header, std::int32_t& y);
  // A page's cells (and the preview's cut marks), placed from y on (which
  // moves past them), then drawn.
  void LayOutPage(std::int32_t page, Byte output_mode, bool selection_only, std::int32_t& y);
  void DrawPageCells(TCanvas& canvas);
  std::int32_t OutputRowHeight(std::int32_t row) const;
  void TypedKey(std::uint16_t key);
  // The height of "Yj" and the width of a blank in the canvas's font, kept
  // while the font stays the same (painting measures them for every cell).
  struct TFontMetrics {
    TFont font;
    std::int32_t line_height = 0;
    std::int32_t blank_width = 0;
    const TCanvas* canvas = nullptr;
  };
  const TFontMetrics& MetricsOf(TCanvas& canvas);
  // Two fonts take turns on every row (the fixed column's and the body's).
  TFontMetrics metrics_;
  TFontMetrics other_metrics_;
  bool keep_metrics_ = false;  // set while one paint or page runs

  GridModel model_;
  TMyTextDrawer displayer_;
  TCVBaseDataClass* list_ = nullptr;
  Byte list_type_ = 0;
  Byte kind_ = 0;
  TGrid_header_array grid_headers_;
  Byte output_mode_ = co_screen;
  bool handling_message_ = false;
  std::int32_t single_line_height_ = 20;
  std::int32_t lines_per_row_ = 1;
  // Saved positions.
  TGridCoord saved_current_;
  TGridCoord saved_top_left_;
  std::vector<std::int32_t> saved_widths_;
  std::map<std::int32_t, std::int32_t> saved_heights_;
  bool positions_saved_ = false;
  // Paging.
  std::vector<std::int32_t> page_starts_;
  std::int32_t print_total_pages_ = 0;
  std::int32_t current_page_ = 0;
  std::int32_t last_print_col_ = -1;
  TCVPrinterInfo print_info_;
  // The page's size and margins in the pixels of an output (the printer's,
  // or the preview's at screen size).
  struct TPageFrame {
    std::int32_t width = 0;
    std::int32_t height = 0;
    TRect margins;
  };
  TPageFrame PageFrame(Byte output_mode) const;
  std::unique_ptr<TPreviewHandler> preview_handler_;
  std::unique_ptr<TPrintPreview> preview_form_;
  struct TPagingKey {
    std::map<std::int32_t, std::int32_t> heights;
    std::int32_t default_height = -1;
    std::int32_t printable_height = -1;
    bool header = false, footer = false;
    double scale = 0;
    std::int32_t rows = -1;
    std::int32_t heading_height = -1;
    bool operator==(const TPagingKey&) const = default;
  };
  TPagingKey paging_key_;
  std::int32_t paging_runs_ = 0;
  struct TPageCell {
    std::int32_t col = 0;
    std::int32_t row = 0;
    TRect rect;
    drawgrid_data_rec rec;
    bool picture = false;  // a plot or timeline, drawn with the backgrounds
    bool fixed = false;
    bool covers = false;  // paints over what pokes into it (background or picture)
  };
  struct TPageLine {
    TPoint from;
    TPoint to;
  };
  // Where the preview marks the columns cut at the right margin: a line
  // drawn before the cell of that index.
  struct TPageCut {
    std::size_t before_cell = 0;
    std::int32_t x = 0;
    std::int32_t top = 0;
    std::int32_t bottom = 0;
  };
  std::vector<TPageCell> page_cells_;  // kept between pages for their room
  std::vector<TPageCut> page_cuts_;
  std::vector<std::size_t> text_order_;
  std::vector<TPageLine> deferred_lines_;
  // Whether the cell right of / below page cell i covers a line's end.
  bool CoveredRight(std::size_t i) const;
  bool CoveredBelow(std::size_t i) const;
  void DrawDeferredLines(TCanvas& canvas);
  // Whether DrawBackground paints anything for the cell (not a selected
  // one): a printed page leaves white cells to the paper.
  bool BackgroundFills(const drawgrid_data_rec& rec, bool fixed) const;

 public:
  // --- language, fonts, geometry, style, search display, selection ---------
  // The font a language's character format asks for (name, points).
  struct TGridFontFormat {
    WideString name;
    std::int32_t size = 9;
    friend bool operator==(const TGridFontFormat&, const TGridFontFormat&) = default;
  };
  static TGridFontFormat FontFormatOf(const fixed_lang_details_rec32& language);
  // A new display language: the drawer's and (with fGridCanBeRTL) the
  // grid's reading direction, the grid's number formats and its font.
  // Nothing happens when the record is the one in force.
  void SetLanguage(const fixed_lang_details_rec32& language);
  const fixed_lang_details_rec32& Language() const { return language_; }
  // Takes the format, and recalculates the fonts (resizing the rows) when
  // the grid font's name or size differs from it.
  void SetTheFont(const TGridFontFormat& format);
  const TGridFontFormat& FontFormat() const { return font_format_; }
  // The grid and active-cell fonts take the format's name and its size at
  // the owner form's pixels per inch (96 without one) and the monitor font
  // scale; the fixed font that name at three quarters of the size (at
  // least 8). Nothing when the grid font has them already.
  void RecalculateFonts(bool and_resize_all);
  TFont ActiveCellFont;
  bool fGridCanBeRTL = false;
  bool RightToLeft = false;  // the grid's own reading direction
  TFormatSettings GridFormatSettings;

  // Column widths from the headings: hidden ones 0, others scaled for the
  // screen's pixels per inch, column 1 at least _MinimumColumn1Width.
  // Nothing unless checking_columns_visibility, or without headings.
  void SetColumn1Width(bool checking_columns_visibility);
  // Every row (the fixed rows too when asked) as high as its highest cell
  // text, line by line, plus padding; an empty cell counts as "Yj".
  void AutoSizeRows(bool do_fixed_rows, std::int32_t padding);
  bool AutoResizing() const { return auto_resizing_; }

  // The selection test and status-bar report of a cell, the current cell
  // left where it is.
  void SelectACell(std::int32_t col, std::int32_t row);
  // The same for the first non-fixed cell of a showing grid with fixed
  // rows, so that the status bar shows the row count; then a repaint.
  void ShowTotalEntriesandSetRowAndColTo1();

  // The search words the drawer picks out, in the current style's
  // highlight colours; ClearSearchDisplay takes one away.
  void SetDrawForGridSearchDisplay(const std::vector<WideString>& search_words);
  void ClearSearchDisplay(WideView search_word);

  // A new style (nothing when it is in force): fOnStyleChanged, then the
  // style's fixed gradient, background and the drawer's colour records.
  void SetStyleAndAppColor(int style, TColor app_colour = clNone);
  // Whether the colours are the style's: the background is slot 0's
  // normal background, slot 0's font colour differs from it, and the style
  // is in force.
  bool AllColoursMatchStyle(int style, TColor background) const;
  int StyleInForce() const { return style_in_force_; }
  NotifyEvent fOnStyleChanged;
  // Replaces one slot of the word-handling colours.
  void SetWordHandlingColourRec(std::size_t slot, const TMyCanvasColourRecAndTypeface& rec);
  // The general package's standard colours.
  static void TheGridDefaultColours(TMyCanvasColourRecAndTypeface& rec);

  // The monitor's font scale (fonts and cells of the clipboard picture).
  void CorrectForScreenResolucao(std::int32_t new_pixels, Single new_scale);
  Single MonitorFontscale() const { return monitor_font_scale_; }

  // The entries of the selected rows (the caller owns the list): the
  // marked entries instead when the list has marks; empty without a list.
  std::unique_ptr<TCVLongintList> GetSelectedRowsAsList() const;
  bool GridDataHasIndex() const;

  // The user dragged a column to a new width: the heading in force and,
  // when it differs, the list's heading take it.
  void ColumnResizedByUser(std::int32_t col, std::int32_t width);

  // The owner's search box: typing goes there in key-press mode 0, and a
  // cell's text is edited there in mode 2. Not owned; null for none.
  TComboBox* fTypeInCombo = nullptr;

 private:
  // Key-press mode 2: false when editing did not start.
  bool StartEditing(std::uint16_t key);
  void TypeIntoSearchBox(std::uint16_t key);
  std::int32_t MeasuredLineHeight(const TFont& font) const;

  fixed_lang_details_rec32 language_{};
  bool language_set_ = false;
  TGridFontFormat font_format_;
  int style_in_force_ = -1;
  Single monitor_font_scale_ = 1.0f;
  bool auto_resizing_ = false;
};

// A picture the clipboard copy draws on and hands over as SVG; the host
// installs the maker (none: the copy puts text only).
class IGridPicture {
 public:
  virtual ~IGridPicture() = default;
  virtual TCanvas& Canvas() = 0;
  virtual std::string Svg() = 0;
  // Draws what the picture holds onto another canvas at (x, y), scaled;
  // false when this picture cannot be replayed there.
  virtual bool ReplayOn(TCanvas& /*target*/, double /*x*/, double /*y*/, double /*scale*/) { return false; }
};
using GridPictureFactory = std::function<std::unique_ptr<IGridPicture>(std::int32_t width, std::int32_t height)>;
GridPictureFactory& GridPictureMaker();

// "<page number>" (its first occurrence) replaced by "page / count" (a page
// number below 1 leaves the text as it was); the rest of the text is taken
// as it stands, never as a format.
WideString PageNumberedText(WideView text, std::int32_t page, std::int32_t count);

}  // namespace cv7
