// The ini reader: an ini file's bytes parsed and every value read in each of
// its forms; with the first input byte odd, the same bytes read as the
// general settings file into the settings buffer. The parsed content must
// write out in a form that parses back to the very same bytes, and the
// settings read must save a settings file that, read and saved again, gives
// the very same bytes.
//
// The settings name the program log, which is written as soon as they are
// read when its name is absolute, and a folder to switch to. Inputs with a
// value that starts with a folder separator or a home folder sign are
// therefore not read as a settings file: every file a reading can then
// write lies inside the fuzz folder.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "api/ini_file_u.h"
#include "fuzz/fuzz_support.h"
#include "platform/ini_file.h"
#include "suite/general/logging_utilities.h"
#include "suite/settings/ravelbank.h"

using namespace cv7;

namespace {

void ReadEveryValue(const TMemIniFile& ini) {
  for (const WideString& section : ini.ReadSections()) {
    for (const WideString& key : ini.ReadSection(section)) {
      ini.ReadString(section, key, u"");
      ini.ReadInteger(section, key, 0);
      ini.ReadInt64(section, key, 0);
      ini.ReadBool(section, key, false);
      ini.ReadFloat(section, key, 0);
    }
    ini.ReadSectionValues(section);
  }
}

void ParseAndRewrite(std::span<const std::uint8_t> input) {
  TMemIniFile ini;
  ini.LoadFromBytes(input);
  ReadEveryValue(ini);
  const auto first = ini.EncodedText();
  TMemIniFile again;
  again.LoadFromBytes(first);
  fuzz::FailUnlessSame("an ini file's content changes when written and read again", first, again.EncodedText());
}

bool NamesAFolder(std::span<const std::uint8_t> input) {
  for (const WideString& line : TMemIniFile::DecodeLines(input)) {
    const std::size_t equals = line.find(u'=');
    if (equals == WideString::npos) continue;
    // Quotes, blanks and control characters before a value are no part of
    // a name.
    const auto first = std::find_if(line.begin() + static_cast<std::ptrdiff_t>(equals) + 1, line.end(),
                                    [](char16_t c) { return c > u' ' && c != u'"'; });
    if (first != line.end() && (*first == u'/' || *first == u'\\' || *first == u'~')) return true;
  }
  return false;
}

void ReadAsGeneralSettings(std::span<const std::uint8_t> input) {
  if (NamesAFolder(input)) return;
  const auto folder = fuzz::FuzzFolder() / "ini";
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  std::filesystem::create_directories(folder / "settings");
  const auto path = fuzz::WriteInputFile("ini/settings/general.ini", input);
  WideString name = fuzz::WideOf(path);
  if (!ReadWriteGeneralIni(name, kIniRead)) return;
  keeping_log = false;
  // Saved where the settings say nothing of: the folder the input was read
  // from may have been switched for another one.
  std::filesystem::create_directories(folder / "saved");
  const WideString saved_name = fuzz::WideOf(folder / "saved" / "general.ini");
  WideString saved = saved_name;
  if (!ReadWriteGeneralIni(saved, kIniWrite)) fuzz::Fail("the settings read could not be saved");
  const auto first = fuzz::FileBytes(folder / "saved" / "general.ini");
  SetAllDefaults();
  saved = saved_name;
  if (!ReadWriteGeneralIni(saved, kIniRead)) fuzz::Fail("a saved settings file could not be read");
  keeping_log = false;
  saved = saved_name;
  if (!ReadWriteGeneralIni(saved, kIniWrite)) fuzz::Fail("the settings read again could not be saved");
  fuzz::FailUnlessSame("a saved settings file changes when read and saved again", first,
                       fuzz::FileBytes(folder / "saved" / "general.ini"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ResetForInput();
  auto input = fuzz::Input(data, size);
  const bool as_settings = (fuzz::TakeSelector(input) & 1) != 0;
  ParseAndRewrite(input);
  if (as_settings) ReadAsGeneralSettings(input);
  return 0;
}
