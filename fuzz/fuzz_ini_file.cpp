// The ini reader: an ini file's bytes parsed and every value read in each of
// its forms; with the first input byte odd, the same bytes read as the
// general settings file into the settings buffer. The parsed content must
// write out in a form that parses back to the very same bytes.
//
// Reading the general settings file creates the folders it names. Inputs
// whose text holds a '/' are therefore not read as a settings file: every
// folder it can then create lies beside the file, inside the fuzz folder.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "api/ini_file_u.h"
#include "fuzz/fuzz_support.h"
#include "platform/ini_file.h"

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
  for (const WideString& line : TMemIniFile::DecodeLines(input))
    if (line.find(u'/') != WideString::npos) return true;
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
  ReadWriteGeneralIni(name, kIniRead);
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
