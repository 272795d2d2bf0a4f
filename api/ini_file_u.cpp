/*
 * Carries the program's settings between an ini file and the settings buffers, with one set of
 * routines serving both directions and a mode that tells which way a value goes.
 * ReadWriteGeneralIni opens the file, prepares it (a backup and a clear before a save, a possible
 * move to another ini before a read) and hands a Pass through the section functions. A section
 * fetches a record, takes its fields through the key helpers and, when reading, stores the record
 * again. The text forms near the end come mostly in pairs, so that a saved value can be read back.
 * Menu hooks and the copy procedure have to be installed before a pass that is to use them.
 */
#include "api/ini_file_u.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>

#include "api/inifile_consts.h"
#include "components/styled_listbox/drive_utils.h"
#include "components/styled_listbox/user_and_system_utils.h"
#include "list_foundation/headings_u.h"
#include "platform/date_time.h"
#include "platform/file_names.h"
#include "platform/format.h"
#include "platform/large_arrays.h"
#include "platform/log_sink.h"
#include "platform/trusted_file.h"
#include "platform/unicode.h"
#include "platform/wide_path.h"
#include "platform/zip_archive.h"
#include "stats_headings_dialogs/corvan_error_dlgs_1.h"
#include "stats_headings_dialogs/print_utilities.h"
#include "suite/general/file_routines.h"
#include "suite/general/julian_date_routines.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/my_mem_ini_file.h"
#include "suite/general/my_types.h"
#include "suite/general/resource_strings.h"
#include "suite/general/setting_ranges.h"
#include "suite/general/wdef.h"
#include "suite/general/worker_effects.h"
#include "suite/settings/ravelbank.h"
#include "suite/settings/setting_names.h"

namespace cv7 {

namespace fs = std::filesystem;

namespace {

constexpr std::int32_t kMaxInt = std::numeric_limits<std::int32_t>::max();
// The program log's name in the user's folder when the settings name none.
constexpr WideView kDefaultLogFile = u"cv7_log.txt";

// --- state kept by the unit ----------------------------------------------------
struct UnitState {
  // Held while menu_hooks or copy_settings is replaced or copied out. The users take a copy and
  // call it after the lock is released.
  std::mutex mutex;
  bool never_warn_slow_network = false;
  bool show_help_automatically = false;
  std::array<WideString, 3> tag_files;  // 0 tag file, 1 tags to exclude, 2 tags to translate
  // As long as these are empty, MenuKeys leaves the menu keys out in both directions.
  TIniMenuHooks menu_hooks;
  // May be empty; SwitchToWritableIni then copies nothing.
  TCopySettingsProc copy_settings;
};

// The state is a function-local static, made at the first call. Code that runs during start-up in
// another unit can therefore use it without depending on the order in which globals are built.
UnitState& Unit() {
  static UnitState state;
  return state;
}

// The standard heading sets of list types 0, 1 and 10, made once.
const TGridHeaderList* StandardHeadings(int list_type) {
  // call_once lets several threads ask for headings at the same time: one of them builds the three
  // sets and the others wait. The sets live until the program ends, so the plain pointers handed
  // out stay valid and the caller must not delete them.
  static std::once_flag once;
  static std::array<std::unique_ptr<TGridHeaderList>, 3> sets;
  std::call_once(once, [] {
    sets[0] = NewDefaultHeaderList(0);
    sets[1] = NewDefaultHeaderList(1);
    sets[2] = NewDefaultHeaderList(10);
  });
  // Maps a list type to its slot, which is not the same number for type 10 (slot 2). An unknown
  // type gives nullptr, which ShowColumnsIni takes as "no column keys".
  switch (list_type) {
    case 0: return sets[0].get();
    case 1: return sets[1].get();
    case 10: return sets[2].get();
    default: return nullptr;
  }
}

// Text is dropped while keeping_log is off. Messages from the early part of a first read thus
// reach the log only if logging was on before, since StartLoggingAsSet switches it at the end of
// the read.
void Log(WideView text, bool new_line = true) {
  if (keeping_log) AddToLogFile(text, new_line);
}

bool SameTextAscii(WideView a, WideView b) { return LowerCaseAscii(a) == LowerCaseAscii(b); }

// The letters a to z lie 32 above A to Z, so 'l' (108) becomes 'L' (76). Other characters,
// accented letters among them, come back unchanged.
char16_t UpperAscii(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

// Empty text gives no items at all, which callers use as the test for a missing or empty key.
// Otherwise empty pieces are kept: "a,,b" gives three items and "a," gives "a" and an empty one.
// Pieces are not trimmed; callers do that where blanks should not count.
std::vector<WideString> SplitAt(WideView text, char16_t separator) {
  std::vector<WideString> items;
  if (text.empty()) return items;
  std::size_t start = 0;
  for (;;) {
    // When no separator is left, the rest of the text becomes the last item and the loop ends.
    // That is why a text without a separator still gives one item.
    const std::size_t at = text.find(separator, start);
    items.emplace_back(text.substr(start, at == WideView::npos ? WideView::npos : at - start));
    if (at == WideView::npos) break;
    start = at + 1;
  }
  return items;
}

WideString WithoutTrailingSlash(WideView folder) {
  // At least one character is kept, so the root folder "/" stays "/" while "/data//" becomes
  // "/data".
  WideString out(folder);
  while (out.size() > 1 && out.back() == u'/') out.pop_back();
  return out;
}

bool ContainsPlaceholder(WideView text) { return text.find(user_dir_const) != WideView::npos; }

// Puts the present user folder in place of the placeholder. The result depends on
// SetUserReadWriteFolder having been called, which is why ReadWriteGeneralIni does that before it
// reads a key.
WideString Expanded(WideView name) {
  return ConvertedUserFolderInFilename(name, GetUserReadWriteFolder(), true);
}

// The reverse of Expanded, used when saving. A name kept with the placeholder follows the user
// folder if the settings are later read with another one.
WideString Collapsed(WideView name) {
  return ConvertedUserFolderInFilename(name, GetUserReadWriteFolder(), false);
}

// Builds names such as placeholder + "/download". The placeholder is left in, so the result is fit
// as a key's default and must pass through Expanded before it is used on disk.
WideString UnderUserFolder(WideView name) {
  WideString out(user_dir_const);
  out.push_back(u'/');
  out += name;
  return out;
}

// Whether folder may be used as one: an absolute name that is a folder or
// is not there yet (it is made when something is saved into it). Reading
// the settings never makes or removes anything.
bool UsableFolderName(const WideString& folder) {
  if (folder.empty() || folder[0] != u'/') return false;
  // The overload with an error code reports trouble through the returned status instead of
  // throwing. A name whose status cannot be found out is then neither a directory nor "not found",
  // and is refused.
  std::error_code ec;
  const fs::path p = PathFromWide(folder);
  const fs::file_status st = fs::status(p, ec);
  return fs::is_directory(st) || st.type() == fs::file_type::not_found;
}

// The range a numeric setting is held to when it is read (both ends
// included): a value beyond an end becomes that end. The ranges are listed
// in docs/ARCHITECTURE.md ("Ranges of the numeric settings").
struct TIntRange {
  std::int32_t lo;
  std::int32_t hi;
  // std::clamp needs lo <= hi, so a range must be written in that order. With {1, 20}, 0 gives 1,
  // 25 gives 20 and 7 stays 7.
  std::int32_t Held(std::int32_t v) const { return std::clamp(v, lo, hi); }
};
// The same for a real number; a value that is not a number gives the
// default, so that no later conversion meets a NaN or an infinity.
struct TFloatRange {
  double lo;
  double hi;
  // The NaN test has to come first: comparisons with NaN are false, so std::clamp would hand the
  // NaN back. An infinity needs no test, as it is clamped to the nearer end.
  double Held(double v, double def) const { return std::isnan(v) ? def : std::clamp(v, lo, hi); }
};

// Ranges shared by many keys.
constexpr TIntRange kCount{0, kMaxInt};        // a frequency or count threshold; kMaxInt means no limit
constexpr TIntRange kAtLeastOne{1, kMaxInt};   // the same where 0 means nothing
constexpr TIntRange kColumnWidth{1, 50};       // print units of a list's first column
constexpr TIntRange kHorizon{0, kMaxHorizon};  // words left or right of a search word (50)
constexpr TFloatRange kPercent{0.0, 100.0};
constexpr TFloatRange kScoreThreshold{-1e9, 1e9};  // a statistic's threshold

// Narrows to the setter's type by stopping at that type's limits instead of wrapping: 40000 for a
// 16-bit signed field gives 32767, where a plain cast would give a negative number. The limits of
// T must themselves fit in a signed 64-bit number.
template <typename T>
T Clamped(std::int64_t value) {
  return static_cast<T>(std::clamp<std::int64_t>(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

// Section names for the tools are derived from the tool names, so a changed tool name also changes
// the section that is looked up in saved files.
WideString ToolSection(int tool) { return UpperCaseAscii(Tool_Name(tool)); }

// One pass over the file: the ini, the mode and the section being handled.
class Pass {
 public:
  // The ini is held by reference and has to outlive the pass. The mode is fixed for the whole
  // pass.
  Pass(TMemIniFile& ini, Byte mode) : ini_(ini), mode_(mode) {}

  bool Reading() const { return mode_ == kIniRead; }
  TMemIniFile& Ini() { return ini_; }
  Byte Mode() const { return mode_; }
  // Must be called before the keys of a section, because the helpers below use the name set last.
  // A copy is stored since callers pass temporary strings.
  void Section(WideView name) { section_ = WideString(name); }
  const WideString& SectionName() const { return section_; }

  // Plain settings behind a getter and a setter.
  template <typename Get, typename Set>
  void Bool(WideView key, bool def, Get get, Set set) {
    // When reading, the getter is not called: the value starts at the default and is replaced by
    // what the ini gives. When writing, the getter supplies the value and the setter is left
    // alone, so a save does not alter the settings.
    bool v = Reading() ? def : get();
    IniBool(ini_, v, section_, mode_, def, key);
    if (Reading()) set(v);
  }
  // T is the type the setter takes and has to be named in the call, as it cannot be deduced from
  // the getter and setter.
  template <typename T, typename Get, typename Set>
  void Int(WideView key, std::int32_t def, TIntRange range, Get get, Set set) {
    std::int32_t v = Reading() ? def : static_cast<std::int32_t>(get());
    IniInteger(ini_, v, section_, mode_, def, key);
    // The range is applied to the 32-bit value first and the narrowing comes after. In the other
    // order a large number could be altered by the type's limit before the range is seen.
    if (Reading()) set(Clamped<T>(range.Held(v)));
  }
  template <typename Get, typename Set>
  void Text(WideView key, WideView def, Get get, Set set) {
    // The getter is handed on to SetKeptText along with the setter, so it is used when reading
    // too, though the value itself starts from the default.
    WideString v = Reading() ? WideString(def) : WideString(get());
    IniString(ini_, v, section_, mode_, def, key);
    if (Reading())
      SetKeptText(
          get, [&](WideView t) { set(WideString(t)); }, v);
  }

  // Fields of a record.
  template <typename R>
  void Bool(R& rec, bool (R::*get)() const, void (R::*set)(bool), WideView key, bool def) {
    // The record versions take pointers to member functions and change only the caller's record,
    // not the settings. The caller has to store the record when its section is done, or the values
    // read are lost. For a missing key the ini gives the default, so the field's earlier value
    // does not survive a read.
    bool v = (rec.*get)();
    IniBool(ini_, v, section_, mode_, def, key);
    (rec.*set)(v);
  }
  // R and T are deduced from the accessors here, so the field's own type decides where the
  // narrowing stops. The range is held to only when reading; a save writes the field as it is.
  template <typename R, typename T>
  void Int(R& rec, T (R::*get)() const, void (R::*set)(T), WideView key, std::int32_t def, TIntRange range) {
    std::int32_t v = static_cast<std::int32_t>((rec.*get)());
    IniInteger(ini_, v, section_, mode_, def, key);
    if (Reading()) (rec.*set)(Clamped<T>(range.Held(v)));
  }
  template <typename R>
  void Float(R& rec, float (R::*get)() const, void (R::*set)(float), WideView key, double def, TFloatRange range,
             int digits = -1) {
    double v = (rec.*get)();
    // A negative digits value writes the number in the ini's own form. Otherwise it is written
    // with at most that many decimals: with 2, a margin of 2.54 is kept, but a value such as
    // 0.0000001 would come out as 0, so small thresholds need more digits.
    if (digits < 0) IniFloat(ini_, v, section_, mode_, def, key);
    else IniFloatFormatted(ini_, v, section_, mode_, def, key, digits);
    // Range and NaN are dealt with in double, before the cast to float, so the cast meets a finite
    // number inside the range.
    if (Reading()) (rec.*set)(static_cast<float>(range.Held(v, def)));
  }
  template <typename R>
  void Text(R& rec, WideString (R::*get)() const, void (R::*set)(WideView), WideView key, WideView def) {
    // Starts from the field's text, which matters when writing; when reading, IniString replaces
    // it before SetKeptText hands it on to the record.
    WideString v = (rec.*get)();
    IniString(ini_, v, section_, mode_, def, key);
    if (Reading()) SetKeptText([&] { return (rec.*get)(); }, [&](WideView t) { (rec.*set)(t); }, v);
  }

  // Two numbers "a<sep>b", each held to range; an empty or missing value
  // leaves them.
  void TwoNumbers(WideView key, WideView separator, std::int32_t& a, std::int32_t& b, TIntRange range) {
    // With the range 0 to 50, "5,60" gives 5 and 50. Text that does not parse leaves both numbers
    // as the caller passed them, and they are still held to the range, so a value out of range in
    // the record is pulled in even when the key is missing.
    if (Reading()) {
      const WideString text = ini_.ReadString(section_, key, u"");
      // The result is ignored on purpose: the routine leaves a and b alone when it fails, which is
      // the outcome wanted here.
      if (!text.empty()) TwoNumbersFromText(text, separator, a, b);
      a = range.Held(a);
      b = range.Held(b);
    } else {
      ini_.WriteString(section_, key, TwoNumbersToText(a, separator, b));
    }
  }

  // A list file per kind for a tool.
  void ListFiles(int tool) {
    // The kind is both the index into kIniListKinds, which names the key, and the number the
    // filename is kept under, so the two must stay in the same order.
    for (int kind = 0; kind < 4; ++kind) {
      WideString name = Reading() ? WideString() : GetLemmaMatchStopFilename(tool, kind);
      IniFolderString(ini_, name, section_, mode_, u"", kIniListKinds[kind], true);
      // An empty value is not stored. A missing or empty key therefore leaves the list file the
      // tool already has, and cannot be used to clear it.
      if (Reading() && !name.empty()) SetLemmaMatchStopFilename(tool, kind, name);
    }
  }

  // "default extension": taken when it is 4 characters starting with ".".
  void Extension(int tool, WideView def) {
    WideString v = Reading() ? WideString(def) : GetToolExtension(tool);
    IniString(ini_, v, section_, mode_, def, u"default extension");
    // ".cnc" is taken; "cnc" and ".html" fail the test and leave the tool's extension as it was.
    // The size is tested before v[0], so empty text is not indexed.
    if (Reading() && v.size() == 4 && v[0] == u'.') SetToolExtension(tool, LowerCaseAscii(v));
  }

 private:
  // Not owned; ReadWriteGeneralIni keeps the object alive for as long as the pass runs.
  TMemIniFile& ini_;
  Byte mode_;
  WideString section_;
};

// --- sections ---------------------------------------------------------------------

void NetworkSection(TMemIniFile& ini, WideString& file_name) {
  // Runs for reading only, before the other sections, because it may exchange the contents of ini,
  // change file_name and move the user folder. The sections read after it then see the new file.
  const WideString section = u"NETWORK";
  const bool network = Network_Copy();
  Log(network ? u"network drive" : u"local installation");
  if (network) {
    // For a program on a network drive the instructions are looked for beside the program unless
    // the key names another folder.
    const WideString folder = ini.ReadString(section, u"instructions folder", RunningProgramFolder());
    SetInstructionsFolder(folder);
    // 1 is the "URL" form of help access. GeneralSection reads the "help access" key later and may
    // replace this.
    SetCVHelpAccessMode(1);
  }
  WideString folder = ini.ReadString(section, u"network-read/write folder", u"");
  // Removes double quotes wherever they stand in the text, not just at its ends, so a quoted
  // folder name compares and joins like a plain one.
  folder.erase(std::remove(folder.begin(), folder.end(), u'"'), folder.end());
  // A local installation without the key keeps the ini it was started with; a network one falls
  // back to a folder under the user's documents, so that settings have a place to be written to.
  if (folder.empty() && network) {
    Log(u"nothing specified as default user folder");
    folder = GetMyDocumentsCorvanFolder();
    Log(u"My Docs corvan7 folder = " + folder + u", and that folder ", false);
    Log(DriveAndFolderExist(folder) ? u"EXISTS" : u"DOESN'T EXIST");
  }
  // The switch is made only when the folder differs from the one the ini is in. Trailing slashes
  // and the case of ASCII letters do not count, so "/Data/cv/" and "/data/cv" are taken as the
  // same folder and no second read happens.
  if (!folder.empty() && !SameTextAscii(WithoutTrailingSlash(folder), WithoutTrailingSlash(PathFolder(file_name))))
    SwitchToWritableIni(ini, file_name, folder);
}

// Most settings here have a getter and setter of their own and take effect key by key while
// reading, unlike the record-based sections, which store at their end.
void GeneralSection(Pass& p) {
  p.Section(u"GENERAL");
  p.Bool(u"save preparsed text files", false, GetMaySaveCVBufferFile, SetMaySaveCVBufferFile);
  p.Bool(u"remember screen position", true, GetRememberCVPosition, SetRememberCVPosition);
  // The flag lives in the unit's own state, so small lambdas stand in for the getter and setter
  // that Pass::Bool expects.
  p.Bool(u"never warn about slow network read", false, [] { return Unit().never_warn_slow_network; },
         [](bool v) { Unit().never_warn_slow_network = v; });
  {
    // The position in the table is the frequency code: 0 at each start, 1 weekly, 2 monthly, 3 not
    // at all. A code above 3 is written as the last text.
    static constexpr std::array<WideView, 4> kUpdateTexts = {_CVEveryTimeCVStarts, _CVWeekly, _CVMonthly, _CVNever};
    const std::uint8_t current = GetUpdateCheckFrequency();
    WideString v = p.Reading() ? WideString(_CVMonthly) : WideString(kUpdateTexts[std::min<int>(current, 3)]);
    IniString(p.Ini(), v, p.SectionName(), p.Mode(), _CVMonthly, u"check for updates");
    if (p.Reading()) {
      // Text that matches nothing leaves code 0, a check at each start. A missing key is
      // different: it gives the monthly text and so code 2. A network copy gets 3 whatever the
      // file says.
      std::uint8_t frequency = 0;
      if (Network_Copy() || SameTextAscii(v, _CVNever)) frequency = 3;
      else if (SameTextAscii(v, _CVWeekly)) frequency = 1;
      else if (SameTextAscii(v, _CVMonthly)) frequency = 2;
      SetUpdateCheckFrequency(frequency);
    }
  }
  p.Int<std::int32_t>(u"interface language", 0, {0, 255}, GetChosenLanguageInterface, SetChosenLanguageInterface);
  {
    // A network copy keeps this key in the NETWORK section and defaults to "URL", a local one in
    // GENERAL with "CHM". The section is chosen afresh in both directions, so a save and a read
    // from the same place agree.
    const bool network = Network_Copy();
    const WideString section = network ? u"NETWORK" : u"GENERAL";
    const WideView def = network ? u"URL" : u"CHM";
    WideString v = p.Reading() ? WideString(def) : WideString(GetCVHelpAccessMode() == 1 ? u"URL" : u"CHM");
    IniString(p.Ini(), v, section, p.Mode(), def, u"help access");
    if (p.Reading()) {
      // Other text than these two leaves the access mode as it is, including the one
      // NetworkSection may have set.
      if (SameTextAscii(v, u"CHM")) SetCVHelpAccessMode(0);
      else if (SameTextAscii(v, u"URL")) SetCVHelpAccessMode(1);
    }
  }
  p.Bool(u"keep everything simple", true, GetSettingsSimple, SetSettingsSimple);
  p.Bool(u"restore last file", false, GetRetrieveLastFile, SetRetrieveLastFile);
  p.Bool(u"show help automatically", false, [] { return Unit().show_help_automatically; },
         [](bool v) { Unit().show_help_automatically = v; });
  // The program log: every failure the C interface answers with false is
  // written there, with its reason.
  p.Bool(u"logging", false, GetLogging, SetLogging);
  {
    // The default still holds the placeholder; IniFolderString expands it when reading and puts it
    // back when writing. Setting the name and the logging flag does not start the log:
    // StartLoggingAsSet does that once the sections have been read.
    WideString v = p.Reading() ? WideString() : GetLogFilename();
    IniFolderString(p.Ini(), v, p.SectionName(), p.Mode(), UnderUserFolder(kDefaultLogFile), u"log file", true);
    if (p.Reading()) SetLogFilename(WideView(v));
  }
  p.Bool(u"show toolbar", false, [] { return GetMenuItemChecked(81); }, [](bool v) { SetMenuItemChecked(81, v); });
  p.Bool(u"show statusbar", true, [] { return GetMenuItemChecked(80); }, [](bool v) { SetMenuItemChecked(80, v); });
  {
    std::int32_t v = p.Reading() ? 0 : GetDisplayWordsPerMillion();
    IniInteger(p.Ini(), v, p.SectionName(), p.Mode(), 0, u"show percentages in columns");
    // The setter takes one byte. Clamping first turns 300 into 255, where the cast alone would
    // give 44.
    if (p.Reading()) SetDisplayWordsPerMillion(static_cast<std::uint8_t>(std::clamp(v, 0, 255)));
  }
  {
    std::int32_t v = p.Reading() ? 0 : GetOpenAndSaveDialogOption();
    IniInteger(p.Ini(), v, p.SectionName(), p.Mode(), 0, u"open or save format");
    // A choice number outside 0 to 6 is dropped and not clamped, so the option keeps its present
    // value.
    if (p.Reading() && v >= 0 && v <= 6) SetOpenAndSaveDialogOption(static_cast<std::uint8_t>(v));
  }
  {
    // What one zip entry may inflate to, in MiB: 1..1048576, 1024 by default.
    std::int32_t v = p.Reading() ? 1024 : static_cast<std::int32_t>(ZipEntryInflateCap() >> 20);
    IniInteger(p.Ini(), v, p.SectionName(), p.Mode(), 1024, u"zip entry limit MB");
    // The value is widened to 64 bits before the shift. 2048 MiB is already 2147483648 bytes, one
    // more than a signed 32-bit number holds, and the upper limit of 1048576 MiB is 2 to the power
    // 40.
    if (p.Reading()) SetZipEntryInflateCap(std::int64_t{std::clamp(v, 1, 1 << 20)} << 20);
  }
}

// The record is a working copy: it is filled from the settings, changed field by field and stored
// at the end when reading. A field without a key here thus keeps its value. The same pattern is
// used in the other record-based sections, and leaving out the store at the end would lose what
// was read.
void CharGramSection(Pass& p) {
  p.Section(ToolSection(tool_chargrams));
  TCharGramSettingsRec r;
  GetCharGramSettings(r);
  using R = TCharGramSettingsRec;
  p.Bool(r, &R::OmitFewContexts, &R::SetOmitFewContexts, u"omit chargrams with few contexts", true);
  p.Int(r, &R::MinFreq, &R::SetMinFreq, u"min. freq.", 1, kAtLeastOne);
  p.Int(r, &R::MaxFreq, &R::SetMaxFreq, u"max. freq.", kMaxInt, kAtLeastOne);
  p.Int(r, &R::MinTexts, &R::SetMinTexts, u"min. texts", 1, kAtLeastOne);
  p.Int(r, &R::MaxTexts, &R::SetMaxTexts, u"max. texts", kMaxInt, kAtLeastOne);
  p.Int(r, &R::MinCharacters, &R::SetMinCharacters, u"min. characters", 3, {1, 20});
  p.Int(r, &R::MaxCharacters, &R::SetMaxCharacters, u"max. characters", 3, {1, 20});
  p.Int(r, &R::MinContextOccurrences, &R::SetMinContextOccurrences, u"min. context occurrences", 3, kCount);
  p.Int(r, &R::MaxContextWords, &R::SetMaxContextWords, u"max. context words", 20, {0, 1000});
  p.Bool(r, &R::WordInitial, &R::SetWordInitial, u"word-initial", true);
  p.Bool(r, &R::WordMedial, &R::SetWordMedial, u"word-medial", true);
  p.Bool(r, &R::WordFinal, &R::SetWordFinal, u"word-final", true);
  p.Bool(r, &R::IncludePunctuation, &R::SetIncludePunctuation, u"include punctuation", false);
  p.Bool(r, &R::IncludeDigits, &R::SetIncludeDigits, u"include digits", false);
  p.Bool(r, &R::IgnoreWordPositions, &R::SetIgnoreWordPositions, u"ignore word-positions", false);
  if (p.Reading()) SetCharGramSettings(r);
}

void ConcgramSection(Pass& p) {
  p.Section(u"CVCONCGRAM");
  TConcgramSettingsRec r;
  GetConcgramSettings(r);
  using R = TConcgramSettingsRec;
  p.Bool(r, &R::ShowAsTree, &R::SetShowAsTree, u"show concgrams as tree", true);
  p.Bool(r, &R::AlwaysByFrequency, &R::SetAlwaysByFrequency, u"always show concgrams by frequency", true);
  {
    // The separator is one character, so just the first one of the text counts. Empty text leaves
    // the separator in the record.
    WideString v = p.Reading() ? WideString(u"\t") : WideString(1, static_cast<char16_t>(r.Separator()));
    IniString(p.Ini(), v, p.SectionName(), p.Mode(), u"\t", u"separator for copying to clipboard");
    if (p.Reading() && !v.empty()) r.SetSeparator(v[0]);
  }
  if (p.Reading()) SetConcgramSettings(r);

  TConcgramMutualChecksRec m;
  GetConcgramMutualChecks(m);
  // The key is a flat list in which a measure's name is followed by its threshold. This default is
  // one such pair, with the threshold 3.0.
  const WideString def = WideString(_CVSpecificMutualInfo) + u",3.0";
  if (p.Reading()) {
    const std::vector<WideString> items =
        SplitAt(p.Ini().ReadString(p.SectionName(), u"concgram procedures and thresholds", def), u',');
    // Steps two items at a time. For "X,3.0,Y,2" the pairs start at items 0 and 2; a name at the
    // end with no threshold after it is not looked at, because i + 1 must still be inside the
    // list.
    for (std::size_t i = 0; i + 1 < items.size(); i += 2) {
      for (int measure = 0; measure < kMutualInfoChoiceCount; ++measure) {
        // The name is compared exactly as it stands, without trimming or folding of case, so a
        // blank after the comma before a name keeps it from being recognised.
        if (items[i] != MutualInfoChoices(measure)) continue;
        const WideString threshold = Trim(items[i + 1]);
        if (!threshold.empty()) {
          // The measure is switched on by having a non-empty threshold text, even if that text
          // turns out not to be a number.
          m.SetMeasureOn(measure, true);
          double value = 0;
          // A threshold that is not a number keeps the measure's threshold.
          if (TryStrToFloat(threshold, value, TFormatSettings{}))
            m.SetThreshold(measure, static_cast<float>(kScoreThreshold.Held(value, m.Threshold(measure))));
        }
        break;
      }
    }
  } else {
    WideString text;
    for (int measure = 0; measure < kMutualInfoChoiceCount; ++measure) {
      if (!m.MeasureOn(measure)) continue;
      WideString pair(MutualInfoChoices(measure));
      pair += u",";
      // A default-made format is used here and in the reading branch, so both agree whatever the
      // user's number format is. With a decimal comma the number itself would be split, as the
      // comma is the separator of the list.
      pair += FloatToStr(m.Threshold(measure), TFormatSettings{});
      AddToListWithSeparatorIfNeeded(text, pair, u",");
    }
    p.Ini().WriteString(p.SectionName(), u"concgram procedures and thresholds", text);
  }
  p.Bool(m, &TConcgramMutualChecksRec::ProcessAllWords, &TConcgramMutualChecksRec::SetProcessAllWords,
         u"process all words in concgram", false);
  if (p.Reading()) SetConcgramMutualChecks(m);
}

void MediaSection(Pass& p) {
  p.Section(u"MEDIA FILES");
  TMediaMarkersRec r;
  GetMediaMarkers(r);
  using R = TMediaMarkersRec;
  p.Float(r, &R::GrowShrinkBy, &R::SetGrowShrinkBy, u"media files grow/shrink by", 2.0, {0.1, 100.0});
  p.Int(r, &R::DefaultDuration, &R::SetDefaultDuration, u"media default duration", 10, {0, 86400});
  p.Text(r, &R::FilenameStartMarker, &R::SetFilenameStartMarker, u"marker of start of filename", u"");
  {
    // The name is put back in both directions. When writing that changes nothing, because
    // IniFolderString leaves the value alone and collapses a copy.
    WideString v = r.LookupTableFile();
    IniFolderString(p.Ini(), v, p.SectionName(), p.Mode(), u"", u"media file containing lookup table", true);
    r.SetLookupTableFile(v);
  }
  {
    const WideString def = UnderUserFolder(u"download");
    WideString v = r.MediaFolder();
    IniFolderString(p.Ini(), v, p.SectionName(), p.Mode(), def, u"media folder", true);
    // ValidFolder also expands and trims v, so the text stored is the usable form. The folder is
    // kept in two places, the record and the download setting, and both are set together to stay
    // in step. An unusable folder leaves both as they were.
    if (p.Reading() && ValidFolder(v, true)) {
      r.SetMediaFolder(v);
      SetDownloadMediaFolder(v);
    }
  }
  {
    // The position in the table is the location method's code. Text that matches none of the three
    // leaves the method in the record.
    static constexpr std::array<WideView, 3> kMethods = {u"tag", u"lookup table", u"text filename"};
    WideString v = p.Reading() ? WideString(u"tag") : WideString(kMethods[std::min<int>(r.LocationMethod(), 2)]);
    IniString(p.Ini(), v, p.SectionName(), p.Mode(), u"tag", u"media filename location method");
    for (std::size_t i = 0; p.Reading() && i < kMethods.size(); ++i)
      if (SameTextAscii(Trim(v), kMethods[i])) r.SetLocationMethod(static_cast<std::uint8_t>(i));
  }
  p.Text(r, &R::DurationMarker, &R::SetDurationMarker, u"marker of duration", u"+");
  p.Text(r, &R::StartPlayingMarker, &R::SetStartPlayingMarker, u"marker of where to start playing", u"+");
  {
    const WideView def = u".mp3,.wav,.mp4";
    if (p.Reading()) {
      const std::vector<WideString> items =
          SplitAt(p.Ini().ReadString(p.SectionName(), u"media filename extensions", def), u',');
      int n = 0;
      // The slots are emptied first; otherwise a list shorter than the one before would leave old
      // extensions behind it.
      for (int i = 0; i < R::kExtensions; ++i) r.SetExtension(i, u"");
      for (const WideString& item : items) {
        // Extensions are kept without their dot, which the writing branch adds again. " .mp3" is
        // trimmed and becomes "mp3", and so does "mp3" as it stands. A piece that ends up empty is
        // passed over without using a slot.
        WideString ext = Trim(item);
        if (!ext.empty() && ext[0] == u'.') ext.erase(0, 1);
        if (ext.empty()) continue;
        // Items beyond the number of slots are ignored. This test also keeps n inside the range of
        // SetExtension.
        if (n == R::kExtensions) break;
        SetKeptText([&] { return r.Extension(n); }, [&](WideView t) { r.SetExtension(n, t); }, ext);
        ++n;
      }
    } else {
      WideString text;
      for (int i = 0; i < R::kExtensions; ++i)
        if (!r.Extension(i).empty()) AddToListWithSeparatorIfNeeded(text, u"." + r.Extension(i), u",");
      p.Ini().WriteString(p.SectionName(), u"media filename extensions", text);
    }
  }
  if (p.Reading()) SetMediaMarkers(r);
}

void PrintingSection(Pass& p) {
  p.Section(u"PRINTING");
  TPrinterSettingsBlock r;
  GetPrinterInfo(r);
  using R = TPrinterSettingsBlock;
  {
    // The file asks about colour while the record holds monochrome, so the value is turned round
    // on the way in and again on the way out. Both turns are needed, or a save followed by a read
    // would swap the setting.
    bool colour = !r.Monochrome();
    IniBool(p.Ini(), colour, p.SectionName(), p.Mode(), true, u"in colour");
    r.SetMonochrome(!colour);
  }
  p.Bool(u"confirm printing", true, GetPrintConfirmation, SetPrintConfirmation);
  {
    WideString v = p.Reading() ? WideString(u"P") : WideString(r.Orientation() == 1 ? _CVLandscape : _CVPortrait);
    IniString(p.Ini(), v, p.SectionName(), p.Mode(), u"P", u"print orientation");
    // Only the first letter counts, in either case, so "L" and "landscape" both give 1. Another
    // letter, or no text, leaves the orientation of the record.
    if (p.Reading() && !v.empty()) {
      if (UpperAscii(v[0]) == u'L') r.SetOrientation(1);
      else if (UpperAscii(v[0]) == u'P') r.SetOrientation(0);
    }
  }
  {
    // The position in the table is the unit code: 0 inches, 1 centimetres, 2 pixels.
    static constexpr std::array<WideView, 3> kUnits = {_CVInches, _CVCentimetres, _CVPixels};
    WideString v = p.Reading() ? WideString(u"C") : WideString(kUnits[std::min<int>(r.Units(), 2)]);
    IniString(p.Ini(), v, p.SectionName(), p.Mode(), u"C", u"print units");
    if (p.Reading()) {
      const char16_t first = v.empty() ? u'C' : UpperAscii(v[0]);
      r.SetUnits(first == u'I' ? 0 : first == u'P' ? 2 : 1);
    }
  }
  // The default margin depends on the units, so the units key has to be dealt with before the four
  // margins. Moved above it, this line would take the margin for the units held before the read.
  const double margin = DefaultMarginForUnits(r.Units());
  p.Float(r, &R::LeftMargin, &R::SetLeftMargin, u"print left margin", margin, {0.0, 10000.0}, 2);
  p.Float(r, &R::RightMargin, &R::SetRightMargin, u"print right margin", margin, {0.0, 10000.0}, 2);
  p.Float(r, &R::TopMargin, &R::SetTopMargin, u"print top margin", margin, {0.0, 10000.0}, 2);
  p.Float(r, &R::BottomMargin, &R::SetBottomMargin, u"print bottom margin", margin, {0.0, 10000.0}, 2);
  // The present header is its own default, so a missing key keeps it. The footer works the same
  // way.
  p.Text(r, &R::Header, &R::SetHeader, u"print header", r.Header());
  p.Text(r, &R::Footer, &R::SetFooter, u"print footer", r.Footer());
  if (p.Reading()) SetPrinterInfo(r);
}

void ColoursSection(Pass& p) {
  p.Section(u"COLOURS");
  {
    // The style has to be settled first: IniFontAndColours, called at the end of this section,
    // keeps its fonts and colours under the style that is current then.
    const std::uint8_t style = GetTMSOfficeStyle();
    WideString v = p.Reading() ? WideString(_CV_TMSStyleSilverAndYellow)
                               : WideString(kColourStyleNames[std::min<int>(style, kColourStyleNameCount - 1)]);
    IniString(p.Ini(), v, p.SectionName(), p.Mode(), _CV_TMSStyleSilverAndYellow, u"general colour style");
    // An unknown style name gives the default style and not the present one, because
    // ColourStyleIndex falls back to kDefaultColourStyle.
    if (p.Reading()) SetTMSOfficeStyle(static_cast<std::uint8_t>(ColourStyleIndex(v)));
  }
  TRulerPlotWordCloudFeatures ruler;
  GetRulerPlotWordCloudFeatures(ruler);
  {
    std::int32_t v = ruler.PlotDivisions();
    IniInteger(p.Ini(), v, p.SectionName(), p.Mode(), 8, u"ruler divisions");
    if (p.Reading()) ruler.SetPlotDivisions(std::clamp(v, 2, 100));
  }
  // Handles one colour in either direction. An empty key name means the colour has no key and is
  // skipped. When reading, an empty value or a name that is not recognised leaves the colour the
  // caller passed in.
  auto colour_key = [&p](WideView key, std::uint32_t& colour) {
    if (key.empty()) return;
    if (p.Reading()) {
      const WideString v = p.Ini().ReadString(p.SectionName(), key, u"");
      if (!v.empty()) ColourOfAMyColourArrayName(Trim(v), colour);
    } else {
      p.Ini().WriteString(p.SectionName(), key, NameOfAMyColourArrayColour(colour));
    }
  };
  for (int i = 0; i < TRulerPlotWordCloudFeatures::kColours; ++i) {
    std::uint32_t c = ruler.Colour(i);
    colour_key(kIniRulerPlotColours[i], c);
    // Done in both directions; when writing, c still holds the colour just fetched, so nothing
    // changes.
    ruler.SetColour(i, c);
  }
  std::array<std::uint32_t, kPercentRanges> percent = GetPercentColourRanges();
  for (int i = 0; i < kPercentRanges; ++i) colour_key(kIniPercentRanges[i], percent[i]);
  if (p.Reading()) SetPercentColourRanges(percent);

  TWordCloudSettingsRec cloud;
  GetWordCloudSettings(cloud);
  {
    static constexpr std::array<WideView, 3> kShapes = {_CVRectangle, _CVRoundedRectangle, _CVCircle};
    const std::uint8_t shape = cloud.Shape();
    // Shape codes start at 1 while the table starts at 0, hence the shift by one here and in the
    // loop below: code 2 is written as the second text and read back as i = 1, plus 1. A code
    // outside 1 to 3 is written as empty text.
    WideString v = p.Reading() ? WideString() : (shape >= 1 && shape <= 3 ? WideString(kShapes[shape - 1]) : WideString());
    IniString(p.Ini(), v, p.SectionName(), p.Mode(), u"", u"word cloud background shape");
    for (std::size_t i = 0; p.Reading() && i < kShapes.size(); ++i)
      if (SameTextAscii(Trim(v), kShapes[i])) cloud.SetShape(static_cast<std::uint8_t>(i + 1));
  }
  p.Bool(cloud, &TWordCloudSettingsRec::FrequencyColoured, &TWordCloudSettingsRec::SetFrequencyColoured,
         u"word clouds frequency coloured", true);
  p.Bool(cloud, &TWordCloudSettingsRec::BackgroundFilled, &TWordCloudSettingsRec::SetBackgroundFilled,
         u"background filled", true);
  // The cloud and ruler records are put back together, after the last of their keys has been read.
  if (p.Reading()) {
    SetWordCloudSettings(cloud);
    SetRulerPlotWordCloudFeatures(ruler);
  }
  // A kind whose entry in the table is empty has no key in the file and is left out in both
  // directions.
  for (int kind = 0; kind < kWordHandlingKinds; ++kind)
    if (!kIniWordHandlingKinds[kind].empty())
      IniFontAndColours(p.Ini(), kind, kIniWordHandlingKinds[kind], p.Mode(), p.SectionName());
}

// A folder read that is not usable leaves the folder the buffer holds. When
// it holds none, the key's default is taken, as for a missing key: a folder
// that is not set saves as an empty value, which reads as that default, so
// keeping "none" would make the saved file read back otherwise.
void FolderKey(Pass& p, WideView key, WideView def, WideString current, const std::function<void(const WideString&)>& set) {
  // Has to be worked out before the next line, which overwrites current when reading.
  const bool none_held = Trim(current).empty();
  IniFolderString(p.Ini(), current, p.SectionName(), p.Mode(), def, key, true);
  if (!p.Reading()) return;
  // ValidFolder changes its argument: what is passed to set is the trimmed and expanded name, not
  // the text from the file.
  if (ValidFolder(current, true)) {
    set(current);
  } else if (none_held) {
    // A copy is made because ValidFolder edits its argument in place and def is just a view. If
    // the default cannot be used either, the setter is not called.
    WideString fallback(def);
    if (ValidFolder(fallback, true)) set(fallback);
  }
}

void FoldersSection(Pass& p) {
  p.Section(u"FOLDERS");
  // The text folder also becomes the aligner's folder. The "Aligner" key is handled next and so
  // has the last word; with the two calls exchanged, the text folder would overwrite what that key
  // said.
  FolderKey(p, _CVTexts, UnderUserFolder(u"text"), GetDefaultTextFolder(), [](const WideString& f) {
    SetDefaultFolder(tool_aligner, f);
    SetDefaultTextFolder(f);
    Log(u"texts folder is " + f);
  });
  FolderKey(p, u"Aligner", UnderUserFolder(Tool_Name(tool_aligner)), GetDefaultFolder(tool_aligner),
            [](const WideString& f) { SetDefaultFolder(tool_aligner, f); });
  for (int tool : {1, 2, 0, 3})
    FolderKey(p, Tool_Name(tool), UnderUserFolder(Tool_Name(tool)), GetDefaultFolder(tool),
              [tool](const WideString& f) { SetDefaultFolder(tool, f); });
}

void TagFileKey(Pass& p, WideView key, int kind) {
  // When reading, the name starts empty and is taken only if the file is there. A missing key or a
  // file that has gone leaves the earlier name in place.
  WideString name = p.Reading() ? WideString() : Unit().tag_files[kind];
  IniFolderString(p.Ini(), name, p.SectionName(), p.Mode(), u"", key, true);
  if (p.Reading() && !name.empty() && DriveAndFileExist(name)) {
    // The name is kept twice: this copy is the one saved again and returned by GetIniTagFileName,
    // the other is passed on through SetTagFileName. Both must be set, or a save would write a
    // name other than the one in use.
    Unit().tag_files[kind] = name;
    SetTagFileName(kind, name);
  }
}

void TagsSection(Pass& p) {
  p.Section(u"TAGS");
  {
    std::int32_t v = p.Reading() ? 200 : GetIgnoreTagsSpan();
    IniInteger(p.Ini(), v, p.SectionName(), p.Mode(), 200, u"tag search span");
    // A span below 10 is ignored and one above 10000 is cut down to it: 5 leaves the present span,
    // 20000 gives 10000.
    if (p.Reading() && v >= 10) SetIgnoreTagsSpan(std::min(v, 10000));
  }
  {
    // The present treatment serves as the default, so a missing key reads as "no change". A text
    // that is not one of the known names also changes nothing.
    const WideString def = WordListTagTreatmentToString(GetTagTreatment());
    WideString v = def;
    IniString(p.Ini(), v, p.SectionName(), p.Mode(), def, u"tag treament");
    std::uint8_t treatment = 0;
    if (p.Reading() && StringToWordListTagTreatment(v, treatment)) SetTagTreatment(treatment);
  }
  TagFileKey(p, u"tags to exclude filename", 1);
  TagFileKey(p, _CVFilename, 0);
  {
    // Six opening characters come first in the array and their six closing ones after them; see
    // StringToIgnoreTag_Type. If the text holds no usable pair the present tags stay.
    std::array<char16_t, 12> tags = GetIgnoreTags();
    WideString v = p.Reading() ? WideString(u"<*>") : IgnoreTagsToString(tags);
    IniString(p.Ini(), v, p.SectionName(), p.Mode(), u"<*>", _CVTagsToIgnore);
    if (p.Reading() && StringToIgnoreTag_Type(Trim(v), tags)) SetIgnoreTags(tags);
  }
  p.Bool(u"tags to ignore activated", true, GetClearingDefaultMarkup, SetClearingDefaultMarkup);
  TagFileKey(p, u"tags to translate filename", 2);
  {
    WideString v = p.Reading() ? WideString() : GetEndOfTextHeader();
    IniString(p.Ini(), v, p.SectionName(), p.Mode(), u"", u"HTML/XML/SGML header end");
    // Empty text is not stored, so a missing key leaves the header end that is set.
    if (p.Reading() && !v.empty()) SetEndOfTextHeader(v);
  }
}

void TextCharacteristicsSection(Pass& p) {
  p.Section(u"TEXT CHARACTERISTICS");
  struct Marker { WideView key; int number; };
  // Pairs a key with the number its marker is kept under. The order of the rows only decides the
  // order of the keys in a saved file; the numbers must fit the marker routines.
  static constexpr std::array<Marker, 8> kMarkers = {{{u"end of sentence marker", 15},
                                                      {u"start of sentence marker", 14},
                                                      {u"start of heading marker", 18},
                                                      {u"end of heading marker", 19},
                                                      {u"start of paragraph marker", 16},
                                                      {u"end of paragraph marker", 17},
                                                      {u"start of section marker", 20},
                                                      {u"end of section marker", 21}}};
  for (const Marker& m : kMarkers) {
    if (p.Reading()) {
      // The escapes are turned into real characters before the cut, so the limit counts what is
      // really searched for: a carriage return and line feed written as four characters count as
      // two. Cutting at a code point boundary keeps a surrogate pair whole. A missing key passes
      // on an empty marker.
      WideString text = EncodedCRLFTAB(p.Ini().ReadString(p.SectionName(), m.key, u""));
      SetStandardTextMarkers(m.number, CutAtCodePointBoundary(text, 101));
    } else {
      // A marker that is set to automatic is written as the word "auto", since it has no fixed
      // text to show.
      const WideString readable = GetStandardTextMarkerAuto(m.number)
                                      ? WideString(u"auto")
                                      : WideString(CutAtCodePointBoundary(
                                            EncodedCRLFTABToReadableStr(GetStandardTextMarker(m.number)), 100));
      p.Ini().WriteString(p.SectionName(), m.key, readable);
    }
  }
  WideString specs = p.Reading() ? WideString() : GetDefaultTextSpecs();
  IniString(p.Ini(), specs, p.SectionName(), p.Mode(), u"", u"default text file specifications");
  if (p.Reading() && !specs.empty()) SetDefaultTextSpecs(specs);
}

// List files and the extension are stored for the tool as soon as they are read; the fields of the
// record wait until SetConcSaveRec at the end.
void ConcordanceSection(Pass& p) {
  p.Section(ToolSection(tool_concordance));
  TConcSettingsRec32 r;
  GetConcSaveRec(r);
  using R = TConcSettingsRec32;
  p.Bool(r, &R::StopListAffectsSearchWords, &R::SetStopListAffectsSearchWords,
         u"concord stop list file affects search-words too", false);
  p.ListFiles(tool_concordance);
  p.Extension(tool_concordance, u".cnc");
  p.Text(r, &R::SearchWords, &R::SetSearchWords, u"search word", u"");
  p.Text(r, &R::ExclusionWords, &R::SetExclusionWords, u"excluding", u"");
  p.Text(r, &R::ContextWords, &R::SetContextWords, u"context word", u"");
  p.Int(r, &R::MaxLinesPerSearchWord, &R::SetMaxLinesPerSearchWord, u"max. concordance entries wanted", kMaxInt,
        kAtLeastOne);
  if (p.Reading()) {
    const WideString v = p.Ini().ReadString(p.SectionName(), u"concordance sort", u"");
    // A missing or empty sort key sets the default order through its own routine. Other text is
    // parsed into three keys, and a level the text does not fill keeps the value a new
    // TSortOrderRec has.
    if (v.empty()) {
      SetConcSortToDefault(r);
    } else {
      const TSortOrderRec order = SortOrderFromText(v);
      r.SetSortCode1(order.keys[0]);
      r.SetSortCode2(order.keys[1]);
      r.SetSortCode3(order.keys[2]);
    }
  } else {
    // Puts the three codes into one number, the first in the lowest byte: codes 1, 2 and 3 give
    // 0x030201. SortOrderToText takes them out in the same order. The codes are widened before the
    // shift so that the upper ones are not lost.
    const std::uint32_t packed = r.SortCode1() | (std::uint32_t{r.SortCode2()} << 8) | (std::uint32_t{r.SortCode3()} << 16);
    p.Ini().WriteString(p.SectionName(), u"concordance sort", SortOrderToText(packed));
  }
  ShowColumnsIni(lt_concordance, p.Ini(), p.Mode());
  if (p.Reading()) {
    // Both sets of flags start at zero, so an option that the list does not name is switched off
    // and an empty key clears them all. Display and hide names share the one list and are told
    // apart by the table they are found in.
    std::uint8_t display = 0;
    std::uint8_t hide = 0;
    for (const WideString& item : SplitAt(p.Ini().ReadString(p.SectionName(), u"default concordance display", u""), u',')) {
      // The name is put in lower case and then compared directly, so the entries of both tables
      // have to be in lower case to be found.
      const WideString name = LowerCaseAscii(Trim(item));
      for (int bit = 0; bit < 5; ++bit) {
        if (name == kIniConcDisplayFlags[bit]) display |= static_cast<std::uint8_t>(1u << bit);
        if (name == kIniConcHideFlags[bit]) hide |= static_cast<std::uint8_t>(1u << bit);
      }
    }
    r.SetDisplayOptions(display);
    r.SetHideOptions(hide);
  } else {
    WideString text;
    // Bit n of the options goes with entry n of the table: options 5 (binary 101) write the names
    // at 0 and 2.
    for (int bit = 0; bit < 5; ++bit)
      if (r.DisplayOptions() & (1u << bit)) AddToListWithSeparatorIfNeeded(text, kIniConcDisplayFlags[bit], u",");
    for (int bit = 0; bit < 5; ++bit)
      if (r.HideOptions() & (1u << bit)) AddToListWithSeparatorIfNeeded(text, kIniConcHideFlags[bit], u",");
    p.Ini().WriteString(p.SectionName(), u"default concordance display", text);
  }
  // The base widths are kept by number: 1 here, 2 for the keyword column and 0 for the word
  // column.
  p.Int<std::int32_t>(
      u"width (print units) of concordance column", 5, kColumnWidth, [] { return GetBaseHeadingsWidth(1); },
      [](std::int32_t v) { SetBaseHeadingsWidth(1, v); });
  p.Bool(r, &R::ShowFilenamesWithFolders, &R::SetShowFilenamesWithFolders,
         u"in concordance window show filename with path", false);
  p.Bool(r, &R::PadSearchWord, &R::SetPadSearchWord, u"pad search-word with a space left and right", false);
  p.Bool(r, &R::BlankSearchWord, &R::SetBlankSearchWord, u"concordance blanking", false);
  p.Int(r, &R::MinCollocateLength, &R::SetMinCollocateLength, u"min. collocate length", 4, {0, 255});
  p.Int(r, &R::MinCollocateFrequency, &R::SetMinCollocateFrequency, u"min. collocate frequency", 10, {1, 65535});
  {
    // TwoNumbers works on 32-bit references, so the fields are copied out and put back. The range
    // ends at kMaxHorizon, well inside 16 bits, and the narrowing loses nothing. When writing, the
    // same values go back.
    std::int32_t a = r.CollocateHorizonLeft(), b = r.CollocateHorizonRight();
    p.TwoNumbers(u"collocate horizons", u",", a, b, kHorizon);
    r.SetCollocateHorizonLeft(Clamped<std::int16_t>(a));
    r.SetCollocateHorizonRight(Clamped<std::int16_t>(b));
  }
  p.Bool(r, &R::KeepCase, &R::SetKeepCase, u"collocates case sensitive", false);
  {
    std::int32_t a = r.ContextHorizonLeft(), b = r.ContextHorizonRight();
    p.TwoNumbers(u"context horizons", u",", a, b, kHorizon);
    r.SetContextHorizonLeft(Clamped<std::int16_t>(a));
    r.SetContextHorizonRight(Clamped<std::int16_t>(b));
  }
  p.Text(u"save as text search-word marker", u"", GetConc_SW_TXT_Marker,
         [](const WideString& v) { SetConc_SW_TXT_Marker(v); });
  p.Text(u"save as text context-word marker", u"", GetConc_Context_W_TXT_Marker,
         [](const WideString& v) { SetConc_Context_W_TXT_Marker(v); });
  p.Int<std::int32_t>(u"concordance save as text characters", 80, {kConcTextCharactersMin, kConcTextCharactersMax},
                      GetConcCharactersForTextOnly, SetConcCharactersForTextOnly);
  {
    std::int32_t v = r.CharactersPerLine();
    IniInteger(p.Ini(), v, p.SectionName(), p.Mode(), 1000, u"characters to save");
    r.SetCharactersPerLine(static_cast<std::uint16_t>(std::clamp(v, 3000, 65535)));
  }
  p.Bool(r, &R::IgnorePunctuationInClusters, &R::SetIgnorePunctuationInClusters,
         u"ignore punctuation in word clusters", false);
  // The range starts at -1 because the default lies below zero; held to 0 and up, a saved default
  // would read back as a different value.
  p.Int(r, &R::AllowedWordGap, &R::SetAllowedWordGap, u"avoid hits within X words", -1, {-1, 1000});
  p.Bool(r, &R::ShowCollocateZeroFrequencies, &R::SetShowCollocateZeroFrequencies,
         u"show collocate zero frequencies", false);
  p.Bool(r, &R::MergeSearchWords, &R::SetMergeSearchWords, u"merge search-words in collocation", false);
  p.Bool(u"fast minimal processing", false, [] { return GetFastMinimalProcessing(1); },
         [](bool v) { SetFastMinimalProcessing(1, v); });
  {
    std::int32_t a = r.MinClusterLength(), b = r.MaxClusterLength();
    // Written as "2-4", with both numbers held to 1 to 8. The first hyphen is taken as the
    // separator, so a negative first number does not parse and leaves the sizes unchanged.
    p.TwoNumbers(u"cluster sizes", u"-", a, b, {1, 8});
    r.SetMinClusterLength(Clamped<std::int16_t>(a));
    r.SetMaxClusterLength(Clamped<std::int16_t>(b));
  }
  p.Bool(u"zip all results", false, [] { return GetZipAllResults(1); }, [](bool v) { SetZipAllResults(1, v); });
  if (p.Reading()) SetConcSaveRec(r);
}

// Two records are filled side by side from one section: r for the keyword settings and db for the
// database ones. Both are stored at the end when reading.
void KeywordsSection(Pass& p) {
  p.Section(ToolSection(tool_keywords));
  CV_keywords_settings_type32 r;
  GetKeywordsSettings(r);
  TKWDBSettingsRec db;
  GetKeywordsDatabaseSettings(db);
  using R = CV_keywords_settings_type32;
  using D = TKWDBSettingsRec;
  p.ListFiles(tool_keywords);
  {
    WideString v = r.RefCorpusName();
    IniFolderString(p.Ini(), v, p.SectionName(), p.Mode(), u"", u"reference corpus", true);
    r.SetRefCorpusName(v);
  }
  p.Extension(tool_keywords, u".kws");
  p.Int(r, &R::MaxWanted, &R::SetMaxWanted, u"max. keywords", 500, {1, 1000000});
  p.Int(r, &R::MinFreq, &R::SetMinFreq, u"min. keywords frequency", 3, {1, 32767});
  p.Float(r, &R::MinPcTexts, &R::SetMinPcTexts, u"min. keywords percent of texts", 5.0, kPercent);
  p.Float(r, &R::MinBIC, &R::SetMinBIC, u"min. BIC score", 2.5, kScoreThreshold);
  p.Float(r, &R::MinLogRatio, &R::SetMinLogRatio, u"min. log ratio", 1.5, {-1000.0, 1000.0});
  // Fifteen decimals are asked for because the default is 0.0000001; with the two decimals used
  // for margins it would be saved as 0.
  p.Float(r, &R::MaxPValue, &R::SetMaxPValue, u"max. p value", 1e-7, {0.0, 1.0}, 15);
  p.Bool(r, &R::UseBICForPlotKeyness, &R::SetUseBICForPlotKeyness, u"use BIC score for plot keyness", true);
  p.Bool(r, &R::FullLemmaProcessing, &R::SetFullLemmaProcessing, u"full lemma processing", true);
  ShowColumnsIni(lt_key_word_list, p.Ini(), p.Mode());
  {
    WideString v = p.Reading() ? WideString() : GetKWDBExtension();
    IniString(p.Ini(), v, p.SectionName(), p.Mode(), u"", u"default database extension");
    if (p.Reading() && v.size() == 4 && v[0] == u'.') SetKWDBExtension(v);
  }
  p.Int(r, &R::MinLinkTypeFreq, &R::SetMinLinkTypeFreq, u"min. keywords link type frequency", 2, kAtLeastOne);
  p.Int(r, &R::MinLinkDistance, &R::SetMinLinkDistance, u"min. keywords link distance", 0, kHorizon);
  p.Int(r, &R::MaxLinkDistance, &R::SetMaxLinkDistance, u"max. keywords link distance", 5, kHorizon);
  p.Int(r, &R::MinLinkStrength, &R::SetMinLinkStrength, u"min. keywords link strength", 3, kCount);
  p.Int(r, &R::MaxComputeLinkFreq, &R::SetMaxComputeLinkFreq, u"max. keywords compute link frequency", 2000,
        kAtLeastOne);
  p.Int(r, &R::MinClusterFreq, &R::SetMinClusterFreq, u"min. keywords cluster frequency", 2, kAtLeastOne);
  p.Int(db, &D::MinClumpMatchPercent, &D::SetMinClumpMatchPercent, u"min. database clump match percent", 30, {0, 100});
  p.Int(db, &D::MinTexts, &D::SetMinTexts, u"min. database frequency", 5, kAtLeastOne);
  p.Int(db, &D::MinAssociateTexts, &D::SetMinAssociateTexts, u"min. associates texts", 3, kAtLeastOne);
  p.Bool(r, &R::ExcludeNegatives, &R::SetExcludeNegatives, u"exclude negative KWs", false);
  p.Bool(u"output all to 1 results file", false, GetKwsAllIn_one_ResultsFile, SetKwsAllIn_one_ResultsFile);
  p.Int<std::int32_t>(
      u"width (print units) of keyword column", 2, kColumnWidth, [] { return GetBaseHeadingsWidth(2); },
      [](std::int32_t v) { SetBaseHeadingsWidth(2, v); });
  {
    // The codes are not consecutive, so they are kept beside their texts instead of being taken
    // from the position in the table.
    struct Sort { std::uint8_t code; WideView text; };
    static constexpr std::array<Sort, 4> kSorts = {{{0, u"in alphabetical order"},
                                                    {4, u"by frequency of text words"},
                                                    {5, u"by frequency of ref. corpus words"},
                                                    {6, u"by keyness"}}};
    const std::uint8_t current = GetKwSort();
    // Starts with the default phrase, which is also what gets written if the present code is not
    // one of the four in the table.
    WideString v = u"by keyness";
    for (const Sort& s : kSorts)
      if (!p.Reading() && s.code == current) v = WideString(s.text);
    IniString(p.Ini(), v, p.SectionName(), p.Mode(), u"by keyness", u"keyword sort");
    if (p.Reading()) {
      // The phrases the file is written with, then the one-letter forms.
      const WideString value = Trim(v);
      bool found = false;
      for (const Sort& s : kSorts)
        if (!found && SameTextAscii(value, s.text)) {
          SetKwSort(s.code);
          found = true;
        }
      // The short forms are tried after the full phrases have failed. Just the first letter is
      // looked at, in either case, so "k" gives 6. A text that starts with another letter leaves
      // the present order.
      if (!found && !value.empty()) {
        switch (UpperAscii(value[0])) {
          case u'A': SetKwSort(0); break;
          case u'T': SetKwSort(4); break;
          case u'C': SetKwSort(5); break;
          case u'K': SetKwSort(6); break;
          default: break;
        }
      }
    }
  }
  p.Bool(u"zip all results", false, [] { return GetZipAllResults(2); }, [](bool v) { SetZipAllResults(2, v); });
  p.Bool(u"fast minimal processing", false, [] { return GetFastMinimalProcessing(2); },
         [](bool v) { SetFastMinimalProcessing(2, v); });
  if (p.Reading()) {
    SetKeywordsSettings(r);
    SetKeywordsDatabaseSettings(db);
  }
}

void WordListSection(Pass& p) {
  p.Section(ToolSection(tool_wordlist));
  wordlist_settings_rec w;
  GetWordlistSettings(w);
  using W = wordlist_settings_rec;
  p.ListFiles(tool_wordlist);
  // The flag belongs to the text settings and not to the word list record, so the getter fetches
  // that whole record for one value while the setter changes it directly.
  p.Bool(u"numbers included in word lists", true, [] {
    textsett_rec32 t;
    GetTextSettings(t);
    return t.NumbersIncluded();
  }, SetTextSettingsNumbersIncluded);
  p.Extension(tool_wordlist, u".lst");
  p.Bool(w, &W::TaggedOnly, &W::SetTaggedOnly, u"no untagged words in word lists", false);
  p.Int(w, &W::MinTexts, &W::SetMinTexts, u"min. texts", 1, {1, 32767});
  p.Int(w, &W::MaxTexts, &W::SetMaxTexts, u"max. texts", kMaxInt, kAtLeastOne);
  // The upper limit on texts is also kept in the text settings. It is passed on after the key has
  // been read and held to its range, so both places get the same number.
  if (p.Reading()) SetTextSettingsMaxTexts(w.MaxTexts());
  p.Int(w, &W::MinWordLength, &W::SetMinWordLength, u"min. word length", 1, {1, 255});
  p.Int(w, &W::MaxWordLength, &W::SetMaxWordLength, u"max. word length", 50, {1, 255});
  p.Int(w, &W::MinFrequency, &W::SetMinFrequency, u"min. word frequency", 1, {1, 255});
  p.Int(w, &W::MaxFrequency, &W::SetMaxFrequency, u"max. word frequency", kMaxInt, kAtLeastOne);
  p.Int<std::int32_t>(u"dispersion divisions", 8, {1, kMaxDispersionDivisions}, GetWordListDispersionDivisions,
                      SetWordListDispersionDivisions);
  p.Int(w, &W::TypeTokenBasis, &W::SetTypeTokenBasis, u"type/token basis", 1000, {1, 32767});
  // Stored here already, ahead of the calls below; the case setting further down works on a fresh
  // copy.
  if (p.Reading()) SetWordlistSettings(w);

  TWordlistIndexSettingsRec32 idx;
  GetWordlistIndexSettings(idx);
  using I = TWordlistIndexSettingsRec32;
  p.Bool(idx, &I::OmitPhraseFrames, &I::SetOmitPhraseFrames, u"omit phrase frames", true);
  p.Bool(idx, &I::IncludeDispersion, &I::SetIncludeDispersion, u"include dispersion", false);
  {
    // These sizes are kept in the index record but saved in the word list's section. The record is
    // stored right after, so IndexingSection, which fetches it again later, starts with them.
    std::int32_t a = idx.MinClusterSize(), b = idx.MaxClusterSize();
    p.TwoNumbers(u"cluster sizes", u"-", a, b, {1, 8});
    idx.SetMinClusterSize(a);
    idx.SetMaxClusterSize(b);
  }
  if (p.Reading()) SetWordlistIndexSettings(idx);
  ShowColumnsIni(lt_word_list, p.Ini(), p.Mode());
  p.Bool(u"continuous stoplist processing", false, GetContinuousStopListProcessing, SetContinuousStopListProcessing);
  p.Bool(u"subtract stoplist word frequencies", false, [] { return GetStopListSubtractWordLengths(0); },
         [](bool v) { SetStopListSubtractWordLengths(0, v); });
  p.Bool(u"store capitalised words only", false, GetCutLowCase, SetCutLowCase);
  p.Bool(u"zip all results", false, [] { return GetZipAllResults(0); }, [](bool v) { SetZipAllResults(0, v); });
  // The record is fetched anew before its last field is changed. Storing the older copy could undo
  // a change that one of the setters called in between made to it.
  GetWordlistSettings(w);
  p.Bool(w, &W::CaseSensitive, &W::SetCaseSensitive, u"case sensitive wordlisting", false);
  if (p.Reading()) SetWordlistSettings(w);
  p.Int<std::int32_t>(
      u"width (print units) of word column", 2, kColumnWidth, [] { return GetBaseHeadingsWidth(0); },
      [](std::int32_t v) { SetBaseHeadingsWidth(0, v); });
  p.Bool(u"show lemma headword frequency only", false, GetLemmaHeadWordFreqOnly, SetLemmaHeadWordFreqOnly);
  p.Bool(u"omit headword from lemma column", false, GetLemmaOmitHeadWordInWordlist, SetLemmaOmitHeadWordInWordlist);
}

// The index file name as a name to use: ".tokens" added when it has no
// extension, expanded against the user folder; empty when a folder has the
// name (reading the settings changes nothing on disk, so the folder is left
// alone) or the name cannot be a file's.
WideString UsableIndexFilename(WideString name) {
  // "/data/idx" becomes "/data/idx.tokens", while a name that has an extension keeps it. This is
  // done before the folder test, so the test is on the final name.
  if (!PathHasExtension(name)) name += u".tokens";
  name = Expanded(name);
  Log(u"index file is " + name);
  std::error_code ec;
  // The error code form does not throw; a name that cannot be looked up simply counts as not being
  // a folder and goes on to ValidFileName.
  if (fs::is_directory(PathFromWide(name), ec)) {
    Log(u"- but it's a folder: no index file name");
    return {};
  }
  // ValidFileName may still trim or expand the name. The condition is worked out first, so the
  // name returned is the edited one.
  return ValidFileName(name) ? name : WideString();
}

// A name that cannot be used reads as a missing key does: an empty name is
// saved as an empty value, which reads as the default name, so keeping it
// empty would make the saved file read back otherwise.
void IndexFilenameKey(Pass& p) {
  if (!p.Reading()) {
    // Saved with the placeholder in place of the user folder, the form that Expanded can turn
    // back.
    p.Ini().WriteString(p.SectionName(), u"index filename", Collapsed(GetWordListIndexFilename()));
    return;
  }
  const WideString fallback = UnderUserFolder(u"index_file");
  WideString read = p.Ini().ReadString(p.SectionName(), u"index filename", fallback);
  // The ini returns the fallback for a missing key; an empty value has to be replaced here so that
  // both cases end the same way.
  if (read.empty()) read = fallback;
  WideString name = UsableIndexFilename(read);
  // The second attempt is made only if the first was with another name, as trying the fallback
  // twice would give the same answer. If it fails as well, the name is set to empty.
  if (name.empty() && read != fallback) name = UsableIndexFilename(fallback);
  SetWordListIndexFilename(name);
}

void IndexingSection(Pass& p) {
  p.Section(u"INDEXING");
  // The flag lives in the concordance record although its key is in this section, so it is fetched
  // from there and changed through a setter of its own.
  p.Bool(u"thorough statistics when index-based concordancing", true, [] {
    TConcSettingsRec32 c;
    GetConcSaveRec(c);
    return c.IgnoreConcTextStats();
  }, SetConcSaveRecIgnoreConcTextStats);
  IndexFilenameKey(p);
  TWordlistIndexSettingsRec32 idx;
  GetWordlistIndexSettings(idx);
  // The association settings are a copy taken out of the index record. Changes to it do not reach
  // idx until SetAssociation puts it back.
  TMutual_info_settings32 a = idx.Association();
  using I = TWordlistIndexSettingsRec32;
  using A = TMutual_info_settings32;
  p.Int(idx, &I::MinToShow, &I::SetMinToShow, u"index min. to show", 5, kCount);
  p.Bool(a, &A::OmitSelfPairs, &A::SetOmitSelfPairs, u"omit if word1 and word2 are the same", true);
  p.Bool(a, &A::OmitNumbers, &A::SetOmitNumbers, u"omit any containing #", true);
  p.Bool(a, &A::RecomputeTokenCount, &A::SetRecomputeTokenCount, u"recompute token count", false);
  p.Int(a, &A::Span, &A::SetSpan, u"span", 5, {1, 25});
  p.Int(idx, &I::MinFrequency, &I::SetMinFrequency, u"minimum frequency", 5, kAtLeastOne);
  {
    // Thresholds are reached by the number of the score, which the accessor pair Pass::Float
    // expects cannot express. The steps are therefore written out: convert, then hold to the
    // range, with 3.0 taken for a value that is not a number.
    double v = a.Threshold(A::kScoreMI);
    IniFloat(p.Ini(), v, p.SectionName(), p.Mode(), 3.0, u"minimum mutual info");
    if (p.Reading()) a.SetThreshold(A::kScoreMI, static_cast<float>(kScoreThreshold.Held(v, 3.0)));
  }
  p.Float(a, &A::MaxPercent, &A::SetMaxPercent, u"maximum percent", 2.0, kPercent);
  if (p.Reading()) {
    // The order matters: the association goes into the index record first, and then the record is
    // stored. The other way round, the values read into it would be lost.
    idx.SetAssociation(a);
    SetWordlistIndexSettings(idx);
  }
}

void MenuKeys(Pass& p) {
  // The hooks are copied under the lock and called without it. A hook that itself calls
  // SetIniMenuHooks would otherwise wait for a lock its own thread holds.
  TIniMenuHooks hooks;
  {
    std::lock_guard<std::mutex> lock(Unit().mutex);
    hooks = Unit().menu_hooks;
  }
  // Both directions need their hook, or the key is left alone. On a save the ini has been cleared
  // before, so without the hooks the new file does not have this key.
  if (hooks.customisable_caption_of_tag && hooks.set_popup_tags_from_captions) {
    if (p.Reading()) {
      const std::vector<WideString> items = SplitAt(p.Ini().ReadString(p.SectionName(), u"right-click actions", u""), u',');
      // An empty or missing key leaves the popup menu as it is.
      if (!items.empty()) hooks.set_popup_tags_from_captions(items);
    } else {
      WideString text;
      for (int tag = 0; tag < kMenuTags; ++tag)
        if (GetPopupMenuTagInUse(tag)) AddToListWithSeparatorIfNeeded(text, hooks.customisable_caption_of_tag(tag), u",");
      p.Ini().WriteString(p.SectionName(), u"right-click actions", text);
    }
  }
  // The four hooks are needed together, as reading and writing use two or three of them each. If
  // one is missing, the shortcuts are neither read nor saved.
  if (hooks.menu_caption_of_tag && hooks.set_shortcut_unless_in_use && hooks.text_to_shortcut &&
      hooks.shortcut_to_text) {
    if (p.Reading()) {
      const std::vector<WideString> items = SplitAt(p.Ini().ReadString(p.SectionName(), u"menu shortcuts", u""), u',');
      // The defaults are put back first, and only when there is something to read, so that a
      // missing key does not disturb the shortcuts in use. The list then goes on top of them.
      if (!items.empty()) SetMenuCurrentShortcutsToDefaultValues();
      for (const WideString& item : items) {
        // An item looks like "Open(12):Ctrl+O": the part before the first colon gives the name and
        // the tag 12, the part after it the shortcut. Items without a colon are skipped.
        const std::size_t colon = item.find(u':');
        if (colon == WideString::npos) continue;
        WideString name;
        std::int32_t tag = 0;
        NameAndNumberFromText(WideView(item).substr(0, colon), name, tag);
        hooks.set_shortcut_unless_in_use(tag, name, hooks.text_to_shortcut(WideView(item).substr(colon + 1)));
      }
    } else {
      WideString text;
      for (int tag = 0; tag < kMenuTags; ++tag) {
        const std::uint16_t shortcut = GetMenuShortcut(tag, 0);
        const WideString caption = hooks.menu_caption_of_tag(tag);
        // A shortcut of 0 means the tag has none; a tag without a caption could not be named in
        // the file. Both are left out.
        if (shortcut == 0 || caption.empty()) continue;
        AddToListWithSeparatorIfNeeded(
            text, caption + u"(" + IntToStr(tag) + u"):" + hooks.shortcut_to_text(shortcut), u",");
      }
      p.Ini().WriteString(p.SectionName(), u"menu shortcuts", text);
    }
  }
}

void AdvancedSection(Pass& p) {
  p.Section(u"ADVANCED");
  p.Int<std::int32_t>(u"string loading safety limit", 5000, {100, 1000000}, GetStringLoadingSafetyLimit,
                      SetStringLoadingSafetyLimit);
  p.Bool(u"check network data files exist", false, GetUNCNetworkFilesChecking, SetUNCNetworkFilesChecking);
  TPlotSettingsRec plot;
  GetPlotSettings(plot);
  using P = TPlotSettingsRec;
  p.Bool(plot, &P::IncludeContexts, &P::SetIncludeContexts, u"include plot contexts", true);
  p.Bool(plot, &P::UniformPlot, &P::SetUniformPlot, u"uniform plot", false);
  p.Bool(plot, &P::ContextHover, &P::SetContextHover, u"plot context hover", true);
  p.Int(plot, &P::MaxContexts, &P::SetMaxContexts, u"max plot contexts", 5000, {0, 100000});
  p.Int(plot, &P::ContextLength, &P::SetContextLength, u"plot context length", 100, {10, 1000});
  if (p.Reading()) SetPlotSettings(plot);
  p.Bool(u"prompt to save concordances computed for Tools", true, GetAskWhetherToSaveRunConcData,
         SetAskWhetherToSaveRunConcData);
  p.Bool(u"save text file data after concordancing", false, GetPostProcessSaveFilenames, SetPostProcessSaveFilenames);
  p.Bool(u"prompt to save", true, GetAskWhetherToSaveModifiedData, SetAskWhetherToSaveModifiedData);
  p.Bool(u"timeline date rounding", true, GetTimeLinePlotBaseRounding, SetTimeLinePlotBaseRounding);
  p.Int<std::int32_t>(u"timeline date delicacy", 0, {tb_default, tb_day}, GetTimeLinePlotBase, SetTimeLinePlotBase);
  p.Bool(u"compute concordance timelines", true,
         [] { return GetCarryoutProcedureTagBoolean(kProcedureTimelines); },
         [](bool v) { SetCarryoutProcedureTagBoolean(kProcedureTimelines, v); });
  p.Bool(u"huge page advice", kHugePageAdviceDefault, HugePageAdviceSetting, SetHugePageAdvice);
  p.Int<std::int32_t>(u"worker threads", 0, {0, kMaxWorkerThreads}, WorkerThreadsSetting, SetWorkerThreadsSetting);
  TProxySettingsRec proxy;
  GetProxySettings(proxy);
  p.Text(proxy, &TProxySettingsRec::Server, &TProxySettingsRec::SetServer, u"proxy server", u"");
  p.Int(proxy, &TProxySettingsRec::Port, &TProxySettingsRec::SetPort, u"proxy port", 0, {0, 65535});
  if (p.Reading()) SetProxySettings(proxy);
  {
    // Each of the five low bits has a key of its own. With options 5, bits 0 and 2 are written as
    // true and the others as false. When reading, the bit is set or cleared one at a time, so the
    // upper three bits of the byte stay as they were.
    std::uint8_t options = GetConvertTextFileOptions();
    for (int bit = 0; bit < 5; ++bit) {
      bool v = (options >> bit) & 1u;
      IniBool(p.Ini(), v, p.SectionName(), p.Mode(), false, kIniTextConversionOptions[bit]);
      options = static_cast<std::uint8_t>(v ? options | (1u << bit) : options & ~(1u << bit));
    }
    if (p.Reading()) SetConvertTextFileOptions(options);
  }
  {
    WideString v = p.Reading() ? WideString() : GetUserDLLFileName();
    IniFolderString(p.Ini(), v, p.SectionName(), p.Mode(), u"", u"User .dll filename", true);
    // An empty name or one whose folder cannot be used leaves the present library name.
    // ValidFileName expands v, so the full name is what gets stored.
    if (p.Reading() && ValidFileName(v)) SetUserDLLFileName(v);
  }
  p.Bool(u"use it to lemmatise in concordances", false, [] { return GetUseUserFilter(1); },
         [](bool v) { SetUseUserFilter(1, v); });
  p.Bool(u"use it to lemmatise in key words", false, [] { return GetUseUserFilter(2); },
         [](bool v) { SetUseUserFilter(2, v); });
  p.Bool(u"use it to lemmatise in word lists", false, [] { return GetUseUserFilter(0); },
         [](bool v) { SetUseUserFilter(0, v); });
  // Called while the section is still ADVANCED; MenuKeys sets no section itself, so its keys land
  // wherever this call stands.
  MenuKeys(p);
  p.Bool(u"save deadkey list", false, GetDeadKeyListCustomised, SetDeadKeyListCustomised);
  p.Int<std::int32_t>(u"force keyboard language", 0, {0, 255}, GetKeyboardChoice, SetKeyboardChoice);
  p.Bool(u"force precomposed characters", false, [] {
    textsett_rec32 t;
    GetTextSettings(t);
    return t.RequirePrecomposed();
  }, SetTextSettingsRequirePrecomposedCharacters);
  TCollocateScriptSettingsRec c;
  GetCollocateScriptSettings(c);
  using C = TCollocateScriptSettingsRec;
  p.Int(c, &C::MaxWordLength, &C::SetMaxWordLength, u"collocate script max. word length", 100, {1, 255});
  p.Int(c, &C::MinWordLength, &C::SetMinWordLength, u"collocate script min. word length", 1, {1, 255});
  p.Int(c, &C::MaxWordFrequency, &C::SetMaxWordFrequency, u"collocate script max. word frequency", kMaxInt,
        kAtLeastOne);
  p.Int(c, &C::MinWordFrequency, &C::SetMinWordFrequency, u"collocate script min. word frequency", 10, kAtLeastOne);
  p.Int(c, &C::MaxFiles, &C::SetMaxFiles, u"collocate script max. files", kMaxInt, kAtLeastOne);
  p.Int(c, &C::MinFiles, &C::SetMinFiles, u"collocate script min. files", 1, kAtLeastOne);
  p.Int(c, &C::MaxListTotal, &C::SetMaxListTotal, u"collocate script collocate-list max. total", kMaxInt, kAtLeastOne);
  p.Int(c, &C::MinListTotal, &C::SetMinListTotal, u"collocate script collocate-list min. total", 10, kAtLeastOne);
  p.Int(c, &C::MaxCollocateTotal, &C::SetMaxCollocateTotal, u"collocate script max. collocate total column", kMaxInt,
        kAtLeastOne);
  p.Int(c, &C::MinCollocateTotal, &C::SetMinCollocateTotal, u"collocate script min. collocate total column", 10,
        kAtLeastOne);
  if (p.Reading()) SetCollocateScriptSettings(c);
}

}  // namespace

// --- ReadWriteGeneralIni ---------------------------------------------------------------

namespace {

// The log follows the settings just read: on when they say so and name a
// file by an absolute name (a relative one would land in whatever the
// working folder is). Its first line says where the settings came from (and
// makes the file, which the holders' check of the log wants to find).
void StartLoggingAsSet(WideView settings_file) {
  const WideString name = GetLogFilename();
  // Sets the name again, this time in the form of a path made from the text.
  SetLogFilename(PathFromWide(name));
  // The empty test stands before front(), which may not be called on an empty string. The flag is
  // assigned and not just raised, so reading settings with logging off also stops a log that was
  // running.
  keeping_log = GetLogging() && !name.empty() && name.front() == u'/';
  Log(u"settings read from " + WideString(settings_file));
}

}  // namespace

// Returns false if the file is missing, refused or cannot be opened when reading, or if the final
// write fails. file_name may come back changed: after a read it is the ini in the writable folder
// if NetworkSection switched to one. Settings are stored section by section, so there is no single
// point at which they all change.
bool ReadWriteGeneralIni(WideString& file_name, Byte mode) {
  // Comes first because names holding the placeholder are expanded and collapsed against this
  // folder. NetworkSection may set another one later.
  SetUserReadWriteFolder(PathFolder(file_name));
  Log(u"ini_file_name now open & being read is " + file_name);
  // Only a read needs the file to exist.
  if (mode == kIniRead && !DriveAndFileExist(file_name)) {
    FailedToFindIni(0, file_name);
    return false;
  }
  // The settings name the program log, the user's processing library and
  // the folders results go to: they are taken only from a file whose folders
  // nobody else may change, as a processing library is.
  if (mode == kIniRead) {
    // Made before the file is opened as an ini, so that a refused one does not change a setting
    // beyond the user folder set above.
    const TTrustedFileCheck check = CheckTrustedFile(PathFromWide(file_name));
    if (!check.Trusted()) {
      PlatformLog(u"settings file refused: " + Utf8ToUtf16(check.refusal));
      return false;
    }
  }
  // Declared outside the try block so that the ini lives on for the rest of the function; the Pass
  // refers to it.
  std::unique_ptr<TMyMemIniFile> owned;
  try {
    owned = std::make_unique<TMyMemIniFile>(PathFromWide(file_name));
  } catch (const EFOpenError&) {
    Log(u"failed to open " + file_name);
    return false;
  }
  TMyMemIniFile& ini = *owned;
  if (mode != kIniRead) {
    // Any mode other than reading is treated as a save. It is set to one value here so that the
    // test before UpdateFile holds.
    mode = kIniWrite;
    // The backup has to be made before Clear, while the old contents are still there. Clearing
    // then makes sure that keys which are no longer written do not linger in the new file.
    ini.SaveABackup();
    ini.Clear();
    const WideString product = UpperCaseAscii(CVCorvantisTools);
    ini.WriteInteger(product, u"version", 7);
    ini.WriteString(product, u"defaults saved", DateToStr(Date()));
  } else {
    // Has to come before the Pass runs, since the sections must read from the ini this may switch
    // to and expand names against the folder it may set.
    NetworkSection(ini, file_name);
  }
  // The sections follow in a fixed order, which on a save is also the order they are first written
  // in. The last ones fetch records that earlier ones have stored, such as the index settings, and
  // add their own fields.
  Pass p(ini, mode);
  GeneralSection(p);
  CharGramSection(p);
  ConcgramSection(p);
  MediaSection(p);
  PrintingSection(p);
  ColoursSection(p);
  FoldersSection(p);
  TagsSection(p);
  TextCharacteristicsSection(p);
  ConcordanceSection(p);
  KeywordsSection(p);
  WordListSection(p);
  p.Section(u"SPLITTER");
  p.Text(u"end of text marker", u"[EOT]", GetSplitterEOTMarker, [](const WideString& v) { SetSplitterEOTMarker(v); });
  IndexingSection(p);
  AdvancedSection(p);
  // The keys have been collected in memory up to here; UpdateFile writes them out, and its result
  // is the result of the save.
  if (mode == kIniWrite) return ini.UpdateFile();
  // Left to the end so that the log name and flag are the ones just read and file_name is the file
  // they really came from.
  StartLoggingAsSet(file_name);
  return true;
}

// --- value routines ---------------------------------------------------------------------

WideString KeptIniText(WideView value) { return Trim(value); }

// The default plays a part only when reading. Whatever mode is not kIniRead writes, here and in
// the other value routines.
void IniBool(TMemIniFile& ini, bool& value, WideView section, Byte mode, bool default_value, WideView key) {
  if (mode == kIniRead) value = ini.ReadBool(section, key, default_value);
  else ini.WriteBool(section, key, value);
}

void IniInteger(TMemIniFile& ini, std::int32_t& value, WideView section, Byte mode, std::int32_t default_value,
                WideView key) {
  if (mode == kIniRead) value = ini.ReadInteger(section, key, default_value);
  else ini.WriteInteger(section, key, value);
}

void IniFloat(TMemIniFile& ini, double& value, WideView section, Byte mode, double default_value, WideView key) {
  if (mode == kIniRead) value = ini.ReadFloat(section, key, default_value);
  else ini.WriteFloat(section, key, value);
}

void IniFloatFormatted(TMemIniFile& ini, double& value, WideView section, Byte mode, double default_value,
                       WideView key, int digits) {
  if (mode == kIniRead) {
    const WideString text = Trim(ini.ReadString(section, key, u""));
    double v = 0;
    // The number is tried in the user's format first and then in the default one. Where the user's
    // decimal sign is a comma, both "1,5" and a file with "1.5" can thus be read. If neither fits,
    // or the text is empty, the default is taken.
    if (!text.empty() && (TryStrToFloat(text, v, DefaultFormatSettings()) || TryStrToFloat(text, v, TFormatSettings{})))
      value = v;
    else
      value = default_value;
  } else {
    // Builds a pattern such as "0.##" for 2 digits, in which the places after the decimal sign are
    // optional: 2.5 is written with one decimal, not two. The digits are held to 0 to 18, so a
    // negative count cannot become a huge length.
    WideString pattern = u"0.";
    pattern.append(static_cast<std::size_t>(std::clamp(digits, 0, 18)), u'#');
    // Written in the user's format, the one the reading branch tries first.
    ini.WriteString(section, key, FormatFloat(pattern, value, DefaultFormatSettings()));
  }
}

void IniString(TMemIniFile& ini, WideString& value, WideView section, Byte mode, WideView default_value,
               WideView key) {
  if (mode == kIniRead) value = ini.ReadString(section, key, default_value);
  else ini.WriteString(section, key, value);
}

void IniFolderString(TMemIniFile& ini, WideString& value, WideView section, Byte mode, WideView default_value,
                     WideView key, bool expand) {
  if (mode == kIniRead) {
    value = ini.ReadString(section, key, default_value);
    // The ini gives the default for a missing key but an empty string for a key with nothing after
    // the "=". This line makes the two read alike.
    if (value.empty()) value = WideString(default_value);
    // A default holding the placeholder is expanded as well, because this comes after the default
    // has been put in.
    if (expand && ContainsPlaceholder(value)) value = Expanded(value);
  } else {
    ini.WriteString(section, key, Collapsed(value));
  }
}

// The value is a list of six: two font styles and then four colours. They belong to the current
// colour style, so that has to be set before this is called for reading.
void IniFontAndColours(TMemIniFile& ini, int kind, WideView key, Byte mode, WideView section) {
  const int style = GetTMSOfficeStyle();
  if (mode == kIniRead) {
    const std::vector<WideString> items = SplitAt(ini.ReadString(section, key, u""), u',');
    // Without a value the fonts and colours of this kind stay as they are.
    if (items.empty()) return;
    TWordHandlingColourRec current;
    GetWordHandlingColourRecAndTypeface(style, kind, current);
    const std::uint8_t first = FontStyleFromText(items[0]);
    // A list with one item changes the first font style and keeps the second from the present
    // record.
    const std::uint8_t second = items.size() > 1 ? FontStyleFromText(items[1]) : current.Typeface(1);
    SetWordHandlingTypeface(style, kind, first, second);
    // Items 2 to 5 are colours 0 to 3, hence i - 2. Items beyond the sixth are ignored, and one
    // that cannot be read leaves its colour alone without affecting those after it.
    for (std::size_t i = 2; i < items.size() && i < 6; ++i) {
      std::uint32_t colour = 0;
      if (ColourOfAMyColourArrayName(Trim(items[i]), colour))
        SetWordHandlingColour(style, kind, static_cast<int>(i - 2), colour);
    }
  } else {
    TWordHandlingColourRec rec;
    GetWordHandlingColourRecAndTypeface(style, kind, rec);
    WideString text = FontStyleToText(rec.Typeface(0)) + u"," + FontStyleToText(rec.Typeface(1));
    for (int i = 0; i < 4; ++i) text += u"," + NameOfAMyColourArrayColour(rec.Colour(i));
    ini.WriteString(section, key, text);
  }
}

void ShowColumnsIni(int list_type, TMemIniFile& ini, Byte mode) {
  // A list type with no standard headings has no column keys, and the call does nothing.
  const TGridHeaderList* headings = StandardHeadings(list_type);
  if (headings == nullptr) return;
  const int tool = ToolTypeFromListType(list_type);
  const WideString section = ToolSection(tool);
  // Columns 0 and 1 have no key, and none above 20 is looked at. With 9 headings the loop runs
  // from 2 to 8; with two or fewer it does not run.
  const int last = std::min(20, headings->Count() - 1);
  for (int i = 2; i <= last; ++i) {
    // A caption that an earlier heading of the set already has ("%" follows
    // both frequency and texts) gets its index, so that each column keeps a
    // key of its own.
    const WideString caption = headings->GetCaption(i);
    bool repeated = false;
    // Compares with the headings before this one, the first two included. The first "%" gets "show
    // % column"; a second one at index 8 gets "show % (8) column". Adding a heading in front of it
    // would change that index and so the key.
    for (int j = 0; j < i && !repeated; ++j) repeated = headings->GetCaption(j) == caption;
    const WideString key = repeated ? u"show " + caption + u" (" + IntToStr(i) + u") column"
                                    : u"show " + caption + u" column";
    bool v = GetDefaultColumns(tool, i);
    IniBool(ini, v, section, mode, true, key);
    if (mode == kIniRead) SetDefaultColumns(tool, i, v);
  }
}

// --- text forms -------------------------------------------------------------------------

std::uint8_t FontStyleFromText(WideView text) {
  const WideString lower = LowerCaseAscii(text);
  std::uint8_t style = 0;
  if (lower.find(u"bold") != WideString::npos) style |= 1;
  if (lower.find(u"italics") != WideString::npos) style |= 2;
  if (lower.find(u"underline") != WideString::npos) style |= 4;
  if (lower.find(u"strikeout") != WideString::npos) style |= 8;
  return style;
}

WideString FontStyleToText(std::uint8_t style) {
  // The bracket pair stands for "no style" and keeps the item from being empty when no bit is set.
  // FontStyleFromText passes over it.
  WideString text = u"[]";
  if (style & 1) AddToListWithSeparatorIfNeeded(text, u"bold", u"+");
  if (style & 2) AddToListWithSeparatorIfNeeded(text, u"italics", u"+");
  if (style & 8) AddToListWithSeparatorIfNeeded(text, u"strikeout", u"+");
  if (style & 4) AddToListWithSeparatorIfNeeded(text, u"underline", u"+");
  return text;
}

int ColourStyleIndex(WideView name) {
  const WideString trimmed = Trim(name);
  for (int i = 0; i < kColourStyleNameCount; ++i)
    if (SameTextAscii(trimmed, kColourStyleNames[i])) return i;
  // An unknown or empty name gives the default style, so the result can be used as an index
  // without a test.
  return kDefaultColourStyle;
}

WideString SortOrderToText(std::uint32_t packed_keys) {
  // A key equal to the one before it is written too: ending the text there
  // would read back with the keys after it unset (13, "File"), another
  // order.
  WideString text;
  for (int level = 0; level < 3; ++level) {
    // Takes one byte per level, the lowest first: from 0x030201, level 1 gives 2. A code with no
    // name in the table is left out of the text.
    const int key = (packed_keys >> (8 * level)) & 0xFF;
    if (key < kSortNameCount) AddToListWithSeparatorIfNeeded(text, sort_str_arr[key], u",");
  }
  return text;
}

TSortOrderRec SortOrderFromText(WideView text) {
  TSortOrderRec order;
  int next = 0;
  for (const WideString& item : SplitAt(text, u',')) {
    // A fourth name has no level to go to, and this test keeps next within the arrays.
    if (next == 3) break;
    const WideString name = LowerCaseAscii(Trim(item));
    for (int key = 0; key < kSortNameCount; ++key) {
      if (name == LowerCaseAscii(sort_str_arr[key])) {
        order.keys[next] = static_cast<std::uint8_t>(key);
        order.set[next] = true;
        // The level moves on only when a name was recognised. An unknown name is skipped and the
        // one after it takes its place, so the levels fill without gaps.
        ++next;
        break;
      }
    }
  }
  return order;
}

bool TwoNumbersFromText(WideView text, WideView separator, std::int32_t& a, std::int32_t& b) {
  const std::size_t at = separator.empty() ? WideView::npos : text.find(separator);
  // Both parts are parsed into locals and copied at the end, so a text with one good number, such
  // as "5,x", does not change a and leave b.
  std::int32_t first = 0;
  std::int32_t second = 0;
  if (at != WideView::npos && TryStrToInt(Trim(text.substr(0, at)), first) &&
      TryStrToInt(Trim(text.substr(at + separator.size())), second)) {
    a = first;
    b = second;
    return true;
  }
  // Reached when the separator is empty or absent or a part is not a number. The text is handed
  // on, and a and b are as the caller left them.
  TwoNumbersAndComma(0, text, separator);
  return false;
}

WideString TwoNumbersToText(std::int32_t a, WideView separator, std::int32_t b) {
  return IntToStr(a) + WideString(separator) + IntToStr(b);
}

void NameAndNumberFromText(WideView text, WideString& name, std::int32_t& number) {
  name.clear();
  number = 0;
  // The search runs from the end because a caption may hold parentheses of its own: "Save
  // (all)(12)" gives the name "Save (all)" and the number 12.
  const std::size_t close = text.rfind(u')');
  const std::size_t open = close == WideView::npos ? WideView::npos : text.rfind(u'(', close);
  // Text without a pair of parentheses gives an empty name and 0, as both were reset above.
  if (open == WideView::npos) return;
  name = Trim(text.substr(0, open));
  // Something between the parentheses that is not a number counts as 0.
  number = StrToIntDef(Trim(text.substr(open + 1, close - open - 1)), 0);
}

bool ColourOfAMyColourArrayName(WideView name, std::uint32_t& colour) {
  const WideString trimmed = Trim(name);
  // Names are tried before numbers, so a table entry wins over a reading of the same text as a
  // number.
  for (const TNamedColour& c : kNamedColours)
    if (SameTextAscii(trimmed, c.name)) {
      colour = c.colour;
      return true;
    }
  std::int64_t value = 0;
  // The number is parsed in 64 bits because colours may use the top bit of 32. Negative numbers
  // down to the 32-bit limit are accepted too and wrap in the cast: -1 becomes 0xFFFFFFFF. Numbers
  // beyond that leave the colour alone and give false.
  if (!trimmed.empty() && TryStrToInt64(trimmed, value) && value >= std::numeric_limits<std::int32_t>::min() &&
      value <= std::numeric_limits<std::uint32_t>::max()) {
    colour = static_cast<std::uint32_t>(value);
    return true;
  }
  return false;
}

WideString NameOfAMyColourArrayColour(std::uint32_t colour) {
  for (const TNamedColour& c : kNamedColours)
    if (c.colour == colour) return WideString(c.name);
  // A colour without a name is written as "$" and eight hex digits, 255 as "$000000FF". Where two
  // names share a colour, the earlier one in the table is written.
  return u"$" + IntToHex(colour, 8);
}

// Reads pairs such as "<*> [*]": '<' goes to place 0 and '>' to place 6, '[' to 1 and ']' to 7.
// Unused places stay 0.
bool StringToIgnoreTag_Type(WideView text, std::array<char16_t, 12>& tags) {
  std::array<char16_t, 12> out{};
  int pairs = 0;
  for (const WideString& item : SplitAt(Trim(text), u' ')) {
    // An item must be one character, a star and one character; others are skipped without failing
    // the whole text. Once six pairs are held the rest is passed over, which keeps the indexes
    // inside the array.
    if (item.size() != 3 || item[1] != u'*' || pairs == 6) continue;
    out[pairs] = item[0];
    out[pairs + 6] = item[2];
    ++pairs;
  }
  // The result is built in a separate array, so a text without a single pair leaves the caller's
  // tags as they were.
  if (pairs == 0) return false;
  tags = out;
  return true;
}

WideString IgnoreTagsToString(const std::array<char16_t, 12>& tags) {
  WideString text;
  for (int i = 0; i < 6; ++i) {
    // A zero marks an unused place. It is skipped and does not end the loop, so a gap between
    // pairs does no harm.
    if (tags[i] == 0) continue;
    const WideString pair{tags[i], u'*', tags[i + 6]};
    AddToListWithSeparatorIfNeeded(text, pair, u" ");
  }
  return text;
}

bool StringToWordListTagTreatment(WideView text, std::uint8_t& treatment) {
  const WideString trimmed = Trim(text);
  for (std::size_t i = 0; i < kTagTreatmentNames.size(); ++i)
    if (SameTextAscii(trimmed, kTagTreatmentNames[i])) {
      // The position in the name table is the treatment's code, the same relation
      // WordListTagTreatmentToString uses the other way. treatment is written only when a name
      // fits.
      treatment = static_cast<std::uint8_t>(i);
      return true;
    }
  return false;
}

WideString WordListTagTreatmentToString(std::uint8_t treatment) {
  // A code beyond the table gives empty text instead of reading past its end.
  return treatment < kTagTreatmentNames.size() ? WideString(kTagTreatmentNames[treatment]) : WideString();
}

WideString EncodedCRLFTAB(WideView readable) {
  WideString out;
  for (std::size_t i = 0; i < readable.size(); ++i) {
    // A backslash is looked at together with the character after it; one at the very end of the
    // text has no partner and is kept as it is.
    if (readable[i] == u'\\' && i + 1 < readable.size()) {
      const char16_t next = readable[i + 1];
      const char16_t code = next == u'r' ? u'\r' : next == u'n' ? u'\n' : next == u't' ? u'\t' : next == u'\\' ? u'\\' : 0;
      // Zero means the pair is not a known escape. The backslash is then copied as an ordinary
      // character and the next one is handled in its own turn, so a backslash followed by x stays
      // unchanged.
      if (code != 0) {
        out.push_back(code);
        // Steps over the second character of the escape; the loop's own step deals with the first.
        ++i;
        continue;
      }
    }
    out.push_back(readable[i]);
  }
  return out;
}

WideString EncodedCRLFTABToReadableStr(WideView text) {
  WideString out;
  for (char16_t c : text) {
    switch (c) {
      case u'\r': out += u"\\r"; break;
      case u'\n': out += u"\\n"; break;
      case u'\t': out += u"\\t"; break;
      // The backslash itself has to be doubled. Otherwise a real backslash followed by the letter
      // n would come back from EncodedCRLFTAB as a line feed.
      case u'\\': out += u"\\\\"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

bool ValidFolder(WideString& folder, bool check) {
  // The caller's text is replaced by its trimmed and expanded form even if the answer is false, so
  // a caller that needs the original must keep a copy.
  folder = Expanded(Trim(folder));
  // Without the check, a name that still holds the placeholder after expansion passes, since
  // nothing can be said about it on disk yet. An unusable name is logged only with the check on.
  if (!check && ContainsPlaceholder(folder)) return true;
  const bool ok = UsableFolderName(folder);
  if (!ok && check) Log(Format(u"folder %s not usable (not an absolute name, or not a folder)", {folder}));
  return ok;
}

bool ValidFileName(WideString& name) {
  name = Expanded(Trim(name));
  // Tested after trimming, so a name of blanks counts as empty.
  if (name.empty()) return false;
  if (ContainsPlaceholder(name)) return true;
  // Looks at the folder part alone. The file need not exist, and neither need the folder, as
  // UsableFolderName accepts one that is not there yet.
  return UsableFolderName(WideString(PathFolder(name)));
}

bool Network_Copy() {
  TMountEntry entry;
  const WideString folder = RunningProgramFolder();
  // The order of the tests matters: entry is filled by FindMountOf, so its file system type may be
  // read only after that has succeeded. An unknown program folder or mount counts as a local
  // installation. The mounts are looked up again at each call.
  return !folder.empty() && FindMountOf(folder, entry) && IsNetworkFileSystem(entry.fs_type);
}

void SwitchToWritableIni(TMemIniFile& ini, WideString& file_name, WideView folder) {
  const WideString base = WithoutTrailingSlash(folder);
  const WideString program = RunningProgramFileName();
  // The ini takes the program's own file name with the extension changed: for the folder
  // "/data/cv" and a program called "tool" it is "/data/cv/tool.ini".
  const WideString new_name = base + u"/" + ChangePathExtension(PathFileName(program), u".ini");
  Log(u"CHANGING INI FILE");
  Log(u"selected writeable folder is " + base);
  Log(u"ini_file_name is " + new_name);
  // Set before the new ini is read, so that placeholders in it expand to the new folder. It also
  // holds when there is no ini there yet.
  SetUserReadWriteFolder(base);
  if (DriveAndFileExist(new_name)) {
    Log(u"now reading " + new_name);
    // The second argument asks for the contents to be loaded from the new file, so the keys read
    // from now on are that file's. file_name follows, as the caller reports and logs it.
    ini.Rename(PathFromWide(new_name), true);
    file_name = new_name;
  } else {
    // The new folder has no ini yet: the present one stays open and file_name is unchanged, so
    // this read goes on with the old settings while the copy procedure is asked to bring files
    // over from the program's folder.
    Log(u"running from " + program);
    TCopySettingsProc copy;
    {
      // Copied under the lock and called after it is released, so a long copy does not hold up a
      // thread that sets hooks, and the procedure may itself call the setters.
      std::lock_guard<std::mutex> lock(Unit().mutex);
      copy = Unit().copy_settings;
    }
    if (copy) copy(RunningProgramFolder(), base);
  }
}

bool GetNeverWarnAboutSlowNetworkRead() { return Unit().never_warn_slow_network; }
bool GetShowHelpAutomatically() { return Unit().show_help_automatically; }
WideString GetIniTagFileName(int kind) {
  // A kind outside 0 to 2 gives an empty name instead of reaching past the array.
  return kind >= 0 && kind < 3 ? Unit().tag_files[static_cast<std::size_t>(kind)] : WideString();
}

// Takes effect from the next MenuKeys call; one already running works on the copy it took. Passing
// empty hooks leaves the menu keys out again.
void SetIniMenuHooks(const TIniMenuHooks& hooks) {
  std::lock_guard<std::mutex> lock(Unit().mutex);
  Unit().menu_hooks = hooks;
}

// An empty procedure is allowed and means that nothing is copied when the settings move to a new
// folder.
void SetCopySettingsProc(TCopySettingsProc proc) {
  std::lock_guard<std::mutex> lock(Unit().mutex);
  Unit().copy_settings = std::move(proc);
}

}  // namespace cv7
