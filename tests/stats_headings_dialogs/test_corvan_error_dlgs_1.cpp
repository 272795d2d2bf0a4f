#include <gtest/gtest.h>

#include <functional>
#include <set>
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

namespace cv7 {
namespace {

constexpr HWND kForm = 0x4321;

class HookedService : public IDialogService {
 public:
  using Hook = std::function<DialogAnswer(const DialogRequest&)>;
  explicit HookedService(Hook hook) : hook_(std::move(hook)) { previous_ = SetDialogService(this); }
  ~HookedService() override { SetDialogService(previous_); }
  DialogAnswer Show(const DialogRequest& request) override {
    requests.push_back(request);
    return hook_(request);
  }
  std::vector<DialogRequest> requests;

 private:
  Hook hook_;
  IDialogService* previous_ = nullptr;
};

// Keeps the dialog globals of one test away from the others.
class MessageTest : public testing::Test {
 protected:
  void SetUp() override {
    saved_folder_ = Global_user_ReadWrite_folder;
    Global_user_ReadWrite_folder.clear();  // no never-show markers
    Global_TimedOut = false;
    Global_ErrorMessageBusy = false;
  }
  void TearDown() override {
    Global_user_ReadWrite_folder = saved_folder_;
    Global_TimedOut = false;
    Global_ErrorMessageBusy = false;
  }
  WideString saved_folder_;
};

// --- the table ------------------------------------------------------------------------

TEST(SuiteMessageTable, RowsAreConsistent) {
  std::set<std::string_view> names;
  for (const TMessageDescriptor& d : SuiteMessageDescriptors()) {
    SCOPED_TRACE(std::string(d.name));
    EXPECT_TRUE(names.insert(d.name).second) << "duplicate name";
    EXPECT_FALSE(d.buttons.Empty());
    EXPECT_TRUE(!d.default_button || d.buttons.Contains(*d.default_button));
    EXPECT_TRUE(!d.never_show || d.timeout_seconds > 0);
    EXPECT_TRUE(!d.waits_for_busy || d.never_show);
    EXPECT_EQ(FindSuiteMessageDescriptor(d.name), &d);
  }
  EXPECT_EQ(FindSuiteMessageDescriptor("NoSuchMessage"), nullptr);
}

// --- a sample of messages ------------------------------------------------------------------

struct SampleCase {
  const char* name;
  std::function<int()> call;  // bool results answer 0 / 1
  WideString text;
  TMsgDlgType kind;
  TMsgDlgButtons buttons;
  TMsgDlgBtn default_button;
  int help_context;
  WideString caption;
  TModalResult answer;
  int expected;
};

TEST_F(MessageTest, SampleMessagesShowTheirRowAndAnswerTheirResultKind) {
  using enum TMsgDlgType;
  const WideString wordlist = Tool_Name(tool_wordlist);
  const SampleCase cases[] = {
      {"UseCustomSortForLanguage",
       [] { return int(UseCustomSortForLanguage(kForm, u"Welsh")); },
       u"Use a custom sort order for Welsh?",
       mtConfirmation,
       {mbYes, mbNo, mbHelp},
       mbYes,
       5520,
       u"",
       mrYes,
       1},
      {"UseCustomSortForLanguage/No",
       [] { return int(UseCustomSortForLanguage(kForm, u"Welsh")); },
       u"Use a custom sort order for Welsh?",
       mtConfirmation,
       {mbYes, mbNo, mbHelp},
       mbYes,
       5520,
       u"",
       mrNo,
       0},
      {"AreYouSureYouWantTo",
       [] { return int(AreYouSureYouWantTo(kForm, u"zap 100%s", 4242)); },
       u"Are you sure you want to zap 100%s?",
       mtConfirmation,
       {mbYes, mbNo, mbHelp},
       mbYes,
       4242,
       u"",
       mrYes,
       1},
      {"RefCorpusAndKWMismatch",
       [] { return RefCorpusAndKWMismatch(kForm, u"study.lst", 12.0f, 345.0f); },
       u"study.lst: only 12 of 345 words were found in the reference corpus word list, so the two "
       u"lists may not "
       u"be compatible. Continue?",
       mtWarning,
       {mbYes, mbNo, mbHelp},
       mbYes,
       3470,
       u"",
       mrNo,
       mrNo},
      {"MenuShortcutAlreadyInUse",
       [] { return MenuShortcutAlreadyInUse(kForm, u"Ctrl+S", u"Save", u"Sort"); },
       u"The shortcut Ctrl+S for \"Save\" is already in use by \"Sort\".",
       mtWarning,
       {mbOK, mbHelp},
       mbOK,
       4440,
       u"",
       mrOk,
       mrOk},
      {"FailedToFindIni",
       [] { return FailedToFindIni(kForm, u"/x/defaults.ini"); },
       u"Defaults file\rCouldn't find /x/defaults.ini.",
       mtInformation,
       {mbOK, mbCancel, mbHelp},
       mbCancel,
       3390,
       u"",
       mrCancel,
       mrCancel},
      {"FailedToSave",
       [] { return (FailedToSave(kForm, u"/x/a.lst"), 0); },
       u"Failed to save\r\"/x/a.lst\"",
       mtInformation,
       {mbOK, mbHelp},
       mbOK,
       3350,
       u"",
       mrOk,
       0},
      {"WrongToolForFile",
       [] { return int(WrongToolForFile(kForm, u"a.kws", tool_wordlist)); },
       u"a.kws\rhas to be opened with\r" + wordlist,
       mtInformation,
       {mbOK},
       mbOK,
       0,
       u"",
       mrOk,
       1},
      {"CantEditThisColumnOfData",
       [] { return int(CantEditThisColumnOfData(kForm, 3, u"Freq.")); },
       u"Column 3 can't be edited.\r(Freq.)",
       mtInformation,
       {mbOK, mbHelp},
       mbOK,
       1300,
       u"",
       mrCancel,
       1},
      {"TwoNumbersAndComma",
       [] { return int(TwoNumbersAndComma(kForm, u"3;4", u",")); },
       u"\"3;4\" isn't two valid numbers separated by \",\".",
       mtWarning,
       {mbOK, mbHelp},
       mbOK,
       3790,
       u"",
       mrOk,
       1},
      {"OKtoDelete",
       [] { return int(OKtoDelete(kForm, u"notes")); },
       u"OK to delete notes?",
       mtConfirmation,
       {mbOK, mbCancel},
       mbCancel,
       0,
       u"",
       mrOk,
       1},
      {"OKtoDeleteDir",
       [] { return int(OKtoDeleteDir(kForm, u"/data")); },
       u"OK to delete /data and all its subfolders?",
       mtConfirmation,
       {mbOK, mbCancel},
       mbCancel,
       0,
       u"",
       mrCancel,
       0},
      {"InsertBrackets",
       [] { return int(InsertBrackets(kForm, u"a+b*c")); },
       u"Insert brackets: a+b*c?",
       mtConfirmation,
       {mbYes, mbNo},
       mbYes,
       1270,
       u"",
       mrYes,
       1},
      {"UnMatchedBracketInX",
       [] { return int(UnMatchedBracketInX(kForm, u"(a+b")); },
       u"Unmatched bracket in (a+b.",
       mtError,
       {mbOK, mbHelp},
       mbOK,
       1270,
       u"",
       mrOk,
       1},
      {"FileHasHolesSoSkipIt",
       [] { return FileHasHolesSoSkipIt(kForm, u"t.txt", 1024, u"abc"); },
       u"t.txt\rhas holes at about byte 1024.\rContext: \"abc\"\rSkip it?",
       mtConfirmation,
       {mbYes, mbNo, mbCancel, mbNoToAll, mbYesToAll, mbHelp},
       mbYes,
       3380,
       u"",
       mrYesToAll,
       mrYesToAll},
      {"CopyIniAndOtherFilesToo",
       [] { return int(CopyIniAndOtherFilesToo(kForm, u"/a", u"/b")); },
       u"Copy the settings files from /a to /b too?",
       mtConfirmation,
       {mbYes, mbNo, mbHelp},
       mbYes,
       1600,
       u"",
       mrNo,
       0},
      {"NoTextsChosenSoUseThese",
       [] { return int(NoTextsChosenSoUseThese(kForm, u"k.kws", 3.0f)); },
       u"You have 3 texts chosen.\rUse the 3 files that k.kws is based on?",
       mtConfirmation,
       {mbYes, mbNo, mbHelp},
       mbYes,
       1310,
       u"",
       mrYes,
       1},
      {"CantFindOneOfTheFiles",
       [] { return int(CantFindOneOfTheFiles(kForm, u"a.txt", 2, 10)); },
       u"Couldn't find one of the files: a.txt\r(message 2 of a maximum of 10)",
       mtInformation,
       {mbOK, mbHelp},
       mbOK,
       3810,
       u"",
       mrOk,
       1},
      {"NoWordsIn",
       [] { return NoWordsIn(kForm, u"x.txt", 0); },
       u"0 valid words found in x.txt.",
       mtWarning,
       {mbOK},
       mbOK,
       0,
       u"",
       mrOk,
       mrOk},
      {"JoinClusters",
       [] { return JoinClusters(kForm); },
       u"Join clusters?",
       mtConfirmation,
       {mbCancel, mbYesToAll, mbHelp},
       mbYesToAll,
       5270,
       u"",
       mrYesToAll,
       mrYesToAll},
      {"CantSortOnContextWord/OK",
       [] { return int(CantSortOnContextWord(kForm)); },
       u"Can't sort on the context word: no context word was specified.",
       mtInformation,
       {mbOK, mbHelp},
       mbOK,
       2140,
       u"",
       mrOk,
       0},
      {"CantSortOnContextWord/Cancel",
       [] { return int(CantSortOnContextWord(kForm)); },
       u"Can't sort on the context word: no context word was specified.",
       mtInformation,
       {mbOK, mbHelp},
       mbOK,
       2140,
       u"",
       mrCancel,
       1},
      {"NoMatchList",
       [] { return NoMatchList(kForm); },
       u"Please load a match list file first.",
       mtInformation,
       {mbOK, mbHelp},
       mbOK,
       1330,
       u"",
       mrOk,
       mrOk},
      {"InformationMessage",
       [] { return InformationMessage(kForm, u"100% done %s", 77); },
       u"100% done %s",
       mtInformation,
       {mbOK, mbHelp},
       mbOK,
       77,
       u"",
       mrOk,
       mrOk},
      {"UnderMaintenance",
       [] { return UnderMaintenance(kForm, u"plotting"); },
       u"Sorry, plotting is under maintenance.",
       mtInformation,
       {mbOK, mbHelp},
       mbOK,
       3910,
       u"",
       mrOk,
       mrOk},
      {"OmitUntaggedWordsQ",
       [] { return int(OmitUntaggedWordsQ(kForm)); },
       u"Are you sure you want to omit any untagged words?",
       mtConfirmation,
       {mbYes, mbNo, mbHelp},
       mbYes,
       6090,
       u"",
       mrYes,
       1},
      {"LimitedRoomOnDProceed",
       [] { return LimitedRoomOnDProceed(kForm, 4000000000u, u"/mnt"); },
       u"Only 4000000000 MB of space left on drive /mnt. Proceed?",
       mtWarning,
       {mbYes, mbCancel},
       mbCancel,
       0,
       u"",
       mrCancel,
       mrCancel},
      {"CantComputeKWSIfDifferentLanguages",
       [] { return int(CantComputeKWSIfDifferentLanguages(kForm)); },
       u"Cannot compute key words when the languages differ.",
       mtInformation,
       {mbOK, mbHelp},
       mbOK,
       4480,
       u"",
       mrCancel,
       1},
      {"FailedToInstall/found",
       [] { return (FailedToInstall(kForm, 5, true), 0); },
       u"Installation failed (error 5): the installer found the right place.",
       mtError,
       {mbOK, mbHelp},
       mbOK,
       1110,
       u"",
       mrOk,
       0},
      {"FailedToInstall/not found",
       [] { return (FailedToInstall(kForm, 5, false), 0); },
       u"Installation failed (error 5): the installer did not find the right place.",
       mtError,
       {mbOK, mbHelp},
       mbOK,
       1110,
       u"",
       mrOk,
       0},
      {"DoYouWantToSave",
       [] { return int(DoYouWantToSave(kForm, u"my list", TListTypeSet())); },
       u"Save my list?",
       mtConfirmation,
       {mbYes, mbNo, mbHelp},
       mbYes,
       1410,
       WideString(_CVSaving),
       mrYes,
       1},
  };
  for (const SampleCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedDialogService service;
    service.QueueAnswer(c.answer);
    EXPECT_EQ(c.call(), c.expected);
    const auto requests = service.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const DialogRequest& r = requests[0];
    EXPECT_EQ(Utf16ToUtf8(r.text), Utf16ToUtf8(c.text));
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.buttons, c.buttons);
    EXPECT_EQ(r.default_button, c.default_button);
    EXPECT_EQ(r.help_context, c.help_context);
    EXPECT_EQ(r.caption, c.caption);
    EXPECT_EQ(r.owner, kForm);
    EXPECT_EQ(r.timeout_ms, 0);
    EXPECT_FALSE(r.offers_never_show);
  }
}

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
    for (int i = 0; i < 6; ++i) service.QueueAnswer(answer);
    for (const auto& f : always_false) EXPECT_FALSE(f()) << answer;
    for (const auto& f : always_true) EXPECT_TRUE(f()) << answer;
  }
}

TEST_F(MessageTest, TextsChosenAtRunTime) {
  struct Case {
    const char* name;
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
         TMyStreamableStringlist files;
         files.Add(u"a%s.txt");
         files.Add(u"b.txt");
         CouldntDoDetailedConsistencyOn(kForm, files);
       },
       u"Couldn't process:\ra%s.txt\rb.txt\r(different languages)"},
      {"DoYouWantToSave list types",
       [] {
         TListTypeSet types;
         types.set(lt_word_list).set(lt_concordance);
         DoYouWantToSave(kForm, u"ignored", types);
       },
       u"Save " + list_type_as_string(lt_word_list) + u", " + list_type_as_string(lt_concordance) +
           u" modified?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedDialogService service;
    c.call();
    const auto requests = service.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(Utf16ToUtf8(requests[0].text), Utf16ToUtf8(c.text));
  }
}

TEST_F(MessageTest, DoYouWantToSaveWithNothingNamedShowsNothing) {
  ScriptedDialogService service;
  EXPECT_FALSE(DoYouWantToSave(kForm, u"", TListTypeSet()));
  EXPECT_TRUE(service.Requests().empty());
}

TEST_F(MessageTest, ChoosingTextFilesForOKReportsItShowed) {
  ScriptedDialogService service;
  service.QueueAnswer(mrCancel);
  bool shown = false;
  EXPECT_EQ(ChoosingTextFilesForOK(kForm, tool_concordance, shown), mrCancel);
  EXPECT_TRUE(shown);
  const auto requests = service.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].text, u"You are choosing texts for the " + Tool_Name(tool_concordance) +
                                  u" tool.\rEach tool can have its own choice of texts.");
  EXPECT_EQ(requests[0].default_button, mbOK);
}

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
    Global_TimedOut = false;
    bool busy_while_showing = false;
    HookedService service([&](const DialogRequest&) {
      busy_while_showing = Global_ErrorMessageBusy.load();
      for (int i = 0; i < 100 && TickShowingDialog(); ++i) {
      }
      return DialogAnswer{mrOk, false, false};
    });
    c.call();
    ASSERT_EQ(service.requests.size(), 1u);
    EXPECT_EQ(service.requests[0].timeout_ms, c.timeout_seconds * 1000);
    EXPECT_TRUE(Global_TimedOut);
    EXPECT_EQ(busy_while_showing, c.holds_busy);
    EXPECT_FALSE(Global_ErrorMessageBusy.load());
  }
}

TEST_F(MessageTest, CollocateQuestionReportsItsOwnTimeOut) {
  HookedService service([](const DialogRequest&) {
    for (int i = 0; i < 5; ++i) TickShowingDialog();
    return DialogAnswer{mrYes, false, false};
  });
  bool timed_out = false;
  EXPECT_FALSE(OKToHighlightCollocateInConcordance(kForm, u"bank", u"L1", u"river", timed_out));
  EXPECT_TRUE(timed_out);
  EXPECT_FALSE(Global_TimedOut);  // the out argument takes the flag's place
  ASSERT_EQ(service.requests.size(), 1u);
  const DialogRequest& r = service.requests[0];
  EXPECT_EQ(r.text,
            u"Re bank in L1 context of river\rDo you want to show it in the existing concordance "
            u"(Yes) or "
            u"compute a new concordance (No)?");
  EXPECT_EQ(r.caption, _CVCollocates);
  EXPECT_EQ(r.help_context, 4930);
  EXPECT_TRUE(r.offers_never_show);
}

TEST_F(MessageTest, BusyMessagesWaitForTheFlagToClear) {
  Global_ErrorMessageBusy = true;
  int yields = 0;
  auto clear_on_yield = [](void* data) {
    ++*static_cast<int*>(data);
    Global_ErrorMessageBusy = false;
  };
  const AYieldProcessProc previous = SetYieldProcessProc({clear_on_yield, &yields});
  bool busy_while_showing = false;
  HookedService service([&](const DialogRequest&) {
    busy_while_showing = Global_ErrorMessageBusy.load();
    return DialogAnswer{mrOk, false, false};
  });
  ClipboardHasPicture(kForm);
  SetYieldProcessProc(previous);
  EXPECT_EQ(yields, 1);
  EXPECT_TRUE(busy_while_showing);
  EXPECT_FALSE(Global_ErrorMessageBusy.load());
}

TEST_F(MessageTest, HelpHandlerIsTheGlobalOne) {
  int calls = 0;
  const THelpEvent saved = Global_HelpProc;
  Global_HelpProc = [&](HWND) { ++calls; };
  HookedService service([](const DialogRequest&) {
    ClickShowingDialogHelp();
    EXPECT_EQ(Global_MessageHelpCtx, 3640);
    return DialogAnswer{mrOk, false, false};
  });
  NoConcordanceEntriesFound(kForm);
  Global_HelpProc = saved;
  EXPECT_EQ(calls, 1);
}

TEST_F(MessageTest, FormNoneLeavesAStaleTimedOutFlagAlone) {
  Global_TimedOut = true;
  ScriptedDialogService service;
  service.QueueAnswer(mrNo);
  EXPECT_FALSE(DoYouWantToSave(0, u"list", TListTypeSet()));  // a stale flag is no time-out
  EXPECT_TRUE(Global_TimedOut);
}

}  // namespace
}  // namespace cv7
