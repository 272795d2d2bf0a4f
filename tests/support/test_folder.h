// A private folder for one test: made fresh and empty when the object is
// made, removed with everything in it when the object goes. Test fixtures
// hold one as a member (made before SetUp, removed after TearDown); a single
// test may make one on the stack. Beside it, the plain file writing and
// reading that tests use to set up and inspect their files.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace cv7 {

class TestFolder {
 public:
  // Where the folder is made.
  enum class Under {
    kTestTemp,            // the test framework's temporary folder (TEST_TMPDIR, TMPDIR or /tmp)
    kMemoryWhenPossible,  // /dev/shm when it exists: for tests whose code syncs every file it writes
  };

  // Makes <under>/cv7-<tag>-XXXXXX with mkdtemp (mode 0700, a name no other
  // test or run can hold). The path is absolute and free of symbolic links.
  // Throws std::runtime_error when no folder can be made, which fails the
  // test that wanted it.
  explicit TestFolder(std::string_view tag, Under under = Under::kTestTemp)
      : TestFolder(tag, Base(under)) {}
  // The same inside parent (which must exist).
  TestFolder(std::string_view tag, const std::filesystem::path& parent) {
    std::string pattern = (parent / ("cv7-" + std::string(tag) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
      throw std::runtime_error("cannot make a test folder from " + pattern);
    path_ = std::filesystem::canonical(pattern);
  }
  ~TestFolder() {
    // A test may have closed a folder inside to provoke a failure: open it
    // again so that everything can go.
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(
             path_, std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_directory(ec) && !it->is_symlink(ec)) ::chmod(it->path().c_str(), 0700);
    }
    std::filesystem::remove_all(path_, ec);
  }
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

 private:
  static std::filesystem::path Base(Under under) {
    std::error_code ec;
    if (under == Under::kMemoryWhenPossible && std::filesystem::is_directory("/dev/shm", ec)) return "/dev/shm";
    return ::testing::TempDir();
  }

  std::filesystem::path path_;
};

// Makes path a file holding exactly bytes (the folder must exist).
inline void WriteTestFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
inline void WriteTestFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  WriteTestFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// The whole content of a file; empty when it cannot be read. Read in one
// piece: the tests are built without optimisation, where a character at a
// time through a stream iterator costs seconds for a few megabytes.
inline std::string ReadTestFileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  const std::streamoff size = in.tellg();
  if (size <= 0) return {};
  std::string text(static_cast<std::size_t>(size), '\0');
  in.seekg(0);
  in.read(text.data(), size);
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}
inline std::vector<std::uint8_t> ReadTestFileBytes(const std::filesystem::path& path) {
  const std::string text = ReadTestFileText(path);
  return {text.begin(), text.end()};
}

}  // namespace cv7
