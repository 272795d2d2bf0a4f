#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "list_foundation/font_basics_u.h"
#include "list_foundation/language_details_u.h"
#include "list_foundation/settings_attach.h"
#include "list_foundation/text_editor_open.h"
#include "platform/collation.h"
#include "platform/locales.h"
#include "platform/unicode.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/my_types.h"
#include "suite/settings/ravelbank.h"
#include "tests/support/test_folder.h"

namespace cv7 {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// --- fonts --------------------------------------------------------------------

TEST(FontLists, TableOfCharacterSets) {
  const TCharsetTable table = EmptyCharsetTable();
  const std::vector<std::pair<const char16_t*, int>> expected = {
      {u"Vietnamese symbols", 163},      {u"Korean Johab symbols", 130},   {u"Korean Hangeul symbols", 129},
      {u"Chinese Big 5 symbols", 136},   {u"Chinese GB 2312 symbols", 134}, {u"Japanese Shift-JIS symbols", 128},
      {u"Arabic symbols", 178},          {u"Greek symbols", 161},           {u"Cyrillic symbols", 204},
      {u"Eastern European symbols", 238}, {u"Baltic symbols", 186},         {u"Turkish symbols", 162},
      {u"Hebrew symbols", 177},          {u"Thai symbols", 222},            {u"Western European symbols", 0},
  };
  for (int i = 0; i < kCharsetCount; ++i) {
    EXPECT_EQ(table[i].nome, expected[i].first);
    EXPECT_EQ(table[i].n, expected[i].second);
    EXPECT_EQ(CharsetIndex(expected[i].second), i);
    EXPECT_FALSE(CharsetLanguages(i).empty());
    EXPECT_TRUE(table[i].fonts.empty());
    EXPECT_FALSE(table[i].installed);
  }
  for (const int unlisted : {1, 2, 77, 255, -1}) EXPECT_EQ(CharsetIndex(unlisted), kWesternEuropeanCharsetIndex);
  EXPECT_TRUE(CharsetLanguages(15).empty());
}

std::vector<TInstalledFontFace> SampleFaces() {
  return {
      {u"Zeta Sans", {"fr", "de", "el"}},
      {u"Zeta Sans", {"ru", "uk", "bg", "fr"}},  // another face of the same family
      {u"alpha Serif", {"de", "fr"}},
      {u"@Mincho", {"ja"}},                       // vertical variant
      {u"Mincho", {"ja"}},
      {u"Symbolic", {}},                          // covers no listed set
      {u"Partial Cyrillic", {"ru"}},              // not every Cyrillic language
      {u"Hangeul", {"ko"}},
      {u"ABC", {"fr", "de"}},
      {u"abc", {"fr", "de"}},
  };
}

TEST(FontLists, BuiltFromFaces) {
  const TCharsetTable table = BuildFontLists(SampleFaces());
  using Names = std::vector<WideString>;
  EXPECT_EQ(table[CharsetIndex(0)].fonts,
            (Names{u"ABC", u"abc", u"alpha Serif", u"Partial Cyrillic", u"Symbolic", u"Zeta Sans"}));
  EXPECT_EQ(table[CharsetIndex(161)].fonts, Names{u"Zeta Sans"});
  EXPECT_EQ(table[CharsetIndex(204)].fonts, Names{u"Zeta Sans"});
  EXPECT_EQ(table[CharsetIndex(128)].fonts, Names{u"Mincho"});
  EXPECT_EQ(table[CharsetIndex(129)].fonts, Names{u"Hangeul"});
  EXPECT_EQ(table[CharsetIndex(130)].fonts, Names{u"Hangeul"});
  for (const int empty : {163, 136, 134, 178, 238, 186, 162, 177, 222}) {
    EXPECT_TRUE(table[CharsetIndex(empty)].fonts.empty()) << empty;
    EXPECT_FALSE(table[CharsetIndex(empty)].installed) << empty;
  }
  EXPECT_TRUE(table[CharsetIndex(161)].installed);
}

void ExpectSortedWithoutDuplicates(const TCharsetTable& table) {
  const LocaleCollator& collator = CollatorFor(ResolveLCID(LOCALE_SYSTEM_DEFAULT), NORM_IGNORECASE);
  for (const charset_info& info : table) {
    EXPECT_EQ(info.installed, !info.fonts.empty()) << info.nome.size();
    for (std::size_t i = 1; i < info.fonts.size(); ++i) {
      const int c = collator.Compare(info.fonts[i - 1], info.fonts[i]);
      EXPECT_TRUE(c < 0 || (c == 0 && info.fonts[i - 1] < info.fonts[i]));
    }
    for (const WideString& name : info.fonts) EXPECT_FALSE(name.empty() || name.front() == u'@');
  }
}

TEST(FontLists, InstalledFontsAreSortedAndUnique) {
  const std::vector<TInstalledFontFace> faces = FontconfigFontFaces();
  ExpectSortedWithoutDuplicates(BuildFontLists(faces));
  ExpectSortedWithoutDuplicates(InstalledFontLists());
  // Every installed family lands in at least one list.
  for (const TInstalledFontFace& face : faces) {
    if (face.family.empty() || face.family.front() == u'@') continue;
    const bool listed = std::any_of(InstalledFontLists().begin(), InstalledFontLists().end(), [&](const charset_info& i) {
      return std::binary_search(i.fonts.begin(), i.fonts.end(), face.family, [](const WideString& a, const WideString& b) {
        const int c = CollatorFor(ResolveLCID(LOCALE_SYSTEM_DEFAULT), NORM_IGNORECASE).Compare(a, b);
        return c != 0 ? c < 0 : a < b;
      });
    });
    EXPECT_TRUE(listed);
  }
}

TEST(FontLists, InjectedSourceReplacesFontconfig) {
  int calls = 0;
  SetFontFaceSource([&] {
    ++calls;
    return SampleFaces();
  });
  EXPECT_EQ(FontsOfCharset(161), std::vector<WideString>{u"Zeta Sans"});
  EXPECT_EQ(FontsOfCharset(2), InstalledFontLists()[kWesternEuropeanCharsetIndex].fonts);
  InitialiseFontLists();
  EXPECT_EQ(calls, 1);  // built once
  SetFontFaceSource([]() -> std::vector<TInstalledFontFace> { throw std::runtime_error("no fonts"); });
  EXPECT_FALSE(InstalledFontLists()[kWesternEuropeanCharsetIndex].installed);
  SetFontFaceSource({});
}

// --- languages ----------------------------------------------------------------

TEST(InstalledLanguages, ShortenedNames) {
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
  TAllInstalledLanguages langs(locales, 0x0C07);
  EXPECT_EQ(langs.all_LCIDS, (std::vector<LCID>{0x0409, 0x0809, 0x0407, 0x0C07, 0x0414, 0x0814, 0x7777, 0x041D}));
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
  for (std::size_t i = 1; i < names.size(); ++i) EXPECT_LT(collator.Compare(names[i - 1], names[i]), 0);
  const int english = langs.IndexOf(u"English");
  ASSERT_GE(english, 0);
  const TLanguageRecordHolder& h = *langs.ListOfAllNames()[static_cast<std::size_t>(english)].holder;
  EXPECT_EQ(h.details.LocaleId(), ResolveLCID(LOCALE_USER_DEFAULT));
  EXPECT_TRUE(h.installed);
  // The same list again: the order is fixed.
  EXPECT_EQ(TAllInstalledLanguages().Names(), names);
}

// --- text editor ----------------------------------------------------------------

TEST(TextEditor, HostOpenerDecides) {
  const TestFolder folder("text_editor");
  const fs::path file = folder / "notes.txt";
  std::ofstream(file) << "x";
  const WideString file_name = Utf8ToUtf16(file.string());

  struct Call {
    HWND owner;
    WideString file, folder;
  };
  std::vector<Call> calls;
  TTextEditorOpener previous = SetTextEditorOpener([&](HWND owner, WideView f, WideView folder) {
    calls.push_back({owner, WideString(f), WideString(folder)});
    return true;
  });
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
  fs::remove(log);
  const bool keeping = keeping_log;
  keeping_log = true;
  AddToLogFile(std::string_view("probe"), true);
  keeping_log = keeping;
  const bool written = ReadAll(log) == "probe\n";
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
  for (const Case c : {Case{4, 0, false}, Case{4, 99, true}, Case{1, 0, true}}) {
    SetShellWnd(c.shell);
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
  InitialiseFontLists();
  InitialiseInstalledLanguages();
  SetLogFilename(log);
  keeping_log = true;
  FinaliseFontLists();
  FinaliseInstalledLanguages();
  DetachSettingsBuffer();
  keeping_log = false;
  EXPECT_EQ(ReadAll(log), "quit font_stuff, quit language_detailsU, quit TEXTBUF\n");
  EXPECT_GT(AllInstalledLanguages().AllLanguagesCount(), 0);  // built again on demand
}

}  // namespace
}  // namespace cv7
