/*
 * Checks speech written to a WAV file through a Voice with a file sink. One test compares the
 * length of a spoken sentence with what the espeak-ng command produces, and is skipped where the
 * tools are absent; the other expects an empty grid cell to leave no file behind.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "../support/test_folder.h"
#include "grid/cv_adv_string_grid.h"
#include "grid/voice.h"
#include "grid_test_list.h"
#include "suite/general/my_types.h"

namespace cv7 {
namespace {

// The output of a command of the test (never of the library).
std::string Output(const std::string& command) {
  // Stays empty when the command cannot be started, so callers see that as no output.
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
  }
  return out;
}

// The shell's "command -v" prints something only for a command it finds, so empty output means
// absent.
bool Have(const char* tool) { return !Output(std::string("command -v ") + tool + " 2>/dev/null").empty(); }

constexpr char16_t kFox[] = u"The quick brown fox jumps over the lazy dog";

TEST(VoiceTest, ASpokenLineLastsAsLongAsTheSynthesiserSays) {
  if (!Have("espeak-ng") || !Have("soxi")) GTEST_SKIP() << "espeak-ng and sox are needed";
  TestFolder folder("voice");
  const auto ours = folder.Path() / "ours.wav";
  const auto theirs = folder.Path() / "theirs.wav";
  Voice voice(std::make_unique<TWavFileSink>(ours));
  ASSERT_TRUE(SpeakALine(kFox, voice));
  Output("espeak-ng -w '" + theirs.string() + "' 'The quick brown fox jumps over the lazy dog'");
  const double a = std::atof(Output("soxi -D '" + ours.string() + "'").c_str());
  const double b = std::atof(Output("soxi -D '" + theirs.string() + "'").c_str());
  // atof turns empty output into 0, so without this check two failed measurements would count as
  // equal.
  ASSERT_GT(b, 0.5);
  EXPECT_NEAR(a, b, b * 0.01);
}

TEST(VoiceTest, AnEmptyCellWritesNothing) {
  TestFolder folder("voice");
  const auto file = folder.Path() / "empty.wav";
  auto list = test::TGridTestList::Make();
  list->AddWord(u"", 1);
  TCVAdvStringGrid grid(nullptr, u"Grid");
  grid.MatchGridToListType(lt_word_list, 0, list.get());
  Voice voice(std::make_unique<TWavFileSink>(file));
  EXPECT_FALSE(grid.SpeakALine(test::gWord, 1, voice));
  EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
}  // namespace cv7
