/*
 * Checks the list of installed languages, the opening of files in a text editor, and the attaching
 * and detaching of settings. The language tests use a hand-made locale table first, then the
 * platform's own locales, and then query the shared list from several threads at once. The editor
 * test installs its own opener and inspects what it is handed. The settings tests change
 * process-wide values such as the current tool, the window handle and the log name, so a fixture
 * saves and restores them, and the log name is judged by what ends up in the log file.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "list_foundation/language_details_u.h"
#include "list_foundation/settings_attach.h"
#include "list_foundation/text_editor_open.h"
#include "platform/collation.h"
#include "platform/locales.h"
#include "platform/unicode.h"
#include "suite/general/font_basics_u.h"
#include "suite/general/log_entries.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/my_types.h"
#include "suite/settings/ravelbank.h"
#include "tests/support/test_folder.h"

namespace cv7 {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps line ends as they were written. A file that cannot be opened gives an empty
// string, which WritesTo relies on when no log was made.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// --- languages ----------------------------------------------------------------

TEST(InstalledLanguages, ShortenedNames) {
  // Text from a bracket or comma onwards is expected to go, along with outer spaces; without
  // either mark the name stays whole, as with the unbracketed Norwegian Bokmål.
  const std::vector<std::pair<const char16_t*, const char16_t*>> cases = {
      {u"Norwegian (Bokmål)", u"Norwegian"}, {u"Chinese, Traditional", u"Chinese"},
      {u"  English ", u"English"},          {u"Norwegian Bokmål", u"Norwegian Bokmål"},
      {u"", u""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(ShortenedLanguageName(in), out);
}

TEST(InstalledLanguages, OneEntryPerLanguage) {
  const std::vector<TSystemLocale> locales = {
      {0x0409, u"English", true},           {0x0809, u"English", true},
      {0x0407, u"German", true},            {0x0C07, u"german", true},
      {0x0414, u"Norwegian (Bokmål)", false}, {0x0814, u"Norwegian (Nynorsk)", false},
      {0x7777, u"", false},                 {0x041D, u"Swedish", true},
  };
  // The second argument settles which of several locales a language keeps: German gets 0x0C07
  // although 0x0407 comes first, while English keeps its first, 0x0409. The name keeps the first
  // spelling, German rather than german.
  TAllInstalledLanguages langs(locales, 0x0C07);
  EXPECT_EQ(langs.all_LCIDS, (std::vector<LCID>{0x0409, 0x0809, 0x0407, 0x0C07, 0x0414, 0x0814, 0x7777, 0x041D}));
  // Eight locale ids give four names: English, German and Norwegian each merge two, and the
  // nameless 0x7777 appears among the ids only.
  EXPECT_EQ(langs.Names(), (std::vector<WideString>{u"English", u"German", u"Norwegian", u"Swedish"}));
  EXPECT_FALSE(langs.Modificado);

  struct Expected {
    const char16_t* name;
    LCID lcid;
    Byte preference;
  };
  for (const Expected& e : {Expected{u"English", 0x0409, 1}, Expected{u"German", 0x0C07, 1},
                            Expected{u"Norwegian", 0x0414, 0}, Expected{u"Swedish", 0x041D, 1}}) {
    const int i = langs.IndexOf(e.name);
    // Must stop the test on -1, since the cast to size_t below would turn it into a huge index.
    ASSERT_GE(i, 0) << langs.AllLanguagesCount();
    const TLanguageRecordHolder& h = *langs.ListOfAllNames()[static_cast<std::size_t>(i)].holder;
    EXPECT_EQ(h.details.LanguageName(), e.name);
    EXPECT_EQ(h.details.LocaleId(), e.lcid);
    EXPECT_EQ(h.details.Preference(), e.preference);
    EXPECT_EQ(h.installed, e.preference == 1);
  }

  EXPECT_EQ(langs.IndexOf(u"GERMAN"), 1);
  fixed_lang_details_rec32 german;
  german.SetLanguageName(u"german");
  // The lower-case name still matches, and the second call answers false because the entry has
  // already gone.
  EXPECT_TRUE(langs.RemoveFromAvailable(german));
  EXPECT_FALSE(langs.RemoveFromAvailable(german));
  EXPECT_EQ(langs.Names(), (std::vector<WideString>{u"English", u"Norwegian", u"Swedish"}));
}

TEST(InstalledLanguages, FromThePlatform) {
  const TAllInstalledLanguages& langs = AllInstalledLanguages();
  EXPECT_EQ(langs.all_LCIDS, KnownLCIDs());
  const std::vector<WideString> names = langs.Names();
  ASSERT_GT(names.size(), 10u);
  const LocaleCollator& collator = CollatorFor(ResolveLCID(LOCALE_SYSTEM_DEFAULT), NORM_IGNORECASE);
  // Strictly less, so this checks the order and also that no two names are equal when case is
  // ignored.
  for (std::size_t i = 1; i < names.size(); ++i) EXPECT_LT(collator.Compare(names[i - 1], names[i]), 0);
  const int english = langs.IndexOf(u"English");
  ASSERT_GE(english, 0);
  const TLanguageRecordHolder& h = *langs.ListOfAllNames()[static_cast<std::size_t>(english)].holder;
  // Expects the user default locale to be an English one.
  EXPECT_EQ(h.details.LocaleId(), ResolveLCID(LOCALE_USER_DEFAULT));
  EXPECT_TRUE(h.installed);
  // The same list again: the order is fixed.
  EXPECT_EQ(TAllInstalledLanguages().Names(), names);
}

// Built on first use rather than at load: first queries from several
// threads share one list.
TEST(InstalledLanguages, FirstQueriesFromManyThreadsShareOneList) {
  // Drops any list that an earlier test built; otherwise the threads would just be handed that one
  // and the first build would go untested.
  FinaliseInstalledLanguages();
  std::vector<const TAllInstalledLanguages*> seen(8, nullptr);
  {
    // The threads join when this block ends, so all results are in before they are read. Each
    // thread writes only its own element and needs no lock; i is captured by value because the
    // loop goes on changing it.
    std::vector<std::jthread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&, i] { seen[i] = &AllInstalledLanguages(); });
  }
  for (const TAllInstalledLanguages* list : seen) EXPECT_EQ(list, seen.front());
  EXPECT_EQ(seen.front()->Names(), TAllInstalledLanguages().Names());
}

// --- text editor ----------------------------------------------------------------

TEST(TextEditor, HostOpenerDecides) {
  const TestFolder folder("text_editor");
  const fs::path file = folder / "notes.txt";
  // The temporary stream closes at the end of this statement, so the file is on disk before the
  // first call looks for it.
  std::ofstream(file) << "x";
  const WideString file_name = Utf8ToUtf16(file.string());

  struct Call {
    HWND owner;
    WideString file, folder;
  };
  std::vector<Call> calls;
  // The opener holds a reference to the local calls, so it must be replaced before the test
  // returns. The views are copied into strings because the records are read after the call has
  // ended.
  TTextEditorOpener previous = SetTextEditorOpener([&](HWND owner, WideView f, WideView folder) {
    calls.push_back({owner, WideString(f), WideString(folder)});
    return true;
  });
  // An existing file is passed on by name with an empty folder. A missing file or an empty name
  // still reaches the opener, but with an empty file and the folder instead.
  EXPECT_TRUE(OpenInNotepad(7, file_name, u"/data"));
  EXPECT_TRUE(OpenInNotepad(7, file_name + u".missing", u"/data"));
  EXPECT_TRUE(OpenInNotepad(7, u"", u"/data"));
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].owner, 7u);
  EXPECT_EQ(calls[0].file, file_name);
  EXPECT_EQ(calls[0].folder, u"");
  for (int i : {1, 2}) {
    EXPECT_EQ(calls[i].file, u"");
    EXPECT_EQ(calls[i].folder, u"/data");
  }

  // An exception from the host's opener must come back as false and not escape to the caller.
  SetTextEditorOpener([](HWND, WideView, WideView) -> bool { throw std::runtime_error("no editor"); });
  EXPECT_FALSE(OpenInNotepad(0, file_name, u""));
  SetTextEditorOpener({});
  EXPECT_FALSE(OpenInNotepad(0, file_name, u""));  // nothing is run without a host opener
  SetTextEditorOpener(std::move(previous));
  fs::remove(file);
}

// --- load and unload ---------------------------------------------------------------

// The program log's file name is checked by writing to it.
bool WritesTo(const fs::path& log) {
  // An older file has to go first, because the check below expects exactly the heading line and
  // the probe.
  fs::remove(log);
  const bool keeping = keeping_log;
  keeping_log = true;
  AddToLogFile(std::string_view("probe"), true);
  keeping_log = keeping;
  // If the log name was reset, nothing was written here, ReadAll gives an empty string and the
  // comparison fails.
  const bool written = ReadAll(log) == std::string(kLogFileFirstLine) + "probe\n";
  fs::remove(log);
  return written;
}

class SettingsAttach : public ::testing::Test {
 protected:
  void SetUp() override {
    tool_ = current_tool_var;
    shell_ = GetShellWnd();
    keeping_ = keeping_log;
  }
  void TearDown() override {
    // These are process-wide values, so whatever is not put back here would carry over into later
    // tests.
    SetShellWnd(shell_);
    SetLogFilename(WideView(u""));
    SetCurrentTool(tool_);
    SetupRavelbankSharing(tool_);
    SetLogFilename(fs::path());
    keeping_log = keeping_;
  }
  Byte tool_ = 0;
  HWND shell_ = 0;
  bool keeping_ = false;
  TestFolder folder_{"attach"};
};

TEST_F(SettingsAttach, ControllerWithoutWindowGetsDefaults) {
  struct Case {
    Byte tool;
    HWND shell;
    bool keeps_log_name;
  };
  const fs::path log = folder_ / "attach.log";
  // Only tool 4 with no window loses the log name. Registering window 99, or using tool 1, is
  // enough to keep it.
  for (const Case c : {Case{4, 0, false}, Case{4, 99, true}, Case{1, 0, true}}) {
    SetShellWnd(c.shell);
    // The two overloads set separate names: the empty path that follows does not undo the wide
    // name, as the cases that keep it still write to this log.
    SetLogFilename(WideView(Utf8ToUtf16(log.string())));
    SetLogFilename(fs::path());
    EXPECT_TRUE(AttachSettingsBuffer(c.tool));
    EXPECT_EQ(current_tool_var, c.tool);
    EXPECT_EQ(WritesTo(log), c.keeps_log_name) << int(c.tool) << " " << c.shell;
    EXPECT_EQ(GetShellWnd(), c.shell);  // a registered window is not a setting
  }
  SetLogFilename(log);
  SetShellWnd(0);
  SetLogFilename(WideView(u""));
  EXPECT_FALSE(AttachSettingsBuffer(200));  // refused: nothing reset, the log kept
  EXPECT_TRUE(WritesTo(log));
}

TEST_F(SettingsAttach, UnloadingLogsEachUnit) {
  const fs::path log = folder_ / "unload.log";
  // Both lists are built before the log is named, so only the unloading below can write to it.
  InitialiseFontLists();
  InitialiseInstalledLanguages();
  SetLogFilename(log);
  keeping_log = true;
  FinaliseFontLists();
  FinaliseInstalledLanguages();
  DetachSettingsBuffer();
  keeping_log = false;
  // The text follows the order of the three calls above, all on one line.
  EXPECT_EQ(ReadAll(log), std::string(kLogFileFirstLine) + "quit font_stuff, quit language_detailsU, quit TEXTBUF\n");
  EXPECT_GT(AllInstalledLanguages().AllLanguagesCount(), 0);  // built again on demand
}

}  // namespace
}  // namespace cv7
