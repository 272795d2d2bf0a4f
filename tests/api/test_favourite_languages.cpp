#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "api/favourite_languages.h"
#include "platform/unicode.h"
#include "suite/general/log_entries.h"
#include "suite/general/logging_utilities.h"
#include "tests/support/test_folder.h"

namespace cv7 {
namespace {

namespace fs = std::filesystem;

fixed_lang_details_rec32 Lang(WideView name, LCID lcid, Byte pref, bool custom) {
  fixed_lang_details_rec32 r;
  r.SetLanguageName(name);
  r.SetLocaleId(lcid);
  r.SetPreference(pref);
  r.SetCustomLanguage(custom);
  r.SetCodePage(1252);
  r.SetDosCodePage(850);
  r.SetFontName(u"Tahoma");
  r.SetFontSize(10);
  TFavouriteLangs::SetStandardColours(r);
  return r;
}

std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteText(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

class FavouriteLangsTest : public ::testing::Test {
 protected:
  void SetUp() override { SharedCustomSortStrings().clear(); }
  void TearDown() override {
    keeping_log = false;
    SetLogFilename(fs::path());
    SharedCustomSortStrings().clear();
  }
  TestFolder folder_{"favlangs"};
  fs::path dir_ = folder_.Path();
};

TEST(ReadableSymbols, EscapesAndTheirInverse) {
  struct Case {
    std::u16string work;
    std::u16string readable;
  };
  const Case cases[] = {
      {u"'-", u"'-"},
      {u"a\\b", u"a\\\\b"},
      {u"\t\n\r", u"\\t\\n\\r"},
      {u"\x01\x1F", u"\\x01\\x1F"},
      {u" '' ", u"\\x20''\\x20"},  // outer spaces would be trimmed from an ini value
      {u"a b", u"a b"},
      {u"\u00E9\u2019", u"\u00E9\u2019"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadableSymbols(c.work), c.readable);
    EXPECT_EQ(WorkFormSymbols(c.readable), c.work);
  }
  // Backslashes that start no escape stay as they are.
  EXPECT_EQ(WorkFormSymbols(u"\\"), u"\\");
  EXPECT_EQ(WorkFormSymbols(u"\\q\\x4"), u"\\q\\x4");
  EXPECT_EQ(WorkFormSymbols(u"\\x4g"), u"\\x4g");
}

TEST_F(FavouriteLangsTest, SaveWritesNumberedCustomSectionsGolden) {
  TFavouriteLangs langs;
  fixed_lang_details_rec32 klingon = Lang(u"Klingon", 1033, lp_main, true);
  klingon.SetHyphenBreaksWord(true);
  klingon.SetFontSize(12);
  klingon.SetWordCharacters(u" '\\");
  klingon.SetExtraSymbolsAtEnd(true);
  SharedCustomSortStrings().push_back(u"a b c");
  klingon.SetCustomSortString(1);
  langs.Add(klingon);
  langs.Add(Lang(u"English", 2057, lp_alternative, false));
  fixed_lang_details_rec32 elvish = Lang(u"Elvish", 0, lp_not_installed, true);
  elvish.SetCustomSortString(7);  // outside the shared list: not written
  elvish.SetExtraSymbolsAtStart(true);
  langs.Add(elvish);

  const fs::path file = dir_ / "languages.ini";
  WriteText(file, "[Old]\nstale=1\n");
  ASSERT_TRUE(langs.SaveAllFavouritesToFile(file));
  EXPECT_EQ(ReadText(file),
            "[Custom Language 1]\n"
            "language name=Klingon\n"
            "sort as in=1033\n"
            "preference=main language\n"
            "hyphen breaks word=1\n"
            "Windows codepage=1252\n"
            "Dos codepage=850\n"
            "font name=Tahoma\n"
            "font character set=0\n"
            "font size=12\n"
            "extra ANSI symbols within a word=\\x20'\\\\\n"
            "allow extra symbols at end of word=1\n"
            "allow extra symbols at start of word=0\n"
            "custom sort string=a b c\n"
            "\n"
            "[English]\n"
            "language name=English\n"
            "sort as in=2057\n"
            "preference=alternative language\n"
            "hyphen breaks word=0\n"
            "Windows codepage=1252\n"
            "Dos codepage=850\n"
            "font name=Tahoma\n"
            "font character set=0\n"
            "font size=10\n"
            "extra ANSI symbols within a word=\n"
            "allow extra symbols at end of word=0\n"
            "allow extra symbols at start of word=0\n"
            "\n"
            "[Custom Language 2]\n"
            "language name=Elvish\n"
            "sort as in=0\n"
            "preference=language not installed in system\n"
            "hyphen breaks word=0\n"
            "Windows codepage=1252\n"
            "Dos codepage=850\n"
            "font name=Tahoma\n"
            "font character set=0\n"
            "font size=10\n"
            "extra ANSI symbols within a word=\n"
            "allow extra symbols at end of word=0\n"
            "allow extra symbols at start of word=1\n");
}

TEST_F(FavouriteLangsTest, RoundTripRestoresRecordsSortedWithMainCurrent) {
  TFavouriteLangs saved;
  fixed_lang_details_rec32 zulu = Lang(u"Zulu", 1077, lp_available, true);
  zulu.SetWordCharacters(u"\t'");
  zulu.SetFontCharset(204);
  zulu.SetDosCodePage(866);
  SharedCustomSortStrings().push_back(u"z y x");
  zulu.SetCustomSortString(1);
  saved.Add(zulu);
  saved.Add(Lang(u"German", 1031, lp_main, false));
  saved.Add(Lang(u"english", 1033, lp_alternative, false));
  const fs::path file = dir_ / "languages.ini";
  ASSERT_TRUE(saved.SaveAllFavouritesToFile(file));

  TFavouriteLangs read;
  read.Add(Lang(u"Stale", 1, lp_available, false));
  ASSERT_TRUE(read.ReadAllFavouritesFromFile(file, {u"English", u"German", u"French"}));
  ASSERT_EQ(read.Count(), 3);
  EXPECT_EQ(read.GetNamesOfAllLanguages(), u"english\tGerman\tZulu");
  EXPECT_EQ(read.CurrentLangNum(), 1);  // German, the main language
  ASSERT_EQ(SharedCustomSortStrings().size(), 1u);
  EXPECT_EQ(SharedCustomSortStrings()[0], u"z y x");

  fixed_lang_details_rec32 got;
  read.GetLangDetails(2, got);
  EXPECT_TRUE(got == zulu);  // every byte, the custom flag and colours included
  read.GetLangDetails(1, got);
  EXPECT_TRUE(got == saved.Items(1)->Details);
}

TEST_F(FavouriteLangsTest, MissingOrUnreadableFileLeavesListUnchanged) {
  TFavouriteLangs langs;
  langs.Add(Lang(u"Welsh", 1106, lp_main, false));
  langs.SetCurrentLangNum(0);
  EXPECT_FALSE(langs.ReadAllFavouritesFromFile(dir_ / "absent.ini", {u"Welsh"}));
  EXPECT_FALSE(langs.ReadAllFavouritesFromFile(dir_, {u"Welsh"}));  // a folder, not a file
  EXPECT_EQ(langs.Count(), 1);
  EXPECT_EQ(langs.CurrentLangNum(), 0);
  EXPECT_FALSE(langs.SaveAllFavouritesToFile(dir_ / "no such folder" / "languages.ini"));
}

TEST_F(FavouriteLangsTest, ReadingHandWrittenFile) {
  const fs::path file = dir_ / "languages.ini";
  WriteText(file,
            "[Custom Language 3]\n"
            "language name=Quenya\n"
            "preference=main language\n"
            "font size=300\n"
            "custom sort string=   \n"
            "[Custom Language 5]\n"
            "language name=quenya\n"
            "[Custom Language 23]\n"  // beyond 21 and not part of an unbroken run
            "language name=Lost\n"
            "[French]\n"
            "language name=French\n"
            "sort as in=1036\n"
            "preference=favourite\n"
            "extra ANSI symbols within a word=abcdefghijklmn\n"
            "custom sort string= a b \n"
            "[Spanish]\n"
            "language name=Spanish\n"
            "preference=main language\n");
  const fs::path log = dir_ / "log.txt";
  SetLogFilename(log);
  keeping_log = true;
  TFavouriteLangs langs;
  ASSERT_TRUE(langs.ReadAllFavouritesFromFile(file, {u"French", u"German"}));
  keeping_log = false;
  EXPECT_EQ(langs.GetNamesOfAllLanguages(), u"French\tQuenya");  // duplicate dropped, Spanish not installed
  EXPECT_EQ(langs.CurrentLangNum(), 1);

  fixed_lang_details_rec32 r;
  langs.GetLangDetails(1, r);
  EXPECT_TRUE(r.CustomLanguage());
  EXPECT_EQ(r.FontSize(), 10);  // out of a byte's range: the default
  EXPECT_EQ(r.CodePage(), 1252);
  EXPECT_EQ(r.DosCodePage(), 850);
  EXPECT_EQ(r.FontName(), u"Tahoma");
  EXPECT_EQ(r.CustomSortString(), 0);  // blank sort string ignored
  EXPECT_EQ(r.StandardColour(1), BogStandardColours()[1]);

  langs.GetLangDetails(0, r);
  EXPECT_FALSE(r.CustomLanguage());
  EXPECT_EQ(r.LocaleId(), 1036u);
  EXPECT_EQ(r.Preference(), lp_available);  // unknown preference text
  EXPECT_EQ(r.WordCharacters(), u"abcdefghij");  // at most 10
  ASSERT_EQ(r.CustomSortString(), 1);
  EXPECT_EQ(SharedCustomSortStrings()[0], u"a b");

  EXPECT_EQ(ReadText(log), std::string(kLogFileFirstLine) + "attempting to read languages file " + file.string() +
                               "\nloading language Quenya\nloading language quenya\nloading language French\n");
}

// The current language is the main one, and of several the last in the
// list's order, whatever order the sections stand in: a save writes them in
// the list's order, so the list reads back with the same current language.
// A section dropped as a duplicate takes its preference with it.
TEST_F(FavouriteLangsTest, TheCurrentLanguageIsTheLastMainOneInTheListAndSurvivesASave) {
  struct Case {
    std::string file;
    std::int32_t current;
  };
  const Case cases[] = {
      // The second "Zulu" is dropped: the available Zulu must not become current.
      {"[Custom Language 1]\nlanguage name=Zulu\n"
       "[Custom Language 2]\nlanguage name=Xhosa\npreference=main language\n"
       "[English]\nlanguage name=zulu\npreference=main language\n",
       0},
      // Two main languages, read Zulu first: the list's last main one, Zulu.
      {"[Custom Language 1]\nlanguage name=Zulu\npreference=main language\n"
       "[English]\nlanguage name=Xhosa\npreference=main language\n",
       1},
      // A main language without a name, read after a named one.
      {"[Custom Language 1]\nlanguage name=English\npreference=main language\n"
       "[English]\nsort as in=1033\npreference=main language\n",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path file = dir_ / "languages.ini";
    WriteText(file, c.file);
    TFavouriteLangs langs;
    ASSERT_TRUE(langs.ReadAllFavouritesFromFile(file, {u"English"}));
    EXPECT_EQ(langs.CurrentLangNum(), c.current);

    const fs::path saved = dir_ / "saved.ini";
    ASSERT_TRUE(langs.SaveAllFavouritesToFile(saved));
    TFavouriteLangs back;
    ASSERT_TRUE(back.ReadAllFavouritesFromFile(saved, {u"English"}));
    EXPECT_EQ(back.CurrentLangNum(), c.current);
    const fs::path again = dir_ / "again.ini";
    ASSERT_TRUE(back.SaveAllFavouritesToFile(again));
    EXPECT_EQ(ReadText(again), ReadText(saved));
  }
}

// Text values the record cannot keep whole: a NUL inside (the record keeps
// what comes before it), more than the field holds, or outer blanks left
// once cut. A name shortened so, or one that differs from its section in
// more than case, makes the language a custom one, so that it saves under
// a numbered section and is found again (saved under its name, which no
// installed language has, it was lost on the next read); and every value
// reads back once saved as it was kept.
TEST_F(FavouriteLangsTest, TextValuesTheRecordShortensReadBackAsKept) {
  struct Case {
    std::string section, name, font;
    std::u16string kept_name, kept_font;
    bool custom;
  };
  const std::string long_name(60, 'L');
  const Case cases[] = {
      {"English", std::string("Engli\0sh", 8), "Arial", u"Engli", u"Arial", true},
      // The same name to a comparison of texts, another to the file.
      {"Fran\xC3\xA7"
       "ais",
       "Franc\xCC\xA7"
       "ais",
       "Arial", u"Franc\u0327ais", u"Arial", true},
      {long_name, long_name, "Arial", std::u16string(50, u'L'), u"Arial", true},
      {"English", "English", std::string("Tahoma\x05\0x", 9), u"English", u"Tahoma", false},
      {"English", "English", std::string(99, 'F') + " G", u"English", std::u16string(99, u'F'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    const fs::path file = dir_ / "languages.ini";
    WriteText(file, "[" + c.section + "]\nlanguage name=" + c.name + "\npreference=main language\nfont name=" + c.font +
                        "\n");
    const std::vector<WideString> installed = {Utf8ToUtf16(c.section)};
    TFavouriteLangs langs;
    ASSERT_TRUE(langs.ReadAllFavouritesFromFile(file, installed));
    ASSERT_EQ(langs.Count(), 1);
    fixed_lang_details_rec32 first;
    langs.GetLangDetails(0, first);
    EXPECT_EQ(first.LanguageName(), c.kept_name);
    EXPECT_EQ(first.FontName(), c.kept_font);
    EXPECT_EQ(first.CustomLanguage(), c.custom);

    const fs::path saved = dir_ / "saved.ini";
    ASSERT_TRUE(langs.SaveAllFavouritesToFile(saved));
    TFavouriteLangs back;
    ASSERT_TRUE(back.ReadAllFavouritesFromFile(saved, installed));
    ASSERT_EQ(back.Count(), 1);
    EXPECT_EQ(back.CurrentLangNum(), 0);
    const fs::path again = dir_ / "again.ini";
    ASSERT_TRUE(back.SaveAllFavouritesToFile(again));
    EXPECT_EQ(ReadText(again), ReadText(saved));
  }
}

TEST_F(FavouriteLangsTest, AddingRemovingAndChoosingLanguages) {
  TFavouriteLangs langs;
  langs.AddToFavourites(Lang(u"Italian", 1040, lp_available, false));
  langs.AddToFavourites(Lang(u"ITALIAN", 1040, lp_main, false));  // same name, case ignored
  langs.AddToFavourites(Lang(u"Dutch", 1043, lp_main, false));
  langs.AddToFavourites(Lang(u"Greek", 1032, lp_main, false));
  ASSERT_EQ(langs.Count(), 3);
  EXPECT_EQ(langs.IndexOf(u"dutch"), 1);
  EXPECT_EQ(langs.IndexOf(u"Danish"), -1);
  EXPECT_EQ(langs.IndexOfLCID(1032), 2);
  EXPECT_EQ(langs.IndexOfLCID(9999), -1);

  langs.SetCurrentNumToPreferred();
  EXPECT_EQ(langs.CurrentLangNum(), 1);  // first main language
  langs.MatchCurrentLangNumToLCID(1032);
  EXPECT_EQ(langs.CurrentLangNum(), 2);
  langs.MatchCurrentLangNumToLCID(9999);
  EXPECT_EQ(langs.CurrentLangNum(), 2);

  // Out-of-range indexes: nothing removed, zeroed data.
  for (int bad : {-1, 3, 100}) {
    langs.Delete(bad);
    fixed_lang_details_rec32 r = Lang(u"x", 1, 1, false);
    langs.GetLangDetails(bad, r);
    EXPECT_TRUE(r == fixed_lang_details_rec32{});
    EXPECT_EQ(langs.GetPreference(bad), 0);
    EXPECT_EQ(langs.Items(bad), nullptr);
  }
  EXPECT_EQ(langs.Count(), 3);
  EXPECT_EQ(langs.CurrentLangNum(), 2);

  langs.RemoveFromFavourites(Lang(u"dutch", 0, 0, false));
  EXPECT_EQ(langs.GetNamesOfAllLanguages(), u"Italian\tGreek");
  EXPECT_EQ(langs.CurrentLangNum(), -1);
  langs.RemoveFromFavourites(Lang(u"Dutch", 0, 0, false));  // not listed: nothing
  EXPECT_EQ(langs.Count(), 2);
  EXPECT_EQ(langs.GetPreference(1), lp_main);

  SharedCustomSortStrings().push_back(u"abc");
  langs.Clear();
  EXPECT_EQ(langs.Count(), 0);
  EXPECT_TRUE(SharedCustomSortStrings().empty());
  EXPECT_EQ(langs.GetNamesOfAllLanguages(), u"");
}

TEST_F(FavouriteLangsTest, MoreThanTwentyOneCustomLanguagesSurviveARoundTrip) {
  TFavouriteLangs langs;
  for (int i = 0; i < 23; ++i) langs.Add(Lang(u"Custom " + Utf8ToUtf16(std::to_string(100 + i)), 0, 1, true));
  const fs::path file = dir_ / "languages.ini";
  ASSERT_TRUE(langs.SaveAllFavouritesToFile(file));
  TFavouriteLangs read;
  ASSERT_TRUE(read.ReadAllFavouritesFromFile(file, {}));
  EXPECT_EQ(read.Count(), 23);
  EXPECT_EQ(read.CurrentLangNum(), -1);  // no main language
}

}  // namespace
}  // namespace cv7
