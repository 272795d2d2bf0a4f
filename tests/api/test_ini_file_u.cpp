/*
 * Tests how the general settings are read from and saved to an ini file, and the small routines
 * that turn single values into text and back. The fixture makes a folder, names it as the user
 * folder and puts the settings buffer at its defaults; a test then writes ini text, has
 * ReadWriteGeneralIni read it and looks at the buffer through the getters. Saving is checked the
 * other way round, by comparing the saved text or by reading it back over fresh defaults. The
 * buffer, the program log, the drive sources and the zip limit are shared by the whole process, so
 * tests reset what they move. The last group of tests needs no file and calls the value routines
 * directly.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "api/ini_file_u.h"
#include "api/inifile_consts.h"
#include "components/styled_listbox/drive_utils.h"
#include "platform/dialog_service.h"
#include "platform/format.h"
#include "platform/unicode.h"
#include "platform/zip_archive.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/my_types.h"
#include "suite/settings/ravelbank.h"
#include "suite/settings/setting_names.h"
#include "tests/api/settings_numbers.h"
#include "tests/support/test_folder.h"

namespace cv7 {
namespace {

namespace fs = std::filesystem;

// Turns UTF-16 settings into the UTF-8 that std::string comparisons and the failure messages use.
std::string U8(WideView w) { return Utf16ToUtf8(w); }

// Leaves the program log as the other tests expect it: off, unnamed.
void StopLogging() {
  // The running log and the saved logging setting are separate state: a read can switch the first
  // on through the second, so both are cleared here, and the file name with them.
  keeping_log = false;
  SetLogging(false);
  SetLogFilename(fs::path());
}

// Each test gets its own folder as the user folder and a mount table with
// one local file system, so that the installation never counts as a network
// one whatever the machine.
class GeneralIniTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // One root mount of type ext4 is the whole table. The temporary stream closes at the end of
    // the statement, so the text is on disk before the drive sources are pointed at it.
    std::ofstream(folder_ / "mountinfo") << "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n";
    SetDriveSourcesForTesting({folder_ / "mountinfo", folder_ / "sys"});
    file_ = Utf8ToUtf16((folder_ / "cv7controller.ini").string());
    // The user folder is set before the settings are put at their defaults, and it is the same
    // folder that holds the ini file, so names under %userfolder% resolve inside the test's own
    // folder.
    SetUserReadWriteFolder(Utf8ToUtf16(folder_.string()));
    SetAllDefaults();
  }
  // The drive sources are global and point into this test's folder, so they must not outlive it.
  void TearDown() override { ResetDriveSources(); }
  // Binary mode keeps the bytes as given. The stream is a temporary, so the file is closed and
  // complete when the call returns, and a Read may follow at once.
  void WriteIni(const std::string& text) { std::ofstream(folder_ / "cv7controller.ini", std::ios::binary) << text; }
  std::string ReadIni() const {
    std::ifstream in(folder_ / "cv7controller.ini", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool Read() {
    // ReadWriteGeneralIni gets a local copy of the name, so file_ stays the same for the next call
    // whatever happens to the argument.
    WideString name = file_;
    return ReadWriteGeneralIni(name, kIniRead);
  }
  bool Write() {
    WideString name = file_;
    return ReadWriteGeneralIni(name, kIniWrite);
  }
  // Saves the settings, reads the saved file into fresh defaults and saves
  // them again: the second file must be the first.
  void ExpectASaveToReadBackAsSaved() {
    // A failing ASSERT here leaves only this helper, not the test that called it, so callers use
    // it as their last step.
    ASSERT_TRUE(Write());
    const std::string saved = ReadIni();
    // Without fresh defaults in between, a key that is saved but not read would go unnoticed,
    // because the buffer would still hold the old value.
    SetAllDefaults();
    ASSERT_TRUE(Read());
    ASSERT_TRUE(Write());
    EXPECT_EQ(ReadIni(), saved);
  }

  // The order of these members matters: folder_ is initialised from scratch_, so scratch_ has to
  // be declared first.
  TestFolder scratch_{"general_ini"};
  fs::path folder_ = scratch_.Path();
  WideString file_;
};

// Turns a getter that fills a reference into one that returns a value. R is deduced from the
// getter's parameter, so Rec(GetConcSaveRec) needs no type named; R must be default constructible.
template <typename R>
R Rec(void (*get)(R&)) {
  R r;
  get(r);
  return r;
}

// A named view of one setting, as text, for comparisons.
struct Probe {
  // Used only in failure messages and not unique: the five tool folders, for example, share the
  // name "folder".
  const char* name;
  std::function<std::string()> value;
};

// Takes the raw bytes of a record as a string, so that one comparison covers all its fields. A
// difference shows as unequal bytes, not as the name of a field.
template <typename R>
std::string Bytes(void (*get)(R&)) {
  const R r = Rec(get);
  return std::string(reinterpret_cast<const char*>(r.data()), r.size());
}

// Builds the probes in a fixed order, so that entry i of one snapshot, entry i of another and
// probes[i] speak of the same setting. A new setting that should survive a save needs a probe
// here, or the round trip test will not notice its loss.
std::vector<Probe> AllProbes() {
  // The probes are called after this function has returned, so they capture n, and further down
  // the loop counters, by value; a reference would dangle.
  auto n = [](std::int64_t v) { return std::to_string(v); };
  std::vector<Probe> probes = {
      {"text settings", [] { return Bytes(GetTextSettings); }},
      {"word list settings", [] { return Bytes(GetWordlistSettings); }},
      {"concordance settings", [] { return Bytes(GetConcSaveRec); }},
      {"index settings", [] { return Bytes(GetWordlistIndexSettings); }},
      {"plot settings", [] { return Bytes(GetPlotSettings); }},
      {"collocate script", [] { return Bytes(GetCollocateScriptSettings); }},
      {"ruler features", [] { return Bytes(GetRulerPlotWordCloudFeatures); }},
      {"key words", [] { return Bytes(GetKeywordsSettings); }},
      {"database", [] { return Bytes(GetKeywordsDatabaseSettings); }},
      {"printer", [] { return Bytes(GetPrinterInfo); }},
      {"chargrams", [] { return Bytes(GetCharGramSettings); }},
      {"concgrams", [] { return Bytes(GetConcgramSettings); }},
      {"concgram measures", [] { return Bytes(GetConcgramMutualChecks); }},
      {"media", [] { return Bytes(GetMediaMarkers); }},
      {"proxy", [] { return Bytes(GetProxySettings); }},
      {"word cloud", [] { return Bytes(GetWordCloudSettings); }},
      {"percent colours", [n] {
         std::string s;
         for (auto c : GetPercentColourRanges()) s += n(c) + " ";
         return s;
       }},
      {"word handling", [] {
         std::string s;
         // Reads the records of the style current at the time of the call, so a test that changes
         // word handling must change it for the style it also selects.
         for (const auto& r : GetAllWordHandlingColourRecsOfStyle(GetTMSOfficeStyle()))
           s += std::string(reinterpret_cast<const char*>(r.data()), r.size());
         return s;
       }},
      {"style", [n] { return n(GetTMSOfficeStyle()); }},
      {"kw sort", [n] { return n(GetKwSort()); }},
      {"update frequency", [n] { return n(GetUpdateCheckFrequency()); }},
      {"help access", [n] { return n(GetCVHelpAccessMode()); }},
      {"dispersion divisions", [n] { return n(GetWordListDispersionDivisions()); }},
      {"tag span", [n] { return n(GetIgnoreTagsSpan()); }},
      {"tag treatment", [n] { return n(GetTagTreatment()); }},
      {"open/save", [n] { return n(GetOpenAndSaveDialogOption()); }},
      {"per million", [n] { return n(GetDisplayWordsPerMillion()); }},
      {"conversion", [n] { return n(GetConvertTextFileOptions()); }},
      {"toolbar", [n] { return n(GetMenuItemChecked(81)); }},
      {"statusbar", [n] { return n(GetMenuItemChecked(80)); }},
      {"eot", [] { return U8(GetSplitterEOTMarker()); }},
      {"sw marker", [] { return U8(GetConc_SW_TXT_Marker()); }},
      {"header end", [] { return U8(GetEndOfTextHeader()); }},
      {"text specs", [] { return U8(GetDefaultTextSpecs()); }},
      {"kwdb ext", [] { return U8(GetKWDBExtension()); }},
      {"index file", [] { return U8(GetWordListIndexFilename()); }},
      {"media folder", [] { return U8(GetDownloadMediaFolder()); }},
      {"text folder", [] { return U8(GetDefaultTextFolder()); }},
      {"logging", [n] { return n(GetLogging()); }},
      {"log file", [] { return U8(GetLogFilename()); }},
  };
  for (int tool : {0, 1, 2, 3, 11}) {
    probes.push_back({"folder", [tool] { return U8(GetDefaultFolder(tool)); }});
  }
  for (int tool : {0, 1, 2}) {
    probes.push_back({"extension", [tool] { return U8(GetToolExtension(tool)); }});
    probes.push_back({"width", [tool, n] { return n(GetBaseHeadingsWidth(tool)); }});
    probes.push_back({"zip", [tool, n] { return n(GetZipAllResults(tool)); }});
    probes.push_back({"user filter", [tool, n] { return n(GetUseUserFilter(tool)); }});
    probes.push_back({"columns", [tool] {
                        std::string s;
                        // One character for each of 21 columns, so a failure shows by its place in
                        // the string which column differs.
                        for (int i = 0; i < 21; ++i) s += GetDefaultColumns(tool, i) ? '1' : '0';
                        return s;
                      }});
    for (int kind = 0; kind < 4; ++kind)
      probes.push_back({"list file", [tool, kind] { return U8(GetLemmaMatchStopFilename(tool, kind)); }});
  }
  // The suffix keeps the automatic flag visible: two markers with the same text but a different
  // flag still compare as different.
  for (int m = 14; m <= 21; ++m)
    probes.push_back({"marker", [m] { return U8(GetStandardTextMarker(m)) + (GetStandardTextMarkerAuto(m) ? "+auto" : ""); }});
  return probes;
}

// Runs the probes now and keeps their results as plain strings, so a snapshot is not touched by a
// later SetAllDefaults or Read.
std::vector<std::string> Snapshot() {
  std::vector<std::string> out;
  for (const Probe& p : AllProbes()) out.push_back(p.value());
  return out;
}

TEST_F(GeneralIniTest, EmptyFileGivesTheBufferDefaults) {
  // SetUp has just put the buffer at its defaults, so these copies are the reference that the read
  // below is held to.
  TConcSettingsRec32 defaults_conc = Rec(GetConcSaveRec);
  const auto defaults_ruler = Rec(GetRulerPlotWordCloudFeatures);
  const auto defaults_wl = Rec(GetWordlistSettings);
  const auto defaults_kw = Rec(GetKeywordsSettings);
  // Move a sample away from the defaults, so that reading must bring it back.
  TConcSettingsRec32 c = defaults_conc;
  c.SetCharactersPerLine(5000);
  c.SetMinCollocateFrequency(2);
  SetConcSaveRec(c);
  TRulerPlotWordCloudFeatures r = defaults_ruler;
  r.SetPlotDivisions(20);
  SetRulerPlotWordCloudFeatures(r);
  wordlist_settings_rec w = defaults_wl;
  w.SetMaxWordLength(9);
  SetWordlistSettings(w);
  CV_keywords_settings_type32 k = defaults_kw;
  k.SetMaxWanted(7);
  k.SetMinBIC(9.0f);
  SetKeywordsSettings(k);
  SetKwSort(0);
  SetWordListDispersionDivisions(3);
  SetSplitterEOTMarker(u"x");
  SetTMSOfficeStyle(2);
  SetMenuItemChecked(80, false);

  // SetAllDefaults is deliberately not called between the changes above and this read: the missing
  // keys themselves must bring the defaults back.
  WriteIni("");
  ASSERT_TRUE(Read());
  // The literal numbers stand beside the whole-record comparisons because those would still pass
  // if the default itself had changed.
  EXPECT_EQ(Rec(GetConcSaveRec).CharactersPerLine(), 3000);
  EXPECT_EQ(Rec(GetRulerPlotWordCloudFeatures).PlotDivisions(), 8);
  EXPECT_EQ(Rec(GetConcSaveRec), defaults_conc);
  EXPECT_EQ(Rec(GetRulerPlotWordCloudFeatures), defaults_ruler);
  EXPECT_EQ(Rec(GetWordlistSettings), defaults_wl);
  EXPECT_EQ(Rec(GetKeywordsSettings), defaults_kw);
  EXPECT_EQ(GetKwSort(), 6);
  EXPECT_EQ(GetWordListDispersionDivisions(), 8);
  EXPECT_EQ(GetSplitterEOTMarker(), u"[EOT]");
  EXPECT_EQ(GetTMSOfficeStyle(), 7);
  EXPECT_TRUE(GetMenuItemChecked(80));
  EXPECT_EQ(GetUserReadWriteFolder(), Utf8ToUtf16(folder_.string()));
}

// Two outcomes are told apart. A number outside its range is usually moved to the nearer end, so
// 100 characters to save gives 3000 and 70000 gives 65535. A value that is not accepted leaves the
// buffer alone: open or save format=7 keeps the 3 set before, and keyword sort=zzz keeps 4.
TEST_F(GeneralIniTest, ValuesAreClampedOrIgnored) {
  struct Case {
    const char* ini;
    std::function<void()> before;  // state before reading
    std::function<std::int64_t()> get;
    std::int64_t expected;
  };
  auto conc = [] { return Rec(GetConcSaveRec); };
  // Pairs are held to their range half by half: horizons of -40000,7 give 0 on the left and still
  // 7 on the right. In the sort case the unknown name is dropped and R1 moves up to first place,
  // so the codes are 6 and 13, packed as 6 * 100 + 13 = 613.
  const Case cases[] = {
      {"[CONCORDANCE]\ncharacters to save=100\n", nullptr, [&] { return conc().CharactersPerLine(); }, 3000},
      {"[CONCORDANCE]\ncharacters to save=4000\n", nullptr, [&] { return conc().CharactersPerLine(); }, 4000},
      {"[CONCORDANCE]\ncharacters to save=70000\n", nullptr, [&] { return conc().CharactersPerLine(); }, 65535},
      {"[CONCORDANCE]\nmin. collocate frequency=99999\n", nullptr, [&] { return conc().MinCollocateFrequency(); },
       65535},
      {"[CONCORDANCE]\nmin. collocate length=-5\n", nullptr, [&] { return conc().MinCollocateLength(); }, 0},
      {"[CONCORDANCE]\ncollocate horizons=-40000,7\n", nullptr, [&] { return conc().CollocateHorizonLeft(); }, 0},
      {"[CONCORDANCE]\ncollocate horizons=-40000,7\n", nullptr, [&] { return conc().CollocateHorizonRight(); }, 7},
      {"[CONCORDANCE]\ncluster sizes=2-4\n", nullptr, [&] { return conc().MaxClusterLength(); }, 4},
      {"[KEYWORDS]\nmin. keywords frequency=40000\n", nullptr, [] { return Rec(GetKeywordsSettings).MinFreq(); },
       32767},
      {"[WORDLIST]\ntype/token basis=100000\n", nullptr, [] { return Rec(GetWordlistSettings).TypeTokenBasis(); },
       32767},
      {"[COLOURS]\nruler divisions=1\n", nullptr, [] { return Rec(GetRulerPlotWordCloudFeatures).PlotDivisions(); }, 2},
      {"[GENERAL]\nopen or save format=7\n", [] { SetOpenAndSaveDialogOption(3); },
       [] { return GetOpenAndSaveDialogOption(); }, 3},
      {"[GENERAL]\nopen or save format=6\n", nullptr, [] { return GetOpenAndSaveDialogOption(); }, 6},
      {"[TAGS]\ntag search span=9\n", [] { SetIgnoreTagsSpan(50); }, [] { return GetIgnoreTagsSpan(); }, 50},
      {"[KEYWORDS]\nkeyword sort=k\n", [] { SetKwSort(0); }, [] { return GetKwSort(); }, 6},
      {"[KEYWORDS]\nkeyword sort=Alphabetical\n", nullptr, [] { return GetKwSort(); }, 0},
      {"[KEYWORDS]\nkeyword sort=by frequency of ref. corpus words\n", nullptr, [] { return GetKwSort(); }, 5},
      {"[KEYWORDS]\nkeyword sort=zzz\n", [] { SetKwSort(4); }, [] { return GetKwSort(); }, 4},
      {"[PRINTING]\nprint units=inches\n", nullptr, [] { return Rec(GetPrinterInfo).Units(); }, 0},
      {"[PRINTING]\nprint units=Pixels\n", nullptr, [] { return Rec(GetPrinterInfo).Units(); }, 2},
      {"[PRINTING]\nprint units=x\n", nullptr, [] { return Rec(GetPrinterInfo).Units(); }, 1},
      {"[PRINTING]\nprint orientation=landscape\n", nullptr, [] { return Rec(GetPrinterInfo).Orientation(); }, 1},
      {"[CONCORDANCE]\nconcordance sort=Nonsense,R1\n", nullptr,
       [&] { return conc().SortCode1() * 100 + conc().SortCode2(); }, 613},
      {"[CHARGRAMS]\nmin. characters=4\n", nullptr, [] { return Rec(GetCharGramSettings).MinCharacters(); }, 4},
  };
  for (const Case& c : cases) {
    SetAllDefaults();
    // The state is set after the defaults, which would otherwise wipe it out. An empty function
    // means that the case starts from the defaults.
    if (c.before) c.before();
    WriteIni(c.ini);
    ASSERT_TRUE(Read()) << c.ini;
    EXPECT_EQ(c.get(), c.expected) << c.ini;
  }
}

using cv7test::WithEveryNumberAt;

TEST_F(GeneralIniTest, EveryNumberIsHeldToItsDocumentedRange) {
  // A setting whose number sizes work or memory, with the range it is held
  // to (docs/ARCHITECTURE.md, "Ranges of the numeric settings").
  struct Bound {
    const char* what;
    // Whole numbers and floats are both returned as double, which holds any 32-bit integer
    // exactly, so one comparison serves the whole table.
    std::function<double()> get;
    double lo, hi;
  };
  auto conc = [] { return Rec(GetConcSaveRec); };
  auto kw = [] { return Rec(GetKeywordsSettings); };
  auto wl = [] { return Rec(GetWordlistSettings); };
  auto idx = [] { return Rec(GetWordlistIndexSettings); };
  const Bound bounds[] = {
      {"dispersion divisions", [] { return GetWordListDispersionDivisions(); }, 1, 100},
      {"concordance save as text characters", [] { return GetConcCharactersForTextOnly(); }, 10, 1000},
      {"characters to save", [&] { return conc().CharactersPerLine(); }, 3000, 65535},
      {"collocate horizon left", [&] { return conc().CollocateHorizonLeft(); }, 0, 50},
      {"collocate horizon right", [&] { return conc().CollocateHorizonRight(); }, 0, 50},
      {"context horizon left", [&] { return conc().ContextHorizonLeft(); }, 0, 50},
      {"context horizon right", [&] { return conc().ContextHorizonRight(); }, 0, 50},
      {"concordance cluster max", [&] { return conc().MaxClusterLength(); }, 1, 8},
      {"avoid hits within", [&] { return conc().AllowedWordGap(); }, -1, 1000},
      {"max. concordance entries", [&] { return conc().MaxLinesPerSearchWord(); }, 1, 2147483647.0},
      {"max. keywords", [&] { return kw().MaxWanted(); }, 1, 1000000},
      {"min. keywords percent of texts", [&] { return kw().MinPcTexts(); }, 0, 100},
      {"max. p value", [&] { return kw().MaxPValue(); }, 0, 1},
      {"min. BIC score", [&] { return kw().MinBIC(); }, -1e9, 1e9},
      {"min. log ratio", [&] { return kw().MinLogRatio(); }, -1000, 1000},
      {"link distance", [&] { return kw().MaxLinkDistance(); }, 0, 50},
      {"type/token basis", [&] { return wl().TypeTokenBasis(); }, 1, 32767},
      {"index cluster max", [&] { return idx().MaxClusterSize(); }, 1, 8},
      {"index span", [&] { return idx().Association().Span(); }, 1, 25},
      {"mutual information", [&] { return idx().Association().Threshold(1); }, -1e9, 1e9},
      {"maximum percent", [&] { return idx().Association().MaxPercent(); }, 0, 100},
      {"ruler divisions", [] { return Rec(GetRulerPlotWordCloudFeatures).PlotDivisions(); }, 2, 100},
      {"plot contexts", [] { return Rec(GetPlotSettings).MaxContexts(); }, 0, 100000},
      {"plot context length", [] { return Rec(GetPlotSettings).ContextLength(); }, 10, 1000},
      {"chargram max. characters", [] { return Rec(GetCharGramSettings).MaxCharacters(); }, 1, 20},
      {"media grow/shrink", [] { return Rec(GetMediaMarkers).GrowShrinkBy(); }, 0.1f, 100},
      {"print left margin", [] { return Rec(GetPrinterInfo).LeftMargin(); }, 0, 10000},
      {"word column width", [] { return GetBaseHeadingsWidth(0); }, 1, 50},
      {"timeline delicacy", [] { return GetTimeLinePlotBase(); }, 0, 7},
      {"tag search span", [] { return GetIgnoreTagsSpan(); }, 10, 10000},
      {"proxy port", [] { return Rec(GetProxySettings).Port(); }, 0, 65535},
  };
  // The buffer still holds the defaults from SetUp, as the empty file is not read. Saving it gives
  // a text with the keys and ordinary numbers in place, which the loop then uses as its pattern.
  WriteIni("");
  ASSERT_TRUE(Write());
  const std::string written = ReadIni();
  // The values go past different limits: the two ends of a 32-bit integer, numbers near the end of
  // double, 4e38, which is too large for a float but not for a double, and the two words that some
  // number parsers accept.
  for (const char* extreme : {"2147483647", "-2147483648", "1e308", "-1e308", "4e38", "nan", "inf"}) {
    SetAllDefaults();
    WriteIni(WithEveryNumberAt(written, extreme));
    ASSERT_TRUE(Read()) << extreme;
    for (const Bound& b : bounds) {
      const double v = b.get();
      // Written as two comparisons that must both hold, so a NaN that reached the buffer fails the
      // check; a test for v < lo or v > hi would let it pass.
      EXPECT_TRUE(v >= b.lo && v <= b.hi) << b.what << " at " << extreme << ": " << v;
    }
  }
  // The extremes are taken as the range's ends, not ignored.
  SetAllDefaults();
  WriteIni(WithEveryNumberAt(written, "2147483647"));
  ASSERT_TRUE(Read());
  EXPECT_EQ(GetWordListDispersionDivisions(), 100);
  EXPECT_EQ(GetConcCharactersForTextOnly(), 1000);
  EXPECT_EQ(Rec(GetKeywordsSettings).MinPcTexts(), 100.0f);
  EXPECT_EQ(Rec(GetConcSaveRec).CollocateHorizonRight(), 50);
  // The log is shared by the whole process, so it is put back whatever the files read above made
  // of it.
  StopLogging();
}

// Every file and folder below root, relative to it, with its kind.
std::vector<std::string> TreeOf(const fs::path& root) {
  std::vector<std::string> names;
  // The order in which a directory is walked is not specified, so the names are sorted before they
  // are compared. The slash after a folder's name makes a file and a folder of the same name
  // differ.
  for (const auto& e : fs::recursive_directory_iterator(root))
    names.push_back(fs::relative(e.path(), root).string() + (e.is_directory() ? "/" : ""));
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(GeneralIniTest, ReadingTheSettingsChangesNothingOnDisk) {
  // An empty folder where the index file should be, and names of folders
  // and files that do not exist yet: the default folders of the tools (in
  // the user folder), the media folder, the user's library.
  fs::create_directory(folder_ / "index.tokens");
  const fs::path media = folder_ / "media" / "downloads";
  const fs::path library = folder_ / "plugins" / "filter.so";
  WriteIni("[INDEXING]\nindex filename=" + (folder_ / "index.tokens").string() +
           "\n[MEDIA FILES]\nmedia folder=" + media.string() + "\n[ADVANCED]\nUser .dll filename=" + library.string() +
           "\n[FOLDERS]\ntexts=" + (folder_ / "corpus").string() + "\n");
  // Taken after the ini file is written, so that file is in both lists and only what the read
  // itself adds or removes can make them differ.
  const std::vector<std::string> before = TreeOf(folder_);
  ASSERT_TRUE(Read());
  EXPECT_EQ(TreeOf(folder_), before);
  // The names are taken all the same; their folders are made when
  // something is saved into them.
  EXPECT_EQ(U8(GetDownloadMediaFolder()), media.string());
  EXPECT_EQ(U8(GetUserDLLFileName()), library.string());
  EXPECT_EQ(U8(GetDefaultTextFolder()), (folder_ / "corpus").string());
  // The file has no key for this tool, so its folder is the default one: the tool's name under the
  // user folder.
  EXPECT_EQ(U8(GetDefaultFolder(0)), (folder_ / U8(Tool_Name(0))).string());
  // A folder cannot be the index file: the name is not taken, and the
  // default name is, as for a missing key.
  EXPECT_EQ(U8(GetWordListIndexFilename()), (folder_ / "index_file.tokens").string());
  EXPECT_TRUE(fs::is_directory(folder_ / "index.tokens"));
}

// A folder or file name that cannot be used leaves the one the buffer
// holds; where it holds none, the key's default is taken, as for a missing
// key. Either way the settings saved then read back as they were saved.
TEST_F(GeneralIniTest, UnusableNamesKeepTheHeldOneOrTakeTheDefaultAndSaveAsRead) {
  // The tool's name serves both as the key in [FOLDERS] and as the name of its default folder, so
  // it is taken from Tool_Name and not spelled out here.
  const std::string tool3 = U8(Tool_Name(3));
  const fs::path held = folder_ / "held";
  struct Case {
    std::string ini;
    // True puts a folder into the buffer before the read, false leaves none there. The same ini
    // text then gives the held folder in the one case and the default folder in the other.
    bool hold_a_folder;
    std::function<std::string()> value;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"[FOLDERS]\n" + tool3 + "=relative\n", false, [] { return U8(GetDefaultFolder(3)); },
       (folder_ / tool3).string()},
      {"[FOLDERS]\n" + tool3 + "=relative\n", true, [] { return U8(GetDefaultFolder(3)); }, held.string()},
      {"[INDEXING]\nindex filename=relative\n", false, [] { return U8(GetWordListIndexFilename()); },
       (folder_ / "index_file.tokens").string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini);
    SetAllDefaults();
    // Has to come after SetAllDefaults and before the read. The folder need not exist on disk for
    // its name to be held.
    if (c.hold_a_folder) SetDefaultFolder(3, Utf8ToUtf16(held.string()));
    WriteIni(c.ini);
    ASSERT_TRUE(Read());
    EXPECT_EQ(c.value(), c.expected);
    // Comes last in the loop, as it saves over the ini file and fills the buffer afresh.
    ExpectASaveToReadBackAsSaved();
  }
}

// A text cut to its field may end in a blank; a saved value keeps no outer
// blanks, so the blank goes when it is read, and the file saved reads back
// as it was saved.
TEST_F(GeneralIniTest, TextsCutToTheirFieldEndWithoutABlank) {
  // In the first value the cut falls just after the blank, so "jk" is lost and "abcdefghi" is left
  // once the blank has gone too. The extensions lose their leading dot when they are read, and
  // each is cut by itself.
  WriteIni("[MEDIA FILES]\nmarker of duration=abcdefghi jk\nmedia filename extensions=.mp3,.waveen x\n");
  ASSERT_TRUE(Read());
  const TMediaMarkersRec media = Rec(GetMediaMarkers);
  EXPECT_EQ(media.DurationMarker(), u"abcdefghi");
  EXPECT_EQ(media.Extension(0), u"mp3");
  EXPECT_EQ(media.Extension(1), u"waveen");
  ExpectASaveToReadBackAsSaved();
}

TEST_F(GeneralIniTest, SettingsThatOthersMayChangeAreNotRead) {
  // The settings name the log, the user's library and the result folders:
  // like a library, they are taken only from a file and folders that no one
  // else may write to (a sticky folder such as /tmp apart).
  const fs::path sub = folder_ / "shared";
  // The permissions are changed on a folder of their own, so the test folder around it keeps its
  // own.
  fs::create_directory(sub);
  const fs::path ini = sub / "cv7controller.ini";
  WriteTestFile(ini, "[KEYWORDS]\nkeyword sort=Alphabetical\n");
  struct Case {
    const char* what;
    fs::perms folder, file;
    bool read;
  };
  const fs::perms closed = fs::perms::owner_all;
  // The group may read the file in the cases that are accepted: only the right to write counts
  // against a file or folder.
  const fs::perms file = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  const Case cases[] = {
      {"a closed folder", closed, file, true},
      {"a folder others may write to", fs::perms::all, file, false},
      {"a folder its group may write to", closed | fs::perms::group_all, file, false},
      {"a sticky folder others may write to", fs::perms::all | fs::perms::sticky_bit, file, true},
      {"a file others may write to", closed, file | fs::perms::others_write, false},
  };
  for (const Case& c : cases) {
    // The owner keeps full rights to the folder in all the cases, so the file inside can still be
    // reached and its own permissions changed on the next line.
    fs::permissions(sub, c.folder);
    fs::permissions(ini, c.file);
    // The file asks for alphabetical order, which is 0, so starting from 6 shows whether it was
    // taken: 0 after a read, 6 after a refusal.
    SetKwSort(6);
    WideString name = Utf8ToUtf16(ini.string());
    EXPECT_EQ(ReadWriteGeneralIni(name, kIniRead), c.read) << c.what;
    EXPECT_EQ(GetKwSort(), c.read ? 0 : 6) << c.what;
  }
  fs::permissions(sub, closed);
}

TEST_F(GeneralIniTest, ExtensionsAndBadPairs) {
  // Must exist before the read, so that the message about the bad pair is recorded here and can be
  // looked at afterwards.
  ScriptedDialogService dialogs;
  WriteIni("[CONCORDANCE]\ndefault extension=.TXT\ncollocate horizons=3;4\n[KEYWORDS]\ndefault extension=.html\n");
  ASSERT_TRUE(Read());
  // The concordance extension is taken in lower case, while .html is not accepted for tool 2 and
  // .kws stays. The pair 3;4 lacks the comma that horizons need, so neither half is used and one
  // dialog quotes the text.
  EXPECT_EQ(GetToolExtension(1), u".txt");
  EXPECT_EQ(GetToolExtension(2), u".kws");
  EXPECT_EQ(Rec(GetConcSaveRec).CollocateHorizonLeft(), 5);  // unchanged
  ASSERT_EQ(dialogs.Requests().size(), 1u);
  EXPECT_NE(dialogs.Requests()[0].text.find(u"3;4"), WideString::npos);
}

// Changes a sample of settings, saves them, wipes the buffer, reads the file and compares the
// probes before and after. The text of the file is then checked as well, since a writer and a
// reader that share the same mistake would still agree with each other.
TEST_F(GeneralIniTest, WriteThenReadRoundTrip) {
  WriteIni("");
  ASSERT_TRUE(Read());  // the buffer now holds what an empty file gives
  // Change a sample of every kind of value.
  TConcSettingsRec32 c = Rec(GetConcSaveRec);
  c.SetCharactersPerLine(4321);
  c.SetSearchWords(u"this/that");
  c.SetSortCode1(13);
  c.SetSortCode2(6);
  c.SetSortCode3(8);
  c.SetDisplayOptions(0x05);
  c.SetHideOptions(0x12);
  c.SetCollocateHorizonLeft(3);
  c.SetMinClusterLength(2);
  c.SetMaxClusterLength(6);
  c.SetAllowedWordGap(4);
  c.SetKeepCase(true);
  SetConcSaveRec(c);
  CV_keywords_settings_type32 k = Rec(GetKeywordsSettings);
  // A float has no exact 0.001. The file holds the digits of the stored value, which is why the
  // line expected below is max. p value=0.001000000047497.
  k.SetMaxPValue(0.001f);
  k.SetMinLogRatio(0.1f);
  k.SetMinFreq(7);
  k.SetRefCorpusName(Utf8ToUtf16((folder_ / "ref.lst").string()));
  SetKeywordsSettings(k);
  wordlist_settings_rec w = Rec(GetWordlistSettings);
  w.SetMaxTexts(40);
  w.SetCaseSensitive(true);
  SetWordlistSettings(w);
  SetTextSettingsMaxTexts(40);
  TPrinterSettingsBlock pr = Rec(GetPrinterInfo);
  pr.SetOrientation(1);
  pr.SetUnits(0);
  pr.SetLeftMargin(0.75f);
  pr.SetHeader(u"My header");
  SetPrinterInfo(pr);
  TConcgramMutualChecksRec m = Rec(GetConcgramMutualChecks);
  m.SetMeasureOn(4, true);
  m.SetThreshold(4, 6.5f);
  m.SetProcessAllWords(true);
  SetConcgramMutualChecks(m);
  TConcgramSettingsRec cg = Rec(GetConcgramSettings);
  cg.SetSeparator(u';');
  SetConcgramSettings(cg);
  TMediaMarkersRec media = Rec(GetMediaMarkers);
  media.SetExtension(0, u"ogg");
  media.SetExtension(1, u"flac");
  // An empty extension ends the list, so the file gets .ogg,.flac with no third entry.
  media.SetExtension(2, u"");
  media.SetLocationMethod(2);
  SetMediaMarkers(media);
  TWordCloudSettingsRec cloud = Rec(GetWordCloudSettings);
  cloud.SetShape(3);
  SetWordCloudSettings(cloud);
  TRulerPlotWordCloudFeatures ruler = Rec(GetRulerPlotWordCloudFeatures);
  // Colours keep red in the lowest byte, so 0x0000FF is red and is saved by name. 0x123456 has no
  // name and is saved as $00123456.
  ruler.SetColour(2, 0x0000FF);
  ruler.SetColour(6, 0x123456);
  ruler.SetPlotDivisions(12);
  SetRulerPlotWordCloudFeatures(ruler);
  SetPercentColourRanges({1, 2, 3, 0xFFFFFF});
  SetTMSOfficeStyle(3);
  // The first argument is the style, 3, the one selected just above; the probes and the file would
  // not show a change made to another style. Typeface 5 is bold (1) plus underline (4) and 8 is
  // strikeout, while the colour goes to the second of the four places, where the saved line has
  // lime.
  SetWordHandlingTypeface(3, 2, 5, 8);
  SetWordHandlingColour(3, 2, 1, 0x00FF00);
  SetKwSort(5);
  SetUpdateCheckFrequency(0);
  SetTagTreatment(2);
  // The first six places hold opening characters and the last six their closing ones, so the
  // character at place i is closed by the one at i + 6: '<' at 0 by '>' at 6.
  SetIgnoreTags({u'<', u'[', 0, 0, 0, 0, u'>', u']', 0, 0, 0, 0});
  // Line breaks, tabs and backslashes would break up or change a line of the ini file, so this
  // marker is saved with escapes: \r\n\tx\\y, written out as characters.
  SetStandardTextMarkers(15, u"\r\n\tx\\y");
  SetStandardTextMarkers(16, u"auto");
  SetConvertTextFileOptions(0x0A);
  SetDefaultColumns(0, 3, false);  // "%" after the frequency; "%" after texts stays shown
  SetDefaultColumns(1, 2, false);
  // The file lies in the user folder, so it is saved as %userfolder%/stop.txt, and the settings
  // still fit if that folder moves.
  SetLemmaMatchStopFilename(1, 2, Utf8ToUtf16((folder_ / "stop.txt").string()));
  SetZipAllResults(2, true);
  SetBaseHeadingsWidth(1, 9);
  SetSplitterEOTMarker(u"<end>");
  SetMenuItemChecked(81, true);
  SetOpenAndSaveDialogOption(4);
  SetLogging(true);
  const WideString log = Utf8ToUtf16((folder_ / "logs" / "program.log").string());
  SetLogFilename(WideView(log));

  // Taken before the save, so it shows what was set and not what saving may have made of it.
  const std::vector<std::string> before = Snapshot();
  ASSERT_TRUE(Write());
  SetAllDefaults();
  ASSERT_TRUE(Read());
  const std::vector<std::string> after = Snapshot();
  const std::vector<Probe> probes = AllProbes();
  // Stops the test if the lengths differ, because the loop below uses one index for three lists.
  ASSERT_EQ(before.size(), after.size());
  for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(before[i], after[i]) << probes[i].name;

  // A few lines of the written file, as the file holds them.
  const std::string text = ReadIni();
  // rfind with position 0 only tries the start of the text, so this checks a prefix. The value
  // after "defaults saved=" is left open.
  EXPECT_EQ(text.rfind("[CORVANTIS TOOLS]\nversion=7\ndefaults saved=", 0), 0u) << text.substr(0, 80);
  // The expected lines carry their line breaks on both sides, so a longer key or value that merely
  // contains the text does not count. The concordance sort shows the codes 13, 6 and 8 as
  // File,R1,R3, and the four bits set in 0x05 and 0x12 give the four names in the display line.
  for (const char* line : {"\nkeyword sort=by frequency of ref. corpus words\n", "\nconcordance sort=File,R1,R3\n",
                           "\nprint orientation=Landscape\n", "\nprint left margin=0.75\n",
                           "\nmax. p value=0.001000000047497\n", "\nruler marks=red\n", "\nmatched=$00123456\n",
                           "\nsearch word=[]+bold+underline,[]+strikeout,black,lime,black,black\n",
                           "\nmedia filename extensions=.ogg,.flac\n", "\ndefault concordance display=hide tagfile tags,"
                           "cut spaces,hide sentence tags,hide section tags\n",
                           "\nend of sentence marker=\\r\\n\\tx\\\\y\n", "\nstart of paragraph marker=auto\n",
                           "\ncharacters to save=4321\n", "\nstop list file=%userfolder%/stop.txt\n",
                           "\nshow % column=0\n", "\nshow % (5) column=1\n", "\nlogging=1\n",
                           "\nlog file=%userfolder%/logs/program.log\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  // Reading a file with logging=1 switched the real log on, so it is stopped before the test ends.
  StopLogging();
  // Writing again keeps the previous file as a backup.
  ASSERT_TRUE(Write());
  EXPECT_TRUE(fs::exists(folder_ / "cv7controller.bak"));
}

TEST_F(GeneralIniTest, TheLoggingValueSwitchesTheProgramLog) {
  const fs::path default_log = folder_ / "cv7_log.txt";
  // Without the keys: off, and the log would be cv7_log.txt in the user folder.
  WriteIni("");
  ASSERT_TRUE(Read());
  EXPECT_FALSE(GetLogging());
  // The default name is filled in even while logging is off, but no file may be made until
  // something is logged.
  EXPECT_EQ(U8(GetLogFilename()), default_log.string());
  EXPECT_FALSE(keeping_log);
  EXPECT_FALSE(fs::exists(default_log));

  struct Case {
    std::string ini;
    fs::path log;
  };
  const Case cases[] = {
      {"[GENERAL]\nlogging=1\n", default_log},
      {"[GENERAL]\nlogging=1\nlog file=%userfolder%/sub/mine.log\n", folder_ / "sub" / "mine.log"},
      {"[GENERAL]\nlogging=1\nlog file=" + (folder_ / "abs.log").string() + "\n", folder_ / "abs.log"},
  };
  // Made before the loop, so that the folder of the second case's log is there when the log is
  // opened.
  fs::create_directories(folder_ / "sub");
  const std::string ini_name = U8(file_);
  for (const Case& c : cases) {
    WriteIni(c.ini);
    ASSERT_TRUE(Read()) << c.ini;
    EXPECT_TRUE(keeping_log) << c.ini;
    // The name of the running log is the resolved one, with %userfolder% replaced, and not the
    // text of the setting.
    EXPECT_EQ(CurrentLogFilename(), c.log) << c.ini;
    std::ifstream in(c.log, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("settings read from " + ini_name + "\n"), std::string::npos) << c.ini << ": " << text;
  }
  // Switched off again, nothing more is written.
  WriteIni("[GENERAL]\nlogging=0\n");
  ASSERT_TRUE(Read());
  EXPECT_FALSE(keeping_log);
  // The last file names no log, so the setting has gone back to the default name, not to abs.log
  // from the last case. The first case created that default file, and a line logged by mistake
  // would land there.
  const auto size = fs::file_size(default_log);
  AddToLogFile(u"not written");
  EXPECT_EQ(fs::file_size(default_log), size);
  StopLogging();
}

// The missing file is looked for in a folder other than the fixture's. That shows that the user
// folder follows the folder of the file asked for even when the read fails, while the settings
// stay as they were.
TEST_F(GeneralIniTest, MissingFileShowsDialogAndReadsNothing) {
  ScriptedDialogService dialogs;
  SetKwSort(0);
  const fs::path other = folder_ / "sub";
  fs::create_directories(other);
  WideString name = Utf8ToUtf16((other / "missing.ini").string());
  EXPECT_FALSE(ReadWriteGeneralIni(name, kIniRead));
  ASSERT_EQ(dialogs.Requests().size(), 1u);
  EXPECT_NE(dialogs.Requests()[0].text.find(name), WideString::npos);
  EXPECT_EQ(GetKwSort(), 0);  // nothing read
  EXPECT_EQ(GetUserReadWriteFolder(), Utf8ToUtf16(other.string()));
}

TEST_F(GeneralIniTest, TheZipEntryLimitIsASettingInMegabytes) {
  struct Case {
    const char* ini;
    std::int64_t cap;
  };
  // The file counts in megabytes and the limit in bytes, so 64 becomes 64 << 20 = 67108864.
  // Without the key the limit is 1 << 30, or 1024 MB. Zero and negative numbers give the lowest
  // limit, 1 MB, and very large ones stop at 1 << 40 bytes, which is 1048576 MB.
  const Case cases[] = {
      {"[GENERAL]\n", std::int64_t{1} << 30},
      {"[GENERAL]\nzip entry limit MB=64\n", std::int64_t{64} << 20},
      {"[GENERAL]\nzip entry limit MB=0\n", std::int64_t{1} << 20},
      {"[GENERAL]\nzip entry limit MB=-7\n", std::int64_t{1} << 20},
      {"[GENERAL]\nzip entry limit MB=2147483647\n", std::int64_t{1} << 40},
  };
  for (const Case& c : cases) {
    // Not a whole number of megabytes, so no file could have produced it, and a read that left the
    // limit alone would show.
    SetZipEntryInflateCap(12345);
    WriteIni(c.ini);
    ASSERT_TRUE(Read()) << c.ini;
    EXPECT_EQ(ZipEntryInflateCap(), c.cap) << c.ini;
  }
  SetZipEntryInflateCap(std::int64_t{300} << 20);
  ASSERT_TRUE(Write());
  EXPECT_NE(ReadIni().find("zip entry limit MB=300"), std::string::npos);
  // The limit applies to the whole process, so the default is put back for the tests that follow.
  SetZipEntryInflateCap(kDefaultZipEntryInflateCap);
}

TEST(IniValueRoutines, NameAndNumberFromText) {
  struct Case { const char16_t* text; const char16_t* name; std::int32_t number; };
  // The last pair of brackets counts: "a (1) b (2)" gives the name "a (1) b" and 2. Brackets
  // without a number keep the name and give 0, while text with no brackets, or with them the wrong
  // way round, gives an empty name and 0.
  const Case cases[] = {{u"Copy (12)", u"Copy", 12},   {u"  Save as(7) ", u"Save as", 7}, {u"Copy (x)", u"Copy", 0},
                        {u"Copy", u"", 0},              {u")Copy(", u"", 0},                {u"a (1) b (2)", u"a (1) b", 2}};
  for (const Case& c : cases) {
    // Start values that no case expects, so it shows that both results are written even when the
    // text has no number.
    WideString name = u"old";
    std::int32_t number = -9;
    NameAndNumberFromText(c.text, name, number);
    EXPECT_EQ(name, c.name) << U8(c.text);
    EXPECT_EQ(number, c.number) << U8(c.text);
  }
}

TEST(IniValueRoutines, FontStyles) {
  struct Case { std::uint8_t style; const char16_t* text; };
  // The style is a sum of bits: bold 1, italics 2, underline 4, strikeout 8. The text names
  // strikeout before underline, so it does not follow the order of the bits: 15 is written as
  // bold, italics, strikeout, underline.
  const Case cases[] = {{0, u"[]"}, {1, u"[]+bold"}, {5, u"[]+bold+underline"}, {10, u"[]+italics+strikeout"},
                        {15, u"[]+bold+italics+strikeout+underline"}};
  for (const Case& c : cases) {
    EXPECT_EQ(FontStyleToText(c.style), c.text);
    EXPECT_EQ(FontStyleFromText(c.text), c.style);
  }
  // Reading is freer than writing: capitals, commas and a missing [] are accepted, and a text that
  // names no style gives 0.
  EXPECT_EQ(FontStyleFromText(u"Bold, Underline"), 5);
  EXPECT_EQ(FontStyleFromText(u"none"), 0);
}

TEST(IniValueRoutines, TwoNumbers) {
  ScriptedDialogService dialogs;
  struct Case { const char16_t* text; const char16_t* sep; bool ok; std::int32_t a, b; };
  // Blanks and signs around the numbers are allowed, but the separator must be the one asked for.
  // A failure keeps both numbers as they were, even in "3,x", where the first half could be read.
  const Case cases[] = {{u"3-5", u"-", true, 3, 5},     {u" -2 , 8 ", u",", true, -2, 8},
                        {u"3,x", u",", false, 1, 2},    {u"7", u",", false, 1, 2},
                        {u"3-5", u",", false, 1, 2}};
  std::size_t dialogs_expected = 0;
  for (const Case& c : cases) {
    std::int32_t a = 1, b = 2;
    EXPECT_EQ(TwoNumbersFromText(c.text, c.sep, a, b), c.ok) << U8(c.text);
    EXPECT_EQ(a, c.a) << U8(c.text);
    EXPECT_EQ(b, c.b) << U8(c.text);
    // A failed reading shows one dialog and a good one shows none; the total is compared after the
    // loop, here 3.
    if (!c.ok) ++dialogs_expected;
  }
  EXPECT_EQ(dialogs.Requests().size(), dialogs_expected);
  EXPECT_EQ(TwoNumbersToText(3, u"-", 5), u"3-5");
  EXPECT_EQ(TwoNumbersToText(-1, u",", 4), u"-1,4");
}

TEST(IniValueRoutines, SortOrders) {
  // Packs three sort keys into one number, a byte each with the first key lowest: 5, 6 and 7 give
  // 0x070605.
  auto pack = [](int a, int b, int c) { return static_cast<std::uint32_t>(a | (b << 8) | (c << 16)); };
  EXPECT_EQ(SortOrderToText(pack(5, 6, 7)), u"Centre,R1,R2");
  // A repeated key is written, so that the keys after it read back.
  EXPECT_EQ(SortOrderToText(pack(5, 5, 7)), u"Centre,Centre,R2");
  EXPECT_EQ(SortOrderToText(pack(13, 18, 18)), u"File,Word number,Word number");
  for (std::uint32_t packed : {pack(5, 5, 7), pack(5, 7, 7), pack(13, 18, 18), pack(0, 0, 0)}) {
    const TSortOrderRec back = SortOrderFromText(SortOrderToText(packed));
    EXPECT_EQ(back.keys[0] | (back.keys[1] << 8) | (back.keys[2] << 16), packed);
  }
  // An unknown name takes up no place: the key after it moves up, so R2 becomes the third key.
  TSortOrderRec r = SortOrderFromText(u"centre, r1 ,bogus,R2");
  EXPECT_EQ(r.keys, (std::array<std::uint8_t, 3>{5, 6, 7}));
  EXPECT_EQ(r.set, (std::array<bool, 3>{true, true, true}));
  r = SortOrderFromText(u"bogus,R5");
  // Places for which no name is left are filled with 13, File, and their set flag stays false. A
  // caller can thus tell a filled-in File from one that the text asked for.
  EXPECT_EQ(r.keys, (std::array<std::uint8_t, 3>{10, 13, 13}));
  EXPECT_EQ(r.set, (std::array<bool, 3>{true, false, false}));
  // Puts the known keys in first place one after another, so that a name that is spelled
  // differently for writing and reading would be found.
  for (int key = 0; key < kSortNameCount; ++key)
    EXPECT_EQ(SortOrderFromText(SortOrderToText(pack(key, 31, 31))).keys[0], key);
}

TEST(IniValueRoutines, ColourStylesAndColourNames) {
  struct Case { const char16_t* name; int index; };
  // The whole name has to match, apart from capitals: "silver" is 1 although "Silver and yellow"
  // is 7. An unknown or empty name gives 7, which is also the style that an empty settings file
  // leaves.
  const Case cases[] = {{u"Silver and yellow", 7}, {u"silver", 1}, {u"Office 2010 black", 12}, {u"nope", 7}, {u"", 7}};
  for (const Case& c : cases) EXPECT_EQ(ColourStyleIndex(c.name), c.index) << U8(c.name);

  // The last colour has its top byte set, which must survive the trip as well, although the rest
  // of it equals plain white.
  for (std::uint32_t colour : {0x000000u, 0x0000FFu, 0xFFFFFFu, 0x123456u, 0x80FFFFFFu}) {
    std::uint32_t back = 1;
    ASSERT_TRUE(ColourOfAMyColourArrayName(NameOfAMyColourArrayColour(colour), back));
    EXPECT_EQ(back, colour);
  }
  EXPECT_EQ(NameOfAMyColourArrayColour(0x0000FF), u"red");
  EXPECT_EQ(NameOfAMyColourArrayColour(0x123456), u"$00123456");
  // An unknown name leaves the colour passed in as it was, so a caller may preset a default. Outer
  // blanks and capitals do not matter.
  std::uint32_t c = 7;
  EXPECT_FALSE(ColourOfAMyColourArrayName(u"mauve-ish", c));
  EXPECT_EQ(c, 7u);
  EXPECT_TRUE(ColourOfAMyColourArrayName(u" RED ", c));
  EXPECT_EQ(c, 0x0000FFu);
}

TEST(IniValueRoutines, MarkersAndTags) {
  // The text holds real control characters and also backslashes followed by letters. The
  // backslashes are doubled on the way out, so that \d and \x are not mistaken for escapes when
  // the text is read back.
  const WideString raw = u"a\r\nb\tc\\d\\x";
  EXPECT_EQ(EncodedCRLFTABToReadableStr(raw), u"a\\r\\nb\\tc\\\\d\\\\x");
  EXPECT_EQ(EncodedCRLFTAB(EncodedCRLFTABToReadableStr(raw)), raw);
  // A backslash with nothing after it is no escape and is kept as it stands.
  EXPECT_EQ(EncodedCRLFTAB(u"trailing\\"), u"trailing\\");

  std::array<char16_t, 12> tags{};
  // A tag is an opening character, a star and a closing one. The word "bad" is skipped without
  // leaving a gap, so the braces go to places 2 and 8, directly after the square brackets.
  ASSERT_TRUE(StringToIgnoreTag_Type(u"<*> [*]  bad {*}", tags));
  EXPECT_EQ(tags, (std::array<char16_t, 12>{u'<', u'[', u'{', 0, 0, 0, u'>', u']', u'}', 0, 0, 0}));
  EXPECT_EQ(IgnoreTagsToString(tags), u"<*> [*] {*}");
  EXPECT_FALSE(StringToIgnoreTag_Type(u"nothing", tags));
  // A text without a single tag fails and leaves the array as the earlier call filled it.
  EXPECT_EQ(tags[0], u'<');
}

}  // namespace
}  // namespace cv7
