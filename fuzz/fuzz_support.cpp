/*
 * Gives the fuzz targets their common ground: a private folder, settings put to a known state,
 * input files and checks that abort. A target resets the settings first, then lets selector bits
 * change them, since a later reset would undo those changes. The settings are shared by the whole
 * process, so what one helper sets holds for the readers run after it until the next reset. Broken
 * properties end in Fail, whose abort runs no destructors, so the folder then stays on disk.
 */
#include "fuzz/fuzz_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <system_error>

#include "list_foundation/stats_unit.h"
#include "platform/stream.h"
#include "platform/temp_folder.h"
#include "platform/wide_path.h"
#include "platform/zip_archive.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/my_types.h"
#include "suite/general/mykpsmall.h"
#include "suite/general/wdef.h"
#include "suite/settings/ravelbank.h"
#include "suite/settings/settings_records.h"
#include "wordlist/wordlist_holder.h"

namespace cv7::fuzz {

namespace fs = std::filesystem;

namespace {

// Removed by a static destructor rather than atexit, so that it goes after
// the targets' own static objects that may still hold files in it.
struct TFolder {
  fs::path path = MakePrivateTempSubfolder("fuzz_");
  ~TFolder() {
    // The error_code form reports a failed removal through ec instead of throwing, which inside a
    // destructor would end the process.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

}  // namespace

const fs::path& FuzzFolder() {
  // Made on the first call and kept until static destruction, so each caller gets the same path
  // and the returned reference stays valid between inputs.
  static TFolder folder;
  return folder.path;
}

void ResetForInput() {
  SetAllDefaults();
  SetCurrentTool(tool_wordlist);
  SetYieldProcessProc({});
  panic_mode = 0;
  keeping_log = false;
  global_own_HWnd = 0;
  // Inputs are written over one another in place, often at the same size
  // within one tick of the file clock: no archive is kept across them.
  ForgetOpenZipArchives();
}

fs::path WriteInputFile(std::string_view name, std::span<const std::uint8_t> bytes) {
  const fs::path path = FuzzFolder() / fs::path(std::string(name));
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) std::abort();  // a harness that cannot write its input tests nothing
  return path;
}

WideString WideOf(const fs::path& path) { return WideFromPath(path); }

// Only part of the choice lands in text: the ignored tags and the markers go through setters that
// don't take the record, so they are not undone by dropping text.
void ApplyTextBits(textsett_rec32& text, std::uint8_t bits) {
  text.SetMustUseUnicode((bits & 0x01) != 0);
  if ((bits & 0x02) != 0) {
    SetClearingDefaultMarkup(true);
    // Openers stand in the first six places and closers in the last six, at matching offsets: '<'
    // at 0 with '>' at 6, '[' at 1 with ']' at 7.
    SetIgnoreTags({u'<', u'[', 0, 0, 0, 0, u'>', u']', 0, 0, 0, 0});
  }
  static constexpr std::uint16_t kCodePages[] = {1252, 1251, 932, 65001};
  // For bits 0x08, (0x08 >> 2) & 3 is 2, which picks 932; the mask keeps the index within the four
  // entries.
  text.SetCodePage(kCodePages[(bits >> 2) & 3]);
  if ((bits & 0x10) != 0) {
    for (int marker = 14; marker <= 17; ++marker) SetStandardTextMarkers(marker, u"auto");
    SetTextSettingsStandardMarkers(text);
  }
}

void SelectWithinBody() {
  SetTextSelectWithinContext(1, u"<body>");
  SetTextSelectWithinContext(2, u"</body>");
  SetTextSelectingWithin(true);
}

void KeepCaseAndNumbers(textsett_rec32& text) {
  text.SetNumbersIncluded(true);
  SetCutLowCase(true);
  // Read, changed and written back whole, so the other word-list settings keep their values.
  wordlist_settings_rec wordlist;
  GetWordlistSettings(wordlist);
  wordlist.SetCaseSensitive(true);
  SetWordlistSettings(wordlist);
}

std::vector<std::uint8_t> FileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Fail(const char* what) {
  std::fprintf(stderr, "fuzz property broken: %s\n", what);
  std::abort();
}

void FailUnlessSame(const char* what, std::span<const std::uint8_t> first, std::span<const std::uint8_t> second) {
  if (std::equal(first.begin(), first.end(), second.begin(), second.end())) return;
  // Stops at the end of the shorter form: {1, 2} against {1, 2, 3} gives byte 2 with lengths 2 and
  // 3.
  const auto [a, b] = std::mismatch(first.begin(), first.end(), second.begin(), second.end());
  std::fprintf(stderr, "forms differ at byte %zu (lengths %zu and %zu)\n", static_cast<std::size_t>(a - first.begin()),
               first.size(), second.size());
  if (const char* dump = std::getenv("CV7_FUZZ_DUMP")) {
    const auto write = [dump](const char* name, std::span<const std::uint8_t> bytes) {
      // The temporary stream closes at the end of this statement, so the dump is flushed before
      // Fail aborts.
      std::ofstream(fs::path(dump) / name, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    write("first.bin", first);
    write("second.bin", second);
  }
  Fail(what);
}

bool HasRepeatedTextNames(const TCVStatsList& stats) {
  std::set<WideString> names;
  for (std::int32_t i = 0; i < stats.Count(); ++i)
    if (!names.insert(stats.GetStatsFilename(i)).second) return true;
  return false;
}

std::vector<std::uint8_t> SavedWordlistFile(T_WholeWordlistHolder& holder, WideView name) {
  TMemoryStream ms;
  // The header must go into the stream before the lists; if it fails, the || skips the second
  // call.
  if (!holder.StartSaveToFile(ms, name, 0, 0, 0) || !holder.SaveToStream(ms)) return {};
  return ms.TakeBytes();
}

void FillUnknownTypeTokenBasis(TCVStatsList* stats) {
  if (stats == nullptr || stats->Overall_stats.sttr_basis != 0) return;
  wordlist_settings_rec settings;
  GetWordlistSettings(settings);
  stats->Overall_stats.sttr_basis = settings.TypeTokenBasis();
}

std::uint8_t TakeSelector(std::span<const std::uint8_t>& input) {
  if (input.empty()) return 0;
  const std::uint8_t first = input.front();
  input = input.subspan(1);
  return first;
}

}  // namespace cv7::fuzz
