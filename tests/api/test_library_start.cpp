// The analysis library's start does not load the libraries of its rare
// features: speech and the compound documents of workbook files each
// bring their library on first use.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "grid/voice.h"
#include "spreadsheet/compound_storage.h"

namespace cv7 {
namespace {

// Whether a shared object whose file name begins with stem is mapped into
// this process.
bool Mapped(std::string_view stem) {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    const std::size_t slash = line.rfind('/');
    if (slash != std::string::npos && std::string_view(line).substr(slash + 1).starts_with(stem)) return true;
  }
  return false;
}

class TSilentSink : public IVoiceSink {
 public:
  void Begin(std::int32_t) override {}
  void Samples(std::span<const std::int16_t>) override {}
  bool End() override { return true; }
};

TEST(LibraryStart, SpeechAndWorkbookLibrariesAreLoadedOnlyWhenFirstUsed) {
  ASSERT_TRUE(Mapped("libc.so"));  // the test itself reads the maps right
  EXPECT_FALSE(Mapped("libgsf-1.so"));
  EXPECT_FALSE(Mapped("libespeak-ng.so"));

  TCFileBuilder builder;
  builder.AddNewStream("Workbook", {1, 2, 3});
  const std::vector<std::uint8_t> bytes = builder.SaveToBytes();
  const std::unique_ptr<TCFile> file = TCFile::OpenBytes(bytes);
  const TCFileItem* stream = file->Root().FindItem("Workbook");
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(file->ReadStream(*stream, 100), (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_TRUE(Mapped("libgsf-1.so"));
  EXPECT_FALSE(Mapped("libespeak-ng.so"));

  // Whether this machine's voice data lets it speak does not matter here.
  Voice voice(std::make_unique<TSilentSink>());
  (void)voice.Speak(u"light");
  EXPECT_TRUE(Mapped("libespeak-ng.so"));
}

}  // namespace
}  // namespace cv7
