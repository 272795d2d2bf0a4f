// Loads the built analysis library the way a calling program does: dlopen
// of its file, then dlsym of each function by its C name. The test program
// does not link the library; cv7_api.h is included only for the types.
//
// Before the library is loaded, the process's home, state, runtime and
// temporary folders are pointed into a fresh sandbox folder, so that the
// library's start-up and everything a test makes stay inside it. The
// sandbox is removed when the process ends.
//
//   auto add = CV7_API_FN(AddAFileToProcess);  // typed from the header
//   EXPECT_EQ(add(u"/no/such/file"), CV7_API_FALSE);
#pragma once

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include "cv7_api.h"
#include "tests/support/test_folder.h"

#ifndef CV7_API_LIBRARY
#error "CV7_API_LIBRARY must name the library file"
#endif

namespace cv7test {

class ApiLibrary {
 public:
  // The library, loaded on first use (once per process).
  static ApiLibrary& Get() {
    static ApiLibrary library;
    return library;
  }

  // The exported function of that name; raises std::runtime_error when the
  // library does not export it.
  template <typename Function>
  Function* Fn(const char* name) const {
    ::dlerror();
    void* symbol = ::dlsym(handle_, name);
    if (!symbol) throw std::runtime_error(std::string("not exported: ") + name);
    return reinterpret_cast<Function*>(symbol);
  }

  // Whether an earlier call of Get() in this process loaded the library
  // (a test that needs the library as it stands after start-up checks this
  // before its first call).
  static bool IsLoaded() { return loaded_; }

  // Whether the library exports a symbol of that name.
  bool Exports(const char* name) const { return ::dlsym(handle_, name) != nullptr; }

  // The sandbox folder the library's folders were pointed into.
  static const std::filesystem::path& Sandbox() {
    static const std::filesystem::path sandbox = MakeSandbox();
    return sandbox;
  }

  ApiLibrary(const ApiLibrary&) = delete;
  ApiLibrary& operator=(const ApiLibrary&) = delete;

 private:
  ApiLibrary() {
    (void)Sandbox();  // before the library's start-up reads the environment
    handle_ = ::dlopen(CV7_API_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
      const char* why = ::dlerror();
      throw std::runtime_error(std::string("dlopen failed: ") + (why ? why : "?"));
    }
    loaded_ = true;
  }
  // The library stays loaded until the process ends: its unload runs then.
  static inline bool loaded_ = false;

  static std::filesystem::path MakeSandbox() {
    // Made before the library is loaded, so it is removed at process end
    // after the library's own exit handlers have run.
    static const cv7::TestFolder folder("api-c");
    const std::filesystem::path& root = folder.Path();
    for (const char* sub : {"home", "config", "state", "run", "tmp"}) {
      std::filesystem::create_directories(root / sub);
      ::chmod((root / sub).c_str(), 0700);
    }
    ::setenv("HOME", (root / "home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (root / "state").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
    ::setenv("TMPDIR", (root / "tmp").c_str(), 1);
    return root;
  }

  void* handle_ = nullptr;
};

}  // namespace cv7test

// The exported function `name`, typed by its declaration in cv7_api.h.
#define CV7_API_FN(name) (::cv7test::ApiLibrary::Get().Fn<decltype(::name)>(#name))

namespace cv7test {

// The library back to its start: the callbacks cleared first (a test's
// callback data lives no longer than the test, and freeing a list lets the
// caller's messages run), no results, no chosen texts in any tool, empty
// search-word sets, tool 0 current.
inline void ResetLibraryToStart() {
  CV7_API_FN(SetProcessMessages)(nullptr, nullptr);
  CV7_API_FN(SetProgressShowProc)(nullptr, nullptr);
  CV7_API_FN(SetProgressBarPositionProc)(nullptr, nullptr);
  CV7_API_FN(FreeUpConc)();
  CV7_API_FN(FreeUpWordlist)();
  CV7_API_FN(FreeUpKeywords)();
  for (int tool = 0; tool < 22; ++tool) {
    CV7_API_FN(SetCurrentTool)(tool);
    CV7_API_FN(FreeFilesToProcess)();
  }
  for (int kind = 0; kind < 4; ++kind) {
    CV7_API_FN(SetupSearchWords)(kind);
    CV7_API_FN(ClearSearchWords)(kind);
  }
  CV7_API_FN(SetCurrentTool)(0);
}

}  // namespace cv7test
