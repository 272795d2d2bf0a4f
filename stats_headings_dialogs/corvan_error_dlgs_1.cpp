/*
 * Shows the suite's message boxes and turns the button pressed into the answer each caller needs.
 * A message function picks its row of the compile-time table with Described, the row's text and
 * the arguments are composed into one string, and ShowDescribedMessage opens the dialog with the
 * row's caption, buttons, help context and time-out. Ask, Modal and Tell take the same path and
 * differ only in what they hand back: a truth value judged by the row's result kind, the raw modal
 * result, or nothing. Two globals are shared: Global_TimedOut, written after a dialog that has a
 * form, and Global_ErrorMessageBusy, raised while certain rows show.
 */
#include "stats_headings_dialogs/corvan_error_dlgs_1.h"

#include <algorithm>

#include "platform/format.h"
#include "suite/general/my_types.h"
#include "suite/general/resource_strings.h"
#include "suite/general/string_lists.h"

namespace cv7 {
namespace {

using enum TMsgDlgType;
using enum TMessageResultKind;

constexpr WideView kMsgQuote = u"\"";
// The opening of the collocate-highlighting question (a program constant).
constexpr WideView kReInContextOf = u"Re %s in %s context of %s";

// Every message of the suite, one row each.
constexpr TMessageDescriptor kMessages[] = {
#define SUITE_MESSAGE(Name, Text, ...) {.name = #Name, .text = {SUITE_MESSAGE_PIECES Text}, __VA_ARGS__},
#define SUITE_MESSAGE_PIECES(...) __VA_ARGS__
#include "stats_headings_dialogs/corvan_error_dlgs_1_table.inc"
#undef SUITE_MESSAGE_PIECES
#undef SUITE_MESSAGE
};

// The row of a message, found while compiling (an unknown name does not
// compile).
consteval const TMessageDescriptor* Described(std::string_view name) {
  // Names are compared in table order, so the first of two rows with the same name would be the
  // one found.
  for (const TMessageDescriptor& d : kMessages)
    if (d.name == name) return &d;
  // A throw cannot be part of a constant expression, so reaching this line stops the build; the
  // function never runs in the finished program, and a message function pays nothing for its
  // lookup.
  throw "no such message";
}

// Shows a message built from its row and the arguments, with Global_TimedOut
// as the timed-out flag.
TMessageOutcome Run(HWND Form, const TMessageDescriptor* d, std::initializer_list<FormatArg> args) {
  // The global flag goes in by reference and may be overwritten. The returned outcome also carries
  // the time-out of this very call, which is what DoYouWantToSave relies on.
  return ShowDescribedMessage(Form, *d, ComposeMessage(*d, args), Global_TimedOut);
}
// The row's result kind decides which button counts as true, so changing the kind in the table
// changes the answer of the functions that ask through that row, with no edit here.
bool Ask(HWND Form, const TMessageDescriptor* d, std::initializer_list<FormatArg> args) {
  return MessageTruth(d->result, Run(Form, d, args).modal);
}
// Gives the raw modal result, for callers that must tell several buttons apart. The row's result
// kind is not consulted.
std::int32_t Modal(HWND Form, const TMessageDescriptor* d, std::initializer_list<FormatArg> args) {
  return Run(Form, d, args).modal;
}
// Drops the outcome, for messages whose button carries no decision. Global_TimedOut is still
// updated when there is a form.
void Tell(HWND Form, const TMessageDescriptor* d, std::initializer_list<FormatArg> args) {
  Run(Form, d, args);
}
// The same for messages whose text the function chose itself.
TMessageOutcome RunText(HWND Form, const TMessageDescriptor* d, WideView message) {
  // The row still supplies caption, buttons, help context and time-out; only its text pieces are
  // passed over.
  return ShowDescribedMessage(Form, *d, message, Global_TimedOut);
}

// Holds Global_ErrorMessageBusy while a self-closing message shows.
class BusyHold {
 public:
  // With wanted false neither the constructor nor the destructor does anything, so
  // ShowDescribedMessage can create one for every message and let the row decide.
  explicit BusyHold(bool wanted) : held_(wanted) {
    if (!held_) return;
    WaitedFor(5);
    Global_ErrorMessageBusy.store(true);
  }
  // Clearing the flag here covers every way out of the scope, an exception from the dialog
  // included. Without it the flag would stay raised after the message had gone.
  ~BusyHold() {
    if (held_) Global_ErrorMessageBusy.store(false);
  }
  // A copy would clear the flag when it ended, while the first object was still meant to hold it.
  BusyHold(const BusyHold&) = delete;
  BusyHold& operator=(const BusyHold&) = delete;

 private:
  // Fixed at construction, so the destructor clears the flag only if this object raised it.
  bool held_;
};

}  // namespace

// --- machinery ------------------------------------------------------------------

WideString ComposeMessage(const TMessageDescriptor& d, std::initializer_list<FormatArg> args) {
  // The pieces are joined before anything is formatted, so the arguments run through the whole
  // message in one sequence and do not start again at each piece. Reordering pieces that hold
  // placeholders therefore means reordering the arguments in the calling function too.
  WideString format;
  for (WideView piece : d.text) format += piece;
  return Format(format, args);
}

// The one place in this unit that opens a dialog. It takes a finished message, so it neither reads
// the row's text nor formats anything, and it reports the time-out twice: in the outcome for this
// call, and in the caller's flag when there is a form.
TMessageOutcome ShowDescribedMessage(HWND Form, const TMessageDescriptor& d, WideView message,
                                     bool& timed_out_flag,
                                     std::optional<std::int32_t> help_context) {
  // An override counts even when it is 0: the row's own help context is used only when the caller
  // passes no value at all.
  const std::int32_t help = help_context.value_or(d.help_context);
  // This must stay a named local. It lives until the function returns and so spans the whole time
  // the dialog is open; an unnamed temporary would clear the flag before the dialog appeared.
  BusyHold busy(d.waits_for_busy);
  // A dialog without a form leaves the flag alone; this call's own time-out
  // is tracked separately so a stale flag never counts as one.
  bool timed_out = false;
  TMessageOutcome outcome;
  // The default button is optional in a row. It may be dereferenced only when present, so a row
  // without one goes to the overload that lacks the parameter; the remaining arguments are the
  // same in both calls.
  if (d.default_button)
    outcome.modal =
        FormCentredMessageDlg(Form, timed_out, d.caption, message, d.kind, d.buttons, help,
                              Global_HelpProc, *d.default_button, d.timeout_seconds, d.never_show);
  else
    outcome.modal = FormCentredMessageDlg(Form, timed_out, d.caption, message, d.kind, d.buttons,
                                          help, Global_HelpProc, d.timeout_seconds, d.never_show);
  outcome.timed_out = timed_out;
  // With a form the flag is written either way, so a dialog answered in time also resets a true
  // left by an earlier one.
  if (Form != 0) timed_out_flag = timed_out;
  return outcome;
}

// Turns a modal result into the bool that Ask returns. For mrCancel, TrueOnYes and TrueOnOK give
// false while TrueUnlessOK gives true; AlwaysTrue and AlwaysFalse ignore the button, so with such
// rows the bool tells the caller nothing about what was pressed.
bool MessageTruth(TMessageResultKind kind, TModalResult modal) {
  switch (kind) {
    case TrueOnYes: return modal == mrYes;
    case TrueOnOK: return modal == mrOk;
    case TrueUnlessOK: return modal != mrOk;
    case AlwaysTrue: return true;
    case AlwaysFalse: return false;
    // These two kinds set no rule of their own and fall to the general test after the switch.
    case None:
    case ModalResult: break;
  }
  // Any button at all counts as true here, mrCancel included; only a dialog that ended without a
  // result gives false.
  return modal != mrNone;
}

// The table is a constant with static storage, so the span stays valid for the whole run and
// nobody has to free it.
std::span<const TMessageDescriptor> SuiteMessageDescriptors() { return kMessages; }

// The run-time counterpart of Described, for names not known while compiling. An unknown name
// gives nullptr here, where Described would stop the build, so the result has to be tested before
// use. A found row belongs to the static table and must not be freed.
const TMessageDescriptor* FindSuiteMessageDescriptor(std::string_view name) {
  for (const TMessageDescriptor& d : kMessages)
    if (d.name == name) return &d;
  return nullptr;
}

// --- the messages -------------------------------------------------------------

bool NoTextsChosenSoUseThese(HWND Form, WideView based_on, Single n) {
  // The count is passed twice because the arguments are consumed in order and the message uses it
  // in two places; based_on comes last, although it is the first parameter.
  return Ask(Form, Described("NoTextsChosenSoUseThese"), {n, n, based_on});
}
void SourceTextFileNotFound(HWND Form) { Tell(Form, Described("SourceTextFileNotFound"), {}); }
bool UseCustomSortForLanguage(HWND Form, WideView language) {
  return Ask(Form, Described("UseCustomSortForLanguage"), {language});
}
bool OKtoMoveFilesToSubFolders(HWND Form, WideView folder, WideView sub_folder) {
  return Ask(Form, Described("OKtoMoveFilesToSubFolders"), {folder, sub_folder});
}
void NoPreferredLanguageButSetTo(HWND Form, WideView language) {
  Tell(Form, Described("NoPreferredLanguageButSetTo"), {language});
}
void NoFontsAvailableForLanguage(HWND Form, WideView language) {
  Tell(Form, Described("NoFontsAvailableForLanguage"), {language});
}
std::int32_t AskInstallerToSetUserReadWriteFolder(HWND Form, WideView folder) {
  return Modal(Form, Described("AskInstallerToSetUserReadWriteFolder"), {folder});
}
std::int32_t TextFileStatisticsNeededForX(HWND Form, WideView what) {
  return Modal(Form, Described("TextFileStatisticsNeededForX"), {what});
}
std::int32_t ChoosingTextFilesForOK(HWND Form, Byte tool, bool& shown) {
  // The flag is set after the dialog has closed and whatever button was pressed, so it records
  // that the question was put, not how it was answered. It is never set to false here; that is
  // left to the caller.
  const std::int32_t result = Modal(Form, Described("ChoosingTextFilesForOK"), {Tool_Name(tool)});
  shown = true;
  return result;
}
std::int32_t FirstChooseTexts(HWND Form) { return Modal(Form, Described("FirstChooseTexts"), {}); }
void WordlistTXTFilenameNeeded(HWND Form) {
  Tell(Form, Described("WordlistTXTFilenameNeeded"), {});
}
void OutputFilenameNeeded(HWND Form) { Tell(Form, Described("OutputFilenameNeeded"), {}); }
void ProblemWithXOrStopPressed(HWND Form, WideView what) {
  Tell(Form, Described("ProblemWithXOrStopPressed"), {what});
}
std::int32_t LimitedRoomOnDProceed(HWND Form, std::uint32_t megabytes, WideView drive) {
  return Modal(Form, Described("LimitedRoomOnDProceed"), {megabytes, drive});
}
void ResultsAddedToNotes(HWND Form, WideView what) {
  Tell(Form, Described("ResultsAddedToNotes"), {what});
}
void ResultsAreInTab(HWND Form, WideView tab) { Tell(Form, Described("ResultsAreInTab"), {tab}); }
bool OKToHighlightCollocateInConcordance(HWND Form, WideView collocate, WideView position,
                                         WideView node, bool& timed_out) {
  // This one goes round Ask because Ask always reports into Global_TimedOut, while here the caller
  // supplies the flag. With Form 0 that flag is not written, so the caller should give it a value
  // beforehand.
  constexpr const TMessageDescriptor* d = Described("OKToHighlightCollocateInConcordance");
  // The order of the arguments must match the text: collocate, position and node fill the opening
  // "Re %s in %s context of %s", and the two fixed captions follow for the rest of the question.
  const WideString message = ComposeMessage(
      *d, {collocate, position, node, _CVShowInExistingConcordance, _CVComputeNewConcordance});
  return MessageTruth(d->result, ShowDescribedMessage(Form, *d, message, timed_out).modal);
}
void SuggestYouUpdateYourVersion(HWND Form, std::int32_t days) {
  Tell(Form, Described("SuggestYouUpdateYourVersion"), {days});
}
std::int32_t CouldntSaveFileInFolder(HWND Form, WideView folder) {
  return Modal(Form, Described("CouldntSaveFileInFolder"), {folder});
}
std::int32_t FolderIsReadOnly(HWND Form, WideView folder) {
  return Modal(Form, Described("FolderIsReadOnly"), {folder});
}
void CantCompareWithSameFile(HWND Form) { Tell(Form, Described("CantCompareWithSameFile"), {}); }
void N_DuplicatesFound(HWND Form, Single n) { Tell(Form, Described("N_DuplicatesFound"), {n}); }
bool ModifySourceTexts(HWND Form) { return Ask(Form, Described("ModifySourceTexts"), {}); }
bool ModifySourceTextsForSet(HWND Form) {
  return Ask(Form, Described("ModifySourceTextsForSet"), {});
}
bool ModifySourceTextsForSearchWord(HWND Form) {
  return Ask(Form, Described("ModifySourceTextsForSearchWord"), {});
}
std::int32_t LimitOfKeywordLinksReached(HWND Form, std::int32_t limit) {
  return Modal(Form, Described("LimitOfKeywordLinksReached"), {limit});
}
std::int32_t DoYouWantToOpenBatchFileToMergeLists(HWND Form) {
  return Modal(Form, Described("DoYouWantToOpenBatchFileToMergeLists"), {});
}
std::int32_t DoYouWantToOpenBatchFileToSeeIndividualLists(HWND Form) {
  return Modal(Form, Described("DoYouWantToOpenBatchFileToSeeIndividualLists"), {});
}
std::int32_t ReduceDataOK(HWND Form, Single from, Single to) {
  return Modal(Form, Described("ReduceDataOK"), {from, to});
}
std::int32_t CollocateAssociationNotComputed(HWND Form) {
  return Modal(Form, Described("CollocateAssociationNotComputed"), {});
}
bool ClosingAndRestarting(HWND Form) { return Ask(Form, Described("ClosingAndRestarting"), {}); }
bool OKToCloseNowForDownloadCheck(HWND Form) {
  return Ask(Form, Described("OKToCloseNowForDownloadCheck"), {});
}
std::int32_t RefCorpusAndKWMismatch(HWND Form, WideView name, Single found, Single words) {
  return Modal(Form, Described("RefCorpusAndKWMismatch"), {name, found, words});
}
std::int32_t ChangeTagOpenMarks(HWND Form, WideView where) {
  return Modal(Form, Described("ChangeTagOpenMarks"), {where});
}
void DataPartlyObscured(HWND Form) {
  // The menu option is filled in from its resource string, so the message follows any change of
  // wording made there.
  Tell(Form, Described("DataPartlyObscured"), {_CVLayoutMenuOption});
}
void ClipboardHasPictureAndText(HWND Form) {
  Tell(Form, Described("ClipboardHasPictureAndText"), {});
}
void ClipboardHasPicture(HWND Form) { Tell(Form, Described("ClipboardHasPicture"), {}); }
void ClipboardHasText(HWND Form) { Tell(Form, Described("ClipboardHasText"), {}); }
std::int32_t OpenFileInBrowserOrNotepad(HWND Form, WideView file_name) {
  return Modal(Form, Described("OpenFileInBrowserOrNotepad"), {file_name});
}
std::int32_t ChangeLanguageFromXToY(HWND Form, WideView from, WideView to) {
  return Modal(Form, Described("ChangeLanguageFromXToY"), {from, to});
}
// Takes the same arguments as ChangeLanguageFromXToY but shows a different row, so the two are not
// interchangeable.
std::int32_t ChangeLanguageFrom(HWND Form, WideView from, WideView to) {
  return Modal(Form, Described("ChangeLanguageFrom"), {from, to});
}
std::int32_t ClearLogFile(HWND Form, WideView log_file) {
  return Modal(Form, Described("ClearLogFile"), {log_file});
}
bool CopyIniAndOtherFilesToo(HWND Form, WideView from, WideView to) {
  return Ask(Form, Described("CopyIniAndOtherFilesToo"), {from, to});
}
std::int32_t FileHasHolesSoSkipIt(HWND Form, WideView file_name, std::int32_t position,
                                  WideView context) {
  return Modal(Form, Described("FileHasHolesSoSkipIt"), {file_name, position, context});
}
std::int32_t FileIsEmpty(HWND Form, WideView file_name) {
  return Modal(Form, Described("FileIsEmpty"), {file_name});
}
std::int32_t FNameChooseNewOrBatch(HWND Form, WideView folder) {
  return Modal(Form, Described("FNameChooseNewOrBatch"), {folder});
}
bool MediaLookupTableNotFound(HWND Form) {
  return Ask(Form, Described("MediaLookupTableNotFound"), {});
}
bool MediaStartOfFilenameUndefined(HWND Form) {
  return Ask(Form, Described("MediaStartOfFilenameUndefined"), {});
}
std::int32_t MenuShortcutAlreadyInUse(HWND Form, WideView shortcut, WideView caption_assigned,
                                      WideView caption_holding) {
  return Modal(Form, Described("MenuShortcutAlreadyInUse"),
               {shortcut, caption_assigned, caption_holding});
}
std::int32_t NoPrinterInstalled(HWND Form) {
  return Modal(Form, Described("NoPrinterInstalled"), {});
}
std::int32_t JoinClusters(HWND Form) {
  return Modal(Form, Described("JoinClusters"), {_CVClusters});
}
std::int32_t JoinXtoY(HWND Form, WideView x, WideView y) {
  return Modal(Form, Described("JoinXtoY"), {x, y});
}
std::int32_t UnJoinAll(HWND Form) { return Modal(Form, Described("UnJoinAll"), {}); }
std::int32_t LimitOfConcordanceEntriesReached(HWND Form, std::int32_t limit) {
  return Modal(Form, Described("LimitOfConcordanceEntriesReached"), {limit});
}
std::int32_t LimitOfKeywordEntriesReached(HWND Form, std::int32_t from, std::int32_t to) {
  return Modal(Form, Described("LimitOfKeywordEntriesReached"), {from, to});
}
std::int32_t NoConcordanceEntriesFound(HWND Form) {
  return Modal(Form, Described("NoConcordanceEntriesFound"), {});
}
std::int32_t NoCorruptFilesFound(HWND Form) {
  return Modal(Form, Described("NoCorruptFilesFound"), {});
}

// The messages shown through InformationMessage keep their text and help
// context in their own rows.
namespace {
// Two rows take part. Row d gives the text and the help context, while caption, buttons and
// time-out come from the InformationMessage row; changing those in d has no effect on these
// messages. The finished text is passed on as an argument, not as a format string.
std::int32_t ThroughInformationMessage(HWND Form, const TMessageDescriptor* d,
                                       std::initializer_list<FormatArg> args) {
  return InformationMessage(Form, ComposeMessage(*d, args), d->help_context);
}
}  // namespace

std::int32_t NoMatchListAction(HWND Form) {
  return ThroughInformationMessage(Form, Described("NoMatchListAction"), {});
}
std::int32_t NoLemmaList(HWND Form) {
  return ThroughInformationMessage(Form, Described("NoLemmaList"), {});
}
std::int32_t NoMatchList(HWND Form) {
  return ThroughInformationMessage(Form, Described("NoMatchList"), {});
}
std::int32_t NoMatchTemplate(HWND Form) {
  return ThroughInformationMessage(Form, Described("NoMatchTemplate"), {});
}
// Whatever help context arrives replaces the one in the row, 0 included. The raw modal result is
// returned, so the row's result kind plays no part.
std::int32_t InformationMessage(HWND Form, WideView text, std::int32_t help_context) {
  constexpr const TMessageDescriptor* d = Described("InformationMessage");
  return ShowDescribedMessage(Form, *d, ComposeMessage(*d, {text}), Global_TimedOut, help_context)
      .modal;
}
std::int32_t NoStopList(HWND Form) {
  return ThroughInformationMessage(Form, Described("NoStopList"), {});
}
std::int32_t NoWordsIn(HWND Form, WideView where, std::int32_t n) {
  // Formatting happens in two steps: n is first put into the phrase about valid words, and the
  // finished phrase then fills the first placeholder of the message, with the place as the second.
  return Modal(Form, Described("NoWordsIn"), {Format(_CVNValidWords, {n}), where});
}
// Unlike NotImplemented, this message is shown with the dialog settings of its own row.
std::int32_t XLSXReadNotImplemented(HWND Form) {
  return Modal(Form, Described("XLSXReadNotImplemented"), {});
}
std::int32_t NotImplemented(HWND Form) {
  return ThroughInformationMessage(Form, Described("NotImplemented"), {});
}
std::int32_t UnderMaintenance(HWND Form, WideView what) {
  return ThroughInformationMessage(Form, Described("UnderMaintenance"), {what});
}
// The number of lines depends on the list, so the text is built here and shown through RunText
// instead of coming from the row. For two files the message is the opening, the first name, the
// second name and the reason, each on a new line; an empty list leaves just the opening and the
// reason.
bool CouldntDoDetailedConsistencyOn(HWND Form, const TMyStreamableStringlist& files) {
  constexpr const TMessageDescriptor* d = Described("CouldntDoDetailedConsistencyOn");
  WideString message(_CVCouldnTProcess);
  for (const WideString& file : files.Items()) {
    message += kMsgLineBreak;
    message += file;
  }
  // Each break is added before the part it introduces, so the message does not end in an empty
  // line.
  message += kMsgLineBreak;
  message += _CVDifferentLanguages;
  return MessageTruth(d->result, RunText(Form, d, message).modal);
}
bool FailedToCreateFileOrFolder(HWND Form, WideView name) {
  return Ask(Form, Described("FailedToCreateFileOrFolder"), {name});
}
bool FailedToPrepareTextConversion(HWND Form) {
  return Ask(Form, Described("FailedToPrepareTextConversion"), {});
}
bool CantComputeKWSIfDifferentLanguages(HWND Form) {
  return Ask(Form, Described("CantComputeKWSIfDifferentLanguages"), {_CVKeywords});
}
bool NoReferenceCorpus(HWND Form) { return Ask(Form, Described("NoReferenceCorpus"), {}); }
bool NoChargramsFound(HWND Form) {
  return Ask(Form, Described("NoChargramsFound"), {_CVChargrams});
}
bool NoProblem(HWND Form) { return Ask(Form, Described("NoProblem"), {}); }
bool NoKeyWordLinksFound(HWND Form) {
  return Ask(Form, Described("NoKeyWordLinksFound"), {_CVKeywordLinks});
}
bool NoKeyWordsFound(HWND Form) { return Ask(Form, Described("NoKeyWordsFound"), {_CVKeywords}); }
bool AreYouSureYouWantTo(HWND Form, WideView what, std::int32_t help_context) {
  constexpr const TMessageDescriptor* d = Described("AreYouSureYouWantTo");
  // Ask has no way to pass a help context, so the dialog is called directly and the truth value
  // worked out afterwards just as Ask does it. This lets one general question lead to the help
  // page of the action being confirmed.
  const TMessageOutcome o =
      ShowDescribedMessage(Form, *d, ComposeMessage(*d, {what}), Global_TimedOut, help_context);
  return MessageTruth(d->result, o.modal);
}
bool CantFindOneOfTheFiles(HWND Form, WideView file_name, std::int32_t n, std::int32_t max) {
  return Ask(Form, Described("CantFindOneOfTheFiles"), {file_name, n, max});
}
bool CantDeleteThisColumnOfData(HWND Form, std::int32_t column, WideView heading) {
  return Ask(Form, Described("CantDeleteThisColumnOfData"), {column, heading});
}
bool CantEditThisColumnOfData(HWND Form, std::int32_t column, WideView note) {
  return Ask(Form, Described("CantEditThisColumnOfData"), {column, note});
}
bool CantFindAnyOfTheFiles(HWND Form) { return Ask(Form, Described("CantFindAnyOfTheFiles"), {}); }
bool CantMakeClustersWithoutIndex(HWND Form) {
  return Ask(Form, Described("CantMakeClustersWithoutIndex"), {});
}
bool CantComputeMIWithoutIndex(HWND Form) {
  return Ask(Form, Described("CantComputeMIWithoutIndex"), {});
}
bool MustSelectUnjoinEntry(HWND Form) { return Ask(Form, Described("MustSelectUnjoinEntry"), {}); }
void ConvertedTextsSavedWithConvertedExt(HWND Form, WideView extension) {
  Tell(Form, Described("ConvertedTextsSavedWithConvertedExt"), {extension});
}
void TextHasCharactersNeedingDifferentFont(HWND Form, WideView text_name, WideView font_name) {
  Tell(Form, Described("TextHasCharactersNeedingDifferentFont"), {text_name, font_name});
}
bool TwoNumbersAndComma(HWND Form, WideView entry, WideView separator) {
  return Ask(Form, Described("TwoNumbersAndComma"), {entry, separator});
}
bool OKtoDelete(HWND Form, WideView what) { return Ask(Form, Described("OKtoDelete"), {what}); }
// Uses the OKtoDelete question with a remark about sub-folders added to the folder name, so that
// the user sees how far the deletion reaches. It only asks; deleting is up to the caller.
bool OKtoDeleteDir(HWND Form, WideView folder) {
  WideString what(folder);
  what += _CVAndAllSubFolders;
  return OKtoDelete(Form, what);
}
bool OKtoCreateDir(HWND Form, WideView folder) {
  return Ask(Form, Described("OKtoCreateDir"), {folder});
}
bool OKtoSaveAgainAs(HWND Form, WideView file_name) {
  return Ask(Form, Described("OKtoSaveAgainAs"), {file_name});
}
std::int32_t OKtoSaveXInUnicode(HWND Form, WideView file_name) {
  return Modal(Form, Described("OKtoSaveXInUnicode"), {file_name});
}
// The unnamed number is ignored, but its presence selects this overload. With it the caller gets
// the raw modal result of one row; without it the overload below shows a different row and returns
// a bool. Dropping the argument at a call would change both the dialog and the meaning of the
// result.
std::int32_t OKtoOverwriteWithBackupQ(HWND Form, WideView file_name, std::int32_t /*unused*/) {
  return Modal(Form, Described("OKtoOverwriteWithBackupQ"), {file_name});
}
bool OKtoOverwriteWithBackupQ(HWND Form, WideView file_name) {
  return Ask(Form, Described("OKtoOverwriteWithBackupQ_YesNo"), {file_name});
}
std::int32_t OKtoReplaceWithNewVersion(HWND Form, WideView file_name) {
  return Modal(Form, Described("OKtoReplaceWithNewVersion"), {file_name});
}
std::int32_t OKtoReplaceWithNewVersionWithBackup(HWND Form, WideView file_name) {
  return Modal(Form, Described("OKtoReplaceWithNewVersionWithBackup"), {file_name});
}
bool OmitUntaggedWordsQ(HWND Form) {
  // Its own row serves only for the help context; the wording, buttons and result kind are those
  // of AreYouSureYouWantTo.
  return AreYouSureYouWantTo(Form, _CVOmitAnyUntaggedWords,
                             Described("OmitUntaggedWordsQ")->help_context);
}
void CantMergeWithSameFile(HWND Form) { Tell(Form, Described("CantMergeWithSameFile"), {}); }
bool CantSortOnContextWord(HWND Form) { return Ask(Form, Described("CantSortOnContextWord"), {}); }
bool ChooseLanguage(HWND Form) { return Ask(Form, Described("ChooseLanguage"), {}); }
bool ConvertMixedFormatsToUNicode(HWND Form) {
  return Ask(Form, Described("ConvertMixedFormatsToUNicode"), {_CVConvertIntoUnicode});
}
bool CantPlayMedia(HWND Form, WideView file_name) {
  return Ask(Form, Described("CantPlayMedia"), {file_name});
}
bool IncludeZipsToo(HWND Form) { return Ask(Form, Described("IncludeZipsToo"), {}); }
bool NFilesLoaded(HWND Form, Single n) { return Ask(Form, Described("NFilesLoaded"), {n}); }
bool NFilesSaved(HWND Form, Single n) { return Ask(Form, Described("NFilesSaved"), {n}); }
void ProvideAFilenameOrCancel(HWND Form) { Tell(Form, Described("ProvideAFilenameOrCancel"), {}); }
std::int32_t StartNewToolInstance(HWND Form) {
  return Modal(Form, Described("StartNewToolInstance"), {});
}
// Asks whether to save, naming what was modified. With no list types set, the text in what is
// shown as it stands. With types set, their names are joined and put into the "modified" phrase:
// two types named A and B give "A, B". If none of the set types has a name, what takes their place
// in that phrase.
bool DoYouWantToSave(HWND Form, WideView what, const TListTypeSet& list_types) {
  WideString modified(what);
  if (list_types.any()) {
    WideString names;
    for (int lt = 0; lt < kListTypeCount; ++lt) {
      if (!list_types.test(static_cast<std::size_t>(lt))) continue;
      const WideString name = list_type_as_string(lt);
      // A type without a name is passed over before the separator is added, so it leaves no stray
      // comma behind.
      if (name.empty()) continue;
      if (!names.empty()) names += u", ";
      names += name;
    }
    // Both branches are made views so that the conditional has a single type. The strings behind
    // them outlive the Format call, so nothing dangles.
    modified = Format(_CVXModified, {names.empty() ? WideView(what) : WideView(names)});
  }
  // With nothing to name no question is shown, and the answer is not to save.
  if (modified.empty()) return false;
  constexpr const TMessageDescriptor* d = Described("DoYouWantToSave");
  const TMessageOutcome o = Run(Form, d, {modified});
  // A time-out counts as consent, so work is saved when nobody is there to answer. The test reads
  // this call's own outcome and not Global_TimedOut, which a dialog without a form leaves at its
  // earlier value.
  return MessageTruth(d->result, o.modal) || o.timed_out;
}
bool CreateFolderYesNo(HWND Form, WideView folder) {
  return Ask(Form, Described("CreateFolderYesNo"), {folder});
}
bool NModificationsMade(HWND Form, Single n) {
  return Ask(Form, Described("NModificationsMade"), {n});
}
bool NFilesPresentOnDisk(HWND Form, Single present, Single expected) {
  WideString message;
  // Testing for none comes first, so 0 of 0 is reported as no files and not as all of them.
  // Further on, 12 of 12 gives the "all" text and 9 of 12 the "only" text with both numbers.
  if (present <= 0)
    message = WideString(_CVNoFilesPresentOnDisk);
  else if (present == expected)
    message = Format(_CVAllXPresentOnDisk, {present});
  else
    message = Format(_CVOnlyXPresentOnDisk, {present, expected});
  constexpr const TMessageDescriptor* d = Described("NFilesPresentOnDisk");
  return MessageTruth(d->result, RunText(Form, d, message).modal);
}
void NoFilesSelected(HWND Form) { Tell(Form, Described("NoFilesSelected"), {}); }
void NoColumnSelected(HWND Form) { Tell(Form, Described("NoColumnSelected"), {}); }
void NoConcordClustersOfSize(HWND Form, std::int32_t min_size, std::int32_t max_size,
                             std::int32_t min_freq, std::int32_t most_frequent) {
  Tell(Form, Described("NoConcordClustersOfSize"), {min_size, max_size, min_freq, most_frequent});
}
void NoClustersOfSizeIn(HWND Form, std::int32_t size, std::int32_t most_frequent,
                        const TWordClusterSettingsRec& /*settings*/, WideView where) {
  // The place goes in before most_frequent, unlike the parameter order, because the arguments
  // follow the wording of the message. The settings record has no influence on it.
  Tell(Form, Described("NoClustersOfSizeIn"), {size, where, most_frequent});
}
void NoMutualInfoData(HWND Form, std::int32_t min_freq, Single pairs, WideView where) {
  Tell(Form, Described("NoMutualInfoData"), {min_freq, pairs, where});
}
void IndexFilenameNeeded(HWND Form) { Tell(Form, Described("IndexFilenameNeeded"), {}); }
bool ChangeFontsColoursEtc(HWND Form) { return Ask(Form, Described("ChangeFontsColoursEtc"), {}); }
bool CantCommunicateWith(HWND Form, Byte tool) {
  return Ask(Form, Described("CantCommunicateWith"), {Tool_Name(tool)});
}
bool IsntCorvanFile(HWND Form, WideView file_name) {
  return Ask(Form, Described("IsntCorvanFile"), {file_name});
}
bool IsntACurrentCorvanFile(HWND Form, WideView file_name) {
  return Ask(Form, Described("IsntACurrentCorvanFile"), {file_name});
}
bool WrongToolForFile(HWND Form, WideView file_name, Byte tool) {
  return Ask(Form, Described("WrongToolForFile"), {file_name, Tool_Name(tool)});
}
void FailedToSave(HWND Form, WideView file_name) {
  Tell(Form, Described("FailedToSave"), {file_name});
}
void FailedToInstall(HWND Form, std::int32_t error, bool found) {
  // The error number comes first, then one of two fixed phrases chosen by found.
  Tell(Form, Described("FailedToInstall"),
       {error, found ? _CVFoundTheRightPlace : _CVNotFoundTheRightPlace});
}
void SavedOK(HWND Form, WideView file_name) { Tell(Form, Described("SavedOK"), {file_name}); }
std::int32_t FileIsOpenPleaseCloseIt(HWND Form, WideView file_name) {
  return Modal(Form, Described("FileIsOpenPleaseCloseIt"), {file_name});
}
std::int32_t FailedToFindX(HWND Form, WideView what, std::int32_t help_context) {
  constexpr const TMessageDescriptor* d = Described("FailedToFindX");
  // Called directly, as in AreYouSureYouWantTo, to pass the caller's help context; here the raw
  // modal result goes back unjudged.
  return ShowDescribedMessage(Form, *d, ComposeMessage(*d, {what}), Global_TimedOut, help_context)
      .modal;
}
std::int32_t FailedToFind(HWND Form, WideView file_name) {
  constexpr const TMessageDescriptor* d = Described("FailedToFind");
  // A name of blanks only is treated like an empty one: the user is asked to choose a file instead
  // of reading a message with a gap in it. Both branches use the same row, so buttons and possible
  // results are the same and the caller need not know which text was shown.
  if (Trim(file_name).empty()) return RunText(Form, d, _CVNoFileSpecifiedPleaseChooseOne).modal;
  return Modal(Form, d, {file_name});
}
std::int32_t FailedToFindIni(HWND Form, WideView file_name) {
  return Modal(Form, Described("FailedToFindIni"), {file_name});
}
bool InsertBrackets(HWND Form, WideView formula) {
  return Ask(Form, Described("InsertBrackets"), {formula});
}
bool InvalidWordAndFrequency(HWND Form, WideView word, std::int32_t frequency) {
  return Ask(Form, Described("InvalidWordAndFrequency"), {word, frequency});
}
bool InvalidNumber(HWND Form, WideView entry) {
  return Ask(Form, Described("InvalidNumber"), {entry});
}
bool StoppedWhenProcessingX(HWND Form, WideView what) {
  return Ask(Form, Described("StoppedWhenProcessingX"), {what});
}
bool FailedToRead(HWND Form, WideView file_name) {
  return Ask(Form, Described("FailedToRead"), {file_name});
}
bool FailedToRename(HWND Form, WideView from, WideView to) {
  return Ask(Form, Described("FailedToRename"), {from, to});
}
std::int32_t SourceIndexDifferentFromMutualIndex(HWND Form, WideView source_index,
                                                 WideView default_index) {
  return Modal(Form, Described("SourceIndexDifferentFromMutualIndex"),
               {source_index, default_index});
}
bool UndefinedTimeLineBasis(HWND Form) {
  return Ask(Form, Described("UndefinedTimeLineBasis"), {});
}
bool UnMatchedBracketInX(HWND Form, WideView formula) {
  return Ask(Form, Described("UnMatchedBracketInX"), {formula});
}
bool UseLayoutToMoveAnyColumns(HWND Form) {
  // Both menu captions come from resource strings and must stay in this order to match the text of
  // the row.
  return Ask(Form, Described("UseLayoutToMoveAnyColumns"), {_CVLayoutMenuOption, _CVMoveColumns});
}
bool UsingTempFile(HWND Form, WideView file_name) {
  return Ask(Form, Described("UsingTempFile"), {file_name});
}

}  // namespace cv7
