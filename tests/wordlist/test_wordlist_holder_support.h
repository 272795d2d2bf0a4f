// Shared fixture of the word-list holder tests: a private folder for texts
// and lists, the settings buffer at its defaults, and a readable form of a
// word list's rows.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "list_foundation/batch_procs.h"
#include "platform/temp_folder.h"
#include "platform/unicode.h"
#include "suite/general/logging_utilities.h"
#include "suite/general/my_types.h"
#include "suite/general/mykpsmall.h"
#include "suite/general/wdef.h"
#include "suite/settings/ravelbank.h"
#include "tests/support/test_folder.h"
#include "text_input/chosen_files.h"
#include "wordlist/wordlist_holder.h"

namespace cv7::wlhtest {

namespace fs = std::filesystem;

// A row as the tests compare it: the word in UTF-16 whatever the list's mode.
struct Row {
  WideString word, prefix, suffix;
  std::int32_t f = 0;
  std::int32_t n_files = 0;
  float dispersion = 0;
  // Dispersion is compared exactly, as a float, so a test whose runs may differ in it sets it to 0
  // first.
  friend bool operator==(const Row&, const Row&) = default;
};

inline std::ostream& operator<<(std::ostream& os, const Row& r) {
  return os << Utf16ToUtf8(r.prefix) << "|" << Utf16ToUtf8(r.word) << "|" << Utf16ToUtf8(r.suffix) << " f=" << r.f
            << " texts=" << r.n_files << " disp=" << r.dispersion;
}

// Copies the rows in the list's present order, so they stay valid after the list is changed or
// freed. The list's own text mode is passed to the word calls, which is what lets single-byte and
// UTF-16 lists be compared.
inline std::vector<Row> RowsOf(TCVWordList& list) {
  std::vector<Row> rows;
  const bool u = list.OperatingInUnicode();
  for (std::int32_t i = 0; i < list.Count(); ++i) {
    TWordlistEntry* e = list.Item(i);
    rows.push_back({e->MainWordOnly(u), e->MainWordPrefix(u), e->MainWordSuffix(u), e->data.f, e->data.n_files,
                    e->data.dispersion});
  }
  return rows;
}

inline std::unique_ptr<T_WholeWordlistHolder> NewHolder(Byte list_type = lt_word_list) {
  return std::make_unique<T_WholeWordlistHolder>(list_type, nullptr, nullptr, false, false);
}

// Stream-buffer iterators take every byte, white space included. A file that cannot be opened
// gives an empty vector.
inline std::vector<std::uint8_t> FileBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::u16string W(const fs::path& p) { return Utf8ToUtf16(p.string()); }

class HolderTest : public testing::Test {
 protected:
  // SetUp stores this as global_own_HWnd, so tests can check which window a message was sent to.
  static constexpr HWND kOwnWindow = 0x4242;

  void SetUp() override {
    SetAllDefaults();
    SetCurrentTool(tool_wordlist);
    panic_mode = 0;
    keeping_log = false;
    global_own_HWnd = kOwnWindow;
    ResetBatch();
  }
  // The yield hook goes first, as it may point at locals of the finished test. The rest keeps one
  // test's stop level, log file and batch folder from reaching the next.
  void TearDown() override {
    SetYieldProcessProc({});
    panic_mode = 0;
    keeping_log = false;
    SetLogFilename(std::filesystem::path());
    global_own_HWnd = 0;
    ResetBatch();
    SetAllDefaults();
  }
  static void ResetBatch() {
    BatchProcs.mode = 0;
    BatchProcs.BatchRootFolder.clear();
    BatchProcs.Zip_Too = false;
    BatchProcs.ResetRun();
  }
  // Replaces a file that is already there, which tests use to empty a text they have chosen. The
  // temporary stream is closed at the end of its statement, so the bytes are in the file before
  // the path is returned.
  fs::path Write(const fs::path& rel, const std::string& bytes) {
    const fs::path p = dir_ / rel;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  // Runs a merged word list over the chosen texts.
  std::unique_ptr<T_WholeWordlistHolder> Compute(TSharedChosenFilesClass& chosen, bool expect_ok = true) {
    auto holder = NewHolder();
    std::int32_t converted = -1;
    EXPECT_EQ(holder->MakeWordlist(chosen, 0, converted), expect_ok);
    return holder;
  }
  // The chosen set ends with this call; a test that needs to look at it afterwards calls Compute
  // with its own.
  std::unique_ptr<T_WholeWordlistHolder> ComputeFiles(const std::vector<fs::path>& files) {
    TSharedChosenFilesClass chosen(false, tool_wordlist);
    for (const fs::path& p : files) EXPECT_TRUE(chosen.ToolAddAFile(W(p))) << p;
    return Compute(chosen);
  }

  // Must stay above dir_, which is initialised from it: members are set up in order of
  // declaration.
  TestFolder folder_{"wlh"};
  fs::path dir_ = folder_.Path();
};

// UTF-16 little-endian bytes of a text, with or without the byte-order mark.
inline std::string Utf16LE(WideView text, bool mark = true) {
  std::string out = mark ? std::string("\xFF\xFE", 2) : std::string();
  for (char16_t c : text) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
  return out;
}

}  // namespace cv7::wlhtest
