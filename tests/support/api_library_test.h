// The base of the tests that drive the loaded library through its C
// interface (tests/api_c/api_loader.h): a folder of the test's own inside
// the library's sandbox, texts written into it, and the general settings
// file the library reads.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "tests/api_c/api_loader.h"
#include "tests/support/caller_texts.h"
#include "tests/support/test_folder.h"

namespace cv7test {

class ApiLibraryTest : public ::testing::Test {
 protected:
  explicit ApiLibraryTest(std::string_view folder_tag) : folder_(folder_tag, ApiLibrary::Sandbox()) {}

  // The general settings file, where the library looks for it in the sandbox.
  static std::filesystem::path SettingsFile() {
    return ApiLibrary::Sandbox() / "home" / "corvan7" / "cv7controller.ini";
  }
  // Writes the general settings file and has the library read it.
  static void ReadSettings(const std::string& ini) {
    WriteFileMakingFolders(SettingsFile(), ini);
    CV7_API_FN(ReadSettingsAndSetupWindowMessaging)(0, nullptr, nullptr);
  }
  // A text of that name (its folders made) in the test's folder.
  std::filesystem::path Text(const std::string& name, const std::string& content) const {
    WriteFileMakingFolders(dir_ / name, content);
    return dir_ / name;
  }

  cv7::TestFolder folder_;
  std::filesystem::path dir_ = folder_.Path();
};

}  // namespace cv7test
