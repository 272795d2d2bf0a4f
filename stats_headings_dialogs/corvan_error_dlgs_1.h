// The suite's message functions: one function per message the suite shows
// (errors, warnings, information and confirmations), each with its own
// text, buttons, help context and result.
//
// Every message is described once, in a table of TMessageDescriptor (text
// pieces, kind, buttons, default button, help context, caption, time-out,
// never-show box, result kind) whose rows, in corvan_error_dlgs_1_table.inc,
// state only what differs from the defaults. The functions are thin
// wrappers that fill in their arguments and show the message centred on the
// asking form through FormCentredMessageDlg, with Global_HelpProc as help
// handler and Global_TimedOut as the timed-out flag (unless a function takes
// its own).
//
// Message texts are the general package's resource texts. Pieces of a
// message are joined with a line break ("\r") where they are separate
// sentences and with a blank where one continues the other. Arguments are
// always format arguments, never part of the format.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>

#include "platform/base_types.h"
#include "platform/dialog_service.h"
#include "platform/format.h"
#include "stats_headings_dialogs/dont_remind_me_dlg.h"
#include "suite/general/my_types.h"

namespace cv7 {

class TMyStreamableStringlist;
struct TWordClusterSettingsRec;

// What a message function answers.
enum class TMessageResultKind : std::uint8_t {
  None,          // a procedure
  ModalResult,   // the modal result (1 OK, 2 Cancel, 6 Yes, 7 No, ...)
  TrueOnYes,     // modal result = Yes
  TrueOnOK,      // modal result = OK
  TrueUnlessOK,  // modal result <> OK
  AlwaysTrue,
  AlwaysFalse,
};

// The description of one message.
struct TMessageDescriptor {
  std::string_view name;  // the function's name
  // The message's format: the pieces are concatenated and the function's
  // arguments filled in, in order. Empty pieces are skipped. Messages whose
  // text is chosen at run time leave this empty.
  std::array<WideView, 10> text{};
  TMsgDlgType kind = TMsgDlgType::mtInformation;
  TMsgDlgButtons buttons{mbOK};
  std::optional<TMsgDlgBtn> default_button{};  // none: OK, else Yes, else Retry
  std::int32_t help_context = 0;
  WideView caption{};                // empty: the standard caption of the kind
  std::int32_t timeout_seconds = 0;  // closes itself after this long (0: never)
  bool never_show = false;           // offers the never-show box
  bool waits_for_busy = false;       // waits for and holds Global_ErrorMessageBusy
  TMessageResultKind result = TMessageResultKind::None;
};

// Pieces used in message formats.
inline constexpr WideView kMsgLineBreak = u"\r";
inline constexpr WideView kMsgBlank = u" ";
inline constexpr WideView kMsgArg = u"%s";
inline constexpr WideView kMsgQuotedArg = u"\"%s\"";

// The outcome of showing a message: its modal result and whether this call
// timed out.
struct TMessageOutcome {
  TModalResult modal = mrNone;
  bool timed_out = false;
};

// The message's text: its pieces joined into one format, filled with args.
WideString ComposeMessage(const TMessageDescriptor& d, std::initializer_list<FormatArg> args);
// Shows message as d describes, centred on Form, with Global_HelpProc as
// help handler and timed_out_flag as the timed-out flag. help_context
// overrides d.help_context when given. Waits for and holds
// Global_ErrorMessageBusy when d says so.
TMessageOutcome ShowDescribedMessage(HWND Form, const TMessageDescriptor& d, WideView message,
                                     bool& timed_out_flag,
                                     std::optional<std::int32_t> help_context = std::nullopt);
// The truth value of a modal result under a result kind (ModalResult and
// None answer whether anything but mrNone came back).
bool MessageTruth(TMessageResultKind kind, TModalResult modal);

// Every message of the suite, in table order.
std::span<const TMessageDescriptor> SuiteMessageDescriptors();
// The message of that name (a function's name; the second overload of
// OKtoOverwriteWithBackupQ is "OKtoOverwriteWithBackupQ_YesNo"), or null.
const TMessageDescriptor* FindSuiteMessageDescriptor(std::string_view name);

// The list types named by DoYouWantToSave (bit n = list type n).
using TListTypeSet = std::bitset<kListTypeCount>;

// --- the messages -------------------------------------------------------------
// `Single` arguments are counts the callers hold as floating values; `tool`
// is a tool number.
bool NoTextsChosenSoUseThese(HWND Form, WideView based_on, Single n);
void SourceTextFileNotFound(HWND Form);
bool UseCustomSortForLanguage(HWND Form, WideView language);
bool OKtoMoveFilesToSubFolders(HWND Form, WideView folder, WideView sub_folder);
void NoPreferredLanguageButSetTo(HWND Form, WideView language);
void NoFontsAvailableForLanguage(HWND Form, WideView language);
std::int32_t AskInstallerToSetUserReadWriteFolder(HWND Form, WideView folder);
std::int32_t TextFileStatisticsNeededForX(HWND Form, WideView what);
std::int32_t ChoosingTextFilesForOK(HWND Form, Byte tool, bool& shown);
std::int32_t FirstChooseTexts(HWND Form);
void WordlistTXTFilenameNeeded(HWND Form);
void OutputFilenameNeeded(HWND Form);
void ProblemWithXOrStopPressed(HWND Form, WideView what);
std::int32_t LimitedRoomOnDProceed(HWND Form, std::uint32_t megabytes, WideView drive);
void ResultsAddedToNotes(HWND Form, WideView what);
void ResultsAreInTab(HWND Form, WideView tab);
bool OKToHighlightCollocateInConcordance(HWND Form, WideView collocate, WideView position,
                                         WideView node, bool& timed_out);
void SuggestYouUpdateYourVersion(HWND Form, std::int32_t days);
std::int32_t CouldntSaveFileInFolder(HWND Form, WideView folder);
std::int32_t FolderIsReadOnly(HWND Form, WideView folder);
void CantCompareWithSameFile(HWND Form);
void N_DuplicatesFound(HWND Form, Single n);
bool ModifySourceTexts(HWND Form);
bool ModifySourceTextsForSet(HWND Form);
bool ModifySourceTextsForSearchWord(HWND Form);
std::int32_t LimitOfKeywordLinksReached(HWND Form, std::int32_t limit);
std::int32_t DoYouWantToOpenBatchFileToMergeLists(HWND Form);
std::int32_t DoYouWantToOpenBatchFileToSeeIndividualLists(HWND Form);
std::int32_t ReduceDataOK(HWND Form, Single from, Single to);
std::int32_t CollocateAssociationNotComputed(HWND Form);
bool ClosingAndRestarting(HWND Form);
bool OKToCloseNowForDownloadCheck(HWND Form);
std::int32_t RefCorpusAndKWMismatch(HWND Form, WideView name, Single found, Single words);
std::int32_t ChangeTagOpenMarks(HWND Form, WideView where);
void DataPartlyObscured(HWND Form);
void ClipboardHasPictureAndText(HWND Form);
void ClipboardHasPicture(HWND Form);
void ClipboardHasText(HWND Form);
std::int32_t OpenFileInBrowserOrNotepad(HWND Form, WideView file_name);
std::int32_t ChangeLanguageFromXToY(HWND Form, WideView from, WideView to);
std::int32_t ChangeLanguageFrom(HWND Form, WideView from, WideView to);
std::int32_t ClearLogFile(HWND Form, WideView log_file);
bool CopyIniAndOtherFilesToo(HWND Form, WideView from, WideView to);
std::int32_t FileHasHolesSoSkipIt(HWND Form, WideView file_name, std::int32_t position,
                                  WideView context);
std::int32_t FileIsEmpty(HWND Form, WideView file_name);
std::int32_t FNameChooseNewOrBatch(HWND Form, WideView folder);
bool MediaLookupTableNotFound(HWND Form);
bool MediaStartOfFilenameUndefined(HWND Form);
std::int32_t MenuShortcutAlreadyInUse(HWND Form, WideView shortcut, WideView caption_assigned,
                                      WideView caption_holding);
std::int32_t NoPrinterInstalled(HWND Form);
std::int32_t JoinClusters(HWND Form);
std::int32_t JoinXtoY(HWND Form, WideView x, WideView y);
std::int32_t UnJoinAll(HWND Form);
std::int32_t LimitOfConcordanceEntriesReached(HWND Form, std::int32_t limit);
std::int32_t LimitOfKeywordEntriesReached(HWND Form, std::int32_t from, std::int32_t to);
std::int32_t NoConcordanceEntriesFound(HWND Form);
std::int32_t NoCorruptFilesFound(HWND Form);
std::int32_t NoMatchListAction(HWND Form);
std::int32_t NoLemmaList(HWND Form);
std::int32_t NoMatchList(HWND Form);
std::int32_t NoMatchTemplate(HWND Form);
// Shows the caller's text as it is.
std::int32_t InformationMessage(HWND Form, WideView text, std::int32_t help_context);
std::int32_t NoStopList(HWND Form);
std::int32_t NoWordsIn(HWND Form, WideView where, std::int32_t n);
std::int32_t XLSXReadNotImplemented(HWND Form);
std::int32_t NotImplemented(HWND Form);
std::int32_t UnderMaintenance(HWND Form, WideView what);
bool CouldntDoDetailedConsistencyOn(HWND Form, const TMyStreamableStringlist& files);
bool FailedToCreateFileOrFolder(HWND Form, WideView name);
bool FailedToPrepareTextConversion(HWND Form);
bool CantComputeKWSIfDifferentLanguages(HWND Form);
bool NoReferenceCorpus(HWND Form);
bool NoChargramsFound(HWND Form);
bool NoProblem(HWND Form);
bool NoKeyWordLinksFound(HWND Form);
bool NoKeyWordsFound(HWND Form);
bool AreYouSureYouWantTo(HWND Form, WideView what, std::int32_t help_context);
bool CantFindOneOfTheFiles(HWND Form, WideView file_name, std::int32_t n, std::int32_t max);
bool CantDeleteThisColumnOfData(HWND Form, std::int32_t column, WideView heading);
bool CantEditThisColumnOfData(HWND Form, std::int32_t column, WideView note);
bool CantFindAnyOfTheFiles(HWND Form);
bool CantMakeClustersWithoutIndex(HWND Form);
bool CantComputeMIWithoutIndex(HWND Form);
bool MustSelectUnjoinEntry(HWND Form);
void ConvertedTextsSavedWithConvertedExt(HWND Form, WideView extension);
void TextHasCharactersNeedingDifferentFont(HWND Form, WideView text_name, WideView font_name);
bool TwoNumbersAndComma(HWND Form, WideView entry, WideView separator);
bool OKtoDelete(HWND Form, WideView what);
bool OKtoDeleteDir(HWND Form, WideView folder);
bool OKtoCreateDir(HWND Form, WideView folder);
bool OKtoSaveAgainAs(HWND Form, WideView file_name);
std::int32_t OKtoSaveXInUnicode(HWND Form, WideView file_name);
std::int32_t OKtoOverwriteWithBackupQ(HWND Form, WideView file_name, std::int32_t unused);
bool OKtoOverwriteWithBackupQ(HWND Form, WideView file_name);
std::int32_t OKtoReplaceWithNewVersion(HWND Form, WideView file_name);
std::int32_t OKtoReplaceWithNewVersionWithBackup(HWND Form, WideView file_name);
bool OmitUntaggedWordsQ(HWND Form);
void CantMergeWithSameFile(HWND Form);
bool CantSortOnContextWord(HWND Form);
bool ChooseLanguage(HWND Form);
bool ConvertMixedFormatsToUNicode(HWND Form);
bool CantPlayMedia(HWND Form, WideView file_name);
bool IncludeZipsToo(HWND Form);
bool NFilesLoaded(HWND Form, Single n);
bool NFilesSaved(HWND Form, Single n);
void ProvideAFilenameOrCancel(HWND Form);
std::int32_t StartNewToolInstance(HWND Form);
// Names what was modified (the list types, else the text); no dialog and
// false when that is empty.
bool DoYouWantToSave(HWND Form, WideView what, const TListTypeSet& list_types);
bool CreateFolderYesNo(HWND Form, WideView folder);
bool NModificationsMade(HWND Form, Single n);
bool NFilesPresentOnDisk(HWND Form, Single present, Single expected);
void NoFilesSelected(HWND Form);
void NoColumnSelected(HWND Form);
void NoConcordClustersOfSize(HWND Form, std::int32_t min_size, std::int32_t max_size,
                             std::int32_t min_freq, std::int32_t most_frequent);
void NoClustersOfSizeIn(HWND Form, std::int32_t size, std::int32_t most_frequent,
                        const TWordClusterSettingsRec& settings, WideView where);
void NoMutualInfoData(HWND Form, std::int32_t min_freq, Single pairs, WideView where);
void IndexFilenameNeeded(HWND Form);
bool ChangeFontsColoursEtc(HWND Form);
bool CantCommunicateWith(HWND Form, Byte tool);
bool IsntCorvanFile(HWND Form, WideView file_name);
bool IsntACurrentCorvanFile(HWND Form, WideView file_name);
bool WrongToolForFile(HWND Form, WideView file_name, Byte tool);
void FailedToSave(HWND Form, WideView file_name);
void FailedToInstall(HWND Form, std::int32_t error, bool found);
void SavedOK(HWND Form, WideView file_name);
std::int32_t FileIsOpenPleaseCloseIt(HWND Form, WideView file_name);
std::int32_t FailedToFindX(HWND Form, WideView what, std::int32_t help_context);
std::int32_t FailedToFind(HWND Form, WideView file_name);
std::int32_t FailedToFindIni(HWND Form, WideView file_name);
bool InsertBrackets(HWND Form, WideView formula);
bool InvalidWordAndFrequency(HWND Form, WideView word, std::int32_t frequency);
bool InvalidNumber(HWND Form, WideView entry);
bool StoppedWhenProcessingX(HWND Form, WideView what);
bool FailedToRead(HWND Form, WideView file_name);
bool FailedToRename(HWND Form, WideView from, WideView to);
std::int32_t SourceIndexDifferentFromMutualIndex(HWND Form, WideView source_index,
                                                 WideView default_index);
bool UndefinedTimeLineBasis(HWND Form);
bool UnMatchedBracketInX(HWND Form, WideView formula);
bool UseLayoutToMoveAnyColumns(HWND Form);
bool UsingTempFile(HWND Form, WideView file_name);

}  // namespace cv7
