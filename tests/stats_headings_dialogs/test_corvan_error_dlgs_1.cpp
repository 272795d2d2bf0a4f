/*
 * Checks the suite's message functions against the descriptor table that defines their dialogs.
 * The first tests examine the table itself, for consistency and against a stored listing. The
 * later ones install a ScriptedDialogService, call a message function, and then inspect the
 * recorded DialogRequest and the value the function returned. The service has to exist and hold
 * its answer before the call, because the functions take no service argument. Time-outs, the busy
 * flag, the help handler and the yield hook are process-wide globals, so tests that change them
 * depend on the fixture or on restoring them by hand.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/dialog_service.h"
#include "platform/unicode.h"
#include "stats_headings_dialogs/corvan_error_dlgs_1.h"
#include "suite/general/my_types.h"
#include "suite/general/mykpsmall.h"
#include "suite/general/resource_strings.h"
#include "suite/general/string_lists.h"
#include "suite/general/wdef.h"
#include "tests/support/dialog_globals.h"

namespace cv7 {
namespace {

// An arbitrary non-zero handle. It is passed to the message functions and expected back as the
// request's owner. Zero would not do here, since it stands for having no form, the case the last
// test covers.
constexpr HWND kForm = 0x4321;

// Keeps the dialog globals of one test away from the others; no never-show
// markers are read or written.
class MessageTest : public testing::Test {
 protected:
  // GoogleTest builds a new fixture object for each test, so this guard spans one whole test body.
  // It does not separate the passes of a loop inside a test; a loop that depends on a global's
  // starting value has to reset it itself.
  DialogGlobals globals_{std::filesystem::path()};
};

// --- the table ------------------------------------------------------------------------

TEST(SuiteMessageTable, RowsAreConsistent) {
  // Holds views of the names, not copies, so it relies on the descriptors' text staying in place
  // while the loop runs.
  std::set<std::string_view> names;
  for (const TMessageDescriptor& d : SuiteMessageDescriptors()) {
    SCOPED_TRACE(std::string(d.name));
    // insert() reports false in second when the name is already present. Unique names matter
    // because rows are looked up by name, and a second row with the same name could not be told
    // from the first.
    EXPECT_TRUE(names.insert(d.name).second) << "duplicate name";
    EXPECT_FALSE(d.buttons.Empty());
    // A row may leave its default button unnamed, but a named one has to be among the buttons the
    // dialog offers.
    EXPECT_TRUE(!d.default_button || d.buttons.Contains(*d.default_button));
    // These two checks form a chain: waiting for the busy flag requires the never-show box, and
    // the never-show box requires a time-out. A row with waits_for_busy set and timeout_seconds of
    // 0 therefore fails, whichever way never_show is set.
    EXPECT_TRUE(!d.never_show || d.timeout_seconds > 0);
    EXPECT_TRUE(!d.waits_for_busy || d.never_show);
    // Compares addresses, not contents: the lookup has to return the row inside the table itself,
    // so a lookup that handed out a copy would fail even with equal values.
    EXPECT_EQ(FindSuiteMessageDescriptor(d.name), &d);
  }
  // An unknown name gives a null pointer, not an exception; Row() below depends on this to detect
  // a misspelt name.
  EXPECT_EQ(FindSuiteMessageDescriptor("NoSuchMessage"), nullptr);
}

// One line per row: name, text pieces, kind, buttons (mask), default button
// (- for none), help context, caption, time-out, never-show, busy wait,
// result kind.
std::string Listed(const TMessageDescriptor& d) {
  // Fields are separated by tabs and written in a fixed order. The stored listing is compared as
  // whole strings, so a changed separator, order or number format here makes every row differ
  // until the listing is regenerated.
  std::ostringstream line;
  line << d.name << '\t';
  for (WideView piece : d.text) {
    // Empty pieces are left out entirely instead of being written as [], so the listing shows the
    // order of the non-empty pieces but not where an unused slot lies. The brackets keep the
    // boundary visible: "ab" prints as [ab], while "a" followed by "b" prints as [a][b].
    if (piece.empty()) continue;
    std::string utf8 = Utf16ToUtf8(piece);
    // Writes each carriage return as the two characters backslash and r, keeping the row readable
    // as one line of text. The replacement contains no carriage return itself, so the repeated
    // search from the start comes to an end.
    for (std::size_t at; (at = utf8.find('\r')) != std::string::npos;) utf8.replace(at, 1, "\\r");
    line << '[' << utf8 << ']';
  }
  // Kind, default button and result kind are written as enumerator numbers, and the buttons as a
  // bit mask. Renumbering one of those enums therefore changes the listing even when no row was
  // edited.
  line << '\t' << int(d.kind) << '\t' << d.buttons.Mask() << '\t';
  if (d.default_button)
    line << int(*d.default_button);
  else
    line << '-';
  // The two flags print as 0 or 1, because the stream is left in its default format for bool.
  line << '\t' << d.help_context << '\t' << Utf16ToUtf8(d.caption) << '\t' << d.timeout_seconds << '\t' << d.never_show
       << '\t' << d.waits_for_busy << '\t' << int(d.result);
  return line.str();
}

// Every row's values, pinned: a changed row is a changed message.
TEST(SuiteMessageTable, RowsMatchTheirListing) {
  // Binary mode turns off line-ending translation. A listing saved with CRLF endings would keep a
  // carriage return at the end of each line and match no row, so the file needs plain LF endings.
  std::ifstream in(std::filesystem::path(CV7_TEST_DATA) / "stats_headings_dialogs" / "suite_messages.txt",
                   std::ios::binary);
  ASSERT_TRUE(in) << "the listing is missing";
  std::vector<std::string> listed;
  // A final newline adds no extra entry, but a blank line anywhere does, and it would then count
  // as a row in the size check below.
  for (std::string line; std::getline(in, line);) listed.push_back(line);
  const std::span<const TMessageDescriptor> rows = SuiteMessageDescriptors();
  // Has to be fatal: the loop below indexes both sequences with the same i, so a shorter listing
  // would be read past its end.
  ASSERT_EQ(rows.size(), listed.size());
  // Rows are matched by position, not by name. Inserting a row in the middle of the table makes
  // every later row mismatch until the listing gets its line at the same place.
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(Listed(rows[i]), listed[i]) << "row " << i;
}

// --- a sample of messages ------------------------------------------------------------------

// A message function shows the form its row describes: its kind, buttons,
// default button (named, else OK, else Yes, else Retry), help context, caption,
// time-out and never-show box, centred on the asking form.
void ExpectShownAsDescribed(const DialogRequest& r, const TMessageDescriptor& d, std::int32_t help_context) {
  // Works out the default when the row names none. A Yes/No row without a named default is
  // expected to start on Yes, and a row with OK and Cancel on OK. Retry is the last resort and is
  // assumed without checking that the row offers it.
  const TMsgDlgBtn unnamed = d.buttons.Contains(mbOK) ? mbOK : d.buttons.Contains(mbYes) ? mbYes : mbRetry;
  EXPECT_EQ(r.kind, d.kind);
  EXPECT_EQ(r.buttons, d.buttons);
  EXPECT_EQ(r.default_button, d.default_button.value_or(unnamed));
  // The help context comes in as an argument instead of being read from d, because a message may
  // borrow another row's form while keeping its own help context, or take one from its caller.
  EXPECT_EQ(r.help_context, help_context);
  EXPECT_EQ(r.caption, d.caption);
  // The table holds seconds and the request milliseconds, so a row with 8 expects 8000. A row with
  // 0 expects 0.
  EXPECT_EQ(r.timeout_ms, d.timeout_seconds * 1000);
  EXPECT_EQ(r.offers_never_show, d.never_show);
  EXPECT_EQ(r.owner, kForm);
}

// Turns a failed lookup into an exception that carries the name, so a typing error in one of the
// tables below stops the test with a clear message instead of dereferencing null. The reference
// points into the descriptor table and owns nothing.
const TMessageDescriptor& Row(std::string_view name) {
  const TMessageDescriptor* d = FindSuiteMessageDescriptor(name);
  if (!d) throw std::runtime_error("no row " + std::string(name));
  return *d;
}

// One call with the full text, button and result expected of it. The name is only a trace label
// and may carry a suffix, as in "CantSortOnContextWord/OK" and "CantSortOnContextWord/Cancel",
// where the same function is tried with two answers.
struct SampleCase {
  const char* name;
  std::string_view row;       // the function's own row (its help context, unless help is given)
  std::string_view shown_as;  // the row whose form is shown, when not its own
  // Functions that return nothing are wrapped in a comma expression such as (FailedToSave(...),
  // 0). Their expected value is then 0, which says nothing about the button pressed.
  std::function<int()> call;  // bool results answer 0 / 1
  WideString text;
  // The button the scripted service reports as pressed; expected is what the function has to make
  // of it. For CantSortOnContextWord, mrOk gives 0 and mrCancel gives 1, so a true result there
  // does not mean consent.
  TModalResult answer;
  int expected;
  std::optional<int> help;  // a help context the caller passes
};

// Expected texts and results are written out as literals here, which pins the wording and the
// meaning of the answers independently of the table.
TEST_F(MessageTest, SampleMessagesShowTheirRowAndAnswerTheirResultKind) {
  const WideString wordlist = Tool_Name(tool_wordlist);
  // Several arguments are chosen for their edge cases. "zap 100%s" has to reach the dialog
  // unchanged, so inserted text must not be read as a format string. Counts passed as float, such
  // as 12.0f, have to print as 12 without decimals. The 4000000000 MB in LimitedRoomOnDProceed is
  // above the signed 32-bit maximum of 2147483647 and has to print as a positive number.
  const SampleCase cases[] = {
      {"UseCustomSortForLanguage", "UseCustomSortForLanguage", "",
       [] { return int(UseCustomSortForLanguage(kForm, u"Welsh")); }, u"Use a custom sort order for Welsh?", mrYes, 1,
       std::nullopt},
      {"UseCustomSortForLanguage/No", "UseCustomSortForLanguage", "",
       [] { return int(UseCustomSortForLanguage(kForm, u"Welsh")); }, u"Use a custom sort order for Welsh?", mrNo, 0,
       std::nullopt},
      {"AreYouSureYouWantTo", "AreYouSureYouWantTo", "",
       [] { return int(AreYouSureYouWantTo(kForm, u"zap 100%s", 4242)); }, u"Are you sure you want to zap 100%s?",
       mrYes, 1, 4242},
      {"RefCorpusAndKWMismatch", "RefCorpusAndKWMismatch", "",
       [] { return RefCorpusAndKWMismatch(kForm, u"study.lst", 12.0f, 345.0f); },
       u"study.lst: only 12 of 345 words were found in the reference corpus word list, so the two "
       u"lists may not "
       u"be compatible. Continue?",
       mrNo, mrNo, std::nullopt},
      {"MenuShortcutAlreadyInUse", "MenuShortcutAlreadyInUse", "",
       [] { return MenuShortcutAlreadyInUse(kForm, u"Ctrl+S", u"Save", u"Sort"); },
       u"The shortcut Ctrl+S for \"Save\" is already in use by \"Sort\".", mrOk, mrOk, std::nullopt},
      {"FailedToFindIni", "FailedToFindIni", "", [] { return FailedToFindIni(kForm, u"/x/defaults.ini"); },
       u"Defaults file\rCouldn't find /x/defaults.ini.", mrCancel, mrCancel, std::nullopt},
      {"FailedToSave", "FailedToSave", "", [] { return (FailedToSave(kForm, u"/x/a.lst"), 0); },
       u"Failed to save\r\"/x/a.lst\"", mrOk, 0, std::nullopt},
      {"WrongToolForFile", "WrongToolForFile", "", [] { return int(WrongToolForFile(kForm, u"a.kws", tool_wordlist)); },
       u"a.kws\rhas to be opened with\r" + wordlist, mrOk, 1, std::nullopt},
      {"CantEditThisColumnOfData", "CantEditThisColumnOfData", "",
       [] { return int(CantEditThisColumnOfData(kForm, 3, u"Freq.")); }, u"Column 3 can't be edited.\r(Freq.)",
       mrCancel, 1, std::nullopt},
      {"TwoNumbersAndComma", "TwoNumbersAndComma", "", [] { return int(TwoNumbersAndComma(kForm, u"3;4", u",")); },
       u"\"3;4\" isn't two valid numbers separated by \",\".", mrOk, 1, std::nullopt},
      {"OKtoDelete", "OKtoDelete", "", [] { return int(OKtoDelete(kForm, u"notes")); }, u"OK to delete notes?", mrOk, 1,
       std::nullopt},
      {"OKtoDeleteDir", "OKtoDelete", "", [] { return int(OKtoDeleteDir(kForm, u"/data")); },
       u"OK to delete /data and all its subfolders?", mrCancel, 0, std::nullopt},
      {"InsertBrackets", "InsertBrackets", "", [] { return int(InsertBrackets(kForm, u"a+b*c")); },
       u"Insert brackets: a+b*c?", mrYes, 1, std::nullopt},
      {"UnMatchedBracketInX", "UnMatchedBracketInX", "", [] { return int(UnMatchedBracketInX(kForm, u"(a+b")); },
       u"Unmatched bracket in (a+b.", mrOk, 1, std::nullopt},
      {"FileHasHolesSoSkipIt", "FileHasHolesSoSkipIt", "",
       [] { return FileHasHolesSoSkipIt(kForm, u"t.txt", 1024, u"abc"); },
       u"t.txt\rhas holes at about byte 1024.\rContext: \"abc\"\rSkip it?", mrYesToAll, mrYesToAll, std::nullopt},
      {"CopyIniAndOtherFilesToo", "CopyIniAndOtherFilesToo", "",
       [] { return int(CopyIniAndOtherFilesToo(kForm, u"/a", u"/b")); }, u"Copy the settings files from /a to /b too?",
       mrNo, 0, std::nullopt},
      {"NoTextsChosenSoUseThese", "NoTextsChosenSoUseThese", "",
       [] { return int(NoTextsChosenSoUseThese(kForm, u"k.kws", 3.0f)); },
       u"You have 3 texts chosen.\rUse the 3 files that k.kws is based on?", mrYes, 1, std::nullopt},
      {"CantFindOneOfTheFiles", "CantFindOneOfTheFiles", "",
       [] { return int(CantFindOneOfTheFiles(kForm, u"a.txt", 2, 10)); },
       u"Couldn't find one of the files: a.txt\r(message 2 of a maximum of 10)", mrOk, 1, std::nullopt},
      {"NoWordsIn", "NoWordsIn", "", [] { return NoWordsIn(kForm, u"x.txt", 0); }, u"0 valid words found in x.txt.",
       mrOk, mrOk, std::nullopt},
      {"JoinClusters", "JoinClusters", "", [] { return JoinClusters(kForm); }, u"Join clusters?", mrYesToAll,
       mrYesToAll, std::nullopt},
      {"CantSortOnContextWord/OK", "CantSortOnContextWord", "", [] { return int(CantSortOnContextWord(kForm)); },
       u"Can't sort on the context word: no context word was specified.", mrOk, 0, std::nullopt},
      {"CantSortOnContextWord/Cancel", "CantSortOnContextWord", "", [] { return int(CantSortOnContextWord(kForm)); },
       u"Can't sort on the context word: no context word was specified.", mrCancel, 1, std::nullopt},
      {"NoMatchList", "NoMatchList", "InformationMessage", [] { return NoMatchList(kForm); },
       u"Please load a match list file first.", mrOk, mrOk, std::nullopt},
      {"InformationMessage", "InformationMessage", "", [] { return InformationMessage(kForm, u"100% done %s", 77); },
       u"100% done %s", mrOk, mrOk, 77},
      {"UnderMaintenance", "UnderMaintenance", "InformationMessage",
       [] { return UnderMaintenance(kForm, u"plotting"); }, u"Sorry, plotting is under maintenance.", mrOk, mrOk,
       std::nullopt},
      {"OmitUntaggedWordsQ", "OmitUntaggedWordsQ", "AreYouSureYouWantTo", [] { return int(OmitUntaggedWordsQ(kForm)); },
       u"Are you sure you want to omit any untagged words?", mrYes, 1, std::nullopt},
      {"LimitedRoomOnDProceed", "LimitedRoomOnDProceed", "",
       [] { return LimitedRoomOnDProceed(kForm, 4000000000u, u"/mnt"); },
       u"Only 4000000000 MB of space left on drive /mnt. Proceed?", mrCancel, mrCancel, std::nullopt},
      {"CantComputeKWSIfDifferentLanguages", "CantComputeKWSIfDifferentLanguages", "",
       [] { return int(CantComputeKWSIfDifferentLanguages(kForm)); },
       u"Cannot compute key words when the languages differ.", mrCancel, 1, std::nullopt},
      {"FailedToInstall/found", "FailedToInstall", "", [] { return (FailedToInstall(kForm, 5, true), 0); },
       u"Installation failed (error 5): the installer found the right place.", mrOk, 0, std::nullopt},
      {"FailedToInstall/not found", "FailedToInstall", "", [] { return (FailedToInstall(kForm, 5, false), 0); },
       u"Installation failed (error 5): the installer did not find the right place.", mrOk, 0, std::nullopt},
      {"DoYouWantToSave", "DoYouWantToSave", "", [] { return int(DoYouWantToSave(kForm, u"my list", TListTypeSet())); },
       u"Save my list?", mrYes, 1, std::nullopt},
  };
  for (const SampleCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case, so the recorded requests and queued answers of one message cannot
    // leak into the next, and the count of one below refers to this call alone.
    ScriptedDialogService service;
    service.QueueAnswer(c.answer);
    EXPECT_EQ(c.call(), c.expected);
    const auto requests = service.Requests();
    // Exactly one dialog per call. The check is fatal because the next line reads element 0; a
    // failure ends the whole test, so later cases are then not run.
    ASSERT_EQ(requests.size(), 1u);
    const DialogRequest& r = requests[0];
    EXPECT_EQ(Utf16ToUtf8(r.text), Utf16ToUtf8(c.text));
    const TMessageDescriptor& own = Row(c.row);
    // The help context is picked in order: the caller's value if there is one, else that of the
    // function's own row, even when another row's form is shown. NoMatchList appears with the form
    // of InformationMessage but is expected to carry the help context of the NoMatchList row.
    ExpectShownAsDescribed(r, c.shown_as.empty() ? own : Row(c.shown_as), c.help.value_or(own.help_context));
  }
}

// --- every message ---------------------------------------------------------------------------

enum Returns { kNothing, kTruth, kModal };

// One entry for the exhaustive test below. It carries no expected text and no expected value: the
// text is left unchecked there, and the result is worked out from the row's result kind for each
// button.
struct MessageCall {
  std::string_view row;  // the function's own row
  // The sort of value the C++ function returns. It is compared with the row's result kind, so a
  // function and its row cannot drift apart. For kNothing the wrapped call yields a dummy 0, which
  // is not checked.
  Returns returns;
  std::function<int()> call;    // bool results answer 0 / 1
  std::string_view shown_as{};  // the row whose form and result kind are used, when not its own
  // Set for functions that take a help context as a parameter, and also for OKtoDeleteDir, which
  // has a row of its own but is expected to use the help context of OKtoDelete.
  std::optional<int> help{};    // a help context the caller passes
};

// Each function shows the form of its row and answers as the row's result
// kind says, whatever button is pressed; together they cover every row.
TEST_F(MessageTest, EveryFunctionShowsItsRowAndAnswersItsResultKind) {
  // Receives the out argument of the two functions that have one. Its value is not examined here;
  // tests further down check what those functions store in it.
  bool flag = false;
  // The lambdas capture this list by reference, so it has to outlive the loop over the calls. One
  // entry gives the message a file to name.
  TMyStreamableStringlist files;
  files.Add(u"a.txt");
  const auto Types = [] { return TListTypeSet().set(lt_word_list); };
  const std::string_view kInfo = "InformationMessage";
  // The cluster settings are declared only (the message does not read them).
  alignas(std::max_align_t) static const unsigned char settings_bytes[64] = {};
  const auto& no_settings = reinterpret_cast<const TWordClusterSettingsRec&>(settings_bytes);
  // The arguments are fillers, mostly "x" and small numbers, since only the form and the result
  // are checked. A new row in the descriptor table needs an entry here, or the comparison at the
  // end of the test fails.
  const MessageCall calls[] = {
      {"NoTextsChosenSoUseThese", kTruth, [&] { return int(NoTextsChosenSoUseThese(kForm, u"x", 2.0f)); }},
      {"SourceTextFileNotFound", kNothing, [&] { return (SourceTextFileNotFound(kForm), 0); }},
      {"UseCustomSortForLanguage", kTruth, [&] { return int(UseCustomSortForLanguage(kForm, u"x")); }},
      {"OKtoMoveFilesToSubFolders", kTruth, [&] { return int(OKtoMoveFilesToSubFolders(kForm, u"x", u"x")); }},
      {"NoPreferredLanguageButSetTo", kNothing, [&] { return (NoPreferredLanguageButSetTo(kForm, u"x"), 0); }},
      {"NoFontsAvailableForLanguage", kNothing, [&] { return (NoFontsAvailableForLanguage(kForm, u"x"), 0); }},
      {"AskInstallerToSetUserReadWriteFolder", kModal,
       [&] { return int(AskInstallerToSetUserReadWriteFolder(kForm, u"x")); }},
      {"TextFileStatisticsNeededForX", kModal, [&] { return int(TextFileStatisticsNeededForX(kForm, u"x")); }},
      {"ChoosingTextFilesForOK", kModal, [&] { return int(ChoosingTextFilesForOK(kForm, tool_wordlist, flag)); }},
      {"FirstChooseTexts", kModal, [&] { return int(FirstChooseTexts(kForm)); }},
      {"WordlistTXTFilenameNeeded", kNothing, [&] { return (WordlistTXTFilenameNeeded(kForm), 0); }},
      {"OutputFilenameNeeded", kNothing, [&] { return (OutputFilenameNeeded(kForm), 0); }},
      {"ProblemWithXOrStopPressed", kNothing, [&] { return (ProblemWithXOrStopPressed(kForm, u"x"), 0); }},
      {"LimitedRoomOnDProceed", kModal, [&] { return int(LimitedRoomOnDProceed(kForm, 5u, u"x")); }},
      {"ResultsAddedToNotes", kNothing, [&] { return (ResultsAddedToNotes(kForm, u"x"), 0); }},
      {"ResultsAreInTab", kNothing, [&] { return (ResultsAreInTab(kForm, u"x"), 0); }},
      {"OKToHighlightCollocateInConcordance", kTruth,
       [&] { return int(OKToHighlightCollocateInConcordance(kForm, u"x", u"x", u"x", flag)); }},
      {"SuggestYouUpdateYourVersion", kNothing, [&] { return (SuggestYouUpdateYourVersion(kForm, 3), 0); }},
      {"CouldntSaveFileInFolder", kModal, [&] { return int(CouldntSaveFileInFolder(kForm, u"x")); }},
      {"FolderIsReadOnly", kModal, [&] { return int(FolderIsReadOnly(kForm, u"x")); }},
      {"CantCompareWithSameFile", kNothing, [&] { return (CantCompareWithSameFile(kForm), 0); }},
      {"N_DuplicatesFound", kNothing, [&] { return (N_DuplicatesFound(kForm, 2.0f), 0); }},
      {"ModifySourceTexts", kTruth, [&] { return int(ModifySourceTexts(kForm)); }},
      {"ModifySourceTextsForSet", kTruth, [&] { return int(ModifySourceTextsForSet(kForm)); }},
      {"ModifySourceTextsForSearchWord", kTruth, [&] { return int(ModifySourceTextsForSearchWord(kForm)); }},
      {"LimitOfKeywordLinksReached", kModal, [&] { return int(LimitOfKeywordLinksReached(kForm, 3)); }},
      {"DoYouWantToOpenBatchFileToMergeLists", kModal,
       [&] { return int(DoYouWantToOpenBatchFileToMergeLists(kForm)); }},
      {"DoYouWantToOpenBatchFileToSeeIndividualLists", kModal,
       [&] { return int(DoYouWantToOpenBatchFileToSeeIndividualLists(kForm)); }},
      {"ReduceDataOK", kModal, [&] { return int(ReduceDataOK(kForm, 2.0f, 2.0f)); }},
      {"CollocateAssociationNotComputed", kModal, [&] { return int(CollocateAssociationNotComputed(kForm)); }},
      {"ClosingAndRestarting", kTruth, [&] { return int(ClosingAndRestarting(kForm)); }},
      {"OKToCloseNowForDownloadCheck", kTruth, [&] { return int(OKToCloseNowForDownloadCheck(kForm)); }},
      {"RefCorpusAndKWMismatch", kModal, [&] { return int(RefCorpusAndKWMismatch(kForm, u"x", 2.0f, 2.0f)); }},
      {"ChangeTagOpenMarks", kModal, [&] { return int(ChangeTagOpenMarks(kForm, u"x")); }},
      {"DataPartlyObscured", kNothing, [&] { return (DataPartlyObscured(kForm), 0); }},
      {"ClipboardHasPictureAndText", kNothing, [&] { return (ClipboardHasPictureAndText(kForm), 0); }},
      {"ClipboardHasPicture", kNothing, [&] { return (ClipboardHasPicture(kForm), 0); }},
      {"ClipboardHasText", kNothing, [&] { return (ClipboardHasText(kForm), 0); }},
      {"OpenFileInBrowserOrNotepad", kModal, [&] { return int(OpenFileInBrowserOrNotepad(kForm, u"x")); }},
      {"ChangeLanguageFromXToY", kModal, [&] { return int(ChangeLanguageFromXToY(kForm, u"x", u"x")); }},
      {"ChangeLanguageFrom", kModal, [&] { return int(ChangeLanguageFrom(kForm, u"x", u"x")); }},
      {"ClearLogFile", kModal, [&] { return int(ClearLogFile(kForm, u"x")); }},
      {"CopyIniAndOtherFilesToo", kTruth, [&] { return int(CopyIniAndOtherFilesToo(kForm, u"x", u"x")); }},
      {"FileHasHolesSoSkipIt", kModal, [&] { return int(FileHasHolesSoSkipIt(kForm, u"x", 3, u"x")); }},
      {"FileIsEmpty", kModal, [&] { return int(FileIsEmpty(kForm, u"x")); }},
      {"FNameChooseNewOrBatch", kModal, [&] { return int(FNameChooseNewOrBatch(kForm, u"x")); }},
      {"MediaLookupTableNotFound", kTruth, [&] { return int(MediaLookupTableNotFound(kForm)); }},
      {"MediaStartOfFilenameUndefined", kTruth, [&] { return int(MediaStartOfFilenameUndefined(kForm)); }},
      {"MenuShortcutAlreadyInUse", kModal, [&] { return int(MenuShortcutAlreadyInUse(kForm, u"x", u"x", u"x")); }},
      {"NoPrinterInstalled", kModal, [&] { return int(NoPrinterInstalled(kForm)); }},
      {"JoinClusters", kModal, [&] { return int(JoinClusters(kForm)); }},
      {"JoinXtoY", kModal, [&] { return int(JoinXtoY(kForm, u"x", u"x")); }},
      {"UnJoinAll", kModal, [&] { return int(UnJoinAll(kForm)); }},
      {"LimitOfConcordanceEntriesReached", kModal, [&] { return int(LimitOfConcordanceEntriesReached(kForm, 3)); }},
      {"LimitOfKeywordEntriesReached", kModal, [&] { return int(LimitOfKeywordEntriesReached(kForm, 3, 3)); }},
      {"NoConcordanceEntriesFound", kModal, [&] { return int(NoConcordanceEntriesFound(kForm)); }},
      {"NoCorruptFilesFound", kModal, [&] { return int(NoCorruptFilesFound(kForm)); }},
      {"NoMatchListAction", kModal, [&] { return int(NoMatchListAction(kForm)); }, kInfo},
      {"NoLemmaList", kModal, [&] { return int(NoLemmaList(kForm)); }, kInfo},
      {"NoMatchList", kModal, [&] { return int(NoMatchList(kForm)); }, kInfo},
      {"NoMatchTemplate", kModal, [&] { return int(NoMatchTemplate(kForm)); }, kInfo},
      {"InformationMessage", kModal, [&] { return int(InformationMessage(kForm, u"x", 3)); }, {}, 3},
      {"NoStopList", kModal, [&] { return int(NoStopList(kForm)); }, kInfo},
      {"NoWordsIn", kModal, [&] { return int(NoWordsIn(kForm, u"x", 3)); }},
      {"XLSXReadNotImplemented", kModal, [&] { return int(XLSXReadNotImplemented(kForm)); }},
      {"NotImplemented", kModal, [&] { return int(NotImplemented(kForm)); }, kInfo},
      {"UnderMaintenance", kModal, [&] { return int(UnderMaintenance(kForm, u"x")); }, kInfo},
      {"CouldntDoDetailedConsistencyOn", kTruth, [&] { return int(CouldntDoDetailedConsistencyOn(kForm, files)); }},
      {"FailedToCreateFileOrFolder", kTruth, [&] { return int(FailedToCreateFileOrFolder(kForm, u"x")); }},
      {"FailedToPrepareTextConversion", kTruth, [&] { return int(FailedToPrepareTextConversion(kForm)); }},
      {"CantComputeKWSIfDifferentLanguages", kTruth, [&] { return int(CantComputeKWSIfDifferentLanguages(kForm)); }},
      {"NoReferenceCorpus", kTruth, [&] { return int(NoReferenceCorpus(kForm)); }},
      {"NoChargramsFound", kTruth, [&] { return int(NoChargramsFound(kForm)); }},
      {"NoProblem", kTruth, [&] { return int(NoProblem(kForm)); }},
      {"NoKeyWordLinksFound", kTruth, [&] { return int(NoKeyWordLinksFound(kForm)); }},
      {"NoKeyWordsFound", kTruth, [&] { return int(NoKeyWordsFound(kForm)); }},
      {"AreYouSureYouWantTo", kTruth, [&] { return int(AreYouSureYouWantTo(kForm, u"x", 3)); }, {}, 3},
      {"CantFindOneOfTheFiles", kTruth, [&] { return int(CantFindOneOfTheFiles(kForm, u"x", 3, 3)); }},
      {"CantDeleteThisColumnOfData", kTruth, [&] { return int(CantDeleteThisColumnOfData(kForm, 3, u"x")); }},
      {"CantEditThisColumnOfData", kTruth, [&] { return int(CantEditThisColumnOfData(kForm, 3, u"x")); }},
      {"CantFindAnyOfTheFiles", kTruth, [&] { return int(CantFindAnyOfTheFiles(kForm)); }},
      {"CantMakeClustersWithoutIndex", kTruth, [&] { return int(CantMakeClustersWithoutIndex(kForm)); }},
      {"CantComputeMIWithoutIndex", kTruth, [&] { return int(CantComputeMIWithoutIndex(kForm)); }},
      {"MustSelectUnjoinEntry", kTruth, [&] { return int(MustSelectUnjoinEntry(kForm)); }},
      {"ConvertedTextsSavedWithConvertedExt", kNothing,
       [&] { return (ConvertedTextsSavedWithConvertedExt(kForm, u"x"), 0); }},
      {"TextHasCharactersNeedingDifferentFont", kNothing,
       [&] { return (TextHasCharactersNeedingDifferentFont(kForm, u"x", u"x"), 0); }},
      {"TwoNumbersAndComma", kTruth, [&] { return int(TwoNumbersAndComma(kForm, u"x", u"x")); }},
      {"OKtoDelete", kTruth, [&] { return int(OKtoDelete(kForm, u"x")); }},
      {"OKtoDeleteDir", kTruth, [&] { return int(OKtoDeleteDir(kForm, u"x")); }, "OKtoDelete",
       Row("OKtoDelete").help_context},
      {"OKtoCreateDir", kTruth, [&] { return int(OKtoCreateDir(kForm, u"x")); }},
      {"OKtoSaveAgainAs", kTruth, [&] { return int(OKtoSaveAgainAs(kForm, u"x")); }},
      {"OKtoSaveXInUnicode", kModal, [&] { return int(OKtoSaveXInUnicode(kForm, u"x")); }},
      {"OKtoOverwriteWithBackupQ", kModal, [&] { return int(OKtoOverwriteWithBackupQ(kForm, u"x", 3)); }},
      {"OKtoOverwriteWithBackupQ_YesNo", kTruth, [&] { return int(OKtoOverwriteWithBackupQ(kForm, u"x")); }},
      {"OKtoReplaceWithNewVersion", kModal, [&] { return int(OKtoReplaceWithNewVersion(kForm, u"x")); }},
      {"OKtoReplaceWithNewVersionWithBackup", kModal,
       [&] { return int(OKtoReplaceWithNewVersionWithBackup(kForm, u"x")); }},
      {"OmitUntaggedWordsQ", kTruth, [&] { return int(OmitUntaggedWordsQ(kForm)); }, "AreYouSureYouWantTo"},
      {"CantMergeWithSameFile", kNothing, [&] { return (CantMergeWithSameFile(kForm), 0); }},
      {"CantSortOnContextWord", kTruth, [&] { return int(CantSortOnContextWord(kForm)); }},
      {"ChooseLanguage", kTruth, [&] { return int(ChooseLanguage(kForm)); }},
      {"ConvertMixedFormatsToUNicode", kTruth, [&] { return int(ConvertMixedFormatsToUNicode(kForm)); }},
      {"CantPlayMedia", kTruth, [&] { return int(CantPlayMedia(kForm, u"x")); }},
      {"IncludeZipsToo", kTruth, [&] { return int(IncludeZipsToo(kForm)); }},
      {"NFilesLoaded", kTruth, [&] { return int(NFilesLoaded(kForm, 2.0f)); }},
      {"NFilesSaved", kTruth, [&] { return int(NFilesSaved(kForm, 2.0f)); }},
      {"ProvideAFilenameOrCancel", kNothing, [&] { return (ProvideAFilenameOrCancel(kForm), 0); }},
      {"StartNewToolInstance", kModal, [&] { return int(StartNewToolInstance(kForm)); }},
      {"DoYouWantToSave", kTruth, [&] { return int(DoYouWantToSave(kForm, u"x", Types())); }},
      {"CreateFolderYesNo", kTruth, [&] { return int(CreateFolderYesNo(kForm, u"x")); }},
      {"NModificationsMade", kTruth, [&] { return int(NModificationsMade(kForm, 2.0f)); }},
      {"NFilesPresentOnDisk", kTruth, [&] { return int(NFilesPresentOnDisk(kForm, 2.0f, 2.0f)); }},
      {"NoFilesSelected", kNothing, [&] { return (NoFilesSelected(kForm), 0); }},
      {"NoColumnSelected", kNothing, [&] { return (NoColumnSelected(kForm), 0); }},
      {"NoConcordClustersOfSize", kNothing, [&] { return (NoConcordClustersOfSize(kForm, 3, 3, 3, 3), 0); }},
      {"NoClustersOfSizeIn", kNothing, [&] { return (NoClustersOfSizeIn(kForm, 3, 3, no_settings, u"x"), 0); }},
      {"NoMutualInfoData", kNothing, [&] { return (NoMutualInfoData(kForm, 3, 2.0f, u"x"), 0); }},
      {"IndexFilenameNeeded", kNothing, [&] { return (IndexFilenameNeeded(kForm), 0); }},
      {"ChangeFontsColoursEtc", kTruth, [&] { return int(ChangeFontsColoursEtc(kForm)); }},
      {"CantCommunicateWith", kTruth, [&] { return int(CantCommunicateWith(kForm, tool_wordlist)); }},
      {"IsntCorvanFile", kTruth, [&] { return int(IsntCorvanFile(kForm, u"x")); }},
      {"IsntACurrentCorvanFile", kTruth, [&] { return int(IsntACurrentCorvanFile(kForm, u"x")); }},
      {"WrongToolForFile", kTruth, [&] { return int(WrongToolForFile(kForm, u"x", tool_wordlist)); }},
      {"FailedToSave", kNothing, [&] { return (FailedToSave(kForm, u"x"), 0); }},
      {"FailedToInstall", kNothing, [&] { return (FailedToInstall(kForm, 3, true), 0); }},
      {"SavedOK", kNothing, [&] { return (SavedOK(kForm, u"x"), 0); }},
      {"FileIsOpenPleaseCloseIt", kModal, [&] { return int(FileIsOpenPleaseCloseIt(kForm, u"x")); }},
      {"FailedToFindX", kModal, [&] { return int(FailedToFindX(kForm, u"x", 3)); }, {}, 3},
      {"FailedToFind", kModal, [&] { return int(FailedToFind(kForm, u"x")); }},
      {"FailedToFindIni", kModal, [&] { return int(FailedToFindIni(kForm, u"x")); }},
      {"InsertBrackets", kTruth, [&] { return int(InsertBrackets(kForm, u"x")); }},
      {"InvalidWordAndFrequency", kTruth, [&] { return int(InvalidWordAndFrequency(kForm, u"x", 3)); }},
      {"InvalidNumber", kTruth, [&] { return int(InvalidNumber(kForm, u"x")); }},
      {"StoppedWhenProcessingX", kTruth, [&] { return int(StoppedWhenProcessingX(kForm, u"x")); }},
      {"FailedToRead", kTruth, [&] { return int(FailedToRead(kForm, u"x")); }},
      {"FailedToRename", kTruth, [&] { return int(FailedToRename(kForm, u"x", u"x")); }},
      {"SourceIndexDifferentFromMutualIndex", kModal,
       [&] { return int(SourceIndexDifferentFromMutualIndex(kForm, u"x", u"x")); }},
      {"UndefinedTimeLineBasis", kTruth, [&] { return int(UndefinedTimeLineBasis(kForm)); }},
      {"UnMatchedBracketInX", kTruth, [&] { return int(UnMatchedBracketInX(kForm, u"x")); }},
      {"UseLayoutToMoveAnyColumns", kTruth, [&] { return int(UseLayoutToMoveAnyColumns(kForm)); }},
      {"UsingTempFile", kTruth, [&] { return int(UsingTempFile(kForm, u"x")); }},
  };
  // Collects the function's own row, not the row whose form it borrows. A row used only through
  // shown_as does not count as covered until a function of its own is listed.
  std::set<std::string_view> covered;
  for (const MessageCall& c : calls) {
    SCOPED_TRACE(std::string(c.row));
    covered.insert(c.row);
    const TMessageDescriptor& own = Row(c.row);
    const TMessageDescriptor& shown = c.shown_as.empty() ? own : Row(c.shown_as);
    // Checks the declared result kind before any dialog is shown. Truth functions accept every
    // kind except None and ModalResult, because several kinds lead to a bool and MessageTruth
    // tells them apart later.
    switch (c.returns) {
      case kNothing:
        EXPECT_EQ(shown.result, TMessageResultKind::None);
        break;
      case kModal:
        EXPECT_EQ(shown.result, TMessageResultKind::ModalResult);
        break;
      case kTruth:
        EXPECT_NE(shown.result, TMessageResultKind::None);
        EXPECT_NE(shown.result, TMessageResultKind::ModalResult);
        break;
    }
    // Each answer is fed in whether or not the row offers that button, so a function is also tried
    // with answers its dialog could not normally produce, such as mrNo for a message that has only
    // OK.
    for (TModalResult answer : {mrOk, mrYes, mrNo, mrCancel}) {
      SCOPED_TRACE(answer);
      // A new service for each answer keeps the request count at one per call; sharing one across
      // the four answers would let the requests pile up.
      ScriptedDialogService service;
      service.QueueAnswer(answer);
      const int result = c.call();
      const auto requests = service.Requests();
      ASSERT_EQ(requests.size(), 1u);
      ExpectShownAsDescribed(requests[0], shown, c.help.value_or(own.help_context));
      if (c.returns == kModal) {
        // A modal function has to pass the button through untouched.
        EXPECT_EQ(result, answer);
      } else if (c.returns == kTruth) {
        // The kind is taken from the row that is shown, not from the function's own row:
        // OmitUntaggedWordsQ is judged by the result kind of AreYouSureYouWantTo. MessageTruth
        // supplies the expected value, so this proves agreement with that helper, while the
        // literal results in the sample test pin what the helper's answers should be.
        EXPECT_EQ(result, int(MessageTruth(shown.result, answer)));
      }
    }
  }
  std::set<std::string_view> rows;
  for (const TMessageDescriptor& d : SuiteMessageDescriptors()) rows.insert(d.name);
  // Comparing the sets catches a row that has no call above. The opposite mistake, a call that
  // names no row, has already thrown in Row(). Duplicate names collapse in a set and are left to
  // RowsAreConsistent.
  EXPECT_EQ(covered, rows);
}

// Some messages only inform, and their bool is fixed by the function instead of by the user.
// Callers may rely on that value, so it has to hold for mrOk, for mrCancel and for mrNone alike.
TEST_F(MessageTest, ConstantResultsIgnoreTheButtonPressed) {
  const std::function<bool()> always_false[] = {
      [] { return StoppedWhenProcessingX(kForm, u"a"); },
      [] { return FailedToRead(kForm, u"a"); },
      [] { return FailedToRename(kForm, u"a", u"b"); },
  };
  const std::function<bool()> always_true[] = {
      [] { return CantEditThisColumnOfData(kForm, 1, u"x"); },
      [] { return InvalidNumber(kForm, u"x"); },
      [] { return NoProblem(kForm); },
  };
  for (TModalResult answer : {mrOk, mrCancel, mrNone}) {
    ScriptedDialogService service;
    // One answer for each call below, three functions in each of the two lists. Adding a function
    // to either list means raising this count.
    for (int i = 0; i < 6; ++i) service.QueueAnswer(answer);
    for (const auto& f : always_false) EXPECT_FALSE(f()) << answer;
    for (const auto& f : always_true) EXPECT_TRUE(f()) << answer;
  }
}

// Covers messages whose wording depends on their arguments. For FailedToFind, a name of three
// spaces counts as no name, just like an empty one. For NFilesPresentOnDisk, a count of zero is
// decided before equality: 3 of 3 gives "All 3 files", 2 of 3 gives "Only 2 of the 3", but 0 of 0
// gives the no-files text although both numbers are equal.
TEST_F(MessageTest, TextsChosenAtRunTime) {
  struct Case {
    const char* name;
    // The function's result is dropped on purpose; only the text of the request matters in this
    // test.
    std::function<void()> call;
    WideString text;
  } cases[] = {
      {"FailedToFind named", [] { FailedToFind(kForm, u"a.txt"); },
       u"Couldn't find the file a.txt."},
      {"FailedToFind blank", [] { FailedToFind(kForm, u"   "); },
       WideString(_CVNoFileSpecifiedPleaseChooseOne)},
      {"FailedToFind empty", [] { FailedToFind(kForm, u""); },
       WideString(_CVNoFileSpecifiedPleaseChooseOne)},
      {"NFilesPresentOnDisk all", [] { NFilesPresentOnDisk(kForm, 3, 3); },
       u"All 3 files are present on disk."},
      {"NFilesPresentOnDisk some", [] { NFilesPresentOnDisk(kForm, 2, 3); },
       u"Only 2 of the 3 files are present on disk."},
      {"NFilesPresentOnDisk none", [] { NFilesPresentOnDisk(kForm, 0, 3); },
       WideString(_CVNoFilesPresentOnDisk)},
      {"NFilesPresentOnDisk none of none", [] { NFilesPresentOnDisk(kForm, 0, 0); },
       WideString(_CVNoFilesPresentOnDisk)},
      {"CouldntDoDetailedConsistencyOn",
       [] {
         // The %s inside the file name has to appear literally in the message, and the entries are
         // expected in the order they were added, each followed by a carriage return.
         TMyStreamableStringlist files;
         files.Add(u"a%s.txt");
         files.Add(u"b.txt");
         CouldntDoDetailedConsistencyOn(kForm, files);
       },
       u"Couldn't process:\ra%s.txt\rb.txt\r(different languages)"},
      {"DoYouWantToSave list types",
       [] {
         // With list types set, the message names those types and leaves out the name argument,
         // which is why "ignored" is missing from the expected text. With an empty set, as in the
         // sample test, the name is used instead and gives "Save my list?".
         TListTypeSet types;
         types.set(lt_word_list).set(lt_concordance);
         DoYouWantToSave(kForm, u"ignored", types);
       },
       u"Save " + list_type_as_string(lt_word_list) + u", " + list_type_as_string(lt_concordance) +
           u" modified?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No answer is queued, because whatever the service replies has no influence on the text being
    // checked.
    ScriptedDialogService service;
    c.call();
    const auto requests = service.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(Utf16ToUtf8(requests[0].text), Utf16ToUtf8(c.text));
  }
}

// With neither a name nor a list type there is nothing to ask about, so the function returns false
// without opening a dialog. A caller therefore cannot read false as proof that the user declined.
TEST_F(MessageTest, DoYouWantToSaveWithNothingNamedShowsNothing) {
  ScriptedDialogService service;
  EXPECT_FALSE(DoYouWantToSave(kForm, u"", TListTypeSet()));
  EXPECT_TRUE(service.Requests().empty());
}

TEST_F(MessageTest, ChoosingTextFilesForOKReportsItShowed) {
  ScriptedDialogService service;
  service.QueueAnswer(mrCancel);
  // Starts false so that the true checked below can only have been stored by the call. The out
  // argument reports that the question was shown, not that it was accepted: it is expected to be
  // true even though the answer is mrCancel.
  bool shown = false;
  EXPECT_EQ(ChoosingTextFilesForOK(kForm, tool_concordance, shown), mrCancel);
  EXPECT_TRUE(shown);
  const auto requests = service.Requests();
  ASSERT_EQ(requests.size(), 1u);
  // The tool name comes from Tool_Name instead of a literal, so renaming the tool does not break
  // this check, while a change to the surrounding sentence does.
  EXPECT_EQ(requests[0].text, u"You are choosing texts for the " + Tool_Name(tool_concordance) +
                                  u" tool.\rEach tool can have its own choice of texts.");
  EXPECT_EQ(requests[0].default_button, mbOK);
}

// Lets the time run out on messages that close themselves. A time-out alone does not imply holding
// the busy flag: SavedOK and UseLayoutToMoveAnyColumns time out without it, while ClipboardHasText
// and XLSXReadNotImplemented hold it as long as they are on screen.
TEST_F(MessageTest, SelfClosingMessagesTimeOutAndHoldTheBusyFlag) {
  struct Case {
    const char* name;
    std::function<void()> call;
    int timeout_seconds;
    bool holds_busy;
  } cases[] = {
      {"SavedOK", [] { SavedOK(kForm, u"a.lst"); }, 8, false},
      {"ClipboardHasText", [] { ClipboardHasText(kForm); }, 10, true},
      {"XLSXReadNotImplemented", [] { XLSXReadNotImplemented(kForm); }, 10, true},
      {"UseLayoutToMoveAnyColumns", [] { UseLayoutToMoveAnyColumns(kForm); }, 10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Needed on every pass, because the previous case is expected to leave the flag set. Without
    // the reset, a message that failed to time out would still pass the check below.
    Global_TimedOut = false;
    bool busy_while_showing = false;
    // This handler runs while the message function is waiting for its dialog, which makes it the
    // only place where the busy flag can be observed as held.
    ScriptedDialogService service([&](const DialogRequest&) {
      busy_while_showing = Global_ErrorMessageBusy.load();
      // Ticks until the dialog reports that it is no longer running. The limit of 100 keeps a
      // dialog that fails to time out from hanging the test; the missing Global_TimedOut then
      // shows the failure.
      for (int i = 0; i < 100 && TickShowingDialog(); ++i) {
      }
      return DialogAnswer{mrOk, false, false};
    });
    c.call();
    ASSERT_EQ(service.Requests().size(), 1u);
    EXPECT_EQ(service.Requests()[0].timeout_ms, c.timeout_seconds * 1000);
    // The time-out is reported through the global flag, even though the handler itself answers
    // mrOk.
    EXPECT_TRUE(Global_TimedOut);
    EXPECT_EQ(busy_while_showing, c.holds_busy);
    // The flag has to be free again once the call returns, whether or not this message took it;
    // left set, it would hold up the next message that waits for it.
    EXPECT_FALSE(Global_ErrorMessageBusy.load());
  }
}

TEST_F(MessageTest, CollocateQuestionReportsItsOwnTimeOut) {
  ScriptedDialogService service([](const DialogRequest&) {
    // Supplies the ticks after which the message is expected to have timed out. The handler then
    // answers mrYes, so the test can tell a time-out from a real Yes.
    for (int i = 0; i < 5; ++i) TickShowingDialog();
    return DialogAnswer{mrYes, false, false};
  });
  bool timed_out = false;
  // False is expected despite the mrYes answer, together with timed_out set. A caller has to look
  // at timed_out before taking false to mean that the user chose a new concordance.
  EXPECT_FALSE(OKToHighlightCollocateInConcordance(kForm, u"bank", u"L1", u"river", timed_out));
  EXPECT_TRUE(timed_out);
  EXPECT_FALSE(Global_TimedOut);  // the out argument takes the flag's place
  ASSERT_EQ(service.Requests().size(), 1u);
  const DialogRequest r = service.Requests()[0];
  EXPECT_EQ(r.text,
            u"Re bank in L1 context of river\rDo you want to show it in the existing concordance "
            u"(Yes) or "
            u"compute a new concordance (No)?");
  EXPECT_EQ(r.caption, _CVCollocates);
  EXPECT_EQ(r.help_context, 4930);
  EXPECT_TRUE(r.offers_never_show);
}

TEST_F(MessageTest, BusyMessagesWaitForTheFlagToClear) {
  // Stands in for another message already on screen. It has to be set before the call, so that the
  // new message finds the flag taken and has to wait.
  Global_ErrorMessageBusy = true;
  int yields = 0;
  // Captures nothing and reaches the counter through the data pointer, so the hook can be handed
  // over as a plain callback plus its data. Clearing the flag here is what lets the wait end, as
  // nothing else in this test does so.
  auto clear_on_yield = [](void* data) {
    ++*static_cast<int*>(data);
    Global_ErrorMessageBusy = false;
  };
  // The old hook is kept so it can be put back. The installed one holds the address of the local
  // yields, so it must not stay in place after this function returns.
  const AYieldProcessProc previous = SetYieldProcessProc({clear_on_yield, &yields});
  bool busy_while_showing = false;
  ScriptedDialogService service([&](const DialogRequest&) {
    busy_while_showing = Global_ErrorMessageBusy.load();
    return DialogAnswer{mrOk, false, false};
  });
  ClipboardHasPicture(kForm);
  SetYieldProcessProc(previous);
  // One yield is enough: the first one clears the flag, and the message has to notice that without
  // yielding again.
  EXPECT_EQ(yields, 1);
  // The flag was cleared by the hook, so finding it set here shows that the message took it for
  // itself after the wait. It is expected to be released again once the call is over.
  EXPECT_TRUE(busy_while_showing);
  EXPECT_FALSE(Global_ErrorMessageBusy.load());
}

TEST_F(MessageTest, HelpHandlerIsTheGlobalOne) {
  int calls = 0;
  // Global_HelpProc is replaced by a lambda that refers to the local calls, so the saved handler
  // has to be put back before this function ends, or a later help click would use a dangling
  // reference.
  const THelpEvent saved = Global_HelpProc;
  Global_HelpProc = [&](HWND) { ++calls; };
  ScriptedDialogService service([](const DialogRequest&) {
    ClickShowingDialogHelp();
    // Checked inside the handler, while the dialog is still open: clicking help has to leave the
    // message's own help context in the global, where a help handler can read it, since the
    // handler receives only a window handle.
    EXPECT_EQ(Global_MessageHelpCtx, 3640);
    return DialogAnswer{mrOk, false, false};
  });
  NoConcordanceEntriesFound(kForm);
  Global_HelpProc = saved;
  EXPECT_EQ(calls, 1);
}

TEST_F(MessageTest, FormNoneLeavesAStaleTimedOutFlagAlone) {
  // Simulates an earlier message that timed out and whose flag was not reset. Called with 0 in
  // place of a form, the function has to take its result from the mrNo answer and leave the flag
  // as it found it, so code that reads Global_TimedOut after such a call may be seeing an older
  // message's time-out.
  Global_TimedOut = true;
  ScriptedDialogService service;
  service.QueueAnswer(mrNo);
  EXPECT_FALSE(DoYouWantToSave(0, u"list", TListTypeSet()));  // a stale flag is no time-out
  EXPECT_TRUE(Global_TimedOut);
}

}  // namespace
}  // namespace cv7
